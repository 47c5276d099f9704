// The pixel row primitives that the SSE4.2 and AVX2 tables share, written once
// over a lanes type V (platform/simd_lanes.h) that also names Rest(), the
// table that takes the elements a vector does not cover. Internal linkage:
// each instruction-set unit compiles its own copy.
#pragma once

#include <stdint.h>

#include "convert/pixel_rows.h"

namespace lupex::convert {
namespace {

template <class V>
struct VectorPixelRows {
    using R = typename V::Reg;
    static constexpr int32_t kBytes = V::kBytes;

    // kBytes pairs a step: U and V zipped into chroma pairs, then zipped with
    // the lumas into Y0 U Y1 V.
    static void PackYuyv(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         int32_t n, int32_t step) {
        int32_t i = 0;
        if (step == 1) {
            for (; i + kBytes <= n; i += kBytes) {
                R uv0, uv1, a, b;
                V::Zip8(V::Load(u + i), V::Load(v + i), &uv0, &uv1);
                V::Zip8(V::Load(y + 2 * i), uv0, &a, &b);
                V::Store(dst + 4 * i, a);
                V::Store(dst + 4 * i + kBytes, b);
                V::Zip8(V::Load(y + 2 * i + kBytes), uv1, &a, &b);
                V::Store(dst + 4 * i + 2 * kBytes, a);
                V::Store(dst + 4 * i + 3 * kBytes, b);
            }
        }
        V::Rest().packYuyv(dst + 4 * int64_t(i), y + 2 * int64_t(i), u + int64_t(i) * step,
                           v + int64_t(i) * step, n - i, step);
    }
};

}  // namespace
}  // namespace lupex::convert
