// The two-thread unsharp mask: each half an image of its own, the same bytes
// however many of its threads could be made.
#include <gtest/gtest.h>

#include "engine/core/thread_split.h"
#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"
#include "tests/engine/upscale/unsharp_model.h"

namespace {

using lupex::test::Model3;
using lupex::test::PhotoLuma;
using lupex::test::Plane;
using lupex::test::View;

// The two-thread mask: each half an image of its own (the rows at the seam
// differ from the one-pass mask), an odd last row untouched, the same bytes
// however many threads could be made, and the engine's slots empty after.
TEST(UnsharpThreads, HalvesAreImagesOfTheirOwn) {
    for (int h : {480, 301, 3, 2, 1}) {
        const Plane in = PhotoLuma("chelsea.png", 640, h);
        Plane expect = Model3(in, 0, h / 2);
        expect = Model3(expect, h / 2, h / 2);
        for (int failures = 0; failures <= 4; ++failures) {
            Plane p = in;
            OSVLOFFSCREEN d = View(p);
            OTV_ENGINE e{};
            e.magic = 988;
            e.workerResult1 = e.workerResult2 = 7;
            lupex::engine::FailNextCreationsForTesting(failures);
            const MStatus st = Image_Gaussian_Sharpen(nullptr, &e, &d);
            lupex::engine::FailNextCreationsForTesting(0);
            ASSERT_EQ(st, MOK);
            ASSERT_TRUE(p.SamePixels(expect)) << "height " << h << ", " << failures << " failures";
            EXPECT_EQ(e.workerResult1, 0);
            EXPECT_EQ(e.workerResult2, 0);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(e.doneEvent[k], nullptr);
                EXPECT_EQ(e.workerThread[k].started, 0);
            }
        }
        if (h == 480) {
            Plane whole = in;
            OSVLOFFSCREEN d = View(whole);
            ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
            EXPECT_FALSE(whole.SamePixels(expect)) << "the seam rows should differ";
        }
    }
}

}  // namespace
