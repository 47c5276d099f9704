// The encoder's forward transforms with quantisation, giving the same bytes
// as the scalar reference (jpeg/fdct.h, JpgFDCTQ and JpgFDCTQ_HQ): one block
// in SSE4.2 at any pixel step, two blocks of step 1 at once in AVX2.
#pragma once

#include <cstdint>

namespace lupex::jpeg {

// biased: the rounding variant (JpgFDCTQ_HQ), else the truncating one.
template <bool biased>
void ForwardDctSse42(int16_t coef[64], const uint8_t* samples, int32_t pixelStep, int32_t rowStep,
                     const uint16_t quant[128]);

// One block of a pair: 8 x 8 samples of pixel step 1.
struct ForwardBlock {
    int16_t* coef;
    const uint8_t* samples;
    int32_t rowStep;
    const uint16_t* quant;
};
template <bool biased>
void ForwardDctPairAvx2(const ForwardBlock& a, const ForwardBlock& b);

}  // namespace lupex::jpeg
