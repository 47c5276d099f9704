// The fusion's parallel stages give bytes that do not depend on scheduling:
// repeated runs, the order of the frames other than the reference, threads
// and events that cannot be made, and the instruction set all leave the
// output as it is; a cancellation stops every worker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/engine_internal.h"
#include "engine/core/thread_split.h"
#include "platform/cpu_features.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::engine::LoadShared;
using lupex::engine::TilesDone;
using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::kFourMoves;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

std::vector<uint8_t> Fuse(EngineHolder& e, Burst& b, uint32_t format, int32_t reference = 0) {
    OwnedImage out(format, b[0].d.width, b[0].d.height);
    OTV_PARAM p = Param(reference);
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    return Bytes(out.d);
}

class FusionThreads : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FusionThreads, RepeatedRunsGiveTheSameBytes) {
    EngineHolder e(Memory::kPool);
    Burst b = NoisyBurst(GetParam(), 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    const auto first = Fuse(e, b, GetParam(), -10);
    for (int run = 1; run < 20; ++run)
        ASSERT_EQ(Fuse(e, b, GetParam(), -10), first) << "run " << run;
}

// The reference fixed, the other frames in any order: the same output.
TEST_P(FusionThreads, TheOrderOfTheOtherFramesDoesNotMatter) {
    for (Memory m : lupex::test::Memories()) {
        EngineHolder e(m);
        Burst b = NoisyBurst(GetParam(), 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
        const auto first = Fuse(e, b, GetParam(), 0);
        std::swap(b.frames[1], b.frames[3]);
        b.Relist();
        EXPECT_EQ(Fuse(e, b, GetParam(), 0), first);
        std::swap(b.frames[1], b.frames[2]);
        b.Relist();
        EXPECT_EQ(Fuse(e, b, GetParam(), 0), first);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FusionThreads, ::testing::Values(OSVL_PAF_NV21, OSVL_PAF_I420),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             return i.param == OSVL_PAF_NV21 ? std::string("NV21")
                                                             : std::string("I420");
                         });

// Every stage's shares run on the calling thread when their event or thread
// cannot be made; the output stays the same.
TEST(FusionThreadsFailing, CreationFailuresGiveTheSameBytes) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    const auto first = Fuse(e, b, OSVL_PAF_NV21, -10);
    for (int failures : {1, 2, 3, 5, 8, 13, 40}) {
        lupex::engine::FailNextCreationsForTesting(failures);
        EXPECT_EQ(Fuse(e, b, OSVL_PAF_NV21, -10), first) << failures << " failures";
        lupex::engine::FailNextCreationsForTesting(0);
    }
}

// The scalar, SSE4.2 and AVX2 levels give one output. The library chooses its
// kernels once per process, so each level runs in a child process of this
// program (this test alone, the library capped at the level before any kernel
// runs) that writes its outputs to a file.
constexpr char kIsaTest[] = "FusionThreadsIsa.EveryInstructionSetGivesTheSameBytes";
constexpr char kLevelVariable[] = "LUPEX_FUSION_LEVEL";
constexpr char kOutputVariable[] = "LUPEX_FUSION_OUTPUT";

std::vector<std::vector<uint8_t>> FuseAtActiveLevel() {
    EngineHolder e(Memory::kPool);
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    Burst p = NoisyBurst(OSVL_PAF_I422, 640, 480, 3, 5.0, "coffee.png", kFourMoves);
    return {Fuse(e, b, OSVL_PAF_NV21), Fuse(e, p, OSVL_PAF_I422)};
}

// The outputs of a child capped at `level`, empty when it failed.
std::vector<std::vector<uint8_t>> FuseInChild(const char* level) {
    const std::string path =
        ::testing::TempDir() + "lupex_fusion_" + std::to_string(::getpid()) + "_" + level + ".bin";
    std::vector<std::string> env;
    for (char** v = environ; *v; ++v) env.emplace_back(*v);
    env.push_back(std::string(kLevelVariable) + "=" + level);
    env.push_back(std::string(kOutputVariable) + "=" + path);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", filter = std::string("--gtest_filter=") + kIsaTest;
    char* argv[] = {exe.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<std::vector<uint8_t>> outputs;
    std::ifstream in(path, std::ios::binary);
    uint64_t size = 0;
    while (in.read(reinterpret_cast<char*>(&size), sizeof size)) {
        std::vector<uint8_t> bytes(size);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
        outputs.push_back(std::move(bytes));
    }
    std::remove(path.c_str());
    return outputs;
}

TEST(FusionThreadsIsa, EveryInstructionSetGivesTheSameBytes) {
    using lupex::platform::SimdLevel;
    const char* level = std::getenv(kLevelVariable);
    const char* output = std::getenv(kOutputVariable);
    if (level && output) {
        SimdLevel cap;
        ASSERT_TRUE(lupex::platform::ParseSimdLevel(level, &cap)) << level;
        lupex::platform::CapSimdLevel(cap);
        std::ofstream out(output, std::ios::binary);
        for (const auto& bytes : FuseAtActiveLevel()) {
            const uint64_t size = bytes.size();
            out.write(reinterpret_cast<const char*>(&size), sizeof size);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        }
        ASSERT_TRUE(out.good());
        return;
    }
    const auto scalar = FuseInChild("scalar");
    ASSERT_EQ(scalar.size(), 2u) << "the scalar child failed";
    const std::pair<SimdLevel, const char*> levels[] = {{SimdLevel::kSse42, "sse42"},
                                                        {SimdLevel::kAvx2, "avx2"}};
    for (const auto& [isa, name] : levels) {
        if (!lupex::platform::SimdRuns(isa)) continue;
        const auto outputs = FuseInChild(name);
        ASSERT_EQ(outputs.size(), 2u) << "the " << name << " child failed";
        EXPECT_EQ(outputs[0], scalar[0]) << name;
        EXPECT_EQ(outputs[1], scalar[1]) << name;
    }
}

// The reports of a call, the percent of the one answered with a stop (-1
// before it) and the reports after that one.
std::atomic<int> gReports{0}, gStoppedAt{-1}, gReportsAfterStop{0};

// Stops at the first report past the alignment, whatever its value. In the
// denoiser worker 1 (the calling thread) reports at most once a tile it
// finishes, from 40 on; on a loaded machine the other workers can take every
// tile before it finishes one, and then the first such report is the closing
// 100.
int32_t StopInTheDenoiser(int32_t percent, int32_t, void*) {
    gReports.fetch_add(1);
    if (gStoppedAt.load() >= 0) {
        gReportsAfterStop.fetch_add(1);
        return 1;
    }
    if (percent < 40) return 0;
    gStoppedAt.store(percent);
    return 1;
}

TEST(FusionThreadsCancel, StopsEveryWorker) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    OwnedImage out(OSVL_PAF_NV21, 640, 480);
    OTV_PARAM p = Param();
    gReports = 0;
    gStoppedAt = -1;
    gReportsAfterStop = 0;
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, StopInTheDenoiser, nullptr),
              MERR_CANCELLED);
    EXPECT_GT(gReports.load(), 2);
    // A stop in the denoiser is followed by the closing report alone.
    const int stoppedAt = gStoppedAt.load();
    EXPECT_GE(stoppedAt, 40);
    EXPECT_LE(stoppedAt, 100);
    EXPECT_EQ(gReportsAfterStop.load(), stoppedAt < 100 ? 1 : 0) << "stopped at " << stoppedAt;
    // Every worker has stopped when the call returns: neither the tile counts
    // nor the output change afterwards.
    int32_t tiles[4];
    for (int32_t w = 1; w <= 4; ++w) tiles[w - 1] = LoadShared(TilesDone(e.get(), w));
    const auto bytes = Bytes(out.d);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int32_t w = 1; w <= 4; ++w)
        EXPECT_EQ(LoadShared(TilesDone(e.get(), w)), tiles[w - 1]) << "worker " << w;
    EXPECT_EQ(Bytes(out.d), bytes);
    // The handle serves the next call.
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
}

}  // namespace
