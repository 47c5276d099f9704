// Shared by the conversion engine's benchmarks: images in the layouts the
// engine and libyuv both take, post-processors made as the image library makes
// them, and the timing of one call of ours beside one call of libyuv.
#pragma once

#include "common/ratio.h"
#include "convert/mpp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace lupex::bench {

// Planar 4:2:0 (three planes), semi-planar 4:2:0 (one interleaved chroma
// plane) or a single packed plane of `bpp` bytes per pixel.
struct Planes {
    std::vector<uint8_t> y, c1, c2;
    uint8_t* p[3] = {nullptr, nullptr, nullptr};
    int32_t pitch[3] = {0, 0, 0};
};

enum class Kind { I420, NV21, NV12, Packed };

inline Planes Make(Kind kind, int w, int h, int bpp = 1) {
    Planes s;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (kind == Kind::Packed) {
        s.y.resize(size_t(w) * bpp * h);
        s.p[0] = s.y.data();
        s.pitch[0] = s.pitch[1] = s.pitch[2] = w * bpp;
    } else if (kind == Kind::I420) {
        s.y.resize(size_t(w) * h);
        s.c1.resize(size_t(cw) * ch);
        s.c2.resize(size_t(cw) * ch);
        s.p[0] = s.y.data();
        s.p[1] = s.c1.data();
        s.p[2] = s.c2.data();
        s.pitch[0] = w;
        s.pitch[1] = s.pitch[2] = cw;
    } else {
        s.y.resize(size_t(w) * h);
        s.c1.resize(size_t(2 * cw) * ch);
        const bool nv21 = kind == Kind::NV21;
        s.p[0] = s.y.data();
        s.p[1] = nv21 ? s.c1.data() + 1 : s.c1.data();
        s.p[2] = nv21 ? s.c1.data() : s.c1.data() + 1;
        s.pitch[0] = w;
        s.pitch[1] = s.pitch[2] = 2 * cw;
    }
    uint32_t v = 12345;
    for (auto* plane : {&s.y, &s.c1, &s.c2})
        for (auto& b : *plane) b = uint8_t((v = v * 1103515245u + 12345u) >> 24);
    return s;
}

// A split handle with pass type 0 and full alpha, as the image library makes
// them for its transforms.
inline MPP_HANDLE Create(uint32_t dst, int dw, int dh, uint32_t src, int sw, int sh,
                         int32_t interpolation, uint32_t orientation = 0) {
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
    p.orientation = orientation;
    p.mode = MPP_MODE_SPLIT;
    p.alpha = 255;
    MPP_HANDLE h = nullptr;
    if (MPPCreate(&d, &s, &p, &h) != MOK) std::abort();
    return h;
}

// Our call against libyuv's inside one benchmark: the fastest of 41 calls of
// each, which other load on the machine cannot lengthen.
inline void Pair(benchmark::State& state, const char* what, const std::function<void()>& ours,
                 const std::function<void()>& peer) {
    TimeSideBySide(state, {"libyuv", "libyuv_ms", 41, Pick::kFastest}, what, ours, peer);
}

}  // namespace lupex::bench
