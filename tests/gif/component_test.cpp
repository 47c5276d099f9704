// The GIF components through the codec framework with the real components
// registered: loads against Pillow's RGB, file information, encoding codec
// objects for index and 24-bit rows; and the components' own properties.
#include <gtest/gtest.h>

#include <cstring>

#include "gif/gif_components.h"
#include "gif/gif_test_util.h"
#include "imaging/imaging.h"

namespace lupex::test::gif {
namespace {

// Sets up a component manager with the GIF decoder and encoder registered. Tests reach them either
// through the framework calls, which look them up in the manager, or by calling the create
// functions directly and using the component's operation table.
class GifComponents : public ::testing::Test {
  protected:
    void SetUp() override {
        // These are ASSERTs because a fatal failure in SetUp makes gtest skip the test body, which
        // could do nothing useful without both registrations.
        ASSERT_EQ(OMCM_Create(nullptr, &manager_), MOK);
        ASSERT_EQ(OMCM_RegisterEx(manager_, MD_COMPONENT_ID_GIF_DECODER, MD_COMPONENT_ROLE_DECODER,
                                  MD_CODEC_TYPE_GIF, OMCM_PRIORITY_DEFAULT, MDecoder_GIFCreate),
                  MOK);
        ASSERT_EQ(OMCM_RegisterEx(manager_, MD_COMPONENT_ID_GIF_ENCODER, MD_COMPONENT_ROLE_ENCODER,
                                  MD_CODEC_TYPE_GIF, OMCM_PRIORITY_DEFAULT, MEncoder_GIFCreate),
                  MOK);
    }
    void TearDown() override { OMCM_Destroy(manager_); }

    // A component made and opened on the bytes (decoder) or the stream
    // (encoder, with the width, height and old colour id).
    MCodecComponent* OpenDecoder(MemoryStream& stream) {
        void* c = nullptr;
        EXPECT_EQ(MDecoder_GIFCreate(manager_, &c), MOK);
        auto* component = static_cast<MCodecComponent*>(c);
        EXPECT_EQ(component->ops->Open(component, stream.get()), MOK);
        return component;
    }

