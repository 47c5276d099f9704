// Scalar reference of the row kernels.
#include <cstdlib>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/cubic_scale_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/sharpen_math.h"
#include "engine/upscale/trained_kernel.h"
#include "engine/upscale/unsharp_math.h"

namespace lupex::upscale::scalar {

// Works in place: it reads even columns and writes odd ones, so no result feeds another. firstOdd
// must be odd and at least 3, or row[x - 3] falls before the row. With width 10 it fills columns 3
// and 5.
void CubicH2From(uint8_t* row, int32_t width, int32_t firstOdd) {
    // Odd columns below width - 4 take the cubic taps.
    for (int32_t x = firstOdd; x < width - 4; x += 2)
        row[x] = CubicHalf(row[x - 3], row[x - 1], row[x + 1], row[x + 3]);
}

// Columns that lack a second neighbour on one side get the plain mean. With width 10, e is 8:
// column 7 is the mean of 6 and 8, and column 9 repeats 8. With width 4 both means are column 1.
void CubicH2Borders(uint8_t* row, int32_t width) {
    const int32_t e = (width & ~1) - 2;  // last grid column
    row[1] = Average(row[0], row[2]);
    row[e - 1] = Average(row[e - 2], row[e]);
    row[e + 1] = row[e];
}

void CubicH2(uint8_t* row, int32_t width) {
    // Below width 4, e would be 0 or less and the border code would write before the row.
    if (width < 4) {
        if (width >= 2) row[1] = row[0];
        return;
    }
    CubicH2From(row, width, 3);
    CubicH2Borders(row, width);
}

void CubicV2(uint8_t* out, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
             const uint8_t* r3, int32_t width) {
    for (int32_t x = 0; x < width; ++x) out[x] = CubicHalf(r0[x], r1[x], r2[x], r3[x]);
}

void AverageRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width) {
    for (int32_t x = 0; x < width; ++x) out[x] = Average(a[x], b[x]);
}

// Reads only multiples of 3 and writes only the columns between them, so a vector loop can stop at
// any source column s and resume here. With last = 9 the single step s = 3 fills columns 4 and 5
// from 0, 3, 6 and 9.
void CubicH3From(uint8_t* row, int32_t last, int32_t firstSource) {
    // Interior pairs between source columns s and s + 3 that have a source
    // column on each side.
    for (int32_t s = firstSource; s + 6 <= last; s += 3) {
        row[s + 1] = CubicThird(row[s - 3], row[s], row[s + 3], row[s + 6]);
        row[s + 2] = CubicTwoThirds(row[s - 3], row[s], row[s + 3], row[s + 6]);
    }
}

// The first argument of ThirdOf is the nearer source, which counts double. With width 12, last is
// 9: columns 7 and 8 lie between 6 and 9, and columns 10 and 11 repeat 9. With width 6 both pairs
// are columns 1 and 2 and get the same values.
void CubicH3Borders(uint8_t* row, int32_t width) {
    const int32_t last = ((width - 1) / 3) * 3;
    row[1] = ThirdOf(row[0], row[3]);
    row[2] = ThirdOf(row[3], row[0]);
    row[last - 2] = ThirdOf(row[last - 3], row[last]);
    row[last - 1] = ThirdOf(row[last], row[last - 3]);
    for (int32_t x = last + 1; x < width; ++x) row[x] = row[last];
}

void CubicH3(uint8_t* row, int32_t width) {
    // With width 3 or less, last would be 0 and the border code would index before the row. Widths
    // 4 and 5 take this path too, so their column 3 is overwritten with row[0].
    if (width < 6) {
        for (int32_t x = 1; x < width; ++x) row[x] = row[0];
        return;
    }
    CubicH3From(row, ((width - 1) / 3) * 3, 3);
    CubicH3Borders(row, width);
}

void CubicV3(uint8_t* out1, uint8_t* out2, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
             const uint8_t* r3, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out1[x] = CubicThird(r0[x], r1[x], r2[x], r3[x]);
        out2[x] = CubicTwoThirds(r0[x], r1[x], r2[x], r3[x]);
    }
}

