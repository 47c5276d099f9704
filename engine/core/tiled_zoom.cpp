// The tiled multi-frame zoom: the frames are aligned once on the crop, the
// crop is cut into a 4 x 4 grid of bordered tiles, each frame's tile
// (displaced by its global shift) is enlarged by super clarity, the enlarged
// tiles of all frames are fused, and the tile's interior goes to the output;
// at the end the output's luma edges are sharpened.
//
// The enlarged tiles keep the input's format and only the fused tile takes
// the output's, so that the fusion makes every admitted format change. A
// tile's super-clarity calls run at once, each on a handle of its own, when
// the memory for the handles can be had; they write disjoint buffers and read
// nothing another writes, so the bytes are those of the calls in turn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

#include "engine/core/engine_internal.h"
#include "engine/core/thread_split.h"
#include "engine/core/tile_geometry.h"
#include "engine/core/zoom_roads.h"

namespace lupex::engine {
namespace {

std::atomic<bool> gSequentialTiles{false};
std::atomic<ZoomStageTimes*> gStageTimes{nullptr};

// Adds the time from its start (or the last Lap) to a stage of the hook's
// record, when one is set.
class StageClock {
  public:
    StageClock() : sink_(gStageTimes.load()), last_(std::chrono::steady_clock::now()) {}
    void Lap(double ZoomStageTimes::*stage) {
        if (!sink_) return;
        const auto now = std::chrono::steady_clock::now();
        sink_->*stage += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

  private:
    ZoomStageTimes* sink_;
    std::chrono::steady_clock::time_point last_;
};

// A tile list: the record, a zeroed block of eleven descriptors (buffers 0 to
// n - 1 for the enlarged tiles in the input's format, buffer n for the fused
// tile in the output's) and one pixel block behind them.
OTV_FRAMELIST* MakeTileList(MMemHandle mem, int32_t n, uint32_t inFormat, uint32_t outFormat,
                            int32_t width, int32_t height) {
    const int64_t inBytes = LayOutImage(inFormat, width, height, nullptr, nullptr);
    const int64_t outBytes = LayOutImage(outFormat, width, height, nullptr, nullptr);
    if (inBytes <= 0 || outBytes <= 0 || n * inBytes + outBytes > INT32_MAX) return nullptr;
    auto* list = AllocateArray<OTV_FRAMELIST>(mem, 1);
    if (!list) return nullptr;
    auto* records = AllocateArray<OSVLOFFSCREEN>(mem, 11);
    auto* block = records ? static_cast<uint8_t*>(Allocate(mem, n * inBytes + outBytes)) : nullptr;
    list->frame[0] = records;
    if (!block) {
        otvFreeTileList(mem, list);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i)
        LayOutImage(inFormat, width, height, block + i * inBytes, &records[i]);
    LayOutImage(outFormat, width, height, block + n * inBytes, &records[n]);
    for (int32_t i = 0; i < 10; ++i) list->frame[i] = &records[i];
    list->count = n + 1;
    return list;
}

// One frame's super clarity of one tile.
struct TileJob {
    OSC_HANDLE* handle;
    OSVLOFFSCREEN src;
    OSVLOFFSCREEN* dst;
    int32_t mode;
    int32_t status;
};

void RunTileJob(TileJob* job) {
    StoreResult(job->status, RunSuperClarity(job->handle, &job->src, job->dst, job->mode));
}

// Threads kept for the whole call that, with the caller, take a tile's
// enlargements from a shared counter, each running its calls' splits itself.
// Threads or events that cannot be made leave the crew smaller; the caller
// alone then does what is left.
class EnlargeCrew {
  public:
    explicit EnlargeCrew(int32_t workers) {
        for (int32_t k = 0; k < std::min(workers, kMaxWorkers); ++k) {
            Worker& w = workers_[count_];
            w.crew = this;
            w.start = otvMEventCreate(0);
            w.done = w.start ? otvMEventCreate(0) : nullptr;
            if (w.done) w.thread = otvMThreadCreate(&ThreadBody<Worker, Loop>, &w);
            if (!w.thread.started) {
                if (w.start) otvMEventDestroy(w.start);
                if (w.done) otvMEventDestroy(w.done);
                w = Worker{};
                break;
            }
            ++count_;
        }
    }
    ~EnlargeCrew() {
        StoreShared(quit_, 1);
        for (int32_t k = 0; k < count_; ++k) {
            otvMEventSignal(workers_[k].start);
            otvMThreadDestory(workers_[k].thread);
            otvMEventDestroy(workers_[k].start);
            otvMEventDestroy(workers_[k].done);
        }
    }
    EnlargeCrew(const EnlargeCrew&) = delete;
    EnlargeCrew& operator=(const EnlargeCrew&) = delete;

