// The 24-bit RGB and to-YUYV kernels against peer libraries on the same input:
// libyuv's YUY2 packing byte for byte, OpenCV's turns, mirrors and nearest
// resizing byte for byte, and, within the bounds that follow from this
// engine's colour arithmetic (video range scaled by 256/219 and 256/224,
// truncated RGB-to-YUV sums, point-sampled chroma), libyuv's colour
// conversions and OpenCV's bilinear resizing of photographs.
#include "convert_test_util.h"

#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sstream>

namespace lupex::test {
namespace {

// The planar 4:2:0 id these tests treat as video range: its samples are squeezed below full scale
// and compared with libyuv's I420 functions, while kI420 goes against the J420 ones. The level map
// table repeats this value as a literal.
constexpr uint32_t kI420v = 0x50000811u;

// Each call starts its own Rng from the seed, so an input does not depend on which cases ran
// before it.
Image Random(uint32_t id, int w, int h, uint32_t seed) {
    Rng rng(seed);
    Image img(id, w, h);
    img.Fill(&rng);
    return img;
}

TEST(PackedPeers, YuyvFromPlanarEqualsLibyuv) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{102, 78}, std::pair{64, 34}})
        for (auto [src, mode] : {std::pair{kI420, int32_t(MPP_MODE_SPLIT)}, std::pair{kI422, 1},
                                 std::pair{kI422, 2}}) {
            // The block-mode-3 member shares each row pair's first chroma row, as
            // libyuv does for 4:2:0 only; 4:2:2 is compared on the members that
            // read each row's own.
            Image in = Random(src, w, h, uint32_t(w * 7 + src));
            Image got = Convert(kYUYV, w, h, in, Param(0, 0, mode));
            // The peer buffer has rows of exactly 2 * w bytes and is compared as a whole vector,
            // so the engine's plane must be just as tight. Widths must stay even: an odd one needs
            // a complete last pair, two bytes more than a row has here.
            std::vector<uint8_t> want(size_t(w) * 2 * h);
            if (src == kI420)
                libyuv::I420ToYUY2(in.planes()[0], in.pitches()[0], in.planes()[1], in.pitches()[1],
                                   in.planes()[2], in.pitches()[2], want.data(), 2 * w, w, h);
            else
                libyuv::I422ToYUY2(in.planes()[0], in.pitches()[0], in.planes()[1], in.pitches()[1],
                                   in.planes()[2], in.pitches()[2], want.data(), 2 * w, w, h);
            EXPECT_EQ(got.plane(0), want) << std::hex << src << std::dec << " " << w << "x" << h;
        }
}

// Bounds of our channel minus libyuv's, per channel B, G, R.
struct Bounds {
    // Inclusive limits on the signed difference, indexed by byte position within the pixel.
    int lo[3], hi[3];
};
// Keeps the lowest and highest difference per channel and judges only those, so a bad conversion
// gives a few failures instead of one per byte. Taking i % 3 as the channel needs rows without
// padding. The size assertion returns from this helper only, not from the calling test.
void ExpectWithin(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& peer,
                  const Bounds& b, const char* what) {
    ASSERT_EQ(ours.size(), peer.size());
    // The extremes start at 0, so a lower bound above 0 or an upper bound below 0 could not be
    // met.
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 0; i < ours.size(); ++i) {
        const int d = int(ours[i]) - int(peer[i]);
        lo[i % 3] = std::min(lo[i % 3], d);
        hi[i % 3] = std::max(hi[i % 3], d);
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(lo[c], b.lo[c]) << what << " channel " << c;
        EXPECT_LE(hi[c], b.hi[c]) << what << " channel " << c;
    }
}

