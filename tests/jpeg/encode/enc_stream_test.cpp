// What the encoder writes, judged by libjpeg-turbo: every file decodes with
// djpeg without a warning, our decoder agrees with libjpeg-turbo on it within
// the decoder's bound, the pixels keep the input's, and the header segments
// are those cjpeg writes for the same quality and sampling.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg/common/dct.h"
#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

// One encoder run. hsub and vsub have to match colorType, because MakeYuv builds the chroma planes
// from them and the encoder gets those planes unconverted. For grey both are 0, which leaves the
// chroma planes empty. A band of 0 passes the whole image in one call.
struct StreamCase {
    const char* name;
    int width, height;
    int colorType;  // planar YUV types 0..4
    int hsub, vsub;
    int quality, restart, band;
};

// gtest prints a parameter through this operator, so a failure shows the case name instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const StreamCase& c) {
    return os << c.name;
}

// Names become part of the gtest test names, so they must be unique and use letters, digits and
// underscores. Where a band splits the image it is a multiple of the MCU height, for example 8
// rows for 4:2:2 and 16 for 4:2:0. Sizes such as 97x65 end in partial MCUs on the right and at the
// bottom.
const StreamCase kCases[] = {
    {"main_road_420_q90", 256, 192, JPG_ENC_YUV420, 2, 2, 90, 0, 32},
    {"odd_420_restart3", 97, 65, JPG_ENC_YUV420, 2, 2, 75, 3, 16},
    {"edge_17x17_420", 17, 17, JPG_ENC_YUV420, 2, 2, 50, 0, 16},
    {"single_pixel_420", 1, 1, JPG_ENC_YUV420, 2, 2, 90, 0, 1},
    {"odd_422_restart1", 33, 19, JPG_ENC_YUV422, 2, 1, 85, 1, 8},
    {"odd_440_restart2", 40, 31, JPG_ENC_YUV440, 1, 2, 60, 2, 16},
    {"odd_444_restart7", 35, 27, JPG_ENC_YUV444, 1, 1, 95, 7, 8},
    {"grey_restart5", 61, 43, JPG_ENC_GREY, 0, 0, 30, 5, 24},
    {"quality100_420", 128, 96, JPG_ENC_YUV420, 2, 2, 100, 0, 48},
    {"quality1_420", 64, 48, JPG_ENC_YUV420, 2, 2, 1, 0, 16},
    {"whole_image_one_call", 80, 56, JPG_ENC_YUV420, 2, 2, 90, 4, 0},
};

// Fidelity floor for the input against its decoded planes.
double MinPsnr(int quality) {
    // The floor falls in steps: quality 75 must reach 30 dB, quality 90 must reach 36, and quality
    // 1 just 20.
    return quality >= 100 ? 45 : quality >= 85 ? 36 : quality >= 50 ? 30 : 20;
}

// djpeg reports corrupt data it can work around as a warning on stderr, so an empty error text is
// required besides the zero exit status.
void ExpectCleanDecode(const std::vector<uint8_t>& jpeg) {
    ToolResult d = Djpeg(jpeg);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.err, "");
}

class EncoderStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(EncoderStream, DecodesCleanlyAndFaithfully) {
    LUPEX_REQUIRE_TOOL("djpeg");
    const StreamCase& c = GetParam();
    // The crop starts at the top left corner and the subsampling is done here, so the encoder sees
    // planes whose exact content is known for the fidelity check below.
    Yuv yuv = MakeYuv(Crop(Photo("astronaut", 256, 192), 0, 0, c.width, c.height), c.hsub, c.vsub);
    EncodeSettings settings;
    settings.colorType = c.colorType;
    settings.quality = c.quality;
    settings.restart = c.restart;
    settings.band = c.band;
    Encoded e = EncodeYuv(settings, yuv);
    ASSERT_EQ(e.create, JPG_OK);
    ASSERT_EQ(e.scan, JPG_OK);
    ASSERT_EQ(e.destroy, JPG_OK);
    ExpectCleanDecode(e.bytes);

