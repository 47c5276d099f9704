// Test-only codec components: a planar decoder that synthesises a 4:2:0
// image with the JPEG decoder's crop, scale and delivery rules, and an
// encoder that records the rows it is given. Each instance reads its
// behaviour from a settings record shared with the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codec.h"

namespace lupex::test::imaging {

// The synthetic image's samples.
uint8_t SyntheticY(int x, int y);
uint8_t SyntheticU(int x, int y);
uint8_t SyntheticV(int x, int y);

struct TestDecoderSettings {
    uint32_t id = MD_COMPONENT_ID_JPEG_DECODER;  // what GetId answers
    int width = 64, height = 48;
    int mcu = 16;                  // MCU width and height in samples at scale 1
    uint32_t format = 15;          // old colour id delivered (15 planar 4:2:0)
    int refuseOpens = 0;           // the next this many Opens answer 3
    bool failCreate = false;       // the create function answers 4
    int32_t paletteCount = 0;      // property 0x1000 (0: not answered)
    bool answerFrameInfo = true;   // property 0x1305
    int32_t frameCount = 0;        // property 0x1306 (0: not answered)
    int32_t transparentFrame = 0;  // transparency flag of the frame record
    // Line-data kind 2: one 8-bit grey row per Scanlines call, rows in order,
    // for any stream (format 29).
    bool rowByRow = false;
    // What happened.
    int opens = 0, closes = 0, scanlines = 0;
    int64_t rowsDelivered = 0;
    int live = 0;
};

// A decoder of packed lines (line-data kind 2) standing in for the formats
// whose codecs the library has no component of here (GIF, PNG, BMP, ICO,
// SVG, SWF): it serves a frame of rows the test gives, in one old colour id,
// with the frame information, palette and transparency flag a codec of that
// format reports.
struct TestRasterSettings {
    uint32_t id = MD_COMPONENT_ID_GIF_DECODER;  // what GetId answers
    uint32_t format = MD_OLD_COLOR_INDEX8;      // old colour id of the rows
    int width = 0, height = 0;                  // the image (logical screen)
    GifFrameInfo frame = {};                    // property 0x1305; its size is the rows'
    std::vector<uint8_t> rows;                  // frame width x bytes per pixel, row after row
    std::vector<uint8_t> palette;               // 4 bytes per entry; 0x1000 and 0x1001
    bool answerFrame = true;                    // property 0x1305
    int32_t pngTransparency = -1;               // property 0x1402 when 0 or 1
    bool acceptOutputSize = true;               // 0x1007 taken (and delivered) or refused
    // What happened (OpenByName: the name, format and property 1 it had).
    int opens = 0, live = 0;
    int64_t rowsDelivered = 0;
    std::string openedName;
    uint32_t openedFormat = 0;
    int32_t openValue = 0;
};

TestRasterSettings& RasterSettings();
MStatus CreateTestRasterDecoder(OMCM_CMgr* manager, void** out);

struct TestEncoderSettings {
    uint32_t id = MD_COMPONENT_ID_JPEG_ENCODER;  // what GetId answers
    uint32_t accepts = 15;                       // the format it rewrites every other to
    bool reportNoRows = false;                   // Scanlines takes the rows but reports 0
    // What happened.
    uint32_t openedFormat = 0;
    int opens = 0, closes = 0;
    std::vector<int> bands;        // rows per Scanlines call
    std::vector<uint8_t> y, u, v;  // the rows received, packed (y: plane 0, all its bytes)
    int width = 0;
    int live = 0;
};

TestDecoderSettings& DecoderSettings();
TestEncoderSettings& EncoderSettings();

// Create functions for OMCM_RegisterEx.
MStatus CreateTestDecoder(OMCM_CMgr* manager, void** out);
MStatus CreateTestEncoder(OMCM_CMgr* manager, void** out);

// A GIF header the header test recognises (the row-by-row decoder opens it).
std::vector<uint8_t> GifStream(int width, int height);

// Headers the header test recognises as PNG (an IHDR of w x h) and BMP.
std::vector<uint8_t> PngStream(int width, int height);
std::vector<uint8_t> BmpStream(int width, int height);

// A stream the test decoder opens: "TSTD" after a JPEG start-of-image, so
// the header test takes it for a JPEG.
std::vector<uint8_t> TestDecoderStream();

}  // namespace lupex::test::imaging