TEST(PackedPeers, YuvToRgb24WithinBoundsOfLibyuv) {
    const int w = 256, h = 256;
    for (uint32_t src : {kI420, kI420v}) {
        Image in = Random(src, w, h, 5);
        // Rescales in place before converting: luma lands in 16..235, chroma in 16..240. For
        // example, chroma 128 becomes 16 + 128 * 224 / 255 = 128, and 255 becomes 240.
        if (src == kI420v)  // video range samples
            for (int i = 0; i < 3; ++i)
                for (auto& v : in.plane(i)) v = uint8_t(16 + v * (i ? 224 : 219) / 255);
        Image got = Convert(kRGB24, w, h, in, Param());
        std::vector<uint8_t> want(size_t(w) * 3 * h);
        // J420 is libyuv's name for full-range 4:2:0 and I420 for video range, so the peer has to
        // follow the source's range.
        const auto fn = src == kI420 ? libyuv::J420ToRGB24 : libyuv::I420ToRGB24;
        fn(in.planes()[0], in.pitches()[0], in.planes()[1], in.pitches()[1], in.planes()[2],
           in.pitches()[2], want.data(), 3 * w, w, h);
        // Video range gets wider limits, leaning upwards, because 256/219 slightly exceeds
        // 255/219: luma 235 scales to 256 before clipping, where the exact factor gives 255.
        if (src == kI420)
            ExpectWithin(got.plane(0), want, {{-1, -1, -1}, {1, 1, 1}}, "full range");
        else
            ExpectWithin(got.plane(0), want, {{-3, -1, -1}, {4, 2, 2}}, "video range");
    }
}

// Each 2x2 block has one colour, so libyuv's averaged chroma and the engine's point-sampled chroma
// start from the same RGB value. Without that, the sampling method would swamp the small
// arithmetic differences being bounded.
TEST(PackedPeers, Rgb24ToI420OnFlatBlocksWithinBoundsOfLibyuv) {
    const int w = 128, h = 96;
    Rng rng(8);
    Image in(kRGB24, w, h);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            uint8_t px[3];
            rng.Fill(px, 3);
            // k walks the block, k / 2 giving the row and k % 2 the column: k = 3 writes the pixel
            // at x + 1, y + 1. Both dimensions must be even or this writes past the image.
            for (int k = 0; k < 4; ++k)
                std::memcpy(&in.plane(0)[size_t(y + k / 2) * 3 * w + 3 * (x + k % 2)], px, 3);
        }
    Image got = Convert(kI420, w, h, in, Param());
    Image want(kI420, w, h);
    libyuv::RGB24ToJ420(in.planes()[0], in.pitches()[0], want.planes()[0], want.pitches()[0],
                        want.planes()[1], want.pitches()[1], want.planes()[2], want.pitches()[2], w,
                        h);
    // Limits for Y, U and V in turn. Luma may only fall below libyuv's, in keeping with the
    // engine's truncated sums.
    const int bounds[3][2] = {{-1, 0}, {-2, 1}, {-2, 1}};
    for (int i = 0; i < 3; ++i)
        for (size_t k = 0; k < got.plane(i).size(); ++k) {
            const int d = int(got.plane(i)[k]) - int(want.plane(i)[k]);
            ASSERT_GE(d, bounds[i][0]) << "plane " << i << " at " << k;
            ASSERT_LE(d, bounds[i][1]) << "plane " << i << " at " << k;
        }
}

// Wraps the pixels without copying, so the Image must outlive the Mat. The type fits only formats
// with three bytes per pixel.
cv::Mat AsMat(Image& img) {
    return cv::Mat(img.height(), img.width(), CV_8UC3, img.planes()[0], size_t(img.pitches()[0]));
}

