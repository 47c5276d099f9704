// The memory pool against the system heap on the engine's pattern: a stage
// takes a set of buffers of mixed sizes, then gives them back (in reverse, or
// in a shuffled order that makes the pool coalesce), and a memory stream
// against glibc's open_memstream for many small writes. Prints our/peer ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "common/ratio.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kPoolBytes = 83886080;  // the front end's block

struct Workload {
    std::vector<int32_t> sizes;
    std::vector<int> freeOrder;
};

// Mode 0: mixed sizes freed in reverse; 1: mixed, shuffled; 2: small only
// (below the heap's mmap threshold), shuffled.
Workload MakeWorkload(int64_t mode) {
    Workload w;
    std::mt19937 rng(7);
    const bool shuffled = mode != 0;
    // 48 buffers per stage: a few plane-sized, most row- and table-sized.
    for (int i = 0; i < 48; ++i) {
        int kind = mode == 2 ? 7 : int(rng() % 8);
        w.sizes.push_back(kind == 0  ? 1000000 + int32_t(rng() % 600000)
                          : kind < 3 ? 16384 + int32_t(rng() % 65536)
                                     : 64 + int32_t(rng() % 4096));
    }
    for (int i = 47; i >= 0; --i) w.freeOrder.push_back(i);
    if (shuffled) std::shuffle(w.freeOrder.begin(), w.freeOrder.end(), rng);
    return w;
}

template <typename Alloc, typename Free>
void RunStage(benchmark::State& state, const Workload& w, Alloc alloc, Free release) {
    std::vector<void*> blocks(w.sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < w.sizes.size(); ++i) {
            blocks[i] = alloc(w.sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;  // touch, as a stage would
        }
        benchmark::DoNotOptimize(blocks.data());
        for (int i : w.freeOrder) release(blocks[size_t(i)]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.sizes.size()));
}

void BM_Pool(benchmark::State& state) {
    Workload w = MakeWorkload(state.range(0));
    void* block = malloc(kPoolBytes);
    MMemHandle h = MMemMgrCreate(block, kPoolBytes);
    RunStage(
        state, w, [h](int32_t n) { return MMemAlloc(h, n); }, [h](void* p) { MMemFree(h, p); });
    free(block);
}

void BM_Malloc(benchmark::State& state) {
    Workload w = MakeWorkload(state.range(0));
    RunStage(
        state, w, [](int32_t n) { return malloc(size_t(n)); }, [](void* p) { free(p); });
}

BENCHMARK(BM_Pool)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Malloc)->Arg(0)->Arg(1)->Arg(2);

// 64 KiB written in 64-byte pieces, then read back in 256-byte pieces.
void BM_MemStream(benchmark::State& state) {
    char piece[256] = {};
    for (auto _ : state) {
        MStream* s = MStreamOpenFromMemoryBlock(nullptr, 4096);
        for (int i = 0; i < 4096; ++i) MStreamWrite(s, piece, 64);
        MStreamSeek(s, MSTREAM_SEEK_START, 0);
        while (MStreamRead(s, piece, 256) == 256) {
        }
        MStreamClose(s);
    }
}

void BM_OpenMemstream(benchmark::State& state) {
    char piece[256] = {};
    for (auto _ : state) {
        char* buf = nullptr;
        size_t len = 0;
        FILE* f = open_memstream(&buf, &len);
        for (int i = 0; i < 4096; ++i) fwrite(piece, 1, 64, f);
        fflush(f);
        FILE* r = fmemopen(buf, len, "rb");
        while (fread(piece, 1, 256, r) == 256) {
        }
        fclose(r);
        fclose(f);
        free(buf);
    }
}

BENCHMARK(BM_MemStream);
BENCHMARK(BM_OpenMemstream);

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv,
                                       {{"", "BM_Pool/0", "BM_Malloc/0"},
                                        {"", "BM_Pool/1", "BM_Malloc/1"},
                                        {"", "BM_Pool/2", "BM_Malloc/2"},
                                        {"", "BM_MemStream", "BM_OpenMemstream"}});
}
