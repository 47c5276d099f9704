// The JPEG decoder component: its slots, read-buffer choice, crops and
// output sizes, region decoding, edge fill, RGB frames and status
// translation, against the decoder object's own output.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg/decoder_component.h"
#include "jpeg/jpeg_test_util.h"

namespace lupex::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Owns one component manager for the length of a scope. A component made from it has to be closed
// before this object goes away.
struct Manager {
    OMCM_CMgr* m = nullptr;
    Manager() { EXPECT_EQ(OMCM_Create(nullptr, &m), MOK); }
    ~Manager() { OMCM_Destroy(m); }
};

// A component opened on a memory stream over the bytes.
struct Opened {
    // Declared first and so destroyed last, after the destructor body has closed the component and
    // the stream.
    Manager manager;
    // Keeps the stream's memory alive until the destructor has closed it, since callers often pass
    // a temporary such as the result of Cjpeg.
    std::vector<uint8_t> bytes;
    MStream* stream = nullptr;
    MCodecComponent* c = nullptr;
    MStatus openStatus = -1;
    explicit Opened(const std::vector<uint8_t>& jpeg, void (*setup)(OMCM_CMgr*) = nullptr)
        : bytes(jpeg) {
        // Runs before the component is created, so global data set here is in place for both
        // creation and Open.
        if (setup) setup(manager.m);
        void* out = nullptr;
        EXPECT_EQ(MDecoder_OJL2Create(manager.m, &out), MOK);
        c = static_cast<MCodecComponent*>(out);
        stream = MStreamOpenFromMemoryBlock(bytes.data(), int32_t(bytes.size()));
        // The status is stored, not checked, because some tests expect Open to fail.
        openStatus = c->ops->Open(c, stream);
    }
    ~Opened() {
        // The component goes first because it was opened on the stream, which must still exist
        // while it closes.
        if (c) c->ops->Close(c);
        MStreamClose(stream);
    }
    MStatus Get(uint32_t id, void* v, int32_t size) { return c->ops->GetProp(c, id, v, size); }
    MStatus Set(uint32_t id, void* v, int32_t size) { return c->ops->SetProp(c, id, v, size); }

    // Scanlines into planes of the sizes and pitches the component reports.
    struct Lines {
        MStatus status;
        int32_t first = -1, count = -1;
        int32_t pitch[3] = {};
        std::vector<uint8_t> plane[3];
    };
    // Asks the component for its plane sizes and pitches, allocates planes to match and decodes
    // into them. Crop and output size must be set before the call, since they change what is
    // reported.
    Lines Scan() {
        Lines l;
        int32_t sizes[3];
        // 12 bytes are three 32-bit values, one for each plane.
        Get(MCODEC_PROP_PLANE_SIZES, sizes, 12);
        Get(MCODEC_PROP_PLANE_PITCHES, l.pitch, 12);
        uint8_t* planes[3];
        for (int i = 0; i < 3; ++i) {
            // The 0xEE fill makes samples the decoder did not write likely to differ from the
            // reference.
            l.plane[i].assign(size_t(sizes[i]), 0xEE);
            planes[i] = l.plane[i].data();
        }
        // Passed by address: it goes in as 1 and comes back as the number of lines delivered, such
        // as 96 for a whole 96-line image.
        l.count = 1;
        l.status = MCodecDecoderOps(c)->Scanlines(c, planes, l.pitch, &l.first, &l.count);
        return l;
    }
};

// Samples (x0..x0+w, y0..y0+h) of component k of a decode.
bool RegionEquals(const Opened::Lines& l, int k, const Planes& ref, int x0, int y0, int w, int h) {
    // The two sides step differently: component rows are l.pitch[k] bytes apart, reference rows
    // are packed at ref.width[k]. Only the w samples of each row are compared, so padding up to
    // the pitch is ignored.
    for (int y = 0; y < h; ++y)
        if (std::memcmp(&l.plane[k][size_t(y) * l.pitch[k]],
                        &ref.plane[k][size_t(y0 + y) * ref.width[k] + x0], size_t(w)) != 0)
            return false;
    return true;
}

