// Our decoder object against TurboJPEG on a 4000 x 3000 4:2:0 quality-90
// mosaic of photographs, decoded to planar 4:2:0 at full, half, quarter and
// eighth size on one thread. Prints our/peer ratios.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "jpeg/jpeg.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A mosaic of skimage photographs (tiles of 500 x 500, flipped and rotated
// so that no two neighbours repeat), made once by Debian's Python.
std::vector<uint8_t> MosaicJpeg() {
    static std::vector<uint8_t> jpeg;
    if (!jpeg.empty()) return jpeg;
    char dir[] = "/tmp/lupex-bench-XXXXXX";
    if (!mkdtemp(dir)) exit(1);
    std::string ppm = std::string(dir) + "/mosaic.ppm";
    std::string script =
        "import numpy as np; from PIL import Image; from skimage import data\n"
        "names = ['astronaut','chelsea','coffee','rocket','motorcycle_left','hubble_deep_field',"
        "'immunohistochemistry','retina','cat','logo']\n"
        "tiles = []\n"
        "for n in names:\n"
        "    try: a = getattr(data, n)()\n"
        "    except Exception: continue\n"
        "    if a.ndim == 2: a = np.stack([a] * 3, -1)\n"
        "    tiles.append(np.asarray(Image.fromarray(a[..., :3]).convert('RGB').resize((500, 500), Image.LANCZOS)))\n"
        "out = np.zeros((3000, 4000, 3), np.uint8)\n"
        "for y in range(6):\n"
        "    for x in range(8):\n"
        "        t = tiles[(x * 7 + y * 3) % len(tiles)]\n"
        "        t = np.rot90(t, (x + y) % 4)\n"
        "        if (x * y) % 2: t = t[:, ::-1]\n"
        "        out[y * 500:(y + 1) * 500, x * 500:(x + 1) * 500] = t\n"
        "Image.fromarray(out).save('" + ppm + "')\n";
    std::string py = std::string(dir) + "/mosaic.py";
    std::ofstream(py) << script;
    if (system(("/usr/bin/python3 " + py).c_str()) != 0) {
        fprintf(stderr, "mosaic generation failed\n");
        exit(1);
    }
    std::vector<uint8_t> bytes = ReadAll(ppm);
    system((std::string("rm -rf ") + dir).c_str());
    const uint8_t* rgb = bytes.data() + bytes.size() - size_t(kWidth) * kHeight * 3;
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb, kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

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

void BM_Lupex(benchmark::State& state) {
    int factor = int(state.range(0));
    std::vector<uint8_t> jpeg = MosaicJpeg();
    PlaneBuffers out(factor);
    for (auto _ : state) {
        MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), int32_t(jpeg.size()));
        JpgDecCreateParam p{};
        p.stream = s;
        p.readBufferSize = 0x20000;  // what the decoder component chooses
        JpgDecContext* d = nullptr;
        if (ojlJpgDecoderCreate(&d, &p) != JPG_OK) {
            state.SkipWithError("create failed");
            break;
        }
        int32_t f = factor;
        ojlJpgDecoderSetProp(d, JPG_DEC_PROP_SCALE, &f, 4);
        int32_t lines = kHeight;
        if (ojlJpgDecoderScanlines(d, out.planes, out.pitches, nullptr, &lines) != JPG_OK)
            state.SkipWithError("decode failed");
        ojlJpgDecoderDestroy(d);
        MStreamClose(s);
        benchmark::DoNotOptimize(out.data[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_TurboJpeg(benchmark::State& state) {
    int factor = int(state.range(0));
    std::vector<uint8_t> jpeg = MosaicJpeg();
    PlaneBuffers out(factor);
    tjhandle h = tjInitDecompress();
    int w = (kWidth + factor - 1) / factor, hgt = (kHeight + factor - 1) / factor;
    for (auto _ : state) {
        if (tjDecompressToYUVPlanes(h, jpeg.data(), (unsigned long)jpeg.size(), out.planes, w,
                                    out.pitches, hgt, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(h));
        benchmark::DoNotOptimize(out.data[0].data());
    }
    tjDestroy(h);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Single runs, or the medians of repeated ones.
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median") continue;
                name = name.substr(0, name.size() - 7);
            }
            times_[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        for (const char* f : {"1", "2", "4", "8"}) {
            auto a = times_.find(std::string("BM_Lupex/") + f);
            auto b = times_.find(std::string("BM_TurboJpeg/") + f);
            if (a != times_.end() && b != times_.end())
                printf("ratio decode 1/%s: lupex / turbojpeg = %.3f\n", f, a->second / b->second);
        }
    }

private:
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
