// The GIF reader against what giftext, gifbuild -d and Pillow read from
// files made by ImageMagick, gifsicle, gifbuild and Pillow: screens, frame
// records, palettes, index rows, frame counts and loops; and the reader's own
// rules (interlace order, shrinking, frame search, palette order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gif/gif_test_util.h"

namespace lupex::test::gif {
namespace {

// Our palette entries (B, G, R, x) against the oracle's R, G, B table.
void ExpectPalette(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& rgb,
                   const std::string& what) {
    // Our table holds four bytes per entry and the oracle's three, so 16 bytes must meet 12 for a
    // four-entry table. The check is fatal because the loop below indexes our bytes by the
    // oracle's count and would run past a shorter table.
    ASSERT_EQ(ours.size() / 4, rgb.size() / 3) << what;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        // Blue sits at offset 0 in our entry and at offset 2 in the oracle's. The fourth byte of
        // ours is not compared.
        EXPECT_EQ(ours[4 * i], rgb[3 * i + 2]) << what << " entry " << i;
        EXPECT_EQ(ours[4 * i + 1], rgb[3 * i + 1]) << what << " entry " << i;
        EXPECT_EQ(ours[4 * i + 2], rgb[3 * i]) << what << " entry " << i;
    }
}

// Each sample is read several ways: the decoder's screen record, the frames with their palettes
// and rows, and the questions put to a stream without a decoder. Apart from the size question,
// which follows the frame count on one stream, each way gets a new MemoryStream, so no reading
// depends on where an earlier one stopped.
TEST(GifDecoder, ReadsTheCorpusAsTheOracleToolsDo) {
    // Without this, an empty corpus would let the loop below pass without testing anything.
    ASSERT_FALSE(GifSamples().empty());
    for (const GifSample& s : GifSamples()) {
        SCOPED_TRACE(s.name);
        MemoryStream stream(s.bytes);
        GifDecoder* d = nullptr;
        ASSERT_EQ(GIF_DecodeInit(stream.get(), &d), MOK);
        GifScreenInfo screen;
        ASSERT_EQ(GIF_DecodeGetGlobInfo(d, &screen), MOK);
        EXPECT_EQ(screen.width, s.width);
        EXPECT_EQ(screen.height, s.height);
        EXPECT_EQ(screen.background, s.background);
        // The flag is reported as the raw bit 0x80 of the packed byte, not as 1, so code that
        // compares it with true would go wrong.
        EXPECT_EQ(screen.globalTable, s.hasGlobal ? 0x80 : 0);
        EXPECT_EQ(screen.globalTableBits, s.globalBits);
        GIF_DecodeUninit(d);

        const std::vector<DecodedFrame> frames = DecodeFrames(s.bytes);
        // DecodeFrames gives one record more than there are frames: the last one holds the status
        // of the search that failed. A sample of three frames yields four records.
        ASSERT_EQ(frames.size(), s.frames.size() + 1);
        EXPECT_EQ(frames.back().status, MERR_FAILED) << "a frame past the last";
        for (size_t k = 0; k < s.frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const DecodedFrame& f = frames[k];
            const OracleFrame& o = s.frames[k];
            ASSERT_EQ(f.status, MOK);
            EXPECT_EQ(f.info.left, o.left);
            EXPECT_EQ(f.info.top, o.top);
            EXPECT_EQ(f.info.width, o.width);
            EXPECT_EQ(f.info.height, o.height);
            // As with the screen record, the flags keep their bit positions from the image
            // descriptor: 0x40 for interlacing and 0x80 for a local table.
            EXPECT_EQ(f.info.interlaced, o.interlaced ? 0x40u : 0u);
            EXPECT_EQ(f.info.localTable, o.hasLocal ? 0x80u : 0u);
            // The table size is compared just for frames that have a local table; the transparent
            // index below is likewise compared just where a transparent colour is set.
            if (o.hasLocal) EXPECT_EQ(f.info.localTableBits, o.localBits);
            EXPECT_EQ(f.info.disposal, o.disposal);
            EXPECT_EQ(f.info.delay, o.delay);
            EXPECT_EQ(f.info.transparent, uint32_t(o.transparent));
            if (o.transparent) EXPECT_EQ(f.info.transparentIndex, o.transparentIndex);
            // A frame without its own table must report the global one, so the expected palette
            // changes with hasLocal.
            ExpectPalette(f.palette, o.hasLocal ? o.localTable : s.globalTable, "palette");
            EXPECT_EQ(f.pixels, o.pixels) << "index rows";
        }

        // Two questions share this stream with no seek between them, so GIF_GetInfoFromFile must
        // also work right after a frame count has moved the position.
        MemoryStream counted(s.bytes);
        int32_t count = -1;
        EXPECT_EQ(GIF_GetFrameCount(counted.get(), &count), MOK);
        EXPECT_EQ(count, s.frameCount);
        int32_t w = 0, h = 0, bits = 0;
        EXPECT_EQ(GIF_GetInfoFromFile(counted.get(), &w, &h, &bits), MOK);
        EXPECT_EQ(w, s.width);
        EXPECT_EQ(h, s.height);
        EXPECT_EQ(bits, s.globalBits);

        MemoryStream looped(s.bytes);
        GifInfo info;
        EXPECT_EQ(GIF_GetGifInfo(looped.get(), &info), MOK);
        if (s.name == "im_anim") {
            // ImageMagick writes the first graphic control block before the
            // looping block, and a graphic control block ends the search.
            EXPECT_EQ(info.loop, 0);
        } else {
            EXPECT_EQ(info.loop, s.loop);
            EXPECT_EQ(info.loopCount, s.loopCount);
        }
        // The duration is expected to be 0 for each sample, whatever delays its frames carry.
        EXPECT_EQ(info.duration, 0);
    }
}

// Rows of an interlaced frame come in the order of its four passes.
TEST(GifDecoder, DeliversInterlacedRowsPassByPass) {
    // The heights leave different passes empty. Height 1 has a row in the first pass only, height
    // 2 has rows in the first and last, 5 and 8 reach all four, and 13 gives the first pass a
    // second row.
    for (int height : {1, 2, 5, 8, 13}) {
        std::vector<uint8_t> pixels(size_t(3) * height);
        // With three pixels per row and values repeating every four, rows start with 0, 3, 2, 1 in
        // turn. Neighbouring rows in the data therefore differ, and a swap of two of them shows.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 4);
        const std::vector<uint8_t> gif =
            GifWriter()
                .Header()
                .Screen(3, height, TestTable(4))
                .Image(0, 0, 3, height, 2, ReferenceLzw(pixels, 2), {}, true)
                .Trailer()
                .bytes();
        std::vector<int> expected;
        for (int pass = 0; pass < 4; ++pass) {
            // For height 13 the passes give 0 8, then 4 12, then 2 6 10, then 1 3 5 7 9 11. A pass
            // whose start is not below the height adds nothing.
            const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int r = start[pass]; r < height; r += step[pass]) expected.push_back(r);
        }
        const std::vector<DecodedFrame> frames = DecodeFrames(gif);
        ASSERT_EQ(frames[0].status, MOK) << height;
        EXPECT_EQ(frames[0].rowOrder, expected) << height;
        // The data holds the rows in delivery order.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(0,
                      std::memcmp(&frames[0].pixels[size_t(expected[i]) * 3], &pixels[i * 3], 3));
    }
    // The same order is checked on a sample file, so the rule does not rest on GifWriter's own
    // interlaced output alone.
    EXPECT_EQ(DecodeFrames(Sample("im_interlace5").bytes)[0].rowOrder,
              (std::vector<int>{0, 4, 2, 1, 3}));
}

