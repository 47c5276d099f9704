// AVX2 twins of the pixel row primitives, chosen at run time; tails go to the
// SSE4.2 versions.
#include "convert/pixel_rows.h"

#include "convert/pixel_rows_sse42.h"
#include "convert/pixel_rows_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::convert {

namespace {

using Half = __m128i;

inline __m256i Halves(Half lo, Half hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
inline Half Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline Half Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

struct Avx2 : simd::Avx2Lanes {
    static const PixelRows& Rest() { return Sse42PixelRows(); }
    static constexpr int32_t kLanes = 8;

    template <int n>
    static Reg Shl32(Reg a) {
        return _mm256_slli_epi32(a, n);
    }
    static Reg Add8(Reg a, Reg b) { return _mm256_add_epi8(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static Reg Mask(const uint8_t* m) { return _mm256_broadcastsi128_si256(Load16(m)); }
    static Reg Shuffle(Reg a, Reg m) { return _mm256_shuffle_epi8(a, m); }

    static Reg Widen8To32(const uint8_t* p) { return _mm256_cvtepu8_epi32(Load8(p)); }
    static Reg Widen8To16(const uint8_t* p) { return _mm256_cvtepu8_epi16(Load16(p)); }
    // The packs interleave the four registers' quarters within each half; the
    // permute puts the 4-byte groups back in order.
    static Reg Narrow32To8(Reg a, Reg b, Reg c, Reg d) {
        const Reg p = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        return _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
    // Sixteen pixels in each half, interleaved in place; the halves' three
    // 16-byte parts then go out in order.
    static void Store24(uint8_t* dst, Reg c0, Reg c1, Reg c2) {
        const auto part = [&](int k) {
            const auto& m = kInterleave24.m[k];
            return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(c0, Mask(m[0])),
                                                   _mm256_shuffle_epi8(c1, Mask(m[1]))),
                                   _mm256_shuffle_epi8(c2, Mask(m[2])));
        };
        const Reg o0 = part(0), o1 = part(1), o2 = part(2);
        Store(dst, _mm256_permute2x128_si256(o0, o1, 0x20));
        Store(dst + 32, _mm256_permute2x128_si256(o2, o0, 0x30));
        Store(dst + 64, _mm256_permute2x128_si256(o1, o2, 0x31));
    }
    static Reg Min32(Reg a, Reg b) { return _mm256_min_epi32(a, b); }
    static Reg Max32(Reg a, Reg b) { return _mm256_max_epi32(a, b); }
    static Reg Gather32(const int32_t* t, Reg i) { return _mm256_i32gather_epi32(t, i, 4); }
    // The chroma bytes of eight pixels as lanes: p[(k >> shift) * step], from
    // the 16 bytes at p.
    static Reg ChromaIndex(const uint8_t* p, int32_t shift, int32_t step) {
        static constexpr uint8_t kPick[4][16] = {{0, 1, 2, 3, 4, 5, 6, 7},
                                                 {0, 2, 4, 6, 8, 10, 12, 14},
                                                 {0, 0, 1, 1, 2, 2, 3, 3},
                                                 {0, 0, 2, 2, 4, 4, 6, 6}};
        const Half m = Load16(kPick[2 * shift + (step - 1)]);
        return _mm256_cvtepu8_epi32(_mm_shuffle_epi8(Load16(p), m));
    }
    // The entries of the chroma samples of eight pixels: four samples
    // gathered once each and repeated for pixel pairs, or eight.
    static Reg GatherChroma(const int32_t* t, const uint8_t* p, int32_t shift, int32_t step) {
        if (!shift) return Gather32(t, ChromaIndex(p, 0, step));
        static constexpr uint8_t kFour[2][16] = {{0, 1, 2, 3}, {0, 2, 4, 6}};
        const Half i = _mm_cvtepu8_epi32(_mm_shuffle_epi8(Load16(p), Load16(kFour[step - 1])));
        const Half g = _mm_i32gather_epi32(t, i, 4);
        return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(g),
                                           _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    }
    // within 128-bit halves: words 0, 2 of a, 0, 2 of b, 4, 6 of a, 4, 6 of b
    static void SplitWords(Reg a, Reg b, Reg* e, Reg* o) {
        const __m256 x = _mm256_castsi256_ps(a), y = _mm256_castsi256_ps(b);
        *e = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
        *o = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static Reg OrderSplit(Reg x) { return _mm256_permute4x64_epi64(x, 0xD8); }
    // Lanes 0, 0, 1, 1, 2, 2, 3, 3 (high: 4, 4, ... 7, 7).
    static Reg RepeatPairs32(Reg a, bool high) {
        return _mm256_permutevar8x32_epi32(a, high ? _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)
                                                   : _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    }
    // The even 32-bit words of a, then of b: in-lane shuffles, quarters put
    // in order.
    static Reg EvenWords(Reg a, Reg b) {
        const Reg e = _mm256_castps_si256(_mm256_shuffle_ps(
            _mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
        return _mm256_permute4x64_epi64(e, 0xD8);
    }
    static Reg MinU16(Reg a, Reg b) { return _mm256_min_epu16(a, b); }
    static Reg SubSatU16(Reg a, Reg b) { return _mm256_subs_epu16(a, b); }
    // Thirty-two words, pixels 0 to 7 and 16 to 23 in a, 8 to 15 and 24 to 31
    // in b: the halves put in order.
    static void StoreWordHalves(uint8_t* dst, Reg a, Reg b) {
        Store(dst, _mm256_permute2x128_si256(a, b, 0x20));
        Store(dst + 32, _mm256_permute2x128_si256(a, b, 0x31));
    }
    static void StoreWords(uint8_t* dst, Reg w) {
        const Reg p = _mm256_permute4x64_epi64(_mm256_packus_epi32(w, w), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(p));
    }
    // Thirty-two pixels of four bytes from four byte registers in order: the
    // bytes zipped within each 128-bit half, which gives four pixels to a
    // half of each zipped register, and the halves put in order at the end.
    static void Store32(uint8_t* dst, Reg c0, Reg c1, Reg c2, Reg c3) {
        const Reg a0 = _mm256_unpacklo_epi8(c0, c1), a1 = _mm256_unpackhi_epi8(c0, c1);
        const Reg b0 = _mm256_unpacklo_epi8(c2, c3), b1 = _mm256_unpackhi_epi8(c2, c3);
        // pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27, 12-15 | 28-31
        const Reg p0 = _mm256_unpacklo_epi16(a0, b0), p1 = _mm256_unpackhi_epi16(a0, b0);
        const Reg p2 = _mm256_unpacklo_epi16(a1, b1), p3 = _mm256_unpackhi_epi16(a1, b1);
        Store(dst, _mm256_permute2x128_si256(p0, p1, 0x20));
        Store(dst + 32, _mm256_permute2x128_si256(p2, p3, 0x20));
        Store(dst + 64, _mm256_permute2x128_si256(p0, p1, 0x31));
        Store(dst + 96, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    // The 64 bytes from p by 8-byte quarters: quarters 0 and 2 to the lower
    // half of a, 1 and 3 to its upper, and the same of the next 32 bytes to b.
    static void LoadQuarters(const uint8_t* p, Reg* a, Reg* b) {
        *a = _mm256_permute4x64_epi64(Load(p), 0xD8);
        *b = _mm256_permute4x64_epi64(Load(p + 32), 0xD8);
    }
    static void Split24(const uint8_t* p, int32_t stride, Reg* c0, Reg* c1, Reg* c2);
    static void Load24Halves(const uint8_t* p, Reg* lo, Reg* hi) {
        *lo = Halves(Load16(p), Load16(p + 24));
        *hi = Halves(Load16(p + 8), Load16(p + 32));
    }

    static void LoadPixelPairs(const uint8_t* row, const int32_t* off, Reg* p0, Reg* p1) {
        const auto pair = [&](int k) {
            return _mm_unpacklo_epi64(Load8(row + off[k]), Load8(row + off[k + 1]));
        };
        *p0 = Halves(pair(0), pair(4));
        *p1 = Halves(pair(2), pair(6));
    }
    static void LoadWeights(const uint16_t* w, Reg* w0, Reg* w1) {
        const Reg v = _mm256_broadcastsi128_si256(Load16(reinterpret_cast<const uint8_t*>(w)));
        *w0 = _mm256_shuffle_epi8(
            v, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9, 8,
                                9, 10, 11, 10, 11, 10, 11, 10, 11));
        *w1 = _mm256_shuffle_epi8(
            v, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13, 12,
                                13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
    }
    static void StorePixels(uint8_t* h, Reg x, int32_t bpp, int64_t room) {
        if (bpp == 4) return Store(h, x);
        constexpr char z = char(0x80);
        x = _mm256_shuffle_epi8(
            x, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z, 0, 1, 2, 4, 5,
                                6, 8, 9, 10, 12, 13, 14, z, z, z, z));
        x = _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        if (room >= 32) return Store(h, x);
        alignas(32) uint8_t t[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), x);
        memcpy(h, t, 24);
    }

    // Each half takes the pixels of one SSE4.2 step.
    static int32_t HalvePer(int32_t bpp) { return bpp == 3 ? 6 : 4; }
    static int64_t HalveReach(int32_t bpp) { return (bpp == 3 ? 18 : 16) + bpp + 16; }
    static Reg LoadHalves(const uint8_t* p, int32_t bpp) {
        return Halves(Load16(p), Load16(p + (bpp == 3 ? 18 : 16)));
    }
    static void StoreHalved(uint8_t* dst, Reg x, int32_t bpp) {
        constexpr char z = char(0x80);
        alignas(32) uint8_t t[32];
        if (bpp == 3) {
            x = _mm256_shuffle_epi8(
                x, _mm256_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, z, z, z, z, z, z, z, 0, 1, 2, 6,
                                    7, 8, 12, 13, 14, z, z, z, z, z, z, z));
            _mm256_store_si256(reinterpret_cast<__m256i*>(t), x);
            memcpy(dst, t, 9);
            memcpy(dst + 9, t + 16, 9);
        } else {
            x = _mm256_shuffle_epi8(
                x, _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, z, z, z, z, z, z, z, z, 0, 1, 2, 3, 8,
                                    9, 10, 11, z, z, z, z, z, z, z, z));
            x = _mm256_permute4x64_epi64(x, 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(x));
        }
    }
};

void Avx2::Split24(const uint8_t* p, int32_t stride, Reg* c0, Reg* c1, Reg* c2) {
    const int64_t second = 4 * int64_t(stride);
    const Half zero = _mm_setzero_si128();
    Half a0, a1, a2, b0, b1, b2;
    SplitPixels(Load16(p), stride == 3 ? zero : Load16(p + 8), stride, &a0, &a1, &a2);
    SplitPixels(Load16(p + second), stride == 3 ? zero : Load16(p + second + 8), stride, &b0, &b1,
                &b2);
    *c0 = Halves(a0, b0);
    *c1 = Halves(a1, b1);
    *c2 = Halves(a2, b2);
}

using Rows = VectorPixelRows<Avx2>;

}  // namespace

const PixelRows& Avx2PixelRowsTable() {
    static const PixelRows k = Rows::Table();
    return k;
}

}  // namespace lupex::convert
