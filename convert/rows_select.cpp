// Chooses the row primitives once, by what the CPU can run.
#include "convert/rows.h"

#include "platform/cpu_features.h"

namespace lupex::convert {

const RowKernels& Avx2RowKernelsTable();

const RowKernels* Avx2RowKernels() {
    return platform::SimdRuns(platform::SimdLevel::kAvx2) ? &Avx2RowKernelsTable() : nullptr;
}

const RowKernels& Rows() {
    static const RowKernels& chosen =
        *platform::PickForLevel(&ScalarRowKernels(), &Sse42RowKernels(), Avx2RowKernels());
    return chosen;
}

}  // namespace lupex::convert