    // libjpeg-turbo's planes serve twice: against the input they show the encoder's loss, and
    // against our decoder's planes they show how far two decoders of the same file differ.
    Planes reference = TurboPlanes(e.bytes);
    Comparison fidelity = Compare(reference, AsPlanes(yuv));
    EXPECT_GE(fidelity.psnr, MinPsnr(c.quality));

    DecodeResult ours = DecodeOurs(e.bytes);
    ASSERT_EQ(ours.createStatus, JPG_OK);
    ASSERT_EQ(ours.status, JPG_OK);
    // Both sides decode the same coefficients, so these bounds don't depend on the quality. 48 dB
    // is a mean squared error of about 1. The signed limits are lopsided, -2 to 1, so the order of
    // the arguments to Compare matters.
    Comparison agreement = Compare(ours.planes, reference);
    EXPECT_GE(agreement.psnr, 48.0);
    EXPECT_GE(agreement.minSigned, -2);
    EXPECT_LE(agreement.maxSigned, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderStream, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sweeps the quantiser scale over its whole range on a small crop. 40x24 is two and a half MCUs
// wide and one and a half high at 2x2 sampling, so padding at both edges is covered too.
TEST(EncoderStreamQualities, EveryQualityDecodesCleanly) {
    LUPEX_REQUIRE_TOOL("djpeg");
    Yuv yuv = MakeYuv(Crop(Photo("astronaut", 256, 192), 64, 48, 40, 24), 2, 2);
    for (int q = 1; q <= 100; ++q) {
        EncodeSettings settings;
        settings.quality = q;
        // Odd qualities run with FDCT mode 1 and even ones with mode 0. Both modes are spread over
        // the range without doubling the number of encodes.
        settings.fdct = q % 2;
        Encoded e = EncodeYuv(settings, yuv);
        ASSERT_EQ(e.scan, JPG_OK) << q;
        ASSERT_EQ(e.destroy, JPG_OK) << q;
        ToolResult d = Djpeg(e.bytes);
        EXPECT_EQ(d.status, 0) << q;
        EXPECT_EQ(d.err, "") << q;
        DecodeResult ours = DecodeOurs(e.bytes);
        ASSERT_EQ(ours.status, JPG_OK) << q;
        EXPECT_GE(Compare(ours.planes, TurboPlanes(e.bytes)).psnr, 48.0) << q;
    }
}

// ---- header segments against cjpeg ---------------------------------------

struct HeaderCase {
    // Selects our planar input; the subsampling factors are derived from it in the test.
    int colorType;
    // Pasted into the cjpeg command line, so it must be a valid option giving the same sampling
    // factors as colorType.
    const char* cjpegSampling;
};

// Compares headers only. cjpeg converts from RGB itself while our encoder gets planes from
// MakeYuv, so the coded pixels may differ, but the selected segments depend on size, quality,
// sampling and restart interval alone.
TEST(EncoderHeader, SegmentsEqualCjpegFromQuality25) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const Image& photo = Photo("astronaut", 256, 192);
    Image rgb = Crop(photo, 0, 0, 48, 32);
    const HeaderCase kSamplings[] = {{JPG_ENC_YUV420, "-sample 2x2"},
                                     {JPG_ENC_YUV422, "-sample 2x1"},
                                     {JPG_ENC_YUV440, "-sample 1x2"},
                                     {JPG_ENC_YUV444, "-sample 1x1"},
                                     {JPG_ENC_GREY, "-grayscale"}};
    // Quantisation tables, baseline frame header, Huffman tables, restart interval and scan
    // header. HeaderSegments keeps file order, so the comparison also fails if the segments are
    // ordered or grouped differently.
    const std::vector<int> kCodes = {0xDB, 0xC0, 0xC4, 0xDD, 0xDA};
    for (const HeaderCase& s : kSamplings) {
        // 4:4:4 and 4:4:0 keep the full chroma width, 4:2:0 and 4:2:2 halve it, and 0 asks MakeYuv
        // for luma alone.
        int hsub = s.colorType == JPG_ENC_GREY                                      ? 0
                   : s.colorType == JPG_ENC_YUV444 || s.colorType == JPG_ENC_YUV440 ? 1
                                                                                    : 2;
        // Grey ends up with 1 here, which has no effect because MakeYuv returns before using vsub
        // when hsub is 0.
        int vsub = s.colorType == JPG_ENC_YUV420 || s.colorType == JPG_ENC_YUV440 ? 2 : 1;
        Yuv yuv = MakeYuv(rgb, hsub, vsub);
        // The lowest quality, 25, gives a scale of 5000 / 25 = 200. That is below the chroma cap
        // of 240 checked in the next test, so both encoders scale their tables alike.
        for (int q : {25, 50, 75, 85, 90, 95, 100}) {
            for (int restart : {0, 2}) {
                EncodeSettings settings;
                settings.colorType = s.colorType;
                settings.quality = q;
                settings.restart = restart;
                Encoded ours = EncodeYuv(settings, yuv);
                ASSERT_EQ(ours.destroy, JPG_OK);
                std::string args =
                    "-baseline -quality " + std::to_string(q) + " " + s.cjpegSampling;
                // The suffix B makes cjpeg count the interval in MCUs; without it the number would
                // mean MCU rows. For 0 the option is left out, and neither file may then carry a
                // restart interval segment.
                if (restart) args += " -restart " + std::to_string(restart) + "B";
                std::vector<uint8_t> ref = Cjpeg(rgb, args);
                EXPECT_EQ(HeaderSegments(ours.bytes, kCodes), HeaderSegments(ref, kCodes)) << args;
            }
        }
    }
}

TEST(EncoderHeader, LowQualitiesCapTheChromaScale) {
    // Below quality 21 the chroma table stops at scale 240 (5000 / 21 = 238).
    Yuv yuv = MakeYuv(Crop(Photo("astronaut", 256, 192), 0, 0, 16, 16), 2, 2);
    // These qualities give scales of 5000, 500 and 250, all above the cap, so the luma and chroma
    // tables must follow different scales.
    for (int q : {1, 10, 20}) {
        EncodeSettings settings;
        settings.quality = q;
        Encoded e = EncodeYuv(settings, yuv);
        std::vector<uint8_t> dqt = HeaderSegments(e.bytes, {0xDB});
        // A table segment takes 69 bytes: two for the marker, two for the length, one for
        // precision and table number, and 64 entries. The size check therefore expects two 8-bit
        // tables, each in a segment of its own, and protects the indexing below.
        ASSERT_EQ(dqt.size(), 2u * 69);
        int scale = 5000 / q;
        for (int k = 0; k < 64; ++k) {
            // The file stores the entries in zigzag order while the standard tables are indexed by
            // position in the block, so k is mapped to n first.
            int n = jpeg::kNaturalOrder[k];
            int luma = std::clamp((scale * jpg_std_luminance_quant_tbl[n] + 50) / 100, 1, 255);
            // At quality 20 a standard entry of 17 becomes (240 * 17 + 50) / 100 = 42 - 1 = 41,
            // where the uncapped scale of 250 would give 43. The clamp keeps entries within the 1
            // to 255 a baseline table can hold.
            int chroma = std::clamp(
                (std::min(scale, 240) * jpg_std_chrominance_quant_tbl[n] + 50) / 100, 1, 255);
            // Offset 5 skips the marker, length and table number of the luma segment; the chroma
            // entries start at 69 + 5 = 74.
            EXPECT_EQ(dqt[5 + k], luma) << q << " " << k;
            EXPECT_EQ(dqt[69 + 5 + k], chroma) << q << " " << k;
        }
    }
}

// Drives the encoder directly instead of through EncodePlanes, because the header bytes have to be
// set between creation and the first scanline call.
TEST(EncoderHeader, UserBytesReplaceApp0AndAreCopied) {
    Yuv yuv = MakeYuv(Crop(Photo("astronaut", 256, 192), 0, 0, 16, 16), 2, 2);
    ByteSink sink;
    JpgEncCreateParam p = SinkParam(sink, 16, 16, JPG_ENC_YUV420);
    JpgEncContext* e = nullptr;
    ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    {
        // An APP1 segment in a buffer that is gone before the header is written.
        std::vector<uint8_t> app1 = {0xFF, 0xE1, 0x00, 0x06, 'L', 'u', 'p', 'x'};
        // The array includes its own marker and length: 00 06 counts the two length bytes and the
        // four letters.
        ASSERT_EQ(
            ojlJpgEncoderSetProp(e, JPG_ENC_PROP_HEADER_BYTES, app1.data(), int32_t(app1.size())),
            JPG_OK);
        // Wiping the array before it is freed makes a retained pointer visible: the output would
        // then show zeros or garbage instead of the segment.
        std::fill(app1.begin(), app1.end(), 0);
    }
    uint8_t* planes[3] = {yuv.plane[0].data(), yuv.plane[1].data(), yuv.plane[2].data()};
    int32_t start = 0, lines = 16;
    ASSERT_EQ(ojlJpgEncoderScanlines(e, planes, yuv.pitch, &start, &lines), JPG_OK);
    // The sink is inspected only after the encoder is destroyed, when the stream is complete.
    ASSERT_EQ(ojlJpgEncoderDestroy(e), JPG_OK);
    // Start of image, the user's segment, then directly a quantisation table marker. An APP0
    // segment before or after the user's bytes would break the match.
    const std::vector<uint8_t> expected = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06,
                                           'L',  'u',  'p',  'x',  0xFF, 0xDB};
    // std::equal reads as many bytes from the sink as expected holds, so the length has to be
    // established first.
    ASSERT_GE(sink.bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sink.bytes.begin()));
    ExpectCleanDecode(sink.bytes);
}

