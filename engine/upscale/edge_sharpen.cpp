// Edge-adaptive sharpening of a luma plane in place: eight stripes of rows
// handed out to the caller and three threads, each worker keeping its results
// in a ring of five rows until the filter no longer reads them.
//
// A stripe reads the four rows above and below it, which belong to its
// neighbours and may already have been written back by them. So that the
// bytes never depend on timing, those rows are copied before the workers
// start (four on each side of each of the seven seams) and a stripe reads
// its neighbours' rows only from the copies. Without the copies (a plane of
// stripes under eight rows, or no memory for them) the stripes run in order
// on the caller as one pass whose ring spans the stripe boundaries, which
// computes the same values.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/plane_layout.h"
#include "engine/core/thread_split.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/edge_sharpen.h"
#include "engine/upscale/osr_filters.h"
#include "engine/upscale/sharpen_math.h"

namespace lupex::upscale {
namespace {

constexpr int32_t kStripes = 8;
constexpr int32_t kWorkers = 4;
constexpr int32_t kRingRows = 5;
constexpr int32_t kLag = 4;       // rows between computing a row and writing it back
constexpr int32_t kBorder = 4;    // untouched columns at each side, untouched rows at the top
constexpr int32_t kSeamRows = 8;  // copied rows per seam, four on each side
constexpr int32_t kFloatColumns = 16;
constexpr int32_t kEngineMagic = 988;
// The threaded form's fixed parameters.
constexpr int32_t kThreshold = 2;
constexpr float kGain = 0.5f;

struct Plane {
    uint8_t* data;
    int32_t width, pitch;
    uint8_t* Row(int32_t y) const { return data + int64_t(y) * pitch; }
};

// Stripe n of height H: its first plane row and row count. Stripe 0 starts
// at row 4, the last stripe leaves its last four rows.
struct Stripe {
    int32_t first, rows;
};
Stripe StripeRows(int32_t n, int32_t h, bool last) {
    Stripe s{n * h, h};
    if (n == 0) s = {kBorder, h - kBorder};
    if (last) s.rows -= kLag;
    return s;
}

// Rows with more than 3 and fewer than H - 3 rows left in their stripe have
// their last 16 processed columns in floating point.
bool InnerRow(const Stripe& s, int32_t h, int32_t y) {
    const int32_t left = s.rows - (y - s.first);
    return left > 3 && left < h - 3;
}

// Columns kBorder .. width - kBorder - 1 of one row into out.
void SharpenRowInto(const uint8_t* const rows[9], int32_t width, bool inner, const SharpenGain& g,
                    uint8_t* out) {
    const int32_t end = width - kBorder;
    const int32_t floatFrom = inner ? std::max(kBorder, end - kFloatColumns) : end;
    const int32_t fixedCount = floatFrom - kBorder;
    if (g.round == kBlendOne && g.fixed >= INT16_MIN && g.fixed <= INT16_MAX) {
        ActiveDsp().sharpenRow(rows, kBorder, fixedCount, out, g.threshold, g.fixed);
    } else {
        for (int32_t i = 0; i < fixedCount; ++i) out[i] = SharpenPixel<false>(rows, kBorder + i, g);
    }
    for (int32_t x = floatFrom; x < end; ++x) out[x - kBorder] = SharpenPixel<true>(rows, x, g);
}

// Sharpens plane rows [begin, end) in order: row y is computed from rowAt(y -
// 4) .. rowAt(y + 4) into the ring and written back once the four rows below
// it are done, so no row is computed from an already sharpened one.
template <class RowAt, class Inner>
void SharpenPass(const Plane& p, int32_t begin, int32_t end, uint8_t* ring, const SharpenGain& g,
                 RowAt rowAt, Inner inner) {
    const int32_t bytes = p.width - 2 * kBorder;
    auto slot = [&](int32_t y) { return ring + int64_t((y - begin) % kRingRows) * bytes; };
    auto writeBack = [&](int32_t y) { std::memcpy(p.Row(y) + kBorder, slot(y), size_t(bytes)); };
    for (int32_t y = begin; y < end; ++y) {
        const uint8_t* rows[9];
        for (int k = 0; k < 9; ++k) rows[k] = rowAt(y - kLag + k);
        SharpenRowInto(rows, p.width, inner(y), g, slot(y));
        if (y - begin >= kLag) writeBack(y - kLag);
    }
    for (int32_t y = std::max(begin, end - kLag); y < end; ++y) writeBack(y);
}

// Every processed row, 4 .. 8H - 5, in one pass reading only the plane, with
// the row classes of the stripes the rows belong to.
void SharpenInOnePass(const Plane& p, int32_t h, uint8_t* ring, const SharpenGain& g) {
    auto rowAt = [&](int32_t y) -> const uint8_t* { return p.Row(y); };
    auto inner = [&](int32_t y) {
        const int32_t n = std::min(y / h, kStripes - 1);
        return InnerRow(StripeRows(n, h, n == kStripes - 1), h, y);
    };
    SharpenPass(p, kBorder, kStripes * h - kLag, ring, g, rowAt, inner);
}

// One stripe; rows that neighbouring stripes own come from the seam copies
// when there are any (seam k, between stripes k - 1 and k, holds rows kH - 4
// .. kH + 3). Rows above 4 are never processed.
void SharpenStripe(const Plane& p, int32_t h, int32_t n, bool last, uint8_t* ring,
                   const SharpenGain& g, const uint8_t* seams) {
    const Stripe s = StripeRows(n, h, last);
    const int32_t begin = std::max(s.first, kBorder);
    const int32_t end = std::min(s.first + s.rows, kStripes * h - kLag);
    if (begin >= end) return;
    auto rowAt = [&](int32_t y) -> const uint8_t* {
        if (seams) {
            const int32_t above = n * h, below = (n + 1) * h;
            if (n >= 1 && y >= above - kLag && y < above)
                return seams + (int64_t(n - 1) * kSeamRows + (y - (above - kLag))) * p.width;
            if (n + 1 < kStripes && y >= below && y < below + kLag)
                return seams + (int64_t(n) * kSeamRows + kLag + (y - below)) * p.width;
        }
        return p.Row(y);
    };
    auto inner = [&](int32_t y) { return InnerRow(s, h, y); };
    SharpenPass(p, begin, end, ring, g, rowAt, inner);
}

bool PlaneArgsValid(const uint8_t* plane, int32_t width, int32_t pitch, const uint8_t* buffer) {
    return plane && buffer && width >= 0 && pitch >= width;
}

int64_t RingBytes(int32_t width) {
    return int64_t(kRingRows) * (width - 2 * kBorder);
}

}  // namespace

int64_t EdgeSharpenBufferBytes(int32_t width, int32_t pitch) {
    return std::max(34 * int64_t(pitch) + width - 8, 50 * int64_t(width));
}

MStatus ReplaceEdgeSharpenBuffer(MMemHandle mem, OSC_HANDLE* handle, int32_t width, int32_t pitch) {
    if (!handle) return MERR_INVALID_PARAM;
    lupex::engine::Release(mem, handle->edgeSharpenBuffer);
    if (width <= 0 || pitch < width) return MERR_INVALID_PARAM;
    handle->edgeSharpenBuffer =
        static_cast<uint8_t*>(lupex::engine::Allocate(mem, EdgeSharpenBufferBytes(width, pitch)));
    return handle->edgeSharpenBuffer ? MOK : MERR_NO_MEMORY;
}

}  // namespace lupex::upscale

