// Coefficient rules and MCU placement of the lossless transforms; the block
// kernel's SSE4.2 form is in dct_transform_sse42.cpp.
#include "jpeg/edit/dct_transform.h"

#include <cstring>

#include "platform/cpu_features.h"

namespace lupex::jpeg {
namespace {

// MCUs ahead that a row read backwards asks the cache for.
constexpr int32_t kAhead = 4;

}  // namespace

void TurnBlockReference(int32_t code, const int16_t in[64], int16_t out[64]) {
    bool swap = SwapsAxes(code);
    for (int32_t v = 0; v < 8; ++v)
        for (int32_t u = 0; u < 8; ++u) {
            int32_t value = swap ? in[8 * u + v] : in[8 * v + u];
            out[8 * v + u] = int16_t(TurnSign(code, v, u) * value);
        }
}

void TurnMcuReference(int32_t code, const int16_t* in, const int32_t* map, int32_t blocks,
                      int16_t* out) {
    for (int32_t b = 0; b < blocks; ++b) TurnBlockReference(code, in + 64 * map[b], out + 64 * b);
}

int32_t BuildBlockMap(int32_t code, const BlockGrid* grids, int32_t components, int32_t* map) {
    bool swap = SwapsAxes(code);
    int32_t b = 0;
    for (int32_t c = 0; c < components; ++c) {
        const BlockGrid& g = grids[c];
        int32_t across = swap ? g.down : g.across, down = swap ? g.across : g.down;
        for (int32_t i = 0; i < down; ++i)
            for (int32_t j = 0; j < across; ++j) {
                GridCell s = SourceCell(code, i, j, g.down, g.across);
                map[b++] = g.first + s.row * g.across + s.column;
            }
    }
    return b;
}

void TransformMcus(const McuTransform& t) {
    const int64_t mcuValues = int64_t(t.blocks) * 64;
    if (t.code == 0) {
        for (int32_t i = 0; i < t.inRows; ++i)
            std::memcpy(t.out + i * t.outPitch, t.in + i * t.inPitch,
                        size_t(mcuValues * t.inColumns) * sizeof(int16_t));
        return;
    }
    const bool swap = SwapsAxes(t.code);
    const McuTurnFn turn = platform::PickForLevel<McuTurnFn>(TurnMcuReference, TurnMcu, nullptr);
    // A row taken backwards from the top: the rows the decoder wrote first
    // have left the cache, and the hardware prefetches descending addresses
    // poorly. (Taken from the bottom, they are still there.)
    const bool prefetch = t.code == 1;
    const int32_t outRows = swap ? t.inColumns : t.inRows;
    const int32_t outColumns = swap ? t.inRows : t.inColumns;
    // Codes 5 and 7 take output row i from input column N - 1 - i: from the
    // last row up, the columns (and so the addresses in every input row)
    // ascend.
    const bool upwards = t.code == 5 || t.code == 7;
    for (int32_t n = 0; n < outRows; ++n) {
        const int32_t i = upwards ? outRows - 1 - n : n;
        int16_t* row = t.out + i * t.outPitch;
        for (int32_t j = 0; j < outColumns; ++j) {
            GridCell s = SourceCell(t.code, i, j, t.inRows, t.inColumns);
            const int16_t* from = t.in + s.row * t.inPitch + s.column * mcuValues;
            int16_t* to = row + j * mcuValues;
            if (prefetch && s.column >= kAhead) {
                const char* next = reinterpret_cast<const char*>(from - kAhead * mcuValues);
                for (int64_t k = 0; k < mcuValues * 2; k += 64) __builtin_prefetch(next + k, 0, 3);
            }
            turn(t.code, from, t.map, t.blocks, to);
        }
    }
}

}  // namespace lupex::jpeg
