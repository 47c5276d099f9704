// Rules of the generic converter that its faster paths must share with the
// per-pixel converter: when a band's sampling is a plain 1:1 offset, and where
// the alpha byte of a 32-bit RGB destination comes from.
#pragma once

#include "convert/kernel_support.h"

namespace lupex::convert {

// True when the generic converter samples every pixel (x, y) of the band at
// source pixel (x + srcOrgX - dstOrgX, y + srcOrgY - dstOrgY): unit steps, no
// interpolation, and no pixel clamped to the clip's edges. Clamping moves
// columns only at or beyond the clip's edges and rows only beyond them, and
// both are monotone, so the band's corner pixels decide.
inline bool SamplesOneToOne(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx) {
    if (!ctx->oneToOne || ctx->bilinear || ctx->xStep != 0x10000 || ctx->yStep != 0x10000)
        return false;
    const int32_t dx = ctx->srcOrgX - ctx->dstOrgX, dy = ctx->srcOrgY - ctx->dstOrgY;
    const auto column = [&](int32_t x) {
        const int32_t pos = platform::WrapToInt32(int64_t(x - ctx->dstOrgX) * 65536 +
                                                  int64_t(ctx->srcOrgX) * 65536);
        return ZonedColumn(x, pos, ctx, false).col == x + dx;
    };
    const auto row = [&](int32_t y) {
        const int32_t pos = platform::WrapToInt32(int64_t(y - ctx->dstOrgY) * 65536 +
                                                  int64_t(ctx->srcOrgY) * 65536);
        return BilinearRow(pos, ctx->srcClip).row == y + dy;
    };
    return column(band->left) && column(band->right - 1) && row(band->top) && row(band->bottom - 1);
}

// The byte of a 32-bit RGB destination that its three 8-bit channels leave
// free, which carries alpha; -1 for layouts without one.
inline int32_t RgbAlphaByte(const MPP_CONVERT_CONTEXT* ctx) {
    const MPP_PLANE_LAYOUT& l = ctx->dstLayout;
    if (ctx->dstDesc.formatCode != MPP_FMT_RGB || ctx->dstInfo.depth != 32 || l.chanBits[0] != 8 ||
        l.chanBits[1] != 8 || l.chanBits[2] != 8)
        return -1;
    const int32_t used =
        (1 << (l.chanPos[0] / 8)) | (1 << (l.chanPos[1] / 8)) | (1 << (l.chanPos[2] / 8));
    const bool aligned = l.chanPos[0] % 8 == 0 && l.chanPos[1] % 8 == 0 && l.chanPos[2] % 8 == 0;
    if (!aligned || __builtin_popcount(unsigned(used)) != 3) return -1;
    return (48 - l.chanPos[0] - l.chanPos[1] - l.chanPos[2]) / 8;
}

// A 32-bit RGB source whose R sits at bit 16 or 0 carries alpha in its top byte.
inline bool RgbSourceCarriesAlpha(const MPP_CONVERT_CONTEXT* ctx) {
    return ctx->srcDesc.formatCode == MPP_FMT_RGB && ctx->srcInfo.palette == nullptr &&
           ctx->srcInfo.depth == 32 &&
           (ctx->srcLayout.chanPos[0] == 16 || ctx->srcLayout.chanPos[0] == 0);
}

// A 24-bit RGB source brings no alpha: a 32-bit destination's free byte then
// takes the context's alpha, as the kernels write it.
inline bool RgbSourceTakesContextAlpha(const MPP_CONVERT_CONTEXT* ctx) {
    return ctx->srcDesc.formatCode == MPP_FMT_RGB && ctx->srcInfo.palette == nullptr &&
           ctx->srcInfo.depth == 24;
}

}  // namespace lupex::convert
