// The pixel kernel families of 32-bit and 16-bit RGB, generated from one
// template: a kernel is a reader (YUV by the source's strides and divisors, RGB
// of 2, 3 or 4 bytes by channel positions, or whole pixels), a sampler (1:1,
// nearest with or without the edge zones, bilinear), a chroma pick (which
// kernel pixel lends a pixel its chroma sample), a writer (32-, 24- or 16-bit
// RGB by channel positions, planar YUV, YUYV, or whole pixels) and the order in
// which dithering visits the pixels. Every kernel writes each destination
// pixel where the pass's strides and pitches put it, so it writes inside its
// band only, whatever the band's edges; the block members name the orientation
// and block mode they are chosen for.
#pragma once

#include "convert/generic_copy.h"
#include "convert/kernel_support.h"
#include "convert/pixel_rows.h"
#include "convert/rgb24_kernels.h"
#include "convert/rows.h"
#include "convert/yuv_kernels.h"
#include "convert/yuyv_kernels.h"

#include <string.h>

#include <type_traits>

namespace lupex::convert::px {

using yuv::BilinearSampler;
using yuv::NearestSampler;
using yuv::OneToOneSampler;
using yuv::ZonedNearestSampler;

// Pixels per chunk of a row, and columns planned at once.
inline constexpr int32_t kChunk = 512;
inline constexpr int32_t kWide = 4096;

// ---- Channel layouts ---------------------------------------------------------------

// Bit positions and widths of R, G and B in a packed pixel.
struct Channels {
    int32_t pos[3];
    int32_t bits[3];
};
struct SourceLayout {
    static Channels Of(const MPP_CONVERT_CONTEXT* c) {
        const MPP_PLANE_LAYOUT& l = c->srcLayout;
        return {{l.chanPos[0], l.chanPos[1], l.chanPos[2]},
                {l.chanBits[0], l.chanBits[1], l.chanBits[2]}};
    }
};
struct DestinationLayout {
    static constexpr bool kFixed = false;
    static Channels Of(const MPP_CONVERT_CONTEXT* c) {
        const MPP_PLANE_LAYOUT& l = c->dstLayout;
        return {{l.chanPos[0], l.chanPos[1], l.chanPos[2]},
                {l.chanBits[0], l.chanBits[1], l.chanBits[2]}};
    }
};
// A layout a kernel is written for, whatever the context says.
template <int R, int G, int B, int RBits = 8, int GBits = 8, int BBits = 8>
struct FixedLayout {
    static constexpr bool kFixed = true;
    static Channels Of(const MPP_CONVERT_CONTEXT*) { return {{R, G, B}, {RBits, GBits, BBits}}; }
};
using BgrOrder = FixedLayout<16, 8, 0>;  // bytes B, G, R: R at bit 16
using RgbOrder = FixedLayout<0, 8, 16>;  // bytes R, G, B
using Rgb565 = FixedLayout<11, 5, 0, 5, 6, 5>;
using Bgr565 = FixedLayout<0, 5, 11, 5, 6, 5>;

// ---- Samplers ----------------------------------------------------------------------

// Rows clamped to the clip on both sides, columns at their nearest positions
// without edge zones.
struct RowClampedNearest {
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = false;
    NearestSampler s;
    explicit RowClampedNearest(const KernelArgs& a) : s(a) {}
    int32_t Col(int32_t x) const { return s.Col(x); }
    int32_t Row(int32_t y) const {
        const int32_t r = s.Row(y), last = s.ctx->srcClip.bottom - 1;
        return r > last ? last : r;
    }
};

// Positions as the pass samples them (centred when it interpolates, nearest
// otherwise: y0 as the dispatcher gives it, columns by the same rule), luma
// weighted by the positions' fractions either way. On nearest positions this
// interpolates towards the next pixel by each position's fraction.
struct BilNearSampler {
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = true;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys, top, y0, left, x0;
    explicit BilNearSampler(const KernelArgs& a)
        : ctx(a.ctx), xs(a.xStep), ys(a.yStep), top(a.band->top), y0(a.y0), left(a.band->left) {
        x0 = a.ctx->bilinear ? BilinearStart(left, a.ctx->dstOrgX, a.ctx->srcOrgX, xs)
                             : NearestStart(left, a.ctx->dstOrgX, a.ctx->srcOrgX, xs);
    }
    RowSample RowAt(int32_t y) const {
        return BilinearRow(int32_t(uint32_t(int64_t(y0) + int64_t(y - top + 1) * ys)),
                           ctx->srcClip);
    }
    ColumnSample ColAt(int32_t x) const {
        return ZonedColumn(x, int32_t(uint32_t(int64_t(x0) + int64_t(x - left + 1) * xs)), ctx,
                           true);
    }
};

// Bilinear positions for a shape without y0: the band's own centred start.
struct SelfStartBilinear : BilinearSampler {
    explicit SelfStartBilinear(const KernelArgs& a) : BilinearSampler(a) {
        y0 = BilinearStart(a.band->top, a.ctx->dstOrgY, a.ctx->srcOrgY, a.yStep);
    }
};

template <class S>
ColumnSample ColOf(const S& s, int32_t x) {
    if constexpr (S::kBilinear)
        return s.ColAt(x);
    else
        return {s.Col(x), 0};
}
using rgb::RowOf;

// ---- Chroma picks ------------------------------------------------------------------

// The kernel pixel whose sampled position gives pixel (x, y) its chroma.
struct PickOwn {
    static int32_t Col(int32_t x, int32_t) { return x; }
    static int32_t Row(int32_t y, int32_t) { return y; }
};
// One sample per 2 x 2 block of the band: its first pixel's.
struct PickBlockFirst {
    static int32_t Col(int32_t x, int32_t left) { return left + ((x - left) & ~1); }
    static int32_t Row(int32_t y, int32_t top) { return top + ((y - top) & ~1); }
};
// One sample per 2 x 2 block: the row of its second row, the column of its first.
struct PickBlockSecondRow {
    static int32_t Col(int32_t x, int32_t left) { return left + ((x - left) & ~1); }
    static int32_t Row(int32_t y, int32_t top) { return top + ((y - top) | 1); }
};

// ---- The columns of a strip --------------------------------------------------------

struct StripPlan {
    int32_t col[kWide];   // source column of each kernel column
    uint16_t w[kWide];    // weight of the next column, 0 when it is not read
    int32_t ccol[kWide];  // source column whose chroma each kernel column takes
    bool halves;          // every column halfway between columns 2 i and 2 i + 1 on
    bool pairedChroma;    // chroma column i of 4:2:x chroma is the first's plus i
    bool blockChroma;     // ... or the first's plus i rounded down to even
    template <class Sampler, class Pick>
    void Make(const Sampler& s, int32_t xs, int32_t xe, int32_t left) {
        halves = xe > xs;
        pairedChroma = blockChroma = xe > xs;
        for (int32_t x = xs; x < xe; ++x) {
            const ColumnSample c = ColOf(s, x);
            col[x - xs] = c.col;
            w[x - xs] = uint16_t(c.weight);
            ccol[x - xs] = ColOf(s, Pick::Col(x, left)).col;
            halves = halves && c.weight == 0x8000 && c.col == col[0] + 2 * (x - xs);
            pairedChroma = pairedChroma && (ccol[x - xs] >> 1) == (ccol[0] >> 1) + (x - xs);
            blockChroma = blockChroma && (ccol[x - xs] >> 1) == (ccol[0] >> 1) + ((x - xs) & ~1);
        }
    }
};

// What a reader hands its writer for a chunk of one kernel row.
struct Samples {
    uint8_t y[kChunk], u[kChunk], v[kChunk];  // YUV readers
    uint8_t c[4 * kChunk];                    // RGB readers: B, G, R, alpha; whole pixels
    // Set by a writer that takes chroma in place: a YUV reader may then leave
    // u and v unfilled and point at the source's samples instead, pixel i's
    // at up[(i >> shift) x step] and vp[...] (up is nullptr when it did not).
    bool refs = false;
    const uint8_t* up = nullptr;
    const uint8_t* vp = nullptr;
    int32_t shift = 0, step = 1;
};

// The one bilinear step of every kernel, two rows of two samples: along x on
// each row, then along y; a weight of 0 reads no neighbour.
inline int32_t Mix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t wx, int32_t wy) {
    const int32_t top = wx ? Lerp16(a, b, wx) : a;
    if (!wy) return top;
    const int32_t bottom = wx ? Lerp16(c, d, wx) : c;
    return Lerp16(top, bottom, wy);
}

