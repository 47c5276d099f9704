// The encoder object's contract: failed writes are reported, properties and
// their sizes, refused inputs, the open height, restart markers, the
// progress callback, the thumbnail and the header-at-create streams.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg/common/dct.h"
#include "jpeg/encode/enc_context.h"
#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

// The crop starts at (40, 30) of a 256 x 192 photo, so w may be at most 216 and h at most 162 to
// stay inside it.
Yuv SmallYuv(int w, int h, int hsub = 2, int vsub = 2) {
    return MakeYuv(Crop(Photo("astronaut", 256, 192), 40, 30, w, h), hsub, vsub);
}

// An encoder writing into a ByteSink, with the planes of a Yuv at hand.
struct Fixture {
    ByteSink sink;
    JpgEncContext* e = nullptr;
    Yuv yuv;
    uint8_t* planes[3] = {};

    // A height of 0 is handed on to the encoder, while a negative one selects the Yuv's own
    // height. The Yuv is copied first and planes point into that copy, so the caller's may be a
    // temporary. Creation is checked with EXPECT because ASSERT returns from the function, which a
    // constructor does not allow.
    Fixture(const Yuv& y, int colorType = JPG_ENC_YUV420, int height = -1, int samplingMode = 0)
        : yuv(y) {
        JpgEncCreateParam p = SinkParam(sink, y.width, height >= 0 ? height : y.height, colorType);
        p.samplingMode = samplingMode;
        EXPECT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
        for (int i = 0; i < 3; ++i)
            planes[i] = yuv.plane[i].empty() ? nullptr : yuv.plane[i].data();
    }
    // The status of this destruction is dropped. A test that cares about the last flush calls
    // Finish, which clears e so that the encoder is not destroyed twice.
    ~Fixture() {
        if (e) ojlJpgEncoderDestroy(e);
    }
    // The encoder takes start and count by pointer, so it works on local copies, and taken
    // receives the count it left there, on failure too. The planes always point to the top of the
    // image; start alone selects the rows.
    int32_t Lines(int start, int count, int32_t* taken = nullptr) {
        int32_t s = start, n = count;
        int32_t st = ojlJpgEncoderScanlines(e, planes, yuv.pitch, &s, &n);
        if (taken) *taken = n;
        return st;
    }
    int32_t Finish() {
        int32_t st = ojlJpgEncoderDestroy(e);
        e = nullptr;
        return st;
    }
    int32_t Set(uint32_t id, int32_t v) { return ojlJpgEncoderSetProp(e, id, &v, 4); }
};

TEST(EncoderObject, AFailedWriteIsReportedWhereItHappensOrAtTheEnd) {
    Yuv yuv = SmallYuv(128, 96);
    EncodeSettings settings;
    Encoded whole = EncodeYuv(settings, yuv);
    ASSERT_EQ(whole.destroy, JPG_OK);
    int64_t size = int64_t(whole.bytes.size());
    ASSERT_GT(size, 4096);  // the first flush comes during the lines
    // The limits run from no byte at all to one byte short of the whole stream, so the failure
    // falls on early writes as well as on the very last one.
    for (int64_t limit :
         {int64_t(0), int64_t(1), int64_t(600), int64_t(4095), size / 2, size - 2, size - 1}) {
        settings.limit = limit;
        Encoded e = EncodeYuv(settings, yuv);
        // Either the lines fail with the write error, or they succeed and the destruction reports
        // it. Success from both, or any other status, would hide a truncated stream.
        EXPECT_TRUE(e.scan == JPG_ERR_WRITE || (e.scan == JPG_OK && e.destroy == JPG_ERR_WRITE))
            << "limit " << limit << ": " << e.scan << " " << e.destroy;
    }
    // A limit of exactly the stream's size must pass, which shows that the failures above come
    // from the missing bytes alone.
    settings.limit = size;
    EXPECT_EQ(EncodeYuv(settings, yuv).destroy, JPG_OK);
}

