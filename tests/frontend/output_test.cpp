// The result's output: the crop a zoom factor asks for, the output image
// wrapped as a bitmap, and YUVToJpeg's file decoded again by TurboJPEG.
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "frontend/frame_geometry.h"
#include "frontend/zoom_crop.h"
#include "frontend_test_util.h"

namespace lupex::test {
namespace {

// The expected numbers follow from dividing each side by the zoom, rounding down to an even size
// and centring that on an even edge. For 4000 at 1.5 the quotient is 2666.67, so the size is 2666;
// the left edge is (4000 - 2666) / 2 = 667, lowered to 666, and the right edge is 666 + 2666 =
// 3332. The huge zoom leaves an empty crop at the centre, which still counts as success.
TEST(ZoomCrop, CentredEvenCrops) {
    struct Case {
        int width, height;
        float zoom;
        MIntRect crop;
    } cases[] = {
        {4000, 3000, 2.0f, {1000, 750, 3000, 2250}},
        {4000, 3000, 1.5f, {666, 500, 3332, 2500}},
        {4000, 3000, 1.0f, {0, 0, 4000, 3000}},
        {1001, 751, 1.0f, {0, 0, 1000, 750}},  // odd sides lose one column and row
        {1024, 768, 3.0f, {342, 256, 682, 512}},
        {1024, 768, 0.5f, {-512, -384, 1536, 1152}},  // larger than the frame: the engine's 2
        {1024, 768, 1e6f, {512, 384, 512, 384}},
    };
    for (const Case& c : cases) {
        MIntRect crop{};
        ASSERT_TRUE(lupex::frontend::ZoomCrop(c.width, c.height, c.zoom, &crop)) << c.zoom;
        EXPECT_EQ(crop.left, c.crop.left) << c.zoom;
        EXPECT_EQ(crop.top, c.crop.top) << c.zoom;
        EXPECT_EQ(crop.right, c.crop.right) << c.zoom;
        EXPECT_EQ(crop.bottom, c.crop.bottom) << c.zoom;
    }
    // Zero, negative and non-finite zooms are refused, and so are positive ones so small that the
    // divided side no longer fits an int: 4000 / 1e-30 is 4e33.
    const float refused[] = {0.0f,
                             -0.0f,
                             -2.0f,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             1e-30f,
                             std::numeric_limits<float>::denorm_min()};
    for (float z : refused) {
        // The crop goes in with known values, and its right edge must still be 3 after a refused
        // call.
        MIntRect crop{1, 2, 3, 4};
        EXPECT_FALSE(lupex::frontend::ZoomCrop(4000, 3000, z, &crop)) << z;
        EXPECT_EQ(crop.right, 3);
    }
}

// The byte count is the pitch times the luma rows plus (height + 1) / 2 chroma rows. A height of
// 751 gives 376 chroma rows, and a 1 x 1 image takes 4 * (1 + 1) = 8 bytes.
TEST(OutputLayout, PitchRoundedToFourWithWholeChromaRows) {
    struct Case {
        int width, height, pitch, bytes;
    } cases[] = {
        {1002, 750, 1004, 1004 * 1125}, {1000, 751, 1000, 1000 * (751 + 376)}, {1, 1, 4, 8}};
    for (const Case& c : cases) {
        lupex::frontend::SemiPlanarLayout layout;
        ASSERT_TRUE(lupex::frontend::LayoutOutputImage(c.width, c.height, &layout));
        EXPECT_EQ(layout.pitch, c.pitch);
        EXPECT_EQ(layout.bytes, c.bytes);
    }
    lupex::frontend::SemiPlanarLayout layout;
    // Rounding 0x7FFFFFFE up to a multiple of four gives 0x80000000, which no longer fits an int.
    // The 40000 square has a valid pitch, but its 40000 * 60000 = 2400000000 bytes pass the int
    // limit.
    EXPECT_FALSE(lupex::frontend::LayoutOutputImage(0x7FFFFFFE, 2, &layout));
    EXPECT_FALSE(lupex::frontend::LayoutOutputImage(40000, 40000, &layout));
}

// A planar image and the same pixels as the output image of the front end
// (pitch rounded up to 4, interleaved chroma after the luma rows).
struct Image {
    int width, height;
    // The planes are packed without padding: y has width * height bytes, u and v have (width + 1)
    // / 2 columns by (height + 1) / 2 rows.
    std::vector<uint8_t> y, u, v;
};

// The content is smooth, so lossy JPEG coding changes it little. Luma stays within 38 to 218. U
// rises along the columns from 90 while V falls down the rows from 170, so exchanged chroma planes
// give a clearly different picture.
Image Pattern(int width, int height) {
    Image im{width, height, {}, {}, {}};
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            im.y.push_back(uint8_t(128 + 90 * std::sin(c * 0.05) * std::cos(r * 0.07)));
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            im.u.push_back(uint8_t(90 + c * 80 / cw));
            im.v.push_back(uint8_t(170 - r * 80 / ch));
        }
    return im;
}

// The block is meant for YUVToJpeg, which must leave the caller's pointer null. The layout check
// is an EXPECT because gtest's ASSERT macros need a function returning void.
uint8_t* OutputBuffer(const Image& im, bool vFirst) {
    lupex::frontend::SemiPlanarLayout layout;
    EXPECT_TRUE(lupex::frontend::LayoutOutputImage(im.width, im.height, &layout));
    auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, layout.bytes));
    std::memset(buffer, 0xFF, size_t(layout.bytes));  // padding no reader may use
    const int cw = (im.width + 1) / 2, ch = (im.height + 1) / 2;
    for (int r = 0; r < im.height; ++r)
        std::memcpy(buffer + r * layout.pitch, &im.y[r * im.width], im.width);
    // Chroma starts right after the last luma row, with no rounding of the height. Its rows hold 2
    // * cw bytes, which fit the pitch for odd widths too: a width of 97 gives 49 pairs, 98 bytes,
    // in a pitch of 100.
    uint8_t* chroma = buffer + im.height * layout.pitch;
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            chroma[r * layout.pitch + 2 * c] = vFirst ? im.v[r * cw + c] : im.u[r * cw + c];
            chroma[r * layout.pitch + 2 * c + 1] = vFirst ? im.u[r * cw + c] : im.v[r * cw + c];
        }
    return buffer;
}

