// The pixel row primitives that the SSE4.2 and AVX2 tables share, written once
// over a lanes type V (platform/simd_lanes.h) that also names Rest(), the
// table that takes the elements a vector does not cover, and the few steps
// that depend on the register width:
//   kLanes                    32-bit lanes in a register;
//   Widen8To32(p)             kLanes bytes p[k] as 32-bit lanes, in order;
//   Widen8To16(p)             kBytes / 2 bytes as 16-bit lanes, in order;
//   Narrow32To8(a, b, c, d)   four registers of lanes as kBytes bytes in order,
//                             saturated to 0..255;
//   Store24(dst, c0, c1, c2)  kBytes pixels of three bytes from three byte
//                             registers in order;
//   Split24(p, stride, ...)   bytes 0, 1 and 2 of kLanes pixels stride bytes
//                             apart as lanes, reading at most 4 bytes past the
//                             last pixel;
//   Load24Halves(p, &lo, &hi) the 3 kBytes / 2 bytes from p, 24 to each 128-bit
//                             half: its bytes 0 to 15 in lo, 8 to 23 in hi;
//   Shl32<n>(a), Add8, Xor    lanes shifted left, bytes added, bits;
//   Mask(m), Shuffle(a, m)    a 16-byte shuffle for every 128-bit half;
//   LoadPixelPairs(row, off, &p0, &p1)
//                             the 8 bytes at row + off[k] for kLanes pixels,
//                             two to each 128-bit half in order (p0 the first
//                             two of each four);
//   LoadWeights(w, &w0, &w1)  their weights, each in four 16-bit lanes, as the
//                             pixels lie in p0 and p1;
//   StorePixels(h, x, bpp, room)
//                             the four-byte pixels packed in x as bpp bytes,
//                             writing no more than room bytes;
//   SplitWords(a, b, &e, &o), OrderSplit(x)
//                             the even and the odd 32-bit words of a, then b,
//                             in an order of their own for each, and a
//                             register in that order put in order;
//   HalvePer, HalveReach, LoadHalves, StoreHalved
//                             the pixels a halving step gives, the bytes it
//                             reads, its loads and its store.
// Colour arithmetic runs on the lookup block's own entries, formed from the
// terms the pass builder checked them against: in 32-bit lanes for RGB to YUV;
// for YUV to RGB modulo 2^16 in 16-bit lanes, which keeps every bit the colour
// sums take from them. Internal linkage: each instruction-set unit compiles
// its own copy.
#pragma once

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "convert/pixel_rows.h"
#include "convert/rows_vector.h"

namespace lupex::convert {
namespace {

template <class V>
struct VectorPixelRows {
    using R = typename V::Reg;
    static constexpr int32_t kBytes = V::kBytes;
    static constexpr int32_t kLanes = V::kLanes;
    static constexpr uint8_t kZ = 0x80;  // a shuffle index that gives 0

    // ---- YUV to RGB ----------------------------------------------------------

    // A colour term of kBytes / 2 pixels in 16-bit lanes: the sum of the luma
    // term y x 16 g (g = laneTerms[0] / 16) and a 32-bit term t, shifted right
    // by 20, is (y g + (t >> 4)) >> 16. With t >> 4 = hi 2^16 + lo and g = gh
    // 2^16 + gl that is hi + y gh + mulhi(y, gl) plus the carry of lo +
    // mullo(y, gl); each term keeps hi and the complement of lo against which
    // the carry is found (lo ^ 0x7FFF, a signed compare standing in for an
    // unsigned one).
    struct Term16 {
        R hi, lo;
    };

    // floor((s + i g) / 4096) modulo 2^16 for bytes i in 16-bit lanes, exactly:
    // with g = 4096 q + gr and s = 4096 p + sr (0 <= gr, sr < 4096) it is p + i
    // q + floor((16 sr + i 16 gr) / 65536), the last mulhi(i, 16 gr) plus the
    // carry of 16 sr + mullo(i, 16 gr). The 32-bit lanes the terms are defined
    // in wrap by multiples of 2^32, which move the quotient by multiples of
    // 2^20 and leave it the same modulo 2^16.
    struct Affine16 {
        R p, q, d, cx;  // cx: the least mullo giving a carry, less one, sign-flipped
        Affine16(int32_t s, int32_t g) {
            const int64_t pq = int64_t(s) >> 12, qq = int64_t(g) >> 12;
            const int32_t sr = int32_t(int64_t(s) - pq * 4096),
                          gr = int32_t(int64_t(g) - qq * 4096);
            p = V::Set16(int16_t(uint16_t(uint64_t(pq))));
            q = V::Set16(int16_t(uint16_t(uint64_t(qq))));
            d = V::Set16(int16_t(uint16_t(16 * gr)));
            cx = V::Set16(int16_t(uint16_t((65535 - 16 * sr) ^ 0x8000)));
        }
        R At(R i) const {
            const R carry = V::CmpGt16(V::Xor(V::MulLo16(i, d), V::Set16(int16_t(0x8000))), cx);
            return V::Sub16(V::Add16(V::Add16(p, V::MulLo16(i, q)), V::MulHiU16(i, d)), carry);
        }
        // the same where s is 0: no carry
        R AtUnstarted(R i) const { return V::Add16(V::MulLo16(i, q), V::MulHiU16(i, d)); }
    };
    // The four halves of the U and V entries (see MPP_CONVERT_CONTEXT::
    // laneTerms) from the lane terms t[1] to t[7], formed once for a row.
    struct ChromaGains {
        Affine16 uh, ul, vh, vl;
        explicit ChromaGains(const int32_t* t)
            : uh(t[1], t[2]), ul(0, t[3]), vh(t[4], t[5]), vl(t[6], t[7]) {}
    };
    // The blue, green and red terms of kBytes / 2 chroma pairs. The 32-bit
    // terms are U - 2^29 = uh 2^16 + (ul & 0xFFFF), ((ul + vl) << 16) - 2^29
    // and V - 2^29 = vh 2^16 + (vl & 0xFFFF); modulo 2^16 in 16-bit lanes, hi
    // is uh >> 4 (vh >> 4, (ul + vl - 8192) >> 4, whose 16-bit wrap is the
    // 32-bit one) and lo bits 4 to 19 of the term.
    struct Terms {
        Term16 b, g, r;
    };
    template <bool Unit>
    static Terms TermsOf(R u, R v, const ChromaGains& t) {
        const R uh = t.uh.At(u), ul = t.ul.AtUnstarted(u), vh = t.vh.At(v), vl = t.vl.At(v);
        const R s = V::Add16(ul, vl);
        Terms o;
        o.b.hi = V::template Sar16<4>(uh);
        o.g.hi = V::template Sar16<4>(V::Sub16(s, V::Set16(8192)));
        o.r.hi = V::template Sar16<4>(vh);
        if constexpr (!Unit) {
            const R flip = V::Set16(0x7FFF);
            o.b.lo = V::Xor(V::Or(V::template Shl16<12>(uh), V::template Shr16<4>(ul)), flip);
            o.g.lo = V::Xor(V::template Shl16<12>(s), flip);
            o.r.lo = V::Xor(V::Or(V::template Shl16<12>(vh), V::template Shr16<4>(vl)), flip);
        }
        return o;
    }
    // kBytes / 2 chroma samples as 16-bit lanes in order: every byte (step 1)
    // or every other, the latter reading one byte past the last sample, or
    // (Back) one byte before the first.
    template <int Step, bool Back>
    static R Chroma(const uint8_t* p) {
        if constexpr (Step == 1) return V::Widen8To16(p);
        if constexpr (Back) return V::template Shr16<8>(V::Load(p - 1));
        return V::And(V::Load(p), V::Set16(0xFF));
    }

