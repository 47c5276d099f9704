// Image-library hot paths against their peers on the same input in one run:
// the JPEG header test of every decoded frame against TurboJPEG's header
// read; rotations and crops through the post-processor cache against libyuv;
// a cache hit against building the post-processor. Prints our/peer ratios.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include "common/ratio.h"
#include "imaging/imaging.h"
#include "imaging/pp_wrapper.h"

namespace {

// A camera-sized baseline JPEG with a 48 KiB APP1 block before its tables,
// as the header test meets on the burst road.
const std::vector<uint8_t>& CameraJpeg() {
    static const std::vector<uint8_t> jpeg = [] {
        const int w = 4000, h = 3000;
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7) ^ (i >> 9));
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
        // SOI, then an APP1 segment of `app1` bytes after its marker, then
        // the rest of the encoder's file.
        const size_t app1 = 48 * 1024;
        std::vector<uint8_t> file(2 + 2 + app1 + (size - 2), 0);
        file[0] = 0xFF;
        file[1] = 0xD8;
        file[2] = 0xFF;
        file[3] = 0xE1;
        file[4] = uint8_t(app1 >> 8);
        file[5] = uint8_t(app1);
        std::memcpy(&file[6], "Exif\0\0", 6);
        std::memcpy(&file[4 + app1], out + 2, size - 2);
        tjFree(out);
        tjDestroy(tj);
        return file;
    }();
    return jpeg;
}

void BM_JpegHeader_Lupex(benchmark::State& state) {
    std::vector<uint8_t> jpeg = CameraJpeg();
    MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), int32_t(jpeg.size()));
    uint32_t format;
    MdSize size;
    int32_t kind, bits;
    for (auto _ : state) {
        MdUtilsGetImgInfoEx(s, &format, &size, &kind, &bits);
        benchmark::DoNotOptimize(size);
    }
    MStreamClose(s);
}

void BM_JpegHeader_TurboJPEG(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = CameraJpeg();
    tjhandle tj = tjInitDecompress();
    int w, h, sub, cs;
    for (auto _ : state) {
        tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
        benchmark::DoNotOptimize(w);
    }
    tjDestroy(tj);
}

BENCHMARK(BM_JpegHeader_Lupex);
BENCHMARK(BM_JpegHeader_TurboJPEG);

struct Image {
    MdBitmap b;
    Image(uint32_t id, int32_t w, int32_t h) {
        std::memset(&b, 0, sizeof b);
        b.colorId = id;
        b.width = w;
        b.height = h;
        MdBitmapAlloc(&b);
        // The block's rows: exactly h for RGB, 16-rounded luma plus half as
        // many rows of chroma for the 4:2:0 kinds.
        const int32_t rows = id == MD_COLOR_RGB24 ? h : ((h + 15) & ~15) * 3 / 2;
        for (int32_t y = 0; y < rows && b.plane[0]; ++y)
            std::memset(b.plane[0] + int64_t(y) * b.pitch[0], y * 3, size_t(b.pitch[0]));
    }
    ~Image() { MdBitmapFree(&b); }
};

constexpr int32_t kW = 1920, kH = 1080;

void BM_RotateI420_Lupex(benchmark::State& state) {
    OMCM_CMgr* m = nullptr;
    OMCM_Create(nullptr, &m);
    Image src(MD_COLOR_I420, kW, kH), dst(MD_COLOR_I420, kH, kW);
    for (auto _ : state) MdBitmapRotate(m, &src.b, &dst.b, 90);
    OMCM_Destroy(m);
}

void BM_RotateI420_libyuv(benchmark::State& state) {
    Image src(MD_COLOR_I420, kW, kH), dst(MD_COLOR_I420, kH, kW);
    const MdBitmap& s = src.b;
    MdBitmap& d = dst.b;
    for (auto _ : state)
        libyuv::I420Rotate(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                           d.plane[0], d.pitch[0], d.plane[1], d.pitch[1], d.plane[2], d.pitch[2],
                           kW, kH, libyuv::kRotate90);
}

// NV21 to planar 4:2:0 with a quarter turn, the work of libyuv's NV12 rotation.
void BM_RotateNV21ToI420_Lupex(benchmark::State& state) {
    OMCM_CMgr* m = nullptr;
    OMCM_Create(nullptr, &m);
    Image src(MD_COLOR_NV21, kW, kH), dst(MD_COLOR_I420_FULL, kH, kW);
    for (auto _ : state) MdBitmapRotate(m, &src.b, &dst.b, 90);
    OMCM_Destroy(m);
}

