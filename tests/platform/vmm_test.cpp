// Virtual memory manager: storage path and probe, budgets, swapping order,
// parking and fetching, counters, and exclusive temporary files.
#include "common/test_util.h"
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using lupex::test::ReadFile;
using lupex::test::TempDir;

std::set<std::string> Files(const TempDir& dir) {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path())) out.insert(e.path().filename().string());
    return out;
}

class Vmm : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(VMM_Create(nullptr, &m_), MOK); }
    void TearDown() override { VMM_Destroy(m_); }
    VMMBlock* Alloc(uint32_t size, int32_t priority = 0) {
        VMMBlock* b = nullptr;
        EXPECT_EQ(VMM_Alloc(m_, size, priority, &b), MOK);
        return b;
    }
    // Locks, fills with a pattern and unlocks as modified.
    void Fill(VMMBlock* b, uint32_t size, uint8_t seed) {
        void* p = nullptr;
        ASSERT_EQ(VMM_Lock(m_, b, &p), MOK);
        for (uint32_t i = 0; i < size; ++i) static_cast<uint8_t*>(p)[i] = uint8_t(seed + i);
        ASSERT_EQ(VMM_Unlock(m_, b, 1), MOK);
    }
    bool Holds(VMMBlock* b, uint32_t size, uint8_t seed) {
        void* p = nullptr;
        if (VMM_Lock(m_, b, &p) != MOK) return false;
        bool ok = true;
        for (uint32_t i = 0; i < size; ++i)
            ok = ok && static_cast<uint8_t*>(p)[i] == uint8_t(seed + i);
        VMM_Unlock(m_, b, 0);
        return ok;
    }
    VMMInfo Info() {
        VMMInfo info{};
        VMM_GetInfo(m_, &info);
        return info;
    }
    VMMManager* m_ = nullptr;
    TempDir dir_;
};

