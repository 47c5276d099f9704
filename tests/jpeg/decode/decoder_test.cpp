// The decoder object: restart resynchronisation, random access and index
// tables, properties, the stored-file special case, and bad input of every
// kind ending in a status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "jpeg/jpeg_edit.h"
#include "jpeg/jpeg_test_util.h"

namespace lupex::test {
namespace {

struct Decoder {
    MemoryStream stream;
    JpgDecContext* d = nullptr;
    int32_t status = -1;
    explicit Decoder(const Bytes& jpeg, int32_t interval = 0, int32_t readSize = 0) : stream{jpeg} {
        JpgDecCreateParam p = stream.Param(readSize, interval);
        status = ojlJpgDecoderCreate(&d, &p);
    }
    ~Decoder() { ojlJpgDecoderDestroy(d); }
    int32_t Get(uint32_t id, void* v, int32_t size) { return ojlJpgDecoderGetProp(d, id, v, size); }
    int32_t Set(uint32_t id, void* v, int32_t size) { return ojlJpgDecoderSetProp(d, id, v, size); }
};

bool SamePlanes(const Planes& a, const Planes& b) {
    for (int i = 0; i < 3; ++i)
        if (a.plane[i] != b.plane[i]) return false;
    return a.count == b.count;
}

// ---------------------------------------------------------------------------
// Restart markers

Bytes RestartFile() {
    return Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85 -restart 1B -grayscale");
}

// With RST3 missing, the interval after RST2 meets RST4: the MCU whose
// marker is missing decodes grey and the rest stays in step.
TEST(Restart, MissingMarkerCostsOneInterval) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = RestartFile();
    std::vector<size_t> rst = RestartMarkers(j);
    ASSERT_GT(rst.size(), 8u);
    ASSERT_EQ(j[rst[3] + 1], 0xD3);
    DecodeResult full = DecodeOurs(j), cut = DecodeOurs(Splice(j, rst[3], 2, {}));
    ASSERT_EQ(cut.status, JPG_OK);
    const Planes &a = full.planes, &b = cut.planes;
    // One MCU per interval: MCU 4 (after the missing RST3) is grey.
    for (int y = 0; y < a.height[0]; ++y)
        for (int x = 0; x < a.width[0]; ++x) {
            size_t k = size_t(y) * a.width[0] + x;
            if (y < 8 && x / 8 == 4)
                ASSERT_EQ(b.plane[0][k], 128) << x << "," << y;
            else
                ASSERT_EQ(b.plane[0][k], a.plane[0][k]) << x << "," << y;
        }
}

// RST2 again where RST3 is due is a duplicate: it is dropped with the data
// behind it, and the image decodes as if it were not there.
TEST(Restart, DuplicatedMarkerIsSkippedWithItsData) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = RestartFile();
    std::vector<size_t> rst = RestartMarkers(j);
    Bytes copy(j.begin() + rst[2], j.begin() + rst[3]);  // RST2 and the interval after it
    DecodeResult full = DecodeOurs(j), dup = DecodeOurs(Splice(j, rst[3], 0, copy));
    ASSERT_EQ(dup.status, JPG_OK);
    EXPECT_TRUE(SamePlanes(full.planes, dup.planes));
}

// ---------------------------------------------------------------------------
// Random access

struct AccessCase {
    const char* name;
    const char* args;
    int32_t interval;
};

class RandomAccess : public ::testing::TestWithParam<AccessCase> {};

