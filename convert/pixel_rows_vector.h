// The pixel row primitives that the SSE4.2 and AVX2 tables share, written once
// over a lanes type V (platform/simd_lanes.h) that also names Rest(), the
// table that takes the elements a vector does not cover, and the few steps
// that depend on the register width:
//   kLanes                    32-bit lanes in a register;
//   Widen8To32(p)             kLanes bytes p[k] as lanes, in order;
//   WidenEven8To32(p)         p[2k] likewise, reading 2 kLanes bytes;
//   Widen8To16(p)             kBytes / 2 bytes as 16-bit lanes, in order;
//   Narrow32To8(a, b, c, d)   four registers of lanes as kBytes bytes in order,
//                             saturated to 0..255;
//   Store24(dst, c0, c1, c2)  kBytes pixels of three bytes from three byte
//                             registers in order;
//   Split24(p, stride, ...)   bytes 0, 1 and 2 of kLanes pixels stride bytes
//                             apart as lanes, reading at most 4 bytes past the
//                             last pixel;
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
//   HalvePer, HalveReach, LoadHalves, StoreHalved
//                             the pixels a halving step gives, the bytes it
//                             reads, its loads and its store.
// Colour arithmetic runs on the lookup block's own entries, formed in 32-bit
// lanes from the terms the pass builder checked them against. Internal
// linkage: each instruction-set unit compiles its own copy.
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

    // ---- YUV to RGB ----------------------------------------------------------

    // The three colour terms of kLanes chroma pairs: blue and red the U and V
    // entries less 2^29, green the sum of their low halves shifted up, less
    // 2^29; a luma term added and shifted right by 20 is then a clamp index
    // less 512.
    struct ChromaTerms {
        R b, g, r;
    };
    // The lane terms t[1] to t[7] in registers, formed once for a row.
    struct ChromaGains {
        R uhStart, uhGain, ulGain, vhStart, vhGain, vlStart, vlGain;
        explicit ChromaGains(const int32_t* t)
            : uhStart(V::Set32(t[1])),
              uhGain(V::Set32(t[2])),
              ulGain(V::Set32(t[3])),
              vhStart(V::Set32(t[4])),
              vhGain(V::Set32(t[5])),
              vlStart(V::Set32(t[6])),
              vlGain(V::Set32(t[7])) {}
    };
    static ChromaTerms TermsOf(R u, R v, const ChromaGains& t) {
        const auto shift12 = [](R start, R i, R gain) {
            return V::template Sar32<12>(V::Add32(start, V::MulLo32(i, gain)));
        };
        const R low = V::Set32(0xFFFF), bias = V::Set32(1 << 29);
        const R uh = shift12(t.uhStart, u, t.uhGain), ul = shift12(V::Zero(), u, t.ulGain);
        const R vh = shift12(t.vhStart, v, t.vhGain), vl = shift12(t.vlStart, v, t.vlGain);
        return {V::Add32(V::template Shl32<16>(uh), V::And(ul, low)),
                V::Sub32(V::template Shl32<16>(V::Add32(ul, vl)), bias),
                V::Add32(V::template Shl32<16>(vh), V::And(vl, low))};
    }
    // Chroma samples of kLanes pixels: every byte (step 1) or every other.
    static R Chroma(const uint8_t* p, int32_t step) {
        return step == 1 ? V::Widen8To32(p) : V::WidenEven8To32(p);
    }

    // A colour term of kBytes / 2 pixels in 16-bit lanes: the sum of the luma
    // term y x 16 g (g = laneTerms[0] / 16) and a term t, shifted right by 20,
    // is (y g + (t >> 4)) >> 16. With t >> 4 = hi 2^16 + lo and g = gh 2^16 +
    // gl that is hi + y gh + mulhi(y, gl) plus the carry of lo + mullo(y, gl);
    // each term keeps hi and the complement of lo against which the carry is
    // found (lo ^ 0x7FFF, a signed compare standing in for an unsigned one).
    struct Term16 {
        R hi, lo;
    };
    static Term16 Narrow16(R t0, R t1) {
        const R low = V::Set32(0xFFFF);
        return {V::PackS32(V::template Sar32<20>(t0), V::template Sar32<20>(t1)),
                V::Xor(V::PackUs32(V::And(V::template Sar32<4>(t0), low),
                                   V::And(V::template Sar32<4>(t1), low)),
                       V::Set16(0x7FFF))};
    }
    // One 16-bit register of pixels per half of the block: chroma samples
    // repeated for pairs of pixels (shift 1), or one each.
    static void PerPixel(const R* t, int32_t shift, Term16* px) {
        if (shift) {
            const Term16 c = Narrow16(t[0], t[1]);
            px[0] = {V::UnpackLo16(c.hi, c.hi), V::UnpackLo16(c.lo, c.lo)};
            px[1] = {V::UnpackHi16(c.hi, c.hi), V::UnpackHi16(c.lo, c.lo)};
            return;
        }
        for (int j = 0; j < 2; ++j) {
            const Term16 c = Narrow16(t[2 * j], t[2 * j + 1]);
            px[j] = {V::Sequential(c.hi), V::Sequential(c.lo)};
        }
    }

    // The luma factor g in 16-bit halves; a unit gain (full range, no
    // contrast) needs no products.
    template <bool Unit>
    static R Channel(R y, R base, R lox, const Term16& t) {
        if constexpr (Unit) return V::Add16(y, t.hi);
        return V::Sub16(V::Add16(base, t.hi), V::CmpGt16(lox, t.lo));
    }

    // Blocks of kBytes pixels: chroma terms in 32-bit lanes, then per pixel in
    // 16-bit lanes, three byte registers, three-byte pixels.
    template <int Shift, int Step, bool Unit, bool RgbOrder>
    static void YuvBlocks(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          int32_t blocks, const int32_t* lt) {
        constexpr int32_t kTerms = (kBytes >> Shift) / kLanes;  // 32-bit registers a block
        const int32_t gain = lt[0] >> 4;
        const R gh = V::Set16(int16_t(gain >> 16)), gl = V::Set16(int16_t(gain & 0xFFFF)),
                sign = V::Set16(int16_t(0x8000));
        const ChromaGains cg(lt);
        for (int32_t k = 0; k < blocks; ++k) {
            const int64_t c0 = int64_t(k) * (kBytes >> Shift) * Step;
            R tb[kTerms], tg[kTerms], tr[kTerms];
            for (int j = 0; j < kTerms; ++j) {
                const ChromaTerms s = TermsOf(Chroma(u + c0 + j * kLanes * Step, Step),
                                              Chroma(v + c0 + j * kLanes * Step, Step), cg);
                tb[j] = s.b;
                tg[j] = s.g;
                tr[j] = s.r;
            }
            Term16 pb[2], pg[2], pr[2];
            PerPixel(tb, Shift, pb);
            PerPixel(tg, Shift, pg);
            PerPixel(tr, Shift, pr);
            R ob[2], og[2], orr[2];
            for (int j = 0; j < 2; ++j) {
                const R yv = V::Widen8To16(y + int64_t(k) * kBytes + j * (kBytes / 2));
                R base = yv, lox = yv;
                if constexpr (!Unit) {
                    base = V::Add16(V::MulHiU16(yv, gl), V::MulLo16(yv, gh));
                    lox = V::Xor(V::MulLo16(yv, gl), sign);
                }
                ob[j] = Channel<Unit>(yv, base, lox, pb[j]);
                og[j] = Channel<Unit>(yv, base, lox, pg[j]);
                orr[j] = Channel<Unit>(yv, base, lox, pr[j]);
            }
            const R b = V::Sequential(V::PackUs16(ob[0], ob[1]));
            const R g = V::Sequential(V::PackUs16(og[0], og[1]));
            const R r = V::Sequential(V::PackUs16(orr[0], orr[1]));
            uint8_t* out = dst + 3 * int64_t(k) * kBytes;
            if constexpr (RgbOrder)
                V::Store24(out, r, g, b);
            else
                V::Store24(out, b, g, r);
        }
    }
    template <int Shift, int Step>
    static void YuvBlocksFor(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                             int32_t blocks, const int32_t* lt, bool rgbOrder) {
        const bool unit = (lt[0] >> 4) == 0x10000;
        if (unit)
            return rgbOrder ? YuvBlocks<Shift, Step, true, true>(dst, y, u, v, blocks, lt)
                            : YuvBlocks<Shift, Step, true, false>(dst, y, u, v, blocks, lt);
        return rgbOrder ? YuvBlocks<Shift, Step, false, true>(dst, y, u, v, blocks, lt)
                        : YuvBlocks<Shift, Step, false, false>(dst, y, u, v, blocks, lt);
    }

    static void YuvToRgb24(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                           int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t,
                           bool rgbOrder) {
        int32_t i = 0;
        if (t.lanes && n > 0 && (shift == 0 || shift == 1) && (step == 1 || step == 2)) {
            int32_t blocks = n / kBytes;
            // Every other byte is read two at a time: a block's last sample must
            // not be the row's.
            if (step == 2 && blocks && (blocks * kBytes - 1) >> shift == (n - 1) >> shift) --blocks;
            const auto run = [&](auto shiftTag, auto stepTag) {
                YuvBlocksFor<decltype(shiftTag)::value, decltype(stepTag)::value>(
                    dst, y, u, v, blocks, t.lanes, rgbOrder);
            };
            using S0 = std::integral_constant<int, 0>;
            using S1 = std::integral_constant<int, 1>;
            using S2 = std::integral_constant<int, 2>;
            if (shift == 0)
                step == 1 ? run(S0(), S1()) : run(S0(), S2());
            else
                step == 1 ? run(S1(), S1()) : run(S1(), S2());
            i = blocks * kBytes;
        }
        const int64_t c = int64_t(i >> shift) * step;
        V::Rest().yuvToRgb24(dst + 3 * int64_t(i), y + i, u + c, v + c, n - i, shift, step, t,
                             rgbOrder);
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
    static R Lerp16(R a, R b, R w) { return VectorRows<V>::Lerp16(a, b, w); }

    // kLanes pixels a step, each of its eight bytes from row + off[i] (the pixel
    // and its right neighbour): both as 16-bit lanes, four per pixel, weighted,
    // packed back and stored as bpp bytes each. A weight of 0 leaves a as it is,
    // whatever was read beside it.
    static constexpr uint8_t kZ = 0x80;
    static constexpr uint8_t kPixelA[2][16] = {
        {0, kZ, 1, kZ, 2, kZ, kZ, kZ, 8, kZ, 9, kZ, 10, kZ, kZ, kZ},
        {0, kZ, 1, kZ, 2, kZ, 3, kZ, 8, kZ, 9, kZ, 10, kZ, 11, kZ}};
    static constexpr uint8_t kPixelB[2][16] = {
        {3, kZ, 4, kZ, 5, kZ, kZ, kZ, 11, kZ, 12, kZ, 13, kZ, kZ, kZ},
        {4, kZ, 5, kZ, 6, kZ, 7, kZ, 12, kZ, 13, kZ, 14, kZ, 15, kZ}};
    static void LerpPixels(uint8_t* h, const uint8_t* row, const int32_t* off, const uint16_t* w,
                           int32_t n, int32_t bpp, int64_t readable) {
        int32_t i = 0;
        if (bpp == 3 || bpp == 4) {
            const R ma = V::Mask(kPixelA[bpp - 3]), mb = V::Mask(kPixelB[bpp - 3]);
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
        V::Rest().lerpPixels(h + int64_t(bpp) * i, row, off + i, w + i, n - i, bpp, readable);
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
        return {YuvToRgb24, Bgr24ToY, Bgr24ToUv, MapBytes, LerpPixels, HalvePixels, PackYuyv};
    }
};

}  // namespace
}  // namespace lupex::convert
