// The 32- and 16-bit RGB and planar kernels against peer libraries on the same
// input: OpenCV's BGR to BGR565 byte for byte; libyuv's ARGBRotate,
// ARGBMirror and I420Rotate byte for byte; and, within the bounds of this
// engine's colour arithmetic, libyuv's J420ToARGB, I420ToARGB, J420ToRGB565
// and OpenCV's bilinear resizing of photographs in 32 bits.
#include "convert_test_util.h"

#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

namespace lupex::test {
namespace {

// The two ids differ from each other only in bit 0x2000. The first is held against libyuv's
// I420ToARGB below and the second against the BT.709 formula, so swapping them would put each
// image against the wrong matrix.
constexpr uint32_t kI420v = 0x50000811u, kI420h = 0x50002811u;

// Each call builds its own generator from the seed, so the tests share no random state and can run
// alone or in another order.
Image Random(uint32_t id, int w, int h, uint32_t seed) {
    Rng rng(seed);
    Image img(id, w, h);
    img.Fill(&rng);
    return img;
}

// A photograph the engine never saw, as bytes B, G, R.
cv::Mat Photo(const char* name) {
    // IMREAD_COLOR gives three 8-bit channels whatever the file holds. A missing file yields an
    // empty Mat rather than an error, so callers test empty() before they use the result.
    return cv::imread(std::string("/usr/lib/python3/dist-packages/skimage/data/") + name,
                      cv::IMREAD_COLOR);
}

// Copies row by row because the Mat's step and the image's pitch need not agree. Only plane 0 is
// filled, so the id has to be a packed format whose pixel size equals the Mat's element size.
Image FromMat(uint32_t id, const cv::Mat& m) {
    Image img(id, m.cols, m.rows);
    // elemSize() counts all channels, so a row 100 pixels wide is 300 bytes for a BGR Mat and 400
    // for BGRA. Bytes between the end of the row and the pitch are left as the image had them.
    const size_t bytes = m.elemSize() * size_t(m.cols);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(&img.plane(0)[size_t(y) * img.pitches()[0]], m.ptr(y), bytes);
    return img;
}
// The Mat is only a header over the image's own memory, with nothing copied. The image must
// therefore outlive it and must not be reallocated while it is in use.
cv::Mat AsMat(Image& img, int type) {
    return cv::Mat(img.height(), img.width(), type, img.planes()[0], size_t(img.pitches()[0]));
}

TEST(PixelPeers, Rgb24ToRgb565EqualsOpenCv) {
    // Keeps OpenCV's work in the calling thread. The setting is global to the process and stays in
    // force after this test.
    cv::setNumThreads(1);
    for (const char* name : {"astronaut.png", "coffee.png"}) {
        const cv::Mat photo = Photo(name);
        // Ends the test here, before an empty Mat reaches FromMat and a zero-sized conversion.
        ASSERT_FALSE(photo.empty()) << name << " (python3-skimage)";
        Image in = FromMat(kRGB24, photo);
        // OpenCV's answer does not depend on the mode, so every mode has to reach the same bytes.
        for (int32_t mode : {1, 2, 3, int32_t(MPP_MODE_SPLIT)}) {
            Image got = Convert(kRGB565, photo.cols, photo.rows, in, Param(0, 0, mode));
            cv::Mat want;
            cv::cvtColor(photo, want, cv::COLOR_BGR2BGR565);
            // Viewing each 16-bit pixel as two 8-bit channels makes the norm the largest
            // difference of any single byte, so it is 0 only when all bytes agree. CV_8UC2 is also
            // the type cvtColor gives its 565 output, and norm needs both types equal.
            EXPECT_EQ(cv::norm(AsMat(got, CV_8UC2), want, cv::NORM_INF), 0) << name << " " << mode;
        }
    }
}

TEST(PixelPeers, Rgb32TurnsAndMirrorsEqualLibyuv) {
    // Neither side is a multiple of 4 (70 = 17 * 4 + 2, 46 = 11 * 4 + 2), so blocks of 4 or more
    // pixels leave a remainder in both directions, also after a quarter turn.
    const int w = 70, h = 46;
    Image in = Random(kRGB32, w, h, 3);
    for (int32_t mode : {1, 3, int32_t(MPP_MODE_SPLIT)}) {
        for (auto [o, r] : {std::pair{MPP_ROTATE_90, libyuv::kRotate90},
                            std::pair{MPP_ROTATE_270, libyuv::kRotate270},
                            std::pair{MPP_ROTATE_180, libyuv::kRotate180}}) {
            // A quarter turn swaps the sides, 70x46 becoming 46x70, while a half turn keeps them.
            const int dw = o == MPP_ROTATE_180 ? w : h, dh = o == MPP_ROTATE_180 ? h : w;
            Image got = Convert(kRGB32, dw, dh, in, Param(0, o, mode));
            Image want(kRGB32, dw, dh);
            // The width and height passed to libyuv are those of the source, not the turned size
            // that `want` was built with.
            libyuv::ARGBRotate(in.planes()[0], in.pitches()[0], want.planes()[0], want.pitches()[0],
                               w, h, r);
            // The free byte: the context's alpha where the engine writes pixels.
            EXPECT_TRUE(got == want)
                << "orientation " << o << " mode " << mode << ": " << got.FirstDifference(want);
        }
        // libyuv's mirror reverses each row left to right and keeps the row order, so the size
        // stays w by h.
        Image got = Convert(kRGB32, w, h, in, Param(0, MPP_ORIENT_MIRROR, mode));
        Image want(kRGB32, w, h);
        libyuv::ARGBMirror(in.planes()[0], in.pitches()[0], want.planes()[0], want.pitches()[0], w,
                           h);
        EXPECT_TRUE(got == want) << "mirror mode " << mode << ": " << got.FirstDifference(want);
    }
}

TEST(PixelPeers, I420TurnsEqualLibyuv) {
    // Even sides give whole chroma planes of 32x24, which become 24x32 after a quarter turn.
    const int w = 64, h = 48;
    Image in = Random(kI420, w, h, 4);
    for (int32_t mode : {1, 2, 3, int32_t(MPP_MODE_SPLIT)})
        for (auto [o, r] : {std::pair{MPP_ROTATE_90, libyuv::kRotate90},
                            std::pair{MPP_ROTATE_270, libyuv::kRotate270},
                            std::pair{MPP_ROTATE_180, libyuv::kRotate180}}) {
            const int dw = o == MPP_ROTATE_180 ? w : h, dh = o == MPP_ROTATE_180 ? h : w;
            Image got = Convert(kI420, dw, dh, in, Param(0, o, mode));
            Image want(kI420, dw, dh);
            // libyuv turns each plane by itself, so chroma samples are only moved and never
            // averaged. That is why equality can be asked for here instead of a bound.
            libyuv::I420Rotate(in.planes()[0], in.pitches()[0], in.planes()[1], in.pitches()[1],
                               in.planes()[2], in.pitches()[2], want.planes()[0], want.pitches()[0],
                               want.planes()[1], want.pitches()[1], want.planes()[2],
                               want.pitches()[2], w, h, r);
            EXPECT_TRUE(got == want)
                << "orientation " << o << " mode " << mode << ": " << got.FirstDifference(want);
        }
}

// Our channel minus the peer's over the B, G, R bytes of 4-byte pixels.
struct Spread {
    // Starting from 0 means lo never rises above 0 and hi never falls below it. A channel that is
    // always 2 too high reports lo 0 and hi 2, so the pair shows the worst errors, not the exact
    // range.
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};
// Both buffers are read as one unbroken run of 4 * pixels bytes. Rows with padding have to be
// passed one at a time, as the resizing test does. The fourth byte of each pixel is ignored.
Spread SpreadOf(const uint8_t* ours, const uint8_t* peer, size_t pixels) {
    Spread s;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const int d = int(ours[4 * i + c]) - int(peer[4 * i + c]);
            s.lo[c] = std::min(s.lo[c], d);
            s.hi[c] = std::max(s.hi[c], d);
        }
    return s;
}

// Video-range samples: luma 16 to 235, chroma 16 to 240.
void ToVideoRange(Image* img) {
    // Works in int and truncates: luma 0, 128, 255 become 16, 125, 235, and chroma 0, 128, 255
    // become 16, 128, 240, so neutral chroma stays neutral. Calling it twice would squeeze the
    // samples again.
    for (int i = 0; i < 3; ++i)
        for (auto& v : img->plane(i)) v = uint8_t(16 + v * (i ? 224 : 219) / 255);
}

TEST(PixelPeers, YuvToArgbWithinBounds) {
    const int w = 256, h = 256;
    for (int32_t mode : {1, 3, int32_t(MPP_MODE_SPLIT)}) {
        Image full = Random(kI420, w, h, 5);
        Image got = Convert(kRGB32, w, h, full, Param(0, 0, mode));
        std::vector<uint8_t> want(size_t(w) * 4 * h);
        libyuv::J420ToARGB(full.planes()[0], full.pitches()[0], full.planes()[1], full.pitches()[1],
                           full.planes()[2], full.pitches()[2], want.data(), 4 * w, w, h);
        // The whole image goes in as one run, which matches `want` only while the pitch of `got`
        // is exactly 4 * w, here 1024.
        Spread s = SpreadOf(got.plane(0).data(), want.data(), size_t(w) * h);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(s.lo[c], -1) << "full range channel " << c;
            EXPECT_LE(s.hi[c], 1) << "full range channel " << c;
        }
        Image video = Random(kI420v, w, h, 6);
        // Random bytes cover 0 to 255, so they are squeezed first. The bounds below are for
        // samples inside the video range.
        ToVideoRange(&video);
        got = Convert(kRGB32, w, h, video, Param(0, 0, mode));
        libyuv::I420ToARGB(video.planes()[0], video.pitches()[0], video.planes()[1],
                           video.pitches()[1], video.planes()[2], video.pitches()[2], want.data(),
                           4 * w, w, h);
        s = SpreadOf(got.plane(0).data(), want.data(), size_t(w) * h);
        // B, G, R: blue [-3, +4], green and red [-1, +2].
        const int lo[3] = {-3, -1, -1}, hi[3] = {4, 2, 2};
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(s.lo[c], lo[c]) << "video range channel " << c;
            EXPECT_LE(s.hi[c], hi[c]) << "video range channel " << c;
        }
    }
}