    OMCM_CMgr* manager_ = nullptr;
};

// The first frame loaded into an RGB24 bitmap of the screen's size, against
// Pillow: every opaque pixel of the frame equal, transparent ones and those
// outside the frame white.
TEST_F(GifComponents, LoadsEqualPillowOnOpaquePixels) {
    for (const GifSample& s : GifSamples()) {
        SCOPED_TRACE(s.name);
        const OracleFrame& f = s.frames[0];
        // Format 0 names no format, so the loader has to find the GIF decoder from the stream's
        // content. Both passes must give the same pixels.
        for (int32_t format : {int32_t(MD_FILE_FORMAT_GIF), 0}) {
            MemoryStream stream(s.bytes);
            // The bitmap arrives with a colour id and a size but no planes. The load provides the
            // planes, and MdBitmapFree below releases them.
            MdBitmap b = {};
            b.colorId = MD_COLOR_RGB24;
            b.width = s.width;
            b.height = s.height;
            ASSERT_EQ(MdBitmapLoad(manager_, stream.get(), format, &b), MOK);
            // Mismatches are counted and checked once, so a bad sample gives one failure instead
            // of one for each pixel.
            int mismatches = 0;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const uint8_t* ours = b.plane[0] + int64_t(y) * b.pitch[0] + 3 * x;
                    const uint8_t* pil = &s.rgb0[size_t(3) * (size_t(y) * s.width + x)];
                    // The frame may start anywhere on the screen, so its index array is addressed
                    // relative to its own corner. The test for inside has to come first in the
                    // condition below, or the lookup would run outside that array.
                    const int fx = x - f.left, fy = y - f.top;
                    const bool inside = fx >= 0 && fy >= 0 && fx < f.width && fy < f.height;
                    const bool transparent =
                        inside && f.transparent &&
                        f.pixels[size_t(fy) * f.width + fx] == f.transparentIndex;
                    uint8_t expected[3] = {255, 255, 255};
                    if (inside && !transparent) {
                        // RGB24 rows hold blue first, while Pillow's hold red first.
                        expected[0] = pil[2];
                        expected[1] = pil[1];
                        expected[2] = pil[0];
                    }
                    mismatches += std::memcmp(ours, expected, 3) != 0;
                }
            EXPECT_EQ(mismatches, 0) << "format " << format;
            MdBitmapFree(&b);
        }
    }
}

// A smaller bitmap is filled from the shrunk frame: each pixel samples
// Pillow's at round(k / scale).
TEST_F(GifComponents, LoadsShrunkByNearestSampling) {
    const GifSample& s = Sample("im_photo");
    MemoryStream stream(s.bytes);
    MdBitmap b = {};
    b.colorId = MD_COLOR_RGB24;
    b.width = 64;
    b.height = 48;
    ASSERT_EQ(MdBitmapLoad(manager_, stream.get(), MD_FILE_FORMAT_GIF, &b), MOK);
    // One scale serves both directions, the smaller of the two ratios, so the picture keeps its
    // proportions.
    const double scale = std::min(64.0 / s.width, 48.0 / s.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // Adding 0.5 and truncating rounds to the nearest column: with a scale of 0.3, column
            // 5 maps to 16.67 and so to 17. A column that would land past the right edge takes the
            // last one.
            const int sx = std::min(s.width - 1, int(x / scale + 0.5));
            const int sy = int(y / scale + 0.5);
            const uint8_t* pil = &s.rgb0[size_t(3) * (size_t(sy) * s.width + sx)];
            const uint8_t* ours = b.plane[0] + int64_t(y) * b.pitch[0] + 3 * x;
            ASSERT_TRUE(ours[0] == pil[2] && ours[1] == pil[1] && ours[2] == pil[0])
                << x << "," << y;
        }
    MdBitmapFree(&b);
}

TEST_F(GifComponents, FileInformationTellsSingleFromAnimated) {
    for (const GifSample& s : GifSamples()) {
        MemoryStream stream(s.bytes);
        MdImgFileInfo info = {};
        ASSERT_EQ(MdGetImgFileInfo(manager_, stream.get(), &info), MOK) << s.name;
        EXPECT_EQ(info.format, MD_FILE_FORMAT_GIF);
        // The number of frames decides the kind: two or more make the file animated.
        EXPECT_EQ(info.kind,
                  s.frameCount > 1 ? MD_IMAGE_KIND_GIF_ANIMATED : MD_IMAGE_KIND_GIF_SINGLE)
            << s.name;
        EXPECT_EQ(info.width, s.width);
    }
}

// An encoding codec object writes index rows with the caller's descriptor
// and table; saving a bitmap as GIF is refused.
TEST_F(GifComponents, EncodingCodecObjectRoundTripsIndexRows) {
    // Rows are 40 bytes apart but 37 wide, and the three spare bytes are random as well. An
    // encoder that took them for pixels would not reproduce the packed copy in pixels.
    const int w = 37, h = 21, pitch = 40;
    std::vector<uint8_t> rows(size_t(pitch) * h), pixels;
    Rng rng(5);
    rng.Fill(rows.data(), rows.size());
    for (int y = 0; y < h; ++y)
        pixels.insert(pixels.end(), &rows[size_t(y) * pitch], &rows[size_t(y) * pitch] + w);
    std::vector<uint8_t> palette(1024);
    rng.Fill(palette.data(), palette.size());

    MemoryStream out;
    MCodecEncodeParams p = {out.get(), w, h, MD_OLD_COLOR_INDEX8, 1000, 1000};
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_EncodeCreate(manager_, &p, MD_FILE_FORMAT_GIF, 0, &codec), MOK);
    GifFrameInfo frame = {};
    frame.width = w;
    frame.height = h;
    // The descriptor announces a local table of 2^8 = 256 entries. It is set before the table,
    // because it fixes how many entries the table has.
    frame.localTable = 0x80;
    frame.localTableBits = 8;
    ASSERT_EQ(MCodec_SetProp(codec, 0x2302, &frame, sizeof frame), MOK);
    // For this property the last argument is a number of four-byte entries, not a size in bytes:
    // 256 entries for a 1024-byte palette.
    ASSERT_EQ(MCodec_SetProp(codec, 0x2001, palette.data(), 256), MOK);
    uint8_t* planes[3] = {rows.data(), nullptr, nullptr};
    int32_t pitches[3] = {pitch, 0, 0};
    int32_t count = h;
    ASSERT_EQ(MCodec_EncodeScanlines(codec, planes, pitches, &count), MOK);
    // Closing the encoder still writes to the stream, so the contents are read only after the
    // codec is gone.
    ASSERT_EQ(MCodec_Destroy(codec), MOK);

