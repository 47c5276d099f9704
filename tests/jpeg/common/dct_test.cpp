// The transforms: constant tables against their formulas, the SIMD forms
// against the scalar references, and identities of the forward and inverse
// paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/test_util.h"
#include "jpeg/common/dct.h"
#include "jpeg/jpeg.h"

namespace lupex::jpeg {
namespace {

double A(int k) {
    return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16);
}
double B(int s, int k) {
    if (k == 0) return 1.0;
    int n = 1 << s;
    double sum = 0;
    for (int x = 0; x < n; ++x) sum += std::cos((2 * x + 1) * k * M_PI / 16);
    return std::sqrt(2.0) / n * sum;
}

TEST(DctTables, MatchTheirFormulas) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            EXPECT_EQ(jpg_aanscale_tbl[8 * v + u], std::lround(4096 / (A(u) * A(v))));
    EXPECT_EQ(jpg_aanscale_tbl[63], 53809);  // needs the unsigned type
    EXPECT_EQ(jpg_invquant_tbl[0], 32768);
    for (int q = 1; q < 256; ++q) EXPECT_EQ(jpg_invquant_tbl[q], std::lround(32768.0 / q)) << q;
    // Entries each scale's transform reads.
    const int span[3] = {8, 4, 2};
    for (int s = 0; s < 3; ++s)
        for (int v = 0; v < span[s]; ++v)
            for (int u = 0; u < span[s]; ++u)
                EXPECT_EQ(jpg_idct_scale_tbl[s][8 * v + u], std::lround(16384 * B(s, u) * B(s, v)))
                    << s << " " << u << " " << v;
    EXPECT_EQ(jpg_idct_scale_tbl[3][0], 64);
}

// A random block whose non-zero coefficients lie in rows and columns below
// `span`, with magnitudes up to `range`, and a dequantisation table.
struct Block {
    int16_t coef[64] = {};
    int32_t dq[64] = {};
};

Block RandomBlock(test::Rng& rng, int span, int32_t range, bool extremeTable) {
    Block b;
    for (int v = 0; v < span; ++v)
        for (int u = 0; u < span; ++u)
            b.coef[8 * v + u] = int16_t(int32_t(rng.Below(2 * range + 1)) - range);
    for (int k = 0; k < 64; ++k) {
        int32_t q = 1 + int32_t(rng.Below(extremeTable ? 65535 : 60));
        b.dq[k] =
            extremeTable && rng.Below(4) == 0 ? int32_t(rng.Next()) : q * jpg_idct_scale_tbl[0][k];
    }
    return b;
}

using Kernel8 = void (*)(uint8_t*, int16_t*, int32_t, int32_t, const int32_t*, int32_t);

// Runs two forms on the same block into guarded buffers, with the given
// addressing, and requires identical output bytes and coefficient blocks.
void ExpectSameBytes(Kernel8 reference, Kernel8 simd, const Block& b, int pixelStep, int dupRows,
                     const char* what) {
    constexpr int kPitch = 64;
    std::vector<uint8_t> o1(kPitch * 18, 0xA5), o2(kPitch * 18, 0xA5);
    Block b1 = b, b2 = b;
    reference(o1.data(), b1.coef, pixelStep, dupRows ? 2 * kPitch : kPitch, b1.dq, dupRows);
    simd(o2.data(), b2.coef, pixelStep, dupRows ? 2 * kPitch : kPitch, b2.dq, dupRows);
    ASSERT_TRUE(o1 == o2) << what;
    ASSERT_EQ(std::memcmp(b1.coef, b2.coef, sizeof b1.coef), 0) << what;
}

void Idct4ScalarFull(uint8_t* o, int16_t* c, int32_t ps, int32_t rs, const int32_t* d,
                     int32_t dup) {
    Idct4Scalar(o, c, ps, rs, d, dup, false);
}
void Idct4SseFull(uint8_t* o, int16_t* c, int32_t ps, int32_t rs, const int32_t* d, int32_t dup) {
    Idct4Sse(o, c, ps, rs, d, dup, false);
}
void Idct4ScalarOne(uint8_t* o, int16_t* c, int32_t ps, int32_t rs, const int32_t* d, int32_t dup) {
    Idct4Scalar(o, c, ps, rs, d, dup, true);
}
void Idct4SseOne(uint8_t* o, int16_t* c, int32_t ps, int32_t rs, const int32_t* d, int32_t dup) {
    Idct4Sse(o, c, ps, rs, d, dup, true);
}

