// The post-processor wrapper cache: reuse, rotation, the private fall-back,
// failures and clean-up with the component manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/bitmap/pp_cache.h"
#include "imaging/imaging_test_util.h"
#include "imaging/mpp_counter.h"

namespace {

using lupex::imaging::kCacheEntries;
using lupex::imaging::MdPPCache;
using lupex::imaging::StoredMdPPCache;
using lupex::test::imaging::Manager;
using lupex::test::imaging::Mpp;

// The three descriptions passed by address to the create calls. The fixture's helpers take a
// Request by value, so what the library writes into it stays in their copy; a test that wants to
// see those writes passes the addresses itself.
struct Request {
    MPP_IMAGE_DESC dst, src;
    MPP_PARAM param;
};

// The zeroing gives fields not set here a fixed value, so two calls with one width make equal
// requests. Tests vary the width to get requests that must not match.
Request Rgb(int32_t width = 16) {
    Request r;
    std::memset(&r, 0, sizeof r);
    r.dst = {MD_COLOR_RGB565, width, 8, nullptr};
    r.src = {MD_COLOR_RGB24, width, 8, nullptr};
    r.param.interpolation = MPP_INTERP_BILINEAR;
    return r;
}

// Wrappers taken through Hold are listed in wrappers_ and destroyed by TearDown. A test that calls
// the create functions directly has to destroy its own wrapper.
class PPCacheTest : public testing::Test {
  protected:
    void SetUp() override {
        Mpp().Reset();
        ASSERT_NE(manager_.get(), nullptr);
    }
    void TearDown() override {
        // Wrappers go back while the manager still exists. The manager is then destroyed
        // explicitly, so that the counts compared below include what it destroys.
        for (MdPPWrapper* w : wrappers_) MdPPWrapperDestroy(w);
        manager_.Destroy();
        // Every post-processor made was destroyed, the last ones by the manager.
        EXPECT_EQ(Mpp().created, Mpp().destroyed);
        EXPECT_TRUE(Mpp().live.empty());
    }

    // A wrapper for the request, kept until Release or the end of the test.
    MPP_HANDLE Hold(Request r, MdPPWrapper** out = nullptr) {
        MdPPWrapper* w = nullptr;
        MPP_HANDLE h = nullptr;
        EXPECT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, &r.param, &h), MOK);
        EXPECT_NE(h, nullptr);
        // Listed even after a failed creation: w is then null, and destroying a null wrapper
        // returns MOK, so TearDown can still run.
        wrappers_.push_back(w);
        if (out) *out = w;
        return h;
    }
    void Release(MdPPWrapper* w) {
        // Taken off the list first, or TearDown would destroy the wrapper a second time.
        std::erase(wrappers_, w);
        EXPECT_EQ(MdPPWrapperDestroy(w), MOK);
    }
    // The returned handle is for comparing only. It stays in its cache entry after the release,
    // but a private one is already destroyed and a later miss can replace a cached one.
    MPP_HANDLE Use(Request r) {  // take and give back at once
        MdPPWrapper* w;
        MPP_HANDLE h = Hold(r, &w);
        Release(w);
        return h;
    }
    // Needs a cache in the manager, so a request must come first: StoredMdPPCache can return null.
    lupex::imaging::MdPPCacheSlot& Slot() { return StoredMdPPCache(manager_.get())->slots[0]; }
    // Gives -1 for a handle outside the cache, such as a private one. A null handle would match
    // the first empty entry.
    int EntryOf(MPP_HANDLE h) {
        for (int i = 0; i < kCacheEntries; ++i)
            if (Slot().handles[i] == h) return i;
        return -1;
    }

    Manager manager_;
    std::vector<MdPPWrapper*> wrappers_;
};

TEST_F(PPCacheTest, IdenticalRequestsShareOnlyAfterRelease) {
    MdPPWrapper* first;
    const MPP_HANDLE a = Hold(Rgb(), &first);
    const MPP_HANDLE b = Hold(Rgb());
    EXPECT_NE(a, b);  // a held entry is never handed to a second user
    EXPECT_EQ(Mpp().created, 2);
    Release(first);
    // The second wrapper is still held, so the entry just released is the only one this request
    // can hit.
    EXPECT_EQ(Hold(Rgb()), a);
    EXPECT_EQ(Mpp().created, 2);
    // Another size is another post-processor.
    EXPECT_NE(Use(Rgb(32)), a);
    EXPECT_EQ(Mpp().created, 3);
}

