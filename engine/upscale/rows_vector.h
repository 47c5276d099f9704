// The row kernels that the SSE4.2 and AVX2 tables share, written once over a
// lanes type V (platform/simd_lanes.h) that also names Rest(), the table that
// takes the columns a vector does not cover. Every step works within 128-bit
// lanes and packs back in the same lane order, so a 256-bit register does the
// work of two 128-bit ones and both give the scalar rows' bytes. Internal
// linkage: each instruction-set unit compiles its own copy.
#pragma once

#include <cstdint>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/rows_scalar.h"

namespace lupex::upscale {
namespace {

template <class V>
struct VectorRows {
    using R = typename V::Reg;
    static constexpr int32_t kBytes = V::kBytes;

    // (9 (q + r) - p - s + 8) >> 4 on 16-bit lanes; the range -502 .. 4598 fits.
    static R Half16(R p, R q, R r, R s) {
        const R qr = V::Add16(q, r);
        const R nine = V::Add16(V::template Shl16<3>(qr), qr);
        const R v = V::Sub16(V::Sub16(V::Add16(nine, V::Set16(8)), p), s);
        return V::template Sar16<4>(v);
    }

    // The Q15 third of pairs (q, r) and (p, s) held in 16-bit lanes.
    static R Third32(R qr, R ps, R wqr, R wps) {
        const R sum = V::Add32(V::Madd16(qr, wqr), V::Madd16(ps, wps));
        return V::template Sar32<15>(V::Add32(sum, V::Set32(0x4000)));
    }

    // The weights (a, b) in every 32-bit lane, a in the low half.
    static R Pairs(int32_t a, int32_t b) {
        return V::Set32(int32_t(uint16_t(a)) | (int32_t(uint16_t(b)) << 16));
    }

    static void CubicV2(uint8_t* out, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
                        const uint8_t* r3, int32_t width) {
        const R z = V::Zero();
        int32_t x = 0;
        for (; x + kBytes <= width; x += kBytes) {
            const R a = V::Load(r0 + x), b = V::Load(r1 + x), c = V::Load(r2 + x),
                    d = V::Load(r3 + x);
            const R lo = Half16(V::UnpackLo8(a, z), V::UnpackLo8(b, z), V::UnpackLo8(c, z),
                                V::UnpackLo8(d, z));
            const R hi = Half16(V::UnpackHi8(a, z), V::UnpackHi8(b, z), V::UnpackHi8(c, z),
                                V::UnpackHi8(d, z));
            V::Store(out + x, V::PackUs16(lo, hi));
        }
        V::Rest().cubicV2(out + x, r0 + x, r1 + x, r2 + x, r3 + x, width - x);
    }

    static void AverageRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width) {
        int32_t x = 0;
        for (; x + kBytes <= width; x += kBytes)
            V::Store(out + x, V::Avg8(V::Load(a + x), V::Load(b + x)));
        V::Rest().averageRows(out + x, a + x, b + x, width - x);
    }

    // Odd column x = 2k + 1 from the even samples e[k - 1 .. k + 2], kBytes / 2
    // columns per step. A step reads the grid bytes 2k - 2 .. 2k + kBytes + 3
    // and writes the odd columns 2k + 1 .. 2k + kBytes - 1, which must lie
    // below width - 4 (the columns of the cubic taps): both hold while
    // 2k + kBytes + 4 <= width.
    static void CubicH2(uint8_t* row, int32_t width) {
        if (width < 4) {
            scalar::CubicH2(row, width);
            return;
        }
        const R even = V::Set16(0x00FF);
        int32_t k = 1;
        for (; 2 * k + kBytes + 4 <= width; k += kBytes / 2) {
            uint8_t* p = row + 2 * k - 2;
            const R ep = V::And(V::Load(p), even), eq = V::And(V::Load(p + 2), even);
            const R er = V::And(V::Load(p + 4), even), es = V::And(V::Load(p + 6), even);
            const R v = V::Min16(V::Max16(Half16(ep, eq, er, es), V::Zero()), V::Set16(255));
            V::Store(p + 2, V::Or(eq, V::template Shl16<8>(v)));
        }
        scalar::CubicH2From(row, width, 2 * k + 1);
        scalar::CubicH2Borders(row, width);
    }

