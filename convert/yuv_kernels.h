// The YUV-to-YUV kernel family, generated from one template: a kernel is a
// sampler (1:1, nearest, bilinear), a source and a destination layout, the
// orientation it writes and the rule by which a group of pixels that shares
// one destination chroma sample picks its source chroma. Luma is always the
// sample under each pixel; chroma is never blended.
#pragma once

#include "convert/kernel_support.h"
#include "convert/rows.h"

#include <string.h>

namespace lupex::convert::yuv {

// ---- Destination addressing ----------------------------------------------

enum class Orient { None, Mirror, Transpose, TransposeMirror, FromContext };

// Byte steps of one kernel x and one kernel y in a destination plane.
struct Axis {
    int64_t x, y;
};

inline Axis DestinationAxis(Orient o, const MPP_CONVERT_CONTEXT* ctx, int64_t sample, int64_t pitch) {
    bool t = false, m = false;
    switch (o) {
    case Orient::None: break;
    case Orient::Mirror: m = true; break;
    case Orient::Transpose: t = true; break;
    case Orient::TransposeMirror: t = m = true; break;
    case Orient::FromContext:
        t = ctx->swapXY != 0;
        m = ctx->dstDesc.pixelStride[0] < 0;
        break;
    }
    const int64_t s = m ? -sample : sample;
    return t ? Axis{pitch, s} : Axis{s, pitch};
}

inline int32_t Log2Of(int32_t divisor) { return divisor >= 2 ? 1 : 0; }

// ---- Samplers: which source pixel a kernel pixel reads -----------------------

struct OneToOneSampler {
    static constexpr bool kOneToOne = true;
    static constexpr bool kBilinear = false;
    int32_t dx, dy;
    explicit OneToOneSampler(const KernelArgs& a)
        : dx(a.ctx->srcOrgX - a.ctx->dstOrgX), dy(a.ctx->srcOrgY - a.ctx->dstOrgY) {}
    int32_t Col(int32_t x) const { return x + dx; }
    int32_t Row(int32_t y) const { return y + dy; }
};

// Nearest: column (x - dox) xs + sox, unclamped (the pass's area maps inside the
// source); row likewise, raised to the clip's top row.
struct NearestSampler {
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = false;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys;
    NearestSampler(const KernelArgs& a) : ctx(a.ctx), xs(a.xStep), ys(a.yStep) {}
    int32_t Col(int32_t x) const {
        return int32_t(uint32_t(int64_t(x - ctx->dstOrgX) * xs + int64_t(ctx->srcOrgX) * 65536)) >> 16;
    }
    int32_t Row(int32_t y) const {
        const int32_t r =
            int32_t(uint32_t(int64_t(y - ctx->dstOrgY) * ys + int64_t(ctx->srcOrgY) * 65536)) >> 16;
        return r < ctx->srcClip.top ? ctx->srcClip.top : r;
    }
};

// Bilinear: centred positions, rows from the band's y0, columns by the
// interpolation-safe zone; chroma takes the row and column the luma starts from.
struct BilinearSampler {
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = true;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys, top, y0;
    BilinearSampler(const KernelArgs& a)
        : ctx(a.ctx), xs(a.xStep), ys(a.yStep), top(a.band->top), y0(a.y0) {}
    int32_t ColPos(int32_t x) const {
        return int32_t(uint32_t(int64_t(x - ctx->dstOrgX) * xs - xs / 2 + int64_t(ctx->srcOrgX) * 65536 - 0x8000 + xs));
    }
    RowSample RowAt(int32_t y) const {
        return BilinearRow(int32_t(uint32_t(int64_t(y0) + int64_t(y - top + 1) * ys)), ctx->srcClip);
    }
    ColumnSample ColAt(int32_t x) const { return ZonedColumn(x, ColPos(x), ctx, true); }
    int32_t Col(int32_t x) const { return ColAt(x).col; }
    int32_t Row(int32_t y) const { return RowAt(y).row; }
};

// The generic converter's nearest sampling: positions as the nearest kernels
// take them, rows clamped to the clip and columns outside the
// interpolation-safe zone taken from the clip's edge columns.
struct ZonedNearestSampler {
    static constexpr bool kOneToOne = false;
    static constexpr bool kBilinear = false;
    const MPP_CONVERT_CONTEXT* ctx;
    int32_t xs, ys;
    ZonedNearestSampler(const KernelArgs& a) : ctx(a.ctx), xs(a.xStep), ys(a.yStep) {}
    int32_t Col(int32_t x) const {
        const int32_t pos = int32_t(uint32_t(int64_t(x - ctx->dstOrgX) * xs + int64_t(ctx->srcOrgX) * 65536));
        return ZonedColumn(x, pos, ctx, false).col;
    }
    int32_t Row(int32_t y) const {
        const int32_t pos = int32_t(uint32_t(int64_t(y - ctx->dstOrgY) * ys + int64_t(ctx->srcOrgY) * 65536));
        return BilinearRow(pos, ctx->srcClip).row;
    }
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

// ---- Chroma pick rules ---------------------------------------------------------

// A group of gx x gy kernel pixels shares one source chroma sample: that of its
// first or its last pixel inside the band (in kernel order), per axis. A group
// as large as a destination chroma sample is that sample's pixels; a larger one
// (two columns over samples of one) is an aligned pair covering two samples.
struct PickRule {
    int32_t gx, gy;
    bool lastX, lastY;
};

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
        return a.order ? PickRule{2, 2, true, true} : PickRule{2, 2, false, false};
    }
};

