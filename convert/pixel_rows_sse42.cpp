// SSE4.2 twins of the pixel row primitives (the baseline ISA), with scalar
// tails.
#include "convert/pixel_rows.h"

#include "convert/pixel_rows_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::convert {
namespace {

struct Sse42 : simd::Sse42Lanes {
    static const PixelRows& Rest() { return ScalarPixelRows(); }
};
using Rows = VectorPixelRows<Sse42>;

}  // namespace

const PixelRows& Sse42PixelRows() {
    const PixelRows& s = ScalarPixelRows();
    static const PixelRows k = {s.yuvToRgb24, s.bgr24ToY, s.bgr24ToUv, s.mapBytes, Rows::PackYuyv};
    return k;
}

}  // namespace lupex::convert