// ---- input layouts: each gives the bytes of its planar twin ---------------

// Packs planar YUV into one of the packed or semi-planar layouts.
struct Packed {
    // chroma is filled for the semi-planar layouts only. planes point into these two vectors, so a
    // Packed has to be moved rather than copied for the pointers to follow their storage.
    std::vector<uint8_t> data, chroma;
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
};

// Rearranges samples without changing a value, so the encoder should see the same picture as from
// y. The subsampling of y must suit the type, since the chroma rows and columns are taken from it
// as they are.
Packed Pack(const Yuv& y, int type) {
    Packed p;
    int w = y.width, h = y.height;
    // Repeats the last column past the right edge. With a width of 37 the last pixel pair asks for
    // x = 37 and gets pixel 36 again.
    auto Y = [&](int r, int x) { return y.plane[0][size_t(r) * w + std::min(x, w - 1)]; };
    auto C = [&](int k, int r, int x) {
        return y.plane[k][size_t(r) * y.cw + std::min(x, y.cw - 1)];
    };
    // The range test and the table lookup below rely on the four types having consecutive values
    // in the order of the rows of kOrder.
    if (type >= JPG_ENC_YUYV && type <= JPG_ENC_VYUY) {
        // Four bytes per pixel pair; chroma row r / vsub of the planar twin.
        int vsub = y.ch < y.height ? 2 : 1;
        // An odd width still needs a full pair at the end: 37 pixels make 19 pairs, so a pitch of
        // 76 bytes.
        int pairs = (w + 1) / 2, pitch = 4 * pairs;
        p.data.resize(size_t(pitch) * h);
        // Each row lists the component behind each of the four bytes: 0 for luma, 1 for U, 2 for
        // V. Row 0 is thus Y U Y V.
        static const int kOrder[4][4] = {{0, 1, 0, 2}, {1, 0, 2, 0}, {0, 2, 0, 1}, {2, 0, 1, 0}};
        const int* order = kOrder[type - JPG_ENC_YUYV];
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < pairs; ++i) {
                int luma = 0;
                for (int b = 0; b < 4; ++b)
                    p.data[size_t(r) * pitch + 4 * i + b] =
                        order[b] == 0 ? Y(r, 2 * i + luma++) : C(order[b], r / vsub, i);
            }
        p.pitches[0] = pitch;
    } else if (type >= JPG_ENC_YU_YV_LINES && type <= JPG_ENC_VY_UY_LINES) {
        // Even lines carry one chroma component, odd lines the other.
        int pitch = 2 * w;
        // Leaves room for the additional line an odd height needs; with an even height that last
        // row stays unused.
        p.data.resize(size_t(pitch) * (h + 1));
        // Like the branch condition, this depends on the order of the type values: the two layouts
        // that begin with luma come first.
        bool lumaFirst = type <= JPG_ENC_YV_YU_LINES;
        bool uFirst = type == JPG_ENC_YU_YV_LINES || type == JPG_ENC_UY_VY_LINES;
        for (int r = 0; r < h + (h & 1); ++r)
            for (int x = 0; x < w; ++x) {
                // Gives U on even lines when U comes first and on odd lines otherwise; the
                // remaining lines get V.
                int k = (r % 2 == 0) == uFirst ? 1 : 2;
                uint8_t* q = &p.data[size_t(r) * pitch + 2 * x];
                q[lumaFirst ? 0 : 1] = Y(std::min(r, h - 1), x);
                q[lumaFirst ? 1 : 0] = C(k, r / 2, x);
            }
        p.pitches[0] = pitch;
    } else if (type == JPG_ENC_YUV444_PACKED) {
        p.data.resize(size_t(3) * w * h);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    p.data[(size_t(r) * w + x) * 3 + k] = k ? C(k, r, x) : Y(r, x);
        p.pitches[0] = 3 * w;
    } else {  // semi-planar: luma plane, then U V (21) or V U (22) pairs
        // Luma is copied unchanged, and U and V are interleaved at the subsampled size, so a
        // chroma line takes 2 * cw bytes.
        p.data = y.plane[0];
        p.chroma.resize(size_t(2) * y.cw * y.ch);
        for (int r = 0; r < y.ch; ++r)
            for (int x = 0; x < y.cw; ++x) {
                p.chroma[(size_t(r) * y.cw + x) * 2 + (type == JPG_ENC_NV12 ? 0 : 1)] = C(1, r, x);
                p.chroma[(size_t(r) * y.cw + x) * 2 + (type == JPG_ENC_NV12 ? 1 : 0)] = C(2, r, x);
            }
        p.pitches[0] = w;
        p.pitches[1] = p.pitches[2] = 2 * y.cw;
        uint8_t* uv = p.chroma.data();
        // planes[1] points at the first U and planes[2] at the first V in both layouts; only which
        // of them comes first in memory changes.
        p.planes[1] = type == JPG_ENC_NV12 ? uv : uv + 1;
        p.planes[2] = type == JPG_ENC_NV12 ? uv + 1 : uv;
    }
    // Taken once data has its final size, because a later resize could move the storage.
    p.planes[0] = p.data.data();
    return p;
}

