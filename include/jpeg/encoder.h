/* libLupex JPEG encoder: the encoder object (baseline Huffman-coded JFIF
   from image lines, whole MCUs or coefficient blocks), its tables and header
   writer, the encoding loop, index tables and strip joining, and the JPEG
   encoder component of the codec framework. C-compatible.

   Every function returns a JPEG status (JPG_OK or the 0x8000 family of
   jpeg/jpeg.h) unless it says otherwise; the component (MEncoder_OJL2*)
   returns library statuses. */
#ifndef LUPEX_JPEG_ENCODER_H
#define LUPEX_JPEG_ENCODER_H

#include "jpeg/jpeg.h"

LUPEX_BEGIN_DECLS

typedef struct JpgEncContext JpgEncContext;
typedef struct JpgEncCompInfo JpgEncCompInfo;
typedef struct JpgHufWriter JpgHufWriter;

/* Progress callback of property 0x2003: (percentage 0..100, user data); a
   non-zero answer stops the encoding with JPG_ERR_ABORTED. */
typedef JpgProgressFn JpgEncProgressFn;

/* Input colour types (JpgEncCreateParam.colorType). P0..P2 are the caller's
   plane pointers, S0..S2 its pitches. */
enum {
    JPG_ENC_GREY = 0,         /* Y = P0 */
    JPG_ENC_YUV420 = 1,       /* planar, chroma halved both ways */
    JPG_ENC_YUV422 = 2,       /* planar, chroma halved horizontally */
    JPG_ENC_YUV440 = 3,       /* planar, chroma halved vertically */
    JPG_ENC_YUV444 = 4,       /* planar */
    JPG_ENC_RGB_PLANAR = 5,   /* R, G, B planes, row pitch S0 */
    JPG_ENC_COEFFICIENTS = 6, /* quantised blocks, MCU after MCU, the whole image */
    JPG_ENC_YUYV = 7,         /* packed Y0 U Y1 V */
    JPG_ENC_UYVY = 8,         /* packed U Y0 V Y1 */
    JPG_ENC_YVYU = 9,         /* packed Y0 V Y1 U */
    JPG_ENC_VYUY = 10,        /* packed V Y0 U Y1 */
    JPG_ENC_YU_YV_LINES = 11, /* Y U pairs on even lines, Y V pairs on odd lines */
    JPG_ENC_YV_YU_LINES = 12,
    JPG_ENC_UY_VY_LINES = 13,
    JPG_ENC_VY_UY_LINES = 14,
    JPG_ENC_YUV444_PACKED = 15, /* Y U V */
    JPG_ENC_RGB24 = 16,         /* packed R G B */
    JPG_ENC_SOURCE_STREAM = 17, /* coefficients of a source decoder (WriteMCUs only) */
    JPG_ENC_OTHER = 18,         /* refused at creation */
    JPG_ENC_RESERVED19 = 19,
    JPG_ENC_RESERVED20 = 20,
    JPG_ENC_NV12 = 21, /* semi-planar 4:2:0: P1, P2 one byte apart */
    JPG_ENC_NV21 = 22,
    JPG_ENC_RGB565 = 23, /* 16-bit 5-6-5 words, sampling mode 0 only */
    JPG_ENC_COLOR_TYPES = 24
};

/* Sampling modes. */
enum {
    JPG_ENC_SAMPLING_420 = 0,
    JPG_ENC_SAMPLING_422 = 1, /* luma 2 x 1 */
    JPG_ENC_SAMPLING_440 = 2, /* luma 1 x 2 */
    JPG_ENC_SAMPLING_444 = 3,
    JPG_ENC_SAMPLING_GREY = 4
};

/* Huffman modes of ojlJpgEncoderCreateFromDecoder / FromEncoder. */
enum {
    JPG_HUFFMAN_STANDARD = 0, /* the standard tables */
    JPG_HUFFMAN_COPY = 1,     /* the source's tables and table ids */
    JPG_HUFFMAN_CLIP = 2      /* standard DC tables, reduced 41-symbol AC tables */
};

