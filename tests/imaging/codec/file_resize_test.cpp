// File resizing: the size kept, grey kept, quality 90 without a limit; under
// a limit the highest quality of the search that fits (the search replayed
// with whole-image saves), or 2 with nothing written; grey heights that end
// inside an MCU row decode cleanly; bad input.
#include <gtest/gtest.h>

#include <string>

#include "imaging/codec/codec_test_util.h"
#include "imaging/codec/test_components.h"

namespace lupex::test::imaging {
namespace {

class FileResize : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        LUPEX_REQUIRE_TOOL("djpeg");
        LUPEX_REQUIRE_TOOL("identify");
        RegisterJpegComponents(manager_.get());
    }
    // Width, height, colour space and quality by ImageMagick; djpeg's words.
    std::string Identify(const std::string& name) {
        return lupex::test::Run("identify -format '%w %h %[colorspace] %Q' " + name).output;
    }
    std::string DjpegWords(const std::string& name) {
        return lupex::test::Run("djpeg -outfile /dev/null " + name + " 2>&1").output;
    }
    // Bytes of the image saved whole at `quality` after a load at w x h in
    // planar 4:2:0 (or grey): what each step of the search encodes.
    size_t SavedSize(const std::vector<uint8_t>& jpeg, int w, int h, int quality, bool grey) {
        OwnedBitmap b(grey ? MD_COLOR_GRAY8 : MD_COLOR_I420_FULL, w, h);
        MemoryStream in(jpeg);
        EXPECT_EQ(MdBitmapLoad(manager_.get(), in.get(), MD_FILE_FORMAT_JPEG, b.get()), MOK);
        GrowingStream out;
        EXPECT_EQ(MdBitmapSaveEx(manager_.get(), out.get(), MD_FILE_FORMAT_JPEG, b.get(), quality,
                                 b->colorId),
                  MOK);
        return out.Bytes().size();
    }
    Manager manager_;
    TempDir dir_;
};

TEST_F(FileResize, WithoutALimit) {
    struct Case {
        bool grey;
        int w, h;
        const char* space;
    };
    for (const Case c : {Case{false, 160, 120, "sRGB"}, Case{true, 211, 97, "Gray"}}) {
        const std::string in = dir_ / "in.jpg", out = dir_ / "out.jpg";
        WriteFile(in, Cjpeg(Photo("chelsea", 320, 240, c.grey), "-quality 95"));
        ASSERT_EQ(MdFileResize(manager_.get(), in.c_str(), c.w, c.h, 0, out.c_str()), MOK);
        EXPECT_EQ(Identify(out),
                  std::to_string(c.w) + " " + std::to_string(c.h) + " " + c.space + " 90");
        EXPECT_EQ(DjpegWords(out), "");
    }
}

// A grey image whose last strip holds 1 to 8 rows ends with the rows the
// image has: no MCU row past the frame's height.
TEST_F(FileResize, GreyHeightsEndingInsideAStrip) {
    const std::string in = dir_ / "in.jpg";
    WriteFile(in, Cjpeg(Photo("coffee", 96, 96, true), "-quality 90"));
    for (int h = 33; h <= 40; ++h) {
        const std::string out = dir_ / ("out" + std::to_string(h) + ".jpg");
        ASSERT_EQ(MdFileResize(manager_.get(), in.c_str(), 64, h, 0, out.c_str()), MOK);
        EXPECT_EQ(DjpegWords(out), "") << h;
        EXPECT_EQ(Identify(out), "64 " + std::to_string(h) + " Gray 90");
    }
}

