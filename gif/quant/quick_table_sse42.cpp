// The quick table's search four entries at a time (SSE4.1 multiplies and
// minima), equal to FillQuickTableScalar cell for cell.
//
// Each candidate gets the key distance << 9 | order, where order is 0 for
// the bisection's entry, n for the n-th entry above it and 256 + n for the
// n-th below: the least key is the entry the scalar scan settles on, since
// that scan keeps the first of equal distances in this very order. The
// distance is at most 3 x 3 x 255^2 < 2^20, so keys fit 29 bits. Either scan
// may stop once the squared sum gap reaches the best distance, as no entry
// beyond can be nearer; a block of four finished past that point holds no
// key below the best.
#include <immintrin.h>

#include <algorithm>
#include <climits>

#include "gif/quant/quick_table.h"

namespace lupex::quant {
namespace {

constexpr int32_t kOrderBits = 9;
constexpr int32_t kBelowOrder = 256;

// The least key of entries at..at + 3, with their orders, from the corner
// v0, v1, v2; lanes set in `outside` count as INT32_MAX.
inline int32_t LeastKey(const SortedPalette& s, int32_t at, __m128i v0, __m128i v1, __m128i v2,
                        __m128i order, __m128i outside) {
    const int32_t lane = kSortedPad + at;
    const __m128i d0 = _mm_sub_epi32(_mm_loadu_si128((const __m128i*)(s.c[0] + lane)), v0);
    const __m128i d1 = _mm_sub_epi32(_mm_loadu_si128((const __m128i*)(s.c[1] + lane)), v1);
    const __m128i d2 = _mm_sub_epi32(_mm_loadu_si128((const __m128i*)(s.c[2] + lane)), v2);
    __m128i d = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(d0, d0), _mm_mullo_epi32(d1, d1)),
                              _mm_mullo_epi32(d2, d2));
    d = _mm_add_epi32(d, _mm_add_epi32(d, d));
    __m128i v = _mm_or_si128(_mm_slli_epi32(d, kOrderBits), order);
    v = _mm_or_si128(v, _mm_and_si128(outside, _mm_set1_epi32(INT32_MAX)));
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

}  // namespace

void FillQuickTableSse(const SortedPalette& s, uint8_t* table) {
    const int32_t* sums = s.sum + kSortedPad;
    // atLeast[v]: the first entry whose sum is at least v (count if none), for
    // every v a search bound can take (sums reach 765).
    int32_t atLeast[768 + kMaxSumGap + 1];
    for (int32_t v = 0, t = 0; v < int32_t(sizeof atLeast / sizeof *atLeast); ++v) {
        while (t < s.count && sums[t] < v) ++t;
        atLeast[v] = t;
    }
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    ForEachCell(table, [&](int32_t c0, int32_t c1, int32_t c2) {
        const int32_t w = c0 + c1 + c2;
        const int32_t probe = SumProbe(s, w);
        const __m128i v0 = _mm_set1_epi32(c0), v1 = _mm_set1_epi32(c1), v2 = _mm_set1_epi32(c2);
        const int32_t p = kSortedPad + probe;
        const int32_t d0 = s.c[0][p] - c0, d1 = s.c[1][p] - c1, d2 = s.c[2][p] - c2;
        int32_t best = 3 * (d0 * d0 + d1 * d1 + d2 * d2) << kOrderBits;
        // Upward over probe + 1 .. up - 1, four entries from t.
        const int32_t up = atLeast[w + kMaxSumGap + 1];
        const __m128i upLast = _mm_set1_epi32(up - 1);
        for (int32_t t = probe + 1; t < up; t += 4) {
            const __m128i at = _mm_add_epi32(_mm_set1_epi32(t), lanes);
            const __m128i order = _mm_add_epi32(_mm_set1_epi32(t - probe), lanes);
            best = std::min(best, LeastKey(s, t, v0, v1, v2, order, _mm_cmpgt_epi32(at, upLast)));
            const int32_t gap = t + 4 < up ? sums[t + 4] - w : 0;
            if (gap * gap >= best >> kOrderBits) break;
        }
        // Downward over probe - 1 .. down, four entries ending at t.
        const int32_t down = w > kMaxSumGap ? atLeast[w - kMaxSumGap] : 0;
        const __m128i downFirst = _mm_set1_epi32(down);
        for (int32_t t = probe - 1; t >= down; t -= 4) {
            const __m128i at = _mm_add_epi32(_mm_set1_epi32(t - 3), lanes);
            const __m128i order = _mm_sub_epi32(_mm_set1_epi32(kBelowOrder + probe - t + 3), lanes);
            best = std::min(best,
                            LeastKey(s, t - 3, v0, v1, v2, order, _mm_cmplt_epi32(at, downFirst)));
            const int32_t gap = t - 4 >= down ? w - sums[t - 4] : 0;
            if (gap * gap >= best >> kOrderBits) break;
        }
        const int32_t order = best & ((1 << kOrderBits) - 1);
        return order < kBelowOrder ? probe + order : probe - (order - kBelowOrder);
    });
}

}  // namespace lupex::quant