/* Encoder properties (ojlJpgEncoderSetProp / GetProp). */
enum {
    JPG_ENC_PROP_QUALITY = 0x2001,        /* int32, set/get */
    JPG_ENC_PROP_HEADER_BYTES = 0x2002,   /* bytes written instead of APP0 (copied) */
    JPG_ENC_PROP_PROGRESS = 0x2003,       /* JpgProgress */
    JPG_ENC_PROP_THUMB_SCALE = 0x2004,    /* int32: 0 off, 1, 2, 4, 8 */
    JPG_ENC_PROP_THUMB_SIZE = 0x2005,     /* get: int32 width, height */
    JPG_ENC_PROP_THUMB_PLANES = 0x2006,   /* JpgPlaneSet */
    JPG_ENC_PROP_IMAGE_SIZE = 0x2007,     /* int32 width, height */
    JPG_ENC_PROP_RESTART = 0x2008,        /* int32 MCUs, 0 off */
    JPG_ENC_PROP_SAMPLING = 0x2009,       /* int32 sampling mode */
    JPG_ENC_PROP_BUFFER_SIZE = 0x200A,    /* int32 writer buffer bytes */
    JPG_ENC_PROP_ROTATE_DQT = 0x200B,     /* int32 degrees */
    JPG_ENC_PROP_FDCT_MODE = 0x200C,      /* int32: 0 truncating, 1 rounding */
    JPG_ENC_PROP_INDEX_INTERVAL = 0x200D, /* int32 MCUs */
    JPG_ENC_PROP_INDEX = 0x200E,          /* get: JpgIndexTableRef */
    JPG_ENC_PROP_INDEX_BUDGET = 0x200F,   /* int32 bytes */
    JPG_ENC_PROP_ATTACHER = 0x2010,       /* int32 on/off */
    JPG_ENC_PROP_REWRITE_SIZE = 0x2011,   /* int32 width, height */
    JPG_ENC_PROP_TRAILER = 0x2012         /* get: int32 bytes written; writes the trailer */
};

/* Request of ojlJpgEncoderWriteMCUs, the twin of JpgReadRequest: `count`
   MCUs from MCU (x, y), which must be the encoder's current position. */
enum {
    JPG_WRITE_SOURCE_STREAM = 0, /* data: the source JpgDecContext*, transcoded */
    JPG_WRITE_COEFFICIENTS = 1,  /* data: JpgPlaneSet, plane 0 and pitch 0 (16-bit units),
                                    as ojlJpgDecoderReadMCUs writes them */
    JPG_WRITE_SAMPLES = 2,       /* data: JpgPlaneSet bound by colour type */
    JPG_WRITE_RGB565 = 3         /* data: JpgPlaneSet, plane 0; colour type 23 only */
};
typedef struct JpgWriteRequest {
    int32_t kind;
    int32_t count;
    int32_t x;
    int32_t y;
    void* data;
} JpgWriteRequest;

/* Strip-joining trailer, written after EOI by an encoder whose attacher is
   on: this 32-byte head, blockCount coefficient blocks of the strip's first
   MCU (64 little-endian int16 each, natural order), then `size` again. Bit
   positions count from the start of the stream. */
typedef struct JpgAttachTrailer {
    uint32_t size;           /* blockCount x 128 + 32 */
    uint32_t blockCount;     /* blocks per MCU */
    uint32_t toRecord;       /* first-MCU blocks still to record, 0 when complete */
    uint32_t reserved;       /* written as 0 */
    int16_t dcPredictors[3]; /* at the end of the strip, empty slots 0 */
    int16_t zero;
    uint32_t afterFirstMcu; /* bit position just after the first MCU */
    uint32_t end;           /* bit position of the end of the entropy-coded data */
} JpgAttachTrailer;

#ifdef __cplusplus
static_assert(sizeof(JpgAttachTrailer) == 32, "the strip trailer is stored in files");
#else
_Static_assert(sizeof(JpgAttachTrailer) == 32, "the strip trailer is stored in files");
#endif

/* ------------------------------------------------------------------------ */
/* Encoder object                                                            */

