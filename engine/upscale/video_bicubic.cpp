// Cubic-convolution tables (a = -1, non-centred mapping) and the scalers that
// apply them: vertical pass into a 16-bit row buffer, then the horizontal
// pass, no rounding terms.
#include "engine/upscale/video_bicubic.h"

#include <algorithm>
#include <cmath>

#include "engine/upscale/cubic_scale_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/osr_filters.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/video_bicubic_kernels.h"

namespace lupex::upscale {
namespace {

// The outer weight at fraction v: (-v^3 + 2v^2 - v) x one, the polynomial
// as ((-v) v) v + (v v + v v) - v in single precision, rounded by floor(+0.5)
// in double precision.
int32_t OuterWeight(float v, float one) {
    // At v = 0.5 the polynomial is -0.125 + 0.5 - 0.5 = -0.125, so a scale of 64 gives -8. It is 0
    // at v = 0 and at v = 1, so a position exactly on a sample gets no outer weight. Regrouping
    // the terms can change the float rounding and so shift a weight by one.
    const float poly = ((-v) * v) * v + (v * v + v * v) - v;
    return static_cast<int32_t>(std::floor(static_cast<double>(poly * one) + 0.5));
}

// The inner weight that makes the pair's share the rounded 1 - v.
int32_t InnerWeight(int32_t outer, float v, float one) {
    // With outer = -8, v = 0.5 and one = 64 this is 8 + 32 = 40. Taking the rounded outer weight,
    // not the exact one, keeps its rounding error out of the pair's sum.
    const float sum = static_cast<float>(-outer) + one * (1.0f - v);
    return static_cast<int32_t>(std::floor(static_cast<double>(sum) + 0.5));
}

// Writes four weights and one index per destination position; weight k belongs to source sample
// index - 1 + k. Going from 4 to 8 samples, position 3 maps to 1.5, hence index 1 and, at scale
// 64, weights -8, 40, 40, -8. Indices are stored unclamped with respect to the taps around them,
// so the passes that use them handle the borders.
void FillAxis(int32_t src, int32_t dst, float one, int32_t* weights, int32_t* indices) {
    const float step = static_cast<float>(src) / static_cast<float>(dst);
    for (int32_t i = 0; i < dst; ++i) {
        // Multiplied afresh for each position, so rounding errors of the step do not add up along
        // the axis.
        const float h = static_cast<float>(i) * step;
        const int32_t index = static_cast<int32_t>(h);
        const float t = h - static_cast<float>(index);
        const float u = 1.0f - t;
        int32_t* w = weights + 4 * i;
        w[0] = OuterWeight(t, one);
        w[1] = InnerWeight(w[0], t, one);
        w[3] = OuterWeight(u, one);
        w[2] = InnerWeight(w[3], u, one);
        indices[i] = index;
    }
}

// floor(times x dst / src), the ratio in single precision, the floor in double.
int32_t Zone(float times, int32_t dst, int32_t src) {
    const float ratio = times * static_cast<float>(dst) / static_cast<float>(src);
    return static_cast<int32_t>(std::floor(static_cast<double>(ratio)));
}

// True when all four taps, j - 1 to j + 2, are real samples and need no clamping. With 8 samples
// that holds for j from 1 to 5; with fewer than 4 it never holds.
bool TapsInside(int32_t j, int32_t count) {
    return j >= 1 && j + 2 <= count - 1;
}

// One channel of a layout: its samples in the source and destination rows,
// how many of each, and whether output row 0 takes the truncated mean of the
// first two source samples in the first zone.
struct Channel {
    // Stride and offset count bytes in a pixel row and elements in the row buffer, which has one
    // element per source byte. The counts are samples of this channel.
    Samples in, out;
    int32_t srcCount, dstCount;
    bool firstRowMean;
};

}  // namespace

// Checks only that the pointers are set. The array lengths are the caller's responsibility: the
// passes index them by destination position, and the row buffer by source byte.
bool CubicTableUsable(const OSR_BICUBIC_TABLE* t) {
    return t && t->rowWeights && t->rowIndices && t->columnWeights && t->columnIndices &&
           t->rowBuffer;
}

// Filters source bytes [b0, b1) for destination row y. Results keep their source byte position in
// the row buffer, so the horizontal pass can use absolute indices whatever the range.
void CubicVertical(const CubicSource& s, const OSR_BICUBIC_TABLE& t, int32_t y, int32_t b0,
                   int32_t b1) {
    if (b0 >= b1) return;
    const int32_t i = std::clamp(t.rowIndices[y], 0, s.rows - 1);
    const int32_t* w = t.rowWeights + 4 * int64_t(y);
    const uint8_t* rows[4];
    // Rows outside the image repeat the first or last one: index 0 reads rows 0, 0, 1, 2.
    for (int k = 0; k < 4; ++k)
        rows[k] = s.data + int64_t(std::clamp(i - 1 + k, 0, s.rows - 1)) * s.pitch + b0;
    if (ColumnWeightsFit16(w))
        ActiveDsp().cubicColumns(t.rowBuffer + b0, rows, w, b1 - b0);
    else
        scalar::CubicColumns(t.rowBuffer + b0, rows, w, b1 - b0);
}

// Splits [x0, x1) into runs the vector kernel can take and single outputs computed here with
// clamped taps. Typically the columns near the left and right borders take the scalar path.
void CubicHorizontal(const int16_t* buffer, Samples in, int32_t count, const int32_t* weights,
                     const int32_t* indices, int32_t x0, int32_t x1, uint8_t* out, Samples o) {
    auto sample = [&](int32_t k) -> int32_t {
        return buffer[in.stride * std::clamp(k, 0, count - 1) + in.offset];
    };
    // The output offset need not be 0 because it is added to the pointer passed to the kernel.
    const bool contiguous = in.stride == 1 && in.offset == 0 && o.stride == 1;
    auto vectorOk = [&](int32_t x) {
        return contiguous && TapsInside(indices[x], count) && TapWeightsFit(weights + 4 * x);
    };
    const Dsp& dsp = ActiveDsp();
    for (int32_t x = x0; x < x1;) {
        if (vectorOk(x)) {
            int32_t e = x + 1;
            while (e < x1 && vectorOk(e)) ++e;
            dsp.cubicTaps(out + o.offset + x, buffer, weights + 4 * x, indices + x, e - x);
            x = e;
            continue;
        }
        const int32_t j = std::clamp(indices[x], 0, count - 1);
        out[o.stride * x + o.offset] =
            CubicTap(sample(j - 1), sample(j), sample(j + 1), sample(j + 2), weights + 4 * x);
        ++x;
    }
}

// Finds the half-open range of source columns that the taps of outputs [x0, x1) read, so the
// vertical pass can skip the rest. Indices 2 to 4 of 8 columns give [1, 7). An empty output range
// gives first = end = count, for which CubicVertical does nothing.
void CubicReach(const int32_t* indices, int32_t x0, int32_t x1, int32_t count, int32_t* first,
                int32_t* end) {
    int32_t lo = count, hi = 0;
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t j = std::clamp(indices[x], 0, count - 1);
        lo = std::min(lo, std::max(j - 1, 0));
        hi = std::max(hi, std::min(j + 3, count));
    }
    *first = lo;
    *end = std::max(hi, lo);
}