TEST(EncoderObject, AFullDiskSeenOnlyAtTheLastFlushIsReported) {
    // On Linux this device opens normally and fails every write for lack of space.
    MStream* s = MStreamOpenFromFileS("/dev/full", MSTREAM_MODE_WRITE);
    ASSERT_NE(s, nullptr);
    Yuv yuv = SmallYuv(32, 32);
    // The parameters are filled by hand because the target is an MStream and not a ByteSink; the
    // other fields stay zero.
    JpgEncCreateParam p{};
    p.stream = s;
    p.width = 32;
    p.height = 32;
    p.colorType = JPG_ENC_YUV420;
    JpgEncContext* e = nullptr;
    ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    uint8_t* planes[3] = {yuv.plane[0].data(), yuv.plane[1].data(), yuv.plane[2].data()};
    int32_t start = 0, lines = 32;
    // The output of 32 x 32 samples is small enough to stay buffered during the lines, so the
    // error can first show when the destruction flushes.
    EXPECT_EQ(ojlJpgEncoderScanlines(e, planes, yuv.pitch, &start, &lines), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderDestroy(e), JPG_ERR_WRITE);
    // The test owns the stream and closes it only after the encoder, whose destruction still
    // writes to it.
    MStreamClose(s);
}

TEST(EncoderObject, PropertiesAndTheirSizes) {
    Fixture f(SmallYuv(32, 32));
    int32_t q = 0;
    EXPECT_EQ(ojlJpgEncoderGetProp(f.e, JPG_ENC_PROP_QUALITY, &q, 4), JPG_OK);
    EXPECT_EQ(q, 85);
    EXPECT_EQ(f.Set(JPG_ENC_PROP_QUALITY, 85), JPG_OK);
    int16_t shortValue = 90;
    // A size other than that of the property is refused before the value is used: the quality
    // reads back as 85, not 90.
    EXPECT_EQ(ojlJpgEncoderSetProp(f.e, JPG_ENC_PROP_QUALITY, &shortValue, 2),
              JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ojlJpgEncoderGetProp(f.e, JPG_ENC_PROP_QUALITY, &q, 4), JPG_OK);
    EXPECT_EQ(q, 85);
    // No thumbnail scale is set, so the call succeeds without writing the size; the -7 would
    // otherwise be replaced.
    int32_t untouched[2] = {-7, -7};
    EXPECT_EQ(ojlJpgEncoderGetProp(f.e, JPG_ENC_PROP_THUMB_SIZE, untouched, 8), JPG_OK);
    EXPECT_EQ(untouched[0], -7);
    // An id given as a bare number is accepted by both calls, so success alone does not prove that
    // a property exists.
    EXPECT_EQ(f.Set(0x2099, 1), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderGetProp(f.e, 0x2099, &q, 4), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderSetProp(f.e, JPG_ENC_PROP_QUALITY, nullptr, 4), JPG_ERR_BAD_ARGUMENT);
    // From here the sizes are right and the values are refused.
    EXPECT_EQ(f.Set(JPG_ENC_PROP_FDCT_MODE, 2), JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(f.Set(JPG_ENC_PROP_THUMB_SCALE, 3), JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(f.Set(JPG_ENC_PROP_ROTATE_DQT, 45), JPG_ERR_BAD_ARGUMENT);
    // The restart interval is a 16-bit field in the stream, so 65535 is the largest that fits.
    EXPECT_EQ(f.Set(JPG_ENC_PROP_RESTART, 65536), JPG_ERR_BAD_ARGUMENT);
    // The sampling of planar 4:2:0 input is that of its planes.
    EXPECT_EQ(f.Set(JPG_ENC_PROP_SAMPLING, JPG_ENC_SAMPLING_444), JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(f.Set(JPG_ENC_PROP_SAMPLING, JPG_ENC_SAMPLING_420), JPG_OK);
    int32_t tooWide[2] = {65536, 16};
    EXPECT_EQ(ojlJpgEncoderSetProp(f.e, JPG_ENC_PROP_IMAGE_SIZE, tooWide, 8), JPG_ERR_BAD_ARGUMENT);
    JpgIndexTableRef ref{};
    EXPECT_EQ(ojlJpgEncoderGetProp(f.e, JPG_ENC_PROP_INDEX, &ref, sizeof ref), JPG_ERR_NO_INDEX);

    int32_t major = 0, minor = 0, build = 0;
    char text[16];
    // The text has eight characters and needs a ninth byte for the terminator, so 8 is one too
    // small. The three numbers are filled in even so, as the next check reads them after the
    // failed call.
    EXPECT_EQ(ojlJpgGetVersionInfo(&major, &minor, &build, text, 8), JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(major * 100 + minor * 10 + build, 420);
    EXPECT_EQ(ojlJpgGetVersionInfo(&major, &minor, &build, text, 9), JPG_OK);
    EXPECT_STREQ(text, "09172010");
}

TEST(EncoderObject, RefusedCreationsAndInputs) {
    ByteSink sink;
    JpgEncCreateParam p = SinkParam(sink, 16, 16, JPG_ENC_GREY);
    // The pointer starts as a non-null dummy that is never dereferenced, so the first refusal has
    // to overwrite it with null to pass.
    JpgEncContext* e = reinterpret_cast<JpgEncContext*>(&p);
    struct Refused {
        int colorType, width, height;
    };
    // Each entry breaks one field and keeps the others valid, so that the refusal can be put down
    // to that field.
    for (Refused r : {Refused{JPG_ENC_OTHER, 16, 16}, Refused{24, 16, 16}, Refused{-1, 16, 16},
                      Refused{JPG_ENC_YUV420, 65536, 16}, Refused{JPG_ENC_YUV420, 0, 16},
                      Refused{JPG_ENC_YUV420, 16, 65536}}) {
        p.colorType = r.colorType;
        p.width = r.width;
        p.height = r.height;
        EXPECT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_ERR_BAD_ARGUMENT)
            << r.colorType << " " << r.width;
        EXPECT_EQ(e, nullptr);
    }
    EXPECT_EQ(ojlJpgEncoderCreate(nullptr, &p), JPG_ERR_BAD_ARGUMENT);

    uint8_t plane[256] = {};
    uint8_t* planes[3] = {plane, plane, plane};
    int32_t pitches[3] = {16, 16, 16};
    // These types pass creation and are refused only once lines arrive.
    for (int type : {JPG_ENC_SOURCE_STREAM, JPG_ENC_RESERVED19, JPG_ENC_RESERVED20}) {
        p.colorType = type;
        // The refused creations left a height of 65536 in p, so both dimensions are set again.
        p.width = p.height = 16;
        ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK) << type;
        int32_t start = 0, lines = 16;
        EXPECT_EQ(ojlJpgEncoderScanlines(e, planes, pitches, &start, &lines), JPG_ERR_UNSUPPORTED);
        ojlJpgEncoderDestroy(e);
    }

    Fixture f(SmallYuv(16, 16));
    // 4:2:0 input needs all three planes, so a single null chroma pointer is enough for a refusal.
    uint8_t* missing[3] = {f.planes[0], nullptr, f.planes[2]};
    int32_t start = 0, lines = 16;
    EXPECT_EQ(ojlJpgEncoderScanlines(f.e, missing, f.yuv.pitch, &start, &lines),
              JPG_ERR_BAD_ARGUMENT);
    // The planes are complete again here; a count of zero is an error and not an empty success.
    lines = 0;
    EXPECT_EQ(ojlJpgEncoderScanlines(f.e, f.planes, f.yuv.pitch, &start, &lines),
              JPG_ERR_BAD_ARGUMENT);
}

TEST(EncoderObject, DestroyWithoutHeaderWritesNothing) {
    Fixture f(SmallYuv(16, 16));
    EXPECT_EQ(f.Finish(), JPG_OK);
    // Creation puts out no header by default, so without lines there is neither SOI nor EOI.
    EXPECT_TRUE(f.sink.bytes.empty());
}

TEST(EncoderObject, OpenHeightIsRewrittenAtDestruction) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (int height : {0, -5}) {
        Yuv yuv = SmallYuv(48, 37);
        Fixture f(yuv, JPG_ENC_YUV420, height);
        // 32 lines are two whole MCU rows; the 5 that follow fill only part of a third, which only
        // the last call may do.
        ASSERT_EQ(f.Lines(0, 32), JPG_OK);
        ASSERT_EQ(f.Lines(32, 5), JPG_OK);
        ASSERT_EQ(f.Finish(), JPG_OK);
        std::vector<uint8_t> sof = HeaderSegments(f.sink.bytes, {0xC0});
        ASSERT_GE(sof.size(), 9u);
        // After the marker, the length and the precision byte, the height lies big-endian at
        // offsets 5 and 6. For the round created with height 0 it can only come from counting 32 +
        // 5 lines.
        EXPECT_EQ((sof[5] << 8) | sof[6], 37);
        ToolResult d = Djpeg(f.sink.bytes);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.err, "");

        EncodeSettings settings;
        // The band repeats the split into 32 and 5 lines, and quality and transform are spelled
        // out to match the defaults the fixture's encoder runs with.
        settings.band = 32;
        settings.quality = 85;
        settings.fdct = 0;
        EXPECT_EQ(EncodeYuv(settings, yuv).bytes, f.sink.bytes);  // as if the height were known
    }
}