TEST_F(Vmm, NewManagerAndArguments) {
    VMMInfo info = Info();
    EXPECT_EQ(info.maxMemory, 0x7FFFFFFF);
    EXPECT_EQ(info.storageSpace, 0x7FFFFFFF);
    EXPECT_EQ(info.bytesInMemory + info.bytesOnDisk + info.bytesLocked, 0);
    EXPECT_EQ(VMM_IsSetStorageSpace(m_), 0);
    EXPECT_EQ(VMM_IsSetStorageSpace(nullptr), 0);
    VMMBlock* b = nullptr;
    EXPECT_EQ(VMM_Alloc(m_, 0, 0, &b), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_Alloc(m_, 10, 5, &b), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_Alloc(m_, 10, -1, &b), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_Alloc(m_, 10, 0, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_Create(nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_SetStoragePath(m_, ""), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_SetStoragePath(nullptr, "/tmp"), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_SetMaxMem(nullptr, 1), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_Free(m_, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_Lock(m_, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_ReadWriteGetBytes(nullptr, nullptr, nullptr), MERR_INVALID_PARAM);
    VMM_Destroy(nullptr);
}

TEST_F(Vmm, StoragePathProbeAndNames) {
    struct Case {
        std::string suffix;
    } cases[] = {{""}, {"/"}, {"\\"}};
    for (auto& c : cases) {
        VMMManager* m = nullptr;
        ASSERT_EQ(VMM_Create(nullptr, &m), MOK);
        std::string path = dir_.path().string() + c.suffix;
        ASSERT_EQ(VMM_SetStoragePath(m, path.c_str()), MOK) << path;
        EXPECT_EQ(VMM_SetStoragePath(m, path.c_str()), MERR_BAD_STATE);
        EXPECT_TRUE(Files(dir_).empty());  // the probe file is gone
        EXPECT_EQ(VMM_IsSetStorageSpace(m), 1);
        // The first block is number 0: the probe did not use up a number.
        VMMBlock* b = nullptr;
        ASSERT_EQ(VMM_Alloc(m, 16, 0, &b), MOK);
        void* p = nullptr;
        VMM_Lock(m, b, &p);
        VMM_Unlock(m, b, 1);
        ASSERT_EQ(VMM_SetMaxMem(m, 0), MOK);
        EXPECT_EQ(Files(dir_), std::set<std::string>{"vmm_0.tmp"});
        VMM_Destroy(m);
        EXPECT_TRUE(Files(dir_).empty());
    }
    VMMManager* m = nullptr;
    ASSERT_EQ(VMM_Create(nullptr, &m), MOK);
    EXPECT_EQ(VMM_SetStoragePath(m, (dir_ / "missing").c_str()), MERR_OPEN);
    EXPECT_EQ(VMM_IsSetStorageSpace(m), 0);
    EXPECT_EQ(VMM_SetStoragePath(m, dir_.path().c_str()), MOK);  // after a failed probe, again
    VMM_Destroy(m);
}

TEST_F(Vmm, ParksAndFetchesUnderABudget) {
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    ASSERT_EQ(VMM_SetMaxMem(m_, 100), MOK);
    VMMBlock* a = Alloc(60);
    VMMBlock* b = Alloc(60);
    Fill(a, 60, 1);
    int32_t read = -1, written = -1;
    VMM_ReadWriteGetBytes(m_, &read, &written);
    EXPECT_EQ(read + written, 0);
    // Locking b needs room: a goes to its file and drops its memory.
    void* pb = nullptr;
    ASSERT_EQ(VMM_Lock(m_, b, &pb), MOK);
    memset(pb, 0x77, 60);
    VMM_ReadWriteGetBytes(m_, &read, &written);
    EXPECT_EQ(written, 60);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(Files(dir_), std::set<std::string>{"vmm_0.tmp"});
    auto onDisk = ReadFile(dir_ / "vmm_0.tmp");
    ASSERT_EQ(onDisk.size(), 60u);
    EXPECT_EQ(onDisk[5], 6);
    VMMInfo info = Info();
    EXPECT_EQ(info.bytesInMemory, 60);
    EXPECT_EQ(info.bytesOnDisk, 60);
    EXPECT_EQ(info.bytesLocked, 60);
    // Locking a block in memory changes no counter.
    void* again = nullptr;
    ASSERT_EQ(VMM_Lock(m_, b, &again), MOK);
    EXPECT_EQ(again, pb);
    VMM_Unlock(m_, b, 1);
    // Locking a: b is written out, a read back.
    EXPECT_TRUE(Holds(a, 60, 1));
    VMM_ReadWriteGetBytes(m_, &read, &written);
    EXPECT_EQ(written, 120);
    EXPECT_EQ(read, 60);
    EXPECT_EQ(Files(dir_), (std::set<std::string>{"vmm_0.tmp", "vmm_1.tmp"}));
    // a's file copy stayed valid: parking it again writes nothing.
    void* p = nullptr;
    ASSERT_EQ(VMM_Lock(m_, b, &p), MOK);
    EXPECT_EQ(static_cast<uint8_t*>(p)[59], 0x77);
    VMM_Unlock(m_, b, 0);
    VMM_ReadWriteGetBytes(m_, &read, &written);
    EXPECT_EQ(written, 120);
    EXPECT_EQ(read, 120);
    int32_t totalRead = 0, totalWritten = 0;
    VMM_ReadWriteReset(m_);
    VMM_ReadWriteGetBytes(m_, &read, &written);
    VMM_ReadWriteGetTotalBytes(m_, &totalRead, &totalWritten);
    EXPECT_EQ(read + written, 0);
    EXPECT_EQ(totalRead, 120);
    EXPECT_EQ(totalWritten, 120);
    // A modified unlock drops the file copy; the next swap writes it again.
    Fill(b, 60, 9);
    EXPECT_EQ(Files(dir_), std::set<std::string>{"vmm_0.tmp"});
    EXPECT_TRUE(Holds(a, 60, 1));
    EXPECT_TRUE(Holds(b, 60, 9));
    VMM_Free(m_, a);
    VMM_Free(m_, b);
    EXPECT_TRUE(Files(dir_).empty());
    EXPECT_EQ(Info().bytesInMemory + Info().bytesOnDisk, 0);
}

TEST_F(Vmm, Lock2DoesNotReadBack) {
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    VMMBlock* a = Alloc(32);
    Fill(a, 32, 3);
    ASSERT_EQ(VMM_SetMaxMem(m_, 0), MOK);
    VMM_SetMaxMem(m_, 1000);
    void* p = nullptr;
    ASSERT_EQ(VMM_Lock2(m_, a, &p), MOK);
    int32_t read = -1;
    VMM_ReadWriteGetBytes(m_, &read, nullptr);
    EXPECT_EQ(read, 0);
    VMM_Unlock(m_, a, 1);
}

TEST_F(Vmm, BudgetsAndNoStorage) {
    VMM_SetMaxMem(m_, 100);
    VMMBlock* b = nullptr;
    EXPECT_EQ(VMM_Alloc(m_, 101, 0, &b), MERR_NO_MEMORY);
    VMMBlock* a = Alloc(60);
    VMMBlock* c = Alloc(60);
    Fill(a, 60, 0);
    // Without a storage path nothing can be parked.
    void* p = nullptr;
    EXPECT_EQ(VMM_Lock(m_, c, &p), MERR_NO_MEMORY);
    EXPECT_EQ(VMM_SetMaxMem(m_, 10), MERR_NO_MEMORY);
    EXPECT_EQ(Info().maxMemory, 100);  // the old budget stays
}

TEST_F(Vmm, RoomLeftNeverWrapsAround) {
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    VMM_SetMaxMem(m_, 100);
    VMM_SetStorageSpace(m_, 50);
    VMMBlock* a = Alloc(60);
    VMMBlock* b = Alloc(60);
    Fill(a, 60, 0);
    Fill(b, 60, 0);  // a parked: 60 in memory, 60 on disk
    VMM_SetStorageSpace(m_, 0);
    // 100 + 0 - 60 - 60 < 0: no room, where 32-bit unsigned arithmetic would see plenty.
    VMMBlock* c = nullptr;
    EXPECT_EQ(VMM_Alloc(m_, 10, 0, &c), MERR_NO_MEMORY);
}

TEST_F(Vmm, NotifyIsAskedOnceThenTheSwapIsRetried) {
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    VMM_SetMaxMem(m_, 100);
    VMMBlock* a = Alloc(60);
    VMMBlock* b = Alloc(60);
    void* pa = nullptr;
    ASSERT_EQ(VMM_Lock(m_, a, &pa), MOK);  // stays locked: nothing can be parked
    struct Seen {
        int calls = 0;
        int32_t zero = -1, missing = -1;
        int32_t answer = 0;
        VMMBlock* unlock = nullptr;
        VMMManager* m = nullptr;
    } seen;
    auto notify = [](int32_t zero, int32_t missing, void* user) -> int32_t {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->zero = zero;
        s->missing = missing;
        if (s->unlock) VMM_Unlock(s->m, s->unlock, 0);
        return s->answer;
    };
    ASSERT_EQ(VMM_SetNotify(m_, notify, &seen), MOK);
    seen.answer = 0x77;
    void* pb = nullptr;
    EXPECT_EQ(VMM_Lock(m_, b, &pb), 0x77);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.zero, 0);
    EXPECT_EQ(seen.missing, 60 - 40);
    // The callback frees a block and answers 0: the retry succeeds.
    seen.answer = 0;
    seen.unlock = a;
    seen.m = m_;
    EXPECT_EQ(VMM_Lock(m_, b, &pb), MOK);
    EXPECT_EQ(seen.calls, 2);
}

TEST_F(Vmm, VictimOrderByPriority) {
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    // Low priorities give up their least recently locked block first...
    VMMBlock* a = Alloc(10, 1);  // vmm_0
    VMMBlock* b = Alloc(10, 1);  // vmm_1
    Fill(a, 10, 0);
    Fill(b, 10, 0);
    VMM_SetMaxMem(m_, 10);
    EXPECT_EQ(Files(dir_), std::set<std::string>{"vmm_0.tmp"});
    // ...high priorities their most recently locked one.
    VMMBlock* c = Alloc(10, 4);  // vmm_2
    VMMBlock* d = Alloc(10, 4);  // vmm_3
    VMM_SetMaxMem(m_, 100);
    VMM_Free(m_, a);
    VMM_Free(m_, b);
    Fill(c, 10, 0);
    Fill(d, 10, 0);
    VMM_SetMaxMem(m_, 10);
    EXPECT_EQ(Files(dir_), std::set<std::string>{"vmm_3.tmp"});
    // A lock makes a block the most recently locked of its list, even in memory.
    VMM_SetMaxMem(m_, 100);
    EXPECT_TRUE(Holds(d, 10, 0));
    EXPECT_TRUE(Holds(c, 10, 0));
    VMM_SetMaxMem(m_, 10);
    EXPECT_TRUE(fs::exists(dir_ / "vmm_2.tmp"));
    EXPECT_EQ(VMM_SetPriority(m_, c, 0), MOK);
    EXPECT_EQ(VMM_SetPriority(m_, c, 7), MERR_INVALID_PARAM);
    EXPECT_EQ(VMM_SetPriority(m_, c, 0), MOK);
}

TEST_F(Vmm, TemporaryFilesNeverClobberOrFollowLinks) {
    // A file of someone else's at number 0 and a planted link at number 1.
    lupex::test::WriteFile(dir_ / "vmm_0.tmp", "keep", 4);
    std::string target = dir_ / "victim";
    lupex::test::WriteFile(target, "victim", 6);
    ASSERT_EQ(symlink(target.c_str(), (dir_ / "vmm_1.tmp").c_str()), 0);
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    EXPECT_EQ(lupex::test::ReadFile(dir_ / "vmm_0.tmp").size(), 4u);  // the probe left it alone
    VMMBlock* a = Alloc(40);                                          // numbered 0: taken
    VMMBlock* b = Alloc(40);                                          // numbered 1: a link
    Fill(a, 40, 1);
    Fill(b, 40, 2);
    ASSERT_EQ(VMM_SetMaxMem(m_, 0), MOK);
    auto files = Files(dir_);
    EXPECT_EQ(files.size(), 5u);  // two parked blocks under fresh numbers
    std::string kept(4, 0);
    auto keep = lupex::test::ReadFile(dir_ / "vmm_0.tmp");
    EXPECT_EQ(std::string(keep.begin(), keep.end()), "keep");
    auto v = lupex::test::ReadFile(target);
    EXPECT_EQ(std::string(v.begin(), v.end()), "victim");
    struct stat st;
    ASSERT_EQ(lstat((dir_ / "vmm_1.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    VMM_SetMaxMem(m_, 1000);
    EXPECT_TRUE(Holds(a, 40, 1));
    EXPECT_TRUE(Holds(b, 40, 2));
    VMM_Destroy(m_);
    m_ = nullptr;
    // Only the manager's own files are gone.
    EXPECT_EQ(Files(dir_), (std::set<std::string>{"vmm_0.tmp", "vmm_1.tmp", "victim"}));
    ASSERT_EQ(VMM_Create(nullptr, &m_), MOK);
}

TEST_F(Vmm, AParkedFileThatVanishedIsAShortRead) {
    ASSERT_EQ(VMM_SetStoragePath(m_, dir_.path().c_str()), MOK);
    VMMBlock* a = Alloc(64);
    Fill(a, 64, 4);
    ASSERT_EQ(VMM_SetMaxMem(m_, 0), MOK);
    ASSERT_EQ(unlink((dir_ / "vmm_0.tmp").c_str()), 0);
    VMM_SetMaxMem(m_, 1000);
    void* p = nullptr;
    EXPECT_EQ(VMM_Lock(m_, a, &p), MERR_SHORT_READ);
    EXPECT_EQ(Info().bytesInMemory, 0);
    lupex::test::WriteFile(dir_ / "vmm_0.tmp", "abc", 3);
    EXPECT_EQ(VMM_Lock(m_, a, &p), MERR_SHORT_READ);
}

TEST_F(Vmm, WriteFailureKeepsTheMemory) {
    std::string folder = dir_ / "store";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(VMM_SetStoragePath(m_, folder.c_str()), MOK);
    VMMBlock* a = Alloc(64);
    Fill(a, 64, 5);
    ASSERT_EQ(rmdir(folder.c_str()), 0);  // the folder is gone: no file can be made
    EXPECT_EQ(VMM_SetMaxMem(m_, 0), MERR_WRITE);
    EXPECT_EQ(Info().maxMemory, 0x7FFFFFFF);
    EXPECT_EQ(Info().bytesInMemory, 64);
    EXPECT_TRUE(Holds(a, 64, 5));
}

}  // namespace
