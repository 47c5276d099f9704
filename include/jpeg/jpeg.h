/* libLupex JPEG library: status codes, the records shared by the encoder, the
   decoder and the lossless editor (creation records, stream callback,
   allocator slots, quantisation and Huffman tables, index tables), the
   decoder object, the stream and memory adapters and the forward and inverse
   transforms. C-compatible.

   Every function returns a JPEG status (JPG_OK or one of the 0x8000 family)
   unless it says otherwise. The codec components translate these codes at
   their boundary (MdUtilsDecodeConvertResult, MdUtilsEncodeConvertResult). */
#ifndef LUPEX_JPEG_JPEG_H
#define LUPEX_JPEG_JPEG_H

#include "platform/platform.h"

/* ------------------------------------------------------------------------ */
/* Status codes                                                              */

enum {
    JPG_OK = 0,
    JPG_ERR_BAD_ARGUMENT = 0x8001, /* bad argument, size or state */
    JPG_ERR_NO_MEMORY = 0x8002,
    JPG_ERR_RANGE = 0x8004, /* value out of range while encoding */
    JPG_ERR_UNSUPPORTED = 0x8008,
    JPG_ERR_BAD_DATA = 0x8010, /* bad data or failed read or seek */
    JPG_ERR_WRITE = 0x8020,
    JPG_ERR_NO_INDEX = 0x8040, /* no complete index table */
    JPG_ERR_ABORTED = 0x8FFF   /* aborted by the progress callback */
};

LUPEX_BEGIN_DECLS

/* ------------------------------------------------------------------------ */
/* Stream and memory adapters                                                */

/* A caller's stream function: (op, the caller's stream handle, args). */
typedef int32_t (*JpgStreamCallback)(int32_t op, void* stream, void* args);
enum {
    JPG_STREAM_READ = 0,  /* args: JpgStreamData; result: bytes read */
    JPG_STREAM_WRITE = 1, /* args: JpgStreamData; result: bytes written */
    JPG_STREAM_FLUSH = 2, /* args: NULL; result ignored */
    JPG_STREAM_SEEK = 3,  /* args: JpgStreamSeekArgs; result 0 on success */
    JPG_STREAM_TELL = 4   /* args: NULL; result: current byte position */
};
typedef struct JpgStreamData {
    uint8_t* data;
    int32_t length;
} JpgStreamData;
typedef struct JpgStreamSeekArgs {
    int32_t origin; /* the 16-bit origin widened with its sign: 0 start, 1 end, 2 current */
    int32_t offset;
} JpgStreamSeekArgs;

/* Optional caller allocator: blocks at least 4-byte aligned, or NULL. */
typedef void* (*JpgAllocFn)(int32_t size, void* user);
typedef void (*JpgFreeFn)(void* block, void* user);

/* Raw addresses of the live blocks a codec object took from its caller's
   allocator (0 marks a free slot); the table itself comes from the heap. */
enum { JPG_ALLOC_SLOT_COUNT = 18 };
typedef struct JpgAllocSlots {
    void* blocks[JPG_ALLOC_SLOT_COUNT];
} JpgAllocSlots;

/* With a callback the op goes to it, else to the platform MStream functions;
   a NULL stream gives 0 without calling anything. */
LUPEX_API int32_t JpgStreamRead(void* stream, uint8_t* buffer, int32_t length,
                                JpgStreamCallback callback);
LUPEX_API int32_t JpgStreamWrite(void* stream, const uint8_t* data, int32_t length,
                                 JpgStreamCallback callback);
LUPEX_API int32_t JpgStreamSeek(void* stream, int16_t origin, int32_t offset,
                                JpgStreamCallback callback);
LUPEX_API int32_t JpgStreamTell(void* stream, JpgStreamCallback callback);
LUPEX_API int32_t JpgStreamFlush(void* stream, JpgStreamCallback callback);

/* 16-byte-aligned blocks; the distance to the raw block (1 to 16) is kept in
   the 32-bit word before the returned address. With an allocator the block
   comes from it while a slot is free and the allocator answers, else from the
   system heap. NULL for a negative size or when the heap fails too. */
LUPEX_API void* JpgMemAlloc(int32_t size, JpgAllocFn alloc, JpgAllocSlots* slots, void* user);
LUPEX_API void JpgMemFree(void* p, JpgFreeFn free, JpgAllocSlots* slots, void* user);
LUPEX_API void* JpgMemCopy(void* dst, const void* src, int32_t length); /* returns dst */
LUPEX_API void* JpgMemSet(void* p, int32_t fill, int32_t length);       /* returns p */

