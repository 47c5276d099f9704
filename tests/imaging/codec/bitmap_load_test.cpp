// MdBitmapLoad on the burst road: JPEG files made by cjpeg loaded into NV21
// bitmaps, against TurboJPEG's planes.
#include <gtest/gtest.h>

#include <libyuv.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "imaging/codec/codec_object.h"
#include "imaging/codec/codec_test_util.h"

namespace lupex::test::imaging {
namespace {

struct LoadCase {
    const char* name;
    const char* photo;
    int width, height;
    bool grey;
    const char* args;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) {
    return os << c.name;
}

// The decoder's samples lie within [-2, +1] of TurboJPEG's (its flooring
// transform), PSNR at least 48 dB.
constexpr int kDecoderMin = -2, kDecoderMax = 1;
constexpr double kDecoderPsnr = 48.0;

const LoadCase kOwnSize[] = {
    {"q90_420", "astronaut", 160, 120, false, "-quality 90 -sample 2x2"},
    {"q85_422", "chelsea", 144, 96, false, "-quality 85 -sample 2x1"},
    {"q92_444", "coffee", 128, 80, false, "-quality 92 -sample 1x1"},
    {"grey", "astronaut", 96, 64, true, "-quality 90 -grayscale"},
    {"progressive", "chelsea", 160, 112, false, "-quality 88 -progressive"},
    {"restart", "coffee", 112, 64, false, "-quality 80 -restart 1"},
    {"odd_101x75", "astronaut", 101, 75, false, "-quality 90"},
    {"odd_17x13", "chelsea", 17, 13, false, "-quality 90"},
    {"odd_progressive_37x23", "coffee", 37, 23, false, "-quality 75 -progressive"},
};

class LoadOwnSize : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadOwnSize, EqualsTurboJpegPlanesAsVu) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const LoadCase& c = GetParam();
    const std::vector<uint8_t> jpeg = Cjpeg(Photo(c.photo, c.width, c.height, c.grey), c.args);
    Manager manager;
    RegisterJpegComponents(manager.get());
    MemoryStream stream(jpeg);
    SemiPlanar out(c.width, c.height);
    ASSERT_EQ(MdBitmapLoad(manager.get(), stream.get(), MD_FILE_FORMAT_JPEG, &out.bitmap), MOK);
    const PlaneComparison d =
        CompareWithSampledChroma(ToPlanar(out), WithComponentEdges(TurboPlanar(jpeg)));
    EXPECT_GE(d.minSigned, kDecoderMin);
    EXPECT_LE(d.maxSigned, kDecoderMax);
    EXPECT_GE(d.psnr, kDecoderPsnr);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadOwnSize, ::testing::ValuesIn(kOwnSize),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lupex::test::imaging

namespace lupex::test::imaging {
namespace {

// A 4:2:0 JPEG of a photograph and the manager that decodes it.
class LoadJpeg : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        RegisterJpegComponents(manager_.get());
    }
    std::vector<uint8_t> Photo420(int w, int h, const char* args = "-quality 90 -sample 2x2") {
        return Cjpeg(Photo("astronaut", w, h), args);
    }
    Manager manager_;
};

TEST_F(LoadJpeg, ExactFractionsTakeTheDecoderScale) {
    const std::vector<uint8_t> jpeg = Photo420(256, 192);
    for (int factor : {2, 4, 8}) {
        MemoryStream stream(jpeg);
        SemiPlanar out(256 / factor, 192 / factor);
        ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &out.bitmap),
                  MOK);
        const PlaneComparison d = ComparePlanar(ToPlanar(out), TurboPlanar(jpeg, factor));
        if (factor == 8) {
            // Both decoders take the block mean: ours floored, TurboJPEG's rounded.
            EXPECT_GE(d.minSigned, -1);
            EXPECT_LE(d.maxSigned, 0);
        } else {
            EXPECT_GE(d.psnr, 36.0) << "1/" << factor;
        }
    }
}

// Luma PSNR of `ours` against the reference moved by (dx, dy), over the
// samples both cover.
double LumaPsnrMoved(const Planar& ours, const Planar& ref, int dx, int dy) {
    double se = 0;
    size_t n = 0;
    for (int y = 1; y + 1 < ours.height; ++y)
        for (int x = 1; x + 1 < ours.width; ++x) {
            const double d = double(ours.y[size_t(y) * ours.width + x]) -
                             double(ref.y[size_t(y + dy) * ref.width + x + dx]);
            se += d * d;
            ++n;
        }
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / (se > 0 ? se : 1e-9));
}

