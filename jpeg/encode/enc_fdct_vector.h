// The forward AAN transform with quantisation written once over a lanes type
// (platform/simd_lanes.h): eight 16-bit lanes per 128-bit half, every
// operation lane-local, so that a 256-bit register carries two blocks through
// the same steps as a 128-bit one carries one. Included by the SSE4.2 and
// AVX2 sources only (internal linkage: each keeps the copy compiled for its
// instruction set).
//
// Every intermediate of both passes fits 16 bits: the vertical pass stays
// below 1700 in magnitude and the horizontal one below 22000 even by interval
// arithmetic, and the quantised values are bounded by 1024 plus rounding. The
// shift-and-add constants become high halves of 16 x 16-bit products, which
// floor exactly as the reference's arithmetic shifts do:
//   (x * 45) >> 6  = mulhi(x << 1, 23040)   since 2 x 23040 = 45 x 1024
//   (x * 3) >> 3   = mulhi(x, 24576)        since 24576 = 3 x 8192
//   (x * 17) >> 5  = mulhi(x << 1, 17408)   since 2 x 17408 = 17 x 2048
//   (x * 19) >> 6  = mulhi(x, 19456)        since 19456 = 19 x 1024
// with every doubled operand below 2^15 in magnitude.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace lupex::jpeg {
namespace {

template <class V>
struct VectorFdct {
    using R = typename V::Reg;

    static R Times45Over64(R x) { return V::MulHi16(V::template Shl16<1>(x), V::Set16(23040)); }
    static R Times3Over8(R x) { return V::MulHi16(x, V::Set16(24576)); }
    static R Times17Over32(R x) { return V::MulHi16(V::template Shl16<1>(x), V::Set16(17408)); }
    static R Times19Over64(R x) { return V::MulHi16(x, V::Set16(19456)); }

    // One 8-point pass over the lanes; levelShift is taken from the four
    // even sums (256 in the vertical pass).
    static void Butterflies(R x[8], R levelShift) {
        R tmp0 = V::Sub16(V::Add16(x[0], x[7]), levelShift);
        R tmp1 = V::Sub16(V::Add16(x[1], x[6]), levelShift);
        R tmp2 = V::Sub16(V::Add16(x[2], x[5]), levelShift);
        R tmp3 = V::Sub16(V::Add16(x[3], x[4]), levelShift);
        R tmp7 = V::Sub16(x[0], x[7]);
        R tmp6 = V::Sub16(x[1], x[6]);
        R tmp5 = V::Sub16(x[2], x[5]);
        R tmp4 = V::Sub16(x[3], x[4]);

        R s03 = V::Add16(tmp0, tmp3);
        R s12 = V::Add16(tmp1, tmp2);
        R d03 = V::Sub16(tmp0, tmp3);
        R z1 = Times45Over64(V::Add16(V::Sub16(tmp1, tmp2), d03));
        x[0] = V::Add16(s03, s12);
        x[4] = V::Sub16(s03, s12);
        x[2] = V::Add16(d03, z1);
        x[6] = V::Sub16(d03, z1);

        R z3 = Times45Over64(V::Add16(tmp5, tmp6));
        R p = V::Add16(tmp4, tmp5);
        R q = V::Add16(tmp6, tmp7);
        R z5 = Times3Over8(V::Sub16(p, q));
        R z2 = V::Add16(z5, Times17Over32(p));
        R z4 = V::Add16(V::Add16(q, Times19Over64(q)), z5);
        R z11 = V::Add16(tmp7, z3);
        R z13 = V::Sub16(tmp7, z3);
        x[5] = V::Add16(z13, z2);
        x[3] = V::Sub16(z13, z2);
        x[1] = V::Add16(z11, z4);
        x[7] = V::Sub16(z11, z4);
    }

    static void Transpose(R r[8]) {
        R a0 = V::UnpackLo16(r[0], r[1]), a1 = V::UnpackHi16(r[0], r[1]);
        R a2 = V::UnpackLo16(r[2], r[3]), a3 = V::UnpackHi16(r[2], r[3]);
        R a4 = V::UnpackLo16(r[4], r[5]), a5 = V::UnpackHi16(r[4], r[5]);
        R a6 = V::UnpackLo16(r[6], r[7]), a7 = V::UnpackHi16(r[6], r[7]);
        R b0 = V::UnpackLo32(a0, a2), b1 = V::UnpackHi32(a0, a2);
        R b2 = V::UnpackLo32(a1, a3), b3 = V::UnpackHi32(a1, a3);
        R b4 = V::UnpackLo32(a4, a6), b5 = V::UnpackHi32(a4, a6);
        R b6 = V::UnpackLo32(a5, a7), b7 = V::UnpackHi32(a5, a7);
        r[0] = V::UnpackLo64(b0, b4);
        r[1] = V::UnpackHi64(b0, b4);
        r[2] = V::UnpackLo64(b1, b5);
        r[3] = V::UnpackHi64(b1, b5);
        r[4] = V::UnpackLo64(b2, b6);
        r[5] = V::UnpackHi64(b2, b6);
        r[6] = V::UnpackLo64(b3, b7);
        r[7] = V::UnpackHi64(b3, b7);
    }

    // sign(t) x ((|t| x M + bias) >> 15), the product in 32 bits from two
    // unsigned 16-bit halves.
    template <bool biased>
    static R Quantize(R t, R m, R bias) {
        R a = V::Abs16(t);
        R lo = V::MulLo16(a, m), hi = V::MulHiU16(a, m);
        R p0 = V::UnpackLo16(lo, hi), p1 = V::UnpackHi16(lo, hi);
        if (biased) {
            p0 = V::Add32(p0, V::UnpackLo16(bias, V::Zero()));
            p1 = V::Add32(p1, V::UnpackHi16(bias, V::Zero()));
        }
        return V::Sign16(V::PackS32(V::template Shr32<15>(p0), V::template Shr32<15>(p1)), t);
    }

    // rows: the eight sample rows widened to 16 bits; quant.Multipliers(v)
    // and quant.Biases(v) give row v of the forward table. Leaves the
    // quantised rows of coefficients in rows.
    template <bool biased, class Quant>
    static void Run(R rows[8], const Quant& quant) {
        Butterflies(rows, V::Set16(256));  // lanes: columns; rows[k]: row k
        Transpose(rows);
        Butterflies(rows, V::Zero());  // lanes: rows; rows[u]: column u
        Transpose(rows);
        for (int v = 0; v < 8; ++v)
            rows[v] = Quantize<biased>(rows[v], quant.Multipliers(v),
                                       biased ? quant.Biases(v) : V::Zero());
    }
};

}  // namespace
}  // namespace lupex::jpeg