// Reading the image MCU row by MCU row, twice (the second pass starts behind
// the position the first left: back to the scan start, or to index entries),
// equals the line-wise decode.
TEST_P(RandomAccess, RowsReadTwiceEqualTheLineWiseDecode) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(SkimagePhoto("chelsea", 200, 120), GetParam().args);
    DecodeResult full = DecodeOurs(j);
    ASSERT_EQ(full.status, JPG_OK);
    Decoder dec(j, GetParam().interval);
    ASSERT_EQ(dec.status, JPG_OK);
    if (GetParam().interval) {
        int32_t any = 0;
        ASSERT_EQ(dec.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4), JPG_OK);
        JpgIndexTableRef ref{};
        ASSERT_EQ(dec.Get(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
        EXPECT_EQ(ref.table->magic, JPG_INDEX_MAGIC);
        EXPECT_EQ(ref.table->interval, GetParam().interval);
    }
    for (int pass = 0; pass < 2; ++pass) {
        DecodeResult r = DecodeOursByRows(dec.d, 1);
        ASSERT_EQ(r.status, JPG_OK);
        EXPECT_TRUE(SamePlanes(r.planes, full.planes)) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RandomAccess,
    ::testing::Values(AccessCase{"baseline", "-quality 90", 0},
                      AccessCase{"indexed", "-quality 90", 3},
                      AccessCase{"indexed_restart", "-quality 90 -restart 2B", 2},
                      AccessCase{"progressive", "-quality 90 -progressive", 0},
                      AccessCase{"multi_scan", "-quality 90 -scans @SCANS@", 0},
                      AccessCase{"grey_indexed", "-quality 90 -grayscale", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Single MCUs out of order, through an index or without, match the
// corresponding samples of the full decode.
TEST(RandomAccess, SingleMcusInAnyOrder) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(SkimagePhoto("astronaut", 160, 96), "-quality 90 -restart 3B");
    DecodeResult full = DecodeOurs(j);
    for (int32_t interval : {0, 4}) {
        Decoder dec(j, interval);
        ASSERT_EQ(dec.status, JPG_OK);
        int32_t count[2];
        dec.Get(JPG_DEC_PROP_MCU_COUNT, count, 8);
        if (interval) {
            int32_t any = 0;
            ASSERT_EQ(dec.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4), JPG_OK);
        }
        std::vector<uint8_t> y(16 * 16), u(8 * 8), v(8 * 8);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        int32_t pitches[3] = {16, 8, 8};
        JpgPlaneSet out{planes, pitches};
        for (int i = 0; i < 40; ++i) {
            int mx = (i * 7) % count[0], my = (i * 3 + i / 5) % count[1];
            JpgReadRequest req{JPG_READ_SAMPLES, 1, mx, my, &out};
            ASSERT_EQ(ojlJpgDecoderReadMCUs(dec.d, &req), JPG_OK);
            const Planes& f = full.planes;
            for (int r = 0; r < 16; ++r)
                ASSERT_EQ(std::memcmp(&y[size_t(r) * 16],
                                      &f.plane[0][size_t(my * 16 + r) * f.width[0] + mx * 16], 16),
                          0)
                    << "MCU " << mx << "," << my << " interval " << interval;
        }
    }
}

struct Trailer {
    const char* name;
    Bytes segment;     // put before the EOI
    int32_t linewise;  // what the line-wise decode ends in
};

// Segments after the scan must not change what the scan is re-decoded with:
// a refused SOS (its AC table is not defined) its table choices, a DRI its
// restart interval.
TEST(RandomAccess, SegmentsAfterTheScanLeaveItIntact) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const Bytes plain = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85 -grayscale");
    const DecodeResult full = DecodeOurs(plain);
    const Trailer trailers[] = {
        {"refused SOS", MakeSegment(0xDA, {1, 1, 0x01, 0, 63, 0}), JPG_ERR_BAD_DATA},
        {"DRI", MakeSegment(0xDD, {0, 1}), JPG_OK},
    };
    for (const Trailer& t : trailers) {
        Decoder dec(Splice(plain, plain.size() - 2, 0, t.segment));
        ASSERT_EQ(dec.status, JPG_OK) << t.name;
        std::vector<uint8_t> y(96 * 64);
        uint8_t* planes[3] = {y.data(), y.data(), y.data()};
        int32_t pitches[3] = {96, 96, 96};
        int32_t lines = 64;
        EXPECT_EQ(ojlJpgDecoderScanlines(dec.d, planes, pitches, nullptr, &lines), t.linewise)
            << t.name;
        std::fill(y.begin(), y.end(), 0);
        JpgPlaneSet out{planes, pitches};
        for (int32_t row : {7, 0}) {
            JpgReadRequest req{JPG_READ_SAMPLES, 12, 0, row, &out};
            ASSERT_EQ(ojlJpgDecoderReadMCUs(dec.d, &req), JPG_OK) << t.name << " " << row;
            EXPECT_EQ(std::memcmp(y.data(), &full.planes.plane[0][size_t(row) * 8 * 96], 8 * 96), 0)
                << t.name << " " << row;
        }
    }
}

// An SOS may list its components in any order: with the ids of Y and Cb
// swapped (the table choices left in place) the data decodes as before, only
// into the other component's slot, and nothing lands outside the MCU asked for.
TEST(RandomAccess, CoefficientsOfAScanListedOutOfOrder) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85 -sample 1x1");
    Bytes swapped = j;
    std::vector<Segment> segs = HeaderSegments(j);
    size_t sos = FindSegment(segs, 0xDA)->offset + 4;
    ASSERT_EQ(j[sos], 3);
    std::swap(swapped[sos + 1], swapped[sos + 3]);
    const Coefficients ref = ReferenceCoefficients(j);
    Decoder dec(swapped);
    ASSERT_EQ(dec.status, JPG_OK);
    constexpr int16_t kGuard = 0x5A5A;
    for (int mx = 0; mx < ref.blocksWide[0]; ++mx) {
        std::vector<int16_t> mcu(4 * 64, kGuard);  // three blocks and a guard block
        uint8_t* planes[3] = {reinterpret_cast<uint8_t*>(mcu.data()), nullptr, nullptr};
        int32_t pitches[3] = {3 * 64, 0, 0};
        JpgPlaneSet out{planes, pitches};
        JpgReadRequest req{JPG_READ_COEFFICIENTS, 1, mx, 0, &out};
        ASSERT_EQ(ojlJpgDecoderReadMCUs(dec.d, &req), JPG_OK) << mx;
        for (int b = 0; b < 3; ++b) {
            int from = b == 0 ? 1 : b == 1 ? 0 : 2;  // the component whose data lands in slot b
            EXPECT_EQ(std::memcmp(&mcu[size_t(b) * 64], &ref.blocks[from][size_t(mx) * 64], 128), 0)
                << "MCU " << mx << " block " << b;
        }
        EXPECT_TRUE(
            std::all_of(mcu.begin() + 3 * 64, mcu.end(), [](int16_t v) { return v == kGuard; }))
            << "MCU " << mx;
    }
}

