// The GIF_Decode* interface: frames made current, palettes, the output size
// and the delivery of index rows, interlaced or shrunk by nearest-neighbour
// sampling.
#include <cstring>

#include "gif/decoder.h"

namespace lupex::gif {
namespace {

// Pass p delivers row kInterlaceStart[p] and then each kInterlaceStep[p]-th row after it. A frame
// 10 rows high arrives as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
constexpr int32_t kInterlaceStart[4] = {0, 4, 2, 1};
constexpr int32_t kInterlaceStep[4] = {8, 8, 4, 2};

int32_t RoundHalfUp(double v) {
    return int32_t(v + 0.5);
}
int32_t AtLeastOne(int32_t v) {
    return v < 1 ? 1 : v;
}
// Rows are padded to a multiple of four bytes, so width 5 takes 8. The sum is made in 64 bits so
// that adding 3 cannot overflow.
int32_t RowBytes(int32_t width) {
    return int32_t((int64_t(width) + 3) & ~int64_t(3));
}

// Passes what is left of the current frame's data so that the read position
// is back between blocks.
void FinishCurrentFrame(GifDecoder* d) {
    GifReader* r = &d->reader;
    // A kFinished frame takes neither branch: EndFrameIfComplete has already passed its data and
    // counted it, and doing so twice would put frameCounter ahead of the read position.
    if (d->state == kInfoRead) {
        if (Ensure(r, 1)) {
            ++r->pos;  // the LZW code size
            SkipSubBlocks(r);
        }
        ++r->frameCounter;
    } else if (d->state == kStarted || d->state == kFailed) {
        SkipRestOfData(&d->lzw, r);
        ++r->frameCounter;
    }
    d->state = kNoFrame;
    d->current = -1;
}

// Works on a copy, so d->frame keeps the unscaled values that decoding needs. Offsets may round to
// 0, but sizes are held to at least 1: a width of 3 at scale 0.1 is reported as 1.
void ScaleRecord(const GifDecoder* d, GifFrameInfo* out) {
    *out = d->frame;
    if (d->scale != 1.0) {
        out->left = uint16_t(RoundHalfUp(d->frame.left * d->scale));
        out->top = uint16_t(RoundHalfUp(d->frame.top * d->scale));
        out->width = uint16_t(AtLeastOne(RoundHalfUp(d->frame.width * d->scale)));
        out->height = uint16_t(AtLeastOne(RoundHalfUp(d->frame.height * d->scale)));
    }
}

// Makes frame `index` current. A frame already current and not yet complete
// is answered from its record, so asking again never restarts its decoding.
MStatus MakeFrameCurrent(GifDecoder* d, int32_t index) {
    if (d->current == index && (d->state == kInfoRead || d->state == kStarted)) return MOK;
    // The old frame's data has to be passed before MovetoFrame looks for the next block. From here
    // on no frame is current, so if a later step fails the decoder is left in kNoFrame.
    FinishCurrentFrame(d);
    GifReader* r = &d->reader;
    FrameControl control;
    MStatus status = MovetoFrame(r, index, &control);
    GifFrameInfo f = {};
    if (status == MOK) status = GetFrameInfo(r, &f, d->localTable, &d->localCount);
    if (status != MOK) return status;
    f.delay = int16_t(control.delay);
    f.disposal = control.disposal;
    f.transparent = uint32_t(control.transparent);
    f.transparentIndex = uint8_t(control.transparentIndex);
    d->frame = f;
    d->current = index;
    d->state = kInfoRead;
    d->currentRow = d->rowsDecoded = d->pass = 0;
    return MOK;
}

// Entries of the current frame's colour table: its local table's, else the
// global table's as the screen announces it.
int32_t ColourCount(const GifDecoder* d) {
    if (d->current >= 0 && d->frame.localTable) return d->localCount;
    return 1 << d->reader.screen.globalTableBits;
}

// The buffer grows but does not shrink, and its old contents are lost when it grows. After a
// failed allocation the recorded size is 0, so the next call tries again.
bool EnsureRowBuffer(GifDecoder* d, int32_t bytes) {
    if (d->rowBufferSize >= bytes) return true;
    MMemFree(nullptr, d->rowBuffer);
    d->rowBuffer = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes));
    d->rowBufferSize = d->rowBuffer ? bytes : 0;
    return d->rowBuffer != nullptr;
}

