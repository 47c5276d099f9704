// The learned tables: layouts, the fixed class-0 entries, exact unit sums, the
// manifest's checksums, the kernels' class behaviour, and the drivers' output
// masks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/upscale/osc.h"
#include "engine/upscale/trained_kernel.h"
#include "tests/common/test_util.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using namespace lupex::upscale;

// Row-major index into the 3 x 3 taps for offsets -1 to 1, rows first: (-1, -1) gives 0, (0, 0)
// gives 4 and (1, 1) gives 8.
int Tap2x(int dx, int dy) {
    return (dy + 1) * 3 + (dx + 1);
}
int Tap3x(int dx, int dy) {
    // The factor 3 taps follow no row order that arithmetic could give, so the position is looked
    // up in the offset tables. The offset has to be one of the taps: -1 used as an index would
    // read before the table.
    for (int k = 0; k < kTaps3x; ++k)
        if (kTapDx3x[k] == dx && kTapDy3x[k] == dy) return k;
    return -1;
}

TEST(LearnedTables, ClassZeroEntries) {
    // Class 0 comes first, so no class offset is needed; each tap holds a group of four values.
    // The weights of one output add up over its four nearest taps: 1024 + 3072 + 3072 + 9216 =
    // 16384, or 1/16, 3/16, 3/16 and 9/16 in Q14.
    auto q14 = [](int k, int v) { return sr_param_data[4 * k + v]; };
    EXPECT_EQ(q14(Tap2x(-1, -1), 0), 1024);
    EXPECT_EQ(q14(Tap2x(0, -1), 0), 3072);
    EXPECT_EQ(q14(Tap2x(-1, 0), 0), 3072);
    EXPECT_EQ(q14(Tap2x(0, 0), 0), 9216);
    EXPECT_EQ(q14(Tap2x(0, -1), 1), 3072);
    EXPECT_EQ(q14(Tap2x(1, -1), 1), 1024);
    EXPECT_EQ(q14(Tap2x(0, 0), 1), 9216);
    EXPECT_EQ(q14(Tap2x(1, 0), 1), 3072);
    EXPECT_EQ(q14(Tap2x(0, 0), 3), 9216);
    EXPECT_EQ(q14(Tap2x(1, 0), 3), 3072);
    EXPECT_EQ(q14(Tap2x(0, 1), 3), 3072);
    EXPECT_EQ(q14(Tap2x(1, 1), 3), 1024);
    // Here the groups hold three values per tap, one for each output of the 2 x 2 block other than
    // the source pixel itself.
    auto q13 = [](int k, int j) { return sr_param_data_2x_9[3 * k + j]; };
    // One row per tap of the list below, one column per output. Output (1, 0) is the mean of two
    // taps, 4096 + 4096 = 8192; output (1, 1) is the mean of all four, 4 x 2048 = 8192.
    const int means[4][3] = {{4096, 4096, 2048}, {4096, 0, 2048}, {0, 4096, 2048}, {0, 0, 2048}};
    const int taps[4] = {Tap2x(0, 0), Tap2x(1, 0), Tap2x(0, 1), Tap2x(1, 1)};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(q13(taps[i], j), means[i][j]);
    // Factor 3, output (1, 0): 5461 (0,0) + 2731 (1,0); (1, 1): 3641 (0,0) +
    // 1820 (1,0) + 1820 (0,1) + 910 (1,1) with the missing unit on (0,0).
    EXPECT_EQ(sr_param_data_3x_13[2 * Tap3x(0, 0)], 5461);
    EXPECT_EQ(sr_param_data_3x_13[2 * Tap3x(1, 0)], 2731);
    // The first output row has two outputs for each of the 13 taps, 26 values in all. After them
    // come groups of three per tap for the second row, so j = 1 selects output (1, 1).
    auto row1 = [](int k, int j) { return sr_param_data_3x_13[26 + 3 * k + j]; };
    EXPECT_EQ(row1(Tap3x(0, 0), 1), 3642);
    EXPECT_EQ(row1(Tap3x(1, 0), 1), 1820);
    EXPECT_EQ(row1(Tap3x(0, 1), 1), 1820);
    EXPECT_EQ(row1(Tap3x(1, 1), 1), 910);
}