// ---- Readers -----------------------------------------------------------------------

enum class Kind { kYuv, kRgb, kWord };

// YUV by the source's strides and divisors: planar, semi-planar, YUYV and grey
// (chroma 0x80). Luma is interpolated where the sampler weights it; chroma is
// the sample of the picked pixel's row and column.
struct FromYuv {
    static constexpr Kind kKind = Kind::kYuv;
    const KernelArgs& a;
    int64_t s0, s1;
    int32_t hs, vs;
    bool grey;
    explicit FromYuv(const KernelArgs& args)
        : a(args),
          s0(args.ctx->srcDesc.pixelStride[0]),
          s1(args.ctx->srcDesc.pixelStride[1]),
          hs(yuv::Log2Of(args.ctx->srcLayout.hdiv[1])),
          vs(yuv::Log2Of(args.ctx->srcLayout.vdiv[1])),
          grey(args.ctx->srcDesc.formatCode == MPP_FMT_GREY) {}
    template <class Sampler, class Pick>
    void Read(const Sampler& s, const StripPlan& p, int32_t k, int32_t n, int32_t y,
              Samples* out) const {
        const RowSample r = RowOf(s, y);
        const uint8_t* r0 = a.src[0] + int64_t(r.row) * a.srcPitch[0];
        if (!Sampler::kBilinear) {
            for (int32_t i = 0; i < n; ++i) out->y[i] = r0[p.col[k + i] * s0];
        } else {
            // Each row's pair of samples gathered, interpolated along x by the
            // byte rows, then the two rows along y: Mix's arithmetic in lanes.
            const RowKernels& rows = Rows();
            uint8_t sa[kChunk], sb[kChunk], h0[kChunk], h1[kChunk];
            const auto horizontal = [&](const uint8_t* row, uint8_t* h) {
                for (int32_t i = 0; i < n; ++i) {
                    const int64_t c = p.col[k + i] * s0;
                    sa[i] = row[c];
                    sb[i] = row[p.w[k + i] ? c + s0 : c];
                }
                rows.lerpPerColumn(h, sa, sb, p.w + k, n);
            };
            if (!r.weight) {
                horizontal(r0, out->y);
            } else if (p.halves && r.weight == 0x8000 && s0 == 1) {
                // the exact 2:1 reduction of both axes
                rows.halve2x2(out->y, r0 + p.col[k], r0 + a.srcPitch[0] + p.col[k], n);
            } else {
                horizontal(r0, h0);
                horizontal(r0 + a.srcPitch[0], h1);
                rows.lerpRows(out->y, h0, h1, r.weight, n);
            }
        }
        out->up = nullptr;
        if (grey) {
            memset(out->u, 0x80, size_t(n));
            memset(out->v, 0x80, size_t(n));
            return;
        }
        const int64_t crow = int64_t(RowOf(s, Pick::Row(y, a.band->top)).row >> vs);
        const uint8_t* pu = a.src[1] + crow * a.srcPitch[1];
        const uint8_t* pv = a.src[2] + crow * a.srcPitch[2];
        if (out->refs && hs == 1 && s1 == 1 && (p.pairedChroma || p.blockChroma)) {
            // the samples in place: consecutive ones, or every other one for
            // a pair of pixels (formed once for the pair by the colour row)
            const int64_t c = int64_t(p.ccol[k] >> 1);
            out->up = pu + c;
            out->vp = pv + c;
            out->shift = p.pairedChroma ? 0 : 1;
            out->step = p.pairedChroma ? 1 : 2;
            return;
        }
        if (hs == 1 && p.pairedChroma && (s1 == 1 || (s1 == 2 && (pv - pu == 1 || pu - pv == 1)))) {
            // consecutive samples: copied, or split from their pairs
            const int64_t c = int64_t(p.ccol[k] >> 1) * s1;
            if (s1 == 1) {
                memcpy(out->u, pu + c, size_t(n));
                memcpy(out->v, pv + c, size_t(n));
            } else if (pu < pv) {
                Rows().deinterleave(pu + c, out->u, out->v, n);
            } else {
                Rows().deinterleave(pv + c, out->v, out->u, n);
            }
            return;
        }
        if (hs == 1 && p.blockChroma && s1 == 1 && n > 1) {
            // every other sample, each for a pair of pixels: split from the
            // pairs of samples before the last, doubled up
            const RowKernels& rows = Rows();
            const int64_t c = int64_t(p.ccol[k] >> 1);
            const int32_t pairs = (n + 1) / 2, whole = pairs - 1;
            uint8_t even[kChunk / 2 + 1], odd[kChunk / 2 + 1];
            for (int plane = 0; plane < 2; ++plane) {
                const uint8_t* src = (plane ? pv : pu) + c;
                uint8_t* dst = plane ? out->v : out->u;
                rows.deinterleave(src, even, odd, whole);
                even[whole] = src[2 * int64_t(whole)];
                rows.interleave(dst, even, even, n / 2);
                if (n & 1) dst[n - 1] = even[whole];
            }
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const int64_t c = int64_t(p.ccol[k + i] >> hs) * s1;
            out->u[i] = pu[c];
            out->v[i] = pv[c];
        }
    }
};

