// The viewer's GIF roads through the GIF codec's own components, on files
// ImageMagick and Pillow write: a transparent frame at an offset drawn over
// RGB24 and RGB565 bitmaps and composed on a decoder object's canvas, both
// against Pillow's composite of the file; the callback load against the
// plain load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gif/gif_components.h"
#include "imaging/codec/codec_test_util.h"
#include "imaging/image_codec.h"

namespace lupex::test::imaging {
namespace {

class GifRoads : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("convert");
        ASSERT_EQ(
            OMCM_RegisterEx(manager_.get(), MD_COMPONENT_ID_GIF_DECODER, MD_COMPONENT_ROLE_DECODER,
                            MD_CODEC_TYPE_GIF, OMCM_PRIORITY_DEFAULT, MDecoder_GIFCreate),
            MOK);
        // A 24 x 16 frame of 8 colours, index 3 transparent, placed at (7, 5)
        // of a 40 x 30 screen.
        const std::string frame = dir_ / "frame.gif", file = dir_ / "offset.gif";
        PythonBytes(
            "from PIL import Image\n"
            "rng = np.random.default_rng(3)\n"
            "im = Image.frombytes('P', (24, 16), rng.integers(0, 8, (16, "
            "24)).astype(np.uint8).tobytes())\n"
            "im.putpalette(rng.integers(0, 256, 24).tolist())\n"
            "im.save('" +
                frame +
                "', transparency=3)\n"
                "out = b''",
            {});
        const CommandResult r =
            lupex::test::Run("convert " + frame + " -page 40x30+7+5 " + file + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
        gif_ = ReadFile(file);
        name_ = file;
    }
    // Pillow's composite of the file over `background` (40 x 30, bytes per
    // pixel 3 as B, G, R or 2 as RGB565), in the same layout.
    std::vector<uint8_t> PillowOver(const std::vector<uint8_t>& background, int bpp) {
        return PythonBytes(
            "from PIL import Image\n"
            "bpp = " +
                std::to_string(bpp) +
                "\n"
                "rgba = np.asarray(Image.open('" +
                name_ +
                "').convert('RGBA')).astype(np.int32)\n"
                "if bpp == 2:\n"
                "    w = inp[0].view('<u2').reshape(30, 40).astype(np.int32)\n"
                "    word = ((rgba[:, :, 0] >> 3) << 11) | ((rgba[:, :, 1] >> 2) << 5) | (rgba[:, "
                ":, 2] >> 3)\n"
                "    out = np.where(rgba[:, :, 3] > 0, word, w).astype('<u2').view(np.uint8)\n"
                "else:\n"
                "    b = inp[0].reshape(30, 40, 3)\n"
                "    out = np.where(rgba[:, :, 3:4] > 0, rgba[:, :, 2::-1], b).astype(np.uint8)\n",
            {background});
    }
    Manager manager_;
    TempDir dir_;
    std::vector<uint8_t> gif_;
    std::string name_;
};

TEST_F(GifRoads, TransparentFrameOverBitmapsEqualsPillow) {
    for (const auto& [id, bpp] :
         {std::pair{uint32_t(MD_COLOR_RGB24), 3}, std::pair{uint32_t(MD_COLOR_RGB565), 2}}) {
        OwnedBitmap b(id, 40, 30);
        b.Fill(5 + bpp);
        const std::vector<uint8_t> background = b.Visible();
        MemoryStream stream(gif_);
        ASSERT_EQ(MdBitmapLoadWithTransColor(manager_.get(), stream.get(), 0, b.get()), MOK);
        EXPECT_EQ(b.Visible(), PillowOver(background, bpp)) << bpp;
    }
}

TEST_F(GifRoads, FramesComposedOnACanvasEqualPillow) {
    std::vector<uint8_t> canvas(40 * 30 * 3);
    Rng(8).Fill(canvas.data(), canvas.size());
    const std::vector<uint8_t> background = canvas;
    MemoryStream stream(gif_);
    MIDec* d = nullptr;
    ASSERT_EQ(MIDec_Create(manager_.get(), stream.get(), 0, &d), MOK);
    MIDecComposeCanvas c = {MD_COLOR_RGB24, 40, 30, 120, {0, 0}, canvas.data()};
    ASSERT_EQ(MIDec_SetProp(d, MIDEC_PROP_COMPOSE_CANVAS, &c, int32_t(sizeof c)), MOK);
    GifFrameInfo frame = {};
    ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame)), MOK);
    EXPECT_EQ(frame.left, 7);
    EXPECT_EQ(frame.width, 24);
    std::vector<uint8_t> row(24);
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* planes[3] = {row.data(), nullptr, nullptr};
        int32_t pitches[3] = {24, 0, 0};
        int32_t first = 0, count = 1;
        ASSERT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MOK);
    }
    MIDec_Destroy(d);
    EXPECT_EQ(canvas, PillowOver(background, 3));
}

int32_t Rows(int32_t kind, int32_t value, void* user, int32_t*) {
    if (kind == 1) *static_cast<int*>(user) = value;
    return 0;
}

TEST_F(GifRoads, CallbackLoadEqualsThePlainLoad) {
    OwnedBitmap plain(MD_COLOR_RGB24, 40, 30), called(MD_COLOR_RGB24, 40, 30);
    MemoryStream a(gif_), b(gif_);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), a.get(), 0, plain.get()), MOK);
    int rows = 0;
    ASSERT_EQ(MdUtilsLoadWithCallBack(manager_.get(), b.get(), 0, called.get(), Rows, &rows), MOK);
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(called.Visible(), plain.Visible());
    // Outside the frame the load leaves 255.
    EXPECT_EQ(plain->plane[0][0], 255);
}

}  // namespace
}  // namespace lupex::test::imaging
