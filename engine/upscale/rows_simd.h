// Helpers shared by the SIMD row kernels.
#pragma once

#include <cstdint>

namespace lupex::upscale {

// ORs the dilation of the passing pixels x0 + i (bit i of `pass`, 16 pixels)
// into the bitmap rows: x - 1, x, x + 1 in `row`, x in `above` and `below`.
// Pixel x is bit x + 6 of a row; only bytes that receive a bit are written.
inline void OrDilatedBits(uint32_t pass, int32_t x0, uint8_t* above, uint8_t* row, uint8_t* below) {
    const uint64_t v = uint64_t(pass) << 1;  // bit j: pixel x0 - 1 + j
    const uint64_t plus = v | (v << 1) | (v >> 1);
    const int32_t bit = x0 - 1 + 6;
    const int32_t byte = bit >> 3, shift = bit & 7;
    auto apply = [&](uint8_t* r, uint64_t bits) {
        bits <<= shift;
        for (int i = 0; bits; ++i, bits >>= 8)
            if (bits & 0xFF) r[byte + i] |= uint8_t(bits);
    };
    apply(row, plus);
    apply(above, v);
    apply(below, v);
}

}  // namespace lupex::upscale
