// The lossless road against jpegtran: every code on every sampling, grey,
// progressive, optimised, restart and 16-bit-table inputs, at MCU multiples
// and odd sizes (where jpegtran trims as the editor does); crops against
// jpegtran's crop of the rectangle the editor rounds to; and the identities
// of codes applied one after the other.
#include <gtest/gtest.h>

#include "jpeg/edit/edit_test_util.h"

namespace lupex::test {
namespace {

struct Input {
    const char* name;
    const char* cjpeg;
    bool wideTables;  // 16-bit quantisation tables: SOF1
    bool restarts;    // jpegtran drops DRI: blocks only
};
const Input kInputs[] = {
    {"420", "-sample 2x2", false, false},
    {"422", "-sample 2x1", false, false},
    {"440", "-sample 1x2", false, false},
    {"444", "-sample 1x1", false, false},
    {"grey", "-grayscale", false, false},
    {"progressive", "-progressive", false, false},
    {"optimized", "-optimize -sample 2x1", false, false},
    {"multiscan", "-sample 2x1 -scans @SCANS@", false, false},
    {"restart", "-restart 1 -sample 2x1", false, true},
    {"q5", "-quality 5", true, false},
};

const Image& Source(bool odd) {
    static const Image whole = Fixture("astronaut_128x96.ppm");
    static const Image odd101 = Crop(whole, 3, 5, 101, 75);
    return odd ? odd101 : whole;
}

struct Case {
    int input;
    bool odd;
    int code;
};

std::string Name(const testing::TestParamInfo<Case>& info) {
    return std::string(kInputs[info.param.input].name) + (info.param.odd ? "_odd" : "_even") +
           "_code" + std::to_string(info.param.code);
}

std::vector<Case> AllCases() {
    std::vector<Case> out;
    for (int i = 0; i < int(std::size(kInputs)); ++i)
        for (bool odd : {false, true})
            for (int code = 0; code < 8; ++code) out.push_back({i, odd, code});
    return out;
}

class EditorAgainstJpegtran : public testing::TestWithParam<Case> {};

TEST_P(EditorAgainstJpegtran, SameBlocksTablesAndFrame) {
    LUPEX_REQUIRE_TOOL("jpegtran");
    const Case c = GetParam();
    const Input& input = kInputs[c.input];
    Bytes jpeg = Cjpeg(Source(c.odd), input.cjpeg);
    Bytes ref = Jpegtran(jpeg, std::string(c.odd ? "-trim " : "-perfect ") + kJpegtranOps[c.code]);
    EditResult ours = EditBlocks(jpeg, c.code);
    ASSERT_EQ(ours.status, MOK);
    ASSERT_EQ(ours.close, MOK);
    std::string why;
    EXPECT_TRUE(SameCoefficients(ReferenceCoefficients(ours.out), ReferenceCoefficients(ref), &why))
        << why;
    EXPECT_EQ(Segments(ours.out, {0xDB}), Segments(ref, {0xDB}));
    EXPECT_EQ(Segments(ours.out, {0xC0, 0xC1}), Segments(ref, {0xC0, 0xC1}));
    EXPECT_EQ(Segments(ours.out, {0xDD}).empty(), !input.restarts);
    if (!c.odd && !input.wideTables && !input.restarts) EXPECT_EQ(ours.out, ref);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EditorAgainstJpegtran, testing::ValuesIn(AllCases()), Name);

// Bands of MCU rows give the file one band gives.
TEST(EditorBands, RowBandsWriteTheOneBandFile) {
    Bytes jpeg = Cjpeg(Source(true), "-sample 2x1");
    for (int code : {0, 1, 3, 6}) {
        EditResult whole = EditBlocks(jpeg, code), bands = EditBlocks(jpeg, code, nullptr, 2);
        ASSERT_EQ(bands.status, MOK) << code;
        EXPECT_EQ(bands.out, whole.out) << code;
    }
}

// Codes that undo each other give the input's blocks back; a code set twice
// or undone by 0 leaves the tables the blocks need.
TEST(EditorIdentities, UndoingCodesGiveTheInputBack) {
    Bytes jpeg = Cjpeg(Source(false), "-sample 2x1");
    Coefficients original = ReferenceCoefficients(jpeg);
    const std::vector<std::vector<int>> chains = {{1, 1},       {3, 5}, {6, 6}, {7, 7},
                                                  {3, 3, 3, 3}, {2, 2}, {4, 4}};
    for (const auto& chain : chains) {
        Bytes b = jpeg;
        for (int code : chain) {
            EditResult r = EditBlocks(b, code);
            ASSERT_EQ(r.status, MOK);
            b = r.out;
        }
        std::string why;
        EXPECT_TRUE(SameCoefficients(ReferenceCoefficients(b), original, &why))
            << chain[0] << "," << chain[1] << ": " << why;
        EXPECT_EQ(Segments(b, {0xDB}), Segments(EditBlocks(jpeg, 0).out, {0xDB}));
    }
    for (const std::vector<int>& codes : std::vector<std::vector<int>>{{3, 0}, {3, 3}, {5, 6}}) {
        EditSession s(jpeg);
        ASSERT_EQ(s.open, MOK);
        for (int code : codes) ASSERT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, code), MOK);
        Blocks in, turned;
        ASSERT_EQ(ReadBlocks(s, MIntRect{0, 0, 128, 96}, &in), MOK);
        ASSERT_EQ(TurnBlocks(s, in, &turned), MOK);
        ASSERT_EQ(s.Write(&turned.data), MOK);
        Bytes out = s.Finish();
        Bytes ref = Jpegtran(jpeg, std::string("-perfect ") + kJpegtranOps[codes.back()]);
        EXPECT_EQ(out, ref) << codes[0] << " then " << codes[1];
    }
}

// The crop widens to whole MCUs (left and top down, right and bottom up);
// with a code the region is turned, which is jpegtran's crop of the turned
// image. Either order of crop and code gives the same file.
TEST(EditorCrop, RoundedRectangleAgainstJpegtranCrop) {
    Bytes jpeg = Cjpeg(Source(false), "-sample 2x2");
    struct CropCase {
        MIntRect crop;
        int code;
        const char* jpegtran;
    };
    const CropCase cases[] = {
        {{5, 5, 20, 20}, 0, "-crop 32x32+0+0"},
        {{17, 40, 100, 70}, 0, "-crop 96x48+16+32"},
        {{17, 40, 100, 70}, 1, "-flip horizontal -crop 96x48+16+32"},
        {{17, 40, 100, 70}, 3, "-rotate 90 -crop 48x96+16+16"},
        {{17, 40, 100, 70}, 6, "-transpose -crop 48x96+32+16"},
        {{0, 0, 128, 40}, 4, "-rotate 180 -crop 128x48+0+48"},
    };
    for (const CropCase& c : cases) {
        Bytes ref = Jpegtran(jpeg, std::string("-perfect ") + c.jpegtran);
        for (bool cropFirst : {false, true}) {
            EditResult ours = EditBlocks(jpeg, c.code, &c.crop, 0, cropFirst);
            ASSERT_EQ(ours.status, MOK) << c.jpegtran;
            EXPECT_EQ(ours.out, ref) << c.jpegtran << (cropFirst ? " crop first" : "");
        }
    }
}

}  // namespace
}  // namespace lupex::test
