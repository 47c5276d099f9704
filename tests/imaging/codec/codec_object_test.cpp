// The codec object against the test components: candidate choice, region
// mode's DCT scale, bands and carry, properties, and the encoding paths.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>

#include "imaging/codec/codec_object.h"
#include "imaging/codec/codec_test_util.h"
#include "imaging/codec/test_components.h"

namespace lupex::test::imaging {
namespace {

using lupex::imaging::ChooseDctScale;

// The test components take their orders from two shared settings objects and report back through
// them. A test sets switches before it opens a codec, then reads counters and recorded planes,
// even after the codec is destroyed.
class CodecObject : public ::testing::Test {
  protected:
    // The settings outlive a single test, so counters and switches left by the previous one are
    // reset here.
    void SetUp() override {
        DecoderSettings() = TestDecoderSettings();
        EncoderSettings() = TestEncoderSettings();
    }
    // Each component that was created must be gone again, so a test has to pass every codec it
    // opened to MCodec_Destroy. An ASSERT that leaves a test early can therefore cause a second
    // failure here.
    void TearDown() override {
        EXPECT_EQ(DecoderSettings().live, 0);
        EXPECT_EQ(EncoderSettings().live, 0);
    }
    // Passing another id registers a second decoder for the same type, which gives the codec
    // object two candidates. A failing ASSERT leaves this helper, not the test that called it.
    void RegisterDecoder(uint32_t id = MD_COMPONENT_ID_JPEG_DECODER) {
        ASSERT_EQ(OMCM_RegisterEx(manager_.get(), id, MD_COMPONENT_ROLE_DECODER, MD_CODEC_TYPE_JPEG,
                                  3, CreateTestDecoder),
                  MOK);
    }
    void RegisterEncoder() {
        ASSERT_EQ(
            OMCM_RegisterEx(manager_.get(), MD_COMPONENT_ID_JPEG_ENCODER, MD_COMPONENT_ROLE_ENCODER,
                            MD_CODEC_TYPE_JPEG, 3, CreateTestEncoder),
            MOK);
    }
    // A region-mode decoder for an NV21 output of the given size.
    MCodec* OpenRegionDecoder(int outWidth, int outHeight) {
        // The stream is shared by all opens of a test and an earlier codec may have moved its
        // position, so each open starts from the beginning.
        MStreamSeek(stream_.get(), MSTREAM_SEEK_START, 0);
        return OpenNv21Decoder(manager_.get(), stream_.get(), outWidth, outHeight);
    }
    // Decodes one region, given in output pixels, into its place in a whole-size image. The status
    // may come from setting the region or from decoding it, so a refusal in either step reaches
    // the caller.
    MStatus DecodeRegion(MCodec* codec, const MIntRect& region, SemiPlanar* out) {
        MIntRect r = region;
        MStatus status = MCodec_SetProp(codec, MCODEC_PROP_REGION, &r, sizeof r);
        if (status != MOK) return status;
        // The planes point at the region's first row, not at the image's. For top 12 luma moves
        // down 12 rows and the interleaved chroma 6. The left edge is not added here.
        uint8_t* planes[3] = {out->bitmap.plane[0] + int64_t(r.top) * out->bitmap.pitch[0],
                              out->bitmap.plane[1] + int64_t(r.top / 2) * out->bitmap.pitch[1],
                              out->bitmap.plane[2] + int64_t(r.top / 2) * out->bitmap.pitch[2]};
        // Rows are counted from the top of the region, so the first is 0 whatever r.top is.
        int32_t first = 0, count = r.bottom - r.top;
        return MCodec_DecodeScanlines(codec, planes, out->bitmap.pitch, &first, &count);
    }

