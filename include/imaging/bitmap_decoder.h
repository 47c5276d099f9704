/* The in-memory bitmap decoder component (id 0x81001008, role decoder, codec
   type 10, line-data kind 4): a codec component whose source is an MdBitmap
   in memory, or a list of horizontal strips that together form one image,
   instead of a file. Each Scanlines call copies the whole current crop into
   the caller's planes; the component neither converts nor scales. The bitmap
   or strips stay the caller's and must live until Close. C-compatible. */
#ifndef LUPEX_IMAGING_BITMAP_DECODER_H
#define LUPEX_IMAGING_BITMAP_DECODER_H

#include "imaging/codec.h"

LUPEX_BEGIN_DECLS

/* Makes the component from the memory handle in the manager's global data
   (system heap when absent): 0; 2 for NULL arguments; 4. */
LUPEX_API MStatus MDecoder_MBitmapCreate(OMCM_CMgr* manager, void** component);

/* Takes `source` (an MdBitmap*) as the image; the crop becomes the whole
   image. Returns 0; 2 for NULL, a size that is not positive or planes and
   pitches that do not hold the rows; 3 for a colour id it cannot decompose. */
LUPEX_API MStatus MDecoder_MBitmapOpen(MCodecComponent* component, void* source);
/* Frees the component. Returns 0; 2 for NULL. */
LUPEX_API MStatus MDecoder_MBitmapClose(MCodecComponent* component);
/* 0x81001008. Returns 0; 2 for a NULL pointer. */
LUPEX_API MStatus MDecoder_MBitmapGetId(MCodecComponent* component, uint32_t* id);
LUPEX_API MStatus MDecoder_MBitmapGetVersion(MCodecComponent* component, int32_t* major,
                                             int32_t* minor, int32_t* build, char* text,
                                             int32_t textLength);
/* Properties, each of exactly its size (else 2): 1 line-data kind (4), 2
   image size, 0x1005 bits per pixel of plane 0, 0x1006 crop, 0x1007 output
   size (the image size), 0x1008 the old colour id of the source. Every other
   id gives 2. */
LUPEX_API MStatus MDecoder_MBitmapGetProp(MCodecComponent* component, uint32_t id, void* value,
                                          int32_t size);
/* 0x1006 crop: accepted when 0 <= left < right <= width and 0 <= top <
   bottom <= height, else 2. 0x1007: 0 for the image size, else 3. 0x1901
   strip list (n MdBitmap records of the source's colour id and width, each
   holding height / n rows, the last the rest; strip heights a multiple of
   the vertical chroma subsampling): 0, else 2 with the source unchanged.
   1, 2 and 0x1005: 3. Every other id, and a size below 4: 2. */
LUPEX_API MStatus MDecoder_MBitmapSetProp(MCodecComponent* component, uint32_t id, void* value,
                                          int32_t size);
/* Copies the crop into the planes: plane 0 and each chroma plane (a
   semi-planar one once, V/U pairs whole) get exactly the bytes of the crop's
   samples per row, chroma rows and columns from the crop's edges rounded
   outwards. *firstLine becomes the crop's top, *lineCount its height.
   Returns 0; 2 for NULL arguments or a pitch that does not hold a row; 5
   before Open. */
LUPEX_API MStatus MDecoder_MBitmapScanlines(MCodecComponent* component, uint8_t** planes,
                                            int32_t* pitches, int32_t* firstLine,
                                            int32_t* lineCount);

LUPEX_END_DECLS

#endif
