// AVX2 twins of the row primitives, chosen at run time on CPUs that have it;
// tails go to the SSE4.2 versions.
#include "convert/rows.h"

#include <immintrin.h>
#include <string.h>

#include "convert/rows_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::convert {
namespace {

// Fills a function table for rows of bytes, byte pairs and 4-byte pixels. The loops written here
// reverse or blend a row one vector block at a time; other slots take VectorRows instantiated with
// the AVX2 lanes, and the rest are copied from the SSE4.2 table through B(). Each loop here leaves
// i at the first unwritten output unit, so the same slot of B() can finish the remaining n - i
// units. Avx2RowKernels hands the table out only when SimdRuns accepts AVX2.
const RowKernels& B() {
    return Sse42RowKernels();
}

// The tails go to the SSE4.2 rows.
struct Avx2 : simd::Avx2Lanes {
    static const RowKernels& Rest() { return B(); }
};
using Rows = VectorRows<Avx2>;

void Reverse(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i rev = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15,
                                         14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // Source blocks are taken from the end while the output grows from the start: with n = 40,
        // the single block reads src 8 to 39 and fills dst 0 to 31.
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 32 - i));
        // The byte shuffle works inside each 128-bit lane, so the two 16-byte halves are still in
        // source order after it; selector 0x01 exchanges them.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_permute2x128_si256(_mm256_shuffle_epi8(v, rev),
                                                      _mm256_shuffle_epi8(v, rev), 0x01));
    }
    // src is not advanced, because the bytes still to reverse are the first n - i of the source.
    B().reverse(dst + i, src, n - i);
}

void ReversePairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i rev = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14,
                                         15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // n and i count pairs, so byte offsets are doubled and 16 pairs fill one register.
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * (n - 16 - i)));
        const __m256i s = _mm256_shuffle_epi8(v, rev);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i),
                            _mm256_permute2x128_si256(s, s, 0x01));
    }
    B().reversePairs(dst + 2 * i, src, n - i);
}

void LerpPerColumn(uint8_t* h, const uint8_t* a, const uint8_t* b, const uint16_t* w, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i va =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i vb =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i vw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        const __m256i r = Rows::Lerp16(va, vb, vw);
        // Packing the two 128-bit halves of r keeps the 16 columns in order; a 256-bit pack works
        // per lane and would need a further permute.
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(h + i),
            _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1)));
    }
    B().lerpPerColumn(h + i, a + i, b + i, w + i, n - i);
}

void Reverse32(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i rev = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Widening before the multiplication keeps the byte offset of a very long row from
        // overflowing 32 bits.
        const uint8_t* s = src + 4 * int64_t(n - 16 - i);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        // This permute crosses lanes, so one step reverses all eight pixels; b, the later half of
        // the source block, goes out first.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * int64_t(i)),
                            _mm256_permutevar8x32_epi32(b, rev));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * int64_t(i) + 32),
                            _mm256_permutevar8x32_epi32(a, rev));
    }
    B().reverse32(dst + 4 * int64_t(i), src, n - i);
}

}  // namespace

// Entries match the RowKernels fields by position. The plain and stream interleaves share a
// signature, so exchanging them would still compile. planGather and gather must come from the same
// table, since gather reads the plan that planGather wrote.
const RowKernels& Avx2RowKernelsTable() {
    static const RowKernels k = {Rows::Interleave,
                                 Rows::Deinterleave,
                                 Rows::SwapPairs,
                                 Reverse,
                                 ReversePairs,
                                 LerpPerColumn,
                                 Rows::LerpStep2,
                                 Rows::LerpRows,
                                 Rows::Halve2x2,
                                 Rows::CopyStream,
                                 Rows::InterleaveStream,
                                 Rows::DeinterleaveStream,
                                 B().fence,
                                 B().planGather,
                                 B().gather,
                                 Rows::EvenPairs,
                                 B().transpose,
                                 B().transposePairs,
                                 B().transposeSplit,
                                 B().transposeMerge,
                                 B().reverse24,
                                 Reverse32,
                                 Rows::Halve2x2Rows,
                                 Rows::EvenPairsRows,
                                 Rows::EvenBytes};
    return k;
}

}  // namespace lupex::convert