    // The luma factor g in 16-bit halves; a unit gain (full range, no
    // contrast) needs no products.
    template <bool Unit>
    static R Channel(R y, R base, R lox, const Term16& t) {
        if constexpr (Unit) return V::Add16(y, t.hi);
        return V::Sub16(V::Add16(base, t.hi), V::CmpGt16(lox, t.lo));
    }
    template <bool Unit>
    static Term16 Repeat(const Term16& t, bool high) {
        Term16 o;
        o.hi = high ? V::UnpackHi16(t.hi, t.hi) : V::UnpackLo16(t.hi, t.hi);
        if constexpr (!Unit) o.lo = high ? V::UnpackHi16(t.lo, t.lo) : V::UnpackLo16(t.lo, t.lo);
        return o;
    }

    // Output pixels: three bytes B, G, R or R, G, B; four bytes the same and the
    // alpha byte.
    enum Out { kBgr24, kRgb24, kBgra32, kRgba32 };

    // Blocks of kBytes pixels, two 16-bit registers of them: with a chroma
    // sample for a pair of pixels (shift 1) the lumas are unpacked as the
    // samples repeat, pixels 0 to 7 with 16 to 23 and 8 to 15 with 24 to 31 for
    // AVX2, whose packs then give the pixels in order; with one sample each,
    // lumas and samples come in order and the packed bytes are put in order.
    // Back reads interleaved chroma backwards.
    template <int Shift, int Step, bool Back, bool Unit, int O>
    static void YuvBlocks(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          int32_t blocks, const int32_t* lt, uint8_t alpha) {
        constexpr int32_t kOutBytes = O == kBgr24 || O == kRgb24 ? 3 : 4;
        const R a = V::Set8(int8_t(alpha));
        const int32_t gain = lt[0] >> 4;
        const R gh = V::Set16(int16_t(gain >> 16)), gl = V::Set16(int16_t(gain & 0xFFFF)),
                sign = V::Set16(int16_t(0x8000)), zero = V::Zero();
        const ChromaGains cg(lt);
        for (int32_t k = 0; k < blocks; ++k) {
            const int64_t at = int64_t(k) * kBytes;
            const int64_t c0 = (at >> Shift) * Step;
            const uint8_t* yk = y + at;
            Terms px[2];
            R yv[2];
            if constexpr (Shift == 1) {
                const Terms c =
                    TermsOf<Unit>(Chroma<Step, Back>(u + c0), Chroma<Step, Back>(v + c0), cg);
#pragma GCC unroll 2
                for (int j = 0; j < 2; ++j)
                    px[j] = {Repeat<Unit>(c.b, j), Repeat<Unit>(c.g, j), Repeat<Unit>(c.r, j)};
                const R yb = V::Load(yk);
                yv[0] = V::UnpackLo8(yb, zero);
                yv[1] = V::UnpackHi8(yb, zero);
            } else {
#pragma GCC unroll 2
                for (int j = 0; j < 2; ++j) {
                    const int64_t cj = c0 + j * (kBytes / 2) * Step;
                    px[j] =
                        TermsOf<Unit>(Chroma<Step, Back>(u + cj), Chroma<Step, Back>(v + cj), cg);
                    yv[j] = V::Widen8To16(yk + j * (kBytes / 2));
                }
            }
            R ob[2], og[2], orr[2];
#pragma GCC unroll 2
            for (int j = 0; j < 2; ++j) {
                R base = yv[j], lox = yv[j];
                if constexpr (!Unit) {
                    base = V::Add16(V::MulHiU16(yv[j], gl), V::MulLo16(yv[j], gh));
                    lox = V::Xor(V::MulLo16(yv[j], gl), sign);
                }
                ob[j] = Channel<Unit>(yv[j], base, lox, px[j].b);
                og[j] = Channel<Unit>(yv[j], base, lox, px[j].g);
                orr[j] = Channel<Unit>(yv[j], base, lox, px[j].r);
            }
            R b = V::PackUs16(ob[0], ob[1]), g = V::PackUs16(og[0], og[1]),
              r = V::PackUs16(orr[0], orr[1]);
            if constexpr (Shift == 0) {
                b = V::Sequential(b);
                g = V::Sequential(g);
                r = V::Sequential(r);
            }
            uint8_t* out = dst + kOutBytes * at;
            if constexpr (O == kRgb24)
                V::Store24(out, r, g, b);
            else if constexpr (O == kBgr24)
                V::Store24(out, b, g, r);
            else if constexpr (O == kRgba32)
                V::Store32(out, r, g, b, a);
            else
                V::Store32(out, b, g, r, a);
        }
    }
    template <int Shift, int Step, bool Back>
    static void YuvBlocksFor(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                             int32_t blocks, const int32_t* lt, int out, uint8_t alpha) {
        const bool unit = (lt[0] >> 4) == 0x10000;
        const auto go = [&](auto unitTag, auto outTag) {
            YuvBlocks<Shift, Step, Back, decltype(unitTag)::value, decltype(outTag)::value>(
                dst, y, u, v, blocks, lt, alpha);
        };
        using T = std::true_type;
        using F = std::false_type;
        const auto byOut = [&](auto unitTag) {
            switch (out) {
                case kRgb24:
                    return go(unitTag, std::integral_constant<int, kRgb24>());
                case kBgra32:
                    return go(unitTag, std::integral_constant<int, kBgra32>());
                case kRgba32:
                    return go(unitTag, std::integral_constant<int, kRgba32>());
                default:
                    return go(unitTag, std::integral_constant<int, kBgr24>());
            }
        };
        return unit ? byOut(T()) : byOut(F());
    }

    // How a colour row of n pixels is cut into blocks of kBytes pixels: whole
    // blocks from the start, then (last >= 0) one more block from pixel last,
    // ending at the row's end; the first `done` pixels are covered. Every other
    // chroma byte (step 2) is read two at a time: forwards, a block's last
    // sample must not be the row's; backwards, its first must not be either.
    struct RowBlocks {
        int32_t blocks, last, done;
    };
    static RowBlocks PlanRowBlocks(int32_t n, int32_t shift, int32_t step) {
        int32_t blocks = n / kBytes;
        if (step == 2 && (blocks * kBytes - 1) >> shift == (n - 1) >> shift) --blocks;
        RowBlocks r = {blocks, -1, blocks * kBytes};
        if (r.done < n) {
            const int32_t at = (n - kBytes) >> shift << shift;
            if (step == 1 || at >> shift > 0) {
                r.last = at;
                r.done = at + kBytes;
            }
        }
        return r;
    }

    // f(shift, step) with the chroma shift (0 or 1) and step (1 or 2) as
    // compile-time constants.
    template <class F>
    static void ForShiftAndStep(int32_t shift, int32_t step, F f) {
        using S0 = std::integral_constant<int, 0>;
        using S1 = std::integral_constant<int, 1>;
        using S2 = std::integral_constant<int, 2>;
        if (shift == 0)
            step == 1 ? f(S0(), S1()) : f(S0(), S2());
        else
            step == 1 ? f(S1(), S1()) : f(S1(), S2());
    }

