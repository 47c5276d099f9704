/* libLupex codec component contract: the component record and its operation
   tables, roles, codec types and component ids, the property vocabulary with
   its value records and sizes, the lookup of components by role and codec
   type, and the translation of JPEG-library codes that components apply at
   their boundary. C-compatible.

   A component is made by the create function registered in the component
   manager (OMCM_CreateFn). Its record begins with an MCodecComponent whose
   `ops` points at the operation table, which lives inside the record. The rest
   of the record is private to the component. A component takes its memory
   from the handle stored under OMCM_KEY_MEMORY_HANDLE (absent: the system
   heap); Close frees the record itself. */
#ifndef LUPEX_IMAGING_CODEC_H
#define LUPEX_IMAGING_CODEC_H

#include "imaging/imaging.h"

LUPEX_BEGIN_DECLS

typedef struct MCodecComponent MCodecComponent;

/* The six slots every operation table begins with. The component is always
   the first argument and every slot returns a status (0 success).
   Open's source: a decoder's MStream* positioned at the image (the in-memory
   bitmap decoder: an MdBitmap*); an encoder's MCodecEncodeParams*; the
   editor's record {unused word, input MStream*, output MStream*}.
   GetVersion: any pointer may be null; every component answers
   MCODEC_COMPONENT_VERSION_* and its text. */
typedef struct MCodecComponentCommonOps {
    MStatus (*Open)(MCodecComponent* component, void* source);
    MStatus (*Close)(MCodecComponent* component);
    MStatus (*GetId)(MCodecComponent* component, uint32_t* id);
    MStatus (*GetVersion)(MCodecComponent* component, int32_t* major, int32_t* minor,
                          int32_t* build, char* text, int32_t textLength);
    MStatus (*GetProp)(MCodecComponent* component, uint32_t id, void* value, int32_t size);
    MStatus (*SetProp)(MCodecComponent* component, uint32_t id, void* value, int32_t size);
} MCodecComponentCommonOps;

/* Decoder table. Scanlines writes the next lines into the three planes
   (planes a format does not have are null with pitch 0), sets *firstLine to
   the image row of the first line delivered (0 at the start of every pass of
   an interlaced image) and *lineCount, which holds the lines wanted on entry,
   to the lines delivered. A component of line-data kind 4 delivers its whole
   current crop in one call whatever the count. */
typedef struct MCodecComponentOps {
    MCodecComponentCommonOps common;
    MStatus (*Scanlines)(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                         int32_t* firstLine, int32_t* lineCount);
} MCodecComponentOps;

/* Encoder table. Scanlines consumes *lineCount lines from the planes and
   writes the lines it took into *lineCount. */
typedef struct MCodecComponentEncoderOps {
    MCodecComponentCommonOps common;
    MStatus (*Scanlines)(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                         int32_t* lineCount);
} MCodecComponentEncoderOps;

/* Table of a decoder opened by file name (id MD_COMPONENT_ID_NAMED_DECODER):
   the decoder table, an unused eighth slot, and OpenByName in the ninth,
   called instead of Open after property 1 has been set to the caller's value. */
typedef struct MCodecComponentNamedOps {
    MCodecComponentOps decoder;
    void* reserved7;
    MStatus (*OpenByName)(MCodecComponent* component, MStream* stream, const char* fileName,
                          uint32_t format);
} MCodecComponentNamedOps;

/* Editor table, twelve slots; slots 6 and 8 answer 3. The data records of
   slots 7 and 9 to 11 are the JPEG editor's. */
typedef struct MCodecComponentEditorOps {
    MCodecComponentCommonOps common;
    MStatus (*Unsupported6)(MCodecComponent* component);
    MStatus (*TransformDCT)(MCodecComponent* component, void* source, void* destination);
    MStatus (*Unsupported8)(MCodecComponent* component);
    MStatus (*GetDataInfo)(MCodecComponent* component, MIntRect* rect, void* data);
    MStatus (*ReadData)(MCodecComponent* component, MIntRect* rect, void* data);
    MStatus (*WriteData)(MCodecComponent* component, void* data);
} MCodecComponentEditorOps;

/* The head of every component record. A component sets `ops` to the common
   slots of its own table (the table's first member), so the typed tables are
   reached with the helpers below. */
struct MCodecComponent {
    const MCodecComponentCommonOps* ops;
};

