// Component lookup by role and codec type, and the status translation.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/codec.h"
#include "imaging/contract/component_support.h"

namespace {

// Entry point shared by every registration here. The lookups are checked by the ids they return,
// so it only has to clear the out pointer and report a failure.
MStatus NoComponent(OMCM_CMgr*, void** out) {
    *out = nullptr;
    return MERR_UNSUPPORTED;
}

// The field order matters: the tests fill it with braces as id, role, type, priority, which is
// also the order OMCM_RegisterEx takes them in.
struct Registration {
    uint32_t id, role, type, priority;
};

class ComponentLookup : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(OMCM_Create(nullptr, &manager_), MOK); }
    void TearDown() override { OMCM_Destroy(manager_); }

    // A failed ASSERT leaves only this helper, not the test that called it, so the searches that
    // follow still run against whatever was registered before the failure.
    void Register(const std::vector<Registration>& regs) {
        for (const Registration& r : regs)
            ASSERT_EQ(OMCM_RegisterEx(manager_, r.id, r.role, r.type, r.priority, &NoComponent),
                      MOK);
    }
    // The ids found for a key, with `max` slots of a cleared array of 12.
    std::vector<uint32_t> Find(uint32_t key, int32_t max, MStatus expected = MOK) {
        // Twelve slots are two more than a search fills, so a test can see that the tail keeps its
        // zeros. Callers must keep `max` at 12 or less.
        std::vector<uint32_t> ids(12, 0);
        // This is an EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(MdUtilsFindCodecComponents(manager_, key, ids.data(), max), expected);
        return ids;
    }

    OMCM_CMgr* manager_ = nullptr;
};

// A search key is one of these roles ORed with a codec type.
constexpr uint32_t kDec = MD_COMPONENT_ROLE_DECODER, kEnc = MD_COMPONENT_ROLE_ENCODER;

TEST_F(ComponentLookup, NoMatchLeavesTheIds) {
    // The entry has the wanted codec type but the encoder role, so the decoder search below fails
    // on the role alone.
    Register({{0x200, kEnc, MD_CODEC_TYPE_JPEG, 3}});
    // The manager's own plug-in manager entry never matches a codec search.
    const std::vector<uint32_t> ids = Find(kDec | MD_CODEC_TYPE_JPEG, 10, MERR_NO_COMPONENT);
    EXPECT_EQ(ids, std::vector<uint32_t>(12, 0));
    Find(OMCM_ROLE_PLUGIN_MGR | OMCM_CODEC_PLUGIN_MGR, 10, MERR_NO_COMPONENT);
    // The inner Find asks for key 0 with no slots and expects no component. Its temporary vector
    // lives until the whole expression ends, so data() stays valid during the outer call, which is
    // refused for its null manager.
    EXPECT_EQ(MdUtilsFindCodecComponents(nullptr, kDec, Find(0, 0, MERR_NO_COMPONENT).data(), 1),
              MERR_INVALID_PARAM);
}

