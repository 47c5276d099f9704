/* The JPEG editor component (id 0x81001802, role editor, codec type 2): the
   lossless editor (jpeg/editor.h) behind the twelve slots of
   MCodecComponentEditorOps, with 24-bit RGB converted to and from the
   editor's planes through the colour converter. Slots 6 and 8 answer 3. Its
   slots return library statuses. C-compatible. */
#ifndef LUPEX_JPEG_EDITOR_COMPONENT_H
#define LUPEX_JPEG_EDITOR_COMPONENT_H

#include "imaging/codec.h"
#include "jpeg/editor.h"

LUPEX_BEGIN_DECLS

/* Open's record. */
typedef struct JpgEditOpenParam {
    int32_t reserved; /* not read */
    MStream* input;
    MStream* output;
} JpgEditOpenParam;

/* The data record of GetDataInfo, ReadData, WriteData and TransformDCT. */
enum {
    JPG_EDIT_DATA_RGB = 1,         /* 24-bit pixels of old colour id 2, stored B, G, R */
    JPG_EDIT_DATA_PLANAR = 2,      /* planar YCbCr samples */
    JPG_EDIT_DATA_COEFFICIENTS = 3 /* quantised blocks, as jpgSHEditorData kind 1 */
};
typedef struct JpgEditData {
    int32_t kind;
    union {
        /* Kinds 1 and 3: pixels or MCUs across and down, bytes per row (per
           MCU row for blocks), the buffer. Its bytes: height rows (of pixels;
           of MCUs for blocks, height counted in pixels) of pitch bytes. */
        struct {
            int32_t width;
            int32_t height;
            int32_t pitch;
            void* data;
        } image;
        /* Kind 2: per plane its width, height (pixels) and pitch; the fourth
           entries are not used. */
        struct {
            int32_t width[4];
            int32_t height[4];
            int32_t pitch[4];
            uint8_t* plane[3];
        } planes;
    };
} JpgEditData;

/* Component property ids (GetProp / SetProp of the component). */
enum {
    JPG_EDIT_PROP_YUV_VARIANT = 5,       /* set: 0, 0x1000, 0x2000 or 0x3000 */
    JPG_EDIT_PROP_HEADER_BYTES = 0x1001, /* set: header bytes; get: 3 */
    JPG_EDIT_PROP_COLOR_ID = 0x1002,     /* get: input old colour id; set: output old id (kept) */
    JPG_EDIT_PROP_OUTPUT_SIZE = 0x1003,  /* get/set: int32 width, height (set: a cap) */
    JPG_EDIT_PROP_1004 = 0x1004,         /* 3 */
    JPG_EDIT_PROP_1005 = 0x1005,         /* get: 0, 0; set: 3 */
    JPG_EDIT_PROP_MCU_SIZE = 0x1006,     /* get: int32 width, height of an input MCU */
    JPG_EDIT_PROP_FLAG = 0x1007,         /* get/set: int32 */
    JPG_EDIT_PROP_1008 = 0x1008,         /* get: 1 */
    JPG_EDIT_PROP_1009 = 0x1009,         /* get: 1 */
    JPG_EDIT_PROP_CROP = 0x1010,         /* set: MIntRect */
    JPG_EDIT_PROP_TRANSFORM = 0x1011,    /* set: int32 code */
    JPG_EDIT_PROP_1012 = 0x1012,         /* 0, no effect */
    JPG_EDIT_PROP_QUALITY = 0x1013,      /* get: the encoder's quality; set: kept */
    JPG_EDIT_PROP_INPUT_STREAM = 0x1603  /* set: MStream* */
    /* 0x1014 to 0x1019: the editor's properties of the same ids. */
};

/* Makes the component from the memory handle in the manager's global data
   (system heap when absent): 0; 2 for NULL arguments; 4. */
LUPEX_API MStatus MEditor_OJL2Create(OMCM_CMgr* manager, void** out);
/* Opens the editor over the record's streams (read buffer 0x20000 or global
   data 0x92000006, index interval from 0x92000005). 3 for colour types the
   component cannot serve, the editor's statuses otherwise. */
LUPEX_API MStatus MEditor_OJL2Open(MCodecComponent* component, void* source);
/* Destroys the editor (ending the output) and the converters and frees the
   component; returns the editor's status. */
LUPEX_API MStatus MEditor_OJL2Close(MCodecComponent* component);
LUPEX_API MStatus MEditor_OJL2GetId(MCodecComponent* component, uint32_t* id);
LUPEX_API MStatus MEditor_OJL2GetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                                         int32_t* build, char* text, int32_t textLength);
/* 2 for a NULL buffer, a size other than the id's or an unknown id. */
LUPEX_API MStatus MEditor_OJL2GetProp(MCodecComponent* component, uint32_t id, void* value,
                                      int32_t size);
LUPEX_API MStatus MEditor_OJL2SetProp(MCodecComponent* component, uint32_t id, void* value,
                                      int32_t size);
/* Turns the coefficient records: source as ReadData filled it, destination
   describing the caller's buffer (its height and pitch are the capacity; a
   pitch of 0 takes the source's); the destination gets the output's width
   and height. */
LUPEX_API MStatus MEditor_OJL2TransformDCT(MCodecComponent* component, void* source,
                                           void* destination);
/* Geometry of the record's kind for a rectangle of input pixels: kind 1 the
   rectangle within the crop (*rect becomes it), pitch rounded up to 4 bytes;
   kinds 2 and 3 the MCU region (*rect becomes it). 3 for other kinds. */
LUPEX_API MStatus MEditor_OJL2GetDataInfo(MCodecComponent* component, MIntRect* rect, void* data);
/* Reads the rectangle's data; RGB is converted from exactly the rectangle. */
LUPEX_API MStatus MEditor_OJL2ReadData(MCodecComponent* component, MIntRect* rect, void* data);
/* Writes the record as the output's next band; RGB is converted to the
   output's own sampling. */
LUPEX_API MStatus MEditor_OJL2WriteData(MCodecComponent* component, void* data);
/* Old colour id of an editor colour type: 0 -> 15, 1 -> 20, 2 -> 19,
   3 -> 21, 4 -> 29, anything else 0. */
LUPEX_API uint32_t MEditor_OJL2GetColorID(int32_t colorType);

LUPEX_END_DECLS

#endif
