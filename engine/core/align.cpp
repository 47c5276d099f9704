// Global frame alignment: every frame's translation against the reference,
// found coarse to fine on median-threshold bitmaps by 3 x 3 searches around
// twice the shift of the level below; frames beyond the largest accepted
// shift are set aside, and the block stage refines what is left.
#include <algorithm>

#include "engine/core/align_internal.h"
#include "engine/core/bitmap.h"
#include "engine/core/core_dsp.h"
#include "engine/core/thread_split.h"

// Measures one translation per valid frame against a reference and rejects frames that moved too
// far. otvImage_Alignment builds the reference bitmaps once, splits the list at SplitPosition and
// runs thread_total_img_alignment on both parts; the workers share those bitmaps for reading,
// while frame bitmaps and histogram belong to one worker. Search recurses down to level 0 and
// refines on the way back up, through SearchPlain on the lower levels and SearchBlockLevel above
// plainTop. Once both shares finish, the shifts are checked, possibly re-based on another
// reference, copied into the block tables and passed to the block stage.
struct otvAlignWorker {
    OTV_ENGINE* engine;
    const OTV_FRAMELIST* frames;
    int32_t reference;
    int32_t first, end;  // list positions first .. end - 1
    OTV_SHIFT** shifts;
    int32_t* histogram;
    const lupex::engine::SearchBitmaps* referenceBitmaps;
    lupex::engine::SearchBitmaps* frameBitmaps;
    int32_t workerNo;  // 1 or 2
};

namespace lupex::engine {
namespace {

// A count this small at the centre (at most 15 differing bits) is taken as a
// match without looking further.
constexpr int64_t kEarlyStop = 14;
// Plain bitmaps this wide are compared on half of their bits.
constexpr int32_t kWideBitmap = 128;

// Limits the comparison to reference positions x for which x - dx also falls inside the bitmap,
// and likewise for y. With w = 100, dx = 3 gives columns 3 to 99 and dx = -3 gives 0 to 96.
uint32_t Overlap(const CoreDsp& dsp, const uint8_t* a, const uint8_t* b, int32_t w, int32_t h,
                 int32_t pitch, int32_t dx, int32_t dy, bool half, int32_t parity) {
    return CountDiff(dsp, a, b, w, pitch, std::max(0, dx), std::min(w, w + dx), std::max(0, dy),
                     std::min(h, h + dy), dx, dy, half, parity);
}

OTV_SHIFT SearchPlain(const CoreDsp& dsp, const uint8_t* a, const uint8_t* b, int32_t w, int32_t h,
                      int32_t pitch, int32_t t, int32_t u, int32_t level) {
    OTV_SHIFT best{t, u};
    int64_t bestCount = int64_t(w) * h;
    if (w < kWideBitmap) {
        // Taking 1 off the centre count makes it win a tie against a neighbour, so equal evidence
        // leaves the estimate unmoved. The count is widened first, so that an exact match gives -1
        // instead of wrapping round in uint32_t.
        const int64_t centre = int64_t(Overlap(dsp, a, b, w, h, pitch, t, u, false, 0)) - 1;
        if (centre <= kEarlyStop) return best;
        for (int32_t dx = t - 1; dx <= t + 1; ++dx)
            for (int32_t dy = u - 1; dy <= u + 1; ++dy) {
                const int64_t c = (dx == t && dy == u)
                                      ? centre
                                      : int64_t(Overlap(dsp, a, b, w, h, pitch, dx, dy, false, 0));
                if (c < bestCount) bestCount = c, best = OTV_SHIFT{dx, dy};
            }
        return best;
    }
    // Three column candidates per row at once, on the checkerboard of half
    // words; rows in the order above, centre, below, and within a row the
    // centre, then left, then right.
    int64_t counts[3][3];
    // Neighbouring levels pass opposite parities, so the half of the bits left out alternates from
    // level to level.
    const int32_t parity = level & 1;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i)
            counts[r][i] = Overlap(dsp, a, b, w, h, pitch, t - 1 + i, u - 1 + r, true, parity);
    counts[1][1] -= 1;
    if (counts[1][1] <= kEarlyStop) return best;
    // The strict comparison lets the first of equal counts win, hence middle column before left
    // before right. The true centre still beats an equal count from the row above, which is
    // visited earlier, because of the 1 taken off.
    static constexpr int kOrder[3] = {1, 0, 2};
    for (int r = 0; r < 3; ++r)
        for (int i : kOrder)
            if (counts[r][i] < bestCount)
                bestCount = counts[r][i], best = OTV_SHIFT{t - 1 + i, u - 1 + r};
    return best;
}

// Works on 16 patches instead of the whole level. The frame's patches are cut where the estimate
// predicts them, so the search covers a remainder of -1 to 1, which is added to t and u. Cutting
// has to wait for the result of the level below, which is why the frame's block levels are built
// here and not beforehand with its plain ones.
OTV_SHIFT SearchBlockLevel(const CoreDsp& dsp, otvAlignJob* job, int32_t level, int32_t t,
                           int32_t u) {
    const otvPyrBitLevel* ra = job->reference->Block(level);
    otvPyrBitLevel* fb = job->frame->Block(level);
    // The frame's patches follow the estimate.
    fb->colOffset = ra->colOffset - t;
    fb->rowOffset = ra->rowOffset - u;
    BlockLevelBits(job->luma, job->width, job->height, fb, job->threshold, job->frame->top - level);
    OTV_SHIFT best{t, u};
    int64_t bestCount = INT64_MAX;
    const int32_t bw = ra->bitWidth / 4, bh = ra->rows / 4;
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy) {
            int64_t c = 0;
            for (int32_t k = 0; k < 16; ++k) {
                // A patch counts when both sides flag it. If no patch qualifies, the eight
                // neighbours count 0 and the centre -1, so the estimate (t, u) comes back
                // unchanged.
                if (!ra->flags[k] || !fb->flags[k]) continue;
                const int32_t x0 = (k % 4) * bw, y0 = (k / 4) * bh;
                // The window shrinks inside its own patch, so bits are not compared with those of
                // the patch beside it. With bw = 32, patch 1 and dx = 1, reference columns 33 to
                // 63 meet frame columns 32 to 62.
                c += CountDiff(dsp, ra->bits, fb->bits, ra->bitWidth, ra->pitch,
                               x0 + std::max(0, dx), x0 + bw + std::min(0, dx),
                               y0 + std::max(0, dy), y0 + bh + std::min(0, dy), dx, dy, false, 0);
            }
            if (dx == 0 && dy == 0) c -= 1;
            if (c < bestCount) bestCount = c, best = OTV_SHIFT{t + dx, u + dy};
        }
    return best;
}

