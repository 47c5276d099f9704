// Median-threshold bitmaps and the core's SIMD tables: the differing-bit
// counts, the halving and the plain bitmaps against direct bit-by-bit
// recounts on random bitmaps, the median threshold against numpy, and every
// instruction set's table against the scalar one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/core_dsp.h"
#include "engine/core/otv.h"
#include "tests/common/test_util.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::engine::CoreDsp;
using lupex::engine::CoreDspFor;
using lupex::engine::Isa;
using lupex::engine::ScalarCoreDsp;

// Bytes per row: the 32-bit words that cover w bits, plus one spare word. For w = 33 that is two
// words and the spare, 12 bytes; w = 64 gives 12 as well.
int Pitch(int w) {
    return ((w + 31) / 32) * 4 + 4;
}

// A random bitmap with the lowest bit of each byte leftmost: x = 10 is bit 2 of byte 1. The
// members are initialised in declaration order, so pitch must stay ahead of bits, whose size is
// computed from it.
struct Bitmap {
    int w, h, pitch;
    std::vector<uint8_t> bits;
    Bitmap(int w_, int h_, lupex::test::Rng& rng)
        : w(w_), h(h_), pitch(Pitch(w_)), bits(size_t(pitch) * h + 16) {
        // Only the first w bits of a row are drawn; the padding and the 16 bytes after the last
        // row stay zero.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rng.Below(2)) bits[size_t(y) * pitch + x / 8] |= uint8_t(1 << (x % 8));
    }
    int At(int x, int y) const { return (bits[size_t(y) * pitch + x / 8] >> (x % 8)) & 1; }
};

// Differing bits of A and B displaced by (dx, dy), optionally only where the
// checkerboard of 16-bit halves keeps A's bit.
int Recount(const Bitmap& a, const Bitmap& b, int dx, int dy, int x0, int x1, int y0, int y1,
            int half, int parity) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Both the bit of A and its partner in B must lie inside the window. Pairs that leave
            // it are skipped, not counted as differing: with dx = 3 and x0 = 0 the columns 0 to 2
            // add nothing.
            if (y - dy < y0 || y - dy >= y1 || x - dx < x0 || x - dx >= x1) continue;
            if (half) {
                // With parity 0, rows 0 to 15 keep columns 16 to 31 of every 32 and rows 16 to 31
                // keep columns 0 to 15; parity 1 exchanges the two. The column is taken in A,
                // before the displacement.
                const bool upper = ((16 * (parity & 1) + y) & 16) == 0;
                if (upper != (x % 32 >= 16)) continue;
            }
            n += a.At(x, y) ^ b.At(x - dx, y - dy);
        }
    return n;
}

TEST(BitmapCounts, EqualBitByBitRecounts) {
    lupex::test::Rng rng(5);
    // The widths fall on, just below and just above multiples of 32 and 64, so that full words and
    // partly filled last words are both counted.
    for (int w : {1, 31, 33, 64, 100, 127, 128, 200, 517})
        for (int h : {1, 7, 40}) {
            Bitmap a(w, h, rng), b(w, h, rng);
            // Bitmaps up to 64 wide try every dx from -5 to 5, wider ones only -5, 0 and 5. A
            // shift as large as the bitmap leaves no overlap, as dy = 3 does at height 1, and the
            // count must then be 0.
            for (int dy = -3; dy <= 3; dy += 3)
                for (int dx = -5; dx <= 5; dx += (w > 64 ? 5 : 1)) {
                    ASSERT_EQ(
                        otvBitmapOperation2(a.bits.data(), b.bits.data(), w, h, a.pitch, dx, dy),
                        Recount(a, b, dx, dy, 0, w, 0, h, 0, 0))
                        << w << "x" << h << " " << dx << "," << dy;
                    // One call gives three counts, for dx - 1, dx and dx + 1 in that order, so dx
                    // = -5 also covers -6 and -4.
                    for (int parity : {0, 1}) {
                        int32_t three[3];
                        otvBitmapOperationline2(a.bits.data(), b.bits.data(), three, w, h, a.pitch,
                                                dx, dy, parity);
                        for (int i = 0; i < 3; ++i)
                            ASSERT_EQ(three[i],
                                      Recount(a, b, dx - 1 + i, dy, 0, w, 0, h, 1, parity))
                                << w << "x" << h << " " << dx << "," << dy << " parity " << parity;
                    }
                }
        }
}

