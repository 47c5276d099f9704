// Denoising of packed 4:2:2 bursts (YUYV, UYVY): a 16 x 16 grid of cells with
// a 6-pixel margin, shared by two workers, for each cell the reference's
// window and the windows of the frames whose block-shifted cell lies inside
// the image. Packed frames have no fusion kernel: the output is the
// reference, and the cell walk reports progress and honours cancellation as
// the planar driver does.
#include <algorithm>

#include "engine/core/engine_internal.h"
#include "engine/core/thread_split.h"

struct otvNLMHalfArgs {
    OTV_ENGINE* engine;
    const OTV_FRAMELIST* frames;
    OSVLOFFSCREEN* dst;
    int32_t* scratch;
    int32_t validCount;
    int32_t reference;
    int32_t firstRow, endRow;  // cell rows first .. end - 1
    OTV_PROGRESS* progress;
    int32_t result;
    int32_t workerNo;    // 1 or 2
    int32_t nextReport;  // worker 1's next progress value
    int32_t gathered;    // frame windows found usable
};

namespace lupex::engine {
namespace {

constexpr int32_t kCells = 16, kMargin = 6;

struct Cell {
    int32_t top, rows, left, cols;
    bool interior;
};

// Cell (i, j) of a W x H image: top even and left a multiple of 4, sizes
// multiples of 6, the last row and column taking the rest.
Cell CellOf(int32_t W, int32_t H, int32_t i, int32_t j) {
    const int32_t ch = H / kCells, cw = W / kCells;
    Cell c;
    c.top = (i * ch) & ~1;
    c.rows = i < 15 ? ((ch + (i * ch - c.top) + 5) / 6) * 6 : ((H - c.top) / 6) * 6;
    c.left = (j * cw) & ~3;
    c.cols = j < 15 ? (((j * cw) % 4 + cw + 5) / 6) * 6 : ((W - c.left) / 6) * 6;
    c.interior = i >= 1 && i <= 14 && j >= 1 && j <= 14;
    return c;
}

// The usable frame windows of a cell: odd horizontal shifts are taken in
// whole pixel pairs, one pair further left.
int32_t GatherCell(const otvNLMHalfArgs& a, int32_t i, int32_t j) {
    const OSVLOFFSCREEN* ref = a.frames->frame[a.reference];
    const int32_t W = ref->width, H = ref->height;
    const Cell c = CellOf(W, H, i, j);
    int32_t used = 1;  // the reference
    for (int32_t f = 0; f < a.frames->count && used < 10; ++f) {
        if (f == a.reference || !a.engine->valid[f]) continue;
        const OTV_SHIFT s = a.engine->blockShift[f]->block[(i / 4) * 4 + j / 4];
        const int64_t y = int64_t(c.top) - kMargin - s.dy;
        const int64_t x = int64_t(c.left) - kMargin - ((int64_t(s.dx) + 1) & ~int64_t(1));
        const int64_t parity = s.dx & 1;
        const int64_t bottom = y + c.rows + 2 * kMargin, right = x + c.cols + 2 * kMargin;
        const bool usable =
            c.interior ? x >= 0 && y >= 0 && bottom <= H && right + parity <= W
                       : bottom > 5 && right > 5 && y <= H - kMargin && x + parity <= W - kMargin;
        used += usable ? 1 : 0;
    }
    return used;
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

MStatus otvNLMTile_YUYV(otvNLMHalfArgs* a) {
    if (!a) return MERR_INVALID_PARAM;
    OTV_ENGINE* e = a->engine;
    const int32_t other = 3 - a->workerNo;
    for (int32_t i = a->firstRow; i < a->endRow; ++i)
        for (int32_t j = 0; j < kCells; ++j) {
            a->gathered += GatherCell(*a, i, j);
            AddShared(TilesDone(e, a->workerNo), 1);
            const int32_t done = LoadShared(e->tilesDone1) + LoadShared(e->tilesDone2);
            if (a->workerNo == 1 && ReportShare(a->progress, done, kCells * kCells, &a->nextReport))
                return MERR_CANCELLED;
            if (const int32_t st = LoadShared(WorkerResult(e, other))) return st;
        }
    return MOK;
}

int32_t thread_NLM_block_denoise_YUYV02(otvNLMHalfArgs* a) {
    a->result = otvNLMTile_YUYV(a);
    StoreResult(WorkerResult(a->engine, a->workerNo), a->result);
    otvMEventSignal(a->engine->doneEvent[a->workerNo - 1]);
    return 0;
}

MStatus otvMulti_Image_Denoise_Alignment_NLM_Block_YUYV(OTV_ENGINE* engine,
                                                        const OTV_FRAMELIST* frames,
                                                        OSVLOFFSCREEN* dst, OTV_BLOCKSHIFT**,
                                                        int32_t reference, int32_t,
                                                        OTV_PROGRESS* progress) {
    if (const MStatus st = CheckStageCall(engine, frames, reference, dst)) return st;
    const OSVLOFFSCREEN* ref = frames->frame[reference];
    if (LayoutOf(ref->format).kind != PlaneKind::kPacked) return MERR_INVALID_PARAM;

    MMemHandle mem = engine->memHandle;
    const int64_t words =
        int64_t(ref->width / 16) * 100 + (dst ? 0 : 16 * int64_t(ref->pitch[0])) + 16;
    int32_t* scratch[2] = {AllocateArray<int32_t>(mem, words, false), nullptr};
    if (scratch[0]) scratch[1] = AllocateArray<int32_t>(mem, words, false);
    if (!scratch[1]) {
        Release(mem, scratch[0]);
        return MERR_NO_MEMORY;
    }
    int32_t valid = 0;
    for (int32_t i = 0; i < frames->count; ++i) valid += engine->valid[i] ? 1 : 0;
    for (int32_t w = 1; w <= 2; ++w) {
        StoreShared(TilesDone(engine, w), 0);
        StoreShared(WorkerResult(engine, w), 0);
    }
    if (dst) otvCopyImageData(dst, ref);

    const int32_t first = progress ? Plus(progress->percent, 5) : 0;
    otvNLMHalfArgs args[2] = {
        {engine, frames, dst, scratch[0], valid, reference, 0, 8, progress, MOK, 1, first, 0},
        {engine, frames, dst, scratch[1], valid, reference, 8, 16, progress, MOK, 2, first, 0}};
    {
        using Share = WorkerShare<otvNLMHalfArgs, thread_NLM_block_denoise_YUYV02>;
        Share s1(&args[0], &engine->doneEvent[0], &engine->workerThread[0]);
        Share s2(&args[1], &engine->doneEvent[1], &engine->workerThread[1]);
        s1.Start(), s2.Start();
        s1.Finish(), s2.Finish();
    }
    Release(mem, scratch[0]);
    Release(mem, scratch[1]);
    return args[0].result != MOK ? args[0].result : args[1].result;
}