class Output : public FrontendTest {
  protected:
    TempDir dir_;
};

TEST_F(Output, YuvToJpegWritesTheImageInEitherChromaOrder) {
    struct Case {
        int width, height, format;
    } cases[] = {{128, 96, 1}, {1002, 66, 1}, {130, 97, 0}, {1002, 66, 0},
                 {130, 97, 1}, {128, 97, 1},  {64, 31, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        // YUVToJpeg gets the chroma order and the component manager through globals, not
        // arguments. It must leave ghOMCM null, so each pass creates a new manager.
        mImageFormat = c.format;
        ghOMCM = CreateOMCM();
        ASSERT_NE(ghOMCM, nullptr);
        const Image im = Pattern(c.width, c.height);
        uint8_t* buffer = OutputBuffer(im, c.format == LUPEX_RAW_NV21);
        const std::string path = dir_ / "out.jpg";
        // An existing file of that name is replaced.
        WriteFile(path, std::vector<uint8_t>(1 << 20, 0xAB));
        YUVToJpeg(path.c_str(), &buffer, c.width, c.height);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(ghOMCM, nullptr);
        char start[64];
        std::snprintf(start, sizeof start, "YUVToJpeg start, %dx%d\n", c.width, c.height);
        // The lines also pin the order of the steps: wrap the buffer, open the file, save, then
        // free the bitmap after the end message. The extra parentheses keep the commas inside the
        // braces from splitting the macro's arguments.
        EXPECT_EQ(log_.Take(),
                  (Lines{start, "ReadYUVFileToBitmap, YUV->Bitmap\n",
                         c.format ? "ReadYUVFileToBitmap NV21" : "ReadYUVFileToBitmap NV12",
                         "MStreamOpenFromFile, open JPEG\n", "MdBitmapSave, Bitmap(YUV)->JPEG\n",
                         "Lupex YUVToJpeg end\n", "MdBitmapFree bmpYUV"}));
        const Yuv back = TurboYuv(ReadFile(path), c.width, c.height);
        ASSERT_EQ(back.width, c.width);
        // With a peak of 255, 38 dB means a mean squared error of about 10, or roughly 3 levels
        // per sample. Exchanged U and V would reach only about 18 dB.
        EXPECT_GT(Psnr(back.y.data(), im.y.data(), im.y.size()), 38.0);
        EXPECT_GT(Psnr(back.u.data(), im.u.data(), im.u.size()), 38.0);
        EXPECT_GT(Psnr(back.v.data(), im.v.data(), im.v.size()), 38.0);
    }
}

TEST_F(Output, FailedSaveLeavesNoFile) {
    const Image im = Pattern(64, 48);
    const std::string path = dir_ / "out.jpg";
    // No component manager: the save finds no encoder.
    WriteFile(path, std::vector<uint8_t>(100, 1));
    uint8_t* buffer = OutputBuffer(im, true);
    YUVToJpeg(path.c_str(), &buffer, 64, 48);
    EXPECT_EQ(buffer, nullptr);
    Lines lines = log_.Take();
    // The count is the same as for a successful run; the error line stands at index 5, where
    // success has its end line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], "MdBitmapSave, Bitmap(YUV)->JPEG\n");
    // rfind with position 0 tests for a prefix, so the rest of the error line is left open.
    EXPECT_EQ(lines[5].rfind("error : MdBitmapSave fail ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Wider than a JPEG can be: the encoder refuses.
    ghOMCM = CreateOMCM();
    // JPEG stores its sides in 16 bits, so 65535 is the limit. The layout itself accepts 70000 x
    // 2, which lets the call get as far as the encoder.
    const Image wide = Pattern(70000, 2);
    buffer = OutputBuffer(wide, true);
    YUVToJpeg(path.c_str(), &buffer, 70000, 2);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ghOMCM, nullptr);
    EXPECT_EQ(log_.Take()[5].rfind("error : MdBitmapSave fail ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A file that cannot be opened: nothing written, no error line.
    ghOMCM = CreateOMCM();
    buffer = OutputBuffer(im, true);
    // The directory does not exist, so the open fails. The run logs neither a save nor an end
    // line, yet the bitmap, the buffer and the manager are still given up.
    YUVToJpeg((dir_ / "missing/out.jpg").c_str(), &buffer, 64, 48);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ghOMCM, nullptr);
    EXPECT_EQ(log_.Take(), (Lines{"YUVToJpeg start, 64x48\n", "ReadYUVFileToBitmap, YUV->Bitmap\n",
                                  "ReadYUVFileToBitmap NV21", "MStreamOpenFromFile, open JPEG\n",
                                  "MdBitmapFree bmpYUV"}));
}

TEST(ReadYuvFileToBitmap, DescribesTheOutputImage) {
    // This is exactly the size for 1002 x 750: a pitch of 1004 times 750 luma and 375 chroma rows.
    std::vector<uint8_t> image(1004 * 1125);
    uint8_t* block = image.data();
    for (int format : {LUPEX_RAW_NV21, LUPEX_RAW_NV12}) {
        mImageFormat = format;
        MdBitmap bitmap{};
        // An empty sink keeps the call's log lines out of the test output; passing null afterwards
        // takes it away again.
        lupexlog_set_sink([](int, const char*, const char*, void*) {}, nullptr);
        EXPECT_EQ(ReadYUVFileToBitmap(block, &bitmap, 1002, 750), 0);
        lupexlog_set_sink(nullptr, nullptr);
        EXPECT_EQ(bitmap.colorId, format ? MD_COLOR_NV21 : MD_COLOR_NV12);
        EXPECT_EQ(bitmap.width, 1002);
        EXPECT_EQ(bitmap.height, 750);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(bitmap.pitch[k], 1004);
        // The bitmap points into the caller's block instead of holding a copy, so the block must
        // outlive it.
        EXPECT_EQ(bitmap.plane[0], block);
        uint8_t* chroma = block + 750 * 1004;
        // Plane 1 is U and plane 2 is V whatever the byte order. NV21 stores V first, so there
        // plane 2 points at the first chroma byte and plane 1 one byte later; NV12 is the reverse.
        EXPECT_EQ(bitmap.plane[format ? 2 : 1], chroma);
        EXPECT_EQ(bitmap.plane[format ? 1 : 2], chroma + 1);
    }
    mImageFormat = LUPEX_RAW_NV21;
    EXPECT_EQ(ReadYUVFileToBitmap(block, nullptr, 8, 8), 2);
    MdBitmap bitmap{};
    // This is the size LayoutOutputImage refuses above; it gives the same return value as a
    // missing bitmap.
    EXPECT_EQ(ReadYUVFileToBitmap(block, &bitmap, 0x7FFFFFFE, 2), 2);
}

}  // namespace
}  // namespace lupex::test
