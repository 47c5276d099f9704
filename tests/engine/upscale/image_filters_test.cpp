// The toolbox filters against OpenCV where it computes the same thing (HSV
// on every colour, sums of box windows), direct models where it does not
// (deblocking, the 4:2:2 resize), the full-range BT.601 formulas in double
// precision, and bad arguments.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::test::FillMixed;
using lupex::test::OwnedImage;
using lupex::test::PhotoLuma;
using lupex::test::Plane;
using lupex::test::Rng;

TEST(Hsv, EveryColourMatchesOpenCv) {
    // 4096 x 4096 is 2^24 pixels, exactly one for each 24-bit colour. The loop index supplies blue
    // from its low byte, then green, then red.
    cv::Mat bgr(4096, 4096, CV_8UC3), ref;
    for (int i = 0; i < (1 << 24); ++i) {
        uint8_t* p = bgr.data + 3 * size_t(i);
        p[0] = uint8_t(i);
        p[1] = uint8_t(i >> 8);
        p[2] = uint8_t(i >> 16);
    }
    cv::cvtColor(bgr, ref, cv::COLOR_BGR2HSV);
    cv::Mat ours(4096, 4096, CV_8UC3);
    ASSERT_EQ(otvBGR2HSV(nullptr, bgr.data, 4096, 4096, int32_t(bgr.step), ours.data), MOK);
    // The largest difference over all three channels must be zero, so no rounding tolerance is
    // granted.
    EXPECT_EQ(cv::norm(ours, ref, cv::NORM_INF), 0.0);
    const uint8_t red[3] = {0, 0, 255}, green[3] = {0, 255, 0}, blue[3] = {255, 0, 0};
    uint8_t out[3];
    // Hue is stored in units of two degrees so that it fits a byte: green at 120 degrees becomes
    // 60 and blue at 240 becomes 120.
    for (auto [in, h] : {std::pair{red, 0}, std::pair{green, 60}, std::pair{blue, 120}}) {
        ASSERT_EQ(otvBGR2HSV(nullptr, in, 1, 1, 3, out), MOK);
        EXPECT_EQ(out[0], h);
        EXPECT_EQ(out[1], 255);
        EXPECT_EQ(out[2], 255);
    }
    EXPECT_EQ(otvBGR2HSV(nullptr, nullptr, 1, 1, 3, out), MERR_INVALID_PARAM);
    // Two pixels need 6 bytes a row, one more than the pitch given.
    EXPECT_EQ(otvBGR2HSV(nullptr, red, 2, 1, 5, out), MERR_INVALID_PARAM);
    std::vector<uint8_t> block(1024);
    // Without a pool the call above succeeds on the same pixel, so it is the 1024-byte pool that
    // makes this one fail.
    EXPECT_EQ(otvBGR2HSV(MMemMgrCreate(block.data(), 1024), red, 1, 1, 3, out), MERR_NO_MEMORY);
}

// The four distances say how far the window reaches from the pixel, which itself adds one more
// column and row.
struct BoxCase {
    int w, h, left, top, right, bottom;
    bool rgb, inPlace;
};

class BoxBlur : public ::testing::TestWithParam<BoxCase> {};