    const std::vector<DecodedFrame> decoded = DecodeFrames(out.Contents());
    ASSERT_EQ(decoded[0].status, MOK);
    EXPECT_EQ(decoded[0].pixels, pixels);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(0, std::memcmp(&decoded[0].palette[size_t(4 * i)], &palette[size_t(4 * i)], 3));

    MdBitmap b = {};
    b.colorId = MD_COLOR_RGB24;
    b.width = 8;
    b.height = 8;
    // The bitmap has real planes, so the refusal below comes from the format and not from an empty
    // picture.
    ASSERT_EQ(MdBitmapAlloc(&b), MOK);
    MemoryStream refused;
    EXPECT_EQ(MdBitmapSave(manager_, refused.get(), MD_FILE_FORMAT_GIF, &b), MERR_UNSUPPORTED);
    MdBitmapFree(&b);
}

// 24-bit rows: one 256-entry palette per frame from each quantiser (or the
// first frame's for all), remapped close to the source.
TEST_F(GifComponents, TrueColourFramesAreQuantised) {
    const GifSample& s = Sample("im_photo");
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get a pitch of 16.
    const int w = s.width, h = s.height, pitch = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bgr(size_t(pitch) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                bgr[size_t(y) * pitch + 3 * x + k] =
                    s.rgb0[size_t(3) * (size_t(y) * w + x) + 2 - k];
    for (int method : {0, 1, 2}) {
        for (int once : {0, 1}) {
            SCOPED_TRACE("method " + std::to_string(method) + " once " + std::to_string(once));
            MemoryStream out;
            // The parameters are rebuilt for each codec because EncodeCreate changes them: the
            // format comes back as INDEX8, the form the file will have, while the caller goes on
            // passing 24-bit rows.
            MCodecEncodeParams p = {out.get(), w, h, MD_OLD_COLOR_RGB24, 1000, 1000};
            MCodec* codec = nullptr;
            ASSERT_EQ(MCodec_EncodeCreate(manager_, &p, MD_FILE_FORMAT_GIF, 0, &codec), MOK);
            EXPECT_EQ(p.format, uint32_t(MD_OLD_COLOR_INDEX8));
            int32_t frames = 3, loop = -1;
            ASSERT_EQ(MCodec_SetProp(codec, 0x1306, &frames, 4), MOK);
            // A loop value of -1 ends up in the file as a loop block with count 0, which means
            // repeat forever; the checks on GifInfo at the end of the pass rely on that.
            ASSERT_EQ(MCodec_SetProp(codec, 0x1304, &loop, 4), MOK);
            ASSERT_EQ(MCodec_SetProp(codec, 0x2308, &method, 4), MOK);
            ASSERT_EQ(MCodec_SetProp(codec, 0x2307, &once, 4), MOK);
            for (int f = 0; f < 3; ++f) {
                std::vector<uint8_t> frame = bgr;
                // Frame 0 stays equal to the source for the later comparison. Frames 1 and 2 have
                // every seventh byte raised by 40 or 80, wrapping at 256 (250 + 40 gives 34), so
                // that palettes made per frame come out different.
                for (size_t i = 0; i < frame.size(); i += 7) frame[i] = uint8_t(frame[i] + 40 * f);
                uint8_t* planes[3] = {frame.data(), nullptr, nullptr};
                int32_t pitches[3] = {pitch, 0, 0};
                int32_t count = h;
                ASSERT_EQ(MCodec_EncodeScanlines(codec, planes, pitches, &count), MOK);
            }
            ASSERT_EQ(MCodec_Destroy(codec), MOK);
            const std::vector<uint8_t> gif = out.Contents();
            const std::vector<DecodedFrame> decoded = DecodeFrames(gif);
            // DecodeFrames returns one entry more than there are frames, and the last one is not
            // examined.
            ASSERT_EQ(decoded.size(), 4u);
            for (int f = 0; f < 3; ++f) {
                ASSERT_EQ(decoded[size_t(f)].status, MOK);
                // No frame descriptor was set in this test, so the local table flag and the delay
                // are the encoder's own choice.
                EXPECT_EQ(decoded[size_t(f)].info.localTable, 0x80u);
                EXPECT_EQ(decoded[size_t(f)].palette.size(), 1024u);
                EXPECT_EQ(decoded[size_t(f)].info.delay, 100);
            }
            // Comparing the equality with the once flag checks both directions: a shared palette
            // must be identical, and separate palettes must differ.
            EXPECT_EQ(decoded[0].palette == decoded[1].palette, once == 1);
            EXPECT_EQ(decoded[0].palette == decoded[2].palette, once == 1);
            // The first frame, mapped back through its palette.
            std::vector<uint8_t> mapped(size_t(pitch) * h, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memcpy(
                        &mapped[size_t(y) * pitch + 3 * x],
                        &decoded[0].palette[size_t(4) * decoded[0].pixels[size_t(y) * w + x]], 3);
            // 27 dB is a mean squared error of about 130, or roughly 11 levels per byte, which
            // leaves room for the loss of going down to 256 colours.
            EXPECT_GT(Psnr(mapped.data(), bgr.data(), bgr.size()), 27.0);
            MemoryStream in(gif);
            GifInfo info;
            EXPECT_EQ(GIF_GetGifInfo(in.get(), &info), MOK);
            EXPECT_EQ(info.loop, 1);
            EXPECT_EQ(info.loopCount, 0);
        }
    }
}

// Drives the encoder component without the codec framework. The framework did the format
// negotiation in the tests above; here the test has to do it by hand.
TEST_F(GifComponents, EncoderProperties) {
    void* made = nullptr;
    ASSERT_EQ(MEncoder_GIFCreate(manager_, &made), MOK);
    auto* c = static_cast<MCodecComponent*>(made);
    MemoryStream out;
    MCodecEncodeParams p = {out.get(), 30, 20, MD_OLD_COLOR_RGB24, 100, 100};
    // The failed Open must leave the component usable, since the same one is opened again below.
    EXPECT_EQ(c->ops->Open(c, &p), MERR_INVALID_PARAM) << "24 bits without 0x2002";
    uint32_t id = MD_OLD_COLOR_RGB24;
    // Property 0x2002 is an in and out value: it takes the caller's format and replaces it with
    // the one to open with. The new id then has to go into the parameters.
    EXPECT_EQ(c->ops->SetProp(c, 0x2002, &id, 4), MOK) << "works before Open";
    EXPECT_EQ(id, uint32_t(MD_OLD_COLOR_INDEX8));
    p.format = id;
    ASSERT_EQ(c->ops->Open(c, &p), MOK);
    int32_t kind = 0;
    MdSize size = {};
    EXPECT_EQ(c->ops->GetProp(c, 1, &kind, 4), MOK);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(c->ops->GetProp(c, 2, &size, 8), MOK);
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 20);
    // The decoder answers 0x1305 with its frame information, but the encoder does not offer it for
    // reading.
    EXPECT_EQ(c->ops->GetProp(c, 0x1305, &size, 8), MERR_INVALID_PARAM);
    for (int32_t loop : {0, 5}) EXPECT_EQ(c->ops->SetProp(c, 0x2303, &loop, 4), MOK);
    int16_t small = 1;
    EXPECT_EQ(c->ops->SetProp(c, 0x1304, &small, 2), MOK) << "another size does nothing";
    GifFrameInfo frame = {};
    frame.width = 31;
    frame.height = 20;
    EXPECT_EQ(c->ops->SetProp(c, 0x2302, &frame, sizeof frame), MERR_INVALID_PARAM)
        << "wider than the image";
    // Offset and width are each within the 30 pixels, but 21 + 10 = 31 is not, so the sum has to
    // be checked.
    frame.width = 10;
    frame.left = 21;
    EXPECT_EQ(c->ops->SetProp(c, 0x2302, &frame, sizeof frame), MERR_INVALID_PARAM);
    EXPECT_EQ(c->ops->SetProp(c, 0x2302, &frame, 16), MERR_INVALID_PARAM) << "a short record";
    // Unlike 0x1304 above, this property rejects a value of the wrong size.
    EXPECT_EQ(c->ops->SetProp(c, 0x2308, &small, 2), MERR_INVALID_PARAM);
    EXPECT_EQ(c->ops->SetProp(c, 0x9999, &kind, 4), MERR_INVALID_PARAM);
    // No frame was ever written, yet the closed file must still be readable for its loop
    // information.
    ASSERT_EQ(c->ops->Close(c), MOK);
    MemoryStream in(out.Contents());
    GifInfo info;
    EXPECT_EQ(GIF_GetGifInfo(in.get(), &info), MOK);
    EXPECT_EQ(info.loop, 1);
    EXPECT_EQ(info.loopCount, 5) << "0 writes no block, 5 writes one";

    ASSERT_EQ(MEncoder_GIFCreate(manager_, &made), MOK);
    c = static_cast<MCodecComponent*>(made);
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t pitches[3] = {0, 0, 0}, count = 1;
    // A component that was never opened refuses rows but can still be closed.
    EXPECT_EQ(MCodecEncoderOps(c)->Scanlines(c, planes, pitches, &count), MERR_BAD_STATE);
    EXPECT_EQ(c->ops->Close(c), MOK);
}

// Blocks set before any frame outgrow the writer's buffer: they are written
// out as they come, in order, and a colour table holds the entries its
// descriptor declares whatever count the caller gives.
TEST_F(GifComponents, BlocksBeforeAFrameOutgrowTheBuffer) {
    void* made = nullptr;
    ASSERT_EQ(MEncoder_GIFCreate(manager_, &made), MOK);
    auto* c = static_cast<MCodecComponent*>(made);
    MemoryStream out;
    MCodecEncodeParams p = {out.get(), 6, 4, MD_OLD_COLOR_INDEX8, 100, 100};
    ASSERT_EQ(c->ops->Open(c, &p), MOK);
    // Open alone produces these 13 bytes: the signature and a screen descriptor with the sides as
    // little-endian words.
    std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '9', 'a', 6, 0, 4, 0, 0, 255, 0};
    std::vector<uint8_t> palette(1024);
    Rng(11).Fill(palette.data(), palette.size());
    GifScreenInfo screen = {};
    screen.width = 6;
    screen.height = 4;
    GifFrameInfo frame = {};
    frame.width = 6;
    frame.height = 4;
    frame.localTable = 0x80;
    struct Table {
        int bits, count;
    };
    for (int round = 0; round < 20; ++round) {
        // Either id adds another seven-byte screen descriptor to the output and does not replace
        // the first one.
        for (uint32_t id : {0x2003u, 0x2301u}) {
            ASSERT_EQ(c->ops->SetProp(c, id, &screen, sizeof screen), MOK);
            expected.insert(expected.end(), {6, 0, 4, 0, 0, 0, 0});
        }
        int32_t loop = round + 1;
        ASSERT_EQ(c->ops->SetProp(c, 0x2303, &loop, 4), MOK);
        expected.insert(expected.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                         '2', '.', '0', 3, 1, uint8_t(loop), 0, 0});
        // The first count is far beyond the 256 entries the palette has, so it must be cut to the
        // declared size. The second gives 256 where 4 are declared, and the third gives 3 where 16
        // are declared, leaving 13 entries to fill with zeros.
        for (const Table& t : {Table{8, 100000}, Table{2, 256}, Table{4, 3}}) {
            frame.localTableBits = uint8_t(t.bits);
            ASSERT_EQ(c->ops->SetProp(c, 0x2302, &frame, sizeof frame), MOK);
            ASSERT_EQ(c->ops->SetProp(c, 0x2001, palette.data(), t.count), MOK);
            // The low bits of the last byte hold the table's bits minus one, so 8, 2 and 4 bits
            // give 0x87, 0x81 and 0x83.
            expected.insert(expected.end(),
                            {0x2C, 0, 0, 0, 0, 6, 0, 4, 0, uint8_t(0x80 | (t.bits - 1))});
            const int full = 1 << t.bits;
            for (int i = 0; i < full; ++i) {
                const uint8_t* e = &palette[size_t(4 * i)];
                if (i < t.count)
                    expected.insert(expected.end(), {e[2], e[1], e[0]});
                else
                    expected.insert(expected.end(), {0, 0, 0});
            }
        }
    }
    // Guards the premise of the test. One round adds 14 + 19 + 30 + 828 = 891 bytes, so 20 rounds
    // and the header make 17833.
    ASSERT_GT(expected.size(), 10240u);
    ASSERT_EQ(c->ops->Close(c), MOK);
    expected.push_back(0x3B);
    EXPECT_EQ(out.Contents(), expected);
}

