// Dequantising inverse transforms at the four DCT scales. Each chooses its
// path from the zigzag index of the last non-zero coefficient and clears the
// coefficients it read, so that a caller writes only the non-zero ones of the
// next block.
#pragma once

#include <cstdint>

#include "jpeg/common/dct.h"

namespace lupex::jpeg {

struct InverseDct8 {
    // full: the full path to run (callers on a hot path pass the CPU's form).
    static void Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                    const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,
                    FullIdct8Fn full);
    static void Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                    const int32_t dequant[64], int32_t dupRows, int32_t lastIndex, int32_t*) {
        Run(out, coef, pixelStep, rowStep, dequant, dupRows, lastIndex, SelectedFullIdct8());
    }
};
struct InverseDct4 {
    static void Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                    const int32_t dequant[64], int32_t dupRows, int32_t lastIndex, int32_t*);
};
struct InverseDct2 {
    static void Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                    const int32_t dequant[64], int32_t dupRows, int32_t lastIndex, int32_t*);
};
struct InverseDct1 {
    static void Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                    const int32_t dequant[64], int32_t dupRows, int32_t lastIndex, int32_t*);
};

// The transform of a DCT scale (0..3), as the decoder's operation slots hold it.
using InverseDctFn = void (*)(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                              const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,
                              int32_t workspace[64]);

// The exported transforms of the scales, which the decoder's and the
// encoder's operation tables start from.
inline void InstallInverseDcts(InverseDctFn slots[4]) {
    slots[0] = JpgDQIDCT8;
    slots[1] = JpgDQIDCT4;
    slots[2] = JpgDQIDCT2;
    slots[3] = JpgDQIDCT1;
}

}  // namespace lupex::jpeg
