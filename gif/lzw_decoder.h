// LZW decoding of a GIF image's data sub-blocks, read through the reader's
// window.
//
// Codes are packed least significant bit first across the sub-blocks; a
// 64-bit accumulator takes whole bytes of the current sub-block, so the
// window can move (refill) between any two codes. Each table entry keeps its
// string's length and first byte, so a string that fits the row being
// filled is written straight into it, back to front; one that runs past the
// row's end goes through the stack and its rest is delivered by the next
// call. The start of the data is treated as the state after a clear code; a
// code above the next free one is refused; a full table without a clear code
// keeps decoding without new entries.
#pragma once

#include <cstdint>

#include "gif/reader.h"

namespace lupex::gif {

inline constexpr int32_t kLzwMaxCodes = 4096;
inline constexpr int32_t kLzwMaxBits = 12;

struct LzwDecoder {
    uint16_t prefix[kLzwMaxCodes];
    uint16_t length[kLzwMaxCodes];  // of the string a code stands for
    uint8_t suffix[kLzwMaxCodes];
    uint8_t first[kLzwMaxCodes];
    uint8_t stack[kLzwMaxCodes];
    int32_t pendingStart, pendingCount;  // undelivered rest of a string
    int32_t clear, end, firstFree, nextFree, codeSize, limit, minCodeSize;
    int32_t previous;  // -1 right after a clear code
    uint64_t bits;
    int32_t bitCount;
    int32_t blockLeft;  // bytes of the current sub-block not yet taken
    int32_t dataEnded;  // the zero-size terminator has been read
    int32_t cutOff;     // a sub-block runs past the end of the stream
    int32_t ended;      // no further codes: the end code or the terminator
    uint8_t fill;       // index of the pixels the data does not reach
};

// Reads the minimum code size (1..8) and checks that the first data
// sub-block is not empty: 0, or 4.
MStatus InitDeComp(LzwDecoder* z, GifReader* r, uint8_t fill);
// Delivers the next n pixels into out: 0; 1 for bad data or data cut off by
// the end of the stream. Once the data has ended the pixels are `fill`.
MStatus DeCompGIF(LzwDecoder* z, GifReader* r, uint8_t* out, int32_t n);
// Passes the rest of the image's data, up to and including its terminator.
void SkipRestOfData(LzwDecoder* z, GifReader* r);

}  // namespace lupex::gif
