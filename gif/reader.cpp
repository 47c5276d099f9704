// The GIF reader's window, header and frame search.
#include <cstring>

#include "gif/reader.h"

namespace lupex::gif {
namespace {

// Folds a failed or empty read into 0 and caps the count at n, so callers can add the result to
// held and bytesRead without testing for errors.
int32_t ReadInto(MStream* s, uint8_t* dst, int32_t n) {
    if (n <= 0) return 0;
    const int32_t got = MStreamRead(s, dst, n);
    return got > 0 ? (got < n ? got : n) : 0;
}

}  // namespace

// The window belongs to the reader from here on and stays allocated when the first fill fails, so
// ReleaseGif is needed after that failure too. The stream stays the caller's.
MStatus InitGif(GifReader* r, MStream* stream) {
    const int32_t size = MStreamGetSize(stream);
    if (size <= 0) return MERR_SHORT_READ;
    r->stream = stream;
    r->streamSize = size;
    r->capacity = size < kWindowSize ? size : kWindowSize;
    // 0 is a valid stream offset, so the zero fill alone would make the first frame look already
    // located.
    r->firstFrameOffset = -1;
    r->window = static_cast<uint8_t*>(MMemAlloc(nullptr, r->capacity));
    if (!r->window) return MERR_NO_MEMORY;
    const int32_t start = MStreamTell(stream);
    if (start < 0 || !ReadFileDataToBuffer(r, start)) return MERR_SHORT_READ;
    return MOK;
}

// With held and pos at 0, a later Ensure for one or more bytes returns false without touching the
// freed window.
void ReleaseGif(GifReader* r) {
    MMemFree(nullptr, r->window);
    r->window = nullptr;
    r->held = r->pos = 0;
}

namespace {

// Copies the global table of n entries out of the window at the read position;
// the table must end before the window's data does.
MStatus GetColorTable(GifReader* r, int32_t n) {
    // At least one byte must follow the table: two entries at position 13 end at 19, so held has
    // to be 20 or more.
    if (r->pos + 3 * n >= r->held) return MERR_NO_MEMORY;
    std::memcpy(r->globalTable, r->window + r->pos, size_t(3 * n));
    r->globalCount = n;
    r->pos += 3 * n;
    return MOK;
}

}  // namespace

MStatus ReadHead(GifReader* r) {
    // More than 12 held bytes cover the 13 bytes of header and screen descriptor, so the fixed
    // offsets below need no further checks.
    if (r->held <= 12 || !IsGifHeader(r->window)) return MERR_UNSUPPORTED;
    const uint8_t* w = r->window;
    const uint8_t flags = w[10];
    GifScreenInfo& s = r->screen;
    std::memset(&s, 0, sizeof s);
    s.width = GifReadU16LE(w + 6);
    s.height = GifReadU16LE(w + 8);
    s.globalTableBits = (flags & 7) + 1;
    s.globalTable = flags & 0x80;
    s.sorted = flags & 0x08;
    s.colourResolution = uint8_t((flags >> 4) & 7);
    s.background = w[11];
    r->pos = 13;
    // Flags 0xF7 announce 256 entries, which moves the read position from 13 to 781.
    if (s.globalTable && r->globalCount == 0) return GetColorTable(r, TableEntries(flags));
    return MOK;
}

// Empties the window before anything can fail, so a failed call leaves no stale bytes to parse.
bool ReadFileDataToBuffer(GifReader* r, int32_t offset) {
    r->held = r->pos = 0;
    r->bytesRead = offset;
    if (offset < 0 || offset > r->streamSize) return false;
    if (MStreamSeek(r->stream, MSTREAM_SEEK_START, offset) != 0) return false;
    const int32_t rest = r->streamSize - offset;
    r->held = ReadInto(r->stream, r->window, rest < r->capacity ? rest : r->capacity);
    r->bytesRead = offset + r->held;
    return r->held > 0;
}

// Works only on a completely full window. With held 4096 and pos 3200, the 896 unread bytes move
// to the front and up to 3200 new ones follow. Pointers taken from At() before the call are stale
// once it returns true.
bool ApplyRefill(GifReader* r) {
    const int32_t unread = r->held - r->pos;
    if (r->held != kWindowSize || unread >= kRefillMargin || r->bytesRead >= r->streamSize)
        return false;
    std::memmove(r->window, r->window + r->pos, size_t(unread));
    // bytesRead still marks the end of the kept bytes, so StreamOffset gives the same value for
    // the read position before and after the move.
    r->held = unread;
    r->pos = 0;
    // The stream may have been moved by another reader of it since.
    if (MStreamSeek(r->stream, MSTREAM_SEEK_START, r->bytesRead) != 0) return true;
    const int32_t room = r->capacity - unread, rest = r->streamSize - r->bytesRead;
    const int32_t got = ReadInto(r->stream, r->window + unread, rest < room ? rest : room);
    r->held += got;
    r->bytesRead += got;
    return true;
}

// The largest request made here is 778 bytes, a descriptor with a 256-entry table. That is below
// kRefillMargin, so a full window that cannot satisfy it always qualifies for a refill while the
// stream has more.
bool Ensure(GifReader* r, int32_t n) {
    if (r->pos + n <= r->held) return true;
    ApplyRefill(r);
    return r->pos + n <= r->held;
}

// The bytes 3, a, b, c, 0 advance the position by five. On failure the position stays where the
// data ran out.
bool SkipSubBlocks(GifReader* r) {
    for (;;) {
        if (!Ensure(r, 1)) return false;
        const int32_t size = r->window[r->pos++];
        if (size == 0) return true;
        if (!Ensure(r, size)) return false;
        r->pos += size;
    }
}

// Control receives only what this call passes on its way to the frame.
MStatus MovetoFrame(GifReader* r, int32_t target, FrameControl* control) {
    *control = FrameControl{};
    if (target < r->frameCounter) {
        if (r->firstFrameOffset < 0 || !ReadFileDataToBuffer(r, r->firstFrameOffset))
            return MERR_FAILED;
        r->frameCounter = 0;
    }
    ApplyRefill(r);
    for (;;) {
        if (!Ensure(r, 1)) return MERR_FAILED;
        const uint8_t introducer = *r->At();
        if (introducer == kTrailer) return MERR_FAILED;
        if (introducer == kExtensionIntroducer) {
            if (!Ensure(r, 3)) return MERR_FAILED;
            const uint8_t label = r->At()[1];
            if (label == kGraphicControlLabel) {
                // Flags at 3, delay at 4, index at 6; the block ends at size + 4.
                const int32_t size = r->At()[2];
                // The floor of 7 keeps g[6] readable when the block declares a size below 3.
                if (!Ensure(r, size + 4 > 7 ? size + 4 : 7)) return MERR_FAILED;
                // Recording the extension rather than the image makes a rewind read frame 0's
                // control values again.
                if (r->frameCounter == 0 && r->firstFrameOffset < 0)
                    r->firstFrameOffset = r->StreamOffset(r->pos);
                const uint8_t* g = r->At();
                // Flags of 0x09 give disposal 2 and transparent 1.
                control->disposal = (g[3] >> 2) & 7;
                control->transparent = g[3] & 1;
                control->delay = GifReadU16LE(g + 4);
                control->transparentIndex = g[6];
                r->pos += size + 4;
            } else if (label == kCommentLabel || label == kPlainTextLabel ||
                       label == kApplicationLabel) {
                // Steps over introducer and label, onto the first sub-block's size byte.
                r->pos += 2;
                if (!SkipSubBlocks(r)) return MERR_FAILED;
            } else {
                r->pos += 2;
            }
        } else if (introducer == kImageSeparator) {
            if (r->frameCounter == 0 && r->firstFrameOffset < 0)
                r->firstFrameOffset = r->StreamOffset(r->pos);
            // Tested before anything is consumed, because GetFrameInfo expects to start on the
            // separator.
            if (r->frameCounter == target) return MOK;
            if (!Ensure(r, kImageDescriptorBytes)) return MERR_FAILED;
            const uint8_t flags = r->At()[9];
            r->pos += kImageDescriptorBytes;
            if (flags & 0x80) {
                const int32_t table = 3 * TableEntries(flags);
                if (!Ensure(r, table)) return MERR_FAILED;
                r->pos += table;
            }
            if (!Ensure(r, 1)) return MERR_FAILED;
            ++r->pos;  // the LZW code size
            if (!SkipSubBlocks(r)) return MERR_FAILED;
            // Counted only once the whole image has been passed, which keeps frameCounter in step
            // with the read position.
            ++r->frameCounter;
            // A graphic control extension applies to the next image only.
            *control = FrameControl{};
        } else {
            ++r->pos;
        }
    }
}

// localTable needs room for 768 bytes. frameCounter is not raised, since the image data still lies
// ahead.
MStatus GetFrameInfo(GifReader* r, GifFrameInfo* info, uint8_t* localTable, int32_t* localCount) {
    if (!Ensure(r, kImageDescriptorBytes)) return MERR_FAILED;
    const uint8_t* d = r->At();
    const uint16_t left = GifReadU16LE(d + 1), top = GifReadU16LE(d + 3);
    const uint16_t width = GifReadU16LE(d + 5), height = GifReadU16LE(d + 7);
    const uint8_t flags = d[9];
    if (width == 0 || height == 0) return MERR_FAILED;
    int32_t table = 0;
    if (flags & 0x80) {
        table = TableEntries(flags);
        // This call may move the window, so the descriptor fields were copied out first and the
        // table is addressed afresh through At().
        if (!Ensure(r, kImageDescriptorBytes + 3 * table)) return MERR_FAILED;
        std::memcpy(localTable, r->At(kImageDescriptorBytes), size_t(3 * table));
    }
    // An offset equal to the screen size is kept: on a screen 100 wide, 100 stays and 101 becomes
    // 0. Width and height are not clipped, so the frame may reach past the screen.
    info->left = left > r->screen.width ? 0 : left;
    info->top = top > r->screen.height ? 0 : top;
    info->width = width;
    info->height = height;
    // Set even without a local table, where localCount is 0.
    info->localTableBits = int16_t((flags & 7) + 1);
    info->localTable = flags & 0x80;
    info->interlaced = flags & 0x40;
    *localCount = table;
    r->pos += kImageDescriptorBytes + 3 * table;
    return MOK;
}

}  // namespace lupex::gif