    static void CubicV3(uint8_t* out1, uint8_t* out2, const uint8_t* r0, const uint8_t* r1,
                        const uint8_t* r2, const uint8_t* r3, int32_t width) {
        const R z = V::Zero();
        const R wNear = Pairs(kThirdNear, kThirdFar), wFar = Pairs(kThirdFar, kThirdNear);
        const R oNear = Pairs(kThirdOuterNear, kThirdOuterFar),
                oFar = Pairs(kThirdOuterFar, kThirdOuterNear);
        int32_t x = 0;
        for (; x + kBytes <= width; x += kBytes) {
            const R p = V::Load(r0 + x), q = V::Load(r1 + x), r = V::Load(r2 + x),
                    s = V::Load(r3 + x);
            // Interleaved (q, r) and (p, s) pairs as 16-bit lanes, four quarters.
            const R qr8lo = V::UnpackLo8(q, r), qr8hi = V::UnpackHi8(q, r);
            const R ps8lo = V::UnpackLo8(p, s), ps8hi = V::UnpackHi8(p, s);
            const R qr[4] = {V::UnpackLo8(qr8lo, z), V::UnpackHi8(qr8lo, z), V::UnpackLo8(qr8hi, z),
                             V::UnpackHi8(qr8hi, z)};
            const R ps[4] = {V::UnpackLo8(ps8lo, z), V::UnpackHi8(ps8lo, z), V::UnpackLo8(ps8hi, z),
                             V::UnpackHi8(ps8hi, z)};
            R a[4], b[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = Third32(qr[i], ps[i], wNear, oNear);
                b[i] = Third32(qr[i], ps[i], wFar, oFar);
            }
            V::Store(out1 + x, V::PackUs16(V::PackS32(a[0], a[1]), V::PackS32(a[2], a[3])));
            V::Store(out2 + x, V::PackUs16(V::PackS32(b[0], b[1]), V::PackS32(b[2], b[3])));
        }
        V::Rest().cubicV3(out1 + x, out2 + x, r0 + x, r1 + x, r2 + x, r3 + x, width - x);
    }

    // kBytes pixels per step while x + kBytes - 1 <= width - 2.
    static void EdgeRow(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                        uint8_t* grid, uint8_t* map, int32_t width, int32_t factor) {
        if (width < 4) {
            scalar::EdgeRow(above, row, below, grid, map, width, factor);
            return;
        }
        grid[0] = row[0];
        const R z = V::Zero(), thr = V::Set16(kEdgeThreshold);
        const R one = V::Set8(1), odd = V::Set16(int16_t(0xFF00));
        int32_t x = 1;
        for (; x + kBytes + 1 <= width; x += kBytes) {
            const R c = V::Load(row + x), l = V::Load(row + x - 1), r = V::Load(row + x + 1);
            const R u = V::Load(above + x), d = V::Load(below + x);
            auto edge = [&](bool high) {
                auto half = [&](R v) { return high ? V::UnpackHi8(v, z) : V::UnpackLo8(v, z); };
                const R sum = V::Add16(V::Add16(half(l), half(r)), V::Add16(half(u), half(d)));
                const R lap = V::Sub16(sum, V::template Shl16<2>(half(c)));
                return V::CmpGt16(V::Abs16(lap), thr);
            };
            const R marks = V::PackS16(edge(false), edge(true));
            V::Store(map + x, V::Or(V::Load(map + x), V::And(marks, one)));
            if (factor == 2) {
                const R cs = V::Sequential(c);
                uint8_t* g = grid + 2 * x;
                V::Store(g, V::Or(V::And(V::Load(g), odd), V::UnpackLo8(cs, z)));
                V::Store(g + kBytes, V::Or(V::And(V::Load(g + kBytes), odd), V::UnpackHi8(cs, z)));
            } else {
                for (int i = 0; i < kBytes; ++i) grid[factor * (x + i)] = row[x + i];
            }
        }
        scalar::EdgeRowFrom(above, row, below, grid, map, width, factor, x);
    }
};

}  // namespace
}  // namespace lupex::upscale