// The little-endian value of a pixel of Bpp bytes.
template <int Bpp>
inline uint32_t PixelValue(const uint8_t* p) {
    uint32_t v = 0;
    if constexpr (Bpp == 4) {
        memcpy(&v, p, 4);
    } else if constexpr (Bpp == 2) {
        v = Load16(p);
    } else {
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    return v;
}

// RGB pixels of Bpp bytes: each channel's field moved to the top of a byte (no
// replication of its high bits), interpolated per channel on that scale; a
// 32-bit pixel's top byte is its alpha, taken from the upper-left sample.
template <int Bpp, class Layout = SourceLayout>
struct FromRgb {
    static constexpr Kind kKind = Kind::kRgb;
    const KernelArgs& a;
    Channels ch;
    uint32_t mask[3];
    explicit FromRgb(const KernelArgs& args) : a(args), ch(Layout::Of(args.ctx)) {
        for (int i = 0; i < 3; ++i) mask[i] = ch.bits[i] ? (1u << ch.bits[i]) - 1 : 0;
    }
    int32_t Channel(uint32_t v, int i) const {
        return int32_t(((v >> ch.pos[i]) & mask[i]) << (8 - ch.bits[i]));
    }
    template <class Sampler, class Pick>
    void Read(const Sampler& s, const StripPlan& p, int32_t k, int32_t n, int32_t y,
              Samples* out) const {
        const RowSample r = RowOf(s, y);
        const uint8_t* r0 = a.src[0] + int64_t(r.row) * a.srcPitch[0];
        const uint8_t* r1 = r.weight ? r0 + a.srcPitch[0] : r0;
        for (int32_t i = 0; i < n; ++i) {
            const int64_t c = int64_t(p.col[k + i]) * Bpp;
            const int32_t wx = Sampler::kBilinear ? p.w[k + i] : 0;
            const uint32_t v00 = PixelValue<Bpp>(r0 + c);
            uint8_t* o = out->c + 4 * i;
            if (!Sampler::kBilinear || (wx == 0 && r.weight == 0)) {
                o[0] = uint8_t(Channel(v00, 2));
                o[1] = uint8_t(Channel(v00, 1));
                o[2] = uint8_t(Channel(v00, 0));
            } else {
                const int64_t d = wx ? c + Bpp : c;
                const uint32_t v01 = PixelValue<Bpp>(r0 + d);
                const uint32_t v10 = PixelValue<Bpp>(r1 + c), v11 = PixelValue<Bpp>(r1 + d);
                for (int j = 0; j < 3; ++j)
                    o[2 - j] = uint8_t(Mix(Channel(v00, j), Channel(v01, j), Channel(v10, j),
                                           Channel(v11, j), wx, r.weight));
            }
            o[3] = uint8_t(v00 >> 24);
        }
    }
};

// Whole pixels of Bpp bytes from their nearest or 1:1 position.
template <int Bpp>
struct FromWord {
    static constexpr Kind kKind = Kind::kWord;
    static constexpr int kBpp = Bpp;
    const KernelArgs& a;
    explicit FromWord(const KernelArgs& args) : a(args) {}
    template <class Sampler, class Pick>
    void Read(const Sampler& s, const StripPlan& p, int32_t k, int32_t n, int32_t y,
              Samples* out) const {
        static_assert(!Sampler::kBilinear, "whole pixels are never blended");
        const uint8_t* r0 = a.src[0] + int64_t(RowOf(s, y).row) * a.srcPitch[0];
        for (int32_t i = 0; i < n; ++i)
            memcpy(out->c + Bpp * i, r0 + int64_t(p.col[k + i]) * Bpp, Bpp);
    }
};

// ---- Writers -----------------------------------------------------------------------

// The B, G, R bytes of sample i from either kind of reader: YUV through the
// pass's YUV-to-RGB block, RGB as read.
template <Kind K>
inline void BgrOf(const Samples& s, int32_t i, const YuvRgbTables& t, uint8_t* bgr) {
    if constexpr (K == Kind::kYuv) {
        YuvToBgr(t, s.y[i], s.u[i], s.v[i], bgr);
    } else {
        bgr[0] = s.c[4 * i];
        bgr[1] = s.c[4 * i + 1];
        bgr[2] = s.c[4 * i + 2];
    }
}

// Where the alpha byte of a 32-bit pixel comes from.
enum class Alpha { kContext, kSource };

// 32-bit RGB: the channels at the layout's positions (their top bits for
// narrower fields), alpha in the byte they leave free (bit 24 for a fixed
// layout).
template <class Layout, Alpha A = Alpha::kContext>
struct ToRgb32 {
    using LayoutType = Layout;
    static constexpr Alpha kAlpha = A;
    DestinationPlane plane;
    Channels ch;
    int32_t alphaShift;
    uint8_t alpha;
    YuvRgbTables t;
    explicit ToRgb32(const KernelArgs& a)
        : plane(a.band, a.dstPitch, a.dst, a.ctx, 0),
          ch(Layout::Of(a.ctx)),
          alpha(a.ctx->alpha),
          t(YuvRgbTablesOf(a.ctx)) {
        alphaShift = Layout::kFixed ? 24 : 48 - ch.pos[0] - ch.pos[1] - ch.pos[2];
        if (alphaShift < 0 || alphaShift > 24) alphaShift = 24;
        const bool bytes =
            ch.bits[0] == 8 && ch.bits[1] == 8 && ch.bits[2] == 8 && alphaShift == 24;
        order = !bytes                              ? -1
                : ch.pos[0] == 16 && ch.pos[2] == 0 ? 0
                : ch.pos[0] == 0 && ch.pos[2] == 16 ? 1
                                                    : -1;
    }
    int32_t order;  // bytes B, G, R, alpha (0), R, G, B, alpha (1), or neither (-1)
    template <Kind K>
    void Write(int32_t x0, int32_t y, int32_t n, const Samples& s) {
        uint8_t* out = plane.At(x0, y);
        if constexpr (K == Kind::kYuv && A == Alpha::kContext) {
            // Whole chunks through the colour row, straight into a forward row.
            if (order >= 0) {
                const PixelRows& rows = PixelRowsInUse();
                const bool in = s.up != nullptr;
                const uint8_t* u = in ? s.up : s.u;
                const uint8_t* v = in ? s.vp : s.v;
                const int32_t shift = in ? s.shift : 0, step = in ? s.step : 1;
                if (plane.xAdv == 4)
                    return rows.yuvToRgb32(out, s.y, u, v, n, shift, step, t, order == 1, alpha);
                uint8_t words[4 * kChunk];
                rows.yuvToRgb32(words, s.y, u, v, n, shift, step, t, order == 1, alpha);
                for (int32_t i = 0; i < n; ++i, out += plane.xAdv) memcpy(out, words + 4 * i, 4);
                return;
            }
        }
        for (int32_t i = 0; i < n; ++i, out += plane.xAdv) {
            uint8_t bgr[3];
            BgrOf<K>(s, i, t, bgr);
            const uint32_t a8 = A == Alpha::kSource ? s.c[4 * i + 3] : alpha;
            const uint32_t w = uint32_t(bgr[2] >> (8 - ch.bits[0])) << ch.pos[0] |
                               uint32_t(bgr[1] >> (8 - ch.bits[1])) << ch.pos[1] |
                               uint32_t(bgr[0] >> (8 - ch.bits[2])) << ch.pos[2] | a8 << alphaShift;
            memcpy(out, &w, 4);
        }
    }
};

// 24-bit RGB: the channels at the layout's positions of a three-byte value.
template <class Layout>
struct ToRgb24 {
    DestinationPlane plane;
    Channels ch;
    YuvRgbTables t;
    explicit ToRgb24(const KernelArgs& a)
        : plane(a.band, a.dstPitch, a.dst, a.ctx, 0),
          ch(Layout::Of(a.ctx)),
          t(YuvRgbTablesOf(a.ctx)) {}
    template <Kind K>
    void Write(int32_t x0, int32_t y, int32_t n, const Samples& s) {
        uint8_t* out = plane.At(x0, y);
        for (int32_t i = 0; i < n; ++i, out += plane.xAdv) {
            uint8_t bgr[3];
            BgrOf<K>(s, i, t, bgr);
            const uint32_t w = uint32_t(bgr[2]) << ch.pos[0] | uint32_t(bgr[1]) << ch.pos[1] |
                               uint32_t(bgr[0]) << ch.pos[2];
            out[0] = uint8_t(w);
            out[1] = uint8_t(w >> 8);
            out[2] = uint8_t(w >> 16);
        }
    }
};

// Whether a 16-bit writer carries the dropped bits to the next pixel.
enum class Dither { kNone, kByContext, kAlways };

// 16-bit RGB. From YUV each channel is the pass's clamp table at its index
// (sum >> 20, 5-bit channels by index >> 3, others by index >> 2); from RGB the
// channel byte's top bits. With dithering the bits dropped are carried to the
// next pixel in visiting order, starting at half a level below one (3, 1, 3);
// an RGB byte plus its carry is limited to 255 after the carry is taken.
template <class Layout, Dither D = Dither::kNone>
struct To565 {
    using LayoutType = Layout;
    static bool Dithering(const MPP_CONVERT_CONTEXT* c) {
        return D == Dither::kAlways || (D == Dither::kByContext && c->dither);
    }
    DestinationPlane plane;
    Channels ch;
    YuvRgbTables t;
    const uint8_t* lut;
    int32_t drop[3], mask[3], carry[3];
    explicit To565(const KernelArgs& a)
        : plane(a.band, a.dstPitch, a.dst, a.ctx, 0),
          ch(Layout::Of(a.ctx)),
          t(YuvRgbTablesOf(a.ctx)),
          lut(a.ctx->lut) {
        const bool on = D == Dither::kAlways || (D == Dither::kByContext && a.ctx->dither);
        for (int i = 0; i < 3; ++i) {
            drop[i] = ch.bits[i] == 5 ? 3 : 2;
            mask[i] = (1 << drop[i]) - 1;
            carry[i] = on ? mask[i] >> 1 : 0;
            if (!on) mask[i] = 0;
        }
    }
    bool Dithers() const { return mask[0] | mask[1] | mask[2]; }
    template <Kind K>
    uint16_t Pixel(const Samples& s, int32_t i) {
        uint32_t value[3];
        if constexpr (K == Kind::kYuv) {
            const uint32_t yt = t.y[s.y[i]], ut = t.u[s.u[i]], vt = t.v[s.v[i]];
            const uint32_t idx[3] = {(vt + yt) >> 20, (((ut + vt) << 16) + yt) >> 20,
                                     (ut + yt) >> 20};
            for (int j = 0; j < 3; ++j) {
                const uint32_t sum = idx[j] + uint32_t(carry[j]);
                value[j] = lut[sum >> drop[j]];
                carry[j] = int32_t(sum) & mask[j];
            }
        } else {
            const int32_t byte[3] = {s.c[4 * i + 2], s.c[4 * i + 1], s.c[4 * i]};
            for (int j = 0; j < 3; ++j) {
                const int32_t sum = byte[j] + carry[j];
                carry[j] = sum & mask[j];
                value[j] = uint32_t(sum > 255 ? 255 : sum) >> (8 - ch.bits[j]);
            }
        }
        return uint16_t(value[0] << ch.pos[0] | value[1] << ch.pos[1] | value[2] << ch.pos[2]);
    }
    template <Kind K>
    void Write(int32_t x0, int32_t y, int32_t n, const Samples& s) {
        uint8_t* out = plane.At(x0, y);
        if constexpr (K == Kind::kYuv) {
            // Without carries whole chunks go through the 16-bit colour row.
            const bool rgb = ch.pos[0] == 11 && ch.pos[1] == 5 && ch.pos[2] == 0;
            const bool bgr = ch.pos[0] == 0 && ch.pos[1] == 5 && ch.pos[2] == 11;
            if (!Dithers() && (rgb || bgr) && ch.bits[0] == 5 && ch.bits[1] == 6 &&
                ch.bits[2] == 5) {
                const PixelRows& rows = PixelRowsInUse();
                if (plane.xAdv == 2) return rows.yuvTo565(out, s.y, s.u, s.v, n, 0, 1, t, bgr);
                uint8_t words[2 * kChunk];
                rows.yuvTo565(words, s.y, s.u, s.v, n, 0, 1, t, bgr);
                for (int32_t i = 0; i < n; ++i, out += plane.xAdv) memcpy(out, words + 2 * i, 2);
                return;
            }
        }
        for (int32_t i = 0; i < n; ++i, out += plane.xAdv) Store16(out, Pixel<K>(s, i));
    }
    // Two kernel rows visited quad by quad along the pair: top-left,
    // top-right, bottom-left, bottom-right, or down each column first.
    template <Kind K>
    void WritePair(int32_t x0, int32_t y, int32_t n, const Samples& s0, const Samples& s1,
                   bool columnsFirst) {
        for (int32_t k = 0; k < n; k += 2) {
            const int32_t w = k + 1 < n ? 2 : 1;
            for (int32_t j = 0; j < 2 * w; ++j) {
                const int32_t dy = columnsFirst ? j & 1 : j / w;
                const int32_t dx = columnsFirst ? j >> 1 : j % w;
                Store16(plane.At(x0 + k + dx, y + dy), Pixel<K>(dy ? s1 : s0, k + dx));
            }
        }
    }
};

// Planar YUV through the RGB-to-YUV tables: every pixel writes its luma and
// the chroma sample it falls in, so each sample keeps the colour of the last
// pixel of its group in kernel order.
struct ToPlanarYuv {
    KernelArgs a;
    RgbYuvTables t;
    explicit ToPlanarYuv(const KernelArgs& args) : a(args), t(RgbYuvTablesOf(args.ctx)) {
        a.hShift = yuv::Log2Of(args.ctx->dstLayout.hdiv[1]);
        a.vShift = yuv::Log2Of(args.ctx->dstLayout.vdiv[1]);
    }
    template <Kind K>
    void Write(int32_t x0, int32_t y, int32_t n, const Samples& s) {
        static_assert(K == Kind::kRgb);
        uint8_t py[kChunk], pu[kChunk], pv[kChunk];
        for (int32_t i = 0; i < n; ++i) {
            const int32_t b = s.c[4 * i], g = s.c[4 * i + 1], r = s.c[4 * i + 2];
            py[i] = RgbToY(t.t, r, g, b);
            pu[i] = RgbToU(t.t, r, g, b);
            pv[i] = RgbToV(t.t, r, g, b);
        }
        rgb::WriteYuv::Write(a, x0, y, n, rgb::Chunk{nullptr, py, pu, pv});
    }
};

// Which pixel of a YUYV pair lends the pair its U and its V: the last one the
// kernel visits (for both), or the pair's first pixel in the destination (Y0)
// its U and the second (Y1) its V. A pixel whose partner lies outside the band
// lends both.
enum class Donor { kLastVisited, kY0Y1 };

template <Donor D>
struct ToYuyv {
    DestinationPlane plane[3];
    yuyv::Pairs pairs;
    const int32_t* t;
    explicit ToYuyv(const KernelArgs& a)
        : plane{DestinationPlane(a.band, a.dstPitch, a.dst, a.ctx, 0),
                DestinationPlane(a.band, a.dstPitch, a.dst, a.ctx, 1),
                DestinationPlane(a.band, a.dstPitch, a.dst, a.ctx, 2)},
          pairs(a),
          t(reinterpret_cast<const int32_t*>(a.ctx->lut)) {}
    template <Kind K>
    void Write(int32_t x0, int32_t y, int32_t n, const Samples& s) {
        static_assert(K == Kind::kRgb);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x = x0 + i;
            const int32_t b = s.c[4 * i], g = s.c[4 * i + 1], r = s.c[4 * i + 2];
            *plane[0].At(x, y) = RgbToY(t, r, g, b);
            bool u = true, v = true;
            if constexpr (D == Donor::kY0Y1) {
                const yuyv::PairPosition p = pairs.At(x, y);
                u = p.y0 || !p.partnerInBand;
                v = !p.y0 || !p.partnerInBand;
            }
            if (u) *plane[1].At(x, y) = RgbToU(t, r, g, b);
            if (v) *plane[2].At(x, y) = RgbToV(t, r, g, b);
        }
    }
};

