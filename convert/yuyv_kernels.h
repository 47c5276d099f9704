// The to-YUYV kernel family, generated from one template: a kernel is a reader
// (planar YUV or YUYV by their strides, grey, 24-bit RGB through the tables), a
// sampler (1:1, nearest, or nearest whose edge test is made once per pair of
// columns), a chroma pick (which pixel lends each destination pair its U and
// its V) and the pair layout it serves. Luma is always the sample under each
// pixel; chroma is never blended. Every pixel lands where the pass's strides
// and pitches put it, so a kernel writes inside its band only, whatever the
// band's edges.
#pragma once

#include "convert/kernel_support.h"
#include "convert/pixel_rows.h"
#include "convert/yuv_kernels.h"

#include <algorithm>
#include <type_traits>

namespace lupex::convert::yuyv {

using yuv::OneToOneSampler;
using yuv::ZonedNearestSampler;

// Nearest sampling whose edge-zone test is made on the first kernel column of
// each pair of columns (counted from the band's left edge) and applies to both:
// both take the clip's edge column, or both their own positions.
struct PairZonedSampler {
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = false;
    ZonedNearestSampler s;
    int32_t left;
    PairZonedSampler(const KernelArgs& a) : s(a), left(a.band->left) {}
    int32_t Col(int32_t x) const {
        const MPP_CONVERT_CONTEXT* c = s.ctx;
        const int32_t first = left + ((x - left) & ~1);
        if (first < c->safeLeft) return c->srcClip.left;
        if (first >= c->safeRight - 1) return c->srcClip.right - 1;
        return platform::WrapToInt32(int64_t(x - c->dstOrgX) * s.xs +
                                     int64_t(c->srcOrgX) * 65536) >>
               16;
    }
    int32_t Row(int32_t y) const { return s.Row(y); }
};

// ---- Readers ---------------------------------------------------------------------

// Planar YUV and YUYV alike: luma at column x stride 0, chroma at
// (x >> h) x stride 1 of row y >> v.
struct FromYuv {
    static constexpr bool kGrey = false;
    const KernelArgs& a;
    int32_t hs, vs;
    int64_t s0, s1;
    explicit FromYuv(const KernelArgs& args)
        : a(args),
          hs(yuv::Log2Of(args.ctx->srcLayout.hdiv[1])),
          vs(yuv::Log2Of(args.ctx->srcLayout.vdiv[1])),
          s0(args.ctx->srcDesc.pixelStride[0]),
          s1(args.ctx->srcDesc.pixelStride[1]) {}
    uint8_t Luma(int32_t sx, int32_t sy) const {
        return a.src[0][int64_t(sy) * a.srcPitch[0] + sx * s0];
    }
    // Chroma of a column and a row already reduced by the divisors.
    void ChromaAt(int32_t cx, int32_t cy, uint8_t* u, uint8_t* v) const {
        *u = a.src[1][int64_t(cy) * a.srcPitch[1] + cx * s1];
        *v = a.src[2][int64_t(cy) * a.srcPitch[2] + cx * s1];
    }
    void Chroma(int32_t sx, int32_t sy, uint8_t* u, uint8_t* v) const {
        ChromaAt(sx >> hs, sy >> vs, u, v);
    }
};
using FromPlanar = FromYuv;
using FromYuyv = FromYuv;

struct FromGrey {
    static constexpr bool kGrey = true;
    const KernelArgs& a;
    int32_t hs = 0, vs = 0;
    explicit FromGrey(const KernelArgs& args) : a(args) {}
    uint8_t Luma(int32_t sx, int32_t sy) const {
        return a.src[0][int64_t(sy) * a.srcPitch[0] + sx];
    }
    void ChromaAt(int32_t, int32_t, uint8_t* u, uint8_t* v) const { *u = *v = 0x80; }
    void Chroma(int32_t, int32_t, uint8_t* u, uint8_t* v) const { *u = *v = 0x80; }
};

// Bytes B, G, R through the RGB-to-YUV tables.
struct FromBgr24 {
    static constexpr bool kGrey = false;
    const KernelArgs& a;
    const int32_t* t;
    int32_t hs = 0, vs = 0;  // every pixel has its own chroma
    explicit FromBgr24(const KernelArgs& args)
        : a(args), t(reinterpret_cast<const int32_t*>(args.ctx->lut)) {}
    const uint8_t* Pixel(int32_t sx, int32_t sy) const {
        return a.src[0] + int64_t(sy) * a.srcPitch[0] + 3 * int64_t(sx);
    }
    uint8_t Luma(int32_t sx, int32_t sy) const {
        const uint8_t* p = Pixel(sx, sy);
        return RgbToY(t, p[2], p[1], p[0]);
    }
    void Chroma(int32_t sx, int32_t sy, uint8_t* u, uint8_t* v) const {
        const uint8_t* p = Pixel(sx, sy);
        *u = RgbToU(t, p[2], p[1], p[0]);
        *v = RgbToV(t, p[2], p[1], p[0]);
    }
    void ChromaAt(int32_t cx, int32_t cy, uint8_t* u, uint8_t* v) const { Chroma(cx, cy, u, v); }
};

// ---- Destination pairs ---------------------------------------------------------------

// Where a kernel pixel sits in its destination pair. Pairs run along kernel x,
// or along kernel y when the pass swaps; Y0 is the pair's left pixel in
// destination memory order.
struct PairPosition {
    bool y0;             // the pixel is its pair's Y0
    bool partnerInBand;  // the pair's other pixel is in the band
};

class Pairs {
  public:
    explicit Pairs(const KernelArgs& a) : b_(*a.band) {
        const MPP_CONVERT_CONTEXT* c = a.ctx;
        swap_ = c->swapXY != 0;
        mirror_ = c->mirror != 0;
        sum_ = 2 * c->param.dstOrgX + c->dstInfo.width - 1;
    }
    PairPosition At(int32_t x, int32_t y) const {
        const int32_t v = swap_ ? y : x;
        const int32_t lo = swap_ ? b_.top : b_.left, hi = swap_ ? b_.bottom : b_.right;
        const int32_t column = mirror_ ? sum_ - v : v;
        const bool y0 = (column & 1) == 0;
        // The partner is one destination column right of Y0, left of Y1.
        const int32_t partner = v + ((y0 != mirror_) ? 1 : -1);
        return {y0, partner >= lo && partner < hi};
    }
    // The kernel coordinate along the pair axis of the pair's Y0 and Y1.
    int32_t Y0Of(int32_t v, bool y0) const { return y0 ? v : v + (mirror_ ? 1 : -1); }
    int32_t Y1Of(int32_t v, bool y0) const { return y0 ? v + (mirror_ ? -1 : 1) : v; }
    bool swapped() const { return swap_; }
    bool mirrored() const { return mirror_; }