// Solves the lower levels first, because one level moves at most one step from its starting point.
// Doubling carries the result upward: level 0 reaches 1, level 1 reaches 3, level 2 reaches 7, in
// general 2^(level + 1) - 1 per axis.
void Search(const CoreDsp& dsp, otvAlignJob* job, int32_t level, OTV_SHIFT* out) {
    OTV_SHIFT below{0, 0};
    if (level >= 1) Search(dsp, job, level - 1, &below);
    const int32_t t = 2 * below.dx, u = 2 * below.dy;
    if (level > job->reference->plainTop) {
        *out = SearchBlockLevel(dsp, job, level, t, u);
        return;
    }
    const SearchBitmaps& r = *job->reference;
    *out = SearchPlain(dsp, r.Plain(level), job->frame->Plain(level), r.width[level], r.rows[level],
                       r.pitch[level], level == 0 ? 0 : t, level == 0 ? 0 : u, level);
}

}  // namespace

// Returns the first position of the second worker's range, balancing the frames that need work
// rather than list entries. With five such frames wanted is 3, so the first range stops before the
// third and holds two, the second three. With none, n leaves the second range empty and the first
// has nothing to do.
int32_t SplitPosition(const OTV_ENGINE* engine, int32_t n, int32_t reference) {
    int32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v += (i != reference && engine->valid[i]) ? 1 : 0;
    if (v == 0) return n;
    const int32_t wanted = (v + 2) / 2;
    for (int32_t i = 0, seen = 0; i < n; ++i)
        if (i != reference && engine->valid[i] && ++seen == wanted) return i;
    return n;
}

}  // namespace lupex::engine

using namespace lupex::engine;

