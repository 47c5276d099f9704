// Our decoder object against TurboJPEG on a 4000 x 3000 4:2:0 quality-90
// mosaic of photographs, decoded to planar 4:2:0 at full, half, quarter and
// eighth size on one thread. Prints our/peer ratios.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <string>
#include <vector>

#include "common/mosaic.h"
#include "common/ratio.h"
#include "jpeg/jpeg.h"

namespace {

constexpr int kWidth = lupex::bench::kMosaicWidth, kHeight = lupex::bench::kMosaicHeight;

struct PlaneBuffers {
    std::vector<uint8_t> data[3];
    uint8_t* planes[3];
    int32_t pitches[3];
    explicit PlaneBuffers(int factor) {
        // Whole 16-row MCUs at the scale.
        int w = (kWidth + 15) / 16 * 16 / factor, h = (kHeight + 15) / 16 * 16 / factor;
        for (int i = 0; i < 3; ++i) {
            pitches[i] = i ? w / 2 : w;
            data[i].assign(size_t(pitches[i]) * (i ? h / 2 : h), 0);
            planes[i] = data[i].data();
        }
    }
};

// One decode of the file at 1/factor into the planes; false when it fails.
bool LupexDecodeOnce(std::vector<uint8_t>& jpeg, int factor, PlaneBuffers& out) {
    MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), int32_t(jpeg.size()));
    JpgDecCreateParam p{};
    p.stream = s;
    p.readBufferSize = 0x20000;  // what the decoder component chooses
    JpgDecContext* d = nullptr;
    bool ok = ojlJpgDecoderCreate(&d, &p) == JPG_OK;
    if (ok) {
        int32_t f = factor;
        ojlJpgDecoderSetProp(d, JPG_DEC_PROP_SCALE, &f, 4);
        int32_t lines = kHeight;
        ok = ojlJpgDecoderScanlines(d, out.planes, out.pitches, nullptr, &lines) == JPG_OK;
        ojlJpgDecoderDestroy(d);
    }
    MStreamClose(s);
    return ok;
}

bool TurboDecodeOnce(tjhandle h, const std::vector<uint8_t>& jpeg, int factor, PlaneBuffers& out) {
    int w = (kWidth + factor - 1) / factor, hgt = (kHeight + factor - 1) / factor;
    return tjDecompressToYUVPlanes(h, jpeg.data(), (unsigned long)jpeg.size(), out.planes, w,
                                   out.pitches, hgt, 0) == 0;
}

void BM_Lupex(benchmark::State& state) {
    int factor = int(state.range(0));
    std::vector<uint8_t> jpeg = lupex::bench::PhotoMosaicJpeg();
    PlaneBuffers out(factor);
    for (auto _ : state) {
        if (!LupexDecodeOnce(jpeg, factor, out)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_TurboJpeg(benchmark::State& state) {
    int factor = int(state.range(0));
    std::vector<uint8_t> jpeg = lupex::bench::PhotoMosaicJpeg();
    PlaneBuffers out(factor);
    tjhandle h = tjInitDecompress();
    for (auto _ : state) {
        if (!TurboDecodeOnce(h, jpeg, factor, out)) state.SkipWithError(tjGetErrorStr2(h));
        benchmark::DoNotOptimize(out.data[0].data());
    }
    tjDestroy(h);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Both decoders called in turn, fastest of 15 each, at every scale.
void BM_DecodeSideBySide(benchmark::State& state) {
    const int factor = int(state.range(0));
    std::vector<uint8_t> jpeg = lupex::bench::PhotoMosaicJpeg();
    PlaneBuffers ours(factor), peer(factor);
    tjhandle h = tjInitDecompress();
    const std::string what = "decode 1/" + std::to_string(factor) + " side by side";
    lupex::bench::TimeSideBySide(
        state, {"TurboJPEG", "turbo_ms", 15, lupex::bench::Pick::kFastest}, what.c_str(),
        [&] { LupexDecodeOnce(jpeg, factor, ours); },
        [&] { TurboDecodeOnce(h, jpeg, factor, peer); });
    tjDestroy(h);
}

// Each of our runs next to the peer's at the same scale, so that both see
// the same machine load.
BENCHMARK(BM_Lupex)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lupex)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lupex)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lupex)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSideBySide)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<lupex::bench::RatioPair> pairs;
    for (const char* f : {"1", "2", "4", "8"})
        pairs.push_back({std::string("decode 1/") + f + ": lupex / turbojpeg",
                         std::string("BM_Lupex/") + f, std::string("BM_TurboJpeg/") + f});
    return lupex::bench::RunWithRatios(argc, argv, pairs);
}
