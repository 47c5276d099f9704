// Catmull-Rom (a = -0.5) resizing of one plane in Q10: rows filtered
// horizontally into four rotating 32-bit row buffers, then vertically with
// rounding from Q20.
#include <algorithm>
#include <cstring>

#include "engine/core/plane_layout.h"
#include "engine/upscale/cubic_scale_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/osr_filters.h"
#include "engine/upscale/rows_scalar.h"

namespace lupex::upscale {
namespace {

constexpr int32_t kFractions = 1024;  // kernel entries 0 .. 1024
constexpr int32_t kKernelEntries = kFractions + 1;

// The kernel: entry i holds c0 = the weight at distance i / 1024 and c1 = the
// weight at distance 1 + i / 1024.
struct Kernel {
    const int32_t* e;
    int32_t Near(int32_t f) const { return e[2 * f]; }
    int32_t Far(int32_t f) const { return e[2 * f + 1]; }
    // Taps at distances 1 + x, x, 1 - x, 2 - x of fraction f.
    void Taps(int32_t f, int32_t* w) const {
        w[0] = Far(f);
        w[1] = Near(f);
        w[2] = Near(kFractions - f);
        w[3] = Far(kFractions - f);
    }
    // Entries within -128 .. 1024, as InitCubicCoeffTab makes them: the bound
    // under which the vector rows are exact.
    bool Bounded() const {
        for (int32_t i = 0; i < 2 * kKernelEntries; ++i)
            if (e[i] < -128 || e[i] > 1024) return false;
        return true;
    }
};

int32_t Fraction(float v) {
    return std::clamp(static_cast<int32_t>(v * 1024.0f + 0.5f), 0, kFractions);
}

// Horizontal sums of one source row (Q10, no shift); taps outside the row
// take its nearest sample. Runs of columns whose taps lie inside go to the
// row kernel when the kernel is bounded (bounded: its sums fit 32 bits).
void FilterRow(const uint8_t* s, int32_t srcWidth, const int32_t* columns, int32_t dstWidth,
               const Kernel& k, bool bounded, int32_t* out) {
    auto inside = [&](int32_t j) {
        const int32_t p = columns[2 * j], f = columns[2 * j + 1];
        return bounded && p >= 1 && p + 2 <= srcWidth - 1 && f >= 0 && f <= kFractions;
    };
    const Dsp& dsp = ActiveDsp();
    for (int32_t j = 0; j < dstWidth;) {
        if (inside(j)) {
            int32_t e = j + 1;
            while (e < dstWidth && inside(e)) ++e;
            dsp.catmullTaps(out + j, s, columns + 2 * j, k.e, e - j);
            j = e;
            continue;
        }
        const int32_t p = std::clamp(columns[2 * j], -2, srcWidth);
        const int32_t f = std::clamp(columns[2 * j + 1], 0, kFractions);
        int32_t w[4];
        k.Taps(f, w);
        int64_t h = 0;
        for (int t = 0; t < 4; ++t) h += int64_t(w[t]) * s[std::clamp(p - 1 + t, 0, srcWidth - 1)];
        out[j] = static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
        ++j;
    }
}

// The cache block: a header of the sizes it was made for, the four row
// buffers, the column table.
struct CacheHeader {
    int32_t srcWidth, dstWidth, firstSafe, endSafe;
};

int64_t CacheBytes(int32_t dstWidth) {
    return int64_t(sizeof(CacheHeader)) + 24 * int64_t(dstWidth);
}

void FillColumns(int32_t srcWidth, int32_t dstWidth, int32_t* columns, CacheHeader* h) {
    const float ratio = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
    h->firstSafe = dstWidth;
    h->endSafe = -1;
    for (int32_t j = 0; j < dstWidth; ++j) {
        const float x = ratio * static_cast<float>(j);
        const int32_t p = std::clamp(static_cast<int32_t>(x), -2, srcWidth);
        columns[2 * j] = p;
        columns[2 * j + 1] = Fraction(x - static_cast<float>(p));
        if (p >= 1 && h->firstSafe == dstWidth) h->firstSafe = j;
        if (p + 2 < srcWidth) h->endSafe = j + 1;
    }
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;

int32_t InitCubicCoeffTab(int32_t* table) {
    if (!table) return 0;
    for (int32_t i = 0; i < kKernelEntries; ++i) {
        const float x = static_cast<float>(i) / 1024.0f;
        const float x1 = x + 1.0f;
        const float near = ((1.5f * x - 2.5f) * (x * x) + 1.0f) * 1024.0f + 0.5f;
        const float far = (((-0.5f * x1 + 2.5f) * x1 - 4.0f) * x1 + 2.0f) * 1024.0f + 0.5f;
        table[2 * i] = static_cast<int32_t>(near);
        table[2 * i + 1] = static_cast<int32_t>(far);
    }
    return kKernelEntries;
}

int32_t Resize_Bicubic_8u_C1(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                             int32_t srcPitch, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                             int32_t dstPitch, int32_t /*firstSafe*/, int32_t /*endSafe*/,
                             const int32_t* columnTable, const int32_t* kernelTable,
                             int32_t* const rowBuffers[4]) {
    if (!src || !dst || !columnTable || !kernelTable || !rowBuffers || srcWidth <= 0 ||
        srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0 || srcPitch < srcWidth ||
        dstPitch < dstWidth)
        return 0;
    for (int k = 0; k < 4; ++k)
        if (!rowBuffers[k]) return 0;
    // Which column's taps lie inside is read from the table itself: the
    // tested and untested forms give the same sums there.
    const Kernel kernel{kernelTable};
    const bool vector = kernel.Bounded();
    int32_t* held[4] = {rowBuffers[0], rowBuffers[1], rowBuffers[2], rowBuffers[3]};
    int32_t heldRow[4] = {-1, -1, -1, -1};
    const float ratio = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
    for (int32_t i = 0; i < dstHeight; ++i) {
        const float y = ratio * static_cast<float>(i);
        const int32_t k = static_cast<int32_t>(y);
        const int32_t e = Fraction(y - static_cast<float>(k));
        // Rows k - 1 .. k + 2 (clamped): keep the buffers that hold one of
        // them, refill the others.
        int32_t need[4];
        for (int t = 0; t < 4; ++t) need[t] = std::clamp(k - 1 + t, 0, srcHeight - 1);
        const int32_t* rows[4];
        bool used[4] = {false, false, false, false};
        for (int t = 0; t < 4; ++t)
            for (int b = 0; b < 4; ++b)
                if (heldRow[b] == need[t]) used[b] = true;
        for (int t = 0; t < 4; ++t) {
            int b = 0;
            while (b < 4 && heldRow[b] != need[t]) ++b;
            if (b == 4) {
                b = 0;
                while (used[b]) ++b;
                used[b] = true;
                heldRow[b] = need[t];
                FilterRow(src + int64_t(need[t]) * srcPitch, srcWidth, columnTable, dstWidth,
                          kernel, vector, held[b]);
            }
            rows[t] = held[b];
        }
        int32_t w[4];
        kernel.Taps(e, w);
        uint8_t* out = dst + int64_t(i) * dstPitch;
        if (vector)
            ActiveDsp().catmullColumns(out, rows, w, dstWidth);
        else
            scalar::CatmullColumns(out, rows, w, dstWidth);
    }
    return dstWidth;
}

MStatus ImageResize_Cubic_C1(MMemHandle mem, const uint8_t* src, int32_t srcWidth,
                             int32_t srcHeight, int32_t srcPitch, uint8_t* dst, int32_t dstWidth,
                             int32_t dstHeight, int32_t dstPitch, OSR_CUBIC_CACHE* cache) {
    if (!cache || !src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 ||
        dstHeight <= 0 || srcPitch < srcWidth || dstPitch < dstWidth)
        return MERR_INVALID_PARAM;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        for (int32_t y = 0; y < dstHeight; ++y)
            std::memmove(dst + int64_t(y) * dstPitch, src + int64_t(y) * srcPitch,
                         size_t(dstWidth));
        return MOK;
    }
    if (std::min(srcWidth, dstWidth) <= 4 || std::min(srcHeight, dstHeight) <= 4)
        return MERR_INVALID_PARAM;
    // The block fits one pair of widths; other widths make it anew.
    auto* header = static_cast<CacheHeader*>(cache->block);
    if (header && (header->srcWidth != srcWidth || header->dstWidth != dstWidth)) {
        lupex::engine::Release(mem, cache->block);
        header = nullptr;
    }
    if (!header) {
        header = static_cast<CacheHeader*>(lupex::engine::Allocate(mem, CacheBytes(dstWidth)));
        if (!header) return MERR_NO_MEMORY;
        header->srcWidth = srcWidth;
        header->dstWidth = dstWidth;
        FillColumns(srcWidth, dstWidth,
                    reinterpret_cast<int32_t*>(header + 1) + 4 * int64_t(dstWidth), header);
        cache->block = header;
    }
    if (!cache->kernel) {
        cache->kernel = lupex::engine::AllocateArray<int32_t>(mem, 2 * kKernelEntries, false);
        if (!cache->kernel) return MERR_NO_MEMORY;
        InitCubicCoeffTab(cache->kernel);
    }
    int32_t* words = reinterpret_cast<int32_t*>(header + 1);
    int32_t* const rows[4] = {words, words + dstWidth, words + 2 * int64_t(dstWidth),
                              words + 3 * int64_t(dstWidth)};
    Resize_Bicubic_8u_C1(src, srcWidth, srcHeight, srcPitch, dst, dstWidth, dstHeight, dstPitch,
                         header->firstSafe, header->endSafe, words + 4 * int64_t(dstWidth),
                         cache->kernel, rows);
    return MOK;
}
