// The remaps of Wu's quantiser: pixels looked up in the tag cube after
// damped error diffusion, with a guard that falls back to the plain lookup
// (or to the neighbourhood's mean) where the chosen colour is far off.
#include <cstring>

#include "gif/quant/quant_internal.h"
#include "platform/internal.h"

namespace lupex::quant {
namespace {

// |d| above this marks a channel whose chosen colour is far from the pixel.
constexpr int32_t kGuardDistance = 19;
// The running errors are halved while any squared error or their sum
// exceeds these.
constexpr int32_t kChannelBound = 100;
constexpr int32_t kSumBound = 200;

inline int32_t TagOf(const uint8_t* tagCube, int32_t b0, int32_t b1, int32_t b2) {
    return tagCube[WuCell(b0, b1, b2)];
}

// The integer mean of the right, left, below-right, below and above-left
// neighbours, per byte.
int32_t NeighbourhoodTag(const Image& image, int32_t x, int32_t y, const uint8_t* tagCube) {
    const uint8_t* row = image.Row(y);
    const uint8_t* below = row + image.stride;
    const uint8_t* above = row - image.stride;
    int32_t mean[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t sum = row[3 * (x + 1) + k] + row[3 * (x - 1) + k] + below[3 * (x + 1) + k] +
                            below[3 * x + k] + above[3 * (x - 1) + k];
        mean[k] = sum / 5;
    }
    return TagOf(tagCube, mean[0], mean[1], mean[2]);
}

}  // namespace

void BuildGuardTable(uint8_t* guard) {
    for (int32_t v = -256; v < 512; ++v) guard[256 + v] = ClampByte(v);
    for (int32_t d = -256; d < 256; ++d)
        guard[kGuardThreshold + d] = d >= -kGuardDistance && d <= kGuardDistance ? 0 : 1;
}

namespace {

// The body of both Wu remaps; mask NULL for the unmasked one.
MStatus WuDiffuse(const Image& image, const uint8_t* mask, int64_t maskStride, uint8_t* indices,
                  int64_t indexStride, const uint8_t* tagCube, const uint8_t* guard,
                  const uint8_t* palette) {
    const int32_t w = image.width, h = image.height;
    const int64_t rowBytes = int64_t(w) * 3 * int64_t(sizeof(int32_t));
    if (!lupex::platform::FitsInt32Size(rowBytes)) return MERR_NO_MEMORY;
    auto* carried = static_cast<int32_t*>(MMemAlloc(nullptr, int32_t(rowBytes)));
    if (!carried) return MERR_NO_MEMORY;
    std::memset(carried, 0, size_t(rowBytes));
    const uint8_t* clamp = guard + 256;
    const uint8_t* far = guard + kGuardThreshold;
    int32_t e[3] = {0, 0, 0};
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = image.Row(y);
        const uint8_t* maskRow = mask ? mask + y * maskStride : nullptr;
        uint8_t* out = indices + y * indexStride;
        // The masked remap carries the running errors from row to row.
        if (!mask) e[0] = e[1] = e[2] = 0;
        for (int32_t x = 0; x < w; ++x) {
            int32_t* carry = carried + 3 * x;
            if (maskRow && maskRow[x] == 0) {
                out[x] = 0;
                carry[0] = carry[1] = carry[2] = 0;
                continue;
            }
            const uint8_t* p = row + 3 * x;
            const int32_t a0 = clamp[p[0] + carry[0] - e[0]];
            const int32_t a1 = clamp[p[1] + carry[1] - e[1]];
            const int32_t a2 = clamp[p[2] + carry[2] - e[2]];
            const int32_t q = TagOf(tagCube, a0, a1, a2);
            const uint8_t* c = palette + 4 * q;
            const int32_t d0 = c[0] - p[0], d1 = c[1] - p[1], d2 = c[2] - p[2];
            e[0] += d0;
            e[1] += d1;
            e[2] += d2;
            for (;;) {
                const int32_t s0 = e[0] * e[0], s1 = e[1] * e[1], s2 = e[2] * e[2];
                if (s0 <= kChannelBound && s1 <= kChannelBound && s2 <= kChannelBound &&
                    s0 + s1 + s2 <= kSumBound)
                    break;
                e[0] /= 2;
                e[1] /= 2;
                e[2] /= 2;
            }
            carry[0] = e[0] / -4;
            carry[1] = e[1] / -4;
            carry[2] = e[2] / -4;
            int32_t index = q;
            if (far[d0] | far[d1] | far[d2]) {
                const int32_t plain = TagOf(tagCube, p[0], p[1], p[2]);
                if (plain != q)
                    index = plain;
                else if (x >= 2 && x <= w - 2 && y >= 2 && y <= h - 2)
                    index = NeighbourhoodTag(image, x, y, tagCube);
            }
            out[x] = uint8_t(index);
        }
    }
    MMemFree(nullptr, carried);
    return MOK;
}

}  // namespace

MStatus wu_RemapFloyd(const Image& image, uint8_t* indices, int64_t indexStride,
                      const uint8_t* tagCube, const uint8_t* guard, const uint8_t* palette) {
    return WuDiffuse(image, nullptr, 0, indices, indexStride, tagCube, guard, palette);
}

MStatus wu_RemapFloydMask(const Image& image, const uint8_t* mask, int64_t maskStride,
                          uint8_t* indices, int64_t indexStride, const uint8_t* tagCube,
                          const uint8_t* guard, const uint8_t* palette) {
    return WuDiffuse(image, mask, maskStride, indices, indexStride, tagCube, guard, palette);
}

}  // namespace lupex::quant

using namespace lupex::quant;

void wu_RemapSimple(const uint8_t* pixels, uint8_t* indices, int32_t width, int32_t height,
                    const uint8_t* tagCube) {
    if (!pixels || !indices || !tagCube || width <= 0 || height <= 0) return;
    const int64_t stride = PackedStride(width), indexStride = IndexStride(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + y * stride;
        uint8_t* out = indices + y * indexStride;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            out[x] = tagCube[WuCell(p[0], p[1], p[2])];
        }
    }
}
