// The GIF writer behind the GIF_Encode* interface: its output buffer and the
// LZW encoder of the image data.
//
// The LZW dictionary is a hash table of (prefix code, pixel) keys in place
// of a child and sibling tree: the emitted codes depend only on which
// strings are in the dictionary, so the bytes are the same and the search
// does not grow with the number of children. A clear code is written when
// the next free code would pass 4093, so no code needs more than 12 bits.
#pragma once

#include <cstdint>

#include "gif/gif.h"

namespace lupex::gif {

inline constexpr int32_t kOutputBufferSize = 10240;
// A full sub-block (256 bytes) appended above this still fits the buffer.
inline constexpr int32_t kFlushThreshold = 9983;
inline constexpr int32_t kLzwHashSlots = 8192;
inline constexpr int32_t kLzwLastCode = 4093;
inline constexpr uint32_t kLzwEmptySlot = 0xFFFFFFFFu;

struct LzwEncoder {
    uint32_t slots[kLzwHashSlots];  // key (prefix << 8 | pixel) << 12 | code
    int32_t prefix;                 // -1 until the frame's first pixel
    int32_t clear, end, firstFree, nextFree, codeSize, limit, minCodeSize;
    uint64_t bits;
    int32_t bitCount;
    uint8_t block[256];  // size byte, then up to 255 data bytes
    int32_t blockUsed;
};

}  // namespace lupex::gif

struct GifEncoder {
    MStream* stream;
    uint8_t* buffer;
    int32_t used;
    int32_t bitsPerPixel;
    GifScreenInfo screen;
    GifFrameInfo frame;
    int32_t animation;
    int32_t started;  // rows of the current frame are being encoded
    int32_t rowsWritten;
    int32_t descriptorPending;  // an image descriptor awaits its rows
    int32_t rgbOrder;
    lupex::gif::LzwEncoder lzw;
};

namespace lupex::gif {

// Writes the buffer to the stream and empties it: 0, or 0x1007 for a short
// write (the buffer is emptied all the same).
MStatus GIF_EncodeFlush(GifEncoder* e);
// Appends n bytes, writing the buffer out first when they would not fit.
MStatus AppendBytes(GifEncoder* e, const uint8_t* bytes, int32_t n);

// Starts the current frame's data: the code size byte, then a clear code.
MStatus StartImageData(GifEncoder* e);
// Encodes n pixels (one index per byte) of the current frame.
MStatus EncodePixels(GifEncoder* e, const uint8_t* pixels, int32_t n);
// Ends the data: the last prefix, the end code, the last sub-block and the
// terminator.
MStatus EndImageData(GifEncoder* e);

// GIF_EncodeScanLines with rows `pitch` bytes apart.
MStatus EncodeScanLines(GifEncoder* e, const uint8_t* rows, int64_t pitch, int32_t count,
                        int32_t* done);
// The pitch of GIF_EncodeScanLines: width x bits rounded up to 4 bytes.
int64_t EncoderRowPitch(const GifEncoder* e);

}  // namespace lupex::gif
