// Line converters against independent implementations: OpenCV's cvtColor for
// the 16-, 24- and 32-bit layouts, Pillow's palette expansion for indexed
// rows of 1, 2, 4 and 8 bits.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/test_util.h"
#include "imaging/line_conv.h"

namespace {

using lupex::test::DataDir;
using lupex::test::Rng;

const std::string kImage = (DataDir() / "imaging" / "cc" / "chelsea_67x45.png").string();

// Rows of a real picture followed by random rows, as B, G, R.
cv::Mat SourceImage() {
    const cv::Mat photo = cv::imread(kImage, cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty()) << kImage;
    // vconcat needs equal column counts and types, hence the photo's width and CV_8UC3. The noise
    // adds 16 rows of values a photograph may lack, and its fixed seed repeats them on each call.
    cv::Mat noise(16, photo.cols, CV_8UC3);
    Rng rng(3);
    rng.Fill(noise.data, noise.total() * noise.elemSize());
    cv::Mat all;
    cv::vconcat(photo, noise, all);
    return all;
}

// Converts every row of `src` (packed rows) with the pair's converter.
cv::Mat ConvertRows(uint32_t s, uint32_t d, const cv::Mat& src, int dstType) {
    MdConvertState* st = nullptr;
    EXPECT_EQ(MdInitConvert(s << 16 | d, &st), MOK) << s << "->" << d;
    // The 0xCD start value makes a byte that the converter leaves unwritten differ from OpenCV's
    // result, except where 0xCD happens to be right.
    cv::Mat out(src.rows, src.cols, dstType, cv::Scalar::all(0xCD));
    for (int y = 0; y < src.rows; ++y) MdConvertLine(src.ptr(y), out.ptr(y), src.cols, st);
    MdUninitConvert(st);
    return out;
}

// One conversion done twice: ConvertRows runs pair (s, d) and cvtColor runs `code`, both on the
// picture that `prepare` has put into the source layout. The two types are asserted before bytes
// are compared, so a code with the wrong channel count fails there.
struct CvCase {
    uint32_t s, d;
    int prepare;  // OpenCV code making the source layout from B, G, R (-1: as is)
    int code;     // OpenCV code of the same conversion
    int srcType, dstType;
};

// Layout names: 1 R,G,B; 2 B,G,R; 5 5-6-5 red on top (OpenCV's BGR565);
// 6 blue on top; 32 5-5-5 red on top (BGR555); 36 R,G,B,A; 37 B,G,R,A.
const CvCase kCvCases[] = {
    {2, 5, -1, cv::COLOR_BGR2BGR565, CV_8UC3, CV_8UC2},
    {1, 5, cv::COLOR_BGR2RGB, cv::COLOR_RGB2BGR565, CV_8UC3, CV_8UC2},
    {2, 6, -1, cv::COLOR_RGB2BGR565, CV_8UC3, CV_8UC2},
    {5, 2, cv::COLOR_BGR2BGR565, cv::COLOR_BGR5652BGR, CV_8UC2, CV_8UC3},
    {5, 1, cv::COLOR_BGR2BGR565, cv::COLOR_BGR5652RGB, CV_8UC2, CV_8UC3},
    {6, 1, cv::COLOR_RGB2BGR565, cv::COLOR_BGR5652BGR, CV_8UC2, CV_8UC3},
    {32, 2, cv::COLOR_BGR2BGR555, cv::COLOR_BGR5552BGR, CV_8UC2, CV_8UC3},
    {32, 1, cv::COLOR_BGR2BGR555, cv::COLOR_BGR5552RGB, CV_8UC2, CV_8UC3},
    {1, 2, cv::COLOR_BGR2RGB, cv::COLOR_RGB2BGR, CV_8UC3, CV_8UC3},
    {2, 1, -1, cv::COLOR_BGR2RGB, CV_8UC3, CV_8UC3},
    {1, 36, cv::COLOR_BGR2RGB, cv::COLOR_RGB2RGBA, CV_8UC3, CV_8UC4},
    {1, 37, cv::COLOR_BGR2RGB, cv::COLOR_RGB2BGRA, CV_8UC3, CV_8UC4},
    {2, 36, -1, cv::COLOR_BGR2RGBA, CV_8UC3, CV_8UC4},
    {2, 37, -1, cv::COLOR_BGR2BGRA, CV_8UC3, CV_8UC4},
    {36, 37, cv::COLOR_BGR2RGBA, cv::COLOR_RGBA2BGRA, CV_8UC4, CV_8UC4},
    {37, 36, cv::COLOR_BGR2BGRA, cv::COLOR_BGRA2RGBA, CV_8UC4, CV_8UC4},
    {36, 1, cv::COLOR_BGR2RGBA, cv::COLOR_RGBA2RGB, CV_8UC4, CV_8UC3},
    {36, 2, cv::COLOR_BGR2RGBA, cv::COLOR_RGBA2BGR, CV_8UC4, CV_8UC3},
    {37, 1, cv::COLOR_BGR2BGRA, cv::COLOR_BGRA2RGB, CV_8UC4, CV_8UC3},
    {37, 2, cv::COLOR_BGR2BGRA, cv::COLOR_BGRA2BGR, CV_8UC4, CV_8UC3},
    {37, 5, cv::COLOR_BGR2BGRA, cv::COLOR_BGRA2BGR565, CV_8UC4, CV_8UC2},
    {36, 5, cv::COLOR_BGR2RGBA, cv::COLOR_RGBA2BGR565, CV_8UC4, CV_8UC2},
};

class AgainstOpenCv : public ::testing::TestWithParam<CvCase> {};

TEST_P(AgainstOpenCv, ByteIdentical) {
    const CvCase& c = GetParam();
    const cv::Mat bgr = SourceImage();
    cv::Mat src;
    if (c.prepare < 0)
        src = bgr.clone();
    else
        cv::cvtColor(bgr, src, c.prepare);
    // cvtColor fills a new alpha channel with 255, so a converter that wrote 255 instead of
    // copying would pass unnoticed. Random alpha exposes it, for example in 36 to 37. No
    // transparency is switched on, so colours must ignore it.
    if (src.channels() == 4) {
        // Arbitrary alpha, which the 32-bit conversions copy or drop.
        std::vector<cv::Mat> ch;
        cv::split(src, ch);
        Rng rng(11);
        rng.Fill(ch[3].data, ch[3].total());
        cv::merge(ch, src);
    }
    // ConvertRows reads rows by the pair's pixel size, so the layout must be right before it runs.
    ASSERT_EQ(src.type(), c.srcType);
    cv::Mat want;
    cv::cvtColor(src, want, c.code);
    ASSERT_EQ(want.type(), c.dstType);
    const cv::Mat got = ConvertRows(c.s, c.d, src, c.dstType);
    for (int y = 0; y < src.rows; ++y)
        ASSERT_EQ(0, std::memcmp(got.ptr(y), want.ptr(y), size_t(src.cols) * want.elemSize()))
            << c.s << "->" << c.d << " row " << y;
}
INSTANTIATE_TEST_SUITE_P(Layouts, AgainstOpenCv, ::testing::ValuesIn(kCvCases),
                         [](const auto& info) {
                             // Gives names such as 2_to_5; gtest accepts only letters, digits and
                             // underscores here.
                             return std::to_string(info.param.s) + "_to_" +
                                    std::to_string(info.param.d);
                         });

// The grey of 24-bit rows uses 8-bit weights that truncate; Rec.601 luma
// rounds, so the two stay within 2.
TEST(AgainstOpenCvGrey, WithinTwoOfRec601) {
    // Pure red shows the gap: 76 * 255 >> 8 = 75 by the truncating weights, while 0.299 * 255 =
    // 76.2 rounds to 76. Both targets, 29 and 18, are held to the same reference, and NORM_INF
    // takes the largest difference of a single pixel.
    const cv::Mat bgr = SourceImage();
    cv::Mat rgb, want;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::cvtColor(bgr, want, cv::COLOR_BGR2GRAY);
    for (const auto& [s, d, src] : {std::tuple{2u, 29u, bgr}, std::tuple{1u, 18u, rgb}}) {
        const cv::Mat got = ConvertRows(s, d, src, CV_8UC1);
        EXPECT_LE(cv::norm(got, want, cv::NORM_INF), 2.0) << s << "->" << d;
    }
}

// ---- Palettes against Pillow ---------------------------------------------------

struct PillowPalette {
    int bits, width, height;
    std::vector<uint8_t> palette;  // B, G, R, A entries, 1 << bits of them
    std::vector<uint8_t> indices;  // rows packed by Pillow, most significant bits first
    // What Pillow makes of the same indices, in R, G, B and R, G, B, A order; the test compares
    // converted rows with these.
    std::vector<uint8_t> rgb, rgba;
};

// Quantises the picture with Pillow, gives the palette an alpha ramp and
// takes Pillow's own packing and expansion.
PillowPalette MakeWithPillow(int bits) {
    lupex::test::TempDir dir;
    // Pillow's raw modes P;1, P;2 and P;4 pack several indices into a byte, while P writes one
    // byte for each.
    const std::string raw = bits == 8 ? "P" : "P;" + std::to_string(bits);
    // The alpha ramp (i * 37 + 5) % 256 starts 5, 42, 79; as 37 is odd, no two of up to 256
    // entries share an alpha, so a mixed-up entry shows. Zeros pad the colour list because
    // quantize may return fewer than n colours. The palette file swaps red and blue to give the
    // converter's B, G, R, A order, while rgb and rgba keep Pillow's own.
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "n = 1 << " +
        std::to_string(bits) +
        "\n"
        "q = im.quantize(n)\n"
        "rgb = (q.getpalette() + [0] * 768)[:3 * n]\n"
        "rgba = []\n"
        "for i in range(n): rgba += rgb[3 * i:3 * i + 3] + [(i * 37 + 5) % 256]\n"
        "q.putpalette(bytes(rgba), 'RGBA')\n"
        "out = sys.argv[2]\n"
        "open(out + '/pal', 'wb').write(bytes(sum(([rgba[4*i+2], rgba[4*i+1], rgba[4*i], "
        "rgba[4*i+3]] "
        "for i in range(n)), [])))\n"
        "open(out + '/idx', 'wb').write(q.tobytes('raw', '" +
        raw +
        "'))\n"
        "open(out + '/rgb', 'wb').write(q.convert('RGB').tobytes())\n"
        "open(out + '/rgba', 'wb').write(q.convert('RGBA').tobytes())\n"
        "print(im.size[0], im.size[1])\n";
    lupex::test::WriteFile(dir / "q.py", script.data(), script.size());
    const auto r = lupex::test::Run(std::string(lupex::test::Python()) + " " + (dir / "q.py") +
                                    " " + kImage + " " + dir.path().string());
    EXPECT_EQ(r.status, 0) << r.output;
    // Width and height start at 0 and stay so if the script prints no size; the test's check on
    // the width then stops it before the buffers are read.
    PillowPalette p{bits, 0, 0, {}, {}, {}, {}};
    sscanf(r.output.c_str(), "%d %d", &p.width, &p.height);
    p.palette = lupex::test::ReadFile(dir / "pal");
    p.indices = lupex::test::ReadFile(dir / "idx");
    p.rgb = lupex::test::ReadFile(dir / "rgb");
    p.rgba = lupex::test::ReadFile(dir / "rgba");
    return p;
}

class AgainstPillow : public ::testing::TestWithParam<int> {};

TEST_P(AgainstPillow, PaletteExpansion) {
    LUPEX_REQUIRE_TOOL(lupex::test::Python());
    const int bits = GetParam();
    const PillowPalette p = MakeWithPillow(bits);
    ASSERT_GT(p.width, 0);
    // Rows are padded to whole bytes: 67 pixels of 2 bits take (134 + 7) / 8 = 17.
    const size_t stride = (size_t(p.width) * bits + 7) / 8;
    ASSERT_EQ(p.indices.size(), stride * p.height);
    ASSERT_EQ(p.palette.size(), size_t(4) << bits);
    const uint32_t s = bits == 1 ? 22 : bits == 2 ? 23 : bits == 4 ? 24 : 25;

    // dest id, transparency, bytes per pixel, byte order from Pillow's R, G, B[, A]
    struct Target {
        uint32_t d;
        bool transparency;
        int bytes;
        // order[k] is the Pillow channel expected in output byte k; {2, 1, 0, 3} means B, G, R, A.
        std::vector<int> order;
    };
    std::vector<Target> targets = {{1, false, 3, {0, 1, 2}},
                                   {2, false, 3, {2, 1, 0}},
                                   {36, true, 4, {0, 1, 2, 3}},
                                   {37, true, 4, {2, 1, 0, 3}}};
    // Target 35 stores alpha first, then R, G, B, and is checked from 8-bit indices only.
    if (bits == 8) targets.push_back({35, true, 4, {3, 0, 1, 2}});
    for (const Target& t : targets) {
        MdConvertState* st = nullptr;
        ASSERT_EQ(MdInitConvert(s << 16 | t.d, &st), MOK);
        // The setters come before MdSetPallette because the state's palette copy is prepared from
        // them. With support on, PNG entries stay whole; with it off they would be blended over
        // white and alpha could not match Pillow's.
        MdSetbTransColorPng(st, t.transparency);
        MdSetbSupportTransparency(st, 1);
        ASSERT_EQ(MdSetPallette(st, p.palette.data(), nullptr), MOK);
        std::vector<uint8_t> row(size_t(p.width) * t.bytes);
        const std::vector<uint8_t>& want = t.bytes == 3 ? p.rgb : p.rgba;
        for (int y = 0; y < p.height; ++y) {
            MdConvertLine(p.indices.data() + y * stride, row.data(), p.width, st);
            for (int x = 0; x < p.width; ++x)
                for (int k = 0; k < t.bytes; ++k)
                    ASSERT_EQ(row[size_t(x) * t.bytes + k],
                              want[(size_t(y) * p.width + x) * t.bytes + t.order[k]])
                        << bits << " bits to " << t.d << " at " << x << "," << y;
        }
        MdUninitConvert(st);
    }
}
INSTANTIATE_TEST_SUITE_P(Depths, AgainstPillow, ::testing::Values(1, 2, 4, 8));

}  // namespace