TEST_F(PPCacheTest, WritesTheParametersBeforeTheLookup) {
    Request r = Rgb();
    r.param.passType = 4;
    r.param.mode = 3;
    r.param.alpha = 17;
    MdPPWrapper* w;
    MPP_HANDLE h;
    // Called directly because Hold would change only its own copy of the parameters, and the
    // checks below read the caller's.
    ASSERT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, &r.param, &h), MOK);
    EXPECT_EQ(r.param.passType, 0);
    EXPECT_EQ(r.param.mode, MPP_MODE_SPLIT);
    EXPECT_EQ(r.param.alpha, 255u);
    ASSERT_EQ(Mpp().params.size(), 1u);
    // The creation saw the rewritten mode, not the 3 that was passed in.
    EXPECT_EQ(Mpp().params[0].mode, MPP_MODE_SPLIT);
    MdPPWrapperDestroy(w);
}

TEST_F(PPCacheTest, TheTwentyFirstHolderGetsAPrivatePostProcessor) {
    std::vector<MPP_HANDLE> held;
    // Equal requests, but each entry is held as soon as it is made, so every round misses and
    // fills another entry.
    for (int i = 0; i < kCacheEntries; ++i) held.push_back(Hold(Rgb()));
    MPP_HANDLE before[kCacheEntries];
    std::memcpy(before, Slot().handles, sizeof before);
    MdPPWrapper* extra;
    const MPP_HANDLE h = Hold(Rgb(), &extra);
    EXPECT_EQ(extra->isPrivate, 1);
    // The index is 0 although no entry belongs to this wrapper, so isPrivate has to be looked at
    // before cacheIndex means anything.
    EXPECT_EQ(extra->cacheIndex, 0);
    EXPECT_EQ(EntryOf(h), -1);
    EXPECT_EQ(Mpp().created, kCacheEntries + 1);
    Release(extra);
    EXPECT_EQ(Mpp().destroyed, 1);  // died with its wrapper
    EXPECT_EQ(std::memcmp(before, Slot().handles, sizeof before), 0);
    // Releasing the private wrapper must not clear the flag of entry 0, which its cacheIndex
    // names.
    for (uint32_t f : Slot().inUse) EXPECT_EQ(f, 1u);
}

TEST_F(PPCacheTest, VictimsRotateAndHeldEntriesAreSkipped) {
    // With nothing held, each new request takes the next entry, 19 wraps to 0.
    for (int i = 0; i < kCacheEntries + 3; ++i) {
        // Widths 8 to 30 all differ, so each of the 23 requests misses. Round 19 takes entry 19,
        // round 20 takes entry 0 again and round 22 takes entry 2.
        const MPP_HANDLE h = Use(Rgb(8 + i));
        EXPECT_EQ(EntryOf(h), i % kCacheEntries) << i;
    }
    EXPECT_EQ(Mpp().destroyed, 3);  // entries 0 to 2 were rebuilt
    EXPECT_EQ(Slot().nextVictim, 3u);
    // A held victim is passed over for the first free entry after it.
    MdPPWrapper* w3;
    const MPP_HANDLE kept = Hold(Rgb(8 + 3), &w3);  // a hit on entry 3
    EXPECT_EQ(EntryOf(kept), 3);
    // The hit left nextVictim at 3. That entry is held, so this miss takes 4, and the next one
    // starts from 5.
    EXPECT_EQ(EntryOf(Use(Rgb(200))), 4);
    EXPECT_EQ(EntryOf(Use(Rgb(201))), 5);
    Release(w3);
}

TEST_F(PPCacheTest, YuvSourcesHitWhateverPaletteTheCallerPassed) {
    uint32_t junk[2] = {1, 2};
    Request r = Rgb();
    r.src.colorId = MD_COLOR_NV21;
    r.dst.colorId = MD_COLOR_I420;
    r.src.palette = junk;
    MdPPWrapper* w;
    MPP_HANDLE h;
    ASSERT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, &r.param, &h), MOK);
    // The source description now carries the library's default palette.
    ASSERT_NE(r.src.palette, junk);
    ASSERT_NE(r.src.palette, nullptr);
    const auto* palette = static_cast<const uint32_t*>(r.src.palette);
    EXPECT_EQ(palette[0], 0x00FFFFFFu);
    EXPECT_EQ(palette[1], 0u);
    MdPPWrapperDestroy(w);
    // This request has a null palette where the first had junk. Both are given the default palette
    // before the comparison, so they match.
    Request again = Rgb();
    again.src.colorId = MD_COLOR_NV21;
    again.dst.colorId = MD_COLOR_I420;
    EXPECT_EQ(Use(again), h);
    EXPECT_EQ(Mpp().created, 1);
}