// ---- Luma ----------------------------------------------------------------------

inline constexpr int32_t kChunk = 1024;  // columns per stack table

// Stores a row of samples with a destination step, through a level map if any.
inline void StoreRow(uint8_t* out, int64_t step, const uint8_t* row, int32_t n, const uint8_t* map) {
    if (map) {
        for (int32_t i = 0; i < n; ++i) out[i * step] = map[row[i]];
    } else {
        for (int32_t i = 0; i < n; ++i) out[i * step] = row[i];
    }
}

// Bands of at least this many pixels are larger than the caches; their plain
// copies and interleaves write past them.
inline constexpr int64_t kStreamPixels = int64_t(1) << 21;

inline bool StreamsBand(const MIntRect& b) { return int64_t(b.right - b.left) * (b.bottom - b.top) >= kStreamPixels; }

template <int kSrcStride, int kDstStride, class Sampler>
void RunLuma(const KernelArgs& a, Orient o, const Sampler& s, bool stream) {
    const MIntRect& b = *a.band;
    const int32_t n = b.right - b.left;
    const Axis d = DestinationAxis(o, a.ctx, kDstStride, a.dstPitch[0]);
    const uint8_t* src = a.src[0];
    const int64_t sp = a.srcPitch[0];
    uint8_t* dst = a.dst[0];
    const RowKernels& rows = Rows();
    if constexpr (Sampler::kOneToOne) {
        const int32_t sx = s.Col(b.left);
        const bool transposed = d.x != kDstStride && d.x != -kDstStride;
        if (!transposed) {
            for (int32_t y = b.top; y < b.bottom; ++y) {
                const uint8_t* in = src + int64_t(s.Row(y)) * sp + int64_t(sx) * kSrcStride;
                uint8_t* out = dst + int64_t(y - b.top) * d.y;
                if (kSrcStride == 1 && d.x == 1) {
                    if (stream) rows.copyStream(out, in, n);
                    else memcpy(out, in, size_t(n));
                } else if (kSrcStride == 1 && d.x == -1) {
                    rows.reverse(out - (n - 1), in, n);
                } else {
                    for (int32_t u = 0; u < n; ++u) out[u * d.x] = in[u * kSrcStride];
                }
            }
            return;
        }
        // Transposed: tiles keep both the rows read and the rows written few.
        constexpr int32_t kTile = 16;
        for (int32_t ty = b.top; ty < b.bottom; ty += kTile) {
            const int32_t ey = ty + kTile < b.bottom ? ty + kTile : b.bottom;
            for (int32_t tx = 0; tx < n; tx += kTile) {
                const int32_t ex = tx + kTile < n ? tx + kTile : n;
                for (int32_t y = ty; y < ey; ++y) {
                    const uint8_t* in = src + int64_t(s.Row(y)) * sp + int64_t(sx) * kSrcStride;
                    uint8_t* out = dst + int64_t(y - b.top) * d.y;
                    for (int32_t u = tx; u < ex; ++u) out[u * d.x] = in[u * kSrcStride];
                }
            }
        }
    } else if constexpr (!Sampler::kBilinear) {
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
            for (int32_t y = b.top; y < b.bottom; ++y) {
                const uint8_t* in = src + int64_t(s.Row(y)) * sp;
                uint8_t* out = dst + int64_t(y - b.top) * d.y + int64_t(c0) * d.x;
                uint8_t* t = (d.x == 1 && !a.lumaMap) ? out : tmp;
                if (unit && t == out) {
                    memcpy(out, in + cols[0], size_t(m));
                    continue;
                }
                rows.gather(t, in, cols, m, &plan);
                if (t == tmp) StoreRow(out, d.x, tmp, m, a.lumaMap);
            }
        }
    } else {
        // Bilinear: each of the two source rows is interpolated along x first,
        // then the pair along y; a weight of 0 reads no neighbour.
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
                    rows.halve2x2(t, src + int64_t(r.row) * sp + col[0], src + int64_t(r.row + 1) * sp + col[0], m);
                } else {
                    // Rows interpolated for the previous output row are reused.
                    if (haveRow0 != r.row) {
                        if (haveRow1 == r.row) memcpy(h0, h1, size_t(m));
                        else horizontal(src + int64_t(r.row) * sp, h0);
                        haveRow0 = r.row;
                    }
                    if (r.weight) {
                        if (haveRow1 != r.row + 1) {
                            horizontal(src + int64_t(r.row + 1) * sp, h1);
                            haveRow1 = r.row + 1;
                        }
                        rows.lerpRows(t, h0, h1, r.weight, m);
                    } else {
                        memcpy(t, h0, size_t(m));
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
void CopyChromaRun(const uint8_t* su, const uint8_t* sv, uint8_t* du, uint8_t* dv, int32_t n, bool stream = false) {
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
            if (stream) rows.copyStream(du < dv ? du : dv, su < sv ? su : sv, 2 * n);
            else memcpy(du < dv ? du : dv, su < sv ? su : sv, size_t(2 * n));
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
// destination samples (one per group, rightwards).
template <class Src, class Dst>
void GatherChroma(const uint8_t* su, const uint8_t* sv, uint8_t* du, uint8_t* dv, const int32_t* koff, int32_t n,
                  const uint8_t* map = nullptr, const GatherPlan* plan = nullptr) {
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
            if (dv < du) rows.interleave(dv, tv, tu, n);
            else rows.interleave(du, tu, tv, n);
            return;
        }
    }
    if constexpr (Src::kChroma == 2 && Dst::kChroma == 2) {
        // Pairs move whole when both sides keep U and V in one order.
        if ((sv == su - 1 || su == sv - 1) && du - dv == su - sv) {
            const uint8_t* s = su < sv ? su : sv;
            uint8_t* d = du < dv ? du : dv;
            // Offsets never step back: equal end-to-end distance means every other pair.
            if (n > 1 && koff[n - 1] - koff[0] == 4 * (n - 1)) return Rows().evenPairs(d, s + koff[0], n);
            for (int32_t i = 0; i < n; ++i) Store16(d + 2 * i, Load16(s + koff[i]));
            return;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        du[i * Dst::kChroma] = su[koff[i]];
        dv[i * Dst::kChroma] = sv[koff[i]];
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
            const int32_t start = (k + lo_ / d) * d;
            x0 = start;
            x1 = start + d - 1;
        } else {
            const int32_t q = (slots_.mirrorSum - lo_) / d - k;  // destination sample index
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

private:
    ChromaAxis slots_;
    int32_t lo_, hi_;
    bool last_;
    bool bySample_;
    int32_t count_;
};

template <class Sampler, class Src, class Dst, class PickPolicy>
void RunChroma(const KernelArgs& a, Orient o, const Sampler& s, bool stream) {
    const MIntRect& b = *a.band;
    int32_t shs, svs, dhs, dvs;
    SourceShifts(a, &shs, &svs);
    DestinationShifts(a, &dhs, &dvs);
    const PickRule p = PickPolicy::Get(a, 1 << dhs, 1 << dvs);
    const PickAxis gx(DestinationChromaAxis(a.ctx, true, b.left, 1 << dhs), b.left, b.right, p.gx, p.lastX);
    const PickAxis gy(DestinationChromaAxis(a.ctx, false, b.top, 1 << dvs), b.top, b.bottom, p.gy, p.lastY);
    const Axis au = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[1]);
    const Axis av = DestinationAxis(o, a.ctx, Dst::kChroma, a.dstPitch[2]);
    const bool grey = Src::Grey(a);
    const auto sourceRow = [&](int32_t k, const uint8_t** su, const uint8_t** sv) {
        const int64_t row = int64_t(uint32_t(s.Row(gy.Pick(k))) >> svs);
        *su = a.src[1] + row * a.srcPitch[1];
        *sv = a.src[2] + row * a.srcPitch[2];
    };
    const auto offsetOf = [&](int32_t k) { return int32_t(uint32_t(s.Col(gx.Pick(k))) >> shs) * Src::kChroma; };
    // Groups that are destination samples written rightwards: a group row is a
    // run of consecutive destination samples.
    const bool simple = au.x == Dst::kChroma && av.x == Dst::kChroma && p.gx == (1 << dhs) &&
                        p.gy == (1 << dvs) && !gx.Mirrored() && !gy.Mirrored();
    if constexpr (Sampler::kOneToOne) {
        // With the source chroma advancing one sample per group, whole group rows
        // move as runs between their two end groups (which the band may cut).
        if (simple && !grey && !a.chromaMap && shs == dhs && gx.count() >= 3) {
            const int32_t kFirst = offsetOf(0), kSecond = offsetOf(1), kLast = offsetOf(gx.count() - 1);
            const int32_t n = gx.count() - 2;
            for (int32_t j = 0; j < gy.count(); ++j) {
                const uint8_t *su, *sv;
                sourceRow(j, &su, &sv);
                uint8_t* du = a.dst[1] + j * au.y;
                uint8_t* dv = a.dst[2] + j * av.y;
                du[0] = su[kFirst];
                dv[0] = sv[kFirst];
                CopyChromaRun<Src, Dst>(su + kSecond, sv + kSecond, du + Dst::kChroma, dv + Dst::kChroma, n, stream);
                du[(n + 1) * Dst::kChroma] = su[kLast];
                dv[(n + 1) * Dst::kChroma] = sv[kLast];
            }
            return;
        }
    }
    int32_t koff[kChunk];
    GatherPlan plan;
    for (int32_t c0 = 0; c0 < gx.count(); c0 += kChunk) {
        const int32_t m = gx.count() - c0 < kChunk ? gx.count() - c0 : kChunk;
        bool consecutive = !grey;
        for (int32_t i = 0; i < m && !grey; ++i) {
            koff[i] = offsetOf(c0 + i);
            if (i > 1 && i < m - 1 && koff[i] != koff[i - 1] + Src::kChroma) consecutive = false;
        }
        // Unmirrored, the picked offsets never step back, as the planned gather needs.
        const bool planned = simple && !grey && Src::kChroma == 1;
        if (planned) Rows().planGather(koff, m, &plan);
        for (int32_t k = 0; k < gy.count(); ++k) {
            int32_t j0, j1;
            gy.Samples(k, &j0, &j1);
            const uint8_t* su = nullptr;
            const uint8_t* sv = nullptr;
            if (!grey) sourceRow(k, &su, &sv);
            if (simple) {
                uint8_t* du = a.dst[1] + c0 * au.x + j0 * au.y;
                uint8_t* dv = a.dst[2] + c0 * av.x + j0 * av.y;
                if (grey) {
                    const uint8_t g = a.chromaMap ? a.chromaMap[0x80] : 0x80;
                    for (int32_t i = 0; i < m; ++i) du[i * Dst::kChroma] = dv[i * Dst::kChroma] = g;
                } else if (consecutive && m > 2 && !a.chromaMap) {
                    GatherChroma<Src, Dst>(su, sv, du, dv, koff, 1);
                    CopyChromaRun<Src, Dst>(su + koff[1], sv + koff[1], du + Dst::kChroma, dv + Dst::kChroma, m - 2);
                    GatherChroma<Src, Dst>(su, sv, du + (m - 1) * Dst::kChroma, dv + (m - 1) * Dst::kChroma,
                                           koff + m - 1, 1);
                } else {
                    GatherChroma<Src, Dst>(su, sv, du, dv, koff, m, a.chromaMap, planned ? &plan : nullptr);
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
    static void Run(const KernelArgs& a) {
        if (a.band->left >= a.band->right || a.band->top >= a.band->bottom) return;
        const Sampler s(a);
        const bool stream = StreamsBand(*a.band);
        RunLuma<Src::kLuma, Dst::kLuma>(a, O, s, stream);
        Chroma<Sampler, Src, Dst, PickPolicy>::Run(a, O, s, stream);
        if (stream) Rows().fence();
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
                const auto U = [&](int32_t r) { return a.src[1][int64_t(sy + r) * a.srcPitch[1] + k]; };
                const auto V = [&](int32_t r) { return a.src[2][int64_t(sy + r) * a.srcPitch[2] + k]; };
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