    // Whole blocks from the row's start; the pixels after them, where the row
    // holds a block, by one more block that ends at the row's end (on a chroma
    // pair) and writes some pixels again with the same bytes. Returns the
    // pixels written, from the row's start.
    static int32_t YuvRow(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t, int out,
                          uint8_t alpha) {
        if (!t.lanes || n < kBytes || (shift != 0 && shift != 1) || (step != 1 && step != 2))
            return 0;
        const int64_t bpp = out == kBgr24 || out == kRgb24 ? 3 : 4;
        const auto [blocks, last, i] = PlanRowBlocks(n, shift, step);
        // the whole blocks, then the last (one block from pixel last)
        const auto run = [&, blocks = blocks, last = last](auto shiftTag, auto stepTag) {
            constexpr int kShift = decltype(shiftTag)::value, kStep = decltype(stepTag)::value;
            YuvBlocksFor<kShift, kStep, false>(dst, y, u, v, blocks, t.lanes, out, alpha);
            if (last < 0) return;
            const int64_t c = int64_t(last >> kShift) * kStep;
            YuvBlocksFor<kShift, kStep, kStep == 2>(dst + bpp * last, y + last, u + c, v + c, 1,
                                                    t.lanes, out, alpha);
        };
        ForShiftAndStep(shift, step, run);
        return i;
    }

    static void YuvToRgb24(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                           int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t,
                           bool rgbOrder) {
        const int32_t i = YuvRow(dst, y, u, v, n, shift, step, t, rgbOrder ? kRgb24 : kBgr24, 0);
        const int64_t c = int64_t(i >> shift) * step;
        V::Rest().yuvToRgb24(dst + 3 * int64_t(i), y + i, u + c, v + c, n - i, shift, step, t,
                             rgbOrder);
    }

    static void YuvToRgb32(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                           int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t,
                           bool rgbOrder, uint8_t alpha) {
        const int32_t i =
            YuvRow(dst, y, u, v, n, shift, step, t, rgbOrder ? kRgba32 : kBgra32, alpha);
        const int64_t c = int64_t(i >> shift) * step;
        V::Rest().yuvToRgb32(dst + 4 * int64_t(i), y + i, u + c, v + c, n - i, shift, step, t,
                             rgbOrder, alpha);
    }

    // ---- YUYV to RGB ---------------------------------------------------------

    // floor((s + i g) / 4096) modulo 2^16 for bytes i in 16-bit lanes, as
    // Affine16 gives it, from one pair of products: with g = 4096 q + gr and
    // s = 4096 p + sr, take K with K gr = sr' + 4096 m, sr' being sr rounded
    // down to a multiple of the power of two in gr (i gr modulo 4096 is one of
    // those, so it carries past 4096 from sr' where it does from sr); then
    // mulhi(i + K, 16 gr) = floor((sr + i gr) / 4096) + m, which the constant
    // takes back, and the low product is mullo(i, q) itself, so only the high
    // one waits for the sum i + K.
    struct Shifted16 {
        R k, q, d, c;
        Shifted16(int32_t s, int32_t g) {
            const int64_t pq = int64_t(s) >> 12, qq = int64_t(g) >> 12;
            const int32_t sr = int32_t(int64_t(s) - pq * 4096),
                          gr = int32_t(int64_t(g) - qq * 4096);
            int32_t kk = 0, m = 0;
            if (gr != 0) {
                const int e = __builtin_ctz(uint32_t(gr));
                const uint32_t odd = uint32_t(gr) >> e, mask = (4096u >> e) - 1;
                // the inverse of odd modulo 2^12: right to 3 bits, each step doubles them
                uint32_t inv = odd;
                for (int j = 0; j < 3; ++j) inv *= 2 - odd * inv;
                kk = int32_t(((uint32_t(sr) >> e) * inv) & mask);
                m = (kk * gr - (sr >> e << e)) / 4096;
            }
            k = V::Set16(int16_t(kk));
            q = V::Set16(int16_t(uint16_t(uint64_t(qq))));
            d = V::Set16(int16_t(uint16_t(16 * gr)));
            c = V::Set16(int16_t(uint16_t(uint64_t(pq - m))));
        }
        R At(R i) const {
            return V::Add16(V::Add16(V::MulLo16(i, q), c), V::MulHiU16(V::Add16(i, k), d));
        }
        // the same where s is 0 (K and the constant are 0)
        R AtUnstarted(R i) const { return V::Add16(V::MulLo16(i, q), V::MulHiU16(i, d)); }
    };
    // The U and V halves and the luma factor g = laneTerms[0] / 16 = 4096 gq +
    // gr, whose product P = y g the rows take as floor(P / 4096) (mullo(y, gq)
    // + mulhi(y, 16 gr)) and 16 (P modulo 4096) (mullo(y, 16 gr)). The V entry's
    // low half is formed less 8192, the green sum's 512 in 16ths.
    struct YuyvGains {
        Shifted16 uh, ul, vh, vl;
        R gq, gd, sign, vBelow;
        explicit YuyvGains(const int32_t* t)
            : uh(t[1], t[2]), ul(0, t[3]), vh(t[4], t[5]), vl(t[6], t[7]) {
            const int32_t g = t[0] >> 4;
            gq = V::Set16(int16_t(g >> 12));
            gd = V::Set16(int16_t(uint16_t(16 * (g & 4095))));
            sign = V::Set16(int16_t(0x8000));
            vBelow = V::Set16(32767 - 8192);
            vl.c = V::Sub16(vl.c, V::Set16(8192));
        }
    };

    // Each 128-bit half of a YUYV register: the Y0, Y1, U and V bytes of its
    // four pairs, four of each in turn.
    static constexpr uint8_t kYuyvSplit[16] = {0, 4, 8, 12, 2, 6, 10, 14,
                                               1, 5, 9, 13, 3, 7, 11, 15};
    // The bytes of eight first and eight second pixels of pairs in pixel order.
    static constexpr uint8_t kPairsInOrder[16] = {0, 8,  1, 9,  2, 10, 3, 11,
                                                  4, 12, 5, 13, 6, 14, 7, 15};

    // The 2 kBytes YUYV bytes of a block split in two byte registers: ly the
    // lumas of its first pixels, then of its second, lc the U, then the V
    // bytes, kBytes / 4 pairs of each to each 128-bit half.
    __attribute__((always_inline)) static inline void YuyvSplit(const uint8_t* w, R split, R* ly,
                                                                R* lc) {
        R w0, w1;
        V::LoadQuarters(w, &w0, &w1);
        const R s0 = V::Shuffle(w0, split), s1 = V::Shuffle(w1, split);
        *ly = V::UnpackLo32(s0, s1);
        *lc = V::UnpackHi32(s0, s1);
    }

