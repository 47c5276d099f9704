// The burst's last step and the continuous mode's resamplers against OpenCV on
// the same photograph (the 4000 x 3000 mosaic) in the same run, both sides
// called in turn, fastest of the repetitions:
// - edge-adaptive sharpening of the luma plane against an unsharp mask of
//   comparable work (9 x 9 GaussianBlur + addWeighted);
// - shifted-crop resampling of a whole output (every pixel a strip) and the
//   video bicubic scaler against cv::resize INTER_CUBIC;
// - single-plane Catmull-Rom resizing against cv::resize INTER_CUBIC;
// - the 3 x 3 unsharp mask of continuous mode, the box blur, BGR to HSV and
//   the YUYV to BGR24 resize against their OpenCV counterparts.
// "1 thread" runs our stage with its worker threads refused (every stripe on
// the caller) and OpenCV with one thread; "all threads" is our caller plus
// three threads against OpenCV's default pool. Planes start on a cache line
// and 3 bytes past one.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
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

// An NV21 frame of the mosaic (w x h) and an output image, both with their
// own planes.
struct Nv21Image {
    OSVLOFFSCREEN d{};
    AlignedBytes y, vu;
    Nv21Image(int w, int h, size_t offset)
        : y(size_t((w + 63) & ~63) * h, offset), vu(size_t((w + 63) & ~63) * (h / 2), offset) {
        d.format = OSVL_PAF_NV21;
        d.width = w;
        d.height = h;
        d.pitch[0] = d.pitch[1] = (w + 63) & ~63;
        d.plane[0] = y.data();
        d.plane[1] = vu.data();
    }
    void FillFromMosaic() {
        Luma l(d.width, d.height, 0);
        for (int r = 0; r < d.height; ++r)
            std::memcpy(d.plane[0] + size_t(r) * d.pitch[0], l.bytes.data() + size_t(r) * l.pitch,
                        d.width);
        for (int r = 0; r < d.height / 2; ++r)
            for (int x = 0; x < d.width; ++x)
                d.plane[1][size_t(r) * d.pitch[1] + x] = uint8_t(128 + ((x * 7 + r * 3) & 31));
    }
};

// A whole output resampled from the shifted crop (a shift beyond the output
// leaves nothing to move), cubic tables for the luma and the bilinear table
// for the chroma, against OpenCV resizing the same crop: INTER_CUBIC for the
// luma, INTER_LINEAR for the interleaved chroma.
void BM_ShiftedCrop(benchmark::State& state, int ow, int oh, float scale, bool threads) {
    Nv21Image frame(4000, 3000, 0), reference(ow, oh, 0), out(ow, oh, 0);
    frame.FillFromMosaic();
    const int cw = int(ow / scale) & ~1, ch = int(oh / scale) & ~1;
    const MIntRect rect{0, 0, cw, ch};
    const MIntRect moved{4000 - cw, 3000 - ch, 4000, 3000};
    cv::Mat cy(ch, cw, CV_8UC1,
               frame.d.plane[0] + size_t(moved.top) * frame.d.pitch[0] + moved.left,
               size_t(frame.d.pitch[0]));
    cv::Mat cuv(ch / 2, cw / 2, CV_8UC2,
                frame.d.plane[1] + size_t(moved.top / 2) * frame.d.pitch[1] + moved.left,
                size_t(frame.d.pitch[1]));
    cv::Mat oy, ouv;
    CvThreads cvThreads(threads ? -1 : 1);
    const std::string what = std::string("shifted-crop resampling (whole output) vs cv::resize ") +
                             std::to_string(cw) + "x" + std::to_string(ch) + " to " +
                             std::to_string(ow) + "x" + std::to_string(oh) +
                             (threads ? ", OpenCV all threads" : ", OpenCV 1 thread");
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(),
        [&] { GetEnhanceImage(nullptr, &frame.d, &reference.d, &out.d, scale, &rect, &moved); },
        [&] {
            cv::resize(cy, oy, cv::Size(ow, oh), 0, 0, cv::INTER_CUBIC);
            cv::resize(cuv, ouv, cv::Size(ow / 2, oh / 2), 0, 0, cv::INTER_LINEAR);
        });
}