// Both sides share one scale, the smallest of the two ratios and 1. A 50x50 request on a 200x100
// screen gives min(0.25, 0.5), hence 50x25; 400x400 is held at full size; a zero side asks for
// full size; and 1x1 keeps a height of 1 although the scaled height is 0.5.
TEST(GifDecoder, OutputSizeShrinksToFitAndNeverEnlarges) {
    const std::vector<uint8_t> gif = GifWriter()
                                         .Header()
                                         .Screen(200, 100, TestTable(2))
                                         .Image(0, 0, 1, 1, 2, ReferenceLzw({1}, 2))
                                         .Trailer()
                                         .bytes();
    const struct {
        int w, h, outW, outH;
    } cases[] = {{50, 50, 50, 25}, {400, 400, 200, 100}, {100, 0, 200, 100}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        MemoryStream stream(gif);
        GifDecoder* d = nullptr;
        ASSERT_EQ(GIF_DecodeInit(stream.get(), &d), MOK);
        // Width and height go in as the wish and come back as the size chosen, so each case needs
        // its own copies.
        int32_t w = c.w, h = c.h;
        EXPECT_EQ(GIF_DecodeSetDimension(d, &w, &h), MOK);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
        GifInfoHeader header;
        // The header is filled with a known byte first, so that a field the reader does not write
        // can be told from one it sets to zero.
        std::memset(&header, 0x5A, sizeof header);
        ASSERT_EQ(GIF_DecodeGetInfoHeader(d, &header), MOK);
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, c.outW);
        EXPECT_EQ(header.height, c.outH);
        EXPECT_EQ(header.bitCount, 8);
        // Rows are counted with padding to four bytes: a 50x25 output has 52-byte rows and an
        // image size of 1300.
        EXPECT_EQ(header.imageSize, uint32_t(c.outH * ((c.outW + 3) & ~3)));
        EXPECT_EQ(header.xPelsPerMeter, 0x5A5A5A5A) << "left as it was";
        GIF_DecodeUninit(d);
    }
}

