// The camera roads of the conversion engine against libyuv on the same input
// in the same run: I420 to NV21 and back at 1:1, and NV21 reduced to half its
// size by bilinear sampling, from 640 x 480 to 4000 x 3000 (2000 x 1500 fits
// in the last-level cache, 4000 x 3000 does not), each with planes on cache
// lines, with planes that start anywhere and with one contiguous frame. Each
// pair prints our time, libyuv's and their ratio.
#include "convert/bench_util.h"

#include <libyuv.h>

namespace {

using namespace lupex::bench;

constexpr uint32_t kI420 = 0x50001811u, kNV21 = 0x70001002u;

struct Cell {
    int w, h;
    Layout layout;
    explicit Cell(const benchmark::State& state)
        : w(int(state.range(0))), h(int(state.range(1))), layout(Layout(state.range(2))) {}
    Planes Source(Kind kind) const { return Make(kind, w, h, layout, kSourceOffset); }
    Planes Destination(Kind kind, int dw, int dh) const {
        return Make(kind, dw, dh, layout, kDestinationOffset);
    }
    // Enough calls that the fastest of a small frame is as steady as that of a
    // large one: about 500 million pixels per side.
    int Reps() const {
        const int n = int(500000000 / (int64_t(w) * h));
        return n < 41 ? 41 : n;
    }
    void Name(char* what, size_t size, const char* job) const {
        std::snprintf(what, size, "%s %dx%d %s", job, w, h, LayoutName(layout));
    }
};

// A 1:1 job through a split handle against libyuv's call on the same planes.
template <class Peer>
void OneToOne(benchmark::State& state, Kind from, uint32_t fromId, Kind to, uint32_t toId,
              const char* job, Peer peer) {
    const Cell c(state);
    Planes src = c.Source(from), dst = c.Destination(to, c.w, c.h),
           ref = c.Destination(to, c.w, c.h);
    MPP_HANDLE handle = Create(toId, c.w, c.h, fromId, c.w, c.h, 0);
    char what[96];
    c.Name(what, sizeof what, job);
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] { peer(src, ref, c.w, c.h); }, c.Reps());
    MPPDestroy(handle);
}

void BM_I420ToNV21(benchmark::State& state) {
    OneToOne(state, Kind::I420, kI420, Kind::NV21, kNV21, "I420 to NV21",
             [](const Planes& s, const Planes& d, int w, int h) {
                 libyuv::I420ToNV21(s.p[0], s.pitch[0], s.p[1], s.pitch[1], s.p[2], s.pitch[2],
                                    d.p[0], d.pitch[0], d.pairs, d.pitch[1], w, h);
             });
}

void BM_NV21ToI420(benchmark::State& state) {
    OneToOne(state, Kind::NV21, kNV21, Kind::I420, kI420, "NV21 to I420",
             [](const Planes& s, const Planes& d, int w, int h) {
                 libyuv::NV21ToI420(s.p[0], s.pitch[0], s.pairs, s.pitch[1], d.p[0], d.pitch[0],
                                    d.p[1], d.pitch[1], d.p[2], d.pitch[2], w, h);
             });
}

// libyuv's NV12 scaler serves NV21 too: it moves the chroma pairs whole.
void BM_NV21BilinearHalf(benchmark::State& state) {
    const Cell c(state);
    const int w = c.w, h = c.h, dw = w / 2, dh = h / 2;
    Planes src = c.Source(Kind::NV21), dst = c.Destination(Kind::NV21, dw, dh),
           ref = c.Destination(Kind::NV21, dw, dh);
    MPP_HANDLE handle = Create(kNV21, dw, dh, kNV21, w, h, MPP_INTERP_BILINEAR);
    char what[96];
    c.Name(what, sizeof what, "NV21 bilinear half");
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::NV12Scale(src.p[0], src.pitch[0], src.pairs, src.pitch[1], w, h, ref.p[0],
                              ref.pitch[0], ref.pairs, ref.pitch[1], dw, dh,
                              libyuv::kFilterBilinear);
        },
        c.Reps());
    MPPDestroy(handle);
}

void Cells(benchmark::internal::Benchmark* b) {
    for (const auto& [w, h] : {std::pair{640, 480}, {1920, 1080}, {2000, 1500}, {4000, 3000}})
        for (Layout l : {Layout::kAligned, Layout::kMisaligned, Layout::kContiguous})
            b->Args({w, h, int64_t(l)});
    b->ArgNames({"w", "h", "layout"})->Iterations(1)->Unit(benchmark::kMillisecond);
}

// The road of a decoded size that differs from the bitmap's: planar 4:2:0 to
// NV21 resized, served by the generic converter's row path. libyuv scales the
// planes and interleaves in two steps.
void ScaledI420ToNV21(benchmark::State& state, int dw, int dh, int32_t interpolation) {
    constexpr int kW = 4000, kH = 3000;
    Planes src = Make(Kind::I420, kW, kH), dst = Make(Kind::NV21, dw, dh),
           mid = Make(Kind::I420, dw, dh), ref = Make(Kind::NV21, dw, dh);
    MPP_HANDLE h = Create(kNV21, dw, dh, kI420, kW, kH, interpolation);
    char what[96];
    std::snprintf(what, sizeof what, "I420 4000x3000 to NV21 %dx%d %s", dw, dh,
                  interpolation == MPP_INTERP_BILINEAR ? "bilinear" : "nearest");
    const libyuv::FilterMode filter =
        interpolation == MPP_INTERP_BILINEAR ? libyuv::kFilterBilinear : libyuv::kFilterNone;
    Pair(
        state, what, [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::I420Scale(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                              src.pitch[2], kW, kH, mid.p[0], dw, mid.p[1], mid.pitch[1], mid.p[2],
                              mid.pitch[2], dw, dh, filter);
            libyuv::I420ToNV21(mid.p[0], dw, mid.p[1], mid.pitch[1], mid.p[2], mid.pitch[2],
                               ref.p[0], dw, ref.pairs, ref.pitch[1], dw, dh);
        });
    MPPDestroy(h);
}

void BM_I420ToNV21BilinearHalf(benchmark::State& state) {
    ScaledI420ToNV21(state, 2000, 1500, MPP_INTERP_BILINEAR);
}
void BM_I420ToNV21NearestThreeQuarters(benchmark::State& state) {
    ScaledI420ToNV21(state, 3000, 2250, 0);
}

}  // namespace

BENCHMARK(BM_I420ToNV21)->Apply(Cells);
BENCHMARK(BM_NV21ToI420)->Apply(Cells);
BENCHMARK(BM_NV21BilinearHalf)->Apply(Cells);
BENCHMARK(BM_I420ToNV21BilinearHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I420ToNV21NearestThreeQuarters)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
