// Line converters on a 1920 x 1080 image, row by row as the colour converter
// runs them, against OpenCV converting the same image in one call on one
// thread (the converters run on the caller's thread).
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "common/ratio.h"
#include "imaging/line_conv.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Deterministic bytes (xorshift), so runs see the same input.
void FillRandom(uint8_t* p, size_t n, uint64_t seed) {
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        p[i] = uint8_t(s >> 24);
    }
}

cv::Mat RandomImage(int type, uint64_t seed) {
    cv::Mat m(kH, kW, type);
    FillRandom(m.data, m.total() * m.elemSize(), seed);
    return m;
}

struct Converter {
    explicit Converter(uint32_t s, uint32_t d) {
        if (MdInitConvert(s << 16 | d, &state) != MOK) std::abort();
    }
    ~Converter() { MdUninitConvert(state); }
    void Run(const cv::Mat& src, cv::Mat& dst) const {
        for (int y = 0; y < src.rows; ++y) MdConvertLine(src.ptr(y), dst.ptr(y), src.cols, state);
    }
    MdConvertState* state = nullptr;
};

// Our rows against OpenCV's call on one thread: the median of 101 calls of
// each, alternating so that both see the same conditions.
void Pair(benchmark::State& state, const char* what, const std::function<void()>& ours,
          const std::function<void()>& peer) {
    cv::setNumThreads(1);
    lupex::bench::TimeSideBySide(state, {"OpenCV", "opencv_ms", 101, lupex::bench::Pick::kMedian},
                                 what, ours, peer);
}

// One old-id pair against the cvtColor code of the same layouts.
void CvtPair(benchmark::State& state, const char* what, uint32_t s, uint32_t d, int srcType,
             int dstType, int code) {
    const cv::Mat src = RandomImage(srcType, s << 8 | d);
    cv::Mat ours(kH, kW, dstType), peer(kH, kW, dstType);
    Converter c(s, d);
    Pair(
        state, what, [&] { c.Run(src, ours); }, [&] { cv::cvtColor(src, peer, code); });
}

void BM_Rgb24ToRgba(benchmark::State& st) {
    CvtPair(st, "R,G,B to R,G,B,A (1->36)", 1, 36, CV_8UC3, CV_8UC4, cv::COLOR_RGB2RGBA);
}
void BM_Bgr24ToRgba(benchmark::State& st) {
    CvtPair(st, "B,G,R to R,G,B,A (2->36)", 2, 36, CV_8UC3, CV_8UC4, cv::COLOR_BGR2RGBA);
}
void BM_Rgb565ToBgr24(benchmark::State& st) {
    CvtPair(st, "RGB565 to B,G,R (5->2)", 5, 2, CV_8UC2, CV_8UC3, cv::COLOR_BGR5652BGR);
}
void BM_Bgr24ToRgb565(benchmark::State& st) {
    CvtPair(st, "B,G,R to RGB565 (2->5)", 2, 5, CV_8UC3, CV_8UC2, cv::COLOR_BGR2BGR565);
}
void BM_Rgb24Swap(benchmark::State& st) {
    CvtPair(st, "R,G,B to B,G,R (1->2)", 1, 2, CV_8UC3, CV_8UC3, cv::COLOR_RGB2BGR);
}
void BM_RgbaToRgb24(benchmark::State& st) {
    CvtPair(st, "R,G,B,A to R,G,B (36->1)", 36, 1, CV_8UC4, CV_8UC3, cv::COLOR_RGBA2RGB);
}
void BM_RgbaToBgra(benchmark::State& st) {
    CvtPair(st, "R,G,B,A to B,G,R,A (36->37)", 36, 37, CV_8UC4, CV_8UC4, cv::COLOR_RGBA2BGRA);
}

// 8-bit palette expansion to B, G, R against applyColorMap with the same
// palette as a user colour map.
void BM_Palette8ToBgr24(benchmark::State& st) {
    const cv::Mat idx = RandomImage(CV_8UC1, 25);
    std::vector<uint8_t> pal(1024);
    FillRandom(pal.data(), pal.size(), 99);
    cv::Mat map(256, 1, CV_8UC3);
    for (int n = 0; n < 256; ++n)
        map.at<cv::Vec3b>(n) = {pal[4 * n], pal[4 * n + 1], pal[4 * n + 2]};
    cv::Mat ours(kH, kW, CV_8UC3), peer(kH, kW, CV_8UC3);
    Converter c(25, 2);
    MdSetPallette(c.state, pal.data(), nullptr);
    Pair(
        st, "8-bit palette to B,G,R (25->2)", [&] { c.Run(idx, ours); },
        [&] { cv::applyColorMap(idx, peer, map); });
    if (cv::norm(ours, peer, cv::NORM_INF) != 0) std::printf("  outputs differ\n");
}

}  // namespace

BENCHMARK(BM_Rgb24ToRgba)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Bgr24ToRgba)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Rgb565ToBgr24)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Bgr24ToRgb565)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Rgb24Swap)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_RgbaToRgb24)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_RgbaToBgra)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Palette8ToBgr24)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_MAIN();
