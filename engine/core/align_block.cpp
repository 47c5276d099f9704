// Block alignment and shift repair: the frame's global shift refined per block
// of a 4 x 4 grid. The blocks of a checkerboard are searched like the global
// stage, starting from the global shift; the others take the vector median of
// their searched neighbours; a repair then replaces shifts that disagree with
// their neighbours or the global shift by whichever candidate leaves the
// fewest differing pixels.
#include <algorithm>
#include <cstdlib>

#include "engine/core/align_internal.h"
#include "engine/core/bitmap.h"
#include "engine/core/thread_split.h"

// Turns tables prefilled with the global shift into per-block shifts, and derives the region
// covered by the frames from them. In the first pass two workers take two block rows apiece,
// search in place and poll one another's result, so a cancel or error ends both; VectorMedian
// fills the remaining blocks after the join. RepairBlockShifts is a later pass, split by frames
// instead of rows, in which otvAdjust_Block_Shift finds outliers and otvChooseBlockShift settles
// them on pixels. Both passes use the engine's two events and threads, so they must not overlap.
struct otvBlockAlignWorker {
    OTV_ENGINE* engine;
    const OTV_FRAMELIST* frames;
    const int32_t* valid;
    int32_t reference;
    OTV_BLOCKSHIFT** blocks;
    int32_t firstRow, endRow;  // block rows first .. end - 1
    int32_t blockWidth, blockHeight, depth;
    // One set per worker, unlike the global stage, because the two workers have different
    // reference blocks thresholded at the same time.
    lupex::engine::SearchBitmaps* referenceBitmaps;
    lupex::engine::SearchBitmaps* frameBitmaps;
    int32_t* histogram;
    const OTV_PROGRESS* progress;
    int32_t nextReport;  // worker 1's next progress value
    int32_t workerNo;    // 1 or 2
};

// A worker writes the block tables of the frames in its own range and reads the rest, so the two
// need no lock.
struct otvRepairWorker {
    OTV_ENGINE* engine;
    const OTV_FRAMELIST* frames;
    int32_t reference;
    int32_t first, end;  // list positions first .. end - 1
    OTV_SHIFT** shifts;
    OTV_BLOCKSHIFT** blocks;
    int32_t workerNo;  // 1 or 2
};

