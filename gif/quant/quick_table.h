// The quick table's search over the sorted palette, with its fill exposed so
// that the vector form can be checked against the scalar one.
#pragma once

#include <cstdint>

#include "gif/quant/quant_internal.h"

namespace lupex::quant {

// The entries sorted by increasing channel sum, one array per channel; entry
// i sits at kSortedPad + i, and the spare lanes either side let four-lane
// loads start before the first entry or end after the last.
inline constexpr int32_t kSortedPad = 4;
inline constexpr int32_t kSortedLanes = kSortedPad + kPaletteEntries + kSortedPad;
struct SortedPalette {
    alignas(16) int32_t c[3][kSortedLanes];
    alignas(16) int32_t sum[kSortedLanes];
    int32_t count;
};

// Past the bisection's entry, the searches take only entries whose channel
// sum lies within this of the corner's.
inline constexpr int32_t kMaxSumGap = 99;

// The entry where the bisection on channel sum w stops: one of sum w, or a
// neighbour of where w would go. Every entry above it has a sum of at least
// w and every entry below it at most w.
inline int32_t SumProbe(const SortedPalette& s, int32_t w) {
    const int32_t* sum = s.sum + kSortedPad;
    int32_t lo = 0, hi = s.count - 1, probe = 0;
    while (lo <= hi) {
        probe = (lo + hi) / 2;
        if (sum[probe] == w) break;
        if (sum[probe] < w)
            lo = probe + 1;
        else
            hi = probe - 1;
    }
    return probe;
}

// Calls index(c0, c1, c2) at the lower corner of every cell of the table and
// stores what it returns.
template <class Index>
inline void ForEachCell(uint8_t* table, Index index) {
    for (int32_t i = 0; i < 32; ++i)          // byte 2 field
        for (int32_t j = 0; j < 64; ++j)      // byte 1 field
            for (int32_t k = 0; k < 32; ++k)  // byte 0 field
                table[k << 11 | j << 5 | i] = uint8_t(index(8 * k, 4 * j, 8 * i));
}

// Fills the table: for every cell the entry at the least 3 x squared distance
// from its corner among the entries the scan from SumProbe reaches (upward,
// then downward, each while the squared sum gap stays below the best distance
// and the gap within kMaxSumGap), the first found on a tie.
using QuickFillFn = void (*)(const SortedPalette& s, uint8_t* table);
void FillQuickTableScalar(const SortedPalette& s, uint8_t* table);
void FillQuickTableSse(const SortedPalette& s, uint8_t* table);  // quick_table_sse42.cpp

}  // namespace lupex::quant