TEST(PackedPeers, Rgb24TurnsAndMirrorsEqualOpenCv) {
    const int w = 64, h = 36;
    Image in = Random(kRGB24, w, h, 3);
    const cv::Mat src = AsMat(in);
    struct Case {
        uint32_t orientation;
        std::function<void(const cv::Mat&, cv::Mat&)> peer;
    };
    // In cv::flip, code 1 reverses each row and code 0 reverses the order of the rows.
    const Case cases[] = {
        {MPP_ROTATE_90,
         [](const cv::Mat& a, cv::Mat& b) { cv::rotate(a, b, cv::ROTATE_90_CLOCKWISE); }},
        {MPP_ROTATE_270,
         [](const cv::Mat& a, cv::Mat& b) { cv::rotate(a, b, cv::ROTATE_90_COUNTERCLOCKWISE); }},
        {MPP_ROTATE_180, [](const cv::Mat& a, cv::Mat& b) { cv::rotate(a, b, cv::ROTATE_180); }},
        {MPP_ORIENT_MIRROR, [](const cv::Mat& a, cv::Mat& b) { cv::flip(a, b, 1); }},
        {MPP_ORIENT_FLIP, [](const cv::Mat& a, cv::Mat& b) { cv::flip(a, b, 0); }},
        {MPP_ORIENT_SWAPXY, [](const cv::Mat& a, cv::Mat& b) { cv::transpose(a, b); }},
    };
    for (const Case& c : cases)
        for (int32_t interp : {0, 2}) {
            // Bit 0 marks the orientations that exchange the axes, the plain transpose included:
            // 64x36 then needs a 36x64 destination.
            const bool swap = c.orientation & 1;
            Image got =
                Convert(kRGB24, swap ? h : w, swap ? w : h, in, Param(interp, c.orientation));
            cv::Mat want;
            c.peer(src, want);
            EXPECT_EQ(cv::norm(AsMat(got), want, cv::NORM_INF), 0)
                << "orientation " << c.orientation;
        }
}

// At ratios of exactly 2 and 1/2 the source position has no rounding error, so both sides pick the
// same pixel: column 5 comes from column 2 when enlarging and from column 10 when reducing. Every
// listed mode must give these same bytes.
TEST(PackedPeers, Rgb24NearestAtDyadicRatiosEqualsOpenCv) {
    Image in = Random(kRGB24, 96, 64, 4);
    const cv::Mat src = AsMat(in);
    for (auto [dw, dh] : {std::pair{192, 128}, std::pair{48, 32}})
        for (int32_t mode : {1, 2, 3, int32_t(MPP_MODE_SPLIT)}) {
            Image got = Convert(kRGB24, dw, dh, in, Param(0, 0, mode));
            cv::Mat want;
            cv::resize(src, want, cv::Size(dw, dh), 0, 0, cv::INTER_NEAREST);
            EXPECT_EQ(cv::norm(AsMat(got), want, cv::NORM_INF), 0)
                << dw << "x" << dh << " mode " << mode;
        }
}

// Photographs the engine never saw, reduced and enlarged.
TEST(PackedPeers, Rgb24BilinearWithinBoundsOfOpenCv) {
    const std::string dir = "/usr/lib/python3/dist-packages/skimage/data/";
    for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png"}) {
        // IMREAD_COLOR yields 8-bit B, G, R whatever the file holds, the byte order the engine's
        // 24-bit format is compared in. A file that cannot be read gives an empty Mat, not an
        // exception.
        const cv::Mat photo = cv::imread(dir + name, cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty()) << name << " (python3-skimage)";
        Image in(kRGB24, photo.cols, photo.rows);
        // Copied by rows because the two pitches need not agree.
        for (int y = 0; y < photo.rows; ++y)
            std::memcpy(&in.plane(0)[size_t(y) * in.pitches()[0]], photo.ptr(y),
                        size_t(3 * photo.cols));
        for (auto [dw, dh] : {std::pair{photo.cols / 2, photo.rows / 2},
                              std::pair{photo.cols * 2 / 3, photo.rows * 3 / 5},
                              std::pair{photo.cols * 3 / 2, photo.rows * 4 / 3}}) {
            Image got = Convert(kRGB24, dw, dh, in, Param(MPP_INTERP_BILINEAR));
            cv::Mat want;
            cv::resize(photo, want, cv::Size(dw, dh), 0, 0, cv::INTER_LINEAR);
            cv::Mat diff;
            // The difference needs a signed 16-bit type; in 8 bits negative values would saturate
            // to 0 and the lower bound would test nothing.
            cv::subtract(AsMat(got), want, diff, cv::noArray(), CV_16SC3);
            double lo, hi;
            // minMaxLoc takes a single channel, so the three are laid out as one and share the
            // limits.
            cv::minMaxLoc(diff.reshape(1), &lo, &hi);
            EXPECT_GE(lo, -4) << name << " to " << dw << "x" << dh;
            EXPECT_LE(hi, 2) << name << " to " << dw << "x" << dh;
        }
    }
}

