/* libLupex zoom engine upscaling: super clarity (OSC_*), integer-factor super
   resolution and its stages (OSR_*), bilinear plane resizing, chroma doubling
   and the learned filter tables. C-compatible. */
#ifndef LUPEX_ENGINE_UPSCALE_OSC_H
#define LUPEX_ENGINE_UPSCALE_OSC_H

#include <stdint.h>

#include "engine/core/otv.h"
#include "platform/platform.h"

LUPEX_BEGIN_DECLS

/* Per-call parameters of super clarity; exchanged by value, so its 28-byte
   layout is fixed. */
typedef struct OSC_PARAM {
    int32_t path;          /* 3: plain path (edge gain + bicubic); else trained path */
    int32_t mode;          /* the caller's run mode; not read here */
    float level;           /* not read here */
    float edgeGain;        /* gain of the plain path's edge sharpening */
    int32_t reserved1;     /* 0 */
    int32_t reserved2;     /* 8 */
    int32_t processChroma; /* 0: luma only; non-zero: chroma as well */
} OSC_PARAM;

/* Bilinear resize table: 32-bit words {n, line buffer A, line buffer B, column
   entries, row entries}; entries hold the source index in bits 0-15 and the Q7
   weight of the next index in bits 16-31. One table serves one thread. */
typedef struct BL_RESIZE_TABLE BL_RESIZE_TABLE;

/* Row weights Q6 and column weights Q7, taps at index - 1 .. index + 2. The
   caller allocates the arrays and the row buffer (at least the source row's
   samples; bytes for the packed layouts). */
typedef struct OSR_BICUBIC_TABLE {
    int32_t* rowWeights;    /* dstH x 4 */
    int32_t* rowIndices;    /* dstH */
    int32_t* columnWeights; /* dstW x 4 */
    int32_t* columnIndices; /* dstW */
    int32_t firstRowZone;   /* floor(dstH / srcH) */
    int32_t firstColumnZone;
    int32_t lastRowZone; /* floor(2 dstH / srcH) */
    int32_t lastColumnZone;
    int16_t* rowBuffer;
} OSR_BICUBIC_TABLE;

struct OSC_HANDLE;

/* One part of a two-way bilinear resize. */
typedef struct BL_RESIZE_JOB {
    const uint8_t* src;
    int32_t srcWidth, srcHeight, srcPitch, channels;
    uint8_t* dst;
    int32_t dstWidth, dstHeight, dstPitch;
    int32_t firstRow, endRow;
    BL_RESIZE_TABLE* table;
    struct OSC_HANDLE* owner;
    int32_t result;
    int32_t part; /* 1 or 2 */
} BL_RESIZE_JOB;

/* Integer-factor super-resolution record. */
typedef struct OSC_NX {
    int32_t srcWidth, srcHeight;
    int32_t dstWidth, dstHeight;
    uint32_t format;
    int32_t factor;                 /* 2 or 3 */
    const int16_t* table;           /* sr_param_data (2) or sr_param_data_3x_13 (3) */
    int32_t edgePitch;              /* source width rounded up to a multiple of 4 */
    uint8_t* edgeBitmap;            /* srcHeight x edgePitch bytes */
    uint8_t* edgeMap;               /* srcHeight x edgePitch bytes */
    BL_RESIZE_TABLE** chromaTable1; /* the owning handle's chroma tables, or NULL */
    BL_RESIZE_TABLE** chromaTable2;
    otvMEvent* event;
} OSC_NX;

/* The luma job of one integer-factor call. */
typedef struct OSR_CONTEXT {
    int32_t srcWidth, srcHeight, srcPitch;
    const uint8_t* src;
    int32_t dstWidth, dstHeight, dstPitch;
    uint8_t* dst;
    uint32_t format;
    int32_t factor;
    int32_t edgePitch;
    uint8_t* edgeBitmap;
    uint8_t* edgeMap;
    const int16_t* table;
    otvMEvent* event; /* signalled by part 2 of each split */
} OSR_CONTEXT;

/* Super-clarity handle, bound to one format and one pair of sizes. */
typedef struct OSC_HANDLE {
    int32_t srcWidth, srcHeight;
    int32_t dstWidth, dstHeight;
    uint32_t format;
    float scale;                /* max(dstW / srcW, dstH / srcH) */
    OSVLOFFSCREEN intermediate; /* integer-factor result before the fit */
    uint8_t* edgeSharpenBuffer; /* 5 x (dstW rounded up to 4) bytes */
    OSC_NX* nx;                 /* NULL unless the scale exceeds 1 */
    BL_RESIZE_TABLE* lumaTable;
    BL_RESIZE_TABLE* lumaTableCopy;
    BL_RESIZE_TABLE* chromaTable;
    BL_RESIZE_TABLE* chromaTableCopy;
    otvMThread workerThread1, workerThread2;
    otvMEvent* event1;
    otvMEvent* event2;
    int32_t result1, result2;
} OSC_HANDLE;