static inline const MCodecComponentOps* MCodecDecoderOps(const MCodecComponent* c) {
    return (const MCodecComponentOps*)c->ops;
}
static inline const MCodecComponentEncoderOps* MCodecEncoderOps(const MCodecComponent* c) {
    return (const MCodecComponentEncoderOps*)c->ops;
}
static inline const MCodecComponentNamedOps* MCodecNamedOps(const MCodecComponent* c) {
    return (const MCodecComponentNamedOps*)c->ops;
}
static inline const MCodecComponentEditorOps* MCodecEditorOps(const MCodecComponent* c) {
    return (const MCodecComponentEditorOps*)c->ops;
}

/* What every component's GetVersion answers: 2.0.2 and "01252007", formatted
   by ODK_FormatVersionInfo. */
#define MCODEC_COMPONENT_VERSION_MAJOR 2
#define MCODEC_COMPONENT_VERSION_MINOR 0
#define MCODEC_COMPONENT_VERSION_BUILD 2
#define MCODEC_COMPONENT_VERSION_TEXT "01252007"

/* MdComponentRole: the top byte of a search key (a key is role | codec type). */
typedef uint32_t MdComponentRole;
#define MD_COMPONENT_ROLE_MASK 0xFF000000u
#define MD_COMPONENT_ROLE_DECODER OMCM_ROLE_DECODER
#define MD_COMPONENT_ROLE_ENCODER OMCM_ROLE_ENCODER
#define MD_COMPONENT_ROLE_EDITOR OMCM_ROLE_EDITOR

/* MdCodecType: the low 16 bits of a search key and the codec type of a
   registration; a registration of type MD_CODEC_TYPE_ANY matches every type. */
typedef uint32_t MdCodecType;
enum {
    MD_CODEC_TYPE_MASK = 0xFFFFu,
    MD_CODEC_TYPE_NONE = 0,
    MD_CODEC_TYPE_BMP = 1,
    MD_CODEC_TYPE_JPEG = OMCM_CODEC_JPEG,
    MD_CODEC_TYPE_GIF = OMCM_CODEC_GIF,
    MD_CODEC_TYPE_PNG = 4,
    MD_CODEC_TYPE_WBMP = 5,
    MD_CODEC_TYPE_TIFF = 6,
    MD_CODEC_TYPE_SWF = 7,
    MD_CODEC_TYPE_SVG = 8,
    MD_CODEC_TYPE_ICO = 9,
    MD_CODEC_TYPE_MBITMAP = OMCM_CODEC_MBITMAP,
    MD_CODEC_TYPE_ANY = 0xFFFFu
};

/* MdComponentId: the components of the system, all registered with priority
   OMCM_PRIORITY_DEFAULT. */
typedef uint32_t MdComponentId;
#define MD_COMPONENT_ID_JPEG_DECODER OMCM_ID_JPEG_DECODER
#define MD_COMPONENT_ID_JPEG_ENCODER OMCM_ID_JPEG_ENCODER
#define MD_COMPONENT_ID_JPEG_EDITOR OMCM_ID_JPEG_EDITOR
#define MD_COMPONENT_ID_GIF_DECODER OMCM_ID_GIF_DECODER
#define MD_COMPONENT_ID_GIF_ENCODER OMCM_ID_GIF_ENCODER
#define MD_COMPONENT_ID_MBITMAP_DECODER OMCM_ID_MBITMAP_DECODER
#define MD_COMPONENT_ID_NAMED_DECODER 0x81001FFFu /* opened by file name; none registered */

/* Line-data kinds (property 1). */
enum {
    MCODEC_LINES_PACKED = 2,     /* packed lines, any number per Scanlines call */
    MCODEC_LINES_PLANAR_CROP = 4 /* three planes, the whole crop per call */
};

/* MCodecPropId: properties are read and written as (id, value, size), the
   size matching the id (a component answers 2 for a wrong size). Values are
   little-endian machine words unless a record is named. Ids the codec objects
   do not interpret go to the component unchanged. */