// Shrunk frames sample the oracle's rows and columns at round(k / scale),
// one output row per call.
TEST(GifDecoder, ShrinksByNearestNeighbourSampling) {
    // The samples are chosen to cover a photo, an interlaced image and frames with offsets, each
    // at two sizes so that the scale is not a single lucky ratio.
    for (const char* name : {"im_photo", "gs_interlace", "gs_offsets"}) {
        const GifSample& s = Sample(name);
        for (int target : {37, 60}) {
            SCOPED_TRACE(std::string(name) + " to " + std::to_string(target));
            MemoryStream stream(s.bytes);
            GifDecoder* d = nullptr;
            ASSERT_EQ(GIF_DecodeInit(stream.get(), &d), MOK);
            int32_t w = target, h = target;
            ASSERT_EQ(GIF_DecodeSetDimension(d, &w, &h), MOK);
            // This repeats the reader's rule for fitting the screen into the target. It must use
            // the screen size, not the frame size, because all frames of a file share one scale.
            const double scale =
                std::min({double(target) / s.width, double(target) / s.height, 1.0});
            // The loop below expects one row from each call, which holds for shrunk output; at
            // full size a call may return several rows.
            ASSERT_LT(scale, 1.0);
            for (size_t k = 0; k < s.frames.size(); ++k) {
                const OracleFrame& o = s.frames[k];
                GifFrameInfo info;
                ASSERT_EQ(GIF_DecodeGetFrameInfo(d, &info, int32_t(k)), MOK);
                // Adding 0.5 and cutting off the fraction rounds halves up, as in 2.5 to 3. It is
                // right for values that are not negative, and sizes and offsets here are not.
                const auto round = [](double v) { return int(v + 0.5); };
                // A narrow frame can round to no columns at all: 1 pixel at scale 0.3 gives 0. The
                // width is then held at 1.
                EXPECT_EQ(info.width, std::max(1, round(o.width * scale)));
                EXPECT_EQ(info.left, round(o.left * scale));
                const int outRows = info.height;
                // For a frame wider than the screen, just the columns that come from the screen's
                // width are compared.
                const int outWidth = std::max(1, round(std::min(o.width, s.width) * scale));
                // The buffer holds a single row of the unshrunk, padded width, which has room for
                // a shrunk row.
                std::vector<uint8_t> row((size_t(o.width) + 3) & ~size_t(3));
                // Rows of an interlaced frame arrive out of order, so each row number is ticked
                // off instead of being compared with the call number. As many calls as there are
                // rows, with no row repeated and none out of range, means that all rows came.
                std::vector<bool> seen(size_t(outRows), false);
                for (int call = 0; call < outRows; ++call) {
                    int32_t r = -1, count = 0;
                    ASSERT_EQ(GIF_DecodeScanLines(d, row.data(), outRows, &r, &count), MOK);
                    ASSERT_EQ(count, 1);
                    ASSERT_TRUE(r >= 0 && r < outRows);
                    EXPECT_FALSE(seen[size_t(r)]);
                    seen[size_t(r)] = true;
                    // The source row is found by dividing by the scale: output row 2 at scale 0.3
                    // is 6.67, so source row 7 is expected. Columns follow the same rule and are
                    // held inside the frame.
                    const int sy = round(r / scale);
                    for (int i = 0; i < outWidth; ++i) {
                        const int sx = std::min(o.width - 1, round(i / scale));
                        ASSERT_EQ(row[size_t(i)], o.pixels[size_t(sy) * o.width + sx])
                            << "output row " << r << " column " << i;
                    }
                }
            }
            GIF_DecodeUninit(d);
        }
    }
}

