// Whether a caller's bitmap can hold what a conversion writes or reads:
// shared by the loads, saves and transforms that take the caller's planes.
#pragma once

#include "imaging/bitmap/color_id.h"
#include "imaging/imaging.h"

namespace lupex::imaging {

// Bytes of a row of `width` pixels of `bits` bits, padded to 32 bits.
constexpr int64_t PackedRowBytes(int64_t bits, int64_t width) {
    return ((bits * width + 31) >> 5) * 4;
}

// True when the bitmap has a positive size, a plane 0, and for a colour id
// it can decompose every plane the id uses with pitches that hold a row of
// each: plane 0 the row's bytes, the chroma planes one sample per chroma
// column (a V/U pair for semi-planar ids).
bool BitmapHoldsRows(const MdBitmap& bitmap);
// The same with the colour id already taken apart (null: an id without a
// decomposition, which passes).
bool BitmapHoldsRows(const MdBitmap& bitmap, const ColorLayout* layout);

// The same plane and pitch test for the transforms, whose pitches may be
// negative (rows running upwards); the sizes are checked by the caller.
bool PitchesHoldRows(const MdBitmap& bitmap);

}  // namespace lupex::imaging
