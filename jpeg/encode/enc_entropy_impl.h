// Huffman coding of one quantised block, written once for the SSE4.2 and
// the AVX2 (BMI1/BMI2) sources (internal linkage: each keeps its copy). A bit
// mask of the non-zero coefficients in zigzag order leads from one to the
// next (the distance is the zero run), so zero coefficients cost nothing.
#pragma once

#include <immintrin.h>

#include "jpeg/common/dct.h"
#include "jpeg/encode/enc_bitsink.h"

namespace lupex::jpeg {
namespace {

// pshufb controls taking byte t of zigzag chunk j (positions 16j + t) from
// natural chunk s; 0x80 where that byte lies in another chunk.
struct ZigzagShuffles {
    alignas(16) uint8_t control[4][4][16];
    constexpr ZigzagShuffles() : control{} {
        for (int j = 0; j < 4; ++j)
            for (int s = 0; s < 4; ++s)
                for (int t = 0; t < 16; ++t) {
                    int n = kNaturalOrder[16 * j + t];
                    control[j][s][t] = uint8_t(n / 16 == s ? n % 16 : 0x80);
                }
    }
};
constexpr ZigzagShuffles kZigzagShuffles;

// Bit k set when the coefficient at zigzag position k is non-zero: a byte of
// zero flags per coefficient in natural order, put in zigzag order by byte
// shuffles (zigzag chunk 0 draws on natural chunks 0 to 2, chunk 3 on 1 to 3).
inline uint64_t NonZeroZigzagMask(const int16_t* block) {
    const __m128i zero = _mm_setzero_si128();
    __m128i flags[4];
    for (int s = 0; s < 4; ++s) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * s));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * s + 8));
        flags[s] = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    }
    uint64_t mask = 0;
    for (int j = 0; j < 4; ++j) {
        __m128i z = zero;
        for (int s = j == 3 ? 1 : 0; s < (j == 0 ? 3 : 4); ++s) {
            __m128i control =
                _mm_load_si128(reinterpret_cast<const __m128i*>(kZigzagShuffles.control[j][s]));
            z = _mm_or_si128(z, _mm_shuffle_epi8(flags[s], control));
        }
        mask |= uint64_t(~uint32_t(_mm_movemask_epi8(z)) & 0xFFFFu) << (16 * j);
    }
    return mask;
}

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
inline int32_t EncodeBlockBody(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c) {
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
    uint64_t pending = NonZeroZigzagMask(block) & ~uint64_t(1);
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