// The swapped arguments make out1 the row nearer a and out2 the row nearer b: a = 10 and b = 40
// give 20 and 30.
void ThirdsRows(uint8_t* out1, uint8_t* out2, const uint8_t* a, const uint8_t* b, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out1[x] = ThirdOf(a[x], b[x]);
        out2[x] = ThirdOf(b[x], a[x]);
    }
}

void EdgeRowFrom(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
                 uint8_t* map, int32_t width, int32_t factor, int32_t x0) {
    // Every column is copied to the grid, factor apart, but the first and last are never marked
    // because the Laplacian needs both side neighbours. Marks are ORed in, so the map must be
    // cleared beforehand.
    for (int32_t x = x0; x < width; ++x) {
        grid[factor * x] = row[x];
        if (x >= 1 && x <= width - 2 && width >= 4) {
            const int32_t l = Laplacian(row[x - 1], row[x + 1], above[x], below[x], row[x]);
            if (std::abs(l) > kEdgeThreshold) map[x] |= 1;
        }
    }
}

void EdgeRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
             uint8_t* map, int32_t width, int32_t factor) {
    EdgeRowFrom(above, row, below, grid, map, width, factor, 0);
}

// The window reaches two columns either way, so x0 must be at least 2 and the map rows readable up
// to column xEnd + 1. The sum counts marks only while map bytes are 0 or 1.
void BitmapRowFrom(const uint8_t* const map[5], int32_t x0, int32_t xEnd, uint8_t* above,
                   uint8_t* row, uint8_t* below) {
    for (int32_t x = x0; x < xEnd; ++x) {
        if (!map[2][x]) continue;
        int32_t sum = 0;
        for (int r = 0; r < 5; ++r)
            for (int32_t dx = -2; dx <= 2; ++dx) sum += map[r][x + dx];
        // A marked pixel needs at least six marks in its 5 x 5 window, itself included. A straight
        // line one pixel thick gives 5 and is dropped; one two pixels thick gives 10 and passes.
        if (sum <= 5) continue;
        SetEdgeBit(row, x - 1);
        SetEdgeBit(row, x);
        SetEdgeBit(row, x + 1);
        SetEdgeBit(above, x);
        SetEdgeBit(below, x);
    }
}

void BitmapRow(const uint8_t* const map[5], int32_t xEnd, uint8_t* above, uint8_t* row,
               uint8_t* below) {
    BitmapRowFrom(map, 2, xEnd, above, row, below);
}

// Each entry of columns holds the left sample's index in its low 16 bits and the weight, in
// 128ths, above them. The result keeps 7 fraction bits: samples 100 and 200 with weight 32 give
// 16000, which is 125 x 128. s[x0 + 1] is read even at weight 0.
void LerpRow1(const uint8_t* s, int32_t, const int32_t* columns, int32_t n, int32_t* line) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x0 = columns[i] & 0xFFFF, wx = columns[i] >> 16;
        line[i] = s[x0] * 128 + wx * (s[x0 + 1] - s[x0]);
    }
}

template <int N, void (*Kernel)(uint8_t*, int32_t, const int16_t*, const uint8_t*)>
void RefineRow(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
               const int16_t* table, const uint8_t* outputs) {
    // Byte 0 covers pixels up to 1, so refinement starts at pixel 2. Clearing the lowest set bit
    // each time visits the pixels in ascending order.
    for (int32_t b = 1; b < bytes; ++b) {
        for (uint32_t byte = bits[b]; byte; byte &= byte - 1) {
            // Inverse of SetEdgeBit: byte 1, bit 3 is pixel 8 - 6 + 3 = 5. The loop condition
            // keeps zero away from __builtin_ctz, whose result is undefined there.
            const int32_t x = 8 * b - 6 + __builtin_ctz(byte);
            if (x > lastX) break;
            Kernel(line + N * x, pitch, table, outputs);
        }
    }
}

void RefineRow2x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table, const uint8_t* outputs) {
    RefineRow<2, Trained2x<Q14Groups, 1>::Apply>(bits, bytes, lastX, line, pitch, table, outputs);
}

void RefineRow3x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table, const uint8_t* outputs) {
    RefineRow<3, Trained3x::Apply>(bits, bytes, lastX, line, pitch, table, outputs);
}

