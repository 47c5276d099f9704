/* The JPEG decoder component (id 0x81001202, role decoder, codec type 2):
   the decoder object behind the seven slots of MCodecComponentOps. Its slots
   return library statuses; JPEG codes are translated with
   MdUtilsDecodeConvertResult. C-compatible. */
#ifndef LUPEX_JPEG_DECODER_COMPONENT_H
#define LUPEX_JPEG_DECODER_COMPONENT_H

#include "imaging/codec.h"
#include "jpeg/jpeg.h"

LUPEX_BEGIN_DECLS

/* Makes the component from the memory handle in the manager's global data
   (system heap when absent): 0; 2 for NULL arguments; 4. */
LUPEX_API MStatus MDecoder_OJL2Create(OMCM_CMgr* manager, void** out);

/* Creates the decoder over the stream and reads the image's description. A
   failure puts the stream back where it was. */
LUPEX_API MStatus MDecoder_OJL2Open(MCodecComponent* component, void* stream);
/* Destroys the decoder and frees the component. */
LUPEX_API MStatus MDecoder_OJL2Close(MCodecComponent* component);
LUPEX_API MStatus MDecoder_OJL2GetId(MCodecComponent* component, uint32_t* id);
LUPEX_API MStatus MDecoder_OJL2GetVersion(MCodecComponent* component, int32_t* major,
                                          int32_t* minor, int32_t* build, char* text,
                                          int32_t textLength);
LUPEX_API MStatus MDecoder_OJL2GetProp(MCodecComponent* component, uint32_t id, void* value,
                                       int32_t size);
LUPEX_API MStatus MDecoder_OJL2SetProp(MCodecComponent* component, uint32_t id, void* value,
                                       int32_t size);
/* Decodes the current crop into the planes (each of at least the size and
   pitch properties 0x1504 and 0x1505 give); *firstLine is the crop's first
   image row, *lineCount its height in output lines. */
LUPEX_API MStatus MDecoder_OJL2Scanlines(MCodecComponent* component, uint8_t** planes,
                                         int32_t* pitches, int32_t* firstLine, int32_t* lineCount);

LUPEX_END_DECLS

#endif
