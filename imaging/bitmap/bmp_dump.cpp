// Writes a raw pixel buffer as a BMP file for inspection.
#include <cstring>

#include "imaging/bitmap/bmp_format.h"
#include "imaging/imaging.h"

namespace lupex::imaging {
namespace {

// Header, information header and the largest table (256 entries).
constexpr int kMaxHeaderBytes = 14 + 40 + 1024;
// MStreamWrite takes an int32 count while an image may come close to 4 GiB, so the data goes out
// in pieces.
constexpr int32_t kWriteChunk = 1 << 20;

bool WriteAll(MStream* s, const uint8_t* data, int64_t n) {
    while (n > 0) {
        const int32_t want = n < kWriteChunk ? int32_t(n) : kWriteChunk;
        const int32_t put = MStreamWrite(s, data, want);
        // A short write counts as failure and is not resumed.
        if (put != want) return false;
        data += put;
        n -= put;
    }
    return true;
}

}  // namespace
}  // namespace lupex::imaging

// The pixels are written as they are, so they must already have the BMP layout: rows padded to 4
// bytes, bottom row first, rowBytes * height bytes in all. Returns 1 on success and 0 on bad
// arguments or a failed open, write or close.
int32_t MdUtilsSaveAsBmp(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                         int32_t bits) {
    using namespace lupex::imaging;
    if (!path || !pixels || width <= 0 || height <= 0) return 0;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    const int64_t rowBytes = ((int64_t(width) * bits + 31) / 32) * 4;
    const int64_t imageBytes = rowBytes * height;
    // A grey table for the indexed depths (entry 255 of 8 bits is white),
    // the 5-6-5 masks for 16 bits.
    const int tableEntries = bits <= 8 ? 1 << bits : 0;
    // The 16 bytes are four masks, the last of them 0, which puts the pixels at offset 70.
    const int extra = bits == 16 ? 16 : tableEntries * 4;
    const int64_t offset = 14 + 40 + extra;
    // The file size field of the header has only 32 bits.
    if (imageBytes + offset > int64_t(UINT32_MAX)) return 0;

    uint8_t header[kMaxHeaderBytes] = {};
    BmpFileHeader file = {kBmpSignature, uint32_t(imageBytes + offset), 0, 0, uint32_t(offset)};
    BmpInfoHeader info = {};
    info.headerSize = 40;
    info.width = width;
    info.height = height;
    info.planes = 1;
    info.bitCount = uint16_t(bits);
    info.compression = bits == 16 ? kBmpBitFields : 0;
    std::memcpy(header, &file, sizeof file);
    std::memcpy(header + 14, &info, sizeof info);
    uint8_t* table = header + 54;
    if (bits == 16) {
        const uint32_t masks[4] = {0xF800, 0x07E0, 0x001F, 0};
        std::memcpy(table, masks, sizeof masks);
    }
    for (int i = 0; i < tableEntries; ++i) {
        // Spreads the entries evenly from black to white: 2 bits give 0, 85, 170 and 255. The
        // fourth byte of an entry keeps its initial 0.
        const uint8_t grey = uint8_t(i * 255 / (tableEntries - 1));
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = grey;
    }

    MStream* s = MStreamOpenFromFileS(path, MSTREAM_MODE_WRITE);
    if (!s) return 0;
    bool ok = WriteAll(s, header, offset) && WriteAll(s, pixels, imageBytes);
    // MStreamClose stands first so that the stream is closed even after a failed write; its own
    // failure also fails the save.
    ok = MStreamClose(s) == 1 && ok;
    return ok ? 1 : 0;
}