// Column and row maps of the shrunk frame: output k samples source
// round(k / scale); a source row keeps the smallest output row sampling it.
bool BuildMaps(GifDecoder* d) {
    const int32_t w = d->frame.width, h = d->frame.height;
    // Both maps get the length of the longer side, so one mapSize describes them. If either
    // allocation fails, mapSize stays 0 and the next call frees and allocates both again.
    const int32_t n = w > h ? w : h;
    if (d->mapSize < n) {
        MMemFree(nullptr, d->columnMap);
        MMemFree(nullptr, d->rowMap);
        d->columnMap = static_cast<uint16_t*>(MMemAlloc(nullptr, n * 2));
        d->rowMap = static_cast<uint16_t*>(MMemAlloc(nullptr, n * 2));
        d->mapSize = d->columnMap && d->rowMap ? n : 0;
        if (!d->mapSize) return false;
    }
    for (int32_t s = 0; s < h; ++s) d->rowMap[s] = 0xFFFF;
    const int32_t c = RoundHalfUp(n * d->frameScale);
    // Counting down lets the smallest k write last. With a 4 x 4 frame at scale 0.5, k = 1 samples
    // source 2 and k = 0 samples source 0, so rowMap becomes 0, 0xFFFF, 1, 0xFFFF. In a frame
    // wider than it is high, s can pass the last row; such a k fills columnMap alone.
    for (int32_t k = c - 1; k >= 0; --k) {
        const int32_t s = RoundHalfUp(k / d->frameScale);
        d->columnMap[k] = uint16_t(s < 0xFFFF ? s : 0xFFFF);
        if (s < h) d->rowMap[s] = uint16_t(k);
    }
    if (c < 1) d->columnMap[0] = 0;
    return true;
}

MStatus StartFrame(GifDecoder* d) {
    const uint8_t fill =
        d->frame.transparent ? d->frame.transparentIndex : d->reader.screen.background;
    MStatus status = InitDeComp(&d->lzw, &d->reader, fill);
    if (status != MOK) return status;
    if (!EnsureRowBuffer(d, RowBytes(d->frame.width))) return MERR_NO_MEMORY;
    // The frame is delivered at the scale it starts with.
    d->frameScale = d->scale;
    d->scaledHeight =
        d->scale == 1.0 ? d->frame.height : AtLeastOne(RoundHalfUp(d->frame.height * d->scale));
    if (d->frameScale < 1.0 && !BuildMaps(d)) return MERR_NO_MEMORY;
    d->rowsDecoded = d->currentRow = d->pass = 0;
    d->state = kStarted;
    return MOK;
}

// Moves currentRow to the next source row in stream order. For an interlaced frame `rows` is
// ignored, which is why DecodeScanLines asks for one row at a time there.
void GIF_DecodeNextRow(GifDecoder* d, int32_t rows) {
    const int32_t h = d->frame.height;
    if (!d->frame.interlaced) {
        d->currentRow += rows;
        return;
    }
    d->currentRow += kInterlaceStep[d->pass];
    // A loop rather than a single test, because low frames have empty passes. With height 3, row 0
    // steps to 8, pass 1 starts at 4, also outside, and pass 2 starts at row 2; row 1 follows in
    // pass 3.
    while (d->currentRow >= h) {
        if (++d->pass > 3) {
            d->pass = 0;
            d->currentRow = 0;
            return;
        }
        d->currentRow = kInterlaceStart[d->pass];
    }
}

// One source row into dst: straight when it fits, else cut at `keep` bytes.
MStatus DecodeRow(GifDecoder* d, uint8_t* dst, int32_t keep) {
    const int32_t w = d->frame.width;
    // Both paths decode all w indices, since the next row follows directly in the compressed data.
    // Going through rowBuffer keeps the part beyond `keep` out of the caller's memory.
    if (keep <= 0 || keep >= w) return DeCompGIF(&d->lzw, &d->reader, dst, w);
    MStatus status = DeCompGIF(&d->lzw, &d->reader, d->rowBuffer, w);
    if (status == MOK) std::memcpy(dst, d->rowBuffer, size_t(keep));
    return status;
}

