// Super clarity: an integer-factor enlargement followed by a bilinear fit to
// the requested size; reductions are bilinear only, equal sizes a copy.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/core/plane_layout.h"
#include "engine/core/thread_split.h"
#include "engine/upscale/osc.h"
#include "platform/internal.h"

// OSC_PARAM is exchanged by value: seven 32-bit fields on every ABI.
static_assert(sizeof(OSC_PARAM) == 28);
// The size check alone would still pass if two fields changed places, so this pins the order too:
// edgeGain is the fourth 32-bit field and processChroma the seventh and last.
static_assert(offsetof(OSC_PARAM, edgeGain) == 12 && offsetof(OSC_PARAM, processChroma) == 24);

namespace lupex::upscale {
namespace {

using lupex::engine::ChromaRowBytes;
using lupex::engine::ChromaRows;
using lupex::engine::LayoutOf;
using lupex::engine::PlaneKind;

// Packed formats are refused here even though OSC_InitSuperClarity_nX takes them, because the fit
// below works on separate luma and chroma planes.
bool SuperClarityFormat(uint32_t f) {
    const PlaneKind k = LayoutOf(f).kind;
    return k == PlaneKind::kPlanar || k == PlaneKind::kSemiPlanar;
}

// Evenness makes sw / 2 in OpenHandle equal (sw + 1) / 2 in OSC_SuperClarity, so the chroma tables
// match the planes they are used on. Excluding zero also keeps the scale division defined.
bool ValidSize(int32_t v) {
    return v > 0 && (v & 1) == 0;
}

// The chroma width is counted in sample positions, so an interleaved pair plane has the same width
// as a planar one but two channels.
int32_t ChromaChannels(uint32_t f) {
    return LayoutOf(f).kind == PlaneKind::kSemiPlanar ? 2 : 1;
}

// The fit split: destination rows [0, split) and [split, rows), split being
// rows / 2 rounded up to even.
int32_t FitSplit(int32_t rows) {
    // For 10 rows this gives 5 + 1 = 6, hence [0, 6) and [6, 10); for 8 rows 4 + 1 = 5 drops to 4.
    // One row gives 0, leaving the first half empty, and two rows give 2, leaving the second
    // empty.
    return ((rows / 2) + 1) & ~1;
}

// One bilinear fit of a plane on two worker threads over row halves, each with
// its own table; the caller only waits.
void FitPlane(OSC_HANDLE* h, const uint8_t* src, int32_t sw, int32_t sh, int32_t sPitch,
              int32_t channels, uint8_t* dst, int32_t dw, int32_t dh, int32_t dPitch,
              BL_RESIZE_TABLE* table1, BL_RESIZE_TABLE* table2) {
    const int32_t split = std::min(FitSplit(dh), dh);
    // Both jobs carry the full source and destination geometry; only the row range, table and part
    // number differ, so a row's position in the plane does not depend on which half computes it.
    BL_RESIZE_JOB part1{src,    sw, sh,    sPitch, channels, dst, dw, dh,
                        dPitch, 0,  split, table1, h,        0,   1};
    BL_RESIZE_JOB part2{src,    sw,    sh, sPitch, channels, dst, dw, dh,
                        dPitch, split, dh, table2, h,        0,   2};
    using Share = lupex::engine::WorkerShare<BL_RESIZE_JOB, thread_ImageResize_BL>;
    Share s1(&part1, &h->event1, &h->workerThread1);
    Share s2(&part2, &h->event2, &h->workerThread2);
    // Both shares start before either is waited for, so the halves overlap in time. The jobs live
    // in this stack frame, so both Finish calls must come before the return.
    s1.Start();
    s2.Start();
    s1.Finish();
    s2.Finish();
}

MStatus MakeTablePair(MMemHandle mem, int32_t sw, int32_t sh, int32_t channels, int32_t dw,
                      int32_t dh, BL_RESIZE_TABLE** table, BL_RESIZE_TABLE** copy) {
    // If the copy fails, the first table stays stored in *table and is released with the handle.
    if (MStatus st = ImageResize_AllocMem_BL(mem, sw, sh, channels, dw, dh, table)) return st;
    return ImageResize_CpyMem_BL(mem, sw, sh, channels, dw, dh, table, copy);
}

// Builds only what the chosen road needs, storing each piece in the handle at once. An early
// return therefore leaves a partly built handle, which OSC_InitSuperClarity passes to
// OSC_UninitSuperClarity.
MStatus OpenHandle(MMemHandle mem, OSC_HANDLE* h) {
    const uint32_t f = h->format;
    const int32_t sw = h->srcWidth, sh = h->srcHeight, dw = h->dstWidth, dh = h->dstHeight;
    const int32_t srcCh = int32_t(ChromaRows(f, sh)), dstCh = int32_t(ChromaRows(f, dh));
    const int32_t channels = ChromaChannels(f);
    const bool sameSize = sw == dw && sh == dh;
    if (h->scale > 1.0f) {
        // A ratio of 1.25 is enlarged by 2 and then reduced by the fit, while a ratio of 4 is
        // enlarged by 3 and the fit makes up the rest.
        const int32_t n = h->scale <= 2.0f ? 2 : 3;
        // The products are formed in 64 bits so that the size check sees the true value before it
        // is narrowed to int32_t.
        const int64_t iw = int64_t(n) * sw, ih = int64_t(n) * sh;
        if (!lupex::platform::FitsInt32Size(iw) || !lupex::platform::FitsInt32Size(ih))
            return MERR_INVALID_PARAM;
        if (MStatus st = OSC_InitSuperClarity_nX(mem, &h->nx, f, sw, sh, int32_t(iw), int32_t(ih)))
            return st;
        if (MStatus st = MakeTablePair(mem, sw / 2, srcCh, channels, dw / 2, dstCh, &h->chromaTable,
                                       &h->chromaTableCopy))
            return st;
        // With an exact factor the enlarged image is the result itself, so the record borrows the
        // handle's chroma tables and does chroma too. Otherwise chromaTable1 stays unset, which
        // makes OSC_SuperClarity_nX do luma only; that matters because the intermediate image has
        // just plane 0.
        if (iw == dw && ih == dh) {
            h->nx->chromaTable1 = &h->chromaTable;
            h->nx->chromaTable2 = &h->chromaTableCopy;
        } else {
            const int64_t pitch = lupex::engine::Pitch4(iw);
            if (!lupex::platform::FitsInt32Size(pitch * ih)) return MERR_INVALID_PARAM;
            h->intermediate.format = f;
            h->intermediate.width = int32_t(iw);
            h->intermediate.height = int32_t(ih);
            h->intermediate.pitch[0] = int32_t(pitch);
            h->intermediate.plane[0] =
                static_cast<uint8_t*>(lupex::engine::Allocate(mem, pitch * ih));
            if (!h->intermediate.plane[0]) return MERR_NO_MEMORY;
            if (MStatus st = MakeTablePair(mem, int32_t(iw), int32_t(ih), 1, dw, dh, &h->lumaTable,
                                           &h->lumaTableCopy))
                return st;
        }
    } else if (!sameSize) {
        // Neither side grows here and at least one shrinks, so the luma tables run straight from
        // the source size.
        if (MStatus st = MakeTablePair(mem, sw, sh, 1, dw, dh, &h->lumaTable, &h->lumaTableCopy))
            return st;
        if (MStatus st = MakeTablePair(mem, sw / 2, srcCh, channels, dw / 2, dstCh, &h->chromaTable,
                                       &h->chromaTableCopy))
            return st;
    }
    // Every road ends here, the plain copy included, so a handle for equal sizes can also fail
    // with MERR_NO_MEMORY.
    h->edgeSharpenBuffer =
        static_cast<uint8_t*>(lupex::engine::Allocate(mem, 5 * lupex::engine::Pitch4(dw)));
    return h->edgeSharpenBuffer ? MOK : MERR_NO_MEMORY;
}

// The images match the handle: format, sizes, and the planes the call touches.
MStatus CheckImages(const OSC_HANDLE* h, const OSVLOFFSCREEN* src, const OSVLOFFSCREEN* dst,
                    bool chroma) {
    if (src->format != h->format || dst->format != h->format) return MERR_UNSUPPORTED;
    auto fits = [&](const OSVLOFFSCREEN* img, int32_t w, int32_t hh) {
        if (img->width != w || img->height != hh) return false;
        if (!img->plane[0] || img->pitch[0] < w) return false;
        // When chroma is off, the chroma planes are not examined, so a caller may leave them out.
        return !chroma || lupex::engine::PlanesCover(img, w, hh);
    };
    if (!fits(src, h->srcWidth, h->srcHeight) || !fits(dst, h->dstWidth, h->dstHeight))
        return MERR_INVALID_PARAM;
    return MOK;
}

void CopyPlane(const uint8_t* s, int32_t sPitch, uint8_t* d, int32_t dPitch, int64_t rows,
               int64_t bytes) {
    // Identical pointers mean an in-place call, and memcpy on overlapping memory is undefined.
    if (s == d) return;
    for (int64_t y = 0; y < rows; ++y) std::memcpy(d + y * dPitch, s + y * sPitch, size_t(bytes));
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;
using lupex::engine::Release;

MStatus OSC_GetDefaultParam(int32_t type, OSC_PARAM* param) {
    if (!param) return MERR_INVALID_PARAM;
    // Any path but 3 takes the trained road in OSR_VideoLumUpscaler, so the default selects it.
    param->path = 2;
    param->mode = 1;
    param->reserved1 = 0;
    param->reserved2 = 8;
    param->processChroma = 1;
    static const float kLevel[5] = {0.5f, 0.5f, 0.75f, 0.75f, 1.0f};
    static const float kEdgeGain[5] = {0.1f, 0.3f, 0.5f, 0.5f, 0.5f};
    // An out-of-range type fails after the fixed fields have been written, with level and edgeGain
    // left as they were.
    if (type < 0 || type > 4) return MERR_INVALID_PARAM;
    param->level = kLevel[type];
    param->edgeGain = kEdgeGain[type];
    return MOK;
}

MStatus OSC_InitSuperClarity(MMemHandle mem, OSC_HANDLE** handle, uint32_t format, int32_t srcWidth,
                             int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
    if (!handle) return MERR_INVALID_PARAM;
    if (!SuperClarityFormat(format) || !ValidSize(srcWidth) || !ValidSize(srcHeight) ||
        !ValidSize(dstWidth) || !ValidSize(dstHeight))
        return MERR_UNSUPPORTED;
    OSC_HANDLE* h = lupex::engine::AllocateArray<OSC_HANDLE>(mem, 1);
    if (!h) return MERR_NO_MEMORY;
    h->srcWidth = srcWidth;
    h->srcHeight = srcHeight;
    h->dstWidth = dstWidth;
    h->dstHeight = dstHeight;
    h->format = format;
    // The larger ratio decides, so 640x480 to 1280x480 counts as 2: luma goes to 1280x960 and the
    // fit then halves the height.
    h->scale = std::max(static_cast<float>(dstWidth) / static_cast<float>(srcWidth),
                        static_cast<float>(dstHeight) / static_cast<float>(srcHeight));
    // The caller's *handle is written only on success; on failure it keeps its old value.
    if (MStatus st = OpenHandle(mem, h)) {
        OSC_UninitSuperClarity(mem, &h);
        return st;
    }
    *handle = h;
    return MOK;
}

void OSC_UninitSuperClarity(MMemHandle mem, OSC_HANDLE** handle) {
    if (!handle || !*handle) return;
    OSC_HANDLE* h = *handle;
    // The record may hold the addresses of this handle's table fields, but it does not own the
    // tables, so they are released once, below.
    OSC_UninitSuperClarity_nX(mem, &h->nx);
    Release(mem, h->chromaTable);
    Release(mem, h->lumaTable);
    Release(mem, h->lumaTableCopy);
    Release(mem, h->chromaTableCopy);
    Release(mem, h->intermediate.plane[0]);
    Release(mem, h->edgeSharpenBuffer);
    Release(mem, h);
    *handle = nullptr;
}

MStatus OSC_SuperClarity(OSC_HANDLE* handle, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                         const OSC_PARAM* param) {
    if (!handle || !src || !dst || !param) return MERR_INVALID_PARAM;
    OSC_HANDLE* h = handle;
    // Any non-zero processChroma processes chroma on every road.
    OSC_PARAM p = *param;
    // OSC_SuperClarity_nX tests for exactly 1, so without this a value such as 5 would give chroma
    // on the fit road and none on the exact-factor road.
    if (p.processChroma != 0) p.processChroma = 1;
    const bool chroma = p.processChroma != 0;
    if (MStatus st = CheckImages(h, src, dst, chroma)) return st;
    const uint32_t f = h->format;
    const int32_t sw = h->srcWidth, sh = h->srcHeight, dw = h->dstWidth, dh = h->dstHeight;

    if (sw == dw && sh == dh) {
        CopyPlane(src->plane[0], src->pitch[0], dst->plane[0], dst->pitch[0], sh, sw);
        if (chroma) {
            for (int pl = 1; pl <= lupex::engine::ChromaPlaneCount(f); ++pl)
                CopyPlane(src->plane[pl], src->pitch[pl], dst->plane[pl], dst->pitch[pl],
                          ChromaRows(f, sh), ChromaRowBytes(f, sw));
        }
        return MOK;
    }
    const OSVLOFFSCREEN* fitSource = src;
    if (h->nx) {
        // This is the same test as in OpenHandle, so the record has its chroma tables exactly when
        // it writes straight to dst. For 640x480 to 800x600 it fails: luma goes through 1280x960,
        // while chroma goes directly from 320 to 400 columns.
        if (h->nx->dstWidth == dw && h->nx->dstHeight == dh)
            return OSC_SuperClarity_nX(h->nx, src, dst, &p);
        if (MStatus st = OSC_SuperClarity_nX(h->nx, src, &h->intermediate, &p)) return st;
        fitSource = &h->intermediate;
    }
    FitPlane(h, fitSource->plane[0], fitSource->width, fitSource->height, fitSource->pitch[0], 1,
             dst->plane[0], dw, dh, dst->pitch[0], h->lumaTable, h->lumaTableCopy);
    if (!chroma) return MOK;
    // Chroma is fitted from the source, never from the enlarged luma image.
    const int32_t scw = (sw + 1) / 2, dcw = (dw + 1) / 2;
    const bool half = LayoutOf(f).halfHeightChroma;
    // These sizes must equal the ones OpenHandle gave to MakeTablePair; formats with full-height
    // chroma keep the luma row count.
    const int32_t sch = half ? (sh + 1) / 2 : sh, dch = half ? (dh + 1) / 2 : dh;
    const int32_t channels = ChromaChannels(f);
    // FitPlane waits for both workers before it returns, so one pair of tables serves the planes
    // in turn.
    for (int pl = 1; pl <= lupex::engine::ChromaPlaneCount(f); ++pl)
        FitPlane(h, src->plane[pl], scw, sch, src->pitch[pl], channels, dst->plane[pl], dcw, dch,
                 dst->pitch[pl], h->chromaTable, h->chromaTableCopy);
    return MOK;
}
