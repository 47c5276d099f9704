// Quality of the trained path on photographs the trainer never saw (Debian's
// python3-skimage data images), against the same path with the refinement
// switched off and against OpenCV's bicubic with the same pixel alignment.
//
// The source is made the way the trainer models the library's input: the
// photograph's luma, blurred at the source's scale (sigma 0 is the engine's own
// integer reduction), sampled at every n-th pixel; the enlargement is scored
// against that image at full resolution, away from a border of 2n + 4 pixels.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/upscale/osc.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

// OpenCV is the oracle here; its own worker threads are not needed.
const int kOpenCvThreads = (cv::setNumThreads(0), 0);

const char* const kPhotos[] = {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg",
                               "motorcycle_left.png"};
const char* const kDataDir = "/usr/lib/python3/dist-packages/skimage/data/";

cv::Mat LumaOf(const std::string& name) {
    cv::Mat bgr = cv::imread(std::string(kDataDir) + name, cv::IMREAD_COLOR);
    cv::Mat grey;
    if (!bgr.empty()) cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

double PsnrInterior(const cv::Mat& a, const cv::Mat& b, int border) {
    const cv::Rect r(border, border, a.cols - 2 * border, a.rows - 2 * border);
    return cv::PSNR(a(r), b(r));
}

struct Scores {
    double trained = 0, plain = 0, opencv = 0;
};

// Mean PSNR over the photographs for one factor and one blur.
Scores Measure(int n, double sigma) {
    Scores s;
    int count = 0;
    for (const char* name : kPhotos) {
        cv::Mat luma = LumaOf(name);
        EXPECT_FALSE(luma.empty()) << "python3-skimage image missing: " << name;
        if (luma.empty()) continue;
        const int sw = (luma.cols / n) & ~1, sh = (luma.rows / n) & ~1;
        cv::Mat target = luma(cv::Rect(0, 0, n * sw, n * sh)).clone();
        if (sigma > 0) {
            cv::Mat f;
            target.convertTo(f, CV_64F);
            cv::GaussianBlur(f, f, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
            f.convertTo(target, CV_8U);  // rounds and saturates
        }
        cv::Mat source(sh, sw, CV_8U);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                source.at<uint8_t>(y, x) = target.at<uint8_t>(n * y, n * x);

        lupex::test::OwnedImage src(OSVL_PAF_NV21, sw, sh), dst(OSVL_PAF_NV21, n * sw, n * sh);
        for (int y = 0; y < sh; ++y) std::memcpy(&src.Y(0, y), source.ptr(y), size_t(sw));
        OSC_NX* nx = nullptr;
        EXPECT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_NV21, sw, sh, n * sw, n * sh),
                  MOK);
        OSC_PARAM p{};
        OSC_GetDefaultParam(2, &p);
        auto enlarge = [&](int path) {
            p.path = path;
            p.edgeGain = 0.0f;  // the plain path is then exactly the cubic fill
            EXPECT_EQ(OSC_SuperClarity_nX(nx, &src.d, &dst.d, &p), MOK);
            cv::Mat out(n * sh, n * sw, CV_8U);
            for (int y = 0; y < n * sh; ++y) std::memcpy(out.ptr(y), &dst.Y(0, y), size_t(n * sw));
            return out;
        };
        const int border = 2 * n + 4;
        s.trained += PsnrInterior(enlarge(2), target, border);
        s.plain += PsnrInterior(enlarge(3), target, border);
        OSC_UninitSuperClarity_nX(nullptr, &nx);

        // OpenCV's bicubic on the same corner-aligned grid: dst (x, y) samples
        // the source at (x / n, y / n).
        cv::Mat cubic;
        const cv::Matx23d m(1.0 / n, 0, 0, 0, 1.0 / n, 0);
        cv::warpAffine(source, cubic, m, target.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        s.opencv += PsnrInterior(cubic, target, border);
        ++count;
    }
    if (count) {
        s.trained /= count;
        s.plain /= count;
        s.opencv /= count;
    }
    std::printf(
        "factor %d sigma %.2f: trained %.3f dB, refinement off %.3f dB, OpenCV cubic %.3f dB\n", n,
        sigma, s.trained, s.plain, s.opencv);
    return s;
}

struct QualityCase {
    int factor;
    double sigma;
    double overPlain;  // measured margins, in dB, with some room below them
    double overOpenCv;
};

class TrainedQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(TrainedQuality, BeatsTheCubicFillAndOpenCvBicubic) {
    const QualityCase c = GetParam();
    const Scores s = Measure(c.factor, c.sigma);
    EXPECT_GT(s.trained - s.plain, c.overPlain);
    EXPECT_GT(s.trained - s.opencv, c.overOpenCv);
}

// Sharp sources (the engine's own integer reduction) and the light blur of a
// camera crop (sigma n / 4); the margins are those measured, less a little.
// Strong blur (sigma 0.4 n and more) favours the 4 x 4 cubic support over the
// 3 x 3 and 13-tap classes, which is why the trainer stops at n / 4.
INSTANTIATE_TEST_SUITE_P(Photos, TrainedQuality,
                         ::testing::Values(QualityCase{2, 0.0, 0.3, 0.4},
                                           QualityCase{3, 0.0, 0.4, 0.55},
                                           QualityCase{2, 0.5, 0.1, 0.1},
                                           QualityCase{3, 0.75, 0.07, 0.1}),
                         [](const ::testing::TestParamInfo<QualityCase>& i) {
                             return "x" + std::to_string(i.param.factor) + "_sigma" +
                                    std::to_string(int(i.param.sigma * 100));
                         });

}  // namespace
