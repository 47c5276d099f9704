// Colour-matrix sets and the lookup blocks a pass builds for its conversion
// class: YUV to RGB, RGB to YUV, and the YUV level map of range conversion,
// brightness, contrast and saturation.
#pragma once

#include "convert/context.h"

namespace lupex::convert {

// Builds the pass's lookup block (or none) into ctx: lut, tableSize and, for
// YUV to RGB, the table offsets. Contrast and saturation of a YUV-to-RGB pass
// may be lowered here so that every colour sum stays inside the clamp table.
// Returns 0 or 4.
MPP_RESULT BuildLookupBlock(MPP_CONVERT_CONTEXT* ctx);

// Word offsets of the Y, U, V tables in the YUV-to-RGB block.
inline constexpr int32_t kYuv2RgbOffsets[3] = {320, 576, 832};
inline constexpr int32_t kYuv2Rgb16Offsets[3] = {120, 376, 632};

}  // namespace lupex::convert
