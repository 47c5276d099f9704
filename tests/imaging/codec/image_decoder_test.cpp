// The image decoder object over the JPEG decoder: the DCT scale it picks,
// its planes against TurboJPEG's (alone at the decoder's scales, with
// libyuv's bilinear scaling elsewhere), turns and mirrors against libyuv's
// of the unturned output, bands of any height; its properties; the wrapped
// decoder's GIF frames composed on a canvas against Pillow.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <algorithm>
#include <cstring>

#include "imaging/codec/codec_test_util.h"
#include "imaging/codec/image_decoder.h"
#include "imaging/codec/test_components.h"
#include "imaging/image_codec.h"

namespace lupex::test::imaging {
namespace {

// I420 planes of a w x h output of the decoder (one call, or bands of
// `band` rows).
Planar DecodeI420(MIDec* d, int w, int h, int band = 0) {
    // Bands are written straight into one set of planes for the whole output, each at its own row
    // offset.
    RectPlanes out(MD_COLOR_I420_FULL, {0, 0, w, h});
    // A band of 0 or less means one call for all rows.
    if (band <= 0) band = h;
    // Chroma starts at row y / 2, so an even band keeps the bands' chroma rows apart: with 16, the
    // second band starts at luma row 16 and chroma row 8. An odd band would make two bands write
    // the same chroma row.
    for (int y = 0; y < h; y += band) {
        int32_t first = y, count = std::min(band, h - y);
        uint8_t* planes[3] = {out.planes[0] + size_t(y) * out.pitches[0],
                              out.planes[1] + size_t(y / 2) * out.pitches[1],
                              out.planes[2] + size_t(y / 2) * out.pitches[2]};
        EXPECT_EQ(MIDec_Scanlines(d, planes, out.pitches, &first, &count), MOK);
    }
    Planar p;
    p.width = w;
    p.height = h;
    p.hSub = p.vSub = 2;
    // Odd sides round up: 97 x 73 has chroma planes of 49 x 37.
    p.chromaWidth = (w + 1) / 2;
    p.chromaHeight = (h + 1) / 2;
    // The result carries no pitch, so this relies on the rows lying packed in the storage. The
    // resize drops any bytes past the last row, because the tests compare whole vectors.
    p.y = out.storage[0];
    p.y.resize(size_t(w) * h);
    p.u = out.storage[1];
    p.u.resize(size_t(p.chromaWidth) * p.chromaHeight);
    p.v = out.storage[2];
    p.v.resize(p.u.size());
    return p;
}

// Holds the stream of one decoder at a time. A second Open replaces stream_, so the tests destroy
// the earlier decoder first.
class JpegDecoder : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        RegisterJpegComponents(manager_.get());
    }
    // A failed creation is recorded but does not stop the test; the caller then gets a null
    // decoder. The stream is kept in the fixture because the decoder reads from it after this
    // returns.
    MIDec* Open(const std::vector<uint8_t>& jpeg) {
        stream_ = std::make_unique<MemoryStream>(jpeg);
        MIDec* d = nullptr;
        EXPECT_EQ(MIDec_Create(manager_.get(), stream_->get(), 0, &d), MOK);
        return d;
    }
    // Sets the size as it is before any turn. A test that rotates afterwards must read the size
    // back, since a quarter turn swaps its sides.
    void SetOutput(MIDec* d, int w, int h, uint32_t id = MD_COLOR_I420_FULL) {
        MdSize s = {w, h};
        EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &s, sizeof s), MOK);
        EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
    }
    Manager manager_;
    std::unique_ptr<MemoryStream> stream_;
};

