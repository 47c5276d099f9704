// The engine handle: version, defaults, opening and release over the system
// heap and over pools (the pool's header comes back to its first state), and
// the tables the handle carries, against a numpy recomputation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/otv.h"
#include "platform/pool_layout.h"
#include "tests/common/test_util.h"

namespace {

using lupex::platform::MMemPoolHeader;

TEST(EngineHandle, VersionAndDefaults) {
    EXPECT_EQ(OTV_GetVersion(nullptr), nullptr);
    OTV_VERSION v{};
    ASSERT_EQ(OTV_GetVersion(&v), &v);
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.revision, 0);
    EXPECT_EQ(v.build, 17);
    EXPECT_STREQ(v.version, "Orvane_Telvista_1.0.0.17");
    EXPECT_STREQ(v.date, "02/12/2014");
    ASSERT_NE(v.notice, nullptr);

    EXPECT_EQ(OTV_GetDefaultParam(nullptr), MERR_INVALID_PARAM);
    OTV_PARAM p;
    // The fill makes a field that the call fails to set differ from its expected default.
    std::memset(&p, 0x5A, sizeof p);
    ASSERT_EQ(OTV_GetDefaultParam(&p), MOK);
    EXPECT_EQ(p.reference, -10);
    EXPECT_EQ(p.level, 2);
    // OTV_Enhancement refuses mode 0, so a caller has to choose a mode after fetching the
    // defaults.
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.crop.left | p.crop.top | p.crop.right | p.crop.bottom, 0);
}

TEST(EngineHandle, OpensOnTheHeapAndRefusesWhatIsNotOpen) {
    EXPECT_EQ(OTV_Init(nullptr, nullptr), MERR_INVALID_PARAM);
    OTV_ENGINE* e = nullptr;
    ASSERT_EQ(OTV_Init(nullptr, &e), MOK);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, 988);
    EXPECT_EQ(e->strengthY, 0);
    EXPECT_EQ(e->strengthC, 0);
    // The ten blockShift pointers step through memory 128 bytes at a time, the last one 1152 bytes
    // after the first. The shifts must read zero before any frame has been aligned.
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(e->blockShift[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(e->blockShift[i]) -
                      reinterpret_cast<uint8_t*>(e->blockShift[0]),
                  128 * i);
        EXPECT_EQ(e->fusionShift[i]->dx | e->fusionShift[i]->dy | e->frameShift[i]->dx, 0);
    }
    // Release clears the caller's pointer, which is what makes a second release harmless: it finds
    // null and answers MOK.
    EXPECT_EQ(OTV_Uninit(&e), MOK);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(OTV_Uninit(&e), MOK);
    EXPECT_EQ(OTV_Uninit(nullptr), MOK);

    // A block whose first word is not 988 is left alone.
    std::vector<uint8_t> fake(sizeof(OTV_ENGINE), 0);
    // The block is as large as a handle, so reading its first word stays in bounds. A refused
    // release must also leave the pointer as it was.
    OTV_ENGINE* f = reinterpret_cast<OTV_ENGINE*>(fake.data());
    EXPECT_EQ(OTV_Uninit(&f), MERR_INVALID_PARAM);
    EXPECT_EQ(f, reinterpret_cast<OTV_ENGINE*>(fake.data()));
}

// Every pool too small for the handle answers 4 and keeps its header; after
// a successful open, release brings the header back.
TEST(EngineHandle, PoolsComeBackToTheirFirstState) {
    std::vector<uint8_t> block(256 << 10);
    int opened = 0;
    // Sizes run from 1024 to 259072 bytes in steps of 4096, 64 pools in all, each created afresh
    // over the same block.
    for (int32_t size = 1024; size <= int32_t(block.size()); size += 4096) {
        MMemHandle pool = MMemMgrCreate(block.data(), size);
        ASSERT_NE(pool, nullptr);
        MMemPoolHeader before;
        std::memcpy(&before, pool, sizeof before);
        // A non-null marker that no open could return, so the failure branch can tell that the
        // output pointer was not touched.
        OTV_ENGINE* e = reinterpret_cast<OTV_ENGINE*>(&block);
        const MStatus st = OTV_Init(pool, &e);
        if (st == MOK) {
            ++opened;
            EXPECT_EQ(OTV_Uninit(&e), MOK);
        } else {
            EXPECT_EQ(st, MERR_NO_MEMORY);
            EXPECT_EQ(e, reinterpret_cast<OTV_ENGINE*>(&block)) << "out changed on failure";
        }
        // Checked on both paths: a failed open must give back whatever it had taken, just as a
        // release does.
        EXPECT_EQ(std::memcmp(&before, pool, sizeof before), 0) << "pool of " << size;
    }
    // Without this, a run in which every open failed would pass.
    EXPECT_GT(opened, 0);
}

// The reciprocal table against numpy: 4194304 // i, entry 0 repeating entry 1.
TEST(EngineHandle, ReciprocalsMatchNumpy) {
    OTV_ENGINE* e = nullptr;
    ASSERT_EQ(OTV_Init(nullptr, &e), MOK);
    EXPECT_EQ(e->reciprocalTable[0], 4194304);
    EXPECT_EQ(e->reciprocalTable[1], 4194304);
    EXPECT_EQ(e->reciprocalTable[2], 2097152);
    // The last entry, rounded down: 4194304 / 2569 is about 1632.66.
    EXPECT_EQ(e->reciprocalTable[2569], 1632);
    lupex::test::TempDir dir;
    const std::string out = dir / "recip.bin";
    // np.maximum(i, 1) avoids dividing by zero and makes entry 0 repeat entry 1. The table is
    // written as little-endian 32-bit integers, so the bytes can be compared directly with the
    // array in memory.
    const auto r =
        lupex::test::Run(std::string(lupex::test::Python()) +
                         " -c \"import numpy as np; i = np.arange(2570, dtype=np.int64); "
                         "t = 4194304 // np.maximum(i, 1); t.astype('<i4').tofile('" +
                         out + "')\"");
    ASSERT_EQ(r.status, 0) << "numpy oracle missing";
    const auto bytes = lupex::test::ReadFile(out);
    ASSERT_EQ(bytes.size(), 2570u * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), e->reciprocalTable, bytes.size()), 0);
    OTV_Uninit(&e);
}

}  // namespace
