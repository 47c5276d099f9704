// Component manager: registry order, creation, information, enumeration with
// and without a plug-in manager, and destruction with the cache callback.
#include "common/test_util.h"
#include "platform/cmgr_record.h"

#include <string>
#include <vector>

namespace lupex::platform {
namespace {

// Lets a ManagerPtr destroy its manager at the end of a test, also when an ASSERT leaves the test
// early.
struct ManagerDeleter {
    void operator()(OMCM_CMgr* m) const { OMCM_Destroy(m); }
};
using ManagerPtr = std::unique_ptr<OMCM_CMgr, ManagerDeleter>;

ManagerPtr NewManager() {
    OMCM_CMgr* m = nullptr;
    EXPECT_EQ(OMCM_Create(nullptr, &m), MOK);
    return ManagerPtr(m);
}

// Shared by several tests, so each one that checks it sets it to 0 first.
int g_created = 0;
MStatus CreateCounting(OMCM_CMgr*, void** out) {
    ++g_created;
    *out = &g_created;
    return 7;  // handed back unchanged
}

// Reads the manager's own record rather than enumerating, which also exposes the order field and
// never involves a plug-in manager.
std::vector<OMCM_ComponentEntry> Registry(OMCM_CMgr* m) {
    std::vector<OMCM_ComponentEntry> out;
    for (int32_t i = 0; i < CountOf(m->registry); ++i)
        out.push_back(*EntryAt<OMCM_ComponentEntry>(m->registry, i));
    return out;
}

std::vector<OMCM_ComponentInfo> Enumerate(OMCM_CMgr* m) {
    std::vector<OMCM_ComponentInfo> out;
    OMCM_EnumContext* ctx = nullptr;
    EXPECT_EQ(OMCM_EnumComponentStart(m, &ctx), MOK);
    OMCM_ComponentInfo info;
    MStatus st;
    while ((st = OMCM_EnumComponentNext(m, ctx, &info)) == MOK) out.push_back(info);
    // MERR_BAD_STATE is the normal end of the list; another status would mean that the enumeration
    // broke off.
    EXPECT_EQ(st, MERR_BAD_STATE);
    EXPECT_EQ(OMCM_EnumComponentEnd(m, ctx), MOK);
    return out;
}

TEST(ComponentManager, NewManagerHoldsThePlugInEntry) {
    ManagerPtr m = NewManager();
    auto all = Enumerate(m.get());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, OMCM_ID_PLUGIN_MGR);
    EXPECT_EQ(all[0].role, 0x120u);
    EXPECT_EQ(all[0].codecType, 0x110u);
    EXPECT_EQ(all[0].priority, 3u);
    // Starts out non-null so that the check below can tell that the failing call cleared it.
    void* out = &out;
    EXPECT_EQ(MPlugInMgr_Create(m.get(), &out), MERR_UNSUPPORTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(MPlugInMgr_Create(nullptr, &out), MERR_INVALID_PARAM);
    EXPECT_EQ(MPlugInMgr_Create(m.get(), nullptr), MERR_INVALID_PARAM);
}

TEST(ComponentManager, RegistryStandsInUnsignedIdOrder) {
    ManagerPtr m = NewManager();
    // The ids are registered out of order. The entries come out sorted by id while order keeps the
    // sequence of registration: the built-in entry has 0, 0x81002003 has 1, 0x81001003 has 2 and
    // 0x81001202 has 3.
    for (uint32_t id : {0x81002003u, 0x81001003u, 0x81001202u})
        EXPECT_EQ(OMCM_RegisterEx(m.get(), id, OMCM_ROLE_DECODER, 2, 3, CreateCounting), MOK);
    auto reg = Registry(m.get());
    ASSERT_EQ(reg.size(), 4u);
    const uint32_t ids[] = {0x81000010, 0x81001003, 0x81001202, 0x81002003};
    const uint32_t orders[] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reg[i].id, ids[i]);
        EXPECT_EQ(reg[i].order, orders[i]);
    }
    // A second registration of the same id is refused and leaves the registry as it was.
    EXPECT_EQ(OMCM_RegisterEx(m.get(), 0x81001003u, 0, 0, 0, CreateCounting), MERR_BAD_STATE);
    EXPECT_EQ(Registry(m.get()).size(), 4u);
    ManagerPtr n = NewManager();
    // As a signed number 0x80000000 is negative and would sort before 0x7FFFFFFF, so this pair
    // tells the two orders apart.
    OMCM_RegisterEx(n.get(), 0x80000000u, 0, 0, 0, nullptr);
    OMCM_RegisterEx(n.get(), 0x7FFFFFFFu, 0, 0, 0, nullptr);
    reg = Registry(n.get());
    EXPECT_EQ(reg[0].id, 0x7FFFFFFFu);
    EXPECT_EQ(reg[1].id, 0x80000000u);
    int32_t found = 0;
    // For an absent id the result is the place where it would be inserted: 0x80000001 falls after
    // index 1 and before the built-in entry at index 2, and found is 0.
    EXPECT_EQ(OMCM_CMgrLocateComponentIDPos(n.get(), 0x80000001u, &found), 2);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(OMCM_CMgrLocateComponent(n.get(), 0x80000000u), 1);
    EXPECT_EQ(OMCM_CMgrUnregister(n.get(), 0x80000000u), MOK);
    EXPECT_EQ(OMCM_CMgrUnregister(n.get(), 0x80000000u), MERR_BAD_STATE);
    EXPECT_EQ(OMCM_RegisterEx(nullptr, 1, 0, 0, 0, nullptr), MERR_INVALID_PARAM);
}

