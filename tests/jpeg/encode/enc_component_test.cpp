// The JPEG encoder component: the stream it writes through the framework's
// operation table equals the encoder object's, its property mapping and
// sizes, and the statuses it reports, a failed final flush included.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/codec.h"
#include "jpeg/encode/enc_test_util.h"
#include "jpeg/encoder_component.h"

namespace lupex::test {
namespace {

// Holds one encoder component with the manager that made it and a growing memory stream for its
// output. The tests open it, set properties, pass lines and close it, then compare the stream with
// what EncodeYuv produces from the same picture. The stream outlives Close because the last bytes
// are flushed there, so the output is complete only afterwards. Close clears the pointer, which
// keeps the destructor from closing the component a second time.
struct Component {
    OMCM_CMgr* manager = nullptr;
    MCodecComponent* c = nullptr;
    MStream* stream = nullptr;
    Component() {
        EXPECT_EQ(OMCM_Create(nullptr, &manager), MOK);
        void* out = nullptr;
        EXPECT_EQ(MEncoder_OJL2Create(manager, &out), MOK);
        c = static_cast<MCodecComponent*>(out);
        stream = MStreamOpenFromMemoryBlock(nullptr, 0);
    }
    ~Component() {
        if (c) MCodecEncoderOps(c)->common.Close(c);
        MStreamClose(stream);
        OMCM_Destroy(manager);
    }
    const MCodecComponentEncoderOps* Ops() const { return MCodecEncoderOps(c); }
    MStatus Open(int w, int h, uint32_t format) {
        MCodecEncodeParams p{stream, w, h, format, 1000, 1000};
        return Ops()->common.Open(c, &p);
    }
    // The value is passed by the address of a local copy, so anything the component writes back is
    // lost; a test that needs it calls SetProp itself. The size can be given wrongly on purpose to
    // test its check.
    MStatus Set(uint32_t id, int32_t v, int32_t size = 4) {
        return Ops()->common.SetProp(c, id, &v, size);
    }
    // Passes the whole picture in one call. Empty chroma planes, as in greyscale, become null. The
    // casts only satisfy the table's signature.
    MStatus Lines(const Yuv& y) {
        uint8_t* planes[3] = {
            const_cast<uint8_t*>(y.plane[0].data()),
            y.plane[1].empty() ? nullptr : const_cast<uint8_t*>(y.plane[1].data()),
            y.plane[2].empty() ? nullptr : const_cast<uint8_t*>(y.plane[2].data())};
        int32_t pitches[3] = {y.pitch[0], y.pitch[1], y.pitch[2]};
        int32_t lines = y.height;
        return Ops()->Scanlines(c, planes, pitches, &lines);
    }
    // After this c is null, so Ops() and the other helpers must not be used again, but the stream
    // can still be read.
    MStatus Close() {
        MStatus st = Ops()->common.Close(c);
        c = nullptr;
        return st;
    }
};

Yuv Picture(int w, int h, int hsub, int vsub) {
    return MakeYuv(Crop(Photo("chelsea", 200, 150), 8, 8, w, h), hsub, vsub);
}

struct FormatCase {
    uint32_t oldId;
    int colorType, hsub, vsub;
};

TEST(EncoderComponent, EncodesLikeTheEncoderObjectForEverySourceFormat) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (FormatCase f : {FormatCase{15, JPG_ENC_YUV420, 2, 2}, FormatCase{19, JPG_ENC_YUV440, 1, 2},
                         FormatCase{20, JPG_ENC_YUV422, 2, 1}, FormatCase{21, JPG_ENC_YUV444, 1, 1},
                         FormatCase{29, JPG_ENC_GREY, 0, 0}}) {
        // Neither 61 nor 45 is a multiple of 8, so every format also has to fill up partial blocks
        // at the right and bottom edges.
        Yuv yuv = Picture(61, 45, f.hsub, f.vsub);
        Component comp;
        ASSERT_EQ(comp.Open(61, 45, f.oldId), MOK);
        // The settings for the reference below name no quality, so the comparison relies on their
        // default being the same 90.
        ASSERT_EQ(comp.Set(MCODEC_PROP_JPEG_QUALITY, 90), MOK);
        ASSERT_EQ(comp.Lines(yuv), MOK);
        ASSERT_EQ(comp.Close(), MOK);
        std::vector<uint8_t> bytes = StreamBytes(comp.stream);
        EncodeSettings settings;
        settings.colorType = f.colorType;
        settings.band = 0;
        EXPECT_EQ(bytes, EncodeYuv(settings, yuv).bytes) << "format " << f.oldId;
        EXPECT_EQ(Djpeg(bytes).err, "");
    }
}

TEST(EncoderComponent, PackedYuyvIsCodedAs422) {
    Yuv yuv = Picture(64, 32, 2, 1);
    std::vector<uint8_t> packed(size_t(64) * 2 * 32);
    for (int r = 0; r < 32; ++r)
        for (int i = 0; i < 32; ++i) {
            // Four bytes hold two pixels in the order Y, U, Y, V. Pair 5 starts at byte 20 and
            // takes luma 10 and 11 and chroma sample 5 of its row.
            uint8_t* q = &packed[size_t(r) * 128 + 4 * i];
            q[0] = yuv.plane[0][size_t(r) * 64 + 2 * i];
            q[1] = yuv.plane[1][size_t(r) * 32 + i];
            q[2] = yuv.plane[0][size_t(r) * 64 + 2 * i + 1];
            q[3] = yuv.plane[2][size_t(r) * 32 + i];
        }
    Component comp;
    ASSERT_EQ(comp.Open(64, 32, 8), MOK);
    // Packed data comes in the first plane alone, 64 pixels of 2 bytes making the pitch of 128.
    uint8_t* planes[3] = {packed.data(), nullptr, nullptr};
    int32_t pitches[3] = {128, 0, 0};
    int32_t lines = 32;
    ASSERT_EQ(comp.Ops()->Scanlines(comp.c, planes, pitches, &lines), MOK);
    ASSERT_EQ(comp.Close(), MOK);
    EncodeSettings settings;
    settings.colorType = JPG_ENC_YUV422;
    // No quality was set on the component, so equal bytes also show that it starts at 85.
    settings.quality = 85;
    EXPECT_EQ(StreamBytes(comp.stream), EncodeYuv(settings, yuv).bytes);
}

TEST(EncoderComponent, PropertiesSizesAndStatuses) {
    Component comp;
    uint32_t id = 0;
    EXPECT_EQ(MEncoder_OJL2GetId(nullptr, &id), MOK);
    EXPECT_EQ(id, 0x81002202u);
    int32_t major = 0, minor = 0, build = 0;
    char text[32];
    EXPECT_EQ(comp.Ops()->common.GetVersion(comp.c, &major, &minor, &build, text, 32), MOK);
    EXPECT_STREQ(text, "2.0.2.01252007");

    // Before Open: an unsupported source format is rewritten to planar
    // 4:2:0 and accepted; a supported one reaches no encoder yet.
    uint32_t format = MD_COLOR_NV21;
    EXPECT_EQ(comp.Ops()->common.SetProp(comp.c, MCODEC_PROP_ENCODER_FORMAT, &format, 4), MOK);
    EXPECT_EQ(format, uint32_t(MD_OLD_COLOR_I420));
    // The call before has stored I420 in format, so this one passes a supported format and fails
    // only for want of an open encoder. The same call succeeds once Open has.
    EXPECT_EQ(comp.Ops()->common.SetProp(comp.c, MCODEC_PROP_ENCODER_FORMAT, &format, 4),
              MERR_INVALID_PARAM);
    // A refused format must leave the component able to be opened, which the next line relies on.
    EXPECT_EQ(comp.Open(32, 32, 2), MERR_UNSUPPORTED);
    ASSERT_EQ(comp.Open(32, 32, 15), MOK);
    EXPECT_EQ(comp.Ops()->common.SetProp(comp.c, MCODEC_PROP_ENCODER_FORMAT, &format, 4), MOK);
    EXPECT_EQ(comp.Set(MCODEC_PROP_JPEG_QUALITY, 30, 2), MERR_INVALID_PARAM);
    // A wrong size gives a different status here than for the quality above, so the two checks
    // cannot be merged.
    EXPECT_EQ(comp.Set(MCODEC_PROP_INDEX_INTERVAL, 1, 2), MERR_UNSUPPORTED);
    EXPECT_EQ(comp.Set(0x2001, 1), MERR_UNSUPPORTED);
    EXPECT_EQ(comp.Set(MCODEC_PROP_INDEX_TABLE, 1), MERR_UNSUPPORTED);
    EXPECT_EQ(comp.Set(0x7777, 1), MERR_INVALID_PARAM);
    EXPECT_EQ(comp.Set(0x2304, 3), MERR_INVALID_PARAM);  // no such thumbnail scale

    int32_t word = 0;
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_LINE_DATA_KIND, &word, 4), MOK);
    EXPECT_EQ(word, 4);
    int32_t size[2] = {};
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_IMAGE_SIZE, size, sizeof size), MOK);
    EXPECT_EQ(size[0], 32);
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_INDEX_BUILD, &word, 4),
              MERR_UNSUPPORTED);
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_JPEG_QUALITY, &word, 4),
              MERR_UNSUPPORTED);
    // No index has been asked for yet. The encoder's own status comes through and is not turned
    // into a framework one.
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_INDEX_SIZE, &word, 4),
              JPG_ERR_NO_INDEX);
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_INDEX_SIZE, nullptr, 4),
              MERR_INVALID_PARAM);

    struct Progress {
        static int32_t Callback(int32_t, void*) { return 0; }
    };
    // The address of comp serves only as a recognisable user value to read back. The callback
    // returns 0, and the encoding below still completes.
    JpgProgress progress{&Progress::Callback, &comp}, back{};
    EXPECT_EQ(comp.Ops()->common.SetProp(comp.c, 0x2003, &progress, sizeof progress), MOK);
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, 0x2003, &back, sizeof back), MOK);
    EXPECT_EQ(back.user, &comp);

    // Index and strip mode reach the encoder.
    ASSERT_EQ(comp.Set(MCODEC_PROP_INDEX_INTERVAL, 1), MOK);
    ASSERT_EQ(comp.Set(MCODEC_PROP_JPEG_STRIP_MODE, 1), MOK);
    ASSERT_EQ(comp.Lines(Picture(32, 32, 2, 2)), MOK);
    void* table = nullptr;
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_INDEX_TABLE, &table, sizeof table),
              MOK);
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(comp.Ops()->common.GetProp(comp.c, MCODEC_PROP_INDEX_SIZE, &word, 4), MOK);
    // At 4:2:0 a 32 x 32 image has four MCUs of 16 x 16, and interval 1 indexes each of them: 4 *
    // 10 + 16 = 56 bytes.
    EXPECT_EQ(word, 4 * (2 * 3 + 4) + 16);
    ASSERT_EQ(comp.Close(), MOK);
    std::vector<uint8_t> bytes = StreamBytes(comp.stream);
    // Has to stop the test on a short stream, since the unsigned subtractions below would wrap and
    // index far outside the vector.
    ASSERT_GT(bytes.size(), 806u);
    EXPECT_EQ(bytes[bytes.size() - 806], 0xFF);  // FF D9, then the 804-byte trailer
    EXPECT_EQ(bytes[bytes.size() - 805], 0xD9);
}

