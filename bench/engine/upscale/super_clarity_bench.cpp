// Super clarity of an NV21 tile against OpenCV's bicubic resize of the same
// planes, in one run; prints megapixels of output per second, the ratio, and
// the PSNR of both on held-out photographs (python3-skimage's data images).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ratio.h"
#include "engine/upscale/osc.h"

namespace {

const char* const kDataDir = "/usr/lib/python3/dist-packages/skimage/data/";

// A 1000 x 750 NV21 tile: a 2 x 2 mosaic of 500 x 375 crops of four photographs.
struct Tile {
    // Both sizes must be even for 4:2:0 chroma. The four 500 x 375 cells fill them exactly, and
    // benchmarks take the source size from here.
    int w = 1000, h = 750;
    std::vector<uint8_t> y, vu;
    Tile() {
        cv::Mat mosaic(h, w, CV_8UC3, cv::Scalar(128, 128, 128));
        const char* names[4] = {"astronaut.png", "coffee.png", "motorcycle_left.png",
                                "hubble_deep_field.jpg"};
        for (int i = 0; i < 4; ++i) {
            cv::Mat img = cv::imread(std::string(kDataDir) + names[i], cv::IMREAD_COLOR);
            // An unreadable photograph leaves its cell at the mid-grey fill, so the tile keeps its
            // size but holds less detail.
            if (img.empty()) continue;
            const cv::Rect r(0, 0, std::min(500, img.cols), std::min(375, img.rows));
            // Cell i sits at column i % 2, row i / 2, so i = 3 lands at (500, 375). The target
            // rectangle takes the clipped size r because copyTo writes through to the mosaic only
            // when size and type match; otherwise it would allocate a separate image.
            img(r).copyTo(mosaic(cv::Rect((i % 2) * 500, (i / 2) * 375, r.width, r.height)));
        }
        cv::Mat i420;
        cv::cvtColor(mosaic, i420, cv::COLOR_BGR2YUV_I420);
        y.assign(i420.data, i420.data + w * h);
        // I420 stores the planes back to back: 750000 luma bytes, then 187500 of U, then 187500 of
        // V. NV21 wants one interleaved plane with V first, hence the swap in the loop below.
        const uint8_t* u = i420.data + w * h;
        const uint8_t* v = u + (w / 2) * (h / 2);
        vu.resize(size_t(w) * h / 2);
        for (int i = 0; i < (w / 2) * (h / 2); ++i) {
            vu[2 * i] = v[i];
            vu[2 * i + 1] = u[i];
        }
    }
};

const Tile& TheTile() {
    // Built on the first call and then shared, so decoding the photographs is not repeated per
    // benchmark.
    static const Tile t;
    return t;
}

// A tightly packed NV21 image (pitch equals width) whose descriptor points into its own vectors.
// Copying the struct, or reallocating a vector, would leave d.plane pointing at the wrong memory.
struct Nv21 {
    OSVLOFFSCREEN d{};
    std::vector<uint8_t> y, vu;
    Nv21(int w, int h) : y(size_t(w) * h), vu(size_t(w) * (h / 2)) {
        d.format = OSVL_PAF_NV21;
        d.width = w;
        d.height = h;
        d.plane[0] = y.data();
        d.plane[1] = vu.data();
        d.pitch[0] = d.pitch[1] = w;
    }
};

void BM_SuperClarity(benchmark::State& state, int dw, int dh) {
    const Tile& t = TheTile();
    Nv21 src(t.w, t.h), dst(dw, dh);
    src.y = t.y;
    src.vu = t.vu;
    // Assigning a vector may replace its storage, so the plane pointers are taken again after the
    // copies.
    src.d.plane[0] = src.y.data();
    src.d.plane[1] = src.vu.data();
    OSC_HANDLE* h = nullptr;
    // Set-up and release stay outside the timed loop; only OSC_SuperClarity is measured.
    if (OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, t.w, t.h, dw, dh) != MOK) {
        state.SkipWithError("OSC_InitSuperClarity failed");
        return;
    }
    OSC_PARAM p{};
    OSC_GetDefaultParam(2, &p);
    for (auto _ : state) {
        OSC_SuperClarity(h, &src.d, &dst.d, &p);
        benchmark::ClobberMemory();
    }
    OSC_UninitSuperClarity(nullptr, &h);
    // The counter is multiplied by the iterations and divided by the elapsed time. A 2000 x 1500
    // output is 3 megapixels, so 10 ms per iteration reads as 300 MPix/s. Chroma samples are not
    // counted extra.
    state.counters["MPix/s"] =
        benchmark::Counter(double(dw) * dh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OpenCvCubic(benchmark::State& state, int dw, int dh, int threads) {
    const Tile& t = TheTile();
    cv::Mat y(t.h, t.w, CV_8UC1, const_cast<uint8_t*>(t.y.data()));
    // Two channels at half width make OpenCV interpolate V with V and U with U.
    cv::Mat vu(t.h / 2, t.w / 2, CV_8UC2, const_cast<uint8_t*>(t.vu.data()));
    // Allocated at the final size so that cv::resize reuses these buffers instead of allocating
    // inside the timing.
    cv::Mat oy(dh, dw, CV_8UC1), ovu(dh / 2, dw / 2, CV_8UC2);
    // The thread count is global to OpenCV, so it is put back after the loop; a negative count
    // selects the default pool.
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    for (auto _ : state) {
        cv::resize(y, oy, oy.size(), 0, 0, cv::INTER_CUBIC);
        cv::resize(vu, ovu, ovu.size(), 0, 0, cv::INTER_CUBIC);
        benchmark::ClobberMemory();
    }
    cv::setNumThreads(before);
    state.counters["MPix/s"] =
        benchmark::Counter(double(dw) * dh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// Repetitions report the median and, on a shared machine, the fastest run.
double Fastest(const std::vector<double>& v) {
    // For times the smallest value is the fastest run. The dereference needs a non-empty v, which
    // the repetitions provide.
    return *std::min_element(v.begin(), v.end());
}
// Wall-clock time is used because CPU time of the calling thread would miss work done on other
// threads. The name "min" is also the key main uses to look up this statistic.
#define LUPEX_BENCH(call)               \
    call->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(7)                \
        ->ReportAggregatesOnly(true)    \
        ->ComputeStatistics("min", Fastest)

// main rebuilds these case names from strings, so a renamed case must be changed there too.
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_SuperClarity, x2_2000x1500, 2000, 1500));
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_OpenCvCubic, x2_2000x1500_2threads, 2000, 1500, 2));
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_OpenCvCubic, x2_2000x1500_allthreads, 2000, 1500, -1));
// 1875 rows would be odd; NV21 needs an even height.
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_SuperClarity, x2_5_2500x1876, 2500, 1876));
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_OpenCvCubic, x2_5_2500x1876_2threads, 2500, 1876, 2));
LUPEX_BENCH(BENCHMARK_CAPTURE(BM_OpenCvCubic, x2_5_2500x1876_allthreads, 2500, 1876, -1));

