// Edge-pixel sharpeners: the Laplacian sharpener of a whole plane and the
// 7-point high-pass of the pixel pairs that an edge map or edge bitmap of
// the source resolution selects in a 2x-enlarged plane.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/edge_pixel_kernels.h"
#include "engine/upscale/osr_filters.h"

namespace lupex::upscale {
namespace {

// H = 10c - 2 (u + d + l + r) - l2 - r2 (zero-sum), v = c + (H x G7 >> 12).
// upper and current are the unsharpened luma samples of the rows (one byte
// each); out, in the plane, has its luma every Stride bytes and the lower
// neighbours one pitch below.
template <int Stride>
void EnhancePair(const uint8_t* upper, const uint8_t* current, uint8_t* out, int32_t pitch,
                 int32_t gain7) {
    for (int k = 0; k < 2; ++k) {
        const uint8_t* c = current + k;
        const int32_t h =
            10 * c[0] - 2 * (upper[k] + out[pitch + Stride * k] + c[-1] + c[1]) - c[-2] - c[2];
        out[Stride * k] = Clamp255(c[0] + ((h * gain7) >> 12));
    }
}

// trunc(4096 x gain / 14 + 0.5) in single precision; the gain is kept to a
// range whose products with the high-pass fit 32 bits, NaN sharpens nothing.
int32_t Gain7(float gain) {
    if (std::isnan(gain)) return 0;
    gain = std::clamp(gain, -100.0f, 100.0f);
    return static_cast<int32_t>(4096.0f * gain / 14.0f + 0.5f);
}

constexpr int32_t MinimumWidth(PairSelection s) {
    return s == PairSelection::kByteMap ? 10 : 24;
}

}  // namespace

template <PairSelection S, int Stride>
void SevenPoint<S, Stride>::Run(uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                                const uint8_t* map, int32_t mapPitch, float gain, uint8_t* work) {
    if (!plane || !map || !work || width < MinimumWidth(S) || height < 5 ||
        int64_t(pitch) < int64_t(Stride) * width || mapPitch < width / 2)
        return;
    const int32_t g7 = Gain7(gain);
    // The luma samples of the current row and the one above as they were.
    uint8_t* upper = work;
    uint8_t* current = work + width;
    auto load = [&](uint8_t* copy, const uint8_t* row) {
        if constexpr (Stride == 1)
            std::memcpy(copy, row, size_t(width));
        else
            for (int32_t x = 0; x < width; ++x) copy[x] = row[Stride * x];
    };
    load(upper, plane + int64_t(pitch));
    const int32_t bitmapStride = BitmapStride(mapPitch);
    for (int32_t i = 2; i + 2 < height; ++i) {
        uint8_t* row = plane + int64_t(i) * pitch;
        load(current, row);
        auto pair = [&](int32_t x) {
            EnhancePair<Stride>(upper + x, current + x, row + Stride * x, pitch, g7);
        };
        if constexpr (S == PairSelection::kByteMap) {
            const uint8_t* flags = map + int64_t(i / 2) * mapPitch + 2;
            const int32_t pairs = ((width & ~1) - 10) / 2;
            for (int32_t k = 0; k <= pairs; ++k)
                if (flags[k]) pair(4 + 2 * k);
        } else {
            const uint8_t* bits = map + int64_t(i / 2) * bitmapStride + 1;
            const int32_t groups = ((width / 2 - 12) >> 3) + 1;
            for (int32_t g = 0; g < groups; ++g)
                for (uint32_t b = bits[g]; b; b &= b - 1) pair(4 + 16 * g + 2 * __builtin_ctz(b));
        }
        std::swap(upper, current);
    }
}

template struct SevenPoint<PairSelection::kByteMap, 1>;
template struct SevenPoint<PairSelection::kBitmap, 1>;
template struct SevenPoint<PairSelection::kBitmap, 2>;

}  // namespace lupex::upscale

using namespace lupex::upscale;

void EnhanceEdgePixel(const uint8_t* upper, const uint8_t* current, uint8_t* out, int32_t pitch,
                      int32_t gain7) {
    if (!upper || !current || !out) return;
    EnhancePair<1>(upper, current, out, pitch, gain7);
}

void oveEdgeSharpen(const uint8_t* src, int32_t width, int32_t height, int32_t srcPitch,
                    uint32_t format, uint8_t* dst, int32_t dstPitch, float gain, uint8_t* work) {
    const bool packed = format == OSVL_PAF_YUYV || format == OSVL_PAF_UYVY;
    const int64_t rowBytes = (packed ? 2 : 1) * int64_t(width);
    if (!src || !dst || width <= 0 || height <= 0 || srcPitch < rowBytes || dstPitch < rowBytes)
        return;
    if (src != dst)
        for (int32_t y = 0; y < height; ++y)
            std::memmove(dst + int64_t(y) * dstPitch, src + int64_t(y) * srcPitch,
                         size_t(rowBytes));
    const bool luma = packed || format == OSVL_PAF_I420 || format == OSVL_PAF_I422 ||
                      (format >= OSVL_PAF_NV12 && format <= OSVL_PAF_NV61);
    if (!luma || !work || width < 3 || height < 3) return;
    const int32_t stride = packed ? 2 : 1, offset = format == OSVL_PAF_UYVY ? 1 : 0;
    const int32_t g = GainQ16(gain);
    // Originals of the row above and of the current row (luma samples only).
    uint8_t* above = work;
    uint8_t* cur = work + width;
    auto load = [&](uint8_t* copy, int32_t y) {
        const uint8_t* r = dst + int64_t(y) * dstPitch + offset;
        for (int32_t x = 0; x < width; ++x) copy[x] = r[stride * x];
    };
    load(above, 0);
    for (int32_t y = 1; y + 1 < height; ++y) {
        load(cur, y);
        uint8_t* row = dst + int64_t(y) * dstPitch + offset;
        const uint8_t* below = row + dstPitch;
        for (int32_t x = 1; x + 1 < width; ++x) {
            const int32_t s = cur[x];
            const int32_t lap = Laplacian(cur[x - 1], cur[x + 1], above[x], below[stride * x], s);
            row[stride * x] = LaplacianSharpen(s, lap, g);
        }
        std::swap(above, cur);
    }
}
