// The encoder's bit writer beyond the accumulator (enc_bitsink.h): byte-level
// drains where a bit position must be exact, padding with 1-bits, placing,
// and the writer's buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg/encode/enc_bitsink.h"
#include "jpeg/encode/enc_context.h"

namespace lupex::jpeg {

// Moves the complete bytes of the accumulator into the buffer (stuffed),
// leaving at most 7 bits pending.
void DrainBytes(JpgHufWriter* w);
// Bit position of the next bit from the start of the stream (drains first).
int64_t BitPosition(JpgHufWriter* w);
// Completes a partial byte with 1-bits and drains the accumulator.
void PadToByte(JpgHufWriter* w);
// Places the writer at bit position `bit` of its stream: the bytes before it
// count as written, `pendingByte` supplies the bit & 7 bits of the partial
// byte (strip joining).
void PlaceWriter(JpgHufWriter* w, int64_t bit, uint8_t pendingByte);

// Makes the writer and its buffer of size + kWriterSlack bytes (0x8002).
int32_t OpenWriter(const Allocator& a, int32_t size, JpgHufWriter** out);
// A new buffer of another size (the writer must be empty); 0x8002.
int32_t ResizeWriter(const Allocator& a, JpgHufWriter* w, int32_t size);
void CloseWriter(const Allocator& a, JpgHufWriter*& w);

// Big-endian 16-bit value as two bytes of a segment.
inline void PutU16(uint8_t* p, int32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

}  // namespace lupex::jpeg