struct LayoutCase {
    const char* name;
    // sampling is passed as the encoder's sampling mode. It matters for the YUYV family, which
    // appears below with 1 for a 4:2:2 stream and with 0 for a 4:2:0 one.
    int type, sampling;
    int twin;  // the planar type giving the same stream
    // Subsampling of the twin's planes, which Pack also reads its chroma from.
    int hsub, vsub;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) {
    return os << c.name;
}

const LayoutCase kLayouts[] = {
    {"yuyv", JPG_ENC_YUYV, 1, JPG_ENC_YUV422, 2, 1},
    {"uyvy", JPG_ENC_UYVY, 1, JPG_ENC_YUV422, 2, 1},
    {"yvyu", JPG_ENC_YVYU, 1, JPG_ENC_YUV422, 2, 1},
    {"vyuy", JPG_ENC_VYUY, 1, JPG_ENC_YUV422, 2, 1},
    {"yuyv_as_420", JPG_ENC_YUYV, 0, JPG_ENC_YUV420, 2, 2},
    {"vyuy_as_420", JPG_ENC_VYUY, 0, JPG_ENC_YUV420, 2, 2},
    {"yu_yv_lines", JPG_ENC_YU_YV_LINES, 0, JPG_ENC_YUV440, 1, 2},
    {"yv_yu_lines", JPG_ENC_YV_YU_LINES, 0, JPG_ENC_YUV440, 1, 2},
    {"uy_vy_lines", JPG_ENC_UY_VY_LINES, 0, JPG_ENC_YUV440, 1, 2},
    {"vy_uy_lines", JPG_ENC_VY_UY_LINES, 0, JPG_ENC_YUV440, 1, 2},
    {"yuv444_packed", JPG_ENC_YUV444_PACKED, 0, JPG_ENC_YUV444, 1, 1},
    {"nv12", JPG_ENC_NV12, 0, JPG_ENC_YUV420, 2, 2},
    {"nv21", JPG_ENC_NV21, 0, JPG_ENC_YUV420, 2, 2},
};

