// SSE4.2 (SSSE3 shuffles) paths of the commonest line-converter rows.
#include <immintrin.h>

#include "imaging/lines/line_conv_vector.h"

namespace lupex::imaging::lineconv::vec {
namespace {

constexpr char Z = char(0x80);  // pshufb: zero this byte

__m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Shuffle for four 3-byte pixels into four 4-byte pixels.
__m128i ExpandMask(bool swap, bool alphaFirst) {
    if (alphaFirst)
        return swap ? _mm_setr_epi8(Z, 2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9)
                    : _mm_setr_epi8(Z, 0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11);
    return swap ? _mm_setr_epi8(2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z)
                : _mm_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z);
}

// Shuffle masks computed at compile time (constant-initialised: nothing runs
// when the library loads) from the byte each output byte takes.
struct alignas(16) Mask {
    int8_t b[16];
    __m128i v() const { return _mm_load_si128(reinterpret_cast<const __m128i*>(b)); }
};
template <class F>
constexpr Mask MakeMask(F byteFor) {
    Mask m{};
    for (int k = 0; k < 16; ++k) m.b[k] = int8_t(byteFor(k));
    return m;
}

// 5-6-5 to 24 bits, sixteen pixels: output vector J takes bytes 0 and 1 of
// pixel p from word p % 8 of pair vector p / 8 (Half) and byte 2 from byte p
// of the third-byte vector.
template <int J, int Half>
constexpr Mask PairMask() {
    return MakeMask([](int k) {
        const int g = 16 * J + k, p = g / 3, c = g % 3;
        return (c < 2 && p / 8 == Half) ? 2 * (p % 8) + c : 0x80;
    });
}
template <int J>
constexpr Mask ThirdMask() {
    return MakeMask([](int k) {
        const int g = 16 * J + k;
        return g % 3 == 2 ? g / 3 : 0x80;
    });
}
constexpr Mask kPairs[3][2] = {{PairMask<0, 0>(), PairMask<0, 1>()},
                               {PairMask<1, 0>(), PairMask<1, 1>()},
                               {PairMask<2, 0>(), PairMask<2, 1>()}};
constexpr Mask kThirds[3] = {ThirdMask<0>(), ThirdMask<1>(), ThirdMask<2>()};

// 24 bits to 5-6-5, sixteen pixels from three vectors: gathers the X and Y
// bytes (or, with IsZ, the Z byte) of pixels 8 * Half to 8 * Half + 7 into
// 16-bit lanes from source vector Half + Vec.
template <int Swap, int Half, int IsZ, int Vec>
constexpr Mask GatherMask() {
    return MakeMask([](int k) {
        const int lane = k / 2, hi = k % 2, p = 8 * Half + lane;
        if (IsZ && hi) return 0x80;
        const int channel = IsZ ? (Swap ? 0 : 2) : hi ? 1 : (Swap ? 2 : 0);
        const int g = 3 * p + channel;
        return g / 16 == Half + Vec ? g % 16 : 0x80;
    });
}
template <int Swap, int Half>
struct HalfGather {
    Mask xy[2] = {GatherMask<Swap, Half, 0, 0>(), GatherMask<Swap, Half, 0, 1>()};
    Mask z[2] = {GatherMask<Swap, Half, 1, 0>(), GatherMask<Swap, Half, 1, 1>()};
};
struct Gather {
    HalfGather<0, 0> keep0;
    HalfGather<0, 1> keep1;
    HalfGather<1, 0> swap0;
    HalfGather<1, 1> swap1;
};
constexpr Gather kGather{};

}  // namespace

int32_t Rgb24ToRgb32(const uint8_t* s, uint8_t* d, int32_t width, bool swap, bool alphaFirst) {
    const __m128i mask = ExpandMask(swap, alphaFirst);
    const __m128i alpha = _mm_set1_epi32(alphaFirst ? 0x000000FF : int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const uint8_t* p = s + 3 * i;
        const __m128i a = Load(p), b = Load(p + 16), c = Load(p + 32);
        uint8_t* q = d + 4 * i;
        Store(q, _mm_or_si128(_mm_shuffle_epi8(a, mask), alpha));
        Store(q + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), mask), alpha));
        Store(q + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), mask), alpha));
        Store(q + 48, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), mask), alpha));
    }
    return i;
}

int32_t Rgb24Reverse(const uint8_t* s, uint8_t* d, int32_t width) {
    // Five pixels per 16-byte block; byte 15 is stored as read, so a block
    // never changes the next block's first byte before it is read.
    const __m128i mask = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int32_t i = 0;
    for (; i + 6 <= width; i += 5) Store(d + 3 * i, _mm_shuffle_epi8(Load(s + 3 * i), mask));
    return i;
}

int32_t Rgb32Reverse(const uint8_t* s, uint8_t* d, int32_t width, bool alphaFirst) {
    const __m128i mask = alphaFirst
                             ? _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
                             : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    int32_t i = 0;
    for (; i + 4 <= width; i += 4) Store(d + 4 * i, _mm_shuffle_epi8(Load(s + 4 * i), mask));
    return i;
}