// BT.709 video range against the exact formula, rounded: R = 1.164 (Y - 16) +
// 1.793 (V - 128), G = 1.164 (Y - 16) - 0.213 (U - 128) - 0.533 (V - 128),
// B = 1.164 (Y - 16) + 2.112 (U - 128).
TEST(PixelPeers, Bt709ToArgbWithinBoundsOfTheFormula) {
    const int w = 128, h = 128;
    Image in = Random(kI420h, w, h, 7);
    ToVideoRange(&in);
    Image got = Convert(kRGB32, w, h, in, Param());
    int lo = 0, hi = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double Y = in.plane(0)[size_t(y) * in.pitches()[0] + x] - 16.0;
            // Each chroma sample serves a 2x2 block without interpolation: pixels (0, 0) and (1,
            // 1) both read sample (0, 0).
            const double U = in.plane(1)[size_t(y / 2) * in.pitches()[1] + x / 2] - 128.0;
            const double V = in.plane(2)[size_t(y / 2) * in.pitches()[2] + x / 2] - 128.0;
            // The two scales stretch 219 luma steps and 224 chroma steps to 255. With Kr = 0.2126
            // and Kb = 0.0722, kc * 2 * (1 - Kb) is about 2.112 and kc * 2 * (1 - Kr) about 1.793,
            // the rounded factors given above.
            const double k = 255.0 / 219.0, kc = 255.0 / 224.0;
            const double rgb[3] = {k * Y + kc * 2 * (1 - 0.0722) * U,
                                   k * Y - kc * 2 * (1 - 0.0722) * 0.0722 / 0.7152 * U -
                                       kc * 2 * (1 - 0.2126) * 0.2126 / 0.7152 * V,
                                   k * Y + kc * 2 * (1 - 0.2126) * V};  // B, G, R
            const uint8_t* p = &got.plane(0)[size_t(y) * got.pitches()[0] + 4 * x];
            for (int c = 0; c < 3; ++c) {
                // Clamping comes before rounding because saturated colours leave the byte range: Y
                // 235 with U 240 gives blue 255 + 236.5, which has to count as 255.
                const int exact = int(std::lround(std::min(255.0, std::max(0.0, rgb[c]))));
                lo = std::min(lo, int(p[c]) - exact);
                hi = std::max(hi, int(p[c]) - exact);
            }
        }
    EXPECT_GE(lo, -1);
    EXPECT_LE(hi, 2);
}