// (S x trunc(2^23 / N)) >> 23 with S and N the sums of the window over the
// image and over a plane of ones (OpenCV's unnormalised box filter, zeros
// outside).
TEST_P(BoxBlur, NormalisesWindowSumsOfOpenCv) {
    const BoxCase c = GetParam();
    const int ch = c.rgb ? 3 : 1;
    Plane in = PhotoLuma("coffee.png", ch * c.w, c.h, 5);
    // `src` is a view of the bytes in `in`, not a copy. The OpenCV sums must therefore be taken
    // before the blur runs, because the in-place cases overwrite those bytes.
    cv::Mat src(c.h, c.w, c.rgb ? CV_8UC3 : CV_8UC1, in.data(), size_t(in.pitch)), s, n;
    cv::Mat ones(c.h, c.w, CV_64FC1, cv::Scalar(1));
    const cv::Size k(c.left + c.right + 1, c.top + c.bottom + 1);
    // The anchor puts the pixel `left` columns and `top` rows into the window; OpenCV's default
    // centre would be wrong for the lopsided windows.
    const cv::Point anchor(c.left, c.top);
    cv::boxFilter(src, s, CV_64F, k, anchor, false, cv::BORDER_CONSTANT);
    // Filtering a plane of ones counts how many window pixels lie inside the image, which is the
    // divisor near the borders.
    cv::boxFilter(ones, n, CV_64F, k, anchor, false, cv::BORDER_CONSTANT);
    Plane out(ch * c.w, c.h, 5);  // the pitch the source has
    Plane& target = c.inPlace ? in : out;
    // Taken before the call, to show that a blur into a separate target leaves the source alone,
    // its padding included.
    const Plane copy = in;
    ASSERT_EQ(otvImageBoxBlur(nullptr, in.data(), c.w, c.h, in.pitch, c.rgb ? 0x201 : 0x601,
                              target.data(), c.left, c.top, c.right, c.bottom),
              MOK);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            for (int j = 0; j < ch; ++j) {
                const int64_t sum = int64_t(std::llround(s.ptr<double>(y)[ch * x + j]));
                const int64_t cnt = int64_t(std::llround(n.at<double>(y, x)));
                // Truncating the reciprocal first loses a little: nine pixels of 100 give 900 x
                // 932067 >> 23 = 99, not 100. An exact division would fail this test.
                const int expect = int((sum * ((int64_t(1) << 23) / cnt)) >> 23);
                ASSERT_EQ(target.at(ch * x + j, y), expect) << x << "," << y << " channel " << j;
            }
    EXPECT_TRUE(target.PaddingIntact());
    if (!c.inPlace) EXPECT_EQ(in.bytes, copy.bytes);
}

// The windows include lopsided ones, one of 91 x 51 that covers the whole 20 x 10 plane from each
// pixel, so that N is 200 throughout, and a single pixel whose N is 1.
INSTANTIATE_TEST_SUITE_P(Windows, BoxBlur,
                         ::testing::Values(BoxCase{97, 61, 1, 1, 1, 1, false, false},
                                           BoxCase{97, 61, 1, 1, 1, 1, false, true},
                                           BoxCase{64, 40, 0, 3, 5, 0, false, true},
                                           BoxCase{50, 30, 7, 2, 1, 9, true, false},
                                           BoxCase{50, 30, 7, 2, 1, 9, true, true},
                                           BoxCase{20, 10, 40, 30, 50, 20, false, true},
                                           BoxCase{1, 1, 1, 1, 1, 1, false, true}));