  private:
    MIntRect b_;
    bool swap_, mirror_;
    int32_t sum_;
};

// ---- Chroma picks ----------------------------------------------------------------------

// A pick tells, for one kernel pixel, whether it writes its pair's U and V and
// from which source point (a column and a row already reduced to chroma
// coordinates).
struct ChromaWrite {
    bool u, v;
    int32_t ux, uy, vx, vy;
};

// Everything a pick may ask: the sampler's source points, the reader's chroma
// shifts and the pair the pixel sits in.
template <class Sampler, class Reader>
struct PickContext {
    const Sampler& s;
    const Reader& r;
    const Pairs& pairs;
    const MIntRect& b;
    int32_t Cx(int32_t x) const { return s.Col(x) >> r.hs; }
    int32_t Cy(int32_t y) const { return s.Row(y) >> r.vs; }
};

// One-pixel kernels: every pixel writes both, so the last one visited stays.
struct PickLastVisited {
    template <class C>
    static ChromaWrite At(const C& c, int32_t x, int32_t y, PairPosition) {
        return {true, true, c.Cx(x), c.Cy(y), c.Cx(x), c.Cy(y)};
    }
};

// Two-by-two kernels: U from Y0, V from Y1, each from its own row.
struct PickLeftRight {
    template <class C>
    static ChromaWrite At(const C& c, int32_t x, int32_t y, PairPosition p) {
        const bool u = p.y0 || !p.partnerInBand, v = !p.y0 || !p.partnerInBand;
        return {u, v, c.Cx(x), c.Cy(y), c.Cx(x), c.Cy(y)};
    }
};

// Both from Y0, its own row.
struct PickLeft {
    template <class C>
    static ChromaWrite At(const C& c, int32_t x, int32_t y, PairPosition p) {
        const bool w = p.y0 || !p.partnerInBand;
        return {w, w, c.Cx(x), c.Cy(y), c.Cx(x), c.Cy(y)};
    }
};

// Rows in pairs from the band's top: the first row of a pair takes Y0's
// column, the second Y1's, both from the chroma row of the pair's first row.
struct PickRowPairColumns {
    template <class C>
    static ChromaWrite At(const C& c, int32_t x, int32_t y, PairPosition p) {
        const int32_t first = c.b.top + ((y - c.b.top) & ~1);
        const bool donor = (y == first) ? p.y0 : !p.y0;
        const bool w = donor || !p.partnerInBand;
        return {w, w, c.Cx(x), c.Cy(first), c.Cx(x), c.Cy(first)};
    }
};

// Blocks of 2 x 2 kernel pixels from the band's corner take the chroma of the
// block's first column (halved, whatever the source's divisor) and first row.
struct PickBlockCorner {
    template <class C>
    static ChromaWrite At(const C& c, int32_t x, int32_t y, PairPosition) {
        const int32_t fx = c.b.left + ((x - c.b.left) & ~1), fy = c.b.top + ((y - c.b.top) & ~1);
        const int32_t cx = c.s.Col(fx) >> 1, cy = c.Cy(fy);
        return {true, true, cx, cy, cx, cy};
    }
};

// YUYV quarter turns: on the first column of each source pair Y0 lends U and
// Y1 lends V, on the second the other way round, each from its own row, so all
// four chroma samples of a source block reach the output.
struct PickAlternating {
    template <class C>
    static ChromaWrite At(const C& c, int32_t x, int32_t y, PairPosition p) {
        const bool firstColumn = (c.s.Col(x) & 1) == 0;
        const bool u = (p.y0 == firstColumn) || !p.partnerInBand,
                   v = (p.y0 != firstColumn) || !p.partnerInBand;
        return {u, v, c.Cx(x), c.Cy(y), c.Cx(x), c.Cy(y)};
    }
};

// Pair layouts by the orientation each member serves (Y0 = pixel c or c + 1 of
// a row, or row r or r + 1 of a column); the pass's orientation decides where
// the pixels go.
struct PairR0 {};
struct PairMLR {};
struct PairSXY {};
struct PairR90 {};
struct AnyLayout {};

// ---- The kernel template ----------------------------------------------------------------

// Unturned, unmirrored 1:1 bands from planar YUV whose pairs are whole and
// whose chroma samples follow pair by pair: rows of pairs packed at once. The
// pick decides which column lends each pair its U and V (0 the pair's Y0, 1
// its Y1) and whether both rows of a row pair read the first row's chroma.
template <class Pick>
struct PackedRows {
    static constexpr bool kServed = false;
};
template <>
struct PackedRows<PickLastVisited> {
    static constexpr bool kServed = true, kRowPairs = false;
    static constexpr int32_t kU[2] = {1, 1}, kV[2] = {1, 1};
};
template <>
struct PackedRows<PickLeftRight> {
    static constexpr bool kServed = true, kRowPairs = false;
    static constexpr int32_t kU[2] = {0, 0}, kV[2] = {1, 1};
};
template <>
struct PackedRows<PickLeft> {
    static constexpr bool kServed = true, kRowPairs = false;
    static constexpr int32_t kU[2] = {0, 0}, kV[2] = {0, 0};
};
template <>
struct PackedRows<PickRowPairColumns> {
    static constexpr bool kServed = true, kRowPairs = true;
    static constexpr int32_t kU[2] = {0, 1}, kV[2] = {0, 1};  // first, second row of a pair
};

template <class Pick>
bool PackPlanarRows(const KernelArgs& a, const FromYuv& r) {
    using P = PackedRows<Pick>;
    const MIntRect& b = *a.band;
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const int32_t dx = c->srcOrgX - c->dstOrgX, dy = c->srcOrgY - c->dstOrgY;
    if (c->swapXY || c->mirror || r.s0 != 1 || r.s1 != 1 || c->dstDesc.pixelStride[0] != 2 ||
        (b.left & 1) || ((b.right - b.left) & 1) || r.hs > 1 || (r.hs == 1 && ((b.left + dx) & 1)))
        return false;
    const int32_t pairs = (b.right - b.left) / 2;
    const int32_t step = r.hs ? 1 : 2;
    const PixelRows& rows = PixelRowsInUse();
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const int32_t second = P::kRowPairs ? ((y - b.top) & 1) : 0;
        const int64_t cy = int64_t((P::kRowPairs ? y - second : y) + dy) >> r.vs;
        const int64_t sx = b.left + dx;
        const uint8_t* yr = a.src[0] + int64_t(y + dy) * a.srcPitch[0] + sx;
        const uint8_t* ur = a.src[1] + cy * a.srcPitch[1] + ((sx + P::kU[second]) >> r.hs);
        const uint8_t* vr = a.src[2] + cy * a.srcPitch[2] + ((sx + P::kV[second]) >> r.hs);
        rows.packYuyv(a.dst[0] + int64_t(y - b.top) * a.dstPitch[0], yr, ur, vr, pairs, step);
    }
    return true;
}

