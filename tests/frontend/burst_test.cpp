// The make call end to end: the log records in order, the crop the engine is
// asked for, the output file decoded by djpeg and TurboJPEG, the clean-up on
// every path and the state a burst leaves to the next one.
#include <cmath>
#include <filesystem>
#include <limits>

#include "frontend_test_util.h"

namespace lupex::test {
namespace {

constexpr auto kMake = Java_com_kelto_camera_shotdeck_FeatureLupex_makeLupex;

// Width and height of a JPEG file as djpeg decodes it (0 x 0 when it fails).
std::pair<int, int> DjpegSize(const std::string& path) {
    CommandResult r = Run("djpeg -pnm " + path + " | head -c 20");
    int w = 0, h = 0;
    if (r.status != 0 || std::sscanf(r.output.c_str(), "P%*d %d %d", &w, &h) != 2) return {0, 0};
    return {w, h};
}

// Luma and interleaved chroma of a semi-planar frame, rows without padding.
struct Planes {
    int width = 0, height = 0;
    std::vector<uint8_t> y, uv;
};
Planes CopyFrame(const OSVLOFFSCREEN& f) {
    Planes p{f.width, f.height, {}, {}};
    for (int r = 0; r < f.height; ++r)
        p.y.insert(p.y.end(), f.plane[0] + r * f.pitch[0], f.plane[0] + r * f.pitch[0] + f.width);
    for (int r = 0; r < f.height / 2; ++r)
        p.uv.insert(p.uv.end(), f.plane[1] + r * f.pitch[1], f.plane[1] + r * f.pitch[1] + f.width);
    return p;
}

// The crop of a frame enlarged to its own size by nearest neighbours, as
// planar Y, U, V (vFirst: the frame's chroma pairs start with V).
Yuv Enlarged(const Planes& f, const MIntRect& c, bool vFirst) {
    Yuv out;
    out.width = f.width;
    out.height = f.height;
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int sx = c.left + x * cw / f.width, sy = c.top + y * ch / f.height;
            out.y.push_back(f.y[sy * f.width + sx]);
            if ((x | y) & 1) continue;
            const uint8_t* s = &f.uv[(sy / 2) * f.width + (sx / 2) * 2];
            out.u.push_back(s[vFirst ? 1 : 0]);
            out.v.push_back(s[vFirst ? 0 : 1]);
        }
    return out;
}

void ExpectClose(const Yuv& got, const Yuv& want, double minPsnr) {
    ASSERT_EQ(got.y.size(), want.y.size());
    ASSERT_EQ(got.u.size(), want.u.size());
    EXPECT_GT(Psnr(got.y.data(), want.y.data(), want.y.size()), minPsnr);
    EXPECT_GT(Psnr(got.u.data(), want.u.data(), want.u.size()), minPsnr);
    EXPECT_GT(Psnr(got.v.data(), want.v.data(), want.v.size()), minPsnr);
}

constexpr double kEnlargedPsnr = 20;  // the engine's result against a plain enlargement

constexpr int kWidth = 320, kHeight = 240;
constexpr MIntRect kCropAtZoom2{80, 60, 240, 180};

class Burst : public FrontendTest {
  protected:
    static void SetUpTestSuite() {
        LUPEX_REQUIRE_TOOL("cjpeg");
        LUPEX_REQUIRE_TOOL("djpeg");
        dir_ = new TempDir;
        // Large enough that the engine's crop at zoom 2 is a real crop.
        LUPEX_REQUIRE_TOOL("convert");
        const std::string ppm = *dir_ / "frame.ppm";
        lupex::test::Run("convert " + (DataDir() / "jpeg" / "astronaut_128x96.ppm").string() +
                         " -resize 320x240 " + ppm);
        jpeg_ = CjpegOf(ppm, *dir_, "frame.jpg");
        ASSERT_FALSE(jpeg_.empty());
    }
    static void TearDownTestSuite() { delete dir_; }

    // Adds n JPEG frames of kWidth x kHeight through the Java method.
    void AddJpegFrames(int n) {
        FakeString path{*dir_ / "frame.jpg"};
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(kAddFile(env_, nullptr, FakeJni::Str(&path), kWidth, kHeight), 0);
    }
    // Makes the result; the records of the call.
    Lines Make(const std::string& out, float zoom) {
        log_.Take();
        FakeString path{out};
        kMake(env_, nullptr, FakeJni::Str(&path), zoom);
        return log_.Take();
    }