typedef uint32_t MCodecPropId;
enum {
    MCODEC_PROP_LINE_DATA_KIND = 1,          /* i32, MCODEC_LINES_* */
    MCODEC_PROP_IMAGE_SIZE = 2,              /* MdSize */
    MCODEC_PROP_PIXEL_FORMAT = 3,            /* u32 colour id of the caller's lines */
    MCODEC_PROP_TRANSPARENT_INDEX = 4,       /* u8, default 255 */
    MCODEC_PROP_YUV_VARIANT = 5,             /* u32: 0, 0x1000, 0x2000 or 0x3000 */
    MCODEC_PROP_BACKGROUND = 6,              /* u32 colour for transparent pixels */
    MCODEC_PROP_PALETTE_COUNT = 0x1000,      /* i32 */
    MCODEC_PROP_PALETTE = 0x1001,            /* up to 256 entries of B, G, R, unused */
    MCODEC_PROP_PROGRESS = 0x1002,           /* MCodecProgress */
    MCODEC_PROP_SOURCE_BITS = 0x1005,        /* i32 bits per pixel of the source */
    MCODEC_PROP_CROP = 0x1006,               /* MIntRect */
    MCODEC_PROP_OUTPUT_SIZE = 0x1007,        /* MdSize */
    MCODEC_PROP_COMPONENT_FORMAT = 0x1008,   /* u32 colour id of the component's lines */
    MCODEC_PROP_REGION = 0x100A,             /* MIntRect of the output image */
    MCODEC_PROP_RESIZE_MODE = 0x100B,        /* i32 MCODEC_RESIZE_* */
    MCODEC_PROP_ROTATION = 0x100C,           /* i32 degrees */
    MCODEC_PROP_MIRROR = 0x100D,             /* i32: 0 none, 1 left-right, 2 up-down */
    MCODEC_PROP_FRAME_TRANSPARENCY = 0x100E, /* i32 */
    MCODEC_PROP_BMP_DECODE_OPTION = 0x1203,  /* i32 */
    MCODEC_PROP_GIF_GLOBAL_INFO = 0x1302,    /* 20 bytes */
    MCODEC_PROP_GIF_ENCODE_FRAME = 0x1304,
    MCODEC_PROP_GIF_FRAME_INFO = 0x1305, /* GifFrameInfo, 32 bytes */
    MCODEC_PROP_GIF_FRAME_COUNT = 0x1306,
    MCODEC_PROP_PASS_COUNT = 0x1401,        /* i32 */
    MCODEC_PROP_PNG_TRANSPARENCY = 0x1402,  /* i32 */
    MCODEC_PROP_PLANE_SIZES = 0x1504,       /* i32[3] */
    MCODEC_PROP_PLANE_PITCHES = 0x1505,     /* i32[3] */
    MCODEC_PROP_CHROMA_TABLE_1 = 0x1509,    /* i32[256] indexed by luma */
    MCODEC_PROP_CHROMA_TABLE_2 = 0x1510,    /* i32[256] */
    MCODEC_PROP_RGB565_DITHER = 0x1511,     /* i32 */
    MCODEC_PROP_ICON_MASK_ROW = 0x1602,     /* u8* */
    MCODEC_PROP_INDEX_TABLE = 0x1604,       /* JpgIndexTable*: the JPEG index table */
    MCODEC_PROP_INDEX_SIZE = 0x1605,        /* i32 bytes of the index table */
    MCODEC_PROP_INDEX_INTERVAL = 0x1606,    /* i32 MCUs per index entry */
    MCODEC_PROP_INDEX_BUDGET = 0x1607,      /* i32 bytes the index may take */
    MCODEC_PROP_INDEX_BUILD = 0x1608,       /* i32: the decoder's index-filling pass */
    MCODEC_PROP_JPEG_STRIP_MODE = 0x1609,   /* i32: 1 restart markers off, strip trailer written */
    MCODEC_PROP_ALPHA = 0x1803,             /* i32 */
    MCODEC_PROP_STRIP_LIST = 0x1901,        /* MdBitmap[n] */
    MCODEC_PROP_ENCODER_FORMAT = 0x2002,    /* u32 old colour id */
    MCODEC_PROP_JPEG_QUALITY = 0x2101,      /* i32 */
    MCODEC_PROP_HEADER_BYTES = 0x2102,      /* 1 to 65535 bytes */
    MCODEC_PROP_BMP_ENCODE_OPTION = 0x2203, /* i32 */
    MCODEC_PROP_EDIT_TRANSFORM = 0x3001,
    MCODEC_PROP_EDIT_CROP = 0x3002,
    MCODEC_PROP_FRAME_DELAY = 0x4001,    /* i32 */
    MCODEC_PROP_FRAME_DISPOSAL = 0x4002, /* i32 */
    MCODEC_PROP_MCU_SIZE = 0xFF01        /* MdSize */
};

/* Resize modes (property 0x100B), handed to the post-processor as its
   interpolation. */
enum {
    MCODEC_RESIZE_NEAREST = 1,
    MCODEC_RESIZE_BILINEAR = 2,
    MCODEC_RESIZE_AUTO = 8 /* bilinear for a real reduction, else nearest */
};

/* Progress callback of property 0x1002: a non-zero answer aborts. */
typedef struct MCodecProgress {
    int32_t (*callback)(int32_t percent, void* user);
    void* user;
} MCodecProgress;

