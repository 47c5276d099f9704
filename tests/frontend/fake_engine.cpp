// A stand-in for the engine's enhancement call, for the make call's tests
// while the library has none: it checks its arguments as the engine does
// (open handle, mode 1, one to ten frames of one format and even size, an
// admitted output format, a crop inside the frames) and writes the crop of the
// first frame enlarged to the output's size by nearest neighbours, converting
// between NV21 and NV12.
#include "fake_engine.h"

#include <cstring>

namespace {

constexpr int32_t kMagic = 988;

bool SemiPlanar(uint32_t f) {
    return f == OSVL_PAF_NV21 || f == OSVL_PAF_NV12;
}

}  // namespace

lupex::test::FakeEngineCall lupex::test::gLastEnhancement;

MStatus OTV_Enhancement(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                        OTV_PARAM* param, OTV_PROGRESSFN, void*) {
    auto& call = lupex::test::gLastEnhancement;
    call = {};
    call.called = true;
    if (!engine || !frames || !dst || !param) return MERR_INVALID_PARAM;
    call.param = *param;
    call.count = frames->count;
    call.outputFormat = dst->format;
    if (param->mode != 1 || engine->magic != kMagic) return MERR_INVALID_PARAM;
    if (frames->count < 1 || frames->count > 10) return MERR_INVALID_PARAM;
    const OSVLOFFSCREEN& first = *frames->frame[0];
    for (int32_t i = 0; i < frames->count; ++i) {
        const OSVLOFFSCREEN& f = *frames->frame[i];
        if (f.format != first.format || f.width != first.width || f.height != first.height)
            return MERR_INVALID_PARAM;
    }
    if (!SemiPlanar(first.format) || !SemiPlanar(dst->format)) return MERR_INVALID_PARAM;
    if ((first.width | first.height) & 1) return MERR_INVALID_PARAM;
    const MIntRect c = param->crop;
    if (c.left < 0 || c.top < 0 || c.right > first.width || c.bottom > first.height ||
        c.right - c.left < 2 || c.bottom - c.top < 2)
        return MERR_INVALID_PARAM;
    const int32_t cw = c.right - c.left, ch = c.bottom - c.top;
    const bool swap = first.format != dst->format;
    for (int32_t y = 0; y < dst->height; ++y)
        for (int32_t x = 0; x < dst->width; ++x) {
            const int32_t sx = c.left + int32_t(int64_t(x) * cw / dst->width);
            const int32_t sy = c.top + int32_t(int64_t(y) * ch / dst->height);
            dst->plane[0][y * dst->pitch[0] + x] = first.plane[0][sy * first.pitch[0] + sx];
            if ((x | y) & 1) continue;
            const uint8_t* s = first.plane[1] + (sy / 2) * first.pitch[1] + (sx / 2) * 2;
            uint8_t* d = dst->plane[1] + (y / 2) * dst->pitch[1] + x;
            d[0] = s[swap ? 1 : 0];
            d[1] = s[swap ? 0 : 1];
        }
    return MOK;
}
