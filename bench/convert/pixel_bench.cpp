// The 24-bit RGB, to-YUYV and level-map kernels through MPProcess on split
// handles, full range, against their peers on the same input in the same run,
// at 4000 x 3000 with planes on 64-byte lines and one byte off them: libyuv's
// J420ToRGB24, NV21ToRGB24Matrix (JPEG constants), RGB24ToJ420 and
// I420ToYUY2 (after I420Rotate for quarter turns); OpenCV's resize (INTER_LINEAR, one thread) for
// bilinear RGB24, and OpenCV's LUT on each plane followed by libyuv's I420ToNV21 for the
// full-to-video range conversion into NV21. The 32- and 16-bit RGB jobs
// against libyuv's J420ToARGB, NV21ToARGBMatrix, J420ToRGB565,
// NV12ToRGB565Matrix, YUY2ToARGB, ARGBToYUY2, I420Scale + J420ToARGB and
// ARGBScale (bilinear), and OpenCV's cvtColor BGR2BGR565 (one thread); grey
// and I420 resizes against libyuv's ScalePlane and I420Scale.
#include "convert/bench_util.h"

#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <memory>

namespace {

using namespace lupex::bench;

// Both sides are even, so 4:2:0 chroma is exactly 2000 x 1500 and the rounding up in the plane
// builders changes nothing at this size.
constexpr int kW = 4000, kH = 3000;
// The two Video codes equal their full-range namesakes with 0x1000 cleared: 0x70001002 becomes
// 0x70000002. Each job must pair codes whose range agrees with what its peer computes, or the two
// sides would time different work.
constexpr uint32_t kI420 = 0x50001811u, kNV21 = 0x70001002u, kNV21Video = 0x70000002u,
                   kRGB24 = 0x16000777u, kYUYV = 0x50001010u, kYUYVVideo = 0x50000010u,
                   kRGB32 = 0x17000777u, kRGB565 = 0x15000454u, kNV12 = 0x70001003u,
                   kGrey = 0x64001000u;

// A plane of rows of `rowBytes` (pitch rounded up to 64) starting on a 64-byte
// line, or one byte after it.
struct Plane {
    // Memory from aligned_alloc must go back through free, not delete, hence the deleter. The
    // unique_ptr also makes Plane, and so Image, move-only.
    std::unique_ptr<uint8_t, decltype(&std::free)> mem{nullptr, &std::free};
    // First pixel, which is mem.get() or one byte past it; only mem may be freed.
    uint8_t* p = nullptr;
    int32_t pitch = 0;
    // Needed because Image holds three planes and the packed and semi-planar builders leave some
    // of them empty.
    Plane() = default;
    Plane(int rowBytes, int rows, bool misaligned) {
        // The pitch stays a multiple of 64 in both cases, so each row has the same alignment as
        // the first. A 12000-byte RGB24 row gets a pitch of 12032, or 12096 when misaligned.
        pitch = (rowBytes + 63) / 64 * 64 + (misaligned ? 64 : 0);
        // The size is a multiple of 64, as aligned_alloc expects, and the 128 spare bytes take up
        // the one-byte shift at the end of the last row. The size_t cast keeps the product out of
        // int arithmetic.
        mem.reset(static_cast<uint8_t*>(std::aligned_alloc(64, size_t(pitch) * rows + 128)));
        p = mem.get() + (misaligned ? 1 : 0);
        // The seed depends on the row size alone, so contents repeat from run to run and planes of
        // equal shape hold equal bytes. The top byte of the state is used because the low bits of
        // such a generator repeat after short periods.
        uint32_t v = 12345u + uint32_t(rowBytes);
        // Padding is filled too, and output planes as well as inputs, so their pages have already
        // been written once before any timing begins.
        for (size_t i = 0; i < size_t(pitch) * rows; ++i)
            p[i] = uint8_t((v = v * 1103515245u + 12345u) >> 24);
    }
};

// plane owns the memory, while p and pitch are the views handed to MPProcess and the peers,
// indexed Y, U, V. Several views may point into one plane. Moving an Image keeps the views valid
// because the heap blocks stay where they are.
struct Image {
    Plane plane[3];
    uint8_t* p[3] = {nullptr, nullptr, nullptr};
    int32_t pitch[3] = {0, 0, 0};
};

// Chroma sizes round up, so an odd width of 5 gets 3 chroma samples. Each plane has its own
// allocation, and the misalignment applies to all three.
Image Planar420(int w, int h, bool mis) {
    Image i;
    i.plane[0] = Plane(w, h, mis);
    i.plane[1] = Plane((w + 1) / 2, (h + 1) / 2, mis);
    i.plane[2] = Plane((w + 1) / 2, (h + 1) / 2, mis);
    for (int k = 0; k < 3; ++k) {
        i.p[k] = i.plane[k].p;
        i.pitch[k] = i.plane[k].pitch;
    }
    return i;
}
// NV21: plane 2 (V) starts the chroma plane, plane 1 (U) one byte after it.
Image SemiPlanar(int w, int h, bool mis) {
    Image i;
    i.plane[0] = Plane(w, h, mis);
    // The row holds whole V, U pairs: a width of 5 needs 6 bytes, not 5.
    i.plane[1] = Plane(2 * ((w + 1) / 2), (h + 1) / 2, mis);
    i.p[0] = i.plane[0].p;
    i.p[2] = i.plane[1].p;
    i.p[1] = i.plane[1].p + 1;
    i.pitch[0] = i.plane[0].pitch;
    // Both chroma views step through the same interleaved rows, so they share one pitch.
    i.pitch[1] = i.pitch[2] = i.plane[1].pitch;
    return i;
}
// The caller gives the row size in bytes: 3 per pixel for RGB24, 2 for YUYV and RGB565, 4 for
// ARGB, 1 for grey. All three views alias the single plane, so code that reads any index finds
// valid memory.
Image Packed(int rowBytes, int h, bool mis) {
    Image i;
    i.plane[0] = Plane(rowBytes, h, mis);
    i.p[0] = i.p[1] = i.p[2] = i.plane[0].p;
    i.pitch[0] = i.pitch[1] = i.pitch[2] = i.plane[0].pitch;
    return i;
}

const char* Where(bool mis) {
    return mis ? "misaligned" : "64-byte aligned";
}

// Takes over the handle: callers pass Create's result straight in and it is destroyed here.
// Creation happens before the timed lambda exists, so its cost stays out of the measurement. The
// peer writes to an image of its own, so neither side overwrites the other's output. Both lambdas
// hold references to the caller's locals and must not be kept beyond this call.
void Run(benchmark::State& state, const char* what, const SideBySide& how, MPP_HANDLE h, Image& dst,
         Image& src, const std::function<void()>& peer) {
    TimeSideBySide(
        state, how, what, [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); }, peer);
    MPPDestroy(h);
}

