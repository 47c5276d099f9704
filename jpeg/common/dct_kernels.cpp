// The exported transform kernels, one line each in dct_kernels.inc.
#include "jpeg/common/dct.h"
#include "jpeg/common/fdct.h"
#include "jpeg/common/idct.h"

using namespace lupex::jpeg;

// The kernel type comes last and variadic because a template argument list with a comma would
// split into several macro arguments; __VA_ARGS__ joins it again before ::Run.
#define LUPEX_JPEG_ForwardShape(name, ...)                                                  \
    void name(int16_t coef[64], const uint8_t* samples, int32_t pixelStep, int32_t rowStep, \
              const uint16_t quant[128]) {                                                  \
        __VA_ARGS__::Run(coef, samples, pixelStep, rowStep, quant);                         \
    }
// For InverseDct8, the int32_t* workspace selects the Run overload that asks SelectedFullIdct8 for
// the full path.
#define LUPEX_JPEG_InverseShape(name, ...)                                                       \
    void name(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,                \
              const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,                     \
              int32_t workspace[64]) {                                                           \
        __VA_ARGS__::Run(out, coef, pixelStep, rowStep, dequant, dupRows, lastIndex, workspace); \
    }
// Token pasting turns the shape word of a list entry into one of the two macros above.
#define K(name, shape, ...) LUPEX_JPEG_##shape(name, __VA_ARGS__)
#include "jpeg/common/dct_kernels.inc"
#undef K