// dst is the origin of the whole plane, not of the region, and x and y are absolute. Each row
// overwrites the table's row buffer, so calls running at the same time need separate buffers.
void CubicPlaneRegion(const CubicSource& s, int32_t srcWidth, uint8_t* dst, int32_t dstPitch,
                      const OSR_BICUBIC_TABLE& t, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    int32_t first, end;
    CubicReach(t.columnIndices, x0, x1, srcWidth, &first, &end);
    for (int32_t y = y0; y < y1; ++y) {
        CubicVertical(s, t, y, first, end);
        CubicHorizontal(t.rowBuffer, {1, 0}, srcWidth, t.columnWeights, t.columnIndices, x0, x1,
                        dst + int64_t(y) * dstPitch, {1, 0});
    }
}

template <VideoLayout L>
void VideoBicubic<L>::Run(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                          int32_t dstWidth, int32_t dstHeight, int32_t srcPitch, int32_t dstPitch,
                          OSR_BICUBIC_TABLE* table) {
    constexpr bool kPacked = L == VideoLayout::kYuy2 || L == VideoLayout::kUyvy;
    constexpr int32_t kBytesPerSample = L == VideoLayout::kPlane ? 1 : 2;
    if (!src || !dst || !CubicTableUsable(table) || srcWidth <= 0 || srcHeight <= 0 ||
        dstWidth <= 0 || dstHeight <= 0)
        return;
    // A packed row needs at least one whole pair, or its chroma channels would have no samples.
    if (kPacked && (srcWidth < 2 || dstWidth < 2)) return;
    const int64_t srcBytes = int64_t(kBytesPerSample) * srcWidth;
    const int64_t dstBytes = int64_t(kBytesPerSample) * dstWidth;
    if (srcPitch < srcBytes || dstPitch < dstBytes || srcBytes > INT32_MAX) return;
    const OSR_BICUBIC_TABLE& t = *table;
    Channel ch[3];
    int n = 0;
    const int32_t pairsIn = srcWidth / 2, pairsOut = dstWidth / 2;
    switch (L) {
        case VideoLayout::kPlane:
            ch[n++] = {{1, 0}, {1, 0}, srcWidth, dstWidth, false};
            break;
        case VideoLayout::kYuy2:
            ch[n++] = {{2, 0}, {2, 0}, srcWidth, dstWidth, false};
            // Chroma reads the leading entries of the same column table as luma, since halving
            // both widths leaves the scale ratio unchanged for even widths.
            ch[n++] = {{4, 1}, {4, 1}, pairsIn, pairsOut, true};
            ch[n++] = {{4, 3}, {4, 3}, pairsIn, pairsOut, true};
            break;
        case VideoLayout::kUyvy:
            ch[n++] = {{2, 1}, {2, 1}, srcWidth, dstWidth, false};
            ch[n++] = {{4, 0}, {4, 0}, pairsIn, pairsOut, true};
            ch[n++] = {{4, 2}, {4, 2}, pairsIn, pairsOut, true};
            break;
        case VideoLayout::kUv420:
            ch[n++] = {{2, 0}, {2, 0}, srcWidth, dstWidth, false};
            ch[n++] = {{2, 1}, {2, 1}, srcWidth, dstWidth, false};
            break;
    }
    const CubicSource s{src, srcPitch, srcHeight, int32_t(srcBytes)};
    for (int32_t y = 0; y < dstHeight; ++y) {
        // One vertical pass over every byte of the row serves all channels, which the horizontal
        // pass then separates by stride and offset.
        CubicVertical(s, t, y, 0, int32_t(srcBytes));
        uint8_t* out = dst + int64_t(y) * dstPitch;
        for (int c = 0; c < n; ++c)
            CubicHorizontal(t.rowBuffer, ch[c].in, ch[c].srcCount, t.columnWeights, t.columnIndices,
                            0, ch[c].dstCount, out, ch[c].out);
        if (y != 0) continue;
        // Row 0 of the packed layouts: the first-zone pairs take the
        // truncated mean of source pairs 0 and 1 of row 0.
        for (int c = 0; c < n; ++c) {
            if (!ch[c].firstRowMean) continue;
            const int32_t a = src[ch[c].in.offset];
            const int32_t b =
                src[ch[c].in.stride * std::min(1, ch[c].srcCount - 1) + ch[c].in.offset];
            // Pair 0 keeps its cubic result. With a zone of 2, pairs 1 and 2 are replaced; bytes
            // 10 and 13 give 11.
            const int32_t last = std::min(t.firstColumnZone, ch[c].dstCount - 1);
            for (int32_t j = 1; j <= last; ++j)
                out[ch[c].out.stride * j + ch[c].out.offset] = static_cast<uint8_t>((a + b) >> 1);
        }
    }
}