TEST(EncoderObject, AnOpenHeightStopsAtTheSofLimit) {
    Yuv yuv;
    yuv.width = 8;
    yuv.height = 4096;
    // One flat grey plane, 8 samples wide, keeps the tall stream small.
    yuv.plane[0].assign(size_t(8) * 4096, 100);
    yuv.pitch[0] = 8;
    Fixture f(yuv, JPG_ENC_GREY, 0);
    // Each call passes start 0 and so codes the same 4096 rows again: 15 * 4096 + 4095 = 65535
    // lines come from one short buffer.
    for (int i = 0; i < 15; ++i) ASSERT_EQ(f.Lines(0, 4096), JPG_OK) << i;
    ASSERT_EQ(f.Lines(0, 4095), JPG_OK);             // 65535 lines: the largest height
    EXPECT_EQ(f.Lines(0, 8), JPG_ERR_BAD_ARGUMENT);  // one more would not fit the SOF
    // The refused call leaves the encoder usable, and the stream still closes with the height
    // counted before it.
    ASSERT_EQ(f.Finish(), JPG_OK);
    std::vector<uint8_t> sof = HeaderSegments(f.sink.bytes, {0xC0});
    EXPECT_EQ((sof[5] << 8) | sof[6], 65535);
}

TEST(EncoderObject, CopiedDcTablesWithSymbolsAbove11KeepTheirCodes) {
    // A DC table listing 16 symbols, as a decoder may hand over: symbols 12
    // to 15 cannot occur and get no code; the others keep theirs.
    Fixture f(SmallYuv(16, 16), JPG_ENC_GREY);
    // The table is changed inside the context, past the property interface. Clearing it also
    // resets state, which the build then sets to 1.
    JpgHufTable& t = f.e->dcTables[0];
    std::memset(&t, 0, sizeof t);
    // counts is indexed by code length, so all 16 symbols get codes of 4 bits.
    t.counts[4] = 16;
    // The descending order puts 15 to 12 first, on codes 0 to 3. Symbol 11 is fifth and has code
    // 4; if the unused symbols were dropped before the codes are numbered, it would get 0 and no
    // longer match the table.
    for (int i = 0; i < 16; ++i) t.symbols[i] = uint8_t(15 - i);
    ASSERT_EQ(JpgEncCreateHuffTable(f.e), JPG_OK);
    EXPECT_EQ(t.state, 1);
    for (int s = 0; s < 16; ++s) {
        // A length of 0 marks a symbol without a code.
        EXPECT_EQ(f.e->writer->dc[0][s].length, s <= 11 ? 4 : 0) << s;
        if (s <= 11) EXPECT_EQ(f.e->writer->dc[0][s].code, 15 - s) << s;
    }
}