void SharpenRow(const uint8_t* const rows[9], int32_t x0, int32_t count, uint8_t* out,
                int32_t threshold, int32_t gain) {
    const SharpenGain g{threshold, gain, 0.0f, 1 << 14};
    // x0 offsets only the source rows; out is written from its own start.
    for (int32_t i = 0; i < count; ++i) out[i] = SharpenPixel<false>(rows, x0 + i, g);
}

void CubicColumns(int16_t* out, const uint8_t* const rows[4], const int32_t* w, int32_t count) {
    for (int32_t c = 0; c < count; ++c) out[c] = CubicColumn(rows, w, c);
}

void CubicTaps(uint8_t* out, const int16_t* t, const int32_t* weights, const int32_t* indices,
               int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // The four taps start one entry before the index, so index 5 reads t[4] to t[7] and index
        // 0 needs a readable entry before t.
        const int16_t* s = t + indices[i] - 1;
        out[i] = CubicTap(s[0], s[1], s[2], s[3], weights + 4 * i);
    }
}

void CatmullColumns(uint8_t* out, const int32_t* const rows[4], const int32_t* w, int32_t count) {
    for (int32_t c = 0; c < count; ++c) out[c] = CatmullColumn(rows, w, c);
}

// Horizontal step that keeps 32-bit results, the type CatmullColumns takes as its rows. Each
// output uses two entries of columns.
void CatmullTaps(int32_t* out, const uint8_t* s, const int32_t* columns, const int32_t* kernel,
                 int32_t count) {
    for (int32_t j = 0; j < count; ++j) out[j] = CatmullTap(s, columns + 2 * j, kernel);
}

void Unsharp3Row(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                 uint8_t* blur, int32_t width) {
    // blur is caller-supplied scratch. It must be filled for the whole row before UnsharpOutputs
    // reads it.
    UnsharpBlurColumns(blur, above, row, below, 0, width);
    UnsharpOutputs(out, row, blur, width, 0, width);
}

// Inputs carry 7 fraction bits and wy adds 7 more, so 8192 is one half before the shift by 14.
// With a = 16000 (125), b = 12800 (100) and wy = 64, the exact 112.5 becomes 113.
void LerpColumns(uint8_t* out, const int32_t* a, const int32_t* b, int32_t wy, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((a[i] * 128 + wy * (b[i] - a[i]) + 8192) >> 14);
}

// Gives the same bytes as LerpColumns with wy = 0, without needing a second line.
void RoundLine(uint8_t* out, const int32_t* a, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] + 64) >> 7);
}

void DoubleRow1(const uint8_t* s, int32_t w, uint8_t* out) {
    DoubleRowFrom<1>(s, w, out, 0);
}

void DoubleRow2(const uint8_t* s, int32_t w, uint8_t* out) {
    DoubleRowFrom<2>(s, w, out, 0);
}

void MeanRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i] + 1) >> 1);
}

// Differs from MeanRows only when the sum is odd: 3 and 4 give 3 here and 4 there.
void FloorMeanRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
}

}  // namespace lupex::upscale::scalar

namespace lupex::upscale {

const Dsp& ScalarDsp() {
    // Entries are matched to the Dsp fields by position. MeanRows and FloorMeanRows share a
    // signature, so swapping them would still compile. The table is built once, on first use, and
    // also serves as the SSE4.2 rows' tail code.
    static const Dsp dsp = {
        scalar::CubicH2,       scalar::CubicV2,        scalar::AverageRows,
        scalar::CubicH3,       scalar::CubicV3,        scalar::ThirdsRows,
        scalar::EdgeRow,       scalar::BitmapRow,      Trained2x<Q14Groups, 1>::Apply,
        Trained3x::Apply,      scalar::LerpRow1,       scalar::RefineRow2x,
        scalar::RefineRow3x,   scalar::SharpenRow,     scalar::CubicColumns,
        scalar::CubicTaps,     scalar::CatmullColumns, scalar::CatmullTaps,
        scalar::Unsharp3Row,   scalar::LerpColumns,    scalar::RoundLine,
        scalar::DoubleRow1,    scalar::DoubleRow2,     scalar::MeanRows,
        scalar::FloorMeanRows,
    };
    return dsp;
}

}  // namespace lupex::upscale
