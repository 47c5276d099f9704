// The camera roads of the conversion engine against libyuv on the same input
// in the same run: 4000 x 3000 I420 to NV21 and back at 1:1, and NV21 reduced
// to 2000 x 1500 by bilinear sampling. Each pair prints our time over libyuv's.
#include "convert/bench_util.h"

#include <libyuv.h>

namespace {

using namespace lupex::bench;

constexpr int kW = 4000, kH = 3000;

Planes Make(int w, int h, bool semi, bool nv21) {
    return lupex::bench::Make(semi ? (nv21 ? Kind::NV21 : Kind::NV12) : Kind::I420, w, h);
}

void BM_I420ToNV21(benchmark::State& state) {
    Planes src = Make(kW, kH, false, false), dst = Make(kW, kH, true, true),
           ref = Make(kW, kH, true, true);
    MPP_HANDLE h = Create(0x70001002u, kW, kH, 0x50001811u, kW, kH, 0);
    Pair(
        state, "I420 to NV21 4000x3000",
        [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::I420ToNV21(src.p[0], kW, src.p[1], kW / 2, src.p[2], kW / 2, ref.y.data(), kW,
                               ref.c1.data(), kW, kW, kH);
        });
    MPPDestroy(h);
}

void BM_NV21ToI420(benchmark::State& state) {
    Planes src = Make(kW, kH, true, true), dst = Make(kW, kH, false, false),
           ref = Make(kW, kH, false, false);
    MPP_HANDLE h = Create(0x50001811u, kW, kH, 0x70001002u, kW, kH, 0);
    Pair(
        state, "NV21 to I420 4000x3000",
        [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::NV21ToI420(src.y.data(), kW, src.c1.data(), kW, ref.p[0], kW, ref.p[1], kW / 2,
                               ref.p[2], kW / 2, kW, kH);
        });
    MPPDestroy(h);
}

void BM_NV21BilinearHalf(benchmark::State& state) {
    constexpr int dw = kW / 2, dh = kH / 2;
    Planes src = Make(kW, kH, true, true), dst = Make(dw, dh, true, true),
           ref = Make(dw, dh, true, false);
    MPP_HANDLE h = Create(0x70001002u, dw, dh, 0x70001002u, kW, kH, MPP_INTERP_BILINEAR);
    Pair(
        state, "NV21 bilinear 4000x3000 to 2000x1500",
        [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::NV12Scale(src.y.data(), kW, src.c1.data(), kW, kW, kH, ref.y.data(), dw,
                              ref.c1.data(), dw, dw, dh, libyuv::kFilterBilinear);
        });
    MPPDestroy(h);
}

// The road of a decoded size that differs from the bitmap's: planar 4:2:0 to
// NV21 resized, served by the generic converter's row path. libyuv scales the
// planes and interleaves in two steps.
void ScaledI420ToNV21(benchmark::State& state, int dw, int dh, int32_t interpolation) {
    Planes src = Make(kW, kH, false, false), dst = Make(dw, dh, true, true),
           mid = Make(dw, dh, false, false), ref = Make(dw, dh, true, true);
    MPP_HANDLE h = Create(0x70001002u, dw, dh, 0x50001811u, kW, kH, interpolation);
    char what[96];
    std::snprintf(what, sizeof what, "I420 4000x3000 to NV21 %dx%d %s", dw, dh,
                  interpolation == MPP_INTERP_BILINEAR ? "bilinear" : "nearest");
    const libyuv::FilterMode filter =
        interpolation == MPP_INTERP_BILINEAR ? libyuv::kFilterBilinear : libyuv::kFilterNone;
    Pair(
        state, what, [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::I420Scale(src.p[0], kW, src.p[1], kW / 2, src.p[2], kW / 2, kW, kH, mid.p[0],
                              dw, mid.p[1], mid.pitch[1], mid.p[2], mid.pitch[2], dw, dh, filter);
            libyuv::I420ToNV21(mid.p[0], dw, mid.p[1], mid.pitch[1], mid.p[2], mid.pitch[2],
                               ref.y.data(), dw, ref.c1.data(), ref.pitch[1], dw, dh);
        });
    MPPDestroy(h);
}

void BM_I420ToNV21BilinearHalf(benchmark::State& state) {
    ScaledI420ToNV21(state, kW / 2, kH / 2, MPP_INTERP_BILINEAR);
}
void BM_I420ToNV21NearestThreeQuarters(benchmark::State& state) {
    ScaledI420ToNV21(state, 3000, 2250, 0);
}

}  // namespace

BENCHMARK(BM_I420ToNV21BilinearHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I420ToNV21NearestThreeQuarters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I420ToNV21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NV21ToI420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NV21BilinearHalf)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