// Luma PSNR over the held-out photographs: the engine's input made by
// sampling every n-th pixel, or the engine's own bilinear reduction for 2.5.
void PrintPsnr() {
    const char* photos[] = {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg",
                            "motorcycle_left.png"};
    for (int tenths : {20, 25, 30}) {
        double ours = 0, cubic = 0;
        int count = 0;
        for (const char* name : photos) {
            cv::Mat bgr = cv::imread(std::string(kDataDir) + name, cv::IMREAD_COLOR), luma;
            if (bgr.empty()) continue;
            cv::cvtColor(bgr, luma, cv::COLOR_BGR2GRAY);
            // Source size a multiple of 4 so that every size stays even.
            const int sw = int(luma.cols * 10 / tenths) & ~3,
                      sh = int(luma.rows * 10 / tenths) & ~3;
            // With 512 columns and tenths = 30, 5120 / 30 gives 170, masked to 168, and the target
            // is 504 wide: an exact multiple that never exceeds the photograph.
            const int dw = sw * tenths / 10, dh = sh * tenths / 10;
            cv::Mat target = luma(cv::Rect(0, 0, dw, dh)).clone();
            Nv21 big(dw, dh), small(sw, sh), out(dw, dh);
            for (int yy = 0; yy < dh; ++yy)
                std::memcpy(&big.y[size_t(yy) * dw], target.ptr(yy), size_t(dw));
            OSC_PARAM p{};
            OSC_GetDefaultParam(2, &p);
            // Only luma is filled and scored, so chroma work is switched off.
            p.processChroma = 0;
            OSC_HANDLE* h = nullptr;
            OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, dw, dh, sw, sh);
            OSC_SuperClarity(h, &big.d, &small.d, &p);
            OSC_UninitSuperClarity(nullptr, &h);
            // A handle is set up for one pair of sizes, so enlarging needs a new one with the
            // sizes swapped.
            OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, sw, sh, dw, dh);
            OSC_SuperClarity(h, &small.d, &out.d, &p);
            OSC_UninitSuperClarity(nullptr, &h);
            cv::Mat src(sh, sw, CV_8UC1, small.y.data()), res(dh, dw, CV_8UC1, out.y.data()), cv3;
            const double s = 10.0 / tenths;
            // With the inverse map, output x reads source s * x: at 2x, pixel 10 reads exactly 5,
            // whereas cv::resize aligns pixel centres and would read 4.75. That half-pixel shift
            // would lower OpenCV's score for reasons unrelated to its filter.
            cv::warpAffine(src, cv3, cv::Matx23d(s, 0, 0, 0, s, 0), target.size(),
                           cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
            // A 10-pixel margin on each side keeps border handling out of both scores.
            const cv::Rect inner(10, 10, dw - 20, dh - 20);
            ours += cv::PSNR(res(inner), target(inner));
            cubic += cv::PSNR(cv3(inner), target(inner));
            ++count;
        }
        std::printf(
            "PSNR x%.1f over %d held-out photos: super clarity %.2f dB, OpenCV INTER_CUBIC (same "
            "grid) %.2f dB\n",
            tenths / 10.0, count, ours / count, cubic / count);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Our time over the peer's (below 1 is faster), on the median and on the
    // fastest of the repetitions.
    std::vector<lupex::bench::RatioPair> pairs;
    for (const char* size : {"x2_2000x1500", "x2_5_2500x1876"})
        for (const char* threads : {"2threads", "allthreads"})
            for (auto [statistic, word] :
                 {std::pair{"median", "median"}, std::pair{"min", "fastest"}}) {
                const std::string ours = std::string("BM_SuperClarity/") + size;
                const std::string peer = std::string("BM_OpenCvCubic/") + size + "_" + threads;
                // "median" is an aggregate the benchmark library computes itself; "min" comes from
                // LUPEX_BENCH. Two sizes, two thread settings and two statistics give eight
                // ratios.
                pairs.push_back(
                    {std::string("(") + word + ") " + ours + " / " + peer, ours, peer, statistic});
            }
    return lupex::bench::RunWithRatios(argc, argv, pairs,
                                       [](const lupex::bench::RatioReporter&) { PrintPsnr(); });
}
