// The steps the bitmap loads share; internal to the image library.
#pragma once

#include <cstdint>

#include "imaging/bitmap/color_id.h"
#include "imaging/codec.h"

namespace lupex::imaging {

// The body of MdBitmapLoad and of the loads with an alpha value: decodes the
// stream's image into the bitmap (allocating its planes when plane 0 is
// null), restores the stream position and filters the status through the
// load allow-list.
MStatus LoadBitmap(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                   bool alphaFlag, int32_t alpha);

// Decodes `lineCount` lines of `lineWidth` pixels per pass into the bitmap at
// (left, top): row by row through a row buffer (plane 0 only, copies clipped
// to the bitmap) when `rowByRow` is set or an offset is not 0, else in one
// call into all planes. Returns 0; 2 for a null bitmap; 1 for no pass; 4;
// the codec object's status.
MStatus DecodeBitmapLines(MCodec* codec, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top);
// The same with the bitmap's colour id already taken apart (null: an id
// without a decomposition, 3 on the row-by-row road).
MStatus DecodeBitmapLines(MCodec* codec, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top,
                          const ColorLayout* layout);

// Sets every byte of the bitmap's rows to `value`; a semi-planar chroma
// plane is filled once. Returns 0; 2 for a null bitmap; 3 for an unknown id.
MStatus FillBitmapPlanes(uint8_t value, MdBitmap* bitmap);
// The same with the colour id already taken apart (null: 3).
MStatus FillBitmapPlanes(uint8_t value, MdBitmap* bitmap, const ColorLayout* layout);

}  // namespace lupex::imaging