// The peer's label, the name of its time counter, the number of repetitions and which of them
// counts. Jobs whose peer takes two steps pass their own label instead, so the report names the
// combination.
constexpr SideBySide kLibyuv = {"libyuv", "libyuv_ms", 11, Pick::kFastest};
constexpr SideBySide kOpenCv = {"OpenCV", "opencv_ms", 11, Pick::kFastest};

void BM_I420ToRGB24(benchmark::State& state) {
    // The registered argument: 0 for aligned planes, 1 for shifted ones. It applies to source,
    // output and reference alike, so both sides face the same alignment.
    const bool mis = state.range(0);
    Image src = Planar420(kW, kH, mis), dst = Packed(3 * kW, kH, mis),
          ref = Packed(3 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "I420 to RGB24 %dx%d %s", kW, kH, Where(mis));
    // The sizes are equal, so nothing is resampled and the interpolation mode has no scaling to
    // do; the same holds for the other plain conversions.
    Run(state, what, kLibyuv, Create(kRGB24, kW, kH, kI420, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            // The J420 variants use full-range JPEG coefficients; I420ToRGB24 would expect
            // video-range input and so do different arithmetic.
            libyuv::J420ToRGB24(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                                src.pitch[2], ref.p[0], ref.pitch[0], kW, kH);
        });
}