namespace lupex::engine {
namespace {

// Pixels differing by more than this count against a candidate shift.
constexpr int32_t kPixelDifference = 10;
// Sum of squared distances below which a neighbour's shift is a median.
constexpr int64_t kMedianLimit = 10000;

struct BlockGrid {
    int32_t bw, bh;  // block size: (W >> 2) with the two low bits cleared, H >> 2
    int32_t depth;   // search depth
};

// Clearing the low bits keeps block x positions on multiples of 4: width 4006 gives 1001, then
// 1000, and the last 6 columns belong to no block. A width below 16 gives bw = 0, which callers
// must test before using the grid.
BlockGrid GridOf(int32_t width, int32_t height) {
    BlockGrid g{(width >> 2) & ~3, height >> 2, 0};
    const int32_t m = std::max(g.bw, g.bh);
    g.depth = m <= 64 ? 0 : 1 + HalvingsTo(m, 129);
    return g;
}

// The blocks that take a vector median and their searched neighbours.
struct MedianBlock {
    int32_t block;
    int32_t count;
    int32_t neighbours[4];
};
// These are the blocks whose row plus column is odd. Their neighbours listed here are all searched
// blocks, so no median feeds into another and the order of the entries does not affect the result.
constexpr MedianBlock kMedianBlocks[8] = {
    {1, 3, {0, 2, 5}},      {3, 2, {2, 7}},       {4, 3, {0, 5, 8}}, {6, 4, {2, 5, 7, 10}},
    {9, 4, {5, 8, 10, 13}}, {11, 3, {7, 10, 15}}, {12, 2, {8, 13}},  {14, 3, {10, 13, 15}}};

// Picks the neighbour whose shift has the smallest sum of squared distances to the others, so a
// single stray does not pull the result as a mean would. For dx of 10, 12 and 90 with equal dy the
// sums are 6404, 6088 and 12484, and 12 is taken. With two neighbours the sums are equal and the
// first listed wins.
void VectorMedian(OTV_BLOCKSHIFT* t) {
    for (const MedianBlock& m : kMedianBlocks) {
        int64_t best = INT64_MAX;
        int32_t pick = -1;
        for (int32_t i = 0; i < m.count; ++i) {
            const OTV_SHIFT& a = t->block[m.neighbours[i]];
            int64_t sum = 0;
            for (int32_t k = 0; k < m.count; ++k) {
                const OTV_SHIFT& b = t->block[m.neighbours[k]];
                const int64_t ddx = int64_t(a.dx) - b.dx, ddy = int64_t(a.dy) - b.dy;
                sum += ddx * ddx + ddy * ddy;
            }
            if (sum < best) best = sum, pick = m.neighbours[i];
        }
        // Neighbours that scatter this far keep the block's global shift.
        if (pick >= 0 && best < kMedianLimit) t->block[m.block] = t->block[pick];
    }
}

// The candidate limited so that the block at (x, y) displaced by it stays in
// a W x H frame.
OTV_SHIFT Limited(OTV_SHIFT s, int32_t x, int32_t y, const BlockGrid& g, int32_t W, int32_t H) {
    // The displaced block starts at x - dx in the frame, which has to lie in 0 to W - bw. With W =
    // 4000 and bw = 1000, a block at x = 3000 may take dx from 0 to 3000, while one at x = 0 has a
    // dx of 5 cut to 0.
    s.dx = std::clamp(s.dx, x - (W - g.bw), x);
    s.dy = std::clamp(s.dy, y - (H - g.bh), y);
    return s;
}

int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

}  // namespace

// Expects tables that are complete for the 16 blocks, medians included, because a block is judged
// by its neighbours. The list is split as in the global stage, over the frames still valid now.
void RepairBlockShifts(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t reference,
                       OTV_SHIFT** shifts, OTV_BLOCKSHIFT** blocks) {
    const int32_t n = frames->count, split = SplitPosition(engine, n, reference);
    otvRepairWorker workers[2] = {{engine, frames, reference, 0, split, shifts, blocks, 1},
                                  {engine, frames, reference, split, n, shifts, blocks, 2}};
    using Share = WorkerShare<otvRepairWorker, thread_adjust_block_shift>;
    Share s1(&workers[0], &engine->doneEvent[0], &engine->workerThread[0]);
    Share s2(&workers[1], &engine->doneEvent[1], &engine->workerThread[1]);
    s1.Start(), s2.Start();
    s1.Finish(), s2.Finish();
}

}  // namespace lupex::engine

using namespace lupex::engine;

// A nonzero keepOnly restricts the output to threshold. Otherwise threshold2 receives the same
// value and out3 a constant; either pointer may be null.
int32_t otvAABBlockThreshold(const uint8_t* plane, int32_t* threshold, int32_t* threshold2,
                             int32_t width, int32_t height, int32_t pitch, int32_t* out3,
                             int32_t keepOnly, uint32_t format, int32_t* histogram) {
    if (!plane || !threshold || !histogram || width <= 0 || height <= 0) return MERR_INVALID_PARAM;
    *threshold = BlockThreshold(LumaOf(plane, pitch, format), width, height, histogram);
    if (!keepOnly) {
        if (threshold2) *threshold2 = *threshold;
        if (out3) *out3 = 512;
    }
    return MOK;
}

