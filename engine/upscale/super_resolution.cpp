// Integer-factor super resolution: chroma by the fixed doublers or the
// bilinear tables, luma by the edge map, the cubic fill and the trained
// refinement.
#include <algorithm>
#include <cstring>

#include "engine/core/plane_layout.h"
#include "engine/core/thread_split.h"
#include "engine/upscale/chroma_double.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/trained_driver.h"
#include "platform/internal.h"

namespace lupex::upscale {
namespace {

using lupex::engine::ChromaRows;
using lupex::engine::LayoutOf;
using lupex::engine::PlaneKind;

// Only the source size needs this test: the destination is an exact multiple of it, so it is even
// and positive as well.
bool ValidSize(int32_t v) {
    return v > 0 && (v & 1) == 0;
}

// The luma plane (and, when `chroma`, the chroma planes) of an image of the
// given size are present with pitches that hold a row.
bool ImageMatches(const OSVLOFFSCREEN* img, uint32_t format, int32_t w, int32_t h, bool chroma) {
    if (img->format != format || img->width != w || img->height != h) return false;
    // The row length is in bytes, so a packed image needs a pitch that holds two bytes per pixel.
    if (!img->plane[0] || img->pitch[0] < lupex::engine::LumaRowBytes(format, w)) return false;
    return !chroma || lupex::engine::PlanesCover(img, w, h);
}

// The two-way edge map: part 1 rows 1 .. 2 (srcH >> 2), part 2 the rest.
void SplitEdgeMap(OSR_CONTEXT* c) {
    // The end row is inclusive here, unlike in the bitmap jobs. For 10 rows mid is 4, giving rows
    // 1 to 4 and 5 to 8; rows 0 and 9 are left to PlaceBorderRows. With 4 rows the second part is
    // 3 to 2, which is empty.
    const int32_t mid = 2 * (c->srcHeight >> 2);
    auto job = [&](int32_t first, int32_t end, int32_t part) {
        return OSR_EDGE_JOB{c,           c->src,      c->dst,      c->edgeBitmap, c->edgeMap,
                            c->srcWidth, c->srcPitch, c->dstWidth, c->dstPitch,   c->edgePitch,
                            0,           c->factor,   c->format,   first,         end,
                            0,           part};
    };
    // Part 2 goes to the worker thread while part 1 runs on the calling thread, the pattern used
    // for each two-way split in this driver.
    OSR_EDGE_JOB part1 = job(1, mid, 1), part2 = job(mid + 1, c->srcHeight - 2, 2);
    lupex::engine::RunTwoWay<OSR_EDGE_JOB, otvLumEdgeMapThread>(
        &part2, &c->event, [&] { otvLumEdgeMapThread(&part1); });
}

// The bitmap: the two seam rows first (their dilation reaches the rows on both
// sides of the split), then two parts over disjoint rows.
void SplitEdgeBitmap(OSR_CONTEXT* c) {
    const int32_t h = c->srcHeight, half = h / 2;
    // The bitmap belongs to the record and still holds the bits of the previous call, so it is
    // cleared before the seam rows are written.
    std::memset(c->edgeBitmap, 0, size_t(h) * size_t(BitmapStride(c->edgePitch)));
    // End rows are exclusive. For 12 rows the seam is rows 5 and 6, part 1 takes 2 to 4 and part 2
    // takes 7 to 9. Doing the seam before the threads start keeps them from writing the same
    // bitmap rows at the same time.
    BitmapRows(c->edgeBitmap, c->edgeMap, c->srcWidth, h, c->edgePitch, half - 1, half + 1);
    OSR_BITMAP_JOB part1{c, c->edgeBitmap, c->edgeMap, c->srcWidth, c->edgePitch, 2, half - 1, 0,
                         1};
    OSR_BITMAP_JOB part2{
        c, c->edgeBitmap, c->edgeMap, c->srcWidth, c->edgePitch, half + 1, h - 2, 0, 2};
    lupex::engine::RunTwoWay<OSR_BITMAP_JOB, otvLumEdgeBitmapThread>(
        &part2, &c->event, [&] { otvLumEdgeBitmapThread(&part1); });
}

// The trained path needs five byte-map rows around every bitmap row.
constexpr int32_t kMinTrainedRows = 6;

// The order matters: the border rows and edge map come first, the bitmap is derived from the
// finished map, and the refinement needs the bitmap complete. The map is cleared because it too is
// reused between calls and the edge jobs skip its first and last rows.
MStatus TrainedPlanar(OSR_CONTEXT* c) {
    std::memset(c->edgeMap, 0, size_t(c->srcHeight) * size_t(c->edgePitch));
    PlaceBorderRows(GeometryOf(c));
    SplitEdgeMap(c);
    // At 6 rows only the seam rows 2 and 3 are computed, and they reach rows 0 to 5. A shorter
    // image would make them read outside the map, so it gets the cubic fill alone.
    const bool refine = c->srcHeight >= kMinTrainedRows;
    if (refine) SplitEdgeBitmap(c);
    // The two-thread cubic fill and the two-thread refinement, fused (same bytes).
    FillAndRefine(c, refine);
    return MOK;
}

// OSR_VideoLumUpscaler can be called with a context that was not built by OSC_SuperClarity_nX, so
// sizes, pitches and pointers are checked again. The factor is widened to 64 bits so that a huge
// width cannot wrap around and match.
bool ContextConsistent(const OSR_CONTEXT* c) {
    const bool packed = LayoutOf(c->format).kind == PlaneKind::kPacked;
    const int64_t bpp = packed ? 2 : 1;
    return c->src && c->dst && c->edgeMap && c->edgeBitmap && c->srcWidth >= 2 &&
           c->srcHeight >= 2 && c->dstWidth == int64_t(c->factor) * c->srcWidth &&
           c->dstHeight == int64_t(c->factor) * c->srcHeight && c->srcPitch >= bpp * c->srcWidth &&
           c->dstPitch >= bpp * c->dstWidth && c->edgePitch >= c->srcWidth && c->edgePitch >= 4;
}

// Chroma of one call: the job of each part.
OSC_CHROMA_JOB ChromaJob(OSC_NX* r, BL_RESIZE_TABLE** table, const uint8_t* s, int32_t sPitch,
                         uint8_t* d, int32_t dPitch, int32_t srcCw, int32_t srcCh, int32_t dstCw,
                         int32_t dstCh, int32_t first, int32_t end, int32_t channels,
                         int32_t part) {
    return OSC_CHROMA_JOB{r,     table,  s,     d,   srcCw,    srcCh, sPitch, dstCw,
                          dstCh, dPitch, first, end, channels, 0,     part};
}

MStatus ProcessChroma(OSC_NX* r, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst) {
    const PlaneKind kind = LayoutOf(r->format).kind;
    if (kind == PlaneKind::kPacked) {
        // Packed chroma shares plane 0 with luma and has only a doubling routine, so factor 3 is
        // refused before anything is written.
        if (r->factor != 2) return MERR_UNSUPPORTED;
        if (r->format == OSVL_PAF_YUYV)
            OSR_BilinearUp_UV_YUY2(src->plane[0], r->srcWidth, r->srcHeight, src->pitch[0],
                                   dst->plane[0], r->dstWidth, r->dstHeight, dst->pitch[0]);
        else
            OSR_BilinearUp_UV_UYVY(src->plane[0], r->srcWidth, r->srcHeight, src->pitch[0],
                                   dst->plane[0], r->dstWidth, r->dstHeight, dst->pitch[0]);
        return MOK;
    }
    const int32_t srcCw = r->srcWidth / 2, dstCw = r->dstWidth / 2;
    const int32_t srcCh = int32_t(ChromaRows(r->format, r->srcHeight));
    const int32_t dstCh = int32_t(ChromaRows(r->format, r->dstHeight));
    OSC_CHROMA_JOB part1, part2;
    if (kind == PlaneKind::kPlanar) {
        // Planar chroma is divided by plane: each part does all rows of its own plane, with its
        // own table.
        part1 = ChromaJob(r, r->chromaTable1, src->plane[1], src->pitch[1], dst->plane[1],
                          dst->pitch[1], srcCw, srcCh, dstCw, dstCh, 0, dstCh, 1, 1);
        part2 = ChromaJob(r, r->chromaTable2, src->plane[2], src->pitch[2], dst->plane[2],
                          dst->pitch[2], srcCw, srcCh, dstCw, dstCh, 0, dstCh, 1, 2);
    } else {
        // One pair plane cut into two bands of rows; each part writes only its
        // own rows (every row is computed from the source alone).
        const int32_t mid = 2 * (dstCh >> 2);
        // The cut is at an even row: 30 chroma rows give mid = 2 * 7 = 14, hence [0, 14) and [14,
        // 30). With 2 rows mid is 0 and part 2 does everything.
        part1 = ChromaJob(r, r->chromaTable1, src->plane[1], src->pitch[1], dst->plane[1],
                          dst->pitch[1], srcCw, srcCh, dstCw, dstCh, 0, mid, 2, 1);
        part2 = ChromaJob(r, r->chromaTable2, src->plane[1], src->pitch[1], dst->plane[1],
                          dst->pitch[1], srcCw, srcCh, dstCw, dstCh, mid, dstCh, 2, 2);
    }
    // The jobs are local variables, so this call must not return while the worker is still using
    // part2.
    lupex::engine::RunTwoWay<OSC_CHROMA_JOB, otvSuperClarityChromaThread>(
        &part2, &r->event, [&] { otvSuperClarityChromaThread(&part1); });
    return MOK;
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;
using lupex::engine::Allocate;
using lupex::engine::AllocateArray;
using lupex::engine::Release;

// The record starts without chroma tables and so does luma only until its owner sets chromaTable1
// and chromaTable2. *record is written only on success.
MStatus OSC_InitSuperClarity_nX(MMemHandle mem, OSC_NX** record, uint32_t format, int32_t srcWidth,
                                int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
    if (!record) return MERR_INVALID_PARAM;
    if (!lupex::engine::IsEngineFormat(format) || !ValidSize(srcWidth) || !ValidSize(srcHeight))
        return MERR_UNSUPPORTED;
    const int32_t n = dstWidth / srcWidth;
    // The division truncates, so 640 to 1300 gives n = 2 and is caught here because 2 * 640 is
    // 1280. The height must have the same factor as the width.
    if ((n != 2 && n != 3) || int64_t(dstWidth) != int64_t(n) * srcWidth ||
        int64_t(dstHeight) != int64_t(n) * srcHeight)
        return MERR_UNSUPPORTED;
    const int64_t edgePitch = lupex::engine::Pitch4(srcWidth);
    if (!lupex::platform::FitsInt32Size(edgePitch * srcHeight)) return MERR_INVALID_PARAM;
    OSC_NX* r = AllocateArray<OSC_NX>(mem, 1);
    if (!r) return MERR_NO_MEMORY;
    r->format = format;
    r->factor = n;
    // The table is a shared constant chosen by factor; the record only points to it and does not
    // release it.
    r->table = n == 2 ? sr_param_data : sr_param_data_3x_13;
    r->edgePitch = int32_t(edgePitch);
    r->edgeMap = static_cast<uint8_t*>(Allocate(mem, edgePitch * srcHeight));
    r->edgeBitmap = static_cast<uint8_t*>(Allocate(mem, edgePitch * srcHeight));
    // One test covers both allocations, and the release routine frees whichever of them succeeded.
    if (!r->edgeMap || !r->edgeBitmap) {
        OSC_UninitSuperClarity_nX(mem, &r);
        return MERR_NO_MEMORY;
    }
    r->srcWidth = srcWidth;
    r->srcHeight = srcHeight;
    r->dstWidth = dstWidth;
    r->dstHeight = dstHeight;
    *record = r;
    return MOK;
}

void OSC_UninitSuperClarity_nX(MMemHandle mem, OSC_NX** record) {
    if (!record || !*record) return;
    OSC_NX* r = *record;
    // The chroma tables are borrowed from the handle, so they are not released here.
    Release(mem, r->edgeMap);
    Release(mem, r->edgeBitmap);
    Release(mem, r);
    *record = nullptr;
}

int32_t otvSuperClarityChromaThread(OSC_CHROMA_JOB* job) {
    const OSC_NX* owner = job->owner;
    // Factor 2 uses the fixed doublers and ignores the table; the bilinear table serves factor 3
    // only.
    if (owner && owner->factor == 2) {
        if (job->channels == 1)
            BandedChromaDoubler<1, MeanRounding::kAll>::WriteRows(
                job->src, job->srcWidth, job->srcHeight, job->srcPitch, job->dst, job->firstRow,
                job->endRow, job->dstPitch);
        else
            BandedChromaDoubler<2, MeanRounding::kEndPairs>::WriteRows(
                job->src, job->srcWidth, job->srcHeight, job->srcPitch, job->dst, job->firstRow,
                job->endRow, job->dstPitch);
    } else if (owner && job->table) {
        ImageResize_BL(job->src, job->srcWidth, job->srcHeight, job->srcPitch, job->channels,
                       job->dst, job->dstWidth, job->dstHeight, job->firstRow, job->endRow,
                       job->dstPitch, job->table);
    }
    // Part 2 runs on the worker and signals once its rows are written. Part 1 runs on the waiting
    // thread itself, and a signal from it could end the wait while part 2 is still writing.
    if (job->part == 2 && owner) otvMEventSignal(job->owner->event);
    return 0;
}

MStatus OSC_SuperClarity_nX(OSC_NX* record, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                            const OSC_PARAM* param) {
    if (!record || !src || !param || !dst) return MERR_INVALID_PARAM;
    // The table pointer acts as the switch for chroma even at factor 2, where the table itself is
    // not read. The value must be exactly 1; OSC_SuperClarity normalizes it, while a direct caller
    // passing 2 gets luma only.
    const bool chroma = record->chromaTable1 && param->processChroma == 1;
    if (src->format != record->format || dst->format != record->format) return MERR_UNSUPPORTED;
    if (!ImageMatches(src, record->format, record->srcWidth, record->srcHeight, chroma) ||
        !ImageMatches(dst, record->format, record->dstWidth, record->dstHeight, chroma))
        return MERR_INVALID_PARAM;
    if (chroma) {
        if (MStatus st = ProcessChroma(record, src, dst)) return st;
    }
    // The context lives for this call and owns nothing. Its edge map, bitmap and table come from
    // the record, so two calls on one record must not overlap: they would write the same maps.
    OSR_CONTEXT c{};
    c.srcWidth = record->srcWidth;
    c.srcHeight = record->srcHeight;
    c.srcPitch = src->pitch[0];
    c.src = src->plane[0];
    c.dstWidth = record->dstWidth;
    c.dstHeight = record->dstHeight;
    c.dstPitch = dst->pitch[0];
    c.dst = dst->plane[0];
    c.format = record->format;
    c.factor = record->factor;
    c.edgePitch = record->edgePitch;
    c.edgeBitmap = record->edgeBitmap;
    c.edgeMap = record->edgeMap;
    c.table = record->table;
    return OSR_VideoLumUpscaler(&c, param);
}

MStatus OSR_VideoLumUpscaler(OSR_CONTEXT* context, const OSC_PARAM* param) {
    if (!context) return MERR_INVALID_PARAM;
    OSR_CONTEXT* c = context;
    if (c->factor != 2 && c->factor != 3) return MERR_UNSUPPORTED;
    const PlaneKind kind = LayoutOf(c->format).kind;
    // UYVY chroma can be doubled above, but its luma has no road here.
    if (kind == PlaneKind::kNone || c->format == OSVL_PAF_UYVY) return MERR_UNSUPPORTED;
    if (kind == PlaneKind::kPacked && c->factor != 2) return MERR_UNSUPPORTED;
    if (!ContextConsistent(c)) return MERR_INVALID_PARAM;
    // Without a param the trained road is taken; only path 3 asks for the plain cubic result.
    const bool plain = param && param->path == 3;
    if (plain) {
        // This must precede the cubic fill: the fill is given only the destination, so the source
        // pixels have to be in the grid by then.
        OSR_PreProcess_EdgeDetection(c, param->edgeGain);
        if (kind == PlaneKind::kPacked)
            OSR_Bicubic_SeqBuf_YUYV(c->dst, c->dstWidth, c->dstHeight, c->dstPitch);
        else if (c->factor == 2)
            OSR_Bicubic_SeqBuf(c->dst, c->dstWidth, c->dstHeight, c->dstPitch);
        else
            OSR_Bicubic_SeqBuf_3x(c->dst, c->dstWidth, c->dstHeight, c->dstPitch);
        return MOK;
    }
    // Packed luma runs the trained stages one after another on the calling thread. The refinement
    // comes last because it replaces values left by the cubic fill, at pixels chosen from the
    // dilated edge bits.
    if (kind == PlaneKind::kPacked) {
        OSR_PreProcess_EdgeDetection_NoGain(c);
        OSR_PreProcess_EdgeDilation_Bit(c);
        OSR_Bicubic_SeqBuf_YUYV(c->dst, c->dstWidth, c->dstHeight, c->dstPitch);
        OSR_VideoTrainSpatialUpScaler_YUYV_MF_Bit(c);
        return MOK;
    }
    return TrainedPlanar(c);
}
