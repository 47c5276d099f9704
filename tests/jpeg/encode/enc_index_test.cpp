// Index tables recorded while encoding: their layout, their sizing by a
// memory budget, and random access through them in our decoder, which must
// give the MCUs of the sequential decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

// The copy reads a word at any byte offset without an alignment requirement, in the byte order of
// the host. It checks no bounds, so at + 4 must not exceed b.size().
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(EncoderIndex, RandomAccessThroughTheIndexEqualsSequentialDecoding) {
    // 97 x 65 is one sample past 6 and 4 whole 16 x 16 MCUs, so the last column and the last row
    // of the 7 x 5 MCUs are mostly padding.
    Yuv yuv = MakeYuv(Crop(Photo("astronaut", 256, 192), 0, 0, 97, 65), 2, 2);
    const int mcusPerRow = 7, mcuRows = 5;
    Rng rng(3);
    // With 1 every MCU has an entry, 3 does not divide the row of 7, and 100 is longer than a row.
    for (int interval : {1, 3, 100}) {
        for (int restart : {0, 2}) {
            EncodeSettings settings;
            settings.indexInterval = interval;
            settings.restart = restart;
            Encoded e = EncodeYuv(settings, yuv);
            ASSERT_EQ(e.destroy, JPG_OK);
            ASSERT_FALSE(e.index.empty());
            // Entries start afresh in each MCU row, so the division rounds up per row. Interval 3
            // gives (7 + 2) / 3 = 3 per row and 15 in all; interval 100 gives (7 + 99) / 100 = 1
            // per row and 5 in all.
            int perRow = (mcusPerRow + interval - 1) / interval;
            uint32_t entries = uint32_t(perRow * mcuRows);
            EXPECT_EQ(Word(e.index, 0), 0x18100C0Du);
            EXPECT_EQ(Word(e.index, 4), uint32_t(interval));
            EXPECT_EQ(Word(e.index, 8), entries);
            EXPECT_EQ(Word(e.index, 12), entries * 3);
            // A header of four words, then for each entry one 4-byte word and three 2-byte values:
            // 15 entries take 15 * 10 + 16 = 166 bytes.
            EXPECT_EQ(e.index.size(), entries * (2 * 3 + 4) + 16);
            for (uint32_t i = 0; i < entries; ++i) EXPECT_NE(Word(e.index, 16 + 4 * i), 0u);

            DecodeResult sequential = DecodeOurs(e.bytes);
            ASSERT_EQ(sequential.status, JPG_OK);

            MemoryStream s{e.bytes};
            JpgDecCreateParam param = s.Param();
            JpgDecContext* d = nullptr;
            ASSERT_EQ(ojlJpgDecoderCreate(&d, &param), JPG_OK);
            // The reference points into e.index without copying it, and the property is set before
            // the first read.
            JpgIndexTableRef ref{int32_t(e.index.size()),
                                 reinterpret_cast<JpgIndexTable*>(e.index.data())};
            ASSERT_EQ(ojlJpgDecoderSetProp(d, JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
            // MCU-rounded planes; one request per MCU in a random order.
            std::vector<uint8_t> plane[3];
            // Each read fills a whole MCU, even at the image edge, so luma needs 112 x 80 samples
            // and each chroma plane 56 x 40.
            int32_t pitches[3] = {mcusPerRow * 16, mcusPerRow * 8, mcusPerRow * 8};
            int rows[3] = {mcuRows * 16, mcuRows * 8, mcuRows * 8};
            for (int i = 0; i < 3; ++i) plane[i].assign(size_t(pitches[i]) * rows[i], 0);
            std::vector<int> order(mcusPerRow * mcuRows);
            std::iota(order.begin(), order.end(), 0);
            // A Fisher-Yates shuffle: each step swaps the last open place with a random one up to
            // it, so every MCU stays in the order exactly once.
            for (size_t i = order.size(); i > 1; --i)
                std::swap(order[i - 1], order[rng.Below(uint32_t(i))]);
            for (int m : order) {
                int x = m % mcusPerRow, y = m / mcusPerRow;
                uint8_t* planes[3];
                for (int i = 0; i < 3; ++i) {
                    int unit = i ? 8 : 16;
                    // The request takes pointers to the MCU's own top left sample. MCU 9 is x = 2,
                    // y = 1, so its luma starts at 16 * 112 + 32 = 1824.
                    planes[i] = plane[i].data() + size_t(y * unit) * pitches[i] + x * unit;
                }
                JpgPlaneSet out{planes, pitches};
                JpgReadRequest req{JPG_READ_SAMPLES, 1, x, y, &out};
                ASSERT_EQ(ojlJpgDecoderReadMCUs(d, &req), JPG_OK) << x << "," << y;
            }
            ojlJpgDecoderDestroy(d);
            for (int i = 0; i < 3; ++i) {
                const Planes& p = sequential.planes;
                // Rows are compared one by one and only over the sequential planes' width, because
                // the pitches differ and the padding is no part of the image.
                for (int r = 0; r < p.height[i]; ++r)
                    ASSERT_EQ(0, std::memcmp(&p.plane[i][size_t(r) * p.width[i]],
                                             &plane[i][size_t(r) * pitches[i]], size_t(p.width[i])))
                        << "interval " << interval << " restart " << restart << " plane " << i
                        << " row " << r;
            }
        }
    }
}

TEST(EncoderIndex, BudgetIntervalAndItsRules) {
    // 640 x 480 in 4:2:0: 40 MCUs per row, 30 MCU rows; 3000 bytes allow ten
    // entries of 10 bytes per MCU row: interval 4, 300 entries, 3016 bytes.
    Yuv yuv = MakeYuv(Photo("astronaut", 640, 480), 2, 2);
    ByteSink sink;
    JpgEncCreateParam p = SinkParam(sink, 640, 480, JPG_ENC_YUV420);
    JpgEncContext* e = nullptr;
    ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    int32_t v = 3000;
    ASSERT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_INDEX_BUDGET, &v, 4), JPG_OK);
    v = 1;  // an index exists: the interval stays
    ASSERT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_INDEX_INTERVAL, &v, 4), JPG_OK);
    JpgIndexTableRef ref{};
    // Setting a budget alone yields no table to fetch, since nothing is coded yet.
    EXPECT_EQ(ojlJpgEncoderGetProp(e, JPG_ENC_PROP_INDEX, &ref, sizeof ref), JPG_ERR_NO_INDEX);
    uint8_t* planes[3] = {yuv.plane[0].data(), yuv.plane[1].data(), yuv.plane[2].data()};
    int32_t start = 0, lines = 240;
    ASSERT_EQ(ojlJpgEncoderScanlines(e, planes, yuv.pitch, &start, &lines), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderGetProp(e, JPG_ENC_PROP_INDEX, &ref, sizeof ref),
              JPG_ERR_NO_INDEX);  // half done
    // Only start moves on; lines is passed by pointer and must still be 240 after the first call
    // for this one to reach row 480.
    start = 240;
    ASSERT_EQ(ojlJpgEncoderScanlines(e, planes, yuv.pitch, &start, &lines), JPG_OK);
    ASSERT_EQ(ojlJpgEncoderGetProp(e, JPG_ENC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
    EXPECT_EQ(ref.size, 3016);
    EXPECT_EQ(ref.table->interval, 4);
    EXPECT_EQ(ref.table->entryCount, 300);
    ASSERT_EQ(ojlJpgEncoderDestroy(e), JPG_OK);

    // A budget below one entry per row still gives one entry per row; an
    // interval of 0 makes no index.
    sink = ByteSink{};
    // The sink is assigned in place, so p, which was made from it, serves the second encoder too.
    ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    v = 0;
    ASSERT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_INDEX_INTERVAL, &v, 4), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderGetProp(e, JPG_ENC_PROP_INDEX, &ref, sizeof ref), JPG_ERR_NO_INDEX);
    // Interval 0 left no index behind, so this budget takes effect, unlike the interval set after
    // a budget above.
    v = 1;
    ASSERT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_INDEX_BUDGET, &v, 4), JPG_OK);
    lines = 480;
    start = 0;
    ASSERT_EQ(ojlJpgEncoderScanlines(e, planes, yuv.pitch, &start, &lines), JPG_OK);
    ASSERT_EQ(ojlJpgEncoderGetProp(e, JPG_ENC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
    // One byte cannot pay for any entry, so the interval becomes the whole row of 40 MCUs and the
    // 30 rows get one entry each.
    EXPECT_EQ(ref.table->interval, 40);
    EXPECT_EQ(ref.table->entryCount, 30);
    ojlJpgEncoderDestroy(e);
}

}  // namespace
}  // namespace lupex::test
