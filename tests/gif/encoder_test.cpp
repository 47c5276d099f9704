// The GIF writer: files decode with giflib's gif2rgb, Pillow and ImageMagick
// (without a word on standard error) and with our reader to exactly the
// indices given; the LZW data equals a reference encoder's byte for byte;
// the blocks are those the calls append.
#include <gtest/gtest.h>

#include <cstring>

#include "gif/gif_test_util.h"

namespace lupex::test::gif {
namespace {

// The pixels are stored row by row from the top with no padding, so pixel (x, y) is at y * width +
// x. PackRows makes the padded form that the encoder takes.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;  // one index per pixel
};

// Rows are padded to whole groups of four bytes. At 1 bit, 17 pixels give (17 + 31) >> 5 = 1
// group, so 4 bytes, while 33 pixels need 2 groups, so 8 bytes.
int RowPitch(int width, int bits) {
    return ((width * bits + 31) >> 5) * 4;
}

// Rows packed at `bits` per pixel, high bits first.
std::vector<uint8_t> PackRows(const Frame& f, int bits) {
    const int pitch = RowPitch(f.width, bits);
    // The bytes must start at zero, because pixels below 8 bits are merged into them with OR.
    std::vector<uint8_t> rows(size_t(pitch) * f.height, 0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // At 4 bits an even x takes the high half of its byte. At 1 bit, x = 10 lands in byte
            // 1 with a shift of 5. Values must fit the depth, or they would spill into a
            // neighbouring pixel.
            const uint8_t v = f.pixels[size_t(y) * f.width + x];
            uint8_t* row = &rows[size_t(y) * pitch];
            if (bits == 8) row[x] = v;
            if (bits == 4) row[x / 2] |= uint8_t(v << ((x & 1) ? 0 : 4));
            if (bits == 1) row[x / 8] |= uint8_t(v << (7 - (x & 7)));
        }
    return rows;
}

// A palette of 4-byte entries B, G, R, x.
std::vector<uint8_t> Entries(int n) {
    // TestTable gives red, green, blue, so the first and third bytes trade places here, and a
    // fourth byte of 0 is added.
    const std::vector<uint8_t> rgb = TestTable(n);
    std::vector<uint8_t> e;
    for (int i = 0; i < n; ++i) e.insert(e.end(), {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0});
    return e;
}

// Writes the frames through GIF_Encode*: a global table of 1 << bits
// entries, each frame fed `rowsPerCall` rows at a time.
std::vector<uint8_t> Encode(int bits, int width, int height, const std::vector<Frame>& frames,
                            int rowsPerCall, bool animation = false, int loop = -1) {
    // The order of the calls is the order of the blocks in the file: screen, global table, looping
    // block, then the frames. The looping block has to come before any frame, since the reader
    // looks for it right after the global table.
    MemoryStream out;
    GifInfoHeader header = {};
    header.width = width;
    header.height = height;
    header.bitCount = uint16_t(bits);
    GifEncoder* e = nullptr;
    EXPECT_EQ(GIF_EncodeInit(out.get(), &header, &e), MOK);
    // The failure is already recorded above; the empty result keeps the remaining calls from using
    // a null encoder.
    if (!e) return {};
    GifScreenInfo screen = {};
    screen.width = uint16_t(width);
    screen.height = uint16_t(height);
    screen.globalTableBits = bits;
    screen.globalTable = 0x80;
    EXPECT_EQ(GIF_EncodeSetGlobalInfo(e, &screen), MOK);
    // The table belongs to the descriptor written last, here the screen, so this call must come
    // before the first frame. The frames have no local table flag and use this one.
    EXPECT_EQ(GIF_EncodeSetColorTab(e, Entries(1 << bits).data(), 1 << bits), MOK);
    if (loop >= 0) EXPECT_EQ(GIF_EncodeSetLoop(e, 1, loop), MOK);
    EXPECT_EQ(GIF_EncodeSetAnimation(e, animation ? 1 : 0), MOK);
    for (const Frame& f : frames) {
        GifFrameInfo info = {};
        info.left = uint16_t(f.left);
        info.top = uint16_t(f.top);
        info.width = uint16_t(f.width);
        info.height = uint16_t(f.height);
        // The delay reaches the file only when animation is on, because it is stored in the
        // graphic control block.
        info.delay = 12;
        EXPECT_EQ(GIF_EncodeSetFrameInfo(e, &info), MOK);
        const std::vector<uint8_t> rows = PackRows(f, bits);
        const int pitch = RowPitch(f.width, bits);
        for (int y = 0; y < f.height; y += rowsPerCall) {
            // The last call takes what is left: five rows fed three at a time go in as 3 and then
            // 2.
            const int n = std::min(rowsPerCall, f.height - y);
            int32_t done = -1;
            EXPECT_EQ(GIF_EncodeScanLines(e, nullptr, n, &rows[size_t(y) * pitch], &done), MOK);
            EXPECT_EQ(done, n);
        }
    }
    // GIF_EncodeUninit appends the end of the file, so the contents are read after it and not
    // before.
    EXPECT_EQ(GIF_EncodeUninit(e), MOK);
    return out.Contents();
}

// Without noise the indices form runs three wide and two high, which compress well; with noise
// they hardly repeat. The seed makes each noisy frame the same on every run, so the encodings of
// one frame can be compared.
Frame Pattern(int width, int height, int bits, uint64_t seed, bool noise) {
    Frame f;
    f.width = width;
    f.height = height;
    Rng rng(seed);
    const int colours = 1 << bits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels.push_back(
                uint8_t(noise ? rng.Below(uint32_t(colours)) : ((x / 3 + y / 2) % colours)));
    return f;
}

// The LZW data of image `k`: its code size byte and its sub-blocks joined.
std::pair<int, std::vector<uint8_t>> ImageData(const std::vector<uint8_t>& gif, int k) {
    // The signature takes 6 bytes and the screen descriptor 7, with its flags at byte 10. A size
    // field of 1 means 3 << 2 = 12 bytes of global table to skip.
    size_t p = 13;
    if (gif[10] & 0x80) p += size_t(3) << ((gif[10] & 7) + 1);
    int image = 0;
    while (p < gif.size() && gif[p] != 0x3B) {
        // An extension is its marker and label, then sub-blocks that each start with their length,
        // then a zero byte. Adding the length plus one moves from one sub-block to the next.
        if (gif[p] == 0x21) {
            p += 2;
            while (gif[p]) p += gif[p] + 1u;
            ++p;
            continue;
        }
        // What is neither an extension nor the end is taken for an image descriptor of 10 bytes,
        // whose last byte holds the flags and the size of a local table.
        const uint8_t flags = gif[p + 9];
        p += 10;
        if (flags & 0x80) p += size_t(3) << ((flags & 7) + 1);
        const int m = gif[p++];
        std::vector<uint8_t> data;
        // The length bytes are dropped as the sub-blocks are joined, so the result can be compared
        // with LZW data that was never split.
        while (gif[p]) {
            data.insert(data.end(), gif.begin() + long(p) + 1, gif.begin() + long(p) + 1 + gif[p]);
            p += gif[p] + 1u;
        }
        ++p;
        // The number is compared before it is raised, so k counts from 0. Images before the one
        // wanted are walked through in full, because the file has no index to jump by.
        if (image++ == k) return {m, data};
    }
    ADD_FAILURE() << "no image " << k;
    return {0, {}};
}

// The first loop checks our own output against itself, the reference encoder and our reader, and
// stores each file. The second part hands the stored files to the other tools, so files, frames
// and cases must stay in step by index.
TEST(GifEncoder, FilesDecodeToTheIndicesGivenAndMatchAReferenceEncoder) {
    TempDir dir;
    struct Case {
        int bits, width, height;
        bool noise;
    };
    // Several widths leave a row's last byte or group part filled, such as 17 pixels at 1 bit. The
    // 257x64 noise has 16448 pixels, enough to fill the LZW table of 4096 codes and go on past it.
    const Case cases[] = {{1, 1, 1, false},   {1, 17, 5, true},     {4, 7, 3, true},
                          {4, 16, 9, false},  {8, 1, 30, true},     {8, 13, 11, false},
                          {8, 257, 64, true}, {8, 200, 150, false}, {4, 330, 47, true}};
    std::vector<std::string> files;
    std::vector<Frame> frames;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const Frame f = Pattern(c.width, c.height, c.bits, 17 + i, c.noise);
        const std::vector<uint8_t> gif = Encode(c.bits, c.width, c.height, {f}, 1);
        ASSERT_FALSE(gif.empty());
        // How the rows are split between calls must not change a single byte, so codes have to
        // carry over from one call to the next.
        EXPECT_EQ(gif, Encode(c.bits, c.width, c.height, {f}, 3))
            << "rows fed one and three at a time";
        EXPECT_EQ(gif, Encode(c.bits, c.width, c.height, {f}, c.height));
        const auto [m, data] = ImageData(gif, 0);
        // GIF allows no LZW code size below 2, so two-colour images use 2 as well.
        EXPECT_EQ(m, c.bits == 1 ? 2 : c.bits);
        EXPECT_EQ(data, ReferenceLzw(f.pixels, m));
        const std::vector<DecodedFrame> ours = DecodeFrames(gif);
        ASSERT_EQ(ours[0].status, MOK);
        EXPECT_EQ(ours[0].pixels, f.pixels);
        files.push_back(dir / ("e" + std::to_string(i) + ".gif"));
        WriteFile(files.back(), gif);
        frames.push_back(f);
    }

