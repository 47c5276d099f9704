// Component manager global data: in-place overwrite, replacement, reads by copy
// and by pointer, removal, and the pointer-sized and exact-length helpers.
#include "common/test_util.h"
#include "platform/cmgr_record.h"

#include <cstring>
#include <vector>

namespace lupex::platform {
namespace {

// Each test gets a manager of its own, so keys reused between tests do not meet and the counts and
// positions start from an empty store.
class GlobalData : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(OMCM_Create(nullptr, &m_), MOK); }
    void TearDown() override { OMCM_Destroy(m_); }
    OMCM_CMgr* m_ = nullptr;
};

TEST_F(GlobalData, ShorterValueIsWrittenOverTheStoredCopy) {
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t second[4] = {9, 9, 9, 9};
    ASSERT_EQ(OMCM_SetGlobalData(m_, 0x100, first, 8), MOK);
    void* before = nullptr;
    // Taken before the second write, to be compared with the address afterwards.
    OMCM_GetGlobalDataPtr(m_, 0x100, &before, 8);
    ASSERT_EQ(OMCM_SetGlobalData(m_, 0x100, second, 4), MOK);
    uint8_t got[8] = {};
    ASSERT_EQ(OMCM_GetGlobalData(m_, 0x100, got, 8), MOK);
    // Only the first 4 bytes change. The entry keeps its length of 8 and its old tail, which is
    // why a 4-byte read is then refused as too small.
    const uint8_t expect[8] = {9, 9, 9, 9, 5, 6, 7, 8};
    EXPECT_EQ(memcmp(got, expect, 8), 0);
    EXPECT_EQ(OMCM_GetGlobalData(m_, 0x100, got, 4), MERR_BUFFER_TOO_SMALL);
    void* after = nullptr;
    OMCM_GetGlobalDataPtr(m_, 0x100, &after, 8);
    EXPECT_EQ(after, before);  // handed-out pointers stay valid
}

TEST_F(GlobalData, LongerValueReplacesTheEntry) {
    const uint32_t small = 0x11223344;
    const uint64_t large = 0x0102030405060708ull;
    OMCM_SetGlobalData(m_, 0x200, &small, 4);
    OMCM_SetGlobalData(m_, 0x300, &small, 4);
    // Eight bytes do not fit the 4-byte entry, so it is removed and a new one appended: the order
    // 0x200, 0x300 becomes 0x300, 0x200. The count stays 2 and 0x200 moves to position 1. Pointers
    // and positions taken earlier do not survive such a write.
    ASSERT_EQ(OMCM_SetGlobalData(m_, 0x200, &large, 8), MOK);
    EXPECT_EQ(GlobalDataLength(m_, 0x200), 8);
    EXPECT_EQ(CountOf(m_->globalData), 2);
    // The replacement is the newest entry.
    EXPECT_EQ(OMCM_CMgrLocateGlobalData(m_, 0x200), 1);
    uint64_t got = 0;
    EXPECT_EQ(OMCM_GetGlobalData(m_, 0x200, &got, 8), MOK);
    EXPECT_EQ(got, large);
}

TEST_F(GlobalData, FailedReplacementKeepsTheOldValue) {
    const uint32_t v = 42;
    OMCM_SetGlobalData(m_, 0x400, &v, 4);
    // A length whose rounded copy size does not fit int32 is refused before
    // anything is read or freed.
    EXPECT_EQ(OMCM_SetGlobalData(m_, 0x400, &v, INT32_MAX), MERR_NO_MEMORY);
    uint32_t got = 0;
    EXPECT_EQ(OMCM_GetGlobalData(m_, 0x400, &got, 4), MOK);
    EXPECT_EQ(got, 42u);
}

