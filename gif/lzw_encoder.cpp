// LZW encoding of GIF image data and the packing of its codes into data
// sub-blocks.
#include <cstring>

#include "gif/encoder.h"

namespace lupex::gif {
namespace {

// Turns palette indexes into LZW codes and packs them into sub-blocks of at most 255 data bytes.
// StartImageData must run first, EncodePixels may then take the pixels in pieces of any length,
// and EndImageData closes the stream. The string matched so far, the leftover bits and the partly
// filled sub-block stay in e->lzw between calls, so strings and codes run across those pieces. A
// failed write does not stop the encoding; a failure status is kept and returned once the call has
// finished.
constexpr int32_t kHashShift = 32 - 13;  // 8192 slots
static_assert(kLzwHashSlots == 1 << (32 - kHashShift));

void EmptyTable(LzwEncoder* z) {
    std::memset(z->slots, 0xFF, sizeof z->slots);
    z->nextFree = z->firstFree;
    z->codeSize = z->minCodeSize + 1;
    z->limit = 1 << z->codeSize;
}

// Appends the full sub-block to the output, writing the output out once it
// passes the threshold.
MStatus EmitBlock(GifEncoder* e) {
    LzwEncoder* z = &e->lzw;
    // The size byte goes in front of the data, so a full sub-block adds 256 bytes to the buffer.
    z->block[0] = uint8_t(z->blockUsed);
    std::memcpy(e->buffer + e->used, z->block, size_t(z->blockUsed) + 1);
    e->used += z->blockUsed + 1;
    z->blockUsed = 0;
    return e->used > kFlushThreshold ? GIF_EncodeFlush(e) : MOK;
}

// GIF_EncodeWriteCode: packs one code, least significant bit first.
inline MStatus GIF_EncodeWriteCode(GifEncoder* e, int32_t code) {
    LzwEncoder* z = &e->lzw;
    // At most 7 bits are left from the previous call, so a 12-bit code brings the accumulator to
    // 19 at most.
    z->bits |= uint64_t(code & 0xFFF) << z->bitCount;
    z->bitCount += z->codeSize;
    MStatus status = MOK;
    while (z->bitCount >= 8) {
        z->block[1 + z->blockUsed++] = uint8_t(z->bits);
        z->bits >>= 8;
        z->bitCount -= 8;
        if (z->blockUsed == 255) {
            const MStatus s = EmitBlock(e);
            if (s != MOK) status = s;
        }
    }
    return status;
}

inline uint32_t SlotOf(uint32_t key) {
    // Keeps the top 13 bits of the 32-bit product: key 1 lands in slot 5062.
    return (key * 2654435761u) >> kHashShift;
}

}  // namespace

MStatus StartImageData(GifEncoder* e) {
    LzwEncoder* z = &e->lzw;
    // Two-colour images use 2, giving clear 4, end 5, first free code 6 and 3-bit codes.
    z->minCodeSize = e->bitsPerPixel == 1 ? 2 : e->bitsPerPixel;
    z->clear = 1 << z->minCodeSize;
    z->end = z->clear + 1;
    z->firstFree = z->clear + 2;
    z->prefix = -1;
    z->bits = 0;
    z->bitCount = 0;
    z->blockUsed = 0;
    EmptyTable(z);
    const uint8_t m = uint8_t(z->minCodeSize);
    MStatus status = AppendBytes(e, &m, 1);
    const MStatus flushed = GIF_EncodeFlush(e);
    if (status == MOK) status = flushed;
    const MStatus written = GIF_EncodeWriteCode(e, z->clear);
    return status != MOK ? status : written;
}

MStatus EncodePixels(GifEncoder* e, const uint8_t* pixels, int32_t n) {
    LzwEncoder* z = &e->lzw;
    MStatus status = MOK;
    int32_t i = 0;
    if (n > 0 && z->prefix < 0) z->prefix = pixels[i++];
    int32_t prefix = z->prefix;
    for (; i < n; ++i) {
        const uint32_t pixel = pixels[i];
        const uint32_t key = uint32_t(prefix) << 8 | pixel;
        uint32_t slot = SlotOf(key);
        for (;;) {
            const uint32_t entry = z->slots[slot];
            if (entry == kLzwEmptySlot) break;
            // An entry holds a 12-bit prefix, 8-bit pixel and 12-bit code, so the shift leaves
            // just the key.
            if (entry >> 12 == key) break;
            slot = (slot + 1) & (kLzwHashSlots - 1);
        }
        const uint32_t entry = z->slots[slot];
        if (entry != kLzwEmptySlot) {
            prefix = int32_t(entry & 0xFFF);
            continue;
        }
        z->slots[slot] = key << 12 | uint32_t(z->nextFree);
        MStatus s = GIF_EncodeWriteCode(e, prefix);
        // The decoder adds each entry one code later, so this widens past the limit, not at it.
        // With 3-bit codes, the third code after a clear takes entry 8, nextFree becomes 9 and the
        // fourth code has 4 bits.
        if (++z->nextFree > z->limit && z->codeSize <= 11) {
            ++z->codeSize;
            z->limit <<= 1;
        }
        if (z->nextFree > kLzwLastCode) {
            // The clear code must go out at the current width, before EmptyTable narrows it.
            const MStatus c = GIF_EncodeWriteCode(e, z->clear);
            if (s == MOK) s = c;
            EmptyTable(z);
        }
        if (s != MOK) status = s;
        prefix = int32_t(pixel);
    }
    z->prefix = prefix;
    return status;
}

MStatus EndImageData(GifEncoder* e) {
    LzwEncoder* z = &e->lzw;
    // The prefix is still -1 when no pixel came; then only the end code follows.
    MStatus status = z->prefix >= 0 ? GIF_EncodeWriteCode(e, z->prefix) : MOK;
    const MStatus s = GIF_EncodeWriteCode(e, z->end);
    if (status == MOK) status = s;
    if (z->bitCount > 0) {
        z->block[1 + z->blockUsed++] = uint8_t(z->bits);
        z->bits = 0;
        z->bitCount = 0;
    }
    // The partial sub-block and the terminator; a full one was emitted above.
    if (z->blockUsed > 0) {
        z->block[0] = uint8_t(z->blockUsed);
        const MStatus a = AppendBytes(e, z->block, z->blockUsed + 1);
        if (status == MOK) status = a;
        z->blockUsed = 0;
    }
    const uint8_t terminator = 0;
    const MStatus t = AppendBytes(e, &terminator, 1);
    if (status == MOK) status = t;
    const MStatus f = GIF_EncodeFlush(e);
    return status != MOK ? status : f;
}

}  // namespace lupex::gif