TEST(BitmapCounts, BlockLevelsCountInsideFlaggedBlocksOnly) {
    lupex::test::Rng rng(8);
    const int w = 160, h = 48;  // blocks of 40 x 12 bits
    Bitmap a(w, h, rng), b(w, h, rng);
    uint8_t fa[16], fb[16];
    // The first flags are clear at multiples of 3, the second at 1, 6 and 11. Eight blocks keep
    // both (2, 4, 5, 7, 8, 10, 13 and 14), and blocks cleared on one side only show that either
    // flag is enough to drop a block.
    for (int k = 0; k < 16; ++k) fa[k] = uint8_t(k % 3 != 0), fb[k] = uint8_t(k % 5 != 1);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int want = 0;
            for (int k = 0; k < 16; ++k)
                if (fa[k] && fb[k]) {
                    // Blocks are numbered row by row, four to a row: k = 6 starts at x = 80, y =
                    // 12. Passing the block as the window means that a displaced bit must stay in
                    // its own block, so dx = 1 loses the first column of each one. Starts such as
                    // 40 fall inside a 32-bit word.
                    const int x0 = (k % 4) * 40, y0 = (k / 4) * 12;
                    want += Recount(a, b, dx, dy, x0, x0 + 40, y0, y0 + 12, 0, 0);
                }
            EXPECT_EQ(otvInterBitmapOperation2(a.bits.data(), b.bits.data(), fa, fb, w, h, a.pitch,
                                               dx, dy),
                      want);
        }
}

TEST(BitmapShrink, KeepsPairsOfBitsBySetCountAndLevelParity) {
    lupex::test::Rng rng(9);
    for (int w : {2, 9, 64, 131})
        for (int h : {1, 2, 5, 16})
            for (int level : {1, 2}) {
                Bitmap s(w, h, rng);
                // An odd width drops its last column (9 becomes 4), while an odd height keeps its
                // last row (5 becomes 3).
                const int dw = w / 2, dh = (h + 1) / 2, dp = Pitch(dw);
                // The non-zero fill makes padding that the shrink leaves unwritten show up, since
                // the loop below expects zeros up to the full pitch.
                std::vector<uint8_t> d(size_t(dp) * dh, 0xEE);
                otvBitImageShrink2(s.bits.data(), h, w, s.pitch, d.data(), dh, dw, dp, level);
                for (int y = 0; y < dh; ++y) {
                    // The last row of an odd height is paired with itself: for h = 5 and y = 2
                    // both rows are row 4. Its bits then count twice, so an odd level needs both
                    // of them set (4 >= 3) and an even level only one (2 >= 2).
                    const int y2 = std::min(2 * y + 1, h - 1);
                    for (int x = 0; x < dp * 8; ++x) {
                        int want = 0;
                        if (x < dw) {
                            const int n = s.At(2 * x, 2 * y) + s.At(2 * x + 1, 2 * y) +
                                          s.At(2 * x, y2) + s.At(2 * x + 1, y2);
                            want = n >= (level % 2 ? 3 : 2);
                        }
                        ASSERT_EQ((d[size_t(y) * dp + x / 8] >> (x % 8)) & 1, want)
                            << w << "x" << h << " level " << level << " bit " << x << "," << y;
                    }
                }
            }
}

TEST(PlainBitmaps, SetTheSamplesAboveTheThreshold) {
    lupex::test::Rng rng(10);
    for (uint32_t f : {OSVL_PAF_NV21, OSVL_PAF_YUYV, OSVL_PAF_UYVY}) {
        lupex::test::OwnedImage img(f, 150, 70);
        img.Randomize(rng.Next());
        const bool packed = f != OSVL_PAF_NV21;
        // Luma sits at byte 2x in YUYV and at 2x + 1 in UYVY.
        const int off = f == OSVL_PAF_UYVY ? 1 : 0;
        // The threshold is signed and the comparison strict: -1 sets every bit inside the bitmap
        // and 255 sets none.
        for (int shift = 0; shift <= 3; ++shift)
            for (int t : {-1, 100, 255}) {
                const int bw = 150 >> shift, bh = 70 >> shift, p = Pitch(bw);
                std::vector<uint8_t> out(size_t(p) * bh, 0xAA);
                otvComputeBitmaps2(img.d.plane[0], 150, 70, img.d.pitch[0], out.data(), p, t, shift,
                                   f);
                for (int y = 0; y < bh; ++y)
                    for (int x = 0; x < p * 8; ++x) {
                        int want = 0;
                        if (x < bw) {
                            // Each bit takes the top left sample of its square, without averaging:
                            // at shift 3, x = 17 reads column 136.
                            const int sx = x << shift, sy = y << shift;
                            want = img.d.plane[0][size_t(sy) * img.d.pitch[0] +
                                                  (packed ? 2 * sx + off : sx)] > t;
                        }
                        ASSERT_EQ((out[size_t(y) * p + x / 8] >> (x % 8)) & 1, want);
                    }
            }
    }
}

