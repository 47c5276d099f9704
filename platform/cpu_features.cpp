/*
 * Probes the processor once for AVX2 and its companion features and combines the result with a
 * process-wide cap. ActiveSimdLevel() returns the lower of the two on each call, so a changed cap
 * shows at the next call. ParseSimdLevel() is independent of both and leaves its output untouched
 * for an unknown name.
 */
#include "platform/cpu_features.h"

#include <atomic>
#include <cstring>

namespace lupex::platform {
namespace {

bool OsSavesYmm() {
    uint32_t eax, ebx, ecx, edx;
    __asm__("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(1), "c"(0));
    // Without OSXSAVE, xgetbv raises an invalid-opcode fault, so this test has to come first.
    if (!(ecx & (1u << 27))) return false;  // OSXSAVE
    uint32_t lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 0x6) == 0x6;  // XMM and YMM state
}

SimdLevel ProbeCpu() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && OsSavesYmm())
        return SimdLevel::kAvx2;
    return SimdLevel::kSse42;
}

std::atomic<int32_t> g_cap{static_cast<int32_t>(SimdLevel::kAvx2)};

}  // namespace

SimdLevel ActiveSimdLevel() {
    static const SimdLevel cpu = ProbeCpu();
    const auto cap = static_cast<SimdLevel>(g_cap.load(std::memory_order_relaxed));
    // A cap above the CPU's level has no effect.
    return cap < cpu ? cap : cpu;
}

void CapSimdLevel(SimdLevel level) {
    g_cap.store(static_cast<int32_t>(level), std::memory_order_relaxed);
}

bool ParseSimdLevel(const char* text, SimdLevel* level) {
    if (!text || !level) return false;
    static const struct {
        const char* name;
        SimdLevel level;
    } kNames[] = {
        {"scalar", SimdLevel::kScalar}, {"sse42", SimdLevel::kSse42}, {"avx2", SimdLevel::kAvx2}};
    for (const auto& n : kNames)
        if (std::strcmp(text, n.name) == 0) {
            *level = n.level;
            return true;
        }
    return false;
}

}  // namespace lupex::platform