int32_t thread_block_img_alignment_step1_fast(otvBlockAlignWorker* w) {
    OTV_ENGINE* e = w->engine;
    const OSVLOFFSCREEN* r = w->frames->frame[w->reference];
    const int32_t W = r->width, H = r->height, bw = w->blockWidth, bh = w->blockHeight;
    const LumaPlane refLuma = LumaOf(r);
    // Worker numbers are 1 and 2, so 3 minus one's own number names the other.
    const int32_t other = 3 - w->workerNo;
    int32_t status = MOK;
    for (int32_t row = w->firstRow; row < w->endRow && status == MOK; ++row)
        for (int32_t col = row % 2; col < 4 && status == MOK; col += 2) {
            // Columns start at row % 2, which gives blocks 0, 2, 5, 7 to worker 1 and 8, 10, 13,
            // 15 to worker 2.
            const int32_t b = 4 * row + col, x = col * bw, y = row * bh;
            const LumaPlane refBlock = refLuma.Window(x, y);
            const int32_t rt = BlockThreshold(refBlock, bw, bh, w->histogram);
            // The reference block is prepared once and then serves the whole frame loop, which is
            // why blocks are the outer loop and frames the inner one.
            ComputeBlockLevels(w->referenceBitmaps, refBlock, bw, bh, rt);
            ComputePlainLevels(w->referenceBitmaps, refBlock, bw, bh, rt);
            for (int32_t i = 0; i < w->frames->count; ++i) {
                if (i == w->reference || !w->valid[i]) continue;
                // The entry is both input and output: it holds the global shift on arrival and the
                // refined shift afterwards.
                OTV_SHIFT& entry = w->blocks[i]->block[b];
                // The frame's block at the global shift, its x rounded to a
                // multiple of 4, kept inside the frame.
                const int32_t ox = std::clamp(x - ((entry.dx + 2) & ~3), 0, W - bw);
                const int32_t oy = std::clamp(y - entry.dy, 0, H - bh);
                const LumaPlane frameBlock = LumaOf(w->frames->frame[i]).Window(ox, oy);
                const int32_t ft = BlockThreshold(frameBlock, bw, bh, w->histogram);
                // The frame's plain levels are enough here, since the search cuts its block levels
                // itself once it has an estimate.
                ComputePlainLevels(w->frameBitmaps, frameBlock, bw, bh, ft);
                otvAlignJob job{w->referenceBitmaps, w->frameBitmaps, frameBlock, bw, bh, ft};
                OTV_SHIFT found{0, 0};
                status = otvAlignment2Image2(&job, w->depth, &found);
                if (status != MOK) break;
                // The search result is relative to the window at (ox, oy), so the window's own
                // displacement is added back. With x = 1000 and a global dx of 5, ox is 996; a
                // found dx of 1 gives 4 + 1 = 5. This holds as well when clamping moved the
                // window.
                entry = OTV_SHIFT{x - ox + found.dx, y - oy + found.dy};
            }
            if (status != MOK) break;
            AddShared(TilesDone(e, w->workerNo), 1);
            // Worker 1 alone reports, using both counters, so progress runs over the 8 searched
            // blocks.
            const int32_t done = LoadShared(e->tilesDone1) + LoadShared(e->tilesDone2);
            if (w->workerNo == 1 && ReportShare(w->progress, done, 8, &w->nextReport))
                status = MERR_CANCELLED;
            // A worker leaves its loop with the other's failure as its own status. This is how
            // worker 2 learns of a cancel, which worker 1 alone detects; it takes effect after the
            // block in hand.
            if (status == MOK) status = LoadShared(WorkerResult(e, other));
        }
    // The result is stored before the event is signalled, so a caller that waited for the event
    // reads the final value.
    StoreResult(WorkerResult(e, w->workerNo), status);
    otvMEventSignal(e->doneEvent[w->workerNo - 1]);
    return 0;
}

