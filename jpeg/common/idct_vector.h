// The arithmetic of the inverse transform written once over a lane type, so
// that the scalar reference and the SIMD forms run the very same operations.
// Every operation wraps modulo 2^32 (coefficients from crafted files can
// overflow 32 bits; legitimate 8-bit data never does), and a product by a
// constant is shifted arithmetically after the multiplication.
#pragma once

#include <cstdint>

namespace lupex::jpeg {

// One 32-bit lane with wrapping arithmetic: the scalar reference.
struct Lane32 {
    uint32_t bits;

    static Lane32 Of(int32_t v) { return Lane32{uint32_t(v)}; }
    int32_t Value() const { return int32_t(bits); }

    friend Lane32 operator+(Lane32 a, Lane32 b) { return Lane32{a.bits + b.bits}; }
    friend Lane32 operator-(Lane32 a, Lane32 b) { return Lane32{a.bits - b.bits}; }
    friend Lane32 operator-(Lane32 a) { return Lane32{0u - a.bits}; }
    // (a x k) >> shift, the product wrapping to 32 bits.
    friend Lane32 MulShift(Lane32 a, int32_t k, int shift) {
        return Of(int32_t(a.bits * uint32_t(k)) >> shift);
    }
};

// A register of 32-bit lanes of a lanes type (platform/simd_lanes.h) with the
// operations of Lane32: the SIMD forms.
template <class L>
struct Lanes32 {
    typename L::Reg v;

    friend Lanes32 operator+(Lanes32 a, Lanes32 b) { return {L::Add32(a.v, b.v)}; }
    friend Lanes32 operator-(Lanes32 a, Lanes32 b) { return {L::Sub32(a.v, b.v)}; }
    friend Lanes32 operator-(Lanes32 a) { return {L::Sub32(L::Zero(), a.v)}; }
    friend Lanes32 MulShift(Lanes32 a, int32_t k, int shift) {
        return {L::Sar32By(L::MulLo32(a.v, L::Set32(k)), shift)};
    }
};

// The 8-point AAN inverse butterflies carry 8 fractional bits in their
// constants: 362 = 256 sqrt(2), 473 = 256 x 1.847759, 669 = 256 x 2.613126,
// 277 = 256 x 1.082392. Their odd half, from the even results tmp0..tmp3 and
// the odd sums and differences z10..z13, gives the outputs in sample order.
template <class V>
inline void Idct8OddPart(V tmp0, V tmp1, V tmp2, V tmp3, V z10, V z11, V z12, V z13, V out[8]) {
    V tmp7 = z11 + z13;
    V z5 = MulShift(z10 + z12, 473, 8);
    V tmp6 = MulShift(z10, -669, 8) + z5 - tmp7;
    V tmp5 = MulShift(z11 - z13, 362, 8) - tmp6;
    V tmp4 = MulShift(z12, 277, 8) - z5 + tmp5;
    out[0] = tmp0 + tmp7;
    out[1] = tmp1 + tmp6;
    out[2] = tmp2 + tmp5;
    out[3] = tmp3 - tmp4;
    out[4] = tmp3 + tmp4;
    out[5] = tmp2 - tmp5;
    out[6] = tmp1 - tmp6;
    out[7] = tmp0 - tmp7;
}

// The 8-point butterflies. Inputs c[0..7] (one column or one row), outputs in
// sample order.
template <class V>
inline void Idct8Butterflies(const V c[8], V out[8]) {
    V tmp10 = c[0] + c[4];
    V tmp11 = c[0] - c[4];
    V tmp13 = c[2] + c[6];
    V tmp12 = MulShift(c[2] - c[6], 362, 8) - tmp13;
    V tmp0 = tmp10 + tmp13;
    V tmp3 = tmp10 - tmp13;
    V tmp1 = tmp11 + tmp12;
    V tmp2 = tmp11 - tmp12;
    V z13 = c[5] + c[3];
    V z10 = c[5] - c[3];
    V z11 = c[1] + c[7];
    V z12 = c[1] - c[7];
    Idct8OddPart(tmp0, tmp1, tmp2, tmp3, z10, z11, z12, z13, out);
}

// The same butterflies when only c[0..3] can be non-zero: the 362 term on
// c2 alone becomes c2 x 106 >> 8 (106 = 362 - 256).
template <class V>
inline void Idct8LowButterflies(const V c[4], V out[8]) {
    V tmp10 = c[0];
    V tmp13 = c[2];
    V tmp12 = MulShift(c[2], 106, 8);
    V tmp0 = tmp10 + tmp13;
    V tmp3 = tmp10 - tmp13;
    V tmp1 = tmp10 + tmp12;
    V tmp2 = tmp10 - tmp12;
    V z13 = c[3];
    V z10 = -c[3];
    V z11 = c[1];
    V z12 = c[1];
    Idct8OddPart(tmp0, tmp1, tmp2, tmp3, z10, z11, z12, z13, out);
}

// A column or row with only its first two inputs e and o non-zero (the
// one-harmonic path): 217, 145 and -51 are 256 cos(3pi/16), cos(5pi/16) and
// -cos(7pi/16), each over cos(pi/16) (which the dequantisation table holds).
template <class V>
inline void OneHarmonic8(V e, V o, V r[8]) {
    r[0] = e + o;
    r[1] = e + MulShift(o, 217, 8);
    r[2] = e + MulShift(o, 145, 8);
    r[3] = e - MulShift(o, -51, 8);
    r[4] = e + MulShift(o, -51, 8);
    r[5] = e - MulShift(o, 145, 8);
    r[6] = e - MulShift(o, 217, 8);
    r[7] = e - o;
}

// 4-point forms of the 1/2 scale; 106/256 and 618/256 stand for sqrt(2) - 1
// and sqrt(2) + 1.
template <class V>
inline void OneHarmonic4(V e, V o, V r[4]) {
    r[0] = e + o;
    r[1] = e + MulShift(o, 106, 8);
    r[2] = e - MulShift(o, 106, 8);
    r[3] = e - o;
}

template <class V>
inline void FourPoint(const V c[4], V r[4]) {
    V e0 = c[0] + c[2];
    V e1 = c[0] - c[2];
    V s = c[1] + c[3];
    V d = MulShift(c[1], 106, 8) - MulShift(c[3], 618, 8);
    r[0] = e0 + s;
    r[1] = e1 + d;
    r[2] = e1 - d;
    r[3] = e0 - s;
}

// Level shift of the row pass: 128 in the 11 fractional bits of the output.
inline constexpr int32_t kLevelShift = 128 << 11;

// Sample from a row-pass value: 0 below 0, 255 above 255 after >> 11.
inline uint8_t ClampSample(int32_t x) {
    if (x < 0) return 0;
    int32_t v = x >> 11;
    return v > 255 ? 255 : uint8_t(v);
}

}  // namespace lupex::jpeg
