// Shared by every kernel family: the uniform argument record behind the call
// shapes, the macros that give each exported kernel its shape, sampling
// positions and edge rules, and unaligned loads and stores.
#pragma once

#include "convert/context.h"
#include "platform/internal.h"

#include <stdint.h>
#include <string.h>

namespace lupex::convert {

// Everything a kernel may be passed, whatever its call shape; fields a shape
// does not carry are zero (the divisor tables then come from the context).
struct KernelArgs {
    const MIntRect* band;
    uint8_t* const* src;
    uint8_t* const* dst;
    const int32_t* srcPitch;
    const int32_t* dstPitch;
    const int32_t* srcHdiv;
    const int32_t* srcVdiv;
    const int32_t* dstHdiv;
    const int32_t* dstVdiv;
    int32_t y0;
    int32_t xStep;
    int32_t yStep;
    int32_t hShift;
    int32_t vShift;
    int32_t order;  // 1: NV21 destination (pairs V, U), 0: NV12
    const MPP_CONVERT_CONTEXT* ctx;
    // Level maps applied to luma and chroma on the way out (the generic
    // converter's adjust table); NULL for every exported kernel.
    const uint8_t* lumaMap;
    const uint8_t* chromaMap;
};

// The order flag of the ten-argument kernels: the chroma pairs of the
// semi-planar destination.
constexpr int32_t kOrderVFirst = 1;  // NV21
constexpr int32_t kOrderUFirst = 0;  // NV12

// One exported kernel per table row: KERNEL_SHAPE(shape) names the parameter
// list, KERNEL_ARGS(shape) packs it. Shapes: 5, 9, 10, 11, 12 and 13 arguments;
// the five-argument shape carries no context.
#define LUPEX_KPARAMS_9 \
    MPP_KERNEL_HEAD, int32_t y0, int32_t xStep, int32_t yStep, const MPP_CONVERT_CONTEXT *ctx
#define LUPEX_KPARAMS_10 LUPEX_KPARAMS_9, int32_t order
#define LUPEX_KPARAMS_11                                                                       \
    MPP_KERNEL_HEAD, int32_t y0, int32_t xStep, int32_t yStep, int32_t hShift, int32_t vShift, \
        const MPP_CONVERT_CONTEXT *ctx
#define LUPEX_KPARAMS_13                                                            \
    MPP_KERNEL_HEAD, MPP_KERNEL_DIVISORS, int32_t y0, int32_t xStep, int32_t yStep, \
        const MPP_CONVERT_CONTEXT *ctx
#define LUPEX_KPARAMS_12                                                \
    MPP_KERNEL_HEAD, MPP_KERNEL_DIVISORS, int32_t xStep, int32_t yStep, \
        const MPP_CONVERT_CONTEXT *ctx
#define LUPEX_KPARAMS_5 MPP_KERNEL_HEAD
#define LUPEX_KARGS_5                                                                              \
    {                                                                                              \
        band, srcPlanes, dstPlanes, srcPitches, dstPitches, nullptr, nullptr, nullptr, nullptr, 0, \
            0x10000, 0x10000, 0, 0, 0, nullptr, nullptr, nullptr                                   \
    }
#define LUPEX_KARGS_9                                                                           \
    {                                                                                           \
        band, srcPlanes, dstPlanes, srcPitches, dstPitches, nullptr, nullptr, nullptr, nullptr, \
            y0, xStep, yStep, 0, 0, 0, ctx, nullptr, nullptr                                    \
    }
#define LUPEX_KARGS_10                                                                          \
    {                                                                                           \
        band, srcPlanes, dstPlanes, srcPitches, dstPitches, nullptr, nullptr, nullptr, nullptr, \
            y0, xStep, yStep, 0, 0, order, ctx, nullptr, nullptr                                \
    }
#define LUPEX_KARGS_11                                                                          \
    {                                                                                           \
        band, srcPlanes, dstPlanes, srcPitches, dstPitches, nullptr, nullptr, nullptr, nullptr, \
            y0, xStep, yStep, hShift, vShift, 0, ctx, nullptr, nullptr                          \
    }
#define LUPEX_KARGS_13                                                                          \
    {                                                                                           \
        band, srcPlanes, dstPlanes, srcPitches, dstPitches, srcHdiv, srcVdiv, dstHdiv, dstVdiv, \
            y0, xStep, yStep, 0, 0, 0, ctx, nullptr, nullptr                                    \
    }
#define LUPEX_KARGS_12                                                                             \
    {                                                                                              \
        band, srcPlanes, dstPlanes, srcPitches, dstPitches, srcHdiv, srcVdiv, dstHdiv, dstVdiv, 0, \
            xStep, yStep, 0, 0, 0, ctx, nullptr, nullptr                                           \
    }

// Defines a function of the given shape that runs Impl::part, and the exported
// kernel that runs Impl::Run.
#define LUPEX_DEFINE_KERNEL_PART(name, shape, part, ...)               \
    void name(LUPEX_KPARAMS_##shape) {                                 \
        const ::lupex::convert::KernelArgs args = LUPEX_KARGS_##shape; \
        __VA_ARGS__::part(args);                                       \
    }
#define LUPEX_DEFINE_KERNEL(name, shape, ...) \
    LUPEX_DEFINE_KERNEL_PART(name, shape, Run, __VA_ARGS__)

// ---- Positions -----------------------------------------------------------

// 16.16 position of the sample before the first one of a run starting at
// kernel coordinate `first`: nearest (first - dstOrg - 1) x step + srcOrg,
// bilinear centred (first - dstOrg) x step + srcOrg - step / 2 - 0x8000. A
// kernel adds the step before each sample.
inline int32_t NearestStart(int32_t first, int32_t dstOrg, int32_t srcOrg, int32_t step) {
    return platform::WrapToInt32(int64_t(first - dstOrg - 1) * step + int64_t(srcOrg) * 65536);
}
inline int32_t BilinearStart(int32_t first, int32_t dstOrg, int32_t srcOrg, int32_t step) {
    return int32_t(
        uint32_t(int64_t(first - dstOrg) * step + int64_t(srcOrg) * 65536 - step / 2 - 0x8000));
}
// y0 of a band for the context's sampling (nearest or bilinear).
inline int32_t BandY0(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx) {
    return ctx->bilinear ? BilinearStart(band->top, ctx->dstOrgY, ctx->srcOrgY, ctx->yStep)
                         : NearestStart(band->top, ctx->dstOrgY, ctx->srcOrgY, ctx->yStep);
}

// A source row and the weight of the row below it (0: the row below is not read).
struct RowSample {
    int32_t row;
    int32_t weight;
};
// Bilinear rows: above the clip the clip's top row without weight; at or below
// the clip's last row that row without weight.
inline RowSample BilinearRow(int32_t pos, const MIntRect& clip) {
    if (pos < clip.top * 65536) return {clip.top, 0};
    RowSample s{pos >> 16, pos & 0xFFFF};
    if (s.row >= clip.bottom - 1) s = {clip.bottom - 1, 0};
    return s;
}

// A source column and the weight of the next one (0: not read). Columns outside
// the interpolation-safe zone take the clip's edge columns without weight. The
// zone is worked out for the context's own sampling, so a weighted column on
// other positions (nearest positions with bilinear weights) is bounded by the
// clip as well: its neighbour is never read past the clip's last column.
struct ColumnSample {
    int32_t col;
    int32_t weight;
};
inline ColumnSample ZonedColumn(int32_t x, int32_t pos, const MPP_CONVERT_CONTEXT* ctx,
                                bool weighted) {
    if (x < ctx->safeLeft) return {ctx->srcClip.left, 0};
    if (x >= ctx->safeRight - 1) return {ctx->srcClip.right - 1, 0};
    if (!weighted) return {pos >> 16, 0};
    if ((pos >> 16) >= ctx->srcClip.right - 1) return {ctx->srcClip.right - 1, 0};
    if ((pos >> 16) < ctx->srcClip.left) return {ctx->srcClip.left, 0};
    return {pos >> 16, pos & 0xFFFF};
}

// (a << 16) + (b - a) x w, shifted back: the one bilinear step of every kernel.
inline int32_t Lerp16(int32_t a, int32_t b, int32_t w) {
    return (a * 65536 + (b - a) * w) >> 16;
}

// ---- Destination chroma addressing ----------------------------------------

// Along one kernel axis of a band: which destination chroma sample, counted
// from the band's corner, a kernel coordinate falls in. The corner is the
// sample of the band's first kernel coordinate. Along a mirrored (flipped)
// destination axis kernel coordinate v is destination coordinate A - v, and
// samples are counted from the destination's own pairing; for an area of even
// extent this is v / d - first / d as well.
struct ChromaAxis {
    int32_t first;
    int32_t divisor;
    int32_t mirrorSum;  // A, or -1 along an axis that is not mirrored
    int32_t Index(int32_t v) const {
        return mirrorSum < 0 ? Quotient(v) - Quotient(first)
                             : Quotient(mirrorSum - first) - Quotient(mirrorSum - v);
    }
    // v / divisor, without a division for the usual divisors.
    int32_t Quotient(int32_t v) const {
        return divisor == 2 ? v / 2 : divisor == 1 ? v : v / divisor;
    }
};

// The chroma axis of kernel x (kernelX) or kernel y for a band starting at
// `first`, with the destination chroma divisor along that kernel axis.
inline ChromaAxis DestinationChromaAxis(const MPP_CONVERT_CONTEXT* ctx, bool kernelX, int32_t first,
                                        int32_t divisor) {
    const bool alongDstX =
        kernelX != (ctx->swapXY != 0);  // kernel x runs along destination y under swapXY
    const bool mirrored = alongDstX ? ctx->mirror != 0 : ctx->flip != 0;
    const int32_t sum = alongDstX ? 2 * ctx->param.dstOrgX + ctx->dstInfo.width - 1
                                  : 2 * ctx->param.dstOrgY + ctx->dstInfo.height - 1;
    return {first, divisor < 1 ? 1 : divisor, mirrored ? sum : -1};
}

// Where the pixels of a band land in one destination plane: kernel (x, y)
// falls in sample (ax.Index(x), ay.Index(y)) counted from the band's corner,
// one sample along kernel x moving by xAdv bytes and along kernel y by yAdv
// (pixel stride and pitch, exchanged under swapXY).
struct DestinationPlane {
    uint8_t* base;
    ChromaAxis ax, ay;
    int64_t xAdv, yAdv;
    DestinationPlane() = default;
    DestinationPlane(const MIntRect* band, const int32_t* pitches, uint8_t* const* planes,
                     const MPP_CONVERT_CONTEXT* ctx, int i)
        : base(planes[i]),
          ax(DestinationChromaAxis(ctx, true, band->left, ctx->dstLayout.hdiv[i])),
          ay(DestinationChromaAxis(ctx, false, band->top, ctx->dstLayout.vdiv[i])),
          xAdv(ctx->swapXY ? pitches[i] : ctx->dstDesc.pixelStride[i]),
          yAdv(ctx->swapXY ? ctx->dstDesc.pixelStride[i] : pitches[i]) {}
    uint8_t* Row(int32_t y) const { return base + int64_t(ay.Index(y)) * yAdv; }
    uint8_t* At(int32_t x, int32_t y) const { return Row(y) + int64_t(ax.Index(x)) * xAdv; }
};

// ---- Block modes ---------------------------------------------------------

// The block mode a band may use: block kernels need band edges on multiples of
// their block, in the destination as well, where a mirrored axis maps kernel
// v to A - v (A = 2 origin + extent - 1: blocks stay whole when A + 1 is a
// multiple too); other bands take the one-pixel members of the family.
inline int32_t EffectiveBlockMode(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx) {
    const int32_t mode = ctx->blockMode;
    const int32_t n = mode == MPP_BLOCK_2X2 ? 2 : (mode >= MPP_BLOCK_4X4 ? 4 : 1);
    if (n == 1) return mode;
    const int32_t m = n - 1;
    if ((band->left & m) || (band->top & m) || (band->right & m) || (band->bottom & m))
        return MPP_BLOCK_1X1;
    for (int axis = 0; axis < 2; ++axis) {
        const int32_t sum = DestinationChromaAxis(ctx, axis == 0, 0, n).mirrorSum;
        if (sum >= 0 && ((sum + 1) & m)) return MPP_BLOCK_1X1;
    }
    return mode;
}

// ---- Memory --------------------------------------------------------------

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) {
    memcpy(p, &v, 2);
}

}  // namespace lupex::convert