/* The record an encoder component's Open takes. `format` is the old colour id
   of the rows; a component may rewrite it before its Open. The resolutions
   are pixels per metre. */
typedef struct MCodecEncodeParams {
    MStream* stream;
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t xResolution;
    int32_t yResolution;
} MCodecEncodeParams;

/* The GIF codec's logical screen (property 0x1302, 20 bytes). */
typedef struct GifScreenInfo {
    uint16_t width;
    uint16_t height;
    int32_t globalTableBits; /* flags bits 0-2 plus 1 */
    int32_t globalTable;     /* 0x80 when a global colour table exists, else 0 */
    int32_t sorted;          /* 8 or 0 */
    uint8_t colourResolution;
    uint8_t background; /* background colour index */
    uint8_t reserved[2];
} GifScreenInfo;

/* A GIF frame (property 0x1305, 32 bytes). */
typedef struct GifFrameInfo {
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    int16_t localTableBits; /* flags bits 0-2 plus 1 */
    int16_t delay;          /* hundredths of a second */
    int32_t disposal;       /* 0..7 */
    uint32_t localTable;    /* 0x80 or 0 */
    uint32_t interlaced;    /* 0x40 or 0 */
    uint32_t transparent;   /* 1 or 0 */
    uint8_t transparentIndex;
    uint8_t reserved[3];
} GifFrameInfo;

/* Value sizes in bytes; records that carry pointers have their real size. */
enum {
    MCODEC_PROP_SIZE_WORD = 4, /* ids 1, 3, 5, 6, 0x1000, 0x1005, 0x1008, 0x100B-0x100E, ... */
    MCODEC_PROP_SIZE_TRANSPARENT_INDEX = 1,
    MCODEC_PROP_SIZE_SIZE = (int)sizeof(MdSize),   /* ids 2, 0x1007, 0xFF01 */
    MCODEC_PROP_SIZE_RECT = (int)sizeof(MIntRect), /* ids 0x1006, 0x100A */
    MCODEC_PROP_SIZE_PALETTE_MAX = 1024,
    MCODEC_PROP_SIZE_PROGRESS = (int)sizeof(MCodecProgress),
    MCODEC_PROP_SIZE_GIF_GLOBAL_INFO = (int)sizeof(GifScreenInfo),
    MCODEC_PROP_SIZE_GIF_FRAME_INFO = (int)sizeof(GifFrameInfo),
    MCODEC_PROP_SIZE_PLANES = 12, /* ids 0x1504, 0x1505 */
    MCODEC_PROP_SIZE_CHROMA_TABLE = 1024,
    MCODEC_PROP_SIZE_ICON_MASK_ROW = (int)sizeof(uint8_t*),
    MCODEC_PROP_SIZE_STRIP_ENTRY = (int)sizeof(MdBitmap) /* 0x1901: a multiple of it */
};

/* Codec type of a file-format flag (MD_FILE_FORMAT_*); 0 for any other value. */
LUPEX_API uint32_t MdUtilsFileFormatToCodecType(uint32_t fileFormat);

/* Writes into ids (cleared by the caller) the registered components whose
   role equals key & MD_COMPONENT_ROLE_MASK and whose codec type is
   MD_CODEC_TYPE_ANY or key & MD_CODEC_TYPE_MASK, highest priority first,
   equal priorities in decreasing id order; at most `max` ids, from the first
   ten matches in id order. Returns 0; 2 for a null manager or ids;
   0x80000 when nothing matches. */
LUPEX_API MStatus MdUtilsFindCodecComponents(OMCM_CMgr* manager, uint32_t key, uint32_t* ids,
                                             int32_t max);

/* JPEG-library codes to library statuses: 0x8001 and 0x8004 -> 2, 0x8002 -> 4,
   0x8008 -> 3, 0x8010 -> 0x1006 (decoding) or 0x1007 (encoding),
   0x8020 -> 0x1007, 0x8FFF -> 1; every other code passes unchanged. */
LUPEX_API MStatus MdUtilsDecodeConvertResult(int32_t code);
LUPEX_API MStatus MdUtilsEncodeConvertResult(int32_t code);

/* ------------------------------------------------------------------------ */
/* Codec objects                                                             */
/* ------------------------------------------------------------------------ */

/* A decoding or encoding codec object: one encoded image being read or
   written through a component found in the component manager. It owns its
   component and buffers until MCodec_Destroy. One thread per object; objects
   of one manager share its unlocked post-processor cache. */
typedef struct MCodec MCodec;

