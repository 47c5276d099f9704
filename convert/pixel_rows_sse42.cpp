// SSE4.2 twins of the pixel row primitives (the baseline ISA), with scalar
// tails.
#include "convert/pixel_rows.h"

#include "convert/pixel_rows_sse42.h"
#include "convert/pixel_rows_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::convert {
namespace {

struct Sse42 : simd::Sse42Lanes {
    // Takes what is left of a row after the 16-byte steps. The AVX2 table hands its own tails to
    // this one, so they may pass through both.
    static const PixelRows& Rest() { return ScalarPixelRows(); }
    static constexpr int32_t kLanes = 4;

    template <int n>
    static Reg Shl32(Reg a) {
        return _mm_slli_epi32(a, n);
    }
    static Reg Add8(Reg a, Reg b) { return _mm_add_epi8(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static Reg Mask(const uint8_t* m) { return Load(m); }
    static Reg Shuffle(Reg a, Reg m) { return _mm_shuffle_epi8(a, m); }

    static Reg Widen8To32(const uint8_t* p) {
        int32_t v;
        // Copies exactly four bytes, so p needs no alignment and nothing after the fourth lane's
        // byte is read.
        memcpy(&v, p, 4);
        return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
    }
    static Reg Widen8To16(const uint8_t* p) {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static Reg Narrow32To8(Reg a, Reg b, Reg c, Reg d) {
        // Saturates twice, to int16 and then to 0..255: 70000 becomes 32767, then 255, and -5
        // becomes 0. With one 128-bit half the packs already leave the bytes in order.
        return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    }
    static void Store24(uint8_t* dst, Reg c0, Reg c1, Reg c2) {
        StoreInterleaved24(dst, c0, c1, c2);
    }
    static Reg Min32(Reg a, Reg b) { return _mm_min_epi32(a, b); }
    static Reg Max32(Reg a, Reg b) { return _mm_max_epi32(a, b); }
    static Reg Gather32(const int32_t* t, Reg i) {
        // SSE4.2 has no gather instruction, so the lanes are taken out and looked up one by one.
        return _mm_setr_epi32(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)],
                              t[_mm_extract_epi32(i, 2)], t[_mm_extract_epi32(i, 3)]);
    }
    // The chroma bytes of four pixels as lanes: p[(k >> shift) * step].
    static Reg ChromaIndex(const uint8_t* p, int32_t shift, int32_t step) {
        const auto at = [&](int k) { return int32_t(p[(k >> shift) * step]); };
        return _mm_setr_epi32(at(0), at(1), at(2), at(3));
    }
    // The entries of the chroma samples of four pixels, each sample looked
    // up once.
    static Reg GatherChroma(const int32_t* t, const uint8_t* p, int32_t shift, int32_t step) {
        if (!shift) return Gather32(t, ChromaIndex(p, 0, step));
        // Any shift but 0 is treated as 1, and p must be the first sample of a pair: two lookups
        // then serve four pixels.
        const int32_t a = t[p[0]], b = t[p[step]];
        return _mm_setr_epi32(a, a, b, b);
    }
    static void SplitWords(Reg a, Reg b, Reg* e, Reg* o) {
        const __m128 x = _mm_castsi128_ps(a), y = _mm_castsi128_ps(b);
        *e = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
        *o = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // With a holding words 0 to 3 and b 4 to 7, SplitWords gives 0, 2, 4, 6 and 1, 3, 5, 7, so
    // there is nothing to reorder at this width.
    static Reg OrderSplit(Reg x) { return x; }
    // Lanes 0, 0, 1, 1 (high: 2, 2, 3, 3).
    static Reg RepeatPairs32(Reg a, bool high) {
        return high ? _mm_unpackhi_epi32(a, a) : _mm_unpacklo_epi32(a, a);
    }
    // The even 32-bit words of a, then of b.
    static Reg EvenWords(Reg a, Reg b) {
        return _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static Reg MinU16(Reg a, Reg b) { return _mm_min_epu16(a, b); }
    static Reg SubSatU16(Reg a, Reg b) { return _mm_subs_epu16(a, b); }
    // Sixteen words, pixels 0 to 7 in a and 8 to 15 in b.
    static void StoreWordHalves(uint8_t* dst, Reg a, Reg b) {
        Store(dst, a);
        Store(dst + 16, b);
    }
    static void StoreWords(uint8_t* dst, Reg w) {
        // The pack must be the unsigned one: a signed pack would turn the word 0xF800 into 0x7FFF.
        // Both halves of the result are the same and the lower eight bytes are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi32(w, w));
    }
    static void Store32(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) {
        Reg a0, a1, b0, b1;
        Zip8(c0, c1, &a0, &a1);
        Zip8(c2, c3, &b0, &b1);
        // The first zips give c0 c1 and c2 c3 byte pairs; zipping those as 16-bit units makes
        // whole pixels, 0 to 3 in this store.
        Store(dst, _mm_unpacklo_epi16(a0, b0));
        Store(dst + 16, _mm_unpackhi_epi16(a0, b0));
        Store(dst + 32, _mm_unpacklo_epi16(a1, b1));
        Store(dst + 48, _mm_unpackhi_epi16(a1, b1));
    }
    // The 32 bytes from p: 0 to 15 in a, 16 to 31 in b.
    static void LoadQuarters(const uint8_t* p, Reg* a, Reg* b) {
        *a = Load(p);
        *b = Load(p + 16);
    }
    // The loads overlap in bytes 8 to 15 and end at byte 23, so eight pixels are read with nothing
    // beyond them.
    static void Load24Halves(const uint8_t* p, Reg* lo, Reg* hi) {
        *lo = Load(p);
        *hi = Load(p + 8);
    }
    static void Split24(const uint8_t* p, int32_t stride, Reg* c0, Reg* c1, Reg* c2) {
        // At stride 3 one load holds all four pixels and ends 4 bytes past them. A second would
        // reach 12 past, more than BlockFits allows for, so zero stands in and SplitPixels ignores
        // it.
        SplitPixels(Load(p), stride == 3 ? Zero() : Load(p + 8), stride, c0, c1, c2);
    }

    // Reads eight bytes at each offset. LerpPixels checks just the last offset of a step against
    // the readable bytes, so offsets must not decrease within it.
    static void LoadPixelPairs(const uint8_t* row, const int32_t* off, Reg* p0, Reg* p1) {
        const auto at = [&](int k) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + off[k]));
        };
        *p0 = _mm_unpacklo_epi64(at(0), at(1));
        *p1 = _mm_unpacklo_epi64(at(2), at(3));
    }
    static void LoadWeights(const uint16_t* w, Reg* w0, Reg* w1) {
        // Four weights, each repeated over the four 16-bit channel lanes of its pixel: w0 serves
        // pixels 0 and 1, w1 pixels 2 and 3.
        const Reg v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
        *w0 = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3));
        *w1 = _mm_shuffle_epi8(v, _mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
    }
    static void StorePixels(uint8_t* h, Reg x, int32_t bpp, int64_t room) {
        if (bpp == 4) return Store(h, x);
        constexpr char z = char(0x80);
        x = _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z));
        // Twelve bytes are pixels and four are zeros that the next pixels overwrite, so steps must
        // run left to right. With five pixels left room is 15 and the copy through t keeps the
        // store inside the row; with six it is 18.
        if (room >= 16) return Store(h, x);
        alignas(16) uint8_t t[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), x);
        memcpy(h, t, 12);
    }

    static int32_t HalvePer(int32_t bpp) { return bpp == 3 ? 3 : 2; }
    // The second load starts one pixel on, so a step reads 19 or 20 bytes but advances by 18 or
    // 16.
    static int64_t HalveReach(int32_t bpp) { return bpp + 16; }
    static Reg LoadHalves(const uint8_t* p, int32_t) { return Load(p); }
    static void StoreHalved(uint8_t* dst, Reg x, int32_t bpp) {
        constexpr char z = char(0x80);
        alignas(16) uint8_t t[16];
        if (bpp == 3) {
            x = _mm_shuffle_epi8(x,
                                 _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, z, z, z, z, z, z, z));
            _mm_store_si128(reinterpret_cast<__m128i*>(t), x);
            // Copies the three finished pixels alone, leaving the bytes after them untouched.
            memcpy(dst, t, 9);
        } else {
            x = _mm_shuffle_epi8(x,
                                 _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, z, z, z, z, z, z, z, z));
            // HalvePixels takes four-byte pixels in fours first, so this path runs when three
            // remain: it stores two and leaves one to the scalar row.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), x);
        }
    }
};
using Rows = VectorPixelRows<Sse42>;

}  // namespace

const PixelRows& Sse42PixelRows() {
    // Built on the first call. The reference stays valid for later callers, among them the AVX2
    // rows, which ask for it at each tail.
    static const PixelRows k = Rows::Table();
    return k;
}

}  // namespace lupex::convert