// Quarter turns at 1:1 from planar YUV, with picks whose chroma row follows
// from a pixel's kernel row and whose chroma column from its kernel column:
// destination rows (kernel columns) packed from tiles of the source, the lumas
// and the chroma samples transposed a block at a time.
template <class Pick>
struct TurnedRows {
    static constexpr bool kServed = false;
};
template <>
struct TurnedRows<PickLastVisited> {
    static constexpr bool kServed = true;
};
template <>
struct TurnedRows<PickLeftRight> {
    static constexpr bool kServed = true;
};
template <>
struct TurnedRows<PickBlockCorner> {
    static constexpr bool kServed = true;
};

// The source point of a pair's U and V as the per-pixel loop leaves them: the
// later of its two pixels (in kernel order) that writes each.
template <class Pick, class C>
bool PairChroma(const C& pc, int32_t x, int32_t ya, ChromaWrite* out) {
    const ChromaWrite wa = Pick::At(pc, x, ya, pc.pairs.At(x, ya));
    const ChromaWrite wb = Pick::At(pc, x, ya + 1, pc.pairs.At(x, ya + 1));
    if (!(wa.u || wb.u) || !(wa.v || wb.v)) return false;
    *out = {true,
            true,
            wb.u ? wb.ux : wa.ux,
            wb.u ? wb.uy : wa.uy,
            wb.v ? wb.vx : wa.vx,
            wb.v ? wb.vy : wa.vy};
    return true;
}