// The unnamed parameters are ignored: the starting shifts come from blocks, which the caller must
// have filled with the global shift. On a cancel or an error the tables may be partly refined.
MStatus otvAlignment2ImageArrayBlock8_Fast(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                           const int32_t* valid, int32_t reference, int32_t width,
                                           int32_t height, int32_t, OTV_SHIFT**,
                                           OTV_BLOCKSHIFT** blocks, int32_t, int32_t,
                                           OTV_PROGRESS* progress) {
    if (!IsOpen(engine) || !valid || !blocks) return MERR_INVALID_PARAM;
    if (const MStatus st = CheckBurst(frames)) return st;
    if (reference < 0 || reference >= frames->count) return MERR_INVALID_PARAM;
    if (width != frames->frame[0]->width || height != frames->frame[0]->height)
        return MERR_INVALID_PARAM;
    for (int32_t i = 0; i < frames->count; ++i)
        if (!blocks[i]) return MERR_INVALID_PARAM;
    const BlockGrid g = GridOf(width, height);
    // An image too small for the grid counts as success, and the blocks keep the shifts they came
    // with.
    if (g.bw <= 0 || g.bh <= 0) return MOK;

    MMemHandle mem = engine->memHandle;
    // Two sets per worker, reference then frame: 0 and 1 for the first, 2 and 3 for the second.
    SearchBitmaps bm[4];
    MStatus st = MOK;
    for (auto& b : bm)
        if (st == MOK) st = CreateSearchBitmaps(mem, g.bw, g.bh, g.depth, 2, &b);
    if (st != MOK) {
        for (auto& b : bm) ReleaseSearchBitmaps(mem, &b);
        return MERR_NO_MEMORY;
    }
    // Counters and results are cleared before the workers start, because a value left from an
    // earlier run would be polled as the other worker's failure or counted as finished blocks.
    StoreShared(engine->tilesDone1, 0);
    StoreShared(engine->tilesDone2, 0);
    StoreShared(engine->workerResult1, 0);
    StoreShared(engine->workerResult2, 0);
    const int32_t first = progress ? Plus(progress->percent, 5) : 0;
    otvBlockAlignWorker workers[2] = {
        {engine, frames, valid, reference, blocks, 0, 2, g.bw, g.bh, g.depth, &bm[0], &bm[1],
         engine->histogram, progress, first, 1},
        {engine, frames, valid, reference, blocks, 2, 4, g.bw, g.bh, g.depth, &bm[2], &bm[3],
         engine->histogram2, progress, first, 2}};
    {
        using Share = WorkerShare<otvBlockAlignWorker, thread_block_img_alignment_step1_fast>;
        Share s1(&workers[0], &engine->doneEvent[0], &engine->workerThread[0]);
        Share s2(&workers[1], &engine->doneEvent[1], &engine->workerThread[1]);
        s1.Start(), s2.Start();
        s1.Finish(), s2.Finish();
    }
    for (auto& b : bm) ReleaseSearchBitmaps(mem, &b);
    st = LoadShared(engine->workerResult1);
    if (st == MOK) st = LoadShared(engine->workerResult2);
    if (st != MOK) return st;

    // The medians wait for both workers, since they cross the row split: block 4 reads block 8 of
    // the second worker, and block 9 reads block 5 of the first.
    for (int32_t i = 0; i < frames->count; ++i)
        if (i != reference && valid[i]) VectorMedian(blocks[i]);
    // This reports the end of the stage without changing percent; the caller adds step to it
    // afterwards.
    if (progress && Cancelled(progress, Plus(progress->percent, progress->step)))
        return MERR_CANCELLED;
    return MOK;
}

