// The burst's last step and the continuous mode's resamplers against OpenCV on
// the same photograph (the 4000 x 3000 mosaic) in the same run, both sides
// called in turn, fastest of the repetitions:
// - edge-adaptive sharpening of the luma plane against an unsharp mask of
//   comparable work (9 x 9 GaussianBlur + addWeighted);
// - shifted-crop resampling of a whole output (every pixel a strip) and the
//   video bicubic scaler against cv::resize INTER_CUBIC;
// - single-plane Catmull-Rom resizing against cv::resize INTER_CUBIC.
// "1 thread" runs our stage with its worker threads refused (every stripe on
// the caller) and OpenCV with one thread; "all threads" is our caller plus
// three threads against OpenCV's default pool. Planes start on a cache line
// and 3 bytes past one.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "common/aligned.h"
#include "common/mosaic.h"
#include "common/ratio.h"
#include "engine/core/thread_split.h"
#include "engine/upscale/edge_sharpen.h"
#include "engine/upscale/osr_filters.h"

namespace {

using lupex::bench::AlignedBytes;

// The mosaic's luma cut to w x h, in a plane starting `offset` bytes past a
// cache line, pitch rounded up to 64.
struct Luma {
    int w, h, pitch;
    AlignedBytes bytes;
    Luma(int width, int height, size_t offset)
        : w(width), h(height), pitch((width + 63) & ~63), bytes(size_t(pitch) * height, offset) {
        static const cv::Mat grey = [] {
            const auto& rgb = lupex::bench::PhotoMosaicRgb();
            cv::Mat m(lupex::bench::kMosaicHeight, lupex::bench::kMosaicWidth, CV_8UC3,
                      const_cast<uint8_t*>(rgb.data())),
                g;
            cv::cvtColor(m, g, cv::COLOR_RGB2GRAY);
            return g;
        }();
        for (int y = 0; y < h; ++y) std::memcpy(bytes.data() + size_t(y) * pitch, grey.ptr(y), w);
    }
    cv::Mat Mat() { return cv::Mat(h, w, CV_8UC1, bytes.data(), size_t(pitch)); }
};

// OpenCV's thread count for the peer's side of one benchmark.
struct CvThreads {
    int before;
    explicit CvThreads(int n) : before(cv::getNumThreads()) { cv::setNumThreads(n); }
    ~CvThreads() { cv::setNumThreads(before); }
};

constexpr lupex::bench::SideBySide kHow{"OpenCV", "opencv_ms", 15, lupex::bench::Pick::kFastest};

std::string Label(const char* job, int w, int h, bool threads, size_t offset) {
    return std::string(job) + " " + std::to_string(w) + "x" + std::to_string(h) +
           (threads ? ", all threads" : ", 1 thread") + (offset ? ", misaligned" : ", aligned");
}

// Sharpening in place, repeated on its own output (the vector rows cost the
// same on any content).
void BM_SharpenEdge(benchmark::State& state, int w, int h, bool threads, size_t offset) {
    Luma in(w, h, offset);
    cv::Mat src = in.Mat(), blurred, peerOut;
    std::vector<uint8_t> buffer(size_t(lupex::upscale::EdgeSharpenBufferBytes(w, in.pitch)));
    OTV_ENGINE engine{};
    engine.magic = 988;
    CvThreads cvThreads(threads ? -1 : 1);
    const std::string what = Label("edge sharpening vs 9x9 unsharp mask", w, h, threads, offset);
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(),
        [&] {
            if (!threads) lupex::engine::FailNextCreationsForTesting(1);
            OSR_SharpenEdge_C1_S4_Thread(&engine, in.bytes.data(), w, h, in.pitch, buffer.data(), 2,
                                         0.5f);
            lupex::engine::FailNextCreationsForTesting(0);
        },
        [&] {
            cv::GaussianBlur(src, blurred, cv::Size(9, 9), 2.0);
            cv::addWeighted(src, 1.5, blurred, -0.5, 0, peerOut);
        });
}

#define LUPEX_SIDE_BY_SIDE(call) call->Unit(benchmark::kMillisecond)->Iterations(3)

LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_SharpenEdge, 12MP_threads, 4000, 3000, true, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_SharpenEdge, 12MP_threads_misaligned, 4000, 3000, true, 3));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_SharpenEdge, 12MP_one_thread, 4000, 3000, false, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_SharpenEdge, 2MP_threads, 1920, 1080, true, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_SharpenEdge, 2MP_one_thread, 1920, 1080, false, 3));

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {});
}
