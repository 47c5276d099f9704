// MdBitmapLoad on the burst road: JPEG files made by cjpeg loaded into NV21
// bitmaps, against TurboJPEG's planes.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/codec_test_util.h"

namespace lupex::test::imaging {
namespace {

// Each row of a table describes one JPEG to make from a photograph; the parameterised test encodes
// it, loads it at its own size and compares the result with TurboJPEG's decode of the same bytes.
// Both sides read one file, so the encoder's loss cancels out and only decoder differences remain.
struct LoadCase {
    const char* name;
    const char* photo;
    int width, height;
    bool grey;
    const char* args;
};

// Lets GoogleTest print the case's name in failure messages.
std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

// The decoder's samples lie within [-2, +1] of TurboJPEG's (its flooring
// transform), PSNR at least 48 dB.
constexpr int kDecoderMin = -2, kDecoderMax = 1;
// Stricter than the range alone: with a peak of 255, 48 dB allows a mean squared error of about
// 1.03, while samples all off by -2 would give 4, or 42 dB.
constexpr double kDecoderPsnr = 48.0;

// Names become test names, so a new row needs a unique one made of letters, digits and
// underscores.
const LoadCase kOwnSize[] = {
    {"q90_420", "astronaut", 160, 120, false, "-quality 90 -sample 2x2"},
    {"q85_422", "chelsea", 144, 96, false, "-quality 85 -sample 2x1"},
    {"q92_444", "coffee", 128, 80, false, "-quality 92 -sample 1x1"},
    {"grey", "astronaut", 96, 64, true, "-quality 90 -grayscale"},
    {"progressive", "chelsea", 160, 112, false, "-quality 88 -progressive"},
    {"restart", "coffee", 112, 64, false, "-quality 80 -restart 1"},
    {"odd_101x75", "astronaut", 101, 75, false, "-quality 90"},
    {"odd_17x13", "chelsea", 17, 13, false, "-quality 90"},
    {"odd_progressive_37x23", "coffee", 37, 23, false, "-quality 75 -progressive"},
};

class LoadOwnSize : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadOwnSize, EqualsTurboJpegPlanesAsVu) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const LoadCase& c = GetParam();
    const std::vector<uint8_t> jpeg = Cjpeg(Photo(c.photo, c.width, c.height, c.grey), c.args);
    Manager manager;
    RegisterJpegComponents(manager.get());
    MemoryStream stream(jpeg);
    SemiPlanar out(c.width, c.height);
    ASSERT_EQ(MdBitmapLoad(manager.get(), stream.get(), MD_FILE_FORMAT_JPEG, &out.bitmap), MOK);
    // The V/U pairs are split into separate planes first, as the reference is planar.
    const PlaneComparison d =
        CompareWithSampledChroma(ToPlanar(out), WithComponentEdges(TurboPlanar(jpeg)));
    EXPECT_GE(d.minSigned, kDecoderMin);
    EXPECT_LE(d.maxSigned, kDecoderMax);
    EXPECT_GE(d.psnr, kDecoderPsnr);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadOwnSize, ::testing::ValuesIn(kOwnSize),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lupex::test::imaging
