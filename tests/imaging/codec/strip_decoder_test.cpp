// The strip decoder: strips of rows joined equal the whole load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "imaging/codec/codec_test_util.h"

namespace lupex::test::imaging {
namespace {

class StripDecoder : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        RegisterJpegComponents(manager_.get());
        jpeg_ = Cjpeg(Photo("chelsea", 160, 200), "-quality 90");
    }
    Manager manager_;
    std::vector<uint8_t> jpeg_;
};

// Strips of 32 rows deliver 32, 32, 32 and 4 rows of a 100-row output, the
// rows equal to the one-shot load, at an exact and at a bilinear scale.
TEST_F(StripDecoder, StripsJoinedEqualTheWholeLoad) {
    for (const int width : {80, 120}) {
        MemoryStream stream(jpeg_);
        SemiPlanar whole(width, 100);
        ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 2, &whole.bitmap), MOK);
        MdDecoder* decoder = nullptr;
        const int32_t size[2] = {width, 100};
        ASSERT_EQ(MdDecoder_Create(manager_.get(), stream.get(), 0, size, MD_COLOR_NV21, &decoder),
                  MOK);
        std::vector<uint8_t> joinedLuma, joinedChroma;
        for (int strip = 0; strip < 4; ++strip) {
            SemiPlanar part(width, 32, MD_COLOR_NV21, 0xEE);
            ASSERT_EQ(MdDecoder_Scanlines(decoder, &part.bitmap), MOK) << strip;
            const int rows = strip < 3 ? 32 : 4;
            joinedLuma.insert(joinedLuma.end(), part.storage.begin(),
                              part.storage.begin() + size_t(part.bitmap.pitch[0]) * rows);
            const uint8_t* chroma = part.chroma();
            joinedChroma.insert(joinedChroma.end(), chroma,
                                chroma + size_t(part.bitmap.pitch[1]) * rows / 2);
            // Rows past the last are left alone.
            if (strip == 3) EXPECT_EQ(part.storage[size_t(part.bitmap.pitch[0]) * 4], 0xEE);
        }
        SemiPlanar fifth(width, 32);
        EXPECT_EQ(MdDecoder_Scanlines(decoder, &fifth.bitmap), MERR_INVALID_PARAM);
        EXPECT_EQ(MdDecoder_Destroy(decoder), MOK);
        const size_t lumaBytes = size_t(whole.bitmap.pitch[0]) * 100;
        EXPECT_TRUE(std::equal(joinedLuma.begin(), joinedLuma.end(), whole.storage.begin()))
            << width;
        EXPECT_TRUE(
            std::equal(joinedChroma.begin(), joinedChroma.end(), whole.storage.begin() + lumaBytes))
            << width;
    }
}

TEST_F(StripDecoder, RefusedStripsAndStreams) {
    MemoryStream stream(jpeg_);
    MdDecoder* decoder = nullptr;
    ASSERT_EQ(MdDecoder_Create(manager_.get(), stream.get(), 2, nullptr, MD_COLOR_NV21, &decoder),
              MOK);
    SemiPlanar narrow(159, 16), odd(160, 15), fine(160, 16);
    EXPECT_EQ(MdDecoder_Scanlines(decoder, &narrow.bitmap), MERR_INVALID_PARAM);
    // A strip that is not the last must end on a chroma row.
    EXPECT_EQ(MdDecoder_Scanlines(decoder, &odd.bitmap), MERR_INVALID_PARAM);
    fine.bitmap.colorId = MD_COLOR_NV12;
    EXPECT_EQ(MdDecoder_Scanlines(decoder, &fine.bitmap), MERR_INVALID_PARAM);
    fine.bitmap.colorId = MD_COLOR_NV21;
    EXPECT_EQ(MdDecoder_Scanlines(decoder, &fine.bitmap), MOK);
    EXPECT_EQ(MdDecoder_Scanlines(nullptr, &fine.bitmap), MERR_INVALID_PARAM);
    EXPECT_EQ(MdDecoder_Destroy(decoder), MOK);
    EXPECT_EQ(MdDecoder_Destroy(nullptr), MOK);

    const char gif[] = "GIF89a\x10\x00\x10\x00\x00\x00\x00;";
    MemoryStream gifStream(reinterpret_cast<const uint8_t*>(gif), sizeof gif - 1);
    EXPECT_EQ(
        MdDecoder_Create(manager_.get(), gifStream.get(), 0, nullptr, MD_COLOR_NV21, &decoder),
        MERR_INVALID_PARAM);
    EXPECT_EQ(decoder, nullptr);
    EXPECT_EQ(MdDecoder_Create(manager_.get(), stream.get(), 2, nullptr, 0, &decoder),
              MERR_INVALID_PARAM);
}

// Seconds of the fastest of three runs.
template <class F>
double Fastest(F&& run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Strips of a progressive photograph at 1/8 cost about what the one-shot
// load costs: every strip continues where the last one stopped (a decoder
// that went back to the top for each strip would take about as many times
// longer as there are strips, here 75).
TEST_F(StripDecoder, StripsOfAProgressiveFileAtAnEighthAreLinear) {
    const std::vector<uint8_t> jpeg =
        Cjpeg(Photo("astronaut", 1920, 1200), "-quality 90 -progressive");
    const int w = 240, h = 150;
    MStatus loadStatus = MOK, stripStatus = MOK;
    const double whole = Fastest([&] {
        MemoryStream stream(jpeg);
        SemiPlanar out(w, h);
        loadStatus = MdBitmapLoad(manager_.get(), stream.get(), 2, &out.bitmap);
    });
    const double strips = Fastest([&] {
        MemoryStream stream(jpeg);
        MdDecoder* decoder = nullptr;
        const int32_t size[2] = {w, h};
        stripStatus =
            MdDecoder_Create(manager_.get(), stream.get(), 0, size, MD_COLOR_NV21, &decoder);
        SemiPlanar strip(w, 2);
        for (int row = 0; row < h && stripStatus == MOK; row += 2)
            stripStatus = MdDecoder_Scanlines(decoder, &strip.bitmap);
        MdDecoder_Destroy(decoder);
    });
    ASSERT_EQ(loadStatus, MOK);
    ASSERT_EQ(stripStatus, MOK);
    EXPECT_LT(strips, 8 * whole + 0.02) << "strips " << strips << " s, one load " << whole << " s";
}

}  // namespace
}  // namespace lupex::test::imaging
