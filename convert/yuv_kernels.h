// The YUV-to-YUV kernel family, generated from one template: a kernel is a
// sampler (1:1, nearest, bilinear), a source and a destination layout, the
// orientation it writes and the rule by which a group of pixels that shares
// one destination chroma sample picks its source chroma. Luma is always the
// sample under each pixel; chroma is never blended.
#pragma once

#include "convert/kernel_support.h"
#include "convert/pixel_rows.h"
#include "convert/rows.h"
#include "convert/yuv_kernel_traits.h"

#include <string.h>

#include <type_traits>

namespace lupex::convert::yuv {

// ---- Destination addressing ----------------------------------------------

// Byte steps of one kernel x and one kernel y in a destination plane.
struct Axis {
    int64_t x, y;
};

inline Axis DestinationAxis(Orient o, const MPP_CONVERT_CONTEXT* ctx, int64_t sample,
                            int64_t pitch) {
    bool t = false, m = false;
    switch (o) {
        case Orient::None:
            break;
        case Orient::Mirror:
            m = true;
            break;
        case Orient::Transpose:
            t = true;
            break;
        case Orient::TransposeMirror:
            t = m = true;
            break;
        case Orient::FromContext:
            t = ctx->swapXY != 0;
            m = ctx->dstDesc.pixelStride[0] < 0;
            break;
    }
    const int64_t s = m ? -sample : sample;
    return t ? Axis{pitch, s} : Axis{s, pitch};
}

// Whether kernel x runs along the destination's columns.
inline bool Transposes(Orient o, const MPP_CONVERT_CONTEXT* ctx) {
    return o == Orient::Transpose || o == Orient::TransposeMirror ||
           (o == Orient::FromContext && ctx->swapXY);
}

inline int64_t Magnitude(int64_t v) {
    return v < 0 ? -v : v;
}

inline int32_t Log2Of(int32_t divisor) {
    return divisor >= 2 ? 1 : 0;
}

// Whether offsets step by two samples of `bytes` throughout (a 2:1 reduction).
inline bool EveryOtherSample(const int32_t* koff, int32_t n, int32_t bytes) {
    for (int32_t i = 1; i < n; ++i)
        if (koff[i] != koff[i - 1] + 2 * bytes) return false;
    return n > 1;
}

// ---- Samplers: which source pixel a kernel pixel reads -----------------------
//
// Besides Col and Row, each tells whether its columns (rows) at x0 + i dx for
// i < n step evenly, Col(x0 + i dx) = Col(x0) + i step: positions advance by
// dx steps modulo 2^32, so their integer parts do when that advance has no
// fraction, no clamp applies at either end (clamped zones lie outside an
// interval) and the ends lie the advance apart (a wrap between them shows).

inline bool EvenSteps(int64_t advance, int32_t first, int32_t last, int32_t n, int32_t* step) {
    if (advance & 0xFFFF) return false;
    *step = int32_t(advance >> 16);
    return int64_t(last) - first == int64_t(*step) * (n - 1);
}

struct OneToOneSampler {
    static constexpr SamplerKind kKind = SamplerKind::kOneToOne;
    static constexpr bool kOneToOne = true;
    static constexpr bool kBilinear = false;
    int32_t dx, dy;
    explicit OneToOneSampler(const KernelArgs& a)
        : dx(a.ctx->srcOrgX - a.ctx->dstOrgX), dy(a.ctx->srcOrgY - a.ctx->dstOrgY) {}
    int32_t Col(int32_t x) const { return x + dx; }
    int32_t Row(int32_t y) const { return y + dy; }
    bool ColsSteady(int32_t, int32_t d, int32_t, int32_t* step) const {
        *step = d;
        return true;
    }
    bool RowsSteady(int32_t, int32_t d, int32_t, int32_t* step) const {
        *step = d;
        return true;
    }
    // Whether columns [left, right) read consecutive source columns.
    bool UnitRun(int32_t, int32_t) const { return true; }
};

// Nearest: column (x - dox) xs + sox, unclamped (the pass's area maps inside the
// source); row likewise, raised to the clip's top row.
struct NearestSampler {
    static constexpr SamplerKind kKind = SamplerKind::kNearest;
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = false;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys;
    NearestSampler(const KernelArgs& a) : ctx(a.ctx), xs(a.xStep), ys(a.yStep) {}
    int32_t Col(int32_t x) const {
        return platform::WrapToInt32(int64_t(x - ctx->dstOrgX) * xs +
                                     int64_t(ctx->srcOrgX) * 65536) >>
               16;
    }
    int32_t RawRow(int32_t y) const {
        return platform::WrapToInt32(int64_t(y - ctx->dstOrgY) * ys +
                                     int64_t(ctx->srcOrgY) * 65536) >>
               16;
    }
    int32_t Row(int32_t y) const {
        const int32_t r = RawRow(y);
        return r < ctx->srcClip.top ? ctx->srcClip.top : r;
    }
    bool ColsSteady(int32_t x0, int32_t d, int32_t n, int32_t* step) const {
        return EvenSteps(int64_t(d) * xs, Col(x0), Col(x0 + (n - 1) * d), n, step);
    }
    bool RowsSteady(int32_t y0, int32_t d, int32_t n, int32_t* step) const {
        return RawRow(y0) >= ctx->srcClip.top &&
               EvenSteps(int64_t(d) * ys, RawRow(y0), RawRow(y0 + (n - 1) * d), n, step);
    }
    // With unit steps columns advance one by one, but for the wrap of a 16.16
    // position past 2^31, which shows as end columns not n - 1 apart.
    bool UnitRun(int32_t left, int32_t right) const {
        return xs == 0x10000 && Col(right - 1) - Col(left) == right - 1 - left;
    }
};

// Bilinear: centred positions, rows from the band's y0, columns by the
// interpolation-safe zone; chroma takes the row and column the luma starts from.
struct BilinearSampler {
    static constexpr SamplerKind kKind = SamplerKind::kBilinear;
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = true;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys, top, y0;
    BilinearSampler(const KernelArgs& a)
        : ctx(a.ctx), xs(a.xStep), ys(a.yStep), top(a.band->top), y0(a.y0) {}
    int32_t ColPos(int32_t x) const {
        return platform::WrapToInt32(int64_t(x - ctx->dstOrgX) * xs - xs / 2 +
                                     int64_t(ctx->srcOrgX) * 65536 - 0x8000 + xs);
    }
    int32_t RowPos(int32_t y) const {
        return platform::WrapToInt32(int64_t(y0) + int64_t(y - top + 1) * ys);
    }
    RowSample RowAt(int32_t y) const { return BilinearRow(RowPos(y), ctx->srcClip); }
    ColumnSample ColAt(int32_t x) const { return ZonedColumn(x, ColPos(x), ctx, true); }
    int32_t Col(int32_t x) const { return ColAt(x).col; }
    int32_t Row(int32_t y) const { return RowAt(y).row; }
    // Columns of the middle zone; rows from the clip's top to its last row,
    // which a row at or past it becomes.
    bool ColsSteady(int32_t x0, int32_t d, int32_t n, int32_t* step) const {
        const int32_t x1 = x0 + (n - 1) * d;
        return x0 >= ctx->safeLeft && x1 < ctx->safeRight - 1 &&
               EvenSteps(int64_t(d) * xs, ColPos(x0) >> 16, ColPos(x1) >> 16, n, step);
    }
    bool RowsSteady(int32_t y, int32_t d, int32_t n, int32_t* step) const {
        const int32_t p0 = RowPos(y), p1 = RowPos(y + (n - 1) * d);
        return p0 >= ctx->srcClip.top * 65536 && (p1 >> 16) <= ctx->srcClip.bottom - 1 &&
               EvenSteps(int64_t(d) * ys, p0 >> 16, p1 >> 16, n, step);
    }
    bool UnitRun(int32_t, int32_t) const { return false; }
};

// The generic converter's nearest sampling: positions as the nearest kernels
// take them, rows clamped to the clip and columns outside the
// interpolation-safe zone taken from the clip's edge columns.
struct ZonedNearestSampler {
    static constexpr SamplerKind kKind = SamplerKind::kZonedNearest;
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = false;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys;
    ZonedNearestSampler(const KernelArgs& a) : ctx(a.ctx), xs(a.xStep), ys(a.yStep) {}
    int32_t Col(int32_t x) const {
        const int32_t pos =
            platform::WrapToInt32(int64_t(x - ctx->dstOrgX) * xs + int64_t(ctx->srcOrgX) * 65536);
        return ZonedColumn(x, pos, ctx, false).col;
    }
    int32_t Row(int32_t y) const {
        const int32_t pos =
            platform::WrapToInt32(int64_t(y - ctx->dstOrgY) * ys + int64_t(ctx->srcOrgY) * 65536);
        return BilinearRow(pos, ctx->srcClip).row;
    }
    bool UnitRun(int32_t, int32_t) const { return false; }
    bool ColsSteady(int32_t, int32_t, int32_t, int32_t*) const { return false; }
    bool RowsSteady(int32_t, int32_t, int32_t, int32_t*) const { return false; }
};

// ---- Layouts -----------------------------------------------------------------

// Chroma shifts of a side: from the kernel's divisor tables when it has them,
// else from the context's layouts.
inline void SourceShifts(const KernelArgs& a, int32_t* hs, int32_t* vs) {
    *hs = Log2Of(a.srcHdiv ? a.srcHdiv[1] : a.ctx->srcLayout.hdiv[1]);
    *vs = Log2Of(a.srcVdiv ? a.srcVdiv[1] : a.ctx->srcLayout.vdiv[1]);
}
inline void DestinationShifts(const KernelArgs& a, int32_t* hs, int32_t* vs) {
    *hs = Log2Of(a.dstHdiv ? a.dstHdiv[1] : a.ctx->dstLayout.hdiv[1]);
    *vs = Log2Of(a.dstVdiv ? a.dstVdiv[1] : a.ctx->dstLayout.vdiv[1]);
}

// Source layouts: luma sample stride and chroma sample stride in bytes. U and V
// are read through their own pointers and pitches.
struct SrcPlanar {  // planar (or grey: chroma 0x80)
    static constexpr int kLuma = 1, kChroma = 1;
    static bool Grey(const KernelArgs& a) { return a.ctx->srcDesc.formatCode == MPP_FMT_GREY; }
};
struct SrcSemiPlanar {
    static constexpr int kLuma = 1, kChroma = 2;
    static bool Grey(const KernelArgs&) { return false; }
};
struct SrcYuyv {
    static constexpr int kLuma = 2, kChroma = 4;
    static bool Grey(const KernelArgs&) { return false; }
};

struct DstPlanar {
    static constexpr int kLuma = 1, kChroma = 1;
};
struct DstSemiPlanar {
    static constexpr int kLuma = 1, kChroma = 2;
};
struct DstYuyv {
    static constexpr int kLuma = 2, kChroma = 4;
};
// Grey destinations have luma only.
struct DstGrey {
    static constexpr int kLuma = 1, kChroma = 0;
};

// ---- Chroma pick rules (PickRule: yuv_kernel_traits.h) --------------------------

template <int GX, int GY, bool LastX, bool LastY>
struct Pick {
    static PickRule Get(const KernelArgs&, int32_t, int32_t) { return {GX, GY, LastX, LastY}; }
};
using Pick2x2First = Pick<2, 2, false, false>;
using Pick2x2Last = Pick<2, 2, true, true>;
// One group per destination chroma sample, its last pixel.
struct PickSlotLast {
    static PickRule Get(const KernelArgs&, int32_t sw, int32_t sh) { return {sw, sh, true, true}; }
};
// Two columns, first; every row of the sample's rows writes, so the last stays.
struct PickPairFirstRowsLast {
    static PickRule Get(const KernelArgs&, int32_t, int32_t sh) { return {2, sh, false, true}; }
};
// NV21 destinations take the last pixel of each 2 x 2 group, NV12 the first.
struct PickByOrder {
    static PickRule Get(const KernelArgs& a, int32_t, int32_t) {
        return a.order != kOrderUFirst ? PickRule{2, 2, true, true} : PickRule{2, 2, false, false};
    }
};

// ---- Luma ----------------------------------------------------------------------

inline constexpr int32_t kChunk = 1024;  // columns per stack table

// Stores a row of samples with a destination step, through a level map if any.
inline void StoreRow(uint8_t* out, int64_t step, const uint8_t* row, int32_t n,
                     const uint8_t* map) {
    if (map) {
        for (int32_t i = 0; i < n; ++i) out[i * step] = map[row[i]];
    } else {
        for (int32_t i = 0; i < n; ++i) out[i * step] = row[i];
    }
}

// A row copy: those of edge bands, a few bytes long, inline (a call costs more
// than the bytes), the rest through the C library.
inline void CopyRow(uint8_t* dst, const uint8_t* src, int32_t n) {
    if (n > 16) return CopyBytes(dst, src, n);
    const auto ends = [&](auto unit) {
        decltype(unit) a, b;
        const int32_t k = int32_t(sizeof unit);
        memcpy(&a, src, k);
        memcpy(&b, src + n - k, k);
        memcpy(dst, &a, k);
        memcpy(dst + n - k, &b, k);
    };
    if (n >= 8) return ends(uint64_t());
    if (n >= 4) return ends(uint32_t());
    for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
}

// An edge band a few pixels wide touches one cache line in each of many rows,
// which the hardware fetches late: the lines kAhead rows on are asked for early.
inline constexpr int32_t kNarrow = 16, kAhead = 8;
inline void PrefetchAhead(const uint8_t* in, int64_t inPitch, uint8_t* out, int64_t outPitch) {
    __builtin_prefetch(in + kAhead * inPitch);
    __builtin_prefetch(out + kAhead * outPitch, 1);
}

// Bands of at least this many pixels write past the caches (their plain copies
// and interleaves). Measured on a 32 MiB last-level cache: streaming a 1:1
// 4:2:0 job first pays between 4 and 6 million pixels and costs up to a
// quarter more below that, where the frame stays cached between calls; 8 Mi pixels
// (12 MiB written, 25 MiB with the source) keeps every frame that fits on
// plain stores and streams 12-megapixel frames.
inline constexpr int64_t kStreamPixels = int64_t(1) << 23;

inline bool StreamsBand(const MIntRect& b) {
    return int64_t(b.right - b.left) * (b.bottom - b.top) >= kStreamPixels;
}

// A copy of n bytes, past the caches when streaming.
inline void CopyRun(uint8_t* dst, const uint8_t* src, int64_t n, bool stream) {
    if (stream)
        Rows().copyStream(dst, src, int32_t(n));
    else
        CopyBytes(dst, src, int32_t(n));
}

// Whether rows [top, bottom) read consecutive source rows: at unit vertical
// steps a row reads the row of the one before or the next, so the ends tell.
template <class Sampler>
bool ConsecutiveRows(const Sampler& s, int32_t top, int32_t bottom) {
    if constexpr (!Sampler::kOneToOne) {
        if (s.ys != 0x10000) return false;
    }
    return int64_t(s.Row(bottom - 1)) - s.Row(top) == bottom - 1 - top;
}

// A level map of the kernel's arguments: the pass's own adjust block (with the
// lanes that the pass builder checked against it), or another table.
inline LevelMap MapOf(const KernelArgs& a, const uint8_t* map) {
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const bool own = map && c->lut && (map == c->lut || map == c->lut + 256) &&
                     c->tableSize == MPP_YUV_ADJUST_TABLE_SIZE;
    if (!own) return {map, 0, 0, false};
    return LevelMapOf(c, map == c->lut ? 0 : 1);
}

// 1:1 luma: rows copied or reversed, or, for a transposing kernel, the band
// transposed as a block whose source rows are consecutive.
template <int kSrcStride, int kDstStride, class Sampler>
void RunLumaOneToOne(const KernelArgs& a, Orient o, const Sampler& s, bool stream) {
    const MIntRect& b = *a.band;
    const int32_t n = b.right - b.left;
    const int32_t rowCount = b.bottom - b.top;
    const Axis d = DestinationAxis(o, a.ctx, kDstStride, a.dstPitch[0]);
    const int64_t sp = a.srcPitch[0];
    const uint8_t* first =
        a.src[0] + int64_t(s.Row(b.top)) * sp + int64_t(s.Col(b.left)) * kSrcStride;
    uint8_t* dst = a.dst[0];
    const RowKernels& rows = Rows();
    const bool transposes = Transposes(o, a.ctx);
    const uint8_t* map = a.lumaMap;
    const LevelMap level = MapOf(a, map);
    // Transposed destination rows that cannot overlap (a pitch spanning the
    // band's kernel rows) take the block transpose; along a mirrored axis their
    // bytes run leftwards from the corner.
    if (!map && transposes && kSrcStride == 1 && kDstStride == 1 && Magnitude(d.x) >= rowCount) {
        const bool reversed = d.y < 0;
        rows.transpose(reversed ? dst - (rowCount - 1) : dst, d.x, first, sp, n, rowCount,
                       reversed);
        return;
    }
    // Kernel rows one after another: unrotated, or a destination whose pitch is
    // a sample, where the order of the overlapping writes is that of the rows.
    if (!transposes || Magnitude(d.x) == kDstStride) {
        if (!map && kSrcStride == 1 && d.x == 1 && sp == n && d.y == n) {
            // Rows without padding on both sides: one run.
            CopyRun(dst, first, int64_t(n) * rowCount, stream);
            return;
        }
        for (int32_t y = 0; y < rowCount; ++y) {
            const uint8_t* in = first + y * sp;
            uint8_t* out = dst + y * d.y;
            if (n <= kNarrow && y + kAhead < rowCount) PrefetchAhead(in, sp, out, d.y);
            if (map) {
                if (kSrcStride == 1 && d.x == 1)
                    PixelRowsInUse().mapBytes(out, in, n, level);
                else
                    for (int32_t u = 0; u < n; ++u) out[u * d.x] = map[in[u * kSrcStride]];
            } else if (kSrcStride == 1 && d.x == 1) {
                if (stream)
                    rows.copyStream(out, in, n);
                else
                    CopyRow(out, in, n);
            } else if (kSrcStride == 1 && d.x == -1) {
                // An edge band's few bytes inline, where the vector rows would
                // only hand them on to their tails.
                if (n <= kNarrow)
                    for (int32_t u = 0; u < n; ++u) out[-u] = in[u];
                else
                    rows.reverse(out - (n - 1), in, n);
            } else {
                for (int32_t u = 0; u < n; ++u) out[u * d.x] = in[u * kSrcStride];
            }
        }
        return;
    }
    // Otherwise tiles keep both the rows read and the rows written few.
    constexpr int32_t kTile = 16;
    for (int32_t ty = 0; ty < rowCount; ty += kTile) {
        const int32_t ey = ty + kTile < rowCount ? ty + kTile : rowCount;
        for (int32_t tx = 0; tx < n; tx += kTile) {
            const int32_t ex = tx + kTile < n ? tx + kTile : n;
            for (int32_t y = ty; y < ey; ++y) {
                const uint8_t* in = first + y * sp;
                uint8_t* out = dst + y * d.y;
                for (int32_t u = tx; u < ex; ++u)
                    out[u * d.x] = map ? map[in[u * kSrcStride]] : in[u * kSrcStride];
            }
        }
    }
}

// Whether every column of the band is a middle-zone pair two source pixels on
// from the last and every row a pair, all with weight one half. Positions are
// linear in the coordinate (modulo 2^32), and zones are intervals: with steps
// whose fractions are 0, the ends show what lies between, unless a position
// wrapped, which moves the ends' distance away from the steps'.
template <class Sampler>
bool HalvesWholeRows(const Sampler& s, const MIntRect& b) {
    if (s.xs != 0x20000 || (s.ys & 0xFFFF) != 0) return false;
    const ColumnSample first = s.ColAt(b.left), last = s.ColAt(b.right - 1);
    if (first.weight != 0x8000 || last.weight != 0x8000 ||
        int64_t(last.col) - first.col != 2 * int64_t(b.right - 1 - b.left))
        return false;
    const RowSample top = s.RowAt(b.top), bottom = s.RowAt(b.bottom - 1);
    return top.weight == 0x8000 && bottom.weight == 0x8000 &&
           int64_t(bottom.row) - top.row == int64_t(s.ys >> 16) * (b.bottom - 1 - b.top);
}

template <int kSrcStride, int kDstStride, class Sampler>
void RunLuma(const KernelArgs& a, Orient o, const Sampler& s, bool stream) {
    if constexpr (Sampler::kOneToOne)
        return RunLumaOneToOne<kSrcStride, kDstStride>(a, o, s, stream);
    const MIntRect& b = *a.band;
    const int32_t n = b.right - b.left;
    const Axis d = DestinationAxis(o, a.ctx, kDstStride, a.dstPitch[0]);
    const uint8_t* src = a.src[0];
    const int64_t sp = a.srcPitch[0];
    uint8_t* dst = a.dst[0];
    const RowKernels& rows = Rows();
    if constexpr (!Sampler::kBilinear) {
        // Rows of consecutive source pixels are copied whole; consecutive rows
        // without padding on both sides as one run.
        if (kSrcStride == 1 && d.x == 1 && !a.lumaMap && s.UnitRun(b.left, b.right)) {
            const uint8_t* in = src + s.Col(b.left);
            if (sp == n && d.y == n && ConsecutiveRows(s, b.top, b.bottom)) {
                CopyRun(dst, in + int64_t(s.Row(b.top)) * sp, int64_t(n) * (b.bottom - b.top),
                        stream);
                return;
            }
            for (int32_t y = b.top; y < b.bottom; ++y) {
                uint8_t* out = dst + int64_t(y - b.top) * d.y;
                if (n <= kNarrow && y + kAhead < b.bottom)
                    PrefetchAhead(in + int64_t(s.Row(y)) * sp, sp, out, d.y);
                if (stream)
                    rows.copyStream(out, in + int64_t(s.Row(y)) * sp, n);
                else
                    CopyRow(out, in + int64_t(s.Row(y)) * sp, n);
            }
            return;
        }
        int32_t cols[kChunk];
        uint8_t tmp[kChunk];
        GatherPlan plan;
        for (int32_t c0 = 0; c0 < n; c0 += kChunk) {
            const int32_t m = n - c0 < kChunk ? n - c0 : kChunk;
            for (int32_t i = 0; i < m; ++i) cols[i] = s.Col(b.left + c0 + i) * kSrcStride;
            rows.planGather(cols, m, &plan);
            // Columns never step back, so equal end-to-end distance means a run of
            // consecutive source pixels.
            const bool unit = kSrcStride == 1 && cols[m - 1] - cols[0] == m - 1;
            const bool evens = kSrcStride == 1 && EveryOtherSample(cols, m, 1);
            for (int32_t y = b.top; y < b.bottom; ++y) {
                const uint8_t* in = src + int64_t(s.Row(y)) * sp;
                uint8_t* out = dst + int64_t(y - b.top) * d.y + int64_t(c0) * d.x;
                uint8_t* t = (d.x == 1 && !a.lumaMap) ? out : tmp;
                if (unit && t == out) {
                    CopyBytes(out, in + cols[0], m);
                    continue;
                }
                if (evens)
                    rows.evenBytes(t, in + cols[0], m);
                else
                    rows.gather(t, in, cols, m, &plan);
                if (t == tmp) StoreRow(out, d.x, tmp, m, a.lumaMap);
            }
        }
    } else {
        // Bilinear: each of the two source rows is interpolated along x first,
        // then the pair along y; a weight of 0 reads no neighbour. The exact 2:1
        // reduction of whole rows goes row by row over the band's width, both
        // source rows and both columns of each output halved at once.
        if (d.x == 1 && !a.lumaMap && HalvesWholeRows(s, b)) {
            const int32_t c0 = s.ColAt(b.left).col;
            if (n > kNarrow) {
                // Source rows a whole number of rows apart.
                rows.halve2x2Rows(dst, d.y, src + int64_t(s.RowAt(b.top).row) * sp + c0,
                                  int64_t(s.ys >> 16) * sp, sp, n, b.bottom - b.top);
                return;
            }
            for (int32_t y = b.top; y < b.bottom; ++y) {
                const uint8_t* r0 = src + int64_t(s.RowAt(y).row) * sp + c0;
                if (n <= kNarrow && y + kAhead < b.bottom) {
                    PrefetchAhead(r0, 2 * sp, dst + int64_t(y - b.top) * d.y, d.y);
                    __builtin_prefetch(r0 + sp + 2 * kAhead * sp);
                }
                rows.halve2x2(dst + int64_t(y - b.top) * d.y, r0, r0 + sp, n);
            }
            return;
        }
        int32_t col[kChunk];
        uint16_t wx[kChunk];
        uint8_t na[kChunk], nb[kChunk], h0[kChunk], h1[kChunk], out1[kChunk];
        for (int32_t c0 = 0; c0 < n; c0 += kChunk) {
            const int32_t m = n - c0 < kChunk ? n - c0 : kChunk;
            // A run of middle-zone columns two source pixels apart with one weight
            // (an exact 2:1 reduction) is interpolated without gathering.
            bool regular2 = true;
            for (int32_t i = 0; i < m; ++i) {
                const ColumnSample c = s.ColAt(b.left + c0 + i);
                col[i] = c.col;
                wx[i] = uint16_t(c.weight);
                if (i && (col[i] != col[i - 1] + 2 || wx[i] != wx[0])) regular2 = false;
            }
            if (wx[0] == 0) regular2 = false;
            const auto horizontal = [&](const uint8_t* row, uint8_t* h) {
                if (regular2) {
                    rows.lerpStep2(h, row + col[0], wx[0], m);
                    return;
                }
                for (int32_t i = 0; i < m; ++i) {
                    na[i] = row[col[i]];
                    nb[i] = wx[i] ? row[col[i] + 1] : na[i];
                }
                rows.lerpPerColumn(h, na, nb, wx, m);
            };
            int32_t haveRow0 = -1, haveRow1 = -1;
            for (int32_t y = b.top; y < b.bottom; ++y) {
                const RowSample r = s.RowAt(y);
                uint8_t* out = dst + int64_t(y - b.top) * d.y + int64_t(c0) * d.x;
                uint8_t* t = (d.x == 1 && !a.lumaMap) ? out : out1;
                if (regular2 && wx[0] == 0x8000 && r.weight == 0x8000) {
                    // The exact 2:1 reduction: both rows and both columns halved at once.
                    rows.halve2x2(t, src + int64_t(r.row) * sp + col[0],
                                  src + int64_t(r.row + 1) * sp + col[0], m);
                } else {
                    // Rows interpolated for the previous output row are reused.
                    if (haveRow0 != r.row) {
                        if (haveRow1 == r.row)
                            CopyBytes(h0, h1, m);
                        else
                            horizontal(src + int64_t(r.row) * sp, h0);
                        haveRow0 = r.row;
                    }
                    if (r.weight) {
                        if (haveRow1 != r.row + 1) {
                            horizontal(src + int64_t(r.row + 1) * sp, h1);
                            haveRow1 = r.row + 1;
                        }
                        rows.lerpRows(t, h0, h1, r.weight, m);
                    } else {
                        CopyBytes(t, h0, m);
                    }
                }
                if (t == out1) StoreRow(out, d.x, out1, m, a.lumaMap);
            }
        }
    }
}

// ---- Chroma ----------------------------------------------------------------------

// Consecutive source chroma samples into consecutive destination samples, the
// common case of an unrotated 1:1 kernel.
template <class Src, class Dst>
void CopyChromaRun(const uint8_t* su, const uint8_t* sv, uint8_t* du, uint8_t* dv, int32_t n,
                   bool stream = false) {
    const RowKernels& rows = Rows();
    const auto interleave = stream ? rows.interleaveStream : rows.interleave;
    const auto deinterleave = stream ? rows.deinterleaveStream : rows.deinterleave;
    if constexpr (Src::kChroma == 1 && Dst::kChroma == 2) {
        if (dv == du - 1) return interleave(dv, sv, su, n);
        if (du == dv - 1) return interleave(du, su, sv, n);
    } else if constexpr (Src::kChroma == 2 && Dst::kChroma == 1) {
        if (sv == su - 1) return deinterleave(sv, dv, du, n);
        if (su == sv - 1) return deinterleave(su, du, dv, n);
    } else if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
        if ((sv == su - 1 || su == sv - 1) && du - dv == su - sv) {
            if (stream)
                rows.copyStream(du < dv ? du : dv, su < sv ? su : sv, 2 * n);
            else
                memcpy(du < dv ? du : dv, su < sv ? su : sv, size_t(2 * n));
            return;
        }
        if ((sv == su - 1 || su == sv - 1) && du - dv == sv - su)
            return rows.swapPairs(du < dv ? du : dv, su < sv ? su : sv, n);
    } else if constexpr (Src::kChroma == 1 && Dst::kChroma == 1) {
        if (stream) {
            rows.copyStream(du, su, n);
            rows.copyStream(dv, sv, n);
        } else {
            memcpy(du, su, size_t(n));
            memcpy(dv, sv, size_t(n));
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        du[i * Dst::kChroma] = su[i * Src::kChroma];
        dv[i * Dst::kChroma] = sv[i * Src::kChroma];
    }
}

// Copies chroma of groups whose source offsets are koff[] into consecutive
// destination samples (one per group, rightwards); `everyOther` tells that
// EveryOtherSample holds for koff.
template <class Src, class Dst>
void GatherChroma(const uint8_t* su, const uint8_t* sv, uint8_t* du, uint8_t* dv,
                  const int32_t* koff, int32_t n, const uint8_t* map = nullptr,
                  const GatherPlan* plan = nullptr, bool everyOther = false) {
    if (map) {
        for (int32_t i = 0; i < n; ++i) {
            du[i * Dst::kChroma] = map[su[koff[i]]];
            dv[i * Dst::kChroma] = map[sv[koff[i]]];
        }
        return;
    }
    if constexpr (Src::kChroma == 1 && Dst::kChroma == 2) {
        // Planar to interleaved: gather each plane's samples, then interleave.
        if (plan && (dv == du - 1 || du == dv - 1) && n <= kChunk) {
            uint8_t tu[kChunk], tv[kChunk];
            const RowKernels& rows = Rows();
            rows.gather(tu, su, koff, n, plan);
            rows.gather(tv, sv, koff, n, plan);
            if (dv < du)
                rows.interleave(dv, tv, tu, n);
            else
                rows.interleave(du, tu, tv, n);
            return;
        }
    }
    if constexpr (Src::kChroma == 1 && Dst::kChroma == 1) {
        // Plane to plane: every other byte, or through the plan.
        const RowKernels& rows = Rows();
        if (everyOther) {
            rows.evenBytes(du, su + koff[0], n);
            rows.evenBytes(dv, sv + koff[0], n);
            return;
        }
        if (plan && n <= kChunk) {
            rows.gather(du, su, koff, n, plan);
            rows.gather(dv, sv, koff, n, plan);
            return;
        }
    }
    if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
        // Pairs move whole when both sides keep U and V in one order.
        if ((sv == su - 1 || su == sv - 1) && du - dv == su - sv) {
            const uint8_t* s = su < sv ? su : sv;
            uint8_t* d = du < dv ? du : dv;
            if (everyOther) return Rows().evenPairs(d, s + koff[0], n);
            for (int32_t i = 0; i < n; ++i) Store16(d + 2 * i, Load16(s + koff[i]));
            return;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        du[i * Dst::kChroma] = su[koff[i]];
        dv[i * Dst::kChroma] = sv[koff[i]];
    }
}

inline bool Adjacent(const uint8_t* p, const uint8_t* q) {
    return p == q + 1 || q == p + 1;
}

// Consecutive source chroma samples into destination samples running
// leftwards from du and dv (a mirrored row).
// A run of planar chroma samples through a level map: mapped a chunk at a
// time, then moved as a plain run.
template <class Src, class Dst>
void MapChromaRun(const uint8_t* su, const uint8_t* sv, uint8_t* du, uint8_t* dv, int32_t n,
                  const LevelMap& map) {
    static_assert(Src::kChroma == 1);
    const PixelRows& rows = PixelRowsInUse();
    uint8_t mu[kChunk], mv[kChunk];
    for (int32_t i = 0; i < n; i += kChunk) {
        const int32_t m = n - i < kChunk ? n - i : kChunk;
        rows.mapBytes(mu, su + i, m, map);
        rows.mapBytes(mv, sv + i, m, map);
        CopyChromaRun<Src, Dst>(mu, mv, du + int64_t(i) * Dst::kChroma,
                                dv + int64_t(i) * Dst::kChroma, m);
    }
}

template <class Src, class Dst>
void CopyChromaRunReversed(const uint8_t* su, const uint8_t* sv, uint8_t* du, uint8_t* dv,
                           int32_t n) {
    const RowKernels& rows = Rows();
    uint8_t* lu = du - int64_t(n - 1) * Dst::kChroma;
    uint8_t* lv = dv - int64_t(n - 1) * Dst::kChroma;
    if constexpr (Src::kChroma == 1 && Dst::kChroma == 1) {
        rows.reverse(lu, su, n);
        rows.reverse(lv, sv, n);
        return;
    } else if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
        if (Adjacent(su, sv) && Adjacent(du, dv)) {
            uint8_t* d = lu < lv ? lu : lv;
            rows.reversePairs(d, su < sv ? su : sv, n);
            if (du - dv != su - sv) rows.swapPairs(d, d, n);
            return;
        }
    } else if constexpr (Src::kChroma == 1 && Dst::kChroma == 2) {
        if (Adjacent(du, dv)) {
            // Destination sample t holds source sample n - 1 - t: each chunk of
            // destination samples reverses a chunk from the source's far end.
            uint8_t tu[kChunk], tv[kChunk];
            uint8_t* d = lu < lv ? lu : lv;
            for (int32_t t = 0; t < n; t += kChunk) {
                const int32_t m = n - t < kChunk ? n - t : kChunk;
                rows.reverse(tu, su + (n - t - m), m);
                rows.reverse(tv, sv + (n - t - m), m);
                if (lu < lv)
                    rows.interleave(d + 2 * int64_t(t), tu, tv, m);
                else
                    rows.interleave(d + 2 * int64_t(t), tv, tu, m);
            }
            return;
        }
    } else if constexpr (Src::kChroma == 2 && Dst::kChroma == 1) {
        if (Adjacent(su, sv)) {
            uint8_t pairs[2 * kChunk];
            const uint8_t* s = su < sv ? su : sv;
            uint8_t* first = su < sv ? lu : lv;
            uint8_t* second = su < sv ? lv : lu;
            for (int32_t t = 0; t < n; t += kChunk) {
                const int32_t m = n - t < kChunk ? n - t : kChunk;
                rows.reversePairs(pairs, s + 2 * int64_t(n - t - m), m);
                rows.deinterleave(pairs, first + t, second + t, m);
            }
            return;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        du[-int64_t(i) * Dst::kChroma] = su[i * Src::kChroma];
        dv[-int64_t(i) * Dst::kChroma] = sv[i * Src::kChroma];
    }
}

// n destination samples of value g from du and dv with the given steps.
template <class Dst>
void FillChromaRun(uint8_t* du, uint8_t* dv, int64_t stepU, int64_t stepV, int32_t n, uint8_t g) {
    uint8_t* lu = stepU > 0 ? du : du + (n - 1) * stepU;
    uint8_t* lv = stepV > 0 ? dv : dv + (n - 1) * stepV;
    if (Dst::kChroma == 1 && Magnitude(stepU) == 1 && Magnitude(stepV) == 1) {
        memset(lu, g, size_t(n));
        memset(lv, g, size_t(n));
        return;
    }
    if (Dst::kChroma == 2 && stepU == stepV && Magnitude(stepU) == 2 && Adjacent(du, dv)) {
        memset(lu < lv ? lu : lv, g, 2 * size_t(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i) du[i * stepU] = dv[i * stepV] = g;
}

// A w x h block of consecutive source chroma samples (row k at su + k x pitch)
// into destination rows du + i x au.x (transposed), sample k at k x au.y.
template <class Src, class Dst>
void TransposeChroma(const uint8_t* su, int64_t spu, const uint8_t* sv, int64_t spv, uint8_t* du,
                     const Axis& au, uint8_t* dv, const Axis& av, int32_t w, int32_t h) {
    const RowKernels& rows = Rows();
    const bool reversed = au.y < 0;
    uint8_t* bu = reversed ? du - int64_t(h - 1) * Dst::kChroma : du;
    uint8_t* bv = reversed ? dv - int64_t(h - 1) * Dst::kChroma : dv;
    if constexpr (Src::kChroma == 1 && Dst::kChroma == 1) {
        rows.transpose(bu, au.x, su, spu, w, h, reversed);
        rows.transpose(bv, av.x, sv, spv, w, h, reversed);
        return;
    } else if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
        if (Adjacent(su, sv) && Adjacent(du, dv) && spu == spv && au.x == av.x) {
            rows.transposePairs(bu < bv ? bu : bv, au.x, su < sv ? su : sv, spu, w, h, reversed,
                                du - dv != su - sv);
            return;
        }
    } else if constexpr (Src::kChroma == 2 && Dst::kChroma == 1) {
        if (Adjacent(su, sv) && spu == spv) {
            const bool uFirst = su < sv;
            rows.transposeSplit(uFirst ? bu : bv, uFirst ? au.x : av.x, uFirst ? bv : bu,
                                uFirst ? av.x : au.x, uFirst ? su : sv, spu, w, h, reversed);
            return;
        }
    } else if constexpr (Src::kChroma == 1 && Dst::kChroma == 2) {
        if (Adjacent(du, dv) && au.x == av.x) {
            const bool uFirst = du < dv;
            rows.transposeMerge(uFirst ? bu : bv, au.x, uFirst ? su : sv, uFirst ? spu : spv,
                                uFirst ? sv : su, uFirst ? spv : spu, w, h, reversed);
            return;
        }
    }
    for (int32_t k = 0; k < h; ++k)
        for (int32_t i = 0; i < w; ++i) {
            du[i * au.x + k * au.y] = su[k * spu + i * Src::kChroma];
            dv[i * av.x + k * av.y] = sv[k * spv + i * Src::kChroma];
        }
}

// The groups of kernel pixels along one axis of a band that share one pick of
// source chroma: the destination chroma samples themselves when the group is
// as large as a sample (counted the destination's way along a mirrored axis),
// else pairs of kernel coordinates over samples of one pixel.
class PickAxis {
  public:
    PickAxis(const ChromaAxis& slots, int32_t lo, int32_t hi, int32_t group, bool last)
        : slots_(slots), lo_(lo), hi_(hi), last_(last) {
        bySample_ = group <= slots.divisor;
        count_ = bySample_ ? slots.Index(hi - 1) + 1 : ((hi - 1) >> 1) - (lo >> 1) + 1;
    }
    int32_t count() const { return count_; }
    // The kernel coordinates [first, last] of group k.
    void Range(int32_t k, int32_t* a, int32_t* b) const {
        if (!bySample_) {
            const int32_t g = (lo_ >> 1) + k;
            *a = 2 * g > lo_ ? 2 * g : lo_;
            *b = 2 * g + 1 < hi_ ? 2 * g + 1 : hi_ - 1;
            return;
        }
        const int32_t d = slots_.divisor;
        int32_t x0, x1;
        if (slots_.mirrorSum < 0) {
            const int32_t start = (k + slots_.Quotient(lo_)) * d;
            x0 = start;
            x1 = start + d - 1;
        } else {
            const int32_t q =
                slots_.Quotient(slots_.mirrorSum - lo_) - k;  // destination sample index
            x0 = slots_.mirrorSum - q * d - d + 1;
            x1 = slots_.mirrorSum - q * d;
        }
        *a = x0 > lo_ ? x0 : lo_;
        *b = x1 < hi_ - 1 ? x1 : hi_ - 1;
    }
    // The pixel whose chroma the group takes.
    int32_t Pick(int32_t k) const {
        int32_t a, b;
        Range(k, &a, &b);
        return last_ ? b : a;
    }
    // The destination samples [first, last] the group covers.
    void Samples(int32_t k, int32_t* s0, int32_t* s1) const {
        if (bySample_) {
            *s0 = *s1 = k;
            return;
        }
        int32_t a, b;
        Range(k, &a, &b);
        *s0 = slots_.Index(a);
        *s1 = slots_.Index(b);
    }
    bool Mirrored() const { return slots_.mirrorSum >= 0; }
    // Each group is exactly one destination sample.
    bool BySample() const { return bySample_; }

  private:
    ChromaAxis slots_;
    int32_t lo_, hi_;
    bool last_;
    bool bySample_;
    int32_t count_;
};

// 1:1 chroma whose groups are single destination samples, written as blocks:
// where source and destination subsample alike the source advances one sample
// per group, so every group but those the band cuts reads the next sample; a
// grey source fills. Rows (or, transposed, columns) of the destination become
// row runs or transposed blocks; the cut groups at the band's edges go one by
// one. Declines (false, nothing written) where destination rows could overlap
// or the groups are not samples.
template <class Src, class Dst, class Sampler>
bool RunChromaBlocks(const KernelArgs& a, const Sampler& s, const PickAxis& gx, const PickAxis& gy,
                     const Axis& au, const Axis& av, bool transposed, bool alike, bool grey,
                     int32_t shs, int32_t svs, bool stream) {
    const int32_t cx = gx.count(), cy = gy.count();
    if (!gx.BySample() || !gy.BySample() || cx < 1 || cy < 1) return false;
    // Destination rows: along kernel y, or along kernel x when transposed.
    const int32_t rowCount = transposed ? cx : cy;
    const int32_t length = transposed ? cy : cx;
    const int64_t pu = transposed ? au.x : au.y, pv = transposed ? av.x : av.y;
    const int64_t alongU = transposed ? au.y : au.x, alongV = transposed ? av.y : av.x;
    if (Magnitude(pu) < int64_t(length) * Dst::kChroma ||
        Magnitude(pv) < int64_t(length) * Dst::kChroma)
        return false;
    if (grey) {
        const uint8_t g = a.chromaMap ? a.chromaMap[0x80] : 0x80;
        for (int32_t r = 0; r < rowCount; ++r)
            FillChromaRun<Dst>(a.dst[1] + r * pu, a.dst[2] + r * pv, alongU, alongV, length, g);
        return true;
    }
    if (a.chromaMap || !alike || cx < 3 || cy < 3) return false;
    const int32_t kc = Src::kChroma;
    const auto offsetOf = [&](int32_t i) {
        return int32_t(uint32_t(s.Col(gx.Pick(i))) >> shs) * kc;
    };
    const auto rowOf = [&](int32_t k) { return int32_t(uint32_t(s.Row(gy.Pick(k))) >> svs); };
    const int32_t k0 = offsetOf(0), k1 = offsetOf(1), kLast = offsetOf(cx - 1);
    const int32_t r0 = rowOf(0), r1 = rowOf(1), rLast = rowOf(cy - 1);
    // Groups [ia, ib) x [ka, kb) follow the second group's sample by sample.
    const int32_t ia = k0 == k1 - kc ? 0 : 1, ib = kLast == k1 + (cx - 2) * kc ? cx : cx - 1;
    const int32_t ka = r0 == r1 - 1 ? 0 : 1, kb = rLast == r1 + (cy - 2) ? cy : cy - 1;
    const auto offset = [&](int32_t i) {
        return i == 0 ? k0 : (i == cx - 1 ? kLast : k1 + (i - 1) * kc);
    };
    const auto row = [&](int32_t k) { return k == 0 ? r0 : (k == cy - 1 ? rLast : r1 + (k - 1)); };
    const int64_t spu = a.srcPitch[1], spv = a.srcPitch[2];
    const auto one = [&](int32_t i, int32_t k) {
        a.dst[1][i * au.x + k * au.y] = a.src[1][row(k) * spu + offset(i)];
        a.dst[2][i * av.x + k * av.y] = a.src[2][row(k) * spv + offset(i)];
    };
    for (int32_t k = 0; k < cy; ++k) {
        if (k >= ka && k < kb) {
            for (int32_t i = 0; i < ia; ++i) one(i, k);
            for (int32_t i = ib; i < cx; ++i) one(i, k);
        } else {
            for (int32_t i = 0; i < cx; ++i) one(i, k);
        }
    }
    const int32_t w = ib - ia, h = kb - ka;
    const int64_t firstRow = r1 + (ka - 1);
    const int32_t firstOffset = k1 + (ia - 1) * kc;
    const uint8_t* su = a.src[1] + firstRow * spu + firstOffset;
    const uint8_t* sv = a.src[2] + firstRow * spv + firstOffset;
    uint8_t* du = a.dst[1] + ia * au.x + ka * au.y;
    uint8_t* dv = a.dst[2] + ia * av.x + ka * av.y;
    if (transposed) {
        TransposeChroma<Src, Dst>(su, spu, sv, spv, du, au, dv, av, w, h);
        return true;
    }
    for (int32_t k = 0; k < h; ++k) {
        if (au.x > 0)
            CopyChromaRun<Src, Dst>(su + k * spu, sv + k * spv, du + k * au.y, dv + k * av.y, w,
                                    stream);
        else
            CopyChromaRunReversed<Src, Dst>(su + k * spu, sv + k * spv, du + k * au.y,
                                            dv + k * av.y, w);
    }
    return true;
}

// Whether the groups of a kernel y axis read consecutive source chroma rows;
// at unit vertical steps, with source and destination chroma rows of one
// height, each reads the row of the group before or the next.
template <class Sampler>
bool ConsecutiveChromaRows(const Sampler& s, const PickAxis& gy, int32_t svs, int32_t dvs) {
    if (svs != dvs) return false;
    if constexpr (!Sampler::kOneToOne) {
        if (s.ys != 0x10000) return false;
    }
    const auto row = [&](int32_t k) { return int64_t(uint32_t(s.Row(gy.Pick(k))) >> svs); };
    return row(gy.count() - 1) - row(0) == gy.count() - 1;
}

template <class Sampler, class Src, class Dst, class PickPolicy>
void RunChroma(const KernelArgs& a, Orient o, const Sampler& s, bool stream) {
    const MIntRect& b = *a.band;
    int32_t shs, svs, dhs, dvs;
    SourceShifts(a, &shs, &svs);
    DestinationShifts(a, &dhs, &dvs);
    const PickRule p = PickPolicy::Get(a, 1 << dhs, 1 << dvs);
    const PickAxis gx(DestinationChromaAxis(a.ctx, true, b.left, 1 << dhs), b.left, b.right, p.gx,
                      p.lastX);
    const PickAxis gy(DestinationChromaAxis(a.ctx, false, b.top, 1 << dvs), b.top, b.bottom, p.gy,
                      p.lastY);
    const Axis au = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[1]);
    const Axis av = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[2]);
    const bool grey = Src::Grey(a);
    const auto sourceRow = [&](int32_t k, const uint8_t** su, const uint8_t** sv) {
        const int64_t row = int64_t(uint32_t(s.Row(gy.Pick(k))) >> svs);
        *su = a.src[1] + row * a.srcPitch[1];
        *sv = a.src[2] + row * a.srcPitch[2];
    };
    const auto offsetOf = [&](int32_t k) {
        return int32_t(uint32_t(s.Col(gx.Pick(k))) >> shs) * Src::kChroma;
    };
    // Groups that are destination samples written rightwards: a group row is a
    // run of consecutive destination samples.
    const bool simple = au.x == Dst::kChroma && av.x == Dst::kChroma && p.gx == (1 << dhs) &&
                        p.gy == (1 << dvs) && !gx.Mirrored() && !gy.Mirrored();
    // With the source chroma advancing one sample per group, whole group rows
    // move as runs between their two end groups (which the band may cut).
    if (simple && !grey && (!a.chromaMap || Src::kChroma == 1) && shs == dhs && gx.count() >= 3 &&
        s.UnitRun(b.left, b.right)) {
        const int32_t kFirst = offsetOf(0), kSecond = offsetOf(1), kLast = offsetOf(gx.count() - 1);
        const int32_t n = gx.count() - 2;
        // End groups that follow on as well make one run of the whole row, and
        // consecutive rows of such runs without padding on both sides one run.
        const bool whole = kFirst == kSecond - Src::kChroma && kLast == kSecond + n * Src::kChroma;
        const int64_t su0 = int64_t(n + 2) * Src::kChroma, du0 = int64_t(n + 2) * Dst::kChroma;
        if (whole && !a.chromaMap && a.srcPitch[1] == su0 && a.srcPitch[2] == su0 && au.y == du0 &&
            av.y == du0 && ConsecutiveChromaRows(s, gy, svs, dvs)) {
            const uint8_t *su, *sv;
            sourceRow(0, &su, &sv);
            CopyChromaRun<Src, Dst>(su + kFirst, sv + kFirst, a.dst[1], a.dst[2],
                                    int32_t(int64_t(n + 2) * gy.count()), stream);
            return;
        }
        for (int32_t j = 0; j < gy.count(); ++j) {
            const uint8_t *su, *sv;
            sourceRow(j, &su, &sv);
            uint8_t* du = a.dst[1] + j * au.y;
            uint8_t* dv = a.dst[2] + j * av.y;
            if (a.chromaMap) {
                if constexpr (Src::kChroma == 1) {
                    const uint8_t* m = a.chromaMap;
                    du[0] = m[su[kFirst]];
                    dv[0] = m[sv[kFirst]];
                    MapChromaRun<Src, Dst>(su + kSecond, sv + kSecond, du + Dst::kChroma,
                                           dv + Dst::kChroma, n, MapOf(a, m));
                    du[(n + 1) * Dst::kChroma] = m[su[kLast]];
                    dv[(n + 1) * Dst::kChroma] = m[sv[kLast]];
                }
                continue;
            }
            if (whole) {
                CopyChromaRun<Src, Dst>(su + kFirst, sv + kFirst, du, dv, n + 2, stream);
                continue;
            }
            du[0] = su[kFirst];
            dv[0] = sv[kFirst];
            CopyChromaRun<Src, Dst>(su + kSecond, sv + kSecond, du + Dst::kChroma,
                                    dv + Dst::kChroma, n, stream);
            du[(n + 1) * Dst::kChroma] = su[kLast];
            dv[(n + 1) * Dst::kChroma] = sv[kLast];
        }
        return;
    }
    if constexpr (Sampler::kOneToOne) {
        if (RunChromaBlocks<Src, Dst>(a, s, gx, gy, au, av, Transposes(o, a.ctx),
                                      shs == dhs && svs == dvs, grey, shs, svs, stream))
            return;
    }
    // Simple groups between an axis's two end groups (which the band may cut)
    // pick pixels a sample apart; where the sampler steps evenly over them by
    // whole source samples, their source offsets and rows step evenly too.
    const auto steady = [&](bool columns, int32_t k, int32_t n, int32_t* step) {
        if (!simple || grey || n < 1) return false;
        const PickAxis& g = columns ? gx : gy;
        const int32_t shift = columns ? shs : svs;
        const int32_t at = g.Pick(k), d = 1 << (columns ? dhs : dvs);
        int32_t st;
        const bool even = columns ? s.ColsSteady(at, d, n, &st) : s.RowsSteady(at, d, n, &st);
        if (!even || st < 0 || (st & ((1 << shift) - 1)) || (columns ? s.Col(at) : s.Row(at)) < 0)
            return false;
        *step = st >> shift;
        return true;
    };
    const int32_t cy = gy.count();
    int32_t rowStep = 0;
    const bool rowsSteady = steady(false, 1, cy - 2, &rowStep);
    const uint8_t *su1 = nullptr, *sv1 = nullptr;
    if (rowsSteady) sourceRow(1, &su1, &sv1);
    int32_t koff[kChunk];
    GatherPlan plan;
    for (int32_t c0 = 0; c0 < gx.count(); c0 += kChunk) {
        const int32_t m = gx.count() - c0 < kChunk ? gx.count() - c0 : kChunk;
        bool consecutive = !grey;
        int32_t colStep = 0;
        if (m > 3 && steady(true, c0 + 1, m - 2, &colStep)) {
            koff[0] = offsetOf(c0);
            koff[1] = offsetOf(c0 + 1);
            for (int32_t i = 2; i < m - 1; ++i) koff[i] = koff[i - 1] + colStep * Src::kChroma;
            koff[m - 1] = offsetOf(c0 + m - 1);
            consecutive = colStep == 1;
        } else {
            for (int32_t i = 0; i < m && !grey; ++i) {
                koff[i] = offsetOf(c0 + i);
                if (i > 1 && i < m - 1 && koff[i] != koff[i - 1] + Src::kChroma)
                    consecutive = false;
            }
        }
        // Groups a source sample apart one after another, or every other pair:
        // between even ends the groups the band cuts may still step apart.
        const bool everyOther =
            !grey && (colStep ? colStep == 2 && koff[1] == koff[0] + 2 * Src::kChroma &&
                                    koff[m - 1] == koff[m - 2] + 2 * Src::kChroma
                              : EveryOtherSample(koff, m, Src::kChroma));
        // Unmirrored, the picked offsets never step back, as the planned gather
        // needs; fewer than 16 groups (an edge band) make no vector.
        const bool planned = simple && !grey && Src::kChroma == 1 && m >= 16;
        if (planned) Rows().planGather(koff, m, &plan);
        // The rows between the end rows at once where each would copy every
        // other pair (a 2:1 reduction of semi-planar chroma), its U and V
        // apart as in every other row.
        bool middleDone = false;
        if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
            const bool pairs = Adjacent(a.src[1], a.src[2]) &&
                               a.src[2] - a.src[1] == a.dst[2] - a.dst[1] &&
                               a.srcPitch[1] == a.srcPitch[2] && au.y == av.y;
            if (rowsSteady && !consecutive && pairs && m > 4 && !a.chromaMap && cy > 2 &&
                everyOther) {
                const uint8_t* from = (su1 < sv1 ? su1 : sv1) + koff[0];
                uint8_t* to = (a.dst[1] < a.dst[2] ? a.dst[1] : a.dst[2]) + c0 * au.x + au.y;
                Rows().evenPairsRows(to, au.y, from, rowStep * int64_t(a.srcPitch[1]), m, cy - 2);
                middleDone = true;
            } else if (rowsSteady && pairs && m <= 4 && !a.chromaMap && cy > 2) {
                // An edge strip's few groups, row after row without the per-row
                // bookkeeping below: the pairs move whole.
                const uint8_t* from = su1 < sv1 ? su1 : sv1;
                uint8_t* to = (a.dst[1] < a.dst[2] ? a.dst[1] : a.dst[2]) + c0 * au.x + au.y;
                const int64_t step = rowStep * int64_t(a.srcPitch[1]);
                for (int32_t k = 1; k < cy - 1; ++k, from += step, to += au.y) {
                    if (k + kAhead < cy) PrefetchAhead(from + koff[0], step, to, au.y);
                    for (int32_t i = 0; i < m; ++i) Store16(to + 2 * i, Load16(from + koff[i]));
                }
                middleDone = true;
            }
        }
        for (int32_t k = 0; k < cy; ++k) {
            if (middleDone && k >= 1 && k < cy - 1) continue;
            int32_t j0, j1;
            gy.Samples(k, &j0, &j1);
            const uint8_t* su = nullptr;
            const uint8_t* sv = nullptr;
            if (!grey) {
                if (rowsSteady && k >= 1 && k < cy - 1) {
                    su = su1 + int64_t(k - 1) * rowStep * a.srcPitch[1];
                    sv = sv1 + int64_t(k - 1) * rowStep * a.srcPitch[2];
                } else {
                    sourceRow(k, &su, &sv);
                }
            }
            if (simple) {
                uint8_t* du = a.dst[1] + c0 * au.x + j0 * au.y;
                uint8_t* dv = a.dst[2] + c0 * av.x + j0 * av.y;
                if (m <= kNarrow / 2 && su && k + kAhead < cy) {
                    PrefetchAhead(su + koff[0], a.srcPitch[1], du, au.y);
                    // Interleaved U and V share their lines.
                    if (!Adjacent(su, sv) || !Adjacent(du, dv))
                        PrefetchAhead(sv + koff[0], a.srcPitch[2], dv, av.y);
                }
                if (grey) {
                    const uint8_t g = a.chromaMap ? a.chromaMap[0x80] : 0x80;
                    for (int32_t i = 0; i < m; ++i) du[i * Dst::kChroma] = dv[i * Dst::kChroma] = g;
                } else if (m <= 4 && !a.chromaMap) {
                    // An edge band's few groups, inline; pairs in the same order
                    // move whole.
                    if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
                        if (Adjacent(su, sv) && du - dv == su - sv) {
                            const uint8_t* from = su < sv ? su : sv;
                            uint8_t* to = du < dv ? du : dv;
                            for (int32_t i = 0; i < m; ++i)
                                Store16(to + 2 * i, Load16(from + koff[i]));
                            continue;
                        }
                    }
                    for (int32_t i = 0; i < m; ++i) {
                        du[i * Dst::kChroma] = su[koff[i]];
                        dv[i * Dst::kChroma] = sv[koff[i]];
                    }
                } else if (consecutive && m > 2 && !a.chromaMap) {
                    GatherChroma<Src, Dst>(su, sv, du, dv, koff, 1);
                    CopyChromaRun<Src, Dst>(su + koff[1], sv + koff[1], du + Dst::kChroma,
                                            dv + Dst::kChroma, m - 2);
                    GatherChroma<Src, Dst>(su, sv, du + (m - 1) * Dst::kChroma,
                                           dv + (m - 1) * Dst::kChroma, koff + m - 1, 1);
                } else {
                    GatherChroma<Src, Dst>(su, sv, du, dv, koff, m, a.chromaMap,
                                           planned ? &plan : nullptr, everyOther);
                }
                continue;
            }
            if (gx.BySample() && gy.BySample() && !grey && !a.chromaMap) {
                // Each group its own destination sample (j0 is k, and group
                // c0 + i is sample c0 + i): along a mirrored row, consecutive
                // source samples between the end groups reversed as one run.
                uint8_t* du = a.dst[1] + int64_t(c0) * au.x + int64_t(j0) * au.y;
                uint8_t* dv = a.dst[2] + int64_t(c0) * av.x + int64_t(j0) * av.y;
                if (consecutive && m > 2 && au.x == -Dst::kChroma && av.x == -Dst::kChroma) {
                    du[0] = su[koff[0]];
                    dv[0] = sv[koff[0]];
                    CopyChromaRunReversed<Src, Dst>(su + koff[1], sv + koff[1], du - Dst::kChroma,
                                                    dv - Dst::kChroma, m - 2);
                    du[(m - 1) * au.x] = su[koff[m - 1]];
                    dv[(m - 1) * av.x] = sv[koff[m - 1]];
                } else {
                    for (int32_t i = 0; i < m; ++i) {
                        du[i * au.x] = su[koff[i]];
                        dv[i * av.x] = sv[koff[i]];
                    }
                }
                continue;
            }
            for (int32_t i = 0; i < m; ++i) {
                uint8_t u = grey ? 0x80 : su[koff[i]];
                uint8_t v = grey ? 0x80 : sv[koff[i]];
                if (a.chromaMap) {
                    u = a.chromaMap[u];
                    v = a.chromaMap[v];
                }
                int32_t i0, i1;
                gx.Samples(c0 + i, &i0, &i1);
                for (int32_t j = j0; j <= j1; ++j)
                    for (int32_t q = i0; q <= i1; ++q) {
                        a.dst[1][q * au.x + j * au.y] = u;
                        a.dst[2][q * av.x + j * av.y] = v;
                    }
            }
        }
    }
}

