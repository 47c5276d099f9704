// Rectangle and whole-image copies between plane images, with the format
// conversions the engine admits, and the in-place chroma pair swap.
#include <algorithm>
#include <cstring>

#include "engine/core/otv.h"
#include "engine/core/plane_layout.h"

namespace lupex::engine {
namespace {

// The 64-bit row index makes the whole product 64-bit, so the offset of a late row in a large
// plane can't overflow int32_t.
uint8_t* Row(uint8_t* plane, int32_t pitch, int64_t y) {
    return plane + y * pitch;
}
const uint8_t* Row(const uint8_t* plane, int32_t pitch, int64_t y) {
    return plane + y * pitch;
}

// The two pitches are applied separately, so images with different padding can be copied. Only the
// first `bytes` of a destination row change, and its padding keeps its content.
void CopyRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int64_t rows,
              int64_t bytes) {
    // A negative count would become a huge size_t in the memcpy below.
    if (bytes <= 0) return;
    for (int64_t y = 0; y < rows; ++y)
        std::memcpy(Row(dst, dstPitch, y), Row(src, srcPitch, y), size_t(bytes));
}

void SwapPairs(uint8_t* row, int64_t pairs) {
    for (int64_t j = 0; j < pairs; ++j) std::swap(row[2 * j], row[2 * j + 1]);
}

// Chroma rows of a semi-planar destination taken from every `step`-th source
// pair row, optionally with the two bytes of each pair exchanged.
void CopyPairRows(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src, int64_t rows, int step, bool swap) {
    const int64_t w = dst->width;
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst->plane[1], dst->pitch[1], y);
        std::memcpy(d, Row(src->plane[1], src->pitch[1], y * step), size_t(w));
        // The exchange happens in the destination after the copy, so the const source row stays
        // untouched.
        if (swap) SwapPairs(d, w / 2);
    }
}

// 4:2:2 planar chroma into pairs, every second row (4:2:0 destination).
void PlanarToPairs(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src, bool vFirst) {
    const int64_t pairs = dst->width / 2, rows = dst->height / 2;
    for (int64_t y = 0; y < rows; ++y) {
        // Source rows 0, 2, 4 and so on are taken as they are. The odd chroma rows are dropped,
        // not averaged into their neighbours.
        const uint8_t* u = Row(src->plane[1], src->pitch[1], 2 * y);
        const uint8_t* v = Row(src->plane[2], src->pitch[2], 2 * y);
        uint8_t* d = Row(dst->plane[1], dst->pitch[1], y);
        for (int64_t j = 0; j < pairs; ++j) {
            d[2 * j] = vFirst ? v[j] : u[j];
            d[2 * j + 1] = vFirst ? u[j] : v[j];
        }
    }
}

// Packs luma and 4:2:2 chroma into YUYV rows; `chroma(y, x)` gives the U and V
// of the pixel pair starting at even x.
template <class Chroma>
void PackYuyv(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src, Chroma chroma) {
    for (int64_t y = 0; y < dst->height; ++y) {
        const uint8_t* luma = Row(src->plane[0], src->pitch[0], y);
        uint8_t* d = Row(dst->plane[0], dst->pitch[0], y);
        // The bound admits whole pixel pairs only, because both pixels share one U and one V. At x
        // = 2 the bytes 4 to 7 become luma[2], U, luma[3], V.
        for (int64_t x = 0; x + 1 < dst->width; x += 2) {
            uint8_t u, v;
            chroma(y, x, u, v);
            d[2 * x] = luma[x];
            d[2 * x + 1] = u;
            d[2 * x + 2] = luma[x + 1];
            d[2 * x + 3] = v;
        }
    }
}

// Relies on otvCopyImageData having checked that the sizes match and that both images hold all the
// planes. The source's sizes therefore serve for both sides.
MStatus CopySameFormat(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src) {
    const uint32_t f = src->format;
    CopyRows(dst->plane[0], dst->pitch[0], src->plane[0], src->pitch[0], src->height,
             LumaRowBytes(f, src->width));
    const int64_t rows = ChromaRows(f, src->height), bytes = ChromaRowBytes(f, src->width);
    for (int p = 1; p <= ChromaPlaneCount(f); ++p)
        CopyRows(dst->plane[p], dst->pitch[p], src->plane[p], src->pitch[p], rows, bytes);
    return MOK;
}

