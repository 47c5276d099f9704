// MdBitmapSave on the result road, the strip encoder and the multi-strip
// encoder with its join, against the libjpeg-turbo tools, ImageMagick and
// TurboJPEG.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>
#include <tuple>

#include "imaging/codec/codec_test_util.h"

namespace lupex::test::imaging {
namespace {

// An NV21 image of a photograph, converted by libyuv.
void FillFromPhoto(SemiPlanar* image, const char* name) {
    const MdBitmap& b = image->bitmap;
    const Picture& p = Photo(name, b.width, b.height);
    const int cw = (b.width + 1) / 2, ch = (b.height + 1) / 2;
    std::vector<uint8_t> y(size_t(b.width) * b.height), u(size_t(cw) * ch), v(u.size());
    libyuv::RAWToI420(p.pixels.data(), b.width * 3, y.data(), b.width, u.data(), cw, v.data(), cw,
                      b.width, b.height);
    libyuv::I420ToNV21(y.data(), b.width, u.data(), cw, v.data(), cw, b.plane[0], b.pitch[0],
                       b.plane[2], b.pitch[1], b.width, b.height);
}

// The file's pixels back through TurboJPEG.
Planar DecodeBack(const std::vector<uint8_t>& jpeg) {
    return TurboPlanar(jpeg);
}

class SaveJpeg : public ::testing::Test {
  protected:
    void SetUp() override { RegisterJpegComponents(manager_.get()); }
    std::vector<uint8_t> Save(MdBitmap* bitmap, MStatus expected = MOK) {
        GrowingStream out;
        EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), MD_FILE_FORMAT_JPEG, bitmap), expected);
        return out.Bytes();
    }
    Manager manager_;
};

struct SaveSize {
    int width, height;
};

class SaveSizes : public SaveJpeg, public ::testing::WithParamInterface<SaveSize> {};

// A baseline JFIF at quality 90 with 2x2 luma sampling that the reference
// decoder reads without a warning and whose pixels are the input's within
// what quality 90 keeps.
TEST_P(SaveSizes, WritesQuality90At420) {
    LUPEX_REQUIRE_TOOL("djpeg");
    LUPEX_REQUIRE_TOOL("identify");
    const SaveSize s = GetParam();
    SemiPlanar image(s.width, s.height);
    FillFromPhoto(&image, "astronaut");
    const std::vector<uint8_t> jpeg = Save(&image.bitmap);
    ASSERT_GT(jpeg.size(), 2u);
    TempDir dir;
    WriteFile(dir / "out.jpg", jpeg);
    const CommandResult djpeg =
        lupex::test::Run("djpeg -outfile /dev/null " + (dir / "out.jpg") + " 2>&1");
    EXPECT_EQ(djpeg.status, 0);
    EXPECT_EQ(djpeg.output, "");
    const CommandResult id = lupex::test::Run("identify -verbose " + (dir / "out.jpg") + " 2>&1");
    EXPECT_NE(id.output.find("Quality: 90"), std::string::npos) << id.output;
    EXPECT_NE(id.output.find("sampling-factor: 2x2,1x1,1x1"), std::string::npos);
    const PlaneComparison d = ComparePlanar(DecodeBack(jpeg), ToPlanar(image));
    // Observed 39 dB at 160 x 120 down to 35 dB at 8 x 8, where most
    // samples lie on a block edge.
    EXPECT_GE(d.psnr, s.width * s.height < 4096 ? 34.0 : 36.5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveSizes,
                         ::testing::Values(SaveSize{160, 120}, SaveSize{101, 75}, SaveSize{33, 17},
                                           SaveSize{8, 8}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(SaveJpeg, FormatsQualitiesAndArguments) {
    SemiPlanar image(48, 32);
    FillFromPhoto(&image, "coffee");
    GrowingStream out;
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), 0, &image.bitmap), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), MD_FILE_FORMAT_GIF, &image.bitmap),
              MERR_UNSUPPORTED);
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), MD_FILE_FORMAT_WBMP, &image.bitmap),
              MERR_UNSUPPORTED);
    EXPECT_EQ(MdBitmapSave(nullptr, out.get(), 2, &image.bitmap), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), 2, nullptr), MERR_INVALID_PARAM);
    MdBitmap flat = image.bitmap;
    flat.pitch[0] = 0;
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), 2, &flat), MERR_INVALID_PARAM);
    // A V/U row holds two bytes per chroma column: half the width is too short.
    MdBitmap narrow = image.bitmap;
    narrow.pitch[1] = narrow.pitch[2] = (narrow.width + 1) / 2;
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), 2, &narrow), MERR_INVALID_PARAM);
    // PNG has no encoder here.
    EXPECT_EQ(MdBitmapSave(manager_.get(), out.get(), MD_FILE_FORMAT_PNG, &image.bitmap),
              MERR_INVALID_PARAM);
    // A quality above 100 writes nothing; one below 3 encodes at 3.
    EXPECT_EQ(MdBitmapSaveEx(manager_.get(), out.get(), 2, &image.bitmap, 101, MD_COLOR_NV21),
              MERR_INVALID_PARAM);
    EXPECT_EQ(out.Bytes().size(), 0u);
    GrowingStream low, three;
    ASSERT_EQ(MdBitmapSaveEx(manager_.get(), low.get(), 2, &image.bitmap, 1, MD_COLOR_NV21), MOK);
    ASSERT_EQ(MdBitmapSaveEx(manager_.get(), three.get(), 2, &image.bitmap, 3, MD_COLOR_NV21), MOK);
    EXPECT_EQ(low.Bytes(), three.Bytes());
    EXPECT_EQ(MdBitmapSave2(manager_.get(), "/nonexistent/dir/x.jpg", 2, &image.bitmap),
              MERR_WRITE);
    TempDir dir;
    ASSERT_EQ(MdBitmapSave2(manager_.get(), (dir / "x.jpg").c_str(), 2, &image.bitmap), MOK);
    EXPECT_EQ(ReadFile(dir / "x.jpg"), Save(&image.bitmap));
    // A stream with room for only part of the file: the bytes the encoder
    // cannot write when it finishes make the save fail (0x1007), also for
    // the strip encoder, whose file is finished by MdEncoder_Destroy.
    std::vector<uint8_t> room(300);
    MStream* tight = MStreamOpenFromMemoryBlock(room.data(), int32_t(room.size()));
    ASSERT_NE(tight, nullptr);
    EXPECT_EQ(MdBitmapSave(manager_.get(), tight, 2, &image.bitmap), MERR_WRITE);
    MStreamSeek(tight, MSTREAM_SEEK_START, 0);
    const int32_t size[2] = {image.bitmap.width, image.bitmap.height};
    MdEncoder* encoder = nullptr;
    ASSERT_EQ(MdEncoder_Create(manager_.get(), tight, 2, size, MD_COLOR_NV21, &encoder), MOK);
    EXPECT_EQ(MdEncoder_Scanlines(encoder, &image.bitmap), MOK);
    EXPECT_EQ(MdEncoder_Destroy(encoder), MERR_WRITE);
    MStreamClose(tight);
}

