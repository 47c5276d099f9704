// The fusion stage: a list of frames of one size becomes one output of that
// size. It fixes the reference, aligns every frame to it globally and (unless
// in continuous mode) per block, keeps the weight tables in step with the
// denoise level and runs the multi-frame denoising that writes the output.
#include <algorithm>

#include "engine/core/engine_internal.h"
#include "engine/core/nlm_tables.h"

namespace lupex::engine {
namespace {

struct Settings {
    int32_t reference;
    int32_t level;
    int32_t mode;
};

// The parameters of a call: the defaults, or the caller's with the reference
// taken as the last frame when it lies beyond the list and the level clamped.
Settings SettingsOf(const OTV_PARAM* param, int32_t n) {
    OTV_PARAM p;
    OTV_GetDefaultParam(&p);
    if (param) p = *param;
    Settings s{p.reference, std::clamp(p.level, 0, 10), p.mode};
    if (s.reference >= n) s.reference = n - 1;
    return s;
}

MStatus CheckCall(const OTV_ENGINE* engine, const OTV_FRAMELIST* frames, const OSVLOFFSCREEN* dst) {
    return CheckStageCall(engine, frames, 0, dst);
}

bool TooSmall(const OSVLOFFSCREEN* f) {
    return f->width < kMinFusionWidth || f->height < kMinFusionHeight;
}

// Steps 1 to 3: the shift limit, every frame taking part, and the reference
// (the sharpest frame when the caller leaves it to the engine).
MStatus Begin(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OTV_PARAM* param, Settings* s) {
    const OSVLOFFSCREEN* f0 = frames->frame[0];
    const int32_t n = frames->count;
    engine->maxShift = (std::min(f0->width, f0->height) >> 6) << 2;
    for (int32_t i = 0; i < n; ++i) engine->valid[i] = 1;
    *s = SettingsOf(param, n);
    if (s->reference < 0) {
        if (n >= 2 && !TooSmall(f0)) {
            int32_t best = 0, worst = 0;
            if (const MStatus st = otvRefImageSelect(engine, frames, &best, &worst)) return st;
            s->reference = best;
        } else {
            s->reference = 0;
        }
    }
    if (param) param->reference = s->reference;
    return MOK;
}

MStatus Align(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, Settings* s, OTV_PROGRESSFN callback,
              void* user) {
    if (callback && callback(5, 0, user) != 0) return MERR_CANCELLED;
    OTV_PROGRESS progress{callback, user, 5, 30};
    return otvImage_Alignment(engine, frames, &s->reference, s->reference, engine->fusionShift,
                              engine->blockShift, s->mode == 2, &progress);
}

// Tables, border strips and the driver of the frames' format.
MStatus Denoise(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst, int32_t level,
                int32_t reference, OTV_PROGRESSFN callback, void* user) {
    EnsureWeightTables(engine, level);
    if (!dst) return MOK;
    const OSVLOFFSCREEN* ref = frames->frame[reference];
    otvDst_Bround_Copy(dst, ref);
    OTV_PROGRESS progress{callback, user, 35, 65};
    switch (LayoutOf(ref->format).kind) {
        case PlaneKind::kPacked:
            return otvMulti_Image_Denoise_Alignment_NLM_Block_YUYV(
                engine, frames, dst, engine->blockShift, reference, reference, &progress);
        case PlaneKind::kPlanar:
        case PlaneKind::kSemiPlanar:
            return otvMulti_Image_Denoise_Alignment_NLM_Block_I420(
                engine, frames, dst, engine->blockShift, reference, reference, &progress);
        default:
            return MOK;
    }
}

MStatus Finish(MStatus st, OTV_PROGRESSFN callback, void* user) {
    if (callback && callback(100, 0, user) != 0) return MERR_CANCELLED;
    return st;
}

void CopyReference(OSVLOFFSCREEN* dst, const OTV_FRAMELIST* frames, int32_t reference) {
    if (dst) otvCopyImageData(dst, frames->frame[reference]);
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

MStatus otvEnhancement(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                       OTV_PARAM* param, OTV_PROGRESSFN callback, void* user) {
    if (const MStatus st = CheckCall(engine, frames, dst)) return st;
    Settings s;
    MStatus st = Begin(engine, frames, param, &s);
    if (st != MOK) return Finish(st, callback, user);
    // Nothing to fuse, or frames too small for the grids: the reference.
    if (s.level == 0 || frames->count == 1 || TooSmall(frames->frame[0])) {
        CopyReference(dst, frames, s.reference);
        return Finish(MOK, callback, user);
    }
    st = Align(engine, frames, &s, callback, user);
    if (st != MOK) return Finish(st, callback, user);
    if (param) param->reference = s.reference;
    return Finish(Denoise(engine, frames, dst, s.level, s.reference, callback, user), callback,
                  user);
}

MStatus otvGetImageAlignment(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OTV_PARAM* param,
                             OTV_PROGRESSFN callback, void* user) {
    if (const MStatus st = CheckCall(engine, frames, nullptr)) return st;
    Settings s;
    if (const MStatus st = Begin(engine, frames, param, &s)) return st;
    return Align(engine, frames, &s, callback, user);
}

MStatus otvEnhanceOfDenoise(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                            OTV_PARAM* param, int32_t* reference, OTV_PROGRESSFN callback,
                            void* user) {
    if (const MStatus st = CheckCall(engine, frames, dst)) return st;
    if (!reference || *reference < 0 || *reference >= frames->count) return MERR_INVALID_PARAM;
    const int32_t level = param ? std::clamp(param->level, 0, 10) : 2;
    if (level == 0 || frames->count == 1) {
        CopyReference(dst, frames, *reference);
        return MOK;
    }
    if (param) param->reference = *reference;
    return Finish(Denoise(engine, frames, dst, level, *reference, callback, user), callback, user);
}
