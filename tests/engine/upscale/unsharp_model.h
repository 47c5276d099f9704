// Direct models of the unsharp masks for the tests: every value from the
// untouched input.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/otv.h"
#include "tests/engine/upscale/filter_test_util.h"

namespace lupex::test {

inline OSVLOFFSCREEN View(Plane& p, uint32_t format = OSVL_PAF_NV21) {
    OSVLOFFSCREEN d{};
    d.format = format;
    d.width = p.width;
    d.height = p.height;
    d.plane[0] = p.data();
    d.pitch[0] = p.pitch;
    return d;
}

// The mask over rows [y0, y0 + rows) as an image of its own: column blur
// rounded, row blur rounded, p + ((p - b) x 5 >> 4), edges repeated.
inline Plane ModelMask(const Plane& in, const std::vector<int>& taps, int shift, int y0, int rows,
                       int stride = 1, int offset = 0, int width = -1) {
    Plane out = in;
    const int w = width < 0 ? in.width : width, r = int(taps.size()) / 2;
    auto s = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, rows - 1);
        return int(in.bytes[size_t(y0 + y) * in.pitch + stride * x + offset]);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            auto column = [&](int cx) {
                int v = 1 << (shift - 1);
                for (int k = -r; k <= r; ++k) v += taps[k + r] * s(cx, y + k);
                return v >> shift;
            };
            int b = 1 << (shift - 1);
            for (int k = -r; k <= r; ++k) b += taps[k + r] * column(std::clamp(x + k, 0, w - 1));
            b >>= shift;
            const int p = s(x, y);
            out.bytes[size_t(y0 + y) * in.pitch + stride * x + offset] =
                uint8_t(std::clamp(p + (((p - b) * 5) >> 4), 0, 255));
        }
    return out;
}

inline Plane Model3(const Plane& in, int y0, int rows) {
    return ModelMask(in, {1, 2, 1}, 2, y0, rows);
}

}  // namespace lupex::test
