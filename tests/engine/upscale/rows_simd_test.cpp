// Every SIMD row table the CPU runs gives the scalar reference's bytes, on
// random rows, on rows of extremes (0 and 255, which drive the cubic overshoot
// and the clamps) and over widths that leave every possible vector tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/upscale/dsp.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/osr_filters.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/trained_kernel.h"
#include "tests/common/test_util.h"

namespace {

using lupex::upscale::Dsp;
using lupex::upscale::DspFor;
using lupex::upscale::Isa;
using lupex::upscale::kClasses3x;
using lupex::upscale::kLearnedOutputs2x;
using lupex::upscale::kLearnedOutputs3x;
using lupex::upscale::ScalarDsp;

// Returns n + 64 bytes, all of them filled with the chosen content, so the 64 bytes past the
// nominal width hold real data too. A vector load that runs beyond n stays inside the allocation,
// and both implementations are given the same bytes there.
std::vector<uint8_t> Row(lupex::test::Rng& rng, int n, int kind) {
    std::vector<uint8_t> r(size_t(n) + 64);
    for (auto& v : r) {
        switch (kind) {
            case 0:
                v = uint8_t(rng.Next() >> 24);
                break;  // noise
            case 1:
                // A jump between 0 and 255 from one pixel to the next is the largest step a byte
                // row can hold, so sums with negative weights leave the byte range here and need
                // the clamp.
                v = (rng.Below(2) ? 255 : 0);
                break;  // extremes
            default:
                // Below(7) gives 0 to 6, so the values run from 117 to 123.
                v = uint8_t(120 + int(rng.Below(7)) - 3);
                break;  // near flat
        }
    }
    return r;
}

// Fixture whose parameter is the instruction set under test. Each test body fetches the table with
// simd(), runs ScalarDsp() and that table on equal input, and compares the whole output buffers.
class SimdRows : public ::testing::TestWithParam<Isa> {
  protected:
    // NULL when this CPU cannot run the instruction set (the test is then skipped).
    const Dsp* simd() { return DspFor(GetParam()); }
};

// The four row functions that combine separate source rows into one or two output rows. Widths go
// one by one up to 70, which covers the tails, then by 13 (83, 96, 109, 122) for longer runs.
TEST_P(SimdRows, VerticalAndAverageRows) {
    const Dsp* d = simd();
    // GTEST_SKIP returns from the test body, so the null check has to stand before the first use
    // of d.
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(11);
    for (int kind = 0; kind < 3; ++kind)
        for (int w = 1; w <= 130; w += (w < 70 ? 1 : 13)) {
            auto a = Row(rng, w, kind), b = Row(rng, w, kind), c = Row(rng, w, kind),
                 e = Row(rng, w, kind);
            // Both sides start out filled with 7 and carry 64 bytes beyond the width. The vectors
            // are compared at full length, so a vector store that spills past w shows up as a
            // difference in the padding.
            std::vector<uint8_t> s1(w + 64, 7), v1(w + 64, 7), s2(w + 64, 7), v2(w + 64, 7);
            ScalarDsp().cubicV2(s1.data(), a.data(), b.data(), c.data(), e.data(), w);
            d->cubicV2(v1.data(), a.data(), b.data(), c.data(), e.data(), w);
            // The same buffers serve the next function without being refilled. ASSERT_EQ leaves
            // the test on a mismatch, so every later call starts from equal contents on both
            // sides.
            ASSERT_EQ(s1, v1) << "cubicV2 width " << w;
            ScalarDsp().averageRows(s1.data(), a.data(), b.data(), w);
            d->averageRows(v1.data(), a.data(), b.data(), w);
            ASSERT_EQ(s1, v1) << "averageRows width " << w;
            ScalarDsp().cubicV3(s1.data(), s2.data(), a.data(), b.data(), c.data(), e.data(), w);
            d->cubicV3(v1.data(), v2.data(), a.data(), b.data(), c.data(), e.data(), w);
            ASSERT_EQ(s1, v1) << "cubicV3 width " << w;
            ASSERT_EQ(s2, v2) << "cubicV3 width " << w;
            ScalarDsp().thirdsRows(s1.data(), s2.data(), a.data(), b.data(), w);
            d->thirdsRows(v1.data(), v2.data(), a.data(), b.data(), w);
            ASSERT_EQ(s1, v1) << "thirdsRows width " << w;
            ASSERT_EQ(s2, v2) << "thirdsRows width " << w;
        }
}

// The passes here take one pointer and rewrite the row in place, so the scalar and the vector side
// each need a copy of their own. Widths start at 2 and go one by one up to 90, then by 17.
TEST_P(SimdRows, HorizontalPasses) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(12);
    for (int kind = 0; kind < 3; ++kind)
        for (int w = 2; w <= 200; w += (w < 90 ? 1 : 17)) {
            auto base = Row(rng, w, kind);
            auto s = base, v = base;
            ScalarDsp().cubicH2(s.data(), w);
            d->cubicH2(v.data(), w);
            ASSERT_EQ(s, v) << "cubicH2 width " << w;
            // The first pass has overwritten both copies, so the source row is put back before the
            // second pass.
            s = base, v = base;
            ScalarDsp().cubicH3(s.data(), w);
            d->cubicH3(v.data(), w);
            ASSERT_EQ(s, v) << "cubicH3 width " << w;
        }
}

