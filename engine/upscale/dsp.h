// Row kernels of the upscalers behind one dispatch point. The scalar members
// are the reference; the SSE4.2 and AVX2 tables replace them with variants that
// give identical bytes (a test runs every table the CPU supports against the
// scalar one).
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

namespace lupex::upscale {

using Isa = platform::SimdLevel;

struct Dsp {
    // Factor 2. Horizontal pass of a grid row in place: the odd columns from
    // the even ones (border rules included).
    void (*cubicH2)(uint8_t* row, int32_t width);
    // out = (9 (r1 + r2) - r0 - r3 + 8) >> 4, clamped, over `width` bytes.
    void (*cubicV2)(uint8_t* out, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
                    const uint8_t* r3, int32_t width);
    // out = (a + b + 1) >> 1.
    void (*averageRows)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width);

    // Factor 3. Horizontal pass of a grid row in place.
    void (*cubicH3)(uint8_t* row, int32_t width);
    // The two rows a third and two thirds of the way from r1 to r2 (Q15 taps).
    void (*cubicV3)(uint8_t* out1, uint8_t* out2, const uint8_t* r0, const uint8_t* r1,
                    const uint8_t* r2, const uint8_t* r3, int32_t width);
    // Linear thirds: out1 = (2a + b + 2) / 3, out2 = (a + 2b + 2) / 3.
    void (*thirdsRows)(uint8_t* out1, uint8_t* out2, const uint8_t* a, const uint8_t* b,
                       int32_t width);

    // Edge map of one source row: places row[x] at grid[factor * x] for every
    // x and, for 1 <= x <= width - 2 (width >= 4), ORs 1 into map[x] when the
    // 4-neighbour Laplacian exceeds 20 in magnitude.
    void (*edgeRow)(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
                    uint8_t* map, int32_t width, int32_t factor);

    // Edge-bitmap bits of one row: for the tested pixels x in [2, xEnd) whose
    // map byte is set and whose 5 x 5 map sum exceeds 5, ORs the plus-shaped
    // dilation into the rows above, at and below (bit x + 6 of each row).
    void (*bitmapRow)(const uint8_t* const map[5], int32_t xEnd, uint8_t* above, uint8_t* row,
                      uint8_t* below);

    // Trained refinement of the block at a grid pixel of a planar plane: the
    // outputs the class's entry of `outputs` selects (every output when NULL).
    void (*trained2x)(uint8_t* grid, int32_t pitch, const int16_t* table, const uint8_t* outputs);
    void (*trained3x)(uint8_t* grid, int32_t pitch, const int16_t* table, const uint8_t* outputs);

    // Horizontal bilinear pass of one single-channel source row over the first
    // n column entries (index in bits 0-15 below srcWidth - 1, Q7 weight in
    // bits 16-31): line[i] = s[x0] x 128 + w (s[x0 + 1] - s[x0]).
    void (*lerpRow1)(const uint8_t* s, int32_t srcWidth, const int32_t* columns, int32_t n,
                     int32_t* line);

    // One bitmap row of the trained drivers: for every set bit k of the bytes
    // b = 1 .. bytes - 1, the block of pixel x = 8b - 6 + k (x <= lastX) at
    // line + n x, n being 2 or 3, with the outputs selected as by trained2x.
    void (*refineRow2x)(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line,
                        int32_t pitch, const int16_t* table, const uint8_t* outputs);
    void (*refineRow3x)(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line,
                        int32_t pitch, const int16_t* table, const uint8_t* outputs);

    // Edge-adaptive sharpening in its fixed-point form with the rounding term,
    // of the columns x0 .. x0 + count - 1 of rows[4] (rows[k] is the row k - 4
    // below it; columns x0 - 4 .. x0 + count + 3 are read): out[i] is column
    // x0 + i. The Q15 gain lies within 16 bits.
    void (*sharpenRow)(const uint8_t* const rows[9], int32_t x0, int32_t count, uint8_t* out,
                       int32_t threshold, int32_t gain);

