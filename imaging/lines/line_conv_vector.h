// Vector paths of the commonest rows (SSE4.2 baseline). Each converts a
// leading run of whole blocks of a row and returns how many pixels it did;
// the scalar row function finishes the rest, so every path is byte-identical
// to the scalar reference. None reads or writes outside the row's `width`
// pixels, and each is safe when source and destination start at the same
// address with the same pixel size.
#pragma once

#include <cstdint>

namespace lupex::imaging::lineconv::vec {

// 24-bit (s0, s1, s2) to 32-bit with alpha 255: colour then alpha, or alpha
// then colour; the colour reversed when `swap`.
int32_t Rgb24ToRgb32(const uint8_t* s, uint8_t* d, int32_t width, bool swap, bool alphaFirst);
// 24-bit byte order reversed within each pixel.
int32_t Rgb24Reverse(const uint8_t* s, uint8_t* d, int32_t width);
// 32-bit to 32-bit: the first three bytes reversed, the fourth kept; with
// `alphaFirst` the source's alpha byte moves from byte 0 to byte 3 and the
// colour (s1, s2, s3) becomes (s3, s2, s1).
int32_t Rgb32Reverse(const uint8_t* s, uint8_t* d, int32_t width, bool alphaFirst);
// 32-bit (s0, s1, s2, s3) to 24-bit (s0, s1, s2), reversed when `swap`.
int32_t Rgb32ToRgb24(const uint8_t* s, uint8_t* d, int32_t width, bool swap);
// 5-6-5 words to 24-bit (top << 3, middle << 2, bottom << 3), reversed when `swap`.
int32_t Rgb565ToRgb24(const uint8_t* s, uint8_t* d, int32_t width, bool swap);
// 24-bit (s0, s1, s2) to 5-6-5 words with s0 on top (s2 when `swap`).
int32_t Rgb24ToRgb565(const uint8_t* s, uint8_t* d, int32_t width, bool swap);

}  // namespace lupex::imaging::lineconv::vec