// Two parts that share one generator: first the edge rows for both factors, comparing the grid and
// the map they write, then the packing of maps into bitmaps.
TEST_P(SimdRows, EdgeRowAndBitmapRow) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(13);
    for (int factor : {2, 3})
        for (int kind = 0; kind < 3; ++kind)
            for (int w = 2; w <= 120; ++w) {
                auto up = Row(rng, w, kind), row = Row(rng, w, kind), down = Row(rng, w, kind);
                // The grid is sized for factor 3 and serves factor 2 as well. At width 10 it holds
                // 94 bytes, of which a factor 2 row spans 20.
                std::vector<uint8_t> gs(size_t(3 * w) + 64), mapS(w + 64);
                // Random starting contents, copied to the vector side below, make untouched cells
                // count: a byte that one implementation writes and the other leaves alone shows up
                // as a mismatch.
                for (auto& v : gs) v = uint8_t(rng.Next());
                for (auto& v : mapS) v = uint8_t(rng.Below(2));
                auto gv = gs, mapV = mapS;
                ScalarDsp().edgeRow(up.data(), row.data(), down.data(), gs.data(), mapS.data(), w,
                                    factor);
                d->edgeRow(up.data(), row.data(), down.data(), gv.data(), mapV.data(), w, factor);
                ASSERT_EQ(gs, gv) << "edgeRow grid, width " << w << " factor " << factor;
                ASSERT_EQ(mapS, mapV) << "edgeRow map, width " << w;
            }
    for (int density : {2, 4, 8})
        for (int w = 12; w <= 160; ++w) {
            std::vector<std::vector<uint8_t>> rows(5, std::vector<uint8_t>(w + 8));
            // A cell is 1 with a chance of one in density, so the maps go from half full (2) to
            // sparse (8).
            for (auto& r : rows)
                for (auto& v : r) v = rng.Below(density) == 0;
            const uint8_t* map[5];
            for (int i = 0; i < 5; ++i) map[i] = rows[i].data();
            // One buffer holds the three output rows, stride bytes apart. The spare bytes of each
            // row lie within the compared range, so a store that runs from one row into the next
            // is seen.
            const int stride = w / 8 + 4;
            std::vector<uint8_t> bs(3 * stride), bv(3 * stride);
            // Gives 2 plus a whole number of eights and never exceeds w - 2. Width 12 gives 8 * 1
            // + 2 = 10, width 19 still gives 10, and width 20 gives 18.
            const int32_t xEnd = 8 * (((w - 12) >> 3) + 1) + 2;
            ScalarDsp().bitmapRow(map, xEnd, bs.data(), bs.data() + stride, bs.data() + 2 * stride);
            d->bitmapRow(map, xEnd, bv.data(), bv.data() + stride, bv.data() + 2 * stride);
            ASSERT_EQ(bs, bv) << "bitmapRow width " << w << " density " << density;
        }
}

