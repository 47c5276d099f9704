// Malformed GIF input: every case gives its status (under the sanitizers:
// without reading or writing outside the buffers).
#include <gtest/gtest.h>

#include "gif/gif_test_util.h"

namespace lupex::test::gif {
namespace {

// The status of opening the file and decoding its first frame.
MStatus DecodeStatus(const std::vector<uint8_t>& gif) {
    // Index 0 exists for any input, as DecodeFrames returns a failed open as an entry too.
    return DecodeFrames(gif, 1)[0].status;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> v, size_t n) {
    // The min keeps resize from lengthening the input with zeros when n is beyond its end.
    v.resize(std::min(n, v.size()));
    return v;
}

// Codes at the sizes a decoder reads them, for a stream of literals that
// fills the table without a clear code: m = 8, sizes grow at 512, 1024 and
// 2048 entries.
std::vector<std::pair<int, int>> LiteralsWithoutClear(int count, std::vector<uint8_t>* pixels) {
    // Code 256 is the clear code, 257 the end code and 258 the first free one.
    std::vector<std::pair<int, int>> codes = {{256, 9}};
    int size = 9, next = 258;
    for (int i = 0; i < count; ++i) {
        // Stays below 256, so each code is a plain literal and the table fills without any of its
        // entries being used.
        const int v = (i * 7) & 0xFF;
        codes.push_back({v, size});
        pixels->push_back(uint8_t(v));
        // The first literal after a clear has no string before it and adds no entry. From then on
        // each adds one: next reaches 512 at i = 254, so i = 255 is the first code of 10 bits. It
        // stops at 4096 at i = 3838, and the size stays at 12.
        if (i > 0 && next < 4096) {
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
    }
    codes.push_back({257, size});
    return codes;
}

TEST(GifMalformed, GivesTheStatusOfEachFault) {
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
    // Empty data selects the correct encoding. A changed minCodeSize alters only the byte in the
    // file, while the default data stays encoded for 2, so a case holds one fault.
    const auto valid = [&](int minCodeSize = 2, std::vector<uint8_t> data = {}) {
        if (data.empty()) data = ReferenceLzw(pixels, 2);
        return GifWriter()
            .Header()
            .Screen(4, 3, TestTable(4))
            .Image(0, 0, 4, 3, minCodeSize, data)
            .Trailer()
            .bytes();
    };
    const std::vector<uint8_t> good = valid();
    // The cases below are cut or altered copies of this file, so their statuses mean something
    // only if it decodes.
    ASSERT_EQ(DecodeStatus(good), MOK);

    std::vector<uint8_t> full;
    // The 64 x 64 frame takes exactly the 4096 literals; the last 257 of them come after the table
    // is full.
    const std::vector<uint8_t> deferred =
        GifWriter()
            .Header()
            .Screen(64, 64, TestTable(256))
            .Image(0, 0, 64, 64, 8, PackCodes(LiteralsWithoutClear(4096, &full)))
            .Trailer()
            .bytes();
    std::vector<uint8_t> emptyFirstBlock = valid();
    // Index 36 is the length byte of the first sub-block. Zero there ends the image data before it
    // starts, although the old bytes still follow.
    emptyFirstBlock[13 + 12 + 10 + 1] = 0;  // screen, table, descriptor, code size

    // The good file has its header and screen in bytes 0 to 12, the table in 13 to 24 and the
    // descriptor in 25 to 34, so cuts at 12, 20 and 30 fall inside these three. Taking 4 bytes off
    // the end removes the trailer, the block terminator and two data bytes. In the code cases, 4
    // is the clear code and 6 the first free one: 7 after a single literal is one too high, and 6
    // directly after the clear has no string to repeat.
    const struct {
        const char* what;
        std::vector<uint8_t> gif;
        MStatus status;
    } cases[] = {
        {"empty stream", {}, MERR_SHORT_READ},
        {"12 bytes", Truncated(good, 12), MERR_UNSUPPORTED},
        {"not a GIF", std::vector<uint8_t>(64, 'x'), MERR_UNSUPPORTED},
        {"cut in the global table", Truncated(good, 20), MERR_NO_MEMORY},
        {"no image", GifWriter().Header().Screen(4, 3, TestTable(4)).Trailer().bytes(),
         MERR_FAILED},
        {"cut in the descriptor", Truncated(good, 30), MERR_FAILED},
        {"cut in the image data", Truncated(good, good.size() - 4), MERR_FAILED},
        {"minimum code size 0", valid(0), MERR_NO_MEMORY},
        {"minimum code size 9", valid(9), MERR_NO_MEMORY},
        {"empty first sub-block", emptyFirstBlock, MERR_NO_MEMORY},
        {"code above the next free code", valid(2, PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})),
         MERR_FAILED},
        {"repeat code without a string before it", valid(2, PackCodes({{4, 3}, {6, 3}, {5, 3}})),
         MERR_FAILED},
        {"full table without a clear code", deferred, MOK},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the text names the one that
    // failed.
    for (const auto& c : cases) EXPECT_EQ(DecodeStatus(c.gif), c.status) << c.what;

    // The literals past the full table decode as themselves.
    const std::vector<DecodedFrame> frames = DecodeFrames(deferred);
    // Must stop the test on failure: a frame whose information could not be read has no pixels,
    // and the comparison would run past their end.
    ASSERT_EQ(frames[0].status, MOK);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), frames[0].pixels.begin()));
}

