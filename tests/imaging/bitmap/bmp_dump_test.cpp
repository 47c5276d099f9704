// The BMP dump, read back by Pillow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "imaging/imaging.h"

namespace {

using lupex::test::ReadFile;
using lupex::test::Rng;
using lupex::test::Run;
using lupex::test::TempDir;

// Saves pixel buffers with MdUtilsSaveAsBmp into a temporary folder and checks the files from two
// sides: header words are read straight from the bytes with U32, and pixels are decoded by Pillow
// in a Python process and compared with Expected, which works from the source buffer. A last group
// of calls checks that unusable arguments and failed writes return 0. U32 reads four little-endian
// bytes without a bounds check, so the file must reach at least to at + 3.
uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
}

// Pillow's reading: "w h mode" then the RGB bytes, rows top-down.
struct Decoded {
    // A failed run leaves these at 0, which makes the caller's size assertions fail before any
    // pixel is looked at.
    int width = 0, height = 0;
    std::string rgb;
};

// The size goes out through Python's text stream and the pixels through the binary stream beneath
// it. The flush between them is needed, otherwise the buffered text could arrive after the pixel
// bytes.
Decoded ReadWithPillow(const std::string& path) {
    const auto r = Run(std::string(lupex::test::Python()) +
                       " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                       "sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); "
                       "sys.stdout.buffer.write(im.convert('RGB').tobytes())\" " +
                       path);
    Decoded d;
    const size_t eol = r.output.find('\n');
    if (r.status != 0 || eol == std::string::npos) return d;
    std::sscanf(r.output.c_str(), "%d %d", &d.width, &d.height);
    // Only the first newline separates size from pixels. Pixel bytes may themselves have the value
    // of a newline, so everything after the first one is kept as it is.
    d.rgb = r.output.substr(eol + 1);
    return d;
}

// The colour Pillow should see at (x, y) of a buffer of BMP rows.
std::array<uint8_t, 3> Expected(const std::vector<uint8_t>& buf, int w, int h, int bits, int x,
                                int y) {
    // BMP rows are padded to 4 bytes. Seven 24-bit pixels are 168 bits, (168 + 31) / 32 = 6 words,
    // so 24 bytes for 21 bytes of pixels.
    const int row = ((w * bits + 31) / 32) * 4;
    // The buffer holds the bottom row first while y counts from the top: with h = 5, y = 0 reads
    // row 4.
    const uint8_t* r = buf.data() + (h - 1 - y) * row;
    switch (bits) {
        case 32:
        case 24: {
            const uint8_t* p = r + x * (bits / 8);
            return {p[2], p[1], p[0]};
        }
        // Dividing by 31 or 63 is exact only for empty or full channels, which is why the test
        // limits its 16-bit pixels to those values.
        case 16: {
            const uint16_t v = uint16_t(r[2 * x] | r[2 * x + 1] << 8);
            return {uint8_t((v >> 11) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63),
                    uint8_t((v & 31) * 255 / 31)};
        }
        default: {
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 falls in
            // byte 1 with shift (1 - 1) x 4 = 0, the low half; at 1 bit, x = 2 is shifted down by
            // 5.
            const int perByte = 8 / bits;
            const int index =
                (r[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
            // Indexed files are expected to carry an even grey ramp from black to white, so a
            // 4-bit index of 5 becomes 5 x 255 / 15 = 85.
            const uint8_t grey = uint8_t(index * 255 / ((1 << bits) - 1));
            return {grey, grey, grey};
        }
    }
}

TEST(BmpDump, PillowReadsEveryDepth) {
    TempDir dir;
    Rng rng(11);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        // Width 7 leaves padding at each of these depths below 32 and a partly used last byte at 1
        // and 4 bits; width 16 fills its last byte at all of them.
        for (const auto& [w, h] : {std::pair{7, 5}, std::pair{16, 3}}) {
            const int row = ((w * bits + 31) / 32) * 4;
            std::vector<uint8_t> buf(size_t(row) * h);
            // Padding bytes are random as well, but Expected never reads them, so they cannot
            // affect the result.
            rng.Fill(buf.data(), buf.size());
            if (bits == 16)  // channel values Pillow expands exactly: all or nothing
                for (size_t i = 0; i + 1 < buf.size(); i += 2) {
                    const uint16_t v = (rng.Below(2) ? 0xF800 : 0) | (rng.Below(2) ? 0x07E0 : 0) |
                                       (rng.Below(2) ? 0x001F : 0);
                    buf[i] = uint8_t(v);
                    buf[i + 1] = uint8_t(v >> 8);
                }
            const std::string path = dir / ("d" + std::to_string(bits) + ".bmp");
            // The dump returns 1 for success and 0 for failure, not an MStatus.
            ASSERT_EQ(MdUtilsSaveAsBmp(path.c_str(), buf.data(), w, h, bits), 1);
            const std::vector<uint8_t> file = ReadFile(path);
            // Offset 2 holds the file size and offset 10 the start of the pixels. The rows are the
            // last thing in the file, so that start equals the file size less the buffer size.
            EXPECT_EQ(U32(file, 2), file.size());
            EXPECT_EQ(U32(file, 10), file.size() - buf.size());
            const Decoded d = ReadWithPillow(path);
            ASSERT_EQ(d.width, w) << bits;
            ASSERT_EQ(d.height, h) << bits;
            ASSERT_EQ(d.rgb.size(), size_t(w * h * 3)) << bits;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto e = Expected(buf, w, h, bits, x, y);
                    const uint8_t* p =
                        reinterpret_cast<const uint8_t*>(d.rgb.data()) + 3 * (y * w + x);
                    ASSERT_TRUE(p[0] == e[0] && p[1] == e[1] && p[2] == e[2])
                        << bits << " bits at " << x << "," << y;
                }
        }
    }
}