typedef struct OSC_CHROMA_JOB {
    OSC_NX* owner;
    BL_RESIZE_TABLE** table;
    const uint8_t* src;
    uint8_t* dst;
    int32_t srcWidth, srcHeight, srcPitch;
    int32_t dstWidth, dstHeight, dstPitch;
    int32_t firstRow, endRow;
    int32_t channels;
    int32_t reserved;
    int32_t part;
} OSC_CHROMA_JOB;

typedef struct OSR_EDGE_JOB {
    OSR_CONTEXT* context;
    const uint8_t* src;
    uint8_t* dst;
    uint8_t* edgeBitmap;
    uint8_t* edgeMap;
    int32_t srcWidth, srcPitch;
    int32_t dstWidth, dstPitch;
    int32_t edgePitch;
    int32_t gainQ16; /* sharpening gain of otvEdgeDetectThread; 0 for the edge map */
    int32_t factor;
    uint32_t format;
    int32_t firstRow, endRow;
    int32_t reserved;
    int32_t part;
} OSR_EDGE_JOB;

typedef struct OSR_BITMAP_JOB {
    OSR_CONTEXT* context;
    uint8_t* edgeBitmap;
    const uint8_t* edgeMap;
    int32_t srcWidth, edgePitch;
    int32_t firstRow, endRow;
    int32_t reserved;
    int32_t part;
} OSR_BITMAP_JOB;

typedef struct OSR_BICUBIC_JOB {
    OSR_CONTEXT* context;
    uint8_t* buffer;
    int32_t width, rows, pitch;
    int32_t part;
} OSR_BICUBIC_JOB;

typedef struct OSR_TRAIN_JOB {
    OSR_CONTEXT* context;
    int32_t firstRow, endRow;
    int32_t part;
} OSR_TRAIN_JOB;

/* ---- Super clarity ---- */

/* Defaults by type 0..4; 2 for NULL or another type (then level and edgeGain
   are left as they were). */
LUPEX_API MStatus OSC_GetDefaultParam(int32_t type, OSC_PARAM* param);
/* 0; 2 for a NULL handle pointer; 3 for a packed or unknown format or sizes
   that are not positive and even; 4 when memory runs out. */
LUPEX_API MStatus OSC_InitSuperClarity(MMemHandle mem, OSC_HANDLE** handle, uint32_t format,
                                       int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                       int32_t dstHeight);
/* Enlarges (or reduces) src into dst. 2 for NULL arguments and for images
   whose sizes, planes or pitches do not match the handle, 3 for a format other
   than the handle's, else the integer-factor stage's status or 0. */
LUPEX_API MStatus OSC_SuperClarity(OSC_HANDLE* handle, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                                   const OSC_PARAM* param);
/* Releases the handle and everything it holds; sets *handle to NULL. */
LUPEX_API void OSC_UninitSuperClarity(MMemHandle mem, OSC_HANDLE** handle);

/* ---- Integer-factor super resolution ---- */

LUPEX_API MStatus OSC_InitSuperClarity_nX(MMemHandle mem, OSC_NX** record, uint32_t format,
                                          int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                          int32_t dstHeight);
LUPEX_API MStatus OSC_SuperClarity_nX(OSC_NX* record, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                                      const OSC_PARAM* param);
LUPEX_API void OSC_UninitSuperClarity_nX(MMemHandle mem, OSC_NX** record);
LUPEX_API int32_t otvSuperClarityChromaThread(OSC_CHROMA_JOB* job);
/* 0; 2 for a NULL or inconsistent context; 3 for an unsupported format or
   factor. */
LUPEX_API MStatus OSR_VideoLumUpscaler(OSR_CONTEXT* context, const OSC_PARAM* param);

/* ---- Bilinear plane resizing ---- */

LUPEX_API MStatus ImageResize_AllocMem_BL(MMemHandle mem, int32_t srcWidth, int32_t srcHeight,
                                          int32_t channels, int32_t dstWidth, int32_t dstHeight,
                                          BL_RESIZE_TABLE** table);
LUPEX_API MStatus ImageResize_CpyMem_BL(MMemHandle mem, int32_t srcWidth, int32_t srcHeight,
                                        int32_t channels, int32_t dstWidth, int32_t dstHeight,
                                        BL_RESIZE_TABLE** from, BL_RESIZE_TABLE** to);
LUPEX_API MStatus ImageResize_BL(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                 int32_t srcPitch, int32_t channels, uint8_t* dst, int32_t dstWidth,
                                 int32_t dstHeight, int32_t firstRow, int32_t endRow,
                                 int32_t dstPitch, BL_RESIZE_TABLE** table);
LUPEX_API int32_t thread_ImageResize_BL(BL_RESIZE_JOB* job);

/* ---- Edge maps and edge bitmaps ---- */

