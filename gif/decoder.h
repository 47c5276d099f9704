// The GIF decoder behind the GIF_Decode* interface, and the row delivery at a
// caller's pitch that the decoder component uses.
#pragma once

#include <cstdint>

#include "gif/lzw_decoder.h"
#include "gif/reader.h"

struct GifDecoder {
    lupex::gif::GifReader reader;
    lupex::gif::LzwDecoder lzw;
    int32_t frameIndex;  // set by GIF_DecodeSetFrameIndex
    int32_t current;     // the current frame, -1 for none
    int32_t state;       // lupex::gif::FrameState
    GifFrameInfo frame;  // the current frame's record, unscaled
    uint8_t localTable[3 * lupex::gif::kMaxTableEntries];
    int32_t localCount;
    int32_t currentRow, rowsDecoded, pass;
    int32_t rgbOrder;
    double scale;       // at most 1
    double frameScale;  // the scale the current frame is delivered at
    int32_t scaledHeight;
    uint8_t* rowBuffer;
    int32_t rowBufferSize;
    uint16_t* columnMap;  // output column -> source column
    uint16_t* rowMap;     // source row -> output row, 0xFFFF when not sampled
    int32_t mapSize;
};

namespace lupex::gif {

enum FrameState : int32_t {
    kNoFrame = 0,   // no frame information read
    kInfoRead = 1,  // read position on the frame's LZW data
    kStarted = 2,   // rows being decoded
    kFinished = 3,  // all rows delivered, data passed
    kFailed = 4     // bad data: no further rows
};

// GIF_DecodeScanLines with rows written at `pitch` bytes: at most pitch
// bytes of each row when pitch is positive (a frame wider than the caller's
// rows is cut at their end), the whole row otherwise.
MStatus DecodeScanLines(GifDecoder* d, uint8_t* buffer, int32_t pitch, int32_t lineCount,
                        int32_t* row, int32_t* count);

}  // namespace lupex::gif
