// Conversions between 16-bit units and one-to-three-byte UTF-8 (the JVM's
// modified UTF-8 when encoding), and the widening and narrowing copies.
#include "platform/internal.h"

namespace lupex::platform {
namespace {

// Bytes of the sequence a lead byte announces, by the lenient rule of
// getWideChar: bit 7 clear one byte, bit 5 set three, else two.
constexpr int32_t LenientLength(uint8_t lead) {
    return !(lead & 0x80) ? 1 : (lead & 0x20) ? 3 : 2;
}

// By the strict rule of MUTF8ToUnicode; 0 for a byte that starts no sequence.
constexpr int32_t StrictLength(uint8_t lead) {
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
}

// The unit of a sequence of len bytes (continuation bytes are not checked).
constexpr uint16_t DecodeSequence(const uint8_t* p, int32_t len) {
    switch (len) {
        case 1:
            return p[0];
        case 2:
            return uint16_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        default:
            return uint16_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
    }
}

constexpr int32_t EncodedLength(uint16_t u) {
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

// Writes u in len bytes (len as EncodedLength gives, or 2 for the unit 0).
void EncodeUnit(uint16_t u, int32_t len, uint8_t* out) {
    switch (len) {
        case 1:
            out[0] = uint8_t(u);
            break;
        case 2:
            out[0] = uint8_t(0xC0 | u >> 6);
            out[1] = uint8_t(0x80 | (u & 0x3F));
            break;
        default:
            out[0] = uint8_t(0xE0 | u >> 12);
            out[1] = uint8_t(0x80 | (u >> 6 & 0x3F));
            out[2] = uint8_t(0x80 | (u & 0x3F));
            break;
    }
}

// True when one of the len - 1 bytes after p is 0 (the text ends inside the sequence).
bool CutByTerminator(const uint8_t* p, int32_t len) {
    for (int32_t i = 1; i < len; ++i)
        if (p[i] == 0) return true;
    return false;
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

uint16_t getWideChar(const uint8_t** cursor, int32_t* length) {
    const uint8_t* p = *cursor;
    int32_t len = LenientLength(p[0]);
    // A 0 byte inside the sequence is the end of the text: the sequence stops
    // before it, missing bits read as 0.
    uint8_t seq[3] = {p[0], 0, 0};
    int32_t got = 1;
    while (got < len && p[got] != 0) {
        seq[got] = p[got];
        ++got;
    }
    *cursor = p + got;
    if (length) *length = got;
    return DecodeSequence(seq, len);
}

int32_t MMultiByteToWideChar(int32_t, const uint8_t* src, int32_t srcBytes, uint16_t* dst,
                             int32_t dstUnits) {
    if (!src || !dst || srcBytes <= 0 || dstUnits <= 0) return 0;
    int32_t units = 0;
    int32_t pos = 0;
    while (units < dstUnits && pos < srcBytes) {
        int32_t len = LenientLength(src[pos]);
        if (len > srcBytes - pos) break;  // cut sequence: never read past srcBytes
        dst[units++] = DecodeSequence(src + pos, len);
        pos += len;
    }
    return units;
}

int32_t MWideCharToMultiByte(int32_t, const uint16_t* src, int32_t srcUnits, uint8_t* dst,
                             int32_t dstBytes) {
    if (!src || !dst || srcUnits <= 0 || dstBytes <= 0) return 0;
    int32_t out = 0;
    for (int32_t i = 0; i < srcUnits && dstBytes - out >= 2; ++i) {
        uint16_t u = src[i];
        int32_t len = u == 0 ? 2 : EncodedLength(u);  // unit 0 as C0 80
        if (len + 1 > dstBytes - out) break;
        EncodeUnit(u, len, dst + out);
        out += len;
    }
    dst[out] = 0;
    return out;
}

int32_t MUnicodeToUTF8(const uint16_t* src, uint8_t* dst, int32_t dstBytes) {
    if (!src || (dst && dstBytes <= 0)) return 0;
    const int64_t limit = dst ? dstBytes : INT64_MAX;
    int64_t total = 0;
    for (const uint16_t* p = src; *p; ++p) {
        int32_t len = EncodedLength(*p);
        if (total + len >= limit) return 0;  // no room for the text and its terminator
        if (dst) EncodeUnit(*p, len, dst + total);
        total += len;
    }
    if (!FitsInt32Size(total)) return 0;
    if (dst) dst[total] = 0;
    return static_cast<int32_t>(total);
}

int32_t MUTF8ToUnicode(const uint8_t* src, uint16_t* dst, int32_t dstUnits) {
    if (!src || (dst && dstUnits <= 0)) return 0;
    int64_t units = 0;
    for (const uint8_t* p = src; *p;) {
        if (dst && units + 1 >= dstUnits) return 0;
        int32_t len = StrictLength(*p);
        if (len == 0) return -1;
        if (CutByTerminator(p, len)) break;
        uint16_t u = DecodeSequence(p, len);
        if (dst) dst[units] = u;
        ++units;
        p += len;
    }
    if (!FitsInt32Size(units)) return 0;
    if (dst) dst[units] = 0;
    return static_cast<int32_t>(units);
}

int32_t MCharToWChar(const char* src, uint16_t* dst, int32_t n) {
    if (!src || !dst || n < 0) return 0;
    int32_t result = 1;
    for (int32_t i = 0; n != 0; ++i) {
        // Sign extension is the interface: 0xE9 widens to 0xFFE9.
        uint16_t e = n == 1 ? 0 : uint16_t(int16_t(static_cast<signed char>(src[i])));
        dst[i] = e;
        if (e == 0) break;
        --n;
        ++result;
    }
    return result;
}

int32_t MWCharToChar(const uint16_t* src, char* dst, int32_t n) {
    if (!src || !dst || n < 0) return 0;
    int32_t result = 1;
    for (int32_t i = 0; n != 0; ++i) {
        char e = n == 1 ? '\0' : static_cast<char>(src[i] & 0xFF);
        dst[i] = e;
        if (e == 0) break;
        --n;
        ++result;
    }
    return result;
}
