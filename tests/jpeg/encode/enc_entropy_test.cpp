// Entropy coding through coefficient input: the blocks the encoder is given
// must be the blocks libjpeg reads back, for every category, zero run and end
// of block; values that cannot be coded and symbols without a code are
// refused, never written wrongly.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg/common/dct.h"
#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

struct Layout {
    int sampling;
    int comps;
    int h[3], v[3];
};

constexpr Layout kLayouts[] = {
    {JPG_ENC_SAMPLING_420, 3, {2, 1, 1}, {2, 1, 1}},
    {JPG_ENC_SAMPLING_422, 3, {2, 1, 1}, {1, 1, 1}},
    {JPG_ENC_SAMPLING_GREY, 1, {1, 0, 0}, {1, 0, 0}},
};

// Coefficient input of a width x height image: blocks of every MCU in MCU
// order, one MCU row after the other.
struct CoefficientImage {
    int width, height, mcusPerRow, mcuRows, blocksPerMcu;
    std::vector<int16_t> data;  // MCU rows of mcusPerRow x blocksPerMcu x 64
    int16_t* Block(int mx, int my, int b) {
        return &data[((size_t(my) * mcusPerRow + mx) * blocksPerMcu + b) * 64];
    }
};

CoefficientImage MakeImage(const Layout& l, int width, int height) {
    CoefficientImage im;
    im.width = width;
    im.height = height;
    im.mcusPerRow = (width + 8 * l.h[0] - 1) / (8 * l.h[0]);
    im.mcuRows = (height + 8 * l.v[0] - 1) / (8 * l.v[0]);
    im.blocksPerMcu = 0;
    for (int i = 0; i < l.comps; ++i) im.blocksPerMcu += l.h[i] * l.v[i];
    im.data.assign(size_t(im.mcusPerRow) * im.mcuRows * im.blocksPerMcu * 64, 0);
    return im;
}

// Blocks that exercise the coder: random dense and sparse blocks, a lone
// coefficient at zigzag 63 (three ZRLs, no EOB), the extreme categories, DC
// steps of -1 and of the largest size.
void FillBlock(Rng& rng, int kind, int16_t* block) {
    std::memset(block, 0, 128);
    int dc = int(rng.Below(2048)) - 1024;
    block[0] = int16_t(dc);
    switch (kind % 8) {
        case 0:
            break;  // DC only: one EOB
        case 1:
            block[63] = rng.Next() & 1 ? 1 : -1;
            break;
        case 2:
            for (int k = 1; k < 64; ++k) block[k] = int16_t(int(rng.Below(2047)) - 1023);
            break;
        case 3:
            for (int k = 1; k < 64; ++k)
                if (rng.Below(6) == 0) block[k] = int16_t(int(rng.Below(61)) - 30);
            break;
        case 4:
            block[1] = 1023;
            block[8] = -1023;
            block[63] = 512;
            break;
        case 5:
            block[0] = kind & 8 ? 1023 : -1024;
            break;
        case 6:
            block[0] = -1;
            block[9] = -1;
            break;
        default:
            for (int k = 1; k < 64; ++k)
                if (rng.Below(20) == 0) block[k] = int16_t(rng.Next() & 1 ? 1 : -1);
            break;
    }
}

// The image's blocks as libjpeg returns them, per component.
Coefficients Expected(const Layout& l, CoefficientImage& im) {
    Coefficients c;
    c.count = l.comps;
    for (int i = 0, first = 0; i < l.comps; first += l.h[i] * l.v[i], ++i) {
        int cw = (im.width * l.h[i] + l.h[0] - 1) / l.h[0];
        int ch = (im.height * l.v[i] + l.v[0] - 1) / l.v[0];
        c.blocksWide[i] = (cw + 7) / 8;
        c.blocksHigh[i] = (ch + 7) / 8;
        c.blocks[i].resize(size_t(c.blocksWide[i]) * c.blocksHigh[i] * 64);
        for (int r = 0; r < c.blocksHigh[i]; ++r)
            for (int col = 0; col < c.blocksWide[i]; ++col) {
                int mx = col / l.h[i], my = r / l.v[i];
                int b = first + (r % l.v[i]) * l.h[i] + col % l.h[i];
                std::memcpy(&c.blocks[i][(size_t(r) * c.blocksWide[i] + col) * 64],
                            im.Block(mx, my, b), 128);
            }
    }
    return c;
}

Encoded EncodeCoefficients(const Layout& l, CoefficientImage& im, int restart, int bufferSize = 0) {
    EncodeSettings settings;
    settings.writeBufferSize = bufferSize;
    settings.colorType = JPG_ENC_COEFFICIENTS;
    settings.sampling = l.sampling;
    settings.restart = restart;
    uint8_t* planes[3] = {reinterpret_cast<uint8_t*>(im.data.data()), nullptr, nullptr};
    int32_t pitches[3] = {im.mcusPerRow * im.blocksPerMcu * 128, 0, 0};
    settings.band = im.height;
    return EncodePlanes(settings, im.width, im.height, planes, pitches);
}