// The body of Run is defined in this source file, so each layout used elsewhere needs an explicit
// instantiation here.
template struct VideoBicubic<VideoLayout::kPlane>;
template struct VideoBicubic<VideoLayout::kYuy2>;
template struct VideoBicubic<VideoLayout::kUyvy>;
template struct VideoBicubic<VideoLayout::kUv420>;

}  // namespace lupex::upscale

using namespace lupex::upscale;

// Fills caller-allocated arrays: four weights and one index per destination row or column. An axis
// with a null array is skipped, though its zones are still set.
void OSR_VideoBicubicParInit(OSR_BICUBIC_TABLE* table, int32_t srcWidth, int32_t srcHeight,
                             int32_t dstWidth, int32_t dstHeight) {
    if (!table || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    table->firstRowZone = Zone(1.0f, dstHeight, srcHeight);
    table->firstColumnZone = Zone(1.0f, dstWidth, srcWidth);
    table->lastRowZone = Zone(2.0f, dstHeight, srcHeight);
    table->lastColumnZone = Zone(2.0f, dstWidth, srcWidth);
    // At scale 64 the row weights peak at -8, 40, 40, -8, so a weighted sum of bytes stays between
    // -4080 and 20400 and fits 16 bits; at 128 it could reach 40800.
    if (table->rowWeights && table->rowIndices)
        FillAxis(srcHeight, dstHeight, 64.0f, table->rowWeights, table->rowIndices);
    if (table->columnWeights && table->columnIndices)
        FillAxis(srcWidth, dstWidth, 128.0f, table->columnWeights, table->columnIndices);
}

void OSR_BicubicParInit(OSR_BICUBIC_TABLE* table, int32_t srcWidth, int32_t srcHeight,
                        int32_t dstWidth, int32_t dstHeight) {
    OSR_VideoBicubicParInit(table, srcWidth, srcHeight, dstWidth, dstHeight);
}

// Runs only the horizontal pass on a row buffer already filled for source columns 0 to cropW - 1.
// Columns are absolute, so outRow and both tables start at column 0 even when firstColumn is
// larger. The zone arguments have no effect, as borders are handled by clamping the taps.
void otvResampleLumaRow(uint8_t* outRow, const int16_t* rowBuffer, int32_t width, int32_t cropW,
                        int32_t /*firstZoneEnd*/, int32_t /*lastZoneWidth*/, int32_t firstColumn,
                        int32_t endColumn, const int32_t* columnWeights,
                        const int32_t* columnIndices) {
    if (!outRow || !rowBuffer || !columnWeights || !columnIndices || cropW <= 0) return;
    firstColumn = std::max(firstColumn, 0);
    endColumn = std::min(endColumn, width);
    CubicHorizontal(rowBuffer, {1, 0}, cropW, columnWeights, columnIndices, firstColumn, endColumn,
                    outRow, {1, 0});
}