// The rule's scale: a 4000 x 3000 image to 500 x 375 takes 1/8, outputs
// under 16 pixels on a side are never scaled, and the scale follows the
// output in source orientation.
TEST_F(JpegDecoder, DctScaleRule) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("astronaut", 4000, 3000), "-quality 80");
    // w and h are set before the rotation, and scale is the expected divisor, 8 standing for 1/8.
    struct Case {
        int w, h, rotation, scale;
    };
    // The scale is the largest of 1, 2, 4 and 8 that leaves both sides no smaller than the output.
    // 4000 / 500 and 3000 / 375 are both 8, but 4000 / 501 is just under 8 and falls to 4; 4000 /
    // 2001 likewise falls from 2 to 1. For 15 x 400 the ratios would allow 4, yet the short side
    // keeps it at 1.
    for (const Case c : {Case{500, 375, 0, 8}, Case{501, 375, 0, 4}, Case{1000, 750, 0, 4},
                         Case{2000, 1500, 0, 2}, Case{2001, 1500, 0, 1}, Case{15, 400, 0, 1},
                         Case{500, 375, 90, 8}, Case{400, 15, 0, 1}}) {
        MIDec* d = Open(jpeg);
        ASSERT_NE(d, nullptr);
        SetOutput(d, c.w, c.h, MD_COLOR_NV21);
        int32_t rotation = c.rotation;
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
        // The turned case of 500 x 375 reports a width of 375, and the buffers below follow that
        // width.
        MdSize size = {};
        ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8), MOK);
        const int w = size.width;
        // Sixteen luma rows need eight rows of V/U pairs. The extra byte per row makes room for
        // the last pair of an odd width: 501 pixels take 251 pairs, 502 bytes.
        std::vector<uint8_t> y(size_t(w) * 16), vu(size_t(w + 1) * 8);
        // NV21 stores V first, so the V pointer, planes[2], is the start of the buffer and U is
        // one byte on.
        uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
        int32_t pitches[3] = {w, w + 1, w + 1};
        int32_t first = 0, count = 16;
        ASSERT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MOK);
        // The chosen scale is no property, so the test reads it from the decoder's own field.
        EXPECT_EQ(d->deliveryScale, c.scale) << c.w << "x" << c.h;
        if (c.scale == 8 && c.rotation == 0) {
            MdSize delivered = {};
            EXPECT_EQ(
                d->component->ops->GetProp(d->component, MCODEC_PROP_OUTPUT_SIZE, &delivered, 8),
                MOK);
            // The last band's crop: the component delivers at 500 x 375 scale.
            EXPECT_EQ(d->scaledSize.width, 500);
            EXPECT_EQ(d->scaledSize.height, 375);
        }
        MIDec_Destroy(d);
    }
}

// At the decoder's own scales the planes are TurboJPEG's within the
// decoder's bounds; elsewhere TurboJPEG at the same scale resized by
// libyuv's bilinear filter.
TEST_F(JpegDecoder, PlanesAgainstTurboJpeg) {
    // Sampling of 2x2 gives the file 4:2:0 chroma like the output, so the chroma planes can be
    // compared without a resampling step between them.
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("chelsea", 320, 240), "-quality 90 -sample 2x2");
    for (int factor : {1, 2, 4, 8}) {
        MIDec* d = Open(jpeg);
        // The sides divide evenly by all four factors, down to 40 x 30 at 1/8, so no further
        // scaling is called for.
        SetOutput(d, 320 / factor, 240 / factor);
        const Planar ours = DecodeI420(d, 320 / factor, 240 / factor);
        const Planar turbo = TurboPlanar(jpeg, factor);
        // The reference passes through WithComponentEdges at full size only.
        const PlaneComparison c =
            ComparePlanar(ours, factor == 1 ? WithComponentEdges(turbo) : turbo);
        // Full size is held to narrow bounds per sample as well as to a PSNR. At 1/8 a block's 64
        // samples become one, taken from its DC coefficient, which leaves little but rounding to
        // differ. The scales between are judged by PSNR alone, so single samples may differ more.
        if (factor == 1) {
            EXPECT_GE(c.minSigned, -2);
            EXPECT_LE(c.maxSigned, 1);
            EXPECT_GE(c.psnr, 48.0);
        } else if (factor == 8) {
            EXPECT_GE(c.minSigned, -1);
            EXPECT_LE(c.maxSigned, 0);
        } else {
            EXPECT_GE(c.psnr, 36.0) << "1/" << factor;
        }
        MIDec_Destroy(d);
    }
    // The factor is the scale at which the decoder is expected to deliver before the bilinear
    // step.
    struct Size {
        int w, h, factor;
    };
    // 320 / 200 = 1.6 stays at full size, 320 / 120 = 2.67 and 320 / 97 = 3.3 take 1/2, and 320 /
    // 33 = 9.7 takes 1/8.
    for (const Size s : {Size{200, 150, 1}, Size{120, 90, 2}, Size{97, 73, 2}, Size{33, 25, 8}}) {
        MIDec* d = Open(jpeg);
        SetOutput(d, s.w, s.h);
        const Planar ours = DecodeI420(d, s.w, s.h);
        // The reference has to start from the same scale, as a bilinear resize of another scale
        // gives different samples.
        const Planar ref = ScaledPlanar(TurboPlanar(jpeg, s.factor), s.w, s.h);
        EXPECT_GE(ComparePlanar(ours, ref).psnr, 34.0) << s.w << "x" << s.h;
        MIDec_Destroy(d);
    }
}

