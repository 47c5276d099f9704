// Lossless transforms of quantised coefficient blocks: the eight transform
// codes' rules for one 8 x 8 block and for the placement of blocks in a grid
// (the MCUs of a region, the blocks of a component inside an MCU), and the
// rearrangement of a region's MCUs.
#pragma once

#include <cstdint>

namespace lupex::jpeg {

// Transform codes 0 to 7: none, mirror left-right, mirror top-bottom, rotate
// 90, 180 and 270 degrees clockwise, transpose, transverse.
inline constexpr int32_t kTransformCodes = 8;

// Codes 3, 5, 6 and 7 exchange width and height.
inline constexpr bool SwapsAxes(int32_t code) {
    return code == 3 || code == 5 || code == 6 || code == 7;
}
// Codes whose output runs along the input's x (or y) axis backwards: a
// partial MCU at that edge of the input would land at the output's start.
inline constexpr bool ReversesX(int32_t code) {
    return code == 1 || code == 4 || code == 5 || code == 7;
}
inline constexpr bool ReversesY(int32_t code) {
    return code == 2 || code == 3 || code == 4 || code == 7;
}

// The cell (row, column) of an input grid of `rows` x `columns` cells that
// output cell (i, j) takes (the output grid is the input's, exchanged for the
// codes that swap axes).
struct GridCell {
    int32_t row, column;
};
inline constexpr GridCell SourceCell(int32_t code, int32_t i, int32_t j, int32_t rows,
                                     int32_t columns) {
    switch (code) {
        case 1:
            return {i, columns - 1 - j};
        case 2:
            return {rows - 1 - i, j};
        case 3:
            return {rows - 1 - j, i};
        case 4:
            return {rows - 1 - i, columns - 1 - j};
        case 5:
            return {j, columns - 1 - i};
        case 6:
            return {j, i};
        case 7:
            return {rows - 1 - j, columns - 1 - i};
        default:
            return {i, j};
    }
}

// One block under a code: out[v][u] = s(v, u) x in[v][u], or in[u][v] for the
// codes that swap axes, with s = (-1)^u for codes 1 and 3, (-1)^v for 2 and
// 5, (-1)^(u+v) for 4 and 7 (natural order; a negated -32768 stays -32768).
// The DC term never changes. The reference form, and the form this library
// runs (the same values).
void TurnBlockReference(int32_t code, const int16_t in[64], int16_t out[64]);
void TurnBlock(int32_t code, const int16_t in[64], int16_t out[64]);  // dct_transform_sse42.cpp

// The sign s(v, u) of output coefficient (v, u) under a code.
constexpr int32_t TurnSign(int32_t code, int32_t v, int32_t u) {
    int32_t odd = code == 1 || code == 3   ? u
                  : code == 2 || code == 5 ? v
                  : code == 4 || code == 7 ? u + v
                                           : 0;
    return odd & 1 ? -1 : 1;
}

// The blocks of one MCU: output block b is input block map[b], turned. The
// reference form and the SSE4.2 form; TransformMcus runs the one the
// library's SIMD level allows.
using McuTurnFn = void (*)(int32_t code, const int16_t* in, const int32_t* map, int32_t blocks,
                           int16_t* out);
void TurnMcuReference(int32_t code, const int16_t* in, const int32_t* map, int32_t blocks,
                      int16_t* out);
void TurnMcu(int32_t code, const int16_t* in, const int32_t* map, int32_t blocks, int16_t* out);

// Blocks of one component inside an MCU: `across` x `down`, the first of
// them block `first` of the MCU (components follow one another, each in
// raster order).
struct BlockGrid {
    int32_t across, down, first;
};

// Input MCUs of a region under a code, into the output MCUs. Each MCU holds
// `blocks` blocks of 64 coefficients; `map[b]` is the input block that output
// block b takes. Pitches count 16-bit values per MCU row.
struct McuTransform {
    int32_t code;
    int32_t blocks;
    const int32_t* map;
    int32_t inColumns, inRows;  // MCUs of the input region
    const int16_t* in;
    int64_t inPitch;
    int16_t* out;
    int64_t outPitch;
};
void TransformMcus(const McuTransform& t);

// The output block map of an MCU whose components have the input grids
// `grids` (the output's grids are these, exchanged for the codes that swap
// axes); returns the blocks per MCU.
int32_t BuildBlockMap(int32_t code, const BlockGrid* grids, int32_t components, int32_t* map);

}  // namespace lupex::jpeg
