// SSE4.2 twins of the pixel row primitives (the baseline ISA).
#include "convert/pixel_rows.h"

namespace lupex::convert {

const PixelRows& Sse42PixelRows() {
    return ScalarPixelRows();
}

}  // namespace lupex::convert