// Per-class output masks: every output, the library's own masks, and random
// ones.
struct OutputMasks {
    std::vector<uint8_t> random;
    // Takes its bytes from the test's generator, so building it earlier or later changes all the
    // random data drawn after it.
    explicit OutputMasks(lupex::test::Rng& rng) : random(kClasses3x) {
        rng.Fill(random.data(), random.size());
    }
    // The three masks for factor n, with a null pointer standing for every output. The last
    // pointer refers to this object's own storage, so the object must outlive the use of the
    // result.
    std::vector<const uint8_t*> For(int n) const {
        return {nullptr, n == 2 ? kLearnedOutputs2x : kLearnedOutputs3x, random.data()};
    }
};

// Runs the single-pixel kernels on small 40 x 16 patches, then builds one patch by hand that
// selects the last class of the factor 3 table.
TEST_P(SimdRows, TrainedKernels) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(14);
    const OutputMasks masks(rng);
    const int pitch = 40;
    for (int kind = 0; kind < 3; ++kind)
        for (int trial = 0; trial < 3000; ++trial) {
            std::vector<uint8_t> s(pitch * 16);
            for (auto& v : s)
                v = kind == 0   ? uint8_t(rng.Next())
                    : kind == 1 ? (rng.Below(2) ? 255 : 0)
                                : uint8_t(100 + rng.Below(40));
            auto v2 = s;
            // The trial number cycles through the three masks, so each of them gets 1000 of the
            // 3000 trials for every kind of content.
            const uint8_t* out2 = masks.For(2)[trial % 3];
            const uint8_t* out3 = masks.For(3)[trial % 3];
            // The kernel works in place around row 4, column 8 of the patch, which leaves room for
            // its taps on every side. Comparing the whole patch also catches a write to a wrong
            // neighbour.
            ScalarDsp().trained2x(s.data() + 4 * pitch + 8, pitch, sr_param_data, out2);
            d->trained2x(v2.data() + 4 * pitch + 8, pitch, sr_param_data, out2);
            ASSERT_EQ(s, v2) << "trained2x";
            // Runs on the patch as the factor 2 kernel left it, which the assertion above has
            // shown to be equal on both sides. The centre is now row 6, column 9.
            ScalarDsp().trained3x(s.data() + 6 * pitch + 9, pitch, sr_param_data_3x_13, out3);
            d->trained3x(v2.data() + 6 * pitch + 9, pitch, sr_param_data_3x_13, out3);
            ASSERT_EQ(s, v2) << "trained3x";
        }
    // The last class of the factor-3 table: the vector loads stay inside it.
    std::vector<int16_t> table(sr_param_data_3x_13, sr_param_data_3x_13 + 425984);
    // Replaces the copied weights with values from -2000 to 1999. The copy has 425984 = 4096 * 104
    // entries, so class 4095 takes the last 104 of them and a load beyond its end would leave the
    // heap block, where a memory checker can see it.
    for (auto& w : table) w = int16_t(int(rng.Below(4000)) - 2000);
    std::vector<uint8_t> s(pitch * 16, 0), v(pitch * 16, 0);
    for (int k = 0; k < 13; ++k) {
        // Offsets of the 13 taps in source pixels, row by row: a diamond that reaches two pixels
        // from the centre. On the factor 3 grid each step is three pixels wide.
        static const int dx[13] = {0, -1, 0, 1, -2, -1, 0, 1, 2, -1, 0, 1, 0};
        static const int dy[13] = {-2, -1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 2};
        // Taps 0 .. 11 above the mean, tap 12 below: class 4095.
        const uint8_t val = k < 12 ? 200 : 0;
        // Tap 0 lands on row 0, column 9 and tap 12 on row 12, column 9, so all of them fit in the
        // 16 rows. The mean is 12 * 200 / 13, about 184.6: twelve taps lie above it and set all
        // twelve class bits.
        s[(6 + 3 * dy[k]) * pitch + 9 + 3 * dx[k]] = v[(6 + 3 * dy[k]) * pitch + 9 + 3 * dx[k]] =
            val;
    }
    ScalarDsp().trained3x(s.data() + 6 * pitch + 9, pitch, table.data(), nullptr);
    d->trained3x(v.data() + 6 * pitch + 9, pitch, table.data(), nullptr);
    EXPECT_EQ(s, v);
}

