/* libLupex image library: the image decoder object (MIDec) and the image
   encoder object (MIEnc), the codec objects that speak new colour ids
   (MdColorID). C-compatible.

   An MIDec delivers any rectangle (region) of an image seen at any output
   size, turned by quarter turns and mirrored, in any colour id, in bands of
   rows. JPEG files and in-memory bitmaps (format MD_FILE_FORMAT_MBITMAP) are
   decoded directly: the JPEG decoder scales by 1/2, 1/4 or 1/8 before any
   pixel work, rows shared by consecutive bands are decoded once, and a
   cached post-processor converts, scales, turns and mirrors. Every other
   format goes through a wrapped decoding MCodec, with GIF frames composed
   onto a caller canvas on request. One thread per object. */
#ifndef LUPEX_IMAGING_IMAGE_CODEC_H
#define LUPEX_IMAGING_IMAGE_CODEC_H

#include "imaging/codec.h"

LUPEX_BEGIN_DECLS

typedef struct MIDec MIDec;
typedef struct MIEnc MIEnc;

/* Property ids of the decoder and encoder objects beyond MCodecPropId. */
enum {
    MIDEC_PROP_COMPOSE_CANVAS = 0x1306 /* set on a wrapped decoder: MIDecComposeCanvas */
};

/* The canvas GIF frames are drawn on (the value of MIDEC_PROP_COMPOSE_CANVAS):
   each delivered frame row is drawn at the frame's position, its transparent
   pixels skipped, palette entries written in the canvas's colour id (32-bit
   RGB and ARGB ids, 24-bit and 16-bit RGB). */
typedef struct MIDecComposeCanvas {
    uint32_t colorId; /* MdColorID */
    int32_t width;
    int32_t height;
    int32_t pitch; /* bytes per row */
    int32_t reserved[2];
    uint8_t* canvas;
} MIDecComposeCanvas;

/* Opens a decoder for the image in `stream` (format 0: detected from the
   header; for MD_FILE_FORMAT_MBITMAP `stream` is the source MdBitmap*, cast).
   Registers the in-memory bitmap decoder in the manager first. JPEG and
   in-memory bitmaps open the first decoder component of their codec type
   that accepts the source; other formats wrap MCodec_CreateDecoderEx. The
   region, output size and source rectangle start as the whole image.
   Returns 0; 2 for NULL arguments; 3 for a format without codec or no
   candidate; 4; 0x80000; a component's status. *decoder is untouched on
   failure. */
LUPEX_API MStatus MIDec_Create(OMCM_CMgr* manager, MStream* stream, uint32_t format,
                               MIDec** decoder);
/* As MIDec_Create, skipping the excluded component ids; a decoder opened by
   name (MD_COMPONENT_ID_NAMED_DECODER) is given `openValue` as property 1. */
LUPEX_API MStatus MIDec_CreateEx(OMCM_CMgr* manager, MStream* stream, uint32_t format,
                                 int32_t openValue, uint32_t* excludedIds, int32_t excludedCount,
                                 MIDec** decoder);
LUPEX_API MStatus MIDec_CreateWithFileName(OMCM_CMgr* manager, MStream* stream,
                                           const char* fileName, uint32_t format, MIDec** decoder);
LUPEX_API MStatus MIDec_CreateExWithFileName(OMCM_CMgr* manager, MStream* stream,
                                             const char* fileName, uint32_t format,
                                             int32_t openValue, uint32_t* excludedIds,
                                             int32_t excludedCount, MIDec** decoder);
/* A direct decoder over a component the caller created and opened (format
   2 or 4096, else 3); the caller keeps and closes the component. */
LUPEX_API MStatus MIDec_CreateWithCodec(OMCM_CMgr* manager, uint32_t format,
                                        MCodecComponent* component, MIDec** decoder);

/* Properties of a direct decoder (sizes as in MCodecPropId):
   3 output colour id (new id); 4 transparent index; 5 YUV variant of a YUV
   source (0, 0x1000, 0x2000, 0x3000); 0x1007 output size (resets the region
   to the whole output); 0x1008 source colour id (read only); 0x100A region of
   the output (planar components only, else 3; inside the output, else 2);
   0x100B resize mode (1 nearest, 2 bilinear, 8 automatic); 0x100C rotation
   0, 90, 180 or 270, which turns the region and output size by the change
   from the current rotation; 0x100D mirroring 0, 1 left-right, 2 up-down
   (set only); 0x1803 alpha of ARGB output (set only). Other ids go to the
   component. Returns 0; 2 for NULL arguments, a wrong size or a bad value;
   3 for an id that is read or written only the other way; 0x80001 for a
   decoder that is not open; a component status. A wrapped decoder answers
   through MIDec_Wrapper_GetProp and MIDec_Wrapper_SetProp. */