// The median threshold of images below and above the 512-sample sampling,
// against numpy's cumulative histogram.
TEST(MedianThreshold, EqualsNumpy) {
    lupex::test::TempDir dir;
    lupex::test::Rng rng(12);
    OTV_ENGINE* e = nullptr;
    ASSERT_EQ(OTV_Init(nullptr, &e), MOK);
    for (auto [w, h] : {std::pair{300, 200}, std::pair{1100, 700}, std::pair{64, 2}}) {
        // No row padding, so that the tightly packed luma can be copied into the plane in one
        // piece.
        lupex::test::OwnedImage img(OSVL_PAF_NV21, w, h, 0);
        std::vector<uint8_t> luma(size_t(w) * h);
        // The sum is at most 200 and cannot wrap in a byte. Adding three draws gives a humped
        // histogram instead of a flat one.
        for (auto& v : luma) v = uint8_t(60 + rng.Below(40) + rng.Below(40) + rng.Below(60));
        std::copy(luma.begin(), luma.end(), img.d.plane[0]);
        lupex::test::WriteFile(dir / "y.bin", luma);
        const std::string out = dir / "t.txt";
        // The script samples every 2^n-th pixel, with n = 2 for 1100 x 700 (275 x 175 samples). k
        // is the first value whose cumulative count reaches half. If the count overshoots half by
        // more than half of bin k, the threshold is k - 1: with half = 100, a bin of 40 and a
        // cumulative count of 130, 20 < 30 gives k - 1, while a count of 110 gives k.
        const std::string script =
            "import numpy as np\n"
            "w, h = " +
            std::to_string(w) + ", " + std::to_string(h) +
            "\n"
            "y = np.fromfile('" +
            (dir / "y.bin") +
            "', dtype=np.uint8).reshape(h, w)\n"
            "n = 0\n"
            "while max(w, h) >> n > 512: n += 1\n"
            "s = y[: (h >> n) << n: 1 << n, : (w >> n) << n: 1 << n]\n"
            "hist = np.bincount(s.ravel(), minlength=256)\n"
            "half = s.size // 2\n"
            "c = np.cumsum(hist)\n"
            "k = int(np.searchsorted(c, half))\n"
            "t = -1 if half == 0 else (255 if k > 255 else (k - 1 if hist[k] // 2 < c[k] - half "
            "else k))\n"
            "open('" +
            out + "', 'w').write(str(t))\n";
        lupex::test::WriteFile(dir / "t.py", script.data(), script.size());
        ASSERT_EQ(
            lupex::test::Run(std::string(lupex::test::Python()) + " " + (dir / "t.py")).status, 0);
        const auto text = lupex::test::ReadFile(out);
        // The script cannot produce -5, so a threshold that was never written fails the
        // comparison.
        int32_t t = -5;
        // One engine and its histogram serve all three sizes, so counts left over from one image
        // would distort the next.
        ASSERT_EQ(otvAABInterThreshold(e, &img.d, 0, &t, w, h, img.d.pitch[0], e->histogram), MOK);
        EXPECT_EQ(t, std::stoi(std::string(text.begin(), text.end()))) << w << "x" << h;
    }
    OTV_Uninit(&e);
}

class CoreSimd : public ::testing::TestWithParam<Isa> {};