// Samples a grid with spacing step, starting at step rather than 0: an 8 x 8 block with step 2
// uses rows and columns 2, 4 and 6, nine samples. A block no larger than step gives 0, as do null
// planes, so 0 does not by itself prove a match. A difference of 10 is tolerated, 11 counts.
// stride is the distance in bytes between neighbouring luma samples.
void otvCountDiffPixels(const uint8_t* refBlock, int32_t refPitch, const uint8_t* frameBlock,
                        int32_t framePitch, int32_t* count, int32_t blockWidth, int32_t blockHeight,
                        int32_t step, int32_t stride) {
    if (!count) return;
    *count = 0;
    if (!refBlock || !frameBlock || step <= 0 || stride <= 0) return;
    int32_t n = 0;
    for (int64_t y = step; y < blockHeight; y += step) {
        const uint8_t* a = refBlock + y * refPitch;
        const uint8_t* b = frameBlock + y * framePitch;
        for (int64_t x = step; x < blockWidth; x += step)
            n += std::abs(int32_t(a[x * stride]) - int32_t(b[x * stride])) > kPixelDifference;
    }
    *count = n;
}

// Returns the index of the candidate with the fewest differing pixels, and 0 for null input. There
// is no bounds check here, so the caller has to limit the candidates to displacements that keep
// the block inside the frame.
int32_t otvChooseBlockShift(const uint8_t* refLuma, int32_t refPitch, const uint8_t* frameLuma,
                            int32_t framePitch, int32_t x, int32_t y, const OTV_SHIFT* candidates,
                            int32_t blockWidth, int32_t blockHeight, int32_t step, int32_t stride) {
    if (!refLuma || !frameLuma || !candidates) return 0;
    auto count = [&](const OTV_SHIFT& s) {
        int32_t c = 0;
        // A shift maps reference position (x, y) to frame position (x - dx, y - dy), the same sign
        // as in the bitmap searches. The products are formed in 64 bits so that large planes do
        // not overflow the offset.
        otvCountDiffPixels(refLuma + int64_t(y) * refPitch + int64_t(x) * stride, refPitch,
                           frameLuma + int64_t(y - s.dy) * framePitch + int64_t(x - s.dx) * stride,
                           framePitch, &c, blockWidth, blockHeight, step, stride);
        return c;
    };
    auto same = [](const OTV_SHIFT& a, const OTV_SHIFT& b) { return a.dx == b.dx && a.dy == b.dy; };
    const int32_t c0 = count(candidates[0]), c1 = count(candidates[1]);
    // A third candidate equal to an earlier one cannot change the outcome, so its pixel count is
    // saved.
    if (same(candidates[2], candidates[0]) || same(candidates[2], candidates[1]))
        return c1 < c0 ? 1 : 0;
    const int32_t c2 = count(candidates[2]);
    // Candidate 0 wins its ties, and candidate 2 wins a tie with 1 when both beat 0: counts 50,
    // 40, 40 give 2, and 40, 40, 50 give 0.
    if (c1 < c0 && c1 < c2) return 1;
    return c2 < c0 ? 2 : 0;
}

// Defined for the inner blocks 5, 6, 9 and 10, which have eight neighbours; other blocks give 0,
// which cannot be told from a true mean of 0.
int32_t otvMeanNeighbourShift(const OTV_BLOCKSHIFT* table, int32_t block, int32_t component) {
    if (!table || block < 0 || block > 15) return 0;
    const int32_t r = block / 4, c = block % 4;
    if (r < 1 || r > 2 || c < 1 || c > 2) return 0;
    int32_t sum = 0;
    for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            const OTV_SHIFT& s = table->block[4 * (r + dr) + c + dc];
            sum += component ? s.dy : s.dx;
        }
    // Adding 4 before the shift rounds to the nearest integer, with halves going up: a sum of 12
    // gives 2, and -12 gives -1.
    return (sum + 4) >> 3;
}