// The sums must be exact because the kernels truncate. With 16383 in place of 16384 a flat 77
// would give 77 x 16383 >> 14 = 76, and flat areas would darken by one level.
TEST(LearnedTables, EveryOutputSumsToOne) {
    for (int c = 0; c < kClasses2x; ++c)
        for (int j = 0; j < 3; ++j) {
            int q14 = 0, q13 = 0;
            for (int k = 0; k < kTaps2x; ++k) {
                q14 += sr_param_data[Q14Groups::Index(c, k, j)];
                q13 += sr_param_data_2x_9[Q13Triples::Index(c, k, j)];
            }
            ASSERT_EQ(q14, 16384) << "class " << c << " output " << j;
            ASSERT_EQ(q13, 8192) << "class " << c << " output " << j;
        }
    for (int c = 0; c < kClasses3x; ++c)
        for (int o = 0; o < 8; ++o) {
            // Eight outputs per class: the 3 x 3 block without its source pixel.
            int s = 0;
            for (int k = 0; k < kTaps3x; ++k) s += sr_param_data_3x_13[Index3x(c, k, o)];
            ASSERT_EQ(s, 8192) << "class " << c << " output " << o;
        }
}

TEST(LearnedTables, ManifestChecksumsMatchTheBuiltTables) {
    LUPEX_REQUIRE_TOOL("sha256sum");
    std::ifstream f(lupex::test::SourceDir() / "tools" / "trainer" / "manifest.json");
    std::stringstream text;
    text << f.rdbuf();
    const std::string manifest = text.str();
    struct Table {
        const char* name;
        const void* data;
        size_t bytes;
    };
    lupex::test::TempDir dir;
    // Sizes are in bytes: the int16 counts times 2, and one mask byte per class. The counts are
    // written out, so a table that changes its size needs its number changed here too.
    for (const Table t : {Table{"sr_param_data", sr_param_data, 9216 * 2},
                          Table{"sr_param_data_2x_9", sr_param_data_2x_9, 6912 * 2},
                          Table{"sr_param_data_3x_13", sr_param_data_3x_13, 425984 * 2},
                          Table{"kLearnedOutputs2x", kLearnedOutputs2x, kClasses2x},
                          Table{"kLearnedOutputs3x", kLearnedOutputs3x, kClasses3x}}) {
        // The closing quote after the name matters: without it sr_param_data would also match the
        // entry of sr_param_data_2x_9. The checksum must be the first key of its entry for the
        // pattern to match.
        const std::regex entry("\"" + std::string(t.name) +
                               "\": \\{\\s*\"sha256\": \"([0-9a-f]{64})\"");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(manifest, m, entry)) << t.name;
        lupex::test::WriteFile(dir / t.name, t.data, t.bytes);  // int16 little-endian, or bytes
        // sha256sum prints the 64 hex digits first and the file name after them, so the first 64
        // characters are the digest.
        const auto r = lupex::test::Run("sha256sum " + dir / t.name);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.output.substr(0, 64), m[1].str()) << t.name;
    }
}

