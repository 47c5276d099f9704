// Reference-frame selection: the scores against a numpy recomputation of the
// reduced window and its neighbour differences (window geometry included, for
// frames below, at and above the window's size and for packed luma), and the
// choice of the best and worst frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/otv.h"
#include "tests/common/test_util.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::test::OwnedImage;

// numpy's scores of the luma planes in `path` (frames of w x h bytes, one
// after the other).
std::vector<int64_t> NumpyScores(const lupex::test::TempDir& dir, const std::string& path, int w,
                                 int h, int n) {
    // The script takes a window of at most 2560 x 1920, centred with its origin rounded down to a
    // multiple of 4: width 2600 gives an origin of 40 / 2 = 20 and 640 reduced columns. Each
    // reduced pixel is the rounded mean of four samples two pixels apart. The score adds the
    // absolute differences to the upper and left neighbours, leaving out the first row and column.
    const std::string out = dir / "scores.txt";
    const std::string script =
        "import numpy as np\n"
        "w, h, n = " +
        std::to_string(w) + ", " + std::to_string(h) + ", " + std::to_string(n) +
        "\n"
        "y = np.fromfile('" +
        path +
        "', dtype=np.uint8).reshape(n, h, w).astype(np.int64)\n"
        "def axis(size, limit):\n"
        "    o = 0 if size < limit else ((size - limit) // 2) // 4 * 4\n"
        "    return o, ((min(size, o + limit) // 4 * 4) - o) // 4\n"
        "x0, wr = axis(w, 2560)\n"
        "y0, hr = axis(h, 1920)\n"
        "out = []\n"
        "for f in y:\n"
        "    s = lambda dy, dx: f[y0 + dy: y0 + dy + 4 * hr: 4, x0 + dx: x0 + dx + 4 * wr: 4]\n"
        "    d = (s(0, 0) + s(0, 2) + s(2, 0) + s(2, 2) + 2) // 4\n"
        "    v = np.abs(d[1:, 1:] - d[:-1, 1:]).sum() + np.abs(d[1:, 1:] - d[1:, :-1]).sum()\n"
        "    out.append(str(int(v)))\n"
        "open('" +
        out + "', 'w').write(' '.join(out))\n";
    lupex::test::WriteFile(dir / "scores.py", script.data(), script.size());
    // EXPECT is used because gtest's ASSERT cannot appear in a function that returns a value. The
    // caller stops the test if the number of scores is wrong.
    EXPECT_EQ(
        lupex::test::Run(std::string(lupex::test::Python()) + " " + (dir / "scores.py")).status, 0)
        << "numpy oracle missing";
    const auto text = lupex::test::ReadFile(out);
    std::istringstream in(std::string(text.begin(), text.end()));
    std::vector<int64_t> scores;
    for (int64_t v; in >> v;) scores.push_back(v);
    return scores;
}

struct Case {
    uint32_t format;
    int w, h;
};

class Scores : public ::testing::TestWithParam<Case> {};

TEST_P(Scores, EqualNumpy) {
    const Case c = GetParam();
    const int n = 4;
    // The frame list keeps pointers into these images. Holding them by unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<OwnedImage>> frames;
    OTV_FRAMELIST list{};
    list.count = n;
    lupex::test::TempDir dir;
    std::vector<uint8_t> luma;
    // The seed depends on the size, so each case is repeatable.
    lupex::test::Rng rng(uint64_t(c.w) * 31 + c.h);
    for (int i = 0; i < n; ++i) {
        frames.push_back(std::make_unique<OwnedImage>(c.format, c.w, c.h, 12));
        OwnedImage& f = *frames.back();
        f.Randomize(rng.Next());
        // Smooth the noise a little frame by frame so the scores differ.
        const bool packed = c.format == OSVL_PAF_YUYV || c.format == OSVL_PAF_UYVY;
        // UYVY stores chroma in the first byte of each pixel, so its luma starts at byte 1; YUYV
        // starts at byte 0.
        const int off = c.format == OSVL_PAF_UYVY ? 1 : 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint8_t& v = f.d.plane[0][size_t(y) * f.d.pitch[0] + (packed ? 2 * x + off : x)];
                // Frame i keeps noise of at most 255 >> i, from 255 in frame 0 down to 31 in frame
                // 3, on a block pattern common to all. Sums above 255 wrap, which does no harm
                // because numpy gets the stored byte.
                v = uint8_t((v >> i) + 40 * ((x / 37 + y / 23) % 3));
                // Collected without padding or chroma, since the script reshapes the file to
                // exactly n * h * w bytes.
                luma.push_back(v);
            }
        list.frame[i] = &f.d;
    }
    lupex::test::WriteFile(dir / "luma.bin", luma);
    const auto want = NumpyScores(dir, dir / "luma.bin", c.w, c.h, n);
    ASSERT_EQ(want.size(), size_t(n));

    OTV_ENGINE* e = nullptr;
    ASSERT_EQ(OTV_Init(nullptr, &e), MOK);
    // The flags decide which frames compete, so the entries beyond the list are cleared
    // explicitly.
    for (int i = 0; i < 10; ++i) e->valid[i] = i < n;
    int32_t best = -1, worst = -1;
    ASSERT_EQ(otvRefImageSelect(e, &list, &best, &worst), MOK);
    int bi = 0, wi = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(e->score[i], want[i]) << "frame " << i;
        // The strict comparisons keep the lower index on a tie, the same rule that the selection
        // must follow.
        if (want[i] > want[bi]) bi = i;
        if (want[i] < want[wi]) wi = i;
    }
    EXPECT_EQ(best, bi);
    EXPECT_EQ(worst, wi);
    OTV_Uninit(&e);
}