// Turns and mirrors at exact sizes equal libyuv's of the unturned output,
// for I420 and NV21 output.
TEST_F(JpegDecoder, TurnsAndMirrorsMatchLibyuv) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 256, 192), "-quality 88");
    // An exact decoder scale needs no interpolation afterwards, so turned output can be compared
    // byte for byte.
    const int W = 128, H = 96;  // the 1/2 scale
    MIDec* d = Open(jpeg);
    SetOutput(d, W, H);
    // The unturned output of our own decoder is the source for the references, so differences
    // between JPEG decoders play no part here.
    const Planar plain = DecodeI420(d, W, H);
    MIDec_Destroy(d);
    // mode is the libyuv rotation applied first; mirrorAfter adds a left-right mirror of its
    // result.
    struct Case {
        int rotation, mirror;
        libyuv::RotationMode mode;
        bool mirrorAfter;
    };
    // The last case builds an up-down mirror from a half turn and a left-right mirror: in 128 x 96
    // the pixel (0, 0) goes to (127, 95) and then to (0, 95).
    for (const Case c :
         {Case{90, 0, libyuv::kRotate90, false}, Case{180, 0, libyuv::kRotate180, false},
          Case{270, 0, libyuv::kRotate270, false}, Case{0, 1, libyuv::kRotate0, true},
          Case{90, 1, libyuv::kRotate90, true}, Case{0, 2, libyuv::kRotate180, true}}) {
        d = Open(jpeg);
        SetOutput(d, W, H);
        int32_t rotation = c.rotation, mirror = c.mirror;
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_MIRROR, &mirror, 4), MOK);
        MdSize size = {};
        ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8), MOK);
        const bool swap = c.rotation == 90 || c.rotation == 270;
        EXPECT_EQ(size.width, swap ? H : W);
        // Decoded in bands of 16 rows, so the turns are also checked across band borders. The band
        // is even, as DecodeI420 needs for separate chroma rows.
        const Planar turned = DecodeI420(d, size.width, size.height, 16);
        MIDec_Destroy(d);
        // libyuv: the rotation of the unturned output, then the left-right
        // mirror of the turned image (up-down at 0 is a mirror turned by 180).
        Planar ref = turned;
        // Width after the turn. The reference above is a copy of the decoder's planes for their
        // sizes; the rotation overwrites the contents.
        const int rw = swap ? H : W;
        // libyuv takes the width and height of the source here, so W and H stay unswapped while
        // the destination strides use the turned width.
        libyuv::I420Rotate(plain.y.data(), W, plain.u.data(), W / 2, plain.v.data(), W / 2,
                           ref.y.data(), rw, ref.u.data(), rw / 2, ref.v.data(), rw / 2, W, H,
                           c.mode);
        if (c.mirrorAfter) {
            // The mirror writes into ref, so it reads from a copy.
            const Planar turnedRef = ref;
            const int rh = swap ? W : H;
            libyuv::I420Mirror(turnedRef.y.data(), rw, turnedRef.u.data(), rw / 2,
                               turnedRef.v.data(), rw / 2, ref.y.data(), rw, ref.u.data(), rw / 2,
                               ref.v.data(), rw / 2, rw, rh);
        }
        EXPECT_EQ(turned.y, ref.y) << c.rotation << " " << c.mirror;
        EXPECT_EQ(turned.u, ref.u) << c.rotation << " " << c.mirror;
        EXPECT_EQ(turned.v, ref.v) << c.rotation << " " << c.mirror;
    }
}

