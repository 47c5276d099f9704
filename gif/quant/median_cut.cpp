// Median cut over a 32 x 32 x 32 histogram: boxes seeded on a coarse grid
// are split at the median plane of their longest axis, the box with the
// largest (extent - 3) x population first; each of the most populated boxes
// becomes one palette entry at its per-axis median.
#include <cstring>

#include "gif/quant/quant_internal.h"

namespace lupex::quant {
namespace {

constexpr int32_t kSide = 32;
constexpr int32_t kCells = kSide * kSide * kSide;
constexpr int32_t kSeedBoxes = 64;  // the 4 x 4 x 4 grid
enum BoxState : uint8_t { kSplittable = 0, kTooSmall = 1, kEmitted = 2 };

// Axis 0 is the byte-2 field (the cell index's low bits), axis 2 byte 0.
inline int32_t HistCell(int32_t a0, int32_t a1, int32_t a2) {
    return a2 << 10 | a1 << 5 | a0;
}

// Populations of the box's planes along `axis`, indexed by plane.
void PlaneSums(const int32_t* hist, const OMQuantCutBox& b, int32_t axis, int32_t* planes) {
    std::memset(planes, 0, sizeof(int32_t) * kSide);
    for (int32_t a2 = b.low[2]; a2 < b.high[2]; ++a2)
        for (int32_t a1 = b.low[1]; a1 < b.high[1]; ++a1) {
            const int32_t* row = hist + HistCell(0, a1, a2);
            if (axis == 0) {
                for (int32_t a0 = b.low[0]; a0 < b.high[0]; ++a0) planes[a0] += row[a0];
            } else {
                int32_t sum = 0;
                for (int32_t a0 = b.low[0]; a0 < b.high[0]; ++a0) sum += row[a0];
                planes[axis == 1 ? a1 : a2] += sum;
            }
        }
}

int32_t BoxPopulation(const int32_t* hist, const OMQuantCutBox& b) {
    int32_t planes[kSide];
    PlaneSums(hist, b, 0, planes);
    int32_t sum = 0;
    for (int32_t p = b.low[0]; p < b.high[0]; ++p) sum += planes[p];
    return sum;
}

int32_t Extent(const OMQuantCutBox& b, int32_t axis) {
    return b.high[axis] - b.low[axis];
}

// Axis 0 when it is at least as long as the others; else axis 2 when axis
// 1 is shorter than axis 0 or axis 2; else axis 1.
int32_t SplitAxis(const OMQuantCutBox& b) {
    const int32_t e0 = Extent(b, 0), e1 = Extent(b, 1), e2 = Extent(b, 2);
    if (e0 >= e1 && e0 >= e2) return 0;
    if (e1 < e0 || e1 < e2) return 2;
    return 1;
}

// Seeds the boxes: the occupied cells of an n x n x n grid (n = 2 below 32
// entries, 4 from 32), axis 0 outermost; below 16 entries one box over the
// whole histogram.
int32_t Seed(const int32_t* hist, int32_t count, OMQuantCutBox* boxes) {
    const int32_t n = count < 16 ? 1 : count < 32 ? 2 : 4;
    const int32_t size = kSide / n;
    int32_t made = 0;
    for (int32_t u = 0; u < n; ++u)
        for (int32_t v = 0; v < n; ++v)
            for (int32_t w = 0; w < n; ++w) {
                OMQuantCutBox b = {};
                b.low[0] = uint8_t(u * size);
                b.low[1] = uint8_t(v * size);
                b.low[2] = uint8_t(w * size);
                for (int32_t k = 0; k < 3; ++k) b.high[k] = uint8_t(b.low[k] + size);
                b.population = BoxPopulation(hist, b);
                if (b.population > 0) boxes[made++] = b;
            }
    return made;
}

void Split(const int32_t* hist, int32_t count, OMQuantCutBox* boxes, int32_t* made) {
    while (*made < count) {
        int32_t chosen = -1;
        int64_t largest = 0;
        for (int32_t i = 0; i < *made; ++i) {
            const OMQuantCutBox& b = boxes[i];
            if (b.state != kSplittable) continue;
            const int64_t product =
                int64_t(Extent(b, 0) + Extent(b, 1) + Extent(b, 2) - 3) * b.population;
            if (product > largest) {
                largest = product;
                chosen = i;
            }
        }
        if (chosen < 0) return;
        OMQuantCutBox& b = boxes[chosen];
        if (Extent(b, 0) + Extent(b, 1) + Extent(b, 2) <= 3) {
            b.state = kTooSmall;
            continue;
        }
        const int32_t axis = SplitAxis(b);
        int32_t planes[kSide];
        PlaneSums(hist, b, axis, planes);
        const int32_t lo = b.low[axis], hi = b.high[axis];
        const int32_t half = (b.population + 1) >> 1;
        int32_t sum = 0, stop = lo;
        for (int32_t p = lo; p <= hi - 2; ++p) {
            sum += planes[p];
            stop = p;
            if (sum >= half) break;
        }
        if (sum == 0) {
            // Everything lies in the last plane.
            b.low[axis] = uint8_t(hi - 1);
            continue;
        }
        OMQuantCutBox added = b;
        b.high[axis] = uint8_t(stop + 1);
        added.low[axis] = uint8_t(stop + 1);
        added.population = b.population - sum;
        b.population = sum;
        if (added.population > 0) boxes[(*made)++] = added;
    }
}

// The 5-bit value of one axis of a box: the plane after the one where the
// running sum reaches half the population.
int32_t MedianPlane(const int32_t* hist, const OMQuantCutBox& b, int32_t axis) {
    const int32_t lo = b.low[axis], hi = b.high[axis];
    if (b.population < 2) return lo;
    int32_t planes[kSide];
    PlaneSums(hist, b, axis, planes);
    const int32_t half = b.population >> 1;
    int32_t sum = 0;
    for (int32_t p = lo; p <= hi - 2; ++p) {
        sum += planes[p];
        if (sum >= half) return p + 1;
    }
    return hi - 2 >= lo ? hi - 1 : lo;
}

void Emit(const int32_t* hist, int32_t count, OMQuantCutBox* boxes, int32_t made,
          uint8_t* palette) {
    for (int32_t entry = 0; entry < count; ++entry) {
        int32_t chosen = -1, largest = 0;
        for (int32_t i = 0; i < made; ++i)
            if (boxes[i].state != kEmitted && boxes[i].population > largest) {
                largest = boxes[i].population;
                chosen = i;
            }
        if (chosen < 0) return;
        OMQuantCutBox& b = boxes[chosen];
        b.state = kEmitted;
        uint8_t* e = palette + 4 * entry;
        for (int32_t axis = 0; axis < 3; ++axis) {
            const int32_t v = MedianPlane(hist, b, axis);
            e[2 - axis] = uint8_t(v * 8 + v / 4);
        }
    }
}

}  // namespace

MStatus MedianCut(const Image& image, int32_t count, uint8_t* palette, uint8_t* table) {
    auto* hist = static_cast<int32_t*>(MMemAlloc(nullptr, kCells * int32_t(sizeof(int32_t))));
    const int32_t capacity = count > kSeedBoxes ? count : kSeedBoxes;
    auto* boxes =
        static_cast<OMQuantCutBox*>(MMemAlloc(nullptr, capacity * int32_t(sizeof(OMQuantCutBox))));
    if (!hist || !boxes) {
        MMemFree(nullptr, hist);
        MMemFree(nullptr, boxes);
        return MERR_NO_MEMORY;
    }
    std::memset(hist, 0, sizeof(int32_t) * kCells);
    std::memset(boxes, 0, sizeof(OMQuantCutBox) * size_t(capacity));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = row + 3 * x;
            ++hist[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)];
        }
    }
    int32_t made = Seed(hist, count, boxes);
    Split(hist, count, boxes, &made);
    Emit(hist, count, boxes, made, palette);
    MMemFree(nullptr, hist);
    MMemFree(nullptr, boxes);
    GetQkTabFromPalette(palette, count, table);
    return MOK;
}

}  // namespace lupex::quant

using namespace lupex::quant;

int32_t mediacut_GetPalette(const uint8_t* pixels, uint8_t* palette, uint8_t* quickTable,
                            int32_t width, int32_t height, int32_t count) {
    if (!pixels || !palette || !quickTable || width <= 0 || height <= 0) return 0;
    if (count < 1 || count > kPaletteEntries) return 0;
    const Image image{pixels, PackedStride(width), width, height};
    return MedianCut(image, count, palette, quickTable) == MOK ? 1 : 0;
}
