// Chroma doubling: source samples on the even positions, rounded means, the
// truncating interior of the pair form, bands, and packed rows.
#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <vector>

#include "engine/upscale/chroma_double.h"
#include "engine/upscale/osc.h"
#include "tests/common/test_util.h"

namespace {

TEST(ChromaDouble, PlanarMeansAndBorders) {
    const int sw = 5, sh = 3;
    std::vector<uint8_t> src = {10, 20, 31, 40, 51, 60, 70, 80, 90, 100, 0, 255, 0, 255, 0};
    std::vector<uint8_t> dst(size_t(2 * sw) * 2 * sh);
    // The row range 0 to 2 * sh covers the whole output, so both the averaged odd rows and the
    // copied last row are produced by this one call.
    OSR_BilinearUp_UV_YV12(src.data(), sw, sh, sw, dst.data(), 2 * sw, 2 * sh, 0, 2 * sh, 2 * sw);
    auto d = [&](int x, int y) { return dst[size_t(y) * 2 * sw + x]; };
    EXPECT_EQ(d(0, 0), 10);
    EXPECT_EQ(d(1, 0), 15);
    EXPECT_EQ(d(3, 0), 26);                                        // (20 + 31 + 1) >> 1
    EXPECT_EQ(d(9, 0), 51);                                        // last odd column repeats
    EXPECT_EQ(d(0, 1), 35);                                        // (10 + 60 + 1) >> 1
    // The vertical mean works on values already rounded horizontally: (10 + 20 + 1) >> 1 = 15 and
    // (60 + 70 + 1) >> 1 = 65, then (15 + 65 + 1) >> 1 = 40.
    EXPECT_EQ(d(1, 1), 40);                                        // mean of 15 and 65
    for (int x = 0; x < 2 * sw; ++x) EXPECT_EQ(d(x, 5), d(x, 4));  // last row repeats
}

TEST(ChromaDouble, PairFormTruncatesInteriorMeansAndKeepsPairOrder) {
    // Pairs (U, V); row 0 and row 1 differ by an odd amount everywhere.
    const int sw = 4, sh = 2;
    std::vector<uint8_t> src(size_t(2 * sw) * sh);
    // U and V are constant along each row, so the horizontal means change nothing and only the
    // rounding of the vertical mean shows in output row 1. For V that is 201 when rounded and 200
    // when truncated.
    for (int x = 0; x < 2 * sw; ++x) {
        src[x] = uint8_t(x & 1 ? 200 : 10);
        src[2 * sw + x] = uint8_t(x & 1 ? 201 : 11);
    }
    std::vector<uint8_t> dst(size_t(4 * sw) * 2 * sh);
    OSR_BilinearUp_UV_YV12_LP(src.data(), sw, sh, 2 * sw, dst.data(), 2 * sw, 2 * sh, 0, 2 * sh,
                              4 * sw);
    const uint8_t* row1 = dst.data() + 4 * sw;
    EXPECT_EQ(row1[0], 11);  // first pair rounded: (10 + 11 + 1) >> 1
    EXPECT_EQ(row1[1], 201);
    EXPECT_EQ(row1[2], 10);  // interior truncated: (10 + 11) >> 1
    EXPECT_EQ(row1[3], 200);
    // A row holds 2 * sw = 8 output pairs in 16 bytes, so bytes 14 and 15 are the last pair.
    EXPECT_EQ(row1[4 * sw - 2], 11);  // last pair rounded
    EXPECT_EQ(row1[4 * sw - 1], 201);
}

TEST(ChromaDouble, BandsEqualOneBand) {
    lupex::test::Rng rng(31);
    // The source pitch is 2 * sw for both forms, so the one-channel run reads the first 37 bytes
    // of each 74-byte row. It fills half of each output row, and the rest stays zero in both
    // buffers.
    const int sw = 37, sh = 60, dh = 2 * sh;
    std::vector<uint8_t> src(size_t(2 * sw) * sh);
    rng.Fill(src.data(), src.size());
    for (int channels : {1, 2}) {
        std::vector<uint8_t> one(size_t(4 * sw) * dh, 0), two(size_t(4 * sw) * dh, 0);
        auto run = [&](std::vector<uint8_t>& d, int first, int end) {
            if (channels == 1)
                OSR_BilinearUp_UV_YV12(src.data(), sw, sh, 2 * sw, d.data(), 2 * sw, dh, first, end,
                                       4 * sw);
            else
                OSR_BilinearUp_UV_YV12_LP(src.data(), sw, sh, 2 * sw, d.data(), 2 * sw, dh, first,
                                          end, 4 * sw);
        };
        run(one, 0, dh);
        // The bands overlap: rows 60 and 61 are written by both calls, and the values of the
        // second call stand. Row 61 needs source rows 30 and 31, which lie on both sides of the
        // seam.
        run(two, 0, 62);
        run(two, 60, dh);
        EXPECT_EQ(one, two) << channels;
        // A single source column gives d[0] = d[1] = s[0].
        std::vector<uint8_t> col = {9, 9, 40, 40}, out(8);
        // Pitch 2 makes the samples 9 and 40, with a padding byte after each. The first column is
        // also the last, so there is no neighbour to average with.
        OSR_BilinearUp_UV_YV12(col.data(), 1, 2, 2, out.data(), 2, 4, 0, 4, 2);
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(out[1], 9);
    }
}

// The band algorithm step by step (horizontal pass, then means of the rows
// around each odd row, then the last-row copy) against the library's form,
// which computes every row from the source.
TEST(ChromaDouble, MatchesTheStepwiseAlgorithm) {
    lupex::test::Rng rng(32);
    for (int channels : {1, 2})
        for (int sw : {1, 2, 3, 7, 16, 33, 300})
            for (int sh : {1, 2, 5, 12}) {
                // Three padding bytes end each output row. They are zero in both buffers and are
                // compared too, so a write past the row's end fails the test.
                const int dw = 2 * sw, dh = 2 * sh, pitch = dw * channels + 3;
                std::vector<uint8_t> src(size_t(sw * channels) * sh), expect(size_t(pitch) * dh, 0);
                rng.Fill(src.data(), src.size());
                // Expands source row j to double width: sample x goes to position 2x, the rounded
                // mean with its left neighbour to 2x - 1, and the last sample is repeated at the
                // end. Samples 10, 20 become 10, 15, 20, 20. With sw = 1 the loop does not run and
                // both positions take the one sample.
                auto hp = [&](int j, uint8_t* d) {
                    for (int c = 0; c < channels; ++c) {
                        const uint8_t* s = src.data() + size_t(j) * sw * channels;
                        d[c] = s[c];
                        for (int x = 1; x < sw; ++x) {
                            d[2 * x * channels + c] = s[x * channels + c];
                            d[(2 * x - 1) * channels + c] =
                                uint8_t((s[(x - 1) * channels + c] + s[x * channels + c] + 1) >> 1);
                        }
                        d[(2 * sw - 1) * channels + c] = s[(sw - 1) * channels + c];
                    }
                };
                auto row = [&](int r) { return expect.data() + size_t(r) * pitch; };
                hp(0, row(0));
                // Even row 2j must be expanded before odd row 2j - 1 is averaged, since that row
                // reads the even rows on both sides. Row 2j - 2 comes from the previous pass, or
                // from the call above for j = 1.
                for (int j = 1; j < sh; ++j) {
                    hp(j, row(2 * j));
                    for (int q = 0; q < dw; ++q)
                        for (int c = 0; c < channels; ++c) {
                            const int i = q * channels + c;
                            // q counts output pixels. The one-channel form rounds everywhere, the
                            // pair form just in its first and last pair; with sw = 1 those two are
                            // the whole row.
                            const bool rounded = channels == 1 || q == 0 || q == dw - 1;
                            row(2 * j - 1)[i] = uint8_t(
                                (row(2 * j - 2)[i] + row(2 * j)[i] + (rounded ? 1 : 0)) >> 1);
                        }
                }
                // The last odd row has no source row below it, so it repeats the row above. With
                // sh = 1 this is the one vertical step.
                std::memcpy(row(dh - 1), row(dh - 2), size_t(dw) * channels);
                std::vector<uint8_t> got(expect.size(), 0);
                if (channels == 1)
                    OSR_BilinearUp_UV_YV12(src.data(), sw, sh, sw, got.data(), dw, dh, 0, dh,
                                           pitch);
                else
                    OSR_BilinearUp_UV_YV12_LP(src.data(), sw, sh, 2 * sw, got.data(), dw, dh, 0, dh,
                                              pitch);
                ASSERT_EQ(got, expect) << channels << " channels " << sw << "x" << sh;
            }
}

// The split of the integer-factor stage writes disjoint row ranges, each row
// computed from the source alone: any cut gives the one-band result.
TEST(ChromaDouble, DisjointRowRangesEqualOneBand) {
    using Lp = lupex::upscale::BandedChromaDoubler<2, lupex::upscale::MeanRounding::kEndPairs>;
    lupex::test::Rng rng(33);
    const int sw = 700, sh = 30, dh = 2 * sh, pitch = 4 * sw;
    std::vector<uint8_t> src(size_t(2 * sw) * sh), whole(size_t(pitch) * dh),
        parts(size_t(pitch) * dh);
    rng.Fill(src.data(), src.size());
    Lp::WriteRows(src.data(), sw, sh, 2 * sw, whole.data(), 0, dh, pitch);
    // Odd and even cuts near the top, the middle and the end. A cut at 1 starts the second range
    // on an averaged row whose upper neighbour belongs to the first range; a cut at 59 leaves it
    // the repeated last row alone.
    for (int mid : {1, 2, 17, 30, 31, 58, 59}) {
        // Cleared for each cut, so that a row neither range writes shows up as zeros instead of
        // keeping the previous cut's bytes.
        std::fill(parts.begin(), parts.end(), 0);
        Lp::WriteRows(src.data(), sw, sh, 2 * sw, parts.data(), 0, mid, pitch);
        Lp::WriteRows(src.data(), sw, sh, 2 * sw, parts.data(), mid, dh, pitch);
        ASSERT_EQ(parts, whole) << "cut at " << mid;
    }
}

TEST(ChromaDouble, PackedRowsWriteOnlyChromaExceptTheCopiedLastRow) {
    const int sw = 6, sh = 3, dw = 2 * sw, dh = 2 * sh;
    std::vector<uint8_t> src(size_t(2 * sw) * sh), dst(size_t(2 * dw) * dh, 0xAB);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 5);
    OSR_BilinearUp_UV_YUY2(src.data(), sw, sh, 2 * sw, dst.data(), dw, dh, 2 * dw);
    // Luma sits on the even bytes of a packed row. The last row is left out, so its luma is not
    // required to keep the fill value.
    for (int y = 0; y < dh - 1; ++y)
        for (int x = 0; x < dw; ++x)
            ASSERT_EQ(dst[size_t(y) * 2 * dw + 2 * x], 0xAB);  // luma bytes
    EXPECT_EQ(dst[1], src[1]);                                 // U of the first pair
    EXPECT_EQ(dst[3], src[3]);                                 // V
    // The source is packed as well, so U of its second pair is byte 5: (5 + 25 + 1) >> 1 = 15.
    EXPECT_EQ(dst[5], uint8_t((src[1] + src[5] + 1) >> 1));
    std::vector<uint8_t> uyvy(size_t(2 * dw) * dh, 0xAB);
    // Here chroma is on the even bytes and luma on the odd ones, in source and output alike.
    OSR_BilinearUp_UV_UYVY(src.data(), sw, sh, 2 * sw, uyvy.data(), dw, dh, 2 * dw);
    EXPECT_EQ(uyvy[0], src[0]);
    EXPECT_EQ(uyvy[1], 0xAB);
}

// Sizes whose doubled width or height leaves the 32-bit range describe no
// image: the doublers write nothing.
TEST(ChromaDouble, SizesThatOverflowWhenDoubledAreRefused) {
    std::vector<uint8_t> src(64, 7), dst(64, 0xAB);
    // The width itself fits, but a packed row of 0x40000000 pixels takes 2^31 bytes, one more than
    // INT32_MAX.
    OSR_BilinearUp_UV_YUY2(src.data(), 2, 1, 4, dst.data(), 0x40000000, 2, 16);
    // INT32_MIN is what 2 * 0x40000000 wraps to in 32 bits, so a wrapped comparison of the two
    // widths would find them matching. The next call does the same with the heights.
    OSR_BilinearUp_UV_YV12(src.data(), 0x40000000, 1, 0x40000000, dst.data(), INT32_MIN, 2, 0, 2,
                           16);
    OSR_BilinearUp_UV_YV12_LP(src.data(), 4, 0x40000000, 8, dst.data(), 8, INT32_MIN, 0, 2, 16);
    // Means of a source filled with 7 are 7 again, so a written sample would differ from 0xAB.
    for (uint8_t v : dst) ASSERT_EQ(v, 0xAB);
}

}  // namespace