// The shift region mode takes for an NV21 output of w x h, through the codec
// object itself; the pixels go to `out`.
int DecodedShift(OMCM_CMgr* manager, const std::vector<uint8_t>& jpeg, SemiPlanar* out) {
    MemoryStream stream(jpeg);
    const int w = out->bitmap.width, h = out->bitmap.height;
    MCodec* codec = OpenNv21Decoder(manager, stream.get(), w, h);
    if (!codec) return -1;
    int32_t first = 0, count = h;
    EXPECT_EQ(MCodec_DecodeScanlines(codec, out->bitmap.plane, out->bitmap.pitch, &first, &count),
              MOK);
    const int shift = codec->dctShift;
    MCodec_Destroy(codec);
    return shift;
}

// Other sizes: the decoder scales by the rule's fraction, the post-processor
// bilinearly by the rest; against TurboJPEG's decode at that fraction resized
// bilinearly by libyuv.
TEST_F(LoadJpeg, OtherSizesScaleBilinearlyAfterTheDctScale) {
    const std::vector<uint8_t> jpeg = Photo420(320, 240);
    struct Size {
        int w, h, shift;
    };
    for (const Size s : {Size{256, 192, 0}, Size{200, 150, 0}, Size{120, 90, 1}, Size{64, 48, 2},
                         Size{30, 22, 3}, Size{33, 25, 3}, Size{97, 73, 1}}) {
        SemiPlanar viaCodec(s.w, s.h), viaLoad(s.w, s.h);
        EXPECT_EQ(DecodedShift(manager_.get(), jpeg, &viaCodec), s.shift) << s.w << "x" << s.h;
        MemoryStream stream(jpeg);
        ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &viaLoad.bitmap),
                  MOK);
        EXPECT_EQ(viaCodec.storage, viaLoad.storage);
        const Planar ours = ToPlanar(viaLoad);
        const Planar ref = ScaledPlanar(TurboPlanar(jpeg, 1 << s.shift), s.w, s.h);
        EXPECT_GE(ComparePlanar(ours, ref).psnr, 34.0) << s.w << "x" << s.h;
        // Aligned: moving the reference by a pixel only makes it worse.
        const double at = LumaPsnrMoved(ours, ref, 0, 0);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            EXPECT_GT(at, LumaPsnrMoved(ours, ref, dx, dy)) << s.w << "x" << s.h;
    }
}

std::vector<uint8_t> JpegSeed(const std::string& name) {
    return ReadFile(DataDir() / "jpeg" / "seeds" / name);
}

// Caller planes sized from the file's information, with the size left to
// the load: nothing is written past them, whatever the decoder meets in the
// stream (the seed's DNL declares 16 rows for a 9-row frame).
TEST_F(LoadJpeg, CallerPlanesSizedFromTheFileInformationHoldTheLoad) {
    const std::vector<uint8_t> jpeg = JpegSeed("progressive_dnl_taller.jpg");
    MemoryStream stream(jpeg);
    MdImgFileInfo info = {};
    ASSERT_EQ(MdGetImgFileInfo(manager_.get(), stream.get(), &info), MOK);
    ASSERT_EQ(info.width, 17);
    ASSERT_EQ(info.height, 9);
    const int pitch = 18, lumaBytes = pitch * 9, chromaBytes = pitch * 5;
    constexpr int kGuard = 64;
    std::vector<uint8_t> luma(size_t(lumaBytes + kGuard), 0xA5),
        chroma(size_t(chromaBytes + kGuard), 0xA5);
    MdBitmap b = {};
    b.colorId = MD_COLOR_NV21;
    b.pitch[0] = b.pitch[1] = b.pitch[2] = pitch;
    b.plane[0] = luma.data();
    b.plane[2] = chroma.data();
    b.plane[1] = chroma.data() + 1;
    ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &b), MOK);
    EXPECT_EQ(b.width, 17);
    EXPECT_EQ(b.height, 9);
    for (int i = 0; i < kGuard; ++i) {
        EXPECT_EQ(luma[size_t(lumaBytes + i)], 0xA5) << i;
        EXPECT_EQ(chroma[size_t(chromaBytes + i)], 0xA5) << i;
    }
}

