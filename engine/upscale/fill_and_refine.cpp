// The luma driver's cubic fill and trained refinement fused into one pass.
//
// The refinement of grid row i writes the non-grid pixels of rows i .. i + n - 1
// and reads grid pixels only. The fill reads grid row i, its interpolated
// columns included, until it completes the last interpolated row that uses it
// (i + 3 at factor 2, i + 5 at factor 3), which happens when grid row i + 6
// (factor 3: i + 9) is placed; after that step row i may be refined. Near the
// seam of the split, the rows that the seam repair rewrites or reads are
// refined after the repair. Every pixel thus ends with the value of the fill
// followed by the refinement.
#include <algorithm>

#include "engine/core/thread_split.h"
#include "engine/upscale/cubic_fill.h"
#include "engine/upscale/trained_driver.h"

namespace lupex::upscale {
namespace {

struct FusedHalf {
    OSR_CONTEXT* context;
    int32_t rowOffset, rows;         // the half as an image of its own
    int32_t refineBegin, refineEnd;  // destination rows refined during the pass
    int32_t refine;
    int32_t part;
};

// Rows of the fill's lag: row i is refinable once grid row i + lag is placed.
constexpr int32_t LagOf(int32_t n) {
    return n == 2 ? 6 : 9;
}
// Rows around the seam left for after the repair: [half - before, half + after).
constexpr int32_t SeamBefore(int32_t n) {
    return n == 2 ? 6 : 9;
}
constexpr int32_t SeamAfter(int32_t n) {
    return n == 2 ? 8 : 12;
}

int32_t RunFusedHalf(FusedHalf* job) {
    OSR_CONTEXT* c = job->context;
    const int32_t n = c->factor;
    uint8_t* buf = c->dst + int64_t(job->rowOffset) * c->dstPitch;
    int32_t next = job->refineBegin;
    auto refineTo = [&](int32_t end) {
        end = std::min(end, job->refineEnd);
        if (!job->refine || end <= next) return;
        RefineRowRange(c, next, end);
        next += ((end - next + n - 1) / n) * n;
    };
    const PlaneRows ops{ActiveDsp(), c->dstWidth};
    const int32_t lag = LagOf(n);
    if (n == 2)
        FillRows2x(buf, job->rows, c->dstPitch, ops,
                   [&](int32_t r) { refineTo(job->rowOffset + r - lag + 1); });
    else
        FillRows3x(buf, job->rows, c->dstPitch, ops,
                   [&](int32_t r) { refineTo(job->rowOffset + r - lag + 1); });
    refineTo(job->refineEnd);
    if (job->part == 2) otvMEventSignal(c->event);
    return 0;
}

}  // namespace

void FillAndRefine(OSR_CONTEXT* c, bool refine) {
    const int32_t n = c->factor, h = c->dstHeight, w = c->dstWidth;
    const int32_t half = n == 2 ? h / 2 : 3 * (h / 6);
    // The same halves as the two-thread fill; smaller planes take one thread.
    const bool split = 2 * half == h && half >= 6 && (n == 3 || (half & 1) == 0);
    if (!split) {
        FusedHalf whole{c, 0, h, 0, h, refine, 1};
        RunFusedHalf(&whole);
        return;
    }
    FusedHalf part1{c, 0, half, 0, half - SeamBefore(n), refine, 1};
    FusedHalf part2{c, half, half, half + SeamAfter(n), h, refine, 2};
    lupex::engine::RunTwoWay<FusedHalf, RunFusedHalf>(&part2, &c->event,
                                                      [&] { RunFusedHalf(&part1); });
    const PlaneRows ops{ActiveDsp(), w};
    if (n == 2) {
        for (int32_t r : {half - 3, half - 1, half + 1, half + 3})
            RedoOddRow2x(c->dst, h, c->dstPitch, r, ops);
    } else {
        const int32_t j = half / 3;
        for (int32_t pair : {j - 2, j - 1, j, j + 1}) RedoPair3x(c->dst, h, c->dstPitch, pair, ops);
    }
    if (refine) RefineRowRange(c, half - SeamBefore(n), half + SeamAfter(n));
}

}  // namespace lupex::upscale
