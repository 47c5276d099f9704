// The vector paths against their references, bit for bit: the SSE4.2 and
// AVX2 forward transforms against the scalar one on random and extreme
// blocks, every pixel step and all table ranges; the SSE4.2 and AVX2 builds
// of the entropy coder against the scalar one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/test_util.h"
#include "jpeg/common/dct.h"
#include "jpeg/common/fdct.h"
#include "jpeg/encode/enc_bitwriter.h"
#include "jpeg/encode/enc_context.h"
#include "jpeg/encode/enc_entropy_vector.h"
#include "jpeg/encode/enc_fdct.h"
#include "jpeg/encode/enc_test_util.h"

namespace lupex::jpeg {
namespace {

using test::Rng;

// Forward tables of quantisation tables: all ones, the 8-bit range, random
// 16-bit entries (a copied 16-bit DQT), alternating 1 and 2.
std::vector<std::vector<uint16_t>> ForwardTables(Rng& rng) {
    std::vector<std::vector<uint16_t>> tables;
    for (int kind = 0; kind < 4; ++kind) {
        uint16_t q[64];
        for (int k = 0; k < 64; ++k) {
            switch (kind) {
                case 0:
                    q[k] = 1;
                    break;
                case 1:
                    // Adding 1 keeps every entry in 1 to 255, as a quantiser of 0 could not
                    // divide.
                    q[k] = uint16_t(1 + rng.Below(255));
                    break;
                case 2:
                    q[k] = uint16_t(1 + rng.Below(65535));
                    break;
                default:
                    q[k] = uint16_t(k % 2 ? 2 : 1);
                    break;
            }
        }
        // The forward table has 128 entries for 64 quantisers.
        std::vector<uint16_t> f(128);
        BuildForwardQuantTable(q, f.data());
        tables.push_back(f);
    }
    return tables;
}

// Random, checkerboard, flat, ramp and block-pattern samples.
void FillBlock(Rng& rng, int pattern, uint8_t* s, int step, int pitch) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t v;
            switch (pattern % 6) {
                case 0:
                    v = uint8_t(rng.Next() >> 56);
                    break;
                case 1:
                    v = (x + y) % 2 ? 255 : 0;
                    break;
                case 2:
                    // Bit 3 of the pattern number picks the level: pattern 2 gives black and
                    // pattern 8, also 2 modulo 6, gives white.
                    v = pattern & 8 ? 255 : 0;
                    break;
                case 3:
                    // The products are formed before the exclusive or. None exceeds 7 * 36 = 252,
                    // so the result fits a byte; x = 1, y = 2 gives 36 ^ 72 = 108.
                    v = uint8_t(x * 36 ^ y * 36);
                    break;
                case 4:
                    v = (x < 4) == (y < 4) ? 255 : 0;
                    break;
                default:
                    v = rng.Next() & 1 ? 255 : 0;
                    break;
            }
            // Only the samples themselves are written; the bytes between them and at the row ends
            // keep their old content.
            s[y * pitch + x * step] = v;
        }
}

template <class Quantizer, bool biased>
void CheckForward(Rng& rng, int rounds) {
    auto tables = ForwardTables(rng);
    for (int step : {1, 2, 3, 4}) {
        // The 5 spare bytes make the pitch odd, 13 for step 1, so rows start at changing
        // alignments and a wrong stride reads other data.
        int pitch = 8 * step + 5;
        std::vector<uint8_t> a(size_t(pitch) * 8), b(size_t(pitch) * 8);
        for (int i = 0; i < rounds; ++i) {
            FillBlock(rng, i, a.data(), step, pitch);
            // The second block takes the next pattern and is always packed, since the pair
            // transform has no step.
            FillBlock(rng, i + 1, b.data(), 1, pitch);
            const uint16_t* qa = tables[i % tables.size()].data();
            // This index moves a quarter as fast as the first, so 16 consecutive rounds bring
            // every pairing of the four tables.
            const uint16_t* qb = tables[(i / 4) % tables.size()].data();
            int16_t refA[64], refB[64], sse[64];
            ForwardDct<Quantizer>::Run(refA, a.data(), step, pitch, qa);
            ForwardDct<Quantizer>::Run(refB, b.data(), 1, pitch, qb);
            ForwardDctSse42<biased>(sse, a.data(), step, pitch, qa);
            ASSERT_EQ(0, std::memcmp(refA, sse, sizeof sse))
                << "SSE step " << step << " round " << i;
            // The AVX2 transform is compared only for packed samples and where the processor runs
            // it; the SSE comparison above covers every step.
            if (step != 1 || !lupex::platform::SimdRuns(lupex::platform::SimdLevel::kAvx2))
                continue;
            alignas(32) int16_t pa[64], pb[64];
            // The two blocks share one call but have their own samples and tables, so values
            // leaking from one to the other break a comparison.
            ForwardDctPairAvx2<biased>(ForwardBlock{pa, a.data(), pitch, qa},
                                       ForwardBlock{pb, b.data(), pitch, qb});
            ASSERT_EQ(0, std::memcmp(refA, pa, sizeof pa)) << "AVX2 block A, round " << i;
            ASSERT_EQ(0, std::memcmp(refB, pb, sizeof pb)) << "AVX2 block B, round " << i;
        }
    }
}

