// Every SIMD row primitive against its scalar reference: random and edge
// values (0, 255, weights 0, 0x7FFF, 0x8000, 0xFFFF), every length up to a few
// vector widths, and every alignment of the buffers.
#include "convert/rows.h"
#include "convert_test_util.h"

namespace lupex::test {
namespace {

using convert::RowKernels;

std::vector<const RowKernels*> Variants() {
    std::vector<const RowKernels*> v = {&convert::Sse42RowKernels()};
    if (convert::Avx2RowKernels()) v.push_back(convert::Avx2RowKernels());
    return v;
}

// Random bytes biased toward the extremes.
void FillEdgy(Rng* rng, uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rng->Below(8);
        p[i] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(rng->Next() >> 24);
    }
}

TEST(RowKernels, SimdMatchesScalar) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(42);
    const uint16_t edgeWeights[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
    for (const RowKernels* k : Variants()) {
        for (int n = 0; n <= 140; ++n) {
            for (int align = 0; align < 4; ++align) {
                const size_t size = 4 * size_t(n) + 64;
                std::vector<uint8_t> a(size), b(size), c(size), x(size), y(size), x2(size), y2(size);
                std::vector<uint16_t> w(size_t(n) + 1);
                FillEdgy(&rng, a.data(), size);
                FillEdgy(&rng, b.data(), size);
                FillEdgy(&rng, c.data(), size);
                for (auto& v : w) v = rng.Below(3) ? uint16_t(rng.Next()) : edgeWeights[rng.Below(6)];
                const uint16_t one = edgeWeights[rng.Below(6)] | (rng.Below(2) ? 0 : uint16_t(rng.Next()));
                uint8_t* pa = a.data() + align;
                const auto check = [&](const char* what) {
                    ASSERT_EQ(x, x2) << what << " n " << n << " align " << align;
                    ASSERT_EQ(y, y2) << what << " n " << n << " align " << align;
                };
                const auto reset = [&] {
                    std::fill(x.begin(), x.end(), 0x5A);
                    std::fill(x2.begin(), x2.end(), 0x5A);
                    std::fill(y.begin(), y.end(), 0xA5);
                    std::fill(y2.begin(), y2.end(), 0xA5);
                };
                reset();
                ref.interleave(x.data() + align, pa, b.data(), n);
                k->interleave(x2.data() + align, pa, b.data(), n);
                check("interleave");
                reset();
                ref.interleave(x.data() + align, pa, b.data(), n);
                k->interleaveStream(x2.data() + align, pa, b.data(), n);
                check("interleaveStream");
                reset();
                ref.deinterleave(pa, x.data() + align, y.data(), n);
                k->deinterleave(pa, x2.data() + align, y2.data(), n);
                check("deinterleave");
                reset();
                ref.deinterleave(pa, x.data() + align, y.data() + align, n);
                k->deinterleaveStream(pa, x2.data() + align, y2.data() + align, n);
                check("deinterleaveStream");
                reset();
                ref.swapPairs(x.data() + align, pa, n);
                k->swapPairs(x2.data() + align, pa, n);
                check("swapPairs");
                reset();
                ref.reverse(x.data() + align, pa, n);
                k->reverse(x2.data() + align, pa, n);
                check("reverse");
                reset();
                ref.reversePairs(x.data() + align, pa, n);
                k->reversePairs(x2.data() + align, pa, n);
                check("reversePairs");
                reset();
                ref.copyStream(x.data() + align, pa, n);
                k->copyStream(x2.data() + align, pa, n);
                check("copyStream");
                reset();
                ref.lerpPerColumn(x.data() + align, pa, b.data(), w.data(), n);
                k->lerpPerColumn(x2.data() + align, pa, b.data(), w.data(), n);
                check("lerpPerColumn");
                for (int32_t weight : {int32_t(one), 0x8000}) {
                    reset();
                    ref.lerpStep2(x.data() + align, pa, weight, n);
                    k->lerpStep2(x2.data() + align, pa, weight, n);
                    check("lerpStep2");
                    reset();
                    ref.lerpRows(x.data() + align, pa, c.data(), weight, n);
                    k->lerpRows(x2.data() + align, pa, c.data(), weight, n);
                    check("lerpRows");
                }
                // Non-decreasing columns with steps of 0 to 3 (enlarging, reducing, and
                // spans past a vector).
                std::vector<int32_t> cols(size_t(n) + 1);
                int32_t col = int32_t(rng.Below(4));
                const uint32_t maxStep = 1 + rng.Below(3);
                for (auto& cc : cols) {
                    cc = col;
                    col += int32_t(rng.Below(maxStep + 1));
                }
                if (cols.back() < int32_t(size) - align) {
                    reset();
                    convert::GatherPlan plan, refPlan;
                    ref.planGather(cols.data(), n, &refPlan);
                    k->planGather(cols.data(), n, &plan);
                    ref.gather(x.data() + align, pa, cols.data(), n, &refPlan);
                    k->gather(x2.data() + align, pa, cols.data(), n, &plan);
                    check("gather");
                }
                reset();
                ref.evenPairs(x.data() + align, pa, n);
                k->evenPairs(x2.data() + align, pa, n);
                check("evenPairs");
                reset();
                ref.halve2x2(x.data() + align, pa, c.data(), n);
                k->halve2x2(x2.data() + align, pa, c.data(), n);
                check("halve2x2");
                k->fence();
            }
        }
    }
}

// The 2:1 reduction equals the general bilinear step with half weights.
TEST(RowKernels, HalvingIsTheHalfWeightLerp) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(5);
    std::vector<uint8_t> r0(128), r1(128), h0(64), h1(64), want(64), got(64);
    rng.Fill(r0.data(), 128);
    rng.Fill(r1.data(), 128);
    ref.lerpStep2(h0.data(), r0.data(), 0x8000, 64);
    ref.lerpStep2(h1.data(), r1.data(), 0x8000, 64);
    ref.lerpRows(want.data(), h0.data(), h1.data(), 0x8000, 64);
    ref.halve2x2(got.data(), r0.data(), r1.data(), 64);
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace lupex::test