template <class Pick>
bool PackTurnedRows(const KernelArgs& a, const FromYuv& r) {
    const MIntRect& b = *a.band;
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const int64_t lx = a.dstPitch[0], ly = c->dstDesc.pixelStride[0];
    const bool mirror = ly < 0;
    const int32_t h = b.bottom - b.top;
    if (!c->swapXY || r.s0 != 1 || r.s1 != 1 || (ly != 2 && ly != -2) || (h & 1)) return false;
    // The pair starts at its left pixel; U and V lie one and three bytes on.
    if (a.dst[1] != a.dst[0] + (mirror ? -1 : 1) || a.dst[2] != a.dst[0] + (mirror ? 1 : 3))
        return false;
    const OneToOneSampler s(a);
    const Pairs pairs(a);
    const PickContext<OneToOneSampler, FromYuv> pc{s, r, pairs, b};
    // Rows top and top + 1 make a pair, and so every two rows after them.
    const PairPosition first = pairs.At(b.left, b.top);
    if (!first.partnerInBand || pairs.Y0Of(b.top, first.y0) != (mirror ? b.top + 1 : b.top))
        return false;
    constexpr int32_t kCols = 32, kRows = 128, kPairs = kRows / 2;
    const RowKernels& rows = Rows();
    const PixelRows& px = PixelRowsInUse();
    const int32_t dx = c->srcOrgX - c->dstOrgX, dy = c->srcOrgY - c->dstOrgY;
    uint8_t luma[kCols * kRows], ct[2][kCols * kRows], pu[kPairs], pv[kPairs];
    int32_t uRow[kPairs], vRow[kPairs], uCol[kCols], vCol[kCols];
    int32_t uIdx[kPairs], vIdx[kPairs];
    for (int32_t y0 = b.top; y0 < b.bottom; y0 += kRows) {
        const int32_t rn = b.bottom - y0 < kRows ? b.bottom - y0 : kRows, np = rn / 2;
        int32_t rmin = INT32_MAX, rmax = INT32_MIN;
        for (int32_t k = 0; k < np; ++k) {
            ChromaWrite w;
            if (!PairChroma<Pick>(pc, b.left, y0 + 2 * k, &w)) return false;
            uRow[k] = w.uy;
            vRow[k] = w.vy;
            rmin = std::min({rmin, w.uy, w.vy});
            rmax = std::max({rmax, w.uy, w.vy});
        }
        const int32_t ch = rmax - rmin + 1;
        if (ch > kRows) return false;
        // Chroma positions along each destination row, in memory order.
        bool uRun = true, vRun = true;
        for (int32_t m = 0; m < np; ++m) {
            const int32_t k = mirror ? np - 1 - m : m;
            uIdx[m] = mirror ? rmax - uRow[k] : uRow[k] - rmin;
            vIdx[m] = mirror ? rmax - vRow[k] : vRow[k] - rmin;
            uRun = uRun && uIdx[m] == uIdx[0] + m;
            vRun = vRun && vIdx[m] == vIdx[0] + m;
        }
        for (int32_t x0 = b.left; x0 < b.right; x0 += kCols) {
            const int32_t cn = b.right - x0 < kCols ? b.right - x0 : kCols;
            int32_t cmin = INT32_MAX, cmax = INT32_MIN;
            for (int32_t i = 0; i < cn; ++i) {
                ChromaWrite w;
                if (!PairChroma<Pick>(pc, x0 + i, b.top, &w)) return false;
                uCol[i] = w.ux;
                vCol[i] = w.vx;
                cmin = std::min({cmin, w.ux, w.vx});
                cmax = std::max({cmax, w.ux, w.vx});
            }
            const int32_t cw = cmax - cmin + 1;
            if (cw > kCols) return false;
            rows.transpose(luma, kRows, a.src[0] + int64_t(y0 + dy) * a.srcPitch[0] + (x0 + dx),
                           a.srcPitch[0], cn, rn, mirror);
            for (int p = 0; p < 2; ++p)
                rows.transpose(ct[p], kRows,
                               a.src[1 + p] + int64_t(rmin) * a.srcPitch[1 + p] + cmin,
                               a.srcPitch[1 + p], cw, ch, mirror);
            for (int32_t i = 0; i < cn; ++i) {
                const uint8_t* cu = ct[0] + (uCol[i] - cmin) * kRows;
                const uint8_t* cv = ct[1] + (vCol[i] - cmin) * kRows;
                const uint8_t* ur = cu + uIdx[0];
                const uint8_t* vr = cv + vIdx[0];
                if (!uRun) {
                    for (int32_t m = 0; m < np; ++m) pu[m] = cu[uIdx[m]];
                    ur = pu;
                }
                if (!vRun) {
                    for (int32_t m = 0; m < np; ++m) pv[m] = cv[vIdx[m]];
                    vr = pv;
                }
                uint8_t* out = a.dst[0] + int64_t(x0 + i - b.left) * lx +
                               int64_t((mirror ? y0 + rn - 1 : y0) - b.top) * ly;
                px.packYuyv(out, luma + i * kRows, ur, vr, np, 1);
            }
        }
    }
    return true;
}