    // All checks that need no other program come before this point, so they have already run when
    // a tool is asked for.
    LUPEX_REQUIRE_TOOL("gif2rgb");
    LUPEX_REQUIRE_TOOL("convert");
    std::string list;
    for (const std::string& f : files) list += " " + f;
    // Pillow writes each file's indices next to it.
    const CommandResult pil =
        test::Run(std::string(Python()) +
                  " -c 'import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
                  "    im = Image.open(p); im.load()\n    assert im.mode == \"P\", im.mode\n"
                  "    open(p + \".idx\", \"wb\").write(im.tobytes())'" +
                  list + " 2>&1");
    ASSERT_EQ(pil.status, 0) << pil.output;
    // Standard error is joined to the output, so a warning fails the test even if the indices come
    // out right.
    EXPECT_EQ(pil.output, "") << "Pillow";
    for (size_t i = 0; i < files.size(); ++i) {
        const Case& c = cases[i];
        const Frame& f = frames[i];
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(ReadFile(files[i] + ".idx"), f.pixels) << "Pillow";
        std::vector<uint8_t> rgb;
        // The other two tools give colours instead of indices, so the expected bytes are looked up
        // in the same table the encoder was given: index 5 stands for bytes 15 to 17.
        const std::vector<uint8_t> table = TestTable(1 << c.bits);
        for (uint8_t v : f.pixels)
            rgb.insert(rgb.end(), &table[size_t(3) * v], &table[size_t(3) * v + 3]);
        const CommandResult g =
            test::Run("gif2rgb -1 -o " + files[i] + ".rgb " + files[i] + " 2>&1");
        EXPECT_EQ(g.status, 0) << g.output;
        EXPECT_EQ(g.output, "") << "gif2rgb";
        EXPECT_EQ(ReadFile(files[i] + ".rgb"), rgb) << "gif2rgb";
        // Standard output carries the pixels here, so messages go to a file of their own; mixed
        // in, they would spoil the comparison.
        const CommandResult im =
            test::Run("convert " + files[i] + " -depth 8 rgb:- 2>" + files[i] + ".err");
        EXPECT_EQ(im.status, 0);
        EXPECT_EQ(std::vector<uint8_t>(im.output.begin(), im.output.end()), rgb) << "ImageMagick";
        EXPECT_TRUE(ReadFile(files[i] + ".err").empty()) << "ImageMagick";
    }
}