// ---- The kernel template ------------------------------------------------------

template <class Sampler, class Src, class Dst, class PickPolicy>
struct DefaultChroma {
    static void Run(const KernelArgs& a, Orient o, const Sampler& s, bool stream) {
        if constexpr (Dst::kChroma != 0) RunChroma<Sampler, Src, Dst, PickPolicy>(a, o, s, stream);
    }
};

template <class Sampler, class Src, class Dst, Orient O, class PickPolicy,
          template <class, class, class, class> class Chroma = DefaultChroma>
struct YuvKernel {
    using ChromaPart = Chroma<Sampler, Src, Dst, PickPolicy>;
    static void Run(const KernelArgs& a) {
        if (a.band->left >= a.band->right || a.band->top >= a.band->bottom) return;
        const Sampler s(a);
        const bool stream = StreamsBand(*a.band);
        RunLuma<Src::kLuma, Dst::kLuma>(a, O, s, stream);
        ChromaPart::Run(a, O, s, stream);
        if (stream) Rows().fence();
    }
    // The chroma of Run alone.
    static void RunChromaOnly(const KernelArgs& a) {
        if (a.band->left >= a.band->right || a.band->top >= a.band->bottom) return;
        const Sampler s(a);
        const bool stream = StreamsBand(*a.band);
        ChromaPart::Run(a, O, s, stream);
        if (stream) Rows().fence();
    }
    static constexpr YuvKernelTraits Traits(YuvKernelEntry chroma) {
        return {Sampler::kKind,
                Src::kLuma,
                Src::kChroma,
                Dst::kLuma,
                Dst::kChroma,
                O,
                std::is_same_v<ChromaPart, DefaultChroma<Sampler, Src, Dst, PickPolicy>>,
                PickPolicy::Get,
                chroma};
    }
};

