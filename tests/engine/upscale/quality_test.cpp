// Quality of the trained path on photographs the trainer never saw: the
// photographs of Debian's lomiri-wallpapers-16.04 (a package left out of
// training as a whole) and python3-skimage's data images. The trained path is
// scored against the same path with the refinement switched off (the cubic
// fill) and against OpenCV's bicubic on the same corner-aligned grid.
//
// Each photograph's luma, its central 1200 x 900 crop (or the whole image when
// smaller), sharp or blurred by a Gaussian of sigma n / 4, is the target; its
// every n-th pixel is the source; the enlargement is scored by the PSNR against
// the target, away from a border of 2n + 4 pixels.
//
// Asserted (in the unsanitized builds): on average over each set, the trained
// path is never below the cubic fill, beats it where the trainer's manifest
// says its validation folds showed a gain, and stands against OpenCV's bicubic
// as kOpenCvMargins says: ahead of it at x3 and on skimage's photographs at x2;
// on the lomiri photographs at x2 no more than the margin below it.
//
// Why x2 stays below OpenCV on the lomiri photographs (tools/trainer/
// quality_gap.py measures each part): the cubic fill, which the trained
// kernels leave in place outside the edge blocks, is Catmull-Rom (a = -0.5)
// rounded after its row pass, against OpenCV's a = -0.75 rounded once; on
// these mostly smooth, high-PSNR photographs that alone costs 0.05 dB (sharp)
// and 0.09 dB (blurred) on the pixels never refined. On the refined blocks the
// x2 kernel reads 3 x 3 grid taps (OpenCV 4 x 4) and truncates its sums: even
// filters fitted on the very photographs scored, kept per class and output
// only where they beat the fill, would score 41.18 dB (sharp) and 43.70 dB
// (blurred) on average, against OpenCV's 41.21 and 43.91.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/upscale/osc.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

// OpenCV is the oracle here; its own worker threads are not needed.
const int kOpenCvThreads = (cv::setNumThreads(0), 0);

struct PhotoSet {
    const char* name;
    const char* dir;
    std::vector<const char*> files;
};

// The photographs of the held-out package (its one rendered image,
// umang_by_Abhishek_Mudgal.jpg, left out) and skimage's photographs.
const PhotoSet kSets[] = {
    {"lomiri-wallpapers-16.04",
     "/usr/share/backgrounds/",
     {"Bridge_by_Sander_Klootwijk.jpg", "Dragonfly_by_Bolly.jpg", "Picture_0B_by_freespace.jpg",
      "Picture_1A_by_freespace.jpg", "Wine_by_Jakkub_Mede.jpg",
      "aitzgorri_by_Aitzol_Berasategi.jpg", "analogpattern_by_Peter_Nerlich.jpg",
      "free_by_Peter_Nerlich.jpg", "friends_by_Aitzol_Berasategi.jpg",
      "greentock_by_Peter_Nerlich.jpg", "life_by_Aitzol_Berasategi.jpg",
      "picosdeeuropa_by_Aitzol_Berasategi.jpg", "seeding_by_Clements_Engelhardt.jpg",
      "sunset_by_Aitzol_Berasategi.jpg"}},
    {"python3-skimage",
     "/usr/lib/python3/dist-packages/skimage/data/",
     {"astronaut.png", "brick.png", "camera.png", "chelsea.png", "coffee.png", "grass.png",
      "gravel.png", "motorcycle_left.png", "rocket.jpg"}},
};

// Under the sanitizers a few photographs of each set, on smaller crops, only to
// run the road: the averages asserted are those of the whole sets.
const size_t kSanitizedPhotos = 2;
const int kCropW = lupex::test::kSanitized ? 480 : 1200,
          kCropH = lupex::test::kSanitized ? 360 : 900;