// Before the call the reference needs its plain and block levels filled and the frame its plain
// levels; the frame's block levels are written during the search. Both sets must span the same
// levels, because Search indexes them with one level number.
MStatus otvAlignment2Image2(otvAlignJob* job, int32_t level, OTV_SHIFT* shift) {
    if (!job || !shift || !job->reference || !job->frame || level < 0 ||
        level > job->reference->top || job->reference->top != job->frame->top ||
        job->reference->bottom != job->frame->bottom)
        return MERR_INVALID_PARAM;
    Search(ActiveCoreDsp(), job, level, shift);
    return MOK;
}

int32_t thread_total_img_alignment(otvAlignWorker* w) {
    const OSVLOFFSCREEN* ref = w->frames->frame[w->reference];
    for (int32_t i = w->first; i < w->end; ++i) {
        if (i == w->reference || !w->engine->valid[i]) continue;
        const OSVLOFFSCREEN* f = w->frames->frame[i];
        const LumaPlane luma = LumaOf(f);
        // The threshold comes from the frame's own luma, so a frame that is brighter or darker
        // overall still gives a bitmap comparable with the reference's.
        const int32_t threshold = ImageThreshold(luma, ref->width, ref->height, w->histogram);
        ComputePlainLevels(w->frameBitmaps, luma, ref->width, ref->height, threshold);
        otvAlignJob job{w->referenceBitmaps, w->frameBitmaps, luma,
                        ref->width,          ref->height,     threshold};
        Search(ActiveCoreDsp(), &job, w->referenceBitmaps->top, w->shifts[i]);
    }
    otvMEventSignal(w->engine->doneEvent[w->workerNo - 1]);
    return 0;
}

