/* libLupex image library: the line converters. C-compatible.

   A converter state turns rows of one single-plane pixel format into another,
   both named by old colour ids (MdOldColorID): indexed 1, 2, 4 and 8 bits with
   palettes, grey 1, 2, 4, 8 bits and grey with alpha (16 bits: a grey byte,
   then an alpha byte), 16-bit RGB (5-6-5, 5-5-5, 4-4-4, little-endian words),
   24-bit RGB in two byte orders and 32-bit RGB with alpha in three layouts.
   Rows are packed; indexed and grey rows below 8 bits hold their first pixel
   in the most significant bits of each byte. Palette entries are 4 bytes:
   blue, green, red, alpha.

   Calling order: MdInitConvert; the transparency, alpha and background
   setters; MdSetPallette (it bakes those settings into the source palette
   copy); then, where wanted, MdSetFillMode or MdSetbICOTransColor; rows;
   MdUninitConvert. A state belongs to one thread. Source and destination rows
   of one call either do not overlap or start at the same address with the
   same pixel size. */
#ifndef LUPEX_IMAGING_LINE_CONV_H
#define LUPEX_IMAGING_LINE_CONV_H

#include "platform/platform.h"

LUPEX_BEGIN_DECLS

typedef struct MdConvertState MdConvertState;

/* key = source old id << 16 | destination old id. Returns 0 with a new state;
   2 for a null `state`; 3 when the pair has no row function; 4 without memory
   (*state is null after both failures). */
LUPEX_API MStatus MdInitConvert(uint32_t key, MdConvertState** state);
/* Frees both palette copies and the state; null is ignored. */
LUPEX_API void MdUninitConvert(MdConvertState* state);

/* Converts `width` pixels of one row. Nothing happens for a width of 0 or
   less or above INT32_MAX / 4 (a row whose bytes do not fit 32 bits), a null
   row or a null state. */
LUPEX_API void MdConvertLine(const uint8_t* source, uint8_t* destination, int32_t width,
                             MdConvertState* state);
/* The icon row function: colour as the plain row, alpha 0 where the mask bit
   of a pixel is set and 255 where it is clear (pixel p at bit 7 - p % 8 of
   mask byte p / 8). Does nothing unless MdSetbICOTransColor installed one. */
LUPEX_API void MdConvertLine_ICO(const uint8_t* source, const uint8_t* mask, uint8_t* destination,
                                 int32_t width, MdConvertState* state);

/* One row through a temporary state without palettes or options (4- and
   8-bit indexed sources read a grey ramp). Returns 0; 2 for a null row with a
   positive width or a width above INT32_MAX / 4; 3 when the pair has no row
   function. */
LUPEX_API MStatus MdConvertRGB(const uint8_t* source, uint8_t* destination, uint32_t sourceId,
                               uint32_t destinationId, int32_t width);

/* Copies the palettes: the source palette (1 << bits entries, prepared by the
   transparency, background and support settings then in force) for a source
   of 1, 2, 4 or 8 bits, the destination palette (plain) for such a
   destination. A null palette leaves that copy as it was. Returns 0; 2 for a
   null state; 4 without memory (that copy is then dropped). */
LUPEX_API MStatus MdSetPallette(MdConvertState* state, const uint8_t* sourcePalette,
                                const uint8_t* destinationPalette);
/* The two palette copies (null when not made). Returns 0; 2 for a null
   argument. */
LUPEX_API MStatus MdGetPalette(MdConvertState* state, uint8_t** sourcePalette,
                               uint8_t** destinationPalette);
/* Mode 1 switches to the fill variant, which writes only the source pixels
   that are not empty. Returns 0; 2 for a null state, a mode other than 1 or a
   zero key; 3 when the pair has no fill variant (the plain row stays). */
LUPEX_API MStatus MdSetFillMode(MdConvertState* state, int32_t mode);
/* Records the icon flag and installs the icon row function for the pairs
   that have one (sources 1, 2 and 22 to 25 to destinations 36 and 37). */
LUPEX_API void MdSetbICOTransColor(MdConvertState* state, int32_t flag);

/* Option setters; a null state is ignored. */
LUPEX_API void MdSetTransColor(MdConvertState* state, uint8_t value);
/* Bytes colour & 0xFF, bits 8-15, 16-23, 24-31; marks the background as set. */
LUPEX_API void MdSetBackGroundColor(MdConvertState* state, uint32_t colour);
/* Both also set the transparency-on flag to `flag`. */
LUPEX_API void MdSetbTransColorGif(MdConvertState* state, int32_t flag);
LUPEX_API void MdSetbTransColorPng(MdConvertState* state, int32_t flag);
LUPEX_API void MdSetdwTransColorGif(MdConvertState* state, uint32_t index);
LUPEX_API void MdSetbSupportTransparency(MdConvertState* state, int32_t flag);
LUPEX_API void MdSetAlpha(MdConvertState* state, int32_t enable, int32_t value);

LUPEX_END_DECLS

#endif