TEST(DecoderComponent, SlotsAnswer) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Opened o(Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 80"));
    ASSERT_EQ(o.openStatus, MOK);
    uint32_t id = 0;
    EXPECT_EQ(o.c->ops->GetId(o.c, &id), MOK);
    EXPECT_EQ(id, 0x81001202u);
    EXPECT_EQ(o.c->ops->GetId(o.c, nullptr), MERR_INVALID_PARAM);
    int32_t major, minor, build;
    char text[32];
    EXPECT_EQ(o.c->ops->GetVersion(o.c, &major, &minor, &build, text, sizeof text), MOK);
    EXPECT_STREQ(text, "2.0.2.01252007");
    int32_t v[4];
    EXPECT_EQ(o.Get(MCODEC_PROP_LINE_DATA_KIND, v, 4), MOK);
    // The next values follow from cjpeg's default 2x2 sampling for colour files: an I420 format
    // and MCUs 16 samples wide.
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(o.Get(MCODEC_PROP_COMPONENT_FORMAT, v, 4), MOK);
    EXPECT_EQ(v[0], int32_t(MD_OLD_COLOR_I420));
    EXPECT_EQ(o.Get(MCODEC_PROP_SOURCE_BITS, v, 4), MOK);
    EXPECT_EQ(v[0], 24);
    EXPECT_EQ(o.Get(MCODEC_PROP_MCU_SIZE, v, 8), MOK);
    EXPECT_EQ(v[0], 16);
    // The size is a pair of 32-bit values, so a 4-byte buffer is refused.
    EXPECT_EQ(o.Get(MCODEC_PROP_IMAGE_SIZE, v, 4), MERR_INVALID_PARAM);
    // Two kinds of refusal are kept apart: this id answers as unsupported, while 0x7777 below is
    // an invalid parameter.
    EXPECT_EQ(o.Get(0x1501, v, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(o.Get(0x7777, v, 4), MERR_INVALID_PARAM);
    // The buffer has the right length here, so the refusal is about setting the image size at all.
    EXPECT_EQ(o.Set(MCODEC_PROP_IMAGE_SIZE, v, 8), MERR_UNSUPPORTED);
    // Two bytes cannot hold a crop rectangle, which takes 16.
    EXPECT_EQ(o.Set(MCODEC_PROP_CROP, v, 2), MERR_INVALID_PARAM);

    Manager m;
    void* out = nullptr;
    ASSERT_EQ(MDecoder_OJL2Create(m.m, &out), MOK);
    MCodecComponent* unopened = static_cast<MCodecComponent*>(out);
    // Properties cannot be set before Open. The component still has to be closed, as on the next
    // line.
    EXPECT_EQ(unopened->ops->SetProp(unopened, MCODEC_PROP_CROP, v, 16), MERR_BAD_STATE);
    unopened->ops->Close(unopened);
    EXPECT_EQ(MDecoder_OJL2Create(nullptr, &out), MERR_INVALID_PARAM);
}

struct LayoutCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* args;
    uint32_t colorId;
};

class ComponentLayouts : public ::testing::TestWithParam<LayoutCase> {};

// The first Scanlines decodes the whole image line by line, the next ones by
// regions; both equal the decoder object's planes.
TEST_P(ComponentLayouts, WholeImageAndRegionsEqualTheDecoder) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("astronaut_128x96.ppm"), GetParam().args);
    DecodeResult ref = DecodeOurs(j);
    Opened o(j);
    ASSERT_EQ(o.openStatus, MOK);
    uint32_t id = 0;
    o.Get(MCODEC_PROP_COMPONENT_FORMAT, &id, 4);
    EXPECT_EQ(id, GetParam().colorId);
    // Both passes use the same component, so the second also shows that a finished decode can be
    // repeated without reopening.
    for (int pass = 0; pass < 2; ++pass) {
        Opened::Lines l = o.Scan();
        ASSERT_EQ(l.status, MOK);
        EXPECT_EQ(l.first, 0);
        EXPECT_EQ(l.count, 96);
        // The count comes from the reference, so a grey file compares one plane and a colour file
        // three.
        for (int k = 0; k < ref.planes.count; ++k)
            EXPECT_TRUE(
                RegionEquals(l, k, ref.planes, 0, 0, ref.planes.width[k], ref.planes.height[k]))
                << "pass " << pass << " component " << k;
    }
}