// ---- Semi-planar 4:2:2 quarter turns with their own chroma rows -------------------

// Transpose with flip: per 4 source rows and 2 source columns, both destination
// rows take (U of row sy, V of row sy + 1) and (U of row sy + 2, V of row sy + 3).
template <class Sampler, class Src, class Dst, class PickPolicy>
struct Chroma422QuarterTurnFlip {
    static void Run(const KernelArgs& a, Orient o, const Sampler& s, bool) {
        const MIntRect& b = *a.band;
        const Axis au = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[1]);
        const Axis av = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[2]);
        const ChromaAxis slots = DestinationChromaAxis(a.ctx, false, b.top, 2);
        for (int32_t y = b.top; y + 4 <= b.bottom; y += 4) {
            const int32_t sy = s.Row(y);
            const int32_t j = slots.Index(y);
            for (int32_t x = b.left; x + 2 <= b.right; x += 2) {
                const int64_t k = int64_t(s.Col(x) >> 1) * 2;
                const auto U = [&](int32_t r) {
                    return a.src[1][int64_t(sy + r) * a.srcPitch[1] + k];
                };
                const auto V = [&](int32_t r) {
                    return a.src[2][int64_t(sy + r) * a.srcPitch[2] + k];
                };
                const uint8_t u0 = U(0), v0 = V(1), u1 = U(2), v1 = V(3);
                for (int32_t i = x - b.left; i < x - b.left + 2; ++i) {
                    a.dst[1][i * au.x + j * au.y] = u0;
                    a.dst[2][i * av.x + j * av.y] = v0;
                    a.dst[1][i * au.x + (j + 1) * au.y] = u1;
                    a.dst[2][i * av.x + (j + 1) * av.y] = v1;
                }
            }
        }
    }
};