void BM_NV21ToRGB24(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = SemiPlanar(kW, kH, mis), dst = Packed(3 * kW, kH, mis),
          ref = Packed(3 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "NV21 to RGB24 %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kRGB24, kW, kH, kNV21, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            // p[2] is the start of the V, U pairs. Passing p[1] would begin one byte late and swap
            // the two chroma channels. The Matrix form is used because it lets the full-range
            // constants be chosen.
            libyuv::NV21ToRGB24Matrix(src.p[0], src.pitch[0], src.p[2], src.pitch[2], ref.p[0],
                                      ref.pitch[0], &libyuv::kYuvJPEGConstants, kW, kH);
        });
}

void BM_RGB24ToI420(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = Packed(3 * kW, kH, mis), dst = Planar420(kW, kH, mis), ref = Planar420(kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "RGB24 to I420 %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kI420, kW, kH, kRGB24, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            // The reverse direction has to reduce chroma as well as convert: each U and V sample
            // stands for a 2 x 2 block of pixels.
            libyuv::RGB24ToJ420(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], ref.p[1],
                                ref.pitch[1], ref.p[2], ref.pitch[2], kW, kH);
        });
}

void BM_I420ToYUYV(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = Planar420(kW, kH, mis), dst = Packed(2 * kW, kH, mis),
          ref = Packed(2 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "I420 to YUYV %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kYUYV, kW, kH, kI420, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            // This is pure interleaving without colour arithmetic, each chroma row serving two
            // luma rows, so it fits the full-range codes on our side as they are.
            libyuv::I420ToYUY2(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                               src.pitch[2], ref.p[0], ref.pitch[0], kW, kH);
        });
}

// Quarter turns (orientation 3 clockwise, 5 counter-clockwise) against libyuv's
// I420Rotate into a turned I420 frame followed by I420ToYUY2.
void BM_I420ToYUYVTurned(benchmark::State& state) {
    const bool mis = state.range(0);
    const uint32_t orientation = uint32_t(state.range(1));
    // A quarter turn swaps the sides: output rows hold 3000 pixels, 6000 bytes, and there are 4000
    // of them. tmp has the turned shape too, as the peer needs a complete I420 frame between its
    // two steps.
    Image src = Planar420(kW, kH, mis), dst = Packed(2 * kH, kW, mis),
          ref = Packed(2 * kH, kW, mis), tmp = Planar420(kH, kW, mis);
    char what[112];
    std::snprintf(what, sizeof what, "I420 to YUYV turned %s %dx%d %s",
                  orientation == 3 ? "90" : "270", kW, kH, Where(mis));
    // Any orientation other than 3 is taken as 270 degrees, so a new value registered below would
    // need its own case here and in the label.
    const libyuv::RotationMode mode = orientation == 3 ? libyuv::kRotate90 : libyuv::kRotate270;
    Run(state, what, {"libyuv rotate + pack", "libyuv_ms", 11, Pick::kFastest},
        Create(kYUYV, kH, kW, kI420, kW, kH, MPP_INTERP_NEAREST, orientation), dst, src, [&] {
            // The rotation is given the source size, 4000 x 3000; the packing after it is given
            // the turned one.
            libyuv::I420Rotate(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                               src.pitch[2], tmp.p[0], tmp.pitch[0], tmp.p[1], tmp.pitch[1],
                               tmp.p[2], tmp.pitch[2], kW, kH, mode);
            libyuv::I420ToYUY2(tmp.p[0], tmp.pitch[0], tmp.p[1], tmp.pitch[1], tmp.p[2],
                               tmp.pitch[2], ref.p[0], ref.pitch[0], kH, kW);
        });
}

