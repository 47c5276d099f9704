// Our encoder object against TurboJPEG on a 4000 x 3000 mosaic of
// photographs as planar 4:2:0 at quality 90 (the same quantisation and
// Huffman tables), one thread each. Prints our/peer time and size ratios.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/mosaic.h"
#include "common/ratio.h"
#include "jpeg/encoder.h"

namespace {

constexpr int kWidth = lupex::bench::kMosaicWidth, kHeight = lupex::bench::kMosaicHeight,
              kQuality = 90;

struct Yuv420 {
    std::vector<uint8_t> plane[3];
    uint8_t* planes[3];
    int32_t pitches[3];
};

// The photo mosaic as planar 4:2:0, converted by TurboJPEG.
const Yuv420& Mosaic() {
    static Yuv420 yuv;
    if (!yuv.plane[0].empty()) return yuv;
    const uint8_t* rgb = lupex::bench::PhotoMosaicRgb().data();
    int sizes[3] = {kWidth * kHeight, (kWidth / 2) * (kHeight / 2), (kWidth / 2) * (kHeight / 2)};
    for (int i = 0; i < 3; ++i) {
        yuv.plane[i].resize(size_t(sizes[i]));
        yuv.planes[i] = yuv.plane[i].data();
        yuv.pitches[i] = i ? kWidth / 2 : kWidth;
    }
    tjhandle h = tjInitCompress();
    int strides[3] = {yuv.pitches[0], yuv.pitches[1], yuv.pitches[2]};
    if (tjEncodeYUVPlanes(h, rgb, kWidth, 0, kHeight, TJPF_RGB, yuv.planes, strides, TJSAMP_420,
                          0)) {
        fprintf(stderr, "%s\n", tjGetErrorStr2(h));
        exit(1);
    }
    tjDestroy(h);
    return yuv;
}

// The encoder's output into a buffer of fixed capacity.
struct Sink {
    std::vector<uint8_t> bytes;
    int64_t size = 0;
    static int32_t Callback(int32_t op, void* stream, void* args) {
        Sink* s = static_cast<Sink*>(stream);
        if (op == JPG_STREAM_WRITE) {
            const JpgStreamData* a = static_cast<const JpgStreamData*>(args);
            if (s->size + a->length > int64_t(s->bytes.size())) return 0;
            std::memcpy(s->bytes.data() + s->size, a->data, size_t(a->length));
            s->size += a->length;
            return a->length;
        }
        return op == JPG_STREAM_TELL ? int32_t(s->size) : 0;
    }
};

std::map<std::string, double> sizes;

// TurboJPEG's two forward transforms. Without a flag it takes its fast DCT
// for qualities under 96 (so at q90), so the accurate one is asked for by
// TJFLAG_ACCURATEDCT.
struct PeerMode {
    int flags;
    const char* label;  // as printed
    const char* key;    // of the size table
};
constexpr PeerMode kPeerModes[2] = {
    {TJFLAG_ACCURATEDCT, "accurate DCT, TJFLAG_ACCURATEDCT", "turbo-accurate"},
    {0, "default flags: fast DCT below q96", "turbo-default"},
};

// One encode of the mosaic into the sink, in bands of 32 lines as the
// encoding codec object hands them over; false when it fails.
bool LupexEncodeOnce(const Yuv420& yuv, Sink& sink) {
    sink.size = 0;
    JpgEncCreateParam p{};
    p.stream = &sink;
    p.streamCallback = &Sink::Callback;
    p.width = kWidth;
    p.height = kHeight;
    p.writeBufferSize = 65536;  // what the encoder component chooses
    p.colorType = JPG_ENC_YUV420;
    JpgEncContext* e = nullptr;
    if (ojlJpgEncoderCreate(&e, &p) != JPG_OK) return false;
    int32_t v = kQuality;
    ojlJpgEncoderSetProp(e, JPG_ENC_PROP_QUALITY, &v, 4);
    v = 1;
    ojlJpgEncoderSetProp(e, JPG_ENC_PROP_FDCT_MODE, &v, 4);
    int32_t st = JPG_OK;
    for (int32_t y = 0; y < kHeight && st == JPG_OK; y += 32) {
        int32_t start = y, lines = y + 32 <= kHeight ? 32 : kHeight - y;
        st = ojlJpgEncoderScanlines(e, const_cast<uint8_t**>(yuv.planes),
                                    const_cast<int32_t*>(yuv.pitches), &start, &lines);
    }
    return ojlJpgEncoderDestroy(e) == JPG_OK && st == JPG_OK;
}

// TurboJPEG's encoder into a buffer of its worst-case size.
struct Turbo {
    unsigned long capacity = tjBufSize(kWidth, kHeight, TJSAMP_420);
    unsigned char* out = tjAlloc(int(capacity));
    tjhandle h = tjInitCompress();
    unsigned long size = 0;
    ~Turbo() {
        tjDestroy(h);
        tjFree(out);
    }
    bool Encode(const Yuv420& yuv, int flags) {
        size = capacity;
        return tjCompressFromYUVPlanes(h, const_cast<const unsigned char**>(yuv.planes), kWidth,
                                       yuv.pitches, kHeight, TJSAMP_420, &out, &size, kQuality,
                                       flags | TJFLAG_NOREALLOC) == 0;
    }
};

void BM_LupexEncode(benchmark::State& state) {
    const Yuv420& yuv = Mosaic();
    Sink sink;
    sink.bytes.resize(size_t(kWidth) * kHeight * 2);
    for (auto _ : state) {
        if (!LupexEncodeOnce(yuv, sink)) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    sizes["lupex"] = double(sink.size);
    state.counters["bytes"] = double(sink.size);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_TurboJpegEncode(benchmark::State& state) {
    const Yuv420& yuv = Mosaic();
    const PeerMode& mode = kPeerModes[state.range(0)];
    Turbo t;
    for (auto _ : state) {
        if (!t.Encode(yuv, mode.flags)) state.SkipWithError(tjGetErrorStr2(t.h));
        benchmark::DoNotOptimize(t.out);
    }
    sizes[mode.key] = double(t.size);
    state.counters["bytes"] = double(t.size);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Both encoders called in turn, fastest of 15 each: the figure that holds on
// a shared machine whose load changes between benchmarks.
void BM_EncodeSideBySide(benchmark::State& state) {
    const Yuv420& yuv = Mosaic();
    const PeerMode& mode = kPeerModes[state.range(0)];
    Sink sink;
    sink.bytes.resize(size_t(kWidth) * kHeight * 2);
    Turbo t;
    const std::string label = std::string("encode 4:2:0 q90 side by side (") + mode.label + ")";
    lupex::bench::TimeSideBySide(
        state, {"TurboJPEG", "turbo_ms", 15, lupex::bench::Pick::kFastest}, label.c_str(),
        [&] { LupexEncodeOnce(yuv, sink); }, [&] { t.Encode(yuv, mode.flags); });
}

BENCHMARK(BM_LupexEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSideBySide)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Time and size on one line for each TurboJPEG mode.
    return lupex::bench::RunWithRatios(argc, argv, {}, [](const lupex::bench::RatioReporter& r) {
        for (int m = 0; m < 2; ++m) {
            const std::string name = "BM_TurboJpegEncode/" + std::to_string(m);
            const double time = r.Ratio({"", "BM_LupexEncode", name});
            if (std::isnan(time)) continue;
            printf(
                "ratio encode 4:2:0 q%d vs TurboJPEG (%s): time lupex / turbojpeg = %.3f, size = "
                "%.4f\n",
                kQuality, kPeerModes[m].label, time,
                sizes.at("lupex") / sizes.at(kPeerModes[m].key));
        }
    });
}
