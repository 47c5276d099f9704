// Huffman decoding tables built from a DHT definition (JpgHufTable): a
// 9-bit lookahead table that decodes every code of up to 9 bits in one step,
// and the canonical limits for the longer codes.
#pragma once

#include <cstdint>

#include "jpeg/jpeg.h"

namespace lupex::jpeg {

inline constexpr int kLookaheadBits = 9;
// Lookahead entry: (code length << 8) | symbol; a length of 0 (no code with
// that prefix) decodes as symbol 0 without consuming bits.
inline constexpr uint16_t kLongCode = 0xFFFF;  // a code longer than the lookahead

struct HuffmanTable {
    uint16_t lookahead[1 << kLookaheadBits];
    int32_t maxCode[17];      // largest code of each length, -1 when none
    int32_t valueOffset[17];  // index into symbols of code c of length n: c + valueOffset[n]
    uint8_t symbols[256];
    int32_t generation;  // scans registered when it was built (a later scan keeps it)
    HuffmanTable* next;  // the decoder's list of tables, for release
};

// Fills `table` from the counts and symbols; 0, or 0x8001 when the counts add
// up to more than 256 or a length's codes overflow it.
int32_t BuildHuffmanTable(const JpgHufTable& raw, HuffmanTable* table);

// Symbol and length of the code at the top of `bits` (the next 16 stream
// bits, most significant first) when the lookahead entry was kLongCode: a
// bit pattern that is no code consumes its 8-bit prefix and gives symbol 0.
inline void DecodeLongCode(const HuffmanTable& t, uint32_t bits16, int32_t* symbol,
                           int32_t* length) {
    for (int n = kLookaheadBits + 1; n <= 16; ++n) {
        int32_t code = int32_t(bits16 >> (16 - n));
        if (code <= t.maxCode[n]) {
            *symbol = t.symbols[(code + t.valueOffset[n]) & 0xFF];
            *length = n;
            return;
        }
    }
    *symbol = 0;
    *length = 8;
}

}  // namespace lupex::jpeg