    Manager manager_;
    // Members are initialised in the order of declaration, and stream_ is built from bytes_, so
    // bytes_ has to stay above it.
    const std::vector<uint8_t> bytes_ = TestDecoderStream();
    MemoryStream stream_{bytes_};
};

TEST_F(CodecObject, UnknownHeaderIsRefusedWithoutTouchingTheOutput) {
    RegisterDecoder();
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryStream s(junk);
    // The address is a marker that is compared but not dereferenced. It shows that a failed
    // creation leaves the caller's pointer as it was, which a null start value could not tell from
    // being cleared.
    MCodec* codec = reinterpret_cast<MCodec*>(0x1);
    EXPECT_EQ(MCodec_DecodeCreate(manager_.get(), s.get(), 0, &codec), MERR_UNSUPPORTED);
    EXPECT_EQ(codec, reinterpret_cast<MCodec*>(0x1));
    EXPECT_EQ(DecoderSettings().opens, 0);
}

TEST_F(CodecObject, AFailedOpenTriesTheNextCandidateAFailedCreationStops) {
    RegisterDecoder(MD_COMPONENT_ID_JPEG_DECODER);
    RegisterDecoder(MD_COMPONENT_ID_JPEG_DECODER + 0x100);
    // One refusal uses up the first candidate. The second then opens, which makes two opens and
    // one close while the codec is still alive.
    DecoderSettings().refuseOpens = 1;
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_DecodeCreate(manager_.get(), stream_.get(), 0, &codec), MOK);
    EXPECT_EQ(DecoderSettings().opens, 2);
    EXPECT_EQ(DecoderSettings().closes, 1);
    MCodec_Destroy(codec);

