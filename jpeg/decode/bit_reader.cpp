/*
 * Buffers the stream and hands it out as whole bytes between segments or as bits to the block
 * decoders. ReadMore appends stream bytes at end, Refill slides the unread ones back to data
 * first, and bufferOffset ties data[0] to its stream offset throughout. FillSlow moves bytes from
 * pos into the accumulator, so pos runs ahead of the bits really consumed; BitPosition and
 * AlignToByte work back from it. The byte-level functions look at pos alone and ignore the
 * accumulator, so a caller coming from entropy-coded data needs AlignToByte or MakeMarkerPending
 * first.
 */
#include "jpeg/decode/bit_reader.h"

#include <cstring>

namespace lupex::jpeg {
namespace {

// Reads into [end, data + capacity); a short read ends the stream, which
// then gets FF D9 behind its last byte. Readers sharing one stream move it
// back to where their own last read stopped.
void ReadMore(JpgHufReader* r) {
    uint8_t* dst = const_cast<uint8_t*>(r->end);
    int32_t room = int32_t(r->data + r->capacity - dst);
    if (room <= 0) return;
    int32_t got = 0;
    if (r->stream) {
        int32_t at = JpgStreamTell(r->stream, r->streamCallback);
        if (at != r->streamPosition)
            JpgStreamSeek(r->stream, 0, int32_t(r->streamPosition), r->streamCallback);
        got = JpgStreamRead(r->stream, dst, room, r->streamCallback);
        if (got < 0) got = 0;
        if (got > room) got = room;
        r->streamPosition += got;
    }
    dst += got;
    // Only a read shorter than the room counts as the end. A stream that stops exactly at the end
    // of the room is found out by the next read, which gets 0 bytes. A reader without a stream
    // ends at once, holding just the marker.
    if (got < room) {
        r->ended = 1;
        dst[0] = 0xFF;
        dst[1] = 0xD9;
        dst += 2;
    }
    std::memset(dst, 0, kReaderTail);
    r->end = dst;
}

// The first byte of the data byte that ends just before q (skipping back over
// the stuffed 00 of an FF 00 pair).
inline const uint8_t* StepBack(const uint8_t* q) {
    --q;
    // In entropy-coded data an FF is followed by a stuffed 00, so a 00 behind an FF is never a
    // data byte of its own.
    if (q[0] == 0x00 && q[-1] == 0xFF) --q;
    return q;
}

// The first byte none of whose bits is consumed: the accumulator's valid bits
// are given back byte by byte; *partial gets the unconsumed bits (0..7) of the
// byte before it.
const uint8_t* FirstUnreadByte(const JpgHufReader* r, int32_t* partial) {
    // Padding lies behind the data bits, so what remains after subtracting it is real data. The
    // difference is negative once a block has eaten into the padding, and then nothing is given
    // back.
    int32_t valid = r->bits - r->padBits;
    if (valid < 0) valid = 0;
    const uint8_t* q = r->pos;
    while (valid >= 8) {
        q = StepBack(q);
        valid -= 8;
    }
    *partial = valid;
    return q;
}

}  // namespace

int32_t OpenReader(JpgHufReader* r, const Allocator* allocator, void* stream,
                   JpgStreamCallback callback, int32_t capacity) {
    std::memset(r, 0, sizeof *r);
    if (capacity < kMinReadCapacity) capacity = kMinReadCapacity;
    r->allocator = allocator;
    r->stream = stream;
    r->streamCallback = callback;
    r->capacity = capacity;
    r->base = allocator->Array<uint8_t>(int64_t(kReaderHistory) + capacity + 2 + kReaderTail);
    if (!r->base) return JPG_ERR_NO_MEMORY;
    r->data = r->base + kReaderHistory;
    r->pos = r->end = r->data;
    return JPG_OK;
}

void CloseReader(JpgHufReader* r) {
    if (r->allocator) r->allocator->Release(r->base);
    r->base = r->data = nullptr;
    r->pos = r->end = nullptr;
}

int32_t FillFromStart(JpgHufReader* r) {
    std::memset(r->base, 0, size_t(kReaderHistory) + r->capacity + 2 + kReaderTail);
    r->bufferOffset = 0;
    r->streamPosition = r->stream ? JpgStreamTell(r->stream, r->streamCallback) : 0;
    if (r->streamPosition < 0) r->streamPosition = 0;
    r->pos = r->end = r->data;
    r->ended = 0;
    r->acc = 0;
    r->bits = r->padBits = 0;
    r->hitMarker = r->marker = 0;
    ReadMore(r);
    return JPG_OK;
}

int32_t Refill(JpgHufReader* r) {
    if (r->ended) return JPG_ERR_BAD_DATA;
    // Keep up to kReaderHistory bytes before pos (the bytes the accumulator
    // may give back), moving pos to data.
    const uint8_t* from = r->pos - kReaderHistory;
    // After AlignToByte pos can lie before data, inside the history, and then fewer than
    // kReaderHistory bytes precede it.
    if (from < r->base) from = r->base;
    uint8_t* dst = r->data - (r->pos - from);
    size_t keep = size_t(r->end - from);
    std::memmove(dst, from, keep);
    std::memset(r->base, 0, size_t(dst - r->base));
    // Uses the old pos, so it must come before pos is reset: with pos 4090 bytes into the data
    // area, the offset grows by 4090.
    r->bufferOffset += r->pos - r->data;
    r->pos = r->data;
    r->end = dst + keep;
    ReadMore(r);
    return JPG_OK;
}

int32_t ResetToBit(JpgHufReader* r, int64_t bitPosition) {
    if (bitPosition < 0) bitPosition = 0;
    int64_t byte = bitPosition >> 3;
    int32_t taken = int32_t(bitPosition & 7);
    r->acc = 0;
    r->bits = r->padBits = 0;
    r->hitMarker = r->marker = 0;
    // A target still in the buffer needs no seek, and ended keeps its value because the appended
    // marker is still there.
    if (byte >= r->bufferOffset && byte < r->bufferOffset + (r->end - r->data)) {
        r->pos = r->data + (byte - r->bufferOffset);
    } else {
        r->bufferOffset = byte;
        r->pos = r->end = r->data;
        r->ended = 0;
        // The seek takes a 32-bit offset. When the position is too large or the seek fails, the
        // buffer is left holding only FF D9, so later reads meet an end of image at once.
        if (byte > INT32_MAX ||
            JpgStreamSeek(r->stream, 0, int32_t(byte), r->streamCallback) != 0) {
            r->ended = 1;
            r->streamPosition = byte;
            uint8_t* dst = const_cast<uint8_t*>(r->end);
            dst[0] = 0xFF;
            dst[1] = 0xD9;
            std::memset(dst + 2, 0, kReaderTail);
            r->end = dst + 2;
            return JPG_ERR_BAD_DATA;
        }
        r->streamPosition = byte;
        ReadMore(r);
    }
    if (taken) {
        // The accumulator is filled from byte boundaries, so the bits before the target are loaded
        // and dropped: position 803 is byte 100 with 3 bits to skip.
        BitState s(r);
        s.Fill();
        s.Skip(taken < s.bits ? taken : s.bits);
        s.Store();
    }
    return JPG_OK;
}

int64_t BitPosition(const JpgHufReader* r) {
    int32_t valid;
    const uint8_t* q = FirstUnreadByte(r, &valid);
    if (valid == 0) return (r->bufferOffset + (q - r->data)) * 8;
    // The partly consumed byte is the one before q. With pos at offset 102, 20 valid bits and no
    // stuffing, two bytes go back to 100 with 4 bits left, and the result is 99 x 8 + 4 = 796.
    q = StepBack(q);
    return (r->bufferOffset + (q - r->data)) * 8 + (8 - valid);
}

void AlignToByte(JpgHufReader* r) {
    int32_t partial;
    r->pos = FirstUnreadByte(r, &partial);
    r->acc = 0;
    r->bits = r->padBits = 0;
    // pos may now be in front of the marker that stopped the fill, so the next fill has to find it
    // again.
    r->hitMarker = 0;
}

bool ReadByte(JpgHufReader* r, uint8_t* byte) {
    if (r->pos >= r->end) {
        if (r->ended) return false;
        Refill(r);
        // The result of Refill is not needed: whether bytes arrived shows in pos and end. The
        // appended FF D9 is delivered like any other bytes.
        if (r->pos >= r->end) return false;
    }
    *byte = *r->pos++;
    return true;
}

bool ReadU16(JpgHufReader* r, int32_t* value) {
    uint8_t hi, lo;
    if (!ReadByte(r, &hi) || !ReadByte(r, &lo)) return false;
    *value = (hi << 8) | lo;
    return true;
}

bool SkipBytes(JpgHufReader* r, int64_t n) {
    while (n > 0) {
        if (r->pos >= r->end) {
            if (r->ended) return false;
            // Each refill of an empty buffer brings in data or at least the appended marker, so
            // the loop moves on or ends.
            Refill(r);
            continue;
        }
        int64_t step = r->end - r->pos;
        if (step > n) step = n;
        r->pos += step;
        n -= step;
    }
    return true;
}

bool SearchMarker(JpgHufReader* r, int32_t* code) {
    for (;;) {
        // Jump to the next FF inside the buffered bytes.
        if (r->pos < r->end) {
            const void* ff = std::memchr(r->pos, 0xFF, size_t(r->end - r->pos));
            if (!ff) {
                // Emptying the buffer sends the next round to ReadByte, which refills it.
                r->pos = r->end;
                continue;
            }
            r->pos = static_cast<const uint8_t*>(ff) + 1;
        } else {
            uint8_t b;
            if (!ReadByte(r, &b)) return false;
            if (b != 0xFF) continue;
        }
        uint8_t c;
        // Any number of FF fill bytes may precede the code: 12 FF 00 FF FF DA passes over the
        // stuffed pair and yields DA.
        do {
            if (!ReadByte(r, &c)) return false;
        } while (c == 0xFF);
        if (c != 0) {
            *code = c;
            return true;
        }
    }
}

// Works on the reader's own fields, so a BitState in use must be stored before the call and
// reloaded after it. If the stream runs out before a marker, D9 is reported.
void MakeMarkerPending(JpgHufReader* r) {
    r->acc = 0;
    r->bits = r->padBits = 0;
    r->hitMarker = 0;
    int32_t code = 0;
    r->marker = SearchMarker(r, &code) ? code : 0xD9;
}

void FillSlow(BitState& s) {
    JpgHufReader* r = s.reader;
    while (s.bits <= 56) {
        if (r->hitMarker) {
            // No bits are written: the accumulator is already zero below its data, so counting 8
            // more is enough. Counting them in padBits too is what lets Overran detect their use.
            s.bits += 8;
            s.padBits += 8;
            continue;
        }
        // An FF can be judged only together with the byte after it, so two bytes are wanted before
        // going on.
        if (s.end - s.pos < 2) {
            if (!r->ended) {
                // Refill moves the buffered bytes and goes by the reader's pos, so the copy is
                // stored first and then picks up the new pos and end.
                s.Store();
                Refill(r);
                s.Reload();
                continue;
            }
            if (s.pos >= s.end) {  // past the appended marker: nothing but padding
                r->hitMarker = 1;
                continue;
            }
        }
        uint8_t b = s.pos[0];
        if (b == 0xFF) {
            if (s.end - s.pos < 2 || s.pos[1] != 0x00) {
                // pos stays on the FF, where SearchMarker will find it.
                r->hitMarker = 1;
                continue;
            }
            s.pos += 2;
        } else {
            s.pos += 1;
        }
        // Puts the byte right below the valid bits: with 20 held, the shift is 36 and it fills
        // bits 43 to 36. Bits the fast path left there are the same ones, so the OR changes
        // nothing.
        s.acc |= uint64_t(b) << (56 - s.bits);
        s.bits += 8;
    }
}

}  // namespace lupex::jpeg