TEST(GifEncoder, AnimationFramesDecodeWithOffsets) {
    // The second frame covers columns 20 to 30 and rows 13 to 19, and the third is the screen's
    // last row. No two offsets that are set have the same value, so left and top cannot be
    // confused unnoticed.
    const std::vector<Frame> frames = [] {
        std::vector<Frame> v = {Pattern(40, 30, 8, 1, false), Pattern(11, 7, 8, 2, true),
                                Pattern(40, 1, 8, 3, true)};
        v[1].left = 20;
        v[1].top = 13;
        v[2].top = 29;
        return v;
    }();
    // Rows go in two at a time, while the second frame has seven rows and the third one, so short
    // last calls occur as well.
    const std::vector<uint8_t> gif = Encode(8, 40, 30, frames, 2, true, 3);
    const std::vector<DecodedFrame> decoded = DecodeFrames(gif);
    // Three frames and the record of the search past the last one.
    ASSERT_EQ(decoded.size(), 4u);
    for (size_t k = 0; k < frames.size(); ++k) {
        ASSERT_EQ(decoded[k].status, MOK);
        EXPECT_EQ(decoded[k].info.left, frames[k].left);
        EXPECT_EQ(decoded[k].info.top, frames[k].top);
        EXPECT_EQ(decoded[k].info.delay, 12);
        EXPECT_EQ(decoded[k].pixels, frames[k].pixels);
    }
    MemoryStream s(gif);
    GifInfo info;
    EXPECT_EQ(GIF_GetGifInfo(s.get(), &info), MOK);
    EXPECT_EQ(info.loop, 1);
    EXPECT_EQ(info.loopCount, 3);
    LUPEX_REQUIRE_TOOL("gifsicle");
    TempDir dir;
    WriteFile(dir / "a.gif", gif);
    const CommandResult r = test::Run("gifsicle --info " + (dir / "a.gif") + " 2>&1");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("3 images"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("loop count 3"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
}

// Bytes each call appends.
TEST(GifEncoder, WritesTheBlocksOfEachCall) {
    MemoryStream out;
    GifInfoHeader header = {};
    header.width = 3;
    header.height = 2;
    header.bitCount = 8;
    GifEncoder* e = nullptr;
    ASSERT_EQ(GIF_EncodeInit(out.get(), &header, &e), MOK);
    GifScreenInfo screen = {};
    screen.width = 3;
    screen.height = 2;
    // Two bits mean a table of four entries. The colour call below supplies just two, and the
    // expected bytes hold zeros for the others.
    screen.globalTableBits = 2;
    screen.globalTable = 0x80;
    screen.sorted = 8;
    screen.background = 7;
    ASSERT_EQ(GIF_EncodeSetGlobalInfo(e, &screen), MOK);
    // The 9 in each entry's fourth byte must not turn up in the file, which stores three bytes per
    // colour.
    const uint8_t bgr[] = {1, 2, 3, 9, 4, 5, 6, 9};
    ASSERT_EQ(GIF_EncodeSetColorTab(e, bgr, 2), MOK);  // of 4 entries
    // With the first argument 0 no looping block is written, so the 5 does not appear in the
    // expected bytes.
    ASSERT_EQ(GIF_EncodeSetLoop(e, 0, 5), MOK);
    // The block has two bytes for the count, so 0x10002 is stored as its low 16 bits: 2, 0.
    ASSERT_EQ(GIF_EncodeSetLoop(e, 1, 0x10002), MOK);
    GifFrameInfo frame = {};
    frame.width = 3;
    frame.height = 2;
    frame.delay = 0x1234;
    frame.disposal = 2;
    frame.transparent = 1;
    frame.transparentIndex = 6;
    frame.localTable = 0x80;
    // Four bits give 16 entries, which is 48 bytes of table; the descriptor stores the size as 3.
    frame.localTableBits = 4;
    frame.interlaced = 0x40;
    ASSERT_EQ(GIF_EncodeSetFrameInfo(e, &frame), MOK);  // no animation: no control block
    ASSERT_EQ(GIF_EncodeSetRGBInvert(e), MOK);
    std::vector<uint8_t> many(4 * 1000, 0xAA);
    ASSERT_EQ(GIF_EncodeSetColorTab(e, many.data(), 1000), MOK);  // the table's 16 entries only
    ASSERT_EQ(GIF_EncodeSetAnimation(e, 1), MOK);
    // The descriptor goes out again, now behind a control block. No colour call follows it, so no
    // table bytes come after it, although its flag is set.
    ASSERT_EQ(GIF_EncodeSetFrameInfo(e, &frame), MOK);
    ASSERT_EQ(GIF_EncodeUninit(e), MOK);  // unfinished frame: what the buffer holds, then ';'

    // The flag byte joins 0x80 for the table, 8 for sorted and a size of 1, which means 2 << 1 = 4
    // entries. The two given colours follow as red, green, blue, then six zeros for the missing
    // ones.
    std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x81 | 0x08, 7, 0,
                                     3,   2,   1,   6,   5,   4,   0, 0, 0, 0, 0,           0};
    const std::vector<uint8_t> loop = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                       'E',  '2',  '.',  '0', 3,   1,   2,   0,   0};
    expected.insert(expected.end(), loop.begin(), loop.end());
    const std::vector<uint8_t> descriptor = {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x80 | 0x40 | 3};
    expected.insert(expected.end(), descriptor.begin(), descriptor.end());
    expected.insert(expected.end(), 48, 0xAA);
    // The packed byte holds disposal 2 shifted by two bits and the transparent flag, which makes
    // 9. The delay 0x1234 is stored low byte first, then comes the transparent index 6 and a
    // closing zero.
    expected.insert(expected.end(), {0x21, 0xF9, 4, (2 << 2) | 1, 0x34, 0x12, 6, 0});
    expected.insert(expected.end(), descriptor.begin(), descriptor.end());
    expected.push_back(0x3B);
    EXPECT_EQ(out.Contents(), expected);
}