    // Two candidates are still registered, yet the failed creation ends the search with its own
    // status. The open count stays at 2 because no component got as far as an open.
    DecoderSettings().failCreate = true;
    codec = nullptr;
    EXPECT_EQ(MCodec_DecodeCreate(manager_.get(), stream_.get(), 0, &codec), MERR_NO_MEMORY);
    EXPECT_EQ(codec, nullptr);
    EXPECT_EQ(DecoderSettings().opens, 2);
}

// The scale is chosen from r = max(region / source) per side, tested exactly.
TEST(DctScale, ChoiceFollowsTheExactRatio) {
    // Source size, requested region size and the expected shift, where shift s stands for a decode
    // at 1/2^s.
    struct Case {
        int w, h, rw, rh, shift;
    };
    // The smallest scale that still covers the region is expected, down to 1/8. 2001 of 4000 is
    // just above one half, so 1/2 would be a pixel short and the shift is 0. 376 of 3000 is just
    // above 1/8, so the shift is 2 although the width alone would allow 3. For 15 x 40 the ratio
    // is exactly 1/8, but the narrow side keeps the shift at 0.
    const Case cases[] = {
        {4000, 3000, 1000, 750, 2},  // 1/4 exactly
        {4000, 3000, 1200, 900, 1},  // 0.3
        {4000, 3000, 2000, 1500, 1}, {4000, 3000, 500, 375, 3},   {4000, 3000, 400, 300, 3},
        {4000, 3000, 600, 450, 2},   {4000, 3000, 2001, 1500, 0}, {4000, 3000, 4000, 3000, 0},
        {4000, 3000, 500, 376, 2},  // height ratio above 1/8 wins
        {15, 40, 1, 5, 0},          // 15 pixels or less is never scaled
        {64, 48, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDctScale(c.w, c.h, c.w, c.h, c.rw, c.rh).shift, c.shift)
            << c.w << "x" << c.h << " -> " << c.rw << "x" << c.rh;
}

// Scales the decoder delivers exactly: the post-processor only interleaves,
// so every sample is the component's sample at the decoding scale.
TEST_F(CodecObject, ExactScalesDecodeThroughTheDctScale) {
    RegisterDecoder();
    DecoderSettings().width = 128;
    DecoderSettings().height = 96;
    for (int factor : {1, 2, 4, 8}) {
        const int w = 128 / factor, h = 96 / factor;
        MCodec* codec = OpenRegionDecoder(w, h);
        ASSERT_NE(codec, nullptr);
        SemiPlanar out(w, h);
        ASSERT_EQ(DecodeRegion(codec, {0, 0, w, h}, &out), MOK);
        // The shift is the base-2 logarithm of the factor: 8 gives 3 trailing zero bits.
        EXPECT_EQ(codec->dctShift, __builtin_ctz(factor));
        // Mismatches are counted and checked once per factor, so a wrong scale gives one failure
        // rather than one for each sample.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong +=
                    out.luma()[y * out.bitmap.pitch[0] + x] != SyntheticY(x * factor, y * factor);
        // Chroma has half the output's size in each direction, and its coordinates grow by the
        // same factor as luma's. At 1/8 the output is 16 x 12 with 8 x 6 chroma samples, and
        // sample 7 is the component's sample 56.
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                wrong += out.Chroma(0, x, y) != SyntheticU(x * factor, y * factor);
                wrong += out.Chroma(1, x, y) != SyntheticV(x * factor, y * factor);
            }
        EXPECT_EQ(wrong, 0) << "1/" << factor;
        MCodec_Destroy(codec);
    }
}

// Regions going down the image reuse the rows carried from the previous one:
// every row is delivered once and the pixels equal one region of the whole.
TEST_F(CodecObject, CarriedRowsServeTheNextRegionOnly) {
    RegisterDecoder();
    DecoderSettings().width = 96;
    DecoderSettings().height = 80;
    // 72 of 96 and 60 of 80 are both 3/4, above one half, so the decoder runs unscaled and the
    // post-processor has to interpolate.
    const int w = 72, h = 60;  // bilinear from the decoder's 1/1 rows
    SemiPlanar whole(w, h), strips(w, h);
    MCodec* codec = OpenRegionDecoder(w, h);
    ASSERT_NE(codec, nullptr);
    ASSERT_EQ(DecodeRegion(codec, {0, 0, w, h}, &whole), MOK);
    MCodec_Destroy(codec);

    // The decode of the whole image has already counted its rows, so the counter restarts before
    // the strips.
    DecoderSettings().rowsDelivered = 0;
    codec = OpenRegionDecoder(w, h);
    ASSERT_NE(codec, nullptr);
    // Each strip of 12 output rows covers 16 source rows (12 * 80 / 60). Interpolation at a seam
    // needs source rows from both sides, and those above it come from the carry.
    for (int top = 0; top < h; top += 12)
        ASSERT_EQ(DecodeRegion(codec, {0, top, w, std::min(h, top + 12)}, &strips), MOK);
    EXPECT_EQ(DecoderSettings().rowsDelivered, 80);  // five MCU rows, each once
    EXPECT_EQ(whole.storage, strips.storage);

    // A region with another left edge cannot use the carry.
    ASSERT_EQ(DecodeRegion(codec, {0, 0, w, 12}, &strips), MOK);
    const int64_t before = DecoderSettings().rowsDelivered;
    // This strip follows directly below the last one, so with the same left edge it could have
    // used the carry. More than its own 16 source rows being delivered shows that rows above it
    // were decoded again.
    ASSERT_EQ(DecodeRegion(codec, {2, 12, w, 24}, &strips), MOK);
    EXPECT_GT(DecoderSettings().rowsDelivered - before, 16);
    MCodec_Destroy(codec);
}

// A chroma plane starting inside a chroma sample would be written before
// the caller's rows.
TEST_F(CodecObject, RegionCornersInsideAChromaSampleAreRefused) {
    RegisterDecoder();
    MCodec* codec = OpenRegionDecoder(64, 48);
    ASSERT_NE(codec, nullptr);
    SemiPlanar out(64, 48);
    // In turn: an odd top, an odd left edge, and a bottom of 50 that runs past the 48 output rows.
    // The last region has even corners inside the image and shows that the same codec still
    // decodes after the refusals.
    EXPECT_EQ(DecodeRegion(codec, {0, 3, 64, 9}, &out), MERR_INVALID_PARAM);
    EXPECT_EQ(DecodeRegion(codec, {1, 0, 64, 8}, &out), MERR_INVALID_PARAM);
    EXPECT_EQ(DecodeRegion(codec, {0, 40, 64, 50}, &out), MERR_INVALID_PARAM);
    EXPECT_EQ(DecodeRegion(codec, {0, 4, 64, 10}, &out), MOK);
    MCodec_Destroy(codec);
}

// State shared between the callback and the test, which resets gCalls and gStopAt before it
// decodes. A negative gStopAt lets the decode run to its end.
int32_t gCalls = 0, gLastPercent = -1, gStopAt = -1;
int32_t Progress(int32_t percent, void*) {
    ++gCalls;
    gLastPercent = percent;
    // A nonzero return aborts the decode. 7 is easy to recognise when it comes back as the
    // decode's status.
    return gStopAt >= 0 && percent >= gStopAt ? 7 : 0;
}

// The codec object reports progress per band in place of the component,
// whose callback comes back after the call, also when the callback aborts.
TEST_F(CodecObject, ProgressIsReportedPerBandAndTheCallbackRestored) {
    RegisterDecoder();
    MCodec* codec = OpenRegionDecoder(64, 48);
    ASSERT_NE(codec, nullptr);
    MCodecProgress own = {Progress, nullptr};
    ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_PROGRESS, &own, sizeof own), MOK);
    SemiPlanar out(64, 48);
    gCalls = 0;
    gStopAt = -1;
    ASSERT_EQ(DecodeRegion(codec, {0, 0, 64, 48}, &out), MOK);
    EXPECT_EQ(gCalls, 3);
    EXPECT_EQ(gLastPercent, 100);
    // Reading the property back must give the caller's callback, not the one the codec object puts
    // in the component during the call.
    MCodecProgress back = {};
    ASSERT_EQ(MCodec_GetProp(codec, MCODEC_PROP_PROGRESS, &back, sizeof back), MOK);
    EXPECT_EQ(back.callback, Progress);

    // The abort leaves the decode early, and the callback has to be restored on that way out too.
    gStopAt = 50;
    EXPECT_EQ(DecodeRegion(codec, {0, 0, 64, 48}, &out), 7);
    ASSERT_EQ(MCodec_GetProp(codec, MCODEC_PROP_PROGRESS, &back, sizeof back), MOK);
    EXPECT_EQ(back.callback, Progress);
    MCodec_Destroy(codec);
}