template <class Reader, class Sampler, class Pick, class Layout>
struct YuyvKernel {
    static void Run(const KernelArgs& a) {
        const MIntRect& b = *a.band;
        if (b.left >= b.right || b.top >= b.bottom) return;
        if constexpr (std::is_same_v<Reader, FromYuv> && Sampler::kOneToOne &&
                      PackedRows<Pick>::kServed) {
            if (PackPlanarRows<Pick>(a, Reader(a))) return;
        }
        if constexpr (std::is_same_v<Reader, FromYuv> && Sampler::kOneToOne &&
                      TurnedRows<Pick>::kServed) {
            if (PackTurnedRows<Pick>(a, Reader(a))) return;
        }
        const MPP_CONVERT_CONTEXT* ctx = a.ctx;
        const Sampler s(a);
        const Reader r(a);
        const Pairs pairs(a);
        const PickContext<Sampler, Reader> pc{s, r, pairs, b};
        const bool swap = ctx->swapXY != 0;
        const int64_t s0 = ctx->dstDesc.pixelStride[0], s1 = ctx->dstDesc.pixelStride[1];
        const int64_t lx = swap ? a.dstPitch[0] : s0, ly = swap ? s0 : a.dstPitch[0];
        const int64_t ux = swap ? a.dstPitch[1] : s1, uy = swap ? s1 : a.dstPitch[1];
        const int64_t vx = swap ? a.dstPitch[2] : s1, vy = swap ? s1 : a.dstPitch[2];
        const ChromaAxis cxAxis = DestinationChromaAxis(ctx, true, b.left, ctx->dstLayout.hdiv[1]);
        const ChromaAxis cyAxis = DestinationChromaAxis(ctx, false, b.top, ctx->dstLayout.vdiv[1]);
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const int32_t sy = s.Row(y);
            uint8_t* lumaRow = a.dst[0] + int64_t(y - b.top) * ly;
            const int64_t cj = cyAxis.Index(y);
            for (int32_t x = b.left; x < b.right; ++x) {
                const int32_t sx = s.Col(x);
                lumaRow[int64_t(x - b.left) * lx] = r.Luma(sx, sy);
                const int64_t ci = cxAxis.Index(x);
                uint8_t* du = a.dst[1] + ci * ux + cj * uy;
                uint8_t* dv = a.dst[2] + ci * vx + cj * vy;
                if constexpr (Reader::kGrey) {
                    *du = *dv = 0x80;
                } else {
                    const ChromaWrite w = Pick::At(pc, x, y, pairs.At(x, y));
                    uint8_t u, v;
                    if (w.u) {
                        r.ChromaAt(w.ux, w.uy, &u, &v);
                        *du = u;
                    }
                    if (w.v) {
                        r.ChromaAt(w.vx, w.vy, &u, &v);
                        *dv = v;
                    }
                }
            }
        }
    }
};

// A kernel that converts nothing.
struct NoKernel {
    static void Run(const KernelArgs&) {}
};

}  // namespace lupex::convert::yuyv