TEST(ComponentManager, CreatesAndDescribesRegisteredComponents) {
    ManagerPtr m = NewManager();
    OMCM_RegisterEx(m.get(), 0x81002202u, OMCM_ROLE_ENCODER, OMCM_CODEC_JPEG, 3, CreateCounting);
    g_created = 0;
    void* out = nullptr;
    EXPECT_EQ(OMCM_CreateComponent(m.get(), 0x81002202u, &out), 7);
    EXPECT_EQ(out, &g_created);
    EXPECT_EQ(g_created, 1);
    OMCM_ComponentInfo info{};
    EXPECT_EQ(OMCM_GetComponentInfo(m.get(), 0x81002202u, &info), MOK);
    EXPECT_EQ(info.role, OMCM_ROLE_ENCODER);
    EXPECT_EQ(info.codecType, OMCM_CODEC_JPEG);
    // An id that neither the registry nor the plug-in manager can supply gives MERR_FAILED,
    // whereas null arguments give MERR_INVALID_PARAM.
    EXPECT_EQ(OMCM_CreateComponent(m.get(), 0x12345u, &out), MERR_FAILED);
    EXPECT_EQ(OMCM_GetComponentInfo(m.get(), 0x12345u, &info), MERR_FAILED);
    EXPECT_EQ(OMCM_CreateComponent(nullptr, 1, &out), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_CreateComponent(m.get(), 1, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_GetComponentInfo(m.get(), 1, nullptr), MERR_INVALID_PARAM);
}

TEST(ComponentManager, UnknownIdsTryThePlugInManagerEveryTime) {
    ManagerPtr m = NewManager();
    // Stand in for MPlugInMgr_Create to count the attempts.
    OMCM_CMgrUnregister(m.get(), OMCM_ID_PLUGIN_MGR);
    g_created = 0;
    // The built-in entry had to be removed first, since registering an id twice fails.
    OMCM_RegisterEx(m.get(), OMCM_ID_PLUGIN_MGR, OMCM_ROLE_PLUGIN_MGR, OMCM_CODEC_PLUGIN_MGR, 3,
                    [](OMCM_CMgr*, void** out) -> MStatus {
                        ++g_created;
                        *out = nullptr;
                        return MERR_UNSUPPORTED;
                    });
    void* out = nullptr;
    EXPECT_EQ(OMCM_CreateComponent(m.get(), 0x999u, &out), MERR_FAILED);
    EXPECT_EQ(OMCM_CreateComponent(m.get(), 0x999u, &out), MERR_FAILED);
    // Two requests make two attempts, so a failed attempt is not remembered.
    EXPECT_EQ(g_created, 2);
    // Without the plug-in entry nothing is attempted.
    OMCM_CMgrUnregister(m.get(), OMCM_ID_PLUGIN_MGR);
    EXPECT_EQ(OMCM_CreateComponent(m.get(), 0x999u, &out), MERR_FAILED);
    EXPECT_EQ(g_created, 2);
}

TEST(ComponentManager, EnumerationByRoleAndCodecType) {
    ManagerPtr m = NewManager();
    struct Reg {
        uint32_t id, role, type;
    } regs[] = {{OMCM_ID_JPEG_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_JPEG},
                {OMCM_ID_JPEG_ENCODER, OMCM_ROLE_ENCODER, OMCM_CODEC_JPEG},
                {OMCM_ID_JPEG_EDITOR, OMCM_ROLE_EDITOR, OMCM_CODEC_JPEG},
                {OMCM_ID_GIF_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_GIF},
                {OMCM_ID_GIF_ENCODER, OMCM_ROLE_ENCODER, OMCM_CODEC_GIF},
                {OMCM_ID_MBITMAP_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_MBITMAP}};
    for (auto r : regs)
        ASSERT_EQ(OMCM_RegisterEx(m.get(), r.id, r.role, r.type, 3, CreateCounting), MOK);
    auto all = Enumerate(m.get());
    // The six entries above plus the built-in plug-in entry.
    ASSERT_EQ(all.size(), 7u);
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].id, all[i].id);
    std::vector<uint32_t> decoders;
    for (auto& c : all)
        if (c.role == OMCM_ROLE_DECODER) decoders.push_back(c.id);
    // The ids come in registry order, not in the order of registration, which had the JPEG decoder
    // first.
    EXPECT_EQ(decoders, (std::vector<uint32_t>{OMCM_ID_GIF_DECODER, OMCM_ID_MBITMAP_DECODER,
                                               OMCM_ID_JPEG_DECODER}));
    OMCM_EnumContext* ctx = nullptr;
    EXPECT_EQ(OMCM_EnumComponentStart(nullptr, &ctx), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_EnumComponentStart(m.get(), nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OMCM_EnumComponentEnd(m.get(), nullptr), MERR_INVALID_PARAM);
    OMCM_ComponentInfo info;
    EXPECT_EQ(OMCM_EnumComponentNext(m.get(), nullptr, &info), MERR_INVALID_PARAM);
}