// Flat neighbourhoods are class 0 and pass through; a two-level pattern and
// its complement share a class, also when the centre is the bright one.
TEST(TrainedKernels, FlatPassesThroughAndComplementsShareAClass) {
    // The three kernels run in place on one buffer, each at a position far enough inside for its
    // taps: at factor 3 they reach 6 pixels, and 7 - 6 = 1 is still inside. Comparing the whole
    // buffer also shows that nothing around the blocks changed.
    for (int v : {0, 1, 77, 254, 255}) {
        std::vector<uint8_t> g(16 * 16, uint8_t(v));
        OSR_TrainingUpscaleDMD91(g.data() + 6 * 16 + 6, 16, sr_param_data);
        OSR_TrainingUpscale3x_DMD13(g.data() + 7 * 16 + 7, 16, sr_param_data_3x_13);
        OSR_TrainingUpscaleDMD9(g.data() + 2 * 16 + 2, 16, sr_param_data_2x_9);
        EXPECT_EQ(g, std::vector<uint8_t>(16 * 16, uint8_t(v))) << v;
    }
    lupex::test::Rng rng(51);
    for (int trial = 0; trial < 2000; ++trial) {
        int32_t t[kTaps3x], tc[kTaps3x];
        // The levels stay at least 10 apart and below 256 (119 + 10 + 119 = 248 at most), so that
        // hi and lo are distinct and tc is the exact swap of t.
        const int lo = int(rng.Below(120)), hi = lo + 10 + int(rng.Below(120));
        for (int k = 0; k < kTaps3x; ++k) {
            t[k] = rng.Below(2) ? hi : lo;
            tc[k] = t[k] == hi ? lo : hi;
        }
        // Both centres are set together, which keeps the two patterns complementary.
        t[4] = hi;  // centre of the 3 x 3 neighbourhood bright
        tc[4] = lo;
        ASSERT_EQ(ClassOf2x(t), ClassOf2x(tc));
        ASSERT_EQ(ClassOf3x(t), ClassOf3x(tc));
    }
}

// Outputs are truncated and clamped: an inverted neighbourhood gives the
// inverted outputs within one step.
TEST(TrainedKernels, InversionSymmetryWithinTruncation) {
    lupex::test::Rng rng(52);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<uint8_t> a(16 * 16), b(16 * 16);
        // 200 becomes 55 and 50 becomes 205, so the two neighbourhoods are exact complements. They
        // share a class and are filtered with the same weights.
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = uint8_t(rng.Below(2) ? 200 : 50);
            b[i] = uint8_t(255 - a[i]);
        }
        OSR_TrainingUpscaleDMD91(a.data() + 6 * 16 + 6, 16, sr_param_data);
        OSR_TrainingUpscaleDMD91(b.data() + 6 * 16 + 6, 16, sr_param_data);
        // The three outputs of the block at stride 16: right, below and diagonal. Before
        // truncation the two results add up to 255; 100.5 and 154.5 become 100 and 154, sum 254.
        // The lower bound leaves one level more.
        for (int off : {1, 16, 17}) {
            const int sum = a[6 * 16 + 6 + off] + b[6 * 16 + 6 + off];
            ASSERT_GE(sum, 253);
            ASSERT_LE(sum, 255);
        }
    }
}

