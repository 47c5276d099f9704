// The GIF_Encode* interface: the blocks of a GIF89a stream in the caller's
// order, gathered in a 10240-byte buffer written out at every frame start
// and end (and whenever the next block would not fit), and the frames' rows.
#include <cstring>

#include "gif/encoder.h"

namespace lupex::gif {
namespace {

// Stores the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void PutU16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Entries of the table a descriptor declares with `bits`: the three low
// bits of bits - 1 are what the file holds.
int32_t DeclaredEntries(int32_t bits) {
    // For bits 8 this is 1 << 8 = 256 and for bits 1 it is 2. The mask keeps the result between 2
    // and 256 whatever the caller passes (0 gives 256, 9 gives 2), which is why a table of 3 * 256
    // bytes is large enough in GIF_EncodeSetColorTab.
    return 1 << (((bits - 1) & 7) + 1);
}

// The table a colour-table call writes: the frame's local one, else the
// global one, else none.
int32_t CurrentTableEntries(const GifEncoder* e) {
    // GIF_EncodeInit zeroes the frame, so until the first GIF_EncodeSetFrameInfo a colour table
    // call refers to the global table.
    if (e->frame.localTable) return DeclaredEntries(e->frame.localTableBits);
    if (e->screen.globalTable) return DeclaredEntries(e->screen.globalTableBits);
    return 0;
}

// Unpacks 1- and 4-bit rows into one index per byte, a chunk at a time.
MStatus EncodePackedRow(GifEncoder* e, const uint8_t* row, int32_t width) {
    uint8_t chunk[512];
    const int32_t bits = e->bitsPerPixel;
    MStatus status = MOK;
    for (int32_t x = 0; x < width;) {
        const int32_t n = width - x < 512 ? width - x : 512;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t p = x + i;
            // The leftmost pixel sits in the highest bits. At 4 bits the byte 0xA3 gives 10, then
            // 3; at 1 bit the byte 0x80 gives 1, then seven zeros.
            chunk[i] = bits == 4 ? uint8_t((row[p >> 1] >> ((p & 1) ? 0 : 4)) & 0x0F)
                                 : uint8_t((row[p >> 3] >> (7 - (p & 7))) & 1);
        }
        // An error does not stop the row: the remaining chunks still pass through the encoder, and
        // the first failure is the one returned.
        const MStatus s = EncodePixels(e, chunk, n);
        if (status == MOK) status = s;
        x += n;
    }
    return status;
}

}  // namespace

MStatus GIF_EncodeFlush(GifEncoder* e) {
    // The count is saved and cleared before the write, so the buffer can be refilled whatever the
    // stream answers. With nothing gathered the stream is not touched.
    const int32_t n = e->used;
    e->used = 0;
    if (n == 0) return MOK;
    return MStreamWrite(e->stream, e->buffer, n) == n ? MOK : MERR_WRITE;
}

MStatus AppendBytes(GifEncoder* e, const uint8_t* bytes, int32_t n) {
    MStatus status = MOK;
    // With 10000 bytes used, a 768-byte table would reach 10768, past 10240, so the buffer goes
    // out first and the table lands at offset 0. The copy below has no check of its own, so n must
    // not exceed kOutputBufferSize. After a failed write the new bytes are still gathered and the
    // error is returned.
    if (e->used + n > kOutputBufferSize) status = GIF_EncodeFlush(e);
    std::memcpy(e->buffer + e->used, bytes, size_t(n));
    e->used += n;
    return status;
}

int64_t EncoderRowPitch(const GifEncoder* e) {
    // Rounds the bits up to whole 32-bit words: 5 pixels at 4 bits are 20 bits, (20 + 31) >> 5 = 1
    // word, 4 bytes.
    return ((int64_t(e->frame.width) * e->bitsPerPixel + 31) >> 5) * 4;
}