// A plug-in manager that supplies components 0x900 to 0x902 (0x901 also local)
// and registers an id on Load.
struct FakePlugIn {
    // Must stay the first member: the manager receives just a plain pointer to this object and
    // finds the functions through the table pointer at its start.
    const OMCM_PlugInMgrOps* ops;
    OMCM_CMgr* manager;
    std::string path;
    bool sawPath = false;
    int released = 0, ended = 0;
    // The next id to enumerate. Starting an enumeration does not reset it, so one object supplies
    // its components only once.
    uint32_t next = 0x900;
};
// The create function has no argument for user data, so the fixture passes its object through this
// pointer.
FakePlugIn* g_plugIn = nullptr;

const OMCM_PlugInMgrOps kFakeOps = {
    [](void* c, const char* path) -> MStatus {
        auto* p = static_cast<FakePlugIn*>(c);
        // Noted separately from the path itself, so that a test can see whether a null path was
        // handed over.
        p->sawPath = path != nullptr;
        if (path) p->path = path;
        return MOK;
    },
    [](void* c) -> MStatus {
        ++static_cast<FakePlugIn*>(c)->released;
        return MOK;
    },
    nullptr,
    nullptr,
    [](void* c, void** handle) -> MStatus {
        *handle = c;
        return MOK;
    },
    [](void* c, void*, OMCM_ComponentInfo* out) -> MStatus {
        auto* p = static_cast<FakePlugIn*>(c);
        // Ends the plug-in's list with the same status that ends an enumeration of the manager.
        if (p->next > 0x902) return MERR_BAD_STATE;
        *out = OMCM_ComponentInfo{p->next++, 0x1000000, 99, 3};
        return MOK;
    },
    [](void* c, void*) -> MStatus {
        ++static_cast<FakePlugIn*>(c)->ended;
        return MOK;
    },
    [](void*, uint32_t id, OMCM_ComponentInfo* out) -> MStatus {
        *out = OMCM_ComponentInfo{id, 1, 2, 3};
        return id == 0x555 ? MOK : MERR_FAILED;
    },
    [](void* c, uint32_t id) -> MStatus {
        auto* p = static_cast<FakePlugIn*>(c);
        // Loading registers the component with the manager that created the plug-in, which can
        // then create it from its own registry. Only 0x777 can be loaded.
        return id == 0x777 ? OMCM_RegisterEx(p->manager, id, 0, 0, 3, CreateCounting) : MERR_FAILED;
    },
};