    // kBytes pixels from a block's split bytes, kBytes / 2 pairs to each 16-bit
    // register (eight to each 128-bit half): the first pixels' lumas,
    // the second pixels', U and V, each pair's chroma terms formed once for
    // both. In sums of 4096ths, B - 512 = floor((uh + floor((P + L) / 4096)) /
    // 16) with L the U entry's low half ul >> 4, whose carry past 4096 is
    // 16 (P mod 4096) + ul >= 65536 (16 (P mod 4096) is a multiple of 16, so
    // the low 4 bits of ul never decide it), an unsigned compare that the
    // sign flip of both sides makes a signed one: against ul ^ 0x7FFF, that is
    // 32767 - ul modulo 2^16; R the same from V; G - 512 = floor((floor(P /
    // 4096) + ul + vl - 8192) / 16), its low half a whole number of 4096ths.
    // Every sum stays inside int16 (the pass builder's bounds on the clamp
    // table's index), so modulo 2^16 it is exact.
    template <bool Unit, int O>
    __attribute__((always_inline)) static inline void YuyvBlock(uint8_t* out, R ly, R lc,
                                                                const YuyvGains& k, R order,
                                                                R alpha) {
        const R zero = V::Zero();
        const R y[2] = {V::UnpackLo8(ly, zero), V::UnpackHi8(ly, zero)};
        const R u = V::UnpackLo8(lc, zero), v = V::UnpackHi8(lc, zero);
        // vl is less 8192 (YuyvGains)
        const R uh = k.uh.At(u), ul = k.ul.AtUnstarted(u), vh = k.vh.At(v), vl = k.vl.At(v);
        const R gs = V::Add16(ul, vl);
        R ob[2], og[2], orr[2];
        if constexpr (Unit) {
            // P = 65536 y: floor(P / 4096) = 16 y and no carry
            const R bh = V::template Sar16<4>(uh), gh = V::template Sar16<4>(gs),
                    rh = V::template Sar16<4>(vh);
#pragma GCC unroll 2
            for (int j = 0; j < 2; ++j) {
                ob[j] = V::Add16(y[j], bh);
                og[j] = V::Add16(y[j], gh);
                orr[j] = V::Add16(y[j], rh);
            }
        } else {
            const R bl = V::Xor(ul, V::Set16(0x7FFF)), rl = V::Sub16(k.vBelow, vl);
#pragma GCC unroll 2
            for (int j = 0; j < 2; ++j) {
                const R t = V::MulLo16(y[j], k.gd);
                const R pq = V::Add16(V::MulLo16(y[j], k.gq), V::MulHiU16(y[j], k.gd));
                const R pr = V::Xor(t, k.sign);
                ob[j] = V::template Sar16<4>(V::Sub16(V::Add16(pq, uh), V::CmpGt16(pr, bl)));
                og[j] = V::template Sar16<4>(V::Add16(pq, gs));
                orr[j] = V::template Sar16<4>(V::Sub16(V::Add16(pq, vh), V::CmpGt16(pr, rl)));
            }
        }
        // The first byte and green packed together for the first pixels of
        // pairs, and for the second: zipping the two gives both in pixel
        // order. The third byte's packed pixels are put in order.
        const R* f = O == kRgba32 ? orr : ob;
        const R* l = O == kRgba32 ? ob : orr;
        const R p0 = V::PackUs16(f[0], og[0]), p1 = V::PackUs16(f[1], og[1]);
        const R c0 = V::UnpackLo8(p0, p1), g = V::UnpackHi8(p0, p1);
        const R c2 = V::Shuffle(V::PackUs16(l[0], l[1]), order);
        // Each 128-bit half holds pixels 0-3, 8-11, 16-19 and 24-27 of its
        // kBytes / 4 of the block's runs of four (LoadQuarters), so in-half
        // zips give every store its pixels in order.
        const R a0 = V::UnpackLo8(c0, g), a1 = V::UnpackHi8(c0, g);
        const R b0 = V::UnpackLo8(c2, alpha), b1 = V::UnpackHi8(c2, alpha);
        V::Store(out, V::UnpackLo16(a0, b0));
        V::Store(out + kBytes, V::UnpackHi16(a0, b0));
        V::Store(out + 2 * kBytes, V::UnpackLo16(a1, b1));
        V::Store(out + 3 * kBytes, V::UnpackHi16(a1, b1));
    }

    // Whole blocks from pixel i while one fits in the n pixels; returns the
    // pixel after the last. Each block's bytes are loaded and split while the
    // block before it is converted: the split is the head of every sum's
    // chain, and a block whose own sums wait for it keeps the loop from
    // overlapping enough blocks to fill the vector units.
    template <bool Unit, int O>
    __attribute__((always_inline)) static inline int32_t YuyvRun(uint8_t* out, const uint8_t* w,
                                                                 int32_t i, int32_t n,
                                                                 const YuyvGains& k, R split,
                                                                 R order, R alpha) {
        if (i + kBytes > n) return i;
        R ly, lc;
        YuyvSplit(w + 2 * int64_t(i), split, &ly, &lc);
        for (; i + 2 * kBytes <= n; i += kBytes) {
            R nextY, nextC;
            YuyvSplit(w + 2 * int64_t(i + kBytes), split, &nextY, &nextC);
            YuyvBlock<Unit, O>(out + 4 * int64_t(i), ly, lc, k, order, alpha);
            ly = nextY;
            lc = nextC;
        }
        YuyvBlock<Unit, O>(out + 4 * int64_t(i), ly, lc, k, order, alpha);
        return i + kBytes;
    }

    // Whole blocks along each row, then one that ends at the row's last pair
    // and writes some pixels again with the same bytes. Plain stores: the
    // row's arithmetic bounds it, not memory, and writing a 12-megapixel frame
    // past the caches measured a fifth slower.
    template <bool Unit, int O>
    static void YuyvRows(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t srcPitch,
                         int32_t n, int32_t rows, const YuvRgbTables& t, uint8_t alpha) {
        const YuyvGains k(t.lanes);
        const R split = V::Mask(kYuyvSplit), order = V::Mask(kPairsInOrder),
                a = V::Set8(int8_t(alpha));
        constexpr bool kRgb = O == kRgba32;
        for (int32_t row = 0; row < rows; ++row) {
            uint8_t* out = dst + row * dstPitch;
            const uint8_t* w = src + row * srcPitch;
            int32_t i = YuyvRun<Unit, O>(out, w, 0, n, k, split, order, a);
            if (i < n) {
                const int32_t last = (n - kBytes) & ~1;
                R ly, lc;
                YuyvSplit(w + 2 * int64_t(last), split, &ly, &lc);
                YuyvBlock<Unit, O>(out + 4 * int64_t(last), ly, lc, k, order, a);
                i = last + kBytes;
            }
            if (i < n)
                V::Rest().yuyvToRgb32(out + 4 * int64_t(i), 0, w + 2 * int64_t(i), 0, n - i, 1, t,
                                      kRgb, alpha);
        }
    }

    static void YuyvToRgb32(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t srcPitch,
                            int32_t n, int32_t rows, const YuvRgbTables& t, bool rgbOrder,
                            uint8_t alpha) {
        if (!t.lanes || n < kBytes)
            return V::Rest().yuyvToRgb32(dst, dstPitch, src, srcPitch, n, rows, t, rgbOrder, alpha);
        const bool unit = (t.lanes[0] >> 4) == 0x10000;
        if (unit)
            rgbOrder ? YuyvRows<true, kRgba32>(dst, dstPitch, src, srcPitch, n, rows, t, alpha)
                     : YuyvRows<true, kBgra32>(dst, dstPitch, src, srcPitch, n, rows, t, alpha);
        else
            rgbOrder ? YuyvRows<false, kRgba32>(dst, dstPitch, src, srcPitch, n, rows, t, alpha)
                     : YuyvRows<false, kBgra32>(dst, dstPitch, src, srcPitch, n, rows, t, alpha);
    }

