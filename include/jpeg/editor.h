/* libLupex lossless JPEG editing: the DCT-domain editor (jpgSHEditor), which
   the JPEG editor component (jpeg/editor_component.h) serves. C-compatible.

   The editor reads a baseline, extended or progressive JPEG as quantised
   coefficient blocks or planar samples, MCU row by MCU row; mirrors, turns,
   transposes and crops coefficient blocks without decoding them; and writes
   blocks or samples as a baseline JFIF file with the input's quantisation
   tables (transposed where the transform swaps the axes), the standard
   Huffman tables and the input's restart interval. Markers other than the
   frame's (Exif, ICC profiles, comments) are not carried over.

   Geometry: the output size follows the crop (in input pixels, widened to
   whole MCUs) and the transform code, whichever is set first; the codes that
   swap the axes exchange width, height and MCU size (a 2x1 input is written
   1x2). A code that runs an axis backwards (1, 2, 3, 4, 5, 7) drops a partial
   MCU at that edge, so the output is the largest whole-MCU part there.

   The editor's functions return library statuses (platform/platform.h):
   JPEG-library codes are converted with MdUtilsDecodeConvertResult (input)
   or MdUtilsEncodeConvertResult (output). A NULL editor or argument gives 2. */
#ifndef LUPEX_JPEG_EDITOR_H
#define LUPEX_JPEG_EDITOR_H

#include "jpeg/jpeg.h"

LUPEX_BEGIN_DECLS

/* Transform codes (property JPG_SH_PROP_TRANSFORM). */
enum {
    JPG_TRANSFORM_NONE = 0,
    JPG_TRANSFORM_MIRROR = 1,    /* left-right */
    JPG_TRANSFORM_FLIP = 2,      /* top-bottom */
    JPG_TRANSFORM_ROTATE_90 = 3, /* clockwise */
    JPG_TRANSFORM_ROTATE_180 = 4,
    JPG_TRANSFORM_ROTATE_270 = 5,
    JPG_TRANSFORM_TRANSPOSE = 6, /* about the main diagonal */
    JPG_TRANSFORM_TRANSVERSE = 7 /* about the other diagonal */
};

typedef struct jpgSHEditor jpgSHEditor;

typedef struct jpgSHEditorCreateParam {
    void* inputStream;        /* MStream* standing at the JPEG */
    int32_t readBufferSize;   /* decoder read buffer; 0: 4096 bytes */
    int32_t writeBufferSize;  /* encoder writer, applied after creation; 0 keeps the initial one */
    int32_t indexInterval;    /* MCUs per entry of the decoder's index; 0 builds none */
    void* outputStream;       /* MStream* the output is written to */
    int32_t initialWriteSize; /* writer of an encoder made afresh; 0: 4096 bytes */
} jpgSHEditorCreateParam;

/* Data descriptor of the info, read, write and transform calls.
   Coefficient blocks: plane 0 holds the MCUs of each MCU row one after the
   other, each MCU its blocks (64 int16 in natural order, 128 bytes) in MCU
   block order (component after component, each in raster order); pitch 0
   is the byte step between MCU rows, size 0 the bytes plane 0 holds.
   Pixel planes: plane k holds component k at its own resolution, one byte
   per sample; width and height are in pixels. A caller's buffer is
   described by its pitches and byte sizes, which are checked against what
   the call reads or writes. */
enum { JPG_SH_DATA_COEFFICIENTS = 1, JPG_SH_DATA_PLANES = 2 };
typedef struct jpgSHEditorData {
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t size[3];
    int32_t pitch[3];
    uint8_t* plane[3];
} jpgSHEditorData;

/* Properties (id, value, size in bytes). */
enum {
    JPG_SH_PROP_INPUT_SIZE = 0x1001,        /* get: int32 width, height */
    JPG_SH_PROP_MCU_SIZE = 0x1008,          /* get: int32 width, height of an input MCU */
    JPG_SH_PROP_COLOR_TYPE = 0x100A,        /* get: int32 input colour type (JPG_COLOR_*) */
    JPG_SH_PROP_QUALITY = 0x1013,           /* get: int32 the encoder's quality (0: input tables) */
    JPG_SH_PROP_INDEX = 0x1014,             /* set: JpgIndexTableRef for the decoder;
                                               get: JpgIndexTable* of the decoder's complete index */
    JPG_SH_PROP_INDEX_SIZE = 0x1015,        /* get: int32 bytes of that index */
    JPG_SH_PROP_OUTPUT_INDEX = 0x1016,      /* get: a copy of the encoder's index (at least its
                                               size); set: 3 */
    JPG_SH_PROP_OUTPUT_INDEX_SIZE = 0x1017, /* get: int32 bytes of the encoder's index */
    JPG_SH_PROP_BUILD_INDEX = 0x1018,       /* get, any size: fills the decoder's index */
    JPG_SH_PROP_STRIP = 0x1019,        /* set: int32; restart markers off, strip trailer on/off */
    JPG_SH_PROP_INPUT_STREAM = 0x1603, /* set: void* the input continues in */
    JPG_SH_PROP_KEPT_QUALITY = 0x2001, /* set: int32, kept (the input's tables are written) */
    JPG_SH_PROP_HEADER_BYTES = 0x2002, /* set: bytes written instead of APP0 (copied) */
    JPG_SH_PROP_OUTPUT_SIZE = 0x2007,  /* get: int32 width, height; set: a cap on them */
    JPG_SH_PROP_SAMPLING = 0x2009,     /* set: int32, kept (the output's sampling follows
                                          the input and the code) */
    JPG_SH_PROP_TRANSFORM = 0x3001,    /* set: int32 code 0..7 */
    JPG_SH_PROP_CROP = 0x3002          /* set: MIntRect in input pixels */
};