/* Opens a decoder for the image in the stream: the format comes from the
   header, the component is `componentId` or, for 0, each decoder of the
   format's codec type in turn (a creation failure ends the search; a
   component that does not open is closed and the next one tried). Returns 0;
   2 for null arguments; 3 for a header of no known format, a format without
   codec or no candidate; 4 without memory; 0x80000 when no decoder is
   registered; otherwise the last component's status. On failure nothing is
   left allocated and *codec is untouched. */
LUPEX_API MStatus MCodec_DecodeCreate(OMCM_CMgr* manager, MStream* stream, uint32_t componentId,
                                      MCodec** codec);
/* As MCodec_DecodeCreate with the format given (0: from the header; a WBMP
   header under a file name with another extension, and an unknown header,
   search every decoder), the excluded component ids skipped and a decoder
   opened by name (MD_COMPONENT_ID_NAMED_DECODER) given `openValue` as
   property 1. */
LUPEX_API MStatus MCodec_CreateDecoderEx(OMCM_CMgr* manager, MStream* stream, uint32_t format,
                                         int32_t openValue, uint32_t* excludedIds,
                                         int32_t excludedCount, MCodec** codec);
LUPEX_API MStatus MCodec_CreateDecoderExWithFileName(OMCM_CMgr* manager, MStream* stream,
                                                     const char* fileName, uint32_t format,
                                                     int32_t openValue, uint32_t* excludedIds,
                                                     int32_t excludedCount, MCodec** codec);

/* Opens the encoder for a file format (or the component `componentId`) on
   params->stream; params->format is rewritten to the format the component
   takes. Returns 0; 2 for null arguments or a zero size; 3 for a format
   without codec; 4; 0x80000; a component status. When the result is not 0
   but *codec is set, the caller destroys it. */
LUPEX_API MStatus MCodec_EncodeCreate(OMCM_CMgr* manager, MCodecEncodeParams* params,
                                      uint32_t fileFormat, uint32_t componentId, MCodec** codec);

/* Properties (MCODEC_PROP_*): the object answers the ids it keeps and passes
   every other id to its component. Returns 0; 2 for a null codec or value or
   a wrong size; 3 for a format it cannot convert to; 4; 5 without a
   component; a component status. */
LUPEX_API MStatus MCodec_GetProp(MCodec* codec, uint32_t id, void* value, int32_t size);
LUPEX_API MStatus MCodec_SetProp(MCodec* codec, uint32_t id, void* value, int32_t size);

/* Decodes the next lines (or, in region mode, the region set with
   MCODEC_PROP_REGION, scaled to the output size) into the caller's planes in
   the caller's format. *firstLine is the image row of the first line
   delivered; *lineCount holds the lines wanted and becomes the lines done.
   Returns 0; 2 for null arguments or a region that does not fit the output;
   3 when the component's lines cannot be converted; 4; 5 without a
   component; a component status or the progress callback's answer. */
LUPEX_API MStatus MCodec_DecodeScanlines(MCodec* codec, uint8_t** planes, int32_t* pitches,
                                         int32_t* firstLine, int32_t* lineCount);
/* Decodes `rect` of the image (null: the whole image), scaled by `zoom`
   (0 < zoom <= 1), into a packed buffer of the caller format. Returns 0; 2
   for null arguments or a rectangle outside the image; 3; 4; 5 for an
   encoding object, no component or a zoom outside (0, 1]. */
LUPEX_API MStatus MCodec_DecodeData(MCodec* codec, double zoom, const MIntRect* rect,
                                    uint8_t* destination, int32_t destinationPitch);

/* Encodes *rowCount rows of the whole image (the caller passes every row in
   one call) from the caller's format declared with MCODEC_PROP_ENCODER_FORMAT;
   *rowCount is not changed. Returns 0; 2 for null arguments or a component
   that takes no rows; 3; 4; a component status. */
LUPEX_API MStatus MCodec_EncodeScanlines(MCodec* codec, uint8_t** planes, int32_t* pitches,
                                         int32_t* rowCount);
/* Encodes the whole image (line-height rows) from one plane in the
   component's format. */
LUPEX_API MStatus MCodec_EncodeData(MCodec* codec, uint8_t* data, int32_t pitch);
/* Hands the rows to the component unchanged; *rowCount becomes the rows it
   took. Returns its status; 2 without a component. */
LUPEX_API MStatus MCodec_EncodeLinesDirect(MCodec* codec, uint8_t** planes, int32_t* pitches,
                                           int32_t* rowCount);

/* Closes the component and frees everything the object holds. Returns 0; 2
   for null. */
LUPEX_API MStatus MCodec_Destroy(MCodec* codec);

LUPEX_END_DECLS

#endif