// A 1.7 KB file declaring 40000 x 26000: the load at the image's size and a
// strip decoder of that size are refused at once, before planes for it
// exist; at 1/8 the same file is decoded.
TEST_F(LoadJpeg, AHugeDeclaredFrameIsRefusedBeforeAnythingIsAllocated) {
    const std::vector<uint8_t> jpeg = JpegSeed("progressive_declared_40000x26000.jpg");
    const int64_t before = PeakRssBytes();
    const auto start = std::chrono::steady_clock::now();
    MemoryStream stream(jpeg);
    MdBitmap b = {};
    b.colorId = MD_COLOR_NV21;
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &b),
              MERR_INVALID_PARAM);
    EXPECT_EQ(b.plane[0], nullptr);
    MdDecoder* decoder = nullptr;
    EXPECT_EQ(MdDecoder_Create(manager_.get(), stream.get(), 0, nullptr, MD_COLOR_NV21, &decoder),
              MERR_INVALID_PARAM);
    EXPECT_EQ(decoder, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    EXPECT_LT(PeakRssBytes() - before, int64_t(64) << 20);
    const int32_t eighth[2] = {5000, 3250};
    ASSERT_EQ(MdDecoder_Create(manager_.get(), stream.get(), 0, eighth, MD_COLOR_NV21, &decoder),
              MOK);
    SemiPlanar strip(5000, 16);
    EXPECT_EQ(MdDecoder_Scanlines(decoder, &strip.bitmap), MOK);
    EXPECT_EQ(MdDecoder_Destroy(decoder), MOK);
}

// The burst road: caller planes of the preset size (here half the image),
// written at the caller's pitches; nothing allocated, nothing outside the
// rows touched.
TEST_F(LoadJpeg, CallerPlanesAtTheCallersPitches) {
    const std::vector<uint8_t> jpeg = Photo420(320, 240);
    const int w = 160, h = 120, pitch = 176;
    std::vector<uint8_t> buffer(size_t(pitch) * h * 3 / 2 + 64, 0xAB);
    MdBitmap b = {};
    b.colorId = MD_COLOR_NV21;
    b.width = w;
    b.height = h;
    b.pitch[0] = b.pitch[1] = b.pitch[2] = pitch;
    b.plane[0] = buffer.data();
    b.plane[2] = buffer.data() + pitch * h;
    b.plane[1] = b.plane[2] + 1;
    MemoryStream stream(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &b), MOK);
    EXPECT_EQ(b.plane[0], buffer.data());
    EXPECT_EQ(b.pitch[0], pitch);
    SemiPlanar packed(w, h);
    MemoryStream again(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), again.get(), MD_FILE_FORMAT_JPEG, &packed.bitmap), MOK);
    int wrong = 0, touched = 0;
    for (int y = 0; y < h * 3 / 2; ++y)
        for (int x = 0; x < pitch; ++x) {
            const uint8_t v = buffer[size_t(y) * pitch + x];
            if (x >= w)
                touched += v != 0xAB;
            else
                wrong += v != packed.storage[size_t(y) * packed.bitmap.pitch[0] + x];
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(touched, 0);
    for (size_t k = size_t(pitch) * h * 3 / 2; k < buffer.size(); ++k) EXPECT_EQ(buffer[k], 0xAB);
}

// A bitmap of size 0 takes the image's size and planes of its own; a load
// that fails after that frees them and clears the record.
TEST_F(LoadJpeg, PlanesTheLoadAllocatedAreFreedWhenItFails) {
    const std::vector<uint8_t> jpeg = Photo420(64, 48);
    MemoryStream stream(jpeg);
    MdBitmap b = {};
    b.colorId = MD_COLOR_NV21;
    ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &b), MOK);
    EXPECT_EQ(b.width, 64);
    EXPECT_EQ(b.height, 48);
    ASSERT_NE(b.plane[0], nullptr);
    MdBitmapFree(&b);

    // No post-processor writes indexed pixels: the failure comes after the
    // planes exist.
    b = {};
    b.colorId = MD_COLOR_INDEX8;
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &b),
              MERR_UNSUPPORTED);
    const MdBitmap cleared = {};
    EXPECT_EQ(std::memcmp(&b, &cleared, sizeof b), 0);

    // Caller planes stay the caller's.
    SemiPlanar own(64, 48);
    own.bitmap.colorId = MD_COLOR_INDEX8;
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &own.bitmap),
              MERR_UNSUPPORTED);
    EXPECT_EQ(own.bitmap.plane[0], own.storage.data());
    EXPECT_EQ(own.bitmap.width, 64);
}

