// The writer's accumulator as the coding loops use it: bits gather in 64
// bits and leave in whole words, each FF byte followed by 00. Internal
// linkage: the SSE4.2 and AVX2 sources each keep their own compiled copy.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg/encode/enc_context.h"

namespace lupex::jpeg {
namespace {

// True when one of the eight bytes is FF: a byte FF turns into 00 (its top
// bit clear) when 01 is added, whatever carry comes from below; any other
// byte keeps a set top bit, except FE under a carry, which needs an FF below.
inline bool HasFFByte(uint64_t word) {
    return (word & 0x8080808080808080ull & ~(word + 0x0101010101010101ull)) != 0;
}

// Stores eight bytes, most significant first, each FF followed by 00.
inline uint8_t* EmitWord(uint8_t* out, uint64_t word) {
    if (!HasFFByte(word)) {
        uint64_t be = __builtin_bswap64(word);
        std::memcpy(out, &be, 8);
        return out + 8;
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        uint8_t byte = uint8_t(word >> shift);
        *out++ = byte;
        if (byte == 0xFF) *out++ = 0;
    }
    return out;
}

// The writer's accumulator in locals for a run of codes. Bits above the
// 64 - freeBits valid ones may hold stale bits of an earlier code; they are
// shifted out before the next word is emitted.
struct BitSink {
    JpgHufWriter* writer;
    uint64_t acc;
    int32_t freeBits;
    uint8_t* out;

    explicit BitSink(JpgHufWriter* w)
        : writer(w), acc(w->acc), freeBits(w->freeBits), out(w->out) {}
    void Store() const {
        writer->acc = acc;
        writer->freeBits = freeBits;
        writer->out = out;
    }

    // Appends the n low bits of value (1 <= n <= 32, no higher bits set).
    void Put(uint32_t value, int32_t n) {
        freeBits -= n;
        if (freeBits >= 0) {
            acc = (acc << n) | value;
            return;
        }
        int32_t over = -freeBits;  // bits that do not fit the word
        uint64_t word = (acc << (n - over)) | (uint64_t(value) >> over);
        out = EmitWord(out, word);
        acc = value;
        freeBits += 64;
    }
};

// Bytes in the buffer.
inline int32_t BufferedBytes(const JpgHufWriter* w) {
    return int32_t(w->out - w->buffer);
}
// The flush after a block: due once the nominal size is reached.
inline int32_t FlushIfFull(JpgHufWriter* w) {
    return BufferedBytes(w) >= w->size ? JpgHufFlush(w) : w->status;
}

}  // namespace
}  // namespace lupex::jpeg
