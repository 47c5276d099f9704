// Huffman coding of one quantised block, written once over the way the
// non-zero coefficients are found (a policy type naming NonZero(block)): the
// scalar source finds them by a loop, the SSE4.2 and AVX2 (BMI1/BMI2) sources
// by byte shuffles (jpeg/encode/enc_entropy_vector.h). Internal linkage: each
// source keeps its own compiled copy. A bit mask of the non-zero coefficients
// in zigzag order leads from one to the next (the distance is the zero run),
// so zero coefficients cost nothing.
#pragma once

#include <cstdint>

#include "jpeg/common/dct.h"
#include "jpeg/encode/enc_bitsink.h"

namespace lupex::jpeg {
namespace {

// Number of significant bits of a magnitude (the JPEG category).
inline int32_t Category(uint32_t magnitude) {
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// The n low bits of a coefficient as JPEG appends them: the value itself when
// positive, value - 1 (its one's complement) when negative.
inline uint32_t ValueBits(int32_t value, int32_t n) {
    return uint32_t(value + (value >> 31)) & ((1u << n) - 1);
}

// JpgEncBlock without the argument checks: 0x8004 for a DC category above
// 11, an AC category above 10 or a symbol without a code (the block is then
// left half-written), else the flush status. Codes come from the writer's
// emit tables: the code shifted over the category's bits, and the length.
template <class Zigzag>
int32_t EncodeBlockBody(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c) {
    const uint32_t* dc = w->dcEmit[c->dcId & 3];
    const uint32_t* ac = w->acEmit[c->acId & 3];
    BitSink s(w);

    int32_t diff = int32_t(block[0]) - c->predictor;
    c->predictor = block[0];
    c->lastNonZero = 0;
    int32_t n = Category(uint32_t(diff < 0 ? -diff : diff));
    uint32_t e = n <= 11 ? dc[n] : 0;
    if (!e) {
        s.Store();
        return JPG_ERR_RANGE;
    }
    s.Put((e >> kEmitLengthBits) | (n ? ValueBits(diff, n) : 0), e & kEmitLengthMask);

    int32_t se = w->se;
    uint64_t pending = Zigzag::NonZero(block) & ~uint64_t(1);
    if (se < 63) pending &= (uint64_t(2) << (se > 0 ? se : 0)) - 1;
    int32_t previous = 0;
    while (pending) {
        int32_t k = __builtin_ctzll(pending);
        pending &= pending - 1;
        int32_t run = k - previous - 1;
        previous = k;
        for (; run > 15; run -= 16) {
            uint32_t zrl = ac[0xF0];
            if (!zrl) goto failed;
            s.Put(zrl >> kEmitLengthBits, zrl & kEmitLengthMask);
        }
        int32_t value = block[kNaturalOrder[k]];
        n = Category(uint32_t(value < 0 ? -value : value));
        e = n <= 10 ? ac[(run << 4) | n] : 0;
        if (!e) goto failed;
        s.Put((e >> kEmitLengthBits) | ValueBits(value, n), e & kEmitLengthMask);
    }
    c->lastNonZero = previous;
    if (previous < se) {
        e = ac[0x00];
        if (!e) goto failed;
        s.Put(e >> kEmitLengthBits, e & kEmitLengthMask);
    }
    s.Store();
    return FlushIfFull(w);
failed:
    c->lastNonZero = previous;
    s.Store();
    return JPG_ERR_RANGE;
}

}  // namespace
}  // namespace lupex::jpeg
