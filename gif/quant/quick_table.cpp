// The quick table of median cut and the neural net, and the remaps that
// look pixels up in a table after damped error diffusion.
//
// The quick table holds for every cell of a 32 x 64 x 32 grid the entry
// nearest to the cell's lower corner. Entries are searched in the order of
// their channel sums: since (sum of d)^2 <= 3 x (sum of d^2), an entry whose
// sum differs from the corner's by D is no nearer than D^2, so each scan
// stops once D^2 reaches the best distance.
#include <cstring>
#include <initializer_list>

#include "gif/quant/quant_internal.h"

namespace lupex::quant {
namespace {

// The scans from the bisection's entry stop beyond this channel-sum gap.
constexpr int32_t kMaxSumGapSquared = 9999;

struct SortedEntry {
    int32_t c[3];
    int32_t sum;
};

// Damped diffusion: the running errors are halved while a squared error
// exceeds kChannel, their sum exceeds kSum, or it exceeds twice the pixel's
// own squared distance to its colour.
template <int32_t kChannel, int32_t kSum>
inline void Damp(int32_t* e, int32_t m) {
    for (;;) {
        const int32_t s0 = e[0] * e[0], s1 = e[1] * e[1], s2 = e[2] * e[2];
        const int32_t s = s0 + s1 + s2;
        if (s0 <= kChannel && s1 <= kChannel && s2 <= kChannel && s <= kSum && s <= m) return;
        e[0] /= 2;
        e[1] /= 2;
        e[2] /= 2;
    }
}

// v clamped to 0..255 for v from -256 to 511.
struct ClampTable {
    uint8_t v[768];
    constexpr ClampTable() : v() {
        for (int32_t i = 0; i < 768; ++i) v[i] = uint8_t(i < 256 ? 0 : i > 511 ? 255 : i - 256);
    }
};
constexpr ClampTable kClamp;

// The remap of both table kinds: `Lookup` gives the index of the adjusted
// pixel, `Emit` writes the output of column x. The running errors stay within
// the damping bounds (at most 14 after damping), so every clamped value lies
// inside the table.
template <int32_t kChannel, int32_t kSum, class Lookup, class Emit>
void DiffuseRemap(uint8_t* pixels, int64_t stride, int32_t width, int32_t height,
                  const uint8_t* palette, Lookup lookup, Emit emit) {
    const uint8_t* clamp = kClamp.v + 256;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + y * stride;
        // "Below" the last row is the row itself.
        uint8_t* b = y + 1 < height ? p + stride : p;
        int32_t e[3] = {0, 0, 0};
        for (int32_t x = 0; x < width; ++x, p += 3, b += 3) {
            const int32_t q = lookup(clamp[p[0] - e[0]], clamp[p[1] - e[1]], clamp[p[2] - e[2]]);
            emit(y, x, q);
            const uint8_t* c = palette + 4 * q;
            const int32_t d0 = c[0] - p[0], d1 = c[1] - p[1], d2 = c[2] - p[2];
            e[0] += d0;
            e[1] += d1;
            e[2] += d2;
            Damp<kChannel, kSum>(e, 2 * (d0 * d0 + d1 * d1 + d2 * d2));
            if (x > 0) {
                b[-3] = clamp[b[-3] - 3 * e[0] / 16];
                b[-2] = clamp[b[-2] - 3 * e[1] / 16];
                b[-1] = clamp[b[-1] - 3 * e[2] / 16];
            }
            b[0] = clamp[b[0] - 5 * e[0] / 16];
            b[1] = clamp[b[1] - 5 * e[1] / 16];
            b[2] = clamp[b[2] - 5 * e[2] / 16];
            if (x + 1 < width) {
                b[3] = clamp[b[3] - e[0] / 16];
                b[4] = clamp[b[4] - e[1] / 16];
                b[5] = clamp[b[5] - e[2] / 16];
            }
        }
    }
}

}  // namespace