    // Vertical pass of the table-driven cubic scaler over `count` bytes:
    // out[c] = (w[0] rows[0][c] + ... + w[3] rows[3][c]) >> 6, for weights
    // whose magnitudes sum to at most 128.
    void (*cubicColumns)(int16_t* out, const uint8_t* const rows[4], const int32_t* w,
                         int32_t count);
    // Its horizontal pass over columns whose taps all lie inside t: out[i] =
    // (w[4i] t[j - 1] + ... + w[4i + 3] t[j + 2]) >> 7, clamped, j =
    // indices[i], for weights within 16000.
    void (*cubicTaps)(uint8_t* out, const int16_t* t, const int32_t* weights,
                      const int32_t* indices, int32_t count);

    // Vertical pass of the Catmull-Rom resizer: out[c] = (w[0] rows[0][c] +
    // ... + w[3] rows[3][c] + 0x80000) >> 20, clamped, for rows of Q10
    // horizontal sums of a kernel whose entries lie in -128 .. 1024.
    void (*catmullColumns)(uint8_t* out, const int32_t* const rows[4], const int32_t* w,
                           int32_t count);
    // Its horizontal pass over columns whose taps lie inside the row: out[j]
    // = the Q10 sum of s[p - 1 .. p + 2] with the kernel's weights at fraction
    // f, {p, f} = columns[2j], columns[2j + 1] (fractions 0 .. 1024, kernel
    // entries in -128 .. 1024).
    void (*catmullTaps)(int32_t* out, const uint8_t* s, const int32_t* columns,
                        const int32_t* kernel, int32_t count);

    // The 3 x 3 unsharp mask of one row of `width` samples from the rows
    // above and below it: blur[x] = (above + 2 row + below + 2) >> 2, b =
    // (blur[x - 1] + 2 blur[x] + blur[x + 1] + 2) >> 2 with the end columns
    // repeated, out[x] = row[x] + (((row[x] - b) x 5) >> 4), clamped. out
    // overlaps none of the inputs; blur holds width bytes.
    void (*unsharp3Row)(uint8_t* out, const uint8_t* above, const uint8_t* row,
                        const uint8_t* below, uint8_t* blur, int32_t width);

    // Vertical pass of the bilinear resizer over n samples of two line
    // buffers of 128-scaled values (0 .. 255 x 128): out[i] = (a[i] x 128 +
    // wy (b[i] - a[i]) + 8192) >> 14 for wy in 0 .. 128.
    void (*lerpColumns)(uint8_t* out, const int32_t* a, const int32_t* b, int32_t wy, int32_t n);
    // Its form for a row taken from one line: out[i] = (a[i] + 64) >> 7.
    void (*roundLine)(uint8_t* out, const int32_t* a, int32_t n);

    // Chroma doubling of one source row of w >= 1 samples of one channel or
    // of interleaved pairs: out[2x] = s[x], out[2x + 1] the rounded mean of
    // s[x] and s[x + 1] by channel, the last odd sample repeating s[w - 1].
    void (*doubleRow1)(const uint8_t* s, int32_t w, uint8_t* out);
    void (*doubleRow2)(const uint8_t* s, int32_t w, uint8_t* out);
    // Means of two rows over `bytes`: (a + b + 1) >> 1, and (a + b) >> 1.
    void (*meanRows)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes);
    void (*floorMeanRows)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes);
};

// The best table this CPU runs.
const Dsp& ActiveDsp();
// The table of one instruction set, or NULL when the CPU cannot run it.
const Dsp* DspFor(Isa isa);

// Per-instruction-set tables (the SIMD ones are built only into their own
// translation units).
const Dsp& ScalarDsp();
const Dsp& Sse42Dsp();
const Dsp& Avx2Dsp();

}  // namespace lupex::upscale