/* Creates an encoder (quality 85, standard Huffman tables). *out is NULL
   first. 0x8001 NULL arguments, a colour type above 23, a sampling mode above
   4 where the type does not fix it, a width outside 1..65535 or a height above
   65535 (0 or less leaves the height open: it grows with the lines encoded
   and the SOF is rewritten at destruction); 0x8002; with headerAtCreate the
   header is written and flushed at once (its failure is returned). */
LUPEX_API int32_t ojlJpgEncoderCreate(JpgEncContext** out, const JpgEncCreateParam* param);
/* An encoder for a decoder's image writing to `stream`: its size, sampling,
   restart interval and quantisation tables (quality 0); huffmanMode selects
   the Huffman tables. 0x8008 for decoder colour types it cannot take. */
LUPEX_API int32_t ojlJpgEncoderCreateFromDecoder(JpgEncContext** out, JpgDecContext* decoder,
                                                 void* stream, int32_t huffmanMode);
/* An encoder with another encoder's size, colour type, sampling, quality,
   FDCT mode and restart interval writing to `stream`. */
LUPEX_API int32_t ojlJpgEncoderCreateFromEncoder(JpgEncContext** out, JpgEncContext* source,
                                                 void* stream, int32_t huffmanMode);

/* Encodes *lineCount lines starting at line *startLine of the planes, bound
   as the colour type says (writes the header first). Lines come in whole MCU
   rows except in the call that ends the image; a call is clipped to the
   image's MCU rows and *lineCount becomes the lines taken. 0x8001 NULL
   arguments, a count of 0 or less, a missing plane or nothing left to encode;
   0x8008 for types 17 to 20; 0x8004 a value that cannot be coded; 0x8020 a
   failed write; 0x8FFF aborted. */
LUPEX_API int32_t ojlJpgEncoderScanlines(JpgEncContext* encoder, uint8_t* planes[3],
                                         int32_t pitches[3], int32_t* startLine,
                                         int32_t* lineCount);
/* Re-binds the writer to `stream`, resets the DC prediction and the MCU
   position, encodes the lines and writes the trailer: each such stream
   carries SOF, SOS, the entropy-coded data and EOI after the tables written
   at creation. 0x8001 for a NULL encoder or stream. */
LUPEX_API int32_t ojlJpgEncoderDefaultScanlines(JpgEncContext* encoder, uint8_t* planes[3],
                                                int32_t pitches[3], int32_t* startLine,
                                                int32_t* lineCount, void* stream);
/* Encodes the request's MCUs (writes the header first). Sample planes
   address the request's first MCU; such a request that starts inside an MCU
   row ends in it. 0x8010 when the request is not at the encoder's position;
   0x8001 a count past the image, an open height, or a sample request leaving
   the row it starts inside; 0x8008 a kind the colour type cannot take. */
LUPEX_API int32_t ojlJpgEncoderWriteMCUs(JpgEncContext* encoder, JpgWriteRequest* request);
/* 0x8001 for a NULL encoder or value or a size other than the id's; ids not
   listed do nothing and give 0. */
LUPEX_API int32_t ojlJpgEncoderSetProp(JpgEncContext* encoder, uint32_t id, void* value,
                                       int32_t size);
LUPEX_API int32_t ojlJpgEncoderGetProp(JpgEncContext* encoder, uint32_t id, void* value,
                                       int32_t size);
/* Writes the trailer when the header was written (unless made with the
   header-at-create flag), rewrites an open height, releases everything.
   Returns the status of the trailer and of the rewrite; 0x8001 for NULL. */
LUPEX_API int32_t ojlJpgEncoderDestroy(JpgEncContext* encoder);
/* 4, 2, 0 through the non-NULL pointers; with a text buffer of more than 8
   bytes "09172010", else 0x8001 (0 for a NULL text). */
LUPEX_API int32_t ojlJpgGetVersionInfo(int32_t* major, int32_t* minor, int32_t* build, char* text,
                                       int32_t textSize);