// More extension blocks before a frame than the buffer holds, and a frame
// table given with too many entries: giflib and our reader read the file.
TEST_F(GifComponents, FileWithManyBlocksBeforeItsFrameReadsBack) {
    // The rows use any index from 0 to 255, so a table cut too short would show up in the colours.
    const int w = 6, h = 4, pitch = 8;
    std::vector<uint8_t> rows(size_t(pitch) * h), pixels, palette(1024), rgb;
    Rng rng(12);
    rng.Fill(rows.data(), rows.size());
    rng.Fill(palette.data(), palette.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = rows[size_t(y) * pitch + x];
            pixels.push_back(v);
            rgb.insert(rgb.end(), {palette[4u * v + 2], palette[4u * v + 1], palette[4u * v]});
        }
    void* made = nullptr;
    ASSERT_EQ(MEncoder_GIFCreate(manager_, &made), MOK);
    auto* c = static_cast<MCodecComponent*>(made);
    MemoryStream out;
    MCodecEncodeParams p = {out.get(), w, h, MD_OLD_COLOR_INDEX8, 100, 100};
    ASSERT_EQ(c->ops->Open(c, &p), MOK);
    // 700 blocks make 13300 bytes. Values above 255 also use the high byte of the count.
    for (int32_t loop = 1; loop <= 700; ++loop)  // 19 bytes each
        ASSERT_EQ(c->ops->SetProp(c, 0x2303, &loop, 4), MOK);
    // No descriptor is set, so the table follows the encoder's default frame. The palette has 256
    // entries, and the count must not lead to reads beyond them.
    ASSERT_EQ(c->ops->SetProp(c, 0x2001, palette.data(), 100000), MOK);
    uint8_t* planes[3] = {rows.data(), nullptr, nullptr};
    int32_t pitches[3] = {pitch, 0, 0}, count = h;
    ASSERT_EQ(MCodecEncoderOps(c)->Scanlines(c, planes, pitches, &count), MOK);
    ASSERT_EQ(c->ops->Close(c), MOK);
    const std::vector<uint8_t> gif = out.Contents();

    const std::vector<DecodedFrame> decoded = DecodeFrames(gif);
    ASSERT_EQ(decoded[0].status, MOK);
    EXPECT_EQ(decoded[0].pixels, pixels);
    // The check with our own reader comes first, so it has run even where the tool is not
    // installed.
    LUPEX_REQUIRE_TOOL("gif2rgb");
    TempDir dir;
    WriteFile(dir / "many.gif", gif);
    // The -1 option writes one file of RGB triplets, the layout of rgb. Standard error is merged
    // into the output, so a mere warning also fails the empty-output check.
    const CommandResult g =
        test::Run("gif2rgb -1 -o " + (dir / "many.rgb") + " " + (dir / "many.gif") + " 2>&1");
    EXPECT_EQ(g.status, 0) << g.output;
    EXPECT_EQ(g.output, "");
    EXPECT_EQ(ReadFile(dir / "many.rgb"), rgb) << "gif2rgb";
}