// One plane through the video bicubic scaler (a = -1 tables) or the
// Catmull-Rom resizer, against cv::resize INTER_CUBIC of the same plane.
void BM_PlaneCubic(benchmark::State& state, bool catmull, int sw, int sh, int dw, int dh,
                   bool threads, size_t offset) {
    Luma in(sw, sh, offset), out(dw, dh, offset);
    std::vector<int32_t> arrays(5 * size_t(dw + dh));
    std::vector<int16_t> buffer(sw);
    OSR_BICUBIC_TABLE t{arrays.data(),
                        arrays.data() + 4 * dh,
                        arrays.data() + 5 * dh,
                        arrays.data() + 5 * dh + 4 * dw,
                        0,
                        0,
                        0,
                        0,
                        buffer.data()};
    OSR_VideoBicubicParInit(&t, sw, sh, dw, dh);
    OSR_CUBIC_CACHE cache{};
    cv::Mat src = in.Mat(), peer;
    CvThreads cvThreads(threads ? -1 : 1);
    const std::string what = std::string(catmull ? "Catmull-Rom resize" : "video bicubic") +
                             " vs cv::resize INTER_CUBIC " + std::to_string(sw) + "x" +
                             std::to_string(sh) + " to " + std::to_string(dw) + "x" +
                             std::to_string(dh) +
                             (threads ? ", OpenCV all threads" : ", OpenCV 1 thread") +
                             (offset ? ", misaligned" : ", aligned");
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(),
        [&] {
            if (catmull)
                ImageResize_Cubic_C1(nullptr, in.bytes.data(), sw, sh, in.pitch, out.bytes.data(),
                                     dw, dh, out.pitch, &cache);
            else
                OSR_VideoBicubicUpScaler(in.bytes.data(), out.bytes.data(), sw, sh, dw, dh,
                                         in.pitch, out.pitch, &t);
        },
        [&] { cv::resize(src, peer, cv::Size(dw, dh), 0, 0, cv::INTER_CUBIC); });
    MMemFree(nullptr, cache.block);
    MMemFree(nullptr, cache.kernel);
}

LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_ShiftedCrop, x1_5_2560x1920_one_thread, 2560, 1920, 1.5f,
                                     false));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_ShiftedCrop, x1_5_2560x1920_threads, 2560, 1920, 1.5f,
                                     true));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_ShiftedCrop, x2_1920x1080_one_thread, 1920, 1080, 2.0f,
                                     false));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_PlaneCubic, video_x2_one_thread, false, 2000, 1500, 4000,
                                     3000, false, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_PlaneCubic, video_x2_threads, false, 2000, 1500, 4000, 3000,
                                     true, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_PlaneCubic, video_x1_5_misaligned, false, 1280, 960, 1920,
                                     1440, false, 3));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_PlaneCubic, catmull_x2_one_thread, true, 2000, 1500, 4000,
                                     3000, false, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_PlaneCubic, catmull_x2_threads, true, 2000, 1500, 4000,
                                     3000, true, 0));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_PlaneCubic, catmull_down_misaligned, true, 4000, 3000, 1920,
                                     1080, false, 3));

// ---- Continuous mode's unsharp mask and the toolbox filters ----

// The mosaic as packed BGR, w x h, pitch rounded up to 64.
struct Bgr {
    int w, h, pitch;
    AlignedBytes bytes;
    Bgr(int width, int height, size_t offset)
        : w(width),
          h(height),
          pitch((3 * width + 63) & ~63),
          bytes(size_t(pitch) * height, offset) {
        const auto& rgb = lupex::bench::PhotoMosaicRgb();
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rgb.data() + size_t(y) * 3 * lupex::bench::kMosaicWidth;
            uint8_t* out = bytes.data() + size_t(y) * pitch;
            for (int x = 0; x < w; ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
    }
    cv::Mat Mat() { return cv::Mat(h, w, CV_8UC3, bytes.data(), size_t(pitch)); }
};

// The 3 x 3 unsharp mask of continuous mode (two halves on two threads) on
// the luma plane, in place and repeated on its own output, against OpenCV's
// 3 x 3 binomial blur plus addWeighted (the same 5/16 of the difference) on
// two threads.
void BM_GaussianSharpen(benchmark::State& state, int w, int h) {
    Luma in(w, h, 0);
    OSVLOFFSCREEN image{};
    image.format = OSVL_PAF_NV21;
    image.width = w;
    image.height = h;
    image.plane[0] = in.bytes.data();
    image.pitch[0] = in.pitch;
    OTV_ENGINE engine{};
    engine.magic = 988;
    cv::Mat src = in.Mat(), blurred, peerOut;
    CvThreads cvThreads(2);
    const std::string what = "3x3 unsharp mask " + std::to_string(w) + "x" + std::to_string(h) +
                             " vs GaussianBlur 3x3 + addWeighted, 2 threads each";
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(), [&] { Image_Gaussian_Sharpen(nullptr, &engine, &image); },
        [&] {
            cv::GaussianBlur(src, blurred, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
            cv::addWeighted(src, 21.0 / 16.0, blurred, -5.0 / 16.0, 0, peerOut);
        });
}

// Box blur of radius r (a (2r + 1)-square window) out of place, one or three
// channels, against cv::boxFilter (normalised) on one thread.
void BM_BoxBlur(benchmark::State& state, int w, int h, int radius, bool bgr) {
    Luma grey(w, h, 0), greyOut(w, h, 0);
    Bgr colour(bgr ? w : 1, bgr ? h : 1, 0), colourOut(bgr ? w : 1, bgr ? h : 1, 0);
    uint8_t* src = bgr ? colour.bytes.data() : grey.bytes.data();
    uint8_t* dst = bgr ? colourOut.bytes.data() : greyOut.bytes.data();
    const int pitch = bgr ? colour.pitch : grey.pitch;
    cv::Mat in = bgr ? colour.Mat() : grey.Mat(), peerOut;
    CvThreads cvThreads(1);
    const std::string what = "box blur " + std::to_string(2 * radius + 1) + "x" +
                             std::to_string(2 * radius + 1) + " " + std::to_string(w) + "x" +
                             std::to_string(h) + (bgr ? " BGR" : " grey") +
                             " vs cv::boxFilter, 1 thread";
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(),
        [&] {
            otvImageBoxBlur(nullptr, src, w, h, pitch, bgr ? 0x201 : 0x601, dst, radius, radius,
                            radius, radius);
        },
        [&] {
            cv::boxFilter(in, peerOut, -1, cv::Size(2 * radius + 1, 2 * radius + 1),
                          cv::Point(-1, -1), true, cv::BORDER_CONSTANT);
        });
}