    // Runs jobs[0 .. count) on the crew and the caller.
    void Run(TileJob* jobs, int32_t count) {
        jobs_ = jobs;
        jobCount_ = count;
        StoreShared(next_, 0);
        const int32_t helpers = std::min(count_, count - 1);
        for (int32_t k = 0; k < helpers; ++k) otvMEventSignal(workers_[k].start);
        TakeJobs();
        for (int32_t k = 0; k < helpers; ++k) otvMEventWait(workers_[k].done, -1);
    }

  private:
    static constexpr int32_t kMaxWorkers = 9;
    struct Worker {
        EnlargeCrew* crew = nullptr;
        otvMEvent* start = nullptr;
        otvMEvent* done = nullptr;
        otvMThread thread{};
    };

    void TakeJobs() {
        const InlineShares inlineShares;
        for (int32_t i; (i = std::atomic_ref<int32_t>(next_).fetch_add(1)) < jobCount_;)
            RunTileJob(&jobs_[i]);
    }

    static int32_t Loop(Worker* w) {
        for (;;) {
            otvMEventWait(w->start, -1);
            if (LoadShared(w->crew->quit_)) return 0;
            w->crew->TakeJobs();
            otvMEventSignal(w->done);
        }
    }

    Worker workers_[kMaxWorkers];
    int32_t count_ = 0;
    TileJob* jobs_ = nullptr;
    int32_t jobCount_ = 0;
    int32_t next_ = 0;
    int32_t quit_ = 0;
};

// The enlargement of one tile: job p enlarges frame tile p, on handles[p] on
// the crew, or with no crew on handles[0] in turn.
MStatus EnlargeTile(OSC_HANDLE* const* handles, int32_t count, EnlargeCrew* crew, TileJob* jobs) {
    for (int32_t p = 0; p < count; ++p) jobs[p].handle = handles[crew ? p : 0];
    if (crew) {
        crew->Run(jobs, count);
    } else {
        for (int32_t p = 0; p < count; ++p) RunTileJob(&jobs[p]);
    }
    for (int32_t p = 0; p < count; ++p)
        if (jobs[p].status != MOK) return jobs[p].status;
    return MOK;
}

}  // namespace

void SetZoomStageTimesForTesting(ZoomStageTimes* sink) {
    gStageTimes.store(sink);
}

void SetSequentialTilesForTesting(bool sequential) {
    gSequentialTiles.store(sequential);
}

bool MakeTileAxis(int32_t crop, int32_t out, TileAxis* a) {
    const int32_t t = (crop / 80) * 20;
    if (t < kTileBorder || out <= 0 || (out & 1)) return false;
    a->bufferSize = 0;
    for (int32_t i = 0; i < kTilesPerAxis; ++i) {
        const int32_t begin = i == 0 ? 0 : i * t - kTileBorder;
        const int32_t end = i == kTilesPerAxis - 1 ? crop : (i + 1) * t + kTileBorder;
        const int32_t interiorEnd =
            i == kTilesPerAxis - 1 ? out : TileOutputPosition((i + 1) * t, crop, out);
        a->srcStart[i] = begin;
        a->srcSize[i] = end - begin;
        a->outStart[i] = TileOutputPosition(begin, crop, out);
        a->outSize[i] =
            (i == kTilesPerAxis - 1 ? out : TileOutputPosition(end, crop, out)) - a->outStart[i];
        a->interiorStart[i] = TileOutputPosition(i * t, crop, out);
        a->interiorSize[i] = interiorEnd - a->interiorStart[i];
        if (a->outSize[i] <= 0) return false;
        a->bufferSize = std::max(a->bufferSize, a->outSize[i]);
    }
    return true;
}

}  // namespace lupex::engine

using namespace lupex::engine;

void otvCutTile(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* out, int32_t x, int32_t y, int32_t w,
                int32_t h) {
    otvGetInterstedImg(out, x, y, x + w, y + h, frame);
}

MStatus Block_SuperClarity(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                           OTV_PARAM* param, OTV_PROGRESSFN /*progress*/, void* /*user*/) {
    if (!IsOpen(engine) || !param) return MERR_INVALID_PARAM;
    if (MStatus st = CheckBurst(frames)) return st;
    const OSVLOFFSCREEN* f0 = frames->frame[0];
    const uint32_t inFormat = f0->format;
    if (!dst || (dst->format != inFormat && !IsAdmittedPair(inFormat, dst->format)) ||
        !PlanesCover(dst, dst->width, dst->height))
        return MERR_INVALID_PARAM;
    // Super clarity serves neither packed pixels nor odd sizes.
    if (LayoutOf(inFormat).kind == PlaneKind::kPacked || (dst->width & 1) || (dst->height & 1))
        return MERR_UNSUPPORTED;
    const int32_t cropW = f0->width, cropH = f0->height, n = frames->count;
    TileAxis cols, rows;
    if (!MakeTileAxis(cropW, dst->width, &cols) || !MakeTileAxis(cropH, dst->height, &rows))
        return MERR_INVALID_PARAM;
    const MMemHandle mem = engine->memHandle;

    StageClock clock;
    // Reference, then one global alignment of the crops. The flags it leaves
    // decide for every tile: the tiles' own fusions rewrite the handle's.
    int32_t reference = param->reference >= n ? n - 1 : param->reference;
    const int32_t level = std::clamp(param->level, 0, 10), mode = param->mode;
    for (int32_t k = 0; k < n; ++k) engine->valid[k] = 1;
    if (reference < 0) {
        reference = 0;
        if (n > 1) {
            int32_t worst = 0;
            if (MStatus st = otvRefImageSelect(engine, frames, &reference, &worst)) return st;
        }
    }
    param->reference = reference;
    engine->maxShift = 0;
    if (MStatus st = otvImage_Alignment(engine, frames, &reference, reference, engine->frameShift,
                                        engine->blockShift, 1, nullptr))
        return st;
    int32_t taking[10];
    OTV_SHIFT shift[10];
    for (int32_t k = 0; k < n; ++k) {
        taking[k] = engine->valid[k] || k == reference;
        shift[k] = *engine->frameShift[k];
    }
    clock.Lap(&ZoomStageTimes::alignment);

    OTV_FRAMELIST* list =
        MakeTileList(mem, n, inFormat, dst->format, cols.bufferSize, rows.bufferSize);
    if (!list) return MERR_NO_MEMORY;
    clock.Lap(&ZoomStageTimes::copies);
    OSVLOFFSCREEN* buffers = list->frame[0];
    // A handle per frame lets a tile's enlargements run at once; without the
    // memory for them they run in turn on the engine's handle.
    OSC_HANDLE* handles[10] = {};
    bool parallel = !gSequentialTiles.load() && n > 1;
    std::optional<EnlargeCrew> crew;
    if (parallel) crew.emplace(n - 1);

    MStatus st = MOK;
    for (int32_t j = 0; j < kTilesPerAxis && st == MOK; ++j) {
        for (int32_t i = 0; i < kTilesPerAxis && st == MOK; ++i) {
            const int32_t sw = cols.srcSize[i], sh = rows.srcSize[j];
            const int32_t ow = cols.outSize[i], oh = rows.outSize[j];
            TileJob jobs[10];
            int32_t placed = 0, tileReference = 0;
            for (int32_t k = 0; k < n; ++k) {
                if (!taking[k]) continue;
                if (k == reference) tileReference = placed;
                const int32_t x = std::clamp(cols.srcStart[i] - (shift[k].dx & ~1), 0, cropW - sw);
                const int32_t y = std::clamp(rows.srcStart[j] - (shift[k].dy & ~1), 0, cropH - sh);
                TileJob& job = jobs[placed];
                job = TileJob{nullptr, {}, &buffers[placed], mode, MOK};
                otvCutTile(frames->frame[k], &job.src, x, y, sw, sh);
                buffers[placed].width = ow;
                buffers[placed].height = oh;
                ++placed;
            }
            st = EnsureSuperClarity(mem, &engine->superClarity, inFormat, sw, sh, ow, oh);
            handles[0] = engine->superClarity;
            for (int32_t p = 1; p < placed && parallel && st == MOK; ++p) {
                if (EnsureSuperClarity(mem, &handles[p], inFormat, sw, sh, ow, oh) != MOK) {
                    parallel = false;
                    for (int32_t q = 1; q < 10; ++q) OSC_UninitSuperClarity(mem, &handles[q]);
                }
            }
            clock.Lap(&ZoomStageTimes::copies);
            if (st == MOK) st = EnlargeTile(handles, placed, parallel ? &*crew : nullptr, jobs);
            clock.Lap(&ZoomStageTimes::superClarity);
            if (st != MOK) break;

            OSVLOFFSCREEN* fused = &buffers[n];
            fused->width = ow;
            fused->height = oh;
            list->count = placed;
            OTV_PARAM tileParam{tileReference, level, mode, MIntRect{0, 0, 0, 0}};
            st = otvEnhancement(engine, list, fused, &tileParam, nullptr, nullptr);
            clock.Lap(&ZoomStageTimes::fusion);
            if (st != MOK) break;
            OSVLOFFSCREEN from, to;
            const int32_t iw = cols.interiorSize[i], ih = rows.interiorSize[j];
            const int32_t ix = cols.interiorStart[i], iy = rows.interiorStart[j];
            otvCutTile(fused, &from, ix - cols.outStart[i], iy - rows.outStart[j], iw, ih);
            otvCutTile(dst, &to, ix, iy, iw, ih);
            if (iw > 0 && ih > 0) otvCopyImageData(&to, &from);
            clock.Lap(&ZoomStageTimes::copies);
        }
    }
    for (int32_t p = 1; p < 10; ++p) OSC_UninitSuperClarity(mem, &handles[p]);
    if (st == MOK && mode == 1) st = SharpenZoomedLuma(engine, dst, engine->superClarity);
    clock.Lap(&ZoomStageTimes::sharpening);
    otvFreeTileList(mem, list);
    clock.Lap(&ZoomStageTimes::copies);
    return st;
}
