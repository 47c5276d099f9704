// The burst road as the front end runs it: ten NV21 frames of the photo
// mosaic (each moved by a few pixels, Gaussian noise of sigma 4 on luma and 2
// on chroma), OTV_Init over the 80 MiB pool, the defaults with mode 1 and the
// centred crop of the frame size over the zoom, one OTV_Enhancement with an
// output of the frame size, OTV_Uninit. Wall and CPU time of the whole call
// (fastest, median and slowest of 5) and each stage's share of the tiled
// zoom, at 4000 x 3000 and 1920 x 1080, zoom 2.
//
// Beside it, in the same run, OpenCV's fastNlMeansDenoisingMulti on the
// frames' crops (registered by phase correlation, frame 4 denoised, window 9,
// template 7, search 21, h = sigma, all threads; scored also at h = 2, 3 and
// 6) followed by INTER_CUBIC to the output size. The frames are the scene at
// twice their size reduced by area: at 1920 x 1080 the mosaic's 3840 x 2160
// centre, at 4000 x 3000 the whole mosaic with mirrored copies of its edges
// around it. Both results are scored by luma PSNR against the scene under
// the crop, each registered to it first. Last, the quality sweep over zoom,
// frame count and noise.
#include <benchmark/benchmark.h>
#include <time.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "common/mosaic_nv21.h"
#include "engine/core/otv.h"
#include "engine/core/zoom_roads.h"
#include "tests/engine/core/front_end_crop.h"