// The sizes cover both branches of the window: smaller frames start at 0, and larger ones are
// centred. 322 x 242 is not a multiple of 4, so its last two columns and rows drop out, leaving 80
// x 60 reduced pixels.
INSTANTIATE_TEST_SUITE_P(Windows, Scores,
                         ::testing::Values(Case{OSVL_PAF_NV21, 640, 480},
                                           Case{OSVL_PAF_I420, 2600, 1962},
                                           Case{OSVL_PAF_NV12, 4000, 3000},
                                           Case{OSVL_PAF_YUYV, 322, 242},
                                           Case{OSVL_PAF_UYVY, 640, 480}));

// A flat frame scores 0, a vertical step edge 255 per reduced row after the
// first; ties go to the lower index, invalid frames are passed over.
TEST(RefImageSelect, StepEdgesTiesAndValidFlags) {
    OwnedImage flat(OSVL_PAF_NV21, 640, 480), edge(OSVL_PAF_NV21, 640, 480),
        edge2(OSVL_PAF_NV21, 640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            flat.Y(x, y) = 90;
            // The edge falls inside a reduced pixel, which samples columns 300 and 302 and
            // averages to 128. The steps 0 to 128 and 128 to 255 still add up to 255 per row.
            edge.Y(x, y) = edge2.Y(x, y) = x < 301 ? 0 : 255;
        }
    OTV_FRAMELIST list{3, {&flat.d, &edge.d, &edge2.d}};
    OTV_ENGINE* e = nullptr;
    ASSERT_EQ(OTV_Init(nullptr, &e), MOK);
    e->valid[0] = e->valid[1] = e->valid[2] = 1;
    int32_t best = -1, worst = -1;
    ASSERT_EQ(otvRefImageSelect(e, &list, &best, &worst), MOK);
    EXPECT_EQ(e->score[0], 0);
    // 480 rows reduce to 120, and the first has no upper neighbour and is not scored, which gives
    // 255 * 119 = 30345.
    EXPECT_EQ(e->score[1], 255 * (120 - 1));
    EXPECT_EQ(e->score[2], e->score[1]);
    EXPECT_EQ(best, 1);
    EXPECT_EQ(worst, 0);
    // Frames 1 and 2 tie, so passing over frame 1 must hand the choice to frame 2 although nothing
    // in the images changed.
    e->valid[1] = 0;
    ASSERT_EQ(otvRefImageSelect(e, &list, &best, &worst), MOK);
    EXPECT_EQ(best, 2);

    // Bad input.
    EXPECT_EQ(otvRefImageSelect(e, nullptr, &best, &worst), MERR_INVALID_PARAM);
    EXPECT_EQ(otvRefImageSelect(e, &list, nullptr, &worst), MERR_INVALID_PARAM);
    // The flag of frame 1 was set to 0 above, yet a null entry within the count is still refused
    // rather than passed over.
    OTV_FRAMELIST mixed{2, {&flat.d, nullptr}};
    EXPECT_EQ(otvRefImageSelect(e, &mixed, &best, &worst), MERR_INVALID_PARAM);
    OTV_Uninit(&e);
}

}  // namespace
