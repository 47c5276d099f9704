// Whole-image and rectangle copies between plane images, with the admitted
// format conversions, checked against a model of each pixel's U and V.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/otv.h"
#include "tests/common/test_util.h"

namespace {

constexpr int W = 6, H = 4;  // width 6: the third chroma pair of a row is not word-aligned

// An image with its own block; pitches wider than the rows.
struct Image {
    // The plane pointers point into this object's own block, so a copied Image would still refer
    // to the block of the one it was copied from.
    OSVLOFFSCREEN d{};
    std::vector<uint8_t> block;
    Image(uint32_t format, int32_t w, int32_t h) {
        d.format = format;
        d.width = w;
        d.height = h;
        // The pitch holds a packed row of 2 * w bytes plus 6 spare bytes. Each plane gets the full
        // height whatever the format, so one layout serves them all.
        const int32_t pitch = 2 * w + 6;
        // The filler 0xEE is 238, a value that none of the Y, U and V models produces for a 6 x 4
        // image, so a byte the copy forgot cannot pass for a correct one.
        block.assign(size_t(pitch) * h * 3, 0xEE);
        for (int p = 0; p < 3; ++p) {
            d.plane[p] = block.data() + size_t(pitch) * h * p;
            d.pitch[p] = pitch;
        }
        if (format == OSVL_PAF_YUYV || format == OSVL_PAF_UYVY) d.plane[1] = d.plane[2] = nullptr;
        // Relies on the numeric order of the format constants: those from NV12 upwards are treated
        // as two-plane formats, with U and V interleaved in plane 1.
        if (format >= OSVL_PAF_NV12) d.plane[2] = nullptr;
    }
};

// Over a 6 x 4 image Y spans 10 to 63, U 100 to 126 and V 200 to 226. The ranges do not overlap
// and each position has its own value, so a swapped channel or a shifted sample shows up.
uint8_t Y(int x, int y) {
    return uint8_t(10 + x + 16 * y);
}
uint8_t U(int cx, int cy) {
    return uint8_t(100 + cx + 8 * cy);
}
uint8_t V(int cx, int cy) {
    return uint8_t(200 + cx + 8 * cy);
}

// Formats not named here keep one chroma row per luma row.
bool HalfHeight(uint32_t f) {
    return f == OSVL_PAF_I420 || f == OSVL_PAF_NV12 || f == OSVL_PAF_NV21;
}

// Writes the model: luma Y(x, y), chroma of pixel pair j on chroma row r.
void Fill(Image& img) {
    // The chroma loop needs a plane 1, which the constructor sets to null for packed images. The
    // sources filled in these tests are all planar or semi-planar.
    OSVLOFFSCREEN& d = img.d;
    const int rows = HalfHeight(d.format) ? d.height / 2 : d.height;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            if (d.format == OSVL_PAF_YUYV)
                d.plane[0][y * d.pitch[0] + 2 * x] = Y(x, y);
            else
                d.plane[0][y * d.pitch[0] + x] = Y(x, y);
        }
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < d.width / 2; ++j) {
            switch (d.format) {
                case OSVL_PAF_I420:
                case OSVL_PAF_I422:
                    d.plane[1][r * d.pitch[1] + j] = U(j, r);
                    d.plane[2][r * d.pitch[2] + j] = V(j, r);
                    break;
                case OSVL_PAF_NV12:
                case OSVL_PAF_NV16:
                    d.plane[1][r * d.pitch[1] + 2 * j] = U(j, r);
                    d.plane[1][r * d.pitch[1] + 2 * j + 1] = V(j, r);
                    break;
                // NV21 and NV61 arrive here; they store V before U.
                default:
                    d.plane[1][r * d.pitch[1] + 2 * j] = V(j, r);
                    d.plane[1][r * d.pitch[1] + 2 * j + 1] = U(j, r);
            }
        }
}

