// The work buffers that callers of the edge-adaptive sharpener provide.
#pragma once

#include <cstdint>

#include "engine/upscale/osc.h"

namespace lupex::upscale {

// Bytes of the buffer to hand OSR_SharpenEdge_C1_S4_Thread for a plane of
// `width` pixels and `pitch` bytes per row: 34 x pitch + width - 8, and never
// less than 50 x width. The sharpener itself needs only 20 x (width - 8).
int64_t EdgeSharpenBufferBytes(int32_t width, int32_t pitch);

// Replaces the super-clarity handle's edge-sharpen buffer by one of
// EdgeSharpenBufferBytes(width, pitch) from `mem`. The old block is released
// and the field cleared before the new one is asked for, so a failure leaves
// no stale pointer for the handle's release to free again. 0; 2 for a NULL
// handle or sizes that do not describe a plane; 4 when memory runs out (the
// field is then NULL).
MStatus ReplaceEdgeSharpenBuffer(MMemHandle mem, OSC_HANDLE* handle, int32_t width, int32_t pitch);

}  // namespace lupex::upscale