LUPEX_API MStatus MIDec_GetProp(MIDec* decoder, uint32_t id, void* value, int32_t size);
LUPEX_API MStatus MIDec_SetProp(MIDec* decoder, uint32_t id, void* value, int32_t size);

/* Decodes *lineCount output rows of the region from *firstLine rows below
   its top into the caller's planes, whose first row and column are the
   band's top row and the region's left column (chroma planes at the sample of
   that pixel; packed 4:2:2 rows of whole pixel pairs, from an even column); a
   count reaching the region's bottom from its top decodes the whole region. *lineCount becomes the
   rows delivered. A wrapped decoder delivers the component's next lines (*firstLine their first
   image row). Returns 0; 2 for NULL arguments or a packed 4:2:2 region from an odd column; 5 for a
   region outside the output; 3 for a conversion the post-processor does not make; 4; a component
   status. */
LUPEX_API MStatus MIDec_Scanlines(MIDec* decoder, uint8_t** planes, int32_t* pitches,
                                  int32_t* firstLine, int32_t* lineCount);
/* Closes an owned component, frees the buffers and the object. Returns 0
   (also for NULL). */
LUPEX_API MStatus MIDec_Destroy(MIDec* decoder);

/* The wrapped decoder's properties: 3 and 0x1008 in new colour ids; 0x100A
   the whole output; 0x1305 frame information (kept for composition); 0x4001
   frame delay and 0x4002 disposal of the current frame; 0x1306 set: the
   compose canvas (an MIDecComposeCanvas, exactly its size, else 2); others
   through the codec object. Returns 5 for a NULL or direct decoder. */
LUPEX_API MStatus MIDec_Wrapper_GetProp(MIDec* decoder, uint32_t id, void* value, int32_t size);
LUPEX_API MStatus MIDec_Wrapper_SetProp(MIDec* decoder, uint32_t id, void* value, int32_t size);

/* Opens an encoding codec object for the file format that takes rows of
   `colorId` (new id) for an image of width x height. The JPEG quality kept
   for reading is 80 until property 0x2101 is set; the encoder keeps its own
   default until then. Returns 0; 2 for NULL arguments or a zero size; 3; 4;
   0x80000; a component status. *encoder is untouched on failure. */
LUPEX_API MStatus MIEnc_Create(OMCM_CMgr* manager, MStream* stream, uint32_t fileFormat,
                               int32_t width, int32_t height, uint32_t colorId, MIEnc** encoder);
/* Not supported: 3. */
LUPEX_API MStatus MIEnc_CreateEx(OMCM_CMgr* manager, MStream* stream, uint32_t fileFormat,
                                 int32_t width, int32_t height, uint32_t colorId, MIEnc** encoder);
/* Properties: 2 image size; 3 colour id of the rows (declared to the codec
   object); 5 YUV variant of YUV encoded data; 0x1008 colour id of the
   encoded data; 0x2101 JPEG quality; 0x2102 header bytes (1 to 65535,
   borrowed, not copied: they must live until the encoder has written them);
   other ids through the codec object. Returns 0; 2 for NULL arguments, a
   wrong size or value, or no codec object; a codec status. */
LUPEX_API MStatus MIEnc_SetProp(MIEnc* encoder, uint32_t id, void* value, int32_t size);
LUPEX_API MStatus MIEnc_GetProp(MIEnc* encoder, uint32_t id, void* value, int32_t size);
/* Encodes *rowCount rows (MCodec_EncodeScanlines). Returns 2 for NULL; the
   codec object's status. */
LUPEX_API MStatus MIEnc_Scanlines(MIEnc* encoder, uint8_t** planes, int32_t* pitches,
                                  int32_t* rowCount);
/* Finishes the file and frees the encoder. Returns 0; 2 for NULL. */
LUPEX_API MStatus MIEnc_Destroy(MIEnc* encoder);

LUPEX_END_DECLS

#endif
