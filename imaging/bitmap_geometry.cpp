#include "imaging/bitmap_geometry.h"

#include "imaging/color_id.h"

namespace lupex::imaging {

bool BitmapHoldsRows(const MdBitmap& b) {
    if (b.width <= 0 || b.height <= 0 || !b.plane[0] || b.pitch[0] <= 0) return false;
    // Ids without a decomposition are left to the conversion, which refuses
    // those it cannot make.
    ColorLayout l;
    if (!DecomposeColorId(b.colorId, &l)) return true;
    if (int64_t(b.pitch[0]) < (int64_t(b.width) * l.bits + 7) / 8) return false;
    if (l.planes != 3) return true;
    const int64_t chromaColumns = (int64_t(b.width) + l.hSub - 1) / l.hSub;
    for (int k = 1; k < 3; ++k)
        if (!b.plane[k] || b.pitch[k] < chromaColumns) return false;
    return true;
}

}  // namespace lupex::imaging
