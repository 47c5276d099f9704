// AVX2 variants of the core's hot loops (runtime dispatch only): nibble-table
// population counts over four words at a time, and two groups of four pixels
// per 256-bit vector with per-lane shift counts. Odd tails go to the SSE4.2
// table, so every result is the scalar reference's.
#include <immintrin.h>

#include <cstring>

#include "engine/core/core_dsp.h"

namespace lupex::engine {
namespace {

uint32_t XorPopcount(const uint64_t* a, const uint64_t* b, const uint64_t* mask, int32_t n) {
    // Entry v is the number of bits set in v. The sixteen entries appear twice because the byte
    // shuffle looks up within each 128-bit lane separately.
    const __m256i nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1,
                                             1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    __m256i sums = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i x = _mm256_and_si256(
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i)));
        // There is no 8-bit shift, so the 16-bit shift drags bits of the upper byte into the lower
        // one; the mask with 0x0F removes them. For the byte 0xB7 the lookups give 3 for 7 and 3
        // for 0xB, together 6. A byte's count is at most 8.
        const __m256i c = _mm256_add_epi8(
            _mm256_shuffle_epi8(nibbles, _mm256_and_si256(x, low)),
            _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi16(x, 4), low)));
        // The sum of absolute differences against zero adds the eight byte counts of each 64-bit
        // word. Folding them on every round keeps the byte counters from overflowing, whatever n
        // is.
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(c, _mm256_setzero_si256()));
    }
    uint64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sums);
    uint64_t count = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    // The remaining zero to three words: with n = 6 the vector loop takes words 0 to 3 and this
    // loop words 4 and 5.
    for (; i < n; ++i) count += uint64_t(_mm_popcnt_u64((a[i] ^ b[i]) & mask[i]));
    return uint32_t(count);
}

void InitAccum(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch, int32_t rows,
               int32_t n) {
    // Rounds down to whole vectors of eight pixels: n = 21 gives a body of 16 and leaves 5 for the
    // tail.
    const int32_t body = n & ~7;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t* a = acc + int64_t(r) * accPitch;
        const uint8_t* s = src + int64_t(r) * srcPitch;
        for (int32_t x = 0; x < body; x += 8) {
            // Loads exactly eight bytes, so the last step does not read beyond the body of the
            // row.
            const __m256i v =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + x), _mm256_slli_epi32(v, 8));
        }
    }
    // Only the column start moves; pitches and row count stay the same, so the tail call walks the
    // same rows to the right of the body.
    if (body < n)
        Sse42CoreDsp().initAccum(acc + body, accPitch, src + body, srcPitch, rows, n - body);
}

void Accumulate(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch, int32_t rows,
                const uint8_t* shift, int32_t groups) {
    const int32_t pairs = groups / 2;
    // The pair loop is the outer one so that the count vector is built once and then used for all
    // the rows.
    for (int32_t p = 0; p < pairs; ++p) {
        // Counts of 32 and more shift every bit out: excluded groups add 0.
        const int32_t c0 = shift[2 * p], c1 = shift[2 * p + 1];
        // The first count serves pixels 8p to 8p + 3 and the second 8p + 4 to 8p + 7, matching the
        // order in which the widened bytes fill the vector.
        const __m256i count = _mm256_setr_epi32(c0, c0, c0, c0, c1, c1, c1, c1);
        for (int32_t r = 0; r < rows; ++r) {
            __m256i* a = reinterpret_cast<__m256i*>(acc + int64_t(r) * accPitch + 8 * p);
            const __m256i v = _mm256_sllv_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(
                    reinterpret_cast<const __m128i*>(src + int64_t(r) * srcPitch + 8 * p))),
                count);
            _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), v));
        }
    }
    // An odd count leaves one group. With groups = 5 there are two pairs, and the last call
    // handles group 4: pixels 16 to 19 with shift[4].
    if (groups & 1)
        Sse42CoreDsp().accumulate(acc + 8 * pairs, accPitch, src + 8 * pairs, srcPitch, rows,
                                  shift + 2 * pairs, 1);
}

// Takes eight sums, the first four times r0 and the rest times r1. The multiply keeps the low 32
// bits, as the scalar unsigned product does, and the shift is arithmetic, so a wrapped negative
// product stays negative and is clamped to 0 by the packs.
__m256i Scaled(const int32_t* a, int32_t r0, int32_t r1) {
    const __m256i p = _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                                         _mm256_setr_epi32(r0, r0, r0, r0, r1, r1, r1, r1));
    return _mm256_srai_epi32(_mm256_add_epi32(p, _mm256_set1_epi32(0x200000)), 22);
}

void Normalize(uint8_t* dst, int32_t dstPitch, const int32_t* acc, int32_t accPitch, int32_t rows,
               const int32_t* recip, int32_t groups) {
    // Four groups make sixteen pixels, one full 128-bit store. Rounding down to pairs would not be
    // enough, as each step reads recip[g] to recip[g + 3].
    const int32_t body = groups & ~3;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* d = dst + int64_t(r) * dstPitch;
        const int32_t* a = acc + int64_t(r) * accPitch;
        for (int32_t g = 0; g < body; g += 4) {
            // Lane 0 packs groups g and g + 2, lane 1 groups g + 1 and g + 3;
            // the permute puts the four 64-bit quarters back in group order.
            const __m256i w = _mm256_permute4x64_epi64(
                _mm256_packus_epi32(Scaled(a + 4 * g, recip[g], recip[g + 1]),
                                    Scaled(a + 4 * g + 8, recip[g + 2], recip[g + 3])),
                0xD8);
            // The low half now holds groups g and g + 1 as 16-bit values, the high half g + 2 and
            // g + 3. The first pack has already turned negatives into 0; this one limits the top
            // to 255. Inputs never exceed 511, so reading them as signed 16-bit values does no
            // harm.
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(d + 4 * g),
                _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
        }
    }
    // Pixel pointers advance by four per group but the reciprocals by one: with groups = 6 the
    // tail starts at pixel 16 and recip[4].
    if (body < groups)
        Sse42CoreDsp().normalize(dst + 4 * body, dstPitch, acc + 4 * body, accPitch, rows,
                                 recip + body, groups - body);
}

}  // namespace

const CoreDsp& Avx2CoreDsp() {
    static const CoreDsp dsp{XorPopcount, InitAccum, Accumulate, Normalize};
    return dsp;
}

}  // namespace lupex::engine
