// Same-format 1:1 jobs of the conversion kernels against libyuv's row copies
// and mirrors on the same input in the same run, at 1920 x 1080: a centred
// crop of RGB24 (CopyPlane over its bytes), a copy of RGB32 (ARGBCopy) and of
// RGB565, and the mirrors of RGB24 and RGB32 (RGB24Mirror, ARGBMirror).
#include "convert/bench_util.h"

#include <libyuv.h>

namespace {

using namespace lupex::bench;

constexpr int kW = 1920, kH = 1080;
constexpr uint32_t kRGB24 = 0x16000777u, kRGB32 = 0x17000777u, kRGB565 = 0x15000454u;

// A crop of the middle half: the source planes start at the crop's corner, as
// the image library hands them over.
void BM_CropRGB24(benchmark::State& state) {
    const int cw = kW / 2, ch = kH / 2;
    Planes src = Make(Kind::Packed, kW, kH, 3), dst = Make(Kind::Packed, cw, ch, 3),
           ref = Make(Kind::Packed, cw, ch, 3);
    uint8_t* corner = src.p[0] + int64_t(kH / 4) * src.pitch[0] + 3 * (kW / 4);
    uint8_t* srcPlanes[3] = {corner, corner, corner};
    MPP_HANDLE h = Create(kRGB24, cw, ch, kRGB24, cw, ch, MPP_INTERP_BILINEAR);
    Pair(
        state, "RGB24 crop 1920x1080 to 960x540",
        [&] { MPProcess(h, dst.p, nullptr, dst.pitch, srcPlanes, src.pitch); },
        [&] { libyuv::CopyPlane(corner, src.pitch[0], ref.p[0], ref.pitch[0], 3 * cw, ch); });
    MPPDestroy(h);
}

void Copy(benchmark::State& state, const char* what, uint32_t id, int bpp) {
    Planes src = Make(Kind::Packed, kW, kH, bpp), dst = Make(Kind::Packed, kW, kH, bpp),
           ref = Make(Kind::Packed, kW, kH, bpp);
    MPP_HANDLE h = Create(id, kW, kH, id, kW, kH, MPP_INTERP_BILINEAR);
    Pair(
        state, what, [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            if (bpp == 4)
                libyuv::ARGBCopy(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], kW, kH);
            else
                libyuv::CopyPlane(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], bpp * kW, kH);
        });
    MPPDestroy(h);
}

void Mirror(benchmark::State& state, const char* what, uint32_t id, int bpp) {
    Planes src = Make(Kind::Packed, kW, kH, bpp), dst = Make(Kind::Packed, kW, kH, bpp),
           ref = Make(Kind::Packed, kW, kH, bpp);
    MPP_HANDLE h = Create(id, kW, kH, id, kW, kH, MPP_INTERP_BILINEAR, MPP_ORIENT_MIRROR);
    Pair(
        state, what, [&] { MPProcess(h, dst.p, nullptr, dst.pitch, src.p, src.pitch); },
        [&] {
            if (bpp == 4)
                libyuv::ARGBMirror(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], kW, kH);
            else
                libyuv::RGB24Mirror(src.p[0], src.pitch[0], ref.p[0], ref.pitch[0], kW, kH);
        });
    MPPDestroy(h);
}

void BM_CopyRGB32(benchmark::State& state) {
    Copy(state, "RGB32 copy 1920x1080", kRGB32, 4);
}
void BM_CopyRGB565(benchmark::State& state) {
    Copy(state, "RGB565 copy 1920x1080", kRGB565, 2);
}
void BM_MirrorRGB24(benchmark::State& state) {
    Mirror(state, "RGB24 mirror 1920x1080", kRGB24, 3);
}
void BM_MirrorRGB32(benchmark::State& state) {
    Mirror(state, "RGB32 mirror 1920x1080", kRGB32, 4);
}

}  // namespace

BENCHMARK(BM_CropRGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRGB32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorRGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorRGB32)->Unit(benchmark::kMillisecond);
