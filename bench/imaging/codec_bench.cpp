// The burst road's two image-library calls against their peers on the same
// 4000 x 3000 quality-90 mosaic of photographs, in one run:
// - MdBitmapLoad of the JPEG into an NV21 bitmap of its size, against
//   TurboJPEG's decode to planar 4:2:0 plus libyuv's I420ToNV21;
// - MdBitmapSave of that NV21 bitmap at quality 90, against libyuv's
//   NV21ToI420 plus TurboJPEG's tjCompressFromYUVPlanes.
// Single-threaded; prints the our/peer ratios.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

#include "common/mosaic.h"
#include "common/ratio.h"
#include "imaging/imaging.h"
#include "jpeg/decoder_component.h"
#include "jpeg/encoder.h"

namespace {

using lupex::bench::PhotoMosaicJpeg;
constexpr int kWidth = lupex::bench::kMosaicWidth, kHeight = lupex::bench::kMosaicHeight;

// An NV21 frame: Y, then the VU plane.
struct Nv21Frame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3 / 2);
    MdBitmap bitmap = {};
    Nv21Frame() {
        bitmap.colorId = MD_COLOR_NV21;
        bitmap.width = kWidth;
        bitmap.height = kHeight;
        bitmap.pitch[0] = bitmap.pitch[1] = bitmap.pitch[2] = kWidth;
        bitmap.plane[0] = bytes.data();
        bitmap.plane[2] = bytes.data() + size_t(kWidth) * kHeight;
        bitmap.plane[1] = bitmap.plane[2] + 1;
    }
    uint8_t* vu() { return bitmap.plane[2]; }
};

struct Manager {
    OMCM_CMgr* manager = nullptr;
    Manager() {
        OMCM_Create(nullptr, &manager);
        OMCM_RegisterEx(manager, MD_COMPONENT_ID_JPEG_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_JPEG,
                        OMCM_PRIORITY_DEFAULT, MDecoder_OJL2Create);
        OMCM_RegisterEx(manager, MD_COMPONENT_ID_JPEG_ENCODER, OMCM_ROLE_ENCODER, OMCM_CODEC_JPEG,
                        OMCM_PRIORITY_DEFAULT, MEncoder_OJL2Create);
    }
    ~Manager() { OMCM_Destroy(manager); }
};

// The frame the load writes, the input of both saves.
Nv21Frame& DecodedFrame() {
    static Nv21Frame frame;
    static bool done = false;
    if (!done) {
        Manager m;
        const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
        MStream* s =
            MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), int32_t(jpeg.size()));
        if (MdBitmapLoad(m.manager, s, MD_FILE_FORMAT_JPEG, &frame.bitmap) != MOK) exit(1);
        MStreamClose(s);
        done = true;
    }
    return frame;
}

void BM_Load_Lupex(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    Manager m;
    Nv21Frame frame;
    for (auto _ : state) {
        MStream* s =
            MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), int32_t(jpeg.size()));
        if (MdBitmapLoad(m.manager, s, MD_FILE_FORMAT_JPEG, &frame.bitmap) != MOK)
            state.SkipWithError("load failed");
        MStreamClose(s);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_Load_TurboJpegLibyuv(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    Nv21Frame frame;
    std::vector<uint8_t> y(size_t(kWidth) * kHeight), u(size_t(kWidth / 2) * (kHeight / 2)),
        v(u.size());
    unsigned char* planes[3] = {y.data(), u.data(), v.data()};
    int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    tjhandle h = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompressToYUVPlanes(h, jpeg.data(), (unsigned long)jpeg.size(), planes, kWidth,
                                    strides, kHeight, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(h));
        libyuv::I420ToNV21(y.data(), kWidth, u.data(), kWidth / 2, v.data(), kWidth / 2,
                           frame.bitmap.plane[0], kWidth, frame.vu(), kWidth, kWidth, kHeight);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    tjDestroy(h);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_Save_Lupex(benchmark::State& state) {
    Nv21Frame& frame = DecodedFrame();
    Manager m;
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 2);
    size_t bytes = 0;
    for (auto _ : state) {
        MStream* s = MStreamOpenFromMemoryBlock(out.data(), int32_t(out.size()));
        if (MdBitmapSave(m.manager, s, MD_FILE_FORMAT_JPEG, &frame.bitmap) != MOK)
            state.SkipWithError("save failed");
        bytes = size_t(MStreamTell(s));
        MStreamClose(s);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_Save_LibyuvTurboJpeg(benchmark::State& state) {
    Nv21Frame& frame = DecodedFrame();
    std::vector<uint8_t> y(size_t(kWidth) * kHeight), u(size_t(kWidth / 2) * (kHeight / 2)),
        v(u.size());
    const unsigned char* planes[3] = {y.data(), u.data(), v.data()};
    int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    tjhandle h = tjInitCompress();
    unsigned long capacity = tjBufSizeYUV2(kWidth, 4, kHeight, TJSAMP_420) * 2;
    unsigned char* out = tjAlloc(int(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        libyuv::NV21ToI420(frame.bitmap.plane[0], kWidth, frame.vu(), kWidth, y.data(), kWidth,
                           u.data(), kWidth / 2, v.data(), kWidth / 2, kWidth, kHeight);
        size = capacity;
        if (tjCompressFromYUVPlanes(h, planes, kWidth, strides, kHeight, TJSAMP_420, &out, &size,
                                    90, TJFLAG_NOREALLOC) != 0)
            state.SkipWithError(tjGetErrorStr2(h));
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(size);
    tjFree(out);
    tjDestroy(h);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

BENCHMARK(BM_Load_Lupex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Load_TurboJpegLibyuv)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Save_Lupex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Save_LibyuvTurboJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(
        argc, argv,
        {{"MdBitmapLoad 4000x3000 JPEG -> NV21: lupex / peer", "BM_Load_Lupex", "BM_Load_TurboJpegLibyuv"},
         {"MdBitmapSave 4000x3000 NV21 -> JPEG q90: lupex / peer", "BM_Save_Lupex", "BM_Save_LibyuvTurboJpeg"}});
}
