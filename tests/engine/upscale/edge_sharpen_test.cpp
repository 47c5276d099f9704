// The edge-adaptive sharpener against a direct per-pixel model that reads the
// untouched input, its borders and edge cases, bad arguments, and the
// threaded form: the same bytes over repeated runs and whichever threads
// could be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/thread_split.h"
#include "engine/upscale/edge_sharpen.h"
#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"

namespace {

using lupex::test::FillMixed;
using lupex::test::PhotoLuma;
using lupex::test::Plane;

// The rule, transcribed pixel by pixel: every value from the input plane.
int ModelPixel(const Plane& in, int x, int y, bool useFloat, int round, int t, int g, float gf) {
    auto s = [&](int dx, int dy) { return int(in.at(x + dx, y + dy)); };
    const int p = s(0, 0);
    const int ud = std::abs(s(0, -1) - s(0, 1)), lr = std::abs(s(-1, 0) - s(1, 0));
    // Both differences run across the pixel, from one neighbour to the opposite one, so a lone
    // bright or dark pixel between equal neighbours counts as flat and is returned unchanged.
    if (ud <= t && lr <= t) return p;
    // The share of the horizontal result in 14-bit fixed point. With lr = 30 and ud = 9 it is 30 x
    // 16384 / 40 = 12288, three quarters; the + 1 keeps it below 16384.
    const int w = lr * 16384 / (lr + ud + 1);
    // The taps add up to zero: each side sums to -53 and the centre is 106. That 53 is what the
    // callers divide their gain by.
    static const int taps[9] = {-1, -8, -18, -26, 106, -26, -18, -8, -1};
    int hv = 0, hh = 0;
    for (int k = -4; k <= 4; ++k) {
        hv += taps[k + 4] * s(0, k);
        hh += taps[k + 4] * s(k, 0);
    }
    int sv, sh;
    // The two branches can differ by one. With p = 100, hv = 100 and a gain of 0.5, the float path
    // gives 100.94 and truncates to 100, while the integer path gives (30900 + 16384) >> 15 = 1
    // and so 101. The model must therefore choose the path column by column as the filter does.
    if (useFloat) {
        const float pv = float(hv) * gf, ph = float(hh) * gf;
        sv = int(float(p) + pv);
        sh = int(float(p) + ph);
    } else {
        sv = p + ((g * hv + round) >> 15);
        sh = p + ((g * hh + round) >> 15);
    }
    // The limits come from the pixel itself and the samples 2 and 4 away in the same direction;
    // the odd distances are left out. Sharpening can thus steepen an edge but not overshoot these
    // samples.
    const int vlo = std::min({p, s(0, -2), s(0, -4), s(0, 2), s(0, 4)});
    const int vhi = std::max({p, s(0, -2), s(0, -4), s(0, 2), s(0, 4)});
    const int hlo = std::min({p, s(-2, 0), s(-4, 0), s(2, 0), s(4, 0)});
    const int hhi = std::max({p, s(-2, 0), s(-4, 0), s(2, 0), s(4, 0)});
    const int cv = std::clamp(sv, vlo, vhi), ch = std::clamp(sh, hlo, hhi);
    // Both inputs are already clamped to byte values, so the blend is one too. With w = 12288, ch
    // = 120 and cv = 100 it gives 115.
    return (w * ch + (16384 - w) * cv) >> 14;
}

// The threaded form: rows 4 .. 8H - 5 with the row classes of their stripes.
Plane ModelThreaded(const Plane& in) {
    Plane out = in;
    // The plane is cut into eight stripes of equal height. Up to seven rows left over by the
    // division belong to no stripe and stay unsharpened.
    const int w = in.width, h = in.height / 8;
    // The gain of 0.5 here and the threshold of 2 below must match the arguments SharpenThreaded
    // passes.
    const float gf = 0.5f * (1.0f / 53.0f);
    const int g = int(gf * 32768.0f + 0.5f);
    EXPECT_EQ(g, 309);
    // The kernel needs four columns on either side, so 9 is the smallest width with a column to
    // sharpen.
    if (w < 9) return out;
    // For h = 0 or h = 1 this range is empty, so the division by h below is not reached with zero.
    for (int y = 4; y < 8 * h - 4; ++y) {
        const int n = std::min(y / h, 7);
        int first = n * h, rows = h;
        // The first stripe loses its top four rows and the last its bottom four, because their
        // kernels would leave the plane.
        if (n == 0) first = 4, rows = h - 4;
        if (n == 7) rows -= 4;
        const int left = rows - (y - first);
        // `left` counts the rows still to do, this one included. In a middle stripe with h = 60
        // the inner rows have left = 56 down to 4, which leaves out the first four rows and the
        // last three. In the first and last stripes, already four rows shorter, the very first row
        // is inner.
        const bool inner = left > 3 && left < h - 3;
        // In inner rows the last 16 sharpened columns, w - 20 to w - 5, take the truncating float
        // path; the other pixels use the rounding integer path.
        for (int x = 4; x < w - 4; ++x)
            out.at(x, y) = uint8_t(ModelPixel(in, x, y, inner && x >= w - 20, 16384, 2, g, gf));
    }
    return out;
}

OTV_ENGINE OpenEngine() {
    OTV_ENGINE e{};
    // The threaded entry refuses an engine whose magic is zero, as the bad-argument test checks
    // with a plain zeroed one.
    e.magic = 988;
    return e;
}

std::vector<uint8_t> Buffer(const Plane& p) {
    return std::vector<uint8_t>(size_t(lupex::upscale::EdgeSharpenBufferBytes(p.width, p.pitch)));
}

MStatus SharpenThreaded(Plane& p, std::vector<uint8_t>& buffer) {
    OTV_ENGINE e = OpenEngine();
    const MStatus st = OSR_SharpenEdge_C1_S4_Thread(&e, p.data(), p.width, p.height, p.pitch,
                                                    buffer.data(), 2, 0.5f);
    // Whatever the run created must be gone when the call returns: no event handle and no started
    // thread may remain in the engine. This holds for the runs with forced creation failures as
    // well.
    EXPECT_EQ(e.lockEvent, nullptr);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e.doneEvent[k], nullptr);
        EXPECT_EQ(e.workerThread[k].started, 0);
    }
    // The counter may run past the eight stripes, so the check is a lower bound.
    EXPECT_GE(e.stripeCounter, 8);
    return st;
}