/* ------------------------------------------------------------------------ */
/* Tables shared by encoder, decoder and editor                              */

/* 64 entries in natural (row-major) order and a dirty word (a DQT segment is
   still to be written). */
typedef struct JpgQuantTable {
    uint16_t value[64];
    int32_t dirty;
} JpgQuantTable;

/* counts[n] codes of length n (counts[0] unused), the symbols in code order,
   and the encoder's state word (1 built and DHT still to write, 0 otherwise). */
typedef struct JpgHufTable {
    uint8_t counts[17];
    uint8_t symbols[256];
    int32_t state;
} JpgHufTable;

/* Random-access index: this 16-byte head, then `entryCount` 32-bit bit offsets
   (from the stream start to the first bit of the entry's MCU; 0 = empty), then
   `entryComponentCount` signed 16-bit DC predictors, K per entry in component
   order. Little-endian; block size = E x (2K + 4) + 16. */
#define JPG_INDEX_MAGIC 0x18100C0Du
typedef struct JpgIndexTable {
    uint32_t magic;
    int32_t interval;            /* MCUs per entry along an MCU row */
    int32_t entryCount;          /* entries per MCU row x MCU rows */
    int32_t entryComponentCount; /* entryCount x component count */
} JpgIndexTable;

/* How an index table travels between encoder and decoder. */
typedef struct JpgIndexTableRef {
    int32_t size;
    JpgIndexTable* table;
} JpgIndexTableRef;

/* Progress callback: non-zero aborts with JPG_ERR_ABORTED. */
typedef int32_t (*JpgProgressFn)(int32_t percent, void* user);
typedef struct JpgProgress {
    JpgProgressFn callback;
    void* user;
} JpgProgress;

/* ------------------------------------------------------------------------ */
/* Creation records                                                          */

typedef struct JpgDecCreateParam {
    void* stream;           /* MStream*, or the caller's handle for streamCallback */
    int32_t indexInterval;  /* MCUs per index entry; 0 builds no index */
    int32_t readBufferSize; /* bytes; 0 means 4096 */
    int32_t reserved4;
    int32_t reserved5;
    void* allocUser;
    JpgAllocFn alloc;
    JpgFreeFn free;
    JpgStreamCallback streamCallback;
} JpgDecCreateParam;

typedef struct JpgEncCreateParam {
    void* stream;
    int32_t width;
    int32_t height;          /* 0 or negative: open height */
    int32_t writeBufferSize; /* 0 means 4096 */
    int32_t colorType;       /* 0..23 */
    int32_t samplingMode;    /* 0..4 */
    int32_t headerAtCreate;
    void* allocUser;
    JpgAllocFn alloc;
    JpgFreeFn free;
    JpgStreamCallback streamCallback;
} JpgEncCreateParam;

/* ------------------------------------------------------------------------ */
/* Decoder object                                                            */

typedef struct JpgDecContext JpgDecContext;
typedef struct JpgHufReader JpgHufReader;
typedef struct JpgDecCompInfo JpgDecCompInfo;

/* Colour types (property 0x100A). */
enum {
    JPG_COLOR_420 = 0,
    JPG_COLOR_H2V1 = 1, /* chroma halved horizontally */
    JPG_COLOR_H1V2 = 2, /* chroma halved vertically */
    JPG_COLOR_444 = 3,
    JPG_COLOR_GREY = 4,
    JPG_COLOR_OTHER = 5 /* chroma factors from property 0x100B */
};

/* Scan kinds (property 0x100E). */
enum {
    JPG_SCAN_SINGLE = 0,
    JPG_SCAN_PROGRESSIVE = 1,
    JPG_SCAN_MULTI = 2,
    JPG_SCAN_UNSUPPORTED = 3
};

