// Sampler of the trainer: for each target image (the degraded photograph at
// the enlarged resolution) and each grid phase, decimates it to the source the
// library would see, runs the library's own edge map and edge bitmap on it,
// visits exactly the pixels the trained drivers refine, classifies them with
// the library's class code, and accumulates per class the normal equations of
// the least-squares fit (exact int64 sums, so the result does not depend on the
// order of the images).
//
//   lupex_sr_sampler <factor> <stats out> <target.pgm>...
//
// Stats file: for each class, int64 count, then A^T A (taps x taps), A^T y
// (outputs x taps), y^T y (outputs), little-endian.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/plane_layout.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/trained_kernel.h"

namespace {

using namespace lupex::upscale;

struct Grey {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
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

struct ClassStats {
    int taps, outs;
    std::vector<int64_t> data;  // per class: count, AtA, Aty, yty
    int classes;
    ClassStats(int t, int o, int c)
        : taps(t), outs(o), data(size_t(c) * Stride(t, o), 0), classes(c) {}
    static size_t Stride(int t, int o) { return 1 + size_t(t) * t + size_t(o) * t + o; }
    void Add(int c, const int32_t* t, const int32_t* y) {
        int64_t* d = data.data() + size_t(c) * Stride(taps, outs);
        d[0] += 1;
        int64_t* ata = d + 1;
        for (int i = 0; i < taps; ++i)
            for (int j = 0; j < taps; ++j) ata[i * taps + j] += int64_t(t[i]) * t[j];
        int64_t* aty = ata + taps * taps;
        for (int o = 0; o < outs; ++o)
            for (int i = 0; i < taps; ++i) aty[o * taps + i] += int64_t(t[i]) * y[o];
        int64_t* yty = aty + outs * taps;
        for (int o = 0; o < outs; ++o) yty[o] += int64_t(y[o]) * y[o];
    }
};

// One source image: the target decimated at phase (ox, oy).
void SampleImage(const Grey& target, int n, int ox, int oy, ClassStats& stats) {
    const int sw = ((target.w - ox) / n) & ~1, sh = ((target.h - oy) / n) & ~1;
    if (sw < 16 || sh < 8) return;
    const int32_t edgePitch = int32_t(lupex::engine::Pitch4(sw));
    std::vector<uint8_t> src(size_t(sw) * sh), grid(size_t(n * sw) * n * sh);
    std::vector<uint8_t> map(size_t(edgePitch) * sh), bitmap(size_t(edgePitch) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            src[size_t(y) * sw + x] = target.px[size_t(n * y + oy) * target.w + n * x + ox];

    OSR_CONTEXT c = LumaJob(src.data(), sw, sh, sw, grid.data(), n * sw, n, OSVL_PAF_NV21, nullptr,
                            map.data(), bitmap.data(), edgePitch);
    // The whole-image forms give the same map and bitmap as the trained
    // path's two-way splits.
    OSR_PreProcess_EdgeDetection_NoGain(&c);
    OSR_PreProcess_EdgeDilation_Bit(&c);

    const int stride = BitmapStride(edgePitch);
    const int reach = n == 2 ? 1 : 2;
    const int taps = n == 2 ? kTaps2x : kTaps3x;
    const int outs = n == 2 ? 3 : 8;
    static const int out2dx[3] = {1, 0, 1}, out2dy[3] = {0, 1, 1};
    int32_t t[kTaps3x], tc[kTaps3x], yv[8], yc[8];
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
                    tc[i] = 255 - t[i];
                }
                for (int o = 0; o < outs; ++o) {
                    const int dx = n == 2 ? out2dx[o] : kOut3xDx[o];
                    const int dy = n == 2 ? out2dy[o] : kOut3xDy[o];
                    yv[o] = target.px[size_t(n * sy + dy + oy) * target.w + n * sx + dx + ox];
                    yc[o] = 255 - yv[o];
                }
                // The complement (255 - each value) is as likely as the sample;
                // it folds into the same or a neighbouring class.
                stats.Add(n == 2 ? ClassOf2x(t) : ClassOf3x(t), t, yv);
                stats.Add(n == 2 ? ClassOf2x(tc) : ClassOf3x(tc), tc, yc);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <factor> <stats out> <target.pgm>...\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    if (n != 2 && n != 3) return 2;
    ClassStats stats(n == 2 ? kTaps2x : kTaps3x, n == 2 ? 3 : 8, n == 2 ? kClasses2x : kClasses3x);
    for (int i = 3; i < argc; ++i) {
        Grey g;
        if (!ReadPgm(argv[i], g)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        for (int oy = 0; oy < n; ++oy)
            for (int ox = 0; ox < n; ++ox) SampleImage(g, n, ox, oy, stats);
    }
    FILE* f = std::fopen(argv[2], "wb");
    if (!f ||
        std::fwrite(stats.data.data(), sizeof(int64_t), stats.data.size(), f) != stats.data.size())
        return 1;
    std::fclose(f);
    return 0;
}
