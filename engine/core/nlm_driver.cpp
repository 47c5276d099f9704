// The multi-frame denoising driver for planar and semi-planar bursts: a 4 x 4
// grid of tiles taken from a shared counter by the calling thread and three
// workers, each tile fused by the kernel of the input's family from the
// frames whose block-shifted window is usable; and the copy of the
// reference's border strips that the tiles do not reach.
#include <algorithm>

#include "engine/core/engine_internal.h"
#include "engine/core/nlm_kernel.h"
#include "engine/core/nlm_tables.h"
#include "engine/core/thread_split.h"

struct otvNLMWorkerArgs {
    OTV_ENGINE* engine;
    const OTV_FRAMELIST* frames;
    OSVLOFFSCREEN* dst;
    int32_t* scratch;
    int64_t scratchWords;
    int32_t reference;
    int32_t tilesDone;
    OTV_PROGRESS* progress;
    int32_t result;
    int32_t workerNo;    // 1 for the calling thread, 2 to 4 for the threads
    int32_t nextReport;  // worker 1's next progress value
};

namespace lupex::engine {
namespace {

constexpr int32_t kTiles = 16;

struct Tile {
    int32_t left, top, width, height;
    bool interior;
};

// Row unit floor(H / 32) * 8, column unit floor(W / 64) * 16; the last row
// and column take the rest rounded down to a multiple of 8.
Tile TileOf(int32_t W, int32_t H, int32_t col, int32_t row) {
    const int32_t tw = (W / 64) * 16, th = (H / 32) * 8;
    Tile t;
    t.left = col * tw;
    t.top = row * th;
    t.width = col == 3 ? (W - 3 * tw) & ~7 : tw;
    t.height = row == 3 ? (H - 3 * th) & ~7 : th;
    t.interior = col >= 1 && col <= 2 && row >= 1 && row <= 2;
    return t;
}

int32_t WidestTile(int32_t W) {
    return std::max((W / 64) * 16, (W - 3 * ((W / 64) * 16)) & ~7);
}

// The window of an image whose tile origin is (x, y): luma from (x - 8, y -
// 8) when `margin`, chroma from the matching chroma row and column (4:2:2
// read on every second row).
otvPlaneWindow WindowOf(const OSVLOFFSCREEN* img, int32_t x, int32_t y, bool margin) {
    otvPlaneWindow w{};
    for (int p = 0; p < 3; ++p) w.plane[p] = img->plane[p], w.pitch[p] = img->pitch[p];
    w.format = img->format;
    const PlaneLayout l = LayoutOf(img->format);
    const int32_t m = margin ? 8 : 0;
    w.x = x - m;
    w.y = y - m;
    w.chromaStep = l.halfHeightChroma ? 1 : 2;
    w.cy = l.halfHeightChroma ? (y >> 1) - m / 2 : y - m;
    w.cx = l.kind == PlaneKind::kPlanar ? (x >> 1) - m / 2 : (x & ~1) - m;
    return w;
}

// Tile rows of 4:2:2 chroma are fused on even rows; each is copied onto the
// odd row below it over the tile's own columns.
void CompleteChroma422(OSVLOFFSCREEN* dst, const Tile& t) {
    const PlaneLayout l = LayoutOf(dst->format);
    if (l.halfHeightChroma || (l.kind != PlaneKind::kPlanar && l.kind != PlaneKind::kSemiPlanar))
        return;
    const int32_t planes = l.kind == PlaneKind::kPlanar ? 2 : 1;
    const int32_t x = l.kind == PlaneKind::kPlanar ? t.left / 2 : t.left;
    const int32_t bytes = l.kind == PlaneKind::kPlanar ? t.width / 2 : t.width;
    for (int p = 1; p <= planes; ++p) {
        uint8_t* row = dst->plane[p] + int64_t(t.top) * dst->pitch[p] + x;
        otvDst_Copy_Data(row + dst->pitch[p], row, bytes, t.height / 2, 2 * dst->pitch[p],
                         2 * dst->pitch[p]);
    }
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

void otvLocal_Array(int32_t** p, int32_t* base, int32_t stride, int32_t n) {
    if (!p || n <= 0) return;
    p[0] = base;
    for (int32_t i = 1; i < n; ++i) p[i] = p[i - 1] + stride;
}

void otvDst_Copy_Data(uint8_t* dst, const uint8_t* src, int32_t length, int32_t count,
                      int32_t dstStep, int32_t srcStep) {
    if (!dst || !src || length <= 0) return;
    for (int32_t i = 0; i < count; ++i)
        MMemCpy(dst + int64_t(i) * dstStep, src + int64_t(i) * srcStep, length);
}

int32_t otvDst_Bround_Copy(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* reference) {
    if (!dst || !reference || CheckOutput(dst, reference) != MOK ||
        !PlanesCover(reference, reference->width, reference->height))
        return 0;
    const int32_t W = reference->width, H = reference->height;
    // The strips the tiles leave out (at most 7 columns and rows), within the
    // last 24 columns and the last 18 rows, which keep every chroma plane's
    // rows and pairs whole; the tiles then write over their own part.
    if (W < 24 || H < 18) {
        otvCopyImageData(dst, reference);
        return 0;
    }
    const MIntRect strips[2] = {{W - 24, 0, W, H}, {0, H - 18, W, H}};
    for (const MIntRect& s : strips) {
        OSVLOFFSCREEN d, r;
        otvGetInterstedImg(&d, s.left, s.top, s.right, s.bottom, dst);
        otvGetInterstedImg(&r, s.left, s.top, s.right, s.bottom, reference);
        otvCopyImageData(&d, &r);
    }
    return 0;
}

MStatus otvNLMTile(otvNLMWorkerArgs* args, int32_t col, int32_t row) {
    if (!args || col < 0 || col > 3 || row < 0 || row > 3) return MERR_INVALID_PARAM;
    OTV_ENGINE* e = args->engine;
    const OTV_FRAMELIST* frames = args->frames;
    const OSVLOFFSCREEN* ref = frames->frame[args->reference];
    const int32_t W = ref->width, H = ref->height;
    const Tile t = TileOf(W, H, col, row);
    const int32_t we = t.width + 16, he = t.height + 16;

    otvPlaneWindow windows[10];
    int32_t rects[10][4];
    windows[0] = WindowOf(ref, t.left, t.top, true);
    rects[0][0] = t.top - 8, rects[0][1] = t.left - 8;
    rects[0][2] = t.top - 8 + he, rects[0][3] = t.left - 8 + we;
    int32_t count = 1;
    for (int32_t i = 0; i < frames->count && count < 10; ++i) {
        if (i == args->reference || !e->valid[i]) continue;
        const OTV_SHIFT s = e->blockShift[i]->block[4 * row + col];
        const int64_t xi = int64_t(t.left) - s.dx, yi = int64_t(t.top) - s.dy;
        const int64_t top = yi - 8, left = xi - 8, bottom = top + he, right = left + we;
        const bool usable = t.interior ? top >= 0 && left >= 0 && bottom <= H && right <= W
                                       : bottom >= 8 && right >= 8 && top <= H - 8 && left <= W - 8;
        if (!usable) continue;
        windows[count] = WindowOf(frames->frame[i], int32_t(xi), int32_t(yi), true);
        rects[count][0] = int32_t(top), rects[count][1] = int32_t(left);
        rects[count][2] = int32_t(bottom), rects[count][3] = int32_t(right);
        ++count;
    }
    const otvPlaneWindow dstWindow = WindowOf(args->dst, t.left, t.top, false);

    if (t.width > 0 && t.height > 0) {
        const otvNLMBlockArgs k{windows,
                                count,
                                &dstWindow,
                                args->scratch,
                                args->scratchWords,
                                e->distanceClassMap,
                                e->distanceClassMap + kDistanceMapSize,
                                e->reciprocalTable,
                                we,
                                he,
                                ref->format,
                                rects,
                                W,
                                H};
        const bool planar = LayoutOf(ref->format).kind == PlaneKind::kPlanar;
        if (t.interior)
            planar ? otvNLM_Array_Block_I420_Down4(&k) : otvNLM_Array_Block_NV21_Down4(&k);
        else
            planar ? otvNLM_Array_Block_Border_I420_Down4(&k)
                   : otvNLM_Array_Block_Border_NV21_Down4(&k);
        CompleteChroma422(args->dst, t);
    }

    // Progress: worker 1 reports on the calling thread, at most once a tile.
    AddShared(TilesDone(e, args->workerNo), 1);
    if (args->workerNo == 1) {
        int32_t done = 0;
        for (int32_t w = 1; w <= 4; ++w) done += LoadShared(TilesDone(e, w));
        if (ReportShare(args->progress, done, kTiles, &args->nextReport)) return MERR_CANCELLED;
    }
    // A cancellation or failure elsewhere stops this worker after its tile.
    for (int32_t w = 1; w <= 4; ++w)
        if (w != args->workerNo)
            if (const int32_t st = LoadShared(WorkerResult(e, w))) return st;
    return MOK;
}

int32_t thread_NLM_block_denoise_I420(otvNLMWorkerArgs* args) {
    OTV_ENGINE* e = args->engine;
    args->result = MOK;
    args->tilesDone = 0;
    for (;;) {
        if (e->lockEvent) otvMEventWait(e->lockEvent, -1);
        const int32_t t = LoadShared(e->tileCounter);
        if (t < kTiles) StoreShared(e->tileCounter, t + 1);
        if (e->lockEvent) otvMEventSignal(e->lockEvent);
        if (t >= kTiles) break;
        const MStatus st = otvNLMTile(args, t % 4, t / 4);
        if (st != MOK) {
            args->result = st;
            StoreResult(WorkerResult(e, args->workerNo), st);
            break;
        }
        ++args->tilesDone;
    }
    if (args->workerNo >= 2) otvMEventSignal(e->doneEvent[args->workerNo - 1]);
    return 0;
}

MStatus otvMulti_Image_Denoise_Alignment_NLM_Block_I420(OTV_ENGINE* engine,
                                                        const OTV_FRAMELIST* frames,
                                                        OSVLOFFSCREEN* dst, OTV_BLOCKSHIFT**,
                                                        int32_t reference, int32_t,
                                                        OTV_PROGRESS* progress) {
    if (!dst) return MERR_INVALID_PARAM;
    if (const MStatus st = CheckStageCall(engine, frames, reference, dst)) return st;
    const OSVLOFFSCREEN* ref = frames->frame[reference];
    int32_t valid = 0;
    for (int32_t i = 0; i < frames->count; ++i) valid += engine->valid[i] ? 1 : 0;
    const int32_t W = ref->width, H = ref->height;
    // Fewer than two frames to fuse, or frames too small for the grid: the
    // output is the reference.
    if (valid < 2 || W < kMinFusionWidth || H < kMinFusionHeight) {
        otvCopyImageData(dst, ref);
        return MOK;
    }
    const PlaneKind kind = LayoutOf(ref->format).kind;
    if (kind != PlaneKind::kPlanar && kind != PlaneKind::kSemiPlanar) return MERR_INVALID_PARAM;

    MMemHandle mem = engine->memHandle;
    const int64_t words = std::max<int64_t>(60 * int64_t(W / 4) + 16 * int64_t(ref->pitch[0]) + 100,
                                            NlmScratchWords(WidestTile(W), frames->count));
    int32_t* scratch[4] = {};
    for (int k = 0; k < 4; ++k) {
        scratch[k] = AllocateArray<int32_t>(mem, words, false);
        if (!scratch[k]) {
            for (int j = 0; j < k; ++j) Release(mem, scratch[j]);
            return MERR_NO_MEMORY;
        }
    }
    StoreShared(engine->tileCounter, 0);
    for (int32_t w = 1; w <= 4; ++w) {
        StoreShared(TilesDone(engine, w), 0);
        StoreShared(WorkerResult(engine, w), 0);
    }
    const int32_t first = progress ? Plus(progress->percent, 5) : 0;
    otvNLMWorkerArgs args[4];
    for (int k = 0; k < 4; ++k)
        args[k] = otvNLMWorkerArgs{engine, frames,   dst, scratch[k], words, reference,
                                   0,      progress, MOK, k + 1,      first};
    // The lock event serialises the tile counter; when it cannot be made,
    // every share runs on the calling thread, one after the other.
    engine->lockEvent = otvMEventCreate(0);
    if (engine->lockEvent) otvMEventSignal(engine->lockEvent);
    {
        using Share = WorkerShare<otvNLMWorkerArgs, thread_NLM_block_denoise_I420>;
        Share s2(&args[1], &engine->doneEvent[1], &engine->workerThread[1]);
        Share s3(&args[2], &engine->doneEvent[2], &engine->workerThread[2]);
        Share s4(&args[3], &engine->doneEvent[3], &engine->workerThread[3]);
        if (engine->lockEvent) s2.Start(), s3.Start(), s4.Start();
        thread_NLM_block_denoise_I420(&args[0]);
        s2.Finish(), s3.Finish(), s4.Finish();
    }
    if (engine->lockEvent) otvMEventDestroy(engine->lockEvent);
    engine->lockEvent = nullptr;
    MStatus st = MOK;
    for (int k = 0; k < 4 && st == MOK; ++k) st = args[k].result;
    for (auto& s : scratch) Release(mem, s);
    return st;
}