/* Decoder property ids; sizes in the comments (int32 values). */
enum {
    JPG_DEC_PROP_SIZE = 0x1001,           /* get: width, height (8) */
    JPG_DEC_PROP_PRECISION = 0x1002,      /* get (4) */
    JPG_DEC_PROP_SCALE = 0x1003,          /* get/set: 1, 2, 4 or 8 (4) */
    JPG_DEC_PROP_COMPONENTS = 0x1004,     /* get (4) */
    JPG_DEC_PROP_PROGRESS = 0x1005,       /* set: JpgProgress */
    JPG_DEC_PROP_SCALED_SIZE = 0x1006,    /* get (8) */
    JPG_DEC_PROP_MCU_COUNT = 0x1007,      /* get: MCUs per row, MCU rows (8) */
    JPG_DEC_PROP_MCU_SIZE = 0x1008,       /* get: in samples (8) */
    JPG_DEC_PROP_MCU_BLOCKS = 0x1009,     /* get (4) */
    JPG_DEC_PROP_COLOR_TYPE = 0x100A,     /* get (4) */
    JPG_DEC_PROP_CHROMA_FACTORS = 0x100B, /* get (8) */
    JPG_DEC_PROP_BUILD_INDEX = 0x100D,    /* get: any size, runs the index pass */
    JPG_DEC_PROP_SCAN_KIND = 0x100E,      /* get (4) */
    JPG_DEC_PROP_RGB = 0x100F,            /* get (4) */
    JPG_DEC_PROP_INDEX = 0x1010,          /* get/set: JpgIndexTableRef */
    JPG_DEC_PROP_STREAM = 0x1011,         /* set: void* stream */
    JPG_DEC_PROP_INDEX_BUDGET = 0x1012    /* set: bytes (4) */
};

/* Request of ojlJpgDecoderReadMCUs. kind 0 positions only (the decoder
   stores its own handle into `output` and sets count to 0); kind 1 writes the
   MCUs' coefficient blocks (64 int16 each, natural order, MCU after MCU)
   through the first plane, whose pitch counts 16-bit coefficients per MCU
   row; kind 2 writes samples, plane k component k, pitches in bytes. For
   kinds 1 and 2 `output` points to a JpgPlaneSet. */
enum { JPG_READ_POSITION = 0, JPG_READ_COEFFICIENTS = 1, JPG_READ_SAMPLES = 2 };
typedef struct JpgPlaneSet {
    uint8_t** planes;
    int32_t* pitches;
} JpgPlaneSet;
typedef struct JpgReadRequest {
    int32_t kind;
    int32_t count;
    int32_t x;
    int32_t y;
    void* output;
} JpgReadRequest;

/* Creates a decoder over a stream standing at its first byte and reads the
   header. *out is NULL first and the decoder on success. 0x8001 NULL
   arguments; 0x8002; 0x8008 arithmetic, lossless, hierarchical or other
   unsupported frames; 0x8010 bad or truncated headers. */
LUPEX_API int32_t ojlJpgDecoderCreate(JpgDecContext** out, const JpgDecCreateParam* param);
LUPEX_API int32_t ojlJpgDecoderDestroy(JpgDecContext* decoder); /* 0x8001 for NULL */

/* Decodes the next *lines frame lines into planar output, component k into
   planes[k] at its own resolution, one byte per sample, scaled by the DCT
   scale. Whole MCU rows are written: the planes must hold the MCU rows the
   band touches. *lines becomes the lines delivered (fewer at the bottom).
   0x8001 NULL decoder, planes or lines; 0x8008 colour types above 5. */
LUPEX_API int32_t ojlJpgDecoderScanlines(JpgDecContext* decoder, uint8_t* planes[3],
                                         int32_t pitches[3], void* unused, int32_t* lines);
/* As Scanlines, from a further stream that continues this one's tables after
   its SOI; every such stream yields the same lines. */
LUPEX_API int32_t ojlJpgDecoderDefaultScanlines(JpgDecContext* decoder, uint8_t* planes[3],
                                                int32_t pitches[3], void* unused, int32_t* lines,
                                                void* stream);
/* Positions at the request's MCU and delivers its MCUs. 0x8001 for a request
   outside the scan (x, y, a negative count or a run past the last MCU). */
LUPEX_API int32_t ojlJpgDecoderReadMCUs(JpgDecContext* decoder, JpgReadRequest* request);
/* 0x8001 for a NULL decoder or value, or a size other than the id's; ids not
   listed do nothing and give 0. */
LUPEX_API int32_t ojlJpgDecoderGetProp(JpgDecContext* decoder, uint32_t id, void* value,
                                       int32_t size);
LUPEX_API int32_t ojlJpgDecoderSetProp(JpgDecContext* decoder, uint32_t id, void* value,
                                       int32_t size);

/* The decoder's working parts, named so that the encoder, the lossless
   editor and strip joining drive the same code. Readers and component records
   belong to a decoder; bit positions count from offset 0 of the stream. */