TEST(PixelPeers, YuvToRgb565WithinALevelOfLibyuv) {
    const int w = 256, h = 128;
    Image in = Random(kI420, w, h, 8);
    for (int32_t mode : {1, 3, int32_t(MPP_MODE_SPLIT)}) {
        Image got = Convert(kRGB565, w, h, in, Param(0, 0, mode));
        std::vector<uint8_t> want(size_t(w) * 2 * h);
        libyuv::J420ToRGB565(in.planes()[0], in.pitches()[0], in.planes()[1], in.pitches()[1],
                             in.planes()[2], in.pitches()[2], want.data(), 2 * w, w, h);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* a = &got.plane(0)[size_t(y) * got.pitches()[0] + 2 * x];
                const uint8_t* b = &want[size_t(y) * 2 * w + 2 * x];
                // Low byte first: bytes 0x00, 0xF8 form 0xF800, which is red 31 with green and
                // blue 0.
                const uint32_t va = uint32_t(a[0] | a[1] << 8), vb = uint32_t(b[0] | b[1] << 8);
                // The fields are compared apart because a carry between them would distort a plain
                // difference: 0x07E0 and 0x0800 are 32 apart as numbers, yet differ by 63 levels
                // in green and 1 in red.
                worst = std::max({worst, std::abs(int(va >> 11) - int(vb >> 11)),
                                  std::abs(int((va >> 5) & 63) - int((vb >> 5) & 63)),
                                  std::abs(int(va & 31) - int(vb & 31))});
            }
        EXPECT_LE(worst, 1) << "mode " << mode;
    }
}

