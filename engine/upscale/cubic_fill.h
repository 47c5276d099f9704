// In-place cubic fill of an enlarged plane whose grid pixels are placed: the
// row sequencing and border rules, written once over a set of row operations.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"

namespace lupex::upscale {

enum class Rows { kDispatched, kScalar };

// Row operations over the dispatched (or scalar) row kernels of a contiguous
// luma plane.
struct PlaneRows {
    const Dsp& dsp;
    int32_t width;
    void H2(uint8_t* r) const { dsp.cubicH2(r, width); }
    void V2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c,
            const uint8_t* d) const {
        dsp.cubicV2(out, a, b, c, d, width);
    }
    void Avg(uint8_t* out, const uint8_t* a, const uint8_t* b) const {
        dsp.averageRows(out, a, b, width);
    }
    void Copy(uint8_t* out, const uint8_t* a) const { std::memcpy(out, a, size_t(width)); }
    void H3(uint8_t* r) const { dsp.cubicH3(r, width); }
    void V3(uint8_t* o1, uint8_t* o2, const uint8_t* a, const uint8_t* b, const uint8_t* c,
            const uint8_t* d) const {
        dsp.cubicV3(o1, o2, a, b, c, d, width);
    }
    void Thirds(uint8_t* o1, uint8_t* o2, const uint8_t* a, const uint8_t* b) const {
        dsp.thirdsRows(o1, o2, a, b, width);
    }
};

// Row operations on the luma bytes of packed YUYV rows (every second byte);
// the chroma bytes are left alone.
struct PackedLumaRows {
    int32_t width;
    void H2(uint8_t* r) const;
    void V2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c,
            const uint8_t* d) const {
        for (int32_t x = 0; x < width; ++x)
            out[2 * x] = CubicHalf(a[2 * x], b[2 * x], c[2 * x], d[2 * x]);
    }
    void Avg(uint8_t* out, const uint8_t* a, const uint8_t* b) const {
        for (int32_t x = 0; x < width; ++x) out[2 * x] = Average(a[2 * x], b[2 * x]);
    }
    void Copy(uint8_t* out, const uint8_t* a) const {
        for (int32_t x = 0; x < width; ++x) out[2 * x] = a[2 * x];
    }
};

// Factor 2: rows 0, 2, 4; row 1 linear; then each new grid row r completes the
// odd row r - 3 with the cubic taps; the last odd rows are linear and a copy.
// `step(r)` is told after each new grid row r with its completed odd row.
struct NoStep {
    void operator()(int32_t) const {}
};

template <class Ops, class Step = NoStep>
void FillRows2x(uint8_t* buf, int32_t height, int32_t pitch, const Ops& ops, Step step = {}) {
    auto row = [&](int32_t r) { return buf + int64_t(r) * pitch; };
    ops.H2(row(0));
    if (height < 4) {
        if (height >= 2) ops.Copy(row(1), row(0));
        return;
    }
    ops.H2(row(2));
    if (height > 4) ops.H2(row(4));
    ops.Avg(row(1), row(0), row(2));
    for (int32_t r = 6; r < height; r += 2) {
        ops.H2(row(r));
        ops.V2(row(r - 3), row(r - 6), row(r - 4), row(r - 2), row(r));
        step(r);
    }
    const int32_t e = (height - 1) & ~1;
    ops.Avg(row(e - 1), row(e - 2), row(e));
    if (e + 1 < height) ops.Copy(row(e + 1), row(e));
}

// Recomputes one odd row exactly as a whole-image factor-2 run makes it.
template <class Ops>
void RedoOddRow2x(uint8_t* buf, int32_t height, int32_t pitch, int32_t r, const Ops& ops) {
    auto row = [&](int32_t i) { return buf + int64_t(i) * pitch; };
    const int32_t e = (height - 1) & ~1;
    if (r <= 0 || r >= height || (r & 1) == 0) return;
    if (r == e + 1)
        ops.Copy(row(r), row(e));
    else if (r == 1 || r == e - 1)
        ops.Avg(row(r), row(r - 1), row(r + 1));
    else
        ops.V2(row(r), row(r - 3), row(r - 1), row(r + 1), row(r + 3));
}

// Factor 3: rows 0, 3, 6; rows 1 and 2 linear thirds; each new grid row r
// completes the pair r - 5, r - 4; the last pair is linear and the rows after
// the last grid row copy it.
template <class Ops, class Step = NoStep>
void FillRows3x(uint8_t* buf, int32_t height, int32_t pitch, const Ops& ops, Step step = {}) {
    auto row = [&](int32_t r) { return buf + int64_t(r) * pitch; };
    ops.H3(row(0));
    if (height < 6) {
        for (int32_t r = 1; r < height; ++r) ops.Copy(row(r), row(0));
        return;
    }
    ops.H3(row(3));
    if (height > 6) ops.H3(row(6));
    ops.Thirds(row(1), row(2), row(0), row(3));
    for (int32_t r = 9; r < height; r += 3) {
        ops.H3(row(r));
        ops.V3(row(r - 5), row(r - 4), row(r - 9), row(r - 6), row(r - 3), row(r));
        step(r);
    }
    const int32_t last = ((height - 1) / 3) * 3;
    ops.Thirds(row(last - 2), row(last - 1), row(last - 3), row(last));
    for (int32_t r = last + 1; r < height; ++r) ops.Copy(row(r), row(last));
}

// Recomputes the rows between grid rows 3j and 3j + 3 (or the copies after the
// last grid row) exactly as a whole-image factor-3 run makes them.
template <class Ops>
void RedoPair3x(uint8_t* buf, int32_t height, int32_t pitch, int32_t j, const Ops& ops) {
    auto row = [&](int32_t i) { return buf + int64_t(i) * pitch; };
    const int32_t last = ((height - 1) / 3) * 3;
    if (j < 0 || 3 * j + 1 >= height) return;
    if (3 * j >= last) {
        for (int32_t r = 3 * j + 1; r < height && r <= 3 * j + 2; ++r) ops.Copy(row(r), row(last));
    } else if (j == 0 || 3 * j + 6 > last) {
        ops.Thirds(row(3 * j + 1), row(3 * j + 2), row(3 * j), row(3 * j + 3));
    } else {
        ops.V3(row(3 * j + 1), row(3 * j + 2), row(3 * j - 3), row(3 * j), row(3 * j + 3),
               row(3 * j + 6));
    }
}

inline const Dsp& RowsDsp(Rows rows) {
    return rows == Rows::kScalar ? ScalarDsp() : ActiveDsp();
}

template <int Stride, Rows R>
struct CubicFill2x {
    static void Run(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch);
};

struct CubicFill3x {
    static void Run(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch);
};

}  // namespace lupex::upscale
