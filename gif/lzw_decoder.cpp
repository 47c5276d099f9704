// LZW decoding of GIF image data.
#include <cstring>

#include "gif/lzw_decoder.h"

namespace lupex::gif {
namespace {

void ResetTable(LzwDecoder* z) {
    z->nextFree = z->firstFree;
    z->codeSize = z->minCodeSize + 1;
    z->limit = 1 << z->codeSize;
    z->previous = -1;
}

// Takes whole bytes of the data into the accumulator while it has room for
// them. Stops quietly at the terminator or where the stream ends: only a code
// that needs the missing bits fails.
void FillBits(LzwDecoder* z, GifReader* r) {
    while (z->bitCount <= 56) {
        if (z->blockLeft == 0) {
            if (z->dataEnded || z->cutOff) return;
            if (!Ensure(r, 1)) {
                z->cutOff = 1;
                return;
            }
            const int32_t size = r->window[r->pos];
            if (size == 0) {
                ++r->pos;
                z->dataEnded = 1;
                return;
            }
            if (!Ensure(r, 1 + size)) {
                z->cutOff = 1;
                return;
            }
            ++r->pos;
            z->blockLeft = size;
        }
        int32_t take = (64 - z->bitCount) >> 3;
        if (take > z->blockLeft) take = z->blockLeft;
        const uint8_t* p = r->window + r->pos;
        for (int32_t i = 0; i < take; ++i) {
            z->bits |= uint64_t(p[i]) << z->bitCount;
            z->bitCount += 8;
        }
        r->pos += take;
        z->blockLeft -= take;
    }
}

// The next code; false when the data was cut off. The end of the sub-blocks
// reads as the end code.
bool GIF_ReadCode(LzwDecoder* z, GifReader* r, int32_t* code) {
    if (z->bitCount < z->codeSize) {
        FillBits(z, r);
        if (z->bitCount < z->codeSize) {
            if (z->cutOff) return false;
            *code = z->end;
            return true;
        }
    }
    *code = int32_t(z->bits & uint64_t(z->limit - 1));
    z->bits >>= z->codeSize;
    z->bitCount -= z->codeSize;
    return true;
}

void AddEntry(LzwDecoder* z, int32_t prefix, uint8_t suffix) {
    const int32_t c = z->nextFree;
    z->prefix[c] = uint16_t(prefix);
    z->suffix[c] = suffix;
    z->first[c] = z->first[prefix];
    z->length[c] = uint16_t(z->length[prefix] + 1);
    z->nextFree = c + 1;
    if (z->nextFree == z->limit && z->codeSize < kLzwMaxBits) {
        ++z->codeSize;
        z->limit <<= 1;
    }
}

// Writes the string of `code` into out[0 .. length), last byte first.
void WriteString(const LzwDecoder* z, int32_t code, uint8_t* out) {
    uint8_t* p = out + z->length[code] - 1;
    while (code >= z->clear) {
        *p-- = z->suffix[code];
        code = z->prefix[code];
    }
    *p = uint8_t(code);
}

}  // namespace

MStatus InitDeComp(LzwDecoder* z, GifReader* r, uint8_t fill) {
    if (!Ensure(r, 2)) return MERR_NO_MEMORY;
    const int32_t m = r->At()[0];
    if (m < 1 || m > 8 || r->At()[1] == 0) return MERR_NO_MEMORY;
    ++r->pos;  // the first sub-block's size is read with its data
    z->minCodeSize = m;
    z->clear = 1 << m;
    z->end = z->clear + 1;
    z->firstFree = z->clear + 2;
    for (int32_t i = 0; i < z->clear; ++i) {
        z->prefix[i] = 0;
        z->length[i] = 1;
        z->suffix[i] = uint8_t(i);
        z->first[i] = uint8_t(i);
    }
    ResetTable(z);
    z->pendingStart = z->pendingCount = 0;
    z->bits = 0;
    z->bitCount = z->blockLeft = 0;
    z->dataEnded = z->cutOff = z->ended = 0;
    z->fill = fill;
    return MOK;
}

MStatus DeCompGIF(LzwDecoder* z, GifReader* r, uint8_t* out, int32_t n) {
    int32_t k = 0;
    if (z->pendingCount > 0) {
        const int32_t take = z->pendingCount < n ? z->pendingCount : n;
        std::memcpy(out, z->stack + z->pendingStart, size_t(take));
        z->pendingStart += take;
        z->pendingCount -= take;
        k = take;
    }
    while (k < n) {
        if (z->ended) {
            std::memset(out + k, z->fill, size_t(n - k));
            return MOK;
        }
        int32_t code;
        if (!GIF_ReadCode(z, r, &code)) return MERR_FAILED;
        if (code == z->clear) {
            ResetTable(z);
            continue;
        }
        if (code == z->end) {
            z->ended = 1;
            continue;
        }
        const bool tableFull = z->nextFree >= kLzwMaxCodes;
        if (code < z->nextFree) {
            if (z->previous >= 0 && !tableFull) AddEntry(z, z->previous, z->first[code]);
        } else if (code == z->nextFree && z->previous >= 0 && !tableFull) {
            // The previous string followed by its own first byte.
            AddEntry(z, z->previous, z->first[z->previous]);
        } else {
            return MERR_FAILED;
        }
        z->previous = code;
        const int32_t length = z->length[code];
        if (length <= n - k) {
            WriteString(z, code, out + k);
            k += length;
        } else {
            uint8_t* s = z->stack + kLzwMaxCodes - length;
            WriteString(z, code, s);
            const int32_t take = n - k;
            std::memcpy(out + k, s, size_t(take));
            z->pendingStart = kLzwMaxCodes - length + take;
            z->pendingCount = length - take;
            k = n;
        }
    }
    return MOK;
}

void SkipRestOfData(LzwDecoder* z, GifReader* r) {
    if (z->dataEnded) return;
    r->pos += z->blockLeft;  // already inside the window
    z->blockLeft = 0;
    z->dataEnded = 1;
    if (!z->cutOff) SkipSubBlocks(r);
}

}  // namespace lupex::gif
