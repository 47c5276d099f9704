// Bounded reads of header fields from a stream. Every reader reports a short
// read separately from the value it reads.
#pragma once

#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {

enum class ByteOrder { Little, Big };

// Reads exactly n bytes; false on a short read.
bool ReadExact(MStream* s, void* buffer, int32_t n);
// Absolute and relative seeks computed in 64 bits; false when the position is
// negative, does not fit int32 or the seek fails.
bool SeekTo(MStream* s, int64_t position);
bool SkipBytes(MStream* s, int64_t n);

// Fixed-width fields in the given byte order; false on a short read.
bool ReadU8(MStream* s, uint8_t* value);
bool ReadU16(MStream* s, ByteOrder order, uint16_t* value);
bool ReadU32(MStream* s, ByteOrder order, uint32_t* value);

uint16_t LoadU16(const uint8_t* p, ByteOrder order);
uint32_t LoadU32(const uint8_t* p, ByteOrder order);

// Two bytes big-endian; 0, or 0x1006 on a short read (value untouched).
MStatus ReadU16BE(MStream* s, uint16_t* value);
// A WBMP multi-byte integer of at most three bytes; the bytes consumed, or 0
// on a short read or an integer longer than three bytes.
int32_t ReadWbmpVarInt(MStream* s, uint32_t* value);

}  // namespace lupex::imaging
