// Four filters of the engine's toolbox: a box blur of any rectangular
// window, a fixed-grid deblocking filter, 8-bit BGR to HSV, and a bilinear
// resize of packed 4:2:2 YUV into BGR24.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/core/plane_layout.h"
#include "engine/upscale/cubic_math.h"
#include "engine/upscale/osr_filters.h"

namespace lupex::upscale {
namespace {

using lupex::engine::AllocateArray;
using lupex::engine::Release;

constexpr uint32_t kBgr24 = 0x201;

// ---- Box blur ----

// The rows (or columns) y - before .. y + after that lie inside 0 .. length - 1.
struct Window {
    int32_t before, after, length;
    int32_t First(int32_t y) const { return std::max(y - before, 0); }
    int32_t Last(int32_t y) const { return std::min(int64_t(y) + after, int64_t(length - 1)); }
    int32_t Count(int32_t y) const { return Last(y) - First(y) + 1; }
};

// Column sums over the window's rows, kept up to date row by row; each
// output row takes prefix sums of them along the row. Sums stay exact in 64
// bits. When the blur runs in place, the rows still to be subtracted are kept
// in a ring before they are overwritten.
MStatus BoxBlur(MMemHandle mem, const uint8_t* src, int32_t width, int32_t height, int32_t pitch,
                int32_t channels, uint8_t* dst, Window rows, Window cols) {
    const int64_t samples = int64_t(width) * channels;
    const bool inPlace = src == dst;
    const int32_t ringRows = inPlace ? std::min(rows.before + 1, height) : 0;
    int64_t* sums = AllocateArray<int64_t>(mem, 2 * samples + channels);
    uint8_t* ring = ringRows ? AllocateArray<uint8_t>(mem, ringRows * samples, false) : nullptr;
    // Per output column: the reciprocal of its window's count, and where its
    // window starts and ends in the prefix sums.
    int32_t* recip = AllocateArray<int32_t>(mem, 3 * int64_t(width), false);
    if (!sums || (ringRows && !ring) || !recip) {
        Release(mem, sums);
        Release(mem, ring);
        Release(mem, recip);
        return MERR_NO_MEMORY;
    }
    int32_t* from = recip + width;
    int32_t* to = from + width;
    for (int32_t x = 0; x < width; ++x) {
        from[x] = channels * cols.First(x);
        to[x] = channels * (cols.Last(x) + 1);
    }
    int64_t* column = sums;
    int64_t* prefix = sums + samples;  // prefix[c + channels * (x + 1)]: columns 0 .. x
    auto addRow = [&](const uint8_t* r) {
        for (int64_t i = 0; i < samples; ++i) column[i] += r[i];
    };
    auto swapRows = [&](const uint8_t* leaving, const uint8_t* joining) {
        for (int64_t i = 0; i < samples; ++i) column[i] += int32_t(joining[i]) - leaving[i];
    };
    auto srcRow = [&](int32_t y) { return src + int64_t(y) * pitch; };
    for (int32_t y = 0; y <= rows.Last(0); ++y) addRow(srcRow(y));
    int32_t recipRows = -1;
    for (int32_t y = 0; y < height; ++y) {
        if (rows.Count(y) != recipRows) {
            recipRows = rows.Count(y);
            for (int32_t x = 0; x < width; ++x)
                recip[x] = int32_t((int64_t(1) << 23) / (int64_t(recipRows) * cols.Count(x)));
        }
        for (int64_t i = 0; i < samples; ++i) prefix[i + channels] = prefix[i] + column[i];
        if (inPlace)
            std::memcpy(ring + int64_t(y % ringRows) * samples, srcRow(y), size_t(samples));
        uint8_t* out = dst + int64_t(y) * pitch;
        auto outputRow = [&](auto channelCount) {
            constexpr int32_t n = decltype(channelCount)::value;
            for (int32_t x = 0; x < width; ++x)
                for (int32_t c = 0; c < n; ++c)
                    out[int64_t(n) * x + c] = static_cast<uint8_t>(
                        ((prefix[to[x] + c] - prefix[from[x] + c]) * recip[x]) >> 23);
        };
        if (channels == 1)
            outputRow(std::integral_constant<int32_t, 1>{});
        else
            outputRow(std::integral_constant<int32_t, 3>{});
        // Move the window down: row y - before leaves, row y + 1 + after joins.
        if (y + 1 < height) {
            const int32_t leaving = y - rows.before;
            const uint8_t* left = leaving < 0 ? nullptr
                                  : inPlace   ? ring + int64_t(leaving % ringRows) * samples
                                              : srcRow(leaving);
            const uint8_t* joining =
                int64_t(y) + 1 + rows.after < height ? srcRow(y + 1 + rows.after) : nullptr;
            if (left && joining)
                swapRows(left, joining);
            else if (joining)
                addRow(joining);
            else if (left)
                for (int64_t i = 0; i < samples; ++i) column[i] -= left[i];
        }
    }
    Release(mem, sums);
    Release(mem, ring);
    Release(mem, recip);
    return MOK;
}

// ---- Deblocking ----

struct LumaPlane {
    uint8_t* data;
    int32_t width, height, pitch, stride, offset;
    uint8_t& At(int32_t x, int32_t y) const {
        return data[int64_t(y) * pitch + int64_t(stride) * x + offset];
    }
};

// Moves the three samples on each side of an edge toward each other by
// (3m + 4) >> 3, (m + 2) >> 2 and (m + 4) >> 3, m = |p - q|.
template <class At>
void SoftenEdge(At at) {
    const int32_t q = at(-1), p = at(0);
    const int32_t m = std::abs(p - q), s = q > p ? 1 : -1;
    const int32_t steps[3] = {(3 * m + 4) >> 3, (m + 2) >> 2, (m + 4) >> 3};
    for (int k = 0; k < 3; ++k) {
        at(k) = Clamp255(at(k) + s * steps[k]);
        at(-1 - k) = Clamp255(at(-1 - k) - s * steps[k]);
    }
}

void Deblock(const LumaPlane& l, int32_t count, int32_t bw, int32_t bh) {
    // Vertical edges, block row by block row; then horizontal edges. Edges
    // lie further out as j or i grows, so the loops stop at the first one
    // whose reach leaves the plane: a count far beyond the grid costs nothing.
    // Blocks of no width or height put every edge at column or row 0.
    if (bw <= 0 || bh <= 0) return;
    for (int64_t i = 0; i < count && i * bh < l.height; ++i) {
        const int32_t y0 = int32_t(i * bh);
        const int32_t y1 = int32_t(std::min((i + 1) * bh, int64_t(l.height)));
        for (int64_t j = 1; j < count; ++j) {
            const int64_t x = (j * bw) & ~int64_t(3);
            if (x + 2 >= l.width) break;
            if (x < 3) continue;
            for (int32_t y = y0; y < y1; ++y)
                SoftenEdge([&](int32_t k) -> uint8_t& { return l.At(int32_t(x) + k, y); });
        }
    }
    const int32_t gridWidth = int32_t(std::min(int64_t(count) * bw, int64_t(l.width)));
    for (int64_t i = 1; i < count; ++i) {
        const int64_t y = i * bh;
        if (y + 2 >= l.height) break;
        if (y < 3) continue;
        for (int32_t x = 0; x < gridWidth; ++x)
            SoftenEdge([&](int32_t k) -> uint8_t& { return l.At(x, int32_t(y) + k); });
    }
}

// ---- YUV 4:2:2 to BGR24 ----

constexpr int32_t kSlots = 6;  // per output pair: Y0, Y1 (Q7), U sum, V sum, two unused

struct ColumnEntry {
    uint16_t y, wy, u, wu, v, wv;
};
static_assert(sizeof(ColumnEntry) == 12);

struct RowEntry {
    uint16_t row, weight;
};
static_assert(sizeof(RowEntry) == 4);

// Index and Q7 weight of a centred position; a negative fraction takes index
// 0 with weight 0.
template <class T>
std::pair<int32_t, int32_t> Centred(T ratio, int32_t i) {
    const T e = ratio * (static_cast<T>(i) + T(0.5)) - T(0.5);
    const int32_t index = static_cast<int32_t>(e);
    const T f = e - static_cast<T>(index);
    if (f < T(0)) return {0, 0};
    return {index, static_cast<int32_t>(f * T(128) + T(0.5))};
}

void FillRowBuffer(const uint8_t* s, const ColumnEntry* cols, int32_t interpolating, int32_t pairs,
                   int32_t* buffer) {
    for (int32_t j = 0; j < pairs; ++j) {
        int32_t* b = buffer + kSlots * j;
        for (int k = 0; k < 2; ++k) {
            const int32_t i = 2 * j + k;
            const ColumnEntry& c = cols[i];
            const int32_t y = s[c.y];
            b[k] = i < interpolating ? y * 128 + (s[c.y + 2] - y) * c.wy : y * 128;
        }
        b[2] = s[cols[2 * j].u] + s[cols[2 * j + 1].u];
        b[3] = s[cols[2 * j].v] + s[cols[2 * j + 1].v];
        b[4] = b[5] = 0;
    }
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;

MStatus otvImageBoxBlur(MMemHandle mem, const uint8_t* src, int32_t width, int32_t height,
                        int32_t pitch, uint32_t format, uint8_t* dst, int32_t left, int32_t top,
                        int32_t right, int32_t bottom) {
    if (!src || !dst || left < 0 || top < 0 || right < 0 || bottom < 0) return MERR_INVALID_PARAM;
    if (int64_t(top) + bottom == 0 || int64_t(left) + right == 0) return MERR_INVALID_PARAM;
    const int32_t channels = format == kBgr24 ? 3 : 1;
    if (width <= 0 || height <= 0 || int64_t(pitch) < int64_t(channels) * width)
        return MERR_INVALID_PARAM;
    // Radii beyond the image reach nothing more.
    const Window rows{std::min(top, height), std::min(bottom, height - 1), height};
    const Window cols{std::min(left, width), std::min(right, width), width};
    return BoxBlur(mem, src, width, height, pitch, channels, dst, rows, cols);
}

MStatus otvBlockingReduction(uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                             int32_t count, uint32_t format) {
    const bool packed = format == OSVL_PAF_YUYV || format == OSVL_PAF_UYVY;
    const bool planar = format == OSVL_PAF_I420 || format == OSVL_PAF_I422 ||
                        (format >= OSVL_PAF_NV12 && format <= OSVL_PAF_NV61);
    if (!packed && !planar) return MERR_UNSUPPORTED;
    if (!plane || width <= 0 || height <= 0 || count < 0 ||
        int64_t(pitch) < (packed ? 2 : 1) * int64_t(width))
        return MERR_INVALID_PARAM;
    int32_t bw, bh;
    if (planar) {
        bw = (width / 48) * 12;
        bh = (height / 24) * 6;
    } else {
        bw = (count == 16 ? 1 : 2) * (width / 16);
        bh = (count == 16 ? 1 : 2) * (height / 16);
    }
    const LumaPlane l{plane, width, height, pitch, packed ? 2 : 1, format == OSVL_PAF_UYVY ? 1 : 0};
    Deblock(l, count, bw, bh);
    return MOK;
}

MStatus otvBGR2HSV(MMemHandle mem, const uint8_t* bgr, int32_t width, int32_t height, int32_t pitch,
                   uint8_t* hsv) {
    if (!bgr || !hsv || width <= 0 || height <= 0 || int64_t(pitch) < 3 * int64_t(width))
        return MERR_INVALID_PARAM;
    // Q12 reciprocals: 255 x 4096 / i for the saturation, 30 x 4096 / i for
    // the hue, rounded; both 0 at i = 0.
    int32_t* tables = AllocateArray<int32_t>(mem, 512, false);
    if (!tables) return MERR_NO_MEMORY;
    int32_t* sat = tables;
    int32_t* hue = tables + 256;
    sat[0] = hue[0] = 0;
    for (int32_t i = 1; i < 256; ++i) {
        sat[i] = static_cast<int32_t>(1044480.0 / i + 0.5);
        hue[i] = static_cast<int32_t>(737280.0 / (6.0 * i) + 0.5);
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bgr + int64_t(y) * pitch;
        uint8_t* out = hsv + int64_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            const int32_t v = std::max({b, g, r}), d = v - std::min({b, g, r});
            const int32_t s = (d * sat[v] + 2048) >> 12;
            // R wins ties, then G.
            const int32_t num = v == r ? g - b : v == g ? b - r + 2 * d : r - g + 4 * d;
            const int32_t t = num * hue[d] + 2048;
            int32_t h = t >> 12;
            if (t < 0) h += 180;
            out[3 * x] = Clamp255(h);
            out[3 * x + 1] = static_cast<uint8_t>(s);
            out[3 * x + 2] = static_cast<uint8_t>(v);
        }
    }
    Release(mem, tables);
    return MOK;
}

void Resize_Bilinear_YUY2ToBGR24_Y(uint8_t* out, const int32_t* upper, const int32_t* lower,
                                   int32_t valueCount, int32_t weight) {
    if (!out || !upper || valueCount < 0) return;
    const int32_t pairs = valueCount / kSlots;
    for (int32_t j = 0; j < pairs; ++j) {
        const int32_t* a = upper + kSlots * j;
        const int32_t* b = lower ? lower + kSlots * j : nullptr;
        int32_t y[2], u, v;
        // Luma blended in Q14 and rounded, only bits 14 .. 21 kept (the
        // integer part times 16384); chroma the mean of its two or four samples.
        for (int k = 0; k < 2; ++k)
            y[k] = (b ? a[k] * 128 + (b[k] - a[k]) * weight + 8192 : a[k] * 128 + 8192) & 0x3FC000;
        if (b) {
            u = (((a[2] + b[2] + 2) >> 2) & 0xFF) - 128;
            v = (((a[3] + b[3] + 2) >> 2) & 0xFF) - 128;
        } else {
            u = ((a[2] + 1) >> 1) - 128;
            v = ((a[3] + 1) >> 1) - 128;
        }
        for (int k = 0; k < 2; ++k) {
            uint8_t* p = out + 3 * (2 * j + k);
            p[0] = Clamp255((y[k] + 29049 * u + 8192) >> 14);
            p[1] = Clamp255((y[k] - 5636 * u - 11698 * v + 8192) >> 14);
            p[2] = Clamp255((y[k] + 22987 * v + 8192) >> 14);
        }
    }
}

MStatus otvImageResize_BL_HSV(MMemHandle mem, const OSVLOFFSCREEN* src, uint8_t* dst,
                              int32_t dstWidth, int32_t dstHeight, int32_t dstPitch) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    if (src->format != OSVL_PAF_YUYV && src->format != OSVL_PAF_UYVY) return MERR_UNSUPPORTED;
    const int32_t sw = src->width, sh = src->height;
    // Column entries hold 16-bit byte offsets, row entries 16-bit rows.
    if (!src->plane[0] || sw < 2 || (sw & 1) || sh < 1 || sw > 32767 || sh > 0x10000 ||
        src->pitch[0] < 2 * int64_t(sw) || dstWidth < 2 || (dstWidth & 1) || dstHeight < 1 ||
        dstHeight > 0xFFFF || int64_t(dstPitch) < 3 * int64_t(dstWidth))
        return MERR_INVALID_PARAM;
    const bool uyvy = src->format == OSVL_PAF_UYVY;
    const int32_t yOff = uyvy ? 1 : 0, uOff = uyvy ? 0 : 1, vOff = uyvy ? 2 : 3;
    int32_t* block = AllocateArray<int32_t>(mem, 9 * int64_t(dstWidth) + dstHeight, false);
    if (!block) return MERR_NO_MEMORY;
    int32_t* lineA = block;
    int32_t* lineB = block + 3 * int64_t(dstWidth);
    auto* cols = reinterpret_cast<ColumnEntry*>(block + 6 * int64_t(dstWidth));
    auto* rows = reinterpret_cast<RowEntry*>(block + 9 * int64_t(dstWidth));
    const double columnRatio = double(sw) / double(dstWidth);
    int32_t interpolating = dstWidth;
    for (int32_t i = 0; i < dstWidth; ++i) {
        auto [x, w] = Centred<double>(columnRatio, i);
        if (x >= sw - 1) {
            x = sw - 1;
            w = 0;
            interpolating = std::min(interpolating, i);
        }
        const int32_t pair = 4 * (x / 2);
        cols[i] = {uint16_t(2 * x + yOff), uint16_t(w),
                   uint16_t(pair + uOff),  0,
                   uint16_t(pair + vOff),  0};
    }
    const float rowRatio = static_cast<float>(sh) / static_cast<float>(dstHeight);
    for (int32_t i = 0; i < dstHeight; ++i) {
        auto [r, w] = Centred<float>(rowRatio, i);
        rows[i] = {uint16_t(std::min(r, sh - 1)), uint16_t(w)};
    }
    const int32_t pairs = dstWidth / 2;
    int32_t prevTop = -1, prevLower = -1;
    for (int32_t i = 0; i < dstHeight; ++i) {
        const int32_t top = rows[i].row, wy = rows[i].weight;
        const int32_t lower = (wy != 0 && top < sh - 1) ? top + 1 : top;
        auto srow = [&](int32_t r) { return src->plane[0] + int64_t(r) * src->pitch[0]; };
        if (top != prevTop || lower != prevLower) {
            // A pair shifted by one row keeps its lower line as the new upper.
            if (top == prevLower && prevLower != prevTop)
                std::swap(lineA, lineB);
            else if (top != prevTop)
                FillRowBuffer(srow(top), cols, interpolating, pairs, lineA);
            if (lower != top) FillRowBuffer(srow(lower), cols, interpolating, pairs, lineB);
            prevTop = top;
            prevLower = lower;
        }
        Resize_Bilinear_YUY2ToBGR24_Y(dst + int64_t(i) * dstPitch, lineA,
                                      lower != top ? lineB : nullptr, kSlots * pairs, wy);
    }
    Release(mem, block);
    return MOK;
}
