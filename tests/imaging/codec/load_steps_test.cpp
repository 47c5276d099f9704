// The load's shared steps and the GIF road's queries, with a row-by-row test
// component registered as the GIF decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imaging/codec/bitmap_load.h"
#include "imaging/codec/codec_test_util.h"
#include "imaging/codec/test_components.h"

namespace lupex::test::imaging {
namespace {

using lupex::imaging::DecodeBitmapLines;
using lupex::imaging::FillBitmapPlanes;

// A semi-planar bitmap's two chroma pointers lie one byte apart in one
// plane: the fill covers it once, last row of an odd height included, and
// nothing past it.
TEST(FillPlanes, SemiPlanarChromaIsFilledOnce) {
    for (uint32_t id : {uint32_t(MD_COLOR_NV21), uint32_t(MD_COLOR_NV12)}) {
        const int w = 10, h = 7, pitch = 10, chromaRows = 4;
        std::vector<uint8_t> bytes(size_t(pitch) * (h + chromaRows), 0);
        MdBitmap b = {};
        b.colorId = id;
        b.width = w;
        b.height = h;
        b.pitch[0] = b.pitch[1] = b.pitch[2] = pitch;
        b.plane[0] = bytes.data();
        uint8_t* chroma = bytes.data() + pitch * h;
        b.plane[id == MD_COLOR_NV21 ? 2 : 1] = chroma;
        b.plane[id == MD_COLOR_NV21 ? 1 : 2] = chroma + 1;
        ASSERT_EQ(FillBitmapPlanes(255, &b), MOK);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 255), ptrdiff_t(bytes.size()));
    }
    MdBitmap unknown = {};
    unknown.colorId = 0x12345678;
    EXPECT_EQ(FillBitmapPlanes(0, &unknown), MERR_UNSUPPORTED);
    EXPECT_EQ(FillBitmapPlanes(0, nullptr), MERR_INVALID_PARAM);
}

class GifRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        DecoderSettings() = TestDecoderSettings();
        DecoderSettings().rowByRow = true;
        DecoderSettings().id = MD_COMPONENT_ID_GIF_DECODER;
        ASSERT_EQ(
            OMCM_RegisterEx(manager_.get(), MD_COMPONENT_ID_GIF_DECODER, MD_COMPONENT_ROLE_DECODER,
                            MD_CODEC_TYPE_GIF, 3, CreateTestDecoder),
            MOK);
    }
    void TearDown() override { EXPECT_EQ(DecoderSettings().live, 0); }
    Manager manager_;
    std::vector<uint8_t> gif_ = GifStream(64, 48);
};

// Frame rows are copied at the frame's offset, clipped to the bitmap: rows
// and columns beyond it, or an offset past its edge, write nothing.
TEST_F(GifRoad, RowByRowCopiesStayInsideTheBitmap) {
    struct Case {
        int left, top;
    };
    for (const Case c : {Case{30, 20}, Case{45, 10}, Case{0, 35}}) {
        MemoryStream stream(gif_);
        MCodec* codec = nullptr;
        ASSERT_EQ(MCodec_DecodeCreate(manager_.get(), stream.get(), 0, &codec), MOK);
        const int w = 40, h = 30;
        std::vector<uint8_t> bytes(size_t(w) * h, 0x11);
        MdBitmap b = {};
        b.colorId = MD_COLOR_GRAY8;
        b.width = w;
        b.height = h;
        b.pitch[0] = w;
        b.plane[0] = bytes.data();
        ASSERT_EQ(DecodeBitmapLines(codec, 1, true, 64, 48, &b, c.left, c.top), MOK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= c.left && y >= c.top;
                EXPECT_EQ(bytes[size_t(y) * w + x],
                          inside ? SyntheticY(x - c.left, y - c.top) : 0x11)
                    << x << "," << y;
            }
        MCodec_Destroy(codec);
    }
}

// Pixels outside the frame of a GIF load stay 255.
TEST_F(GifRoad, PixelsOutsideTheFrameStayWhite) {
    MemoryStream stream(gif_);
    const int w = 80, h = 60;
    MdBitmap b = {};
    b.colorId = MD_COLOR_RGB24;
    b.width = w;
    b.height = h;
    ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 0, &b), MOK);
    int outside = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = b.plane[0] + size_t(y) * b.pitch[0] + 3 * x;
            if (x >= 64 || y >= 48) {
                outside += px[0] == 255 && px[1] == 255 && px[2] == 255;
            } else {
                wrong += px[0] != SyntheticY(x, y) || px[1] != px[0] || px[2] != px[0];
            }
        }
    EXPECT_EQ(outside, w * h - 64 * 48);
    EXPECT_EQ(wrong, 0);
    MdBitmapFree(&b);
}

// The rectangle's rows of the whole decode, clipped to the image and to the
// caller's pitch.
TEST_F(GifRoad, DecodeDataCopiesOnlyWhatExists) {
    MemoryStream stream(gif_);
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_DecodeCreate(manager_.get(), stream.get(), 0, &codec), MOK);
    const int pitch = 32, rows = 50;
    std::vector<uint8_t> out(size_t(pitch) * rows, 0x11);
    const MIntRect rect = {10, 20, 80, 70};
    ASSERT_EQ(MCodec_DecodeData(codec, 1.0, &rect, out.data(), pitch), MOK);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pitch; ++x)
            EXPECT_EQ(out[size_t(y) * pitch + x], y < 28 ? SyntheticY(x + 10, y + 20) : 0x11)
                << x << "," << y;
    MCodec_Destroy(codec);
}

TEST_F(GifRoad, FileInfoCountsFramesAndTransparency) {
    MemoryStream stream(gif_);
    MdImgFileInfo info = {};
    DecoderSettings().frameCount = 1;
    ASSERT_EQ(MdGetImgFileInfo(manager_.get(), stream.get(), &info), MOK);
    EXPECT_EQ(info.format, MD_FILE_FORMAT_GIF);
    EXPECT_EQ(info.kind, MD_IMAGE_KIND_GIF_SINGLE);
    EXPECT_EQ(info.width, 64);
    DecoderSettings().frameCount = 3;
    ASSERT_EQ(MdGetImgFileInfo(manager_.get(), stream.get(), &info), MOK);
    EXPECT_EQ(info.kind, MD_IMAGE_KIND_GIF_ANIMATED);
    // A decoder that does not count frames: its status, through the list.
    DecoderSettings().frameCount = 0;
    EXPECT_EQ(MdGetImgFileInfo(manager_.get(), stream.get(), &info), MERR_INVALID_PARAM);

    int32_t transparent = 0;
    DecoderSettings().transparentFrame = 1;
    ASSERT_EQ(MdUtilsImgIsTransparent(manager_.get(), stream.get(), &transparent), MOK);
    EXPECT_EQ(transparent, 1);
    DecoderSettings().transparentFrame = 0;
    ASSERT_EQ(MdUtilsImgIsTransparent(manager_.get(), stream.get(), &transparent), MOK);
    EXPECT_EQ(transparent, 0);
    EXPECT_EQ(MdUtilsImgIsTransparent(manager_.get(), stream.get(), nullptr), MERR_INVALID_PARAM);
}

}  // namespace
}  // namespace lupex::test::imaging
