// The forward transform with quantisation for two blocks at once: block A in
// the low and block B in the high 128-bit half of every register.
#include "jpeg/enc_fdct.h"
#include "jpeg/enc_fdct_impl.h"

namespace lupex::jpeg {
namespace {

// Transforms and quantises two 8 x 8 sample blocks in one run of the shared kernel. This type maps
// the kernel's operations to AVX2 instructions, whose unpacks and packs stay within each 128-bit
// half, so the blocks never mix. ForwardDctPairAvx2 loads the rows of both blocks, runs the kernel
// with a PairQuant and splits the registers again into the two coefficient arrays.
struct Avx2 {
    using Reg = __m256i;
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Set(int16_t v) { return _mm256_set1_epi16(v); }
    static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    static Reg Double(Reg a) { return _mm256_slli_epi16(a, 1); }
    static Reg MulHi(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
    static Reg MulLo(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static Reg MulHiU(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
    static Reg Abs(Reg a) { return _mm256_abs_epi16(a); }
    static Reg Sign(Reg a, Reg b) { return _mm256_sign_epi16(a, b); }
    static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    static Reg Shr32by15(Reg a) { return _mm256_srli_epi32(a, 15); }
    static Reg Packs32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
    static Reg Lo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
    static Reg Hi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
    static Reg Lo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
    static Reg Hi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
    static Reg Lo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
    static Reg Hi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
};

// The cast leaves the upper half undefined until the insert fills it with b. Neither pointer needs
// alignment.
inline __m256i Pair(const void* a, const void* b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(a))),
        _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
}

// Each half gets its own block's table, so the two blocks may be quantised differently. A table is
// 64 multipliers followed by 64 biases, eight to a row, so row 2 has its biases at entry 64 + 16 =
// 80.
struct PairQuant {
    const uint16_t* a;
    const uint16_t* b;
    __m256i Multipliers(int v) const { return Pair(a + 8 * v, b + 8 * v); }
    __m256i Biases(int v) const { return Pair(a + 64 + 8 * v, b + 64 + 8 * v); }
};

}  // namespace

// There is no pixel step here: the eight samples of a row must be adjacent, though the two blocks
// may have different row steps.
template <bool biased>
void ForwardDctPairAvx2(const ForwardBlock& a, const ForwardBlock& b) {
    __m256i r[8];
    for (int k = 0; k < 8; ++k) {
        // Reads exactly eight bytes, so nothing past the block's last column is touched.
        __m128i ra =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.samples + ptrdiff_t(k) * a.rowStep));
        __m128i rb =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.samples + ptrdiff_t(k) * b.rowStep));
        // Row k of A in the low half, of B in the high half, widened to 16 bits.
        r[k] = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(ra, rb));
    }
    ForwardKernel<Avx2>::Run<biased>(r, PairQuant{a.quant, b.quant});
    for (int v = 0; v < 8; ++v) {
        // Every sample has been read by now, and the low half goes to A and the high half to B,
        // matching the order of loading.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a.coef + 8 * v), _mm256_castsi256_si128(r[v]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b.coef + 8 * v),
                         _mm256_extracti128_si256(r[v], 1));
    }
}

// The template's body is visible only in this source, so both variants are instantiated here for
// callers elsewhere to link against.
template void ForwardDctPairAvx2<false>(const ForwardBlock&, const ForwardBlock&);
template void ForwardDctPairAvx2<true>(const ForwardBlock&, const ForwardBlock&);

}  // namespace lupex::jpeg
