// GoogleTest main of the programs whose cases run at every SIMD level: the
// option --lupex-simd=scalar|sse42|avx2 caps the library's level before any
// kernel is chosen (the CPU's own level without it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/cpu_features.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static const char kOption[] = "--lupex-simd=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) != 0) continue;
        lupex::platform::SimdLevel level;
        if (!lupex::platform::ParseSimdLevel(argv[i] + sizeof kOption - 1, &level)) {
            std::fprintf(stderr, "unknown SIMD level: %s\n", argv[i]);
            return 2;
        }
        lupex::platform::CapSimdLevel(level);
    }
    return RUN_ALL_TESTS();
}