TEST(BoxBlurEdges, ConstantPlaneAndRefusals) {
    // A constant 100 under a 3 x 3 window: 99 inside and along the edges, 100
    // at the corners (2^23 / 4 is exact).
    Plane p(12, 8);
    std::fill(p.bytes.begin(), p.bytes.end(), 100);
    ASSERT_EQ(otvImageBoxBlur(nullptr, p.data(), 12, 8, p.pitch, 0x601, p.data(), 1, 1, 1, 1), MOK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool corner = (x == 0 || x == 11) && (y == 0 || y == 7);
            ASSERT_EQ(p.at(x, y), corner ? 100 : 99) << x << "," << y;
        }
    // White under windows as tall as the plane: the running sums along a row
    // pass 2^31 (255 x 2200 x 4000), each window's stays exact.
    {
        const int w = 4000, h = 2200;
        std::vector<uint8_t> white(size_t(w) * h, 255);
        ASSERT_EQ(otvImageBoxBlur(nullptr, white.data(), w, h, w, 0x601, white.data(), 2, h, 2, h),
                  MOK);
        for (int x = 0; x < w; ++x) {
            // The window reaches past the top and bottom from each row, so n is the height times
            // the columns that fit: 3 at the left end, 5 inside.
            const int64_t n = int64_t(h) * (std::min(x + 2, w - 1) - std::max(x - 2, 0) + 1);
            // Inside, n = 11000 and 2^23 / n is 762, which makes white 254 and not 255.
            const int expect = int((255 * n * ((int64_t(1) << 23) / n)) >> 23);
            for (int y : {0, h / 2, h - 1})
                ASSERT_EQ(white[size_t(y) * w + x], expect) << x << "," << y;
        }
    }
    const Plane before = p;
    // A null source stands for the plane itself and a pitch of 0 for its own pitch, so the calls
    // below name just what they get wrong.
    auto blur = [&](int l, int t, int r, int b, const uint8_t* s = nullptr, int pitch = 0) {
        return otvImageBoxBlur(nullptr, s ? s : p.data(), 12, 8, pitch ? pitch : p.pitch, 0x601,
                               p.data(), l, t, r, b);
    };
    EXPECT_EQ(blur(0, 0, 0, 0), MERR_INVALID_PARAM);
    // A window of two pixels in a single row is refused as well as the empty one above.
    EXPECT_EQ(blur(1, 0, 0, 0), MERR_INVALID_PARAM);
    EXPECT_EQ(blur(-1, 1, 1, 1), MERR_INVALID_PARAM);
    EXPECT_EQ(blur(1, 1, 1, 1, nullptr, 11), MERR_INVALID_PARAM);
    EXPECT_EQ(otvImageBoxBlur(nullptr, p.data(), 12, 8, p.pitch, 0x201, p.data(), 1, 1, 1, 1),
              MERR_INVALID_PARAM);  // three channels need 36 bytes a row
    EXPECT_EQ(p.bytes, before.bytes);
    Plane wide(3000, 4);
    std::vector<uint8_t> block(4096);
    EXPECT_EQ(otvImageBoxBlur(MMemMgrCreate(block.data(), 4096), wide.data(), 3000, 4, wide.pitch,
                              0x601, wide.data(), 1, 1, 1, 1),
              MERR_NO_MEMORY);
    // Blurring this constant plane would turn 165 into 164 away from the borders, so intact
    // canaries show that the call failed before it wrote.
    EXPECT_TRUE(std::all_of(wide.bytes.begin(), wide.bytes.end(),
                            [](uint8_t v) { return v == lupex::test::kCanary; }));
}

// The deblocking rule written out: vertical edges block row by block row,
// then horizontal edges over the grid's columns.
void ModelDeblock(Plane& p, int w, int h, int stride, int offset, int count, int bw, int bh) {
    auto at = [&](int x, int y) -> uint8_t& {
        return p.bytes[size_t(y) * p.pitch + stride * x + offset];
    };
    // The pixels on both sides of the edge move towards each other by the same amounts. `get(0)`
    // is the first one after the edge and `get(-1)` the last one before it; both are read before
    // anything changes.
    auto soften = [&](auto get) {
        const int q = get(-1), pv = get(0), m = std::abs(pv - q), sg = q > pv ? 1 : -1;
        // The shift shrinks with the distance from the edge. A step from 116 to 100 has m = 16 and
        // shifts of 6, 4 and 2, so the two pixels at the edge become 110 and 106. A step of 1
        // gives three zeros and stays.
        const int d[3] = {(3 * m + 4) >> 3, (m + 2) >> 2, (m + 4) >> 3};
        for (int k = 0; k < 3; ++k) {
            get(k) = uint8_t(std::clamp(get(k) + sg * d[k], 0, 255));
            get(-1 - k) = uint8_t(std::clamp(get(-1 - k) - sg * d[k], 0, 255));
        }
    };
    for (int i = 0; i < count; ++i)
        for (int j = 1; j < count; ++j) {
            // Vertical edges are moved down to a multiple of 4: with blocks 10 wide they fall on
            // columns 8, 20 and 28.
            const int x = (j * bw) & ~3;
            // Three pixels on each side are changed, x - 3 to x + 2, so an edge without that room
            // is skipped. This also drops the edges at 0 that a block size of zero produces.
            if (x < 3 || x + 2 >= w) continue;
            for (int y = i * bh; y < std::min((i + 1) * bh, h); ++y)
                soften([&](int k) -> uint8_t& { return at(x + k, y); });
        }
    // This pass comes second and reads what the vertical edges left behind; where edges cross,
    // swapping the passes would change the result. Rows are not rounded to multiples of 4.
    for (int i = 1; i < count; ++i) {
        const int y = i * bh;
        if (y < 3 || y + 2 >= h) continue;
        // Columns to the right of the last block are left alone even when the plane goes on.
        for (int x = 0; x < std::min(count * bw, w); ++x)
            soften([&](int k) -> uint8_t& { return at(x, y + k); });
    }
}