// The luma (BT.601, as OpenCV's grey conversion) of the central crop.
const cv::Mat& CropOf(const std::string& path) {
    static std::map<std::string, cv::Mat> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR), grey;
    if (!bgr.empty()) {
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        const int w = std::min(grey.cols, kCropW), h = std::min(grey.rows, kCropH);
        grey = grey(cv::Rect((grey.cols - w) / 2, (grey.rows - h) / 2, w, h)).clone();
    }
    return cache[path] = grey;
}

double PsnrInterior(const cv::Mat& a, const cv::Mat& b, int border) {
    const cv::Rect r(border, border, a.cols - 2 * border, a.rows - 2 * border);
    return cv::PSNR(a(r), b(r));
}

struct Scores {
    double trained = 0, fill = 0, opencv = 0;
};

// With LUPEX_QUALITY_DUMP set to a folder, each measurement's target and its
// three enlargements are written there as PNG files
// (<set>__<photo>_x<n>_s<100 sigma>_<target|trained|fill|cv>.png), for
// tools/trainer/quality_gap.py.
void Dump(const std::string& name, int n, double sigma, const cv::Mat& target,
          const cv::Mat& trained, const cv::Mat& fill, const cv::Mat& opencv) {
    const char* dir = std::getenv("LUPEX_QUALITY_DUMP");
    if (dir == nullptr || *dir == 0) return;
    const std::string base = std::string(dir) + "/" + name + "_x" + std::to_string(n) + "_s" +
                             std::to_string(int(sigma * 100 + 0.5)) + "_";
    cv::imwrite(base + "target.png", target);
    cv::imwrite(base + "trained.png", trained);
    cv::imwrite(base + "fill.png", fill);
    cv::imwrite(base + "cv.png", opencv);
}

Scores MeasurePhoto(const cv::Mat& luma, int n, double sigma, const std::string& name) {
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
        for (int x = 0; x < sw; ++x) source.at<uint8_t>(y, x) = target.at<uint8_t>(n * y, n * x);

    lupex::test::OwnedImage src(OSVL_PAF_NV21, sw, sh), dst(OSVL_PAF_NV21, n * sw, n * sh);
    for (int y = 0; y < sh; ++y) std::memcpy(&src.Y(0, y), source.ptr(y), size_t(sw));
    OSC_NX* nx = nullptr;
    EXPECT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_NV21, sw, sh, n * sw, n * sh), MOK);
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
    Scores s;
    const cv::Mat trained = enlarge(2), fill = enlarge(3);
    s.trained = PsnrInterior(trained, target, border);
    s.fill = PsnrInterior(fill, target, border);
    OSC_UninitSuperClarity_nX(nullptr, &nx);

    // OpenCV's bicubic on the same grid: dst (x, y) samples the source at
    // (x / n, y / n).
    cv::Mat cubic;
    const cv::Matx23d m(1.0 / n, 0, 0, 0, 1.0 / n, 0);
    cv::warpAffine(source, cubic, m, target.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    s.opencv = PsnrInterior(cubic, target, border);
    Dump(name, n, sigma, target, trained, fill, cubic);
    return s;
}

// Whether the trainer's validation folds showed the trained path beating the
// cubic fill under this condition ("x2_sharp", "x3_blurred", ...).
bool ManifestSaysBeats(const std::string& condition) {
    std::ifstream f(lupex::test::SourceDir() / "tools" / "trainer" / "manifest.json");
    std::stringstream text;
    text << f.rdbuf();
    const std::string manifest = text.str();
    const std::regex entry("\"" + condition + "\": \\{\\s*\"beats_cubic_fill\": (true|false)");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(manifest, m, entry)) << "no validation entry for " << condition;
    return !m.empty() && m[1].str() == "true";
}

// What beating the cubic fill means here: a gain of the mean PSNR.
const double kBeatsDb = 0.02;