void BM_RotateNV21ToI420_libyuv(benchmark::State& state) {
    Image src(MD_COLOR_NV21, kW, kH), dst(MD_COLOR_I420_FULL, kH, kW);
    const MdBitmap& s = src.b;
    MdBitmap& d = dst.b;
    for (auto _ : state)
        libyuv::NV12ToI420Rotate(s.plane[0], s.pitch[0], s.plane[2], s.pitch[1], d.plane[0],
                                 d.pitch[0], d.plane[2], d.pitch[2], d.plane[1], d.pitch[1], kW, kH,
                                 libyuv::kRotate90);
}

// A 1:1 crop of RGB24: a row copy, as libyuv's CopyPlane does it.
void BM_CropRGB24_Lupex(benchmark::State& state) {
    OMCM_CMgr* m = nullptr;
    OMCM_Create(nullptr, &m);
    Image src(MD_COLOR_RGB24, kW, kH), dst(MD_COLOR_RGB24, kW / 2, kH / 2);
    const MIntRect r = {kW / 4, kH / 4, kW / 4 + kW / 2, kH / 4 + kH / 2};
    for (auto _ : state) MdBitmapCrop(m, &src.b, &dst.b, &r);
    OMCM_Destroy(m);
}

void BM_CropRGB24_libyuv(benchmark::State& state) {
    Image src(MD_COLOR_RGB24, kW, kH), dst(MD_COLOR_RGB24, kW / 2, kH / 2);
    const MdBitmap& s = src.b;
    MdBitmap& d = dst.b;
    for (auto _ : state)
        libyuv::CopyPlane(s.plane[0] + (kH / 4) * s.pitch[0] + 3 * (kW / 4), s.pitch[0], d.plane[0],
                          d.pitch[0], 3 * (kW / 2), kH / 2);
}

BENCHMARK(BM_RotateI420_Lupex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotateI420_libyuv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotateNV21ToI420_Lupex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotateNV21ToI420_libyuv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CropRGB24_Lupex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CropRGB24_libyuv)->Unit(benchmark::kMicrosecond);

// The burst road's NV21 to planar 4:2:0 request: a hit on a warm cache
// against making the post-processor every time.
void Request(MPP_IMAGE_DESC* dst, MPP_IMAGE_DESC* src, MPP_PARAM* param) {
    std::memset(dst, 0, sizeof *dst);
    std::memset(src, 0, sizeof *src);
    std::memset(param, 0, sizeof *param);
    *dst = {MD_COLOR_I420_FULL, 4000, 32, nullptr};
    *src = {MD_COLOR_NV21, 4000, 32, nullptr};
}

void BM_PostProcessor_CacheHit(benchmark::State& state) {
    OMCM_CMgr* m = nullptr;
    OMCM_Create(nullptr, &m);
    for (auto _ : state) {
        MPP_IMAGE_DESC dst, src;
        MPP_PARAM param;
        Request(&dst, &src, &param);
        MdPPWrapper* w;
        MPP_HANDLE h;
        MdPPWrapperCreateEx(m, &w, &dst, &src, &param, &h);
        MdPPWrapperDestroy(w);
    }
    OMCM_Destroy(m);
}

void BM_PostProcessor_Create(benchmark::State& state) {
    for (auto _ : state) {
        MPP_IMAGE_DESC dst, src;
        MPP_PARAM param;
        Request(&dst, &src, &param);
        param.mode = MPP_MODE_SPLIT;
        param.alpha = 255;
        MPP_HANDLE h;
        MPPCreate(&dst, &src, &param, &h);
        MPPDestroy(h);
    }
}

BENCHMARK(BM_PostProcessor_CacheHit);
BENCHMARK(BM_PostProcessor_Create);

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(
        argc, argv,
        {{"", "BM_JpegHeader_Lupex", "BM_JpegHeader_TurboJPEG"},
         {"", "BM_RotateI420_Lupex", "BM_RotateI420_libyuv"},
         {"", "BM_RotateNV21ToI420_Lupex", "BM_RotateNV21ToI420_libyuv"},
         {"", "BM_CropRGB24_Lupex", "BM_CropRGB24_libyuv"},
         {"", "BM_PostProcessor_CacheHit", "BM_PostProcessor_Create"}});
}