TEST(RandomAccess, RequestsOutsideTheScanAreRefused) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Decoder dec(Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 80"));
    ASSERT_EQ(dec.status, JPG_OK);
    std::vector<uint8_t> buf(64 * 64);
    uint8_t* planes[3] = {buf.data(), buf.data(), buf.data()};
    int32_t pitches[3] = {64, 64, 64};
    JpgPlaneSet out{planes, pitches};
    int32_t count[2];
    dec.Get(JPG_DEC_PROP_MCU_COUNT, count, 8);
    const JpgReadRequest bad[] = {
        {JPG_READ_SAMPLES, 1, -1, 0, &out},
        {JPG_READ_SAMPLES, 1, count[0], 0, &out},
        {JPG_READ_SAMPLES, 1, 0, count[1], &out},
        {JPG_READ_SAMPLES, -1, 0, 0, &out},
        {JPG_READ_SAMPLES, 2, count[0] - 1, count[1] - 1, &out},
        {JPG_READ_SAMPLES, 1, 0, 0, nullptr},
        {7, 1, 0, 0, &out},
    };
    for (JpgReadRequest r : bad) EXPECT_EQ(ojlJpgDecoderReadMCUs(dec.d, &r), JPG_ERR_BAD_ARGUMENT);
    JpgReadRequest position{JPG_READ_POSITION, 3, 1, 1, nullptr};
    EXPECT_EQ(ojlJpgDecoderReadMCUs(dec.d, &position), JPG_OK);
    EXPECT_EQ(position.count, 0);
    EXPECT_EQ(position.output, dec.d);
}

// ---------------------------------------------------------------------------
// Index tables

// The index table a decoder of `jpeg` at `interval` builds, as bytes the
// caller owns.
void BuildIndexTable(const Bytes& jpeg, int32_t interval, Bytes* table) {
    Decoder maker(jpeg, interval);
    int32_t any = 0;
    ASSERT_EQ(maker.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4), JPG_OK);
    JpgIndexTableRef ref{};
    ASSERT_EQ(maker.Get(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
    table->assign(reinterpret_cast<uint8_t*>(ref.table),
                  reinterpret_cast<uint8_t*>(ref.table) + ref.size);
}

TEST(IndexTable, InstalledTableServesAnotherDecoder) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(SkimagePhoto("coffee", 256, 160), "-quality 90");
    Bytes table;
    ASSERT_NO_FATAL_FAILURE(BuildIndexTable(j, 2, &table));

    // The same scan behind a longer header: the table's offsets shift.
    Bytes shifted = Splice(j, 2, 0, MakeSegment(0xFE, Bytes(300, 'x')));
    Decoder user(shifted);
    ASSERT_EQ(user.status, JPG_OK);
    JpgIndexTableRef install{int32_t(table.size()), reinterpret_cast<JpgIndexTable*>(table.data())};
    ASSERT_EQ(user.Set(JPG_DEC_PROP_INDEX, &install, sizeof install), JPG_OK);
    DecodeResult r = DecodeOursByRows(user.d, 1);
    ASSERT_EQ(r.status, JPG_OK);
    EXPECT_TRUE(SamePlanes(r.planes, DecodeOurs(j).planes));

    // A table for another frame is refused and the installed one stays.
    Bytes wrong = table;
    int32_t entries;
    std::memcpy(&entries, wrong.data() + 8, 4);
    ++entries;
    std::memcpy(wrong.data() + 8, &entries, 4);
    JpgIndexTableRef bad{int32_t(wrong.size()), reinterpret_cast<JpgIndexTable*>(wrong.data())};
    EXPECT_EQ(user.Set(JPG_DEC_PROP_INDEX, &bad, sizeof bad), JPG_ERR_UNSUPPORTED);
    JpgIndexTableRef tiny{8, reinterpret_cast<JpgIndexTable*>(wrong.data())};
    EXPECT_EQ(user.Set(JPG_DEC_PROP_INDEX, &tiny, sizeof tiny), JPG_ERR_UNSUPPORTED);
    JpgIndexTableRef kept{};
    ASSERT_EQ(user.Get(JPG_DEC_PROP_INDEX, &kept, sizeof kept), JPG_OK);
    EXPECT_EQ(kept.size, int32_t(table.size()));
}

