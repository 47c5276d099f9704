// Parsers of the few header fields each recognised format reports. Each
// reads from the stream's current position or seeks within it; the caller
// puts the stream back. Outputs are written only when their pointer is set,
// as fields are read.
#pragma once

#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {

struct HeaderOutputs {
    MdSize* size;
    int32_t* kind;
    int32_t* bits;
};

// Each returns 0, 3 for a header it cannot measure, 4 without memory, 0x1005
// for a failed seek, 0x1006 for a short read.
MStatus ParseBmpHeader(MStream* s, const HeaderOutputs& out);  // 2: header size unreadable
MStatus ParseGifHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out);
MStatus ParsePngHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out);
MStatus ParseWbmpHeader(MStream* s, const HeaderOutputs& out);
MStatus ParseTiffHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out);
MStatus ParseIcoHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out);

// The first frame header of the JPEG stream at the current position.
MStatus ParseJpegFrameHeader(MStream* s, const HeaderOutputs& out);
// Positions the stream at the JPEG thumbnail of the Exif block of the JPEG
// stream; 0, or 2 when there is no usable thumbnail.
MStatus SeekToExifThumbnail(MStream* s);

}  // namespace lupex::imaging