// Frames are found in any order: later ones by passing the ones between,
// earlier ones by going back to the first; past the last gives 1.
TEST(GifDecoder, FindsFramesInAnyOrder) {
    // The file needs exactly three frames, since index 3 is expected to fail further down. The
    // order covers a search that passes frames from the start, steps forward by one, steps back,
    // returns to the first frame, and a last jump from 0 to 2 over the frame between.
    for (const char* name : {"gb_onebit", "im_anim", "gs_offsets"}) {
        const GifSample& s = Sample(name);
        MemoryStream stream(s.bytes);
        GifDecoder* d = nullptr;
        ASSERT_EQ(GIF_DecodeInit(stream.get(), &d), MOK);
        for (int index : {2, 0, 1, 2, 1, 0, 2}) {
            GifFrameInfo info;
            ASSERT_EQ(GIF_DecodeGetFrameInfo(d, &info, index), MOK) << name << " " << index;
            const OracleFrame& o = s.frames[size_t(index)];
            EXPECT_EQ(info.left, o.left);
            EXPECT_EQ(info.width, o.width);
            EXPECT_EQ(info.delay, o.delay);
            EXPECT_EQ(info.transparent, uint32_t(o.transparent));
            std::vector<uint8_t> rows(size_t((o.width + 3) & ~3) * o.height);
            int32_t r = 0, count = 0, done = 0;
            // A call may return fewer rows than asked for, so the loop counts what has arrived.
            // Each call writes from the start of the buffer again, and r tells which frame row the
            // first one is.
            while (done < o.height) {
                ASSERT_EQ(GIF_DecodeScanLines(d, rows.data(), o.height, &r, &count), MOK);
                // A call that succeeds with no rows would keep this loop running for ever, so it
                // ends the test.
                ASSERT_GT(count, 0);
                // Our rows are padded to four bytes and the oracle's are packed tightly, so the
                // two sides step by different widths and the padding is not compared.
                for (int i = 0; i < count; ++i)
                    EXPECT_EQ(0, std::memcmp(&rows[size_t(i) * ((o.width + 3) & ~3)],
                                             &o.pixels[size_t(r + i) * o.width], size_t(o.width)))
                        << name << " frame " << index << " row " << r + i;
                done += count;
            }
        }
        GifFrameInfo info;
        // An index past the last frame is a failed search, while a negative one is refused as a
        // bad parameter. Neither may spoil the decoder, as the next search shows.
        EXPECT_EQ(GIF_DecodeGetFrameInfo(d, &info, 3), MERR_FAILED);
        EXPECT_EQ(GIF_DecodeGetFrameInfo(d, &info, -1), MERR_INVALID_PARAM);
        EXPECT_EQ(GIF_DecodeGetFrameInfo(d, &info, 1), MOK) << "found again after a miss";
        GIF_DecodeUninit(d);
    }
}