TEST(EncoderEntropy, CoefficientsRoundTripThroughLibjpeg) {
    Rng rng(7);
    for (const Layout& l : kLayouts) {
        for (auto [w, h] : {std::pair{64, 48}, std::pair{41, 23}}) {
            for (int restart : {0, 3}) {
                CoefficientImage im = MakeImage(l, w, h);
                int kind = 0;
                for (size_t i = 0; i < im.data.size(); i += 64) FillBlock(rng, kind++, &im.data[i]);
                Encoded e = EncodeCoefficients(l, im, restart);
                ASSERT_EQ(e.scan, JPG_OK);
                ASSERT_EQ(e.destroy, JPG_OK);
                Coefficients got = ReferenceCoefficients(e.bytes);
                Coefficients want = Expected(l, im);
                ASSERT_EQ(got.count, want.count);
                for (int i = 0; i < want.count; ++i)
                    EXPECT_EQ(got.blocks[i], want.blocks[i])
                        << "sampling " << l.sampling << " component " << i;
            }
        }
    }
}

// Blocks of the largest codes, most of their bytes FF and stuffed: the
// writer stays inside its buffer whatever its size.
TEST(EncoderEntropy, WorstCaseBlocksNeverOverrunTheWriter) {
    const Layout& l = kLayouts[2];
    for (int bufferSize : {1, 100, 4096}) {
        CoefficientImage im = MakeImage(l, 64, 64);
        for (size_t i = 0; i < im.data.size(); i += 64) {
            im.data[i] = int16_t((i / 64) % 2 ? 1023 : -1024);
            for (int k = 1; k < 64; ++k) im.data[i + k] = int16_t(k % 3 ? 1023 : -1023);
        }
        Encoded e = EncodeCoefficients(l, im, 0, bufferSize);
        ASSERT_EQ(e.scan, JPG_OK);
        ASSERT_EQ(e.destroy, JPG_OK);
        EXPECT_GT(e.bytes.size(), size_t(64) * 250);  // about 290 bytes a block
        Coefficients got = ReferenceCoefficients(e.bytes);
        EXPECT_EQ(got.blocks[0], Expected(l, im).blocks[0]) << bufferSize;
    }
}

TEST(EncoderEntropy, ValuesOutsideTheCategoriesAreRefused) {
    const Layout& l = kLayouts[2];
    struct Bad {
        int k;
        int value;
    };
    // AC category 11, DC difference category 12, the most negative value.
    for (Bad bad : {Bad{5, 1024}, Bad{0, 2048}, Bad{12, -32768}, Bad{0, -2048}}) {
        CoefficientImage im = MakeImage(l, 16, 8);
        im.Block(0, 0, 0)[0] = 0;
        im.Block(1, 0, 0)[bad.k] = int16_t(bad.value);
        Encoded e = EncodeCoefficients(l, im, 0);
        EXPECT_EQ(e.scan, JPG_ERR_RANGE) << bad.k << " " << bad.value;
    }
}

TEST(EncoderEntropy, ReducedTablesCodeWhatTheyHoldAndRefuseTheRest) {
    const Layout& l = kLayouts[0];
    ByteSink unused;
    JpgEncCreateParam p = SinkParam(unused, 32, 16, JPG_ENC_COEFFICIENTS);
    JpgEncContext* source = nullptr;
    ASSERT_EQ(ojlJpgEncoderCreate(&source, &p), JPG_OK);

    Rng rng(11);
    for (bool tooLongRun : {false, true}) {
        MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
        JpgEncContext* e = nullptr;
        ASSERT_EQ(ojlJpgEncoderCreateFromEncoder(&e, source, s, JPG_HUFFMAN_CLIP), JPG_OK);
        CoefficientImage im = MakeImage(l, 32, 16);
        for (size_t i = 0; i < im.data.size(); i += 64) {
            // Runs of at most 3 zeros and sizes up to 10: inside the reduced set.
            for (int k = 0; k < 64; ++k)
                im.data[i + jpeg::kNaturalOrder[k]] =
                    int16_t(k % 4            ? 0
                            : rng.Next() & 1 ? 1 + int(rng.Below(100))
                                             : -1 - int(rng.Below(100)));
        }
        if (tooLongRun) {
            int16_t* b = im.Block(1, 0, 2);
            std::memset(b + 1, 0, 126);
            b[jpeg::kNaturalOrder[5]] = 3;  // a run of 4 zeros has no code
        }
        uint8_t* planes[3] = {reinterpret_cast<uint8_t*>(im.data.data()), nullptr, nullptr};
        int32_t pitches[3] = {im.mcusPerRow * im.blocksPerMcu * 128, 0, 0};
        int32_t start = 0, lines = 16;
        int32_t st = ojlJpgEncoderScanlines(e, planes, pitches, &start, &lines);
        int32_t end = ojlJpgEncoderDestroy(e);
        std::vector<uint8_t> bytes = StreamBytes(s);
        MStreamClose(s);
        if (tooLongRun) {
            EXPECT_EQ(st, JPG_ERR_RANGE);
            continue;
        }
        ASSERT_EQ(st, JPG_OK);
        ASSERT_EQ(end, JPG_OK);
        Coefficients got = ReferenceCoefficients(bytes);
        Coefficients want = Expected(l, im);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got.blocks[i], want.blocks[i]) << i;
    }
    ojlJpgEncoderDestroy(source);
}

}  // namespace
}  // namespace lupex::test