// Rows without a -sample option rely on cjpeg's default 2x2 sampling, which is why the progressive
// file is expected as I420 too.
INSTANTIATE_TEST_SUITE_P(Files, ComponentLayouts,
                         ::testing::Values(LayoutCase{"yuv420", "-quality 85", MD_OLD_COLOR_I420},
                                           LayoutCase{"yuv422", "-sample 2x1", MD_OLD_COLOR_I422},
                                           LayoutCase{"yuv440", "-sample 1x2", MD_OLD_COLOR_I440},
                                           LayoutCase{"yuv444", "-sample 1x1", MD_OLD_COLOR_I444},
                                           LayoutCase{"grey", "-grayscale", MD_OLD_COLOR_GRAY8},
                                           LayoutCase{"progressive", "-progressive",
                                                      MD_OLD_COLOR_I420}),
                         [](const auto& info) { return std::string(info.param.name); });

// 4:2:0, 101 x 75: 51 x 38 is the 1/2 scale, 13 x 10 the 1/8 one, 50 x 37 none.
TEST(DecoderComponent, OutputSizeSelectsTheScale) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(SkimagePhoto("chelsea", 101, 75), "-quality 90");
    // Scaled sizes round up: 101 / 2 gives 51 and 75 / 2 gives 38, while 101 / 8 gives 13 and 75 /
    // 8 gives 10. The pair 50 x 37 is the rounded-down half and matches no scale.
    struct Want {
        int32_t w, h;
        MStatus status;
        int factor;
    } wants[] = {
        {51, 38, MOK, 2}, {13, 10, MOK, 8}, {50, 37, MERR_UNSUPPORTED, 1}, {101, 75, MOK, 1}};
    for (const Want& want : wants) {
        // A new component for each size keeps one setting from affecting the next.
        Opened o(j);
        int32_t size[2] = {want.w, want.h};
        ASSERT_EQ(o.Set(MCODEC_PROP_OUTPUT_SIZE, size, 8), want.status) << want.w;
        if (want.status != MOK) continue;
        int32_t got[2];
        o.Get(MCODEC_PROP_OUTPUT_SIZE, got, 8);
        EXPECT_EQ(got[0], want.w);
        EXPECT_EQ(got[1], want.h);
        Opened::Lines l = o.Scan();
        ASSERT_EQ(l.status, MOK);
        // The factor is the divisor of the scale, so the reference is decoded at the same reduced
        // size.
        DecodeResult ref = DecodeOurs(j, want.factor);
        // The right and bottom edges are completed by the edge fill.
        EXPECT_TRUE(RegionEquals(l, 0, ref.planes, 0, 0, want.w - 1, want.h - 1)) << want.w;
    }
}

// {17, 9, 40, 30} on 16 x 16 MCUs aligns to {16, 0, 48, 32}.
TEST(DecoderComponent, CropAlignsToTheMcuGrid) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("astronaut_128x96.ppm"), "-quality 90");
    Opened o(j);
    MIntRect crop{17, 9, 40, 30}, aligned{};
    ASSERT_EQ(o.Set(MCODEC_PROP_CROP, &crop, 16), MOK);
    // Reading the crop back gives the aligned rectangle, not the one that was set. Left and top
    // round down to a multiple of 16, right and bottom round up: 17 to 16, 9 to 0, 40 to 48, 30 to
    // 32.
    ASSERT_EQ(o.Get(MCODEC_PROP_CROP, &aligned, 16), MOK);
    EXPECT_EQ(aligned.left, 16);
    EXPECT_EQ(aligned.top, 0);
    EXPECT_EQ(aligned.right, 48);
    EXPECT_EQ(aligned.bottom, 32);
    int32_t size[2];
    o.Get(MCODEC_PROP_OUTPUT_SIZE, size, 8);
    // The output size follows the aligned crop: 48 - 16 = 32 wide and 32 - 0 = 32 high.
    EXPECT_EQ(size[0], 32);
    EXPECT_EQ(size[1], 32);
    Opened::Lines l = o.Scan();
    ASSERT_EQ(l.status, MOK);
    EXPECT_EQ(l.first, 0);
    EXPECT_EQ(l.count, 32);
    DecodeResult ref = DecodeOurs(j);
    EXPECT_TRUE(RegionEquals(l, 0, ref.planes, 16, 0, 32, 32));
    // Chroma has half the resolution in both directions, so the region at x = 16 of size 32 x 32
    // becomes x = 8 and 16 x 16.
    EXPECT_TRUE(RegionEquals(l, 1, ref.planes, 8, 0, 16, 16));
    // The requested crop at 1/2 is 12 x 11 (ceil(40 / 2) - 17 / 2, ...); its
    // aligned output is the 1/2 decode of the same MCUs.
    int32_t half[2] = {12, 11};
    ASSERT_EQ(o.Set(MCODEC_PROP_OUTPUT_SIZE, half, 8), MOK);
    Opened::Lines h = o.Scan();
    ASSERT_EQ(h.status, MOK);
    // The aligned crop is halved as well: left 16 becomes 8, and 32 x 32 becomes 16 x 16.
    EXPECT_TRUE(RegionEquals(h, 0, DecodeOurs(j, 2).planes, 8, 0, 16, 16));
    // Crops reaching outside the image are clamped; empty ones refused.
    MIntRect outside{-40, -3, 4000, 20}, empty{50, 50, 50, 60};
    EXPECT_EQ(o.Set(MCODEC_PROP_CROP, &outside, 16), MOK);
    // Left and right are both 50, so the rectangle has no width.
    EXPECT_EQ(o.Set(MCODEC_PROP_CROP, &empty, 16), MERR_INVALID_PARAM);
}

