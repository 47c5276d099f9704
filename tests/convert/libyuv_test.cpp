// The camera roads and the quarter turns and mirrors of the semi-planar and
// planar formats against libyuv, byte for byte, through split handles as the
// image library makes them.
#include "convert_test_util.h"

#include <libyuv.h>

namespace lupex::test {
namespace {

struct Size {
    int w, h;
};

// Even and odd sizes; the large one only outside the sanitizers.
std::vector<Size> Sizes() {
    std::vector<Size> s = {{64, 48}, {641, 481}, {98, 34}, {35, 17}, {2, 2}, {1, 1}};
    if (!kSanitized) s.push_back({1923, 1081});
    return s;
}

Image RandomImage(uint32_t id, int w, int h, uint64_t seed) {
    Rng rng(seed);
    Image img(id, w, h);
    img.Fill(&rng);
    return img;
}

// libyuv's views of our images.
struct Planar {
    uint8_t *y, *u, *v;
    int sy, su, sv;
};
Planar I420Of(Image& i) {
    return {i.plane(0).data(), i.plane(1).data(), i.plane(2).data(),
            i.pitches()[0],    i.pitches()[1],    i.pitches()[2]};
}

TEST(Libyuv, I420ToNV21AndNV12) {
    for (Size s : Sizes()) {
        Image src = RandomImage(kI420, s.w, s.h, uint64_t(s.w) * 7 + s.h);
        const Planar p = I420Of(src);
        Image got21 = Convert(kNV21, s.w, s.h, src, Param());
        Image want21(kNV21, s.w, s.h);
        libyuv::I420ToNV21(p.y, p.sy, p.u, p.su, p.v, p.sv, want21.plane(0).data(), s.w,
                           want21.plane(1).data(), want21.pitches()[1], s.w, s.h);
        EXPECT_TRUE(got21 == want21) << s.w << "x" << s.h << ": " << got21.FirstDifference(want21);
        Image got12 = Convert(kNV12, s.w, s.h, src, Param());
        Image want12(kNV12, s.w, s.h);
        libyuv::I420ToNV12(p.y, p.sy, p.u, p.su, p.v, p.sv, want12.plane(0).data(), s.w,
                           want12.plane(1).data(), want12.pitches()[1], s.w, s.h);
        EXPECT_TRUE(got12 == want12) << s.w << "x" << s.h << ": " << got12.FirstDifference(want12);
    }
}

TEST(Libyuv, NV21AndNV12ToI420) {
    for (Size s : Sizes()) {
        for (uint32_t id : {kNV21, kNV12}) {
            Image src = RandomImage(id, s.w, s.h, uint64_t(s.w) * 3 + s.h + id);
            Image got = Convert(kI420, s.w, s.h, src, Param());
            Image want(kI420, s.w, s.h);
            const Planar d = I420Of(want);
            // NV21 is NV12 with the chroma planes named the other way round.
            if (id == kNV21)
                libyuv::NV21ToI420(src.plane(0).data(), s.w, src.plane(1).data(), src.pitches()[1],
                                   d.y, d.sy, d.u, d.su, d.v, d.sv, s.w, s.h);
            else
                libyuv::NV12ToI420(src.plane(0).data(), s.w, src.plane(1).data(), src.pitches()[1],
                                   d.y, d.sy, d.u, d.su, d.v, d.sv, s.w, s.h);
            EXPECT_TRUE(got == want) << std::hex << id << std::dec << " " << s.w << "x" << s.h
                                     << ": " << got.FirstDifference(want);
        }
    }
}

// The image library feeds the JPEG encoder in strips of at most 32 rows and
// decodes into bitmaps band by band; strips give the whole-image bytes.
TEST(Libyuv, StripsGiveTheWholeImage) {
    for (Size s : {Size{642, 203}, Size{99, 77}}) {
        for (auto [from, to] : {std::pair{kNV21, kI420}, std::pair{kI420, kNV21}}) {
            Image src = RandomImage(from, s.w, s.h, 11);
            Image whole = Convert(to, s.w, s.h, src, Param());
            Image strips(to, s.w, s.h);
            Handle h(Desc(to, s.w, s.h), Desc(from, s.w, s.h), Param());
            ASSERT_EQ(h.status(), MOK);
            for (int y = 0; y < s.h; y += 32) {
                const MIntRect r = {0, y, s.w, std::min(y + 32, s.h)};
                ASSERT_EQ(MPProcess(h.get(), strips.planes(), &r, strips.pitches(), src.planes(),
                                    src.pitches()),
                          MOK);
            }
            EXPECT_TRUE(strips == whole) << strips.FirstDifference(whole);
        }
    }
}

libyuv::RotationMode RotationOf(uint32_t orientation) {
    switch (orientation) {
        case MPP_ROTATE_90:
            return libyuv::kRotate90;
        case MPP_ROTATE_180:
            return libyuv::kRotate180;
        case MPP_ROTATE_270:
            return libyuv::kRotate270;
        default:
            return libyuv::kRotate0;
    }
}

// libyuv's I420 image of an I420 source under an orientation: quarter turns,
// mirror (I420Mirror) and flip (a negative height).
Image LibyuvOriented(Image& src, uint32_t orientation) {
    const int w = src.width(), h = src.height();
    const bool t = orientation & 1;
    Image out(kI420, t ? h : w, t ? w : h);
    const Planar s = I420Of(src), d = I420Of(out);
    if (orientation == MPP_ORIENT_MIRROR)
        libyuv::I420Mirror(s.y, s.sy, s.u, s.su, s.v, s.sv, d.y, d.sy, d.u, d.su, d.v, d.sv, w, h);
    else if (orientation == MPP_ORIENT_FLIP)
        libyuv::I420Copy(s.y, s.sy, s.u, s.su, s.v, s.sv, d.y, d.sy, d.u, d.su, d.v, d.sv, w, -h);
    else
        libyuv::I420Rotate(s.y, s.sy, s.u, s.su, s.v, s.sv, d.y, d.sy, d.u, d.su, d.v, d.sv, w, h,
                           RotationOf(orientation));
    return out;
}

Image ToNV21(Image& i420) {
    Image out(kNV21, i420.width(), i420.height());
    const Planar s = I420Of(i420);
    libyuv::I420ToNV21(s.y, s.sy, s.u, s.su, s.v, s.sv, out.plane(0).data(), out.pitches()[0],
                       out.plane(1).data(), out.pitches()[1], i420.width(), i420.height());
    return out;
}

Image ToI420(Image& nv21) {
    Image out(kI420, nv21.width(), nv21.height());
    const Planar d = I420Of(out);
    libyuv::NV21ToI420(nv21.plane(0).data(), nv21.pitches()[0], nv21.plane(1).data(),
                       nv21.pitches()[1], d.y, d.sy, d.u, d.su, d.v, d.sv, nv21.width(),
                       nv21.height());
    return out;
}

class LibyuvOrientation : public ::testing::TestWithParam<uint32_t> {};

// Odd sizes too: along a mirrored or flipped axis of odd extent the destination
// pairs its chroma its own way, as libyuv does.
TEST_P(LibyuvOrientation, I420ToNV21) {
    const uint32_t o = GetParam();
    for (Size s : {Size{64, 48}, Size{160, 90}, Size{36, 20}, Size{35, 17}, Size{33, 22}}) {
        Image src = RandomImage(kI420, s.w, s.h, o * 31 + s.w);
        Image ref = LibyuvOriented(src, o);
        const Image want = ToNV21(ref);
        const Image got = Convert(kNV21, ref.width(), ref.height(), src, Param(0, o));
        EXPECT_TRUE(got == want) << s.w << "x" << s.h << ": " << got.FirstDifference(want);
    }
}

TEST_P(LibyuvOrientation, NV21ToI420AndNV21) {
    const uint32_t o = GetParam();
    for (Size s : {Size{64, 48}, Size{160, 90}, Size{36, 20}, Size{35, 17}, Size{33, 22}}) {
        Image i420 = RandomImage(kI420, s.w, s.h, o * 17 + s.h);
        Image src = ToNV21(i420);
        Image want = LibyuvOriented(i420, o);
        const Image got = Convert(kI420, want.width(), want.height(), src, Param(0, o));
        EXPECT_TRUE(got == want) << "to I420 " << s.w << "x" << s.h << ": "
                                 << got.FirstDifference(want);
        const Image want21 = ToNV21(want);
        const Image got21 = Convert(kNV21, want.width(), want.height(), src, Param(0, o));
        EXPECT_TRUE(got21 == want21)
            << "to NV21 " << s.w << "x" << s.h << ": " << got21.FirstDifference(want21);
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, LibyuvOrientation,
                         ::testing::Values(MPP_ORIENT_MIRROR, MPP_ORIENT_FLIP, MPP_ROTATE_90,
                                           MPP_ROTATE_180, MPP_ROTATE_270),
                         [](const auto& info) {
                             return "orientation_" + std::to_string(info.param);
                         });

// Quarter turns, mirrors and flips of images whose bands hold whole transpose
// tiles and ragged ones, odd sizes included: planar 4:2:0 to itself and to
// NV21, NV21 to planar 4:2:0 and to itself, against libyuv.
TEST(Libyuv, OrientationsOfLargeImages) {
    std::vector<Size> sizes = {{641, 481}, {98, 35}};
    if (!kSanitized) sizes.push_back({1923, 1081});
    for (Size s : sizes)
        for (uint32_t o :
             {uint32_t(MPP_ROTATE_90), uint32_t(MPP_ROTATE_270), uint32_t(MPP_ROTATE_180),
              uint32_t(MPP_ORIENT_MIRROR), uint32_t(MPP_ORIENT_FLIP)}) {
            Image i420 = RandomImage(kI420, s.w, s.h, o * 13 + s.w);
            Image nv21 = ToNV21(i420);
            Image want = LibyuvOriented(i420, o);
            const Image want21 = ToNV21(want);
            const int w = want.width(), h = want.height();
            const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) +
                                     " orientation " + std::to_string(o);
            const Image a = Convert(kI420, w, h, i420, Param(0, o));
            EXPECT_TRUE(a == want) << "I420 to I420 " << what << ": " << a.FirstDifference(want);
            const Image b = Convert(kNV21, w, h, i420, Param(0, o));
            EXPECT_TRUE(b == want21)
                << "I420 to NV21 " << what << ": " << b.FirstDifference(want21);
            const Image c = Convert(kI420, w, h, nv21, Param(0, o));
            EXPECT_TRUE(c == want) << "NV21 to I420 " << what << ": " << c.FirstDifference(want);
            const Image d = Convert(kNV21, w, h, nv21, Param(0, o));
            EXPECT_TRUE(d == want21)
                << "NV21 to NV21 " << what << ": " << d.FirstDifference(want21);
        }
}

// Same-format packed RGB at 1:1: a crop is libyuv's row copy, a flip its copy
// with a negative height, a mirror RGB24Mirror or ARGBMirror.
TEST(Libyuv, PackedRgbCopiesAndMirrors) {
    std::vector<Size> sizes = {{641, 481}, {35, 17}, {1, 1}};
    if (!kSanitized) sizes.push_back({1923, 1081});
    for (Size s : sizes)
        for (auto [id, bpp] : {std::pair{kRGB24, 3}, std::pair{kRGB32, 4}, std::pair{kRGB565, 2}}) {
            Image src = RandomImage(id, s.w, s.h, uint64_t(s.w) * 5 + bpp);
            const std::string what =
                std::to_string(id) + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
            // The middle half as the image library crops it: planes at the crop's corner.
            const int cx = s.w / 4, cy = s.h / 4, cw = std::max(1, s.w / 2),
                      ch = std::max(1, s.h / 2);
            Image crop(id, cw, ch), want(id, cw, ch);
            uint8_t* corner =
                src.plane(0).data() + size_t(cy) * src.pitches()[0] + size_t(cx) * bpp;
            uint8_t* cornerPlanes[3] = {corner, corner, corner};
            Handle h(Desc(id, cw, ch), Desc(id, cw, ch), Param());
            ASSERT_EQ(MPProcess(h.get(), crop.planes(), nullptr, crop.pitches(), cornerPlanes,
                                src.pitches()),
                      MOK);
            libyuv::CopyPlane(corner, src.pitches()[0], want.plane(0).data(), want.pitches()[0],
                              cw * bpp, ch);
            EXPECT_TRUE(crop == want) << "crop " << what;
            Image flipped = Convert(id, s.w, s.h, src, Param(0, MPP_ORIENT_FLIP)),
                  wantFlip(id, s.w, s.h);
            libyuv::CopyPlane(src.plane(0).data(), src.pitches()[0], wantFlip.plane(0).data(),
                              wantFlip.pitches()[0], s.w * bpp, -s.h);
            EXPECT_TRUE(flipped == wantFlip) << "flip " << what;
            if (bpp == 2) continue;  // libyuv mirrors no 16-bit RGB
            Image mirrored = Convert(id, s.w, s.h, src, Param(0, MPP_ORIENT_MIRROR)),
                  wantMirror(id, s.w, s.h);
            if (bpp == 3)
                libyuv::RGB24Mirror(src.plane(0).data(), src.pitches()[0],
                                    wantMirror.plane(0).data(), wantMirror.pitches()[0], s.w, s.h);
            else
                libyuv::ARGBMirror(src.plane(0).data(), src.pitches()[0],
                                   wantMirror.plane(0).data(), wantMirror.pitches()[0], s.w, s.h);
            EXPECT_TRUE(mirrored == wantMirror)
                << "mirror " << what << ": " << mirrored.FirstDifference(wantMirror);
        }
}

// NV12 rotated straight into planar 4:2:0, as libyuv's NV12ToI420Rotate does.
TEST(Libyuv, NV12ToI420Rotate270) {
    Image i420 = RandomImage(kI420, 96, 64, 3);
    Image nv12(kNV12, 96, 64);
    const Planar s = I420Of(i420);
    libyuv::I420ToNV12(s.y, s.sy, s.u, s.su, s.v, s.sv, nv12.plane(0).data(), 96,
                       nv12.plane(1).data(), 96, 96, 64);
    Image want(kI420, 64, 96);
    const Planar d = I420Of(want);
    libyuv::NV12ToI420Rotate(nv12.plane(0).data(), 96, nv12.plane(1).data(), 96, d.y, d.sy, d.u,
                             d.su, d.v, d.sv, 96, 64, libyuv::kRotate270);
    // NV12 to I420 turned by 270 degrees is left to the generic converter, NV21 to
    // I420 to the R270 kernels: both must give libyuv's bytes.
    EXPECT_TRUE(Convert(kI420, 64, 96, nv12, Param(0, MPP_ROTATE_270)) == want);
    Image nv21 = ToNV21(i420);
    const Image got = Convert(kI420, 64, 96, nv21, Param(0, MPP_ROTATE_270));
    EXPECT_TRUE(got == want) << got.FirstDifference(want);
}

}  // namespace
}  // namespace lupex::test