void GetQkTabFromPalette(uint8_t* palette, int32_t count, uint8_t* table) {
    if (count <= 0) return;
    if (count > kPaletteEntries) count = kPaletteEntries;
    int32_t square[512];
    for (int32_t d = -256; d < 256; ++d) square[d + 256] = 3 * d * d;
    SortedEntry e[kPaletteEntries];
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = palette + 4 * i;
        e[i] = SortedEntry{{p[0], p[1], p[2]}, p[0] + p[1] + p[2]};
    }
    // Selection sort: the first smallest remaining entry is swapped into place.
    for (int32_t i = 0; i < count; ++i) {
        int32_t min = i;
        for (int32_t j = i + 1; j < count; ++j)
            if (e[j].sum < e[min].sum) min = j;
        const SortedEntry t = e[i];
        e[i] = e[min];
        e[min] = t;
    }
    auto distance = [&](const SortedEntry& s, int32_t c0, int32_t c1, int32_t c2) {
        return square[s.c[0] - c0 + 256] + square[s.c[1] - c1 + 256] + square[s.c[2] - c2 + 256];
    };
    for (int32_t i = 0; i < 32; ++i) {          // byte 2 field
        for (int32_t j = 0; j < 64; ++j) {      // byte 1 field
            for (int32_t k = 0; k < 32; ++k) {  // byte 0 field
                const int32_t c0 = 8 * k, c1 = 4 * j, c2 = 8 * i;
                const int32_t w = c0 + c1 + c2;
                int32_t lo = 0, hi = count - 1, probe = 0;
                while (lo <= hi) {
                    probe = (lo + hi) / 2;
                    if (e[probe].sum == w) break;
                    if (e[probe].sum < w)
                        lo = probe + 1;
                    else
                        hi = probe - 1;
                }
                int32_t best = probe, bestDistance = distance(e[probe], c0, c1, c2);
                // Upward from the next entry, then downward from the one before.
                for (const int32_t step : {1, -1}) {
                    for (int32_t t = probe + step; t >= 0 && t < count; t += step) {
                        const int32_t gap = (e[t].sum - w) * (e[t].sum - w);
                        if (gap >= bestDistance || gap > kMaxSumGapSquared) break;
                        const int32_t d = distance(e[t], c0, c1, c2);
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = t;
                        }
                    }
                }
                table[k << 11 | j << 5 | i] = uint8_t(best);
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = palette + 4 * i;
        p[0] = uint8_t(e[i].c[0]);
        p[1] = uint8_t(e[i].c[1]);
        p[2] = uint8_t(e[i].c[2]);
    }
}

void RemapFloyd(uint8_t* pixels, int64_t stride, uint8_t* indices, int64_t indexStride,
                int32_t width, int32_t height, const uint8_t* table, const uint8_t* palette) {
    DiffuseRemap<100, 200>(
        pixels, stride, width, height, palette,
        [table](int32_t b0, int32_t b1, int32_t b2) {
            return int32_t(table[QuickIndex(b0, b1, b2)]);
        },
        [indices, indexStride](int32_t y, int32_t x, int32_t q) {
            indices[y * indexStride + x] = uint8_t(q);
        });
}

void RemapSimpleStrided(const Image& image, uint8_t* indices, int64_t indexStride,
                        const uint8_t* table) {
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.Row(y);
        uint8_t* out = indices + y * indexStride;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = row + 3 * x;
            out[x] = table[QuickIndex(p[0], p[1], p[2])];
        }
    }
}

}  // namespace lupex::quant

using namespace lupex::quant;

void RemapSimple(const uint8_t* pixels, uint8_t* indices, int32_t width, int32_t height,
                 const uint8_t* quickTable) {
    if (!pixels || !indices || !quickTable || width <= 0 || height <= 0) return;
    RemapSimpleStrided(Image{pixels, PackedStride(width), width, height}, indices,
                       IndexStride(width), quickTable);
}

void mediacut_RemapFloyd(uint8_t* pixels, uint8_t* output, int32_t width, int32_t height,
                         const uint8_t* table, const uint8_t* palette) {
    if (!pixels || !output || !table || !palette || width <= 0 || height <= 0) return;
    const int64_t stride = PackedStride(width);
    DiffuseRemap<200, 400>(
        pixels, stride, width, height, palette,
        [table](int32_t b0, int32_t b1, int32_t b2) {
            return int32_t(table[(b0 >> 3) << 10 | (b1 >> 3) << 5 | (b2 >> 3)]);
        },
        [output, stride, palette](int32_t y, int32_t x, int32_t q) {
            uint8_t* o = output + y * stride + 3 * x;
            std::memcpy(o, palette + 4 * q, 3);
        });
}