TEST_F(PPCacheTest, IndexedSourcesKeepTheirPaletteAndCompareIt) {
    // The palettes differ in entry 0 only; the other 255 entries are zero in both.
    uint32_t paletteA[256] = {0x00FF0000u}, paletteB[256] = {0x0000FF00u};
    Request r = Rgb();
    r.dst.colorId = MD_COLOR_RGB24;
    r.src.colorId = MD_COLOR_INDEX8;
    r.src.palette = paletteA;
    const MPP_HANDLE a = Use(r);
    EXPECT_EQ(Mpp().sources.back().palette, paletteA);
    EXPECT_EQ(Use(r), a);
    r.src.palette = paletteB;
    EXPECT_NE(Use(r), a);
    // Without a palette an indexed source gets 256 defined entries.
    r.src.palette = nullptr;
    Use(r);
    ASSERT_NE(Mpp().sources.back().palette, nullptr);
    // Index 255 is the last entry an 8-bit pixel can select, so the substitute table has to reach
    // that far.
    EXPECT_EQ(static_cast<const uint32_t*>(Mpp().sources.back().palette)[255], 0u);
}

TEST_F(PPCacheTest, FailedCreationsLeaveTheEntryEmpty) {
    Request r = Rgb();
    // A non-null start value, so that the null check below proves the failing call cleared it.
    MdPPWrapper* w = reinterpret_cast<MdPPWrapper*>(1);
    MPP_HANDLE h = nullptr;
    Mpp().failNext = MERR_UNSUPPORTED;
    EXPECT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, &r.param, &h),
              MERR_UNSUPPORTED);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(Slot().handles[0], nullptr);
    EXPECT_EQ(Slot().inUse[0], 0u);
    EXPECT_EQ(Slot().snapshots[0].source.colorId, 0u);
    // This failure uses up entry 1, as the first used up entry 0 and the next uses up entry 2.
    Mpp().noHandleNext = true;
    EXPECT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, &r.param, &h), MERR_FAILED);
    // An unsupported pair from the real post-processor.
    r.src.colorId = 0x19000000u;
    EXPECT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, &r.param, &h),
              MERR_UNSUPPORTED);
    // Each failed miss still moved the victim on; the entries stay empty.
    EXPECT_EQ(EntryOf(Use(Rgb())), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot().handles[i], nullptr);
}

TEST_F(PPCacheTest, RefusesNullArguments) {
    Request r = Rgb();
    MdPPWrapper* w = reinterpret_cast<MdPPWrapper*>(1);
    MPP_HANDLE h;
    EXPECT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, nullptr, &r.src, &r.param, &h),
              MERR_INVALID_PARAM);
    EXPECT_EQ(w, reinterpret_cast<MdPPWrapper*>(1));  // untouched
    EXPECT_EQ(MdPPWrapperCreateEx(manager_.get(), &w, &r.dst, &r.src, nullptr, &h),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MdPPWrapperCreateEx(nullptr, &w, &r.dst, &r.src, &r.param, &h), MERR_INVALID_PARAM);
    // Cleared by one of the two calls since the null destination, which had left the marker value
    // in place.
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(MdPPWrapperCreateEx_Plus(manager_.get(), &w, &r.dst, nullptr, &r.param, &h),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MdPPWrapperDestroy(nullptr), MOK);
    MPP_HANDLE* cell;
    EXPECT_EQ(MdPPWrapperGetPPAddress(nullptr, &cell), MERR_INVALID_PARAM);
    EXPECT_EQ(MdPPWrapperCreate(nullptr, &w), MERR_INVALID_PARAM);
    EXPECT_EQ(Mpp().created, 0);
}