// An installed entry pointing past the end of the stream: the failed jump
// falls back to the scan start, and the row decodes as without an index.
TEST(IndexTable, AnEntryThatCannotBeReachedIsPassedOver) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85 -grayscale");
    Bytes table;
    ASSERT_NO_FATAL_FAILURE(BuildIndexTable(j, 12, &table));  // one entry per MCU row
    const uint32_t beyond = 0x7FFF0000u;  // bit offset of entry 3 (row 3), far past the end
    std::memcpy(table.data() + sizeof(JpgIndexTable) + 3 * sizeof(uint32_t), &beyond,
                sizeof beyond);
    Decoder user(j);
    JpgIndexTableRef install{int32_t(table.size()), reinterpret_cast<JpgIndexTable*>(table.data())};
    ASSERT_EQ(user.Set(JPG_DEC_PROP_INDEX, &install, sizeof install), JPG_OK);
    const DecodeResult full = DecodeOurs(j);
    std::vector<uint8_t> y(96 * 8);
    uint8_t* planes[3] = {y.data(), y.data(), y.data()};
    int32_t pitches[3] = {96, 96, 96};
    JpgPlaneSet out{planes, pitches};
    for (int32_t row : {3, 4}) {
        JpgReadRequest req{JPG_READ_SAMPLES, 12, 0, row, &out};
        ASSERT_EQ(ojlJpgDecoderReadMCUs(user.d, &req), JPG_OK) << row;
        EXPECT_EQ(std::memcmp(y.data(), &full.planes.plane[0][size_t(row) * 8 * 96], 8 * 96), 0)
            << row;
    }
}

// 40 x 30 MCUs, 3 components, 3000 bytes: 10 entries per row, interval 4,
// 300 entries, a block of 3016 bytes.
TEST(IndexTable, MemoryBudgetChoosesTheInterval) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Decoder dec(Cjpeg(SkimagePhoto("astronaut", 640, 480), "-quality 75"));
    ASSERT_EQ(dec.status, JPG_OK);
    int32_t budget = 3000, any = 0;
    ASSERT_EQ(dec.Set(JPG_DEC_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
    JpgIndexTableRef ref{};
    EXPECT_EQ(dec.Get(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_ERR_NO_INDEX);  // not filled yet
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4), JPG_OK);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
    EXPECT_EQ(ref.size, 3016);
    EXPECT_EQ(ref.table->interval, 4);
    EXPECT_EQ(ref.table->entryCount, 300);
    // A finer budget on a complete index hangs a finer table behind it.
    budget = 6000;
    ASSERT_EQ(dec.Set(JPG_DEC_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4), JPG_OK);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_OK);
    EXPECT_EQ(ref.table->interval, 2);
}

TEST(IndexTable, ProgressiveFilesHaveNone) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Decoder dec(Cjpeg(Fixture("coffee_96x64.ppm"), "-progressive"), 2);
    ASSERT_EQ(dec.status, JPG_OK);
    int32_t any = 0, budget = 1000;
    EXPECT_EQ(dec.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4), JPG_ERR_BAD_ARGUMENT);
    JpgIndexTable head{JPG_INDEX_MAGIC, 1, 1, 3};
    JpgIndexTableRef ref{16, &head};
    EXPECT_EQ(dec.Set(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_ERR_UNSUPPORTED);
    EXPECT_EQ(dec.Set(JPG_DEC_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
    EXPECT_EQ(dec.Get(JPG_DEC_PROP_INDEX, &ref, sizeof ref), JPG_ERR_NO_INDEX);
}

// ---------------------------------------------------------------------------
// Properties and line-wise decoding

TEST(DecoderObject, Properties) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Crop(Fixture("coffee_96x64.ppm"), 0, 0, 5, 3), "-quality 80 -sample 2x1");
    Decoder dec(j);
    ASSERT_EQ(dec.status, JPG_OK);
    // A 0 read-buffer size reads 4096 bytes (and the 128-byte look-ahead).
    EXPECT_EQ(dec.stream.reads, 1);
    int32_t v[2];
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_SIZE, v, 8), JPG_OK);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 3);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_COLOR_TYPE, v, 4), JPG_OK);
    EXPECT_EQ(v[0], JPG_COLOR_H2V1);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_CHROMA_FACTORS, v, 8), JPG_OK);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 1);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_MCU_SIZE, v, 8), JPG_OK);
    EXPECT_EQ(v[0], 16);
    EXPECT_EQ(v[1], 8);
    int32_t eight = 8;
    ASSERT_EQ(dec.Set(JPG_DEC_PROP_SCALE, &eight, 4), JPG_OK);
    ASSERT_EQ(dec.Get(JPG_DEC_PROP_SCALED_SIZE, v, 8), JPG_OK);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 1);
    int32_t three = 3;
    EXPECT_EQ(dec.Set(JPG_DEC_PROP_SCALE, &three, 4), JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(dec.Get(JPG_DEC_PROP_SIZE, v, 4), JPG_ERR_BAD_ARGUMENT);  // size must match
    EXPECT_EQ(dec.Get(0x7777, v, 4), JPG_OK);                           // unlisted: nothing
    EXPECT_EQ(ojlJpgDecoderGetProp(nullptr, JPG_DEC_PROP_SIZE, v, 8), JPG_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ojlJpgDecoderDestroy(nullptr), JPG_ERR_BAD_ARGUMENT);
}

