// The decoder's buffered bit reader. Bytes are read from the stream into a
// buffer with a short history kept before the read pointer (so whole bytes
// can be given back from the accumulator) and, once the stream has ended,
// the two bytes FF D9 appended after its last byte, so that a truncated
// stream always ends in EOI.
//
// Entropy-coded data is taken into a 64-bit accumulator, most significant
// bit first: eight bytes at a time while none of them is FF, byte by byte
// (unstuffing FF 00) otherwise. A marker met while filling is not consumed:
// zero bits are fed behind the data instead, and only a block that actually
// used them finds the marker pending. No fetch reads outside the buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg/common/adapters.h"
#include "jpeg/common/huffman_table.h"
#include "jpeg/jpeg.h"

struct JpgHufReader {
    void* stream;
    JpgStreamCallback streamCallback;
    const lupex::jpeg::Allocator* allocator;
    uint8_t* base;           // allocation: history, data area, appended marker, tail
    uint8_t* data;           // base + kHistory: the byte at stream offset bufferOffset
    int32_t capacity;        // bytes the data area holds
    int64_t bufferOffset;    // stream offset of data[0]
    const uint8_t* pos;      // next byte not yet taken
    const uint8_t* end;      // one past the last buffered byte
    int32_t ended;           // the stream has ended (FF D9 appended)
    int64_t streamPosition;  // stream position just after this reader's last read

    uint64_t acc;       // bits not yet consumed, most significant first
    int32_t bits;       // bits held in acc (data, then padding)
    int32_t padBits;    // zero bits fed behind a marker that the fill met
    int32_t hitMarker;  // the fill stopped at a marker at pos
    int32_t marker;     // pending marker code (0 none)

    const lupex::jpeg::HuffmanTable* dcTable[4];
    const lupex::jpeg::HuffmanTable* acTable[4];
    int32_t ss, se, ah, al;
    int32_t eobRun;
    int64_t scanStartBit;
    int32_t nextRestart;      // RST number expected next, 0..7
    int32_t restartInterval;  // MCUs, 0 none
    int32_t restartCountdown;
};

namespace lupex::jpeg {

inline constexpr int32_t kReaderHistory = 32;  // >= the source bytes of 9 data bytes, stuffed
inline constexpr int32_t kReaderTail = 16;     // zeroed bytes after the data for 8-byte loads
inline constexpr int32_t kDefaultReadSize = 4096;
inline constexpr int32_t kMinReadCapacity = 1024;

// Makes the buffer of a reader (capacity bytes of data); 0x8002.
int32_t OpenReader(JpgHufReader* r, const Allocator* allocator, void* stream,
                   JpgStreamCallback callback, int32_t capacity);
void CloseReader(JpgHufReader* r);

// Fills the buffer from the stream's current position, which counts as
// offset 0 (JpgDecHufInit).
int32_t FillFromStart(JpgHufReader* r);
// Moves the bytes not yet taken to the front and reads more; 0x8010 when the
// stream has already ended (JpgHufRead).
int32_t Refill(JpgHufReader* r);
// Repositions at a bit position; 0x8010 for a failed seek (JpgHufReset).
int32_t ResetToBit(JpgHufReader* r, int64_t bitPosition);

// Bit position of the next bit not yet consumed.
int64_t BitPosition(const JpgHufReader* r);
// Gives back whole bytes and drops the rest of the current byte, leaving the
// reader on a byte boundary with an empty accumulator.
void AlignToByte(JpgHufReader* r);

// Byte-level reading between segments: false at the end of the buffered
// bytes of an ended stream.
bool ReadByte(JpgHufReader* r, uint8_t* byte);
bool ReadU16(JpgHufReader* r, int32_t* value);
bool SkipBytes(JpgHufReader* r, int64_t n);
// Next marker code: bytes up to an FF, FF fill, a following 00 keeps the
// search going. False when the stream ends first.
bool SearchMarker(JpgHufReader* r, int32_t* code);

// Called by a block decoder whose bits ran into the padding: the marker the
// fill met becomes pending and is consumed, the accumulator emptied.
void MakeMarkerPending(JpgHufReader* r);

// ---------------------------------------------------------------------------
// The accumulator as block decoders use it: copied into locals for a run of
// blocks and stored back afterwards.

struct BitState {
    JpgHufReader* reader;
    uint64_t acc;
    int32_t bits;
    int32_t padBits;
    const uint8_t* pos;
    const uint8_t* end;

    explicit BitState(JpgHufReader* r)
        : reader(r), acc(r->acc), bits(r->bits), padBits(r->padBits), pos(r->pos), end(r->end) {}
    void Store() const {
        reader->acc = acc;
        reader->bits = bits;
        reader->padBits = padBits;
        reader->pos = pos;
    }
    void Reload() {
        acc = reader->acc;
        bits = reader->bits;
        padBits = reader->padBits;
        pos = reader->pos;
        end = reader->end;
    }

    // Brings the accumulator to at least 56 bits (data or padding).
    inline void Fill();
    inline void Ensure(int32_t n) {
        if (bits < n) Fill();
    }
    inline uint32_t Peek(int32_t n) const { return uint32_t(acc >> (64 - n)); }
    inline void Skip(int32_t n) {
        acc <<= n;
        bits -= n;
    }
    // n in 1..16, with Ensure(n) done.
    inline uint32_t Take(int32_t n) {
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // True when a block used bits beyond the data before a marker.
    inline bool Overran() const { return padBits > bits; }
};

void FillSlow(BitState& s);

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Whether any byte of w is FF.
inline bool HasFFByte(uint64_t w) {
    uint64_t x = ~w;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

inline void BitState::Fill() {
    if (end - pos >= 8) {
        uint64_t w = LoadBigEndian64(pos);
        if (!HasFFByte(w)) {
            // The bits below the counted bytes are the true next bits, so a
            // later fill may OR them in again.
            acc |= w >> bits;
            int32_t n = (63 - bits) >> 3;
            pos += n;
            bits += n << 3;
            return;
        }
    }
    // The slow path works on a copy, so that this state never has its
    // address taken and can live in registers.
    BitState copy = *this;
    FillSlow(copy);
    *this = copy;
}

}  // namespace lupex::jpeg