TEST(Deblocking, FollowsTheGridRule) {
    struct Case {
        uint32_t format;
        int w, h, count;
    };
    for (const Case& c : {Case{OSVL_PAF_NV21, 200, 120, 4}, Case{OSVL_PAF_I420, 97, 50, 4},
                          Case{OSVL_PAF_YUYV, 160, 96, 16}, Case{OSVL_PAF_UYVY, 160, 96, 8},
                          Case{OSVL_PAF_NV12, 200, 120, 9}, Case{OSVL_PAF_NV61, 40, 20, 4},
                          Case{OSVL_PAF_YUYV, 20, 12, 16}}) {
        const bool packed = c.format == OSVL_PAF_YUYV || c.format == OSVL_PAF_UYVY;
        const int stride = packed ? 2 : 1, offset = c.format == OSVL_PAF_UYVY ? 1 : 0;
        Plane in((packed ? 2 : 1) * c.w, c.h, 4);
        FillMixed(in, c.format + c.w);
        Plane expect = in;
        // Planar blocks are multiples of 12 columns and 6 rows: 200 x 120 gives 48 x 30. Packed
        // blocks are a sixteenth of the plane for a count of 16 and twice that otherwise. The two
        // smallest cases round down to a block height of 0, so nothing is softened in them.
        const int bw = packed ? (c.count == 16 ? 1 : 2) * (c.w / 16) : (c.w / 48) * 12;
        const int bh = packed ? (c.count == 16 ? 1 : 2) * (c.h / 16) : (c.h / 24) * 6;
        ModelDeblock(expect, c.w, c.h, stride, offset, c.count, bw, bh);
        Plane p = in;
        ASSERT_EQ(otvBlockingReduction(p.data(), c.w, c.h, p.pitch, c.count, c.format), MOK);
        // The comparison covers the chroma bytes of the packed formats and the padding, none of
        // which may change.
        EXPECT_EQ(p.bytes, expect.bytes) << std::hex << c.format << std::dec << " " << c.w;
    }
    // A count far beyond the plane: the edges that fit, the same bytes as a
    // grid just large enough to cover it, and no time spent on the others.
    for (uint32_t format : {OSVL_PAF_NV21, OSVL_PAF_YUYV}) {
        const bool packed = format == OSVL_PAF_YUYV;
        Plane covering((packed ? 2 : 1) * 200, 120, 4);
        FillMixed(covering, format);
        Plane huge = covering;
        ASSERT_EQ(otvBlockingReduction(covering.data(), 200, 120, covering.pitch, 100, format),
                  MOK);
        // 2^30 blocks of 48 columns do not fit 32 bits, so the filter has to limit the count
        // before it multiplies.
        ASSERT_EQ(otvBlockingReduction(huge.data(), 200, 120, huge.pitch, 1 << 30, format), MOK);
        EXPECT_EQ(huge.bytes, covering.bytes) << std::hex << format;
        EXPECT_TRUE(huge.PaddingIntact());
    }
    Plane p(64, 64);
    EXPECT_EQ(otvBlockingReduction(p.data(), 64, 64, p.pitch, 4, 0x201), MERR_UNSUPPORTED);
    EXPECT_EQ(otvBlockingReduction(nullptr, 64, 64, p.pitch, 4, OSVL_PAF_NV21), MERR_INVALID_PARAM);
    EXPECT_EQ(otvBlockingReduction(p.data(), 64, 64, 63, 4, OSVL_PAF_NV21), MERR_INVALID_PARAM);
    EXPECT_TRUE(p.PaddingIntact());
}