    // ---- RGB to YUV ----------------------------------------------------------

    // One output of three affine tables: (T0[r] + T1[g] + T2[b]) >> 16, low byte,
    // over kBytes pixels stride bytes apart (bytes B, G, R).
    struct Affine {
        R base, cr, cg, cb;
    };
    static Affine AffineOf(const int32_t* t, int32_t kr, int32_t kg, int32_t kb) {
        const auto c = [&](int32_t k) {
            return int32_t(uint32_t(t[256 * k + 1]) - uint32_t(t[256 * k]));
        };
        return {V::Set32(
                    int32_t(uint32_t(t[256 * kr]) + uint32_t(t[256 * kg]) + uint32_t(t[256 * kb]))),
                V::Set32(c(kr)), V::Set32(c(kg)), V::Set32(c(kb))};
    }
    static R Apply(const Affine& a, R b, R g, R r) {
        const R s = V::Add32(V::Add32(a.base, V::MulLo32(r, a.cr)),
                             V::Add32(V::MulLo32(g, a.cg), V::MulLo32(b, a.cb)));
        return V::And(V::template Sar32<16>(s), V::Set32(0xFF));
    }
    // Whether a block of kBytes pixels from pixel i stays, with the reads past
    // its last pixel, inside the n pixels of the row.
    static bool BlockFits(int32_t i, int32_t n, int32_t stride) {
        return (int64_t(i) + kBytes - 1) * stride + 7 <= int64_t(n - 1) * stride + 3;
    }

    static void Bgr24ToY(uint8_t* y, const uint8_t* bgr, int32_t n, const RgbYuvTables& t) {
        int32_t i = 0;
        if (t.lanes) {
            const Affine ay = AffineOf(t.t, 0, 1, 2);
            const auto lumas = [&](const uint8_t* p) {
                R b, g, r;
                V::Split24(p, 3, &b, &g, &r);
                return Apply(ay, b, g, r);
            };
            int32_t blocks = 0;
            while (BlockFits(blocks * kBytes, n, 3)) ++blocks;
            const uint8_t* p = bgr;
            for (int32_t k = 0; k < blocks; ++k, p += 3 * kBytes) {
                const R o0 = lumas(p), o1 = lumas(p + 3 * kLanes), o2 = lumas(p + 6 * kLanes),
                        o3 = lumas(p + 9 * kLanes);
                V::Store(y + int64_t(k) * kBytes, V::Narrow32To8(o0, o1, o2, o3));
            }
            i = blocks * kBytes;
        }
        V::Rest().bgr24ToY(y + i, bgr + 3 * int64_t(i), n - i, t);
    }

    static void Bgr24ToUv(uint8_t* u, uint8_t* v, const uint8_t* bgr, int32_t n, int32_t step,
                          const RgbYuvTables& t) {
        int32_t i = 0;
        if (t.lanes && (step == 1 || step == 2)) {
            const Affine au = AffineOf(t.t, 3, 4, 5), av = AffineOf(t.t, 5, 6, 7);
            const int32_t stride = 3 * step;
            for (; BlockFits(i, n, stride); i += kBytes) {
                R ou[4], ov[4];
                for (int j = 0; j < 4; ++j) {
                    R b, g, r;
                    V::Split24(bgr + (int64_t(i) + j * kLanes) * stride, stride, &b, &g, &r);
                    ou[j] = Apply(au, b, g, r);
                    ov[j] = Apply(av, b, g, r);
                }
                V::Store(u + i, V::Narrow32To8(ou[0], ou[1], ou[2], ou[3]));
                V::Store(v + i, V::Narrow32To8(ov[0], ov[1], ov[2], ov[3]));
            }
        }
        V::Rest().bgr24ToUv(u + i, v + i, bgr + int64_t(i) * 3 * step, n - i, step, t);
    }

    // ---- YUV to RGB565 in 16-bit lanes -------------------------------------

