// The decoding codec object's line path and rectangle decode over the JPEG
// decoder: colour conversion through the colour converter, chroma offset
// tables and MCodec_DecodeData, against TurboJPEG.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/codec/codec_test_util.h"

namespace lupex::test::imaging {
namespace {

// TurboJPEG's R, G, B at 1/factor with chroma replicated, as the
// post-processor samples it.
std::vector<uint8_t> TurboRgb(const std::vector<uint8_t>& jpeg, int factor, int* w, int* h) {
    tjhandle tj = tjInitDecompress();
    int width, height, sub, cs;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &width, &height, &sub, &cs);
    *w = (width + factor - 1) / factor;
    *h = (height + factor - 1) / factor;
    std::vector<uint8_t> rgb(size_t(*w) * *h * 3);
    EXPECT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), *w, 0, *h, TJPF_RGB,
                            TJFLAG_FASTUPSAMPLE),
              0);
    tjDestroy(tj);
    return rgb;
}

class CodecJpeg : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        RegisterJpegComponents(manager_.get());
        jpeg_ = Cjpeg(Photo("coffee", 96, 64), "-quality 92");
        stream_ = std::make_unique<MemoryStream>(jpeg_);
        ASSERT_EQ(MCodec_DecodeCreate(manager_.get(), stream_->get(), 0, &codec_), MOK);
    }
    void TearDown() override { MCodec_Destroy(codec_); }
    Manager manager_;
    std::vector<uint8_t> jpeg_;
    std::unique_ptr<MemoryStream> stream_;
    MCodec* codec_ = nullptr;
};

// Outside region mode the colour converter turns the decoder's planar crop
// into the caller's R, G, B bytes.
TEST_F(CodecJpeg, LinePathConvertsToTheCallersFormat) {
    uint32_t format = MD_OLD_COLOR_BGR24;  // bytes R, G, B
    ASSERT_EQ(MCodec_SetProp(codec_, MCODEC_PROP_PIXEL_FORMAT, &format, 4), MOK);
    uint32_t back = 0;
    ASSERT_EQ(MCodec_GetProp(codec_, MCODEC_PROP_PIXEL_FORMAT, &back, 4), MOK);
    EXPECT_EQ(back, format);
    std::vector<uint8_t> rgb(96 * 64 * 3);
    uint8_t* planes[3] = {rgb.data(), nullptr, nullptr};
    int32_t pitches[3] = {96 * 3, 0, 0};
    int32_t first = -1, count = 64;
    ASSERT_EQ(MCodec_DecodeScanlines(codec_, planes, pitches, &first, &count), MOK);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 64);
    int w, h;
    const std::vector<uint8_t> ref = TurboRgb(jpeg_, 1, &w, &h);
    // The two colour conversions round differently.
    EXPECT_GE(Psnr(rgb.data(), ref.data(), ref.size()), 40.0);
    EXPECT_LE(MaxAbsDiff(rgb.data(), ref.data(), ref.size()), 6);
}

// TurboJPEG's R, G, B of planar 4:2:0 samples, chroma replicated.
std::vector<uint8_t> TurboRgbOf(const MdBitmap& i420) {
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> rgb(size_t(i420.width) * i420.height * 3);
    const unsigned char* planes[3] = {i420.plane[0], i420.plane[1], i420.plane[2]};
    int strides[3] = {i420.pitch[0], i420.pitch[1], i420.pitch[2]};
    EXPECT_EQ(tjDecodeYUVPlanes(tj, planes, strides, TJSAMP_420, rgb.data(), i420.width, 0,
                                i420.height, TJPF_RGB, TJFLAG_FASTUPSAMPLE),
              0);
    tjDestroy(tj);
    return rgb;
}

// A rectangle of the image at zoom 1/2 decodes at the decoder's half scale
// and converts as the decoder's planes at that scale do.
TEST_F(CodecJpeg, DecodeDataScalesInTheDecoder) {
    uint32_t format = MD_OLD_COLOR_BGR24;
    ASSERT_EQ(MCodec_SetProp(codec_, MCODEC_PROP_PIXEL_FORMAT, &format, 4), MOK);
    MdBitmap half = {};
    half.colorId = MD_COLOR_I420_FULL;
    half.width = 48;
    half.height = 32;
    MemoryStream again(jpeg_);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), again.get(), 2, &half), MOK);
    const std::vector<uint8_t> ref = TurboRgbOf(half);
    MdBitmapFree(&half);
    std::vector<uint8_t> out(48 * 32 * 3 + 1, 0xCC);
    ASSERT_EQ(MCodec_DecodeData(codec_, 0.5, nullptr, out.data(), 48 * 3), MOK);
    EXPECT_EQ(out.back(), 0xCC);
    EXPECT_LE(MaxAbsDiff(out.data(), ref.data(), ref.size()), 3);

    // A rectangle inside at zoom 1: the full decode's pixels there (its
    // corner on a chroma sample, whose offset halves).
    int w, h;
    const std::vector<uint8_t> full = TurboRgb(jpeg_, 1, &w, &h);
    const MIntRect rect = {18, 10, 82, 58};
    std::vector<uint8_t> part(64 * 48 * 3);
    ASSERT_EQ(MCodec_DecodeData(codec_, 1.0, &rect, part.data(), 64 * 3), MOK);
    std::vector<uint8_t> expected;
    for (int y = rect.top; y < rect.bottom; ++y)
        expected.insert(expected.end(), full.begin() + (y * w + rect.left) * 3,
                        full.begin() + (y * w + rect.right) * 3);
    EXPECT_GE(Psnr(part.data(), expected.data(), expected.size()), 40.0);

    const MIntRect outside = {96, 0, 100, 10};
    EXPECT_EQ(MCodec_DecodeData(codec_, 1.0, &outside, part.data(), 64 * 3), MERR_INVALID_PARAM);
    EXPECT_EQ(MCodec_DecodeData(codec_, 0.0, nullptr, part.data(), 64 * 3), MERR_BAD_STATE);
}