// Checks the horizontal bilinear pass for source rows from 2 to 301 pixels. The source and the
// output have no padding at all, so an access past either end leaves its allocation.
TEST_P(SimdRows, BilinearRowPass) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(16);
    for (int srcW : {2, 5, 16, 100, 301})
        for (int n : {1, 7, 8, 9, 40, 600}) {
            std::vector<uint8_t> row(srcW);
            rng.Fill(row.data(), row.size());
            std::vector<int32_t> cols(n), ls(n, -1), lv(n, -1);
            // Random sorted indices, and the dense runs of a table (ratios 0.4 to 1.9).
            const bool dense = n % 2 == 0;
            for (int i = 0; i < n; ++i) {
                // Both branches keep x0 at or below srcW - 2, so that the right neighbour x0 + 1
                // exists. With srcW 2 the only index is 0.
                const int x0 = dense ? std::min(srcW - 2, int(i * (0.4 + 0.3 * (srcW % 6))))
                                     : int(rng.Below(uint32_t(srcW - 1)));
                // One entry packs the index into the low 16 bits and a weight from 0 to 128 above
                // them. Index 5 with weight 64 becomes 5 + 64 * 65536 = 4194309.
                cols[i] = int32_t(x0) | int32_t(rng.Below(129) << 16);
            }
            // Orders by index alone. The mask drops the weight, so entries with the same index
            // keep weights in no particular order.
            std::sort(cols.begin(), cols.end(),
                      [](int32_t a, int32_t b) { return (a & 0xFFFF) < (b & 0xFFFF); });
            ScalarDsp().lerpRow1(row.data(), srcW, cols.data(), n, ls.data());
            d->lerpRow1(row.data(), srcW, cols.data(), n, lv.data());
            ASSERT_EQ(ls, lv) << srcW << " " << n;
        }
}

// The row refiners, on random bitmaps over random grids (bits up to the last
// pixel the taps allow), with each kind of output mask.
TEST_P(SimdRows, RowRefiners) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(15);
    const OutputMasks masks(rng);
    // Every combination of factor, output mask and source width gets a fresh grid and bitmap.
    for (int n : {2, 3})
        for (const uint8_t* outputs : masks.For(n))
            for (int sw = 12; sw <= 60; sw += 3) {
                // The grid is five source rows high at the enlarged scale, and its pitch is three
                // bytes more than its width, so a mix-up of the two would shift the rows.
                const int w = n * sw, pitch = w + 3, rows = 5 * n;
                std::vector<uint8_t> s(size_t(pitch) * rows);
                rng.Fill(s.data(), s.size());
                auto v = s;
                std::vector<uint8_t> bits(sw / 8 + 4);
                rng.Fill(bits.data(), bits.size());
                // The last allowed pixel is sw - 2 for factor 2 and sw - 3 for factor 3. The
                // bitmap is longer than the row: width 12 has 5 bytes, or 40 bits, so random bits
                // also lie past lastX and the two sides must agree on them.
                const int bytes = int(bits.size()), lastX = sw - 1 - (n == 2 ? 1 : 2);
                // The refined line is the third of the five source rows, which leaves two source
                // rows above it and two below for the taps.
                uint8_t* ls = s.data() + 2 * n * pitch;
                uint8_t* lv = v.data() + 2 * n * pitch;
                if (n == 2) {
                    ScalarDsp().refineRow2x(bits.data(), bytes, lastX, ls, pitch, sr_param_data,
                                            outputs);
                    d->refineRow2x(bits.data(), bytes, lastX, lv, pitch, sr_param_data, outputs);
                } else {
                    ScalarDsp().refineRow3x(bits.data(), bytes, lastX, ls, pitch,
                                            sr_param_data_3x_13, outputs);
                    d->refineRow3x(bits.data(), bytes, lastX, lv, pitch, sr_param_data_3x_13,
                                   outputs);
                }
                // The refiners change the grid in place, so the comparison covers the whole grid
                // and not just the refined line.
                ASSERT_EQ(s, v) << "factor " << n << " width " << sw;
            }
}

