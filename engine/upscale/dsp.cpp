// Chooses the row kernels once per process from what the CPU supports.
#include "engine/upscale/dsp.h"

namespace lupex::upscale {
namespace {

bool CpuHas(Isa isa) {
    switch (isa) {
    case Isa::kScalar: return true;
    // The library is built for the SSE4.2 + POPCNT baseline.
    case Isa::kSse42: return true;
    case Isa::kAvx2: return __builtin_cpu_supports("avx2") != 0;
    }
    return false;
}

}  // namespace

const Dsp* DspFor(Isa isa) {
    if (!CpuHas(isa)) return nullptr;
    switch (isa) {
    case Isa::kScalar: return &ScalarDsp();
    case Isa::kSse42: return &Sse42Dsp();
    case Isa::kAvx2: return &Avx2Dsp();
    }
    return nullptr;
}

const Dsp& ActiveDsp() {
    static const Dsp* const active = DspFor(Isa::kAvx2) ? DspFor(Isa::kAvx2) : DspFor(Isa::kSse42);
    return *active;
}

}  // namespace lupex::upscale
