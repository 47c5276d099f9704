/* The GIF encoder component (id 0x81002003, role encoder, codec type 3),
   which writes index rows as they come or builds a 256-colour palette for
   each frame of 24-bit rows and remaps the frame to it, through the seven
   slots of MCodecComponentOps. Its slots return the GIF coder's statuses
   unchanged. The component comes from the memory handle in the manager's
   global data (system heap when absent); Close frees it. The GIF coder's
   records come from the system heap. C-compatible. */
#ifndef LUPEX_GIF_ENCODER_COMPONENT_H
#define LUPEX_GIF_ENCODER_COMPONENT_H

#include "imaging/codec.h"

LUPEX_BEGIN_DECLS

/* 0; 2 for NULL arguments; 4. */
LUPEX_API MStatus MEncoder_GIFCreate(OMCM_CMgr* manager, void** out);
/* Opens the writer on params->stream for an image of params->width x height
   in the colour depth of params->format (8 bits: set 0x2002 first, which
   makes it 25): appends the screen descriptor (no global table, background
   255) and sets the frame defaults (the whole image, a 256-entry local
   table, delay 100). Returns 0; 2 for NULL arguments or an image the writer
   cannot take; 4; a write status. */
LUPEX_API MStatus MEncoder_GIFOpen(MCodecComponent* component, void* params);
/* Writes the trailer and frees everything. */
LUPEX_API MStatus MEncoder_GIFClose(MCodecComponent* component);
LUPEX_API MStatus MEncoder_GIFGetId(MCodecComponent* component, uint32_t* id);
LUPEX_API MStatus MEncoder_GIFGetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                                         int32_t* build, char* text, int32_t textLength);
/* Id 1 (line-data kind 2) and 2 (image size); other ids 2. */
LUPEX_API MStatus MEncoder_GIFGetProp(MCodecComponent* component, uint32_t id, void* value,
                                      int32_t size);
/* 0x1304 and 0x2303 loop count (0 none, below 0 forever), 0x1306 frame count
   (above 1 turns animation on), 0x2001 the frame's descriptor and a local
   table of `size` entries, 0x2002 the input format (25), 0x2003 and 0x2301 a
   GifScreenInfo, 0x2302 the frame's GifFrameInfo (2 when it does not lie
   inside the image), 0x2307 one palette for all frames, 0x2308 quantiser
   method (0 median cut, 1 neural net, 2 Wu), 0x2309 `size` index rows,
   0x4001 frame delay. */
LUPEX_API MStatus MEncoder_GIFSetProp(MCodecComponent* component, uint32_t id, void* value,
                                      int32_t size);
/* Rows whose pitch is the frame's 24-bit row size are gathered until the
   frame is complete, then quantised, remapped and written with a 256-entry
   local table; any other pitch carries index rows, encoded at once after the
   descriptor and table the caller wrote (0x2302, 0x2001). *lineCount becomes
   the rows taken. 5 before Open. */
LUPEX_API MStatus MEncoder_GIFScanlines(MCodecComponent* component, uint8_t** planes,
                                        int32_t* pitches, int32_t* lineCount);

LUPEX_END_DECLS

#endif