// Any band height gives the bytes of one call: bilinear scaling to NV21,
// turned, from a region.
TEST_F(JpegDecoder, BandsOfAnyHeightEqualOneCall) {
    // 400 x 300 to 150 x 113 is a ratio of about 2.66, which is none of the decoder's own scales.
    // A bilinear row needs source rows on both sides, and these can fall in different bands.
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("astronaut", 400, 300), "-quality 85");
    for (int rotation : {0, 90, 180, 270}) {
        // Makes a new decoder for each band height, so no buffered rows carry over from one run to
        // the next.
        auto decode = [&](int band) {
            MIDec* d = Open(jpeg);
            SetOutput(d, 150, 113, MD_COLOR_NV21);
            int32_t r = rotation;
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &r, 4), MOK);
            MdSize size = {};
            MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8);
            // The edges come from the turned size: unturned, 150 x 113 gives the region {8, 4,
            // 144, 111}; after a quarter turn, 113 x 150 gives {8, 4, 107, 148}.
            MIntRect region = {8, 4, size.width - 6, size.height - 2};
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, &region, 16), MOK);
            const int w = region.right - region.left, h = region.bottom - region.top;
            SemiPlanar out(w, h);
            // Odd bands share chroma rows. With a band of 3 the first covers luma rows 0 to 2 and
            // chroma rows 0 and 1, and the second starts at luma row 3 and writes chroma row 1
            // again. The result matches one call only if both write the same values.
            for (int y = 0; y < h; y += band) {
                int32_t first = y, count = std::min(band, h - y);
                uint8_t* planes[3] = {out.bitmap.plane[0] + size_t(y) * out.bitmap.pitch[0],
                                      out.bitmap.plane[1] + size_t(y / 2) * out.bitmap.pitch[1],
                                      out.bitmap.plane[2] + size_t(y / 2) * out.bitmap.pitch[2]};
                EXPECT_EQ(MIDec_Scanlines(d, planes, out.bitmap.pitch, &first, &count), MOK);
                // The call reports in count the rows it delivered, and a short delivery would be a
                // failure here.
                EXPECT_EQ(count, std::min(band, h - y));
            }
            MIDec_Destroy(d);
            return out.storage;
        };
        // The huge band is cut to the region's height and so makes one call.
        const std::vector<uint8_t> whole = decode(1 << 20);
        for (int band : {1, 2, 3, 5, 6, 7, 16, 17, 34})
            EXPECT_EQ(decode(band), whole) << band << " " << rotation;
    }
    // A region of odd edges: each band's caller planes hold exactly its
    // pixels (its V/U pairs from its edges rounded outwards), and the bands
    // put together are the region of one call.
    for (int rotation : {0, 180, 270}) {
        // Unlike the loop above, each band gets its own planes of just its size, so a write
        // outside the band is not hidden by a larger buffer.
        auto decode = [&](int band) {
            MIDec* d = Open(jpeg);
            SetOutput(d, 150, 113, MD_COLOR_NV21);
            int32_t r = rotation;
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &r, 4), MOK);
            MdSize size = {};
            MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8);
            // All the left and top edges are odd. The cast is needed because the property call
            // takes a pointer to non-const data.
            const MIntRect region = {7, 3, size.width - 4, size.height - 1};
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, const_cast<MIntRect*>(&region), 16),
                      MOK);
            RectPlanes all(MD_COLOR_NV21, region);
            for (int y = 0; y < region.bottom - region.top; y += band) {
                // The rectangle is in output coordinates, whereas first, below, counts rows from
                // the region's top.
                const MIntRect part = {region.left, region.top + y, region.right,
                                       std::min(region.bottom, region.top + y + band)};
                RectPlanes slice(MD_COLOR_NV21, part);
                int32_t first = y, count = part.bottom - part.top;
                EXPECT_EQ(MIDec_Scanlines(d, slice.planes, slice.pitches, &first, &count), MOK);
                for (int k = 0; k < slice.count; ++k) {
                    const int v = k == 0 ? 1 : 2;
                    // Both tops are halved before the subtraction. With the region at 3 and the
                    // band at 6 the chroma lands at row 6 / 2 - 3 / 2 = 2; halving the difference
                    // would give row 1.
                    const size_t at = size_t(part.top / v - region.top / v);
                    // A chroma row shared by two bands is copied twice, and the later band's copy
                    // stays.
                    for (int row = 0; row < slice.rows[k]; ++row)
                        std::memcpy(all.storage[k].data() + (at + row) * size_t(all.pitches[k]),
                                    slice.storage[k].data() + size_t(row) * slice.pitches[k],
                                    size_t(slice.bytes[k]));
                }
            }
            MIDec_Destroy(d);
            return all.Packed();
        };
        const std::vector<uint8_t> whole = decode(1 << 20);
        for (int band : {1, 3, 8, 17}) {
            EXPECT_EQ(decode(band), whole) << band << " odd edges " << rotation;
        }
    }
}

// At the image's own size and format no post-processor runs: bands of an
// odd-edged region are copied out of the band buffers (chroma from the
// band's edges rounded outwards) and equal the slice of the whole image.
TEST_F(JpegDecoder, UnconvertedBandsAreSlicesOfTheWholeImage) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 400, 300), "-quality 85");
    MIDec* d = Open(jpeg);
    SetOutput(d, 400, 300);
    // Taken before the region is set, since it asks for the full 400 x 300.
    const Planar whole = DecodeI420(d, 400, 300);
    const MIntRect region = {3, 5, 397, 291};
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, const_cast<MIntRect*>(&region), 16), MOK);
    // All band heights run on this one decoder, so each pass has to go back to the region's first
    // row after the pass before it reached the end. The band of 1000 exceeds the 286 rows and
    // makes one call.
    for (int band : {1, 3, 7, 16, 17, 1000}) {
        for (int y = 0; y < region.bottom - region.top; y += band) {
            const MIntRect part = {region.left, region.top + y, region.right,
                                   std::min(region.bottom, region.top + y + band)};
            RectPlanes slice(MD_COLOR_I420_FULL, part);
            int32_t first = y, count = part.bottom - part.top;
            ASSERT_EQ(MIDec_Scanlines(d, slice.planes, slice.pitches, &first, &count), MOK);
            ASSERT_EQ(count, part.bottom - part.top);
            std::vector<uint8_t> expected;
            const std::vector<uint8_t>* planes[3] = {&whole.y, &whole.u, &whole.v};
            for (int k = 0; k < 3; ++k) {
                const int s = k == 0 ? 1 : 2, pitch = k == 0 ? 400 : 200;
                // Start rounds down and end rounds up: luma row 5 alone, the rows [5, 6), takes
                // chroma row 2, as 5 / 2 = 2 and (6 + 1) / 2 = 3. The columns 3 to 397 take chroma
                // columns 1 up to, but not including, 199.
                for (int r = part.top / s; r < (part.bottom + s - 1) / s; ++r)
                    expected.insert(expected.end(), planes[k]->begin() + r * pitch + part.left / s,
                                    planes[k]->begin() + r * pitch + (part.right + s - 1) / s);
            }
            EXPECT_EQ(slice.Packed(), expected) << "band " << band << " at " << y;
        }
    }
    MIDec_Destroy(d);
}