// Shared body of the two RGB24 reductions; the source is always the full frame.
void Bilinear(benchmark::State& state, int dw, int dh) {
    const bool mis = state.range(0);
    // OpenCV would otherwise spread the resize over several threads. The setting is process-wide
    // and stays in force after this benchmark.
    cv::setNumThreads(1);
    Image src = Packed(3 * kW, kH, mis), dst = Packed(3 * dw, dh, mis),
          ref = Packed(3 * dw, dh, mis);
    // These headers wrap the existing planes with their pitch and neither copy nor own them, so
    // OpenCV sees the same misaligned rows and the Images must outlive the headers.
    const cv::Mat in(kH, kW, CV_8UC3, src.p[0], size_t(src.pitch[0]));
    // Size and type already match the result, so resize writes into ref's memory rather than
    // allocating a new matrix inside the timed call.
    cv::Mat out(dh, dw, CV_8UC3, ref.p[0], size_t(ref.pitch[0]));
    char what[96];
    std::snprintf(what, sizeof what, "RGB24 bilinear %dx%d to %dx%d %s", kW, kH, dw, dh,
                  Where(mis));
    Run(state, what, kOpenCv, Create(kRGB24, dw, dh, kRGB24, kW, kH, MPP_INTERP_BILINEAR), dst, src,
        [&] { cv::resize(in, out, out.size(), 0, 0, cv::INTER_LINEAR); });
}
// An exact 2:1 reduction: with pixel centres aligned, each output sample falls midway between two
// source pixels on either axis, so the weights are equal.
void BM_RGB24BilinearHalf(benchmark::State& state) {
    Bilinear(state, 2000, 1500);
}
// The ratios are about 2.08 across and 2.78 down, so the weights vary from pixel to pixel, unlike
// in the half-size case.
void BM_RGB24Bilinear1080(benchmark::State& state) {
    Bilinear(state, 1920, 1080);
}

// Full range in, video range out: the level maps of luma and chroma.
void BM_I420ToNV21Levels(benchmark::State& state) {
    const bool mis = state.range(0);
    cv::setNumThreads(1);
    Image src = Planar420(kW, kH, mis), dst = SemiPlanar(kW, kH, mis),
          ref = SemiPlanar(kW, kH, mis);
    Image tmp = Planar420(kW, kH, mis);
    cv::Mat luma(1, 256, CV_8U), chroma(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        // Adding 127 before dividing by 255 rounds to nearest. Luma 0 maps to 16, 128 to 126 and
        // 255 to 235.
        luma.at<uint8_t>(i) = uint8_t(16 + (i * 219 + 127) / 255);
        // Chroma spans 224 steps instead of 219: 255 maps to 240, and the neutral value 128 stays
        // 128, so grey remains grey.
        chroma.at<uint8_t>(i) = uint8_t(16 + (i * 224 + 127) / 255);
    }
    const int cw = (kW + 1) / 2, ch = (kH + 1) / 2;
    const cv::Mat y(kH, kW, CV_8U, src.p[0], size_t(src.pitch[0])),
        u(ch, cw, CV_8U, src.p[1], size_t(src.pitch[1])),
        v(ch, cw, CV_8U, src.p[2], size_t(src.pitch[2]));
    // Headers over tmp in the size and type LUT produces, so the mapped planes land where the
    // interleaving step reads them.
    cv::Mat ty(kH, kW, CV_8U, tmp.p[0], size_t(tmp.pitch[0])),
        tu(ch, cw, CV_8U, tmp.p[1], size_t(tmp.pitch[1])),
        tv(ch, cw, CV_8U, tmp.p[2], size_t(tmp.pitch[2]));
    char what[96];
    std::snprintf(what, sizeof what, "I420 to NV21 full to video range %dx%d %s", kW, kH,
                  Where(mis));
    Run(state, what, {"OpenCV LUT + libyuv", "peer_ms", 11, Pick::kFastest},
        Create(kNV21Video, kW, kH, kI420, kW, kH, MPP_INTERP_NEAREST), dst, src, [&] {
            // The peer makes two passes over the picture: three table look-ups into tmp, then the
            // interleaving into V, U order, for which ref.p[2] is the start of the chroma plane.
            cv::LUT(y, luma, ty);
            cv::LUT(u, chroma, tu);
            cv::LUT(v, chroma, tv);
            libyuv::I420ToNV21(tmp.p[0], tmp.pitch[0], tmp.p[1], tmp.pitch[1], tmp.p[2],
                               tmp.pitch[2], ref.p[0], ref.pitch[0], ref.p[2], ref.pitch[2], kW,
                               kH);
        });
}

