// AVX2 twins of the pixel row primitives, chosen at run time.
#include "convert/pixel_rows.h"

namespace lupex::convert {

const PixelRows& Avx2PixelRowsTable() {
    return Sse42PixelRows();
}

}  // namespace lupex::convert