TEST_F(ComponentLookup, PriorityFirstThenDecreasingId) {
    Register({{0x110, kDec, MD_CODEC_TYPE_JPEG, 3},
              {0x120, kDec, MD_CODEC_TYPE_JPEG, 5},
              {0x130, kDec, MD_CODEC_TYPE_JPEG, 3},
              {0x140, kDec, MD_CODEC_TYPE_GIF, 9},
              {0x150, kEnc, MD_CODEC_TYPE_JPEG, 9}});
    // 0x120 leads with priority 5, then the two entries of priority 3 follow by falling id. The
    // GIF entry and the encoder stay out although their priority 9 is the highest.
    EXPECT_EQ(Find(kDec | MD_CODEC_TYPE_JPEG, 10),
              (std::vector<uint32_t>{0x120, 0x130, 0x110, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ComponentLookup, WildcardTypeMatchesEveryKeyOfItsRole) {
    // Both entries have priority 3, so for GIF the exact entry comes first because of its higher
    // id, not because its type matches more closely.
    Register({{0x300, kDec, MD_CODEC_TYPE_ANY, 3}, {0x310, kDec, MD_CODEC_TYPE_GIF, 3}});
    EXPECT_EQ(Find(kDec | MD_CODEC_TYPE_GIF, 10)[0], 0x310u);
    EXPECT_EQ(Find(kDec | MD_CODEC_TYPE_GIF, 10)[1], 0x300u);
    EXPECT_EQ(Find(kDec | MD_CODEC_TYPE_PNG, 10)[0], 0x300u);
    EXPECT_EQ(Find(kDec, 10)[0], 0x300u);  // codec type 0 finds the wildcard
    Find(kEnc | MD_CODEC_TYPE_PNG, 10, MERR_NO_COMPONENT);
}

TEST_F(ComponentLookup, OnlyTheFirstTenMatchesInIdOrderCount) {
    std::vector<Registration> regs;
    // The ids run from 0x400 to 0x40B, so the first ten matches end at 0x409.
    for (uint32_t i = 0; i < 12; ++i) regs.push_back({0x400 + i, kDec, MD_CODEC_TYPE_JPEG, 3});
    regs[11].priority = 9;                                 // twelfth in id order: never considered
    regs.push_back({0x3FF, kEnc, MD_CODEC_TYPE_JPEG, 3});  // not a match, not counted
    Register(regs);
    // Twelve slots are offered, so the stop after ten ids comes from the lookup and not from
    // `max`.
    const std::vector<uint32_t> ids = Find(kDec | MD_CODEC_TYPE_JPEG, 12);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(ids[k], 0x409u - k);
    EXPECT_EQ(ids[10], 0u);
    // With fewer slots, exactly that many ids are written.
    const std::vector<uint32_t> three = Find(kDec | MD_CODEC_TYPE_JPEG, 3);
    EXPECT_EQ(three, (std::vector<uint32_t>{0x409, 0x408, 0x407, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Mixed priorities go through the library's quicksort; the order of equal
// priorities after a partition is part of the behaviour.
TEST_F(ComponentLookup, MixedPrioritiesSortHighestFirst) {
    // Priorities in id order 5 3 5 1 3 4 1 5.
    const uint32_t prio[] = {5, 3, 5, 1, 3, 4, 1, 5};
    std::vector<Registration> regs;
    for (uint32_t i = 0; i < 8; ++i) regs.push_back({0x500 + i, kDec, MD_CODEC_TYPE_JPEG, prio[i]});
    Register(regs);
    // The eight ids group as priority 5 (0x507, 0x500, 0x502), 4 (0x505), 3 (0x504, 0x501) and 1
    // (0x503, 0x506). Within a group they follow neither rising nor falling id.
    const std::vector<uint32_t> ids = Find(kDec | MD_CODEC_TYPE_JPEG, 8);
    // Starts above every priority in the table so that the first position passes.
    uint32_t last = 99;
    for (int k = 0; k < 8; ++k) {
        // The registered ids are 0x500 plus the index into prio, so 0x507 leads back to prio[7],
        // which is 5.
        const uint32_t p = prio[ids[k] - 0x500];
        EXPECT_LE(p, last) << "position " << k;
        last = p;
    }
    // Worked through the partition steps by hand.
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.begin() + 8),
              (std::vector<uint32_t>{0x507, 0x500, 0x502, 0x505, 0x504, 0x501, 0x503, 0x506}));
}

// The two translations differ in one row, 0x8010, which gives 0x1006 when decoding and 0x1007 when
// encoding. 0x8040 and the codes below 0x8000 come back unchanged.
TEST(ConvertResult, TranslatesTheJpegFamily) {
    const struct {
        int32_t code;
        MStatus decode, encode;
    } cases[] = {{0, 0, 0},
                 {0x8001, 2, 2},
                 {0x8004, 2, 2},
                 {0x8002, 4, 4},
                 {0x8008, 3, 3},
                 {0x8010, 0x1006, 0x1007},
                 {0x8020, 0x1007, 0x1007},
                 {0x8FFF, 1, 1},
                 {0x8040, 0x8040, 0x8040},
                 {0x1005, 0x1005, 0x1005},
                 {3, 3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(MdUtilsDecodeConvertResult(c.code), c.decode) << std::hex << c.code;
        EXPECT_EQ(MdUtilsEncodeConvertResult(c.code), c.encode) << std::hex << c.code;
    }
}

// The types do not follow the bit positions: 1024 gives 6 while 128 gives 7. Combined bits, such
// as 3, give 0.
TEST(FileFormatToCodecType, Table) {
    const struct {
        uint32_t format, type;
    } cases[] = {{1, 1},    {2, 2},   {4, 3},   {8, 4},    {32, 5},
                 {1024, 6}, {128, 7}, {256, 8}, {2048, 9}, {4096, 10},
                 {0, 0},    {16, 0},  {64, 0},  {3, 0},    {0xFFFFFFFFu, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MdUtilsFileFormatToCodecType(c.format), c.type) << c.format;
}

TEST(ComponentVersion, EveryComponentAnswersTheSame) {
    // minor starts at 9 because the expected answer is 0, so a value that was never written would
    // show.
    int32_t major = 0, minor = 9, build = 0;
    char text[32] = {};
    EXPECT_EQ(lupex::imaging::AnswerComponentVersion(&major, &minor, &build, text, sizeof text),
              MOK);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 2);
    EXPECT_STREQ(text, "2.0.2.01252007");
    // Every output is optional, and a null text with size 0 is accepted.
    EXPECT_EQ(lupex::imaging::AnswerComponentVersion(nullptr, nullptr, nullptr, nullptr, 0), MOK);
}

}  // namespace