using namespace lupex::upscale;

MStatus OSR_SharpenEdge_C1_S4_Thread(OTV_ENGINE* engine, uint8_t* plane, int32_t width,
                                     int32_t height, int32_t pitch, uint8_t* buffer,
                                     int32_t /*threshold*/, float /*gain*/) {
    if (!engine || engine->magic != kEngineMagic || !PlaneArgsValid(plane, width, pitch, buffer))
        return MERR_INVALID_PARAM;
    std::atomic_ref<int32_t> counter(engine->stripeCounter);
    counter.store(0);
    const int32_t h = height / kStripes;
    if (width < 2 * kBorder + 1 || h < 1) {
        counter.store(kStripes);
        return MOK;
    }
    const Plane p{plane, width, pitch};
    const SharpenGain g = SharpenGainOf(kThreshold, kGain, kBlendOne);
    const MMemHandle mem = engine->memHandle;
    uint8_t* seams = nullptr;
    otvMEvent* lock = nullptr;
    if (h >= kSeamRows) {
        seams = lupex::engine::AllocateArray<uint8_t>(
            mem, int64_t(kStripes - 1) * kSeamRows * width, false);
        if (seams) lock = otvMEventCreate(0);
    }
    if (!lock) {
        SharpenInOnePass(p, h, buffer, g);
        counter.store(kStripes);
        lupex::engine::Release(mem, seams);
        return MOK;
    }
    for (int32_t k = 1; k < kStripes; ++k)
        for (int32_t r = 0; r < kSeamRows; ++r)
            std::memcpy(seams + (int64_t(k - 1) * kSeamRows + r) * width, p.Row(k * h - kLag + r),
                        size_t(width));
    otvMEventSignal(lock);
    engine->lockEvent = lock;

    OSR_SHARPEN_JOB jobs[kWorkers];
    for (int32_t k = 0; k < kWorkers; ++k)
        jobs[k] = {engine,     plane, width, h,    pitch, buffer + k * RingBytes(width),
                   kThreshold, kGain, k + 1, seams};
    {
        using Share = lupex::engine::WorkerShare<OSR_SHARPEN_JOB, thread_OSR_SharpenEdge>;
        Share w2(&jobs[1], &engine->doneEvent[1], &engine->workerThread[1]);
        Share w3(&jobs[2], &engine->doneEvent[2], &engine->workerThread[2]);
        Share w4(&jobs[3], &engine->doneEvent[3], &engine->workerThread[3]);
        w2.Start();
        w3.Start();
        w4.Start();
        thread_OSR_SharpenEdge(&jobs[0]);
        w2.Finish();
        w3.Finish();
        w4.Finish();
    }
    engine->lockEvent = nullptr;
    const MStatus st = otvMEventDestroy(lock);
    lupex::engine::Release(mem, seams);
    return st;
}

