// The fusion stage at zoom 1 on ten noisy NV21 frames of the photo mosaic
// (4000 x 3000, and its 1920 x 1080 centre) against OpenCV's multi-frame
// non-local means on their luma (frame 4, temporal window 9, template 7,
// search 21, h = sigma, all threads), both called in turn in one run; then the
// RMS error against the clean photograph of both at sigma 2 to 12, OpenCV at
// its best h.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "common/mosaic_nv21.h"
#include "common/ratio.h"
#include "engine/core/otv.h"

namespace {

constexpr int kFrames = 10, kDenoised = 4;

// The clean picture as Y and interleaved V, U rows (NV21), w x h from the
// mosaic's centre.
struct Clean {
    int w, h;
    cv::Mat y, vu;  // h x w, h/2 x w/2 two-channel
};

Clean CleanOf(int w, int h) {
    const lupex::bench::Nv21Planes p = lupex::bench::MosaicNv21(w, h);
    return Clean{w, h, p.y, p.vu};
}

// Ten frames: the clean picture with independent Gaussian noise of sigma on
// luma and sigma / 2 on chroma.
struct NoisyBurst {
    std::vector<cv::Mat> y, vu;
    std::vector<OSVLOFFSCREEN> d;
    OTV_FRAMELIST list{};
    NoisyBurst(const Clean& c, double sigma) : d(kFrames) {
        std::mt19937_64 rng(uint64_t(sigma * 1000) + uint64_t(c.w));
        for (int k = 0; k < kFrames; ++k) {
            cv::Mat ny = c.y.clone(), nvu = c.vu.clone();
            lupex::bench::AddNv21Noise(ny, nvu, sigma, rng());
            y.push_back(ny);
            vu.push_back(nvu);
            d[k] = OSVLOFFSCREEN{OSVL_PAF_NV21,
                                 c.w,
                                 c.h,
                                 {y[k].data, vu[k].data, nullptr, nullptr},
                                 {c.w, c.w, 0, 0}};
        }
        list.count = kFrames;
        for (int k = 0; k < kFrames; ++k) list.frame[k] = &d[k];
    }
};

// An engine over the front end's 80 MiB pool.
struct Engine {
    std::vector<uint8_t> block = std::vector<uint8_t>(0x5000000);
    OTV_ENGINE* e = nullptr;
    Engine() {
        if (OTV_Init(MMemMgrCreate(block.data(), int32_t(block.size())), &e) != MOK) std::abort();
    }
    ~Engine() { OTV_Uninit(&e); }
};

// Ours: the output NV21 image of the burst, frame 4 the reference.
cv::Mat Fuse(Engine& engine, NoisyBurst& b, int level, cv::Mat* vu = nullptr) {
    const int w = b.d[0].width, h = b.d[0].height;
    cv::Mat y(h, w, CV_8UC1), c(h / 2, w / 2, CV_8UC2);
    OSVLOFFSCREEN out{OSVL_PAF_NV21, w, h, {y.data, c.data, nullptr, nullptr}, {w, w, 0, 0}};
    OTV_PARAM p;
    OTV_GetDefaultParam(&p);
    p.mode = 1;
    p.level = level;
    p.reference = kDenoised;
    if (otvEnhancement(engine.e, &b.list, &out, &p, nullptr, nullptr) != MOK) std::abort();
    if (vu) *vu = c;
    return y;
}

cv::Mat OpenCv(const NoisyBurst& b, float h) {
    cv::Mat out;
    cv::fastNlMeansDenoisingMulti(b.y, out, kDenoised, 9, h, 7, 21);
    return out;
}

void BM_Fusion(benchmark::State& state, int w, int h) {
    const Clean clean = CleanOf(w, h);
    NoisyBurst burst(clean, 4.0);
    Engine engine;
    cv::setNumThreads(-1);
    char what[64];
    std::snprintf(what, sizeof what, "fusion of 10 frames %dx%d, sigma 4", w, h);
    const int reps = w * h > 4000000 ? 3 : 5;
    lupex::bench::TimeSideBySide(
        state,
        {"OpenCV fastNlMeansDenoisingMulti (all threads)", "opencv_ms", reps,
         lupex::bench::Pick::kMedian},
        what, [&] { benchmark::DoNotOptimize(Fuse(engine, burst, 2).data); },
        [&] { benchmark::DoNotOptimize(OpenCv(burst, 4.0f).data); });
}

double Rms(const cv::Mat& a, const cv::Mat& b) {
    // Away from the borders, which neither side fuses fully.
    const cv::Rect inner(32, 32, a.cols - 64, a.rows - 64);
    cv::Mat d;
    cv::absdiff(a(inner), b(inner), d);
    d.convertTo(d, CV_64F);
    return std::sqrt(cv::mean(d.mul(d))[0]);
}

void PrintQuality() {
    const Clean clean = CleanOf(1920, 1080);
    Engine engine;
    cv::setNumThreads(-1);
    std::printf(
        "\nRMS error / sigma against the clean 1920x1080 mosaic, luma (frame 4 denoised):\n");
    std::printf("sigma  noisy   ours(level 2)  ours(best level)  OpenCV(best h)  [best h]\n");
    for (double sigma : {2.0, 4.0, 6.0, 8.0, 10.0, 12.0}) {
        NoisyBurst b(clean, sigma);
        const double noisy = Rms(b.y[kDenoised], clean.y);
        const double ours = Rms(Fuse(engine, b, 2), clean.y);
        double oursBest = 1e9;
        int bestLevel = 0;
        for (int level = 1; level <= 10; ++level) {
            const double r = Rms(Fuse(engine, b, level), clean.y);
            if (r < oursBest) oursBest = r, bestLevel = level;
        }
        // OpenCV's best h: from h = sigma by factors of 1.25 up, or else down,
        // while the error falls.
        auto peerAt = [&](double h) { return Rms(OpenCv(b, float(h)), clean.y); };
        double bestH = sigma, peer = peerAt(bestH);
        for (double factor : {1.25, 0.8}) {
            bool moved = false;
            for (double h = bestH * factor;; h *= factor) {
                const double r = peerAt(h);
                if (r >= peer) break;
                peer = r, bestH = h, moved = true;
            }
            if (moved) break;
        }
        std::printf("%5.0f  %5.3f   %5.3f          %5.3f (level %2d)  %5.3f           [%.2f]\n",
                    sigma, noisy / sigma, ours / sigma, oursBest / sigma, bestLevel, peer / sigma,
                    bestH);
        std::fflush(stdout);
    }
}

#define LUPEX_BENCH(call) call->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

LUPEX_BENCH(BENCHMARK_CAPTURE(BM_Fusion, 4000x3000, 4000, 3000));
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_Fusion, 1920x1080, 1920, 1080));

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {},
                                       [](const lupex::bench::RatioReporter&) { PrintQuality(); });
}
