// Quarter turns and mirrors at 1:1 through split handles against libyuv on the
// same input in the same run, at 1920 x 1080 and 4000 x 3000: planar 4:2:0 to
// itself (I420Rotate, I420Mirror), NV21 into planar 4:2:0 (NV12ToI420Rotate
// with the chroma planes named the other way round) and NV21 to itself (luma
// and the chroma pairs rotated as planes of bytes and of 16-bit units).
#include "convert/bench_util.h"

#include <libyuv.h>

namespace {

using namespace lupex::bench;

// Format ids for Create. The ids of a handle must agree with the Kind of the planes later passed
// to MPProcess, since the planes themselves carry no format.
constexpr uint32_t kI420 = 0x50001811u, kNV21 = 0x70001002u;

// Knows two turns only: every value other than MPP_ROTATE_90 is treated as 270 degrees, here and
// in Name.
libyuv::RotationMode Mode(uint32_t orientation) {
    return orientation == MPP_ROTATE_90 ? libyuv::kRotate90 : libyuv::kRotate270;
}

const char* Name(uint32_t orientation) {
    return orientation == MPP_ROTATE_90 ? "90" : "270";
}

// A quarter turn swaps the sides, so a 1920 x 1080 source needs planes of 1080 x 1920. `dst` takes
// our output and `ref` libyuv's, both laid out alike, so the two sides read the same source but
// never write to the same memory.
void I420Rotate(benchmark::State& state, uint32_t orientation) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Planes src = Make(Kind::I420, w, h), dst = Make(Kind::I420, h, w), ref = Make(Kind::I420, h, w);
    // Create takes the destination first, with its sides already swapped; the source follows with
    // its own.
    MPP_HANDLE handle = Create(kI420, h, w, kI420, w, h, MPP_INTERP_BILINEAR, orientation);
    char what[96];
    std::snprintf(what, sizeof what, "I420 rotate %s %dx%d", Name(orientation), w, h);
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            // libyuv wants the size before the turn, and the destination's swapped sides show only
            // in its pitches.
            libyuv::I420Rotate(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                               src.pitch[2], ref.p[0], ref.pitch[0], ref.p[1], ref.pitch[1],
                               ref.p[2], ref.pitch[2], w, h, Mode(orientation));
        });
    MPPDestroy(handle);
}

// The two sides see the same chroma plane differently. Our call gets src.p, where p[1] points at
// the U bytes and p[2] at the V bytes, one byte apart in the same plane; libyuv gets the start of
// the pairs.
void NV21ToI420Rotate(benchmark::State& state, uint32_t orientation) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Planes src = Make(Kind::NV21, w, h), dst = Make(Kind::I420, h, w), ref = Make(Kind::I420, h, w);
    MPP_HANDLE handle = Create(kI420, h, w, kNV21, w, h, MPP_INTERP_BILINEAR, orientation);
    char what[96];
    std::snprintf(what, sizeof what, "NV21 to I420 rotate %s %dx%d", Name(orientation), w, h);
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            // NV21's pairs are V, U: libyuv's NV12 with U and V written the other way.
            libyuv::NV12ToI420Rotate(src.p[0], src.pitch[0], src.pairs, src.pitch[1], ref.p[0],
                                     ref.pitch[0], ref.p[2], ref.pitch[2], ref.p[1], ref.pitch[1],
                                     w, h, Mode(orientation));
        });
    MPPDestroy(handle);
}