LUPEX_API int32_t JpgDecHufInit(JpgHufReader* reader, void* stream);
LUPEX_API int32_t JpgHufRead(JpgHufReader* reader);
LUPEX_API int32_t JpgHufReset(JpgHufReader* reader, int32_t bitPosition);
LUPEX_API int32_t JpgScanHufInit(JpgHufReader* scanReader, JpgDecContext* decoder);
LUPEX_API int32_t JpgScanHufRead(JpgHufReader* scanReader);
LUPEX_API int32_t JpgScanHufReset(JpgHufReader* scanReader, int32_t bitPosition);
LUPEX_API int32_t JpgDecSetHuffTable(JpgDecContext* decoder, int32_t tableId, int32_t tableClass);
LUPEX_API int32_t JpgDecBlock(JpgHufReader* reader, int16_t coef[64], JpgDecCompInfo* component);
LUPEX_API int32_t JpgDecBlockDCFirst(JpgHufReader* reader, int16_t coef[64],
                                     JpgDecCompInfo* component);
LUPEX_API int32_t JpgDecBlockDCRefine(JpgHufReader* reader, int16_t coef[64],
                                      JpgDecCompInfo* component);
LUPEX_API int32_t JpgDecBlockACFirst(JpgHufReader* reader, int16_t coef[64],
                                     JpgDecCompInfo* component);
LUPEX_API int32_t JpgDecBlockACRefine(JpgHufReader* reader, int16_t coef[64],
                                      JpgDecCompInfo* component);
LUPEX_API int32_t JpgDecRestart(JpgDecContext* decoder);
LUPEX_API int32_t JpgDecStreamMCU(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecCoefMCU(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecYCbCrMCU(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecYCbCrLastMCU(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecPCoefMCU(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecPOutCoef(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecPOutYCbCr(JpgDecContext* decoder, int32_t x, int32_t y);
LUPEX_API int32_t JpgDecStuff(uint8_t* out, int32_t step, int32_t pitch, int32_t scale);
LUPEX_API int32_t JpgDecImage(JpgDecContext* decoder, int32_t width, int32_t lines);
LUPEX_API int32_t JpgDecStreamLayer(JpgDecContext* decoder, JpgReadRequest* request);
LUPEX_API int32_t JpgDecDataLayer(JpgDecContext* decoder, JpgReadRequest* request);
LUPEX_API int32_t JpgDecPDataLayer(JpgDecContext* decoder, JpgReadRequest* request);
LUPEX_API int32_t JpgDecIdxUpdate(JpgDecContext* decoder);

/* ------------------------------------------------------------------------ */
/* Forward and inverse transforms                                            */

/* Forward AAN transform with quantisation into 64 coefficients in natural
   order. quant: 64 multipliers then 64 rounding biases (JpgFDCTQ_HQ only). */
LUPEX_API void JpgFDCTQ(int16_t coef[64], const uint8_t* samples, int32_t pixelStep,
                        int32_t rowStep, const uint16_t quant[128]);
LUPEX_API void JpgFDCTQ_HQ(int16_t coef[64], const uint8_t* samples, int32_t pixelStep,
                           int32_t rowStep, const uint16_t quant[128]);

/* Dequantising inverse transforms writing 8x8, 4x4, 2x2 or 1x1 samples.
   lastIndex: zigzag index of the last non-zero coefficient (selects the sparse
   paths); dupRows: every row is also written rowStep / 2 bytes after itself.
   Every coefficient a transform reads is zero on return. */
LUPEX_API void JpgDQIDCT8(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                          const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,
                          int32_t workspace[64]);
LUPEX_API void JpgDQIDCT4(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                          const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,
                          int32_t workspace[64]);
LUPEX_API void JpgDQIDCT2(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                          const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,
                          int32_t workspace[64]);
LUPEX_API void JpgDQIDCT1(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                          const int32_t dequant[64], int32_t dupRows, int32_t lastIndex,
                          int32_t workspace[64]);

/* 4096 / (a(u) a(v)), a(0) = 1, a(k) = sqrt(2) cos(k pi / 16), natural order. */
LUPEX_API const uint16_t jpg_aanscale_tbl[64];
/* 32768 / q rounded, entry 0 = 32768. */
LUPEX_API const uint16_t jpg_invquant_tbl[256];
/* Per DCT scale 0..3: 16384 b_s(u) b_s(v), the multipliers folded into the
   dequantisation tables (D[k] = Q[k] x entry). */
LUPEX_API const int16_t jpg_idct_scale_tbl[4][64];

LUPEX_END_DECLS

#endif
