// The engine handle: opening over a memory handle, defaults, version, release;
// and the checks of a burst that every stage's entry point shares.
#include <cstring>

#include "engine/core/engine_internal.h"
#include "engine/upscale/osc.h"

namespace lupex::engine {
namespace {

// Sizes of the handle's tables (elements).
constexpr int32_t kClassEntries = 2 * 1000, kMapEntries = 2 * 6400, kReciprocals = 2570;
// Used for both histograms, so the two always have the same size.
constexpr int32_t kHistogramBins = 256;
// The block-shift block keeps the size of its 32-bit layout (ten tables of 16
// pairs need 1280 bytes of it).
constexpr int32_t kBlockShiftBytes = 2720, kBlockShiftStride = 128;

const OTV_VERSION kVersion = {1,
                              0,
                              0,
                              17,
                              "Orvane_Telvista_1.0.0.17",
                              "02/12/2014",
                              "libLupex zoom engine: alignment, multi-frame denoising and "
                              "super clarity for burst photographs"};

// Serves a handle that is open as well as one that OTV_Init could only partly fill, so pointers
// may be null here. Threads and their events go first, then the tables and images, then the handle
// itself.
void ReleaseHandle(OTV_ENGINE* e) {
    // Whatever a stage left behind: slots 1 and 2, then 3 and 4.
    for (int k = 0; k < 4; ++k) {
        if (e->workerThread[k].started) otvMThreadDestory(e->workerThread[k]);
        e->workerThread[k] = otvMThread{};
        if (e->doneEvent[k]) otvMEventDestroy(e->doneEvent[k]);
        e->doneEvent[k] = nullptr;
    }
    if (e->lockEvent) otvMEventDestroy(e->lockEvent);
    e->lockEvent = nullptr;
    // Copied out because the handle is freed before the memory handle is last used.
    MMemHandle mem = e->memHandle;
    Release(mem, e->weightClassTable);
    Release(mem, e->distanceClassMap);
    Release(mem, e->reciprocalTable);
    Release(mem, e->histogram);
    // The ten pointers of each shift table point into one block, and entry 0 is its start. Only
    // that entry may be freed; the loop below then clears all ten, since the others would dangle.
    if (e->blockShift[0]) MMemFree(mem, e->blockShift[0]);
    if (e->fusionShift[0]) MMemFree(mem, e->fusionShift[0]);
    if (e->frameShift[0]) MMemFree(mem, e->frameShift[0]);
    for (int i = 0; i < 10; ++i)
        e->blockShift[i] = nullptr, e->fusionShift[i] = e->frameShift[i] = nullptr;
    Release(mem, e->histogram2);
    Release(mem, e->historyFrameBuffer);
    Release(mem, e->historyKeptBuffer);
    Release(mem, e->historyWorkBuffer);
    // Must come before the memory handle is destroyed, as the super clarity objects are released
    // through it.
    if (e->superClarity) OSC_UninitSuperClarity(mem, &e->superClarity);
    if (e->superClarity2) OSC_UninitSuperClarity(mem, &e->superClarity2);
    e->superClarity = e->superClarity2 = nullptr;
    e->magic = 0;
    MMemFree(mem, e);
    // The handle owns the memory handle it was opened with: it is destroyed last, after everything
    // allocated from it has been freed, and the caller may not use it afterwards.
    if (mem) MMemMgrDestroy(mem);
}

// Pitches the stages may double (4:2:2 chroma read on every second row)
// without leaving int32.
bool PitchesInRange(const OSVLOFFSCREEN* f) {
    // Planes that are absent are skipped, so a stale pitch beside a null plane does not matter.
    // The limit of 2^29 doubles to 2^30, which still fits.
    for (int p = 0; p < 4; ++p)
        if (f->plane[p] && f->pitch[p] > (1 << 29)) return false;
    return true;
}

}  // namespace

// Frame 0 is checked by itself first and then serves as the model for the rest. The limit of ten
// frames matches the ten entries of the handle's shift tables.
MStatus CheckBurst(const OTV_FRAMELIST* frames) {
    if (!frames || frames->count < 1 || frames->count > 10) return MERR_INVALID_PARAM;
    const OSVLOFFSCREEN* f0 = frames->frame[0];
    if (!f0 || !IsEngineFormat(f0->format) || f0->width <= 0 || f0->height <= 0)
        return MERR_INVALID_PARAM;
    // Width must be even in every format, height only where chroma has half the rows: 640 x 481
    // passes for a 4:2:2 format and fails for a 4:2:0 one.
    if ((f0->width & 1) || (LayoutOf(f0->format).halfHeightChroma && (f0->height & 1)))
        return MERR_INVALID_PARAM;
    // Starts at 0 again because the planes and pitches of the first frame have not been looked at
    // yet.
    for (int32_t i = 0; i < frames->count; ++i) {
        const OSVLOFFSCREEN* f = frames->frame[i];
        if (!f || f->format != f0->format || f->width != f0->width || f->height != f0->height)
            return MERR_INVALID_PARAM;
        if (!PlanesCover(f, f->width, f->height) || !PitchesInRange(f)) return MERR_INVALID_PARAM;
    }
    return MOK;
}

// The output must have the frame's size exactly; its format may differ only if the pair, input
// format first, is an admitted one.
MStatus CheckOutput(const OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* frame) {
    if (!dst || !frame || dst->width != frame->width || dst->height != frame->height)
        return MERR_INVALID_PARAM;
    if (!PlanesCover(dst, dst->width, dst->height) || !PitchesInRange(dst))
        return MERR_INVALID_PARAM;
    return dst->format == frame->format || IsAdmittedPair(frame->format, dst->format)
               ? MOK
               : MERR_INVALID_PARAM;
}

// The order matters: the reference is compared with a count already known to lie within 1 to 10,
// and the frame it selects is known to be non-null once CheckBurst has passed. A null dst is
// accepted and simply leaves the output unchecked.
MStatus CheckStageCall(const OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t reference,
                       const OSVLOFFSCREEN* dst) {
    if (!IsOpen(engine)) return MERR_INVALID_PARAM;
    if (const MStatus st = CheckBurst(frames)) return st;
    if (reference < 0 || reference >= frames->count) return MERR_INVALID_PARAM;
    return dst ? CheckOutput(dst, frames->frame[reference]) : MOK;
}

// Describes luma so that pixel x of a row is at base + x * stride for planar and packed formats
// alike. UYVY stores chroma first, so pixel 3 is at byte 1 + 3 * 2 = 7. A null plane stays null
// instead of becoming an address of 1.
LumaPlane LumaOf(const uint8_t* plane0, int32_t pitch, uint32_t format) {
    LumaPlane p;
    const bool packed = LayoutOf(format).kind == PlaneKind::kPacked;
    p.base = plane0 && format == OSVL_PAF_UYVY ? plane0 + 1 : plane0;
    p.pitch = pitch;
    p.stride = packed ? 2 : 1;
    return p;
}

LumaPlane LumaOf(const OSVLOFFSCREEN* image) {
    return LumaOf(image->plane[0], image->pitch[0], image->format);
}

// Returns a reference, so the caller reads and writes the handle's own counter. Workers are
// numbered from 1, and any number other than 1 to 3 selects the fourth counter.
int32_t& TilesDone(OTV_ENGINE* e, int32_t worker) {
    switch (worker) {
        case 1:
            return e->tilesDone1;
        case 2:
            return e->tilesDone2;
        case 3:
            return e->tilesDone3;
        default:
            return e->tilesDone4;
    }
}

// Uses the same numbering as TilesDone, so one worker number selects a matching counter and
// result.
int32_t& WorkerResult(OTV_ENGINE* e, int32_t worker) {
    switch (worker) {
        case 1:
            return e->workerResult1;
        case 2:
            return e->workerResult2;
        case 3:
            return e->workerResult3;
        default:
            return e->workerResult4;
    }
}

}  // namespace lupex::engine

