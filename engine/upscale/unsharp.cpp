// Unsharp masks (3 x 3 binomial, 5 x 5 with weights 2, 3, 6, 3, 2) and the
// Laplacian sharpener, in place on plane 0. Every result is computed from
// unsharpened samples: a row is written only after a copy of its original
// has been taken for the rows below that still read it, and only the image's
// own samples are ever written (a sub-image's parent keeps its other bytes).
#include <algorithm>
#include <cstring>

#include "engine/core/plane_layout.h"
#include "engine/core/thread_split.h"
#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/osr_filters.h"

namespace lupex::upscale {
namespace {

constexpr int32_t kEngineMagic = 988;

// The luma samples of plane 0: every byte, or every second byte of the
// packed layouts (at offset 0 for YUYV, 1 for UYVY).
struct Luma {
    uint8_t* data;
    int32_t width, rows, pitch, stride, offset;
    uint8_t* At(int32_t x, int32_t y) const {
        return data + int64_t(y) * pitch + int64_t(stride) * x + offset;
    }
};

// A separable mask of radius R whose weights sum to 1 << kShift: the blur of
// the column, rounded, then of the row, rounded; out = p + ((p - b) x 5 >> 4).
// The 3 x 3 mask (always on every byte of the plane) runs on the row kernels
// of dsp.h; the 5 x 5 one here.
struct Mask3 {
    static constexpr int32_t kRadius = 1;
};
struct Mask5 {
    static constexpr int32_t kRadius = 2, kShift = 4;
    static constexpr int32_t kWeights[5] = {2, 3, 6, 3, 2};
};

// scratch: (R + 2) x width bytes, a ring of R + 1 original rows and the row
// of column blurs. Rows and columns beyond the image repeat its first or last.
template <class M>
void UnsharpMask(const Luma& l, uint8_t* scratch);

template <>
void UnsharpMask<Mask3>(const Luma& l, uint8_t* scratch) {
    const int32_t w = l.width;
    const Dsp& dsp = ActiveDsp();
    uint8_t* blur = scratch + 2 * int64_t(w);
    for (int32_t y = 0; y < l.rows; ++y) {
        // The originals of this row and the one above; the row below is
        // still unsharpened in the plane.
        uint8_t* cur = scratch + int64_t(y & 1) * w;
        std::memcpy(cur, l.At(0, y), size_t(w));
        const uint8_t* above = y > 0 ? scratch + int64_t((y - 1) & 1) * w : cur;
        const uint8_t* below = y + 1 < l.rows ? l.At(0, y + 1) : cur;
        dsp.unsharp3Row(l.At(0, y), above, cur, below, blur, w);
    }
}

template <>
void UnsharpMask<Mask5>(const Luma& l, uint8_t* scratch) {
    using M = Mask5;
    constexpr int32_t R = M::kRadius, kRing = R + 1, kRound = 1 << (M::kShift - 1);
    const int32_t w = l.width;
    uint8_t* blur = scratch + int64_t(kRing) * w;
    auto ring = [&](int32_t y) { return scratch + int64_t(y % kRing) * w; };
    for (int32_t y = 0; y < l.rows; ++y) {
        uint8_t* cur = ring(y);
        for (int32_t x = 0; x < w; ++x) cur[x] = *l.At(x, y);
        // Rows above come from the ring (row 0's copy stands for rows above
        // the image); rows below are still unsharpened in the plane.
        auto sample = [&](int32_t x, int32_t dy) -> int32_t {
            const int32_t r = std::clamp(y + dy, 0, l.rows - 1);
            return dy <= 0 ? ring(r)[x] : *l.At(x, r);
        };
        for (int32_t x = 0; x < w; ++x) {
            int32_t v = kRound;
            for (int32_t k = -R; k <= R; ++k) v += M::kWeights[k + R] * sample(x, k);
            blur[x] = static_cast<uint8_t>(v >> M::kShift);
        }
        for (int32_t x = 0; x < w; ++x) {
            int32_t b = kRound;
            for (int32_t k = -R; k <= R; ++k)
                b += M::kWeights[k + R] * blur[std::clamp(x + k, 0, w - 1)];
            b >>= M::kShift;
            const int32_t p = cur[x];
            *l.At(x, y) = Clamp255(p + (((p - b) * 5) >> 4));
        }
    }
}

bool ImageUsable(const OSVLOFFSCREEN* image) {
    return image && image->plane[0] && image->width > 0 && image->height > 0 &&
           image->pitch[0] >= lupex::engine::LumaRowBytes(image->format, image->width);
}

Luma LumaOf(const OSVLOFFSCREEN* image, bool packedLuma) {
    Luma l{image->plane[0], image->width, image->height, image->pitch[0], 1, 0};
    if (packedLuma && image->format == OSVL_PAF_YUYV) l.stride = 2;
    if (packedLuma && image->format == OSVL_PAF_UYVY) l.stride = 2, l.offset = 1;
    return l;
}

template <class M>
MStatus MaskWholeImage(MMemHandle mem, OSVLOFFSCREEN* image, bool packedLuma) {
    if (!ImageUsable(image)) return MERR_INVALID_PARAM;
    const Luma l = LumaOf(image, packedLuma);
    uint8_t* scratch =
        lupex::engine::AllocateArray<uint8_t>(mem, int64_t(M::kRadius + 2) * l.width, false);
    if (!scratch) return MERR_NO_MEMORY;
    UnsharpMask<M>(l, scratch);
    lupex::engine::Release(mem, scratch);
    return MOK;
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;

int32_t thread_Image_sharpen(uint8_t* firstRow, uint8_t* buffer, int32_t width, int32_t rows,
                             int32_t pitch) {
    if (!firstRow || !buffer || width < 0 || rows < 0 || pitch < width) return MERR_INVALID_PARAM;
    if (width > 0) UnsharpMask<Mask3>(Luma{firstRow, width, rows, pitch, 1, 0}, buffer);
    return MOK;
}

int32_t thread_Image_sharpen3X3(OSR_GAUSS_JOB* job) {
    if (!job) return 0;
    const int32_t st =
        thread_Image_sharpen(job->firstRow, job->buffer, job->width, job->rows, job->pitch);
    job->result = st;
    OTV_ENGINE* e = job->engine;
    if (e && (job->worker == 1 || job->worker == 2)) {
        lupex::engine::StoreResult(job->worker == 1 ? e->workerResult1 : e->workerResult2, st);
        otvMEventSignal(e->doneEvent[job->worker - 1]);
    }
    return 0;
}

MStatus Image_Gaussian_Sharpen(MMemHandle mem, OTV_ENGINE* engine, OSVLOFFSCREEN* image) {
    if (!engine || engine->magic != kEngineMagic || !ImageUsable(image)) return MERR_INVALID_PARAM;
    lupex::engine::StoreResult(engine->workerResult1, 0);
    lupex::engine::StoreResult(engine->workerResult2, 0);
    const int32_t pitch = image->pitch[0], width = image->width;
    // Two halves of the rows, each masked as an image of its own; an odd
    // last row stays as it is.
    const int32_t half = image->height / 2;
    const int64_t bytes = 12 * int64_t(pitch);
    uint8_t* b1 = lupex::engine::AllocateArray<uint8_t>(mem, bytes, false);
    uint8_t* b2 = lupex::engine::AllocateArray<uint8_t>(mem, bytes, false);
    if (!b1 || !b2) {
        lupex::engine::Release(mem, b1);
        lupex::engine::Release(mem, b2);
        return MERR_NO_MEMORY;
    }
    OSR_GAUSS_JOB jobs[2] = {
        {engine, image->plane[0], b1, 0, width, half, pitch, 1},
        {engine, image->plane[0] + int64_t(half) * pitch, b2, 0, width, half, pitch, 2},
    };
    {
        using Share = lupex::engine::WorkerShare<OSR_GAUSS_JOB, thread_Image_sharpen3X3>;
        Share w1(&jobs[0], &engine->doneEvent[0], &engine->workerThread[0]);
        Share w2(&jobs[1], &engine->doneEvent[1], &engine->workerThread[1]);
        w1.Start();
        w2.Start();
        w1.Finish();
        w2.Finish();
    }
    lupex::engine::Release(mem, b1);
    lupex::engine::Release(mem, b2);
    return jobs[0].result ? jobs[0].result : jobs[1].result;
}

MStatus otvImage_Sharpen3x3(MMemHandle mem, OSVLOFFSCREEN* image) {
    return MaskWholeImage<Mask3>(mem, image, false);
}

MStatus otvImage_Sharpen5x5(MMemHandle mem, OSVLOFFSCREEN* image) {
    return MaskWholeImage<Mask5>(mem, image, true);
}

void Image_Laplacian_Sharpen(MMemHandle mem, OSVLOFFSCREEN* image) {
    if (!ImageUsable(image) || image->width < 3 || image->height < 3) return;
    const Luma l = LumaOf(image, false);
    const int32_t w = l.width;
    // Originals of the row above and of the current row.
    uint8_t* copies = lupex::engine::AllocateArray<uint8_t>(mem, 2 * int64_t(w), false);
    if (!copies) return;
    uint8_t* above = copies;
    uint8_t* cur = copies + w;
    std::memcpy(above, l.At(0, 0), size_t(w));
    for (int32_t y = 1; y + 1 < l.rows; ++y) {
        uint8_t* row = l.At(0, y);
        const uint8_t* below = l.At(0, y + 1);
        std::memcpy(cur, row, size_t(w));
        for (int32_t x = 1; x + 1 < w; ++x) {
            const int32_t p = cur[x];
            const int32_t lap = 4 * p - (above[x] + below[x] + cur[x - 1] + cur[x + 1]);
            row[x] = Clamp255(p + lap);
        }
        std::swap(above, cur);
    }
    lupex::engine::Release(mem, copies);
}
