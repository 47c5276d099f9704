// The post-processor's interface: creation, its statuses on bad input,
// rectangle mapping, the version, and the conversions the interface singles
// out (alpha ids, dither, whole-area and point-relative calls).
#include "convert_test_util.h"

namespace lupex::test {
namespace {

// Every field must be zero. AlignExtremeRectangles uses this to tell which side of a case was left
// for MPPAlign to fill, because a rectangle written as {} has four zero fields.
bool IsZeroRect(const MIntRect& r) {
    return !r.left && !r.top && !r.right && !r.bottom;
}

// Starts from a valid 16x16 pair and spoils one thing per row, so each status can be traced to a
// single cause.
TEST(PostProcessor, RefusesBadDescriptionsAndParameters) {
    const MPP_IMAGE_DESC ok = Desc(kI420, 16, 16);
    struct Case {
        MPP_IMAGE_DESC dst, src;
        MPP_PARAM p;
        MPP_RESULT want;
    };
    std::vector<Case> cases;
    // The descriptions and parameters are taken by value and copied into the row, so the single
    // `p` below can be changed and added again without altering earlier rows.
    const auto add = [&](MPP_IMAGE_DESC d, MPP_IMAGE_DESC s, MPP_PARAM p, MPP_RESULT r) {
        cases.push_back({d, s, p, r});
    };
    add(Desc(kI420, 0, 16), ok, Param(), MERR_INVALID_PARAM);
    add(ok, Desc(kI420, 16, -4), Param(), MERR_INVALID_PARAM);
    add(Desc(kI420, -16, 16), ok, Param(), MERR_INVALID_PARAM);
    add(ok, Desc(kI420, 40000, 16), Param(), MERR_INVALID_PARAM);
    add(Desc(kI420, 16, 1 << 20), ok, Param(), MERR_INVALID_PARAM);
    add(ok, Desc(0x20000000u, 16, 16), Param(), MERR_UNSUPPORTED);
    add(Desc(0x44000000u, 16, 16), ok, Param(), MERR_UNSUPPORTED);  // indexed destination
    add(ok, Desc(0x44000000u, 16, 16), Param(),
        MERR_INVALID_PARAM);  // indexed source without palette
    add(Desc(0x15000333u, 16, 16), ok, Param(), MERR_UNSUPPORTED);  // 16-bit 4-4-4 from YUV
    // `p` is rebuilt from Param() before each new field is spoiled; otherwise the bad origin of
    // one row would also be present in the next and could be the real reason for its status.
    MPP_PARAM p = Param();
    p.srcOrgX = -1;
    add(ok, ok, p, MERR_INVALID_PARAM);
    p = Param();
    p.dstOrgY = 32767;
    add(ok, ok, p, MERR_INVALID_PARAM);
    p = Param();
    // An inverted rectangle, right 2 being less than left 4. The two rows after it overwrite the
    // whole clip, so they need no fresh Param().
    p.srcClip = {4, 4, 2, 10};
    add(ok, ok, p, MERR_INVALID_PARAM);
    p.srcClip = {-1, 0, 10, 10};
    add(ok, ok, p, MERR_INVALID_PARAM);
    p.srcClip = {0, 0, 40000, 10};
    add(ok, ok, p, MERR_INVALID_PARAM);
    // The one row that must succeed: a single pixel enlarged to a width of 32767, next to the rows
    // above that refuse 40000 and 1 << 20.
    add(Desc(kI420, 32767, 1), Desc(kI420, 1, 1), Param(), MOK);
    for (const Case& c : cases) {
        // The handle starts as a non-null pointer that is no handle. The null check below
        // therefore proves that a failed MPPCreate clears it, and without that clearing MPPDestroy
        // would be handed the address of `cases`.
        MPP_HANDLE h = reinterpret_cast<MPP_HANDLE>(&cases);
        EXPECT_EQ(MPPCreate(&c.dst, &c.src, &c.p, &h), c.want)
            << std::hex << c.dst.colorId << " " << c.src.colorId << std::dec << " " << c.dst.width
            << "x" << c.dst.height;
        if (c.want != MOK) EXPECT_EQ(h, nullptr);
        MPPDestroy(h);
    }
    // Null arguments are tried one at a time, with the others valid. The last line fixes that
    // destroying a null handle succeeds, which the loop above relies on for its refused rows.
    MPP_HANDLE h = nullptr;
    const MPP_PARAM q = Param();
    EXPECT_EQ(MPPCreate(nullptr, &ok, &q, &h), MERR_INVALID_PARAM);
    EXPECT_EQ(MPPCreate(&ok, &ok, nullptr, &h), MERR_INVALID_PARAM);
    EXPECT_EQ(MPPCreate(&ok, &ok, &q, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(MPPDestroy(nullptr), MOK);
}

TEST(PostProcessor, ProcessRefusesMissingPlanes) {
    Rng rng(1);
    Image src(kI420, 16, 16);
    src.Fill(&rng);
    Image dst(kNV21, 16, 16);
    // A known value in the destination lets the loop at the end show that none of the refused
    // calls wrote to plane 0.
    dst.Set(7);
    Handle h(Desc(kNV21, 16, 16), Desc(kI420, 16, 16), Param());
    ASSERT_EQ(h.status(), MOK);
    // I420 keeps its third plane separately, so a null there is a missing plane; for the NV21 side
    // it is the first plane that is taken away.
    uint8_t* noV[3] = {src.planes()[0], src.planes()[1], nullptr};
    uint8_t* noY[3] = {nullptr, dst.planes()[1], dst.planes()[2]};
    EXPECT_EQ(MPProcess(h.get(), dst.planes(), nullptr, dst.pitches(), noV, src.pitches()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MPProcess(h.get(), noY, nullptr, dst.pitches(), src.planes(), src.pitches()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MPProcess(h.get(), nullptr, nullptr, dst.pitches(), src.planes(), src.pitches()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MPProcess(h.get(), dst.planes(), nullptr, nullptr, src.planes(), src.pitches()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MPProcess(nullptr, dst.planes(), nullptr, dst.pitches(), src.planes(), src.pitches()),
              MERR_INVALID_PARAM);
    for (uint8_t b : dst.plane(0)) ASSERT_EQ(b, 7);
}

// The pass runner refuses a NULL plane its side's format uses, before writing;
// a packed side needs plane 0 only.
TEST(PostProcessor, RunPassRefusesMissingPlanes) {
    Rng rng(11);
    Image src(kI420, 16, 16);
    src.Fill(&rng);
    Image dst(kI420, 16, 16);
    dst.Set(7);
    Handle h(Desc(kI420, 16, 16), Desc(kI420, 16, 16), Param(0, 0, 1));
    ASSERT_EQ(h.status(), MOK);
    // The pass is read out of the handle's own record and run directly, so `h` has to stay in
    // scope for as long as `pass` is used.
    MPP_PASS* pass = h.get()->pass1;
    uint8_t* noU[3] = {dst.planes()[0], nullptr, dst.planes()[2]};
    uint8_t* noV[3] = {src.planes()[0], src.planes()[1], nullptr};
    EXPECT_EQ(MPPRunPass(pass, noU, nullptr, dst.pitches(), src.planes(), src.pitches()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MPPRunPass(pass, dst.planes(), nullptr, dst.pitches(), noV, src.pitches()),
              MERR_INVALID_PARAM);
    // All three planes are checked, because a runner that wrote the first plane before noticing
    // the null second one would still return the right status.
    for (int i = 0; i < 3; ++i)
        for (uint8_t b : dst.plane(i)) ASSERT_EQ(b, 7) << i;

    Image packed(kRGB24, 16, 16);
    packed.Set(7);
    Handle rgb(Desc(kRGB24, 16, 16), Desc(kI420, 16, 16), Param(0, 0, 1));
    ASSERT_EQ(rgb.status(), MOK);
    // RGB24 holds everything in plane 0, so nulls in the other two entries must be accepted. The
    // comparison below also requires the directly run pass to give the same bytes as Convert with
    // the same parameters.
    uint8_t* only[3] = {packed.planes()[0], nullptr, nullptr};
    EXPECT_EQ(
        MPPRunPass(rgb.get()->pass1, only, nullptr, packed.pitches(), src.planes(), src.pitches()),
        MOK);
    EXPECT_TRUE(packed == Convert(kRGB24, 16, 16, src, Param(0, 0, 1)));
}

TEST(PostProcessor, Version) {
    int32_t major = 0, minor = 0, build = 0;
    char text[16];
    // Filling with 'x' makes each written byte visible, including whether a terminator was stored
    // after the text.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(PostProcessGetVersionInfo(&major, &minor, &build, text, 16), MOK);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 8);
    EXPECT_STREQ(text, "SVN:01893");
    std::memset(text, 'x', sizeof text);
    // The text has nine characters, so a size of 9 holds them exactly and index 9 keeps its 'x'.
    // The string is built with an explicit length since there is no terminator to stop at.
    PostProcessGetVersionInfo(&major, &minor, &build, text, 9);
    EXPECT_EQ(std::string(text, 10), "SVN:01893x");  // nine characters, no terminator
    std::memset(text, 'x', sizeof text);
    // One byte too few for the nine characters: nothing may be copied, not even a shortened text.
    PostProcessGetVersionInfo(&major, &minor, &build, text, 8);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(PostProcessGetVersionInfo(nullptr, &minor, &build, nullptr, 0), MERR_INVALID_PARAM);
}

TEST(PostProcessor, AlignMapsRectangles) {
    Handle one(Desc(kI420, 64, 64), Desc(kI420, 64, 64), Param());
    // An all-zero rectangle marks the side to be computed from the other one. That is why `s` is
    // cleared again before the next mapping.
    MIntRect d = {0, 0, 16, 16}, s = {0, 0, 0, 0};
    EXPECT_EQ(MPPAlign(one.get(), &d, &s), MOK);
    EXPECT_EQ(s.right, 16);
    EXPECT_EQ(s.bottom, 16);
    EXPECT_EQ(s.left, 0);
    Handle half(Desc(kI420, 64, 64), Desc(kI420, 128, 128), Param(MPP_INTERP_BILINEAR));
    s = {0, 0, 0, 0};
    // At a 2:1 reduction the 16 destination columns span 32 source columns, and with bilinear
    // interpolation the expected edge lies one further, at 33.
    EXPECT_EQ(MPPAlign(half.get(), &d, &s), MOK);
    EXPECT_EQ(s.right, 33);
    EXPECT_EQ(s.bottom, 33);
    EXPECT_EQ(MPPAlign(half.get(), &d, &d), MERR_INVALID_PARAM);
    EXPECT_EQ(MPPAlign(half.get(), nullptr, &s), MERR_INVALID_PARAM);
    // Source to destination: the mapped area covers the rectangle it came from.
    MIntRect back = {0, 0, 0, 0}, src = {10, 20, 30, 40};
    EXPECT_EQ(MPPAlign(half.get(), &back, &src), MOK);
    // Centres: left = (10 x 65536 - 32768) / 0x20000 = 4, right = (29 x 65536 -
    // 32768) / 0x20000 + 1 = 15.
    EXPECT_EQ(back.left, 4);
    // Rows go the same way: top = (20 x 65536 - 32768) / 0x20000 = 9, bottom = (39 x 65536 -
    // 32768) / 0x20000 + 1 = 20.
    EXPECT_EQ(back.top, 9);
    EXPECT_EQ(back.right, 15);
    EXPECT_EQ(back.bottom, 20);
}

// Rectangles at the ends of the int32 range map without wrapping: what lies
// outside an image maps to an empty (inverted) or clamped rectangle.
TEST(PostProcessor, AlignExtremeRectangles) {
    MPP_PARAM p = Param(0, MPP_ORIENT_FLIP);
    p.dstOrgX = 5;
    Handle h(Desc(kI420, 64, 48), Desc(kI420, 64, 48), p);
    ASSERT_EQ(h.status(), MOK);
    // In each row one of `d` and `s` is zero and gets filled in. With the origin at 5 and the
    // flip, destination columns 0 to 10 give source right edge 10 - 5 = 5, and rows 0 to 10 become
    // 48 - 10 = 38 to 48. Going back, source right edge 64 becomes 69.
    const struct {
        MIntRect d, s, want;
    } cases[] = {
        {{INT32_MIN, 0, 10, 10}, {}, {0, 38, 5, 48}},
        {{0, 0, 10, INT32_MIN + 1}, {}, {0, INT32_MAX, 5, 48}},
        {{}, {INT32_MAX - 1, 0, INT32_MAX, 1}, {INT32_MAX, 47, 69, 48}},
        {{}, {0, INT32_MIN, 64, 48}, {5, 0, 69, 48}},
    };
    for (const auto& c : cases) {
        MIntRect d = c.d, s = c.s;
        ASSERT_EQ(MPPAlign(h.get(), &d, &s), MOK);
        // The choice looks at the untouched `c.s`, because MPPAlign has already written over one
        // of the local copies.
        const MIntRect& got = IsZeroRect(c.s) ? s : d;
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

// Destination to source and back contains the original rectangle, through
// every orientation.
TEST(PostProcessor, AlignRoundTrip) {
    Rng rng(8);
    for (uint32_t o = 0; o < 8; ++o) {
        // Odd orientations exchange width and height, so the destination is declared 48x64 for
        // them and the scale stays 1:1.
        const bool t = o & 1;
        Handle h(Desc(kI420, t ? 48 : 64, t ? 64 : 48), Desc(kI420, 64, 48), Param(0, o));
        for (int k = 0; k < 50; ++k) {
            const int l = int(rng.Below(30)), tp = int(rng.Below(20));
            // The largest right edge is 29 + 16 = 45 and the largest bottom 19 + 16 = 35, inside
            // both destination shapes. Braces evaluate their elements in order, so the random
            // sequence is the same on each run.
            MIntRect d = {l, tp, l + 1 + int(rng.Below(16)), tp + 1 + int(rng.Below(16))};
            MIntRect s = {0, 0, 0, 0}, back = {0, 0, 0, 0};
            ASSERT_EQ(MPPAlign(h.get(), &d, &s), MOK);
            ASSERT_EQ(MPPAlign(h.get(), &back, &s), MOK);
            EXPECT_LE(back.left, d.left);
            EXPECT_LE(back.top, d.top);
            EXPECT_GE(back.right, d.right);
            EXPECT_GE(back.bottom, d.bottom);
        }
    }
}

// 0x37000777 converts exactly like 0x17000777 and the caller's records stay.
TEST(PostProcessor, AlphaIdsAndCallerRecords) {
    Rng rng(2);
    Image src(kI420, 8, 8);
    src.Fill(&rng);
    MPP_PARAM p = Param();
    // Both conversions get the same nonzero alpha, so a difference in how the two ids treat it
    // would show in the final comparison.
    p.alpha = 99;
    const Image a = Convert(0x17000777u, 8, 8, src, p);
    MPP_IMAGE_DESC d = Desc(0x37000777u, 8, 8);
    const MPP_IMAGE_DESC s = Desc(kI420, 8, 8);
    const MPP_PARAM keep = p;
    MPP_HANDLE h = nullptr;
    ASSERT_EQ(MPPCreate(&d, &s, &p, &h), MOK);
    EXPECT_EQ(d.colorId, 0x37000777u);
    EXPECT_EQ(std::memcmp(&keep, &p, sizeof p), 0);
    // The image is declared with the 0x17000777 id although `h` was created for 0x37000777, so it
    // is laid out just as `a` is.
    Image b(0x17000777u, 8, 8);
    ASSERT_EQ(MPProcess(h, b.planes(), nullptr, b.pitches(), src.planes(), src.pitches()), MOK);
    MPPDestroy(h);
    EXPECT_TRUE(a == b);
}

// Dither is kept for 16-bit destinations only.
TEST(PostProcessor, DitherOnlyForSixteenBits) {
    Rng rng(6);
    Image src(kI420, 16, 8);
    src.Fill(&rng);
    MPP_PARAM p = Param();
    const Image plain = Convert(kRGB24, 16, 8, src, p);
    p.dither = 1;
    EXPECT_TRUE(Convert(kRGB24, 16, 8, src, p) == plain);
    // The check needs both halves: RGB24 must ignore the flag, while RGB565 must change with it,
    // otherwise a dither that did nothing at all would pass.
    const Image d565 = Convert(kRGB565, 16, 8, src, p);
    p.dither = 0;
    EXPECT_FALSE(Convert(kRGB565, 16, 8, src, p) == d565);
}

// MPProcessEx: planes at a point of the destination give the bytes of a
// MPProcess call with planes at (0, 0), mirrored or not.
TEST(PostProcessor, ProcessExAtAPoint) {
    Rng rng(10);
    Image src(kI420, 32, 24);
    src.Fill(&rng);
    for (uint32_t o : {0u, 2u, 6u}) {
        const Image want = Convert(kNV21, 32, 24, src, Param(0, o));
        Image got(kNV21, 32, 24);
        Handle h(Desc(kNV21, 32, 24), Desc(kI420, 32, 24), Param(0, o));
        const MIntPoint pt = {6, 4};
        // Point (6, 4) is 4 rows down and 6 bytes along in luma. Chroma has half the rows, so 2
        // down, and 3 interleaved pairs along, which is again 6 bytes. Both coordinates are even,
        // so the point falls on a whole chroma sample.
        uint8_t* at[3] = {got.planes()[0] + 4 * 32 + 6, got.planes()[1] + 2 * got.pitches()[1] + 6,
                          got.planes()[2] + 2 * got.pitches()[2] + 6};
        ASSERT_EQ(
            MPProcessEx(h.get(), at, &pt, nullptr, got.pitches(), src.planes(), src.pitches()),
            MOK);
        // The whole image is compared, so the bytes above and to the left of the point must have
        // been written too.
        EXPECT_TRUE(got == want) << o << ": " << got.FirstDifference(want);
    }
}

}  // namespace
}  // namespace lupex::test