// Whole pixels of Bpp bytes.
template <int Bpp>
struct ToWord {
    DestinationPlane plane;
    explicit ToWord(const KernelArgs& a) : plane(a.band, a.dstPitch, a.dst, a.ctx, 0) {}
    template <Kind K>
    void Write(int32_t x0, int32_t y, int32_t n, const Samples& s) {
        static_assert(K == Kind::kWord);
        uint8_t* out = plane.At(x0, y);
        for (int32_t i = 0; i < n; ++i, out += plane.xAdv) memcpy(out, s.c + Bpp * i, Bpp);
    }
};

// ---- Visiting orders ---------------------------------------------------------------

// Row by row, left to right in kernel coordinates.
struct RowOrder {
    static constexpr int32_t kRows = 1;
    static constexpr bool kColumnsFirst = false;
};
// Two rows at a time, 2 x 2 quads along the pair; down each quad's columns first.
struct QuadOrder {
    static constexpr int32_t kRows = 2;
    static constexpr bool kColumnsFirst = false;
};
struct QuadColumnOrder {
    static constexpr int32_t kRows = 2;
    static constexpr bool kColumnsFirst = true;
};

// ---- Whole rows ------------------------------------------------------------------

// Both sides 32-bit with the same 8-bit channels on byte boundaries.
inline bool SameBytes(const MPP_CONVERT_CONTEXT* c) {
    const MPP_PLANE_LAYOUT &s = c->srcLayout, &d = c->dstLayout;
    int32_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        if (s.chanPos[i] != d.chanPos[i] || s.chanBits[i] != 8 || d.chanBits[i] != 8 ||
            (s.chanPos[i] & 7))
            return false;
        sum += s.chanPos[i];
    }
    return c->srcDesc.bitsPerPixel == 32 && c->dstDesc.bitsPerPixel == 32 && sum <= 48;
}

