// Identities of the engine: quarter turns, mirrors and flips undo themselves,
// a constant image stays constant under every resize.
#include "convert_test_util.h"

namespace lupex::test {
namespace {

// Four quarter turns give the input back, in the formats whose quarter turns
// are kernel work (NV21, NV12) and through the generic converter (I420).
TEST(Identities, FourQuarterTurns) {
    Rng rng(31);
    for (uint32_t id : {kNV21, kNV12, kI420}) {
        for (uint32_t turn : {uint32_t(MPP_ROTATE_90), uint32_t(MPP_ROTATE_270)}) {
            Image img(id, 64, 40);
            img.Fill(&rng);
            const Image original = img;
            for (int k = 0; k < 4; ++k) {
                Image next = Convert(id, img.height(), img.width(), img, Param(0, turn));
                img = next;
            }
            EXPECT_TRUE(img == original)
                << std::hex << id << " turn " << turn << ": " << img.FirstDifference(original);
        }
    }
}

// Mirror twice and flip twice give the input back; so does 180 degrees twice.
TEST(Identities, MirrorsAndFlipsTwice) {
    Rng rng(32);
    for (uint32_t id : {kNV21, kI420, kNV16, kYUYV})
        for (uint32_t o :
             {uint32_t(MPP_ORIENT_MIRROR), uint32_t(MPP_ORIENT_FLIP), uint32_t(MPP_ROTATE_180)}) {
            Image img(id, 48, 36);
            img.Fill(&rng);
            Image once = Convert(id, 48, 36, img, Param(0, o));
            const Image twice = Convert(id, 48, 36, once, Param(0, o));
            EXPECT_TRUE(twice == img)
                << std::hex << id << " orientation " << o << ": " << twice.FirstDifference(img);
        }
    // Planar to semi-planar mirrored (a kernel) and back (the generic converter).
    Image i420(kI420, 48, 36);
    i420.Fill(&rng);
    Image nv21 = Convert(kNV21, 48, 36, i420, Param(0, MPP_ORIENT_MIRROR));
    EXPECT_TRUE(Convert(kI420, 48, 36, nv21, Param(0, MPP_ORIENT_MIRROR)) == i420);
}

// NV12 to NV21 and back is the identity.
TEST(Identities, ChromaOrderRoundTrip) {
    Rng rng(33);
    Image nv12(kNV12, 37, 23);
    nv12.Fill(&rng);
    Image nv21 = Convert(kNV21, 37, 23, nv12, Param());
    EXPECT_TRUE(Convert(kNV12, 37, 23, nv21, Param()) == nv12);
}

// A constant image stays constant under every resize, nearest or bilinear, in
// every plane of the destination area.
TEST(Identities, ConstantImagesStayConstant) {
    const uint32_t formats[] = {kI420, kNV21, kNV12, kI422, kNV16, kYUYV, kGrey};
    const int sizes[][2] = {{17, 9}, {64, 48}, {100, 3}, {3, 100}, {128, 96}};
    for (uint32_t s : formats)
        for (uint32_t d : formats) {
            if ((s == kYUYV) != (d == kYUYV) && s != kGrey && d != kGrey) continue;
            for (const auto& z : sizes)
                for (int32_t interp : {0, 2}) {
                    Image src(s, 40, 30);
                    // Y 90, U 60, V 200: planes hold them by layout.
                    if (src.layout() == Layout::Planar) {
                        std::fill(src.plane(0).begin(), src.plane(0).end(), 90);
                        std::fill(src.plane(1).begin(), src.plane(1).end(), 60);
                        std::fill(src.plane(2).begin(), src.plane(2).end(), 200);
                    } else if (src.layout() == Layout::SemiPlanar) {
                        std::fill(src.plane(0).begin(), src.plane(0).end(), 90);
                        for (size_t i = 0; i < src.plane(1).size(); ++i)
                            src.plane(1)[i] = (s == kNV21 ? (i & 1) == 0 : (i & 1) == 1) ? 200 : 60;
                    } else if (s == kYUYV) {
                        for (size_t i = 0; i < src.plane(0).size(); ++i)
                            src.plane(0)[i] = (i & 1) == 0 ? 90 : ((i & 3) == 1 ? 60 : 200);
                    } else {
                        std::fill(src.plane(0).begin(), src.plane(0).end(), 90);
                    }
                    const Image out = Convert(d, z[0], z[1], src, Param(interp));
                    const bool greyIn = s == kGrey;
                    const uint8_t u = greyIn ? 128 : 60, v = greyIn ? 128 : 200;
                    bool ok = true;
                    if (out.layout() == Layout::Planar) {
                        ok = std::all_of(out.plane(0).begin(), out.plane(0).end(),
                                         [](uint8_t b) { return b == 90; }) &&
                             std::all_of(out.plane(1).begin(), out.plane(1).end(),
                                         [&](uint8_t b) { return b == u; }) &&
                             std::all_of(out.plane(2).begin(), out.plane(2).end(),
                                         [&](uint8_t b) { return b == v; });
                    } else if (out.layout() == Layout::SemiPlanar) {
                        ok = std::all_of(out.plane(0).begin(), out.plane(0).end(),
                                         [](uint8_t b) { return b == 90; });
                        for (size_t i = 0; i < out.plane(1).size(); ++i) {
                            const bool vByte = d == kNV21 ? (i & 1) == 0 : (i & 1) == 1;
                            ok = ok && out.plane(1)[i] == (vByte ? v : u);
                        }
                    } else if (d == kYUYV) {
                        for (size_t i = 0; i < out.plane(0).size(); ++i) {
                            const uint8_t want = (i & 1) == 0 ? 90 : ((i & 3) == 1 ? u : v);
                            // A YUYV row of odd width ends in half a pair nobody writes.
                            if (z[0] % 2 && (i % out.pitches()[0]) >= size_t(2 * z[0])) continue;
                            ok = ok && out.plane(0)[i] == want;
                        }
                    } else {
                        ok = std::all_of(out.plane(0).begin(), out.plane(0).end(),
                                         [](uint8_t b) { return b == 90; });
                    }
                    EXPECT_TRUE(ok) << std::hex << s << " -> " << d << std::dec << " " << z[0]
                                    << "x" << z[1] << " interp " << interp;
                }
        }
}

}  // namespace
}  // namespace lupex::test
