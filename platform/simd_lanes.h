// The vector instructions the SIMD kernels are written in, named once for each
// register width: Sse42Lanes (128 bits, the baseline) and, in the units built
// for AVX2, Avx2Lanes (256 bits). Every operation but Sequential and Zip8 works
// within 128-bit lanes, so a kernel written over a lanes type carries two
// 128-bit halves through the very steps that one 128-bit register takes.
// Internal linkage: each instruction-set unit compiles its own copy, which the
// linker can never hand to code that runs without AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace lupex::simd {
namespace {

struct Sse42Lanes {
    using Reg = __m128i;
    static constexpr int32_t kBytes = 16;

    static Reg Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, Reg v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // A store past the caches to an address aligned to kBytes.
    static void Stream(void* p, Reg v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }
    static Reg Zero() { return _mm_setzero_si128(); }
    static Reg Set8(int8_t v) { return _mm_set1_epi8(v); }
    static Reg Set16(int16_t v) { return _mm_set1_epi16(v); }
    static Reg Set32(int32_t v) { return _mm_set1_epi32(v); }

    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg Avg8(Reg a, Reg b) { return _mm_avg_epu8(a, b); }

    static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    template <int n>
    static Reg Shl16(Reg a) {
        return _mm_slli_epi16(a, n);
    }
    template <int n>
    static Reg Shr16(Reg a) {
        return _mm_srli_epi16(a, n);
    }
    template <int n>
    static Reg Sar16(Reg a) {
        return _mm_srai_epi16(a, n);
    }
    static Reg MulHi16(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
    static Reg MulHiU16(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    static Reg MulLo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg Madd16(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
    static Reg MaddUbs16(Reg a, Reg b) { return _mm_maddubs_epi16(a, b); }
    static Reg Abs16(Reg a) { return _mm_abs_epi16(a); }
    static Reg Sign16(Reg a, Reg b) { return _mm_sign_epi16(a, b); }
    static Reg Min16(Reg a, Reg b) { return _mm_min_epi16(a, b); }
    static Reg Max16(Reg a, Reg b) { return _mm_max_epi16(a, b); }
    static Reg CmpGt16(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }

    static Reg Add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
    static Reg Sub32(Reg a, Reg b) { return _mm_sub_epi32(a, b); }
    static Reg MulLo32(Reg a, Reg b) { return _mm_mullo_epi32(a, b); }
    template <int n>
    static Reg Shr32(Reg a) {
        return _mm_srli_epi32(a, n);
    }
    template <int n>
    static Reg Sar32(Reg a) {
        return _mm_srai_epi32(a, n);
    }
    static Reg Sar32By(Reg a, int n) { return _mm_srai_epi32(a, n); }

    static Reg UnpackLo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static Reg UnpackLo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
    static Reg UnpackHi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
    static Reg UnpackLo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
    static Reg UnpackHi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
    static Reg UnpackLo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
    static Reg UnpackHi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
    static Reg PackUs16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
    static Reg PackS16(Reg a, Reg b) { return _mm_packs_epi16(a, b); }
    static Reg PackS32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
    static Reg PackUs32(Reg a, Reg b) { return _mm_packus_epi32(a, b); }

    // Nothing to reorder in one lane (see Avx2Lanes::Sequential).
    static Reg Sequential(Reg a) { return a; }
    // The bytes of a and b alternating, a's first: *first takes pairs 0 to
    // kBytes / 2 - 1, *second the rest.
    static void Zip8(Reg a, Reg b, Reg* first, Reg* second) {
        *first = _mm_unpacklo_epi8(a, b);
        *second = _mm_unpackhi_epi8(a, b);
    }
};

#if defined(__AVX2__)
struct Avx2Lanes {
    using Reg = __m256i;
    static constexpr int32_t kBytes = 32;

    static Reg Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, Reg v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static void Stream(void* p, Reg v) { _mm256_stream_si256(static_cast<__m256i*>(p), v); }
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Set8(int8_t v) { return _mm256_set1_epi8(v); }
    static Reg Set16(int16_t v) { return _mm256_set1_epi16(v); }
    static Reg Set32(int32_t v) { return _mm256_set1_epi32(v); }

    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg Avg8(Reg a, Reg b) { return _mm256_avg_epu8(a, b); }

    static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    template <int n>
    static Reg Shl16(Reg a) {
        return _mm256_slli_epi16(a, n);
    }
    template <int n>
    static Reg Shr16(Reg a) {
        return _mm256_srli_epi16(a, n);
    }
    template <int n>
    static Reg Sar16(Reg a) {
        return _mm256_srai_epi16(a, n);
    }
    static Reg MulHi16(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
    static Reg MulHiU16(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
    static Reg MulLo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static Reg Madd16(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
    static Reg MaddUbs16(Reg a, Reg b) { return _mm256_maddubs_epi16(a, b); }
    static Reg Abs16(Reg a) { return _mm256_abs_epi16(a); }
    static Reg Sign16(Reg a, Reg b) { return _mm256_sign_epi16(a, b); }
    static Reg Min16(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
    static Reg Max16(Reg a, Reg b) { return _mm256_max_epi16(a, b); }
    static Reg CmpGt16(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }

    static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    static Reg Sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
    static Reg MulLo32(Reg a, Reg b) { return _mm256_mullo_epi32(a, b); }
    template <int n>
    static Reg Shr32(Reg a) {
        return _mm256_srli_epi32(a, n);
    }
    template <int n>
    static Reg Sar32(Reg a) {
        return _mm256_srai_epi32(a, n);
    }
    static Reg Sar32By(Reg a, int n) { return _mm256_sra_epi32(a, _mm_cvtsi32_si128(n)); }

    static Reg UnpackLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    static Reg UnpackLo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
    static Reg UnpackHi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
    static Reg UnpackLo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
    static Reg UnpackHi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
    static Reg UnpackLo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
    static Reg UnpackHi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
    static Reg PackUs16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
    static Reg PackS16(Reg a, Reg b) { return _mm256_packs_epi16(a, b); }
    static Reg PackS32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
    static Reg PackUs32(Reg a, Reg b) { return _mm256_packus_epi32(a, b); }

    // The 64-bit quarters in the order 0, 2, 1, 3: after a pack, or before an
    // unpack, it makes the in-lane instruction act on the register as a whole.
    static Reg Sequential(Reg a) { return _mm256_permute4x64_epi64(a, 0xD8); }
    // The in-lane unpacks give pairs 0-7 | 16-23 and 8-15 | 24-31; the 128-bit
    // permutes put them in order.
    static void Zip8(Reg a, Reg b, Reg* first, Reg* second) {
        const Reg lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
        *first = _mm256_permute2x128_si256(lo, hi, 0x20);
        *second = _mm256_permute2x128_si256(lo, hi, 0x31);
    }
};
#endif

}  // namespace
}  // namespace lupex::simd
