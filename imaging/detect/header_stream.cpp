// Bounded reads of header fields from a stream.
#include "imaging/detect/header_stream.h"
#include "platform/internal.h"

namespace lupex::imaging {

// Every read in this group goes through one loop that gathers exactly the bytes asked for. The
// fixed-width readers fill a small local buffer with it, then LoadU16 or LoadU32 build the value
// by shifts, so the host's own byte order plays no part. Seeks are worked out in 64 bits and
// narrowed in SeekTo. Nothing here rewinds after a failed read.
bool ReadExact(MStream* s, void* buffer, int32_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    int32_t got = 0;
    while (got < n) {
        const int32_t r = MStreamRead(s, p + got, n - got);
        if (r <= 0) return false;
        got += r;
    }
    return true;
}

bool SeekTo(MStream* s, int64_t position) {
    int32_t at;
    if (!lupex::platform::CheckedSize(position, &at)) return false;
    return MStreamSeek(s, MSTREAM_SEEK_START, at) == 0;
}

bool SkipBytes(MStream* s, int64_t n) {
    // A zero skip succeeds without asking the stream for its position.
    if (n == 0) return true;
    const int32_t here = MStreamTell(s);
    if (here < 0) return false;
    return SeekTo(s, int64_t(here) + n);
}

bool ReadU8(MStream* s, uint8_t* value) {
    return ReadExact(s, value, 1);
}

uint16_t LoadU16(const uint8_t* p, ByteOrder order) {
    return order == ByteOrder::Little ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
}

uint32_t LoadU32(const uint8_t* p, ByteOrder order) {
    if (order == ByteOrder::Little)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool ReadU16(MStream* s, ByteOrder order, uint16_t* value) {
    uint8_t b[2];
    if (!ReadExact(s, b, 2)) return false;
    *value = LoadU16(b, order);
    return true;
}

bool ReadU32(MStream* s, ByteOrder order, uint32_t* value) {
    uint8_t b[4];
    if (!ReadExact(s, b, 4)) return false;
    *value = LoadU32(b, order);
    return true;
}

MStatus ReadU16BE(MStream* s, uint16_t* value) {
    return ReadU16(s, ByteOrder::Big, value) ? MOK : MERR_SHORT_READ;
}

int32_t ReadWbmpVarInt(MStream* s, uint32_t* value) {
    uint32_t v = 0;
    for (int32_t n = 1; n <= 3; ++n) {
        uint8_t b;
        if (!ReadU8(s, &b)) return 0;
        // Seven value bits per byte, high group first; a set top bit announces another byte. 0x81
        // 0x00 gives 1, then (1 << 7) | 0 = 128, and returns 2.
        v = (v << 7) | (b & 0x7Fu);
        if (!(b & 0x80u)) {
            *value = v;
            return n;
        }
    }
    return 0;
}

}  // namespace lupex::imaging
