// The forward AAN transform with quantisation written once over a vector
// type: eight 16-bit lanes per 128-bit half, every operation lane-local, so
// that a 256-bit register carries two blocks through the same steps as a
// 128-bit one carries one. Included by the SSE4.2 and AVX2 sources only
// (internal linkage: each keeps the copy compiled for its instruction set).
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
struct ForwardKernel {
    using R = typename V::Reg;

    static R Times45Over64(R x) { return V::MulHi(V::Double(x), V::Set(23040)); }
    static R Times3Over8(R x) { return V::MulHi(x, V::Set(24576)); }
    static R Times17Over32(R x) { return V::MulHi(V::Double(x), V::Set(17408)); }
    static R Times19Over64(R x) { return V::MulHi(x, V::Set(19456)); }

    // One 8-point pass over the lanes; levelShift is taken from the four
    // even sums (256 in the vertical pass).
    static void Butterflies(R x[8], R levelShift) {
        R tmp0 = V::Sub(V::Add(x[0], x[7]), levelShift);
        R tmp1 = V::Sub(V::Add(x[1], x[6]), levelShift);
        R tmp2 = V::Sub(V::Add(x[2], x[5]), levelShift);
        R tmp3 = V::Sub(V::Add(x[3], x[4]), levelShift);
        R tmp7 = V::Sub(x[0], x[7]);
        R tmp6 = V::Sub(x[1], x[6]);
        R tmp5 = V::Sub(x[2], x[5]);
        R tmp4 = V::Sub(x[3], x[4]);

        R s03 = V::Add(tmp0, tmp3);
        R s12 = V::Add(tmp1, tmp2);
        R d03 = V::Sub(tmp0, tmp3);
        R z1 = Times45Over64(V::Add(V::Sub(tmp1, tmp2), d03));
        x[0] = V::Add(s03, s12);
        x[4] = V::Sub(s03, s12);
        x[2] = V::Add(d03, z1);
        x[6] = V::Sub(d03, z1);

        R z3 = Times45Over64(V::Add(tmp5, tmp6));
        R p = V::Add(tmp4, tmp5);
        R q = V::Add(tmp6, tmp7);
        R z5 = Times3Over8(V::Sub(p, q));
        R z2 = V::Add(z5, Times17Over32(p));
        R z4 = V::Add(V::Add(q, Times19Over64(q)), z5);
        R z11 = V::Add(tmp7, z3);
        R z13 = V::Sub(tmp7, z3);
        x[5] = V::Add(z13, z2);
        x[3] = V::Sub(z13, z2);
        x[1] = V::Add(z11, z4);
        x[7] = V::Sub(z11, z4);
    }

    static void Transpose(R r[8]) {
        R a0 = V::Lo16(r[0], r[1]), a1 = V::Hi16(r[0], r[1]);
        R a2 = V::Lo16(r[2], r[3]), a3 = V::Hi16(r[2], r[3]);
        R a4 = V::Lo16(r[4], r[5]), a5 = V::Hi16(r[4], r[5]);
        R a6 = V::Lo16(r[6], r[7]), a7 = V::Hi16(r[6], r[7]);
        R b0 = V::Lo32(a0, a2), b1 = V::Hi32(a0, a2);
        R b2 = V::Lo32(a1, a3), b3 = V::Hi32(a1, a3);
        R b4 = V::Lo32(a4, a6), b5 = V::Hi32(a4, a6);
        R b6 = V::Lo32(a5, a7), b7 = V::Hi32(a5, a7);
        r[0] = V::Lo64(b0, b4);
        r[1] = V::Hi64(b0, b4);
        r[2] = V::Lo64(b1, b5);
        r[3] = V::Hi64(b1, b5);
        r[4] = V::Lo64(b2, b6);
        r[5] = V::Hi64(b2, b6);
        r[6] = V::Lo64(b3, b7);
        r[7] = V::Hi64(b3, b7);
    }

    // sign(t) x ((|t| x M + bias) >> 15), the product in 32 bits from two
    // unsigned 16-bit halves.
    template <bool biased>
    static R Quantize(R t, R m, R bias) {
        R a = V::Abs(t);
        R lo = V::MulLo(a, m), hi = V::MulHiU(a, m);
        R p0 = V::Lo16(lo, hi), p1 = V::Hi16(lo, hi);
        if (biased) {
            p0 = V::Add32(p0, V::Lo16(bias, V::Zero()));
            p1 = V::Add32(p1, V::Hi16(bias, V::Zero()));
        }
        return V::Sign(V::Packs32(V::Shr32by15(p0), V::Shr32by15(p1)), t);
    }

    // rows: the eight sample rows widened to 16 bits; quant.Multipliers(v)
    // and quant.Biases(v) give row v of the forward table. Leaves the
    // quantised rows of coefficients in rows.
    template <bool biased, class Quant>
    static void Run(R rows[8], const Quant& quant) {
        Butterflies(rows, V::Set(256));  // lanes: columns; rows[k]: row k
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
