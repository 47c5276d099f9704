// Decoded coefficients and samples against libjpeg-turbo, over files that
// cjpeg makes from the committed photographs in every layout the decoder
// reads.
#include <gtest/gtest.h>

#include "jpeg/jpeg_test_util.h"

namespace lupex::test {
namespace {

struct OracleCase {
    const char* name;
    const char* source;  // fixture, or "photo:<skimage name>"
    int width, height;   // 0: the source's size; else a crop (or the photo's size)
    const char* args;
};

std::ostream& operator<<(std::ostream& os, const OracleCase& c) {
    return os << c.name;
}

Image SourceOf(const OracleCase& c) {
    std::string source = c.source;
    if (source.rfind("photo:", 0) == 0) return SkimagePhoto(source.substr(6), c.width, c.height);
    Image im = Fixture(source);
    if (c.width) im = Crop(im, 0, 0, c.width, c.height);
    return im;
}

const OracleCase kCases[] = {
    {"baseline420_q90", "astronaut_128x96.ppm", 0, 0, "-quality 90 -sample 2x2"},
    {"baseline422_q75", "astronaut_128x96.ppm", 0, 0, "-quality 75 -sample 2x1"},
    {"baseline440_q80", "coffee_96x64.ppm", 0, 0, "-quality 80 -sample 1x2"},
    {"baseline444_q100", "astronaut_128x96.ppm", 0, 0, "-quality 100 -sample 1x1"},
    {"grey_q50", "coffee_96x64.ppm", 0, 0, "-quality 50 -grayscale"},
    {"progressive420_q85", "astronaut_128x96.ppm", 0, 0, "-quality 85 -progressive"},
    {"progressive_grey", "coffee_96x64.ppm", 0, 0, "-quality 95 -progressive -grayscale"},
    {"restart1_q90", "astronaut_128x96.ppm", 0, 0, "-quality 90 -restart 1B"},
    {"restart3rows_422", "coffee_96x64.ppm", 0, 0, "-quality 70 -sample 2x1 -restart 3"},
    {"optimized_q95", "astronaut_128x96.ppm", 0, 0, "-quality 95 -optimize"},
    // One sequential scan per component; progressive files redefine their
    // Huffman tables before every scan.
    {"multi_scan_sequential", "astronaut_128x96.ppm", 0, 0, "-quality 85 -scans @SCANS@"},
    {"progressive444_restart", "coffee_96x64.ppm", 0, 0,
     "-quality 92 -progressive -sample 1x1 -restart 1B"},
    {"odd_1x1", "astronaut_128x96.ppm", 1, 1, "-quality 90"},
    {"odd_17x13", "astronaut_128x96.ppm", 17, 13, "-quality 90"},
    {"odd_17x13_progressive", "coffee_96x64.ppm", 17, 13, "-quality 60 -progressive"},
    {"large_1001x751", "photo:astronaut", 1001, 751, "-quality 92"},
    {"large_1001x751_progressive_restart", "photo:chelsea", 1001, 751,
     "-quality 88 -progressive -restart 2"},
};

class Oracle : public ::testing::TestWithParam<OracleCase> {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        jpeg_ = Cjpeg(SourceOf(GetParam()), GetParam().args);
        ASSERT_FALSE(jpeg_.empty());
    }
    std::vector<uint8_t> jpeg_;
};

TEST_P(Oracle, CoefficientsEqualLibjpeg) {
    int32_t status;
    Coefficients ours = OurCoefficients(jpeg_, &status);
    ASSERT_EQ(status, JPG_OK);
    Coefficients ref = ReferenceCoefficients(jpeg_);
    ASSERT_EQ(ours.count, ref.count);
    for (int i = 0; i < ref.count; ++i) {
        ASSERT_EQ(ours.blocksWide[i], ref.blocksWide[i]);
        ASSERT_EQ(ours.blocksHigh[i], ref.blocksHigh[i]);
        EXPECT_TRUE(ours.blocks[i] == ref.blocks[i]) << "component " << i;
    }
}

// The floored AAN transform against libjpeg-turbo's accurate one: the
// flooring costs half a level on average, the 8-bit constants at most one
// more.
TEST_P(Oracle, SamplesMatchTurboJpeg) {
    DecodeResult ours = DecodeOurs(jpeg_);
    ASSERT_EQ(ours.createStatus, JPG_OK);
    ASSERT_EQ(ours.status, JPG_OK);
    Comparison c = Compare(ours.planes, TurboPlanes(jpeg_));
    // Observed on every case: ours - reference in {-1, 0}, PSNR 51 dB.
    EXPECT_GE(c.psnr, 48.0);
    EXPECT_GE(c.minSigned, -2);
    EXPECT_LE(c.maxSigned, 1);
}

// At 1/8 both decoders output the block mean: ours floored, the reference
// rounded.
TEST_P(Oracle, EighthScaleIsFlooredMean) {
    DecodeResult ours = DecodeOurs(jpeg_, 8);
    ASSERT_EQ(ours.status, JPG_OK);
    Comparison c = Compare(ours.planes, TurboPlanes(jpeg_, 8));
    EXPECT_GE(c.minSigned, -1);
    EXPECT_LE(c.maxSigned, 0);
}

// Our 1/2 and 1/4 outputs approximate box means of the full decode, the
// reference's are reduced transforms: close, not equal.
TEST_P(Oracle, HalfAndQuarterScaleApproximateReference) {
    for (int factor : {2, 4}) {
        DecodeResult ours = DecodeOurs(jpeg_, factor);
        ASSERT_EQ(ours.status, JPG_OK);
        Comparison c = Compare(ours.planes, TurboPlanes(jpeg_, factor));
        EXPECT_GE(c.psnr, 36.0) << "1/" << factor;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Oracle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lupex::test
