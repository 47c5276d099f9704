// The tiled zoom measured against ground truth it never saw. A photograph
// (python3-skimage's data images) enlarged to twice the frame size is the
// scene; each frame is the scene moved by a few scene pixels, reduced by the
// zoom with area averaging, made noisy and stored as NV21. The burst's zoomed
// crop is scored against the scene's window of that crop, beside OpenCV's
// bicubic enlargement of the reference crop and the engine's own one-frame
// road. Every result is first registered to the truth by phase correlation,
// since the enlargers place their samples with different phases.
//
// The seams: noise-free frames of a fine texture at zooms whose tiles do not
// divide the output evenly; the local offset of the output against a bicubic
// enlargement of the crop is the same on both sides of every tile seam.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/tile_geometry.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::EngineHolder;
using lupex::test::FrontEndCrop;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;
using lupex::test::PhotoYuv;
using lupex::test::Yuv;

const int kOpenCvThreads = (cv::setNumThreads(0), 0);

cv::Mat LumaOf(const OSVLOFFSCREEN& d) {
    return cv::Mat(d.height, d.width, CV_8U, d.plane[0], size_t(d.pitch[0])).clone();
}

// `out` moved onto `truth` by the offset phase correlation finds; the offset
// is returned in `offset`.
cv::Mat Registered(const cv::Mat& truth, const cv::Mat& out, cv::Point2d* offset) {
    cv::Mat a, b, window;
    truth.convertTo(a, CV_64F);
    out.convertTo(b, CV_64F);
    cv::createHanningWindow(window, a.size(), CV_64F);
    const cv::Point2d d = cv::phaseCorrelate(a, b, window);
    *offset = d;
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, -d.x, 0, 1, -d.y), moved;
    cv::warpAffine(out, moved, m, out.size(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    return moved;
}

double PsnrOf(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    d.convertTo(d, CV_64F);
    const double mse = cv::mean(d.mul(d))[0];
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

// Mean SSIM with Gaussian weights (sigma 1.5, 11 taps), the population
// covariances, data range 255.
double SsimOf(const cv::Mat& a8, const cv::Mat& b8) {
    cv::Mat a, b;
    a8.convertTo(a, CV_64F);
    b8.convertTo(b, CV_64F);
    auto blur = [](const cv::Mat& m) {
        cv::Mat r;
        cv::GaussianBlur(m, r, cv::Size(11, 11), 1.5, 1.5, cv::BORDER_REFLECT);
        return r;
    };
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    const cv::Mat ma = blur(a), mb = blur(b);
    const cv::Mat va = blur(a.mul(a)) - ma.mul(ma), vb = blur(b.mul(b)) - mb.mul(mb);
    const cv::Mat cab = blur(a.mul(b)) - ma.mul(mb);
    cv::Mat num = (2 * ma.mul(mb) + c1).mul(2 * cab + c2);
    cv::Mat den = (ma.mul(ma) + mb.mul(mb) + c1).mul(va + vb + c2);
    cv::Mat s;
    cv::divide(num, den, s);
    return cv::mean(s)[0];
}

struct Score {
    double psnr, ssim;
    cv::Point2d offset;
};

Score ScoreOf(const cv::Mat& truth, const cv::Mat& out, int border) {
    Score s;
    const cv::Mat moved = Registered(truth, out, &s.offset);
    const cv::Rect inner(border, border, truth.cols - 2 * border, truth.rows - 2 * border);
    s.psnr = PsnrOf(truth(inner), moved(inner));
    s.ssim = SsimOf(truth(inner), moved(inner));
    return s;
}

// A burst of `n` frames of w x h from a scene of zoom x the frame size plus a
// margin; frame 0 unmoved, the others moved by up to `margin` scene pixels.
struct SceneBurst {
    int zoom, margin;
    cv::Mat sceneY;
    Burst burst;
    SceneBurst(const char* photo, int w, int h, int n, int z, double sigma, int m, uint64_t seed)
        : zoom(z), margin(m), burst(OSVL_PAF_NV21, w, h, n) {
        const Yuv& s = PhotoYuv(photo, z * w + 2 * m, z * h + 2 * m);
        sceneY = cv::Mat(s.h, s.w, CV_8U, const_cast<uint8_t*>(s.y.data())).clone();
        cv::Mat su(s.h, s.w / 2, CV_8U, const_cast<uint8_t*>(s.u.data()));
        cv::Mat sv(s.h, s.w / 2, CV_8U, const_cast<uint8_t*>(s.v.data()));
        cv::Mat fu, fv;
        cv::resize(su, fu, cv::Size(s.w, s.h), 0, 0, cv::INTER_LINEAR);
        cv::resize(sv, fv, cv::Size(s.w, s.h), 0, 0, cv::INTER_LINEAR);
        std::mt19937_64 rng(seed);
        std::uniform_int_distribution<int> move(-m, m);
        std::normal_distribution<double> luma(0, sigma), chroma(0, sigma / 2);
        auto noisy = [&](uint8_t v, std::normal_distribution<double>& d) {
            const double r = sigma > 0 ? std::nearbyint(v + d(rng)) : v;
            return uint8_t(std::clamp(r, 0.0, 255.0));
        };
        for (int k = 0; k < n; ++k) {
            const int dx = k ? move(rng) : 0, dy = k ? move(rng) : 0;
            const cv::Rect win(m + dx, m + dy, z * w, z * h);
            cv::Mat y, u, v;
            cv::resize(sceneY(win), y, cv::Size(w, h), 0, 0, cv::INTER_AREA);
            cv::resize(fu(win), u, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_AREA);
            cv::resize(fv(win), v, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_AREA);
            OSVLOFFSCREEN& d = burst[k].d;
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    d.plane[0][size_t(r) * d.pitch[0] + c] = noisy(y.at<uint8_t>(r, c), luma);
            for (int r = 0; r < h / 2; ++r)
                for (int c = 0; c < w / 2; ++c) {
                    uint8_t* p = d.plane[1] + size_t(r) * d.pitch[1] + 2 * c;
                    p[0] = noisy(v.at<uint8_t>(r, c), chroma);
                    p[1] = noisy(u.at<uint8_t>(r, c), chroma);
                }
        }
    }
    // The scene under the crop of the reference frame, at the output's size.
    cv::Mat Truth(const MIntRect& c) const {
        return sceneY(cv::Rect(margin + zoom * c.left, margin + zoom * c.top,
                               zoom * (c.right - c.left), zoom * (c.bottom - c.top)))
            .clone();
    }
};

// 960 x 540 frames at zoom 2, 8 frames, noise of sigma 4: the burst beats
// both the bicubic enlargement and the one-frame road by a clear margin.
// Measured (PSNR of luma, SSIM):
//   photograph           bicubic          one frame        burst
//   motorcycle_left.png  36.22 dB 0.926   36.19 dB 0.928   37.30 dB 0.970
//   retina.jpg           37.31 dB 0.868   37.49 dB 0.873   43.60 dB 0.965
//   coffee.png           37.15 dB 0.888   37.13 dB 0.891   40.77 dB 0.967
TEST(ZoomQuality, TheBurstBeatsBicubicAndTheOneFrameRoad) {
    const int w = 960, h = 540, z = 2, n = 8;
    const double sigma = 4;
    std::vector<const char*> photos = {"motorcycle_left.png", "retina.jpg", "coffee.png"};
    if (lupex::test::kSanitized) photos.resize(1);
    double minBurstGain = 1e9;
    std::printf("%-20s %17s %17s %17s\n", "photograph", "bicubic", "one frame", "burst");
    for (const char* photo : photos) {
        SceneBurst s(photo, w, h, n, z, sigma, 12, 7);
        EngineHolder e(Memory::kPool);
        const MIntRect crop = FrontEndCrop(w, h, float(z));
        const cv::Mat truth = s.Truth(crop);
        const int border = 32 + 12;

        OwnedImage burstOut(OSVL_PAF_NV21, w, h), oneOut(OSVL_PAF_NV21, w, h);
        OTV_PARAM p = Param(0);
        p.crop = crop;
        ASSERT_EQ(OTV_Enhancement(e.get(), &s.burst.list, &burstOut.d, &p, nullptr, nullptr), MOK);
        OTV_FRAMELIST one{};
        one.count = 1;
        one.frame[0] = s.burst.list.frame[0];
        p = Param(0);
        p.crop = crop;
        ASSERT_EQ(OTV_Enhancement(e.get(), &one, &oneOut.d, &p, nullptr, nullptr), MOK);
        const cv::Mat ref = LumaOf(s.burst[0].d);
        cv::Mat cubic;
        cv::resize(
            ref(cv::Rect(crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top)),
            cubic, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);

        const Score sc = ScoreOf(truth, cubic, border);
        const Score so = ScoreOf(truth, LumaOf(oneOut.d), border);
        const Score sb = ScoreOf(truth, LumaOf(burstOut.d), border);
        std::printf(
            "%-20s %6.2f dB %.4f  %6.2f dB %.4f  %6.2f dB %.4f   offsets (%.2f %.2f) "
            "(%.2f %.2f) (%.2f %.2f)\n",
            photo, sc.psnr, sc.ssim, so.psnr, so.ssim, sb.psnr, sb.ssim, sc.offset.x, sc.offset.y,
            so.offset.x, so.offset.y, sb.offset.x, sb.offset.y);
        minBurstGain = std::min(minBurstGain, sb.psnr - std::max(sc.psnr, so.psnr));
        EXPECT_GT(sb.ssim, std::max(sc.ssim, so.ssim)) << photo;
    }
    // Measured: at least 1.08 dB (motorcycle_left); the margin less 0.2 dB.
    EXPECT_GE(minBurstGain, 0.88);
}

// Local horizontal (or, transposed, vertical) offsets of `out` against
// `oracle` in strips of 48 columns every 16 columns.
std::vector<double> StripOffsets(const cv::Mat& oracle, const cv::Mat& out, bool rows,
                                 std::vector<int>* centres) {
    cv::Mat a, b;
    oracle.convertTo(a, CV_64F);
    out.convertTo(b, CV_64F);
    if (rows) a = a.t(), b = b.t();
    const int strip = 48, margin = 40;
    cv::Mat window;
    cv::createHanningWindow(window, cv::Size(strip, a.rows - 2 * margin), CV_64F);
    std::vector<double> offsets;
    for (int x = margin; x + strip <= a.cols - margin; x += 16) {
        const cv::Rect r(x, margin, strip, a.rows - 2 * margin);
        offsets.push_back(cv::phaseCorrelate(a(r), b(r), window).x);
        centres->push_back(x + strip / 2);
    }
    return offsets;
}

// At zooms 1.25 and 1.75 the local offset moves by less than half a pixel
// from one strip to the next, across the seams of the last tile row and
// column as everywhere else (a geometry that rounds its factor first jumps
// by 3 to 4 pixels there). What remains is each tile's window placed on an
// even output position (the chroma rows and columns come in pairs): up to a
// pixel, spread over the tile by its own scale (on these sizes under a fifth
// of a pixel at each seam; on smaller crops, whose tiles are short, up to
// about 1.4 pixels).
TEST(ZoomSeams, TheLocalOffsetIsContinuousAcrossTileSeams) {
    const int w = 960, h = 540;
    Burst b = NoisyBurst(OSVL_PAF_NV21, w, h, 2, 0.0, "gravel.png");
    EngineHolder e(Memory::kPool);
    for (float zoom : {1.25f, 1.75f}) {
        const MIntRect crop = FrontEndCrop(w, h, zoom);
        const int cw = crop.right - crop.left, ch = crop.bottom - crop.top;
        OwnedImage out(OSVL_PAF_NV21, w, h);
        OTV_PARAM p = Param(0);
        p.crop = crop;
        ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
        cv::Mat cubic;
        cv::resize(LumaOf(b[0].d)(cv::Rect(crop.left, crop.top, cw, ch)), cubic, cv::Size(w, h), 0,
                   0, cv::INTER_CUBIC);
        for (bool rows : {false, true}) {
            lupex::engine::TileAxis axis;
            ASSERT_TRUE(lupex::engine::MakeTileAxis(rows ? ch : cw, rows ? h : w, &axis));
            std::vector<int> centres;
            const auto offsets = StripOffsets(cubic, LumaOf(out.d), rows, &centres);
            double worst = 0, lo = 1e9, hi = -1e9;
            for (size_t i = 0; i < offsets.size(); ++i) {
                lo = std::min(lo, offsets[i]);
                hi = std::max(hi, offsets[i]);
                if (i) worst = std::max(worst, std::abs(offsets[i] - offsets[i - 1]));
            }
            EXPECT_LT(worst, 0.5) << "zoom " << zoom << (rows ? " rows" : " columns")
                                  << ", last tile from " << axis.interiorStart[3];
            EXPECT_LT(hi - lo, 1.5) << "zoom " << zoom << (rows ? " rows" : " columns");
        }
    }
}

}  // namespace
