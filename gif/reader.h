// The GIF reader's window over the stream and its block parser.
//
// The reader never holds more than 4096 bytes of the file: a window filled
// from the stream, with a read position. When the window was full and fewer
// than 1024 unread bytes remain, the unread bytes move to the front and the
// rest of the window is filled from the stream (the refill rule); a stream
// shorter than the window is read once. Every length, offset and count read
// from the file is checked against what the window holds (Ensure), which
// refills first when it can: a block that does not lie inside the window's
// data is refused, never read past.
#pragma once

#include <cstdint>

#include "gif/gif.h"

namespace lupex::gif {

inline constexpr int32_t kWindowSize = 4096;
inline constexpr int32_t kRefillMargin = 1024;
inline constexpr int32_t kMaxTableEntries = 256;

inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageSeparator = 0x2C;
inline constexpr uint8_t kTrailer = 0x3B;
inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kCommentLabel = 0xFE;
inline constexpr uint8_t kPlainTextLabel = 0x01;
inline constexpr uint8_t kApplicationLabel = 0xFF;
inline constexpr int32_t kImageDescriptorBytes = 10;  // ',' and nine bytes

inline uint16_t GifReadU16LE(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// "GIF87a" or "GIF89a", letters in any case.
inline bool IsGifHeader(const uint8_t* p) {
    const char* s = reinterpret_cast<const char*>(p);
    return MSCsNICmp(s, "GIF87a", 6) == 0 || MSCsNICmp(s, "GIF89a", 6) == 0;
}

// Entries of a colour table announced by a flags byte's low three bits.
inline int32_t TableEntries(uint8_t flags) {
    return 1 << ((flags & 7) + 1);
}

// Zero-filled by its owner; InitGif sets it up.
struct GifReader {
    MStream* stream;
    int32_t streamSize;
    int32_t bytesRead;  // stream offset of the window's end
    uint8_t* window;
    int32_t capacity;  // min(stream size, 4096)
    int32_t held;
    int32_t pos;
    int32_t frameCounter;      // frames whose data lies behind the read position
    int32_t firstFrameOffset;  // stream offset of frame 0's first block, -1 until known
    GifScreenInfo screen;
    int32_t globalCount;  // 0 without a global table
    uint8_t globalTable[3 * kMaxTableEntries];

    int32_t StreamOffset(int32_t windowPos) const { return bytesRead - held + windowPos; }
    const uint8_t* At(int32_t offset = 0) const { return window + pos + offset; }
};

// Allocates the window and fills it from the stream's current position.
// 0; 0x1006 for a stream that yields no bytes; 4.
MStatus InitGif(GifReader* r, MStream* stream);
void ReleaseGif(GifReader* r);
// Header, logical screen and global table of the first window: 0; 3; 4.
MStatus ReadHead(GifReader* r);

// Fills the window from stream offset `offset`; false when the stream cannot
// be positioned or yields nothing.
bool ReadFileDataToBuffer(GifReader* r, int32_t offset);
// The refill rule at the read position; true when the window moved.
bool ApplyRefill(GifReader* r);
// True when n bytes lie at the read position, refilling first if needed.
bool Ensure(GifReader* r, int32_t n);
// Passes data sub-blocks up to and including the zero terminator; false
// when the data ends first.
bool SkipSubBlocks(GifReader* r);

// Graphic control values found by a frame scan.
struct FrameControl {
    int32_t disposal, delay, transparent, transparentIndex;
};

// Scans to the image descriptor of frame `target` (rewinding to the first
// frame when it lies behind), leaving the read position on its ','. 0, or
// 1 when the frame does not exist.
MStatus MovetoFrame(GifReader* r, int32_t target, FrameControl* control);

// The descriptor at the read position and its local table: the record's
// geometry and flags (left and top beyond the screen become 0), the table
// copied out. The read position ends on the LZW code-size byte. 0; 1 when
// the descriptor or table is cut off or the width or height is 0.
MStatus GetFrameInfo(GifReader* r, GifFrameInfo* info, uint8_t* localTable, int32_t* localCount);

}  // namespace lupex::gif