// The sharpener's fixed-point rows over every vector tail, on each kind of
// row, with thresholds and gains from the ends of their ranges.
TEST_P(SimdRows, SharpenRows) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(16);
    for (int kind = 0; kind < 3; ++kind)
        for (int count = 1; count <= 70; ++count)
            for (auto [threshold, gain] :
                 {std::pair{2, 309}, std::pair{0, -309}, std::pair{-7, 32767}, std::pair{300, 100},
                  std::pair{1, -32768}, std::pair{2, 0}}) {
                std::vector<uint8_t> rowBytes[9];
                const uint8_t* rows[9];
                for (int k = 0; k < 9; ++k) {
                    // Nine rows are drawn anew for each pair. They are eight pixels longer than
                    // count, which gives a run that starts at column 4 four pixels of margin on
                    // either side.
                    rowBytes[k] = Row(rng, count + 8, kind);
                    rows[k] = rowBytes[k].data();
                }
                std::vector<uint8_t> s(size_t(count) + 32, 7), v(size_t(count) + 32, 7);
                ScalarDsp().sharpenRow(rows, 4, count, s.data(), threshold, gain);
                d->sharpenRow(rows, 4, count, v.data(), threshold, gain);
                ASSERT_EQ(s, v) << "count " << count << " threshold " << threshold << " gain "
                                << gain;
            }
}

// The cubic scaler's passes: weights at the bounds of the vector paths, taps
// anywhere inside the row buffer.
TEST_P(SimdRows, CubicScalerPasses) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(17);
    // The largest plain sum comes from four weights of 32 on white pixels: 128 * 255 = 32640, just
    // inside int16_t. The set with -64 and 64 reaches 16320 in both directions.
    const int32_t columnSets[][4] = {
        {-8, 40, 40, -8}, {0, 64, 0, 0}, {-64, 0, 0, 64}, {-10, 53, 25, -4}, {32, 32, 32, 32}};
    for (int kind = 0; kind < 3; ++kind)
        for (int count = 1; count <= 70; ++count)
            for (const auto& w : columnSets) {
                std::vector<uint8_t> rowBytes[4];
                const uint8_t* rows[4];
                for (int k = 0; k < 4; ++k) {
                    rowBytes[k] = Row(rng, count, kind);
                    rows[k] = rowBytes[k].data();
                }
                std::vector<int16_t> s(size_t(count) + 16, 7), v(size_t(count) + 16, 7);
                ScalarDsp().cubicColumns(s.data(), rows, w, count);
                d->cubicColumns(v.data(), rows, w, count);
                ASSERT_EQ(s, v) << "columns, count " << count;
            }
    for (int count = 1; count <= 40; ++count) {
        std::vector<int16_t> t(size_t(count) + 8);
        // Covers the whole int16_t range, -32768 to 32767, rather than just what the column pass
        // would give.
        for (auto& v : t) v = int16_t(int(rng.Below(65536)) - 32768);
        std::vector<int32_t> weights(4 * size_t(count)), indices(count);
        for (int i = 0; i < count; ++i) {
            // Indices run from 1 to count + 5. Four taps from one before the index to two after it
            // then span 0 to count + 7, exactly the buffer, so a wider range here would read
            // outside it.
            indices[i] = 1 + int(rng.Below(uint32_t(count + 8 - 3)));
            // With weights of at most 16000 in size, four products with -32768 add up to
            // 2097152000 at most, which still fits in int32_t. Larger weights could overflow the
            // sum.
            for (int k = 0; k < 4; ++k) weights[4 * i + k] = int(rng.Below(32001)) - 16000;
        }
        std::vector<uint8_t> s(size_t(count) + 8, 7), v(size_t(count) + 8, 7);
        ScalarDsp().cubicTaps(s.data(), t.data(), weights.data(), indices.data(), count);
        d->cubicTaps(v.data(), t.data(), weights.data(), indices.data(), count);
        ASSERT_EQ(s, v) << "taps, count " << count;
    }
}