namespace {

constexpr int kFrames = 10, kDenoised = 4, kRuns = 5;
constexpr double kSigma = 4.0;
constexpr float kZoom = 2.0f;

// Frame k's content moved by these pixels of the scene.
const int kMoves[kFrames][2] = {{0, 0}, {3, -2}, {-4, 1}, {2, 5},   {-1, -3},
                                {5, 2}, {-3, 4}, {1, -5}, {-5, -1}, {4, 3}};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
double CpuNow() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The scene: NV21 planes of the mosaic's centre (mirrored copies of its edges
// around it when larger).
using Scene = lupex::bench::Nv21Planes;
using lupex::bench::MosaicNv21;

// Ten noisy frames of w x h: the scene (reduced by `reduce` by area, 1 for
// none) moved by kMoves scene pixels, the edges repeated.
struct BurstFrames {
    std::vector<cv::Mat> y, vu;
    std::vector<OSVLOFFSCREEN> d;
    OTV_FRAMELIST list{};
    BurstFrames(const Scene& s, double reduce, int frames = kFrames, double sigma = kSigma)
        : d(frames) {
        std::mt19937_64 rng(77);
        for (int k = 0; k < frames; ++k) {
            const cv::Matx23d m(1, 0, kMoves[k][0], 0, 1, kMoves[k][1]);
            cv::Mat my, mvu;
            cv::warpAffine(s.y, my, m, s.y.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
            const cv::Matx23d mc(1, 0, kMoves[k][0] / 2, 0, 1, kMoves[k][1] / 2);
            cv::warpAffine(s.vu, mvu, mc, s.vu.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
            if (reduce > 1) {
                const cv::Size fs(int(std::lround(my.cols / reduce)) & ~1,
                                  int(std::lround(my.rows / reduce)) & ~1);
                cv::resize(my, my, fs, 0, 0, cv::INTER_AREA);
                cv::resize(mvu, mvu, cv::Size(fs.width / 2, fs.height / 2), 0, 0, cv::INTER_AREA);
            }
            lupex::bench::AddNv21Noise(my, mvu, sigma, rng());
            y.push_back(my);
            vu.push_back(mvu);
            d[k] = OSVLOFFSCREEN{OSVL_PAF_NV21,
                                 my.cols,
                                 my.rows,
                                 {y[k].data, vu[k].data, nullptr, nullptr},
                                 {my.cols, my.cols, 0, 0}};
        }
        list.count = frames;
        for (int k = 0; k < frames; ++k) list.frame[k] = &d[k];
    }
};

using lupex::test::FrontEndCrop;

struct Timing {
    double wall, cpu;
    lupex::engine::ZoomStageTimes stages;
};

// One call of the front end's sequence (a reference fixed when `reference`
// is not negative); the output's luma.
cv::Mat RunOurs(std::vector<uint8_t>& pool, BurstFrames& b, Timing* t, float zoom = kZoom,
                int reference = -1) {
    const int w = b.d[0].width, h = b.d[0].height, p = (w + 3) & ~3;
    std::vector<uint8_t> out(size_t(p + p / 2) * h);
    OSVLOFFSCREEN dst{OSVL_PAF_NV21, w, h, {out.data(), out.data() + size_t(h) * p}, {p, p}};
    lupex::engine::ZoomStageTimes stages;
    lupex::engine::SetZoomStageTimesForTesting(&stages);
    const double w0 = Now(), c0 = CpuNow();
    OTV_ENGINE* e = nullptr;
    MMemHandle mem = MMemMgrCreate(pool.data(), int32_t(pool.size()));
    if (OTV_Init(mem, &e) != MOK) std::abort();
    OTV_PARAM param;
    OTV_GetDefaultParam(&param);
    param.mode = 1;
    param.crop = FrontEndCrop(w, h, zoom);
    if (reference >= 0) param.reference = reference;
    if (OTV_Enhancement(e, &b.list, &dst, &param, nullptr, nullptr) != MOK) std::abort();
    OTV_Uninit(&e);
    const double w1 = Now(), c1 = CpuNow();
    lupex::engine::SetZoomStageTimesForTesting(nullptr);
    if (t) *t = Timing{w1 - w0, c1 - c0, stages};
    cv::Mat y(h, w, CV_8UC1);
    for (int r = 0; r < h; ++r) std::memcpy(y.ptr(r), out.data() + size_t(r) * p, size_t(w));
    return y;
}

// The peer: the crops registered to frame 4's by phase correlation,
// multi-frame non-local means on their luma, bicubic to the output size.
cv::Mat RunPeer(const BurstFrames& b, float strength = float(kSigma)) {
    const int w = b.d[0].width, h = b.d[0].height;
    const MIntRect c = FrontEndCrop(w, h, kZoom);
    const cv::Rect crop(c.left, c.top, c.right - c.left, c.bottom - c.top);
    cv::Mat ref;
    b.y[kDenoised].convertTo(ref, CV_32F);
    std::vector<cv::Mat> crops;
    for (int k = 0; k < kFrames; ++k) {
        cv::Mat f;
        b.y[k].convertTo(f, CV_32F);
        const cv::Point2d s = cv::phaseCorrelate(ref, f);
        cv::Rect r = crop + cv::Point(int(std::lround(s.x)), int(std::lround(s.y)));
        r.x = std::clamp(r.x, 0, w - r.width);
        r.y = std::clamp(r.y, 0, h - r.height);
        crops.push_back(b.y[k](r).clone());
    }
    cv::Mat denoised, out;
    cv::fastNlMeansDenoisingMulti(crops, denoised, kDenoised, 9, strength, 7, 21);
    cv::resize(denoised, out, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    return out;
}

// PSNR of a result against the truth after moving it onto the truth by the
// sub-pixel offset phase correlation finds, away from a border of 48 pixels.
double RegisteredPsnr(const cv::Mat& result, const cv::Mat& truth) {
    cv::Mat a, t;
    result.convertTo(a, CV_32F);
    truth.convertTo(t, CV_32F);
    const cv::Point2d s = cv::phaseCorrelate(t, a);
    cv::Mat moved;
    const cv::Matx23d m(1, 0, -s.x, 0, 1, -s.y);
    cv::warpAffine(a, moved, m, a.size(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    const cv::Rect inner(48, 48, a.cols - 96, a.rows - 96);
    return cv::PSNR(moved(inner), t(inner), 255.0);
}

void Report(const char* what, std::vector<Timing> runs) {
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.wall < b.wall; });
    const Timing& best = runs.front();
    std::printf(
        "%s: wall fastest %.0f ms, median %.0f ms, slowest %.0f ms; CPU %.0f ms (%.1f cores)\n",
        what, 1e3 * best.wall, 1e3 * runs[runs.size() / 2].wall, 1e3 * runs.back().wall,
        1e3 * best.cpu, best.cpu / best.wall);
    const auto& s = best.stages;
    const double staged = s.alignment + s.superClarity + s.fusion + s.copies + s.sharpening;
    std::printf("  stages of the fastest, ms (share of the wall time):");
    const std::pair<const char*, double> stages[] = {
        {"reference+alignment", s.alignment},
        {"super clarity", s.superClarity},
        {"fusion", s.fusion},
        {"sharpening", s.sharpening},
        {"copies", s.copies},
        {"outside the tiled zoom", best.wall - staged}};
    for (const auto& [name, t] : stages)
        std::printf(" %s %.0f (%.0f%%)%s", name, 1e3 * t, 100 * t / best.wall,
                    name == stages[5].first ? "\n" : ",");
}

void BM_Burst(benchmark::State& state, int w, int h) {
    const Scene scene = MosaicNv21(2 * w, 2 * h);
    BurstFrames burst(scene, 2);
    std::vector<uint8_t> pool(0x5000000);
    cv::setNumThreads(-1);
    std::vector<Timing> ours;
    std::vector<double> peer;
    cv::Mat oursY, peerY;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            Timing t;
            oursY = RunOurs(pool, burst, &t);
            ours.push_back(t);
            if (i < 2) {
                const double t0 = Now();
                peerY = RunPeer(burst);
                peer.push_back(Now() - t0);
            }
        }
    }
    char what[96];
    std::snprintf(what, sizeof what, "ours, 10 frames %dx%d, zoom 2", w, h);
    Report(what, ours);
    {
        // The same burst with a tile's super-clarity calls made one after
        // another instead of at once.
        lupex::engine::SetSequentialTilesForTesting(true);
        std::vector<Timing> inTurn;
        for (int i = 0; i < kRuns; ++i) {
            Timing t;
            RunOurs(pool, burst, &t);
            inTurn.push_back(t);
        }
        lupex::engine::SetSequentialTilesForTesting(false);
        std::snprintf(what, sizeof what, "ours, 10 frames %dx%d, zoom 2, super clarity in turn", w,
                      h);
        Report(what, inTurn);
    }
    const double peerBest = *std::min_element(peer.begin(), peer.end());
    const double oursBest = std::min_element(ours.begin(), ours.end(), [](auto& a, auto& b) {
                                return a.wall < b.wall;
                            })->wall;
    std::printf(
        "  OpenCV fastNlMeansDenoisingMulti + INTER_CUBIC: fastest %.0f ms of %zu; ratio "
        "ours / OpenCV %.3f\n",
        1e3 * peerBest, peer.size(), oursBest / peerBest);
    state.counters["ours_ms"] = 1e3 * oursBest;
    state.counters["opencv_ms"] = 1e3 * peerBest;
    {
        // The truth: the scene under the crop, as frame 4 (the reference the
        // peer denoises) sees it; the registration takes up any offset.
        const MIntRect c = FrontEndCrop(w, h, kZoom);
        const cv::Rect r(2 * c.left - kMoves[kDenoised][0], 2 * c.top - kMoves[kDenoised][1], w, h);
        const cv::Mat truth = scene.y(r & cv::Rect(0, 0, scene.y.cols, scene.y.rows));
        if (truth.size() == oursY.size()) {
            const double po = RegisteredPsnr(oursY, truth), pp = RegisteredPsnr(peerY, truth);
            std::printf("  luma PSNR against the scene: ours %.2f dB, OpenCV %.2f dB (h = %.0f)",
                        po, pp, kSigma);
            // The peer at its best: its filter strength swept.
            double best = pp;
            for (const float strength : {2.0f, 3.0f, 6.0f}) {
                const double ps = RegisteredPsnr(RunPeer(burst, strength), truth);
                std::printf(", %.2f dB (h = %.0f)", ps, strength);
                best = std::max(best, ps);
            }
            std::printf("\n");
            state.counters["ours_psnr"] = po;
            state.counters["opencv_psnr"] = best;
        }
    }
    std::fflush(stdout);
}

// The quality sweep: 960 x 540 frames of the mosaic's centre, reduced by
// area from the zoom times that size; zoom 1.5, 2 and 3, 1, 4 and 8 frames,
// noise of sigma 2, 4 and 8; reference frame 0 (unmoved). Luma PSNR against
// the scene under the crop, beside INTER_CUBIC of the reference crop. The
// one-frame rows are the engine's one-frame road.
void BM_QualitySweep(benchmark::State& state) {
    const int w = 960, h = 540;
    std::vector<uint8_t> pool(0x5000000);
    for (auto _ : state) {
        std::printf("quality sweep, %d x %d frames, luma PSNR (dB) against the scene\n", w, h);
        std::printf("  zoom sigma  bicubic   1 frame  4 frames  8 frames\n");
        for (const float zoom : {1.5f, 2.0f, 3.0f}) {
            const int sw = int(std::lround(w * zoom)), sh = int(std::lround(h * zoom));
            const Scene scene = MosaicNv21(sw, sh);
            const MIntRect c = FrontEndCrop(w, h, zoom);
            const cv::Rect r(int(std::lround(c.left * zoom)), int(std::lround(c.top * zoom)), w, h);
            const cv::Mat truth = scene.y(r);
            for (const double sigma : {2.0, 4.0, 8.0}) {
                std::printf("  %4.1f %5.0f", zoom, sigma);
                bool first = true;
                for (const int n : {1, 4, 8}) {
                    BurstFrames b(scene, zoom, n, sigma);
                    if (first) {
                        cv::Mat cubic;
                        cv::resize(
                            b.y[0](cv::Rect(c.left, c.top, c.right - c.left, c.bottom - c.top)),
                            cubic, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
                        std::printf("  %7.2f", RegisteredPsnr(cubic, truth));
                        first = false;
                    }
                    std::printf("  %8.2f",
                                RegisteredPsnr(RunOurs(pool, b, nullptr, zoom, 0), truth));
                }
                std::printf("\n");
            }
        }
    }
    std::fflush(stdout);
}

#define LUPEX_BENCH(call) call->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

LUPEX_BENCH(BENCHMARK_CAPTURE(BM_Burst, 4000x3000, 4000, 3000));
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_Burst, 1920x1080, 1920, 1080));
LUPEX_BENCH(BENCHMARK(BM_QualitySweep));

}  // namespace

BENCHMARK_MAIN();