// Checks a converted image against the model; `step` source chroma rows per
// destination chroma row (2 for 4:2:2 to 4:2:0).
void ExpectModel(const Image& img, int step) {
    // An ASSERT in a void helper leaves just the helper, not the calling test, so callers make
    // this their last step.
    const OSVLOFFSCREEN& d = img.d;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            if (d.format == OSVL_PAF_YUYV) {
                // Two pixels share four bytes in the order Y, U, Y, V. For x = 3 the group starts
                // at byte 4 and the luma is p[2], byte 6 of the row.
                const uint8_t* p = d.plane[0] + y * d.pitch[0] + 4 * (x / 2);
                ASSERT_EQ(p[2 * (x & 1)], Y(x, y));
                ASSERT_EQ(p[1], U(x / 2, y));
                ASSERT_EQ(p[3], V(x / 2, y));
            } else {
                ASSERT_EQ(d.plane[0][y * d.pitch[0] + x], Y(x, y));
            }
        }
    // The chroma was already checked with each pixel above, and a packed image has no plane 1 to
    // go on with.
    if (d.format == OSVL_PAF_YUYV) return;
    const int rows = HalfHeight(d.format) ? d.height / 2 : d.height;
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < d.width / 2; ++j) {
            if (d.format == OSVL_PAF_I420 || d.format == OSVL_PAF_I422) {
                // With step 2 the expected chroma is that of the even source row, not an average
                // of two rows. For pair 0 of destination row 1 that is U(0, 2) = 116, where
                // averaging rows 2 and 3 would give 120.
                ASSERT_EQ(d.plane[1][r * d.pitch[1] + j], U(j, r * step));
                ASSERT_EQ(d.plane[2][r * d.pitch[2] + j], V(j, r * step));
                continue;
            }
            const uint8_t* c = d.plane[1] + r * d.pitch[1] + 2 * j;
            const bool vu = d.format == OSVL_PAF_NV21 || d.format == OSVL_PAF_NV61;
            ASSERT_EQ(c[vu ? 1 : 0], U(j, r * step)) << "row " << r << " pair " << j;
            ASSERT_EQ(c[vu ? 0 : 1], V(j, r * step));
        }
}

struct Pair {
    uint32_t from, to;
    int step;
};

class CopyImageData : public ::testing::TestWithParam<Pair> {};

TEST_P(CopyImageData, ConvertsTheAdmittedPairs) {
    Image src(GetParam().from, W, H), dst(GetParam().to, W, H);
    Fill(src);
    ASSERT_EQ(otvCopyImageData(&dst.d, &src.d), MOK);
    ExpectModel(dst, GetParam().step);
}

// Step 2 goes with the pairs that drop from full-height to half-height chroma. The last three
// pairs copy between equal formats.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyImageData,
    ::testing::Values(Pair{OSVL_PAF_NV12, OSVL_PAF_NV21, 1}, Pair{OSVL_PAF_NV21, OSVL_PAF_NV12, 1},
                      Pair{OSVL_PAF_NV16, OSVL_PAF_NV61, 1}, Pair{OSVL_PAF_NV61, OSVL_PAF_NV16, 1},
                      Pair{OSVL_PAF_I422, OSVL_PAF_NV12, 2}, Pair{OSVL_PAF_I422, OSVL_PAF_NV21, 2},
                      Pair{OSVL_PAF_I422, OSVL_PAF_YUYV, 1}, Pair{OSVL_PAF_NV16, OSVL_PAF_NV12, 2},
                      Pair{OSVL_PAF_NV16, OSVL_PAF_NV21, 2}, Pair{OSVL_PAF_NV16, OSVL_PAF_YUYV, 1},
                      Pair{OSVL_PAF_NV61, OSVL_PAF_NV12, 2}, Pair{OSVL_PAF_NV61, OSVL_PAF_NV21, 2},
                      Pair{OSVL_PAF_NV61, OSVL_PAF_YUYV, 1}, Pair{OSVL_PAF_NV21, OSVL_PAF_NV21, 1},
                      Pair{OSVL_PAF_I422, OSVL_PAF_I422, 1}, Pair{OSVL_PAF_NV16, OSVL_PAF_NV16, 1}),
    [](const ::testing::TestParamInfo<Pair>& i) {
        // The name is built from letters, digits and underscores, as gtest requires of parameter
        // names, and each from/to pair occurs once, so the names stay unique.
        char name[32];
        std::snprintf(name, sizeof name, "x%03X_to_x%03X", i.param.from, i.param.to);
        return std::string(name);
    });

