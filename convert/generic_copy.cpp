// Same-format 1:1 copies of the generic converter: each row of pixels is one
// memcpy, or one reversal under a mirror (the flip is already in the pitch).
#include "convert/generic_copy.h"

#include "convert/format.h"
#include "convert/generic_rules.h"
#include "convert/rows.h"

#include <string.h>

namespace lupex::convert {
namespace {

// Bytes of each pixel that the per-pixel rules carry from source to
// destination: the channels and the alpha a 32-bit source brings into the
// destination's free byte. Returns false when the layouts differ.
bool RgbKeptBits(const MPP_CONVERT_CONTEXT* ctx, uint32_t* keep) {
    const MPP_PLANE_LAYOUT& s = ctx->srcLayout;
    const MPP_PLANE_LAYOUT& d = ctx->dstLayout;
    if (ctx->srcInfo.palette || ctx->srcInfo.depth != ctx->dstInfo.depth) return false;
    uint32_t bits = 0;
    for (int i = 0; i < 3; ++i) {
        if (s.chanBits[i] != d.chanBits[i] || s.chanPos[i] != d.chanPos[i]) return false;
        bits |= ((1u << s.chanBits[i]) - 1) << s.chanPos[i];
    }
    const int32_t alpha = RgbAlphaByte(ctx);
    if (alpha >= 0 && RgbSourceCarriesAlpha(ctx)) {
        // The source's alpha is its top byte; only there does it land unchanged.
        if (alpha != 3) return false;
        bits |= 0xFF000000u;
    }
    *keep = bits;
    return true;
}

// Rows of n pixels of kBytes bytes, all bytes kept: memcpy, or a reversal.
void CopyRows(const MIntRect& b, int32_t bytes, const uint8_t* src, int64_t sp, uint8_t* dst,
              int64_t dp, bool mirrored) {
    const int32_t n = b.right - b.left;
    const RowKernels& rows = Rows();
    for (int32_t y = 0; y < b.bottom - b.top; ++y) {
        const uint8_t* in = src + y * sp;
        uint8_t* out = dst + y * dp;
        if (!mirrored) {
            memcpy(out, in, size_t(n) * size_t(bytes));
            continue;
        }
        // The corner pixel is the row's rightmost one.
        uint8_t* left = out - int64_t(n - 1) * bytes;
        if (bytes == 2)
            rows.reversePairs(left, in, n);
        else if (bytes == 3)
            rows.reverse24(left, in, n);
        else
            rows.reverse32(left, in, n);
    }
}

// Rows of RGB pixels whose unused bits the per-pixel rules clear.
void CopyRowsMasked(const MIntRect& b, int32_t bytes, uint32_t keep, const uint8_t* src, int64_t sp,
                    uint8_t* dst, int64_t dp, bool mirrored) {
    const int32_t n = b.right - b.left;
    uint8_t mask[4];
    for (int k = 0; k < 4; ++k) mask[k] = uint8_t(keep >> (8 * k));
    // Destination pixel i of a row (leftwards from the corner when mirrored).
    const int64_t step = mirrored ? -bytes : bytes;
    for (int32_t y = 0; y < b.bottom - b.top; ++y) {
        const uint8_t* in = src + y * sp;
        uint8_t* out = dst + y * dp;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < bytes; ++k) out[i * step + k] = in[i * bytes + k] & mask[k];
    }
}

// Packed 4:2:2 at an even column offset: whole pairs of pixels are whole
// four-byte groups; a pixel alone at either end of the band writes its group's
// chroma and its own luma byte only.
void CopyPacked422(const MIntRect& b, const MPP_CONVERT_CONTEXT* ctx, const uint8_t* srcGroups,
                   int64_t sp, uint8_t* dstRow, int64_t dp) {
    const MPP_FORMAT_DESC& d = ctx->dstDesc;
    const int32_t swapped = IsSwappedLumaYUV422(d.formatCode) ? 1 : 0;
    const int32_t first = (b.left + 1) & ~1, end = b.right & ~1;
    // Byte of pixel x's group relative to the row's corner pixel (its luma byte).
    const auto group = [&](int32_t x) { return 2 * int64_t((x & ~1) - b.left) - d.offset[0]; };
    const auto lone = [&](uint8_t* out, const uint8_t* in, int32_t x) {
        const int64_t g = group(x);
        const int64_t luma = d.offset[0] + 2 * ((x & 1) ^ swapped);
        out[g + luma] = in[g + luma];
        out[g + d.offset[1]] = in[g + d.offset[1]];
        out[g + d.offset[2]] = in[g + d.offset[2]];
    };
    for (int32_t y = 0; y < b.bottom - b.top; ++y) {
        const uint8_t* in = srcGroups + y * sp;  // aligned with the destination's groups
        uint8_t* out = dstRow + y * dp;
        if (first < end) memcpy(out + group(first), in + group(first), size_t(2 * (end - first)));
        // An odd left edge is a pair's second pixel, an odd right edge the next
        // pair's first (never the same pixel).
        if (b.left & 1) lone(out, in, b.left);
        if (b.right & 1) lone(out, in, b.right - 1);
    }
}

}  // namespace

bool GenericCopyPath(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                     uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                     const MPP_CONVERT_CONTEXT* ctx) {
    const MPP_FORMAT_CODE code = ctx->srcDesc.formatCode;
    if (code != ctx->dstDesc.formatCode || ctx->swapXY || ctx->adjustTable ||
        !SamplesOneToOne(band, ctx))
        return false;
    const MIntRect& b = *band;
    const int32_t dx = ctx->srcOrgX - ctx->dstOrgX, dy = ctx->srcOrgY - ctx->dstOrgY;
    const int64_t sp = srcPitches[0], dp = dstPitches[0];
    const bool mirrored = ctx->mirror != 0;
    if (code == MPP_FMT_RGB) {
        uint32_t keep;
        if (ctx->convClass != MPP_CLASS_RGB_TO_RGB || !RgbKeptBits(ctx, &keep)) return false;
        const int32_t bytes = ctx->dstInfo.depth / 8;
        const uint8_t* src = srcPlanes[0] + int64_t(b.top + dy) * sp + int64_t(b.left + dx) * bytes;
        const uint32_t all = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        if (keep == all)
            CopyRows(b, bytes, src, sp, dstPlanes[0], dp, mirrored);
        else
            CopyRowsMasked(b, bytes, keep, src, sp, dstPlanes[0], dp, mirrored);
        return true;
    }
    if (ctx->convClass != MPP_CLASS_YUV_TO_YUV) return false;
    // Plane 0 is bound at the luma byte of pixel (0, 0); its pixel starts
    // offset[0] bytes before.
    const int64_t lumaOffset = ctx->srcDesc.offset[0];
    if (IsPacked444(code)) {
        const uint8_t* src =
            srcPlanes[0] - lumaOffset + int64_t(b.top + dy) * sp + int64_t(b.left + dx) * 3;
        CopyRows(b, 3, src, sp, dstPlanes[0] - lumaOffset, dp, mirrored);
        return true;
    }
    if (IsPacked422(code) && !mirrored && (dx & 1) == 0) {
        // Source bytes aligned with the destination row: the source's luma byte of
        // the band's first pixel, as dstPlanes[0] is the destination's.
        const uint8_t* src = srcPlanes[0] + int64_t(b.top + dy) * sp + 2 * int64_t(b.left + dx);
        CopyPacked422(b, ctx, src, sp, dstPlanes[0], dp);
        return true;
    }
    return false;
}

}  // namespace lupex::convert