TEST_F(LoadJpeg, EveryLoadAndQueryPutsTheStreamBack) {
    std::vector<uint8_t> jpeg = Photo420(48, 32);
    MemoryStream stream(jpeg);
    const int32_t at = 11;
    auto from = [&]() {
        MStreamSeek(stream.get(), MSTREAM_SEEK_START, at);
        return stream.get();
    };
    SemiPlanar out(48, 32);
    EXPECT_EQ(MdBitmapLoad(manager_.get(), from(), 0, &out.bitmap), MOK);
    EXPECT_EQ(MStreamTell(stream.get()), at);
    MdBitmap indexed = {};
    indexed.colorId = MD_COLOR_INDEX8;
    EXPECT_NE(MdBitmapLoad(manager_.get(), from(), MD_FILE_FORMAT_JPEG, &indexed), MOK);
    EXPECT_EQ(MStreamTell(stream.get()), at);
    uint32_t format = 0;
    EXPECT_EQ(MdGetImgFileFormat(manager_.get(), from(), &format), MOK);
    EXPECT_EQ(format, uint32_t(MD_FILE_FORMAT_JPEG));
    EXPECT_EQ(MStreamTell(stream.get()), at);
    MdImgFileInfo info = {};
    EXPECT_EQ(MdGetImgFileInfo(manager_.get(), from(), &info), MOK);
    EXPECT_EQ(info.format, MD_FILE_FORMAT_JPEG);
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.kind, MD_IMAGE_KIND_JPEG_BASELINE);
    EXPECT_EQ(MStreamTell(stream.get()), at);
    int32_t transparent = 7;
    EXPECT_EQ(MdUtilsImgIsTransparent(manager_.get(), from(), &transparent), MOK);
    EXPECT_EQ(transparent, 0);
    EXPECT_EQ(MStreamTell(stream.get()), at);
    MdDecoder* decoder = nullptr;
    ASSERT_EQ(MdDecoder_Create(manager_.get(), from(), 0, nullptr, MD_COLOR_NV21, &decoder), MOK);
    SemiPlanar strip(48, 16);
    EXPECT_EQ(MdDecoder_Scanlines(decoder, &strip.bitmap), MOK);
    EXPECT_EQ(MdDecoder_Destroy(decoder), MOK);
    EXPECT_EQ(MStreamTell(stream.get()), at);
    // A failing creation puts it back as well.
    EXPECT_NE(MdDecoder_Create(manager_.get(), from(), MD_FILE_FORMAT_GIF, nullptr, MD_COLOR_NV21,
                               &decoder),
              MOK);
    EXPECT_EQ(decoder, nullptr);
    EXPECT_EQ(MStreamTell(stream.get()), at);
}

