// Chooses the row primitives once, by what the CPU can run.
#include "convert/rows.h"

namespace lupex::convert {

const RowKernels& Avx2RowKernelsTable();

// The AVX2 sources are compiled with FMA and BMI as well, so all four must be there.
const RowKernels* Avx2RowKernels() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2");
    }();
    return have ? &Avx2RowKernelsTable() : nullptr;
}

const RowKernels& Rows() {
    static const RowKernels& chosen = Avx2RowKernels() ? *Avx2RowKernels() : Sse42RowKernels();
    return chosen;
}

}  // namespace lupex::convert