TEST(EncoderSimd, ForwardTransformsEqualTheScalarReference) {
    Rng rng(20240601);
    const int rounds = test::kSanitized ? 3000 : 30000;
    // The quantiser of the reference and the flag of the vector code must describe the same
    // rounding; the template does not tie them together.
    CheckForward<TruncatingQuantizer, false>(rng, rounds);
    CheckForward<BiasedQuantizer, true>(rng, rounds);
}

TEST(EncoderSimd, FlatMidGreyGivesZeroBlock) {
    uint8_t s[64];
    // The level shift subtracts 128, so every input to the transform is zero, and quantisers of 1
    // would let even a small rounding error show.
    std::memset(s, 128, sizeof s);
    uint16_t q[64], f[128];
    for (uint16_t& v : q) v = 1;
    BuildForwardQuantTable(q, f);
    int16_t out[64];
    ForwardDctSse42<true>(out, s, 1, 8, f);
    for (int16_t v : out) EXPECT_EQ(v, 0);
}

TEST(EncoderSimd, ZigzagShufflesFollowTheNaturalOrderTable) {
    Rng rng(5);
    for (int i = 0; i < 2000; ++i) {
        int16_t block[64];
        // A quarter of the places draw a value from -4 to 4, zero included, so about 14 of 64 are
        // nonzero on average.
        for (int16_t& v : block) v = int16_t(rng.Below(4) == 0 ? int(rng.Below(9)) - 4 : 0);
        uint64_t expected = 0;
        // Bit k stands for zigzag position k and not for the place in the block: a value at row 1,
        // column 0, index 8, sets bit 2.
        for (int k = 0; k < 64; ++k)
            if (block[kNaturalOrder[k]]) expected |= uint64_t(1) << k;
        ASSERT_EQ(NonZeroZigzagMask(block), expected);
    }
}

// Two encoders with the same tables, one coding with the scalar build and one
// with a vector build; their streams, statuses and predictors must agree on
// every block.
void CheckEntropyCoder(EncBlockFn simd) {
    test::ByteSink sinks[2];
    JpgEncContext* e[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Coefficient input needs no samples; the encoders are created only for their writers,
        // tables and components, and equal parameters make these equal.
        JpgEncCreateParam p = test::SinkParam(sinks[i], 64, 64, JPG_ENC_COEFFICIENTS);
        ASSERT_EQ(ojlJpgEncoderCreate(&e[i], &p), JPG_OK);
    }
    Rng rng(9);
    const int rounds = test::kSanitized ? 20000 : 200000;
    for (int i = 0; i < rounds; ++i) {
        int16_t block[64] = {};
        // A coefficient is kept with probability (density + 1) / 8, so blocks range from about 8
        // to about 40 nonzero values.
        int density = int(rng.Below(5));
        for (int k = 0; k < 64; ++k) {
            if (rng.Below(8) > uint32_t(density)) continue;
            int range = rng.Below(50) == 0 ? 2100 : 300;  // now and then out of the categories
            // The draw is centred on zero: 0 to 600 becomes -300 to 300.
            block[k] = int16_t(int(rng.Below(2 * range + 1)) - range);
        }
        // Taking the components in turn runs three DC predictors side by side, each carried from
        // one block of its component to the next.
        int comp = i % 3;
        int32_t a = EncodeBlockScalar(e[0]->writer, block, e[0]->comp[comp]);
        int32_t b = simd(e[1]->writer, block, e[1]->comp[comp]);
        // The statuses must agree for refused coefficients as well, and what the two coders leave
        // behind must match before the next block builds on it.
        ASSERT_EQ(a, b) << i;
        ASSERT_EQ(e[0]->comp[comp]->predictor, e[1]->comp[comp]->predictor);
        ASSERT_EQ(e[0]->comp[comp]->lastNonZero, e[1]->comp[comp]->lastNonZero);
    }
    for (int i = 0; i < 2; ++i) {
        // The last bits may not fill a byte, so they are padded before the flush; otherwise the
        // end of the streams would go uncompared.
        PadToByte(e[i]->writer);
        ASSERT_EQ(JpgHufFlush(e[i]->writer), JPG_OK);
        ojlJpgEncoderDestroy(e[i]);
    }
    // Demanding more than a byte per block on average keeps two empty streams from passing as
    // equal.
    EXPECT_GT(sinks[0].bytes.size(), size_t(rounds));
    EXPECT_EQ(sinks[0].bytes, sinks[1].bytes);
}

TEST(EncoderSimd, Sse42EntropyCoderEqualsTheScalarOne) {
    CheckEntropyCoder(EncodeBlockSse42);
}

TEST(EncoderSimd, Avx2EntropyCoderEqualsTheBaseline) {
    if (!lupex::platform::SimdRuns(lupex::platform::SimdLevel::kAvx2))
        GTEST_SKIP() << "no AVX2 and BMI2 here";
    CheckEntropyCoder(EncodeBlockAvx2);
}

}  // namespace
}  // namespace lupex::jpeg