// An odd crop width of 4:2:0 output repeats the last chroma column.
TEST(DecoderComponent, EdgeFillCompletesOddWidths) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Opened o(Cjpeg(Crop(Fixture("astronaut_128x96.ppm"), 0, 0, 17, 13), "-quality 90"));
    MIntRect crop{0, 0, 17, 13};
    ASSERT_EQ(o.Set(MCODEC_PROP_CROP, &crop, 16), MOK);
    Opened::Lines l = o.Scan();
    ASSERT_EQ(l.status, MOK);
    // A width of 17 needs 9 chroma columns, 0 to 8, and a height of 13 needs 7 chroma rows. Column
    // 8 must repeat column 7 in both chroma planes.
    for (int k = 1; k < 3; ++k)
        for (int y = 0; y < 7; ++y)
            EXPECT_EQ(l.plane[k][size_t(y) * l.pitch[k] + 8],
                      l.plane[k][size_t(y) * l.pitch[k] + 7]);
}

TEST(DecoderComponent, RgbFramesArePackedBlueGreenRed) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-rgb -quality 90");
    DecodeResult ref = DecodeOurs(j);
    Opened o(j);
    ASSERT_EQ(o.openStatus, MOK);
    int32_t flag = 0;
    uint32_t id = 0;
    o.Get(0x1507, &flag, 4);
    o.Get(MCODEC_PROP_COMPONENT_FORMAT, &id, 4);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(id, uint32_t(MD_OLD_COLOR_RGB24));
    Opened::Lines l = o.Scan();
    ASSERT_EQ(l.status, MOK);
    // Packed pixels take three bytes, so a row of 96 needs at least 288.
    EXPECT_GE(l.pitch[0], 96 * 3);
    // The reference holds red, green and blue in planes 0, 1 and 2. Index 2 - k reverses them, so
    // byte 0 of a pixel is compared with blue and byte 2 with red.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(l.plane[0][size_t(y) * l.pitch[0] + 3 * x + k],
                          ref.planes.plane[2 - k][size_t(y) * 96 + x]);
    // RGB files whose components differ in sampling are turned down at Open, before any decoding.
    Opened sub(Cjpeg(Fixture("coffee_96x64.ppm"), "-rgb -sample 2x2,1x1,1x1"));
    EXPECT_EQ(sub.openStatus, MERR_UNSUPPORTED);
}

