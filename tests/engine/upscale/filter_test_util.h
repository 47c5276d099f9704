// Planes for the filter tests: owned bytes with a padded pitch (the padding
// holds a canary so that writes outside the image show), photographs from
// python3-skimage's data folder, and synthetic content with flat areas,
// steps and noise.
#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/test_util.h"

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
    cv::Mat Mat() { return cv::Mat(height, width, CV_8UC1, bytes.data(), size_t(pitch)); }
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

inline const char* SkimageData() {
    return "/usr/lib/python3/dist-packages/skimage/data/";
}

// The luma of a python3-skimage photograph, cut or tiled to w x h; fails the
// test when the photograph cannot be read.
inline Plane PhotoLuma(const char* name, int32_t w, int32_t h, int32_t pad = 7) {
    Plane p(w, h, pad);
    cv::Mat bgr = cv::imread(std::string(SkimageData()) + name, cv::IMREAD_COLOR), grey;
    EXPECT_FALSE(bgr.empty()) << "photograph missing: " << name;
    if (bgr.empty()) return p;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = grey.at<uint8_t>(y % grey.rows, x % grey.cols);
    return p;
}

}  // namespace lupex::test