TEST(EncoderObject, LinesBeyondTheImageAreNotEncoded) {
    Yuv yuv = SmallYuv(32, 40);
    Fixture f(yuv, JPG_ENC_YUV420, 20);
    // 40 lines are offered for an image of 20, and the count comes back cut to 20.
    int32_t taken = 0;
    ASSERT_EQ(f.Lines(0, 40, &taken), JPG_OK);
    EXPECT_EQ(taken, 20);
    // A start at the end of the image is an error, not a call that takes no lines.
    EXPECT_EQ(f.Lines(20, 16), JPG_ERR_BAD_ARGUMENT);
    ASSERT_EQ(f.Finish(), JPG_OK);
    EXPECT_EQ(Djpeg(f.sink.bytes).err, "");
}

TEST(EncoderObject, RestartMarkersFollowEveryIntervalButTheLast) {
    Yuv yuv = SmallYuv(128, 16);  // eight 4:2:0 MCUs
    Fixture f(yuv);
    ASSERT_EQ(f.Set(JPG_ENC_PROP_RESTART, 2), JPG_OK);
    ASSERT_EQ(f.Lines(0, 16), JPG_OK);
    ASSERT_EQ(f.Finish(), JPG_OK);
    const std::vector<uint8_t>& b = f.sink.bytes;
    std::vector<int> markers;
    // In the scan a data byte 0xFF is followed by a stuffed 0, so any other follower makes a
    // marker. The search begins at the scan because header segments may hold 0xFF freely.
    for (size_t i = ScanStart(b); i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] != 0) markers.push_back(b[i + 1]);
    // Eight MCUs at interval 2 make four intervals with three markers between them, numbered from
    // 0xD0; 0xD9 is EOI.
    EXPECT_EQ(markers, (std::vector<int>{0xD0, 0xD1, 0xD2, 0xD9}));
    ToolResult d = Djpeg(b);
    EXPECT_EQ(d.err, "");
}

