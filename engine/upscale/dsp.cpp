// Chooses the row kernels once per process from what the CPU supports.
#include "engine/upscale/dsp.h"

#include "platform/cpu_features.h"

namespace lupex::upscale {
namespace {

bool CpuHas(Isa isa) {
    return platform::SimdRuns(isa);
}

}  // namespace

const Dsp* DspFor(Isa isa) {
    if (!CpuHas(isa)) return nullptr;
    switch (isa) {
        case Isa::kScalar:
            return &ScalarDsp();
        case Isa::kSse42:
            return &Sse42Dsp();
        case Isa::kAvx2:
            return &Avx2Dsp();
    }
    return nullptr;
}

const Dsp& ActiveDsp() {
    static const Dsp* const active =
        platform::PickForLevel(&ScalarDsp(), &Sse42Dsp(), DspFor(Isa::kAvx2));
    return *active;
}

}  // namespace lupex::upscale