TEST_F(PPCacheTest, PlusAppliesTheColourSpaceOptionToCopies) {
    Request r = Rgb();
    r.dst.colorId = MD_COLOR_NV21;
    r.src.colorId = MD_COLOR_I420;
    const Request original = r;
    Use(r);  // option absent
    MdPPWrapper* w;
    MPP_HANDLE h;
    ASSERT_EQ(MdPPWrapperCreateEx_Plus(manager_.get(), &w, &r.dst, &r.src, &r.param, &h), MOK);
    EXPECT_EQ(Mpp().created, 1);  // the same request as before: a hit
    MdPPWrapperDestroy(w);
    const uint32_t on = 1, space = MD_COLOR_SPACE_BT601_FULL;
    ASSERT_EQ(OMCM_SetGlobalData(manager_.get(), OMCM_KEY_COLOR_ID_OPTION_1, &on, 4), MOK);
    ASSERT_EQ(OMCM_SetGlobalData(manager_.get(), OMCM_KEY_COLOR_ID_OPTION_0, &space, 4), MOK);
    ASSERT_EQ(MdPPWrapperCreateEx_Plus(manager_.get(), &w, &r.dst, &r.src, &r.param, &h), MOK);
    // The changed source id makes this a miss. On a hit nothing would be recorded and back() would
    // still show plain I420.
    EXPECT_EQ(Mpp().sources.back().colorId, MD_COLOR_I420_FULL);
    EXPECT_EQ(Mpp().destinations.back().colorId, MD_COLOR_NV21);  // semi-planar unchanged
    EXPECT_EQ(r.src.colorId, original.src.colorId);
    // The palette is still null: the default one went into the copy, unlike with
    // MdPPWrapperCreateEx, which writes it to the caller's description.
    EXPECT_EQ(r.src.palette, original.src.palette);
    MdPPWrapperDestroy(w);
}

TEST_F(PPCacheTest, ReservedEntriesServeTheirCaller) {
    MdPPWrapper* w;
    ASSERT_EQ(MdPPWrapperCreate(manager_.get(), &w), MOK);
    MPP_HANDLE* cell = nullptr;
    ASSERT_EQ(MdPPWrapperGetPPAddress(w, &cell), MOK);
    EXPECT_EQ(cell, &Slot().handles[0]);
    Request r = Rgb();
    // These are the values the cache writes into a request itself, so only the zeroed snapshot can
    // keep the later request from matching entry 0.
    r.param.mode = MPP_MODE_SPLIT;
    r.param.alpha = 255;
    ASSERT_EQ(MPPCreate(&r.dst, &r.src, &r.param, cell), MOK);
    MdPPWrapperDestroy(w);
    // Its zeroed snapshot never matches: an equal request gets entry 1.
    EXPECT_EQ(EntryOf(Use(Rgb())), 1);
    // With all twenty held there is nothing to reserve.
    for (int i = 0; i < kCacheEntries; ++i) Hold(Rgb());
    // A reservation has no private fall-back, unlike MdPPWrapperCreateEx.
    EXPECT_EQ(MdPPWrapperCreate(manager_.get(), &w), MERR_NO_MEMORY);
    EXPECT_EQ(w, nullptr);
}

// The manager's destruction destroys held post-processors too (the caller
// breaks the contract here on purpose and frees the wrapper record itself).
TEST_F(PPCacheTest, DestroyingTheManagerDestroysEverything) {
    Use(Rgb(8));
    Use(Rgb(9));
    MdPPWrapper* held;
    Hold(Rgb(10), &held);
    // Off the list, because TearDown must not hand back a wrapper whose cache has gone. TearDown
    // also calls Destroy again, so a second call has to be harmless.
    std::erase(wrappers_, held);
    EXPECT_EQ(Mpp().created, 3);
    manager_.Destroy();
    EXPECT_EQ(Mpp().destroyed, 3);
    MMemFree(nullptr, held);
}

TEST_F(PPCacheTest, AForeignValueUnderTheCacheKeyIsReplaced) {
    const uint32_t foreign = 7;
    ASSERT_EQ(OMCM_SetGlobalData(manager_.get(), OMCM_KEY_PP_CACHE, &foreign, 4), MOK);
    // The stored four bytes must be recognised as no cache, not used as one.
    EXPECT_EQ(StoredMdPPCache(manager_.get()), nullptr);
    Use(Rgb());
    ASSERT_NE(StoredMdPPCache(manager_.get()), nullptr);
    EXPECT_EQ(Mpp().created, 1);
}

}  // namespace