TEST_P(CoreSimd, GivesTheScalarResults) {
    const CoreDsp* d = CoreDspFor(GetParam());
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    const CoreDsp& s = ScalarCoreDsp();
    lupex::test::Rng rng(13);
    // Every length from 0 to 70 words is tried, to reach each possible remainder after whole
    // vectors. The vectors hold one element more, so they are not empty at n = 0.
    for (int n = 0; n <= 70; ++n) {
        std::vector<uint64_t> a(n + 1), b(n + 1), m(n + 1);
        for (int i = 0; i < n; ++i)
            a[i] = rng.Next(), b[i] = rng.Next(), m[i] = rng.Below(3) ? ~0ull : rng.Next();
        ASSERT_EQ(d->xorPopcount(a.data(), b.data(), m.data(), n),
                  s.xorPopcount(a.data(), b.data(), m.data(), n));
    }
    // The group count is always one more than a multiple of 4, which leaves an odd group at the
    // end of each row.
    for (int groups = 1; groups <= 41; groups += 4) {
        const int w = 4 * groups, pitch = w + 3;
        std::vector<uint8_t> src(size_t(pitch) * 4 + 64), shifts(groups);
        rng.Fill(src.data(), src.size());
        for (auto& c : shifts) c = rng.Below(4) ? uint8_t(rng.Below(9)) : lupex::engine::kExcluded;
        std::vector<int32_t> accS(size_t(w + 5) * 4), accD;
        for (int n = 1; n <= w; n += 7) {
            s.initAccum(accS.data(), w + 5, src.data(), pitch, 4, n);
            accD.assign(accS.size(), 0);
            d->initAccum(accD.data(), w + 5, src.data(), pitch, 4, n);
            // Only the first n entries of a row are compared: past them accS still holds values
            // from earlier rounds, while accD was cleared.
            for (int r = 0; r < 4; ++r)
                ASSERT_TRUE(std::equal(accS.begin() + r * (w + 5), accS.begin() + r * (w + 5) + n,
                                       accD.begin() + r * (w + 5)));
        }
        // Both tables start from the same accumulators, so the comparison of whole arrays also
        // covers the five entries between rows. The source starts one byte further on than in
        // initAccum.
        s.initAccum(accS.data(), w + 5, src.data(), pitch, 4, w);
        accD = accS;
        s.accumulate(accS.data(), w + 5, src.data() + 1, pitch, 4, shifts.data(), groups);
        d->accumulate(accD.data(), w + 5, src.data() + 1, pitch, 4, shifts.data(), groups);
        ASSERT_EQ(accS, accD) << "accumulate, groups " << groups;
        // Weighted sums as the denoiser forms them: weight sums of 256 to 2560.
        std::vector<int32_t> recip(groups), sums(size_t(w + 5) * 4);
        // Each sum is a sample times its weight, so sum times reciprocal is at most 255 * 4194304
        // = 1069547520 and fits a signed 32-bit integer. The reciprocal is truncated: for weight
        // 1000 it is 4194, and sample 200 gives 838800000, just under 200 * 4194304.
        for (int g = 0; g < groups; ++g) {
            const int weight = 256 + int(rng.Below(2305));
            recip[g] = 4194304 / weight;
            for (int r = 0; r < 4; ++r)
                for (int i = 0; i < 4; ++i)
                    sums[size_t(r) * (w + 5) + 4 * g + i] = int(rng.Below(256)) * weight;
        }
        // Equal fills let the comparison include the nine bytes between output rows, where a write
        // past the row's end by one table alone would show.
        std::vector<uint8_t> outS(size_t(w + 9) * 4, 1), outD(outS.size(), 1);
        s.normalize(outS.data(), w + 9, sums.data(), w + 5, 4, recip.data(), groups);
        d->normalize(outD.data(), w + 9, sums.data(), w + 5, 4, recip.data(), groups);
        ASSERT_EQ(outS, outD) << "normalize, groups " << groups;
    }
}

INSTANTIATE_TEST_SUITE_P(Isas, CoreSimd, ::testing::Values(Isa::kSse42, Isa::kAvx2),
                         [](const ::testing::TestParamInfo<Isa>& i) {
                             // Every value other than kSse42 is named Avx2, so a third instruction
                             // set needs a name of its own here; test names must be unique.
                             return i.param == Isa::kSse42 ? std::string("Sse42")
                                                           : std::string("Avx2");
                         });

}  // namespace