// Passing the leftover data and counting the frame here leaves the reader between blocks, ready
// for MovetoFrame.
void EndFrameIfComplete(GifDecoder* d) {
    if (d->rowsDecoded < d->frame.height) return;
    SkipRestOfData(&d->lzw, &d->reader);
    ++d->reader.frameCounter;
    d->state = kFinished;
}

}  // namespace

// Brings the frame through its states as far as needed, then delivers rows. A finished frame
// answers MOK with a count of 0. A failed one keeps returning MERR_FAILED until
// GIF_DecodeGetFrameInfo or GIF_DecodeGetInfoHeader makes a frame current again.
MStatus DecodeScanLines(GifDecoder* d, uint8_t* buffer, int32_t pitch, int32_t lineCount,
                        int32_t* row, int32_t* count) {
    if (!d || !buffer || !row || !count) return MERR_INVALID_PARAM;
    *count = 0;
    if (d->state == kNoFrame) {
        MStatus status = MakeFrameCurrent(d, d->frameIndex);
        if (status != MOK) return status;
    }
    if (d->state == kFailed) return MERR_FAILED;
    if (d->state == kInfoRead) {
        MStatus status = StartFrame(d);
        if (status != MOK) return status;
    }
    if (d->state != kStarted || lineCount <= 0) return MOK;

    const int32_t w = d->frame.width, h = d->frame.height;
    MStatus status = MOK;
    if (d->frameScale == 1.0) {
        int32_t rows = h - d->currentRow < lineCount ? h - d->currentRow : lineCount;
        // Successive interlaced rows are not neighbours in the image, and without a pitch there is
        // no distance to a second row, so both cases deliver one row per call.
        if ((d->frame.interlaced || pitch <= 0) && rows > 1) rows = 1;
        *row = d->currentRow;
        // Without a pitch the caller's row is one of the output, as wide as the screen.
        const int32_t screenWidth = d->reader.screen.width > 0 ? d->reader.screen.width : 1;
        const int32_t keep = pitch > 0 ? pitch : screenWidth;
        for (int32_t i = 0; i < rows && status == MOK; ++i)
            status = DecodeRow(d, buffer + int64_t(i) * pitch, keep);
        if (status == MOK) {
            *count = rows;
            d->rowsDecoded += rows;
            GIF_DecodeNextRow(d, rows);
        }
    } else {
        const int32_t screenWidth = d->reader.screen.width;
        // A frame wider than the screen is cut to the screen before scaling: width 100 on a screen
        // of 80 at scale 0.5 gives 40 columns.
        int32_t outWidth =
            AtLeastOne(RoundHalfUp((w < screenWidth ? w : screenWidth) * d->frameScale));
        if (pitch > 0 && outWidth > pitch) outWidth = pitch;
        // Decodes source rows until one is sampled. With four rows at scale 0.5, the first call
        // decodes row 0, the second rows 1 and 2, and a third decodes row 3, delivers nothing and
        // finishes the frame. Callers must therefore accept MOK with a count of 0.
        while (d->rowsDecoded < h) {
            status = DeCompGIF(&d->lzw, &d->reader, d->rowBuffer, w);
            if (status != MOK) break;
            // The map is read before GIF_DecodeNextRow moves currentRow on to another source row.
            const int32_t out = d->rowMap[d->currentRow];
            ++d->rowsDecoded;
            GIF_DecodeNextRow(d, 1);
            if (out < d->scaledHeight) {
                for (int32_t i = 0; i < outWidth; ++i) {
                    const int32_t s = d->columnMap[i];
                    buffer[i] = d->rowBuffer[s < w - 1 ? s : w - 1];
                }
                *row = out;
                *count = 1;
                break;
            }
        }
    }
    // Rows decoded earlier in the same call are not reported when a later one fails.
    if (status != MOK) {
        d->state = kFailed;
        *count = 0;
        return status;
    }
    EndFrameIfComplete(d);
    return MOK;
}

}  // namespace lupex::gif

