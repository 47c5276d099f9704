// The trained class filters: pattern classes of a grid neighbourhood and the
// scalar reference kernels. The class code is also what the trainer's sampler
// links, so the tables are fitted on exactly the classes the library uses.
#pragma once

#include <cstdint>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/osc.h"

namespace lupex::upscale {

constexpr int kTaps2x = 9, kTaps3x = 13;
constexpr int kClasses2x = 256, kClasses3x = 4096;
constexpr int kValuesPerClassQ14 = 36, kValuesPerClassQ13 = 27, kValuesPerClass3x = 104;

// Tap offsets in source units, in class-bit order.
inline constexpr int8_t kTapDx2x[kTaps2x] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
inline constexpr int8_t kTapDy2x[kTaps2x] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
inline constexpr int8_t kTapDx3x[kTaps3x] = {0, -1, 0, 1, -2, -1, 0, 1, 2, -1, 0, 1, 0};
inline constexpr int8_t kTapDy3x[kTaps3x] = {-2, -1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 2};

// Outputs of a factor-3 block in table order: (1,0), (2,0), (0,1), (1,1),
// (2,1), (0,2), (1,2), (2,2).
inline constexpr int8_t kOut3xDx[8] = {1, 2, 0, 1, 2, 0, 1, 2};
inline constexpr int8_t kOut3xDy[8] = {0, 0, 1, 1, 1, 2, 2, 2};

// Which outputs of each class the library's own tables apply (generated with
// the tables): bit j of entry c is set when output j of class c (kernel output
// order) takes the class's filter, and clear where the trainer found the cubic
// fill better on photographs the filter was not fitted on; the drivers then
// leave the cubic fill's value there. Tables of other origin apply every
// output, as do the exported kernels.
extern const uint8_t kLearnedOutputs2x[kClasses2x];
extern const uint8_t kLearnedOutputs3x[kClasses3x];
constexpr uint32_t kAllOutputs = 0xFF;

inline const uint8_t* LearnedOutputsOf(const int16_t* table) {
    if (table == sr_param_data || table == sr_param_data_2x_9) return kLearnedOutputs2x;
    if (table == sr_param_data_3x_13) return kLearnedOutputs3x;
    return nullptr;
}
inline uint32_t OutputsOfClass(const uint8_t* outputs, int32_t c) {
    return outputs ? outputs[c] : kAllOutputs;
}

// Class of n taps: bit k when tap k exceeds the integer mean
// (sum x multiplier) >> 16; a pattern and its complement (top bit set) share
// a class.
template <int kCount, int32_t kMeanMultiplier>
inline int32_t TapClass(const int32_t t[kCount]) {
    int32_t sum = 0;
    for (int k = 0; k < kCount; ++k) sum += t[k];
    const int32_t mean = (sum * kMeanMultiplier) >> 16;
    int32_t c = 0;
    for (int k = 0; k < kCount; ++k) c |= int32_t(t[k] > mean) << k;
    constexpr int32_t kTop = 1 << (kCount - 1);
    return (c & kTop) ? (2 * kTop - 1) - c : c;
}

// Nine taps, 7282 being 65536 / 9 rounded up.
inline int32_t ClassOf2x(const int32_t t[kTaps2x]) {
    return TapClass<kTaps2x, 7282>(t);
}
// Thirteen taps, 5041 being 65536 / 13 rounded to nearest.
inline int32_t ClassOf3x(const int32_t t[kTaps3x]) {
    return TapClass<kTaps3x, 5041>(t);
}

// Where output j (0 right, 1 below, 2 diagonal) of tap k of class c lives.
struct Q14Groups {
    static constexpr int kShift = 14;
    static constexpr int Index(int c, int k, int j) {
        return c * kValuesPerClassQ14 + 4 * k + 1 + j;
    }
};
struct Q13Triples {
    static constexpr int kShift = 13;
    static constexpr int Index(int c, int k, int j) { return c * kValuesPerClassQ13 + 3 * k + j; }
};

// Output o (kOut3x order) of tap k of class c.
constexpr int Index3x(int c, int k, int o) {
    return c * kValuesPerClass3x + (o < 2   ? 2 * k + o
                                    : o < 5 ? 26 + 3 * k + (o - 2)
                                            : 65 + 3 * k + (o - 5));
}

// Factor-2 block at a grid pixel; `Stride` bytes per pixel (2 for the luma of
// YUYV rows). Apply writes the outputs `outputs` selects for the class (all
// when NULL).
template <class Layout, int Stride>
struct Trained2x {
    static void Run(uint8_t* g, int32_t pitch, const int16_t* table) {
        Apply(g, pitch, table, nullptr);
    }
    static void Apply(uint8_t* g, int32_t pitch, const int16_t* table, const uint8_t* outputs) {
        int32_t t[kTaps2x];
        for (int k = 0; k < kTaps2x; ++k)
            t[k] = g[2 * kTapDy2x[k] * pitch + 2 * Stride * kTapDx2x[k]];
        const int32_t c = ClassOf2x(t);
        const uint32_t use = OutputsOfClass(outputs, c);
        uint8_t* out[3] = {g + Stride, g + pitch, g + pitch + Stride};
        for (int j = 0; j < 3; ++j) {
            if (!((use >> j) & 1)) continue;
            int32_t s = 0;
            for (int k = 0; k < kTaps2x; ++k) s += t[k] * table[Layout::Index(c, k, j)];
            *out[j] = Clamp255(s >> Layout::kShift);
        }
    }
};

struct Trained3x {
    static void Run(uint8_t* g, int32_t pitch, const int16_t* table) {
        Apply(g, pitch, table, nullptr);
    }
    static void Apply(uint8_t* g, int32_t pitch, const int16_t* table, const uint8_t* outputs) {
        int32_t t[kTaps3x];
        for (int k = 0; k < kTaps3x; ++k) t[k] = g[3 * kTapDy3x[k] * pitch + 3 * kTapDx3x[k]];
        const int32_t c = ClassOf3x(t);
        const uint32_t use = OutputsOfClass(outputs, c);
        for (int o = 0; o < 8; ++o) {
            if (!((use >> o) & 1)) continue;
            int32_t s = 0;
            for (int k = 0; k < kTaps3x; ++k) s += t[k] * table[Index3x(c, k, o)];
            g[kOut3xDy[o] * pitch + kOut3xDx[o]] = Clamp255(s >> 13);
        }
    }
};

}  // namespace lupex::upscale
