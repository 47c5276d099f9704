// The forward transform with quantisation, one block in eight 16-bit lanes.
#include "jpeg/enc_fdct.h"
#include "jpeg/enc_fdct_impl.h"

namespace lupex::jpeg {
namespace {

// Transforms and quantises a single 8 x 8 block, with one row of eight 16-bit lanes per register.
// This type gives the shared kernel its operations as SSE instructions, and SseQuant hands it the
// table rows. ForwardDctSse first brings interleaved samples into a compact tile, so one loading
// path serves both layouts.
struct Sse {
    using Reg = __m128i;
    static Reg Zero() { return _mm_setzero_si128(); }
    static Reg Set(int16_t v) { return _mm_set1_epi16(v); }
    static Reg Add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    static Reg Double(Reg a) { return _mm_slli_epi16(a, 1); }
    static Reg MulHi(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
    static Reg MulLo(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg MulHiU(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    static Reg Abs(Reg a) { return _mm_abs_epi16(a); }
    static Reg Sign(Reg a, Reg b) { return _mm_sign_epi16(a, b); }
    static Reg Add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
    static Reg Shr32by15(Reg a) { return _mm_srli_epi32(a, 15); }
    static Reg Packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
    static Reg Lo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
    static Reg Hi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
    static Reg Lo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
    static Reg Hi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
    static Reg Lo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
    static Reg Hi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
};

// Multipliers fill the first 64 entries and biases the next 64; the loads are unaligned, so the
// table may start at any entry.
struct SseQuant {
    const uint16_t* table;
    __m128i Multipliers(int v) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 8 * v));
    }
    __m128i Biases(int v) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 64 + 8 * v));
    }
};

}  // namespace

template <bool biased>
void ForwardDctSse(int16_t coef[64], const uint8_t* samples, int32_t pixelStep, int32_t rowStep,
                   const uint16_t quant[128]) {
    // Must outlive the branch below, since samples may point into it until the rows are loaded.
    alignas(16) uint8_t tile[64];
    // An eight-byte load needs adjacent samples. With a pixel step of 3, a row is picked from
    // offsets 0, 3, 6 up to 21 and packed into eight bytes.
    if (pixelStep != 1) {
        for (int k = 0; k < 8; ++k)
            for (int u = 0; u < 8; ++u)
                tile[8 * k + u] = samples[ptrdiff_t(k) * rowStep + ptrdiff_t(u) * pixelStep];
        samples = tile;
        // The tile's rows are eight bytes apart; keeping the caller's step would read outside it.
        rowStep = 8;
    }
    __m128i r[8];
    for (int k = 0; k < 8; ++k) {
        __m128i row =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + ptrdiff_t(k) * rowStep));
        // Interleaving with zero makes each byte the low half of a 16-bit lane, so 200 stays 200
        // and does not turn negative.
        r[k] = _mm_unpacklo_epi8(row, _mm_setzero_si128());
    }
    // The kernel works in place: r enters as sample rows and leaves as quantised coefficient rows.
    ForwardKernel<Sse>::Run<biased>(r, SseQuant{quant});
    for (int v = 0; v < 8; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + 8 * v), r[v]);
}

// Both variants are instantiated here because other sources see no body for the template.
template void ForwardDctSse<false>(int16_t*, const uint8_t*, int32_t, int32_t, const uint16_t*);
template void ForwardDctSse<true>(int16_t*, const uint8_t*, int32_t, int32_t, const uint16_t*);

}  // namespace lupex::jpeg
