// File information: GIF image counting, the WBMP name check and the decoder
// fall-back through a component manager.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/codec.h"
#include "imaging/detect/header_samples.h"
#include "imaging/imaging_test_util.h"

namespace {

using lupex::test::imaging::HeaderSample;
using lupex::test::imaging::HeaderSamples;
using lupex::test::imaging::Manager;
using lupex::test::imaging::MemoryStream;

// The ASSERT returns from the function it stands in, so this belongs directly in a test body. It
// expands to several statements and cannot be the unbraced body of an `if`.
#define REQUIRE_SAMPLES()                \
    LUPEX_REQUIRE_HEADER_SAMPLE_TOOLS(); \
    ASSERT_TRUE(HeaderSamples().error.empty()) << HeaderSamples().error

TEST(FileInfo, CountsGifImagesAsGifsicleDoes) {
    REQUIRE_SAMPLES();
    for (const HeaderSample& s : HeaderSamples().samples) {
        if (s.format != MD_FILE_FORMAT_GIF) continue;
        MemoryStream stream(s.bytes);
        // Starting away from 0 checks two things: the header is still found at the start of the
        // stream, and the position comes back to 5.
        MStreamSeek(stream.get(), MSTREAM_SEEK_START, 5);
        uint32_t format = 0;
        MdSize size = {};
        int32_t kind = -1, bits = 0;
        EXPECT_EQ(MImgGetFileInfo(nullptr, stream.get(), &format, &size, &kind, &bits), MOK);
        EXPECT_EQ(format, MD_FILE_FORMAT_GIF) << s.name;
        EXPECT_EQ(kind, s.frames >= 2 ? MD_IMAGE_KIND_GIF_ANIMATED : MD_IMAGE_KIND_GIF_SINGLE)
            << s.name;
        EXPECT_EQ(size.width, s.width);
        EXPECT_EQ(bits, s.bits);
        EXPECT_EQ(MStreamTell(stream.get()), 5);
    }
}

TEST(FileInfo, GifTruncatedInsideTheFirstImage) {
    REQUIRE_SAMPLES();
    // The first block follows the 13 bytes of header and screen descriptor, plus a global colour
    // table if the top bit of byte 10 is set. Its low three bits n give 3 * 2^(n+1) bytes: n = 2
    // makes 3 << 3 = 24.
    const HeaderSample& g = HeaderSamples().Get("g2.gif");
    // Cut inside the first image's data sub-blocks (after its descriptor).
    size_t image = 13 + (g.bytes[10] & 0x80 ? 3u << ((g.bytes[10] & 7) + 1) : 0);
    // Steps over extension blocks. Each sub-block starts with its length and a zero length ends
    // the list: a graphic control extension takes 2 + (4 + 1) + 1 = 8 bytes.
    while (image < g.bytes.size() && g.bytes[image] == '!') {
        image += 2;  // introducer and label, then the sub-blocks
        while (image < g.bytes.size() && g.bytes[image]) image += g.bytes[image] + 1u;
        ++image;
    }
    ASSERT_EQ(g.bytes[image], ',');
    ASSERT_LT(image + 20, g.bytes.size());
    // The image descriptor takes 10 bytes and the LZW code size one, so without a local colour
    // table 9 bytes of sub-block data remain.
    MemoryStream stream(g.bytes.data(), image + 20);
    uint32_t format;
    int32_t kind = -1;
    // Telling single from animated means walking past the first image's data, which runs into the
    // cut.
    EXPECT_EQ(MImgGetFileInfo(nullptr, stream.get(), &format, nullptr, &kind, nullptr),
              MERR_SHORT_READ);
    // Without a kind output nothing is counted.
    EXPECT_EQ(MImgGetFileInfo(nullptr, stream.get(), &format, nullptr, nullptr, nullptr), MOK);
}

TEST(FileInfo, WbmpUnderAnotherExtensionIsRefused) {
    REQUIRE_SAMPLES();
    const HeaderSample& w = HeaderSamples().Get("w.wbmp");
    MemoryStream stream(w.bytes);
    // Only the last extension counts, in any letter case. Without an extension or a name the
    // header alone decides.
    const struct {
        const char* name;
        uint32_t format;
        MStatus status;
    } cases[] = {{"pic.png", 0, MERR_UNSUPPORTED},
                 {"pic", MD_FILE_FORMAT_WBMP, MOK},
                 {"PIC.WBMP", MD_FILE_FORMAT_WBMP, MOK},
                 {nullptr, MD_FILE_FORMAT_WBMP, MOK},
                 {"a.wbmp.x", 0, MERR_UNSUPPORTED}};
    for (const auto& c : cases) {
        // No case expects 99, so a refused call has to write the 0 itself.
        uint32_t format = 99;
        MdSize size = {};
        EXPECT_EQ(MImgGetFileInfoWithFileName(nullptr, stream.get(), c.name, &format, &size,
                                              nullptr, nullptr),
                  c.status)
            << (c.name ? c.name : "(null)");
        EXPECT_EQ(format, c.format);
    }
}

// A decoder component for the fall-back tests: it opens any stream whose
// first byte is not 0xEE, reports a fixed size and a planar 4:2:0 format,
// and counts its objects.
struct TestDecoder {
    // `head` must stay the first member: the callbacks receive a pointer to it and cast it back to
    // the whole object.
    MCodecComponent head;
    MCodecComponentOps ops;
    uint32_t id;
};

// Raised on creation and lowered on close, so a component left open shows as a count above zero.
int gLiveDecoders = 0;
// Counts attempts, including those that are refused.
int gOpens = 0;

// The read moves the stream and nothing here moves it back, so restoring the position is up to the
// code that opened the decoder. An empty stream leaves `first` at 0 and is accepted.
MStatus TestOpen(MCodecComponent*, void* source) {
    ++gOpens;
    uint8_t first = 0;
    MStreamRead(static_cast<MStream*>(source), &first, 1);
    return first == 0xEE ? MERR_UNSUPPORTED : MOK;
}
MStatus TestClose(MCodecComponent* c) {
    --gLiveDecoders;
    // Works on the head pointer because the head lies at the very address MMemAlloc returned.
    MMemFree(nullptr, c);
    return MOK;
}
MStatus TestGetId(MCodecComponent* c, uint32_t* id) {
    *id = reinterpret_cast<TestDecoder*>(c)->id;
    return MOK;
}
MStatus TestGetVersion(MCodecComponent*, int32_t*, int32_t*, int32_t*, char*, int32_t) {
    return MOK;
}
// Answers just the image size and the component format, and only when the buffer size matches
// exactly.
MStatus TestGetProp(MCodecComponent*, uint32_t id, void* value, int32_t size) {
    if (id == MCODEC_PROP_IMAGE_SIZE && size == int32_t(sizeof(MdSize))) {
        *static_cast<MdSize*>(value) = {321, 123};
        return MOK;
    }
    if (id == MCODEC_PROP_COMPONENT_FORMAT && size == 4) {
        *static_cast<uint32_t*>(value) = MD_OLD_COLOR_RGB565;
        return MOK;
    }
    return MERR_INVALID_PARAM;
}
MStatus TestSetProp(MCodecComponent*, uint32_t, void*, int32_t) {
    return MERR_INVALID_PARAM;
}
// File information must come out without decoding a row, since every request for one is refused.
MStatus TestScanlines(MCodecComponent*, uint8_t**, int32_t*, int32_t*, int32_t*) {
    return MERR_UNSUPPORTED;
}

// A creation callback has no parameter for the id, so each id gets a function of its own from the
// template.
template <uint32_t Id>
MStatus CreateTestDecoder(OMCM_CMgr*, void** out) {
    auto* d = static_cast<TestDecoder*>(MMemAlloc(nullptr, sizeof(TestDecoder)));
    if (!d) return MERR_NO_MEMORY;
    std::memset(d, 0, sizeof *d);
    d->ops.common = {TestOpen, TestClose, TestGetId, TestGetVersion, TestGetProp, TestSetProp};
    d->ops.Scanlines = TestScanlines;
    // Points into the same allocation, so the object must not be copied to another address.
    d->head.ops = &d->ops.common;
    d->id = Id;
    // Counted only once the allocation has succeeded, so a failed creation needs no matching
    // close.
    ++gLiveDecoders;
    *out = d;
    return MOK;
}

constexpr uint32_t kAnyDecoder = 0x8100F0FF, kJpegDecoder = 0x8100F002;

class FileInfoFallback : public testing::Test {
  protected:
    // The counters are globals and outlive the fixture object, so each test has to start them from
    // zero.
    void SetUp() override {
        gLiveDecoders = gOpens = 0;
        ASSERT_NE(manager_.get(), nullptr);
    }
    void TearDown() override { EXPECT_EQ(gLiveDecoders, 0); }
    // Left out of SetUp because one test needs a manager without a decoder that matches any type.
    void RegisterAny() {
        ASSERT_EQ(OMCM_RegisterEx(manager_.get(), kAnyDecoder, MD_COMPONENT_ROLE_DECODER,
                                  MD_CODEC_TYPE_ANY, 3, &CreateTestDecoder<kAnyDecoder>),
                  MOK);
    }
    Manager manager_;
};

TEST_F(FileInfoFallback, UnknownHeaderOpensADecoder) {
    RegisterAny();
    // Matches no known header, and its first byte is not 0xEE, so the test decoder accepts it.
    const std::vector<uint8_t> junk = {0x17, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemoryStream stream(junk);
    MStreamSeek(stream.get(), MSTREAM_SEEK_START, 4);
    uint32_t format = 0;
    MdSize size = {};
    int32_t kind = 0, bits = 0;
    EXPECT_EQ(MImgGetFileInfoWithFileName(manager_.get(), stream.get(), "x.dat", &format, &size,
                                          &kind, &bits),
              MOK);
    EXPECT_EQ(format, MD_FILE_FORMAT_DECODER);
    EXPECT_EQ(kind, MD_IMAGE_KIND_OTHER);
    EXPECT_EQ(size.width, 321);
    EXPECT_EQ(size.height, 123);
    // The decoder reports only a format id; the depth of 16 is derived from it.
    EXPECT_EQ(bits, 16);  // old id 5, RGB565
    EXPECT_EQ(MStreamTell(stream.get()), 4);
    EXPECT_EQ(gOpens, 1);
}

TEST_F(FileInfoFallback, NoMatchingDecoderGivesTheCreationStatus) {
    ASSERT_EQ(OMCM_RegisterEx(manager_.get(), kJpegDecoder, MD_COMPONENT_ROLE_DECODER,
                              MD_CODEC_TYPE_JPEG, 3, &CreateTestDecoder<kJpegDecoder>),
              MOK);
    const std::vector<uint8_t> junk = {0x17, 1, 2, 3, 4, 5};
    MemoryStream stream(junk);
    // Starts at 7, as does `kind`, so the zeros checked below must have been written by the
    // failing call.
    uint32_t format = 7;
    int32_t kind = 7;
    EXPECT_EQ(MImgGetFileInfo(manager_.get(), stream.get(), &format, nullptr, &kind, nullptr),
              MERR_NO_COMPONENT);
    EXPECT_EQ(format, 0u);
    EXPECT_EQ(kind, 0);
    // An SVG goes to the SVG decoder, which this manager does not have.
    const char svg[] = "<?xml version=\"1.0\"?><svg/>";
    MemoryStream svgStream(reinterpret_cast<const uint8_t*>(svg), sizeof svg - 1);
    EXPECT_EQ(MImgGetFileInfo(manager_.get(), svgStream.get(), &format, nullptr, &kind, nullptr),
              MERR_NO_COMPONENT);
    // Unlike for the junk bytes, the format is reported even though the call fails, because the
    // header was recognised.
    EXPECT_EQ(format, MD_FILE_FORMAT_SVG);
    // The registered decoder handles JPEG only, so neither stream may reach it.
    EXPECT_EQ(gOpens, 0);
}

TEST_F(FileInfoFallback, SvgKeepsItsFormatAndAFailedOpenIsClosed) {
    RegisterAny();
    const char svg[] = "<?xml version=\"1.0\"?><svg/>";
    MemoryStream stream(reinterpret_cast<const uint8_t*>(svg), sizeof svg - 1);
    uint32_t format = 0;
    MdSize size = {};
    EXPECT_EQ(MImgGetFileInfo(manager_.get(), stream.get(), &format, &size, nullptr, nullptr), MOK);
    EXPECT_EQ(format, MD_FILE_FORMAT_SVG);
    EXPECT_EQ(size.width, 321);
    // A stream the decoder does not open: its status, the component closed.
    const std::vector<uint8_t> refused = {0xEE, 1, 2, 3, 4, 5};
    MemoryStream other(refused);
    EXPECT_EQ(MImgGetFileInfo(manager_.get(), other.get(), &format, nullptr, nullptr, nullptr),
              MERR_UNSUPPORTED);
    // One open for the SVG and one refused; TearDown then checks that both components were closed.
    EXPECT_EQ(gOpens, 2);
}

TEST_F(FileInfoFallback, KnownHeadersNeverOpenADecoder) {
    REQUIRE_SAMPLES();
    // With a decoder ready for any type a needless fall-back would succeed unnoticed, so the open
    // count is what gives it away.
    RegisterAny();
    for (const char* name : {"b24.bmp", "base.jpg", "prgb.png", "tle.tif", "i16.ico"}) {
        const HeaderSample& s = HeaderSamples().Get(name);
        MemoryStream stream(s.bytes);
        uint32_t format = 0;
        EXPECT_EQ(MImgGetFileInfo(manager_.get(), stream.get(), &format, nullptr, nullptr, nullptr),
                  MOK);
        EXPECT_EQ(format, s.format);
    }
    EXPECT_EQ(gOpens, 0);
}

}  // namespace
