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
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "jpeg/decoder_component.h"
#include "jpeg/encoder.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Tiles of 500 x 500 from skimage photographs, turned and mirrored so that
// no two neighbours repeat; made once by Debian's Python.
const std::vector<uint8_t>& MosaicRgb() {
    static std::vector<uint8_t> rgb;
    if (!rgb.empty()) return rgb;
    char dir[] = "/tmp/lupex-bench-XXXXXX";
    if (!mkdtemp(dir)) exit(1);
    const std::string ppm = std::string(dir) + "/mosaic.ppm";
    const std::string script =
        "import numpy as np; from PIL import Image; from skimage import data\n"
        "names = ['astronaut','chelsea','coffee','rocket','motorcycle_left','hubble_deep_field',"
        "'immunohistochemistry','retina','cat','logo']\n"
        "tiles = []\n"
        "for n in names:\n"
        "    try: a = getattr(data, n)()\n"
        "    except Exception: continue\n"
        "    if a.ndim == 2: a = np.stack([a] * 3, -1)\n"
        "    tiles.append(np.asarray(Image.fromarray(a[..., :3]).convert('RGB').resize((500, 500), "
        "Image.LANCZOS)))\n"
        "out = np.zeros((3000, 4000, 3), np.uint8)\n"
        "for y in range(6):\n"
        "    for x in range(8):\n"
        "        t = np.rot90(tiles[(x * 7 + y * 3) % len(tiles)], (x + y) % 4)\n"
        "        if (x * y) % 2: t = t[:, ::-1]\n"
        "        out[y * 500:(y + 1) * 500, x * 500:(x + 1) * 500] = t\n"
        "Image.fromarray(out).save('" +
        ppm + "')\n";
    const std::string py = std::string(dir) + "/mosaic.py";
    std::ofstream(py) << script;
    if (system(("/usr/bin/python3 " + py).c_str()) != 0) {
        fprintf(stderr, "mosaic generation failed\n");
        exit(1);
    }
    const std::vector<uint8_t> bytes = ReadAll(ppm);
    if (system((std::string("rm -rf ") + dir).c_str()) != 0) fprintf(stderr, "cleanup failed\n");
    const size_t n = size_t(kWidth) * kHeight * 3;
    rgb.assign(bytes.end() - long(n), bytes.end());
    return rgb;
}

const std::vector<uint8_t>& MosaicJpeg() {
    static std::vector<uint8_t> jpeg;
    if (!jpeg.empty()) return jpeg;
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, MosaicRgb().data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90,
                0);
    jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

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
        const std::vector<uint8_t>& jpeg = MosaicJpeg();
        MStream* s =
            MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), int32_t(jpeg.size()));
        if (MdBitmapLoad(m.manager, s, MD_FILE_FORMAT_JPEG, &frame.bitmap) != MOK) exit(1);
        MStreamClose(s);
        done = true;
    }
    return frame;
}

void BM_Load_Lupex(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = MosaicJpeg();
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
    const std::vector<uint8_t>& jpeg = MosaicJpeg();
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

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median") continue;
                name = name.substr(0, name.size() - 7);
            }
            times_[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        Ratio("MdBitmapLoad 4000x3000 JPEG -> NV21", "BM_Load_Lupex", "BM_Load_TurboJpegLibyuv");
        Ratio("MdBitmapSave 4000x3000 NV21 -> JPEG q90", "BM_Save_Lupex",
              "BM_Save_LibyuvTurboJpeg");
    }

  private:
    void Ratio(const char* what, const char* ours, const char* peer) const {
        auto a = times_.find(ours), b = times_.find(peer);
        if (a != times_.end() && b != times_.end())
            printf("ratio %s: lupex / peer = %.3f\n", what, a->second / b->second);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
