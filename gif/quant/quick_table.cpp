// The quick table of median cut and the neural net, and the remaps that
// look pixels up in a table after damped error diffusion.
//
// The quick table holds for every cell of a 32 x 64 x 32 grid the entry
// nearest to the cell's lower corner. Entries are searched in the order of
// their channel sums: since (sum of d)^2 <= 3 x (sum of d^2), an entry whose
// sum differs from the corner's by D is no nearer than D^2, so each scan
// stops once D^2 reaches the best distance. The search runs four entries at
// a time on SSE4.2 (quick_table_sse42.cpp); the scalar twin fills the same
// table.
#include <cstring>
#include <initializer_list>

#include "gif/quant/quant_internal.h"
#include "gif/quant/quick_table.h"
#include "platform/cpu_features.h"

namespace lupex::quant {
namespace {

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

// The shares of a damped error (at most 14 in size) that go to the row
// below, rounded toward zero: 3/16 down-left and 5/16 straight down. The
// 1/16 down-right share is always 0.
struct ShareTable {
    int8_t downLeft[32], down[32];
    constexpr ShareTable() : downLeft(), down() {
        for (int32_t e = -16; e < 16; ++e) {
            downLeft[e + 16] = int8_t(3 * e / 16);
            down[e + 16] = int8_t(5 * e / 16);
        }
    }
};
constexpr ShareTable kShare;

// The remap of both table kinds: `Lookup` gives the index of the adjusted
// pixel, `Emit` writes the output of column x. The running errors stay within
// the damping bounds, so every clamped value lies inside the table. The pixel
// below is held after its straight-down share and stored once the next
// pixel's down-left share is in; on the last row, "below" is the row itself
// and the pixels written are those already looked up.
template <int32_t kChannel, int32_t kSum, class Lookup, class Emit>
void DiffuseRemap(uint8_t* pixels, int64_t stride, int32_t width, int32_t height,
                  const uint8_t* palette, Lookup lookup, Emit emit) {
    // Damping keeps each error's square within kChannel, so the share tables'
    // range of -16 to 15 holds every error.
    static_assert(kChannel < 16 * 16);
    const uint8_t* clamp = kClamp.v + 256;
    const int8_t* downLeft = kShare.downLeft + 16;
    const int8_t* down = kShare.down + 16;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + y * stride;
        uint8_t* b = y + 1 < height ? p + stride : p;
        int32_t e[3] = {0, 0, 0};
        int32_t held[3] = {0, 0, 0};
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
                b[-3] = clamp[held[0] - downLeft[e[0]]];
                b[-2] = clamp[held[1] - downLeft[e[1]]];
                b[-1] = clamp[held[2] - downLeft[e[2]]];
            }
            held[0] = clamp[b[0] - down[e[0]]];
            held[1] = clamp[b[1] - down[e[1]]];
            held[2] = clamp[b[2] - down[e[2]]];
        }
        b[-3] = uint8_t(held[0]);
        b[-2] = uint8_t(held[1]);
        b[-1] = uint8_t(held[2]);
    }
}

}  // namespace

void FillQuickTableScalar(const SortedPalette& s, uint8_t* table) {
    const int32_t *c0s = s.c[0] + kSortedPad, *c1s = s.c[1] + kSortedPad,
                  *c2s = s.c[2] + kSortedPad, *sums = s.sum + kSortedPad;
    ForEachCell(table, [&](int32_t c0, int32_t c1, int32_t c2) {
        auto distance = [&](int32_t t) {
            const int32_t d0 = c0s[t] - c0, d1 = c1s[t] - c1, d2 = c2s[t] - c2;
            return 3 * (d0 * d0 + d1 * d1 + d2 * d2);
        };
        const int32_t w = c0 + c1 + c2;
        const int32_t probe = SumProbe(s, w);
        int32_t best = probe, bestDistance = distance(probe);
        // Upward from the next entry, then downward from the one before.
        for (const int32_t step : {1, -1}) {
            for (int32_t t = probe + step; t >= 0 && t < s.count; t += step) {
                const int32_t gap = (sums[t] - w) * (sums[t] - w);
                if (gap >= bestDistance || gap > kMaxSumGap * kMaxSumGap) break;
                const int32_t d = distance(t);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = t;
                }
            }
        }
        return best;
    });
}

void GetQkTabFromPalette(uint8_t* palette, int32_t count, uint8_t* table) {
    if (count <= 0) return;
    if (count > kPaletteEntries) count = kPaletteEntries;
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
    SortedPalette sorted = {};
    sorted.count = count;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t k = 0; k < 3; ++k) sorted.c[k][kSortedPad + i] = e[i].c[k];
        sorted.sum[kSortedPad + i] = e[i].sum;
    }
    const QuickFillFn fill =
        platform::PickForLevel<QuickFillFn>(FillQuickTableScalar, FillQuickTableSse, nullptr);
    fill(sorted, table);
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