    // A 16-bit block's entries are sums of 16-bit halves: Y[i] = i slope, U =
    // UH 2^16 + UL and V = VH 2^16 + VL, the halves formed by the chroma gains
    // modulo 2^16. The clamp indices are the high halves of Y + V (red), Y + U
    // (blue) and Y + ((U + V) << 16) (green) shifted right by 7, 7 and 6: the
    // sum of the high halves, less the carry of the low ones for red and blue
    // (none where the slope's low half is 0, Whole), and for green UL + VL plus
    // Y's high half. Each chroma term keeps the high half and the complement
    // of the low one against which that carry is found (see Term16).
    struct Terms565 {
        Term16 b, r;
        R g;
    };
    template <bool Whole>
    static Terms565 TermsOf565(R u, R v, const ChromaGains& t) {
        const R uh = t.uh.At(u), ul = t.ul.AtUnstarted(u), vh = t.vh.At(v), vl = t.vl.At(v);
        Terms565 o;
        o.b.hi = uh;
        o.r.hi = vh;
        o.g = V::Add16(ul, vl);
        if constexpr (!Whole) {
            const R flip = V::Set16(0x7FFF);
            o.b.lo = V::Xor(ul, flip);
            o.r.lo = V::Xor(vl, flip);
        }
        return o;
    }
    // The words of kBytes / 2 pixels from their lumas and chroma terms: the
    // clamps clamp(j - 64) to 0..31 and clamp(j - 288) to 0..63 of the index j
    // = h >> 7 (h >> 6) taken on h itself by a saturating subtraction of 64 x
    // 128 (288 x 64) and a minimum of 4095, whose top bits are the channel.
    template <bool Whole, bool Bgr>
    static R Words565(R y, R sh, R sl, const Terms565& c) {
        R yh = V::MulLo16(y, sh), lox = yh;
        if constexpr (!Whole) {
            yh = V::Add16(yh, V::MulHiU16(y, sl));
            lox = V::Xor(V::MulLo16(y, sl), V::Set16(int16_t(0x8000)));
        }
        const R top = V::Set16(4095);
        const auto five = [&](const Term16& t) {
            return V::MinU16(V::SubSatU16(Channel<Whole>(yh, yh, lox, t), V::Set16(64 * 128)), top);
        };
        const R r = five(c.r), b = five(c.b);
        const R g = V::MinU16(V::SubSatU16(V::Add16(yh, c.g), V::Set16(288 * 64)), top);
        const R hi = Bgr ? b : r, lo = Bgr ? r : b;
        return V::Or(V::Or(V::And(V::template Shl16<4>(hi), V::Set16(int16_t(0xF800))),
                           V::And(V::template Shr16<1>(g), V::Set16(0x07E0))),
                     V::template Shr16<7>(lo));
    }
    // Blocks of kBytes pixels as YuvBlocks takes them: with a chroma sample
    // for a pixel pair the two registers of words hold pixels 0 to 7 with 16
    // to 23 and 8 to 15 with 24 to 31 for AVX2 (StoreWordHalves puts them in
    // order); with one sample each they come in order.
    template <int Shift, int Step, bool Back, bool Whole, bool Bgr>
    static void Blocks565(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          int32_t blocks, const int32_t* lt, uint32_t slope) {
        const R sh = V::Set16(int16_t(uint16_t(slope >> 16))),
                sl = V::Set16(int16_t(uint16_t(slope & 0xFFFF))), zero = V::Zero();
        const ChromaGains cg(lt);
        for (int32_t k = 0; k < blocks; ++k) {
            const int64_t at = int64_t(k) * kBytes;
            const int64_t c0 = (at >> Shift) * Step;
            const uint8_t* yk = y + at;
            uint8_t* out = dst + 2 * at;
            if constexpr (Shift == 1) {
                const Terms565 c =
                    TermsOf565<Whole>(Chroma<Step, Back>(u + c0), Chroma<Step, Back>(v + c0), cg);
                const R yb = V::Load(yk);
                R w[2];
#pragma GCC unroll 2
                for (int j = 0; j < 2; ++j) {
                    const Terms565 cj = {Repeat<Whole>(c.b, j), Repeat<Whole>(c.r, j),
                                         j ? V::UnpackHi16(c.g, c.g) : V::UnpackLo16(c.g, c.g)};
                    const R yj = j ? V::UnpackHi8(yb, zero) : V::UnpackLo8(yb, zero);
                    w[j] = Words565<Whole, Bgr>(yj, sh, sl, cj);
                }
                V::StoreWordHalves(out, w[0], w[1]);
            } else {
#pragma GCC unroll 2
                for (int j = 0; j < 2; ++j) {
                    const int64_t cj = c0 + j * (kBytes / 2) * Step;
                    const Terms565 c = TermsOf565<Whole>(Chroma<Step, Back>(u + cj),
                                                         Chroma<Step, Back>(v + cj), cg);
                    V::Store(out + j * kBytes,
                             Words565<Whole, Bgr>(V::Widen8To16(yk + j * (kBytes / 2)), sh, sl, c));
                }
            }
        }
    }
    // Whole blocks from the row's start, then where the row holds a block the
    // pixels after them by one more block ending at the row's end, as YuvRow
    // takes them. Returns the pixels written, from the row's start.
    static int32_t Row565(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t, bool bgr) {
        if (!t.formed || !t.ySlope || n < kBytes || (shift != 0 && shift != 1) ||
            (step != 1 && step != 2))
            return 0;
        const auto [blocks, last, i] = PlanRowBlocks(n, shift, step);
        const auto run = [&, blocks = blocks, last = last](auto shiftTag, auto stepTag,
                                                           auto wholeTag, auto bgrTag) {
            constexpr int kShift = decltype(shiftTag)::value, kStep = decltype(stepTag)::value;
            constexpr bool kWhole = decltype(wholeTag)::value, kBgr = decltype(bgrTag)::value;
            Blocks565<kShift, kStep, false, kWhole, kBgr>(dst, y, u, v, blocks, t.formed, t.ySlope);
            if (last < 0) return;
            const int64_t c = int64_t(last >> kShift) * kStep;
            Blocks565<kShift, kStep, kStep == 2, kWhole, kBgr>(dst + 2 * int64_t(last), y + last,
                                                               u + c, v + c, 1, t.formed, t.ySlope);
        };
        using T = std::true_type;
        using F = std::false_type;
        const auto byLayout = [&](auto wholeTag, auto bgrTag) {
            ForShiftAndStep(shift, step, [&](auto shiftTag, auto stepTag) {
                run(shiftTag, stepTag, wholeTag, bgrTag);
            });
        };
        const bool whole = (t.ySlope & 0xFFFFu) == 0;
        if (whole)
            bgr ? byLayout(T(), T()) : byLayout(T(), F());
        else
            bgr ? byLayout(F(), T()) : byLayout(F(), F());
        return i;
    }

    // Blocks in 16-bit lanes (Row565) where the U and V entries are formed and
    // the luma entries are multiples of a slope; otherwise kLanes pixels a
    // step: the table entries formed from their terms or
    // gathered, the clamp tables' entries formed as the block holds them (clamp(j - 64) to 0..31
    // for the 5-bit channels, clamp(j - 288) to 0..63 for green), packed to words. Chroma samples
    // are widened from the bytes the block's pixels use.
    static void YuvTo565(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t, bool bgr) {
        int32_t i = Row565(dst, y, u, v, n, shift, step, t, bgr);
        if (i == 0 && t.lanes && (shift == 0 || shift == 1) && (step == 1 || step == 2)) {
            const int32_t last = ((n - 1) >> shift) * step;  // the row's last chroma byte
            const R z = V::Zero(), m31 = V::Set32(31), m63 = V::Set32(63);
            const R b64 = V::Set32(64), b288 = V::Set32(288), slope = V::Set32(int32_t(t.ySlope));
            // U and V entries formed in lanes where the block allows, else gathered
            const int32_t* f = t.formed;
            const int32_t zeros[8] = {};
            const int32_t* ft = f ? f : zeros;
            const R uhs = V::Set32(ft[1]), uhg = V::Set32(ft[2]), ulg = V::Set32(ft[3]),
                    vhs = V::Set32(ft[4]), vhg = V::Set32(ft[5]), vls = V::Set32(ft[6]),
                    vlg = V::Set32(ft[7]), low16 = V::Set32(0xFFFF);
            const auto lumas = [&](const uint8_t* p) {
                const R yi = V::Widen8To32(p);
                return t.ySlope ? V::MulLo32(yi, slope)
                                : V::Gather32(reinterpret_cast<const int32_t*>(t.y), yi);
            };
            const auto formU = [&](R ui) {
                return V::Add32(V::template Shl32<16>(
                                    V::template Sar32<12>(V::Add32(uhs, V::MulLo32(ui, uhg)))),
                                V::And(V::template Sar32<12>(V::MulLo32(ui, ulg)), low16));
            };
            const auto formV = [&](R vi) {
                return V::Add32(
                    V::template Shl32<16>(
                        V::template Sar32<12>(V::Add32(vhs, V::MulLo32(vi, vhg)))),
                    V::And(V::template Sar32<12>(V::Add32(vls, V::MulLo32(vi, vlg))), low16));
            };
            const auto five = [&](R sum) {
                return V::Min32(V::Max32(V::Sub32(V::template Shr32<23>(sum), b64), z), m31);
            };
            const auto words = [&](R yt, R ut, R vt) {
                const R r = five(V::Add32(vt, yt)), b = five(V::Add32(ut, yt));
                const R g =
                    V::Min32(V::Max32(V::Sub32(V::template Shr32<22>(V::Add32(
                                                   V::template Shl32<16>(V::Add32(ut, vt)), yt)),
                                               b288),
                                      z),
                             m63);
                const R hi = bgr ? b : r, lo = bgr ? r : b;
                return V::Or(V::Or(V::template Shl32<11>(hi), V::template Shl32<5>(g)), lo);
            };
            // A sample for a pair of pixels: kLanes samples formed once for
            // 2 kLanes pixels, each repeated for its pair.
            if (f && shift == 1) {
                for (; i + 2 * kLanes <= n && (i >> 1) * step + 2 * kLanes <= last + 1;
                     i += 2 * kLanes) {
                    const int64_t c = int64_t(i >> 1) * step;
                    const R ut = formU(V::ChromaIndex(u + c, 0, step)),
                            vt = formV(V::ChromaIndex(v + c, 0, step));
                    const R w0 = words(lumas(y + i), V::RepeatPairs32(ut, false),
                                       V::RepeatPairs32(vt, false));
                    const R w1 = words(lumas(y + i + kLanes), V::RepeatPairs32(ut, true),
                                       V::RepeatPairs32(vt, true));
                    V::Store(dst + 2 * int64_t(i), V::Sequential(V::PackUs32(w0, w1)));
                }
            }
            for (; i + kLanes <= n && (i >> shift) * step + 2 * kLanes <= last + 1; i += kLanes) {
                const int64_t c = int64_t(i >> shift) * step;
                R ut, vt;
                if (f) {
                    ut = formU(V::ChromaIndex(u + c, shift, step));
                    vt = formV(V::ChromaIndex(v + c, shift, step));
                } else {
                    ut = V::GatherChroma(reinterpret_cast<const int32_t*>(t.u), u + c, shift, step);
                    vt = V::GatherChroma(reinterpret_cast<const int32_t*>(t.v), v + c, shift, step);
                }
                V::StoreWords(dst + 2 * int64_t(i), words(lumas(y + i), ut, vt));
            }
        }
        const int64_t c = int64_t(i >> shift) * step;
        V::Rest().yuvTo565(dst + 2 * int64_t(i), y + i, u + c, v + c, n - i, shift, step, t, bgr);
    }
    // kLanes pixels a step, the byte taken through a mask; every other source
    // pixel kept from two registers.
    static void CopyByteOf4(uint8_t* dst, const uint8_t* src, int32_t n, int32_t k, int32_t step) {
        int32_t i = 0;
        if (k >= 0 && k < 4 && (step == 1 || step == 2)) {
            const R take = V::Set32(int32_t(0xFFu << (8 * k)));
            const R keep = V::Set32(int32_t(~(0xFFu << (8 * k))));
            for (; i + kLanes <= n; i += kLanes) {
                uint8_t* d = dst + 4 * int64_t(i);
                const uint8_t* p = src + 4 * int64_t(i) * step;
                const R from =
                    step == 1 ? V::Load(p) : V::EvenWords(V::Load(p), V::Load(p + kBytes));
                V::Store(d, V::Or(V::And(V::Load(d), keep), V::And(from, take)));
            }
        }
        V::Rest().copyByteOf4(dst + 4 * int64_t(i), src + 4 * int64_t(i) * step, n - i, k, step);
    }