// The read buffer follows the stream size: rounded up to 1 KiB, at most
// 128 KiB. A stream callback in the global data sees the reads.
int32_t g_firstRead = 0;
// Passes the decoder's stream operations on to the platform stream and notes the length of the
// first read. The note is a global because the stream argument is already taken by the MStream.
int32_t Forwarding(int32_t op, void* stream, void* args) {
    MStream* s = static_cast<MStream*>(stream);
    switch (op) {
        case JPG_STREAM_READ: {
            JpgStreamData* a = static_cast<JpgStreamData*>(args);
            // Zero means that no read has been seen yet, so later reads leave the first length
            // alone.
            if (!g_firstRead) g_firstRead = a->length;
            return MStreamRead(s, a->data, a->length);
        }
        case JPG_STREAM_SEEK: {
            JpgStreamSeekArgs* a = static_cast<JpgStreamSeekArgs*>(args);
            return MStreamSeek(s, int16_t(a->origin), a->offset);
        }
        case JPG_STREAM_TELL:
            return MStreamTell(s);
        default:
            return 0;
    }
}

TEST(DecoderComponent, ReadBufferFollowsTheStreamSize) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Crop(Fixture("coffee_96x64.ppm"), 0, 0, 24, 16), "-quality 60");
    // The file has to be shorter than the smallest padded size, or the resize below would cut it
    // instead of padding it.
    ASSERT_LT(j.size(), 1000u);
    auto install = [](OMCM_CMgr* m) {
        JpgStreamCallback cb = Forwarding;
        void* p;
        // The global data holds an object pointer, so the bits of the function pointer are copied
        // over rather than converted with a cast.
        std::memcpy(&p, &cb, sizeof p);
        OMCM_SetGlobalPointer(m, OMCM_KEY_JPEG_DECODER_STREAM, p);
    };
    struct Size {
        size_t bytes;
        // 1000 bytes round up to 1024. 10 MiB is far above the limit and gets 0x20000, which is
        // 131072.
        int32_t buffer;
    } sizes[] = {{1000, 1024}, {10u << 20, 0x20000}};
    for (const Size& s : sizes) {
        Bytes padded = j;
        padded.resize(s.bytes, 0);
        // Reset before the component is opened, so that a length left from the previous size is
        // not mistaken for this one's.
        g_firstRead = 0;
        Opened o(padded, install);
        ASSERT_EQ(o.openStatus, MOK);
        EXPECT_EQ(g_firstRead, s.buffer + 128);  // the buffer and its look-ahead
        EXPECT_EQ(o.Scan().status, MOK);
    }
}

TEST(DecoderComponent, FailuresAreTranslatedAndPutTheStreamBack) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 80");
    Bytes cut(j.begin(), j.begin() + 100);
    Bytes prefixed = {0, 0, 0, 0};
    // Four bytes in front of the JPEG data make the starting position 4, so restoring it can be
    // told apart from a rewind to 0.
    prefixed.insert(prefixed.end(), cut.begin(), cut.end());
    // Built by hand because Opened opens its stream at position 0, and this case has to seek
    // first.
    Manager m;
    void* out = nullptr;
    ASSERT_EQ(MDecoder_OJL2Create(m.m, &out), MOK);
    MCodecComponent* c = static_cast<MCodecComponent*>(out);
    MStream* s = MStreamOpenFromMemoryBlock(prefixed.data(), int32_t(prefixed.size()));
    MStreamSeek(s, MSTREAM_SEEK_START, 4);
    EXPECT_EQ(c->ops->Open(c, s), MERR_SHORT_READ);  // 0x8010 while decoding
    EXPECT_EQ(MStreamTell(s), 4);
    // Close is still called after a failed Open, to release the component.
    c->ops->Close(c);
    MStreamClose(s);

    Opened arithmetic(Cjpeg(Fixture("coffee_96x64.ppm"), "-arithmetic"));
    EXPECT_EQ(arithmetic.openStatus, MERR_UNSUPPORTED);

    // Planes narrower than the reported pitches are refused.
    Opened o(j);
    std::vector<uint8_t> small(64);
    uint8_t* planes[3] = {small.data(), small.data(), small.data()};
    // The image is 96 samples wide, so a pitch of 8 cannot hold a row. The call has to be refused,
    // as the planes are only 64 bytes long.
    int32_t pitches[3] = {8, 8, 8}, first, count = 1;
    EXPECT_EQ(MCodecDecoderOps(o.c)->Scanlines(o.c, planes, pitches, &first, &count),
              MERR_INVALID_PARAM);
}

}  // namespace
}  // namespace lupex::test