MStatus EncodeScanLines(GifEncoder* e, const uint8_t* rows, int64_t pitch, int32_t count,
                        int32_t* done) {
    // A frame may arrive over several calls: started and rowsWritten carry its progress from one
    // to the next. Once the pointers are accepted, `done` is set on every return, so a caller can
    // tell rows taken from rows refused.
    if (!e || !rows || !done) return MERR_INVALID_PARAM;
    *done = 0;
    if (count <= 0) return MOK;
    const int32_t width = e->frame.width, height = e->frame.height;
    if (width <= 0 || height <= 0) return MERR_INVALID_PARAM;
    MStatus status = MOK;
    if (!e->started) {
        // Rows past the end of a frame have no descriptor of their own.
        if (!e->descriptorPending) return MERR_INVALID_PARAM;
        // Clearing the flag here lets each descriptor start one image. The start is left until the
        // first rows so that a colour table can still be appended between the descriptor and the
        // code size byte.
        e->descriptorPending = 0;
        e->started = 1;
        e->rowsWritten = 0;
        status = StartImageData(e);
    }
    const int32_t rowsLeft = height - e->rowsWritten;
    // Rows beyond the frame are not taken: with height 100, 90 rows written and a count of 20,
    // take is 10 and `done` reports 10.
    const int32_t take = count < rowsLeft ? count : rowsLeft;
    for (int32_t y = 0; y < take; ++y) {
        const uint8_t* row = rows + y * pitch;
        const MStatus s =
            e->bitsPerPixel == 8 ? EncodePixels(e, row, width) : EncodePackedRow(e, row, width);
        if (status == MOK) status = s;
    }
    e->rowsWritten += take;
    *done = take;
    // The last row closes the image data in the same call. With started back at 0, further rows
    // are refused until GIF_EncodeSetFrameInfo announces another frame.
    if (e->rowsWritten == height) {
        const MStatus s = EndImageData(e);
        if (status == MOK) status = s;
        e->started = 0;
    }
    return status;
}

}  // namespace lupex::gif

using namespace lupex::gif;

// On success the caller owns the encoder until GIF_EncodeUninit; the stream stays the caller's. On
// failure nothing stays allocated.
MStatus GIF_EncodeInit(MStream* stream, const GifInfoHeader* header, GifEncoder** encoder) {
    if (!stream || !header || !encoder) return MERR_INVALID_PARAM;
    *encoder = nullptr;
    const int32_t bits = header->bitCount;
    if (bits != 1 && bits != 4 && bits != 8) return MERR_UNSUPPORTED;
    // The file holds the size in 16 bits.
    if (header->width < 1 || header->width > 0xFFFF || header->height < 1 ||
        header->height > 0xFFFF)
        return MERR_INVALID_PARAM;
    auto* e = static_cast<GifEncoder*>(MMemAlloc(nullptr, int32_t(sizeof(GifEncoder))));
    if (!e) return MERR_NO_MEMORY;
    // The zeros matter as state: no frame pending or started, no animation, no local table.
    std::memset(e, 0, sizeof *e);
    e->buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, kOutputBufferSize));
    if (!e->buffer) {
        MMemFree(nullptr, e);
        return MERR_NO_MEMORY;
    }
    e->stream = stream;
    e->bitsPerPixel = bits;
    e->screen.width = uint16_t(header->width);
    e->screen.height = uint16_t(header->height);
    e->screen.globalTableBits = bits;
    e->screen.globalTable = 1;
    e->frame.width = uint16_t(header->width);
    e->frame.height = uint16_t(header->height);
    // The signature is only gathered here; the stream sees it at the first flush.
    std::memcpy(e->buffer, "GIF89a", 6);
    e->used = 6;
    *encoder = e;
    return MOK;
}

MStatus GIF_EncodeSetGlobalInfo(GifEncoder* encoder, const GifScreenInfo* info) {
    if (!encoder || !info) return MERR_INVALID_PARAM;
    // The copy is kept because CurrentTableEntries later sizes the global table from it. The
    // descriptor is appended at once, so this call belongs directly after GIF_EncodeInit.
    encoder->screen = *info;
    uint8_t d[7];
    PutU16(d, info->width);
    PutU16(d + 2, info->height);
    // A 256-colour table gives 0x80 | 7 = 0x87. Without a table the size bits stay 0.
    uint8_t flags = info->globalTable ? uint8_t(0x80 | ((info->globalTableBits - 1) & 0x0F)) : 0;
    if (info->sorted) flags |= 0x08;
    d[4] = flags;
    d[5] = info->background;
    d[6] = 0;
    return AppendBytes(encoder, d, 7);
}

MStatus GIF_EncodeSetColorTab(GifEncoder* encoder, const uint8_t* entries, int32_t count) {
    if (!encoder || !entries) return MERR_INVALID_PARAM;
    // A reader takes the table's length from the flags already written, so exactly that many
    // entries go out. If 100 are given for 256, 300 bytes of colours are followed by 468 zero
    // bytes; surplus entries are dropped, and with no table declared nothing is appended.
    const int32_t full = CurrentTableEntries(encoder);
    const int32_t n = count < 0 ? 0 : count < full ? count : full;
    uint8_t table[3 * 256];
    const bool rgb = encoder->rgbOrder != 0;
    for (int32_t i = 0; i < n; ++i) {
        // Input entries are four bytes, the fourth ignored, while the file wants red, green, blue.
        // Unless rgbOrder is set, the input is taken as blue first and the outer two bytes are
        // swapped.
        const uint8_t* c = entries + 4 * i;
        table[3 * i] = rgb ? c[0] : c[2];
        table[3 * i + 1] = c[1];
        table[3 * i + 2] = rgb ? c[2] : c[0];
    }
    std::memset(table + 3 * n, 0, size_t(3 * (full - n)));
    return AppendBytes(encoder, table, 3 * full);
}

