// The image encoder object over the JPEG encoder: NV21 and RGB24 rows
// written at the quality set, decoded by djpeg without a word and measured
// by ImageMagick; its properties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/codec/codec_test_util.h"
#include "imaging/image_codec.h"

namespace lupex::test::imaging {
namespace {

// Feeds raw pixel rows to the MIEnc calls and judges the JPEG that comes out with programs outside
// the library. Each test registers the JPEG components on the fixture's manager first, then
// creates an encoder over a memory stream, sets properties, passes rows and destroys the encoder.
// The picture test reads the stream only after that destroy, and then compares the file with one
// made by cjpeg. The property test covers accepted and refused values, sizes and handles.
class ImageEncoder : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("djpeg");
        LUPEX_REQUIRE_TOOL("identify");
        RegisterJpegComponents(manager_.get());
    }
    // djpeg's complaints (none expected) and ImageMagick's quality estimate.
    void Check(const std::vector<uint8_t>& jpeg, int quality) {
        TempDir dir;
        const std::string name = dir / "out.jpg";
        WriteFile(name, jpeg);
        // The decoded pixels go to /dev/null and stderr is folded into the output, so a mere
        // warning fails the check even when djpeg exits with 0.
        const CommandResult d = lupex::test::Run("djpeg -outfile /dev/null " + name + " 2>&1");
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.output, "");
        // ImageMagick estimates the quality from the file's quantization tables, so this shows
        // that the setting reached the written data.
        const CommandResult q = lupex::test::Run("identify -format %Q " + name);
        EXPECT_EQ(q.output, std::to_string(quality));
    }
    Manager manager_;
};

