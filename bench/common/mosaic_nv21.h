// The photo mosaic as the engine benchmarks feed it: NV21 planes of a window
// centred on it, and noisy copies of such planes. Built on OpenCV, so only
// for the programs that link it (header only).
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>

#include "common/mosaic.h"

namespace lupex::bench {

// Y (h x w) and interleaved V, U (h/2 x w/2, two channels), BT.601 via
// OpenCV's I420.
struct Nv21Planes {
    cv::Mat y, vu;
};

// The mosaic's centre of w x h; a window larger than the mosaic has the
// mosaic in its middle and mirrored copies of its edges around it.
inline Nv21Planes MosaicNv21(int w, int h) {
    const auto& rgb = PhotoMosaicRgb();
    cv::Mat all(kMosaicHeight, kMosaicWidth, CV_8UC3, const_cast<uint8_t*>(rgb.data()));
    if (w > all.cols || h > all.rows) {
        const int x = std::max(0, (w - all.cols + 1) / 2), y = std::max(0, (h - all.rows + 1) / 2);
        cv::Mat grown;
        cv::copyMakeBorder(all, grown, y, y, x, x, cv::BORDER_REFLECT_101);
        all = grown;
    }
    const cv::Rect r((all.cols - w) / 2, (all.rows - h) / 2, w, h);
    cv::Mat i420;
    cv::cvtColor(all(r), i420, cv::COLOR_RGB2YUV_I420);
    Nv21Planes p{i420.rowRange(0, h).clone(), cv::Mat(h / 2, w / 2, CV_8UC2)};
    const uint8_t* u = i420.ptr(h);
    const uint8_t* v = u + size_t(w / 2) * (h / 2);
    for (int i = 0; i < (w / 2) * (h / 2); ++i) {
        p.vu.data[2 * i] = v[i];
        p.vu.data[2 * i + 1] = u[i];
    }
    return p;
}

// Adds Gaussian noise of sigma to the luma and of sigma / 2 to the chroma,
// drawn by OpenCV's generator started at `state`; the sums are rounded and
// saturated to 8 bits.
inline void AddNv21Noise(cv::Mat& y, cv::Mat& vu, double sigma, uint64_t state) {
    cv::Mat noise(y.size(), CV_32F), cnoise(vu.size(), CV_32FC2), f;
    cv::theRNG().state = state;
    cv::randn(noise, 0, sigma);
    cv::randn(cnoise, 0, sigma / 2);
    y.convertTo(f, CV_32F);
    cv::Mat(f + noise).convertTo(y, CV_8U);
    vu.convertTo(f, CV_32FC2);
    cv::Mat(f + cnoise).convertTo(vu, CV_8UC2);
}

}  // namespace lupex::bench