TEST(DecoderObject, MoreLinesThanLeftDeliversTheRest) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Decoder dec(Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 80"));
    ASSERT_EQ(dec.status, JPG_OK);
    std::vector<uint8_t> y(96 * 64), u(48 * 32), v(48 * 32);
    uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    int32_t pitches[3] = {96, 48, 48};
    int32_t lines = 48;
    ASSERT_EQ(ojlJpgDecoderScanlines(dec.d, planes, pitches, nullptr, &lines), JPG_OK);
    EXPECT_EQ(lines, 48);
    planes[0] += 48 * 96;
    planes[1] += 24 * 48;
    planes[2] += 24 * 48;
    lines = 100;
    ASSERT_EQ(ojlJpgDecoderScanlines(dec.d, planes, pitches, nullptr, &lines), JPG_OK);
    EXPECT_EQ(lines, 16);
    EXPECT_EQ(y, DecodeOurs(dec.stream.bytes).planes.plane[0]);
    uint8_t* missing[3] = {y.data(), nullptr, v.data()};
    lines = 8;
    EXPECT_EQ(ojlJpgDecoderScanlines(dec.d, missing, pitches, nullptr, &lines),
              JPG_ERR_BAD_ARGUMENT);
}

// Every band size, read-buffer size and scale decodes the same image.
TEST(DecoderObject, BandsAndBufferSizesDoNotChangeTheImage) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(SkimagePhoto("rocket", 160, 112), "-quality 95");
    for (int factor : {1, 2, 8}) {
        DecodeResult whole = DecodeOurs(j, factor);
        for (int band : {16, 32, 64})
            for (int32_t readSize : {1, 700, 100000}) {
                DecodeResult r = DecodeOurs(j, factor, band, readSize);
                ASSERT_EQ(r.status, JPG_OK);
                EXPECT_TRUE(SamePlanes(r.planes, whole.planes))
                    << factor << " " << band << " " << readSize;
            }
    }
}

// Bands of any height, whole MCU rows or not, put every row where one call
// puts it and report only the lines they wrote.
TEST(DecoderObject, BandsOfEveryHeightMatchTheOneCallDecode) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const Image photo = SkimagePhoto("astronaut", 256, 192);
    for (const char* args : {"-quality 90", "-quality 85 -progressive",
                             "-quality 80 -sample 2x1 -restart 2", "-quality 90 -grayscale"}) {
        const Bytes j = Cjpeg(photo, args);
        for (int factor : {1, 4}) {
            const DecodeResult whole = DecodeOurs(j, factor);
            ASSERT_EQ(whole.status, JPG_OK) << args;
            for (int band = 1; band <= 33; ++band) {
                const DecodeResult r = DecodeOurs(j, factor, band);
                ASSERT_EQ(r.status, JPG_OK) << args << " band " << band;
                EXPECT_TRUE(SamePlanes(r.planes, whole.planes))
                    << args << " 1/" << factor << " band " << band;
            }
        }
    }
}

Bytes Seed(const std::string& name) {
    return ReadFile(DataDir() / "jpeg" / "seeds" / name);
}

// A DNL never changes the frame's height: a file decodes as the same file
// without it (the seed has DNL 16 after the first scan of a 17 x 9
// progressive file; a baseline file gets one after its scan).
TEST(DecoderObject, DnlLeavesTheFrameHeight) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const Bytes dnl = {0xFF, 0xDC, 0x00, 0x04, 0x00, 0x10};
    const Bytes taller = Seed("progressive_dnl_taller.jpg");
    const auto at = std::search(taller.begin(), taller.end(), dnl.begin(), dnl.end());
    ASSERT_NE(at, taller.end());
    const Bytes progressive = Splice(taller, size_t(at - taller.begin()), dnl.size(), {});
    const Bytes baseline = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 80");
    const Bytes pairs[2][2] = {{progressive, taller},
                               {baseline, Splice(baseline, baseline.size() - 2, 0, dnl)}};
    for (const auto& [plain, withDnl] : pairs) {
        Decoder a(plain), b(withDnl);
        ASSERT_EQ(b.status, JPG_OK);
        int32_t sa[2] = {}, sb[2] = {};
        a.Get(JPG_DEC_PROP_SIZE, sa, 8);
        b.Get(JPG_DEC_PROP_SIZE, sb, 8);
        EXPECT_EQ(sa[1], sb[1]);
        const DecodeResult ra = DecodeOurs(plain), rb = DecodeOurs(withDnl);
        EXPECT_EQ(rb.status, JPG_OK);
        EXPECT_TRUE(SamePlanes(ra.planes, rb.planes));
    }
}