// The level maps of I420 to NV21 against numpy's standard range conversions
// (16 + 219/255 y and 128 + 224/255 (c - 128), and back, rounded and clipped):
// within one level on every entry, since the maps scale by 219/256 and 224/256
// (and their inverses) from 16.16 terms; a brightness change within one range
// is numpy's clip(y + b) exactly, with chroma unchanged.
TEST(PackedPeers, LevelMapsMatchNumpy) {
    LUPEX_REQUIRE_TOOL(Python());
    // Prints six rows of 256 entries, and the cases below pick them by index, so the order
    // matters: luma and chroma to video range, luma and chroma to full range, luma plus 40,
    // identity. For example, entry 255 of row 0 is 235, and entry 230 of row 4 clips to 255.
    const CommandResult r = test::Run(std::string(Python()) + R"( -c "
import numpy as np
i = np.arange(256, dtype=np.float64)
maps = [np.round(16 + i * 219 / 255), np.round(128 + (i - 128) * 224 / 255),
        np.clip(np.round((i - 16) * 255 / 219), 0, 255),
        np.clip(np.round(128 + (i - 128) * 255 / 224), 0, 255),
        np.clip(i + 40, 0, 255), i]
for m in maps: print(' '.join(str(int(v)) for v in m))
")");
    ASSERT_EQ(r.status, 0);
    std::istringstream in(r.output);
    std::vector<int> want[6];
    for (auto& m : want) {
        m.resize(256);
        for (int& v : m) in >> v;
    }
    // A short or non-numeric output leaves the stream failed, which is caught here before the
    // tables are used.
    ASSERT_TRUE(in) << r.output;
    struct Case {
        uint32_t src, dst;
        int32_t brightness;
        // luma and chroma are row indices into want; slack is the largest difference allowed.
        int luma, chroma, slack;
    };
    const Case cases[] = {{0x50001811u, 0x70000002u, 0, 0, 1, 1},    // full to video
                          {0x50000811u, 0x70001002u, 0, 2, 3, 1},    // video to full
                          {0x50001811u, 0x70001002u, 40, 4, 5, 0}};  // brightness, full
    for (const Case& c : cases) {
        // Lumas 0..255 twice along a row, U rising and V falling over the 256
        // chroma samples.
        Image src(c.src, 512, 2);
        // The cast wraps at 256. The row is 512 wide because 256 chroma samples at half resolution
        // need that many lumas.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 512; ++x) src.plane(0)[size_t(y) * 512 + x] = uint8_t(x);
        for (int k = 0; k < 256; ++k) {
            src.plane(1)[size_t(k)] = uint8_t(k);
            src.plane(2)[size_t(k)] = uint8_t(255 - k);
        }
        MPP_PARAM p = Param(0, 0, MPP_MODE_SPLIT);
        p.brightness = c.brightness;
        const Image got = Convert(c.dst, 512, 2, src, p);
        // The first 256 lumas and the U samples hold level i at position i, so i serves as both
        // position and table entry.
        for (int i = 0; i < 256; ++i) {
            EXPECT_LE(std::abs(got.plane(0)[size_t(i)] - want[c.luma][size_t(i)]), c.slack)
                << std::hex << c.src << std::dec << " luma " << i;
            // NV21 pairs: V then U.
            EXPECT_LE(std::abs(got.plane(1)[2 * size_t(i) + 1] - want[c.chroma][size_t(i)]),
                      c.slack)
                << std::hex << c.src << std::dec << " U " << i;
            // V was filled downwards, so position i holds level 255 - i: at i = 10 the source is
            // 245 and entry 245 is expected.
            EXPECT_LE(std::abs(got.plane(1)[2 * size_t(i)] - want[c.chroma][size_t(255 - i)]),
                      c.slack)
                << std::hex << c.src << std::dec << " V " << 255 - i;
        }
    }
}

}  // namespace
}  // namespace lupex::test