// The drivers write the kernel's value at the outputs the class's mask keeps
// and leave the cubic fill at the others: the trained path against the plain
// path (the cubic fill) and the exported kernel run on the fill.
TEST(TrainedKernels, DriversApplyTheOutputMasks) {
    const uint32_t f = OSVL_PAF_NV21;
    lupex::test::Rng rng(53);
    for (int n : {2, 3}) {
        const int sw = 200, sh = 96;
        lupex::test::OwnedImage src(f, sw, sh), trained(f, n * sw, n * sh),
            plain(f, n * sw, n * sh);
        // Blocks of 5 x 3 pixels alternate between 70 and 170 to make edges, with a ramp and noise
        // on top. The largest value is 170 + 22 + 11 = 203, so the cast to a byte does not wrap.
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                src.Y(x, y) = uint8_t((((x / 5) ^ (y / 3)) & 1 ? 170 : 70) + (x * y) % 23 +
                                      int(rng.Below(12)));
        OSC_NX* nx = nullptr;
        ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, f, sw, sh, n * sw, n * sh), MOK);
        OSC_PARAM p{};
        OSC_GetDefaultParam(2, &p);
        p.path = 3;
        p.edgeGain = 0.0f;  // the cubic fill alone
        ASSERT_EQ(OSC_SuperClarity_nX(nx, &src.d, &plain.d, &p), MOK);
        // edgeGain stays 0 from the call before, so the two runs differ in the path alone.
        p.path = 2;
        ASSERT_EQ(OSC_SuperClarity_nX(nx, &src.d, &trained.d, &p), MOK);
        // The edge bitmap is read after the trained run. reach is how many source columns the taps
        // extend to the right, and it limits the scan below.
        const int stride = ((nx->edgePitch - 4) >> 3) + 2, reach = n == 2 ? 1 : 2;
        const uint8_t* masks = n == 2 ? kLearnedOutputs2x : kLearnedOutputs3x;
        int kept = 0, left = 0;
        for (int sy = 2; sy <= sh - 3; ++sy)
            for (int sx = 2; sx <= sw - 1 - reach; ++sx) {
                // One bit per source pixel, lowest bit first, shifted by 6 columns: sx = 2 is bit
                // 0 of byte 1, and sx = 9 is bit 7 of byte 1.
                if (!((nx->edgeBitmap[sy * stride + ((sx + 6) >> 3)] >> ((sx + 6) & 7)) & 1))
                    continue;
                const int32_t pitch = plain.d.pitch[0];
                uint8_t* g = &plain.Y(n * sx, n * sy);
                int32_t t[kTaps3x];
                // The taps are the fill's pixels on the source grid, n output pixels apart. They
                // are taken from plain because the class has to come from the fill and not from
                // refined pixels.
                for (int k = 0; k < (n == 2 ? kTaps2x : kTaps3x); ++k)
                    t[k] = n == 2 ? g[2 * kTapDy2x[k] * pitch + 2 * kTapDx2x[k]]
                                  : g[3 * kTapDy3x[k] * pitch + 3 * kTapDx3x[k]];
                const int c = n == 2 ? ClassOf2x(t) : ClassOf3x(t);
                // The kernel's block, on a copy of the fill's neighbourhood
                // (the taps reach 2n pixels).
                const int h = 2 * n, side = 2 * h + 1;
                std::vector<uint8_t> copy(size_t(side) * side);
                for (int dy = -h; dy <= h; ++dy)
                    for (int dx = -h; dx <= h; ++dx)
                        copy[size_t(dy + h) * side + dx + h] = g[dy * pitch + dx];
                // The kernel writes its outputs in place around this centre. Working on the copy
                // keeps plain as the untouched fill for the comparison and for the blocks that
                // follow.
                uint8_t* cg = copy.data() + h * side + h;
                if (n == 2)
                    OSR_TrainingUpscaleDMD91(cg, side, sr_param_data);
                else
                    OSR_TrainingUpscale3x_DMD13(cg, side, sr_param_data_3x_13);
                for (int o = 0; o < n * n - 1; ++o) {
                    // At factor 2 the outputs are ordered (1, 0), (0, 1), (1, 1), the same order
                    // as the mask bits; factor 3 takes its order from the offset tables.
                    const int dx = n == 2 ? (o == 1 ? 0 : 1) : kOut3xDx[o];
                    const int dy = n == 2 ? (o == 0 ? 0 : 1) : kOut3xDy[o];
                    const int x = n * sx + dx, y = n * sy + dy;
                    if ((masks[c] >> o) & 1) {
                        ++kept;
                        ASSERT_EQ(trained.Y(x, y), cg[dy * side + dx])
                            << "n=" << n << " at " << x << "," << y;
                    } else {
                        ++left;
                        ASSERT_EQ(trained.Y(x, y), plain.Y(x, y))
                            << "n=" << n << " at " << x << "," << y;
                    }
                }
            }
        // Both branches must have been taken, or the comparison above would prove nothing about
        // one of them.
        EXPECT_GT(kept, 0) << "n=" << n;
        EXPECT_GT(left, 0) << "n=" << n;
        OSC_UninitSuperClarity_nX(nullptr, &nx);
    }
}

}  // namespace
