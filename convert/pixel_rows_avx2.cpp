// AVX2 twins of the pixel row primitives, chosen at run time; tails go to the
// SSE4.2 versions.
#include "convert/pixel_rows.h"

#include "convert/pixel_rows_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::convert {
namespace {

struct Avx2 : simd::Avx2Lanes {
    static const PixelRows& Rest() { return Sse42PixelRows(); }
};
using Rows = VectorPixelRows<Avx2>;

}  // namespace

const PixelRows& Avx2PixelRowsTable() {
    const PixelRows& s = Sse42PixelRows();
    static const PixelRows k = {s.yuvToRgb24, s.bgr24ToY, s.bgr24ToUv, s.mapBytes, Rows::PackYuyv};
    return k;
}

}  // namespace lupex::convert