// Property edge cases: rotation moves the region by its change from the
// current rotation, mirroring with 180 gives orientation code 2 (the
// post-processor's bits 4), a region outside the output gives 5.
TEST_F(JpegDecoder, Properties) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 64, 48), "-quality 80");
    // The output of 400 x 300 set below is larger than the 64 x 48 source, so the region
    // arithmetic works on the output and not on the image.
    MIDec* d = Open(jpeg);
    MdSize out = {400, 300};
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &out, 8), MOK);
    MIntRect region = {0, 0, 100, 50};
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, &region, 16), MOK);
    int32_t rotation = 90;
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
    MIntRect got = {};
    MIDec_GetProp(d, MCODEC_PROP_REGION, &got, 16);
    // A quarter turn clockwise maps {0, 0, 100, 50} in a 400 x 300 output to left 300 - 50 = 250,
    // right 300 - 0 = 300, top 0 and bottom 100, the old left and right.
    EXPECT_EQ(got.left, 250);
    EXPECT_EQ(got.top, 0);
    EXPECT_EQ(got.right, 300);
    EXPECT_EQ(got.bottom, 100);
    MdSize size = {};
    MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8);
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 400);
    // Setting the same rotation again moves nothing; back to 0 undoes it.
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
    // Were the turn applied from zero on every call, the region would have moved a second time
    // here.
    MIDec_GetProp(d, MCODEC_PROP_REGION, &got, 16);
    EXPECT_EQ(got.left, 250);
    rotation = 0;
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
    MIDec_GetProp(d, MCODEC_PROP_REGION, &got, 16);
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.right, 100);
    EXPECT_EQ(got.bottom, 50);
    // Quarter turns are accepted above; an angle between them is refused.
    rotation = 45;
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MERR_INVALID_PARAM);

    // From rotation 0 this also moves the region, to {300, 250, 400, 300}.
    rotation = 180;
    int32_t mirror = 1;
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_MIRROR, &mirror, 4), MOK);
    // A left-right mirror and a half turn together equal an up-down mirror, so one code can stand
    // for the pair.
    EXPECT_EQ(d->orientation, 2);
    // The mirror can be set but not read back.
    EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_MIRROR, &mirror, 4), MERR_UNSUPPORTED);
    mirror = 3;
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_MIRROR, &mirror, 4), MERR_INVALID_PARAM);
    // The buffers hold 16 rows of the full 400 pixel width, more than the 100 pixels of the region
    // need.
    std::vector<uint8_t> y(400 * 16), vu(400 * 8);
    uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
    int32_t pitches[3] = {400, 400, 400};
    uint32_t nv21 = MD_COLOR_NV21;
    // Set before the rows are asked for, because the planes above are laid out for interleaved V/U
    // pairs.
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &nv21, 4), MOK);
    int32_t first = 0, count = 16;
    ASSERT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MOK);
    EXPECT_EQ(d->snapshot.param.orientation, 4u);

    // Out of the output, or zero-sized: refused; the source id is read only.
    MIntRect outside = {0, 0, 401, 10};
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, &outside, 16), MERR_INVALID_PARAM);
    MdSize none = {0, 10};
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &none, 8), MERR_INVALID_PARAM);
    uint32_t id = 0;
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_COMPONENT_FORMAT, &id, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_JPEG_QUALITY, &id, 4), MERR_UNSUPPORTED);
    uint32_t variant = 0x4000;
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_YUV_VARIANT, &variant, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, nullptr, 16), MERR_INVALID_PARAM);
    // A region left outside by a later, smaller output: 5.
    d->region = {0, 0, 500, 10};
    EXPECT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MERR_BAD_STATE);
    // The wrapper's getter gives the same status for this decoder, which is not a wrapped one, and
    // for null.
    EXPECT_EQ(MIDec_Wrapper_GetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MERR_BAD_STATE);
    EXPECT_EQ(MIDec_Wrapper_GetProp(nullptr, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MERR_BAD_STATE);
    MIDec_Destroy(d);
    // Null is accepted, so cleanup code can call it without a test.
    EXPECT_EQ(MIDec_Destroy(nullptr), MOK);
}