TEST(EncoderObject, ProgressCallbackSeesRowsAndCanAbort) {
    struct Log {
        std::vector<int> seen;
        int stopAt;
        // A static member fits a plain function pointer, and user carries the Log back in. A
        // nonzero result asks the encoder to stop.
        static int32_t Callback(int32_t percent, void* user) {
            Log* l = static_cast<Log*>(user);
            l->seen.push_back(percent);
            return percent >= l->stopAt;
        }
    };
    // 1000 is never reached, so that run completes; 50 stops the other one half way.
    for (int stopAt : {1000, 50}) {
        Fixture f(SmallYuv(32, 64));
        Log log{{}, stopAt};
        JpgProgress progress{&Log::Callback, &log};
        ASSERT_EQ(ojlJpgEncoderSetProp(f.e, JPG_ENC_PROP_PROGRESS, &progress, sizeof progress),
                  JPG_OK);
        int32_t st = f.Lines(0, 64);
        if (stopAt > 100) {
            EXPECT_EQ(st, JPG_OK);
            // 64 lines are four MCU rows, one report each, and a further 100 closes the image
            // before the call returns.
            EXPECT_EQ(log.seen, (std::vector<int>{25, 50, 75, 100, 100}));
        } else {
            EXPECT_EQ(st, JPG_ERR_ABORTED);
            // The report of 50 returns 1, so the third row is never reported.
            EXPECT_EQ(log.seen, (std::vector<int>{25, 50}));
        }
    }
}

