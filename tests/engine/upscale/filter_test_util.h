// Planes for the filter tests: owned bytes with a padded pitch (the padding
// holds a canary so that writes outside the image show), the luma of
// python3-skimage's photographs (decoded by Pillow, so that the threaded
// tests stay clear of OpenCV's own threads), and synthetic content with flat
// areas, steps and noise.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/test_util.h"
#include "tests/engine/core/engine_test_util.h"

namespace lupex::test {

inline constexpr uint8_t kCanary = 0xA5;

struct Plane {
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> bytes;
    Plane() = default;
    Plane(int32_t w, int32_t h, int32_t pad = 7)
        : width(w), height(h), pitch(w + pad), bytes(size_t(w + pad) * h + 64, kCanary) {}
    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
    uint8_t& at(int x, int y) { return bytes[size_t(y) * pitch + x]; }
    uint8_t at(int x, int y) const { return bytes[size_t(y) * pitch + x]; }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * pitch; }
    // True when every byte outside the width x height image is the canary.
    bool PaddingIntact() const {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const size_t y = i / pitch, x = i % pitch;
            if ((y >= size_t(height) || x >= size_t(width)) && bytes[i] != kCanary) return false;
        }
        return true;
    }
    bool SamePixels(const Plane& o) const {
        for (int y = 0; y < height; ++y)
            if (std::memcmp(bytes.data() + size_t(y) * pitch, o.bytes.data() + size_t(y) * o.pitch,
                            size_t(width)) != 0)
                return false;
        return true;
    }
};

// Flat patches with +-1 noise, steps, ramps and plain noise side by side, so
// that every branch of a filter meets its input.
inline void FillMixed(Plane& p, uint64_t seed) {
    Rng rng(seed);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int region = ((x / 13) + 3 * (y / 11)) % 5;
            int v;
            switch (region) {
                case 0:
                    v = 120 + int(rng.Below(3)) - 1;
                    break;
                case 1:
                    v = ((x / 7 + y / 5) & 1) ? 230 : 25;
                    break;
                case 2:
                    v = (x * 3 + y * 2) & 255;
                    break;
                case 3:
                    v = int(rng.Below(2)) ? 255 : 0;
                    break;
                default:
                    v = int(rng.Below(256));
                    break;
            }
            p.at(x, y) = uint8_t(v);
        }
}

// The luma of a python3-skimage photograph, enlarged to cover w x h and cut
// to it; fails the test when the photograph or Pillow is missing.
inline Plane PhotoLuma(const char* name, int32_t w, int32_t h, int32_t pad = 7) {
    Plane p(w, h, pad);
    const Yuv& yuv = PhotoYuv(name, w, h);
    for (int y = 0; y < h; ++y) std::memcpy(p.row(y), &yuv.y[size_t(y) * w], size_t(w));
    return p;
}

}  // namespace lupex::test