struct Case {
    int w, h, pad;
    const char* photo;  // NULL: synthetic content
};

class ThreadedSharpen : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadedSharpen, EqualsTheDirectModel) {
    const Case c = GetParam();
    Plane in = c.photo ? PhotoLuma(c.photo, c.w, c.h, c.pad) : Plane(c.w, c.h, c.pad);
    // The seed depends on the size, so the synthetic cases do not share their noise.
    if (!c.photo) FillMixed(in, uint64_t(c.w) * 7919 + c.h);
    Plane p = in;
    std::vector<uint8_t> buffer = Buffer(p);
    ASSERT_EQ(SharpenThreaded(p, buffer), MOK);
    const Plane expect = ModelThreaded(in);
    EXPECT_TRUE(p.SamePixels(expect));
    EXPECT_TRUE(p.PaddingIntact());
    // Guards against the filter and the model agreeing because neither did anything. Smaller
    // planes are exempt, since few or none of their pixels are sharpened.
    if (c.w >= 9 && c.h >= 64) EXPECT_FALSE(p.SamePixels(in)) << "nothing was sharpened";
}

// The sizes pick out the limits of the rule: 9 columns leave one to sharpen, 20 and 24 put the
// whole width of inner rows on the float path, 1007 rows leave 7 over after eight stripes of 125,
// and 9 rows make stripes of one row, where nothing is sharpened.
INSTANTIATE_TEST_SUITE_P(Sizes, ThreadedSharpen,
                         ::testing::Values(Case{640, 480, 0, "astronaut.png"},
                                           Case{333, 97, 37, nullptr}, Case{24, 64, 0, nullptr},
                                           Case{20, 72, 3, nullptr}, Case{9, 40, 1, nullptr},
                                           Case{61, 1007, 5, "coffee.png"},
                                           Case{200, 31, 0, nullptr}, Case{150, 9, 2, nullptr}));