// A tiny file declaring a 65535 x 65535 frame with an index of one entry per
// MCU: creation sizes nothing from the declared frame, and the index still
// records the rows that are decoded.
TEST(DecoderObject, TheIndexGrowsWithTheRowsDecoded) {
    const Bytes huge = Seed("grey_declared_65535x65535.jpg");
    const int64_t before = PeakRssBytes();
    Decoder dec(huge, 1);
    ASSERT_EQ(dec.status, JPG_OK);
    std::vector<uint8_t> row(65536 * 8);
    uint8_t* planes[3] = {row.data(), row.data(), row.data()};
    int32_t pitches[3] = {65536, 65536, 65536};
    for (int32_t y : {0, 1, 2, 5, 9}) {
        JpgPlaneSet out{planes, pitches};
        JpgReadRequest req{JPG_READ_SAMPLES, 8192, 0, y, &out};
        ASSERT_EQ(ojlJpgDecoderReadMCUs(dec.d, &req), JPG_OK) << y;
    }
    // Back to a recorded row: the index entry serves it.
    JpgPlaneSet out{planes, pitches};
    JpgReadRequest back{JPG_READ_SAMPLES, 1, 100, 3, &out};
    EXPECT_EQ(ojlJpgDecoderReadMCUs(dec.d, &back), JPG_OK);
    EXPECT_LT(PeakRssBytes() - before, int64_t(64) << 20);
}

// Coefficients a reduced scale stores but does not transform must not reach
// the full transform after the scale changes back.
TEST(DecoderObject, ScaleChangesLeaveNoStaleCoefficients) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(SkimagePhoto("chelsea", 160, 96), "-quality 100");
    Decoder dec(j);
    ASSERT_EQ(dec.status, JPG_OK);
    ASSERT_EQ(DecodeOursByRows(dec.d, 2).status, JPG_OK);
    DecodeResult after = DecodeOursByRows(dec.d, 1);
    ASSERT_EQ(after.status, JPG_OK);
    EXPECT_TRUE(SamePlanes(after.planes, DecodeOurs(j).planes));
}

// At 1/8 a progressive file's AC scans are not decoded; back at a finer
// scale they must be in step again, read by MCU rows or line by line.
TEST(DecoderObject, LeavingOneEighthKeepsProgressiveScansInStep) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 90 -grayscale -progressive");
    const DecodeResult reference = DecodeOurs(j);
    const std::vector<uint8_t>& full = reference.planes.plane[0];
    int32_t eight = 8, one = 1;
    std::vector<uint8_t> y(96 * 64);
    uint8_t* planes[3] = {y.data(), y.data(), y.data()};
    int32_t pitches[3] = {96, 96, 96};
    {
        Decoder dec(j);
        ASSERT_EQ(dec.status, JPG_OK);
        JpgPlaneSet out{planes, pitches};
        ASSERT_EQ(dec.Set(JPG_DEC_PROP_SCALE, &eight, 4), JPG_OK);
        for (int32_t row = 0; row < 4; ++row) {
            JpgReadRequest req{JPG_READ_SAMPLES, 12, 0, row, &out};
            ASSERT_EQ(ojlJpgDecoderReadMCUs(dec.d, &req), JPG_OK);
        }
        ASSERT_EQ(dec.Set(JPG_DEC_PROP_SCALE, &one, 4), JPG_OK);
        JpgReadRequest req{JPG_READ_SAMPLES, 12, 0, 4, &out};
        ASSERT_EQ(ojlJpgDecoderReadMCUs(dec.d, &req), JPG_OK);
        EXPECT_EQ(std::memcmp(y.data(), &full[4 * 8 * 96], 8 * 96), 0) << "by MCU rows";
    }
    {
        Decoder dec(j);
        ASSERT_EQ(dec.status, JPG_OK);
        ASSERT_EQ(dec.Set(JPG_DEC_PROP_SCALE, &eight, 4), JPG_OK);
        int32_t lines = 32;
        ASSERT_EQ(ojlJpgDecoderScanlines(dec.d, planes, pitches, nullptr, &lines), JPG_OK);
        ASSERT_EQ(dec.Set(JPG_DEC_PROP_SCALE, &one, 4), JPG_OK);
        planes[0] = y.data() + 32 * 96;
        lines = 32;
        ASSERT_EQ(ojlJpgDecoderScanlines(dec.d, planes, pitches, nullptr, &lines), JPG_OK);
        EXPECT_EQ(std::memcmp(&y[32 * 96], &full[32 * 96], 32 * 96), 0) << "line by line";
    }
}

