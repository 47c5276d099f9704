// Test-only codec components: a planar decoder that synthesises a 4:2:0
// image with the JPEG decoder's crop, scale and delivery rules, and an
// encoder that records the rows it is given. Each instance reads its
// behaviour from a settings record shared with the test.
#pragma once

#include <cstdint>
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

struct TestEncoderSettings {
    uint32_t accepts = 15;      // the format it rewrites every other to
    bool reportNoRows = false;  // Scanlines takes the rows but reports 0
    // What happened.
    uint32_t openedFormat = 0;
    int opens = 0, closes = 0;
    std::vector<int> bands;        // rows per Scanlines call
    std::vector<uint8_t> y, u, v;  // the rows received, packed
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

// A stream the test decoder opens: "TSTD" after a JPEG start-of-image, so
// the header test takes it for a JPEG.
std::vector<uint8_t> TestDecoderStream();

}  // namespace lupex::test::imaging