TEST(EdgeSharpen, SingleThreadedFormTruncatesAndCoversEveryInnerRow) {
    Plane in = PhotoLuma("camera.png", 203, 150, 9);
    Plane p = in;
    // Five rows of the inner width, a quarter of what the threaded form needs.
    std::vector<uint8_t> buffer(size_t(5 * (p.width - 8)));
    OSR_SharpenEdge_C1_S4(p.data(), p.width, p.height, p.pitch, buffer.data(), 3, 0.8f);
    Plane expect = in;
    const float gf = 0.8f * (1.0f / 53.0f);
    const int g = int(gf * 32768.0f + 0.5f);
    // This form has no stripes, so it goes down to height - 5 = 145. The threaded form would stop
    // at 8 x 18 - 5 = 139 on this plane.
    for (int y = 4; y < in.height - 4; ++y)
        for (int x = 4; x < in.width - 4; ++x)
            expect.at(x, y) = uint8_t(ModelPixel(in, x, y, false, 0, 3, g, gf));
    EXPECT_TRUE(p.SamePixels(expect));
    EXPECT_TRUE(p.PaddingIntact());
}

TEST(EdgeSharpen, OneTaskSharpensItsStripeAlone) {
    Plane in(120, 256);
    FillMixed(in, 5);
    const Plane all = ModelThreaded(in);
    // The first, a middle and the last stripe, as the two outer ones have shortened row ranges.
    for (int n : {0, 3, 7}) {
        Plane p = in;
        std::vector<uint8_t> ring(size_t(5 * (p.width - 8)));
        // The height passed is that of one stripe, 256 / 8 = 32, not of the plane; the last two
        // arguments are the first stripe and the one past the end.
        ASSERT_EQ(OSR_SharpenEdge_C1_S4_One_Task(p.data(), p.width, 32, p.pitch, ring.data(), 2,
                                                 0.5f, n, n + 1),
                  MOK);
        for (int y = 0; y < p.height; ++y) {
            // Rows outside the stripe must equal the input, since in a threaded run they belong to
            // other tasks.
            const bool mine = y >= std::max(4, 32 * n) && y < 32 * (n + 1) - (n == 7 ? 4 : 0);
            const Plane& expect = mine ? all : in;
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.at(x, y), expect.at(x, y)) << "stripe " << n << " at " << x << "," << y;
        }
    }
}

TEST(EdgeSharpen, FlatPlanesBordersAndSteps) {
    // Constant, and differences of at most 2 between neighbours: unchanged.
    for (int kind = 0; kind < 2; ++kind) {
        Plane p(97, 130);
        // In the second pattern a pixel's opposite neighbours have the same parity and so the same
        // value, 100 or 102. Both differences are zero, and the threshold keeps the pixel.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.at(x, y) = uint8_t(kind == 0 ? 77 : 100 + 2 * ((x + y) & 1));
        const Plane in = p;
        std::vector<uint8_t> buffer = Buffer(p);
        ASSERT_EQ(SharpenThreaded(p, buffer), MOK);
        EXPECT_TRUE(p.SamePixels(in)) << "kind " << kind;
    }
    // A vertical step edge (50 to 200 over two ramp pixels) gains contrast
    // without leaving [50, 200]; the bottom rows from 8H - 4 on stay (height
    // 1007: H = 125, rows 996..1006).
    Plane p(64, 1007);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = uint8_t(x < 29 ? 50 : x == 29 ? 100 : x == 30 ? 150 : 200);
    const Plane in = p;
    std::vector<uint8_t> buffer = Buffer(p);
    ASSERT_EQ(SharpenThreaded(p, buffer), MOK);
    // Column 30 shows the gain: hh = 15900 - 7800 - 4500 - 2000 - 250 = 1350, which raises 150 to
    // 163. The vertical result stays at 150 because the rows are alike, and the blend with w =
    // 16221 gives 162.
    int changed = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            ASSERT_GE(p.at(x, y), 50);
            ASSERT_LE(p.at(x, y), 200);
            if (y < 4 || y >= 996 || x < 4 || x >= 60)
                ASSERT_EQ(p.at(x, y), in.at(x, y)) << x << "," << y;
            changed += p.at(x, y) != in.at(x, y);
        }
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(p.SamePixels(ModelThreaded(in)));
}