TEST_F(LoadJpeg, ArgumentsAndFormats) {
    const std::vector<uint8_t> jpeg = Photo420(32, 32);
    MemoryStream stream(jpeg);
    SemiPlanar out(32, 32);
    EXPECT_EQ(MdBitmapLoad(nullptr, stream.get(), 2, &out.bitmap), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapLoad(manager_.get(), nullptr, 2, &out.bitmap), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 2, nullptr), MERR_INVALID_PARAM);
    MdBitmap none = {};
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 2, &none), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_SVG, &out.bitmap),
              MERR_INVALID_PARAM);
    // Planar YUV targets only for JPEG; semi-planar for every format.
    MdBitmap i420 = {};
    i420.colorId = MD_COLOR_I420;
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), MD_FILE_FORMAT_GIF, &i420),
              MERR_UNSUPPORTED);
    EXPECT_EQ(MdUtils_bSupportedFileFormat(MD_FILE_FORMAT_SVG), 0);
    EXPECT_EQ(MdUtils_bSupportedFileFormat(MD_FILE_FORMAT_ICO), 1);
    // Caller planes whose pitches cannot hold a row are refused.
    SemiPlanar bad(32, 32);
    bad.bitmap.pitch[0] = -32;
    EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 2, &bad.bitmap), MERR_INVALID_PARAM);
    bad.bitmap.pitch[0] = 32;
    for (int32_t chromaPitch : {8, 16}) {  // a V/U row of 32 pixels takes 32 bytes
        bad.bitmap.pitch[1] = bad.bitmap.pitch[2] = chromaPitch;
        EXPECT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 2, &bad.bitmap), MERR_INVALID_PARAM);
    }
    EXPECT_EQ(MdBitmapLoad2(manager_.get(), "/nonexistent/x.jpg", 2, &out.bitmap), MERR_OPEN);
    EXPECT_EQ(MdBitmapLoad2(manager_.get(), nullptr, 2, &out.bitmap), MERR_INVALID_PARAM);
    // An I420 target of a JPEG decodes as the NV21 one does.
    MemoryStream again(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), again.get(), 2, &i420), MOK);
    MemoryStream third(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), third.get(), 2, &out.bitmap), MOK);
    const Planar nv21 = ToPlanar(out);
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(std::memcmp(i420.plane[0] + y * i420.pitch[0], &nv21.y[y * 32], 32), 0);
    for (int y = 0; y < 16; ++y) {
        ASSERT_EQ(std::memcmp(i420.plane[1] + y * i420.pitch[1], &nv21.u[y * 16], 16), 0);
        ASSERT_EQ(std::memcmp(i420.plane[2] + y * i420.pitch[2], &nv21.v[y * 16], 16), 0);
    }
    MdBitmapFree(&i420);
}

// Truncated and corrupted files give only the load's statuses.
TEST_F(LoadJpeg, DamagedFilesGiveOnlyTheLoadStatuses) {
    const std::vector<uint8_t> jpeg = Photo420(48, 40);
    const std::vector<uint8_t> progressive = Photo420(40, 24, "-quality 80 -progressive");
    Rng rng(2024);
    const int trials = kSanitized ? 60 : 200;
    for (const std::vector<uint8_t>* source : {&jpeg, &progressive}) {
        for (int t = 0; t < trials; ++t) {
            std::vector<uint8_t> bytes = *source;
            if (t % 2 == 0) {
                bytes.resize(rng.Below(uint32_t(bytes.size())));
            } else {
                for (int k = 0, n = 1 + int(rng.Below(8)); k < n; ++k)
                    bytes[rng.Below(uint32_t(bytes.size()))] = uint8_t(rng.Next());
            }
            MemoryStream stream(bytes);
            MdBitmap b = {};
            b.colorId = MD_COLOR_NV21;
            b.width = t % 3 == 0 ? 0 : 37;
            b.height = t % 3 == 0 ? 0 : 29;
            const MStatus s = MdBitmapLoad(manager_.get(), stream.get(), 0, &b);
            EXPECT_TRUE(s == MOK || s == 2 || s == 3 || s == 4 || s == 0x1005 || s == 0x1006 ||
                        s == 0x1008)
                << "trial " << t << ": " << s;
            if (s == MOK)
                MdBitmapFree(&b);
            else
                EXPECT_EQ(b.plane[0], nullptr);
        }
    }
}

// Chroma factors of 4 make MCUs of 32 samples: rows and columns beyond what
// a 16-sample formula gives reach the band store.
TEST_F(LoadJpeg, FourFoldChromaFactors) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (const char* sample : {"-sample 4x1", "-sample 2x4", "-sample 1x4"}) {
        const std::vector<uint8_t> jpeg =
            Cjpeg(Photo("coffee", 147, 75), std::string("-quality 90 ") + sample);
        const std::vector<uint8_t> luma = DjpegSamples(jpeg, "-grayscale", 147 * 75);
        ASSERT_EQ(luma.size(), size_t(147 * 75)) << sample;
        for (const auto& [w, h] : {std::pair{147, 75}, {100, 50}}) {
            MemoryStream stream(jpeg);
            SemiPlanar out(w, h);
            ASSERT_EQ(MdBitmapLoad(manager_.get(), stream.get(), 2, &out.bitmap), MOK) << sample;
            if (w != 147) continue;
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    worst = std::max(worst, std::abs(int(out.luma()[y * out.bitmap.pitch[0] + x]) -
                                                     int(luma[y * w + x])));
            EXPECT_LE(worst, 2) << sample;
        }
    }
}
}  // namespace
}  // namespace lupex::test::imaging
