/* The GIF decoder component (id 0x81001003, role decoder, codec type 3),
   which delivers 8-bit palette-index rows through the seven slots of
   MCodecComponentOps. Its slots return the GIF coder's statuses unchanged.
   The component comes from the memory handle in the manager's global data
   (system heap when absent); Close frees it. The GIF coder's records come
   from the system heap. C-compatible. */
#ifndef LUPEX_GIF_DECODER_COMPONENT_H
#define LUPEX_GIF_DECODER_COMPONENT_H

#include "imaging/codec.h"

LUPEX_BEGIN_DECLS

/* 0; 2 for NULL arguments; 4. */
LUPEX_API MStatus MDecoder_GIFCreate(OMCM_CMgr* manager, void** out);
/* Opens the decoder on the stream (a decoding MStream*): the output size is
   the logical screen, the loop information is read, frame 0 is selected.
   Returns 2 for NULL arguments, else the coder's status. */
LUPEX_API MStatus MDecoder_GIFOpen(MCodecComponent* component, void* stream);
LUPEX_API MStatus MDecoder_GIFClose(MCodecComponent* component);
LUPEX_API MStatus MDecoder_GIFGetId(MCodecComponent* component, uint32_t* id);
LUPEX_API MStatus MDecoder_GIFGetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                                         int32_t* build, char* text, int32_t textLength);
/* Ids 1 (line-data kind 2), 2 (screen size), 0x1000 (palette entries),
   0x1001 (the palette; 2 when size is below 4 per entry), 0x1005 (8),
   0x1007 (output size), 0x1008 (25), 0x1009 (1), 0x100E (transparency of
   the selected frame), 0x1301 to 0x1306 (frame index, GifScreenInfo,
   duration, loop count with -1 for forever, GifFrameInfo of the selected
   frame at the output size, frame count). 0x1002 and 0x1006 give 3, other
   ids and sizes 2; 5 when the component was not opened. */
LUPEX_API MStatus MDecoder_GIFGetProp(MCodecComponent* component, uint32_t id, void* value,
                                      int32_t size);
/* 0x1007 (and 1, 2, 0x1000-0x1002, 0x1005, 0x1006, 0x1008) with 8 bytes:
   the output size, shrunk to fit, written back; 0x1301 selects the frame.
   0x1302, 0x1303 and 0x1305 give 3, a NULL value or a size below 4 2, other
   ids 2; 5 before Open. */
LUPEX_API MStatus MDecoder_GIFSetProp(MCodecComponent* component, uint32_t id, void* value,
                                      int32_t size);
/* Delivers the next rows of the selected frame (whose information 0x1305
   read) into planes[0] at pitches[0]; more than one line needs the pitch of
   the output width rounded up to 4 bytes (else 2). 5 before Open. */
LUPEX_API MStatus MDecoder_GIFScanlines(MCodecComponent* component, uint8_t** planes,
                                        int32_t* pitches, int32_t* firstLine, int32_t* lineCount);

LUPEX_END_DECLS

#endif