// Replaces outliers in table, with work as optional scratch space. Since the tests read the
// unchanged table, the result does not depend on the order of the blocks. Bad input or frames of
// unequal size leave the table untouched.
void otvAdjust_Block_Shift(const OSVLOFFSCREEN* reference, const OSVLOFFSCREEN* frame,
                           OTV_BLOCKSHIFT* table, const OTV_SHIFT* global, OTV_BLOCKSHIFT* work) {
    if (!reference || !frame || !table || !global || !reference->plane[0] || !frame->plane[0])
        return;
    const int32_t W = reference->width, H = reference->height;
    if (frame->width != W || frame->height != H) return;
    const BlockGrid g = GridOf(W, H);
    if (g.bw <= 0 || g.bh <= 0) return;
    OTV_BLOCKSHIFT local;
    OTV_BLOCKSHIFT& out = work ? *work : local;
    out = *table;  // decisions read the table, replacements go to the copy
    const int32_t small = std::min(g.bw, g.bh);
    // The spacing grows until the shorter block side holds at most 120 steps, which bounds the
    // cost on large images. A side of 750 ends at step 7, since 750 / 6 is 125 and 750 / 7 is 107.
    int32_t step = 1;
    if (small > 120)
        for (step = 2; small / step > 120; ++step) {
        }
    const LumaPlane rl = LumaOf(reference), fl = LumaOf(frame);
    for (int32_t b = 0; b < 16; ++b) {
        const int32_t r = b / 4, c = b % 4;
        const OTV_SHIFT s = table->block[b];
        OTV_SHIFT mean{0, 0};
        bool outlier = false;
        if (r >= 1 && r <= 2 && c >= 1 && c <= 2) {
            int32_t far = 0;
            for (int32_t dr = -1; dr <= 1; ++dr)
                for (int32_t dc = -1; dc <= 1; ++dc) {
                    if (dr == 0 && dc == 0) continue;
                    const OTV_SHIFT& nb = table->block[4 * (r + dr) + c + dc];
                    // The comparison binds before the addition to far, so a neighbour adds 1 when
                    // its distances in x and y sum to 7 or more.
                    far += Abs(nb.dx - s.dx) + Abs(nb.dy - s.dy) > 6;
                }
            // An inner block is an outlier when at least five of its eight neighbours disagree, so
            // it survives on the edge of a moving area where half of them differ. The global shift
            // plays no part in this test.
            outlier = far > 4;
            mean =
                OTV_SHIFT{otvMeanNeighbourShift(table, b, 0), otvMeanNeighbourShift(table, b, 1)};
        } else {
            // Border blocks have too few neighbours for a vote and are compared with their mean
            // instead. Adding count / 2 rounds it: a corner with a sum of 8 over three neighbours
            // gives 9 / 3 = 3.
            int32_t sx = 0, sy = 0, count = 0;
            for (int32_t dr = -1; dr <= 1; ++dr)
                for (int32_t dc = -1; dc <= 1; ++dc) {
                    const int32_t rr = r + dr, cc = c + dc;
                    if ((dr == 0 && dc == 0) || rr < 0 || rr > 3 || cc < 0 || cc > 3) continue;
                    sx += table->block[4 * rr + cc].dx;
                    sy += table->block[4 * rr + cc].dy;
                    ++count;
                }
            // Three neighbours for a corner block, five for an edge block.
            mean = OTV_SHIFT{(sx + count / 2) / count, (sy + count / 2) / count};
            // The middle blocks of the left column, 4 and 8, get the tighter limit. Distances
            // equal to a limit still pass, here and in the test against the global shift.
            const int32_t limit = (c == 0 && (r == 1 || r == 2)) ? 4 : 6;
            outlier = Abs(s.dx - global->dx) > 8 || Abs(s.dy - global->dy) > 8 ||
                      Abs(s.dx - mean.dx) > limit || Abs(s.dy - mean.dy) > limit;
        }
        if (!outlier) continue;
        const int32_t x = c * g.bw, y = r * g.bh;
        // The block's own shift stands first because ties go to index 0: being an outlier is not
        // enough, a replacement must also match strictly better.
        const OTV_SHIFT candidates[3] = {Limited(s, x, y, g, W, H), Limited(*global, x, y, g, W, H),
                                         Limited(mean, x, y, g, W, H)};
        const int32_t pick = otvChooseBlockShift(rl.base, rl.pitch, fl.base, fl.pitch, x, y,
                                                 candidates, g.bw, g.bh, step, rl.stride);
        // Index 0 leaves the entry as it was, without the limiting applied to the candidate.
        if (pick != 0) out.block[b] = candidates[pick];
    }
    *table = out;
}