// A further stream with the same tables, starting after its SOI, yields the
// same lines each time.
TEST(DecoderObject, DefaultScanlinesDecodesAFurtherStream) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85");
    DecodeResult ref = DecodeOurs(j);
    Decoder dec(j);
    ASSERT_EQ(dec.status, JPG_OK);
    for (int pass = 0; pass < 2; ++pass) {
        MemoryStream further{Bytes(j.begin() + 2, j.end())};
        JpgDecCreateParam p = further.Param();
        ASSERT_EQ(ojlJpgDecoderSetProp(dec.d, JPG_DEC_PROP_STREAM, &p.stream, sizeof(void*)),
                  JPG_OK);
        std::vector<uint8_t> y(96 * 64), u(48 * 32), v(48 * 32);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        int32_t pitches[3] = {96, 48, 48}, lines = 64;
        ASSERT_EQ(ojlJpgDecoderDefaultScanlines(dec.d, planes, pitches, nullptr, &lines, &further),
                  JPG_OK);
        EXPECT_EQ(lines, 64);
        EXPECT_EQ(y, ref.planes.plane[0]) << "pass " << pass;
        EXPECT_EQ(v, ref.planes.plane[2]) << "pass " << pass;
    }
}

struct FurtherStream {
    const char* name;
    Bytes bytes;  // from after its SOI
};

Bytes AfterSoi(const Bytes& j) {
    return Bytes(j.begin() + 2, j.end());
}

// A further stream that does not fit the frame in place (another width,
// sampling or frame type, a bad SOF, a scan of fewer components) is refused
// before it changes the frame: the decoder keeps its geometry, writes
// nothing outside planes of that frame, and decodes the next fitting stream.
TEST(DecoderObject, DefaultScanlinesRefusesAStreamOfAnotherFrame) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85");
    const DecodeResult ref = DecodeOurs(j);
    std::vector<Segment> segs = HeaderSegments(j);
    const Segment* sof = FindSegment(segs, 0xC0);
    const Segment* sos = FindSegment(segs, 0xDA);
    // Tq 7 on the second component, and behind the SOF stray zero bytes,
    // which a decoder left on the refused stream reads as blocks.
    Bytes badTq = Splice(j, sof->offset + sof->size, 0, Bytes(400, 0));
    badTq[sof->offset + 4 + 11] = 7;
    Bytes lumaOnly =
        Splice(j, sos->offset, sos->size,
               MakeSegment(0xDA, {1, j[sos->offset + 5], j[sos->offset + 6], 0, 63, 0}));
    const FurtherStream refused[] = {
        {"wider", AfterSoi(Cjpeg(SkimagePhoto("coffee", 192, 64), "-quality 85"))},
        {"other sampling", AfterSoi(Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85 -sample 1x1"))},
        {"progressive", AfterSoi(Cjpeg(Fixture("coffee_96x64.ppm"), "-quality 85 -progressive"))},
        {"quantisation table id 7", AfterSoi(badTq)},
        {"a scan of Y only", AfterSoi(lumaOnly)},
    };
    for (const FurtherStream& f : refused) {
        Decoder dec(j);
        ASSERT_EQ(dec.status, JPG_OK);
        std::vector<uint8_t> y(96 * 64), u(48 * 32), v(48 * 32);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        int32_t pitches[3] = {96, 48, 48}, lines = 64;
        MemoryStream bad{f.bytes};
        EXPECT_EQ(ojlJpgDecoderDefaultScanlines(dec.d, planes, pitches, nullptr, &lines, &bad),
                  JPG_ERR_BAD_DATA)
            << f.name;
        int32_t size[2], type = -1;
        ASSERT_EQ(dec.Get(JPG_DEC_PROP_SIZE, size, 8), JPG_OK);
        ASSERT_EQ(dec.Get(JPG_DEC_PROP_COLOR_TYPE, &type, 4), JPG_OK);
        EXPECT_EQ(size[0], 96) << f.name;
        EXPECT_EQ(size[1], 64) << f.name;
        EXPECT_EQ(type, JPG_COLOR_420) << f.name;
        // Whatever this decodes from the refused stream stays inside the planes.
        JpgPlaneSet out{planes, pitches};
        JpgReadRequest req{JPG_READ_SAMPLES, 1, 0, 0, &out};
        ojlJpgDecoderReadMCUs(dec.d, &req);
        MemoryStream good{AfterSoi(j)};
        lines = 64;
        EXPECT_EQ(ojlJpgDecoderDefaultScanlines(dec.d, planes, pitches, nullptr, &lines, &good),
                  JPG_OK)
            << f.name;
        EXPECT_EQ(y, ref.planes.plane[0]) << f.name;
        EXPECT_EQ(u, ref.planes.plane[1]) << f.name;
        EXPECT_EQ(v, ref.planes.plane[2]) << f.name;
    }
}

int32_t StopAtHalf(int32_t percent, void*) {
    return percent >= 50;
}

TEST(DecoderObject, ProgressCallbackAborts) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    for (const char* args : {"-quality 80", "-progressive"}) {
        Decoder dec(Cjpeg(SkimagePhoto("astronaut", 128, 128), args));
        ASSERT_EQ(dec.status, JPG_OK);
        JpgProgress progress{StopAtHalf, nullptr};
        ASSERT_EQ(dec.Set(JPG_DEC_PROP_PROGRESS, &progress, sizeof progress), JPG_OK);
        std::vector<uint8_t> buf(128 * 128);
        uint8_t* planes[3] = {buf.data(), buf.data(), buf.data()};
        int32_t pitches[3] = {128, 64, 64}, lines = 128;
        EXPECT_EQ(ojlJpgDecoderScanlines(dec.d, planes, pitches, nullptr, &lines), JPG_ERR_ABORTED)
            << args;
    }
}