TEST(EncoderComponent, CloseWithoutLinesWritesNothing) {
    Component comp;
    ASSERT_EQ(comp.Open(16, 16, 15), MOK);
    // Closing an unused encoder is no error, and the empty stream shows that Open does not write
    // the file header.
    EXPECT_EQ(comp.Close(), MOK);
    EXPECT_TRUE(StreamBytes(comp.stream).empty());
}

TEST(EncoderComponent, AStreamThatRunsOutFailsTheScanlinesOrTheClose) {
    Yuv yuv = Picture(128, 96, 2, 2);
    for (int32_t room : {0, 100, 2000, 4000}) {  // the file takes about 6 KB
        // The extra byte gives data() a real address when room is 0; null with length 0 is how the
        // other tests ask for a growing stream.
        std::vector<uint8_t> block(size_t(room) + 1);
        MStream* fixed = MStreamOpenFromMemoryBlock(block.data(), room);
        ASSERT_NE(fixed, nullptr);
        Component comp;
        MCodecEncodeParams p{fixed, 128, 96, 15, 1000, 1000};
        ASSERT_EQ(comp.Ops()->common.Open(comp.c, &p), MOK);
        MStatus lines = comp.Lines(yuv);
        MStatus close = comp.Close();
        // Where the error appears depends on how much the writer still holds when the lines are
        // done. What must not happen is success from both calls, which would hide a cut-off file.
        EXPECT_TRUE(lines == MERR_WRITE || (lines == MOK && close == MERR_WRITE))
            << room << ": " << lines << " " << close;
        // Closed only after the component, whose Close may still write to it.
        MStreamClose(fixed);
    }
}

TEST(EncoderComponent, CloseReportsAFailedFinalFlush) {
    Component comp;
    // On Linux this device opens normally but fails every write for lack of space, so the error
    // can first appear when the buffer is flushed.
    MStream* full = MStreamOpenFromFileS("/dev/full", MSTREAM_MODE_WRITE);
    ASSERT_NE(full, nullptr);
    MCodecEncodeParams p{full, 32, 32, 15, 1000, 1000};
    ASSERT_EQ(comp.Ops()->common.Open(comp.c, &p), MOK);
    ASSERT_EQ(comp.Lines(Picture(32, 32, 2, 2)), MOK);  // all still in the writer's buffer
    EXPECT_EQ(comp.Close(), MERR_WRITE);
    MStreamClose(full);
}

}  // namespace
}  // namespace lupex::test