// The Catmull-Rom vertical pass over sums at the ends of their range.
TEST_P(SimdRows, CatmullColumns) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(18);
    // The last set has the largest weights. With the row values drawn below, its sum reaches 2 *
    // 1024 * 587520 + 2 * 128 * 65280 = 1219952640, which fits in int32_t.
    const int32_t sets[][4] = {
        {-63, 576, 576, -63}, {0, 1024, 0, 0}, {-71, 888, 232, -23}, {-128, 1024, 1024, -128}};
    for (int count = 1; count <= 50; ++count)
        for (const auto& w : sets) {
            std::vector<int32_t> rowValues[4];
            const int32_t* rows[4];
            for (int k = 0; k < 4; ++k) {
                rowValues[k].resize(count);
                // Gives values from -65280, which is -256 * 255, to 587520, which is 2304 * 255,
                // both included.
                for (auto& v : rowValues[k]) v = int32_t(rng.Below(255 * 2304 + 65281)) - 65280;
                rows[k] = rowValues[k].data();
            }
            std::vector<uint8_t> s(size_t(count) + 16, 7), v(size_t(count) + 16, 7);
            ScalarDsp().catmullColumns(s.data(), rows, w, count);
            d->catmullColumns(v.data(), rows, w, count);
            ASSERT_EQ(s, v) << "count " << count;
        }
}

// The Catmull-Rom horizontal sums with the library's kernel and with one at
// the ends of the bounded range.
TEST_P(SimdRows, CatmullTaps) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(19);
    std::vector<int32_t> ours(2 * 1025), extreme(2 * 1025);
    InitCubicCoeffTab(ours.data());
    // Each entry is one of the two bounds, 1024 or -128, picked at random, so neighbouring taps
    // meet in every mix of signs.
    for (auto& v : extreme) v = rng.Below(2) ? 1024 : -128;
    for (const auto* kernel : {&ours, &extreme})
        for (int count = 1; count <= 40; ++count) {
            const std::vector<uint8_t> row = Row(rng, count + 8, 1);
            std::vector<int32_t> columns(2 * size_t(count));
            for (int j = 0; j < count; ++j) {
                // Each output has a pair of numbers: a source index from 1 to count + 5, which
                // leaves one pixel before it and two after it in the row, and a kernel position.
                columns[2 * j] = 1 + int(rng.Below(uint32_t(count + 8 - 3)));
                // Positions include 1024 itself, which is why the kernels have room for 1025 of
                // them with two entries each.
                columns[2 * j + 1] = int(rng.Below(1025));
            }
            std::vector<int32_t> s(size_t(count) + 4, 7), v(size_t(count) + 4, 7);
            ScalarDsp().catmullTaps(s.data(), row.data(), columns.data(), kernel->data(), count);
            d->catmullTaps(v.data(), row.data(), columns.data(), kernel->data(), count);
            ASSERT_EQ(s, v) << "count " << count;
        }
}

// The 3 x 3 unsharp mask's row over every vector tail, on rows of exactly
// their width (so that a read past the end shows under the sanitizers), each
// kind of content above, at and below.
TEST_P(SimdRows, UnsharpRows) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(20);
    // The number is read as three base 3 digits, one content kind per row, so all 27 combinations
    // occur. For 14 the digits are 2, 1 and 1: near flat above, extremes at and below.
    for (int kinds = 0; kinds < 27; ++kinds)
        for (int width = 1; width <= 70; ++width) {
            std::vector<uint8_t> rows[3];
            for (int k = 0; k < 3; ++k) {
                const std::vector<uint8_t> r = Row(rng, width,
                                                   (kinds / (k == 0   ? 1
                                                             : k == 1 ? 3
                                                                      : 9)) %
                                                       3);
                // Row returns 64 spare bytes, which would hide a read past the end. Copying just
                // the first width bytes makes the allocation fit the row.
                rows[k].assign(r.begin(), r.begin() + width);
            }
            std::vector<uint8_t> s(size_t(width), 7), v(size_t(width), 7);
            // Scratch space for the blur, separate for each side. It is not compared, so the
            // implementations may leave different contents in it.
            std::vector<uint8_t> blurS(static_cast<size_t>(width)),
                blurV(static_cast<size_t>(width));
            ScalarDsp().unsharp3Row(s.data(), rows[0].data(), rows[1].data(), rows[2].data(),
                                    blurS.data(), width);
            d->unsharp3Row(v.data(), rows[0].data(), rows[1].data(), rows[2].data(), blurV.data(),
                           width);
            ASSERT_EQ(s, v) << "width " << width << " kinds " << kinds;
        }
}