TEST(CopyImageData, RefusesAndLeavesTheDestinationUntouched) {
    Image src(OSVL_PAF_I420, W, H), dst(OSVL_PAF_NV12, W, H);
    Fill(src);
    const std::vector<uint8_t> before = dst.block;
    EXPECT_EQ(otvCopyImageData(&dst.d, &src.d), MERR_INVALID_PARAM);
    // Compares the whole block, row padding and unused planes included, so a partial write before
    // the refusal would be noticed.
    EXPECT_EQ(dst.block, before);
    Image small(OSVL_PAF_I420, W - 2, H);
    EXPECT_EQ(otvCopyImageData(&small.d, &src.d), MERR_INVALID_PARAM);
    EXPECT_EQ(otvCopyImageData(nullptr, &src.d), MERR_INVALID_PARAM);
    // Both images share this format, so the refusal comes from the format itself and has a
    // different code from a mismatched pair.
    Image rgb(0x201, W, H), rgb2(0x201, W, H);
    EXPECT_EQ(otvCopyImageData(&rgb2.d, &rgb.d), MERR_UNSUPPORTED);
    Image missing(OSVL_PAF_NV12, W, H);
    // NV21 to NV12 is an admitted pair of equal size, which leaves the null chroma plane as the
    // one reason to refuse.
    missing.d.plane[1] = nullptr;
    Image nv21(OSVL_PAF_NV21, W, H);
    Fill(nv21);
    EXPECT_EQ(otvCopyImageData(&missing.d, &nv21.d), MERR_INVALID_PARAM);
}

TEST(UVImageSwap, SwapsEveryPairIncludingTheLastOne) {
    Image img(OSVL_PAF_NV12, W, H);
    Fill(img);
    otvUVImage_Swap(&img.d);
    // The swap works in place on the same plane. The format is set here so that ExpectModel looks
    // for V first in each pair.
    img.d.format = OSVL_PAF_NV21;
    ExpectModel(img, 1);
}

TEST(CopyImageRect, CopiesLumaAndChromaWithinBothImages) {
    Image src(OSVL_PAF_NV21, 20, 12), dst(OSVL_PAF_NV21, 20, 12);
    lupex::test::Rng rng(5);
    rng.Fill(src.block.data(), src.block.size());
    std::memset(dst.block.data(), 0, dst.block.size());
    // The arguments are source left and top, destination left and top, then width and height. For
    // chroma the rows halve, 2 to 1 and 6 to 3, while the byte columns stay, because a U/V pair
    // takes two bytes for two pixels.
    otvCopyImageRect(&src.d, &dst.d, 4, 2, 8, 6, 6, 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(std::memcmp(dst.d.plane[0] + (6 + r) * dst.d.pitch[0] + 8,
                              src.d.plane[0] + (2 + r) * src.d.pitch[0] + 4, 6),
                  0);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(std::memcmp(dst.d.plane[1] + (3 + r) * dst.d.pitch[1] + 8,
                              src.d.plane[1] + (1 + r) * src.d.pitch[1] + 4, 6),
                  0);
    // A rectangle reaching past both images is clipped (the sanitizer run
    // shows nothing is touched outside).
    otvCopyImageRect(&src.d, &dst.d, 16, 10, 18, 8, 40, 40);
    // Cutting 6 columns and rows off the source side moves the destination by the same amount, so
    // source pixel (0, 0) lands at (6, 6). The first copy started at column 8 and did not touch
    // that pixel.
    otvCopyImageRect(&src.d, &dst.d, -6, -6, 0, 0, 8, 8);
    EXPECT_EQ(dst.d.plane[0][6 * dst.d.pitch[0] + 6], src.d.plane[0][0]);
}

}  // namespace