MStatus GIF_EncodeSetLoop(GifEncoder* encoder, int32_t flag, int32_t count) {
    if (!encoder) return MERR_INVALID_PARAM;
    if (!flag) return MOK;
    // An application extension: an 11-byte identifier, then a 3-byte sub-block holding the id 1
    // and the count. A count of 0 means repeat forever, and 65536 also becomes 0 through the mask.
    uint8_t b[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S',  'C',
                     'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
    PutU16(b + 16, uint32_t(count) & 0xFFFF);
    b[18] = 0;
    return AppendBytes(encoder, b, 19);
}

MStatus GIF_EncodeSetAnimation(GifEncoder* encoder, int32_t flag) {
    if (!encoder) return MERR_INVALID_PARAM;
    // Takes effect in later GIF_EncodeSetFrameInfo calls, which then put a graphic control
    // extension before the descriptor.
    encoder->animation = flag;
    return MOK;
}

MStatus GIF_EncodeSetFrameInfo(GifEncoder* encoder, const GifFrameInfo* info) {
    if (!encoder || !info) return MERR_INVALID_PARAM;
    encoder->frame = *info;
    MStatus status = MOK;
    if (encoder->animation) {
        uint8_t g[8] = {0x21, 0xF9, 0x04};
        // Disposal occupies bits 2 to 4 and transparency bit 0: disposal 2 with transparency gives
        // 8 | 1 = 9.
        g[3] = uint8_t(((info->disposal << 2) & 0x1C) | (info->transparent ? 1 : 0));
        PutU16(g + 4, uint16_t(info->delay));
        g[6] = info->transparentIndex;
        g[7] = 0;
        status = AppendBytes(encoder, g, 8);
    }
    uint8_t d[10] = {0x2C};
    PutU16(d + 1, info->left);
    PutU16(d + 3, info->top);
    PutU16(d + 5, info->width);
    PutU16(d + 7, info->height);
    uint8_t flags = info->localTable ? uint8_t(0x80 | ((info->localTableBits - 1) & 7)) : 0;
    if (info->interlaced) flags |= 0x40;
    d[9] = flags;
    const MStatus s = AppendBytes(encoder, d, 10);
    // Permits EncodeScanLines to start an image. A local colour table, if declared, has to be sent
    // before those rows.
    encoder->descriptorPending = 1;
    return status != MOK ? status : s;
}

MStatus GIF_EncodeScanLines(GifEncoder* encoder, void* reserved, int32_t count, const uint8_t* rows,
                            int32_t* done) {
    // The rows must be packed at the encoder's own depth, each padded to a multiple of 4 bytes for
    // the current frame's width.
    if (!encoder) return MERR_INVALID_PARAM;
    return EncodeScanLines(encoder, rows, EncoderRowPitch(encoder), count, done);
}

MStatus GIF_EncodeUninit(GifEncoder* encoder) {
    if (!encoder) return MERR_INVALID_PARAM;
    // The flush comes first so that the trailer byte, written past the buffer, ends the stream.
    // Both allocations are released even when a write fails, so the pointer is dead after any
    // return but the null check.
    MStatus status = GIF_EncodeFlush(encoder);
    const uint8_t trailer = 0x3B;
    if (MStreamWrite(encoder->stream, &trailer, 1) != 1) status = MERR_WRITE;
    MMemFree(nullptr, encoder->buffer);
    MMemFree(nullptr, encoder);
    return status;
}

MStatus GIF_EncodeSetPixelFormat(GifEncoder* encoder, uint32_t* colourId) {
    // This is an answer, not a setting: the format goes out through the pointer and the encoder is
    // not consulted.
    if (!colourId) return MERR_INVALID_PARAM;
    *colourId = MD_OLD_COLOR_INDEX8;
    return MOK;
}

MStatus GIF_EncodeSetRGBInvert(GifEncoder* encoder) {
    if (!encoder) return MERR_INVALID_PARAM;
    // From here on GIF_EncodeSetColorTab copies entries red first, without the swap.
    encoder->rgbOrder = 1;
    return MOK;
}