class EncoderLayout : public ::testing::TestWithParam<LayoutCase> {};

// Demands identical bytes, not similar pixels: a layout differs only in how samples are fetched,
// so everything after that must match the planar path.
TEST_P(EncoderLayout, SameStreamAsPlanarTwin) {
    const LayoutCase& c = GetParam();
    // 64x48 consists of whole MCUs for each sampling in the table, while 37x29 exercises the
    // padding of odd widths and heights.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{37, 29}}) {
        Yuv yuv = MakeYuv(Crop(Photo("astronaut", 256, 192), 30, 20, w, h), c.hsub, c.vsub);
        EncodeSettings twin;
        twin.colorType = c.twin;
        twin.restart = 2;
        Encoded expected = EncodeYuv(twin, yuv);
        ASSERT_EQ(expected.destroy, JPG_OK);
        Packed packed = Pack(yuv, c.type);
        // Starting from the twin's settings keeps quality and restart interval equal, so only the
        // input layout and sampling mode differ.
        EncodeSettings settings = twin;
        settings.colorType = c.type;
        settings.sampling = c.sampling;
        Encoded got = EncodePlanes(settings, w, h, packed.planes, packed.pitches);
        ASSERT_EQ(got.scan, JPG_OK);
        ASSERT_EQ(got.destroy, JPG_OK);
        EXPECT_EQ(got.bytes, expected.bytes) << w << "x" << h;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EncoderLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- RGB input -------------------------------------------------------------

TEST(EncoderRgb, PlanarAndPackedRgbGiveOneStreamCloseToTheSource) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (auto [w, h] : {std::pair{64, 48}, std::pair{45, 37}}) {
        Image rgb = Crop(Photo("coffee", 200, 150), 10, 10, w, h);
        std::vector<uint8_t> plane[3];
        // Splits the interleaved pixels into three tight planes, so both encodes start from the
        // same values.
        for (int k = 0; k < 3; ++k) {
            plane[k].resize(size_t(w) * h);
            for (int i = 0; i < w * h; ++i) plane[k][i] = rgb.pixels[size_t(i) * 3 + k];
        }
        for (int sampling = 0; sampling <= 4; ++sampling) {
            EncodeSettings settings;
            settings.colorType = JPG_ENC_RGB24;
            settings.sampling = sampling;
            settings.quality = 95;
            // Packed input uses the first plane only; the two others stay null with a pitch of 0.
            uint8_t* packed[3] = {rgb.pixels.data(), nullptr, nullptr};
            int32_t packedPitch[3] = {3 * w, 0, 0};
            Encoded a = EncodePlanes(settings, w, h, packed, packedPitch);
            ASSERT_EQ(a.scan, JPG_OK);
            ASSERT_EQ(a.destroy, JPG_OK);
            settings.colorType = JPG_ENC_RGB_PLANAR;
            uint8_t* planes[3] = {plane[0].data(), plane[1].data(), plane[2].data()};
            int32_t pitches[3] = {w, w, w};
            Encoded b = EncodePlanes(settings, w, h, planes, pitches);
            // The conversion must not depend on how the RGB samples are stored, so the two streams
            // are equal for each sampling mode.
            EXPECT_EQ(a.bytes, b.bytes) << "sampling " << sampling;

            ToolResult d = Djpeg(a.bytes, sampling == 4 ? "-dct int -pnm" : "-dct int -ppm");
            ASSERT_EQ(d.status, 0);
            EXPECT_EQ(d.err, "");
            // The decoded image against the source (grey: against its luma).
            size_t n = size_t(w) * h * (sampling == 4 ? 1 : 3);
            // The PNM header varies in length, so the pixels are found by counting n bytes back
            // from the end. The size check keeps that subtraction from going below the start.
            ASSERT_GE(d.out.size(), n);
            const uint8_t* pixels = d.out.data() + d.out.size() - n;
            std::vector<uint8_t> source(n);
            // Mode 4 leaves one component, so the source is reduced to the luma MakeYuv computes
            // with no chroma requested.
            if (sampling == 4)
                source = MakeYuv(rgb, 0, 0).plane[0];
            else
                source = rgb.pixels;
            // Mode 3 must reach 38 dB, a mean squared error of about 10; the other modes, grey
            // included, need 30 dB, an error of about 65.
            EXPECT_GE(Psnr(pixels, source.data(), n), sampling == 3 ? 38.0 : 30.0)
                << "sampling " << sampling;
        }
    }
}