MStatus CreateFakePlugIn(OMCM_CMgr* m, void** out) {
    g_plugIn->manager = m;
    *out = g_plugIn;
    return MOK;
}

class PlugInTest : public ::testing::Test {
  protected:
    // Puts the fake in place of the built-in entry. The object and the global pointer are set up
    // before a manager exists that could ask for them.
    void SetUp() override {
        plugIn_.ops = &kFakeOps;
        g_plugIn = &plugIn_;
        m_ = NewManager();
        OMCM_CMgrUnregister(m_.get(), OMCM_ID_PLUGIN_MGR);
        OMCM_RegisterEx(m_.get(), OMCM_ID_PLUGIN_MGR, OMCM_ROLE_PLUGIN_MGR, OMCM_CODEC_PLUGIN_MGR,
                        3, CreateFakePlugIn);
    }
    // Declared before m_ and so destroyed after it: the manager still calls the release function
    // of this object while it is being destroyed.
    FakePlugIn plugIn_{};
    ManagerPtr m_;
};

TEST_F(PlugInTest, LocalEntriesFirstThenThePlugInsOwn) {
    OMCM_SetDynComponentRegPath(m_.get(), "/plugins");
    OMCM_RegisterEx(m_.get(), 0x901, 0, 0, 3, CreateCounting);
    auto all = Enumerate(m_.get());
    std::vector<uint32_t> ids;
    for (auto& c : all) ids.push_back(c.id);
    // Local entries come first in id order, then those of the plug-in. Its 0x901 is left out
    // because the registry already holds that id, so only 0x900 and 0x902 follow.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x901, OMCM_ID_PLUGIN_MGR, 0x900, 0x902}));
    EXPECT_EQ(plugIn_.path, "/plugins");
    EXPECT_EQ(plugIn_.ended, 1);
    OMCM_ComponentInfo info{};
    EXPECT_EQ(OMCM_GetComponentInfo(m_.get(), 0x555, &info), MOK);
    EXPECT_EQ(info.codecType, 2u);
    void* out = nullptr;
    g_created = 0;
    EXPECT_EQ(OMCM_CreateComponent(m_.get(), 0x777, &out), 7);  // loaded, then created
    EXPECT_EQ(g_created, 1);
    // The plug-in cannot load this id, so the request fails.
    EXPECT_EQ(OMCM_CreateComponent(m_.get(), 0x778, &out), MERR_FAILED);
    // Destroying the manager must release the plug-in exactly once, however often it was used
    // before.
    m_.reset();
    EXPECT_EQ(plugIn_.released, 1);
}