using namespace lupex::gif;

MStatus GIF_DecodeInit(MStream* stream, GifDecoder** decoder) {
    if (!stream || !decoder) return MERR_INVALID_PARAM;
    *decoder = nullptr;
    if (MStreamSeek(stream, MSTREAM_SEEK_START, 0) != 0) return MERR_BAD_HEADER;
    auto* d = static_cast<GifDecoder*>(MMemAlloc(nullptr, int32_t(sizeof(GifDecoder))));
    if (!d) return MERR_NO_MEMORY;
    // Zeroing first gives GIF_DecodeUninit null pointers and zero sizes to work from when InitGif
    // or ReadHead fails. `current` then needs -1, because 0 is a valid frame index.
    std::memset(d, 0, sizeof *d);
    d->current = -1;
    d->scale = 1.0;
    MStatus status = InitGif(&d->reader, stream);
    if (status == MOK) status = ReadHead(&d->reader);
    if (status != MOK) {
        GIF_DecodeUninit(d);
        return status;
    }
    *decoder = d;
    return MOK;
}

MStatus GIF_DecodeUninit(GifDecoder* decoder) {
    if (!decoder) return MERR_INVALID_PARAM;
    // The reader lies inside the decoder record, so it is released before the record itself is
    // freed.
    ReleaseGif(&decoder->reader);
    MMemFree(nullptr, decoder->rowBuffer);
    MMemFree(nullptr, decoder->columnMap);
    MMemFree(nullptr, decoder->rowMap);
    MMemFree(nullptr, decoder);
    return MOK;
}

MStatus GIF_DecodeGetGlobInfo(GifDecoder* decoder, GifScreenInfo* info) {
    if (!decoder || !info) return MERR_INVALID_PARAM;
    *info = decoder->reader.screen;
    return MOK;
}

// Records the choice without moving the reader. While a frame is started or finished,
// DecodeScanLines stays with it; GIF_DecodeGetInfoHeader, or GIF_DecodeGetFrameInfo with the new
// index, makes the switch.
MStatus GIF_DecodeSetFrameIndex(GifDecoder* decoder, int32_t index) {
    if (!decoder || index < 0) return MERR_INVALID_PARAM;
    decoder->frameIndex = index;
    return MOK;
}

// This is more than a query: asking for another index abandons the frame being decoded, along with
// its undelivered rows.
MStatus GIF_DecodeGetFrameInfo(GifDecoder* decoder, GifFrameInfo* info, int32_t index) {
    if (!decoder || !info || index < 0) return MERR_INVALID_PARAM;
    MStatus status = MakeFrameCurrent(decoder, index);
    if (status != MOK) return status;
    ScaleRecord(decoder, info);
    return MOK;
}

MStatus GIF_DecodeGetColorTab(GifDecoder* decoder, uint8_t* buffer, int32_t* bytes) {
    if (!decoder || !bytes) return MERR_INVALID_PARAM;
    const int32_t count = ColourCount(decoder);
    *bytes = count * 4;
    // A null buffer asks for the size alone, so a caller can allocate before fetching the table.
    if (!buffer) return MOK;
    const bool local = decoder->current >= 0 && decoder->frame.localTable;
    const uint8_t* table = local ? decoder->localTable : decoder->reader.globalTable;
    int32_t entries = local ? decoder->localCount : decoder->reader.globalCount;
    if (entries == 0) return MERR_FAILED;
    // Entries are limited to the count reported through *bytes, so the writes stay inside a buffer
    // of that size. The fourth byte of each entry is left as the caller had it.
    if (entries > count) entries = count;
    const bool rgb = decoder->rgbOrder != 0;
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t* c = table + 3 * i;
        uint8_t* e = buffer + 4 * i;
        e[0] = rgb ? c[0] : c[2];
        e[1] = c[1];
        e[2] = rgb ? c[2] : c[0];
    }
    return MOK;
}