template <class W>
struct Is565Writer : std::false_type {};
template <class L, Dither D>
struct Is565Writer<To565<L, D>> : std::true_type {};
template <class W>
struct IsRgb32Writer : std::false_type {};
template <class L, Alpha A>
struct IsRgb32Writer<ToRgb32<L, A>> : std::true_type {};

// Planar or semi-planar YUV to 32-bit RGB at 1:1 (or nearest at unit steps)
// whose bytes run B, G, R, alpha
// (or R, G, B, alpha) along the destination row: whole rows through the pixel
// row primitive. The chroma sample of kernel column left + k is entry
// (k >> shift) x step from the row's first: one pick per pair of columns is
// a shift of 1 (a step of two samples for unsubsampled chroma); a pixel's own
// sample of 4:2:0 or 4:2:2 chroma is a shift of 1 from the second pixel on when
// the first source column is odd. False when the band needs the general loop.
// The whole rows of YUV pixels along forward destination rows of `bpp`
// bytes a pixel: emit(out, y, u, v, n, shift, step) converts n pixels whose
// chroma lies at (k >> shift) x step. False when the band needs the general
// loop.
template <class Sampler, class Pick, class Emit>
bool YuvRows(const KernelArgs& a, int32_t bpp, const Emit& emit) {
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const Sampler s(a);
    // Nearest positions at unit steps read consecutive source columns.
    if (!Sampler::kOneToOne && (a.xStep != 0x10000 || !s.UnitRun(a.band->left, a.band->right)))
        return false;
    const MPP_FORMAT_DESC& sd = c->srcDesc;
    const bool yuyv = sd.formatCode == MPP_FMT_YUYV && std::is_same_v<Pick, PickOwn>;
    if (!yuyv && (sd.formatCode == MPP_FMT_GREY || sd.planeCount != 3 || sd.pixelStride[0] != 1))
        return false;
    const DestinationPlane plane(a.band, a.dstPitch, a.dst, c, 0);
    if (plane.xAdv != bpp) return false;
    const int32_t hs = yuv::Log2Of(c->srcLayout.hdiv[1]), vs = yuv::Log2Of(c->srcLayout.vdiv[1]);
    const int64_t s1 = sd.pixelStride[1];
    if (hs > 1 || (!yuyv && s1 > 2)) return false;
    const MIntRect& b = *a.band;
    const int32_t first = s.Col(b.left), n = b.right - b.left;
    constexpr bool kPairs = std::is_same_v<Pick, PickBlockFirst>;
    if (yuyv) {
        // YUYV words split into lumas, U and V a chunk at a time; a first
        // column that is a pair's second pixel goes alone.
        const RowKernels& split = Rows();
        uint8_t ys[kChunk], uv[kChunk + 1], us[kChunk / 2 + 1], vs[kChunk / 2 + 1];
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const uint8_t* row = a.src[0] + int64_t(s.Row(y)) * a.srcPitch[0];
            uint8_t* out = plane.Row(y);
            int32_t k = 0;
            if (first & 1) {
                const uint8_t* w = row + 2 * int64_t(first - 1);
                emit(out, w + 2, w + 1, w + 3, 1, 0, 1);
                k = 1;
            }
            for (; k < n; k += kChunk) {
                const int32_t m = n - k < kChunk ? n - k : kChunk;
                const uint8_t* w = row + 2 * int64_t(first + k);
                split.deinterleave(w, ys, uv, m);
                if (m & 1) uv[m] = w[2 * int64_t(m) + 1];  // the V of a pair the band cuts
                const int32_t pairs = (m + 1) / 2;
                split.deinterleave(uv, us, vs, pairs);
                emit(out + int64_t(bpp) * k, ys, us, vs, m, 1, 1);
            }
        }
        return true;
    }
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const uint8_t* py = a.src[0] + int64_t(s.Row(y)) * a.srcPitch[0] + first;
        const int64_t crow = int64_t(s.Row(Pick::Row(y, b.top))) >> vs;
        const uint8_t* pu = a.src[1] + crow * a.srcPitch[1];
        const uint8_t* pv = a.src[2] + crow * a.srcPitch[2];
        uint8_t* out = plane.Row(y);
        if (kPairs || hs == 0 || !(first & 1)) {
            const int64_t c0 = int64_t(first >> hs) * s1;
            const int32_t shift = kPairs ? 1 : hs;
            const int32_t step = int32_t(kPairs && hs == 0 ? 2 * s1 : s1);
            emit(out, py, pu + c0, pv + c0, n, shift, step);
        } else {
            const int64_t c0 = int64_t(first >> 1) * s1;
            emit(out, py, pu + c0, pv + c0, 1, 0, 1);
            emit(out + bpp, py + 1, pu + c0 + s1, pv + c0 + s1, n - 1, 1, int32_t(s1));
        }
    }
    return true;
}