// Creation: no codec for a header nobody knows, and the failing paths leave
// nothing behind (the sanitizers watch).
TEST_F(JpegDecoder, CreationFailures) {
    const std::vector<uint8_t> junk(64, 0x11);
    MemoryStream stream(junk);
    MIDec* d = nullptr;
    // The exact status is left open; what counts is the failure and that d stays null.
    EXPECT_NE(MIDec_Create(manager_.get(), stream.get(), 0, &d), MOK);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(MIDec_Create(nullptr, stream.get(), 0, &d), MERR_INVALID_PARAM);
    EXPECT_EQ(MIDec_Create(manager_.get(), stream.get(), 0, nullptr), MERR_INVALID_PARAM);
    std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 64, 48), "-quality 80");
    // The JPEG decoder excluded: no candidate is left (3); named, the same
    // decoder as an unnamed creation.
    {
        MemoryStream whole(jpeg);
        // With the format named, the search has a codec type to look for, and the exclusion
        // removes the one decoder that serves it.
        uint32_t excluded[] = {MD_COMPONENT_ID_JPEG_DECODER};
        EXPECT_EQ(
            MIDec_CreateEx(manager_.get(), whole.get(), MD_FILE_FORMAT_JPEG, 0, excluded, 1, &d),
            MERR_UNSUPPORTED);
        EXPECT_EQ(d, nullptr);
        // The stream of the refused creation is used again, so a failure must leave it fit for
        // another attempt.
        ASSERT_EQ(MIDec_CreateWithFileName(manager_.get(), whole.get(), "photo.jpg", 0, &d), MOK);
        SetOutput(d, 32, 24);
        const Planar named = DecodeI420(d, 32, 24);
        MIDec_Destroy(d);
        MemoryStream again(jpeg);
        // A new stream over the same bytes, as the first one has been read by the named decoder.
        ASSERT_EQ(MIDec_CreateEx(manager_.get(), again.get(), 0, 0, nullptr, 0, &d), MOK);
        SetOutput(d, 32, 24);
        const Planar plain = DecodeI420(d, 32, 24);
        MIDec_Destroy(d);
        EXPECT_EQ(named.y, plain.y);
        EXPECT_EQ(named.u, plain.u);
        EXPECT_EQ(named.v, plain.v);
        // MIDec_Destroy gets the pointer by value and cannot clear it, so d would otherwise still
        // hold the old address.
        d = nullptr;
    }
    // A third of the file may or may not be enough to create a decoder, and both outcomes are
    // accepted.
    jpeg.resize(jpeg.size() / 3);
    MemoryStream cut(jpeg);
    if (MIDec_Create(manager_.get(), cut.get(), MD_FILE_FORMAT_JPEG, &d) == MOK) {
        SetOutput(d, 64, 48);
        RectPlanes out(MD_COLOR_I420_FULL, {0, 0, 64, 48});
        int32_t first = 0, count = 48;
        // The status is not checked: cut data may fail or decode in part. The run is there to
        // exercise the cleanup after it.
        MIDec_Scanlines(d, out.planes, out.pitches, &first, &count);
        MIDec_Destroy(d);
    }
}