// Full-range BT.601 in double precision: B = Y + 1.772 U', R = Y + 1.402 V',
// G = Y - 0.344136 U' - 0.714136 V'.
TEST(Yuv422ToBgr, SameSizeConvertsEachPixelOnItsOwn) {
    for (uint32_t format : {OSVL_PAF_YUYV, OSVL_PAF_UYVY}) {
        OwnedImage src(format, 64, 20, 6);
        src.Randomize(format);
        std::vector<uint8_t> out(64 * 3 * 20 + 7);
        ASSERT_EQ(otvImageResize_BL_HSV(nullptr, &src.d, out.data(), 64, 20, 64 * 3), MOK);
        const int yo = format == OSVL_PAF_UYVY ? 1 : 0, uo = format == OSVL_PAF_UYVY ? 0 : 1;
        int worst = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* row = src.d.plane[0] + size_t(y) * src.d.pitch[0];
                // Two neighbouring pixels share one chroma pair: x / 2 finds their four bytes, and
                // V lies two bytes after U.
                const double Y = row[2 * x + yo], U = row[4 * (x / 2) + uo] - 128.0,
                             V = row[4 * (x / 2) + uo + 2] - 128.0;
                const double bgr[3] = {Y + 1.772 * U, Y - 0.344136 * U - 0.714136 * V,
                                       Y + 1.402 * V};
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(out[size_t(y) * 192 + 3 * x + k] -
                                                     std::clamp(int(std::lround(bgr[k])), 0, 255)));
            }
        // The fixed-point conversion may miss the rounded exact value by one level but no more.
        EXPECT_LE(worst, 1) << std::hex << format;
    }
}

// The resize written out: centred positions, Q7 luma interpolation, chroma
// sums of the two pixels' pairs, the Q14 conversion.
TEST(Yuv422ToBgr, ResizeFollowsTheRule) {
    OwnedImage src(OSVL_PAF_YUYV, 90, 41, 4);
    src.Randomize(8);
    // Five bytes of padding are added to each output row and checked for the canary at the end of
    // the row.
    const int dw = 134, dh = 77, dp = 3 * dw + 5;
    std::vector<uint8_t> out(size_t(dp) * dh, 0xA5);
    ASSERT_EQ(otvImageResize_BL_HSV(nullptr, &src.d, out.data(), dw, dh, dp), MOK);
    auto s = [&](int x, int y) { return int(src.d.plane[0][size_t(y) * src.d.pitch[0] + x]); };
    for (int i = 0; i < dh; ++i) {
        // Pixel centres are aligned, so the first output row lands at 41 / 77 x 0.5 - 0.5 = -0.23,
        // above the source. The negative fraction is then replaced by row 0 with weight 0.
        const float ey = float(41) / float(dh) * (float(i) + 0.5f) - 0.5f;
        int r = int(ey), wy = int((ey - float(r)) * 128.0f + 0.5f);
        if (ey - float(r) < 0) r = 0, wy = 0;
        // The second row counts when it has some weight and exists; row 40 is the last.
        const bool lower = wy != 0 && r < 40;
        // Output pixels are handled in pairs because both get the same U and V.
        for (int j = 0; j < dw / 2; ++j) {
            int yv[2][2], uv[2][2];
            for (int k = 0; k < 2; ++k) {
                const double ex = 90.0 / dw * (2 * j + k + 0.5) - 0.5;
                int x = int(ex), wx = int((ex - x) * 128 + 0.5);
                if (ex - x < 0) x = 0, wx = 0;
                // The last source column has no right neighbour, so it is taken as it is.
                const bool last = x >= 89;
                if (last) x = 89, wx = 0;
                for (int rr = 0; rr < 2; ++rr) {
                    const int row = std::min(r + rr, 40);
                    // The sum keeps 7 fractional bits: 100 and 200 at weight 64 give 12800 + 6400
                    // = 19200, which is 150 x 128. The vertical step adds 7 more bits.
                    yv[rr][k] =
                        s(2 * x, row) * 128 + (last ? 0 : (s(2 * x + 2, row) - s(2 * x, row)) * wx);
                }
                (void)uv;
            }
            // U, V of each row: the sums of the two pixels' pairs.
            int su[2] = {0, 0}, sv[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const double ex = 90.0 / dw * (2 * j + k + 0.5) - 0.5;
                // Chroma is not interpolated across: the position is cut to a whole column and
                // that column's pair is used. The two output pixels may take the same pair or two
                // different ones.
                int x = std::min(std::max(int(ex), 0), 89);
                if (ex < 0) x = 0;
                for (int rr = 0; rr < 2; ++rr) {
                    const int row = std::min(r + rr, 40);
                    su[rr] += s(4 * (x / 2) + 1, row);
                    sv[rr] += s(4 * (x / 2) + 3, row);
                }
            }
            // Four samples are averaged when the lower row counts and two otherwise, rounded to
            // nearest. The weight wy does not enter, so even a slight lean to the lower row mixes
            // both rows' chroma equally.
            const int u = lower ? ((su[0] + su[1] + 2) >> 2) - 128 : ((su[0] + 1) >> 1) - 128;
            const int v = lower ? ((sv[0] + sv[1] + 2) >> 2) - 128 : ((sv[0] + 1) >> 1) - 128;
            for (int k = 0; k < 2; ++k) {
                // Adding 8192 rounds the luma to nearest, and the mask keeps bits 14 to 21, so a
                // whole luma value from 0 to 255 goes into the conversion without a fraction.
                const int Y = (lower ? yv[0][k] * 128 + (yv[1][k] - yv[0][k]) * wy + 8192
                                     : yv[0][k] * 128 + 8192) &
                              0x3FC000;
                // The factors are in 14-bit fixed point: 29049 / 16384 is about 1.773. For a luma
                // of 100 and u = 10 this gives 1937082 >> 14 = 118.
                const int b = std::clamp((Y + 29049 * u + 8192) >> 14, 0, 255);
                const int g = std::clamp((Y - 5636 * u - 11698 * v + 8192) >> 14, 0, 255);
                const int rr = std::clamp((Y + 22987 * v + 8192) >> 14, 0, 255);
                const uint8_t* p = out.data() + size_t(i) * dp + 3 * (2 * j + k);
                ASSERT_EQ(p[0], b) << i << "," << j << "," << k;
                ASSERT_EQ(p[1], g);
                ASSERT_EQ(p[2], rr);
            }
        }
        for (int b = 3 * dw; b < dp; ++b) ASSERT_EQ(out[size_t(i) * dp + b], 0xA5);
    }
}

