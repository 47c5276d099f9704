// Header parsers of BMP, GIF, PNG, WBMP, TIFF and ICO.
#include "imaging/detect/header_parsers.h"

#include "imaging/detect/header_stream.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

void Put(const HeaderOutputs& out, int64_t width, int64_t height) {
    if (out.size) {
        out.size->width = int32_t(width);
        out.size->height = int32_t(height);
    }
}

void PutBits(const HeaderOutputs& out, int32_t bits) {
    if (out.bits) *out.bits = bits;
}

constexpr uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};

// Width, height and bits of a PNG whose signature starts at `start`.
MStatus ParsePngAt(MStream* s, int64_t start, const HeaderOutputs& out) {
    uint8_t sig[4];
    if (!SeekTo(s, start)) return MERR_BAD_HEADER;
    if (!ReadExact(s, sig, 4)) return MERR_SHORT_READ;
    for (int i = 0; i < 4; ++i)
        if (sig[i] != kPngSignature[i]) return MERR_UNSUPPORTED;
    // IHDR data follows the 8-byte signature and the chunk's length and type.
    if (!SeekTo(s, start + 16)) return MERR_BAD_HEADER;
    uint32_t width, height;
    uint8_t depth, colourType;
    if (!ReadU32(s, ByteOrder::Big, &width) || !ReadU32(s, ByteOrder::Big, &height) ||
        !ReadU8(s, &depth) || !ReadU8(s, &colourType))
        return MERR_SHORT_READ;
    if (!lupex::platform::FitsInt32Size(width) || !lupex::platform::FitsInt32Size(height))
        return MERR_UNSUPPORTED;
    Put(out, width, height);
    const int channels = colourType == 0 || colourType == 3 ? 1
                         : colourType == 4                  ? 2
                         : colourType == 6                  ? 4
                                                            : 3;
    PutBits(out, depth * channels);
    return MOK;
}

// The BITMAPINFOHEADER fields at the current position: width, height and bit
// count; a height of INT32_MIN has no magnitude.
MStatus ReadInfoHeader(MStream* s, int32_t* width, int32_t* height, uint16_t* bits) {
    uint8_t h[40];
    if (!ReadExact(s, h, 40)) return MERR_SHORT_READ;
    *width = int32_t(LoadU32(h + 4, ByteOrder::Little));
    *height = int32_t(LoadU32(h + 8, ByteOrder::Little));
    *bits = LoadU16(h + 14, ByteOrder::Little);
    return *height == INT32_MIN ? MERR_UNSUPPORTED : MOK;
}

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    bool inlined;    // the values fit the four-byte field and sit in it
    uint32_t value;  // inlined: the first value (SHORTs 16 bits); else the offset of the array
};

constexpr uint16_t kTiffShort = 3, kTiffLong = 4;

// Bytes of one value of each TIFF field type (BYTE, ASCII, SHORT, LONG,
// RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE); 0 for
// types this parser does not know.
int64_t TiffTypeBytes(uint16_t type) {
    static constexpr uint8_t kBytes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kBytes[type] : 0;
}

TiffEntry LoadTiffEntry(const uint8_t* p, ByteOrder order) {
    TiffEntry e;
    e.tag = LoadU16(p, order);
    e.type = LoadU16(p + 2, order);
    e.count = LoadU32(p + 4, order);
    // Values that fit four bytes are stored in the field itself (a SHORT in
    // its first two bytes, in either order); a longer array is stored
    // elsewhere and the field holds its whole 32-bit offset.
    const int64_t bytes = int64_t(e.count) * TiffTypeBytes(e.type);
    e.inlined = bytes <= 4;
    e.value = e.inlined && e.type == kTiffShort ? LoadU16(p + 8, order) : LoadU32(p + 8, order);
    return e;
}

}  // namespace

MStatus ParseBmpHeader(MStream* s, const HeaderOutputs& out) {
    uint32_t headerSize;
    if (!SeekTo(s, 14)) return MERR_BAD_HEADER;
    if (!ReadU32(s, ByteOrder::Little, &headerSize)) return MERR_INVALID_PARAM;
    if (!SeekTo(s, 14)) return MERR_BAD_HEADER;
    int64_t width, height;
    uint16_t bits;
    if (headerSize >= 40) {
        int32_t w, h;
        MStatus status = ReadInfoHeader(s, &w, &h, &bits);
        if (status != MOK) return status;
        width = w;
        height = h < 0 ? -int64_t(h) : h;
    } else {
        uint8_t core[12];
        if (!ReadExact(s, core, 12)) return MERR_SHORT_READ;
        width = LoadU16(core + 4, ByteOrder::Little);
        height = LoadU16(core + 6, ByteOrder::Little);
        bits = LoadU16(core + 10, ByteOrder::Little);
    }
    Put(out, width, height);
    PutBits(out, bits);
    return MOK;
}

MStatus ParseGifHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out) {
    if (streamSize <= 12) return MERR_UNSUPPORTED;
    uint8_t h[13];
    if (!SeekTo(s, 0)) return MERR_BAD_HEADER;
    if (!ReadExact(s, h, 13)) return MERR_UNSUPPORTED;
    Put(out, LoadU16(h + 6, ByteOrder::Little), LoadU16(h + 8, ByteOrder::Little));
    PutBits(out, (h[10] & 7) + 1);
    return MOK;
}

