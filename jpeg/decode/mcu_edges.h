// Writing a decoded block whose samples the image's right or bottom edge cuts.
#pragma once

#include <cstdint>

#include "jpeg/decode/decoder_context.h"

namespace lupex::jpeg {

enum : int32_t {
    kEdgeInside = 0,   // transform in place
    kEdgeColumns = 1,  // transform into the edge tile, copy the visible columns
    kEdgeRows = 2,     // ... the visible rows
    kEdgeBoth = 3,
    kEdgeOutside = 4  // nothing visible: the block is dropped
};

struct EdgeClip {
    int32_t mode;
    int32_t cols, rows;  // visible output samples at the current scale
};

// Class of the block at (bx, by) samples inside its component.
EdgeClip ClipBlock(const JpgDecContext* d, const JpgDecCompInfo* c, int64_t bx, int64_t by);

// Writes the visible part of a block (grey 128 when `empty`), leaving the
// coefficient block all zero.
void WriteClippedBlock(JpgDecContext* d, uint8_t* out, int32_t pitch, int16_t* coef,
                       const JpgDecCompInfo* c, int32_t lastIndex, const EdgeClip& clip,
                       bool empty);

void FillRect(uint8_t* out, int32_t pitch, int32_t cols, int32_t rows, uint8_t value);

}  // namespace lupex::jpeg
