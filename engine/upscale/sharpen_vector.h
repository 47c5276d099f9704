// The sharpener's row written once over a lanes type V (platform/simd_lanes.h)
// that adds what the rule needs beyond it: Widen (kBytes / 2 pixels into
// 16-bit lanes), Narrow (the reverse, stored), MulHrs16, AndNot and Quotient32
// (the truncated quotient of 32-bit lanes through single-precision division).
// Every step but Widen and Narrow works within 128-bit lanes.
//
// Ranges: the high-pass of 8-bit samples lies in -27030 .. 27030, so it and
// the sharpened values fit 16 bits; (G x hv + 16384) >> 15 is exactly the
// rounded high product of pmulhrsw. The blend weight LR x 16384 / (LR + UD +
// 1) has a numerator below 2^24 and a divisor of at most 511: the quotient is
// never within 1/511 of an integer without being one, while single precision
// resolves 2^-10 below 16384, so truncating the rounded float quotient gives
// the integer quotient exactly.
#pragma once

#include <cstdint>

#include "engine/upscale/sharpen_math.h"

namespace lupex::upscale {
namespace {

template <class V>
struct SharpenVector {
    using R = typename V::Reg;
    static constexpr int32_t kPixels = V::kBytes / 2;

    static R Min5(R a, R b, R c, R d, R e) {
        return V::Min16(V::Min16(V::Min16(a, b), V::Min16(c, d)), e);
    }
    static R Max5(R a, R b, R c, R d, R e) {
        return V::Max16(V::Max16(V::Max16(a, b), V::Max16(c, d)), e);
    }

    // 106 p - 26 s1 - 18 s2 - 8 s3 - s4 for the sums s_k of the pairs at
    // distance k; every partial sum stays within the 16-bit range.
    static R HighPass(R p, R s1, R s2, R s3, R s4) {
        R h = V::Sub16(V::MulLo16(p, V::Set16(106)), V::MulLo16(s1, V::Set16(26)));
        h = V::Sub16(h, V::MulLo16(s2, V::Set16(18)));
        h = V::Sub16(h, V::template Shl16<3>(s3));
        return V::Sub16(h, s4);
    }

    // The clamped sharpened value along one axis; n[k] is the pair of
    // neighbours at distance k + 1.
    static R Axis(R p, const R (&before)[4], const R (&after)[4], R gain) {
        const R hp = HighPass(p, V::Add16(before[0], after[0]), V::Add16(before[1], after[1]),
                              V::Add16(before[2], after[2]), V::Add16(before[3], after[3]));
        const R s = V::Add16(p, V::MulHrs16(hp, gain));
        const R lo = Min5(p, before[1], before[3], after[1], after[3]);
        const R hi = Max5(p, before[1], before[3], after[1], after[3]);
        return V::Min16(V::Max16(s, lo), hi);
    }

    static void Row(const uint8_t* const rows[9], int32_t x0, int32_t count, uint8_t* out,
                    int32_t threshold, int32_t gain) {
        const int32_t t = threshold < -1 ? -1 : threshold > 255 ? 255 : threshold;
        const R vt = V::Set16(int16_t(t)), vg = V::Set16(int16_t(gain));
        const R one = V::Set16(int16_t(kBlendOne)), z = V::Zero();
        const uint8_t* c = rows[4];
        int32_t i = 0;
        for (; i + kPixels <= count; i += kPixels) {
            const int32_t x = x0 + i;
            const R p = V::Widen(c + x);
            R up[4], down[4], left[4], right[4];
            for (int k = 0; k < 4; ++k) {
                up[k] = V::Widen(rows[3 - k] + x);
                down[k] = V::Widen(rows[5 + k] + x);
                left[k] = V::Widen(c + x - 1 - k);
                right[k] = V::Widen(c + x + 1 + k);
            }
            const R ud = V::Abs16(V::Sub16(up[0], down[0]));
            const R lr = V::Abs16(V::Sub16(left[0], right[0]));
            const R active = V::Or(V::CmpGt16(ud, vt), V::CmpGt16(lr, vt));
            const R cv = Axis(p, up, down, vg);
            const R ch = Axis(p, left, right, vg);
            // w = LR x 16384 / (LR + UD + 1) in 32-bit lanes.
            auto weight = [&](R lr32, R ud32) {
                const R num = V::template Shl32<14>(lr32);
                const R den = V::Add32(V::Add32(lr32, ud32), V::Set32(1));
                return V::Quotient32(num, den);
            };
            const R w = V::PackS32(weight(V::UnpackLo16(lr, z), V::UnpackLo16(ud, z)),
                                   weight(V::UnpackHi16(lr, z), V::UnpackHi16(ud, z)));
            const R wc = V::Sub16(one, w);
            const R lo = V::Madd16(V::UnpackLo16(w, wc), V::UnpackLo16(ch, cv));
            const R hi = V::Madd16(V::UnpackHi16(w, wc), V::UnpackHi16(ch, cv));
            const R blended = V::PackS32(V::template Sar32<14>(lo), V::template Sar32<14>(hi));
            V::Narrow(out + i, V::Or(V::And(active, blended), V::AndNot(active, p)));
        }
        const SharpenGain g{threshold, gain, 0.0f, 1 << 14};
        for (; i < count; ++i) out[i] = SharpenPixel<false>(rows, x0 + i, g);
    }
};

}  // namespace
}  // namespace lupex::upscale