/* Appends the strip `second` to the strip in `first`, in place: both must
   end in EOI and a strip trailer, come from encoders with the same size,
   sampling and tables and carry no restart markers. `first` must have room
   for *firstSize + secondSize bytes; *firstSize becomes the joined length. With
   `attacher` non-zero the joined stream carries a trailer of its own.
   0x8010 for a missing or inconsistent trailer; 0x8020 when the joined stream
   would not fit; 0x8002. */
LUPEX_API int32_t ojlJpgEncoderAttachStream(uint8_t* first, int32_t* firstSize, int32_t attacher,
                                            const uint8_t* second, int32_t secondSize);
/* The appending step: `second` holds secondSize bytes whose trailer starts
   at trailerOffset (its FF D9 + 2); the encoder's writer stands at the end of
   the first strip. */
LUPEX_API int32_t ojlJpgEncoderAttachStreamInternal(JpgEncContext* encoder, const uint8_t* second,
                                                    int32_t secondSize, int32_t trailerOffset);

/* ------------------------------------------------------------------------ */
/* Tables and header writing                                                 */

/* Quality 1..100 scales the standard tables (0 or less: scale 5000, above
   100: all ones); rebuilds the forward tables and marks them for writing. */
LUPEX_API int32_t JpgSetQuality(JpgEncContext* encoder, int32_t quality);
LUPEX_API int32_t JpgEncCreateQuantScale(JpgEncContext* encoder);
LUPEX_API int32_t JpgEncCreateDeQuantScale(JpgEncContext* encoder);
/* 90 and 270 transpose the four quantisation tables; 0 and 180 change
   nothing; other angles 0x8001. */
LUPEX_API int32_t JpgEncRotateDQT(JpgEncContext* encoder, int32_t angle);
LUPEX_API int32_t JpgEncSetStdHuffTables(JpgEncContext* encoder);
LUPEX_API int32_t JpgEncSetClipHuffTables(JpgEncContext* encoder);
/* Builds the code tables of the tables the components use; a table whose
   counts, codes or symbols are inconsistent stays unbuilt (no codes). */
LUPEX_API int32_t JpgEncCreateHuffTable(JpgEncContext* encoder);
LUPEX_API int32_t JpgEncWriteHeader(JpgEncContext* encoder);
LUPEX_API int32_t JpgEncWriteFileTrailer(JpgEncContext* encoder);
LUPEX_API int32_t JpgEncRestart(JpgEncContext* encoder);
/* Rewrites the SOF size field; 0x8001 for sizes outside 1..65535, 0x8010
   for a failed seek or write. */
LUPEX_API int32_t JpgEncReWriteImageSize(JpgEncContext* encoder, int32_t width, int32_t height);

/* Annex K tables: quantisation (natural order), Huffman counts (entry n:
   codes of length n, entry 0 unused) and symbols; the reduced AC tables have
   41 symbols (runs 0 to 3, sizes 1 to 10, no ZRL). */
LUPEX_API const uint8_t jpg_std_luminance_quant_tbl[64];
LUPEX_API const uint8_t jpg_std_chrominance_quant_tbl[64];
LUPEX_API const uint8_t jpg_bits_dc_luminance[17];
LUPEX_API const uint8_t jpg_val_dc_luminance[12];
LUPEX_API const uint8_t jpg_bits_dc_chrominance[17];
LUPEX_API const uint8_t jpg_val_dc_chrominance[12];
LUPEX_API const uint8_t jpg_bits_ac_luminance[17];
LUPEX_API const uint8_t jpg_val_ac_luminance[162];
LUPEX_API const uint8_t jpg_bits_ac_chrominance[17];
LUPEX_API const uint8_t jpg_val_ac_chrominance[162];
LUPEX_API const uint8_t jpg_bits_ac_luminance_clip[17];
LUPEX_API const uint8_t jpg_val_ac_luminance_clip[41];
LUPEX_API const uint8_t jpg_bits_ac_chrominance_clip[17];
LUPEX_API const uint8_t jpg_val_ac_chrominance_clip[41];

/* ------------------------------------------------------------------------ */
/* Encoding loop                                                             */

/* The MCU operations take the MCU's column and row counted from the first
   MCU of the current call or request. */