// Sets the order rather than toggling it, so repeated calls change nothing further. Palettes
// fetched afterwards have red first instead of blue.
MStatus GIF_DecodeSetRGBInvert(GifDecoder* decoder) {
    if (!decoder) return MERR_INVALID_PARAM;
    decoder->rgbOrder = 1;
    return MOK;
}

MStatus GIF_DecodeSetDimension(GifDecoder* decoder, int32_t* width, int32_t* height) {
    if (!decoder || !width || !height) return MERR_INVALID_PARAM;
    GifDecoder* d = decoder;
    GifReader* r = &d->reader;
    if (!(d->current == 0 && d->state != kNoFrame)) {
        // Frame 0 must be readable; the reader comes back exactly as it was.
        uint8_t saved[kWindowSize];
        const GifReader before = *r;
        std::memcpy(saved, r->window, size_t(r->held));
        // The trial read fills locals, which leaves the record and palette of a frame in progress
        // undisturbed. Of the reader's changes, firstFrameOffset alone is kept.
        FrameControl control;
        GifFrameInfo f = {};
        uint8_t table[3 * kMaxTableEntries];
        int32_t entries = 0;
        MStatus status = MovetoFrame(r, 0, &control);
        if (status == MOK) status = GetFrameInfo(r, &f, table, &entries);
        const int32_t firstFrameOffset = r->firstFrameOffset;
        *r = before;
        r->firstFrameOffset = firstFrameOffset;
        std::memcpy(r->window, saved, size_t(before.held));
        if (status != MOK) return status;
    }
    const int32_t sw = r->screen.width, sh = r->screen.height;
    if (*width != 0 && *height != 0 && sw > 0 && sh > 0) {
        // The smaller ratio wins, so the image keeps its proportions and fits the box: a 400 x 300
        // screen asked for 100 x 100 gets scale 0.25 and answers 100 x 75. A frame already started
        // keeps its own frameScale.
        double scale = double(*width) / sw;
        const double vertical = double(*height) / sh;
        if (vertical < scale) scale = vertical;
        if (scale > 1.0) scale = 1.0;
        if (scale <= 0.0) return MERR_INVALID_PARAM;
        d->scale = scale;
        *width = AtLeastOne(RoundHalfUp(sw * scale));
        *height = AtLeastOne(RoundHalfUp(sh * scale));
    } else {
        *width = sw;
        *height = sh;
    }
    return MOK;
}

MStatus GIF_DecodeGetInfoHeader(GifDecoder* decoder, GifInfoHeader* header) {
    if (!decoder || !header) return MERR_INVALID_PARAM;
    MStatus status = MakeFrameCurrent(decoder, decoder->frameIndex);
    if (status != MOK) return status;
    const GifScreenInfo& s = decoder->reader.screen;
    header->size = 40;
    header->width = AtLeastOne(RoundHalfUp(s.width * decoder->scale));
    header->height = AtLeastOne(RoundHalfUp(s.height * decoder->scale));
    header->planes = 1;
    header->bitCount = 8;
    header->compression = 0;
    // The size counts padded rows: 101 x 50 gives 104 * 50 = 5200 bytes.
    header->imageSize = uint32_t(int64_t(header->height) * RowBytes(header->width));
    header->transparent = decoder->frame.transparent;
    header->transparentIndex = decoder->frame.transparentIndex;
    return MOK;
}

MStatus GIF_DecodeScanLines(GifDecoder* decoder, uint8_t* buffer, int32_t lineCount, int32_t* row,
                            int32_t* count) {
    if (!decoder || !buffer || !row || !count) return MERR_INVALID_PARAM;
    if (decoder->state == kNoFrame) {
        // The frame the call makes current decides the pitch.
        MStatus status = MakeFrameCurrent(decoder, decoder->frameIndex);
        if (status != MOK) return status;
    }
    // The pitch comes from the unscaled frame width, so a frame 101 wide uses 104 bytes per row
    // even when its rows are delivered shrunk.
    return DecodeScanLines(decoder, buffer, RowBytes(decoder->frame.width), lineCount, row, count);
}