// NV12: plane 1 (U) starts the chroma plane, plane 2 (V) one byte after it.
Image SemiPlanarUFirst(int w, int h, bool mis) {
    Image i = SemiPlanar(w, h, mis);
    // Only the views trade places; the pitches are equal and the memory is the same, so nothing
    // else needs to change.
    std::swap(i.p[1], i.p[2]);
    return i;
}

void BM_I420ToARGB(benchmark::State& state) {
    const bool mis = state.range(0);
    // A 16000-byte ARGB row is exactly 250 lines of 64 bytes, so the aligned case has no padding
    // between rows; the shifted case has 64 bytes of it.
    Image src = Planar420(kW, kH, mis), dst = Packed(4 * kW, kH, mis),
          ref = Packed(4 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "I420 to ARGB %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kRGB32, kW, kH, kI420, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            libyuv::J420ToARGB(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                               src.pitch[2], ref.p[0], ref.pitch[0], kW, kH);
        });
}

void BM_NV21ToARGB(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = SemiPlanar(kW, kH, mis), dst = Packed(4 * kW, kH, mis),
          ref = Packed(4 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "NV21 to ARGB %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kRGB32, kW, kH, kNV21, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            libyuv::NV21ToARGBMatrix(src.p[0], src.pitch[0], src.p[2], src.pitch[2], ref.p[0],
                                     ref.pitch[0], &libyuv::kYuvJPEGConstants, kW, kH);
        });
}

void BM_I420ToRGB565(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = Planar420(kW, kH, mis), dst = Packed(2 * kW, kH, mis),
          ref = Packed(2 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "I420 to RGB565 %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kRGB565, kW, kH, kI420, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            libyuv::J420ToRGB565(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                                 src.pitch[2], ref.p[0], ref.pitch[0], kW, kH);
        });
}

void BM_NV12ToRGB565(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = SemiPlanarUFirst(kW, kH, mis), dst = Packed(2 * kW, kH, mis),
          ref = Packed(2 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "NV12 to RGB565 %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kRGB565, kW, kH, kNV12, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] {
            // Here p[1] starts the interleaved plane, the opposite of the NV21 jobs, because the
            // NV12 builder swapped the views.
            libyuv::NV12ToRGB565Matrix(src.p[0], src.pitch[0], src.p[1], src.pitch[1], ref.p[0],
                                       ref.pitch[0], &libyuv::kYuvJPEGConstants, kW, kH);
        });
}

void BM_RGB24ToRGB565(benchmark::State& state) {
    const bool mis = state.range(0);
    cv::setNumThreads(1);
    Image src = Packed(3 * kW, kH, mis), dst = Packed(2 * kW, kH, mis),
          ref = Packed(2 * kW, kH, mis);
    const cv::Mat in(kH, kW, CV_8UC3, src.p[0], size_t(src.pitch[0]));
    // OpenCV stores 16-bit RGB as two 8-bit channels. With another type here cvtColor would
    // allocate its own output and leave ref unused.
    cv::Mat out(kH, kW, CV_8UC2, ref.p[0], size_t(ref.pitch[0]));
    char what[96];
    std::snprintf(what, sizeof what, "RGB24 to RGB565 %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kOpenCv, Create(kRGB565, kW, kH, kRGB24, kW, kH, MPP_INTERP_NEAREST), dst, src,
        [&] { cv::cvtColor(in, out, cv::COLOR_BGR2BGR565); });
}