TEST_F(GlobalData, ReadsByPointer) {
    std::vector<uint8_t> cache(4512, 0x5A);
    ASSERT_EQ(OMCM_SetGlobalData(m_, OMCM_KEY_PP_CACHE, cache.data(), 4512), MOK);
    int sentinel;
    void* p = &sentinel;
    // Too small a size returns MOK here, whereas the copying read reports MERR_BUFFER_TOO_SMALL. A
    // caller must therefore preset the pointer and look at it, as the status alone does not show
    // that it was set.
    EXPECT_EQ(OMCM_GetGlobalDataPtr(m_, OMCM_KEY_PP_CACHE, &p, 4), MOK);
    EXPECT_EQ(p, &sentinel);  // too small a size leaves the pointer alone
    EXPECT_EQ(OMCM_GetGlobalDataPtr(m_, OMCM_KEY_PP_CACHE, &p, 4512), MOK);
    ASSERT_NE(p, &sentinel);
    EXPECT_EQ(memcmp(p, cache.data(), 4512), 0);
    // An absent key gives MERR_FAILED, which keeps it apart from the bad arguments below.
    EXPECT_EQ(OMCM_GetGlobalDataPtr(m_, 0x999, &p, 4), MERR_FAILED);
    EXPECT_EQ(OMCM_GetGlobalDataPtr(m_, OMCM_KEY_PP_CACHE, &p, 0), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_GetGlobalDataPtr(m_, OMCM_KEY_PP_CACHE, nullptr, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_GetGlobalDataPtr(nullptr, OMCM_KEY_PP_CACHE, &p, 4), MERR_INVALID_PARAM);
}

TEST_F(GlobalData, OddLengthsAndRemoval) {
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(OMCM_SetGlobalData(m_, 0x500, five, 5), MOK);
    uint8_t got[8];
    // The filler makes a write past the stored length visible: a copy rounded up from 5 to 8 bytes
    // would overwrite got[5].
    memset(got, 0xEE, sizeof got);
    EXPECT_EQ(OMCM_GetGlobalData(m_, 0x500, got, 8), MOK);
    EXPECT_EQ(memcmp(got, five, 5), 0);
    EXPECT_EQ(got[5], 0xEE);  // exactly the stored length is copied
    EXPECT_EQ(OMCM_RemoveGlobalData(m_, 0x500), MOK);
    // The first removal took the entry away, so a second one fails just like the removal of a key
    // that was not set.
    EXPECT_EQ(OMCM_RemoveGlobalData(m_, 0x500), MERR_FAILED);
    EXPECT_EQ(OMCM_RemoveGlobalData(m_, 0x600), MERR_FAILED);
    EXPECT_EQ(OMCM_GetGlobalData(m_, 0x500, got, 8), MERR_FAILED);
    EXPECT_EQ(OMCM_RemoveGlobalData(nullptr, 1), MERR_INVALID_PARAM);
}

TEST_F(GlobalData, RefusesBadArguments) {
    const uint32_t v = 1;
    EXPECT_EQ(OMCM_SetGlobalData(nullptr, 1, &v, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_SetGlobalData(m_, 1, nullptr, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_SetGlobalData(m_, 1, &v, 0), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_SetGlobalData(m_, 1, &v, -4), MERR_INVALID_PARAM);
    // Key 1 holds nothing, as the sets above were refused, yet the answer is not MERR_FAILED: the
    // arguments are checked before the key is looked up.
    EXPECT_EQ(OMCM_GetGlobalData(m_, 1, nullptr, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_GetGlobalData(nullptr, 1, nullptr, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_SetDynComponentRegPath(m_, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_SetDynComponentRegPath(nullptr, "x"), MERR_INVALID_PARAM);
}

TEST_F(GlobalData, PathIsStoredWithItsTerminator) {
    ASSERT_EQ(OMCM_SetDynComponentRegPath(m_, "/lib"), MOK);
    char got[8] = {};
    EXPECT_EQ(OMCM_GetGlobalData(m_, OMCM_KEY_DYN_COMPONENT_PATH, got, sizeof got), MOK);
    EXPECT_STREQ(got, "/lib");
    // Four characters and the terminating zero, so a reader can use the copied bytes directly as a
    // C string.
    EXPECT_EQ(GlobalDataLength(m_, OMCM_KEY_DYN_COMPONENT_PATH), 5);
}

TEST_F(GlobalData, PointerValuesHoldWholePointers) {
    // Both halves of the value are non-zero, so storing or reading only 32 bits of it would show
    // on a 64-bit build. It is compared but not dereferenced.
    void* handle = reinterpret_cast<void*>(uintptr_t(0x123456789ABCDEF0ull));
    ASSERT_EQ(OMCM_SetGlobalPointer(m_, OMCM_KEY_MEMORY_HANDLE, handle), MOK);
    EXPECT_EQ(GlobalDataLength(m_, OMCM_KEY_MEMORY_HANDLE), int32_t(sizeof(void*)));
    void* got = nullptr;
    EXPECT_EQ(OMCM_GetGlobalPointer(m_, OMCM_KEY_MEMORY_HANDLE, &got), MOK);
    EXPECT_EQ(got, handle);
    // A raw copy read with a pointer-sized buffer agrees.
    void* raw = nullptr;
    EXPECT_EQ(OMCM_GetGlobalData(m_, OMCM_KEY_MEMORY_HANDLE, &raw, sizeof raw), MOK);
    EXPECT_EQ(raw, handle);
    // A value of another length is not a pointer: absent for the reader...
    const uint32_t four = 7;
    OMCM_SetGlobalData(m_, OMCM_KEY_FAST_MEMORY_MGR, &four, 4);
    // Preset to a non-null address to show that a failed read clears the output.
    got = &got;
    EXPECT_EQ(OMCM_GetGlobalPointer(m_, OMCM_KEY_FAST_MEMORY_MGR, &got), MERR_FAILED);
    EXPECT_EQ(got, nullptr);
    // ...and replaced by the setter, which stores exactly a pointer.
    uint8_t sixteen[16] = {};
    // Plain overwriting would put the pointer into the first bytes of this entry and leave its
    // length at 16, and the exact-length reader would then reject it.
    OMCM_SetGlobalData(m_, OMCM_KEY_PP_CACHE, sixteen, 16);
    ASSERT_EQ(OMCM_SetGlobalPointer(m_, OMCM_KEY_PP_CACHE, handle), MOK);
    EXPECT_EQ(GlobalDataLength(m_, OMCM_KEY_PP_CACHE), int32_t(sizeof(void*)));
    EXPECT_EQ(OMCM_GetGlobalPointer(m_, OMCM_KEY_PP_CACHE, &got), MOK);
    EXPECT_EQ(got, handle);
    EXPECT_EQ(OMCM_GetGlobalPointer(m_, 0x999, &got), MERR_FAILED);
    EXPECT_EQ(OMCM_GetGlobalPointer(m_, 0x999, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_SetGlobalPointer(nullptr, 0x999, nullptr), MERR_INVALID_PARAM);
}

// One key may hold either a 4-byte number or a callback record of two pointers. GetGlobalDataExact
// accepts only the length that was stored, so asking for the record while the number is there
// fails instead of returning a partly filled struct.
TEST_F(GlobalData, DualUseKeyIsToldApartByLength) {
    const int32_t cap = 3;
    OMCM_SetGlobalData(m_, OMCM_KEY_JPEG_DECODER_STREAM, &cap, 4);
    int32_t got = 0;
    EXPECT_EQ(GetGlobalDataExact(m_, OMCM_KEY_JPEG_DECODER_STREAM, &got, 4), MOK);
    EXPECT_EQ(got, 3);
    struct Callback {
        void* fn;
        void* user;
    } cb{};
    EXPECT_EQ(GetGlobalDataExact(m_, OMCM_KEY_JPEG_DECODER_STREAM, &cb, sizeof cb), MERR_FAILED);
    // Absence and a null manager both give -1, which no stored value can have, as lengths of 0 and
    // below are refused on writing.
    EXPECT_EQ(GlobalDataLength(m_, 0x12345), -1);
    EXPECT_EQ(GlobalDataLength(nullptr, 1), -1);
}

// A shorter write to a key that holds one record (a pointer, the cache
// record, the dual-use key) replaces the entry instead of tearing the record.
TEST_F(GlobalData, ShorterWritesToRecordKeysReplaceTheRecord) {
    void* pointer = reinterpret_cast<void*>(uintptr_t(0x123456789ABCDEF0ull));
    const int32_t zero = 0;
    for (uint32_t key :
         {OMCM_KEY_MEMORY_HANDLE, OMCM_KEY_FAST_MEMORY_MGR, OMCM_KEY_PP_CACHE_DESTROY,
          OMCM_KEY_JPEG_DECODER_STREAM, OMCM_KEY_PP_CACHE}) {
        ASSERT_EQ(OMCM_SetGlobalPointer(m_, key, pointer), MOK);
        // Written in place, four zero bytes would turn 0x123456789ABCDEF0 into 0x1234567800000000
        // on a little-endian 64-bit machine, a plausible but wrong pointer. Replacement gives the
        // entry length 4, and the pointer reader then rejects it.
        ASSERT_EQ(OMCM_SetGlobalData(m_, key, &zero, 4), MOK);
        EXPECT_EQ(GlobalDataLength(m_, key), 4) << std::hex << key;
        void* got = &got;
        EXPECT_EQ(OMCM_GetGlobalPointer(m_, key, &got), MERR_FAILED) << std::hex << key;
        OMCM_RemoveGlobalData(m_, key);
    }
}

}  // namespace
}  // namespace lupex::platform
