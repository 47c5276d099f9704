// Property ids of the GIF components beyond the names of imaging/codec.h.
#pragma once

#include <cstdint>

namespace lupex::gif {

enum : uint32_t {
    kPropTransparencyKnown = 0x1009,  // decoder: always 1
    kPropFrameIndex = 0x1301,
    kPropDuration = 0x1303,
    kPropLoopCount = 0x1304,  // decoder: read; encoder: set
    kPropFrameCount = 0x1306,
    kPropFrameAndTable = 0x2001,  // encoder: descriptor and local table
    kPropEncoderScreen = 0x2003,
    kPropScreen = 0x2301,
    kPropFrame = 0x2302,
    kPropEncoderLoopCount = 0x2303,
    kPropPaletteOnce = 0x2307,
    kPropQuantiserMethod = 0x2308,
    kPropIndexRows = 0x2309
};

}  // namespace lupex::gif