// Asking for the current frame, or for a new output size, in the middle of a
// frame neither restarts it nor moves the reader.
TEST(GifDecoder, QuestionsInTheMiddleOfAFrameKeepItsPlace) {
    const GifSample& s = Sample("im_anim");
    const OracleFrame& o = s.frames[1];
    MemoryStream stream(s.bytes);
    GifDecoder* d = nullptr;
    ASSERT_EQ(GIF_DecodeInit(stream.get(), &d), MOK);
    GifFrameInfo info;
    ASSERT_EQ(GIF_DecodeGetFrameInfo(d, &info, 1), MOK);
    const int pitch = (o.width + 3) & ~3;
    std::vector<uint8_t> rows(size_t(pitch) * o.height);
    int32_t r = 0, count = 0;
    // Ten rows are taken first, so that the decoder stands in the middle of its LZW data when the
    // questions come.
    ASSERT_EQ(GIF_DecodeScanLines(d, rows.data(), 10, &r, &count), MOK);
    ASSERT_EQ(count, 10);
    ASSERT_EQ(GIF_DecodeGetFrameInfo(d, &info, 1), MOK);
    int32_t w = 0, h = 0;
    // Zero by zero asks for full size, so the remaining rows keep the pitch of the first ten.
    ASSERT_EQ(GIF_DecodeSetDimension(d, &w, &h), MOK);
    int32_t bytes = 0;
    // The palette is fetched in two steps: a null buffer asks for the size in bytes, and a second
    // call with that size fills the buffer.
    ASSERT_EQ(GIF_DecodeGetColorTab(d, nullptr, &bytes), MOK);
    std::vector<uint8_t> palette(static_cast<size_t>(bytes));
    ASSERT_EQ(GIF_DecodeGetColorTab(d, palette.data(), &bytes), MOK);
    ExpectPalette(palette, o.localTable, "local table read after decoding started");
    // The rest goes straight after the first ten rows in the same buffer. Had any question
    // restarted the frame, r would come back as 0 and the joined rows would not match.
    ASSERT_EQ(GIF_DecodeScanLines(d, rows.data() + 10 * pitch, o.height - 10, &r, &count), MOK);
    EXPECT_EQ(r, 10);
    ASSERT_EQ(count, o.height - 10);
    for (int y = 0; y < o.height; ++y)
        ASSERT_EQ(0, std::memcmp(&rows[size_t(y) * pitch], &o.pixels[size_t(y) * o.width],
                                 size_t(o.width)))
            << "row " << y;
    int32_t after = 0;
    // Reading past the last row is no error: the status stays MOK and the count is 0. A loop that
    // reads rows must therefore test the count as well as the status.
    EXPECT_EQ(GIF_DecodeScanLines(d, rows.data(), 1, &r, &after), MOK);
    EXPECT_EQ(after, 0) << "nothing after the frame's last row";
    GIF_DecodeUninit(d);
}

TEST(GifDecoder, PaletteEntriesComeBlueGreenRedUnlessInverted) {
    const GifSample& s = Sample("im_16");
    MemoryStream stream(s.bytes);
    GifDecoder* d = nullptr;
    ASSERT_EQ(GIF_DecodeInit(stream.get(), &d), MOK);
    ASSERT_EQ(GIF_DecodeSetRGBInvert(d), MOK);
    int32_t bytes = 0;
    ASSERT_EQ(GIF_DecodeGetColorTab(d, nullptr, &bytes), MOK);
    ASSERT_EQ(bytes, 16 * 4);
    // The filler byte shows which bytes the reader writes: three of each entry's four.
    std::vector<uint8_t> palette(size_t(bytes), 0xEE);
    ASSERT_EQ(GIF_DecodeGetColorTab(d, palette.data(), &bytes), MOK);
    for (int i = 0; i < 16; ++i) {
        // With inversion on, the entry starts with red, green, blue, so it can be compared
        // directly with the oracle's three bytes.
        EXPECT_EQ(0, std::memcmp(&palette[size_t(4 * i)], &s.globalTable[size_t(3 * i)], 3));
        EXPECT_EQ(palette[size_t(4 * i + 3)], 0xEE) << "the fourth byte is left alone";
    }
    GIF_DecodeUninit(d);
}