TEST_F(CodecObject, PropertiesAnsweredByTheObject) {
    RegisterDecoder();
    // The component claims 4000 entries while the caller's buffer has 1024 bytes. The buffer
    // starts as zeros, so 0x5A in its last byte shows that it was filled to the end.
    DecoderSettings().paletteCount = 4000;  // more than a palette holds
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_DecodeCreate(manager_.get(), stream_.get(), 0, &codec), MOK);
    uint8_t palette[1024] = {};
    EXPECT_EQ(MCodec_GetProp(codec, MCODEC_PROP_PALETTE, palette, sizeof palette), MOK);
    EXPECT_EQ(palette[1023], 0x5A);

    // A background colour without a converter is dropped.
    uint32_t background = 0x123456;
    EXPECT_EQ(MCodec_SetProp(codec, MCODEC_PROP_BACKGROUND, &background, 4), MOK);
    uint32_t variant = 0x4000;
    EXPECT_EQ(MCodec_SetProp(codec, MCODEC_PROP_YUV_VARIANT, &variant, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(MCodec_DecodeData(codec, 1.5, nullptr, palette, 16), MERR_BAD_STATE);

    // Region mode on with the JPEG decoder's region, off with its crop.
    MIntRect region = {0, 0, 8, 8};
    // The mode follows whichever property was set last, which is read directly from the object.
    ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_REGION, &region, sizeof region), MOK);
    EXPECT_EQ(codec->regionMode, 1);
    MIntRect crop = {0, 0, 16, 16};
    ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_CROP, &crop, sizeof crop), MOK);
    EXPECT_EQ(codec->regionMode, 0);

    // A frame the component does not describe changes nothing.
    DecoderSettings().answerFrameInfo = false;
    // 33 is a marker and the frame buffer is filled with 0x77. If the failed query were taken as
    // an answer, a width read from that buffer would replace the 33.
    codec->lineWidth = 33;
    uint8_t frame[32];
    std::memset(frame, 0x77, sizeof frame);
    EXPECT_NE(MCodec_GetProp(codec, MCODEC_PROP_GIF_FRAME_INFO, frame, sizeof frame), MOK);
    EXPECT_EQ(codec->lineWidth, 33);
    MCodec_Destroy(codec);
}