// The chroma offset tables move each chroma sample by the entry of the luma
// at its first pixel.
TEST_F(CodecJpeg, ChromaTablesOffsetTheFirstChromaPlane) {
    int32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = i < 128 ? 10 : -300;
    ASSERT_EQ(MCodec_SetProp(codec_, MCODEC_PROP_CHROMA_TABLE_1, table, sizeof table), MOK);
    EXPECT_EQ(MCodec_SetProp(codec_, MCODEC_PROP_CHROMA_TABLE_2, table, 16), MERR_INVALID_PARAM);
    int32_t sizes[3], pitches[3];
    ASSERT_EQ(MCodec_GetProp(codec_, MCODEC_PROP_PLANE_SIZES, sizes, sizeof sizes), MOK);
    ASSERT_EQ(MCodec_GetProp(codec_, MCODEC_PROP_PLANE_PITCHES, pitches, sizeof pitches), MOK);
    std::vector<uint8_t> y(sizes[0]), u(sizes[1]), v(sizes[2]);
    uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    int32_t first = 0, count = 64;
    ASSERT_EQ(MCodec_DecodeScanlines(codec_, planes, pitches, &first, &count), MOK);
    const Planar ref = TurboPlanar(jpeg_);
    int wrongU = 0, wrongV = 0;
    for (int cy = 0; cy < 32; ++cy)
        for (int cx = 0; cx < 48; ++cx) {
            const int luma = y[size_t(2 * cy) * pitches[0] + 2 * cx];
            const int base = ref.u[size_t(cy) * ref.chromaWidth + cx];
            const int want = std::clamp(base + table[luma], 0, 255);
            wrongU += std::abs(int(u[size_t(cy) * pitches[1] + cx]) - want) > 2;
            wrongV += std::abs(int(v[size_t(cy) * pitches[2] + cx]) -
                               ref.v[size_t(cy) * ref.chromaWidth + cx]) > 2;
        }
    EXPECT_EQ(wrongU, 0);
    EXPECT_EQ(wrongV, 0);
}

}  // namespace
}  // namespace lupex::test::imaging

namespace lupex::test::imaging {
namespace {

// Layouts with a chroma factor of 4 in one direction have no colour-id map
// entry; their samples still convert as the decoder's full-range data.
TEST(CodecJpegLayouts, FourFoldChromaConvertsAtFullRange) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    LUPEX_REQUIRE_TOOL("djpeg");
    Manager manager;
    RegisterJpegComponents(manager.get());
    for (const char* sample : {"-sample 2x4", "-sample 1x4"}) {
        const std::vector<uint8_t> jpeg =
            Cjpeg(Photo("chelsea", 96, 64), std::string("-quality 95 ") + sample);
        const std::vector<uint8_t> ref = DjpegSamples(jpeg, "-nosmooth", 96 * 64 * 3);
        ASSERT_EQ(ref.size(), size_t(96 * 64 * 3)) << sample;
        MemoryStream stream(jpeg);
        MCodec* codec = nullptr;
        ASSERT_EQ(MCodec_DecodeCreate(manager.get(), stream.get(), 0, &codec), MOK);
        uint32_t format = MD_OLD_COLOR_BGR24;
        ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_PIXEL_FORMAT, &format, 4), MOK);
        std::vector<uint8_t> rgb(96 * 64 * 3);
        uint8_t* planes[3] = {rgb.data(), nullptr, nullptr};
        int32_t pitches[3] = {96 * 3, 0, 0};
        int32_t first = 0, count = 64;
        ASSERT_EQ(MCodec_DecodeScanlines(codec, planes, pitches, &first, &count), MOK) << sample;
        MCodec_Destroy(codec);
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i) sum += double(rgb[i]) - double(ref[i]);
        EXPECT_LT(std::abs(sum / double(rgb.size())), 1.0) << sample;
        // 45 dB observed; read as video range the samples give 32 dB.
        EXPECT_GE(Psnr(rgb.data(), ref.data(), rgb.size()), 40.0) << sample;
    }
}

}  // namespace
}  // namespace lupex::test::imaging