// YUYV to 32-bit RGB along forward destination rows by the YUYV colour row,
// which reads each source row once: the band's rows in one call at 1:1, where
// source and destination rows step evenly, else a row at a time. A first
// column that is a pair's second pixel goes alone. False when the band needs
// another path.
template <class Sampler>
bool YuyvRgb32Rows(const KernelArgs& a, const YuvRgbTables& t, bool rgbOrder, uint8_t alpha) {
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const Sampler s(a);
    if (!Sampler::kOneToOne && (a.xStep != 0x10000 || !s.UnitRun(a.band->left, a.band->right)))
        return false;
    const DestinationPlane plane(a.band, a.dstPitch, a.dst, c, 0);
    if (plane.xAdv != 4) return false;
    const MIntRect& b = *a.band;
    const int32_t first = s.Col(b.left), n = b.right - b.left;
    const int32_t lone = first & 1;  // pixels before the first whole pair
    const PixelRows& rows = PixelRowsInUse();
    const auto rowOf = [&](int32_t y) {
        return a.src[0] + int64_t(s.Row(y)) * a.srcPitch[0] + 2 * int64_t(first);
    };
    if (lone)
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const uint8_t* w = rowOf(y) - 2;
            rows.yuvToRgb32(plane.Row(y), w + 2, w + 1, w + 3, 1, 0, 1, t, rgbOrder, alpha);
        }
    const int32_t h = b.bottom - b.top;
    if (Sampler::kOneToOne && h > 1) {
        const int64_t dstStep = plane.Row(b.top + 1) - plane.Row(b.top);
        rows.yuyvToRgb32(plane.Row(b.top) + 4 * lone, dstStep, rowOf(b.top) + 2 * lone,
                         a.srcPitch[0], n - lone, h, t, rgbOrder, alpha);
    } else {
        for (int32_t y = b.top; y < b.bottom; ++y)
            rows.yuyvToRgb32(plane.Row(y) + 4 * lone, 0, rowOf(y) + 2 * lone, 0, n - lone, 1, t,
                             rgbOrder, alpha);
    }
    return true;
}

// Planar, semi-planar or YUYV YUV to 32-bit RGB whose bytes run B, G, R,
// alpha (or R, G, B, alpha), by the four-byte colour row.
template <class Sampler, class Pick, class Layout>
bool YuvRgb32Rows(const KernelArgs& a) {
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const Channels ch = Layout::Of(c);
    bool rgbOrder;
    if (ch.pos[0] == 16 && ch.pos[1] == 8 && ch.pos[2] == 0)
        rgbOrder = false;
    else if (ch.pos[0] == 0 && ch.pos[1] == 8 && ch.pos[2] == 16)
        rgbOrder = true;
    else
        return false;
    if (!Layout::kFixed && (ch.bits[0] != 8 || ch.bits[1] != 8 || ch.bits[2] != 8)) return false;
    const YuvRgbTables t = YuvRgbTablesOf(c);
    const PixelRows& rows = PixelRowsInUse();
    const uint8_t alpha = c->alpha;
    if constexpr (std::is_same_v<Pick, PickOwn>)
        if (c->srcDesc.formatCode == MPP_FMT_YUYV)
            return YuyvRgb32Rows<Sampler>(a, t, rgbOrder, alpha);
    return YuvRows<Sampler, Pick>(
        a, 4,
        [&](uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
            int32_t shift,
            int32_t step) { rows.yuvToRgb32(out, y, u, v, n, shift, step, t, rgbOrder, alpha); });
}

// The same to 16-bit RGB of 5, 6 and 5 bits without dithering.
template <class Sampler, class Pick, class Layout>
bool Yuv565Rows(const KernelArgs& a) {
    const Channels ch = Layout::Of(a.ctx);
    const bool rgb = ch.pos[0] == 11 && ch.pos[1] == 5 && ch.pos[2] == 0;
    const bool bgr = ch.pos[0] == 0 && ch.pos[1] == 5 && ch.pos[2] == 11;
    if ((!rgb && !bgr) || ch.bits[0] != 5 || ch.bits[1] != 6 || ch.bits[2] != 5) return false;
    const YuvRgbTables t = YuvRgbTablesOf(a.ctx);
    const PixelRows& rows = PixelRowsInUse();
    return YuvRows<Sampler, Pick>(
        a, 2,
        [&](uint8_t* out, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
            int32_t shift, int32_t step) { rows.yuvTo565(out, y, u, v, n, shift, step, t, bgr); });
}