MStatus otvImage_Alignment(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t* reference,
                           int32_t requested, OTV_SHIFT** shifts, OTV_BLOCKSHIFT** blocks,
                           int32_t skipBlocks, OTV_PROGRESS* progress) {
    if (!IsOpen(engine) || !reference || !shifts || !blocks) return MERR_INVALID_PARAM;
    if (const MStatus st = CheckBurst(frames)) return st;
    const int32_t n = frames->count;
    if (*reference < 0 || *reference >= n) return MERR_INVALID_PARAM;
    for (int32_t i = 0; i < n; ++i)
        if (!shifts[i] || !blocks[i]) return MERR_INVALID_PARAM;
    int32_t ref = *reference;
    const OSVLOFFSCREEN* r = frames->frame[ref];
    const int32_t W = r->width, H = r->height;
    // An unset limit becomes about a sixteenth of the shorter side, as a multiple of 4: 3000 gives
    // 46 after the shift by 6, then 184. A nonzero value is kept.
    if (engine->maxShift == 0) engine->maxShift = (std::min(W, H) >> 6) << 2;

    // The reference's bitmaps, and the frame bitmaps of each worker.
    MMemHandle mem = engine->memHandle;
    const int32_t top = PyramidDepth(W, H), bottom = 4;
    SearchBitmaps refBitmaps, frameBitmaps[2];
    MStatus st = CreateSearchBitmaps(mem, W, H, top, bottom, &refBitmaps);
    if (st == MOK) st = CreateSearchBitmaps(mem, W, H, top, bottom, &frameBitmaps[0]);
    if (st == MOK) st = CreateSearchBitmaps(mem, W, H, top, bottom, &frameBitmaps[1]);
    // Release also runs on sets whose creation was skipped, so it has to accept a
    // default-constructed SearchBitmaps.
    if (st != MOK) {
        ReleaseSearchBitmaps(mem, &refBitmaps);
        ReleaseSearchBitmaps(mem, &frameBitmaps[0]);
        ReleaseSearchBitmaps(mem, &frameBitmaps[1]);
        return MERR_NO_MEMORY;
    }
    const LumaPlane refLuma = LumaOf(r);
    const int32_t threshold = ImageThreshold(refLuma, W, H, engine->histogram);
    ComputeBlockLevels(&refBitmaps, refLuma, W, H, threshold);
    ComputePlainLevels(&refBitmaps, refLuma, W, H, threshold);

    // The workers do not write the entries of the reference and of skipped frames, yet the size
    // check and the block tables read them, so they must start at zero.
    for (int32_t i = 0; i < n; ++i) *shifts[i] = OTV_SHIFT{0, 0};
    const int32_t split = SplitPosition(engine, n, ref);
    otvAlignWorker workers[2] = {{engine, frames, ref, 0, split, shifts, engine->histogram,
                                  &refBitmaps, &frameBitmaps[0], 1},
                                 {engine, frames, ref, split, n, shifts, engine->histogram2,
                                  &refBitmaps, &frameBitmaps[1], 2}};
    {
        using Share = WorkerShare<otvAlignWorker, thread_total_img_alignment>;
        Share s1(&workers[0], &engine->doneEvent[0], &engine->workerThread[0]);
        Share s2(&workers[1], &engine->doneEvent[1], &engine->workerThread[1]);
        s1.Start(), s2.Start();
        s1.Finish(), s2.Finish();
    }
    ReleaseSearchBitmaps(mem, &refBitmaps);
    ReleaseSearchBitmaps(mem, &frameBitmaps[0]);
    ReleaseSearchBitmaps(mem, &frameBitmaps[1]);

    // Frames beyond the largest accepted shift are set aside.
    int32_t v = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (ShiftSize(*shifts[i]) > engine->maxShift) engine->valid[i] = 0;
        v += engine->valid[i] ? 1 : 0;
    }
    // When most frames were set aside under an automatic reference, the
    // sharpest other frame becomes the reference if more frames lie within
    // reach of it.
    if (v <= 3 && requested < 0 && n - v >= 2) {
        int32_t c = -1;
        for (int32_t i = ref == 0 ? 1 : 0; i < n; ++i)
            if (i != ref && (c < 0 || engine->score[i] > engine->score[c])) c = i;
        if (c >= 0) {
            // The differences go to a separate array because shifts[c] is subtracted throughout
            // the loop and would turn to zero if updated in place. The ten entries bound n.
            OTV_SHIFT d[10];
            int32_t m = 0;
            for (int32_t k = 0; k < n; ++k) {
                d[k] = OTV_SHIFT{shifts[k]->dx - shifts[c]->dx, shifts[k]->dy - shifts[c]->dy};
                m += ShiftSize(d[k]) <= engine->maxShift ? 1 : 0;
            }
            // Both counts include their own reference when it is valid, and a tie keeps the old
            // one. Re-basing turns c's own shift into zero: with c at (40, 0), a frame at (52, 4)
            // becomes (12, 4).
            if (m > v) {
                for (int32_t k = 0; k < n; ++k) {
                    *shifts[k] = d[k];
                    engine->valid[k] = ShiftSize(d[k]) <= engine->maxShift ? 1 : 0;
                }
                ref = c;
            }
        }
    }

    st = MOK;
    if (progress) {
        // The steps add up to the caller's share. From percent 10 and step 40, this reports 15 and
        // leaves 35; the block stage gets 30 and ends at 45, and the closing report adds 5 to
        // reach 50. Without the block stage the closing report adds the 35 at once.
        if (Cancelled(progress, Plus(progress->percent, 5))) st = MERR_CANCELLED;
        progress->percent = Plus(progress->percent, 5);
        progress->step = Plus(progress->step, -5);
    }
    if (st == MOK) {
        // The block search starts from these entries, and with skipBlocks they are the final
        // result, so the copy has to follow any change of reference.
        for (int32_t k = 0; k < n; ++k)
            for (auto& b : blocks[k]->block) b = *shifts[k];
        if (!skipBlocks) {
            if (progress) progress->step = Plus(progress->step, -5);
            st = otvAlignment2ImageArrayBlock8_Fast(engine, frames, engine->valid, ref, W, H,
                                                    r->pitch[0], shifts, blocks, engine->maxShift,
                                                    0, progress);
            if (st == MOK) {
                if (progress)
                    progress->percent = Plus(progress->percent, progress->step), progress->step = 5;
                RepairBlockShifts(engine, frames, ref, shifts, blocks);
            }
        }
        if (st == MOK && progress && progress->step > 0 &&
            Cancelled(progress, Plus(progress->percent, progress->step)))
            st = MERR_CANCELLED;
    }
    *reference = ref;
    // The reference is written back after a cancel or a failed block stage too, since shifts and
    // valid may already be relative to the new one.
    return st;
}