// Blocks of any size before, between and inside images are read through
// the window without losing the images.
TEST(GifMalformed, LargeAndOddBlocksAreWalkedThrough) {
    // The table has two entries, yet the code size is 2, the smallest that GIF allows.
    const std::vector<uint8_t> pixels = {1, 0, 0, 1, 1, 1};
    const std::vector<uint8_t> data = ReferenceLzw(pixels, 2);
    std::vector<uint8_t> big(70000);
    // The factor 31 is odd, so every byte value occurs, among them 0x21, 0x2C and 0x3B, which
    // introduce blocks. A reader that searched the data for them instead of following the lengths
    // would go astray. The 70000 bytes make 275 sub-blocks, the last of 130 bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31 + 7);
    // The raw case is an extension with an unknown label and no data, followed by 0x42 and 0x00,
    // which belong to no block.
    const struct {
        const char* what;
        std::vector<uint8_t> gif;
    } cases[] = {
        {"graphic control block of 255 bytes", GifWriter()
                                                   .Header()
                                                   .Screen(3, 2, TestTable(2))
                                                   .Control(1, 9, 1, 255)
                                                   .Image(0, 0, 3, 2, 2, data)
                                                   .Trailer()
                                                   .bytes()},
        {"application block of 70000 bytes", GifWriter()
                                                 .Header()
                                                 .Screen(3, 2, TestTable(2))
                                                 .Application("XMP DataXMP", big)
                                                 .Image(0, 0, 3, 2, 2, data)
                                                 .Trailer()
                                                 .bytes()},
        {"comment of 70000 bytes between images", GifWriter()
                                                      .Header()
                                                      .Screen(3, 2, TestTable(2))
                                                      .Image(0, 0, 3, 2, 2, data)
                                                      .Comment(std::string(big.begin(), big.end()))
                                                      .Image(0, 0, 3, 2, 2, data)
                                                      .Trailer()
                                                      .bytes()},
        {"image data in one-byte sub-blocks", GifWriter()
                                                  .Header()
                                                  .Screen(3, 2, TestTable(2))
                                                  .Image(0, 0, 3, 2, 2, data, {}, false, 1)
                                                  .Trailer()
                                                  .bytes()},
        {"unknown extension and stray bytes", GifWriter()
                                                  .Header()
                                                  .Screen(3, 2, TestTable(2))
                                                  .Raw({0x21, 0x99, 0x00, 0x42, 0x00})
                                                  .Image(0, 0, 3, 2, 2, data)
                                                  .Trailer()
                                                  .bytes()},
    };
    for (const auto& c : cases) {
        const std::vector<DecodedFrame> frames = DecodeFrames(c.gif);
        // Two entries are the least to expect: the image and whatever ended or followed it. Only
        // entry 0 is compared with the pixels.
        ASSERT_GE(frames.size(), 2u) << c.what;
        EXPECT_EQ(frames[0].status, MOK) << c.what;
        EXPECT_EQ(frames[0].pixels, pixels) << c.what;
    }
}

// Geometry from the file: a frame wider than the screen decodes at its own
// width; offsets beyond the screen read as 0; a zero width is no frame.
TEST(GifMalformed, FrameGeometryOutsideTheScreen) {
    // A width of 300 needs both bytes of its field, so losing the high byte would show as 44.
    std::vector<uint8_t> wide(300 * 2);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint8_t(i % 4);
    const std::vector<DecodedFrame> frames =
        DecodeFrames(GifWriter()
                         .Header()
                         .Screen(4, 4, TestTable(4))
                         .Image(2, 9, 300, 2, 2, ReferenceLzw(wide, 2))
                         .Image(0, 0, 0, 2, 2, ReferenceLzw(wide, 2))
                         .Trailer()
                         .bytes());
    // The frame of zero width fails and ends the decode, so there is no third entry.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].status, MOK);
    EXPECT_EQ(frames[0].info.left, 2);
    // The screen is 4 high, so top 9 lies outside it and reads as 0, while left 2 lies inside and
    // is kept even though the frame runs past the right edge.
    EXPECT_EQ(frames[0].info.top, 0) << "beyond the screen";
    EXPECT_EQ(frames[0].pixels, wide);
    EXPECT_EQ(frames[1].status, MERR_FAILED) << "zero width";
}

}  // namespace
}  // namespace lupex::test::gif