int32_t thread_adjust_block_shift(otvRepairWorker* w) {
    const OSVLOFFSCREEN* ref = w->frames->frame[w->reference];
    // One scratch table serves the whole range; it is overwritten at the start of a repair, so
    // nothing carries over between frames.
    OTV_BLOCKSHIFT work;
    for (int32_t i = w->first; i < w->end; ++i) {
        if (i == w->reference || !w->engine->valid[i]) continue;
        otvAdjust_Block_Shift(ref, w->frames->frame[i], w->blocks[i], w->shifts[i], &work);
    }
    otvMEventSignal(w->engine->doneEvent[w->workerNo - 1]);
    return 0;
}

void otvSortDescending(int32_t* values, int32_t n) {
    if (!values) return;
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (values[j] > values[i]) std::swap(values[i], values[j]);
}

// Finds the part of the reference that the shifted frames still cover, kept at least 8 pixels
// inside the image. The return value is 0 in either case, and with bad arguments out is not
// written, so callers have to set it beforehand. The local arrays limit n to 10.
int32_t otvCalcImageBorderRegion(const int32_t* valid, int32_t width, int32_t height,
                                 OTV_BLOCKSHIFT** blocks, int32_t reference, int32_t n,
                                 MIntRect* out) {
    if (!out || !valid || !blocks || n < 0 || n > 10) return 0;
    int32_t left[10], top[10], right[10], bottom[10], m = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i == reference || !valid[i] || !blocks[i]) continue;
        const OTV_SHIFT* t = blocks[i]->block;
        // A positive dx leaves the first dx reference columns without frame pixels, so the left
        // border needs the largest dx of the left column. A negative dx loses columns on the
        // right, hence the smallest dx of the right column; top and bottom follow with dy.
        int32_t l = t[0].dx, tp = t[0].dy, rt = t[3].dx, bt = t[12].dy;
        for (int32_t k = 0; k < 4; ++k) {
            l = std::max(l, t[4 * k].dx);
            tp = std::max(tp, t[k].dy);
            rt = std::min(rt, t[4 * k + 3].dx);
            bt = std::min(bt, t[12 + k].dy);
        }
        // Right and bottom are stored negated so that one descending sort puts the most extreme
        // value first on the four sides; the sign is turned back after picking.
        left[m] = l, top[m] = tp, right[m] = -rt, bottom[m] = -bt, ++m;
    }
    // The most extreme value over the frames, or with four frames or more the
    // third, which lets two frames wander further.
    auto pick = [&](int32_t* v) {
        // With no usable frame the borders are 0, and the 8 pixel margin alone shapes the region.
        // Four left values of 40, 12, 9 and 3 give 9.
        if (m == 0) return 0;
        otvSortDescending(v, m);
        return m >= 4 ? v[2] : v[0];
    };
    const int32_t l = pick(left), tp = pick(top), rt = -pick(right), bt = -pick(bottom);
    // Rounds inward to a multiple of 8 with a minimum of 8: 9 gives 16, while 0 and negative
    // values give 8.
    auto up8 = [](int32_t v) { return std::max(8, (v + 7) & ~7); };
    out->left = up8(l);
    out->top = up8(tp);
    // Rounding down moves this edge inward too: width 4000 with rt = -9 gives 3991, then 3984. A
    // positive rt is cut to 0, and the margin then gives 3992.
    out->right = std::min(width - 8, (width + std::min(rt, 0)) & ~7);
    out->bottom = std::min(height - 8, (height + std::min(bt, 0)) & ~7);
    return 0;
}