TEST(EncoderObject, RotatedQuantisationTablesAreTransposed) {
    Fixture a(SmallYuv(16, 16)), b(SmallYuv(16, 16));
    ASSERT_EQ(b.Set(JPG_ENC_PROP_ROTATE_DQT, 90), JPG_OK);
    ASSERT_EQ(a.Lines(0, 16), JPG_OK);
    ASSERT_EQ(b.Lines(0, 16), JPG_OK);
    // The headers may still be buffered, so both encoders must be destroyed before their sinks are
    // read.
    a.Finish();
    b.Finish();
    std::vector<uint8_t> qa = HeaderSegments(a.sink.bytes, {0xDB}),
                         qb = HeaderSegments(b.sink.bytes, {0xDB});
    ASSERT_EQ(qa.size(), qb.size());
    uint8_t na[64], nb[64];
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 64; ++k) {
            // Each table has its own segment of 69 bytes: marker, length, one byte for precision
            // and id, then 64 values in zigzag order. The second table's values thus start at 69 +
            // 5 = 74. Transposition is only visible after they are put back into row order.
            na[jpeg::kNaturalOrder[k]] = qa[69 * t + 5 + k];
            nb[jpeg::kNaturalOrder[k]] = qb[69 * t + 5 + k];
        }
        // The value at row 0, column 1 of one table, index 1, must be at index 8 of the other.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) EXPECT_EQ(na[8 * r + c], nb[8 * c + r]);
    }
}

// A planar 2x1 encoder switched to 1x2 reads 1x2 planes and writes a 1x2
// frame; other inputs and a written header refuse the switch.
TEST(EncoderObject, PlanarSamplingSwitchesTheLayoutItReads) {
    // The chroma planes are 48 x 20, halved in height only, although the encoder is created for
    // input halved in width.
    Yuv yuv = SmallYuv(48, 40, 1, 2);
    Fixture f(yuv, JPG_ENC_YUV422);
    ASSERT_EQ(jpeg::SetPlanarSampling(f.e, JPG_ENC_SAMPLING_440), JPG_OK);
    // The refused switch must leave the 1x2 layout in place, which the decoded plane sizes below
    // confirm.
    EXPECT_EQ(jpeg::SetPlanarSampling(f.e, JPG_ENC_SAMPLING_GREY), JPG_ERR_BAD_ARGUMENT);
    ASSERT_EQ(f.Lines(0, yuv.height), JPG_OK);
    // The lines have put the header out, so the frame's sampling can no longer change.
    EXPECT_EQ(jpeg::SetPlanarSampling(f.e, JPG_ENC_SAMPLING_422), JPG_ERR_BAD_ARGUMENT);
    ASSERT_EQ(f.Finish(), JPG_OK);
    Planes decoded = TurboPlanes(f.sink.bytes);
    ASSERT_EQ(decoded.width[1], 48);
    ASSERT_EQ(decoded.height[1], 20);
    // Coding is lossy, so the planes are held to a quality floor; chroma read in the wrong layout
    // would fall far below it.
    EXPECT_GE(Compare(decoded, AsPlanes(yuv)).psnr, 35.0);

    Fixture grey(SmallYuv(16, 16, 0, 0), JPG_ENC_GREY, -1, JPG_ENC_SAMPLING_GREY);
    EXPECT_EQ(jpeg::SetPlanarSampling(grey.e, JPG_ENC_SAMPLING_420), JPG_ERR_BAD_ARGUMENT);
}