    // kBytes / 2 pixels a step, eight to each 128-bit half in 16-bit lanes:
    // the half's 24 bytes come as bytes 0 to 15 of one register and 8 to 23
    // of another (Load24Halves), from which shuffles take blue as a word and
    // green and red as the low and high bytes of one; the fields are then
    // masked and moved into place.
    static constexpr uint8_t kBlueLo[16] = {0,  kZ, 3,  kZ, 6,  kZ, 9,  kZ,
                                            12, kZ, 15, kZ, kZ, kZ, kZ, kZ};
    static constexpr uint8_t kBlueHi[16] = {kZ, kZ, kZ, kZ, kZ, kZ, kZ, kZ,
                                            kZ, kZ, kZ, kZ, 10, kZ, 13, kZ};
    static constexpr uint8_t kGreenRedLo[16] = {1,  2,  4,  5,  7,  8,  10, 11,
                                                13, 14, kZ, kZ, kZ, kZ, kZ, kZ};
    static constexpr uint8_t kGreenRedHi[16] = {kZ, kZ, kZ, kZ, kZ, kZ, kZ, kZ,
                                                kZ, kZ, 8,  9,  11, 12, 14, 15};
    static void Bgr24To565(uint8_t* dst, const uint8_t* bgr, int32_t n) {
        constexpr int32_t kPer = kBytes / 2;
        int32_t i = 0;
        const R bl = V::Mask(kBlueLo), bh = V::Mask(kBlueHi), gl = V::Mask(kGreenRedLo),
                gh = V::Mask(kGreenRedHi);
        const R red = V::Set16(int16_t(0xF800)), green = V::Set16(0x00FC);
        for (; i + kPer <= n; i += kPer) {
            R lo, hi;
            V::Load24Halves(bgr + 3 * int64_t(i), &lo, &hi);
            const R b = V::Or(V::Shuffle(lo, bl), V::Shuffle(hi, bh));
            const R gr = V::Or(V::Shuffle(lo, gl), V::Shuffle(hi, gh));
            const R w = V::Or(V::Or(V::And(gr, red), V::template Shl16<3>(V::And(gr, green))),
                              V::template Shr16<3>(b));
            V::Store(dst + 2 * int64_t(i), w);
        }
        V::Rest().bgr24To565(dst + 2 * int64_t(i), bgr + 3 * int64_t(i), n - i);
    }

    // kBytes pixels (kBytes / 2 pairs) a step: luma, U and V of every pixel in
    // lanes; U kept at the even pixels and V at the odd ones, zipped with the
    // lumas into Y0 U Y1 V.
    static void Bgr32ToYuyv(uint8_t* dst, const uint8_t* bgrx, int32_t n, const RgbYuvTables& t,
                            bool second) {
        int32_t i = 0;  // pairs done
        if (t.lanes) {
            const Affine ay = AffineOf(t.t, 0, 1, 2), au = AffineOf(t.t, 3, 4, 5),
                         av = AffineOf(t.t, 5, 6, 7);
            const R low = V::Set32(0xFF), even = V::Set16(0x00FF), odd = V::Set16(int16_t(0xFF00));
            for (; 2 * (i + kBytes / 2) <= 2 * n; i += kBytes / 2) {
                R oy[4], ou[4], ov[4];
                for (int j = 0; j < 4; ++j) {
                    const R p = V::Load(bgrx + 8 * int64_t(i) + 4 * j * kLanes);
                    const R b = V::And(p, low), g = V::And(V::template Shr32<8>(p), low),
                            r = V::And(V::template Shr32<16>(p), low);
                    oy[j] = Apply(ay, b, g, r);
                    ou[j] = Apply(au, b, g, r);
                    ov[j] = Apply(av, b, g, r);
                }
                const R y = V::Narrow32To8(oy[0], oy[1], oy[2], oy[3]);
                // U of the pair's first pixel in its even byte, or the second's
                // moved down from the odd byte
                const R us = V::Narrow32To8(ou[0], ou[1], ou[2], ou[3]);
                const R uv = V::Or(second ? V::template Shr16<8>(us) : V::And(us, even),
                                   V::And(V::Narrow32To8(ov[0], ov[1], ov[2], ov[3]), odd));
                R first, second;
                V::Zip8(y, uv, &first, &second);
                V::Store(dst + 4 * int64_t(i), first);
                V::Store(dst + 4 * int64_t(i) + kBytes, second);
            }
        }
        V::Rest().bgr32ToYuyv(dst + 4 * int64_t(i), bgrx + 8 * int64_t(i), n - i, t, second);
    }

    // ---- Level maps ------------------------------------------------------------

