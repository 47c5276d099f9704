// The 3 x 3 unsharp mask's row over a lanes type V with Widen and Narrow (see
// sharpen_vector.h). Column blurs, row blurs and the 5/16 of the difference
// all lie within 16 bits (at most 4 x 255 + 2 before a shift, 5 x 255 after a
// subtraction), and Narrow's unsigned saturation is the clamp, so the lanes
// give the scalar rule's bytes.
#pragma once

#include <cstdint>

#include "engine/upscale/unsharp_math.h"

namespace lupex::upscale {
namespace {

template <class V>
struct UnsharpVector {
    using R = typename V::Reg;
    static constexpr int32_t kPixels = V::kBytes / 2;

    static R Blur(R a, R m, R b) {
        const R sum = V::Add16(V::Add16(a, b), V::template Shl16<1>(m));
        return V::template Shr16<2>(V::Add16(sum, V::Set16(2)));
    }

    static void Row3(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                     uint8_t* blur, int32_t width) {
        int32_t c = 0;
        for (; c + kPixels <= width; c += kPixels)
            V::Narrow(blur + c, Blur(V::Widen(above + c), V::Widen(row + c), V::Widen(below + c)));
        UnsharpBlurColumns(blur, above, row, below, c, width);
        // Column 0 repeats itself on the left; a step reads blur[x - 1 .. x +
        // kPixels], so the last column is left to the scalar rule as well.
        UnsharpOutputs(out, row, blur, width, 0, width < 1 ? width : 1);
        const R five = V::Set16(5);
        int32_t x = 1;
        for (; x + kPixels < width; x += kPixels) {
            const R b = Blur(V::Widen(blur + x - 1), V::Widen(blur + x), V::Widen(blur + x + 1));
            const R p = V::Widen(row + x);
            V::Narrow(out + x, V::Add16(p, V::template Sar16<4>(V::MulLo16(V::Sub16(p, b), five))));
        }
        UnsharpOutputs(out, row, blur, width, x < width ? x : width, width);
    }
};

}  // namespace
}  // namespace lupex::upscale