// The least mean PSNR of the trained path less OpenCV's bicubic, per condition
// and set (measured with the committed tables, less a margin for rounding:
// x2 lomiri -0.12 sharp and -0.34 blurred, skimage +0.28 and +0.15; x3 lomiri
// +0.64 and +0.54, skimage +0.46 and +0.51).
struct OpenCvMargin {
    const char* condition;
    const char* set;
    double db;
};
const OpenCvMargin kOpenCvMargins[] = {
    {"x2_sharp", "lomiri-wallpapers-16.04", -0.15},   {"x2_sharp", "python3-skimage", 0.25},
    {"x2_blurred", "lomiri-wallpapers-16.04", -0.36}, {"x2_blurred", "python3-skimage", 0.12},
    {"x3_sharp", "lomiri-wallpapers-16.04", 0.6},     {"x3_sharp", "python3-skimage", 0.42},
    {"x3_blurred", "lomiri-wallpapers-16.04", 0.5},   {"x3_blurred", "python3-skimage", 0.47},
};

double OpenCvMarginOf(const std::string& condition, const std::string& set) {
    for (const OpenCvMargin& m : kOpenCvMargins)
        if (condition == m.condition && set == m.set) return m.db;
    ADD_FAILURE() << "no margin for " << condition << " on " << set;
    return 0;
}

struct QualityCase {
    int factor;
    int blurred;  // 0 or 1 (an int, so that the printed parameter is fully defined)
};

std::string ConditionOf(const QualityCase& c) {
    return "x" + std::to_string(c.factor) + (c.blurred ? "_blurred" : "_sharp");
}

class TrainedQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(TrainedQuality, NeverBelowTheCubicFillOnUnseenPhotographs) {
    const QualityCase c = GetParam();
    const double sigma = c.blurred ? c.factor / 4.0 : 0.0;
    const bool beats = ManifestSaysBeats(ConditionOf(c));
    for (const PhotoSet& set : kSets) {
        Scores mean;
        int count = 0;
        std::printf(
            "%s, factor %d, sigma %.2f (PSNR dB: trained, cubic fill, OpenCV cubic; trained "
            "less fill, less OpenCV)\n",
            set.name, c.factor, sigma);
        for (size_t i = 0; i < set.files.size(); ++i) {
            if (lupex::test::kSanitized && i >= kSanitizedPhotos) break;
            const std::string path = std::string(set.dir) + set.files[i];
            const cv::Mat& luma = CropOf(path);
            EXPECT_FALSE(luma.empty()) << "photograph missing: " << path;
            if (luma.empty()) continue;
            const Scores s =
                MeasurePhoto(luma, c.factor, sigma, std::string(set.name) + "__" + set.files[i]);
            std::printf("  %-40s %7.3f %7.3f %7.3f  %+.3f %+.3f\n", set.files[i], s.trained, s.fill,
                        s.opencv, s.trained - s.fill, s.trained - s.opencv);
            mean.trained += s.trained;
            mean.fill += s.fill;
            mean.opencv += s.opencv;
            ++count;
        }
        ASSERT_GT(count, 0) << set.name;
        mean.trained /= count;
        mean.fill /= count;
        mean.opencv /= count;
        std::printf("  %-40s %7.3f %7.3f %7.3f  %+.3f %+.3f\n", "mean", mean.trained, mean.fill,
                    mean.opencv, mean.trained - mean.fill, mean.trained - mean.opencv);
        if (lupex::test::kSanitized) continue;
        EXPECT_GE(mean.trained, mean.fill) << set.name;
        if (beats) EXPECT_GT(mean.trained - mean.fill, kBeatsDb) << set.name;
        EXPECT_GE(mean.trained - mean.opencv, OpenCvMarginOf(ConditionOf(c), set.name))
            << set.name << ": trained against OpenCV's bicubic";
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, TrainedQuality,
                         ::testing::Values(QualityCase{2, 0}, QualityCase{2, 1}, QualityCase{3, 0},
                                           QualityCase{3, 1}),
                         [](const ::testing::TestParamInfo<QualityCase>& i) {
                             return ConditionOf(i.param);
                         });

}  // namespace
