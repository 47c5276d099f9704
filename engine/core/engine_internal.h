// What the engine's stages share: the open-handle test, the check of a burst,
// luma addressing by format, progress reports and the shared counter words.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/otv.h"
#include "engine/core/plane_layout.h"
#include "platform/internal.h"

namespace lupex::engine {

inline constexpr int32_t kEngineMagic = 988;

// Smallest frames the fusion's grids serve: the denoiser's tiles need 64
// columns and 32 rows (units of 16 and 8 pixels in a 4 x 4 grid with an
// 8-pixel margin), the alignment's 4 x 4 blocks fit well inside that.
inline constexpr int32_t kMinFusionWidth = 64, kMinFusionHeight = 32;

inline bool IsOpen(const OTV_ENGINE* engine) {
    return engine && engine->magic == kEngineMagic;
}

// 2 unless the list holds 1 to 10 frames of one engine format and one size,
// every plane present with a pitch that holds a row, widths even and, for
// 4:2:0, heights even. Frames may differ in their pitches: every stage reads
// each frame with its own.
MStatus CheckBurst(const OTV_FRAMELIST* frames);

// 2 unless dst has the frames' size and either their format or one that the
// plane copies convert to, with every plane present.
MStatus CheckOutput(const OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* frame);

// The checks of a stage's entry: an open handle, a good burst, a reference
// inside the list and, when given, a good output.
MStatus CheckStageCall(const OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t reference,
                       const OSVLOFFSCREEN* dst);

// The luma samples of an image: byte x of each row for the planar and
// semi-planar formats, byte 2x of packed YUYV and byte 2x + 1 of UYVY.
struct LumaPlane {
    const uint8_t* base = nullptr;  // sample (0, 0)
    int32_t pitch = 0;
    int32_t stride = 1;  // bytes from one sample to the next

    const uint8_t* Row(int64_t y) const { return base + y * pitch; }
    uint8_t At(int64_t x, int64_t y) const { return base[y * pitch + x * stride]; }
    // The same plane starting at sample (x, y), which must lie in the image.
    LumaPlane Window(int64_t x, int64_t y) const {
        return LumaPlane{base + y * pitch + x * stride, pitch, stride};
    }
};

LumaPlane LumaOf(const OSVLOFFSCREEN* image);
LumaPlane LumaOf(const uint8_t* plane0, int32_t pitch, uint32_t format);

// Progress arithmetic on a caller's record wraps rather than overflows.
inline int32_t Plus(int32_t a, int32_t b) {
    return platform::WrapAdd(a, b);
}

// Calls the callback with `percent` when the record has one; true when it
// asks to stop.
inline bool Cancelled(const OTV_PROGRESS* progress, int32_t percent) {
    return progress && progress->callback && progress->callback(percent, 0, progress->user) != 0;
}

// Worker 1's report over a sub-stage of `total` items: once `done` items bring
// percent + done * step / total to *nextReport, reports that value and raises
// it by 5 (one report a call at most). True when the callback asks to stop.
inline bool ReportShare(const OTV_PROGRESS* p, int32_t done, int32_t total, int32_t* nextReport) {
    if (!p || p->percent + (int64_t(done) * p->step) / total < *nextReport) return false;
    const bool stop = Cancelled(p, *nextReport);
    *nextReport = Plus(*nextReport, 5);
    return stop;
}

// The counters and result words that a stage's workers share.
inline int32_t LoadShared(const int32_t& slot) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(slot)).load(std::memory_order_relaxed);
}
inline void StoreShared(int32_t& slot, int32_t value) {
    std::atomic_ref<int32_t>(slot).store(value, std::memory_order_relaxed);
}
inline void AddShared(int32_t& slot, int32_t value) {
    std::atomic_ref<int32_t>(slot).fetch_add(value, std::memory_order_relaxed);
}

// The per-worker words of the handle, by worker number 1 to 4.
int32_t& TilesDone(OTV_ENGINE* engine, int32_t worker);
int32_t& WorkerResult(OTV_ENGINE* engine, int32_t worker);

// Magnitude of the larger component of a shift.
inline int64_t ShiftSize(const OTV_SHIFT& s) {
    const int64_t ax = s.dx < 0 ? -int64_t(s.dx) : s.dx, ay = s.dy < 0 ? -int64_t(s.dy) : s.dy;
    return ax > ay ? ax : ay;
}

}  // namespace lupex::engine