    FakeJni jni_;
    JNIEnv* env_ = jni_.env();
    static inline TempDir* dir_ = nullptr;
    static inline std::vector<uint8_t> jpeg_;
};

TEST_F(Burst, MakeWritesTheZoomedFrameAndEmptiesTheTable) {
    AddJpegFrames(3);
    const Planes first = CopyFrame(gOffscreens[0]);
    const std::string out = *dir_ / "zoomed.jpg";
    const Lines lines = Make(out, 2.0f);

    OTV_VERSION version{};
    OTV_GetVersion(&version);
    ASSERT_EQ(lines.size(), 18u);
    const Lines head{"=== makeLupex ===", "output name: " + out,
                     Format("Lupex Version = %s ; BuildDate = %s ;\nCopyRight = %s",
                            version.version, version.date, version.notice),
                     "doLupex: count=3, output=" + out + ", fScale=2.000000"};
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), head);
    EXPECT_EQ(lines[4].rfind("DstImg: 320 240 320 ", 0), 0u) << lines[4];
    const Lines tail{"OTV_Init \n",
                     "OTV_GetDefaultParam 0 2 0 -10",
                     Format("Lupex OTV_Enhancement: (%d us)", timeuse),
                     "YUVToJpeg start, 320x240\n",
                     "ReadYUVFileToBitmap, YUV->Bitmap\n",
                     "ReadYUVFileToBitmap NV21",
                     "MStreamOpenFromFile, open JPEG\n",
                     "MdBitmapSave, Bitmap(YUV)->JPEG\n",
                     "Lupex YUVToJpeg end\n",
                     "MdBitmapFree bmpYUV",
                     "MMemFree gOffscreens[0]",
                     "MMemFree gOffscreens[1]",
                     "MMemFree gOffscreens[2]"};
    EXPECT_EQ(Lines(lines.begin() + 5, lines.end()), tail);
    EXPECT_GE(timeuse, 0);
    EXPECT_EQ(gJpegCount, 0);
    EXPECT_EQ(gOffscreens[0].plane[0], nullptr);
    EXPECT_EQ(ghOMCM, nullptr);

    EXPECT_EQ(DjpegSize(out), std::make_pair(kWidth, kHeight));
    const MIntRect crop = kCropAtZoom2;
    ExpectClose(TurboYuv(ReadFile(out), kWidth, kHeight), Enlarged(first, crop, true),
                kEnlargedPsnr);
}

// Zooms that give no crop, and a zoom below 1 that the engine refuses: no
// file, the frames freed, the component manager kept; the next burst runs.
TEST_F(Burst, RefusedZoomsWriteNothingAndTheNextBurstStartsClean) {
    const float zooms[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 0.5f};
    const std::string out = *dir_ / "refused.jpg";
    for (float zoom : zooms) {
        SCOPED_TRACE(zoom);
        AddJpegFrames(2);
        const Lines lines = Make(out, zoom);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[lines.size() - 3], "error : OTV_Enhancement fail 2");
        EXPECT_EQ(lines[lines.size() - 2], "MMemFree gOffscreens[0]");
        EXPECT_EQ(lines.back(), "MMemFree gOffscreens[1]");
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(gJpegCount, 0);
        EXPECT_NE(ghOMCM, nullptr);
    }
    AddJpegFrames(2);
    Make(out, 1.5f);
    EXPECT_EQ(DjpegSize(out), std::make_pair(kWidth, kHeight));
    EXPECT_EQ(ghOMCM, nullptr);
}

TEST_F(Burst, WithoutFramesOrPathNothingRuns) {
    const std::string out = *dir_ / "none.jpg";
    EXPECT_EQ(Make(out, 2.0f), (Lines{"=== makeLupex ===", "output name: " + out}));
    EXPECT_FALSE(std::filesystem::exists(out));
    AddJpegFrames(1);
    log_.Take();
    FakeString noChars{out, true};
    kMake(env_, nullptr, nullptr, 2.0f);
    kMake(env_, nullptr, FakeJni::Str(&noChars), 2.0f);
    EXPECT_EQ(log_.Take(), (Lines{"=== makeLupex ===", "=== makeLupex ==="}));
    EXPECT_EQ(gJpegCount, 1);  // kept for a later call
    // Frames of different sizes: refused by the engine.
    FakeString path{*dir_ / "frame.jpg"};
    ASSERT_EQ(kAddFile(env_, nullptr, FakeJni::Str(&path), 64, 48), 0);
    const Lines lines = Make(out, 2.0f);
    EXPECT_EQ(lines[lines.size() - 3], "error : OTV_Enhancement fail 2");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(gJpegCount, 0);
}

// Raw NV12 frames make the output NV12; a later burst of JPEG (NV21) frames
// keeps that format, and the colours stay right on both roads.
TEST_F(Burst, Nv12OutputAfterNv12FramesAndForTheNextJpegBurst) {
    const Yuv planar = TurboYuv(jpeg_, kWidth, kHeight);
    ASSERT_EQ(planar.width, kWidth);
    FakeArray nv12{std::vector<uint8_t>(kWidth * kHeight * 3 / 2)};
    std::memcpy(nv12.bytes.data(), planar.y.data(), planar.y.size());
    for (size_t i = 0; i < planar.u.size(); ++i) {
        nv12.bytes[planar.y.size() + 2 * i] = planar.u[i];
        nv12.bytes[planar.y.size() + 2 * i + 1] = planar.v[i];
    }
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(kAddRaw(env_, nullptr, FakeJni::Arr(&nv12), kWidth, kHeight, 16, 0), 0);
    EXPECT_EQ(mImageFormat, LUPEX_RAW_NV12);
    const Planes raw = CopyFrame(gOffscreens[0]);
    const std::string out = *dir_ / "nv12.jpg";
    const MIntRect crop = kCropAtZoom2;
    const Lines lines = Make(out, 2.0f);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ReadYUVFileToBitmap NV12"), lines.end());
    ExpectClose(TurboYuv(ReadFile(out), kWidth, kHeight), Enlarged(raw, crop, false),
                kEnlargedPsnr);

    AddJpegFrames(2);
    const Planes decoded = CopyFrame(gOffscreens[0]);
    const Lines again = Make(out, 2.0f);
    EXPECT_NE(std::find(again.begin(), again.end(), "ReadYUVFileToBitmap NV12"), again.end());
    ExpectClose(TurboYuv(ReadFile(out), kWidth, kHeight), Enlarged(decoded, crop, true),
                kEnlargedPsnr);
    EXPECT_EQ(mImageFormat, LUPEX_RAW_NV12);
}

}  // namespace
}  // namespace lupex::test