TEST_F(PlugInTest, APathLongerThan256BytesIsNotPassed) {
    std::string path(300, 'p');
    EXPECT_EQ(OMCM_SetDynComponentRegPath(m_.get(), path.c_str()), MOK);
    // The path is stored in full with its terminating zero, 300 + 1 bytes; only handing it to the
    // plug-in is withheld.
    EXPECT_EQ(GlobalDataLength(m_.get(), OMCM_KEY_DYN_COMPONENT_PATH), 301);
    OMCM_ComponentInfo info;
    // The id is not registered locally, so this call brings in the plug-in. Without it the check
    // below would hold for lack of any call.
    OMCM_GetComponentInfo(m_.get(), 0x555, &info);
    EXPECT_FALSE(plugIn_.sawPath);
}

int g_destroyed = 0;
void* g_destroyedWith = nullptr;
// Counts the calls and keeps the pointer, so the test can check both that it ran and what it was
// given.
void DestroyCache(void* stored) {
    ++g_destroyed;
    g_destroyedWith = stored;
}

TEST(ComponentManager, DestroyCallsTheCacheDestroyFunction) {
    g_destroyed = 0;
    {
        ManagerPtr m = NewManager();
        uint8_t cache[64] = {1};
        ASSERT_EQ(OMCM_SetGlobalData(m.get(), OMCM_KEY_PP_CACHE, cache, sizeof cache), MOK);
        ASSERT_EQ(OMCM_SetGlobalPointer(m.get(), OMCM_KEY_PP_CACHE_DESTROY,
                                        reinterpret_cast<void*>(&DestroyCache)),
                  MOK);
        void* stored = nullptr;
        // Fetches the manager's own pointer to the data, which is the one the destroy function has
        // to receive.
        OMCM_GetGlobalDataPtr(m.get(), OMCM_KEY_PP_CACHE, &stored, sizeof cache);
        ASSERT_NE(stored, nullptr);
        // release gives up ownership first; otherwise the deleter would destroy the manager a
        // second time at the end of the block.
        EXPECT_EQ(OMCM_Destroy(m.release()), MOK);
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(g_destroyedWith, stored);
    }
    // The cache without its destroy function: nothing is called.
    ManagerPtr m = NewManager();
    uint8_t cache[16] = {};
    OMCM_SetGlobalData(m.get(), OMCM_KEY_PP_CACHE, cache, sizeof cache);
    m.reset();
    // Still 1 from the first half of the test, so the second manager made no call.
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(OMCM_Destroy(nullptr), MERR_INVALID_PARAM);
    OMCM_CMgrDestroy(nullptr);
}

TEST(ComponentManager, OverAPoolRegistrationsFailWithNoMemory) {
    // The size is part of the test: the pool must be large enough for OMCM_Create to succeed but
    // too small for a registration or a stored value.
    std::vector<uint8_t> block(16 + 32 * 64);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    OMCM_CMgr* m = nullptr;
    ASSERT_EQ(OMCM_Create(pool, &m), MOK);
    EXPECT_EQ(OMCM_RegisterEx(m, 0x81001202u, 0, 0, 3, CreateCounting), MERR_NO_MEMORY);
    EXPECT_EQ(OMCM_SetGlobalData(m, 1, "x", 1), MERR_NO_MEMORY);
    EXPECT_EQ(OMCM_Destroy(m), MOK);
    // Everything went back to the pool.
    EXPECT_EQ(static_cast<uint32_t*>(pool)[0], 0u);
    EXPECT_EQ(OMCM_Create(nullptr, nullptr), MERR_INVALID_PARAM);
}

TEST(ComponentManager, VersionText) {
    // Build starts at -1 because the expected value is 0, which would otherwise pass without being
    // written.
    int32_t major = 0, minor = 0, build = -1;
    char text[32];
    EXPECT_EQ(OMCM_GetVersionInfo(&major, &minor, &build, text, sizeof text), MOK);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(build, 0);
    EXPECT_STREQ(text, "1.2.0.01302007");
    // Every output is optional, and a negative text size is accepted without an error.
    EXPECT_EQ(OMCM_GetVersionInfo(nullptr, nullptr, nullptr, text, -5), MOK);
    EXPECT_EQ(OMCM_GetVersionInfo(nullptr, nullptr, nullptr, nullptr, 0), MOK);
}

}  // namespace
}  // namespace lupex::platform
