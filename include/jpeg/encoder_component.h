/* The JPEG encoder component (id 0x81002202, role encoder, codec type 2):
   the encoder object behind the seven slots of MCodecComponentOps. Open takes
   an MCodecEncodeParams* (source formats: old colour ids 8, 15, 19, 20, 21, 29,
   else 3); Close ends the file and reports the trailer's status. Its slots
   return library statuses; JPEG codes are translated with
   MdUtilsEncodeConvertResult. C-compatible. */
#ifndef LUPEX_JPEG_ENCODER_COMPONENT_H
#define LUPEX_JPEG_ENCODER_COMPONENT_H

#include "imaging/codec.h"
#include "jpeg/encoder.h"

LUPEX_BEGIN_DECLS

/* Makes the component from the memory handle in the manager's global data
   (system heap when absent): 0; 2 for NULL arguments; 4. */
LUPEX_API MStatus MEncoder_OJL2Create(OMCM_CMgr* manager, void** out);
LUPEX_API MStatus MEncoder_OJL2Open(MCodecComponent* component, void* params);
LUPEX_API MStatus MEncoder_OJL2Close(MCodecComponent* component);
LUPEX_API MStatus MEncoder_OJL2GetId(MCodecComponent* component, uint32_t* id);
LUPEX_API MStatus MEncoder_OJL2GetVersion(MCodecComponent* component, int32_t* major,
                                          int32_t* minor, int32_t* build, char* text,
                                          int32_t textLength);
LUPEX_API MStatus MEncoder_OJL2GetProp(MCodecComponent* component, uint32_t id, void* value,
                                       int32_t size);
LUPEX_API MStatus MEncoder_OJL2SetProp(MCodecComponent* component, uint32_t id, void* value,
                                       int32_t size);
LUPEX_API MStatus MEncoder_OJL2Scanlines(MCodecComponent* component, uint8_t** planes,
                                         int32_t* pitches, int32_t* lineCount);

LUPEX_END_DECLS

#endif