TEST(Yuv422ToBgr, RefusesBadArguments) {
    OwnedImage src(OSVL_PAF_YUYV, 32, 8);
    OwnedImage nv(OSVL_PAF_NV21, 32, 8);
    std::vector<uint8_t> out(3 * 64 * 16, 0xA5);
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, &nv.d, out.data(), 64, 16, 192), MERR_UNSUPPORTED);
    // The output width must be even, since pixels are written in pairs; the source width of 31
    // below is refused as well.
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, &src.d, out.data(), 63, 16, 192), MERR_INVALID_PARAM);
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, &src.d, out.data(), 64, 16, 191), MERR_INVALID_PARAM);
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, nullptr, out.data(), 64, 16, 192), MERR_INVALID_PARAM);
    OSVLOFFSCREEN odd = src.d;
    odd.width = 31;
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, &odd, out.data(), 64, 16, 192), MERR_INVALID_PARAM);
    // Sizes whose byte offsets or rows do not fit the 16-bit table entries.
    std::vector<uint8_t> wideRow(2 * 32768 + 4);
    OSVLOFFSCREEN wide = src.d;
    wide.width = 32768;
    wide.height = 1;
    wide.plane[0] = wideRow.data();
    wide.pitch[0] = int32_t(wideRow.size());
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, &wide, out.data(), 64, 16, 192), MERR_INVALID_PARAM);
    std::vector<uint8_t> tallColumn(4 * 65537);
    OSVLOFFSCREEN tall = src.d;
    tall.width = 2;
    tall.height = 65537;
    tall.plane[0] = tallColumn.data();
    tall.pitch[0] = 4;
    EXPECT_EQ(otvImageResize_BL_HSV(nullptr, &tall, out.data(), 64, 16, 192), MERR_INVALID_PARAM);
    std::vector<uint8_t> block(1024);
    EXPECT_EQ(
        otvImageResize_BL_HSV(MMemMgrCreate(block.data(), 1024), &src.d, out.data(), 64, 16, 192),
        MERR_NO_MEMORY);
    // None of the refused calls may have written to the output.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0xA5; }));
    // There is no result to check here: the call just has to return without touching its null
    // pointers.
    Resize_Bilinear_YUY2ToBGR24_Y(nullptr, nullptr, nullptr, 6, 0);
}

}  // namespace