// The rule is symmetric left to right but for the floating-point columns at
// the right end of inner rows: sharpening a mirrored photograph gives the
// mirrored result, exactly away from the 16 columns at each end and within 1
// in them.
TEST(EdgeSharpen, MirroredPlanesGiveMirroredResults) {
    const Plane in = PhotoLuma("astronaut.png", 300, 200, 3);
    Plane mirrored = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) mirrored.at(x, y) = in.at(in.width - 1 - x, y);
    Plane a = in, b = mirrored;
    std::vector<uint8_t> bufferA = Buffer(a), bufferB = Buffer(b);
    ASSERT_EQ(SharpenThreaded(a, bufferA), MOK);
    ASSERT_EQ(SharpenThreaded(b, bufferB), MOK);
    int changed = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int d = std::abs(a.at(x, y) - b.at(in.width - 1 - x, y));
            // A column on the float path in one plane lies on the integer path in its mirror
            // image, so both ends get the tolerance. Truncating against rounding accounts for the
            // difference of 1.
            const bool ends = x < 20 || x >= in.width - 20;
            ASSERT_LE(d, ends ? 1 : 0) << x << "," << y;
            changed += a.at(x, y) != in.at(x, y);
        }
    // At least 5 percent of the pixels must change, or the symmetry would say little.
    EXPECT_GT(changed, in.width * in.height / 20);
}

TEST(EdgeSharpen, RefusesBadArgumentsAndLeavesTinyPlanes) {
    Plane p(64, 64);
    FillMixed(p, 3);
    const Plane in = p;
    std::vector<uint8_t> buffer = Buffer(p);
    OTV_ENGINE e = OpenEngine();
    EXPECT_EQ(
        OSR_SharpenEdge_C1_S4_Thread(nullptr, p.data(), 64, 64, p.pitch, buffer.data(), 2, 0.5f),
        MERR_INVALID_PARAM);
    OTV_ENGINE closed{};
    EXPECT_EQ(
        OSR_SharpenEdge_C1_S4_Thread(&closed, p.data(), 64, 64, p.pitch, buffer.data(), 2, 0.5f),
        MERR_INVALID_PARAM);
    EXPECT_EQ(OSR_SharpenEdge_C1_S4_Thread(&e, nullptr, 64, 64, p.pitch, buffer.data(), 2, 0.5f),
              MERR_INVALID_PARAM);
    // The pitch of 63 is one byte less than the width.
    EXPECT_EQ(OSR_SharpenEdge_C1_S4_Thread(&e, p.data(), 64, 64, 63, buffer.data(), 2, 0.5f),
              MERR_INVALID_PARAM);
    EXPECT_EQ(OSR_SharpenEdge_C1_S4_Thread(&e, p.data(), 64, 64, p.pitch, nullptr, 2, 0.5f),
              MERR_INVALID_PARAM);
    // Stripes are numbered 0 to 7, so a range starting at 8 is refused.
    EXPECT_EQ(
        OSR_SharpenEdge_C1_S4_One_Task(p.data(), 64, 8, p.pitch, buffer.data(), 2, 0.5f, 8, 9),
        MERR_INVALID_PARAM);
    EXPECT_EQ(thread_OSR_SharpenEdge(nullptr), 0);
    // Narrower than 9 or lower than 8 rows: nothing to sharpen.
    for (auto [w, h] : {std::pair{8, 64}, std::pair{64, 7}, std::pair{0, 0}}) {
        EXPECT_EQ(OSR_SharpenEdge_C1_S4_Thread(&e, p.data(), w, h, p.pitch, buffer.data(), 2, 0.5f),
                  MOK);
        OSR_SharpenEdge_C1_S4(p.data(), w, h, p.pitch, buffer.data(), 2, 0.5f);
    }
    EXPECT_TRUE(p.SamePixels(in));
}