void BM_YUYVToARGB(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = Packed(2 * kW, kH, mis), dst = Packed(4 * kW, kH, mis),
          ref = Packed(4 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "YUYV to ARGB %dx%d %s", kW, kH, Where(mis));
    // The video-range code is used because libyuv's YUY2ToARGB applies the BT.601 video-range
    // coefficients; the full-range code would give the two sides different conversions. The
    // reverse job below pairs its codes for the same reason.
    Run(state, what, kLibyuv, Create(kRGB32, kW, kH, kYUYVVideo, kW, kH, MPP_INTERP_NEAREST), dst,
        src, [&] { libyuv::YUY2ToARGB(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], kW, kH); });
}

void BM_ARGBToYUYV(benchmark::State& state) {
    const bool mis = state.range(0);
    Image src = Packed(4 * kW, kH, mis), dst = Packed(2 * kW, kH, mis),
          ref = Packed(2 * kW, kH, mis);
    char what[96];
    std::snprintf(what, sizeof what, "ARGB to YUYV %dx%d %s", kW, kH, Where(mis));
    Run(state, what, kLibyuv, Create(kYUYVVideo, kW, kH, kRGB32, kW, kH, MPP_INTERP_NEAREST), dst,
        src, [&] { libyuv::ARGBToYUY2(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], kW, kH); });
}

void BM_I420ToARGBBilinearHalf(benchmark::State& state) {
    const bool mis = state.range(0);
    constexpr int dw = kW / 2, dh = kH / 2;
    Image src = Planar420(kW, kH, mis), dst = Packed(4 * dw, dh, mis),
          ref = Packed(4 * dw, dh, mis), tmp = Planar420(dw, dh, mis);
    char what[112];
    std::snprintf(what, sizeof what, "I420 to ARGB bilinear %dx%d to %dx%d %s", kW, kH, dw, dh,
                  Where(mis));
    Run(state, what, {"libyuv scale + convert", "libyuv_ms", 11, Pick::kFastest},
        Create(kRGB32, dw, dh, kI420, kW, kH, MPP_INTERP_BILINEAR), dst, src, [&] {
            // The peer scales first, so its colour conversion runs on a quarter of the pixels, and
            // tmp holds the reduced I420 frame between the steps.
            libyuv::I420Scale(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                              src.pitch[2], kW, kH, tmp.p[0], tmp.pitch[0], tmp.p[1], tmp.pitch[1],
                              tmp.p[2], tmp.pitch[2], dw, dh, libyuv::kFilterBilinear);
            libyuv::J420ToARGB(tmp.p[0], tmp.pitch[0], tmp.p[1], tmp.pitch[1], tmp.p[2],
                               tmp.pitch[2], ref.p[0], ref.pitch[0], dw, dh);
        });
}

// Unlike the RGB24 helper it takes the source size too, since one of its callers enlarges.
void ArgbBilinear(benchmark::State& state, int sw, int sh, int dw, int dh) {
    const bool mis = state.range(0);
    Image src = Packed(4 * sw, sh, mis), dst = Packed(4 * dw, dh, mis),
          ref = Packed(4 * dw, dh, mis);
    char what[112];
    std::snprintf(what, sizeof what, "ARGB bilinear %dx%d to %dx%d %s", sw, sh, dw, dh, Where(mis));
    Run(state, what, kLibyuv, Create(kRGB32, dw, dh, kRGB32, sw, sh, MPP_INTERP_BILINEAR), dst, src,
        [&] {
            libyuv::ARGBScale(src.p[0], src.pitch[0], sw, sh, ref.p[0], ref.pitch[0], dw, dh,
                              libyuv::kFilterBilinear);
        });
}
void BM_ARGBBilinearHalf(benchmark::State& state) {
    ArgbBilinear(state, kW, kH, 2000, 1500);
}
void BM_ARGBBilinear1080(benchmark::State& state) {
    ArgbBilinear(state, kW, kH, 1920, 1080);
}
// The one enlargement: 1000 x 750 to the full frame, a factor of 4 on each axis, so the output and
// not the input dominates the memory traffic.
void BM_ARGBBilinearUp(benchmark::State& state) {
    ArgbBilinear(state, 1000, 750, kW, kH);
}