TEST(GifEncoder, RefusesWhatItCannotWrite) {
    MemoryStream out;
    GifInfoHeader header = {};
    header.width = 4;
    header.height = 2;
    GifEncoder* e = nullptr;
    // Depths 2 and 24 are unsupported, while sizes are refused as parameters. A width of 70000 is
    // more than 65535, the most a two-byte field of the file can hold.
    const struct {
        int bits, width, height;
        MStatus status;
    } cases[] = {{2, 4, 2, MERR_UNSUPPORTED},
                 {24, 4, 2, MERR_UNSUPPORTED},
                 {8, 0, 2, MERR_INVALID_PARAM},
                 {8, 70000, 2, MERR_INVALID_PARAM},
                 {8, 4, -1, MERR_INVALID_PARAM}};
    for (const auto& c : cases) {
        header.bitCount = uint16_t(c.bits);
        header.width = c.width;
        header.height = c.height;
        EXPECT_EQ(GIF_EncodeInit(out.get(), &header, &e), c.status);
        // A refused call must leave no encoder behind, so the caller has nothing to release.
        EXPECT_EQ(e, nullptr);
    }
    EXPECT_EQ(GIF_EncodeInit(nullptr, &header, &e), MERR_INVALID_PARAM);
    EXPECT_EQ(GIF_EncodeUninit(nullptr), MERR_INVALID_PARAM);
    uint32_t id = 2;
    // This call accepts a null encoder and replaces whatever value id held.
    EXPECT_EQ(GIF_EncodeSetPixelFormat(nullptr, &id), MOK);
    EXPECT_EQ(id, 25u);

    // Rows past the frame's height are not taken.
    header.bitCount = 8;
    header.width = 4;
    header.height = 2;
    ASSERT_EQ(GIF_EncodeInit(out.get(), &header, &e), MOK);
    GifFrameInfo frame = {};
    frame.width = 4;
    frame.height = 2;
    // The array has five rows of four bytes, so the call that offers five rows stays inside it
    // even though the frame takes two.
    const uint8_t rows[4 * 5] = {};
    int32_t done = 0;
    EXPECT_EQ(GIF_EncodeScanLines(e, nullptr, 1, rows, &done), MERR_INVALID_PARAM)
        << "no descriptor";
    ASSERT_EQ(GIF_EncodeSetFrameInfo(e, &frame), MOK);
    // Offering too many rows is not an error while the frame still has room: two are taken, and
    // done reports it. A caller has to look at done and not assume that all rows went in.
    EXPECT_EQ(GIF_EncodeScanLines(e, nullptr, 5, rows, &done), MOK);
    EXPECT_EQ(done, 2);
    // With the frame complete, a further row is refused, and done is set to 0 so that it does not
    // keep the 2 from before.
    EXPECT_EQ(GIF_EncodeScanLines(e, nullptr, 1, rows, &done), MERR_INVALID_PARAM);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(GIF_EncodeScanLines(e, nullptr, 1, nullptr, &done), MERR_INVALID_PARAM);
    EXPECT_EQ(GIF_EncodeUninit(e), MOK);
}

}  // namespace
}  // namespace lupex::test::gif