TEST_F(GifComponents, DecoderProperties) {
    void* made = nullptr;
    ASSERT_EQ(MDecoder_GIFCreate(manager_, &made), MOK);
    auto* unopened = static_cast<MCodecComponent*>(made);
    int32_t word = 0;
    // This request is used again below on an opened decoder, so the refused call must leave it at
    // 100 x 100.
    MdSize size = {100, 100};
    EXPECT_EQ(unopened->ops->SetProp(unopened, 0x1007, &size, 8), MERR_BAD_STATE);
    uint8_t* planes[3] = {reinterpret_cast<uint8_t*>(&word), nullptr, nullptr};
    int32_t pitches[3] = {4, 0, 0}, first = 0, count = 1;
    EXPECT_EQ(MCodecDecoderOps(unopened)->Scanlines(unopened, planes, pitches, &first, &count),
              MERR_BAD_STATE);
    uint32_t id = 0;
    EXPECT_EQ(unopened->ops->GetId(unopened, &id), MOK);
    EXPECT_EQ(id, uint32_t(MD_COMPONENT_ID_GIF_DECODER));
    EXPECT_EQ(unopened->ops->Close(unopened), MOK);

    struct Loop {
        const char* name;
        int32_t answer;
    };
    // The loop property can answer -1, a positive count or 0. The encoder test above sets -1 under
    // the same id and gets a loop block with count 0.
    for (const Loop& l : {Loop{"pil_anim", -1}, Loop{"gs_offsets", 5}, Loop{"im_16", 0}}) {
        MemoryStream stream(Sample(l.name).bytes);
        MCodecComponent* c = OpenDecoder(stream);
        EXPECT_EQ(c->ops->GetProp(c, 0x1304, &word, 4), MOK);
        EXPECT_EQ(word, l.answer) << l.name;
        EXPECT_EQ(c->ops->GetProp(c, 0x1306, &word, 4), MOK);
        EXPECT_EQ(word, Sample(l.name).frameCount);
        EXPECT_EQ(c->ops->Close(c), MOK);
    }

    // A 400 x 200 screen asked for 100 x 100.
    const std::vector<uint8_t> wide =
        GifWriter()
            .Header()
            .Screen(400, 200, TestTable(2))
            .Control(0, 0, 1)
            .Image(0, 0, 400, 200, 2, ReferenceLzw(std::vector<uint8_t>(400 * 200, 1), 2))
            .Trailer()
            .bytes();
    MemoryStream stream(wide);
    MCodecComponent* c = OpenDecoder(stream);
    // The requested box is replaced by the size that fits inside it with the proportions kept. The
    // scale is min(100 / 400, 100 / 200) = 0.25, which gives 100 x 50.
    EXPECT_EQ(c->ops->SetProp(c, 0x1007, &size, 8), MOK);
    EXPECT_EQ(size.width, 100);
    EXPECT_EQ(size.height, 50);
    MdSize out = {};
    EXPECT_EQ(c->ops->GetProp(c, 0x1007, &out, 8), MOK);
    EXPECT_EQ(out.width, 100);
    EXPECT_EQ(out.height, 50);
    EXPECT_EQ(c->ops->GetProp(c, 2, &out, 8), MOK);
    EXPECT_EQ(out.width, 400) << "the image keeps its size";
    GifFrameInfo frame;
    // Frame information is given in output units, so the 400 x 200 frame also reads as 100 x 50.
    EXPECT_EQ(c->ops->GetProp(c, 0x1305, &frame, sizeof frame), MOK);
    EXPECT_EQ(frame.width, 100);
    EXPECT_EQ(frame.height, 50);
    EXPECT_EQ(c->ops->GetProp(c, 0x100E, &word, 4), MOK);
    EXPECT_EQ(word, 1);
    struct Word {
        uint32_t id;
        int32_t value;
    };
    // These are read after the size was changed, so they describe the decoder in its shrunk state.
    for (const Word& wv : {Word{1, 2}, Word{0x1000, 2}, Word{0x1005, 8}, Word{0x1008, 25},
                           Word{0x1009, 1}, Word{0x1301, 0}, Word{0x1303, 0}}) {
        EXPECT_EQ(c->ops->GetProp(c, wv.id, &word, 4), MOK) << std::hex << wv.id;
        EXPECT_EQ(word, wv.value) << std::hex << wv.id;
    }
    uint8_t palette[16];
    EXPECT_EQ(c->ops->GetProp(c, 0x1001, palette, 4), MERR_INVALID_PARAM)
        << "two entries need 8 bytes";
    EXPECT_EQ(c->ops->GetProp(c, 0x1001, palette, 8), MOK);
    // Two kinds of refusal are kept apart: some known ids answer MERR_UNSUPPORTED, while an
    // unknown id or a wrong value size gives MERR_INVALID_PARAM.
    EXPECT_EQ(c->ops->GetProp(c, 0x1002, &word, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(c->ops->GetProp(c, 0x1006, &word, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(c->ops->GetProp(c, 0x1005, &word, 2), MERR_INVALID_PARAM);
    EXPECT_EQ(c->ops->GetProp(c, 0x7777, &word, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(c->ops->SetProp(c, 0x1302, &word, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(c->ops->SetProp(c, 0x1005, &word, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(c->ops->SetProp(c, 0x1007, &word, 4), MERR_INVALID_PARAM);
    // The loop value can be read from a decoder but not set, and the refusal here is
    // MERR_INVALID_PARAM.
    EXPECT_EQ(c->ops->SetProp(c, 0x1304, &word, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(c->ops->SetProp(c, 0x1301, &word, 2), MERR_INVALID_PARAM);

    // Several lines need the output width's pitch; one line takes any.
    std::vector<uint8_t> rows(104 * 4 + 8, 0xEE);
    planes[0] = rows.data();
    // The output is 100 pixels wide, already a multiple of four, so 100 is the pitch expected for
    // two lines and 101 is refused. With a single line no second row has to be placed, so the same
    // 101 passes.
    pitches[0] = 101;
    count = 2;
    EXPECT_EQ(MCodecDecoderOps(c)->Scanlines(c, planes, pitches, &first, &count),
              MERR_INVALID_PARAM);
    count = 1;
    EXPECT_EQ(MCodecDecoderOps(c)->Scanlines(c, planes, pitches, &first, &count), MOK);
    EXPECT_EQ(count, 1);
    pitches[0] = 100;
    // The count goes in as the rows wanted and comes back as the rows delivered, so it is set
    // again before each call.
    count = 2;
    EXPECT_EQ(MCodecDecoderOps(c)->Scanlines(c, planes, pitches, &first, &count), MOK);
    EXPECT_EQ(c->ops->Close(c), MOK);
}

// A 60 x 3 frame on a 4 x 3 screen: its pixels, and the file holding them.
std::vector<uint8_t> WideFramePixels() {
    std::vector<uint8_t> pixels(60 * 3);
    // Indices repeat 0, 1, 2, 3 and fit a four-colour table. As 60 is a multiple of four, each row
    // starts again at 0.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i & 3);
    return pixels;
}

// The frame is 60 wide on a screen of 4, and the LZW code size of 2 matches the four-entry table.
// Only the widths disagree; the file is otherwise complete.
std::vector<uint8_t> WideFrameFile(const std::vector<uint8_t>& pixels) {
    return GifWriter()
        .Header()
        .Screen(4, 3, TestTable(4))
        .Image(0, 0, 60, 3, 2, ReferenceLzw(pixels, 2))
        .Trailer()
        .bytes();
}

// A frame wider than the screen is cut at the caller's rows.
TEST_F(GifComponents, FrameWiderThanTheScreenStaysInTheCallersRows) {
    const std::vector<uint8_t> pixels = WideFramePixels();
    MemoryStream stream(WideFrameFile(pixels));
    MCodecComponent* c = OpenDecoder(stream);
    GifFrameInfo frame;
    ASSERT_EQ(c->ops->GetProp(c, 0x1305, &frame, sizeof frame), MOK);
    // Three rows of four bytes are followed by four guard bytes. 0xEE is not an index the frame
    // contains, so a write past the rows is visible.
    std::vector<uint8_t> rows(3 * 4 + 4, 0xEE);
    uint8_t* planes[3] = {rows.data(), nullptr, nullptr};
    int32_t pitches[3] = {4, 0, 0}, first = -1, count = 3;
    ASSERT_EQ(MCodecDecoderOps(c)->Scanlines(c, planes, pitches, &first, &count), MOK);
    EXPECT_EQ(count, 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(&rows[size_t(4 * y)], &pixels[size_t(60 * y)], 4));
    for (size_t i = 12; i < rows.size(); ++i) EXPECT_EQ(rows[i], 0xEE) << "past the caller's rows";
    EXPECT_EQ(c->ops->Close(c), MOK);
}

TEST_F(GifComponents, FrameWiderThanTheScreenWithoutAPitchFillsOneScreenRow) {
    const std::vector<uint8_t> pixels = WideFramePixels();
    MemoryStream stream(WideFrameFile(pixels));
    MCodecComponent* c = OpenDecoder(stream);
    GifFrameInfo frame;
    ASSERT_EQ(c->ops->GetProp(c, 0x1305, &frame, sizeof frame), MOK);
    // Rows are asked for one at a time, and each call continues after the previous one. First goes
    // in as -1, so finding y there shows that the decoder reported the row.
    for (int y = 0; y < 3; ++y) {
        std::vector<uint8_t> row(4 + 4, 0xEE);
        uint8_t* planes[3] = {row.data(), nullptr, nullptr};
        // With a pitch of 0 the decoder must take the row length from the screen's 4 pixels. Using
        // the frame's 60 would run far past this 8-byte buffer.
        int32_t pitches[3] = {0, 0, 0}, first = -1, count = 1;
        ASSERT_EQ(MCodecDecoderOps(c)->Scanlines(c, planes, pitches, &first, &count), MOK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(first, y);
        EXPECT_EQ(0, std::memcmp(row.data(), &pixels[size_t(60 * y)], 4));
        for (size_t i = 4; i < row.size(); ++i) EXPECT_EQ(row[i], 0xEE) << "past the screen row";
    }
    EXPECT_EQ(c->ops->Close(c), MOK);
}

}  // namespace
}  // namespace lupex::test::gif