// A wrapped decoder composes each delivered GIF frame row onto the caller's
// canvas at the frame's place, skipping the transparent index: Pillow's
// paste of the frame with its transparency as the mask. The frame rows come
// from the raster component standing in for the GIF decoder.
TEST(WrappedDecoder, ComposesFramesLikePillow) {
    Manager manager;
    // The settings are one shared object that the test decoder reads, and NamedDecoder uses it as
    // well. They are reset first so that values of an earlier test do not leak in.
    TestRasterSettings& s = RasterSettings();
    s = TestRasterSettings();
    s.width = 32;
    s.height = 24;
    // On the 32 x 24 screen the frame of 20 x 12 covers columns 4 to 23 and rows 3 to 14; the rest
    // of the canvas must keep its bytes.
    s.frame.left = 4;
    s.frame.top = 3;
    s.frame.width = 20;
    s.frame.height = 12;
    s.frame.delay = 7;
    s.frame.disposal = 2;
    s.frame.transparent = 1;
    s.frame.transparentIndex = 2;
    s.rows.resize(20 * 12);
    Rng rng(21);
    // Indices run from 0 to 7, matching the 8 palette entries, so the transparent index 2 turns up
    // at scattered places.
    for (uint8_t& v : s.rows) v = uint8_t(rng.Below(8));
    // Four bytes per entry, with blue first: the Python code below picks bytes 2, 1, 0 to get red,
    // green, blue.
    s.palette.resize(8 * 4);
    rng.Fill(s.palette.data(), s.palette.size());
    ASSERT_EQ(OMCM_RegisterEx(manager.get(), MD_COMPONENT_ID_GIF_DECODER, MD_COMPONENT_ROLE_DECODER,
                              MD_CODEC_TYPE_GIF, 3, CreateTestRasterDecoder),
              MOK);
    const std::vector<uint8_t> gif = GifStream(32, 24);
    for (uint32_t id :
         {uint32_t(MD_COLOR_RGB24), uint32_t(MD_COLOR_RGB565), uint32_t(MD_COLOR_ABGR32)}) {
        const int bpp = id == MD_COLOR_RGB24 ? 3 : id == MD_COLOR_RGB565 ? 2 : 4;
        std::vector<uint8_t> canvas(size_t(32) * 24 * bpp + 5);
        rng.Fill(canvas.data(), canvas.size());
        // The random background is saved before anything is drawn, as the decoder changes the
        // canvas in place.
        const std::vector<uint8_t> before(canvas.begin(), canvas.end() - 5);
        MemoryStream stream(gif);
        MIDec* d = nullptr;
        ASSERT_EQ(MIDec_Create(manager.get(), stream.get(), 0, &d), MOK);
        MIDecComposeCanvas c = {id, 32, 24, 32 * bpp, {0, 0}, canvas.data()};
        // A size that is one byte short of the structure is refused.
        EXPECT_EQ(MIDec_SetProp(d, MIDEC_PROP_COMPOSE_CANVAS, &c, int32_t(sizeof c) - 1),
                  MERR_INVALID_PARAM);
        // Rows are composed as they are delivered, so the canvas has to be set before the first
        // row is asked for.
        ASSERT_EQ(MIDec_SetProp(d, MIDEC_PROP_COMPOSE_CANVAS, &c, int32_t(sizeof c)), MOK);
        GifFrameInfo frame = {};
        ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame)), MOK);
        int32_t delay = 0, disposal = 0;
        EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_FRAME_DELAY, &delay, 4), MOK);
        EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_FRAME_DISPOSAL, &disposal, 4), MOK);
        EXPECT_EQ(delay, 7);
        EXPECT_EQ(disposal, 2);
        uint32_t format = 0;
        EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_PIXEL_FORMAT, &format, 4), MOK);
        // The rows themselves stay palette indices; the conversion to the canvas format happens
        // only on the canvas.
        EXPECT_EQ(format, MD_COLOR_INDEX8);
        ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame)), MOK);
        // One byte per pixel for the 20 columns of the frame.
        std::vector<uint8_t> row(20);
        for (int y = 0; y < frame.height; ++y) {
            uint8_t* planes[3] = {row.data(), nullptr, nullptr};
            int32_t pitches[3] = {20, 0, 0};
            // Each call passes 0 in first and gets the row's real number back, so the decoder
            // keeps its own place and hands the rows out in order.
            int32_t first = 0, count = 1;
            ASSERT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MOK);
            EXPECT_EQ(first, y);
        }
        MIDec_Destroy(d);
        // The Python inputs are byte vectors, so the pixel size travels as a vector of one byte.
        const std::vector<uint8_t> geometry = {uint8_t(bpp)};
        // Pixels outside the frame or with index 2 keep the old bytes; the others take Pillow's
        // colour, with alpha 255 in the 4-byte format. For RGB565 a colour of (200, 100, 50)
        // becomes 25 << 11 | 25 << 5 | 6 = 52006.
        const std::vector<uint8_t> expected = PythonBytes(
            "from PIL import Image\n"
            "bpp = int(inp[3][0])\n"
            "pal = inp[2].reshape(-1, 4)\n"
            "frame = Image.frombytes('P', (20, 12), inp[1].tobytes())\n"
            "frame.putpalette(pal[:, [2, 1, 0]].ravel().tolist())\n"
            "frame.info['transparency'] = 2\n"
            "rgba = frame.convert('RGBA')\n"
            "drawn = np.zeros((24, 32), bool)\n"
            "drawn[3:15, 4:24] = inp[1].reshape(12, 20) != 2\n"
            "canvas = Image.new('RGBA', (32, 24), (0, 0, 0, 0))\n"
            "canvas.paste(rgba, (4, 3), rgba)\n"
            "a = np.asarray(canvas).astype(np.int32)\n"
            "if bpp == 3:\n"
            "    old = inp[0].reshape(24, 32, 3)\n"
            "    new = a[:, :, [2, 1, 0]]\n"
            "elif bpp == 2:\n"
            "    old = inp[0].view('<u2').reshape(24, 32)\n"
            "    new = ((a[:, :, 0] >> 3) << 11) | ((a[:, :, 1] >> 2) << 5) | (a[:, :, 2] >> 3)\n"
            "else:\n"
            "    old = inp[0].reshape(24, 32, 4)\n"
            "    new = a.copy(); new[:, :, 3] = 255\n"
            "m = drawn if bpp == 2 else drawn[:, :, None]\n"
            "out = np.where(m, new, old).astype('<u2' if bpp == 2 else np.uint8)\n"
            "out = out.view(np.uint8).ravel()\n",
            {before, s.rows, s.palette, geometry});
        EXPECT_EQ(std::vector<uint8_t>(canvas.begin(), canvas.end() - 5), expected)
            << std::hex << id;
        // Checked in each pass, after the decoder is destroyed: no test component may remain.
        EXPECT_EQ(s.live, 0);
    }
}

