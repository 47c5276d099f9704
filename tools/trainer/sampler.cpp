// Sampler of the trainer: for each target image (the degraded photograph at
// the enlarged resolution), each of its orientations and each grid phase, it
// decimates the target to the source the library would see, runs the
// library's own edge map, edge bitmap and cubic fill on it, visits exactly the
// pixels the trained drivers refine, classifies them with the library's class
// code, and accumulates per class the normal equations of the least-squares
// fit together with the cubic fill's values at the refined pixels (exact int64
// sums, so the result does not depend on the order of the images).
//
//   lupex_sr_sampler <factor> <orientations 1|8> <phases all|0> <stats out> <target.pgm>...
//
// Every sample also enters as its complement: the image 255 - target goes
// through the same steps (its bitmap is the same; its cubic fill is computed,
// not mirrored, because the fill's rounding is not symmetric).
//
// Stats file: for each class, int64 count, t^T t (taps x taps), t^T y
// (outputs x taps), y^T y (outputs), t^T c (outputs x taps), c^T y (outputs),
// c^T c (outputs), sum t (taps), sum y (outputs), sum c (outputs), with t the
// taps, y the targets and c the cubic fill; little-endian.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/plane_layout.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/trained_kernel.h"

namespace {

using namespace lupex::upscale;

struct Grey {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

bool ReadPgm(const char* path, Grey& g) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int maxv = 0;
    const bool ok = std::fscanf(f, "P5 %d %d %d", &g.w, &g.h, &maxv) == 3 && maxv == 255 &&
                    std::fgetc(f) != EOF;
    if (ok) {
        g.px.resize(size_t(g.w) * g.h);
        if (std::fread(g.px.data(), 1, g.px.size(), f) != g.px.size()) g.w = 0;
    }
    std::fclose(f);
    return ok && g.w > 0;
}

// Orientation k of the dihedral group: k / 2 quarter turns, then a mirror
// when k is odd.
Grey Oriented(const Grey& g, int k) {
    Grey r;
    const bool swap = (k / 2) & 1;
    r.w = swap ? g.h : g.w;
    r.h = swap ? g.w : g.h;
    r.px.resize(g.px.size());
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const int mx = (k & 1) ? r.w - 1 - x : x;
            int sx = mx, sy = y;
            switch (k / 2) {
                case 1:
                    sx = g.w - 1 - y, sy = mx;
                    break;
                case 2:
                    sx = g.w - 1 - mx, sy = g.h - 1 - y;
                    break;
                case 3:
                    sx = y, sy = g.h - 1 - mx;
                    break;
                default:
                    break;
            }
            r.px[size_t(y) * r.w + x] = g.at(sx, sy);
        }
    return r;
}

struct ClassStats {
    int taps, outs, classes;
    std::vector<int64_t> data;
    ClassStats(int t, int o, int c)
        : taps(t), outs(o), classes(c), data(size_t(c) * Stride(t, o), 0) {}
    static size_t Stride(int t, int o) {
        return 1 + size_t(t) * t + 2 * size_t(o) * t + 5 * size_t(o) + t;
    }
    void Add(int c, const int32_t* t, const int32_t* y, const int32_t* cubic) {
        int64_t* d = data.data() + size_t(c) * Stride(taps, outs);
        d[0] += 1;
        int64_t* tt = d + 1;
        for (int i = 0; i < taps; ++i)
            for (int j = 0; j < taps; ++j) tt[i * taps + j] += int64_t(t[i]) * t[j];
        int64_t* ty = tt + taps * taps;
        int64_t* yy = ty + outs * taps;
        int64_t* tc = yy + outs;
        int64_t* cy = tc + outs * taps;
        int64_t* cc = cy + outs;
        int64_t* st = cc + outs;
        int64_t* sy = st + taps;
        int64_t* sc = sy + outs;
        for (int i = 0; i < taps; ++i) st[i] += t[i];
        for (int o = 0; o < outs; ++o) {
            for (int i = 0; i < taps; ++i) {
                ty[o * taps + i] += int64_t(t[i]) * y[o];
                tc[o * taps + i] += int64_t(t[i]) * cubic[o];
            }
            yy[o] += int64_t(y[o]) * y[o];
            cy[o] += int64_t(cubic[o]) * y[o];
            cc[o] += int64_t(cubic[o]) * cubic[o];
            sy[o] += y[o];
            sc[o] += cubic[o];
        }
    }
};

