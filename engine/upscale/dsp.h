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