// Grey and I420 reduced to 2000 x 1500, bilinear and nearest.
void BM_GreyScale(benchmark::State& state) {
    const bool mis = state.range(0);
    // The second argument picks the filter for both sides at once; libyuv's kFilterNone is its
    // nearest-neighbour sampling, the match for MPP_INTERP_NEAREST.
    const bool bilinear = state.range(1);
    constexpr int dw = kW / 2, dh = kH / 2;
    Image src = Packed(kW, kH, mis), dst = Packed(dw, dh, mis), ref = Packed(dw, dh, mis);
    char what[112];
    std::snprintf(what, sizeof what, "Grey %s %dx%d to %dx%d %s", bilinear ? "bilinear" : "nearest",
                  kW, kH, dw, dh, Where(mis));
    Run(state, what, kLibyuv,
        Create(kGrey, dw, dh, kGrey, kW, kH, bilinear ? MPP_INTERP_BILINEAR : MPP_INTERP_NEAREST),
        dst, src, [&] {
            libyuv::ScalePlane(src.p[0], src.pitch[0], kW, kH, ref.p[0], ref.pitch[0], dw, dh,
                               bilinear ? libyuv::kFilterBilinear : libyuv::kFilterNone);
        });
}

void BM_I420Scale(benchmark::State& state) {
    const bool mis = state.range(0);
    const bool bilinear = state.range(1);
    constexpr int dw = kW / 2, dh = kH / 2;
    Image src = Planar420(kW, kH, mis), dst = Planar420(dw, dh, mis), ref = Planar420(dw, dh, mis);
    char what[112];
    std::snprintf(what, sizeof what, "I420 %s %dx%d to %dx%d %s", bilinear ? "bilinear" : "nearest",
                  kW, kH, dw, dh, Where(mis));
    Run(state, what, kLibyuv,
        Create(kI420, dw, dh, kI420, kW, kH, bilinear ? MPP_INTERP_BILINEAR : MPP_INTERP_NEAREST),
        dst, src, [&] {
            // No intermediate frame is needed, as I420 goes in and comes out; each plane is scaled
            // on its own, chroma from 2000 x 1500 to 1000 x 750.
            libyuv::I420Scale(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                              src.pitch[2], kW, kH, ref.p[0], ref.pitch[0], ref.p[1], ref.pitch[1],
                              ref.p[2], ref.pitch[2], dw, dh,
                              bilinear ? libyuv::kFilterBilinear : libyuv::kFilterNone);
        });
}

}  // namespace

// The argument is the alignment flag each body reads as range(0). The iteration count is fixed, so
// the library does not choose one from the measured time.
BENCHMARK(BM_I420ToRGB24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NV21ToRGB24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RGB24ToI420)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_I420ToYUYV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// Pairs of alignment flag and orientation, covering both turns in both alignments.
BENCHMARK(BM_I420ToYUYVTurned)
    ->Args({0, 3})
    ->Args({1, 3})
    ->Args({0, 5})
    ->Args({1, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RGB24BilinearHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RGB24Bilinear1080)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_I420ToNV21Levels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_I420ToARGB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NV21ToARGB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_I420ToRGB565)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NV12ToRGB565)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RGB24ToRGB565)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_YUYVToARGB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ARGBToYUYV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_I420ToARGBBilinearHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ARGBBilinearHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ARGBBilinear1080)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ARGBBilinearUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pairs of alignment flag and filter, nearest then bilinear; these two jobs run on aligned planes
// only.
BENCHMARK(BM_GreyScale)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_I420Scale)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

// The BENCHMARK lines register their jobs during static initialisation, so the list is complete
// before main hands over to the shared runner.
int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {});
}
