// Owned plane images and photographs for the upscaler tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/otv.h"
#include "tests/common/test_util.h"

namespace lupex::test {

// A plane image with its own planes (pitches padded past the rows, filled
// with `fill` so that writes outside the image show).
struct OwnedImage {
    OSVLOFFSCREEN d{};
    std::vector<uint8_t> planes[3];
    OwnedImage(uint32_t format, int32_t w, int32_t h, int32_t pad = 8, uint8_t fill = 0) {
        d.format = format;
        d.width = w;
        d.height = h;
        const bool packed = format == OSVL_PAF_YUYV || format == OSVL_PAF_UYVY;
        const bool planar = format == OSVL_PAF_I420 || format == OSVL_PAF_I422;
        const bool half =
            format == OSVL_PAF_I420 || format == OSVL_PAF_NV12 || format == OSVL_PAF_NV21;
        d.pitch[0] = (packed ? 2 * w : w) + pad;
        planes[0].assign(size_t(d.pitch[0]) * h, fill);
        d.plane[0] = planes[0].data();
        if (packed) return;
        const int32_t rows = half ? h / 2 : h;
        const int n = planar ? 2 : 1;
        for (int p = 1; p <= n; ++p) {
            d.pitch[p] = (planar ? w / 2 : w) + pad;
            planes[p].assign(size_t(d.pitch[p]) * rows, fill);
            d.plane[p] = planes[p].data();
        }
    }
    OwnedImage(const OwnedImage&) = delete;
    uint8_t& Y(int x, int y) { return d.plane[0][size_t(y) * d.pitch[0] + x]; }
    void Randomize(uint64_t seed) {
        Rng rng(seed);
        for (auto& p : planes) rng.Fill(p.data(), p.size());
    }
    // The luma rows without padding.
    std::vector<uint8_t> Luma() const {
        std::vector<uint8_t> out;
        for (int y = 0; y < d.height; ++y)
            out.insert(out.end(), d.plane[0] + size_t(y) * d.pitch[0],
                       d.plane[0] + size_t(y) * d.pitch[0] + d.width);
        return out;
    }
    bool SameBytes(const OwnedImage& o) const {
        for (int p = 0; p < 3; ++p)
            if (planes[p] != o.planes[p]) return false;
        return true;
    }
};

}  // namespace lupex::test