// The bilinear vertical pass over lines of the range the horizontal pass
// gives (0 .. 255 x 128, extremes included) at every weight, and the chroma
// doubling rows and means over widths that leave every vector tail.
TEST_P(SimdRows, BilinearColumnsAndChromaRows) {
    const Dsp* d = simd();
    if (!d) GTEST_SKIP() << "instruction set not available on this CPU";
    lupex::test::Rng rng(17);
    for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 100, 333}) {
        std::vector<int32_t> a(n), b(n);
        for (int kind = 0; kind < 2; ++kind) {
            for (int i = 0; i < n; ++i) {
                // The second kind takes only the ends of the range, 0 and 32640, so the blend of
                // two lines meets its largest values and its largest differences.
                a[i] = kind ? int32_t(rng.Below(2)) * 255 * 128 : int32_t(rng.Below(255 * 128 + 1));
                b[i] = kind ? int32_t(rng.Below(2)) * 255 * 128 : int32_t(rng.Below(255 * 128 + 1));
            }
            std::vector<uint8_t> s(n + 32, 7), v(n + 32, 7);
            // Both end weights, 0 and 128, are included, where the result depends on a single
            // line.
            for (int wy = 0; wy <= 128; ++wy) {
                ScalarDsp().lerpColumns(s.data(), a.data(), b.data(), wy, n);
                d->lerpColumns(v.data(), a.data(), b.data(), wy, n);
                ASSERT_EQ(s, v) << "lerpColumns n " << n << " wy " << wy;
            }
            // Takes one line and no weight. It overwrites the output of the last blend, which is
            // already known to be equal on both sides.
            ScalarDsp().roundLine(s.data(), a.data(), n);
            d->roundLine(v.data(), a.data(), n);
            ASSERT_EQ(s, v) << "roundLine n " << n;
        }
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int w = 1; w <= 80; w += (w < 40 ? 1 : 7)) {
            auto a = Row(rng, 4 * w, kind), b = Row(rng, 4 * w, kind);
            for (int channels : {1, 2}) {
                // Picks the one-channel or the two-channel function from whichever table is
                // passed, so both sides go through the same choice.
                auto run = [&](const Dsp& t, std::vector<uint8_t>& out) {
                    (channels == 1 ? t.doubleRow1 : t.doubleRow2)(a.data(), w, out.data());
                };
                // Two channels doubled give 4 * w bytes. One channel fills just half of that, and
                // the rest must stay 7 on both sides.
                std::vector<uint8_t> s(4 * w + 64, 7), v(4 * w + 64, 7);
                run(ScalarDsp(), s);
                run(*d, v);
                ASSERT_EQ(s, v) << "doubleRow channels " << channels << " width " << w;
            }
            const int bytes = 2 * w;
            std::vector<uint8_t> s(bytes + 32, 7), v(bytes + 32, 7);
            ScalarDsp().meanRows(s.data(), a.data(), b.data(), bytes);
            d->meanRows(v.data(), a.data(), b.data(), bytes);
            ASSERT_EQ(s, v) << "meanRows bytes " << bytes;
            // Reuses the buffers of the call before, equal by the assertion above.
            ScalarDsp().floorMeanRows(s.data(), a.data(), b.data(), bytes);
            d->floorMeanRows(v.data(), a.data(), b.data(), bytes);
            ASSERT_EQ(s, v) << "floorMeanRows bytes " << bytes;
        }
}

// Runs every test of the suite once for each instruction set, and the name printed after the last
// slash tells which one failed.
INSTANTIATE_TEST_SUITE_P(Isa, SimdRows, ::testing::Values(Isa::kSse42, Isa::kAvx2),
                         [](const ::testing::TestParamInfo<Isa>& i) {
                             // Any value other than kSse42 is named Avx2. A further instruction
                             // set in the list above needs its own name here, since GoogleTest
                             // does not accept two parameters with the same name.
                             return std::string(i.param == Isa::kSse42 ? "Sse42" : "Avx2");
                         });

}  // namespace