// The exact 2:1 reduction of planar 4:2:0 or 4:2:2 YUV to 32-bit RGB whose
// bytes run B, G, R, alpha (or R, G, B, alpha) along forward rows: each row's
// lumas halved at once, then the colour row straight from the chroma planes,
// consecutive samples or (one sample for a pair of pixels) every other one,
// each formed once for its pair. The general loop's bytes: its halving row
// and its picks. False when the band needs the general loop.
template <class Pick, class Layout>
bool YuvHalvesRgb32Rows(const KernelArgs& a, const BilNearSampler& s) {
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const MIntRect& b = *a.band;
    const MPP_FORMAT_DESC& sd = c->srcDesc;
    if (sd.formatCode == MPP_FMT_GREY || sd.planeCount != 3 || sd.pixelStride[0] != 1 ||
        sd.pixelStride[1] != 1 || yuv::Log2Of(c->srcLayout.hdiv[1]) != 1)
        return false;
    const int32_t n = b.right - b.left;
    if (n > kWide || !yuv::HalvesWholeRows(s, b)) return false;
    const ToRgb32<Layout> w(a);
    if (w.order < 0 || w.plane.xAdv != 4) return false;
    StripPlan p;
    p.Make<BilNearSampler, Pick>(s, b.left, b.right, b.left);
    if (!p.halves || !(p.pairedChroma || p.blockChroma)) return false;
    const int32_t vs = yuv::Log2Of(c->srcLayout.vdiv[1]);
    const int32_t shift = p.pairedChroma ? 0 : 1, step = p.pairedChroma ? 1 : 2;
    const int64_t cc = int64_t(p.ccol[0] >> 1);
    const int64_t sp = a.srcPitch[0];
    const RowKernels& rows = Rows();
    const PixelRows& px = PixelRowsInUse();
    uint8_t luma[kWide];
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const uint8_t* r0 = a.src[0] + int64_t(s.RowAt(y).row) * sp + p.col[0];
        uint8_t* out = w.plane.At(b.left, y);
        if (n <= yuv::kNarrow && y + yuv::kAhead < b.bottom) {
            yuv::PrefetchAhead(r0, 2 * sp, out, w.plane.yAdv);
            __builtin_prefetch(r0 + sp + 2 * yuv::kAhead * sp);
        }
        rows.halve2x2(luma, r0, r0 + sp, n);
        const int64_t crow = int64_t(s.RowAt(Pick::Row(y, b.top)).row >> vs);
        px.yuvToRgb32(out, luma, a.src[1] + crow * a.srcPitch[1] + cc,
                      a.src[2] + crow * a.srcPitch[2] + cc, n, shift, step, w.t, w.order == 1,
                      w.alpha);
    }
    return true;
}

// Bilinear 32-bit RGB between sides of one layout: all four bytes of each
// pixel interpolated as bytes (the channels' own arithmetic), but the free
// byte, which the upper-left sample gives. A destination row at a time across
// strips, each source row interpolated along x once (its free bytes its own
// left samples') and kept for the next destination row; the exact 2:1
// reduction by the halving row.
template <class Sampler>
void RunRgb32Bilinear(const KernelArgs& a, const Sampler& s) {
    constexpr int32_t kStrip = 2048;
    const MIntRect& b = *a.band;
    const PixelRows& px = PixelRowsInUse();
    const RowKernels& rows = Rows();
    const DestinationPlane plane(a.band, a.dstPitch, a.dst, a.ctx, 0);
    const int64_t readable = int64_t(a.ctx->srcClip.right) * 4;
    const int32_t alphaByte = (48 - a.ctx->srcLayout.chanPos[0] - a.ctx->srcLayout.chanPos[1] -
                               a.ctx->srcLayout.chanPos[2]) /
                              8;
    int32_t off[kStrip];
    uint16_t w[kStrip];
    uint8_t h0[4 * kStrip], h1[4 * kStrip], hk[4 * kStrip], out[4 * kStrip];
    const bool halves = yuv::HalvesWholeRows(s, b);
    // Enlarging rows reuse each pair of interpolated source rows: the lower
    // one is given the upper one's free bytes once, in a copy, which the
    // vertical step then leaves as they are; reducing rows, whose pairs seldom
    // serve two destination rows, take them back after the step.
    const bool reuse = a.yStep < 0x10000;
    for (int32_t x0 = b.left; x0 < b.right; x0 += kStrip) {
        const int32_t m = b.right - x0 < kStrip ? b.right - x0 : kStrip;
        for (int32_t i = 0; i < m; ++i) {
            const ColumnSample c = s.ColAt(x0 + i);
            off[i] = 4 * c.col;
            w[i] = uint16_t(c.weight);
        }
        const auto horizontal = [&](uint8_t* h, const uint8_t* row) {
            px.lerpPixels(h, row, off, w, m, 4, readable, alphaByte);
        };
        // The row stored by strides where it was not written in place.
        const auto put = [&](int32_t y, const uint8_t* row, bool direct) {
            if (direct) return;
            uint8_t* o = plane.At(x0, y);
            for (int32_t i = 0; i < m; ++i, o += plane.xAdv) memcpy(o, row + 4 * i, 4);
        };
        // Enlarging: the lower row with the upper row's free bytes (hk, made
        // for the pair from source row `keyed`).
        int32_t have0 = -1, have1 = -1, keyed = -1;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const RowSample r = s.RowAt(y);
            const uint8_t* upper = a.src[0] + int64_t(r.row) * a.srcPitch[0];
            uint8_t* direct = plane.xAdv == 4 ? plane.At(x0, y) : nullptr;
            uint8_t* dst = direct ? direct : out;
            if (halves) {
                // the free byte of pixel i from source pixel 2 i of the upper row
                px.halvePixels(dst, upper + off[0], upper + off[0] + a.srcPitch[0], m, 4);
                px.copyByteOf4(dst, upper + off[0], m, alphaByte, 2);
                put(y, dst, direct);
                continue;
            }
            if (have0 != r.row) {
                if (have1 == r.row)
                    memcpy(h0, h1, size_t(4 * m));
                else
                    horizontal(h0, upper);
                have0 = r.row;
            }
            if (!r.weight) {
                memcpy(dst, h0, size_t(4 * m));
            } else {
                if (have1 != r.row + 1) {
                    horizontal(h1, upper + a.srcPitch[0]);
                    have1 = r.row + 1;
                }
                if (reuse) {
                    if (keyed != r.row) {
                        memcpy(hk, h1, size_t(4 * m));
                        px.copyByteOf4(hk, h0, m, alphaByte, 1);
                        keyed = r.row;
                    }
                    rows.lerpRows(dst, h0, hk, r.weight, 4 * m);
                } else {
                    rows.lerpRows(dst, h0, h1, r.weight, 4 * m);
                    px.copyByteOf4(dst, h0, m, alphaByte, 1);
                }
            }
            put(y, dst, direct);
        }
    }
}

// 1:1 rows of B, G, R bytes to RGB565 by truncation, along forward rows.
inline bool Bgr24To565Rows(const KernelArgs& a) {
    const DestinationPlane plane(a.band, a.dstPitch, a.dst, a.ctx, 0);
    if (plane.xAdv != 2) return false;
    const MIntRect& b = *a.band;
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const int32_t dx = c->srcOrgX - c->dstOrgX, dy = c->srcOrgY - c->dstOrgY;
    const PixelRows& rows = PixelRowsInUse();
    for (int32_t y = b.top; y < b.bottom; ++y)
        rows.bgr24To565(plane.Row(y),
                        a.src[0] + int64_t(y + dy) * a.srcPitch[0] + 3 * int64_t(b.left + dx),
                        b.right - b.left);
    return true;
}