// Expects a pair that IsAdmittedPair accepts. No packed source is admitted, so plane 0 of the
// source holds one luma byte per pixel here.
void ConvertFormat(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src) {
    const uint32_t from = src->format, to = dst->format;
    // A YUYV destination has no separate luma plane; PackYuyv weaves the luma in together with the
    // chroma.
    if (to != OSVL_PAF_YUYV)
        CopyRows(dst->plane[0], dst->pitch[0], src->plane[0], src->pitch[0], src->height,
                 src->width);
    const bool fromVu = LayoutOf(from).vuOrder, toVu = LayoutOf(to).vuOrder;
    if (from == OSVL_PAF_I422) {
        if (to == OSVL_PAF_YUYV) {
            PackYuyv(dst, src, [&](int64_t y, int64_t x, uint8_t& u, uint8_t& v) {
                u = Row(src->plane[1], src->pitch[1], y)[x / 2];
                v = Row(src->plane[2], src->pitch[2], y)[x / 2];
            });
        } else {
            // The remaining admitted targets of I422 are NV12 and NV21, both with half-height
            // chroma, which is why PlanarToPairs can halve the rows unconditionally.
            PlanarToPairs(dst, src, toVu);
        }
        return;
    }
    // Semi-planar source.
    if (to == OSVL_PAF_YUYV) {
        PackYuyv(dst, src, [&](int64_t y, int64_t x, uint8_t& u, uint8_t& v) {
            const uint8_t* c = Row(src->plane[1], src->pitch[1], y);
            // x is even, so the pair shared by pixels x and x + 1 sits at bytes x and x + 1 of the
            // chroma row.
            u = fromVu ? c[x + 1] : c[x];
            v = fromVu ? c[x] : c[x + 1];
        });
        return;
    }
    // The heights differ only when going from 4:2:2 down to 4:2:0, since no admitted pair adds
    // chroma rows. NV16 to NV12 thus takes every second row, and NV12 to NV21 takes each one.
    const bool sameHeight = LayoutOf(from).halfHeightChroma == LayoutOf(to).halfHeightChroma;
    const int64_t rows = ChromaRows(to, dst->height);
    // Bytes are exchanged only if the pair orders differ: NV16 to NV21 swaps, NV61 to NV21 copies
    // straight.
    CopyPairRows(dst, src, rows, sameHeight ? 1 : 2, fromVu != toVu);
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

int32_t otvCopyImageRect(const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst, int32_t sx, int32_t sy,
                         int32_t dx, int32_t dy, int32_t w, int32_t h) {
    if (!src || !dst || !src->plane[0] || !dst->plane[0]) return MERR_INVALID_PARAM;
    // Clip the rectangle to both images so that a caller's shift can never
    // address outside either.
    int64_t x0 = sx, y0 = sy, x1 = dx, y1 = dy, cw = w, chh = h;
    // Cutting columns off the left of the source moves the destination start by the same amount,
    // so the remaining pixels land where they would have. With sx = -3, dx = 5 and w = 10 this
    // gives x0 = 0, x1 = 8 and cw = 7.
    if (x0 < 0) {
        cw += x0;
        x1 -= x0;
        x0 = 0;
    }
    if (y0 < 0) {
        chh += y0;
        y1 -= y0;
        y0 = 0;
    }
    // The same cut for a destination that starts before its edge. It must follow the source step,
    // which may already have raised x1, and it can only raise x0, so x0 stays at or above 0.
    if (x1 < 0) {
        cw += x1;
        x0 -= x1;
        x1 = 0;
    }
    if (y1 < 0) {
        chh += y1;
        y0 -= y1;
        y1 = 0;
    }
    // A rectangle that starts beyond an edge ends up with a size of 0 or less here and is treated
    // as an empty copy, not an error.
    cw = std::min({cw, int64_t(src->width) - x0, int64_t(dst->width) - x1});
    chh = std::min({chh, int64_t(src->height) - y0, int64_t(dst->height) - y1});
    if (cw <= 0 || chh <= 0) return MOK;

    for (int64_t r = 0; r < chh; ++r)
        std::memcpy(Row(dst->plane[0], dst->pitch[0], y1 + r) + x1,
                    Row(src->plane[0], src->pitch[0], y0 + r) + x0, size_t(cw));
    const uint32_t f = src->format;
    // Chroma starts are rounded up: x0 = 5 gives csx = 3, the sample of pixels 6 and 7, so the
    // sample shared with pixel 4 outside the rectangle is left alone.
    const int64_t csx = (x0 + 1) / 2, csy = (y0 + 1) / 2, cdx = (x1 + 1) / 2, cdy = (y1 + 1) / 2;
    // Rounding the start up can leave fewer chroma rows than chh / 2. With a source height of 9,
    // y0 = 5 and chh = 4, half the height is 2, but 9 / 2 - 3 leaves 1 row.
    const int64_t crows =
        std::min({chh / 2, int64_t(src->height) / 2 - csy, int64_t(dst->height) / 2 - cdy});
    if (f == OSVL_PAF_I420) {
        const int64_t cols =
            std::min({cw / 2, int64_t(src->width) / 2 - csx, int64_t(dst->width) / 2 - cdx});
        for (int p = 1; p <= 2; ++p) {
            // `cols` can be negative and must not reach the size_t cast. A negative `crows` needs
            // no test, since the loop then doesn't run.
            if (!src->plane[p] || !dst->plane[p] || cols <= 0) continue;
            for (int64_t r = 0; r < crows; ++r)
                std::memcpy(Row(dst->plane[p], dst->pitch[p], cdy + r) + cdx,
                            Row(src->plane[p], src->pitch[p], csy + r) + csx, size_t(cols));
        }
    } else if (f == OSVL_PAF_NV12 || f == OSVL_PAF_NV21) {
        // Counted in U/V pairs, hence the doubled offsets and byte count in the memcpy.
        const int64_t pairs =
            std::min({cw / 2, int64_t(src->width) / 2 - csx, int64_t(dst->width) / 2 - cdx});
        if (src->plane[1] && dst->plane[1] && pairs > 0) {
            for (int64_t r = 0; r < crows; ++r)
                std::memcpy(Row(dst->plane[1], dst->pitch[1], cdy + r) + 2 * cdx,
                            Row(src->plane[1], src->pitch[1], csy + r) + 2 * csx,
                            size_t(2 * pairs));
        }
    }
    return MOK;
}

MStatus otvCopyImageData(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src) {
    if (!dst || !src || dst->width != src->width || dst->height != src->height)
        return MERR_INVALID_PARAM;
    if (dst->format == src->format) {
        // An unknown format shared by both images is reported as unsupported, while two different
        // formats without a conversion count as an invalid parameter.
        if (!IsEngineFormat(src->format)) return MERR_UNSUPPORTED;
    } else if (!IsAdmittedPair(src->format, dst->format)) {
        return MERR_INVALID_PARAM;
    }
    // Has to come before the plane check, because PlanesCover returns false for sizes that are not
    // positive.
    if (src->width <= 0 || src->height <= 0) return MOK;
    // Both images must carry every plane their formats use.
    if (!PlanesCover(src, src->width, src->height) || !PlanesCover(dst, dst->width, dst->height))
        return MERR_INVALID_PARAM;
    if (dst->format == src->format) return CopySameFormat(dst, src);
    ConvertFormat(dst, src);
    return MOK;
}

// Exchanges U and V in place. The format field is not changed, so relabelling NV12 as NV21 is left
// to the caller, and a second call restores the original order.
void otvUVImage_Swap(OSVLOFFSCREEN* image) {
    if (!image || !image->plane[1] || LayoutOf(image->format).kind != PlaneKind::kSemiPlanar)
        return;
    const int64_t rows = ChromaRows(image->format, image->height);
    for (int64_t y = 0; y < rows; ++y)
        SwapPairs(Row(image->plane[1], image->pitch[1], y), image->width / 2);
}