// One source image: the target decimated at phase (ox, oy).
void SampleImage(const Grey& target, int n, int ox, int oy, ClassStats& stats) {
    const int sw = ((target.w - ox) / n) & ~1, sh = ((target.h - oy) / n) & ~1;
    if (sw < 16 || sh < 8) return;
    const int32_t edgePitch = int32_t(lupex::engine::Pitch4(sw));
    const int dw = n * sw;
    std::vector<uint8_t> src(size_t(sw) * sh), grid(size_t(dw) * n * sh);
    std::vector<uint8_t> map(size_t(edgePitch) * sh), bitmap(size_t(edgePitch) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[size_t(y) * sw + x] = target.at(n * x + ox, n * y + oy);

    OSR_CONTEXT c = LumaJob(src.data(), sw, sh, sw, grid.data(), dw, n, OSVL_PAF_NV21, nullptr,
                            map.data(), bitmap.data(), edgePitch);
    // The whole-image forms give the same map and bitmap as the trained
    // path's two-way splits, and the fill the same bytes as its split form.
    OSR_PreProcess_EdgeDetection_NoGain(&c);
    OSR_PreProcess_EdgeDilation_Bit(&c);
    if (n == 2)
        OSR_Bicubic_SeqBuf(grid.data(), dw, n * sh, dw);
    else
        OSR_Bicubic_SeqBuf_3x(grid.data(), dw, n * sh, dw);

    const int stride = BitmapStride(edgePitch);
    const int reach = n == 2 ? 1 : 2;
    const int taps = n == 2 ? kTaps2x : kTaps3x;
    const int outs = n == 2 ? 3 : 8;
    static const int out2dx[3] = {1, 0, 1}, out2dy[3] = {0, 1, 1};
    int32_t t[kTaps3x], yv[8], cv[8];
    // Rows and bytes as the drivers walk them.
    for (int sy = 2; sy <= sh - 3; ++sy) {
        const uint8_t* bits = bitmap.data() + size_t(sy) * stride;
        for (int b = 1; 8 * n * (b - 1) + 2 * n < c.dstWidth - 2 * n && b < stride; ++b) {
            for (int k = 0; k < 8; ++k) {
                if (!((bits[b] >> k) & 1)) continue;
                const int sx = 8 * b - 6 + k;
                if (sx > sw - 1 - reach) break;
                for (int i = 0; i < taps; ++i) {
                    const int dx = n == 2 ? kTapDx2x[i] : kTapDx3x[i];
                    const int dy = n == 2 ? kTapDy2x[i] : kTapDy3x[i];
                    t[i] = src[size_t(sy + dy) * sw + sx + dx];
                }
                for (int o = 0; o < outs; ++o) {
                    const int dx = n == 2 ? out2dx[o] : kOut3xDx[o];
                    const int dy = n == 2 ? out2dy[o] : kOut3xDy[o];
                    yv[o] = target.at(n * sx + dx + ox, n * sy + dy + oy);
                    cv[o] = grid[size_t(n * sy + dy) * dw + n * sx + dx];
                }
                stats.Add(n == 2 ? ClassOf2x(t) : ClassOf3x(t), t, yv, cv);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(
            stderr,
            "usage: %s <factor> <orientations 1|8> <phases all|0> <stats out> <target.pgm>...\n",
            argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]), orientations = std::atoi(argv[2]);
    const bool allPhases = std::strcmp(argv[3], "all") == 0;
    if ((n != 2 && n != 3) || (orientations != 1 && orientations != 8)) return 2;
    ClassStats stats(n == 2 ? kTaps2x : kTaps3x, n == 2 ? 3 : 8, n == 2 ? kClasses2x : kClasses3x);
    for (int i = 5; i < argc; ++i) {
        Grey g;
        if (!ReadPgm(argv[i], g)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        for (int complement = 0; complement < 2; ++complement) {
            if (complement)
                for (uint8_t& v : g.px) v = uint8_t(255 - v);
            for (int k = 0; k < orientations; ++k) {
                const Grey o = k == 0 ? g : Oriented(g, k);
                for (int oy = 0; oy < (allPhases ? n : 1); ++oy)
                    for (int ox = 0; ox < (allPhases ? n : 1); ++ox)
                        SampleImage(o, n, ox, oy, stats);
            }
        }
    }
    FILE* f = std::fopen(argv[4], "wb");
    if (!f ||
        std::fwrite(stats.data.data(), sizeof(int64_t), stats.data.size(), f) != stats.data.size())
        return 1;
    std::fclose(f);
    return 0;
}
