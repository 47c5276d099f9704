// Shared by the conversion engine's benchmarks: images in the layouts the
// engine and libyuv both take, placed in memory as callers place them,
// post-processors made as the image library makes them, and the timing of one
// call of ours beside one call of libyuv.
#pragma once

#include "common/aligned.h"
#include "common/ratio.h"
#include "convert/mpp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace lupex::bench {

// Planar 4:2:0 (three planes), semi-planar 4:2:0 (one interleaved chroma
// plane, V first for NV21) or a single packed plane of `bpp` bytes per pixel.
enum class Kind { I420, NV21, NV12, Packed };

// How an image's planes lie in memory: each in a block of its own starting on
// a 64-byte boundary; each in a block of its own starting `offset` + 16 k bytes
// past one (plane k); or one after another in a single 64-byte-aligned block,
// the whole frame as a decoder hands it over.
enum class Layout { kAligned, kMisaligned, kContiguous };

inline const char* LayoutName(Layout l) {
    return l == Layout::kAligned      ? "aligned"
           : l == Layout::kMisaligned ? "misaligned"
                                      : "contiguous";
}

// The misaligned sources start 17 bytes past a cache line (their planes 17, 33
// and 49) and their destinations 1 byte past one (1, 17, 33): no plane shares
// its alignment with the plane it is copied to, and no destination row lies
// just ahead of its source row modulo 4 KiB, where every load would wait for
// the stores before it.
inline constexpr size_t kSourceOffset = 17, kDestinationOffset = 1;

struct Planes {
    AlignedBytes block[3];
    uint8_t* p[3] = {nullptr, nullptr, nullptr};
    int32_t pitch[3] = {0, 0, 0};
    uint8_t* pairs = nullptr;  // the interleaved chroma plane of a semi-planar image
};

inline Planes Make(Kind kind, int w, int h, Layout layout, size_t offset, int bpp = 1) {
    Planes s;
    const size_t cw = size_t(w + 1) / 2, ch = size_t(h + 1) / 2;
    size_t bytes[3] = {size_t(w) * bpp * h, 0, 0};
    if (kind == Kind::I420)
        bytes[1] = bytes[2] = cw * ch;
    else if (kind != Kind::Packed)
        bytes[1] = 2 * cw * ch;
    uint8_t* start[3] = {nullptr, nullptr, nullptr};
    if (layout == Layout::kContiguous) {
        s.block[0] = AlignedBytes(bytes[0] + bytes[1] + bytes[2], 0);
        start[0] = s.block[0].data();
        start[1] = start[0] + bytes[0];
        start[2] = start[1] + bytes[1];
    } else {
        for (int k = 0; k < 3 && bytes[k]; ++k) {
            s.block[k] =
                AlignedBytes(bytes[k], layout == Layout::kAligned ? 0 : offset + 16 * size_t(k));
            start[k] = s.block[k].data();
        }
    }
    s.p[0] = start[0];
    s.pitch[0] = w * bpp;
    if (kind == Kind::Packed) {
        s.p[1] = s.p[2] = s.p[0];
        s.pitch[1] = s.pitch[2] = s.pitch[0];
    } else if (kind == Kind::I420) {
        s.p[1] = start[1];
        s.p[2] = start[2];
        s.pitch[1] = s.pitch[2] = int32_t(cw);
    } else {
        const bool nv21 = kind == Kind::NV21;
        s.pairs = start[1];
        s.p[1] = nv21 ? s.pairs + 1 : s.pairs;
        s.p[2] = nv21 ? s.pairs : s.pairs + 1;
        s.pitch[1] = s.pitch[2] = int32_t(2 * cw);
    }
    uint32_t v = 12345;
    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < bytes[k]; ++i)
            start[k][i] = uint8_t((v = v * 1103515245u + 12345u) >> 24);
    return s;
}

// Separately allocated planes, each on a cache line.
inline Planes Make(Kind kind, int w, int h, int bpp = 1) {
    return Make(kind, w, h, Layout::kAligned, 0, bpp);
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

// Our call against libyuv's inside one benchmark: the fastest of `reps` calls
// of each, taken in turn, which other load on the machine cannot lengthen.
inline void Pair(benchmark::State& state, const char* what, const std::function<void()>& ours,
                 const std::function<void()>& peer, int reps = 41) {
    TimeSideBySide(state, {"libyuv", "libyuv_ms", reps, Pick::kFastest}, what, ours, peer);
}

}  // namespace lupex::bench