int32_t thread_OSR_SharpenEdge(OSR_SHARPEN_JOB* job) {
    if (!job || !job->engine) return 0;
    OTV_ENGINE* e = job->engine;
    const bool usable = PlaneArgsValid(job->plane, job->width, job->pitch, job->ring) &&
                        job->width > 2 * kBorder && job->stripeHeight > 0 &&
                        (!job->seams || job->stripeHeight >= kSeamRows);
    const Plane p{job->plane, job->width, job->pitch};
    const SharpenGain g = SharpenGainOf(job->threshold, job->gain, kBlendOne);
    std::atomic_ref<int32_t> counter(e->stripeCounter);
    for (;;) {
        // The lock event admits one holder: wait to enter, signal to leave.
        otvMEventWait(e->lockEvent, -1);
        const int32_t n = counter.load();
        if (n >= kStripes || n < 0) {
            otvMEventSignal(e->lockEvent);
            break;
        }
        counter.store(n + 1);
        otvMEventSignal(e->lockEvent);
        if (usable)
            SharpenStripe(p, job->stripeHeight, n, n == kStripes - 1, job->ring, g, job->seams);
    }
    if (job->worker >= 2 && job->worker <= kWorkers) otvMEventSignal(e->doneEvent[job->worker - 1]);
    return 0;
}

int32_t OSR_SharpenEdge_C1_S4_One_Task(uint8_t* plane, int32_t width, int32_t stripeHeight,
                                       int32_t pitch, uint8_t* ring, int32_t threshold, float gain,
                                       int32_t stripe, int32_t end) {
    if (!PlaneArgsValid(plane, width, pitch, ring) || stripe < 0 || stripe >= kStripes)
        return MERR_INVALID_PARAM;
    if (width <= 2 * kBorder || stripeHeight <= 0) return MOK;
    SharpenStripe(Plane{plane, width, pitch}, stripeHeight, stripe, end == kStripes, ring,
                  SharpenGainOf(threshold, gain, kBlendOne), nullptr);
    return MOK;
}

void OSR_SharpenEdge_C1_S4(uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                           uint8_t* buffer, int32_t threshold, float gain) {
    if (!PlaneArgsValid(plane, width, pitch, buffer) || width <= 2 * kBorder ||
        height <= 2 * kBorder)
        return;
    const Plane p{plane, width, pitch};
    auto rowAt = [&](int32_t y) -> const uint8_t* { return p.Row(y); };
    SharpenPass(p, kBorder, height - kBorder, buffer, SharpenGainOf(threshold, gain, 0), rowAt,
                [](int32_t) { return false; });
}