TEST(EncoderRgb, Rgb565Input) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (auto [w, h] : {std::pair{64, 48}, std::pair{37, 29}}) {
        Image rgb = Crop(Photo("coffee", 200, 150), 10, 10, w, h);
        std::vector<uint8_t> words(size_t(2) * w * h);
        Image expected = rgb;
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = &rgb.pixels[size_t(i) * 3];
            // Red takes the top 5 bits, green the middle 6 and blue the low 5. The pixel (200,
            // 100, 50) gives 25, 25 and 6, so the word 0xCB26, stored low byte first as 26 CB.
            uint16_t v = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            words[2 * i] = uint8_t(v);
            words[2 * i + 1] = uint8_t(v >> 8);
            // The converter scales 5 and 6 bits by 256/(32 or 64) x ~0.98.
            expected.pixels[size_t(i) * 3] = uint8_t((p[0] >> 3) << 3);
            // The reference drops the bits that 565 cannot hold, so (200, 100, 50) is compared as
            // (200, 100, 48) and the loss from packing isn't charged to the encoder.
            expected.pixels[size_t(i) * 3 + 1] = uint8_t((p[1] >> 2) << 2);
            expected.pixels[size_t(i) * 3 + 2] = uint8_t((p[2] >> 3) << 3);
        }
        EncodeSettings settings;
        settings.colorType = JPG_ENC_RGB565;
        settings.sampling = 0;
        settings.quality = 95;
        uint8_t* planes[3] = {words.data(), nullptr, nullptr};
        // Pitches are in bytes, two per pixel here.
        int32_t pitches[3] = {2 * w, 0, 0};
        Encoded e = EncodePlanes(settings, w, h, planes, pitches);
        ASSERT_EQ(e.scan, JPG_OK);
        ASSERT_EQ(e.destroy, JPG_OK);
        ToolResult d = Djpeg(e.bytes, "-dct int -ppm");
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.err, "");
        size_t n = size_t(3) * w * h;
        EXPECT_GE(Psnr(d.out.data() + d.out.size() - n, expected.pixels.data(), n), 28.0);

        // The same input with another sampling mode must be turned down, and the refusal is
        // expected from the scanline call rather than from creation.
        settings.sampling = 1;
        Encoded refused = EncodePlanes(settings, w, h, planes, pitches);
        EXPECT_EQ(refused.scan, JPG_ERR_UNSUPPORTED);
    }
}

}  // namespace
}  // namespace lupex::test