LUPEX_API int32_t otvLumEdgeMapThread(OSR_EDGE_JOB* job);
LUPEX_API int32_t otvEdgeDetectThread(OSR_EDGE_JOB* job);
LUPEX_API int32_t otvLumEdgeBitmapThread(OSR_BITMAP_JOB* job);
LUPEX_API void OSR_PreProcess_EdgeDetection_NoGain(OSR_CONTEXT* context);
LUPEX_API void OSR_PreProcess_EdgeDetection(OSR_CONTEXT* context, float gain);
LUPEX_API void OSR_PreProcess_EdgeDilation_Bit(OSR_CONTEXT* context);
LUPEX_API void OSR_PreProcess_EdgeDilation(OSR_CONTEXT* context);

/* ---- Sequential-buffer bicubic upscaling ---- */

/* Clamp to 0..255 for indices -62 .. 291: 62 zeros, the identity, 36 x 255. */
LUPEX_API const uint8_t OSR_ClampTable[354];

LUPEX_API void OSR_Bicubic_SeqBuf_3x_Edge(uint8_t* buffer, int32_t width, int32_t height,
                                          int32_t pitch, const uint8_t* edgeMap, int32_t edgePitch);
LUPEX_API void OSR_Bicubic_SeqBuf_MT(OSR_CONTEXT* context);
LUPEX_API void OSR_Bicubic_SeqBuf_3x_MT(OSR_CONTEXT* context);
LUPEX_API void OSR_Bicubic_SeqBuf2_MT(OSR_CONTEXT* context);
LUPEX_API int32_t thread_OSR_Bicubic_SeqBuf(OSR_BICUBIC_JOB* job);
LUPEX_API int32_t thread_OSR_Bicubic_SeqBuf_3x(OSR_BICUBIC_JOB* job);
LUPEX_API int32_t thread_OSR_Bicubic_SeqBuf2(OSR_BICUBIC_JOB* job);

/* ---- Trained upscalers ---- */

/* Learned class filters, little-endian int16: 256 x 36 (Q14), 256 x 27 (Q13),
   4096 x 104 (Q13). */
LUPEX_API const int16_t sr_param_data[9216];
LUPEX_API const int16_t sr_param_data_2x_9[6912];
LUPEX_API const int16_t sr_param_data_3x_13[425984];

LUPEX_API void OSR_VideoTrainSpatialUpScaler_MF_Bit(OSR_CONTEXT* context, int32_t firstRow,
                                                    int32_t endRow);
LUPEX_API void OSR_VideoTrainSpatialUpScaler_MF_Bit_MT(OSR_CONTEXT* context);
LUPEX_API void OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(OSR_CONTEXT* context, int32_t firstRow,
                                                       int32_t endRow);
LUPEX_API void OSR_VideoTrainSpatialUpScaler_3x_MF_Bit_MT(OSR_CONTEXT* context);
LUPEX_API void OSR_VideoTrainSpatialUpScaler_YUYV_MF_Bit(OSR_CONTEXT* context);
LUPEX_API void OSR_VideoTrainSpatialUpScaler_3x_MF(OSR_CONTEXT* context);
LUPEX_API int32_t thread_OSR_VideoTrainSpatialUpScaler_MF_Bit(OSR_TRAIN_JOB* job);
LUPEX_API int32_t thread_OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(OSR_TRAIN_JOB* job);
/* The tables are built in; these load nothing. */
LUPEX_API void TrainData_File2Array_2x(void);
LUPEX_API void TrainData_File2Array_3x(void);

/* ---- Kernel families: one declaration per row of the kernel table ---- */

#define LUPEX_OSR_SHAPE_PackedChroma                                                          \
    (const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch, uint8_t* dst, \
     int32_t dstWidth, int32_t dstHeight, int32_t dstPitch)
#define LUPEX_OSR_SHAPE_BandedChroma                                                          \
    (const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch, uint8_t* dst, \
     int32_t dstWidth, int32_t dstHeight, int32_t firstRow, int32_t endRow, int32_t dstPitch)
#define LUPEX_OSR_SHAPE_PlaneFill (uint8_t * buffer, int32_t width, int32_t height, int32_t pitch)
#define LUPEX_OSR_SHAPE_GridBlock (uint8_t * grid, int32_t pitch, const int16_t* table)
#define LUPEX_OSR_SHAPE_SevenPoint                                                      \
    (uint8_t * plane, int32_t width, int32_t height, int32_t pitch, const uint8_t* map, \
     int32_t mapPitch, float gain, uint8_t* work)
#define LUPEX_OSR_SHAPE_VideoScale                                                            \
    (const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, \
     int32_t dstHeight, int32_t srcPitch, int32_t dstPitch, OSR_BICUBIC_TABLE* table)

#define OSR_KERNEL(name, shape, ...) LUPEX_API void name LUPEX_OSR_SHAPE_##shape;
#include "engine/upscale/kernel_table.inc"
#undef OSR_KERNEL

LUPEX_END_DECLS

#endif
