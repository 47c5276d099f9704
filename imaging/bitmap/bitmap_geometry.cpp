#include "imaging/bitmap/bitmap_geometry.h"

#include "imaging/bitmap/color_id.h"

namespace lupex::imaging {
namespace {

// The rows' bytes each plane's pitch must span; with signedPitches a negative
// pitch (rows running upwards) spans its magnitude, otherwise it spans nothing.
// Ids without a decomposition (a null layout) are left to the conversion,
// which refuses those it cannot make.
bool RowsFit(const MdBitmap& b, const ColorLayout* layout, bool signedPitches) {
    if (!b.plane[0]) return false;
    if (!layout) return true;
    const ColorLayout& l = *layout;
    const auto span = [&](int32_t pitch) {
        return pitch >= 0 ? int64_t(pitch) : signedPitches ? -int64_t(pitch) : int64_t(-1);
    };
    if (span(b.pitch[0]) < (int64_t(b.width) * l.bits + 7) / 8) return false;
    if (l.planes != 3) return true;
    // A semi-planar chroma row holds a V/U pair per chroma column.
    const int64_t chromaBytes = (int64_t(b.width) + l.hSub - 1) / l.hSub * l.interleave;
    for (int k = 1; k < 3; ++k)
        if (!b.plane[k] || span(b.pitch[k]) < chromaBytes) return false;
    return true;
}

bool RowsFit(const MdBitmap& b, bool signedPitches) {
    ColorLayout l;
    return RowsFit(b, DecomposeColorId(b.colorId, &l) ? &l : nullptr, signedPitches);
}

}  // namespace

bool BitmapHoldsRows(const MdBitmap& b) {
    ColorLayout l;
    return BitmapHoldsRows(b, DecomposeColorId(b.colorId, &l) ? &l : nullptr);
}

bool BitmapHoldsRows(const MdBitmap& b, const ColorLayout* layout) {
    return b.width > 0 && b.height > 0 && b.pitch[0] > 0 && RowsFit(b, layout, false);
}

bool PitchesHoldRows(const MdBitmap& b) {
    return RowsFit(b, true);
}

}  // namespace lupex::imaging