struct SimdCase {
    const char* name;
    Kernel8 reference, simd;
    int span;  // rows and columns that may be non-zero
};

TEST(Idct, SimdFormsGiveTheScalarBytes) {
    std::vector<SimdCase> cases = {
        {"full sse", FullIdct8Scalar, FullIdct8Sse, 8},
        {"low-frequency sse", LowFrequencyIdct8Scalar, LowFrequencyIdct8Sse, 4},
        {"one-harmonic sse", OneHarmonicIdct8Scalar, OneHarmonicIdct8Sse, 2},
        {"4x4 sse", Idct4ScalarFull, Idct4SseFull, 4},
        {"4x4 one-harmonic sse", Idct4ScalarOne, Idct4SseOne, 2},
    };
    if (lupex::platform::SimdRuns(lupex::platform::SimdLevel::kAvx2))
        cases.push_back({"full avx2", FullIdct8Scalar, FullIdct8Avx2, 8});
    test::Rng rng(1234);
    const int iterations = test::kSanitized ? 300 : 3000;
    for (const SimdCase& c : cases) {
        for (int i = 0; i < iterations; ++i) {
            // Typical, large and extreme (wrapping) magnitudes and tables.
            int kind = i % 3;
            int32_t range = kind == 0 ? 64 : kind == 1 ? 2047 : 32767;
            Block b = RandomBlock(rng, c.span, range, kind == 2);
            ExpectSameBytes(c.reference, c.simd, b, 1 + int(rng.Below(2)) * 2, int(rng.Below(2)),
                            c.name);
        }
        Block extreme;
        for (int k = 0; k < 64; ++k) {
            extreme.coef[k] = k % 2 ? 32767 : -32768;
            extreme.dq[k] = k % 3 ? INT32_MAX : INT32_MIN;
        }
        ExpectSameBytes(c.reference, c.simd, extreme, 1, 0, c.name);
    }
}

TEST(Idct, DcOnlyBlockOfEightWithUnitQuantiser) {
    int16_t coef[64] = {8};
    int32_t dq[64] = {16384};
    uint8_t out[64];
    JpgDQIDCT8(out, coef, 1, 8, dq, 0, 0, nullptr);
    for (uint8_t v : out) EXPECT_EQ(v, 129);
    EXPECT_EQ(coef[0], 0);
}

// Each sparse path agrees with the full one, to the rounding of its
// constants, on blocks that satisfy its premise.
TEST(Idct, SparsePathsAgreeWithFullPath) {
    test::Rng rng(77);
    struct Path {
        int lastIndex, span;
    } paths[] = {{2, 2}, {9, 4}};
    for (const Path& p : paths) {
        for (int i = 0; i < 500; ++i) {
            // Magnitudes of real files: coefficient x step stays near 1024.
            Block b = RandomBlock(rng, p.span, 16, false);
            if (p.span == 2) b.coef[9] = 0;  // lastIndex 2 leaves (1,1) zero
            Block full = b;
            uint8_t sparse[64], reference[64];
            JpgDQIDCT8(sparse, b.coef, 1, 8, b.dq, 0, p.lastIndex, nullptr);
            JpgDQIDCT8(reference, full.coef, 1, 8, full.dq, 0, 63, nullptr);
            EXPECT_LE(test::MaxAbsDiff(sparse, reference, 64), 1) << "lastIndex " << p.lastIndex;
            for (int16_t c : b.coef) ASSERT_EQ(c, 0);  // every coefficient read is cleared
        }
    }
}