/* Opens the input, reads its frame and prepares the output encoder; *out is
   NULL first. 3 for colour types the editor cannot keep (RGB-coded frames,
   other samplings than 4:2:0, 2x1, 1x2, 4:4:4, grey and the two wider
   ones whose chroma factors are {2, 1} or {2, 4}) and for frames the
   decoder refuses (arithmetic, lossless, hierarchical, four components);
   0x1006 for bad or truncated headers; 4. Nothing is written to the output
   until the first WriteData. */
LUPEX_API MStatus jpgSHEditorCreate(jpgSHEditor** out, const jpgSHEditorCreateParam* param);
/* Ends the output (its trailer, when anything was written) and releases
   everything. Returns the trailer's status; 2 for NULL. */
LUPEX_API MStatus jpgSHEditorDestroy(jpgSHEditor* editor);
/* 2 for a size other than the id's, an unknown id, or a change of the
   geometry (code, crop, output size, strip mode, header bytes) after the
   first write; 3 for a code or crop that leaves no whole MCU along an axis
   the code runs backwards. */
LUPEX_API MStatus jpgSHEditorSetProp(jpgSHEditor* editor, uint32_t id, void* value, int32_t size);
LUPEX_API MStatus jpgSHEditorGetProp(jpgSHEditor* editor, uint32_t id, void* value, int32_t size);

/* The region a rectangle of input pixels reads: the rectangle within the
   crop, widened to whole MCUs (and kept off a partial MCU the code drops);
   *rect becomes it and the descriptor of out->kind gets its width, height,
   pitches and byte sizes (pitches as tight as the data). An empty rectangle,
   or one outside the crop: *rect zeroed, 2. 3 for a kind the input cannot
   give (coefficients of an input whose blocks the output cannot take), or a
   region whose bytes do not fit 32 bits. */
LUPEX_API MStatus jpgSHEditorGetDataInfo(jpgSHEditor* editor, MIntRect* rect, jpgSHEditorData* out);
/* The same for data to be written: for a rect->right - rect->left by
   rect->bottom - rect->top band of the output, widened to whole output MCUs
   (*rect becomes {0, 0, width, height} of it). */
LUPEX_API MStatus jpgSHEditorGetWriteDataInfo(jpgSHEditor* editor, MIntRect* rect,
                                              jpgSHEditorData* out);
/* Reads the region of `rect` (as GetDataInfo gives it) into the descriptor's
   buffer, MCU row by MCU row. 2 for a buffer whose pitches or sizes do not
   hold the region, or misaligned coefficient buffers; decoder failures come
   back converted, reading stops at the first failing MCU row. */
LUPEX_API MStatus jpgSHEditorReadData(jpgSHEditor* editor, const MIntRect* rect,
                                      jpgSHEditorData* data);
/* Writes one band at the output's next MCU: ceil(height / MCU height) MCU
   rows (at most what is left), each of ceil(width / MCU width) MCUs (at most
   what is left of the row). The next position moves right by the band's
   width, to the start of the row below the band once a row is complete. A
   band of several MCU rows must span the rows. 2 for a buffer that does not
   hold the band or nothing left to write; 0x1007 for a band off the
   encoder's position or a failed write. */
LUPEX_API MStatus jpgSHEditorWriteData(jpgSHEditor* editor, jpgSHEditorData* data);
/* Turns the coefficient blocks of a region read with the input's geometry
   (in: width and height of the region in pixels, pitch 0, size 0, plane 0)
   into the output's: *out (whose plane 0, pitch 0 and size 0 describe the
   caller's buffer; a pitch of 0 takes the input's) gets kind 1 and the
   output's width and height (exchanged for the codes that swap axes). 3 for
   pixel data or an input whose blocks the output cannot take; 2 for buffers
   that do not hold the region. */
LUPEX_API MStatus jpgSHEditorRotateDCTData(jpgSHEditor* editor, const jpgSHEditorData* in,
                                           jpgSHEditorData* out);
/* They do nothing and return 0: the code and the crop are properties, the
   read geometry comes from jpgSHEditorGetDataInfo. */
LUPEX_API MStatus jpgSHEditorRotate(jpgSHEditor* editor, int32_t code);
LUPEX_API MStatus jpgSHEditorCrop(jpgSHEditor* editor, const MIntRect* rect);
LUPEX_API MStatus jpgSHEditorGetReadDataInfo(jpgSHEditor* editor, MIntRect* rect,
                                             jpgSHEditorData* out);

LUPEX_END_DECLS

#endif
