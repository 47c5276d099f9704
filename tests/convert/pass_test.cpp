// Descriptors, passes and lookup blocks: colour-id decoding, the pass geometry
// and block modes, the adjustment arithmetic and the table layouts.
#include "convert/colour_tables.h"
#include "convert_test_util.h"

#include <cmath>

namespace lupex::test {
namespace {

// A row whose status is not MOK is compared by status alone and its other fields are not read. For
// code 256 the colorSpace field is matched against info.depth, and h and v are skipped.
struct IdCase {
    uint32_t id;
    MPP_RESULT status;
    uint32_t code;
    int32_t colorSpace;  // or depth for RGB
    int32_t h, v;        // chroma divisors (YUV) or 0
};

// Different ids may share a format code and must then be told apart by other fields: 0x50000811
// and 0x50001811 both give 1025, with colour space 0x10001 for one and 0x10002 for the other.
TEST(Descriptors, DecodesColourIds) {
    const IdCase cases[] = {
        {0x50000811u, MOK, 1025, 0x10001, 2, 2},
        {0x50001811u, MOK, 1025, 0x10002, 2, 2},
        {0x70001002u, MOK, 0x70000002u, 0x10002, 2, 2},
        {0x70001003u, MOK, 0x70000003u, 0x10002, 2, 2},
        {0x70003002u, MOK, 0x70000002u, 0x20002, 2, 2},
        {0x70000004u, MOK, 0x70000004u, 0x10001, 2, 1},
        {0x50000822u, MOK, 1024, 0x10001, 3, 3},
        {0x50000a22u, MOK, 768, 0x10001, 3, 3},
        {0x50000a11u, MOK, 769, 0x10001, 2, 2},
        {0x50000010u, MOK, 513, 0x10001, 2, 1},
        {0x50000310u, MOK, 528, 0x10001, 2, 1},
        {0x50000000u, MOK, 576, 0x10001, 1, 1},
        {0x64002000u, MOK, 640, 0x20001, 1, 1},
        {0x15000454u, MOK, 256, 16, 0, 0},
        {0x44000000u, MOK, 256, 8, 0, 0},
        {0x50000911u, MERR_UNSUPPORTED, 0, 0, 0, 0},
        {0x42000000u, MERR_UNSUPPORTED, 0, 0, 0, 0},
        {0x61000000u, MERR_UNSUPPORTED, 0, 0, 0, 0},
        {0x70000006u, MERR_UNSUPPORTED, 0, 0, 0, 0},
        {0x18000777u, MERR_UNSUPPORTED, 0, 0, 0, 0},
        {0x16000999u, MERR_UNSUPPORTED, 0, 0, 0, 0},  // channels wider than a byte
        {0x35000777u, MERR_UNSUPPORTED, 0, 0, 0, 0},  // widths beyond the depth
        {0x20000000u, MERR_UNSUPPORTED, 0, 0, 0, 0},
    };
    for (const IdCase& c : cases) {
        MPP_PIXEL_INFO info;
        const MPP_IMAGE_DESC d = Desc(c.id, 4, 4);
        // The assertion ends the test at the first wrong status, since the fields compared below
        // count only after a successful parse.
        ASSERT_EQ(MPPParsePixelFormat(&info, &d), c.status) << std::hex << c.id;
        if (c.status != MOK) continue;
        EXPECT_EQ(info.formatCode, c.code) << std::hex << c.id;
        // Rows with code 256 have no chroma to check; the depth separates them, 16 for 0x15000454
        // and 8 for 0x44000000.
        if (c.code == 256) {
            EXPECT_EQ(info.depth, c.colorSpace) << std::hex << c.id;
        } else {
            EXPECT_EQ(info.colorSpace, c.colorSpace) << std::hex << c.id;
            EXPECT_EQ(info.hdiv[1], c.h) << std::hex << c.id;
            EXPECT_EQ(info.vdiv[1], c.v) << std::hex << c.id;
        }
    }
    // A null description has a status of its own, apart from the one for ids that cannot be
    // handled.
    MPP_PIXEL_INFO info;
    EXPECT_EQ(MPPParsePixelFormat(&info, nullptr), MERR_INVALID_PARAM);
}

// The masks stand in the order blue, green, red wherever the channels lie in the pixel. 0x16000777
// and 0x16001777 use the same three bytes with blue and red exchanged, and 0x37000777 leaves the
// low byte free.
TEST(Descriptors, ChannelMasks) {
    const struct {
        uint32_t id;
        uint32_t b, g, r;
    } cases[] = {{0x15000454u, 0x001f, 0x07e0, 0xf800},
                 {0x16000777u, 0xff, 0xff00, 0xff0000},
                 {0x16001777u, 0xff0000, 0xff00, 0xff},
                 {0x37000777u, 0xff00, 0xff0000, 0xff000000u}};
    for (const auto& c : cases) {
        MPP_PIXEL_INFO info;
        const MPP_IMAGE_DESC d = Desc(c.id, 1, 1);
        ASSERT_EQ(MPPParsePixelFormat(&info, &d), MOK);
        EXPECT_EQ(info.mask[0], c.b) << std::hex << c.id;
        EXPECT_EQ(info.mask[1], c.g) << std::hex << c.id;
        EXPECT_EQ(info.mask[2], c.r) << std::hex << c.id;
    }
}

// Both halves keep one order of calls: parse the id, fill the format description from the result,
// fill the layout, then bind the caller's pointers.
TEST(Descriptors, BindingPackedAndExchangedPlanes) {
    MPP_PIXEL_INFO info;
    MPP_FORMAT_DESC desc;
    MPP_PLANE_LAYOUT layout;
    uint8_t buf[64];
    // Three different offsets let a bound address show which caller plane it came from. The test
    // reads no pixels, so a pitch of 320 may exceed the 64-byte buffer.
    uint8_t* planes[3] = {buf, buf + 20, buf + 40};
    const int32_t pitches[3] = {320, 7, 9};
    MPP_IMAGE_DESC d = Desc(kYUYV, 4, 4);
    ASSERT_EQ(MPPParsePixelFormat(&info, &d), MOK);
    EXPECT_EQ(MPPInitFormatDesc(&info, &desc), 16);
    ASSERT_EQ(MPPInitPlaneLayout(&info, &desc, &layout), MOK);
    MPPBindPlanes(desc.formatCode, &desc, planes, pitches);
    // Packed YUYV repeats Y, U, Y, V, so all three planes point into the first buffer, at offsets
    // 0, 1 and 3, and share its pitch.
    EXPECT_EQ(desc.plane[0], buf);
    EXPECT_EQ(desc.plane[1], buf + 1);
    EXPECT_EQ(desc.plane[2], buf + 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(desc.pitch[i], 320);
    d = Desc(kYV12, 4, 4);
    ASSERT_EQ(MPPParsePixelFormat(&info, &d), MOK);
    MPPInitFormatDesc(&info, &desc);
    ASSERT_EQ(MPPInitPlaneLayout(&info, &desc, &layout), MOK);
    MPPBindPlanes(desc.formatCode, &desc, planes, pitches);
    EXPECT_EQ(desc.plane[1], buf + 40);  // U from the caller's plane 2
    EXPECT_EQ(desc.plane[2], buf + 20);
    EXPECT_EQ(desc.pitch[1], 7);  // pitches stay
}

// The pass of a single-pass handle.
const MPP_CONVERT_CONTEXT& Ctx(const Handle& h) {
    // This is a reference into the handle's pass, not a copy, so the handle must outlive its use.
    // The handle must have been made, as pass1 is followed without a check.
    return *h.get()->pass1->context;
}

TEST(Passes, Steps) {
    Handle a(Desc(kI420, 320, 240), Desc(kI420, 640, 480), Param(0, 0, 1));
    // Steps are source pixels per destination pixel in 16.16: 640 / 320 = 2 gives 0x20000, and its
    // inverse, one half, is 0x8000.
    EXPECT_EQ(Ctx(a).xStep, 0x20000);
    EXPECT_EQ(Ctx(a).yStep, 0x20000);
    EXPECT_EQ(Ctx(a).xInverse, 0x8000u);
    Handle b(Desc(kI420, 300, 300), Desc(kI420, 100, 100), Param(0, 0, 1));
    // 100 x 65536 / 300 = 21845.33, kept as 21845.
    EXPECT_EQ(Ctx(b).xStep, 21845);
    Handle c(Desc(kI420, 200, 300), Desc(kI420, 300, 100), Param(0, MPP_ROTATE_90, 1));
    EXPECT_EQ(Ctx(c).xStep, 0x10000);  // kernel x runs along the source's x: 300 / 300
    EXPECT_EQ(Ctx(c).yStep, 0x8000);   // 100 / 200
}

// A tall or wide source shrunk hard used to overflow the safe zone's 16.16
// sums in 32 bits; the zone must still span the destination.
TEST(Passes, SafeZoneOfHardShrinks) {
    // For 32767 to 1 the step is 32767 x 65536 = 2147418112, and adding one more pixel (65536)
    // passes the signed 32-bit maximum of 2147483647.
    struct {
        int src, dst;
    } cases[] = {{32280, 2}, {32767, 1}, {32767, 3}, {20000, 7}, {32767, 32767}};
    for (const auto& c : cases) {
        // The side not under test stays 2 to 2, so one axis at a time is shrunk.
        for (bool vertical : {false, true}) {
            Handle h(vertical ? Desc(kI420, 2, c.dst) : Desc(kI420, c.dst, 2),
                     vertical ? Desc(kI420, 2, c.src) : Desc(kI420, c.src, 2), Param(2, 0, 1));
            ASSERT_EQ(h.status(), MOK) << c.src << " to " << c.dst;
            const MPP_CONVERT_CONTEXT& x = Ctx(h);
            const int32_t first = vertical ? x.safeTop : x.safeLeft;
            const int32_t end = vertical ? x.safeBottom : x.safeRight;
            // Each end may lie one pixel further on: for a destination of 2 the zone may start at
            // 0 or 1 and end at 2 or 3.
            EXPECT_GE(first, 0) << c.src << " to " << c.dst;
            EXPECT_LE(first, 1) << c.src << " to " << c.dst;
            EXPECT_GE(end, c.dst) << c.src << " to " << c.dst;
            EXPECT_LE(end, c.dst + 1) << c.src << " to " << c.dst;
        }
    }
}

// The images are squares with sides sw and dw. Here mode is what the caller asks for, and expect
// is what the built context holds.
struct BlockCase {
    uint32_t src, dst;
    int sw, dw;
    int32_t interp;
    uint32_t orient;
    int32_t mode;
    int32_t expect;
    int32_t variant;  // the bilinear I420 flag
};

// The builder may lower the requested mode by formats, scaling and orientation. NV21 to NV21 at
// 1:1 drops from 3 to 2 while NV21 to I420 keeps 3, and a request for 7 ends as 1.
TEST(Passes, BlockModes) {
    const BlockCase cases[] = {
        {kI420, kI420, 64, 64, 2, 0, 4, 3, 0},  // 1:1 turns bilinear off
        {kI420, kNV21, 64, 64, 0, 0, 3, 3, 0}, {kNV21, kNV21, 64, 64, 0, 0, 3, 2, 0},
        {kNV21, kNV12, 64, 64, 0, 0, 3, 3, 0}, {kNV21, kI420, 64, 64, 0, 0, 3, 3, 0},
        {kI420, kI420, 64, 32, 2, 3, 4, 4, 1}, {kI420, kI420, 64, 32, 2, 6, 4, 2, 0},
        {kNV21, kNV21, 64, 32, 2, 0, 3, 3, 0}, {kNV12, kNV12, 64, 32, 2, 0, 3, 2, 0},
        {kYUYV, kYUYV, 64, 32, 0, 0, 3, 2, 0}, {kYUYV, kI420, 64, 64, 0, 0, 3, 3, 0},
        {kI420, kYUYV, 64, 32, 0, 3, 3, 3, 0}, {0x50000822u, kI420, 64, 64, 0, 0, 3, 1, 0},
        {kI420, kI420, 64, 64, 0, 0, 7, 1, 0},
    };
    for (const BlockCase& c : cases) {
        // Handle takes the destination first, whereas a row lists the source first.
        Handle h(Desc(c.dst, c.dw, c.dw), Desc(c.src, c.sw, c.sw),
                 Param(c.interp, c.orient, c.mode));
        ASSERT_EQ(h.status(), MOK);
        EXPECT_EQ(Ctx(h).blockMode, c.expect) << std::hex << c.src << "->" << c.dst << std::dec
                                              << " mode " << c.mode << " orient " << c.orient;
        EXPECT_EQ(Ctx(h).bilinearI420, c.variant);
    }
    // Brightness sets the adjust table; at 1:1 block mode 3 then becomes 2.
    MPP_PARAM p = Param(0, 0, 3);
    p.brightness = 10;
    Handle adj(Desc(kI420, 16, 16), Desc(kI420, 16, 16), p);
    EXPECT_EQ(Ctx(adj).adjustTable, 1);
    EXPECT_EQ(Ctx(adj).blockMode, 2);
    // The table adds the brightness and clamps: 100 + 10 = 110, but 250 + 10 = 260 is held at 255.
    EXPECT_EQ(Ctx(adj).lut[100], 110);
    EXPECT_EQ(Ctx(adj).lut[250], 255);
}

// Default parameters give this job three passes with block modes 1, 2 and 3, so looking at pass1
// alone, as Ctx does, would miss two of them.
TEST(Passes, SplitHandleHasThreePasses) {
    Handle h(Desc(kNV21, 64, 48), Desc(kI420, 64, 48), Param());
    ASSERT_EQ(h.status(), MOK);
    EXPECT_EQ(h.get()->pass1->context->blockMode, 1);
    EXPECT_EQ(h.get()->pass2->context->blockMode, 2);
    EXPECT_EQ(h.get()->pass3->context->blockMode, 3);
    EXPECT_EQ(h.get()->pass3->context->param.mode, 3);
}

TEST(Passes, AspectFitShrinksTheDestination) {
    MPP_PARAM p = Param(0, 0, 1);
    p.aspectFit = 1;
    Handle h(Desc(kI420, 400, 400), Desc(kI420, 400, 300), p);
    ASSERT_EQ(h.status(), MOK);
    const MPP_PASS* pass = h.get()->pass1;
    // A 400 x 300 picture fits a 400 x 400 area at full width; the 100 rows left over are halved,
    // which puts the origin at 50.
    EXPECT_EQ(pass->dstHeight, 300);
    EXPECT_EQ(pass->dstOrgY, 50);
    EXPECT_EQ(pass->dstWidth, 400);
    EXPECT_EQ(pass->yStep, pass->xStep);
    // Cropping the source keeps the destination and narrows the source.
    p.aspectFit = 2;
    Handle c(Desc(kI420, 400, 400), Desc(kI420, 400, 300), p);
    ASSERT_EQ(c.status(), MOK);
    // Filling 400 x 400 takes a square from the 400 x 300 source: 300 wide, starting at (400 -
    // 300) / 2 = 50, with a step of 300 / 400 on both axes.
    EXPECT_EQ(c.get()->pass1->srcWidth, 300);
    EXPECT_EQ(c.get()->pass1->srcOrgX, 50);
    EXPECT_EQ(c.get()->pass1->xStep, c.get()->pass1->yStep);
}

TEST(Passes, LookupBlockLayouts) {
    Handle rgb24(Desc(kRGB24, 4, 4), Desc(kI420, 4, 4), Param(0, 0, 1));
    // The offsets count 32-bit words but the size counts bytes. Each of the Y, U and V tables has
    // 256 words, so the block ends at (832 + 256) x 4 = 4352.
    EXPECT_EQ(Ctx(rgb24).tableSize, 4352);
    EXPECT_EQ(Ctx(rgb24).yTableOffset, 320);
    EXPECT_EQ(Ctx(rgb24).uTableOffset, 576);
    EXPECT_EQ(Ctx(rgb24).vTableOffset, 832);
    Handle rgb16(Desc(kRGB565, 4, 4), Desc(kI420, 4, 4), Param(0, 0, 1));
    // The same sum holds here: (632 + 256) x 4 = 3552.
    EXPECT_EQ(Ctx(rgb16).tableSize, 3552);
    EXPECT_EQ(Ctx(rgb16).yTableOffset, 120);
    EXPECT_EQ(Ctx(rgb16).uTableOffset, 376);
    EXPECT_EQ(Ctx(rgb16).vTableOffset, 632);
    // The bytes ahead of the Y table, 120 x 4 = 480 of them, hold level tables: five-bit level 31
    // sits at 64 + 31, six-bit level 63 at 160 + 128 + 63.
    EXPECT_EQ(Ctx(rgb16).lut[64 + 31], 31);
    EXPECT_EQ(Ctx(rgb16).lut[160 + 128 + 63], 63);
    Handle toYuv(Desc(kI420, 4, 4), Desc(kRGB24, 4, 4), Param(0, 0, 1));
    EXPECT_EQ(Ctx(toYuv).tableSize, 8192);
    Handle none(Desc(kNV21, 4, 4), Desc(kI420, 4, 4), Param(0, 0, 1));
    // This pass has no table at all, so code that reads lut must allow for null.
    EXPECT_EQ(Ctx(none).lut, nullptr);
}

TEST(Passes, AdjustmentArithmetic) {
    // The first factor has 8 fraction bits: 256 is 1.0, 768 is 3.0 and -512 is -2.0.
    EXPECT_EQ(MPPFixMul(256, 1000), 1000);
    EXPECT_EQ(MPPFixMul(768, 100), 300);
    EXPECT_EQ(MPPFixMul(-512, 0x100), -0x200);
    EXPECT_EQ(MPPFixMul(384, 3), 5);  // (384 x 3 + 128) >> 8 on the low byte
    MPP_CONVERT_CONTEXT ctx{};
    ctx.param.contrast = 128;
    // Contrast 128 triples the gain and -128 brings it to 0. The output pointer may be null.
    EXPECT_EQ(MPPAdjustGain(&ctx, nullptr, 65536, 0), 3 * 65536);
    ctx.param.contrast = -128;
    // Starting at 1 proves that the function writes the 0 itself.
    int32_t out = 1;
    EXPECT_EQ(MPPAdjustGain(&ctx, &out, 65536, 0), 0);
    EXPECT_EQ(out, 0);
    ctx.param.contrast = 0;
    EXPECT_EQ(MPPAdjustOffset(&ctx, nullptr, 12345, 0x800000, 777), 12345);
}

// Brightness 500 is taken as 128; alpha 300 and -1 as 255.
TEST(Passes, ClampsParameters) {
    MPP_PARAM p = Param(0, 0, 1);
    p.brightness = 500;
    p.alpha = 300;
    Handle h(Desc(kI420, 4, 4), Desc(kI420, 4, 4), p);
    EXPECT_EQ(Ctx(h).param.brightness, 128);
    EXPECT_EQ(Ctx(h).alpha, 255);
    // As an unsigned value -1 is 4294967295, so it too lies above 255.
    p.alpha = uint32_t(-1);
    Handle g(Desc(kI420, 4, 4), Desc(kI420, 4, 4), p);
    EXPECT_EQ(Ctx(g).alpha, 255);
}

// The two halves of a U entry are packed the way closest to the exact
// formulas: the low half masked, not added with a borrow. Over all luma and U
// values of the four colour spaces, blue from the table stays at least as close
// to the engine's matrix in exact arithmetic as the additive packing would.
TEST(Passes, YuvToRgbPackingIsTheCloserOne) {
    // The factors are scaled by 65536. The offset removes the bias of both inputs: in the third
    // set 16 x 76605 + 128 x 138982 = 19015376, close to the 19015401 listed.
    const struct {
        uint32_t id;
        double y, ub, offset;
    } sets[] = {{0x50001811u, 65536, 116130, 14864613},
                {0x50003811u, 65536, 121609, 15565901},
                {0x50002811u, 76605, 138982, 19015401},
                {0x50000811u, 76605, 132796, 18223517}};
    for (const auto& s : sets) {
        Handle h(Desc(kRGB24, 4, 4), Desc(s.id, 4, 4), Param(0, 0, 1));
        ASSERT_EQ(h.status(), MOK);
        const MPP_CONVERT_CONTEXT& c = Ctx(h);
        const uint32_t* w = reinterpret_cast<const uint32_t*>(c.lut);
        int64_t errMasked = 0, errAdded = 0, wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int u = 0; u < 256; ++u) {
                const uint32_t yt = w[c.yTableOffset + y], ut = w[c.uTableOffset + u];
                // Sign-extending a low half of 0x8000 or more borrows one from the high half:
                // 0x00058000 becomes 0x00050000 - 0x8000 = 0x00048000. Masking keeps the high half
                // at 5.
                const uint32_t added = (ut & 0xFFFF0000u) + uint32_t(int32_t(int16_t(ut & 0xFFFF)));
                // The top 12 bits of the sum index the bytes at the start of the block, so the
                // borrow shows only where it moves the sum across a multiple of 1 << 20.
                const int masked = c.lut[(ut + yt) >> 20], alt = c.lut[(added + yt) >> 20];
                // Rounds half up and clamps to a byte. In the first set y = 100, u = 128 gives
                // 6553627 / 65536, just over 100, hence 100.
                const double exact = std::min(
                    255.0,
                    std::max(0.0, std::floor((s.y * y + s.ub * u - s.offset) / 65536 + 0.5)));
                errMasked += std::llabs(int64_t(masked - exact));
                errAdded += std::llabs(int64_t(alt - exact));
                wrong += masked != exact;
            }
        EXPECT_LE(errMasked, errAdded) << std::hex << s.id;
        if ((s.id & 0x1000u) != 0) EXPECT_EQ(wrong, 0) << std::hex << s.id;  // full range: exact
    }
}

}  // namespace
}  // namespace lupex::test