TEST(Idct, ExtremeDcClampsAtEveryScale) {
    using Fn =
        void (*)(uint8_t*, int16_t*, int32_t, int32_t, const int32_t*, int32_t, int32_t, int32_t*);
    const Fn fns[4] = {JpgDQIDCT8, JpgDQIDCT4, JpgDQIDCT2, JpgDQIDCT1};
    for (int s = 0; s < 4; ++s) {
        int n = 8 >> s;
        for (int sign : {1, -1}) {
            for (int lastIndex : {0, 63}) {
                // DC x step of 4000: far beyond the sample range, short of
                // 32-bit overflow in the passes.
                int16_t coef[64] = {int16_t(sign * 500)};
                coef[1] = 1;  // gives the non-DC paths something to do
                int32_t dq[64];
                for (int k = 0; k < 64; ++k) dq[k] = 8 * jpg_idct_scale_tbl[s][k];
                uint8_t out[64];
                fns[s](out, coef, 1, 8, dq, 0, lastIndex, nullptr);
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        EXPECT_EQ(out[8 * y + x], sign > 0 ? 255 : 0) << "scale " << s;
            }
        }
    }
}

TEST(Idct, DuplicatedRowsLandHalfARowStepOn) {
    int16_t coef[64] = {40, 7, 0, 0, 0, 0, 0, 0, -5};
    int32_t dq[64];
    for (int k = 0; k < 64; ++k) dq[k] = 3 * jpg_idct_scale_tbl[0][k];
    uint8_t out[16 * 8];
    std::memset(out, 0, sizeof out);
    JpgDQIDCT8(out, coef, 1, 16, dq, 1, 9, nullptr);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(std::memcmp(out + 16 * y, out + 16 * y + 8, 8), 0);
}

// ---------------------------------------------------------------------------
// Forward transform

void ForwardTable(int q, uint16_t forward[128]) {
    uint16_t quant[64];
    for (uint16_t& v : quant) v = uint16_t(q);
    BuildForwardQuantTable(quant, forward);
}

TEST(Fdct, FlatMidGreyGivesZeroCoefficients) {
    uint8_t samples[64];
    std::memset(samples, 128, sizeof samples);
    uint16_t forward[128];
    ForwardTable(1, forward);
    for (auto fn : {JpgFDCTQ, JpgFDCTQ_HQ}) {
        int16_t coef[64];
        fn(coef, samples, 1, 8, forward);
        for (int16_t c : coef) EXPECT_EQ(c, 0);
    }
}

// The rounding variant against a double-precision DCT quantised to the
// nearest step: within one step from step 5 on; at step 2 the shift-and-add
// constants (1 + 19/64 for 1.306563) cost one more at the highest frequencies.
TEST(Fdct, RoundingVariantIsWithinOneStepOfTheExactTransform) {
    test::Rng rng(5);
    for (int q : {2, 5, 16, 40, 99}) {
        const int tolerance = q == 2 ? 2 : 1;
        uint16_t forward[128];
        ForwardTable(q, forward);
        for (int i = 0; i < 200; ++i) {
            uint8_t s[64];
            // Smooth gradients with noise, as photographs give.
            int a = int(rng.Below(256)), gx = int(rng.Below(9)) - 4, gy = int(rng.Below(9)) - 4;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    s[8 * y + x] =
                        uint8_t(std::clamp(a + gx * x + gy * y + int(rng.Below(21)) - 10, 0, 255));
            int16_t coef[64];
            JpgFDCTQ_HQ(coef, s, 1, 8, forward);
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    double sum = 0;
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            sum += (s[8 * y + x] - 128.0) * std::cos((2 * x + 1) * u * M_PI / 16) *
                                   std::cos((2 * y + 1) * v * M_PI / 16);
                    double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
                    double exact = 0.25 * cu * cv * sum / q;
                    EXPECT_LE(std::abs(coef[8 * v + u] - std::lround(exact)), tolerance)
                        << q << " " << u << v;
                }
        }
    }
}

// Quality 100 (all steps 1) through both transforms gives back the block.
TEST(Fdct, UnitStepRoundTripIsNearLossless) {
    test::Rng rng(9);
    uint16_t forward[128];
    ForwardTable(1, forward);
    int32_t dq[64];
    for (int k = 0; k < 64; ++k) dq[k] = jpg_idct_scale_tbl[0][k];
    for (int i = 0; i < 200; ++i) {
        uint8_t s[64], back[64];
        rng.Fill(s, 64);
        int16_t coef[64];
        JpgFDCTQ_HQ(coef, s, 1, 8, forward);
        JpgDQIDCT8(back, coef, 1, 8, dq, 0, 63, nullptr);
        EXPECT_GE(test::Psnr(s, back, 64), 35.0);
    }
}

}  // namespace
}  // namespace lupex::jpeg