TEST_F(ImageEncoder, Nv21AndRgb24Rows) {
    const Picture& photo = Photo("astronaut", 96, 64);
    // RGB24 rows (bytes B, G, R) from the photograph.
    OwnedBitmap rgb(MD_COLOR_RGB24, 96, 64);
    // The photograph is packed at 96 * 3 bytes a row while the bitmap has its own pitch, so the
    // two offsets are computed apart. The 2 - k swaps the channel order: at x = 0, k = 0 takes
    // source byte 2 and k = 2 takes byte 0.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int k = 0; k < 3; ++k)
                rgb->plane[0][size_t(y) * rgb->pitch[0] + 3 * x + k] =
                    photo.pixels[(size_t(y) * 96 + x) * 3 + 2 - k];
    OwnedBitmap nv21(MD_COLOR_NV21, 96, 64);
    ASSERT_EQ(MdBitmapColorConvert(manager_.get(), rgb.get(), nv21.get()), MOK);
    // Both qualities differ from the 80 read back below, so an encoder that ignored the set would
    // fail in Check.
    for (const auto& [bitmap, quality] : {std::pair{nv21.get(), 75}, std::pair{rgb.get(), 60}}) {
        GrowingStream out;
        MIEnc* e = nullptr;
        ASSERT_EQ(MIEnc_Create(manager_.get(), out.get(), MD_FILE_FORMAT_JPEG, 96, 64,
                               bitmap->colorId, &e),
                  MOK);
        int32_t q = 0;
        EXPECT_EQ(MIEnc_GetProp(e, MCODEC_PROP_JPEG_QUALITY, &q, 4), MOK);
        EXPECT_EQ(q, 80);
        uint32_t id = 0;
        EXPECT_EQ(MIEnc_GetProp(e, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
        EXPECT_EQ(id, bitmap->colorId);
        EXPECT_EQ(MIEnc_GetProp(e, MCODEC_PROP_COMPONENT_FORMAT, &id, 4), MOK);
        EXPECT_EQ(id, bitmap->colorId);
        q = quality;
        ASSERT_EQ(MIEnc_SetProp(e, MCODEC_PROP_JPEG_QUALITY, &q, 4), MOK);
        int32_t rows = 64;
        ASSERT_EQ(MIEnc_Scanlines(e, bitmap->plane, bitmap->pitch, &rows), MOK);
        ASSERT_EQ(MIEnc_Destroy(e), MOK);
        const std::vector<uint8_t> jpeg = out.Bytes();
        Check(jpeg, quality);
        // The picture survives as well as cjpeg's file of the same quality:
        // luma against the NV21 rows'.
        auto lumaPsnr = [&](const std::vector<uint8_t>& file) {
            // Both files go through the same loader, so its losses weigh on each alike. The
            // reference is the NV21 luma for the RGB24 pass too.
            SemiPlanar back(96, 64);
            MemoryStream in(file);
            EXPECT_EQ(MdBitmapLoad(manager_.get(), in.get(), MD_FILE_FORMAT_JPEG, &back.bitmap),
                      MOK);
            return Psnr(back.luma(), nv21->plane[0], 96 * 64);
        };
        // 2x2 sampling halves the chroma both ways, as NV21 does.
        const std::vector<uint8_t> peer =
            Cjpeg(photo, "-quality " + std::to_string(quality) + " -sample 2x2");
        // PSNR is in decibels: if cjpeg's file reaches 38, ours needs at least 37.
        EXPECT_GE(lumaPsnr(jpeg), lumaPsnr(peer) - 1.0);
    }
}

TEST_F(ImageEncoder, Properties) {
    GrowingStream out;
    MIEnc* e = nullptr;
    ASSERT_EQ(
        MIEnc_Create(manager_.get(), out.get(), MD_FILE_FORMAT_JPEG, 32, 16, MD_COLOR_NV21, &e),
        MOK);
    uint8_t header[4] = {0xFF, 0xFE, 0x00, 0x02};
    EXPECT_EQ(MIEnc_SetProp(e, MCODEC_PROP_HEADER_BYTES, header, 0), MERR_INVALID_PARAM);
    // The array holds 4 bytes, so this length, one past the 16-bit maximum, has to be refused
    // before the bytes are read.
    EXPECT_EQ(MIEnc_SetProp(e, MCODEC_PROP_HEADER_BYTES, header, 65536), MERR_INVALID_PARAM);
    uint32_t variant = 0x1234;
    EXPECT_EQ(MIEnc_SetProp(e, MCODEC_PROP_YUV_VARIANT, &variant, 4), MERR_INVALID_PARAM);
    variant = MD_COLOR_SPACE_BT601_FULL;
    EXPECT_EQ(MIEnc_SetProp(e, MCODEC_PROP_YUV_VARIANT, &variant, 4), MOK);
    MdSize size = {};
    EXPECT_EQ(MIEnc_GetProp(e, MCODEC_PROP_IMAGE_SIZE, &size, 8), MOK);
    EXPECT_EQ(size.width, 32);
    // Half of the 8-byte size is refused, not filled in part.
    EXPECT_EQ(MIEnc_GetProp(e, MCODEC_PROP_IMAGE_SIZE, &size, 4), MERR_INVALID_PARAM);
    uint32_t id = MD_COLOR_I420;
    EXPECT_EQ(MIEnc_SetProp(e, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
    EXPECT_EQ(MIEnc_GetProp(e, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
    EXPECT_EQ(id, MdUtilsOldColorID2New(MD_OLD_COLOR_I420));
    // Destroying an encoder that received no rows still succeeds.
    EXPECT_EQ(MIEnc_Destroy(e), MOK);
    EXPECT_EQ(MIEnc_Destroy(nullptr), MERR_INVALID_PARAM);
    // The file is finished by MIEnc_Destroy: an output without room for it
    // makes the destroy fail with 0x1007.
    std::vector<uint8_t> room(200), rows(32 * 16 * 3 / 2, 0x80);
    MStream* tight = MStreamOpenFromMemoryBlock(room.data(), int32_t(room.size()));
    ASSERT_NE(tight, nullptr);
    ASSERT_EQ(MIEnc_Create(manager_.get(), tight, MD_FILE_FORMAT_JPEG, 32, 16, MD_COLOR_NV21, &e),
              MOK);
    // NV21 stores V before U. Luma takes 32 * 16 = 512 bytes, so V starts at 512 and U at 513,
    // both stepping through the same 256 bytes of chroma.
    uint8_t* planes[3] = {rows.data(), rows.data() + 32 * 16 + 1, rows.data() + 32 * 16};
    int32_t pitches[3] = {32, 32, 32}, count = 16;
    // The rows are accepted although the output is too small; the failure shows only in the
    // destroy's status.
    EXPECT_EQ(MIEnc_Scanlines(e, planes, pitches, &count), MOK);
    EXPECT_EQ(MIEnc_Destroy(e), MERR_WRITE);
    // The stream stays open until the destroy has returned, because the destroy still writes to
    // it.
    MStreamClose(tight);
    EXPECT_EQ(MIEnc_Scanlines(nullptr, nullptr, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(MIEnc_Create(manager_.get(), out.get(), 16, 32, 16, MD_COLOR_NV21, &e),
              MERR_UNSUPPORTED);
    EXPECT_EQ(
        MIEnc_Create(manager_.get(), out.get(), MD_FILE_FORMAT_JPEG, 0, 16, MD_COLOR_NV21, &e),
        MERR_INVALID_PARAM);
    EXPECT_EQ(MIEnc_CreateEx(manager_.get(), out.get(), 2, 8, 8, MD_COLOR_NV21, &e),
              MERR_UNSUPPORTED);
}

}  // namespace
}  // namespace lupex::test::imaging
