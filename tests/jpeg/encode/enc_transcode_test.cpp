// Encoders made from a decoder: transcoding MCU by MCU keeps every
// coefficient and quantisation table (16-bit ones included), for every MCU
// structure a decoder can hand over.
#include <gtest/gtest.h>

#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

// One encoder test case; args go to cjpeg to make the source file.
struct TranscodeCase {
    const char* name;
    const char* args;
    // Passed to ojlJpgEncoderCreateFromDecoder. The test compares coefficients, quantisation
    // tables and frame headers but not Huffman tables, so both modes must meet the same checks.
    int huffmanMode;
};

std::ostream& operator<<(std::ostream& os, const TranscodeCase& c) {
    return os << c.name;
}

// The sampling factors decide the blocks per MCU: 2x2,1x2,1x2 gives 4 + 2 + 2 = 8. At quality 4
// libjpeg scales its standard tables by 1250 percent, so an entry of 121 becomes 1513 and needs 16
// bits; that case leaves out -baseline, which would cap entries at 255.
const TranscodeCase kCases[] = {
    {"420_copied_tables", "-baseline -quality 90 -sample 2x2", JPG_HUFFMAN_COPY},
    {"420_standard_tables", "-baseline -quality 75 -optimize", JPG_HUFFMAN_STANDARD},
    {"422_restart", "-baseline -quality 80 -sample 2x1 -restart 2B", JPG_HUFFMAN_COPY},
    {"444", "-baseline -quality 95 -sample 1x1", JPG_HUFFMAN_COPY},
    {"grey", "-baseline -quality 70 -grayscale", JPG_HUFFMAN_COPY},
    {"eight_block_mcu", "-baseline -quality 85 -sample 2x2,1x2,1x2", JPG_HUFFMAN_COPY},
    {"wide_quantisation_tables", "-quality 4", JPG_HUFFMAN_COPY},
};

// Re-encodes a file's coefficients through ojlJpgEncoderWriteMCUs, one MCU
// row per request, positioned by the decoder.
std::vector<uint8_t> Transcode(const std::vector<uint8_t>& jpeg, int huffmanMode) {
    MemoryStream in{jpeg};
    JpgDecCreateParam param = in.Param();
    JpgDecContext* d = nullptr;
    EXPECT_EQ(ojlJpgDecoderCreate(&d, &param), JPG_OK);
    if (!d) return {};
    MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
    JpgEncContext* e = nullptr;
    EXPECT_EQ(ojlJpgEncoderCreateFromDecoder(&e, d, out, huffmanMode), JPG_OK);
    int32_t count[2] = {};
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_COUNT, count, 8);
    for (int row = 0; e && row < count[1]; ++row) {
        // The position request carries no output buffer. The decoder puts itself in output, and
        // the write request then names it as the source for the same MCU row, so the two requests
        // must alternate.
        JpgReadRequest position{JPG_READ_POSITION, count[0], 0, row, nullptr};
        EXPECT_EQ(ojlJpgDecoderReadMCUs(d, &position), JPG_OK) << row;
        EXPECT_EQ(position.output, d);
        JpgWriteRequest write{JPG_WRITE_SOURCE_STREAM, count[0], 0, row, d};
        EXPECT_EQ(ojlJpgEncoderWriteMCUs(e, &write), JPG_OK) << row;
    }
    // The encoder goes first, while the decoder it was made from and its output stream still
    // exist. The bytes are taken after that, once the encoder is done with the stream.
    if (e) EXPECT_EQ(ojlJpgEncoderDestroy(e), JPG_OK);
    ojlJpgDecoderDestroy(d);
    std::vector<uint8_t> bytes = StreamBytes(out);
    MStreamClose(out);
    return bytes;
}

class EncoderTranscode : public ::testing::TestWithParam<TranscodeCase> {};

TEST_P(EncoderTranscode, CoefficientsAndTablesSurvive) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    LUPEX_REQUIRE_TOOL("djpeg");
    const TranscodeCase& c = GetParam();
    // With 16x16 MCUs, 64x48 is exactly 4 by 3 of them; 61x37 takes the same 4 by 3 but leaves the
    // last column and row partly filled.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{61, 37}}) {
        std::vector<uint8_t> source = Cjpeg(Crop(Photo("chelsea", 200, 150), 5, 5, w, h), c.args);
        std::vector<uint8_t> copy = Transcode(source, c.huffmanMode);
        ASSERT_FALSE(copy.empty());
        Coefficients a = ReferenceCoefficients(source), b = ReferenceCoefficients(copy);
        ASSERT_EQ(a.count, b.count);
        for (int i = 0; i < a.count; ++i) EXPECT_EQ(a.blocks[i], b.blocks[i]) << "component " << i;
        // The same tables (16-bit ones as 16-bit) and the same frame kind.
        EXPECT_EQ(HeaderSegments(source, {0xDB, 0xC0, 0xC1}),
                  HeaderSegments(copy, {0xDB, 0xC0, 0xC1}));
        ToolResult da = Djpeg(source), db = Djpeg(copy);
        EXPECT_EQ(db.status, 0);
        EXPECT_EQ(db.err, "");
        EXPECT_EQ(da.out, db.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderTranscode, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lupex::test