// BGR to HSV of the mosaic against cvtColor COLOR_BGR2HSV (the same Q12
// tables), one thread.
void BM_Hsv(benchmark::State& state, int w, int h) {
    Bgr in(w, h, 0), out(w, h, 0);
    cv::Mat src = in.Mat(), peerOut;
    CvThreads cvThreads(1);
    const std::string what =
        "BGR to HSV " + std::to_string(w) + "x" + std::to_string(h) + " vs cvtColor, 1 thread";
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(),
        [&] { otvBGR2HSV(nullptr, in.bytes.data(), w, h, in.pitch, out.bytes.data()); },
        [&] { cv::cvtColor(src, peerOut, cv::COLOR_BGR2HSV); });
}

// A YUYV frame of the mosaic (luma of the photograph, chroma of its colours)
// to BGR24 at another size, against cvtColor COLOR_YUV2BGR_YUYV followed by
// an INTER_LINEAR resize (or the conversion alone at the same size), one
// thread.
void BM_YuyvToBgr(benchmark::State& state, int sw, int sh, int dw, int dh) {
    Luma l(sw, sh, 0);
    Bgr colour(sw, sh, 0), out(dw, dh, 0);
    const int pitch = (2 * sw + 63) & ~63;
    AlignedBytes yuyv(size_t(pitch) * sh, 0);
    for (int y = 0; y < sh; ++y) {
        uint8_t* row = yuyv.data() + size_t(y) * pitch;
        const uint8_t* c = colour.bytes.data() + size_t(y) * colour.pitch;
        for (int x = 0; x < sw; x += 2) {
            row[2 * x] = l.bytes.data()[size_t(y) * l.pitch + x];
            row[2 * x + 2] = l.bytes.data()[size_t(y) * l.pitch + x + 1];
            const int b = c[3 * x], r = c[3 * x + 2], yy = row[2 * x];
            row[2 * x + 1] = uint8_t(std::clamp(128 + (b - yy) * 9 / 16, 0, 255));
            row[2 * x + 3] = uint8_t(std::clamp(128 + (r - yy) * 11 / 16, 0, 255));
        }
    }
    OSVLOFFSCREEN src{};
    src.format = OSVL_PAF_YUYV;
    src.width = sw;
    src.height = sh;
    src.plane[0] = yuyv.data();
    src.pitch[0] = pitch;
    cv::Mat in(sh, sw, CV_8UC2, yuyv.data(), size_t(pitch)), converted, peerOut;
    CvThreads cvThreads(1);
    const bool same = sw == dw && sh == dh;
    const std::string what = "YUYV " + std::to_string(sw) + "x" + std::to_string(sh) +
                             " to BGR24 " + std::to_string(dw) + "x" + std::to_string(dh) +
                             " vs cvtColor" + (same ? "" : " + resize INTER_LINEAR") + ", 1 thread";
    lupex::bench::TimeSideBySide(
        state, kHow, what.c_str(),
        [&] { otvImageResize_BL_HSV(nullptr, &src, out.bytes.data(), dw, dh, out.pitch); },
        [&] {
            cv::cvtColor(in, converted, cv::COLOR_YUV2BGR_YUYV);
            if (!same) cv::resize(converted, peerOut, cv::Size(dw, dh), 0, 0, cv::INTER_LINEAR);
        });
}

LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_GaussianSharpen, 12MP, 4000, 3000));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_GaussianSharpen, 2MP, 1920, 1080));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_BoxBlur, grey_5x5_12MP, 4000, 3000, 2, false));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_BoxBlur, grey_31x31_12MP, 4000, 3000, 15, false));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_BoxBlur, bgr_5x5_2MP, 1920, 1080, 2, true));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_Hsv, 12MP, 4000, 3000));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_YuyvToBgr, same_1920x1080, 1920, 1080, 1920, 1080));
LUPEX_SIDE_BY_SIDE(BENCHMARK_CAPTURE(BM_YuyvToBgr, down_1920x1080_to_1280x720, 1920, 1080, 1280,
                                     720));

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {});
}