// The strip encoder takes 32, 32 and 36 rows of a 100-row image and writes
// the file the whole-bitmap save writes at its quality, 85.
TEST_F(SaveJpeg, StripEncoderWritesTheWholeSavesFile) {
    SemiPlanar image(64, 100);
    FillFromPhoto(&image, "chelsea");
    GrowingStream whole, strips;
    ASSERT_EQ(MdBitmapSaveEx(manager_.get(), whole.get(), 2, &image.bitmap, 85, MD_COLOR_NV21),
              MOK);
    const int32_t size[2] = {64, 100};
    MdEncoder* encoder = nullptr;
    ASSERT_EQ(MdEncoder_Create(manager_.get(), strips.get(), 2, size, MD_COLOR_NV21, &encoder),
              MOK);
    auto strip = [&](int top, int rows) {
        MdBitmap b = image.bitmap;
        b.height = rows;
        b.plane[0] += size_t(top) * b.pitch[0];
        b.plane[1] += size_t(top / 2) * b.pitch[1];
        b.plane[2] += size_t(top / 2) * b.pitch[2];
        return MdEncoder_Scanlines(encoder, &b);
    };
    EXPECT_EQ(strip(0, 20), MERR_UNSUPPORTED);
    EXPECT_EQ(strip(0, 32), MOK);
    EXPECT_EQ(strip(32, 32), MOK);
    EXPECT_EQ(strip(64, 36), MOK);
    EXPECT_EQ(strip(96, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(MdEncoder_Destroy(encoder), MOK);
    EXPECT_EQ(strips.Bytes(), whole.Bytes());
    EXPECT_EQ(MdEncoder_Create(manager_.get(), strips.get(), MD_FILE_FORMAT_GIF, size,
                               MD_COLOR_NV21, &encoder),
              MERR_UNSUPPORTED);
    EXPECT_EQ(encoder, nullptr);
    EXPECT_EQ(MdEncoder_Destroy(nullptr), MERR_INVALID_PARAM);
}

// Strips encoded into separate streams and joined decode to exactly the
// pixels of the one-shot save at the same quality; a tiny image's strips
// join as well.
TEST_F(SaveJpeg, JoinedStripsDecodeToTheOneShotPixels) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (const auto& [w, h, half] : {std::tuple{120, 96, 48}, {75, 64, 32}, {16, 32, 16}}) {
        SemiPlanar image(w, h);
        FillFromPhoto(&image, "astronaut");
        MdMultiThreadEncoder* encoder = nullptr;
        ASSERT_EQ(MdMultiThread_CreateEncoder(w, h, 2, 90, &encoder), MOK);
        GrowingStream first, second, joined, once;
        const uint32_t tops[2] = {0, uint32_t(half)};
        int32_t rows[2] = {half, h - half};
        ASSERT_EQ(MdMultiThread_Encode(manager_.get(), encoder, first.get(), &image.bitmap,
                                       &tops[0], &rows[0]),
                  MOK);
        ASSERT_EQ(MdMultiThread_Encode(manager_.get(), encoder, second.get(), &image.bitmap,
                                       &tops[1], &rows[1]),
                  MOK);
        ASSERT_EQ(MdMultiThread_AttachStream(encoder, joined.get(), first.get(), second.get()),
                  MOK);
        ASSERT_EQ(MdBitmapSaveEx(manager_.get(), once.get(), 2, &image.bitmap, 90, MD_COLOR_NV21),
                  MOK);
        TempDir dir;
        WriteFile(dir / "joined.jpg", joined.Bytes());
        const CommandResult djpeg =
            lupex::test::Run("djpeg -outfile /dev/null " + (dir / "joined.jpg") + " 2>&1");
        EXPECT_EQ(djpeg.status, 0);
        EXPECT_EQ(djpeg.output, "") << w << "x" << h;
        const Planar a = TurboPlanar(joined.Bytes()), b = TurboPlanar(once.Bytes());
        EXPECT_EQ(a.y, b.y) << w << "x" << h;
        EXPECT_EQ(a.u, b.u);
        EXPECT_EQ(a.v, b.v);

        // Without a next stream the first is copied unchanged.
        GrowingStream copy;
        ASSERT_EQ(MdMultiThread_AttachStream(encoder, copy.get(), first.get(), nullptr), MOK);
        EXPECT_EQ(copy.Bytes(), first.Bytes());
        EXPECT_EQ(MdMultiThread_DestoryEncoder(encoder), MOK);
    }
}

TEST_F(SaveJpeg, MultiStripArgumentsStayInsideTheImage) {
    SemiPlanar image(64, 64);
    MdMultiThreadEncoder* encoder = nullptr;
    EXPECT_EQ(MdMultiThread_CreateEncoder(64, 64, 1, 90, &encoder), MERR_INVALID_PARAM);
    EXPECT_EQ(MdMultiThread_CreateEncoder(64, 64, 2, 101, &encoder), MERR_INVALID_PARAM);
    EXPECT_EQ(MdMultiThread_CreateEncoder(64, 64, 2, 90, nullptr), MERR_INVALID_PARAM);
    ASSERT_EQ(MdMultiThread_CreateEncoder(64, 64, 2, 1, &encoder), MOK);
    EXPECT_EQ(encoder->quality, 3);
    GrowingStream out;
    const uint32_t top = 48, odd = 3;
    int32_t rows = 32, some = 16;
    EXPECT_EQ(MdMultiThread_Encode(manager_.get(), encoder, out.get(), &image.bitmap, &top, &rows),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MdMultiThread_Encode(manager_.get(), encoder, out.get(), &image.bitmap, &odd, &some),
              MERR_INVALID_PARAM);
    SemiPlanar narrow(48, 64);
    EXPECT_EQ(MdMultiThread_Encode(manager_.get(), encoder, out.get(), &narrow.bitmap, &top, &some),
              MERR_INVALID_PARAM);
    EXPECT_EQ(out.Bytes().size(), 0u);
    // A stream that holds no strip cannot be joined.
    GrowingStream empty, result;
    EXPECT_NE(MdMultiThread_AttachStream(encoder, result.get(), empty.get(), nullptr), MOK);
    EXPECT_EQ(MdMultiThread_DestoryEncoder(encoder), MOK);
    EXPECT_EQ(MdMultiThread_DestoryEncoder(nullptr), MERR_INVALID_PARAM);
}

}  // namespace
}  // namespace lupex::test::imaging