// The thumbnail is the image the decoder makes of the stream at that scale.
TEST(EncoderObject, ThumbnailEqualsTheDecodedImageAtItsScale) {
    for (int factor : {1, 2, 4, 8}) {
        Yuv yuv = SmallYuv(64, 48);
        Fixture f(yuv);
        ASSERT_EQ(f.Set(JPG_ENC_PROP_THUMB_SCALE, factor), JPG_OK);
        int32_t size[2] = {};
        // The size is asked for after the scale is set, since without a scale it is not filled in.
        ASSERT_EQ(ojlJpgEncoderGetProp(f.e, JPG_ENC_PROP_THUMB_SIZE, size, 8), JPG_OK);
        EXPECT_EQ(size[0], 64 / factor);
        EXPECT_EQ(size[1], 48 / factor);
        std::vector<uint8_t> thumb[3];
        uint8_t* planes[3];
        // The rows are packed without padding, so the buffers can later be compared whole with the
        // decoder's planes. At 1/8 the luma is 8 x 6 and each chroma plane 4 x 3.
        int32_t pitches[3] = {size[0], size[0] / 2, size[0] / 2};
        for (int i = 0; i < 3; ++i) {
            thumb[i].assign(size_t(pitches[i]) * (i ? size[1] / 2 : size[1]), 0);
            planes[i] = thumb[i].data();
        }
        JpgPlaneSet set{planes, pitches};
        // The encoder writes into these buffers while it takes the lines, so they are set before
        // the first call and must outlive the last.
        ASSERT_EQ(ojlJpgEncoderSetProp(f.e, JPG_ENC_PROP_THUMB_PLANES, &set, sizeof set), JPG_OK);
        // Two calls make the thumbnail continue at the right row across a boundary.
        ASSERT_EQ(f.Lines(0, 32), JPG_OK);
        ASSERT_EQ(f.Lines(32, 16), JPG_OK);
        ASSERT_EQ(f.Finish(), JPG_OK);
        DecodeResult d = DecodeOurs(f.sink.bytes, factor);
        ASSERT_EQ(d.status, JPG_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(d.planes.plane[i], thumb[i]) << "1/" << factor << " plane " << i;
    }
}

// With the header-at-create flag the tables go out at creation; every
// further stream carries the frame, the scan and EOI.
TEST(EncoderObject, HeaderAtCreateStreamsCompleteTheTables) {
    LUPEX_REQUIRE_TOOL("djpeg");
    Yuv yuv = SmallYuv(48, 32);
    ByteSink tables, image;
    JpgEncCreateParam p = SinkParam(tables, 48, 32, JPG_ENC_YUV420);
    p.headerAtCreate = 1;
    JpgEncContext* e = nullptr;
    ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    uint8_t* planes[3] = {yuv.plane[0].data(), yuv.plane[1].data(), yuv.plane[2].data()};
    // The second round shows that one encoder can produce another complete image from the same
    // tables.
    for (int round = 0; round < 2; ++round) {
        // The sink is emptied and its position rewound, or the second image would be mixed with
        // the first.
        image.bytes.clear();
        image.position = 0;
        int32_t start = 0, lines = 32;
        ASSERT_EQ(ojlJpgEncoderDefaultScanlines(e, planes, yuv.pitch, &start, &lines, &image),
                  JPG_OK);
        // SOI, APP0, DQT and DHT of the first stream, then the image stream.
        std::vector<uint8_t> file = {0xFF, 0xD8};
        // Only the listed segments are taken from the first stream, so SOI is put in front by
        // hand.
        std::vector<uint8_t> head = HeaderSegments(tables.bytes, {0xE0, 0xDB, 0xC4});
        file.insert(file.end(), head.begin(), head.end());
        file.insert(file.end(), image.bytes.begin(), image.bytes.end());
        ToolResult d = Djpeg(file);
        EXPECT_EQ(d.status, 0) << round;
        EXPECT_EQ(d.err, "") << round;
        EncodeSettings settings;
        settings.quality = 85;
        settings.fdct = 0;
        // The decoded images are compared and not the bytes, because the pieced-together file need
        // not order its segments like a normal stream.
        EXPECT_EQ(d.out, Djpeg(EncodeYuv(settings, yuv).bytes).out) << round;
    }
    EXPECT_EQ(ojlJpgEncoderDestroy(e), JPG_OK);
}

}  // namespace
}  // namespace lupex::test