LUPEX_API int32_t JpgEncImage(JpgEncContext* encoder, int32_t width, int32_t lineCount);
LUPEX_API int32_t JpgEncStreamMCU(JpgEncContext* encoder, int32_t column, int32_t row);
LUPEX_API int32_t JpgEncCoefMCU(JpgEncContext* encoder, int32_t column, int32_t row);
LUPEX_API int32_t JpgEncYCbCrMCU(JpgEncContext* encoder, int32_t column, int32_t row);
LUPEX_API int32_t JpgEncRGBMCU(JpgEncContext* encoder, int32_t column, int32_t row);
LUPEX_API int32_t JpgEncYCbCrLastMCU(JpgEncContext* encoder, int32_t column, int32_t row);
LUPEX_API int32_t JpgEncRGB2YCbCr(JpgEncContext* encoder, int32_t column, int32_t row);
/* Huffman-codes one block of 64 quantised coefficients (natural order) with
   the component's tables and DC predictor. 0x8004 for a DC category above 11,
   an AC category above 10 or a symbol without a code; 0x8020 a failed flush. */
LUPEX_API int32_t JpgEncBlock(JpgHufWriter* writer, int16_t block[64], JpgEncCompInfo* component);
LUPEX_API int32_t JpgEncStreamLayer(JpgEncContext* encoder, JpgWriteRequest* request);
LUPEX_API int32_t JpgEncDataLayer(JpgEncContext* encoder, JpgWriteRequest* request);

/* The bit writer: binds a stream and empties the writer; writes the complete
   bytes (0x8020 on a short write); appends raw bytes (byte-aligned). */
LUPEX_API int32_t JpgEncHufInit(JpgHufWriter* writer, void* stream);
LUPEX_API int32_t JpgHufFlush(JpgHufWriter* writer);
LUPEX_API int32_t JpgHufDump(JpgHufWriter* writer, const uint8_t* bytes, int32_t length);

/* Sample steps (luma, Cb, Cr) of each colour type; edge mode of a block by
   3 x row case + column case (0 in place, 1 columns repeated, 2 lines
   repeated, 3 both, 4 flat 128); significant bits of 0..31; chroma
   subsampling mode of each sampling mode;
   RGB to YCbCr terms in 16.16 (rows R, G, B to Y, R, G, B to Cb with B to Cb
   also R to Cr, G, B to Cr; rounding folded in); layout class and sampling
   mode of each colour type (the latter for layout class 2; 0xFF: the
   creation record's). */
LUPEX_API const uint8_t jpg_yccrun_tbl[24][3];
LUPEX_API const uint8_t jpg_mcumode_tbl[9];
LUPEX_API const uint8_t jpg_valbits_tbl[32];
LUPEX_API const uint8_t jpg_yccsubsample_tbl[5];
LUPEX_API const uint32_t jpg_rgb2ycc_tbl[2048];
LUPEX_API const uint8_t jpg_layer_tbl[24];
LUPEX_API const uint8_t jpg_yuv_tbl[24];

/* ------------------------------------------------------------------------ */
/* Index tables and strip joining                                            */

/* Makes an index with an entry every `interval` MCUs (nothing when one
   exists or for 0); 0x8001 a negative interval or an open height; 0x8002. */
LUPEX_API int32_t JpgEncSetIndexInterval(JpgEncContext* encoder, int32_t interval);
/* The finest interval whose block fits `budget` bytes (at least one entry
   per MCU row). */
LUPEX_API int32_t JpgEncSetIndexByMemorySize(JpgEncContext* encoder, int32_t budget);
/* Records the current MCU's entry (before the MCU is coded). */
LUPEX_API int32_t JpgEncIdxUpdate(JpgEncContext* encoder);
/* Strip attacher on or off; switching it on turns restart markers off. */
LUPEX_API int32_t JpgEncSetAttacher(JpgEncContext* encoder, int32_t on);
/* Offers a just-coded block to the first-MCU record of the trailer. */
LUPEX_API int32_t JpgEncMarkFisrtMCU(JpgEncContext* encoder, const int16_t block[64]);

LUPEX_END_DECLS

#endif