// NV21 rows reach the JPEG-like encoder as planar 4:2:0 in bands of 32 rows.
TEST_F(CodecObject, EncodingConvertsInBandsOf32Rows) {
    RegisterEncoder();
    const int w = 50, h = 100;
    SemiPlanar in(w, h);
    // A fixed seed keeps the samples the same in every run. Random samples make swapped chroma
    // planes or a misplaced band show up in the comparison.
    Rng rng(7);
    rng.Fill(in.storage.data(), in.storage.size());
    MCodecEncodeParams params = {stream_.get(), w, h, MD_COLOR_NV21, 1000, 1000};
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_EncodeCreate(manager_.get(), &params, MD_FILE_FORMAT_JPEG, 0, &codec), MOK);
    // The creation writes the format it settled on back into params: NV21 was asked for, and the
    // encoder was opened with planar 4:2:0.
    EXPECT_EQ(params.format, uint32_t(MD_OLD_COLOR_I420));
    EXPECT_EQ(EncoderSettings().openedFormat, uint32_t(MD_OLD_COLOR_I420));
    // The encoder's format and the format of the caller's rows are separate. This property names
    // the second one, and the difference between them calls for the conversion.
    uint32_t source = MD_COLOR_NV21;
    ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_ENCODER_FORMAT, &source, 4), MOK);
    int32_t rows = h;
    ASSERT_EQ(MCodec_EncodeScanlines(codec, in.bitmap.plane, in.bitmap.pitch, &rows), MOK);
    EXPECT_EQ(rows, h);
    MCodec_Destroy(codec);
    // 100 rows split into three bands of 32 and a rest of 4.
    EXPECT_EQ(EncoderSettings().bands, (std::vector<int>{32, 32, 32, 4}));

    // libyuv converts the whole image at once as the reference. With 50 x 100 luma each chroma
    // plane is 25 x 50, and the recorded bands must add up to the same planes without a seam.
    std::vector<uint8_t> y(w * h), u(25 * 50), v(25 * 50);
    libyuv::NV21ToI420(in.luma(), in.bitmap.pitch[0], in.chroma(), in.bitmap.pitch[1], y.data(), w,
                       u.data(), 25, v.data(), 25, w, h);
    EXPECT_EQ(EncoderSettings().y, y);
    EXPECT_EQ(EncoderSettings().u, u);
    EXPECT_EQ(EncoderSettings().v, v);
}

TEST_F(CodecObject, AnEncoderThatTakesNoRowsEndsTheCall) {
    RegisterEncoder();
    // The encoder reports that it took no rows. Offering the same rows again would make no
    // progress, so the call has to fail after a single band although 64 rows would need two.
    EncoderSettings().reportNoRows = true;
    SemiPlanar in(32, 64);
    MCodecEncodeParams params = {stream_.get(), 32, 64, MD_COLOR_NV21, 1000, 1000};
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_EncodeCreate(manager_.get(), &params, MD_FILE_FORMAT_JPEG, 0, &codec), MOK);
    uint32_t source = MD_COLOR_NV21;
    ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_ENCODER_FORMAT, &source, 4), MOK);
    int32_t rows = 64;
    EXPECT_EQ(MCodec_EncodeScanlines(codec, in.bitmap.plane, in.bitmap.pitch, &rows), MERR_FAILED);
    EXPECT_EQ(EncoderSettings().bands.size(), 1u);
    MCodec_Destroy(codec);
}