// 1:1 unturned rows of 32-bit RGB (bytes B, G, R, x) to YUYV, in whole pairs:
// the lumas of both pixels, U of the first (of the second with `second`) and V
// of the second.
inline bool Bgr32ToYuyvRows(const KernelArgs& a, bool second = false) {
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const MIntRect& b = *a.band;
    const MPP_PLANE_LAYOUT& sl = c->srcLayout;
    if (sl.chanPos[0] != 16 || sl.chanPos[1] != 8 || sl.chanPos[2] != 0) return false;
    if (c->dstDesc.formatCode != MPP_FMT_YUYV || ((b.left | b.right) & 1)) return false;
    const DestinationPlane plane(a.band, a.dstPitch, a.dst, c, 0);
    if (plane.xAdv != 2 || a.dst[1] != a.dst[0] + 1 || a.dst[2] != a.dst[0] + 3) return false;
    const int32_t dx = c->srcOrgX - c->dstOrgX, dy = c->srcOrgY - c->dstOrgY;
    const RgbYuvTables t = RgbYuvTablesOf(c);
    const PixelRows& rows = PixelRowsInUse();
    for (int32_t y = b.top; y < b.bottom; ++y)
        rows.bgr32ToYuyv(plane.Row(y),
                         a.src[0] + int64_t(y + dy) * a.srcPitch[0] + 4 * int64_t(b.left + dx),
                         (b.right - b.left) / 2, t, second);
    return true;
}

// ---- The kernel template -----------------------------------------------------------

template <class Reader, class Sampler, class Pick, class Writer, class Order = RowOrder>
struct PixelKernel {
    static void Run(const KernelArgs& a) {
        const MIntRect& b = *a.band;
        if (b.left >= b.right || b.top >= b.bottom) return;
        if constexpr (std::is_same_v<Reader, FromYuv> &&
                      (std::is_same_v<Sampler, OneToOneSampler> ||
                       std::is_same_v<Sampler, NearestSampler>)&&IsRgb32Writer<Writer>::value &&
                      Order::kRows == 1 &&
                      (std::is_same_v<Pick, PickOwn> || std::is_same_v<Pick, PickBlockFirst>)) {
            if constexpr (Writer::kAlpha == Alpha::kContext)
                if (YuvRgb32Rows<Sampler, Pick, typename Writer::LayoutType>(a)) return;
        }
        if constexpr (std::is_same_v<Reader, FromYuv> &&
                      (std::is_same_v<Sampler, OneToOneSampler> ||
                       std::is_same_v<Sampler, NearestSampler>)&&Is565Writer<Writer>::value &&
                      Order::kRows == 1 &&
                      (std::is_same_v<Pick, PickOwn> || std::is_same_v<Pick, PickBlockFirst>)) {
            if (!Writer::Dithering(a.ctx))
                if (Yuv565Rows<Sampler, Pick, typename Writer::LayoutType>(a)) return;
        }
        if constexpr (Reader::kKind == Kind::kWord) {
            // 1:1 whole words along rows, reversed under a mirror: the generic
            // converter's copy rows give these bytes.
            if (a.ctx->oneToOne &&
                GenericCopyPath(a.band, a.dstPitch, a.srcPitch, a.dst, a.src, a.ctx))
                return;
        }
        if constexpr (std::is_same_v<Reader, FromRgb<3, BgrOrder>> &&
                      std::is_same_v<Sampler, OneToOneSampler> &&
                      std::is_same_v<Writer, To565<Rgb565>>) {
            if (Bgr24To565Rows(a)) return;
        }
        if constexpr (std::is_same_v<Reader, FromRgb<4>> &&
                      std::is_same_v<Sampler, OneToOneSampler> &&
                      std::is_same_v<Writer, ToYuyv<Donor::kY0Y1>>) {
            if (Bgr32ToYuyvRows(a)) return;
        }
        const Sampler s(a);
        if constexpr (std::is_same_v<Reader, FromYuv> && std::is_same_v<Sampler, BilNearSampler> &&
                      IsRgb32Writer<Writer>::value && Order::kRows == 1) {
            if constexpr (Writer::kAlpha == Alpha::kContext)
                if (YuvHalvesRgb32Rows<Pick, typename Writer::LayoutType>(a, s)) return;
        }
        if constexpr (std::is_same_v<Reader, FromRgb<4>> &&
                      std::is_same_v<Sampler, BilinearSampler> &&
                      std::is_same_v<Writer, ToRgb32<DestinationLayout, Alpha::kSource>>) {
            if (SameBytes(a.ctx)) return RunRgb32Bilinear(a, s);
        }
        const Reader reader(a);
        Writer writer(a);
        RunRows(a, s, reader, writer);
    }

    // Rows outer, so that dithering visits the band in its order; the columns
    // of a band up to kWide wide are planned once.
    static void RunRows(const KernelArgs& a, const Sampler& s, const Reader& reader,
                        Writer& writer) {
        const MIntRect& b = *a.band;
        constexpr Kind K = Reader::kKind;
        StripPlan plan;
        Samples s0, s1;
        if constexpr (IsRgb32Writer<Writer>::value && K == Kind::kYuv)
            if constexpr (Writer::kAlpha == Alpha::kContext) s0.refs = writer.order >= 0;
        const bool oneStrip = b.right - b.left <= kWide;
        if (oneStrip) plan.Make<Sampler, Pick>(s, b.left, b.right, b.left);
        for (int32_t y = b.top; y < b.bottom; y += Order::kRows) {
            const bool pair = Order::kRows == 2 && y + 1 < b.bottom;
            for (int32_t xs = b.left; xs < b.right; xs += kWide) {
                const int32_t xe = b.right - xs < kWide ? b.right : xs + kWide;
                if (!oneStrip) plan.Make<Sampler, Pick>(s, xs, xe, b.left);
                for (int32_t c0 = xs; c0 < xe; c0 += kChunk) {
                    const int32_t n = xe - c0 < kChunk ? xe - c0 : kChunk;
                    reader.template Read<Sampler, Pick>(s, plan, c0 - xs, n, y, &s0);
                    if constexpr (Order::kRows == 2) {
                        if (pair) {
                            reader.template Read<Sampler, Pick>(s, plan, c0 - xs, n, y + 1, &s1);
                            writer.template WritePair<K>(c0, y, n, s0, s1, Order::kColumnsFirst);
                            continue;
                        }
                    }
                    writer.template Write<K>(c0, y, n, s0);
                }
            }
        }
    }
};

using yuyv::NoKernel;

// Runs Impl with the divisor tables of the context rather than the caller's:
// members whose subsampling their format fixes never read past their planes
// by tables that do not describe them.
template <class Impl>
struct ContextDivisors {
    static void Run(const KernelArgs& args) {
        KernelArgs a = args;
        a.srcHdiv = a.srcVdiv = a.dstHdiv = a.dstVdiv = nullptr;
        Impl::Run(a);
    }
};

}  // namespace lupex::convert::px