// Rotates the luma and the interleaved chroma in two libyuv calls, timed together as the peer of
// our single call.
void NV21Rotate(benchmark::State& state, uint32_t orientation) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Planes src = Make(Kind::NV21, w, h), dst = Make(Kind::NV21, h, w), ref = Make(Kind::NV21, h, w);
    MPP_HANDLE handle = Create(kNV21, h, w, kNV21, w, h, MPP_INTERP_BILINEAR, orientation);
    char what[96];
    std::snprintf(what, sizeof what, "NV21 rotate %s %dx%d", Name(orientation), w, h);
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::RotatePlane(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], w, h,
                                Mode(orientation));
            // Each V, U pair moves as one 16-bit unit, which keeps V ahead of U after the turn.
            // Pitches count units here, so 1920 bytes become 960. The sides are rounded up as in
            // Make, and its 64-byte alignment makes the cast to uint16_t hold.
            libyuv::RotatePlane_16(reinterpret_cast<const uint16_t*>(src.pairs), src.pitch[1] / 2,
                                   reinterpret_cast<uint16_t*>(ref.pairs), ref.pitch[1] / 2,
                                   (w + 1) / 2, (h + 1) / 2, Mode(orientation));
        });
    // The lambdas hold the handle and planes by reference. Pair has finished all its calls when it
    // returns, so the handle can go now and not earlier.
    MPPDestroy(handle);
}

void BM_I420Rotate90(benchmark::State& state) {
    I420Rotate(state, MPP_ROTATE_90);
}
void BM_I420Rotate270(benchmark::State& state) {
    I420Rotate(state, MPP_ROTATE_270);
}
void BM_NV21ToI420Rotate90(benchmark::State& state) {
    NV21ToI420Rotate(state, MPP_ROTATE_90);
}
void BM_NV21ToI420Rotate270(benchmark::State& state) {
    NV21ToI420Rotate(state, MPP_ROTATE_270);
}
void BM_NV21Rotate90(benchmark::State& state) {
    NV21Rotate(state, MPP_ROTATE_90);
}

// A mirror keeps the sides, so source and both destinations share one size and the handle is
// created with w, h twice.
void BM_I420Mirror(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Planes src = Make(Kind::I420, w, h), dst = Make(Kind::I420, w, h), ref = Make(Kind::I420, w, h);
    MPP_HANDLE handle = Create(kI420, w, h, kI420, w, h, MPP_INTERP_BILINEAR, MPP_ORIENT_MIRROR);
    char what[96];
    std::snprintf(what, sizeof what, "I420 mirror %dx%d", w, h);
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            libyuv::I420Mirror(src.p[0], src.pitch[0], src.p[1], src.pitch[1], src.p[2],
                               src.pitch[2], ref.p[0], ref.pitch[0], ref.p[1], ref.pitch[1],
                               ref.p[2], ref.pitch[2], w, h);
        });
    MPPDestroy(handle);
}

void BM_NV21Mirror(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Planes src = Make(Kind::NV21, w, h), dst = Make(Kind::NV21, w, h), ref = Make(Kind::NV21, w, h);
    MPP_HANDLE handle = Create(kNV21, w, h, kNV21, w, h, MPP_INTERP_BILINEAR, MPP_ORIENT_MIRROR);
    char what[96];
    std::snprintf(what, sizeof what, "NV21 mirror %dx%d", w, h);
    Pair(
        state, what, [&] { MPProcess(handle, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            // The NV12 call serves NV21 as well: it reverses the order of the pairs but not the
            // bytes inside them, so V stays first.
            libyuv::NV12Mirror(src.p[0], src.pitch[0], src.pairs, src.pitch[1], ref.p[0],
                               ref.pitch[0], ref.pairs, ref.pitch[1], w, h);
        });
    MPPDestroy(handle);
}

// The arguments arrive as state.range(0) and state.range(1), width before height. The iteration
// count is left to the library and governs only the benchmark loop; the printed ratio comes from
// the 41 alternating calls that Pair makes by default.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}

}  // namespace

// Apply registers one benchmark per size, named with its arguments, such as
// "BM_I420Rotate90/1920/1080", which is the form a command-line filter matches.
BENCHMARK(BM_I420Rotate90)->Apply(Sizes);
BENCHMARK(BM_I420Rotate270)->Apply(Sizes);
BENCHMARK(BM_NV21ToI420Rotate90)->Apply(Sizes);
BENCHMARK(BM_NV21ToI420Rotate270)->Apply(Sizes);
BENCHMARK(BM_NV21Rotate90)->Apply(Sizes);
BENCHMARK(BM_I420Mirror)->Apply(Sizes);
BENCHMARK(BM_NV21Mirror)->Apply(Sizes);