// A direct decoder over the decoder opened by file name: property 1 holds
// the caller's value before OpenByName, excluded ids are passed over, and
// the component is told the output size itself and delivers its lines whole.
TEST(NamedDecoder, OpensByNameAndDeliversTheOutputSize) {
    Manager manager;
    // This also registers the ordinary JPEG decoder, which competes for the same codec type and is
    // why the exclusion below is needed.
    RegisterJpegComponents(manager.get());
    TestRasterSettings& s = RasterSettings();
    // Clears what the wrapped decoder test may have left in the shared settings.
    s = TestRasterSettings();
    s.id = MD_COMPONENT_ID_NAMED_DECODER;
    // The component reports its format with the old id; the decoder object is expected to
    // translate it, and the check of MCODEC_PROP_COMPONENT_FORMAT below sees MD_COLOR_RGB24.
    s.format = MD_OLD_COLOR_RGB24;
    s.width = 12;
    s.height = 10;
    s.frame.width = 12;
    s.frame.height = 10;
    s.rows.resize(12 * 10 * 3);
    Rng(9).Fill(s.rows.data(), s.rows.size());
    ASSERT_EQ(
        OMCM_RegisterEx(manager.get(), MD_COMPONENT_ID_NAMED_DECODER, MD_COMPONENT_ROLE_DECODER,
                        MD_CODEC_TYPE_JPEG, 3, CreateTestRasterDecoder),
        MOK);
    const std::vector<uint8_t> bytes = TestDecoderStream();
    MemoryStream stream(bytes);
    uint32_t excluded[] = {MD_COMPONENT_ID_JPEG_DECODER};
    MIDec* d = nullptr;
    // 77 is an arbitrary value, recognisable when the component records what it was given at
    // opening.
    ASSERT_EQ(MIDec_CreateExWithFileName(manager.get(), stream.get(), "photo.raw",
                                         MD_FILE_FORMAT_JPEG, 77, excluded, 1, &d),
              MOK);
    EXPECT_EQ(s.openValue, 77);
    EXPECT_EQ(s.openedName, "photo.raw");
    EXPECT_EQ(s.openedFormat, uint32_t(MD_FILE_FORMAT_JPEG));
    uint32_t id = 0;
    ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_COMPONENT_FORMAT, &id, 4), MOK);
    EXPECT_EQ(id, MD_COLOR_RGB24);
    MdSize out = {24, 20};  // delivered by the component, nearest samples
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &out, 8), MOK);
    std::vector<uint8_t> rgb(24 * 20 * 3);
    uint8_t* planes[3] = {rgb.data(), nullptr, nullptr};
    // 24 pixels of 3 bytes, with no padding.
    int32_t pitches[3] = {72, 0, 0};
    int32_t first = 0, count = 20;
    ASSERT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MOK);
    // The output is twice the source in both directions, so the pixel (5, 3) comes from source
    // column 2 of row 1, at byte (1 * 12 + 2) * 3 = 42.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(0, std::memcmp(&rgb[size_t(y) * 72 + 3 * x],
                                     &s.rows[(size_t(y / 2) * 12 + x / 2) * 3], 3))
                << x << "," << y;
    // It delivers whole images only: a band of the output is refused.
    first = 0;
    count = 4;
    EXPECT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MERR_INVALID_PARAM);
    MIDec_Destroy(d);
    // Destroying the decoder object must also release the component it opened by name.
    EXPECT_EQ(s.live, 0);
}

}  // namespace
}  // namespace lupex::test::imaging
