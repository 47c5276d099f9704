// The camera roads of the conversion engine against libyuv on the same input
// in the same run: 4000 x 3000 I420 to NV21 and back at 1:1, and NV21 reduced
// to 2000 x 1500 by bilinear sampling. Each pair prints our time over libyuv's.
#include "convert/mpp.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kW = 4000, kH = 3000;

struct Planes {
    std::vector<uint8_t> y, c1, c2;
    uint8_t* p[3];
    int32_t pitch[3];
};

// Planar 4:2:0 (three planes) or semi-planar (one interleaved chroma plane).
Planes Make(int w, int h, bool semi, bool nv21) {
    Planes s;
    s.y.resize(size_t(w) * h);
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (semi) {
        s.c1.resize(size_t(2 * cw) * ch);
        s.p[0] = s.y.data();
        s.p[1] = nv21 ? s.c1.data() + 1 : s.c1.data();
        s.p[2] = nv21 ? s.c1.data() : s.c1.data() + 1;
        s.pitch[0] = w;
        s.pitch[1] = s.pitch[2] = 2 * cw;
    } else {
        s.c1.resize(size_t(cw) * ch);
        s.c2.resize(size_t(cw) * ch);
        s.p[0] = s.y.data();
        s.p[1] = s.c1.data();
        s.p[2] = s.c2.data();
        s.pitch[0] = w;
        s.pitch[1] = s.pitch[2] = cw;
    }
    uint32_t v = 12345;
    for (auto* plane : {&s.y, &s.c1, &s.c2})
        for (auto& b : *plane) b = uint8_t((v = v * 1103515245u + 12345u) >> 24);
    return s;
}

MPP_HANDLE Create(uint32_t dst, int dw, int dh, uint32_t src, int sw, int sh, int32_t interpolation) {
    MPP_IMAGE_DESC d, s;
    std::memset(&d, 0, sizeof d);
    std::memset(&s, 0, sizeof s);
    d.colorId = dst;
    d.width = dw;
    d.height = dh;
    s.colorId = src;
    s.width = sw;
    s.height = sh;
    MPP_PARAM p;
    std::memset(&p, 0, sizeof p);
    p.interpolation = interpolation;
    p.mode = MPP_MODE_SPLIT;  // as the image library makes them
    p.alpha = 255;
    MPP_HANDLE h = nullptr;
    if (MPPCreate(&d, &s, &p, &h) != MOK) std::abort();
    return h;
}

// Times of one call of each side, in milliseconds: the fastest of the runs,
// which other load on the machine cannot lengthen, the two sides alternating so
// that both run in the same conditions.
void FastestMs(const std::function<void()>& ours, const std::function<void()>& peer, double* a, double* b,
              int reps = 41) {
    std::vector<double> ta, tb;
    const auto time = [](const std::function<void()>& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int i = 0; i < reps; ++i) {
        ta.push_back(time(ours));
        tb.push_back(time(peer));
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    *a = ta.front();
    *b = tb.front();
}

void Pair(benchmark::State& state, const char* what, const std::function<void()>& ours,
          const std::function<void()>& peer) {
    ours();
    peer();
    for (auto _ : state) ours();
    double a, b;
    FastestMs(ours, peer, &a, &b);
    state.counters["ours_ms"] = a;
    state.counters["libyuv_ms"] = b;
    state.counters["ratio"] = a / b;
    std::printf("%s: ours %.3f ms, libyuv %.3f ms, ratio %.3f\n", what, a, b, a / b);
}

void BM_I420ToNV21(benchmark::State& state) {
    Planes src = Make(kW, kH, false, false), dst = Make(kW, kH, true, true), ref = Make(kW, kH, true, true);
    MPP_HANDLE h = Create(0x70001002u, kW, kH, 0x50001811u, kW, kH, 0);
    Pair(state, "I420 to NV21 4000x3000",
         [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
         [&] {
             libyuv::I420ToNV21(src.p[0], kW, src.p[1], kW / 2, src.p[2], kW / 2, ref.y.data(), kW, ref.c1.data(), kW,
                                kW, kH);
         });
    MPPDestroy(h);
}

void BM_NV21ToI420(benchmark::State& state) {
    Planes src = Make(kW, kH, true, true), dst = Make(kW, kH, false, false), ref = Make(kW, kH, false, false);
    MPP_HANDLE h = Create(0x50001811u, kW, kH, 0x70001002u, kW, kH, 0);
    Pair(state, "NV21 to I420 4000x3000",
         [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
         [&] {
             libyuv::NV21ToI420(src.y.data(), kW, src.c1.data(), kW, ref.p[0], kW, ref.p[1], kW / 2, ref.p[2], kW / 2,
                                kW, kH);
         });
    MPPDestroy(h);
}

void BM_NV21BilinearHalf(benchmark::State& state) {
    constexpr int dw = kW / 2, dh = kH / 2;
    Planes src = Make(kW, kH, true, true), dst = Make(dw, dh, true, true), ref = Make(dw, dh, true, false);
    MPP_HANDLE h = Create(0x70001002u, dw, dh, 0x70001002u, kW, kH, MPP_INTERP_BILINEAR);
    Pair(state, "NV21 bilinear 4000x3000 to 2000x1500",
         [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
         [&] {
             libyuv::NV12Scale(src.y.data(), kW, src.c1.data(), kW, kW, kH, ref.y.data(), dw, ref.c1.data(), dw, dw,
                               dh, libyuv::kFilterBilinear);
         });
    MPPDestroy(h);
}

// The road of a decoded size that differs from the bitmap's: planar 4:2:0 to
// NV21 resized, served by the generic converter's row path. libyuv scales the
// planes and interleaves in two steps.
void ScaledI420ToNV21(benchmark::State& state, int dw, int dh, int32_t interpolation) {
    Planes src = Make(kW, kH, false, false), dst = Make(dw, dh, true, true), mid = Make(dw, dh, false, false),
           ref = Make(dw, dh, true, true);
    MPP_HANDLE h = Create(0x70001002u, dw, dh, 0x50001811u, kW, kH, interpolation);
    char what[96];
    std::snprintf(what, sizeof what, "I420 4000x3000 to NV21 %dx%d %s", dw, dh,
                  interpolation == MPP_INTERP_BILINEAR ? "bilinear" : "nearest");
    const libyuv::FilterMode filter = interpolation == MPP_INTERP_BILINEAR ? libyuv::kFilterBilinear : libyuv::kFilterNone;
    Pair(state, what, [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
         [&] {
             libyuv::I420Scale(src.p[0], kW, src.p[1], kW / 2, src.p[2], kW / 2, kW, kH, mid.p[0], dw, mid.p[1],
                               mid.pitch[1], mid.p[2], mid.pitch[2], dw, dh, filter);
             libyuv::I420ToNV21(mid.p[0], dw, mid.p[1], mid.pitch[1], mid.p[2], mid.pitch[2], ref.y.data(), dw,
                                ref.c1.data(), ref.pitch[1], dw, dh);
         });
    MPPDestroy(h);
}

void BM_I420ToNV21BilinearHalf(benchmark::State& state) { ScaledI420ToNV21(state, kW / 2, kH / 2, MPP_INTERP_BILINEAR); }
void BM_I420ToNV21NearestThreeQuarters(benchmark::State& state) { ScaledI420ToNV21(state, 3000, 2250, 0); }

}  // namespace

BENCHMARK(BM_I420ToNV21BilinearHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I420ToNV21NearestThreeQuarters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I420ToNV21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NV21ToI420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NV21BilinearHalf)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
