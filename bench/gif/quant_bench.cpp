// Our quantisers (palette and damped-diffusion remap) against libimagequant
// (quantise and dithered remap) on a 1920 x 1080 photograph: time on one
// thread, fastest of 5 in turn, and the PSNR of each result. libimagequant
// is also timed on all threads.
#include <benchmark/benchmark.h>
#include <libimagequant.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ratio.h"
#include "gif/gif_frame.h"
#include "gif/quant/quant.h"

namespace {

using lupex::bench::kGifHeight;
using lupex::bench::kGifWidth;

// One quantiser's output, sized in advance because both sides write straight into these buffers.
// Palette entries that a quantiser leaves unset stay black.
struct Result {
    std::vector<uint8_t> palette = std::vector<uint8_t>(1024, 0);
    std::vector<uint8_t> indices = std::vector<uint8_t>(size_t(kGifWidth) * kGifHeight);
};

// Palette and remap; median cut and the net diffuse into their copy.
void Ours(int method, Result* r) {
    const lupex::bench::GifFrame& f = lupex::bench::BenchGifFrame();
    // A fresh copy for each call keeps the shared frame unchanged between runs and methods. Making
    // it is part of our measured time.
    std::vector<uint8_t> pixels = f.bgr;
    OMQuantContext* q = OMQuant_CreatePalette(method);
    OMQuant_GetPalette(q, pixels.data(), f.stride, kGifWidth, kGifHeight, 256, r->palette.data());
    OMQuant_Remapfloyd(q, pixels.data(), f.stride, r->indices.data(), kGifWidth, kGifWidth,
                       kGifHeight, r->palette.data());
    OMQuant_DestroyPalette(q);
}

// Quantises the R, G, B, 255 form of the same frame and stores the result in our layout, so that
// one PSNR function serves both sides. If quantising fails, r keeps its former contents.
void Liq(Result* r) {
    const lupex::bench::GifFrame& f = lupex::bench::BenchGifFrame();
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    // The last argument is the gamma, where 0 selects the library's default. The pixels are not
    // handed over and must outlive the image.
    liq_image* image = liq_image_create_rgba(attr, f.rgba.data(), kGifWidth, kGifHeight, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
        liq_set_dithering_level(result, 1.0f);
        liq_write_remapped_image(result, image, r->indices.data(), r->indices.size());
        // Fetched after the remap, because libimagequant may refine the palette while remapping.
        const liq_palette* p = liq_get_palette(result);
        for (unsigned i = 0; i < p->count; ++i) {
            // From libimagequant's r, g, b fields to the B, G, R order that PalettePsnr expects;
            // the fourth byte stays 0.
            r->palette[4 * i] = p->entries[i].b;
            r->palette[4 * i + 1] = p->entries[i].g;
            r->palette[4 * i + 2] = p->entries[i].r;
        }
        liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
}

double Psnr(const Result& r) {
    return lupex::bench::PalettePsnr(lupex::bench::BenchGifFrame(), r.palette.data(),
                                     r.indices.data(), kGifWidth);
}

// Any value other than the first two is named as the neural net.
const char* Name(int method) {
    return method == OMQUANT_WU ? "Wu" : method == OMQUANT_MEDIAN_CUT ? "median cut" : "neural net";
}

void BM_QuantiseSideBySide(benchmark::State& state) {
    const int method = int(state.range(0));
    // Builds the frame now, so that its cost does not fall into the first timed call.
    lupex::bench::BenchGifFrame();
    Result ours, peer;
    // An OpenMP setting for the whole process, so it holds for both sides and stays in force after
    // this benchmark.
    omp_set_num_threads(1);
    const std::string what = std::string(Name(method)) + " 1920x1080, one thread";
    lupex::bench::TimeSideBySide(
        state, {"libimagequant", "liq_ms", 5, lupex::bench::Pick::kFastest}, what.c_str(),
        [&] { Ours(method, &ours); }, [&] { Liq(&peer); });
    // Computed from what the last timed calls left in the two results.
    state.counters["ours_psnr"] = Psnr(ours);
    state.counters["liq_psnr"] = Psnr(peer);
    std::printf("%s: PSNR ours %.2f dB, libimagequant %.2f dB\n", what.c_str(), Psnr(ours),
                Psnr(peer));
}

void BM_LiqAllThreads(benchmark::State& state) {
    Result r;
    // Lifts the limit of one thread that the side-by-side benchmarks set earlier in the same
    // process.
    omp_set_num_threads(omp_get_num_procs());
    for (auto _ : state) Liq(&r);
    state.counters["threads"] = omp_get_num_procs();
}

BENCHMARK(BM_QuantiseSideBySide)
    ->Arg(OMQUANT_WU)
    ->Arg(OMQUANT_MEDIAN_CUT)
    ->Arg(OMQUANT_NEURAL_NET)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiqAllThreads)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// No name pairs here either, as the comparison happens inside each side-by-side benchmark.
int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {});
}