    // clamp((start + i gain) >> 16) in 16-bit lanes: with start = sh 2^16 + sl
    // and gain = gh 2^16 + gl, the value is sh + i gh + hi(i gl) plus the carry
    // of sl + lo(i gl); the pass builder checked that it stays inside int16.
    static void MapBytes(uint8_t* dst, const uint8_t* src, int32_t n, const LevelMap& m) {
        int32_t i = 0;
        if (m.lanes) {
            const R sh = V::Set16(int16_t(m.start >> 16)), sl = V::Set16(int16_t(m.start & 0xFFFF));
            const R gh = V::Set16(int16_t(m.gain >> 16)), gl = V::Set16(int16_t(m.gain & 0xFFFF));
            const R sign = V::Set16(int16_t(0x8000)), zero = V::Zero();
            const auto map = [&](R x) {
                const R lo = V::MulLo16(x, gl), sum = V::Add16(lo, sl);
                // the low halves carry where sum < lo as unsigned numbers
                const R carry = V::CmpGt16(V::Xor(lo, sign), V::Xor(sum, sign));
                const R hi = V::Add16(V::Add16(V::MulHiU16(x, gl), V::MulLo16(x, gh)), sh);
                return V::Sub16(hi, carry);
            };
            for (; i + kBytes <= n; i += kBytes) {
                const R x = V::Load(src + i);
                V::Store(dst + i,
                         V::PackUs16(map(V::UnpackLo8(x, zero)), map(V::UnpackHi8(x, zero))));
            }
        }
        V::Rest().mapBytes(dst + i, src + i, n - i, m);
    }

    // ---- Bilinear pixels -----------------------------------------------------------

    // The byte rows' own a + floor((b - a) w / 65536) in 16-bit lanes.
    static R Lerp16(R a, R b, R w) {
        return VectorRows<V>::Lerp16(a, b, w);
    }

    // kLanes pixels a step, each of its eight bytes from row + off[i] (the pixel
    // and its right neighbour): both as 16-bit lanes, four per pixel, weighted,
    // packed back and stored as bpp bytes each. A weight of 0 leaves a as it is,
    // whatever was read beside it; so does a kept byte, whose b lane is its a.
    static constexpr uint8_t kPixelA[2][16] = {
        {0, kZ, 1, kZ, 2, kZ, kZ, kZ, 8, kZ, 9, kZ, 10, kZ, kZ, kZ},
        {0, kZ, 1, kZ, 2, kZ, 3, kZ, 8, kZ, 9, kZ, 10, kZ, 11, kZ}};
    static constexpr uint8_t kPixelB[2][16] = {
        {3, kZ, 4, kZ, 5, kZ, kZ, kZ, 11, kZ, 12, kZ, 13, kZ, kZ, kZ},
        {4, kZ, 5, kZ, 6, kZ, 7, kZ, 12, kZ, 13, kZ, 14, kZ, 15, kZ}};
    static void LerpPixels(uint8_t* h, const uint8_t* row, const int32_t* off, const uint16_t* w,
                           int32_t n, int32_t bpp, int64_t readable, int32_t keep) {
        int32_t i = 0;
        if (bpp == 3 || bpp == 4) {
            uint8_t b[16];
            for (int j = 0; j < 16; ++j) b[j] = kPixelB[bpp - 3][j];
            if (keep >= 0 && keep < bpp)
                for (int half = 0; half < 2; ++half)
                    b[8 * half + 2 * keep] = kPixelA[bpp - 3][8 * half + 2 * keep];
            const R ma = V::Mask(kPixelA[bpp - 3]), mb = V::Mask(b);
            for (; n - i >= kLanes && off[i + kLanes - 1] + int64_t(8) <= readable; i += kLanes) {
                R p0, p1, w0, w1;
                V::LoadPixelPairs(row, off + i, &p0, &p1);
                V::LoadWeights(w + i, &w0, &w1);
                const R r0 = Lerp16(V::Shuffle(p0, ma), V::Shuffle(p0, mb), w0);
                const R r1 = Lerp16(V::Shuffle(p1, ma), V::Shuffle(p1, mb), w1);
                V::StorePixels(h + int64_t(bpp) * i, V::PackUs16(r0, r1), bpp,
                               int64_t(bpp) * (n - i));
            }
        }
        V::Rest().lerpPixels(h + int64_t(bpp) * i, row, off + i, w + i, n - i, bpp, readable, keep);
    }

    // Floor averages of bytes: (a & b) + ((a ^ b) >> 1).
    static R Half8(R a, R b) {
        return V::Add8(V::And(a, b), V::And(V::template Shr16<1>(V::Xor(a, b)), V::Set8(0x7F)));
    }
    // A step averages 16 bytes of a row with the 16 one pixel on, which puts the
    // halves of pixel pairs at every other pixel, for each 128-bit half; the
    // glue keeps those.
    static void HalvePixels(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n,
                            int32_t bpp) {
        int32_t i = 0;
        if (bpp == 4) {
            // kLanes pixels a step: each row's even and odd pixels split into
            // two registers and averaged, then the rows
            for (; i + kLanes <= n; i += kLanes) {
                const int64_t k = int64_t(8) * i;
                R e0, o0, e1, o1;
                V::SplitWords(V::Load(r0 + k), V::Load(r0 + k + kBytes), &e0, &o0);
                V::SplitWords(V::Load(r1 + k), V::Load(r1 + k + kBytes), &e1, &o1);
                V::Store(dst + int64_t(4) * i, V::OrderSplit(Half8(Half8(e0, o0), Half8(e1, o1))));
            }
        }
        if (bpp == 3 || bpp == 4) {
            const int32_t per = V::HalvePer(bpp);  // output pixels a step
            const int64_t reach = V::HalveReach(bpp), all = int64_t(2) * bpp * n;
            for (; int64_t(2) * bpp * i + reach <= all; i += per) {
                const int64_t k = int64_t(2) * bpp * i;
                const R a = Half8(V::LoadHalves(r0 + k, bpp), V::LoadHalves(r0 + k + bpp, bpp));
                const R b = Half8(V::LoadHalves(r1 + k, bpp), V::LoadHalves(r1 + k + bpp, bpp));
                V::StoreHalved(dst + int64_t(bpp) * i, Half8(a, b), bpp);
            }
        }
        V::Rest().halvePixels(dst + int64_t(bpp) * i, r0 + int64_t(2) * bpp * i,
                              r1 + int64_t(2) * bpp * i, n - i, bpp);
    }

    // ---- YUYV ----------------------------------------------------------------------

    // kBytes pairs a step: U and V zipped into chroma pairs, then zipped with
    // the lumas into Y0 U Y1 V.
    static void PackYuyv(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         int32_t n, int32_t step) {
        int32_t i = 0;
        if (step == 1) {
            for (; i + kBytes <= n; i += kBytes) {
                R uv0, uv1, a, b;
                V::Zip8(V::Load(u + i), V::Load(v + i), &uv0, &uv1);
                V::Zip8(V::Load(y + 2 * i), uv0, &a, &b);
                V::Store(dst + 4 * i, a);
                V::Store(dst + 4 * i + kBytes, b);
                V::Zip8(V::Load(y + 2 * i + kBytes), uv1, &a, &b);
                V::Store(dst + 4 * i + 2 * kBytes, a);
                V::Store(dst + 4 * i + 3 * kBytes, b);
            }
        }
        V::Rest().packYuyv(dst + 4 * int64_t(i), y + 2 * int64_t(i), u + int64_t(i) * step,
                           v + int64_t(i) * step, n - i, step);
    }

    static PixelRows Table() {
        return {YuvToRgb24, Bgr24ToY, Bgr24ToUv,   MapBytes,   LerpPixels,  HalvePixels, PackYuyv,
                YuvToRgb32, YuvTo565, CopyByteOf4, Bgr24To565, Bgr32ToYuyv, YuyvToRgb32};
    }
};

}  // namespace
}  // namespace lupex::convert
