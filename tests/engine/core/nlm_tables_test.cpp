// The denoiser's weight tables against a numpy recomputation (float32
// division, float64 exponential, rounding half up, the class thresholds) for
// every strength a level can ask for, and the class starts the tables are
// designed around.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/otv.h"
#include "tests/common/test_util.h"

namespace {

// Must list the same strengths in the same order as the script's loop, because the results file
// has no keys and is read strictly in sequence.
const int kStrengths[] = {20, 30, 40, 50, 70, 100, 140, 190, 250, 320};

TEST(WeightTables, EqualNumpyForEveryStrength) {
    lupex::test::TempDir dir;
    const std::string out = dir / "tables.bin";
    // For each strength the script writes two blocks, first for multiplier 41 and then for 114,
    // each holding 1000 classes followed by 6400 map entries. A class is the number of thresholds
    // that the rounded weight exceeds. A map entry scales the distance, squares it, caps it at 999
    // and looks up the class: distance 50 gives 50 * 41 >> 10 = 2, so it takes class entry 4.
    const std::string script =
        "import numpy as np\n"
        "th = np.array([1, 3, 6, 13, 25, 58, 120, 240])\n"
        "parts = []\n"
        "for h in [20, 30, 40, 50, 70, 100, 140, 190, 250, 320]:\n"
        "    q = np.float32(-np.arange(1000, dtype=np.float32)) / np.float32(h)\n"
        "    b = np.floor(np.exp(q.astype(np.float64)) * 256.0 + 0.5).astype(np.int64)\n"
        "    cls = (b[:, None] > th[None, :]).sum(axis=1)\n"
        "    d = np.arange(6400, dtype=np.int64)\n"
        "    for s in (41, 114):\n"
        "        t = (d * s) >> 10\n"
        "        parts += [cls, cls[np.minimum(t * t, 999)]]\n"
        "np.concatenate(parts).astype('<i4').tofile('" +
        out + "')\n";
    lupex::test::WriteFile(dir / "tables.py", script.data(), script.size());
    ASSERT_EQ(
        lupex::test::Run(std::string(lupex::test::Python()) + " " + (dir / "tables.py")).status, 0)
        << "numpy oracle missing";
    const auto bytes = lupex::test::ReadFile(out);
    // The loop below walks a raw pointer through these 592000 bytes, so a short file has to stop
    // the test here.
    ASSERT_EQ(bytes.size(), size_t(10 * 2 * (1000 + 6400) * 4));
    const int32_t* want = reinterpret_cast<const int32_t*>(bytes.data());
    std::vector<int32_t> cls(1000), map(6400);
    for (int h : kStrengths)
        for (int luma : {1, 0}) {
            // Luma comes first because the script's multiplier 41 precedes 114; swapping the two
            // would compare against the wrong map.
            otvBuildNLMWeightTables(cls.data(), map.data(), float(h), luma);
            ASSERT_EQ(std::memcmp(cls.data(), want, 4000), 0) << "classes h " << h;
            ASSERT_EQ(std::memcmp(map.data(), want + 1000, 6400 * 4), 0)
                << "map h " << h << " luma " << luma;
            // One block is 1000 + 6400 values. The classes do not depend on luma, yet they are
            // stored in both blocks, which keeps this stride constant.
            want += 7400;
        }
}

// The first index of each class 7 .. 0 (-1: never reached).
TEST(WeightTables, ClassesBeginWhereTheyAreDesignedTo) {
    struct Row {
        int h;
        int begins[8];
    };
    // At strength 20, index 1 has weight 244, above the top threshold 240, so it is still class 8;
    // index 2 has weight 232 and opens class 7.
    const Row rows[] = {{20, {2, 16, 30, 47, 59, 74, 86, 103}},
                        {30, {2, 23, 45, 70, 89, 111, 129, 155}},
                        {100, {7, 76, 148, 231, 295, 368, 430, 514}},
                        {250, {16, 189, 370, 577, 736, 919, -1, -1}},
                        {320, {20, 242, 473, 739, 942, -1, -1, -1}}};
    std::vector<int32_t> cls(1000), map(6400);
    for (const Row& r : rows) {
        otvBuildNLMWeightTables(cls.data(), map.data(), float(r.h), 1);
        EXPECT_EQ(cls[0], 8);
        for (int c = 7; c >= 0; --c) {
            int first = -1;
            for (int i = 0; i < 1000 && first < 0; ++i)
                if (cls[i] == c) first = i;
            EXPECT_EQ(first, r.begins[7 - c]) << "h " << r.h << " class " << c;
        }
        // Distance 0 and the mean group difference 1 keep the full weight.
        EXPECT_EQ(map[0], 8);
        EXPECT_EQ(map[25], 8);
        // 49 is the last distance that still scales to 1, since 49 * 41 = 2009 and 2009 >> 10 = 1.
        EXPECT_EQ(map[49], 8);
        // 6375 scales to 255, whose square is capped at 999. At strengths 250 and 320 that last
        // entry has not yet fallen to class 0, as the -1 entries above show.
        if (r.h <= 190) EXPECT_EQ(map[25 * 255], 0);
    }
}

}  // namespace
