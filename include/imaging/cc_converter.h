/* libLupex image library: the colour converter MCC and its two format
   utilities. C-compatible.

   An MCC converts rows or rectangles between two pixel formats named by old
   colour ids (MdOldColorID) for the codec objects and the JPEG editor. It
   chooses its engine once: the line converters (imaging/line_conv.h) for
   pairs of single-plane formats, with palettes, transparency, background,
   fill mode and icon masks, or a post-processor from the component manager's
   cache (imaging/pp_wrapper.h) for everything else. A single-plane pair
   without a row function is refused; there is no fall-back.

   Calling order: MCC_Init; the transparency, alpha and background setters;
   MCC_SetPalette; MCC_SetFillMode or MCC_SetbTransColorICO where wanted;
   MCC_Process or MCC_Process_ICO for every band; MCC_Release. An MCC belongs
   to one thread. */
#ifndef LUPEX_IMAGING_CC_CONVERTER_H
#define LUPEX_IMAGING_CC_CONVERTER_H

#include "imaging/line_conv.h"
#include "platform/platform.h"

LUPEX_BEGIN_DECLS

typedef struct MCC MCC;

/* The caller's converter options (eleven words); only `alpha`, the alpha of
   the post-processor, is read. */
typedef struct MCC_OPTIONS {
    uint32_t reserved[10];
    uint32_t alpha;
} MCC_OPTIONS;

/* Pixel-format record of an old id, as codec objects and the JPEG editor keep
   it: bits per pixel (0 where not given) and three channel masks. */
typedef struct MPixel {
    uint32_t oldColorId;
    uint32_t bitsPerPixel;
    uint32_t mask[3];
    uint32_t reserved[2]; /* stay zero */
} MPixel;

#ifdef __cplusplus
static_assert(sizeof(MCC_OPTIONS) == 44, "eleven 32-bit words");
static_assert(sizeof(MPixel) == 28, "seven 32-bit words");
#else
_Static_assert(sizeof(MCC_OPTIONS) == 44, "eleven 32-bit words");
_Static_assert(sizeof(MPixel) == 28, "seven 32-bit words");
#endif

/* Makes a converter from the source old id to the destination old id (read
   through the pointers, so a pixel-format record may be passed). The size
   records' right and bottom (third and fourth words) are the width and height
   of each side's post-processor description; with `patchColourSpace` a planar
   YUV side takes `colourSpaceBits` as its colour space (bits 12-13). With
   `argbThroughPostProcessor` an ARGB destination (36, 37) is reached through
   the post-processor unless the source is indexed, grey or YUV. `options` and
   the size records are read only for the post-processor. Returns null on any
   failure: no memory, a null id, a single-plane pair without a row function,
   a post-processor that cannot be made (null manager or size records, sizes
   outside 1 to 32767, an unsupported pair). */
LUPEX_API MCC* MCC_Init(OMCM_CMgr* componentManager, const MCC_OPTIONS* options,
                        const MIntRect* destinationSize, const uint32_t* destinationOldId,
                        const MIntRect* sourceSize, const uint32_t* sourceOldId,
                        int32_t patchColourSpace, uint32_t colourSpaceBits,
                        int32_t argbThroughPostProcessor);

/* Converts a rectangle. Post-processor: the planes address pixel (0, 0) of
   each image and `rect` (null: the whole destination) is in destination
   coordinates; the post-processor's status is returned. Line converter: the
   planes point at the first pixel to convert, rect's width and height give
   the pixels per row and the rows (its left and top are not applied), and
   each row advances by the plane-0 pitches; 0, or 2 for a null rect or plane
   0, a height that does not fit 32 bits or a width above INT32_MAX / 4.
   `sourceRect` is not read.
   2 for a null MCC or plane arrays. */
LUPEX_API MStatus MCC_Process(MCC* mcc, uint8_t* destinationPlanes[3], const MIntRect* rect,
                              const int32_t destinationPitches[3], const MIntRect* sourceRect,
                              uint8_t* sourcePlanes[3], const int32_t sourcePitches[3]);
/* As the line-converter MCC_Process, each row taking its alpha from the mask
   row (plane 0, pitch 0 of the mask arrays). Returns 0; 2 for a
   post-processor MCC or null arguments; 3 when the pair has no icon row
   function (MCC_SetbTransColorICO installs one for sources 1, 2 and 22 to 25
   to destinations 36 and 37). */
LUPEX_API MStatus MCC_Process_ICO(MCC* mcc, uint8_t* destinationPlanes[3], const MIntRect* rect,
                                  const int32_t destinationPitches[3], const MIntRect* sourceRect,
                                  uint8_t* sourcePlanes[3], const int32_t sourcePitches[3],
                                  uint8_t* maskPlanes[], const int32_t maskPitches[]);
/* MPPAlign(destinationRect, sourceRect) of a post-processor MCC. Returns its
   status; 2 for null; 3 for a line-converter MCC. */
LUPEX_API MStatus MCC_Align(MCC* mcc, MIntRect* sourceRect, MIntRect* destinationRect);
/* Releases the engine (a cached post-processor stays in the cache) and the
   MCC; null is ignored. */
LUPEX_API void MCC_Release(MCC* mcc);

/* Setters forwarding to the line converter. Each answers 3, changing nothing,
   for a post-processor MCC or null. */
LUPEX_API MStatus MCC_SetPalette(MCC* mcc, const uint8_t* sourcePalette,
                                 const uint8_t* destinationPalette); /* 0 or 4 */
LUPEX_API MStatus MCC_SetFillMode(MCC* mcc, int32_t mode);           /* 0, 2 or 3 */
LUPEX_API MStatus MCC_SetTransColor(MCC* mcc, uint32_t value);       /* low byte kept */
LUPEX_API MStatus MCC_SetBackGroundColor(MCC* mcc, uint32_t colour);
LUPEX_API MStatus MCC_SetbTransColorPng(MCC* mcc, int32_t flag);
LUPEX_API MStatus MCC_SetbTransColorGif(MCC* mcc, int32_t flag);
LUPEX_API MStatus MCC_SetdwTransColorGif(MCC* mcc, uint32_t index);
LUPEX_API MStatus MCC_SetbSupportTransparency(MCC* mcc, int32_t flag);
LUPEX_API MStatus MCC_SetAlpha(MCC* mcc, int32_t enable, int32_t value);
LUPEX_API MStatus MCC_SetbTransColorICO(MCC* mcc, int32_t flag);

/* Plane count of an old id: 1 for 1 to 6, 17, 18, 22 to 37; 3 for 15, 19,
   20, 21; 0 for every other id. */
LUPEX_API int32_t MUtilsGetColorSpacePanes(uint32_t oldColorId);
/* Fills the pixel-format record of an old id (zeroed first, also when the id
   is refused). Returns 0; 2 for a null record; 3 for an unsupported id. */
LUPEX_API MStatus MUtilsFormat2MPixel(uint32_t oldColorId, MPixel* record);

LUPEX_END_DECLS

#endif