int32_t Rgb32ToRgb24(const uint8_t* s, uint8_t* d, int32_t width, bool swap) {
    const __m128i mask = swap ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z)
                              : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const uint8_t* p = s + 4 * i;
        const __m128i a = _mm_shuffle_epi8(Load(p), mask);
        const __m128i b = _mm_shuffle_epi8(Load(p + 16), mask);
        const __m128i c = _mm_shuffle_epi8(Load(p + 32), mask);
        const __m128i e = _mm_shuffle_epi8(Load(p + 48), mask);
        uint8_t* q = d + 3 * i;
        Store(q, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        Store(q + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        Store(q + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
    }
    return i;
}

int32_t Rgb565ToRgb24(const uint8_t* s, uint8_t* d, int32_t width, bool swap) {
    const __m128i m5 = _mm_set1_epi16(0xF8), g6 = _mm_set1_epi16(int16_t(0xFC00));
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i v0 = Load(s + 2 * i), v1 = Load(s + 2 * i + 16);
        // Per pixel a word of the first two output bytes, and the third byte.
        const __m128i top0 = _mm_and_si128(_mm_srli_epi16(v0, 8), m5);  // (v >> 11) << 3
        const __m128i top1 = _mm_and_si128(_mm_srli_epi16(v1, 8), m5);
        const __m128i bot0 = _mm_and_si128(_mm_slli_epi16(v0, 3), m5);  // (v & 31) << 3
        const __m128i bot1 = _mm_and_si128(_mm_slli_epi16(v1, 3), m5);
        const __m128i mid0 =
            _mm_and_si128(_mm_slli_epi16(v0, 5), g6);  // (((v >> 5) & 63) << 2) << 8
        const __m128i mid1 = _mm_and_si128(_mm_slli_epi16(v1, 5), g6);
        const __m128i pair0 = _mm_or_si128(swap ? bot0 : top0, mid0);
        const __m128i pair1 = _mm_or_si128(swap ? bot1 : top1, mid1);
        const __m128i third = swap ? _mm_packus_epi16(top0, top1) : _mm_packus_epi16(bot0, bot1);
        uint8_t* q = d + 3 * i;
        Store(q, _mm_or_si128(_mm_shuffle_epi8(pair0, kPairs[0][0].v()),
                              _mm_shuffle_epi8(third, kThirds[0].v())));
        Store(q + 16, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(pair0, kPairs[1][0].v()),
                                                _mm_shuffle_epi8(pair1, kPairs[1][1].v())),
                                   _mm_shuffle_epi8(third, kThirds[1].v())));
        Store(q + 32, _mm_or_si128(_mm_shuffle_epi8(pair1, kPairs[2][1].v()),
                                   _mm_shuffle_epi8(third, kThirds[2].v())));
    }
    return i;
}

namespace {

// One half (eight pixels) of Rgb24ToRgb565 from the two vectors holding its bytes.
inline __m128i PackHalf565(__m128i a, __m128i b, __m128i xy0, __m128i xy1, __m128i z0, __m128i z1) {
    const __m128i top = _mm_set1_epi16(int16_t(0xF800)), mid = _mm_set1_epi16(0x07E0);
    // xy: the X byte low and the Y byte high; z: the Z byte.
    const __m128i xy = _mm_or_si128(_mm_shuffle_epi8(a, xy0), _mm_shuffle_epi8(b, xy1));
    const __m128i z = _mm_or_si128(_mm_shuffle_epi8(a, z0), _mm_shuffle_epi8(b, z1));
    // (X >> 3) << 11 | (Y >> 2) << 5 | Z >> 3
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi16(xy, 8), top),
                                     _mm_and_si128(_mm_srli_epi16(xy, 5), mid)),
                        _mm_srli_epi16(z, 3));
}

template <class G0, class G1>
int32_t Rgb24ToRgb565Run(const uint8_t* s, uint8_t* d, int32_t width, const G0& lo, const G1& hi) {
    const __m128i lxy0 = lo.xy[0].v(), lxy1 = lo.xy[1].v(), lz0 = lo.z[0].v(), lz1 = lo.z[1].v();
    const __m128i hxy0 = hi.xy[0].v(), hxy1 = hi.xy[1].v(), hz0 = hi.z[0].v(), hz1 = hi.z[1].v();
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const uint8_t* p = s + 3 * i;
        const __m128i a = Load(p), b = Load(p + 16), c = Load(p + 32);
        Store(d + 2 * i, PackHalf565(a, b, lxy0, lxy1, lz0, lz1));
        Store(d + 2 * i + 16, PackHalf565(b, c, hxy0, hxy1, hz0, hz1));
    }
    return i;
}

}  // namespace

int32_t Rgb24ToRgb565(const uint8_t* s, uint8_t* d, int32_t width, bool swap) {
    return swap ? Rgb24ToRgb565Run(s, d, width, kGather.swap0, kGather.swap1)
                : Rgb24ToRgb565Run(s, d, width, kGather.keep0, kGather.keep1);
}

}  // namespace lupex::imaging::lineconv::vec