// The pixel offset shows what lies between the 54 header bytes and the rows: 256 table entries of
// 4 bytes give 54 + 1024 = 1078 at 8 bits, two give 62 at 1 bit and four give 70 at 2 bits. All
// saves reuse one path, so each file has to be read before the next save replaces it.
TEST(BmpDump, HeadersOfTheDocumentedCases) {
    TempDir dir;
    std::vector<uint8_t> pixels(4096, 0x42);
    const std::string a = dir / "a.bmp";
    ASSERT_EQ(MdUtilsSaveAsBmp(a.c_str(), pixels.data(), 3, 2, 24), 1);
    EXPECT_EQ(ReadFile(a).size(), 78u);  // 54 + 2 rows of 12
    ASSERT_EQ(MdUtilsSaveAsBmp(a.c_str(), pixels.data(), 3, 2, 16), 1);
    std::vector<uint8_t> f = ReadFile(a);
    EXPECT_EQ(U32(f, 10), 70u);
    EXPECT_EQ(U32(f, 30), 3u);  // bit fields
    EXPECT_EQ(U32(f, 54), 0xF800u);
    EXPECT_EQ(U32(f, 58), 0x07E0u);
    EXPECT_EQ(U32(f, 62), 0x001Fu);
    ASSERT_EQ(MdUtilsSaveAsBmp(a.c_str(), pixels.data(), 3, 2, 8), 1);
    f = ReadFile(a);
    EXPECT_EQ(U32(f, 10), 1078u);
    EXPECT_EQ(U32(f, 54 + 4 * 255), 0x00FFFFFFu);
    ASSERT_EQ(MdUtilsSaveAsBmp(a.c_str(), pixels.data(), 3, 2, 1), 1);
    EXPECT_EQ(U32(ReadFile(a), 10), 62u);
    ASSERT_EQ(MdUtilsSaveAsBmp(a.c_str(), pixels.data(), 3, 2, 2), 1);
    EXPECT_EQ(U32(ReadFile(a), 10), 70u);  // a four-entry grey table
}

TEST(BmpDump, RefusesWhatItCannotWrite) {
    TempDir dir;
    std::vector<uint8_t> pixels(64);
    const std::string ok = dir / "x.bmp";
    const std::string missing = dir / "no/such/folder/x.bmp";
    EXPECT_EQ(MdUtilsSaveAsBmp(missing.c_str(), pixels.data(), 2, 2, 24), 0);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(MdUtilsSaveAsBmp(ok.c_str(), nullptr, 2, 2, 24), 0);
    EXPECT_EQ(MdUtilsSaveAsBmp(ok.c_str(), pixels.data(), 0, 2, 24), 0);
    EXPECT_EQ(MdUtilsSaveAsBmp(ok.c_str(), pixels.data(), 2, -2, 24), 0);
    EXPECT_EQ(MdUtilsSaveAsBmp(ok.c_str(), pixels.data(), 2, 2, 12), 0);
    // The buffer has only 64 bytes, so this size has to be refused before any pixel is read.
    EXPECT_EQ(MdUtilsSaveAsBmp(ok.c_str(), pixels.data(), 70000, 70000, 32), 0);  // > 4 GiB
    EXPECT_EQ(MdUtilsSaveAsBmp(nullptr, pixels.data(), 2, 2, 24), 0);
    // A full device: the dump reports the failed write.
    if (std::filesystem::exists("/dev/full"))
        EXPECT_EQ(MdUtilsSaveAsBmp("/dev/full", pixels.data(), 2, 2, 24), 0);
}

}  // namespace