using namespace lupex::engine;

// Writes the caller's pointer only on success. Allocations are not tested one by one: each later
// use copes with null, and a single test near the end decides.
MStatus OTV_Init(MMemHandle mem, OTV_ENGINE** out) {
    if (!out) return MERR_INVALID_PARAM;
    // Fields not set below have to read as zero, because ReleaseHandle tests threads, events and
    // super clarity objects even when opening fails.
    auto* e = AllocateArray<OTV_ENGINE>(mem, 1);
    if (!e) return MERR_NO_MEMORY;
    e->magic = kEngineMagic;
    e->memHandle = mem;
    e->weightClassTable = AllocateArray<int32_t>(mem, kClassEntries);
    e->distanceClassMap = AllocateArray<int32_t>(mem, kMapEntries);
    e->reciprocalTable = AllocateArray<int32_t>(mem, kReciprocals);
    e->histogram = AllocateArray<int32_t>(mem, kHistogramBins);
    auto* blocks = static_cast<uint8_t*>(AllocateZeroed(mem, kBlockShiftBytes));
    auto* fusion = AllocateArray<OTV_SHIFT>(mem, 10);
    auto* frame = AllocateArray<OTV_SHIFT>(mem, 10);
    static_assert(sizeof(OTV_BLOCKSHIFT) == kBlockShiftStride, "ten tables 128 bytes apart");
    // Table i starts at byte 128 * i, so the last begins at 1152 and ends at 1280, inside the
    // block. A failed block gives null entries, not offsets from null.
    for (int i = 0; i < 10; ++i) {
        e->blockShift[i] =
            blocks ? reinterpret_cast<OTV_BLOCKSHIFT*>(blocks + kBlockShiftStride * i) : nullptr;
        e->fusionShift[i] = fusion ? fusion + i : nullptr;
        e->frameShift[i] = frame ? frame + i : nullptr;
    }
    // Entry 256 is 16384: the sum 255 << 8 times it is 255 * 2^22, which normalises back to 255
    // exactly.
    if (e->reciprocalTable) {
        // Q22 reciprocals of weight sums; entry 0 repeats entry 1 so that an
        // empty sum can never divide by zero.
        for (int32_t i = 1; i < kReciprocals; ++i) e->reciprocalTable[i] = 0x400000 / i;
        e->reciprocalTable[0] = e->reciprocalTable[1];
    }
    e->histogram2 = AllocateArray<int32_t>(mem, kHistogramBins);
    if (!e->weightClassTable || !e->distanceClassMap || !e->reciprocalTable || !e->histogram ||
        !blocks || !fusion || !frame || !e->histogram2) {
        ReleaseHandle(e);
        return MERR_NO_MEMORY;
    }
    *out = e;
    return MOK;
}

// The crop of zeros stands for the whole frame, as ContinuousMode reads it.
MStatus OTV_GetDefaultParam(OTV_PARAM* param) {
    if (!param) return MERR_INVALID_PARAM;
    *param = OTV_PARAM{-10, 2, 0, MIntRect{0, 0, 0, 0}};
    return MOK;
}

// A null handle counts as already closed. Clearing the caller's pointer makes a second call on the
// same variable return MOK, but other copies of the pointer are not cleared and must not be used
// again.
MStatus OTV_Uninit(OTV_ENGINE** handle) {
    if (!handle || !*handle) return MOK;
    if (!IsOpen(*handle)) return MERR_INVALID_PARAM;
    ReleaseHandle(*handle);
    *handle = nullptr;
    return MOK;
}

// Fills the caller's structure and returns that same pointer, or null if none was given.
OTV_VERSION* OTV_GetVersion(OTV_VERSION* out) {
    if (!out) return nullptr;
    *out = kVersion;
    return out;
}