MStatus ParsePngHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out) {
    if (streamSize <= 25) return MERR_UNSUPPORTED;
    return ParsePngAt(s, 0, out);
}

MStatus ParseWbmpHeader(MStream* s, const HeaderOutputs& out) {
    uint16_t typeAndFixed;
    if (!SeekTo(s, 0)) return MERR_BAD_HEADER;
    if (!ReadU16(s, ByteOrder::Little, &typeAndFixed) || typeAndFixed != 0) return MERR_UNSUPPORTED;
    uint32_t width = 0, height = 0;
    if (!ReadWbmpVarInt(s, &width) || !ReadWbmpVarInt(s, &height)) return MERR_UNSUPPORTED;
    if (width == 0 || height == 0) return MERR_UNSUPPORTED;
    Put(out, width, height);
    PutBits(out, 1);
    return MOK;
}

MStatus ParseTiffHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out) {
    uint8_t h[8];
    if (!SeekTo(s, 0)) return MERR_BAD_HEADER;
    if (!ReadExact(s, h, 8)) return MERR_SHORT_READ;
    ByteOrder order;
    if (h[0] == 'M' && h[1] == 'M')
        order = ByteOrder::Big;
    else if (h[0] == 'I' && h[1] == 'I')
        order = ByteOrder::Little;
    else
        return MERR_UNSUPPORTED;
    if (LoadU16(h + 2, order) != 42) return MERR_UNSUPPORTED;
    const int64_t ifd = LoadU32(h + 4, order);
    if (!SeekTo(s, ifd)) return MERR_BAD_HEADER;
    uint16_t count;
    if (!ReadU16(s, order, &count)) return MERR_SHORT_READ;
    // Entries that cannot all be in the stream are a short read: refuse them
    // before allocating their buffer.
    const int64_t bytes = int64_t(count) * 12;
    if (ifd + 2 + bytes > streamSize) return MERR_SHORT_READ;
    auto* entries = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(bytes > 0 ? bytes : 1)));
    if (!entries) return MERR_NO_MEMORY;
    MStatus status = MOK;
    if (!ReadExact(s, entries, int32_t(bytes))) status = MERR_SHORT_READ;

    uint32_t samples = 0;
    bool haveWidth = false, haveHeight = false;
    int64_t width = 0, height = 0;
    for (int i = 0; status == MOK && i < count; ++i) {
        const TiffEntry e = LoadTiffEntry(entries + 12 * i, order);
        if (e.tag == 277) samples = e.value;
        if (e.tag == 256) width = e.value, haveWidth = true;
        if (e.tag == 257) height = e.value, haveHeight = true;
    }
    if (status == MOK &&
        (!lupex::platform::FitsInt32Size(width) || !lupex::platform::FitsInt32Size(height)))
        status = MERR_UNSUPPORTED;
    if (status == MOK && out.size) {
        if (!haveWidth || !haveHeight)
            status = MERR_UNSUPPORTED;
        else
            Put(out, width, height);
    }
    for (int i = 0; status == MOK && out.bits && i < count; ++i) {
        const TiffEntry e = LoadTiffEntry(entries + 12 * i, order);
        if (e.tag != 258) continue;
        if (e.count < samples) {
            status = MERR_UNSUPPORTED;
        } else if (e.type == kTiffShort || e.type == kTiffLong) {
            if (e.inlined) {
                *out.bits = int32_t(e.value);
            } else if (!SeekTo(s, e.value)) {
                status = MERR_BAD_HEADER;
            } else if (e.type == kTiffShort) {
                uint16_t v;
                if (ReadU16(s, order, &v))
                    *out.bits = v;
                else
                    status = MERR_SHORT_READ;
            } else {
                uint32_t v;
                if (ReadU32(s, order, &v))
                    *out.bits = int32_t(v);
                else
                    status = MERR_SHORT_READ;
            }
        }
    }
    MMemFree(nullptr, entries);
    return status;
}

MStatus ParseIcoHeader(MStream* s, int32_t streamSize, const HeaderOutputs& out) {
    uint8_t dir[6 + 16];
    if (!SeekTo(s, 0)) return MERR_BAD_HEADER;
    if (!ReadExact(s, dir, 6)) return MERR_SHORT_READ;
    if (LoadU16(dir + 4, ByteOrder::Little) == 0) return MERR_UNSUPPORTED;
    if (!ReadExact(s, dir + 6, 16)) return MERR_SHORT_READ;
    const int64_t image = LoadU32(dir + 6 + 12, ByteOrder::Little);
    uint8_t sig[4];
    if (!SeekTo(s, image)) return MERR_BAD_HEADER;
    if (!ReadExact(s, sig, 4)) return MERR_SHORT_READ;
    // Large icons are stored as whole PNG images.
    bool png = true;
    for (int i = 0; i < 4; ++i) png = png && sig[i] == kPngSignature[i];
    if (png) return image + 25 < streamSize ? ParsePngAt(s, image, out) : MERR_SHORT_READ;
    if (!SeekTo(s, image)) return MERR_BAD_HEADER;
    int32_t width, height;
    uint16_t bits;
    MStatus status = ReadInfoHeader(s, &width, &height, &bits);
    if (status != MOK) return status;
    // The stored height covers the image and its mask.
    Put(out, width, height / 2);
    PutBits(out, bits);
    return MOK;
}

}  // namespace lupex::imaging