// Under a limit: a small image (at most 204800 bytes of pixels) tries full
// size at 90, 80, ..., 40; a large one estimates on a quarter-area trial and
// then encodes from one step above the estimate down by 5. Either way the
// file fits and is the search's first fit; with no fit the result is 2 and
// no file remains.
TEST_F(FileResize, UnderALimitTakesTheSearchsQuality) {
    struct Case {
        int w, h;  // of the input: 200 x 150 is small, 320 x 240 large
        int outW, outH;
        double fraction;  // of the quality-90 size allowed
    };
    for (const Case c : {Case{200, 150, 150, 110, 0.6}, Case{320, 240, 200, 150, 0.55},
                         Case{320, 240, 200, 150, 0.85}}) {
        const std::vector<uint8_t> jpeg = Cjpeg(Photo("astronaut", c.w, c.h), "-quality 92");
        const bool large = c.w * c.h * 3 > 204800;
        const int maxBytes = int(SavedSize(jpeg, c.outW, c.outH, 90, false) * c.fraction);
        int expected = 0;
        if (!large) {
            for (int q = 90; q >= 40 && !expected; q -= 10)
                if (SavedSize(jpeg, c.outW, c.outH, q, false) <= size_t(maxBytes)) expected = q;
        } else {
            // The estimate: the first quarter-area fit, else a full-size fit
            // at 40.
            int estimate = 0;
            for (int q = 90; q >= 40 && !estimate; q -= 10)
                if (SavedSize(jpeg, c.outW / 2, c.outH / 2, q, false) * 4 <= size_t(maxBytes))
                    estimate = q;
            if (!estimate && SavedSize(jpeg, c.outW, c.outH, 40, false) <= size_t(maxBytes))
                estimate = 40;
            ASSERT_GT(estimate, 0);
            for (int q = std::min(estimate + 10, 90); q >= 40 && !expected; q -= 5)
                if (SavedSize(jpeg, c.outW, c.outH, q, false) <= size_t(maxBytes)) expected = q;
        }
        ASSERT_GT(expected, 0);
        MemoryStream in(jpeg);
        GrowingStream out;
        ASSERT_EQ(MdFileResizeStream(manager_.get(), in.get(), c.outW, c.outH, maxBytes, out.get()),
                  MOK);
        const std::vector<uint8_t> file = out.Bytes();
        EXPECT_LE(file.size(), size_t(maxBytes));
        const std::string name = dir_ / "limited.jpg";
        WriteFile(name, file);
        EXPECT_EQ(Identify(name), std::to_string(c.outW) + " " + std::to_string(c.outH) + " sRGB " +
                                      std::to_string(expected));
        EXPECT_EQ(DjpegWords(name), "");
    }
    // Nothing fits: 2, and the file form leaves no file.
    const std::string in = dir_ / "in.jpg", out = dir_ / "none.jpg";
    WriteFile(in, Cjpeg(Photo("astronaut", 200, 150), "-quality 92"));
    EXPECT_EQ(MdFileResize(manager_.get(), in.c_str(), 150, 110, 300, out.c_str()),
              MERR_INVALID_PARAM);
    EXPECT_FALSE(std::filesystem::exists(out));
    const std::vector<uint8_t> bytes = ReadFile(in);
    MemoryStream stream(bytes);
    GrowingStream empty;
    EXPECT_EQ(MdFileResizeStream(manager_.get(), stream.get(), 150, 110, 300, empty.get()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(empty.Bytes().size(), 0u);
}

TEST_F(FileResize, BadInput) {
    const std::string jpegName = dir_ / "in.jpg", out = dir_ / "out.jpg";
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 64, 48), "-quality 90");
    WriteFile(jpegName, jpeg);
    const std::string gif = dir_ / "in.gif";
    WriteFile(gif, GifStream(16, 16));
    // An existing output under a refused input stays as it was.
    WriteFile(out, std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(MdFileResize(manager_.get(), gif.c_str(), 32, 32, 0, out.c_str()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(ReadFile(out).size(), 3u);
    EXPECT_EQ(MdFileResize(manager_.get(), (dir_ / "missing.jpg").c_str(), 32, 32, 0, out.c_str()),
              MERR_OPEN);
    EXPECT_EQ(MdFileResize(manager_.get(), jpegName.c_str(), 32, 32, 0,
                           (dir_ / "no/such/out.jpg").c_str()),
              MERR_WRITE);
    EXPECT_EQ(MdFileResize(manager_.get(), jpegName.c_str(), 0, 32, 0, out.c_str()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MdFileResize(nullptr, jpegName.c_str(), 32, 32, 0, out.c_str()), MERR_INVALID_PARAM);
    EXPECT_EQ(MdFileResizeStream(manager_.get(), nullptr, 32, 32, 0, nullptr), MERR_INVALID_PARAM);
    // An output that takes only part of the file: the failed write is the
    // result (0x1007), with or without a limit (the fitting file's copy).
    for (int limit : {0, 1 << 20}) {
        MemoryStream in(jpeg);
        std::vector<uint8_t> room(200);
        MStream* tight = MStreamOpenFromMemoryBlock(room.data(), int32_t(room.size()));
        ASSERT_NE(tight, nullptr);
        EXPECT_EQ(MdFileResizeStream(manager_.get(), in.get(), 48, 36, limit, tight), MERR_WRITE)
            << limit;
        MStreamClose(tight);
    }
    // Damaged files: statuses of the allow-list only; a failed file form
    // leaves no file.
    for (size_t keep : {size_t(2), size_t(20), jpeg.size() / 3, jpeg.size() - 2}) {
        std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(keep));
        const std::string name = dir_ / "cut.jpg";
        WriteFile(name, cut);
        std::filesystem::remove(out);
        for (int limit : {0, 2000}) {
            const MStatus s =
                MdFileResize(manager_.get(), name.c_str(), 40, 30, limit, out.c_str());
            EXPECT_TRUE(s == MOK || s == 2 || s == 3 || s == 4 || s == 0x1001 || s == 0x1005 ||
                        s == 0x1006 || s == 0x1007 || s == 0x1008)
                << s;
            if (s != MOK) EXPECT_FALSE(std::filesystem::exists(out)) << keep;
        }
    }
}

}  // namespace
}  // namespace lupex::test::imaging