TEST(GifDecoder, LoopInformationOfTheFirstBlocks) {
    // Each case starts from a new writer, so blocks added for one do not show up in the next.
    const auto screen = [] { return GifWriter().Header().Screen(2, 2, TestTable(2)); };
    const std::vector<uint8_t> image = ReferenceLzw({0, 1, 1, 0}, 2);
    // The looping block counts only if it is the first block after the global table. A comment or
    // another application block ahead of it gives 0 and 0, just like a file with no looping block.
    // A count of 0 with loop set to 1 differs from that: the block is there and holds 0.
    const struct {
        std::vector<uint8_t> gif;
        int loop, count;
    } cases[] = {
        {screen().Loop(0).Image(0, 0, 2, 2, 2, image).Trailer().bytes(), 1, 0},
        {screen().Loop(1234).Control(0, 5).Image(0, 0, 2, 2, 2, image).Trailer().bytes(), 1, 1234},
        {screen().Comment("x").Loop(3).Image(0, 0, 2, 2, 2, image).Trailer().bytes(), 0, 0},
        {screen().Application("XMP DataXMP", {1, 2}).Loop(3).Image(0, 0, 2, 2, 2, image).bytes(), 0,
         0},
        {screen().Image(0, 0, 2, 2, 2, image).Trailer().bytes(), 0, 0},
    };
    for (const auto& c : cases) {
        MemoryStream stream(c.gif);
        GifInfo info;
        EXPECT_EQ(GIF_GetGifInfo(stream.get(), &info), MOK);
        EXPECT_EQ(info.loop, c.loop);
        EXPECT_EQ(info.loopCount, c.count);
        int32_t duration = -1;
        // The question before has moved the stream, so it goes back to the start for the next one.
        MStreamSeek(stream.get(), MSTREAM_SEEK_START, 0);
        EXPECT_EQ(GIF_GetDuration(stream.get(), &duration), MOK);
        EXPECT_EQ(duration, 0);
    }
}

// The header test is case-insensitive for decoding; counting frames wants
// "GIF" exactly.
TEST(GifDecoder, LowerCaseSignatureOpensButIsNotCounted) {
    std::vector<uint8_t> gif = GifWriter()
                                   .Header("gif89a")
                                   .Screen(2, 1, TestTable(2))
                                   .Image(0, 0, 2, 1, 2, ReferenceLzw({1, 0}, 2))
                                   .Trailer()
                                   .bytes();
    // Decoding must give the right pixels and not merely open the file, so the lower-case
    // signature has no effect on what follows it.
    const std::vector<DecodedFrame> frames = DecodeFrames(gif);
    ASSERT_EQ(frames[0].status, MOK);
    EXPECT_EQ(frames[0].pixels, (std::vector<uint8_t>{1, 0}));
    MemoryStream stream(gif);
    int32_t count = 0;
    EXPECT_EQ(GIF_GetFrameCount(stream.get(), &count), MERR_BAD_STATE);
}

// Image data that ends before the last row leaves the background index, or
// the transparent index of a frame that has one, in the missing rows.
TEST(GifDecoder, RowsMissingFromShortDataHoldTheFillIndex) {
    // Six indices are given for a frame of sixteen pixels. The first row is complete, the second
    // has two real pixels and two filled ones, and the last two rows are filled throughout.
    const std::vector<uint8_t> data = ReferenceLzw({1, 2, 3, 1, 2, 3}, 2);
    for (int transparent : {-1, 2}) {
        GifWriter w;
        // The background is 3 and the transparent index, where set, is 2. As they differ, the
        // result shows which of them was used for the fill.
        w.Header().Screen(4, 4, TestTable(4), 3);
        if (transparent >= 0) w.Control(0, 0, transparent);
        const std::vector<DecodedFrame> frames =
            DecodeFrames(w.Image(0, 0, 4, 4, 2, data).Trailer().bytes());
        ASSERT_EQ(frames[0].status, MOK);
        const uint8_t fill = uint8_t(transparent >= 0 ? transparent : 3);
        const std::vector<uint8_t> expected = {1,    2,    3,    1,    2,    3,    fill, fill,
                                               fill, fill, fill, fill, fill, fill, fill, fill};
        EXPECT_EQ(frames[0].pixels, expected);
    }
}

}  // namespace
}  // namespace lupex::test::gif