// One-bit rows from 24-bit rows, read at the caller's pitch.
TEST_F(CodecObject, OneBitRowsThresholdAtHalfScale) {
    RegisterEncoder();
    EncoderSettings().accepts = MD_OLD_COLOR_GRAY1;
    // A row of 10 pixels uses 30 bytes, and the other 10 are zero padding. Reading the second row
    // at offset 30 would make its first three pixels black, and the check for 0xFF would fail.
    const int w = 10, h = 2, pitch = 40;
    std::vector<uint8_t> rgb(pitch * h, 0);
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
            // The first row alternates between the values on either side of the threshold: 127
            // gives bit 0 and 128 gives bit 1.
            rgb[3 * x + k] = x % 2 ? 128 : 127;
            rgb[pitch + 3 * x + k] = 255;
        }
    MCodecEncodeParams params = {stream_.get(), w, h, MD_OLD_COLOR_GRAY1, 1000, 1000};
    MCodec* codec = nullptr;
    ASSERT_EQ(MCodec_EncodeCreate(manager_.get(), &params, MD_FILE_FORMAT_JPEG, 0, &codec), MOK);
    uint32_t source = MD_OLD_COLOR_BGR24;
    ASSERT_EQ(MCodec_SetProp(codec, MCODEC_PROP_ENCODER_FORMAT, &source, 4), MOK);
    uint8_t* planes[3] = {rgb.data(), nullptr, nullptr};
    int32_t pitches[3] = {pitch, 0, 0};
    int32_t rows = h;
    ASSERT_EQ(MCodec_EncodeScanlines(codec, planes, pitches, &rows), MOK);
    MCodec_Destroy(codec);
    // Rows of ((10 + 31) >> 5) * 4 = 4 bytes, most significant bit first.
    ASSERT_EQ(EncoderSettings().y.size(), 20u);
    // Ten pixels 0101010101 pack to 0x55 and 0x40, the last two in the top bits of the second
    // byte. The white row packs to 0xFF and 0xC0. The component records 10 bytes per row, so the
    // second row starts at index 10 and not at 4.
    EXPECT_EQ(EncoderSettings().y[0], 0x55);
    EXPECT_EQ(EncoderSettings().y[1], 0x40);
    EXPECT_EQ(EncoderSettings().y[10], 0xFF);
    EXPECT_EQ(EncoderSettings().y[11], 0xC0);
}

// No encoder is registered here, so the order of the checks shows. A known format gets as far as
// the lookup and finds no component, while the unknown format 16 and a width of 0 are refused with
// their own statuses.
TEST_F(CodecObject, EncoderLookupFailures) {
    MCodecEncodeParams params = {stream_.get(), 16, 16, MD_COLOR_NV21, 1000, 1000};
    MCodec* codec = nullptr;
    EXPECT_EQ(MCodec_EncodeCreate(manager_.get(), &params, MD_FILE_FORMAT_JPEG, 0, &codec),
              MERR_NO_COMPONENT);
    EXPECT_EQ(MCodec_EncodeCreate(manager_.get(), &params, 16, 0, &codec), MERR_UNSUPPORTED);
    params.width = 0;
    EXPECT_EQ(MCodec_EncodeCreate(manager_.get(), &params, MD_FILE_FORMAT_JPEG, 0, &codec),
              MERR_INVALID_PARAM);
    // None of the three failures has stored a codec, so there is nothing to destroy.
    EXPECT_EQ(codec, nullptr);
}

}  // namespace
}  // namespace lupex::test::imaging
