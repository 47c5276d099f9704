// The one CPU-feature probe of the library. Every dispatch point picks its
// kernels through ActiveSimdLevel(), so the level a test forces holds for the
// whole library.
#pragma once

#include <cstdint>

namespace lupex::platform {

// Instruction-set levels, each including the one below.
enum class SimdLevel : int32_t {
    kScalar = 0,  // the scalar references
    kSse42 = 1,   // SSE4.2 + POPCNT: the baseline every object is compiled for
    kAvx2 = 2     // AVX2, FMA, BMI1 and BMI2: what the *_avx2.cpp objects are compiled for
};

// The highest level this CPU and its operating system run (kAvx2 also needs the
// YMM state saved by the OS), lowered to the cap when one is set.
SimdLevel ActiveSimdLevel();

// True when kernels of `level` may run.
inline bool SimdRuns(SimdLevel level) {
    return level <= ActiveSimdLevel();
}

// Test hook: caps the level for the whole library. Dispatch points choose once,
// so it takes effect only when called before the first kernel runs.
void CapSimdLevel(SimdLevel level);

// Parses "scalar", "sse42" or "avx2"; false for anything else.
bool ParseSimdLevel(const char* text, SimdLevel* level);

// The one shape of a dispatch choice: the entry of the highest level at or
// below the active one that has an entry (nullptr marks a missing level; the
// scalar entry must be there, unless the caller takes a NULL pick for "no
// kernel at this level").
template <typename T>
T PickForLevel(T scalar, T sse42, T avx2) {
    const SimdLevel level = ActiveSimdLevel();
    if (level >= SimdLevel::kAvx2 && avx2) return avx2;
    if (level >= SimdLevel::kSse42 && sse42) return sse42;
    return scalar;
}

}  // namespace lupex::platform