struct CountingAllocator {
    int live = 0, total = 0;
    static void* Alloc(int32_t size, void* user) {
        auto* a = static_cast<CountingAllocator*>(user);
        ++a->live;
        ++a->total;
        return malloc(size_t(size));
    }
    static void Free(void* block, void* user) {
        --static_cast<CountingAllocator*>(user)->live;
        free(block);
    }
};

// With a caller allocator the decoder's blocks come from it (while its 18
// slots last) and all go back to it.
TEST(DecoderObject, CallerAllocatorGetsEveryBlockBack) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    for (const char* args : {"-quality 80", "-progressive"}) {
        MemoryStream s{Cjpeg(Fixture("coffee_96x64.ppm"), args)};
        CountingAllocator counter;
        JpgDecCreateParam p = s.Param(0, 0);
        p.alloc = CountingAllocator::Alloc;
        p.free = CountingAllocator::Free;
        p.allocUser = &counter;
        JpgDecContext* d = nullptr;
        ASSERT_EQ(ojlJpgDecoderCreate(&d, &p), JPG_OK);
        DecodeResult r = DecodeOursByRows(d, 1);
        EXPECT_EQ(r.status, JPG_OK);
        EXPECT_GT(counter.total, 5);
        ojlJpgDecoderDestroy(d);
        EXPECT_EQ(counter.live, 0) << args;
    }
}

// ---------------------------------------------------------------------------
// The stored file of 121 x 47 whose image data starts at byte 3281

TEST(DecoderObject, KnownFileStartsItsScanAtBit26248) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Image im = SkimagePhoto("coffee", 121, 47);
    Bytes b = Cjpeg(im, "-quality 40");
    std::vector<Segment> segs = HeaderSegments(b);
    size_t headerEnd = segs.back().offset + segs.back().size;
    Bytes header(b.begin(), b.begin() + headerEnd);
    Bytes entropy(b.begin() + headerEnd, b.end() - 2);
    ASSERT_LE(header.size(), 2634u);
    ASSERT_LE(3281 + entropy.size() + 2, 5088u);
    auto build = [&](size_t total) {
        Bytes f = header;
        f.resize(3281, 0x00);
        f[2634] = 0xFF;
        f[2635] = 0xD8;
        f.insert(f.end(), entropy.begin(), entropy.end());
        f.push_back(0xFF);
        f.push_back(0xD9);
        f.resize(total, 0x00);
        return f;
    };
    DecodeResult expected = DecodeOurs(b);
    DecodeResult known = DecodeOurs(build(5088));
    ASSERT_EQ(known.status, JPG_OK);
    EXPECT_TRUE(SamePlanes(known.planes, expected.planes));
    DecodeResult other = DecodeOurs(build(5089));  // not the stored file: read as written
    EXPECT_FALSE(SamePlanes(other.planes, expected.planes));
}

// ---------------------------------------------------------------------------
// Bad input: every cut and many corruptions end in a status.

void DecodeEverything(const Bytes& j) {
    for (int factor : {1, 4}) {
        DecodeResult r = DecodeOurs(j, factor, 16);
        (void)r;
    }
    Decoder dec(j, 2);
    if (dec.status != JPG_OK) return;
    int32_t any = 0;
    dec.Get(JPG_DEC_PROP_BUILD_INDEX, &any, 4);
    DecodeResult rows = DecodeOursByRows(dec.d, 1);
    (void)rows;
}

TEST(BadInput, TruncationsAndCorruptionsEndInAStatus) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    const char* kinds[] = {"-quality 90", "-quality 90 -progressive",
                           "-quality 80 -restart 1B -sample 2x1", "-grayscale -optimize",
                           "-quality 70 -sample 1x1 -progressive -restart 2B"};
    Rng rng(2024);
    const int corruptions = kSanitized ? 40 : 150;
    for (const char* args : kinds) {
        Bytes j = Cjpeg(Fixture("coffee_96x64.ppm"), args);
        // Every length inside the header, then a spread of cuts in the data.
        size_t header = HeaderSegments(j).back().offset + 20;
        for (size_t n = 0; n < j.size(); n += n < header ? 1 : j.size() / 97 + 1)
            DecodeEverything(Bytes(j.begin(), j.begin() + n));
        for (int i = 0; i < corruptions; ++i) {
            Bytes c = j;
            int flips = 1 + int(rng.Below(4));
            for (int k = 0; k < flips; ++k) {
                size_t at = rng.Below(uint32_t(c.size()));
                c[at] = uint8_t(rng.Below(3) == 0 ? 0xFF : rng.Next());
            }
            DecodeEverything(c);
        }
    }
}

}  // namespace
}  // namespace lupex::test