TEST(PixelPeers, Rgb32BilinearWithinBoundsOfOpenCv) {
    cv::setNumThreads(1);
    for (const char* name : {"astronaut.png", "chelsea.png"}) {
        const cv::Mat bgr = Photo(name);
        ASSERT_FALSE(bgr.empty()) << name << " (python3-skimage)";
        cv::Mat photo;
        cv::cvtColor(bgr, photo, cv::COLOR_BGR2BGRA);
        Image in = FromMat(kRGB32, photo);
        // The sizes cover an exact half, an uneven reduction and an enlargement, with integer
        // division dropping fractions: 512x512 gives 256x256, 341x307 and 768x682.
        for (auto [dw, dh] : {std::pair{photo.cols / 2, photo.rows / 2},
                              std::pair{photo.cols * 2 / 3, photo.rows * 3 / 5},
                              std::pair{photo.cols * 3 / 2, photo.rows * 4 / 3}}) {
            for (int32_t mode : {1, int32_t(MPP_MODE_SPLIT)}) {
                Image got = Convert(kRGB32, dw, dh, in, Param(MPP_INTERP_BILINEAR, 0, mode));
                cv::Mat want;
                cv::resize(photo, want, cv::Size(dw, dh), 0, 0, cv::INTER_LINEAR);
                // Zero pixels read nothing; this only yields a zeroed Spread for the rows to
                // widen.
                Spread s = SpreadOf(got.plane(0).data(), want.data, 0);
                for (int y = 0; y < dh; ++y) {
                    // Each side steps by its own row pitch, so padding on either is never
                    // compared.
                    const Spread r = SpreadOf(&got.plane(0)[size_t(y) * got.pitches()[0]],
                                              want.ptr(y), size_t(dw));
                    for (int c = 0; c < 3; ++c) {
                        s.lo[c] = std::min(s.lo[c], r.lo[c]);
                        s.hi[c] = std::max(s.hi[c], r.hi[c]);
                    }
                }
                for (int c = 0; c < 3; ++c) {
                    // The bounds are not symmetric: a channel may be up to 4 below OpenCV's but
                    // only 2 above it.
                    EXPECT_GE(s.lo[c], -4) << name << " to " << dw << "x" << dh;
                    EXPECT_LE(s.hi[c], 2) << name << " to " << dw << "x" << dh;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lupex::test