// The rings need 20 x (width - 8) bytes whatever the pitch: a sub-image of a
// wide parent sharpened with a width-sized buffer (as continuous mode sizes
// it) touches neither the buffer's neighbours nor the parent outside it.
TEST(EdgeSharpen, BuffersSizedByWidthServeWidePitches) {
    Plane parent(600, 160, 0);
    FillMixed(parent, 9);
    const Plane before = parent;
    // 200 columns plus 400 of padding give the parent's pitch of 600, so the parent's right part
    // lies in the padding of `sub`.
    Plane sub(200, 160, 400);
    sub.bytes = parent.bytes;
    // Four rings of five rows of 192 bytes, 3840 in total, with nothing to spare.
    std::vector<uint8_t> exact(size_t(20 * (sub.width - 8)));
    ASSERT_EQ(SharpenThreaded(sub, exact), MOK);
    Plane expectSub = before;
    // Narrowing the width while the pitch stays 600 makes the model see the same sub-image.
    expectSub.width = 200;
    expectSub = ModelThreaded(expectSub);
    for (int y = 0; y < parent.height; ++y)
        for (int x = 0; x < parent.width; ++x)
            ASSERT_EQ(sub.at(x, y), x < 200 ? expectSub.at(x, y) : before.at(x, y))
                << x << "," << y;
    EXPECT_EQ(lupex::upscale::EdgeSharpenBufferBytes(200, 600), 34 * 600 + 192);
    EXPECT_EQ(lupex::upscale::EdgeSharpenBufferBytes(200, 200), 50 * 200);
}

TEST(EdgeSharpen, ReplacingTheHandleBufferNeverLeavesAStalePointer) {
    // A pool with room for the handle but not for the larger buffer.
    std::vector<uint8_t> block(1 << 20);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    OSC_HANDLE* h = nullptr;
    ASSERT_EQ(OSC_InitSuperClarity(pool, &h, OSVL_PAF_NV21, 64, 48, 128, 96), MOK);
    EXPECT_EQ(lupex::upscale::ReplaceEdgeSharpenBuffer(pool, h, 128, 160), MOK);
    EXPECT_NE(h->edgeSharpenBuffer, nullptr);
    // The old buffer is given up before the larger one is requested, so a failure must leave null
    // in the handle and not the old address.
    EXPECT_EQ(lupex::upscale::ReplaceEdgeSharpenBuffer(pool, h, 100000, 100000), MERR_NO_MEMORY);
    EXPECT_EQ(h->edgeSharpenBuffer, nullptr);
    EXPECT_EQ(lupex::upscale::ReplaceEdgeSharpenBuffer(pool, h, 128, 100), MERR_INVALID_PARAM);
    EXPECT_EQ(lupex::upscale::ReplaceEdgeSharpenBuffer(pool, nullptr, 128, 128),
              MERR_INVALID_PARAM);
    // The handle is released while its buffer is null, which has to work after a failed
    // replacement.
    OSC_UninitSuperClarity(pool, &h);
    EXPECT_EQ(h, nullptr);
}

// The threaded form over repeated runs, and with each number of events and
// threads that cannot be made (their stripes then run on the caller): always
// the bytes of the one-pass model.
TEST(EdgeSharpenThreads, SameBytesWhateverTheThreadsDo) {
    const Plane in = PhotoLuma("chelsea.png", 640, 480);
    const Plane expect = ModelThreaded(in);
    // Thread timing varies between runs, so one passing run would prove little about the rows
    // where stripes meet.
    for (int run = 0; run < 20; ++run) {
        Plane p = in;
        std::vector<uint8_t> buffer = Buffer(p);
        ASSERT_EQ(SharpenThreaded(p, buffer), MOK);
        ASSERT_TRUE(p.SamePixels(expect)) << "run " << run;
    }
    for (int failures = 1; failures <= 8; ++failures) {
        Plane p = in;
        std::vector<uint8_t> buffer = Buffer(p);
        lupex::engine::FailNextCreationsForTesting(failures);
        const MStatus st = SharpenThreaded(p, buffer);
        // Resets the count, so failures this run did not use up cannot hit a later creation.
        lupex::engine::FailNextCreationsForTesting(0);
        ASSERT_EQ(st, MOK);
        ASSERT_TRUE(p.SamePixels(expect)) << failures << " failed creations";
    }
}

}  // namespace