// Transpose with mirror: per 4 x 4 block one word to all four destination rows,
// from the block's chroma bytes (U0 V0 U1 V1) of rows sy + 1, sy + 3, sy, sy + 2
// at byte offsets 2, 3, 0, 1, stored leftwards.
template <class Sampler, class Src, class Dst, class PickPolicy>
struct Chroma422QuarterTurnMirror {
    static void Run(const KernelArgs& a, Orient o, const Sampler& s, bool) {
        const MIntRect& b = *a.band;
        const Axis au = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[1]);
        const Axis av = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[2]);
        const ChromaAxis slots = DestinationChromaAxis(a.ctx, false, b.top, 2);
        for (int32_t y = b.top; y + 4 <= b.bottom; y += 4) {
            const int32_t sy = s.Row(y);
            const int32_t j = slots.Index(y);
            for (int32_t x = b.left; x + 4 <= b.right; x += 4) {
                const int64_t k = int64_t(s.Col(x) >> 1) * 2;
                const auto U = [&](int32_t r, int32_t pair) {
                    return a.src[1][int64_t(sy + r) * a.srcPitch[1] + k + 2 * pair];
                };
                const auto V = [&](int32_t r, int32_t pair) {
                    return a.src[2][int64_t(sy + r) * a.srcPitch[2] + k + 2 * pair];
                };
                const uint8_t farU = U(1, 1), farV = V(3, 1), nearU = U(0, 0), nearV = V(2, 0);
                for (int32_t i = x - b.left; i < x - b.left + 4; ++i) {
                    a.dst[1][i * au.x + j * au.y] = nearU;
                    a.dst[2][i * av.x + j * av.y] = nearV;
                    a.dst[1][i * au.x + (j + 1) * au.y] = farU;
                    a.dst[2][i * av.x + (j + 1) * av.y] = farV;
                }
            }
        }
    }
};

}  // namespace lupex::convert::yuv
