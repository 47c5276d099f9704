// Reference-frame selection: the sharpest frame of a burst, measured on a 4x
// reduced luma image of a centred window of at most 2560 x 1920 as the sum of
// absolute differences between neighbouring samples; four workers score fixed
// ranges of frames.
#include <algorithm>
#include <cstdlib>

#include "engine/core/engine_internal.h"
#include "engine/core/thread_split.h"

struct otvVarianceJob {
    OTV_ENGINE* engine;
    const OTV_FRAMELIST* frames;
    uint8_t* scratch;
    int32_t* scores;
    int32_t first, end;  // frames first .. end - 1
    int32_t workerNo;    // 1 to 4
    // Window geometry, the same for every frame.
    int32_t reducedWidth, reducedHeight, scratchPitch, x0, y0;
};

namespace lupex::engine {
namespace {

constexpr int32_t kWindowWidth = 2560, kWindowHeight = 1920;

// Offset and reduced length of the window along one axis of `size` samples.
void WindowAxis(int32_t size, int32_t limit, int32_t* offset, int32_t* reduced) {
    const int32_t o = size < limit ? 0 : ((size - limit) >> 1) & ~3;
    *offset = o;
    *reduced = ((std::min(size, o + limit) & ~3) - o) >> 2;
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

uint32_t otvCalcImageVariance(const OSVLOFFSCREEN* frame, uint8_t* scratch, int32_t reducedWidth,
                              int32_t reducedHeight, int32_t pitch, int32_t scratchPitch,
                              int32_t x0, int32_t y0) {
    if (!frame || !scratch || !frame->plane[0] || !IsEngineFormat(frame->format)) return 0;
    const int64_t wr = reducedWidth, hr = reducedHeight;
    if (wr <= 0 || hr <= 0 || scratchPitch < wr || x0 < 0 || y0 < 0) return 0;
    // Every sample read lies inside the frame.
    if (x0 + 4 * (wr - 1) + 2 >= frame->width || y0 + 4 * (hr - 1) + 2 >= frame->height) return 0;
    const LumaPlane luma = LumaOf(frame).Window(x0, y0);
    uint8_t* prev = scratch;
    uint8_t* cur = scratch + scratchPitch;
    uint32_t score = 0;
    for (int64_t i = 0; i < hr; ++i) {
        for (int64_t j = 0; j < wr; ++j)
            cur[j] = uint8_t((luma.At(4 * j, 4 * i) + luma.At(4 * j + 2, 4 * i) +
                              luma.At(4 * j, 4 * i + 2) + luma.At(4 * j + 2, 4 * i + 2) + 2) >>
                             2);
        if (i > 0)
            for (int64_t j = 1; j < wr; ++j)
                score += uint32_t(std::abs(cur[j] - prev[j]) + std::abs(cur[j] - cur[j - 1]));
        std::swap(prev, cur);
    }
    return score;
}

int32_t thread_variance_compuate(otvVarianceJob* job) {
    for (int32_t i = job->first; i < job->end; ++i) {
        const OSVLOFFSCREEN* f = job->frames->frame[i];
        job->scores[i] =
            int32_t(otvCalcImageVariance(f, job->scratch, job->reducedWidth, job->reducedHeight,
                                         f->pitch[0], job->scratchPitch, job->x0, job->y0));
    }
    if (job->workerNo >= 1 && job->workerNo <= 4)
        otvMEventSignal(job->engine->doneEvent[job->workerNo - 1]);
    return 0;
}

MStatus otvRefImageSelect(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t* best,
                          int32_t* worst) {
    if (!IsOpen(engine) || !best || !worst) return MERR_INVALID_PARAM;
    if (const MStatus st = CheckBurst(frames)) return st;
    const OSVLOFFSCREEN* f0 = frames->frame[0];
    const int32_t n = frames->count;
    int32_t x0, y0, wr, hr;
    WindowAxis(f0->width, kWindowWidth, &x0, &wr);
    WindowAxis(f0->height, kWindowHeight, &y0, &hr);
    const int32_t scratchPitch = int32_t(Pitch4(wr));
    // Sized as the whole reduced image, which bounds the two rows the scoring
    // uses; never empty, so that a frame too small to score scores 0.
    const int64_t bytes = std::max<int64_t>(2 * int64_t(f0->height >> 2) * Pitch4(f0->width >> 2),
                                            2 * int64_t(scratchPitch) + 16);

    MMemHandle mem = engine->memHandle;
    uint8_t* scratch[4] = {};
    for (int k = 0; k < 4; ++k) {
        scratch[k] = static_cast<uint8_t*>(Allocate(mem, bytes));
        if (k == 0 && scratch[0])
            for (int i = 0; i < 10; ++i) engine->score[i] = 0;
        if (!scratch[k]) {
            for (int j = 0; j < k; ++j) Release(mem, scratch[j]);
            return MERR_NO_MEMORY;
        }
    }

    const int32_t q = (n + 1) >> 2;
    const int32_t bounds[5] = {0, q, (n + 1) >> 1, n - q, n};
    otvVarianceJob jobs[4];
    for (int k = 0; k < 4; ++k)
        jobs[k] =
            otvVarianceJob{engine, frames, scratch[k], engine->score, bounds[k], bounds[k + 1],
                           k + 1,  wr,     hr,         scratchPitch,  x0,        y0};
    {
        using Share = WorkerShare<otvVarianceJob, thread_variance_compuate>;
        Share s1(&jobs[0], &engine->doneEvent[0], &engine->workerThread[0]);
        Share s2(&jobs[1], &engine->doneEvent[1], &engine->workerThread[1]);
        Share s3(&jobs[2], &engine->doneEvent[2], &engine->workerThread[2]);
        Share s4(&jobs[3], &engine->doneEvent[3], &engine->workerThread[3]);
        s1.Start(), s2.Start(), s3.Start(), s4.Start();
        s1.Finish(), s2.Finish(), s3.Finish(), s4.Finish();
    }

    int32_t b = -1, w = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (!engine->valid[i]) continue;
        if (b < 0) {
            b = w = i;
        } else if (engine->score[i] > engine->score[b]) {
            b = i;
        } else if (engine->score[i] < engine->score[w]) {
            w = i;
        }
    }
    *best = b < 0 ? 0 : b;
    *worst = w < 0 ? 0 : w;
    for (auto& s : scratch) Release(mem, s);
    return MOK;
}
