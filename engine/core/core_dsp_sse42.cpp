// SSE4.2 variants of the core's hot loops: hardware population counts for the
// bitmap search, four 32-bit lanes per group of four pixels for the denoiser.
// Integer arithmetic only, so the results are the scalar reference's.
#include <immintrin.h>

#include <cstring>

#include "engine/core/core_dsp.h"

namespace lupex::engine {
namespace {

// Reads exactly four bytes and widens them to 32-bit lanes in memory order. The copy through
// memcpy needs no alignment and breaks no aliasing rule, and a wider load could run past the end
// of a row.
__m128i Load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

uint32_t XorPopcount(const uint64_t* a, const uint64_t* b, const uint64_t* mask, int32_t n) {
    uint64_t count = 0;
    // Each word adds at most 64. The sum is kept in 64 bits and narrowed only on return.
    for (int32_t i = 0; i < n; ++i) count += uint64_t(_mm_popcnt_u64((a[i] ^ b[i]) & mask[i]));
    return uint32_t(count);
}

void InitAccum(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch, int32_t rows,
               int32_t n) {
    for (int32_t r = 0; r < rows; ++r) {
        int32_t* a = acc + int64_t(r) * accPitch;
        const uint8_t* s = src + int64_t(r) * srcPitch;
        int32_t x = 0;
        // Runs only while sixteen whole pixels remain; for n = 21 it handles pixels 0 to 15 and
        // the scalar loop below the other 5.
        for (; x + 16 <= n; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            const __m128i z = _mm_setzero_si128();
            // Interleaving with zero widens bytes to 16 bits without a sign; the second
            // interleaving below widens them to 32. The low half comes first both times, so the
            // four stores keep pixel order.
            const __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
            __m128i* d = reinterpret_cast<__m128i*>(a + x);
            _mm_storeu_si128(d, _mm_slli_epi32(_mm_unpacklo_epi16(lo, z), 8));
            _mm_storeu_si128(d + 1, _mm_slli_epi32(_mm_unpackhi_epi16(lo, z), 8));
            _mm_storeu_si128(d + 2, _mm_slli_epi32(_mm_unpacklo_epi16(hi, z), 8));
            _mm_storeu_si128(d + 3, _mm_slli_epi32(_mm_unpackhi_epi16(hi, z), 8));
        }
        for (; x < n; ++x) a[x] = int32_t(s[x]) << 8;
    }
}

void Accumulate(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch, int32_t rows,
                const uint8_t* shift, int32_t groups) {
    // Groups are the outer loop since one count applies to a group in every row.
    for (int32_t g = 0; g < groups; ++g) {
        // A count of 32 shifts every bit out: the excluded group adds 0.
        const __m128i count = _mm_cvtsi32_si128(shift[g]);
        for (int32_t r = 0; r < rows; ++r) {
            __m128i* a = reinterpret_cast<__m128i*>(acc + int64_t(r) * accPitch + 4 * g);
            // This shift takes a single count for all four lanes, read from the low 64 bits of the
            // register, which is why each group is handled alone.
            const __m128i v = _mm_sll_epi32(Load4(src + int64_t(r) * srcPitch + 4 * g), count);
            _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), v));
        }
    }
}

// Multiplies by a reciprocal scaled by 2^22, adds half of that scale and shifts it away, which
// rounds to nearest. A pixel of 200 with total weight 260 has the sum 52000; times 16131, which is
// 0x400000 / 260, plus 0x200000 is 840909152, and the shift gives 200.
__m128i Scaled(const int32_t* a, int32_t recip) {
    const __m128i p = _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                      _mm_set1_epi32(recip));
    return _mm_srai_epi32(_mm_add_epi32(p, _mm_set1_epi32(0x200000)), 22);
}

void Normalize(uint8_t* dst, int32_t dstPitch, const int32_t* acc, int32_t accPitch, int32_t rows,
               const int32_t* recip, int32_t groups) {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* d = dst + int64_t(r) * dstPitch;
        const int32_t* a = acc + int64_t(r) * accPitch;
        int32_t g = 0;
        for (; g + 4 <= groups; g += 4) {
            const __m128i w01 =
                _mm_packus_epi32(Scaled(a + 4 * g, recip[g]), Scaled(a + 4 * g + 4, recip[g + 1]));
            const __m128i w23 = _mm_packus_epi32(Scaled(a + 4 * g + 8, recip[g + 2]),
                                                 Scaled(a + 4 * g + 12, recip[g + 3]));
            // Both packs work on a single 128-bit lane here, so the sixteen bytes come out in
            // group order without a permute.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * g), _mm_packus_epi16(w01, w23));
        }
        // The last one to three groups are written four bytes at a time, because a full store
        // would overwrite bytes beyond the groups asked for.
        for (; g < groups; ++g) {
            const __m128i w = _mm_packus_epi32(Scaled(a + 4 * g, recip[g]), _mm_setzero_si128());
            const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
            std::memcpy(d + 4 * g, &v, 4);
        }
    }
}

}  // namespace

const CoreDsp& Sse42CoreDsp() {
    static const CoreDsp dsp{XorPopcount, InitAccum, Accumulate, Normalize};
    return dsp;
}

}  // namespace lupex::engine
