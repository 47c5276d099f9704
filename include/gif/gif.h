/* libLupex GIF coder: the reader (GIF87a and GIF89a, frames, palettes,
   transparency, interlace, nearest-neighbour shrinking, loop and frame
   counts) and the writer (GIF89a with colour tables, the "NETSCAPE2.0"
   looping block, graphic control extensions and LZW data). C-compatible.

   The logical screen (GifScreenInfo) and frame (GifFrameInfo) records are
   those of the codec framework, imaging/codec.h. Every function returns a
   status (0 success); a NULL handle, stream or output gives 2. All memory
   comes from the system heap. A decoder or encoder serves one stream and one
   thread at a time. */
#ifndef LUPEX_GIF_GIF_H
#define LUPEX_GIF_GIF_H

#include "imaging/codec.h"

/* Loop information of a stream (12 bytes on every ABI). */
typedef struct GifInfo {
    int32_t duration;  /* always 0 */
    int32_t loop;      /* 1 when a "NETSCAPE2.0" block was found */
    int32_t loopCount; /* from that block; 0 means forever */
} GifInfo;

/* Laid out like a bitmap information header (40 bytes on every ABI): the
   decoder fills it from the logical screen and the current frame, the
   encoder reads only width, height and bitCount. */
typedef struct GifInfoHeader {
    uint32_t size; /* 40 */
    int32_t width;
    int32_t height;
    uint16_t planes;   /* 1 */
    uint16_t bitCount; /* 8 when decoding; 1, 4 or 8 when encoding */
    uint32_t compression;
    uint32_t imageSize; /* height x the row rounded up to 4 bytes */
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t transparent;      /* transparent flag of the current frame */
    uint32_t transparentIndex; /* its transparent colour index */
} GifInfoHeader;

#ifdef __cplusplus
static_assert(sizeof(GifInfo) == 12, "GifInfo is exchanged by value");
static_assert(sizeof(GifInfoHeader) == 40, "GifInfoHeader is exchanged by value");
#else
_Static_assert(sizeof(GifInfo) == 12, "GifInfo is exchanged by value");
_Static_assert(sizeof(GifInfoHeader) == 40, "GifInfoHeader is exchanged by value");
#endif

LUPEX_BEGIN_DECLS

/* ------------------------------------------------------------------------ */
/* Reader                                                                    */

typedef struct GifDecoder GifDecoder;

/* Opens a decoder on the stream from its start: reads the header ("GIF87a"
   or "GIF89a" in any case), the logical screen and the global colour table
   through a window of at most 4096 bytes. Returns 0; 0x1005 when the stream
   cannot be positioned; 0x1006 for a stream that yields no bytes; 3 for
   another header or one of 12 bytes or fewer; 4 for a global table that does
   not end inside the first window, or out of memory. On failure *decoder is
   NULL and nothing stays allocated. */
LUPEX_API MStatus GIF_DecodeInit(MStream* stream, GifDecoder** decoder);
/* Frees the decoder and everything it holds; NULL gives 2. */
LUPEX_API MStatus GIF_DecodeUninit(GifDecoder* decoder);
/* Copies the logical screen record. */
LUPEX_API MStatus GIF_DecodeGetGlobInfo(GifDecoder* decoder, GifScreenInfo* info);
/* The frame GIF_DecodeGetInfoHeader and GIF_DecodeScanLines take when no
   frame information was read; a negative index gives 2. */
LUPEX_API MStatus GIF_DecodeSetFrameIndex(GifDecoder* decoder, int32_t index);
/* Makes frame `index` (from 0, in file order) current and fills its record,
   left, top, width and height scaled to the output size (at least 1 wide
   and high). The graphic control values are those of the extension between
   the previous image and this one (zero without one). Asking again for the
   current frame while it is being decoded answers without moving. Returns
   0; 2 for a negative index; 1 when the frame does not exist or its width
   or height is 0. */
LUPEX_API MStatus GIF_DecodeGetFrameInfo(GifDecoder* decoder, GifFrameInfo* info, int32_t index);
/* *bytes = 4 x the entries of the current frame's table (its local table,
   else the global one). With a buffer, writes them blue, green, red (red,
   green, blue after GIF_DecodeSetRGBInvert), the fourth byte of each entry
   untouched. Returns 0; 1 when the frame has no table. */
LUPEX_API MStatus GIF_DecodeGetColorTab(GifDecoder* decoder, uint8_t* buffer, int32_t* bytes);
LUPEX_API MStatus GIF_DecodeSetRGBInvert(GifDecoder* decoder);
/* Output size in and out: with both values non-zero the screen is shrunk
   (never enlarged) to fit them, keeping its aspect; with either 0 the output
   is the logical screen. Frame 0 must be readable (its status is returned
   otherwise); the decoder's position is kept. */
LUPEX_API MStatus GIF_DecodeSetDimension(GifDecoder* decoder, int32_t* width, int32_t* height);
/* Makes the frame of GIF_DecodeSetFrameIndex current and fills the header
   (the output size, 8 bits, its transparency); the two resolution words are
   left as they were. Statuses of GIF_DecodeGetFrameInfo. */
LUPEX_API MStatus GIF_DecodeGetInfoHeader(GifDecoder* decoder, GifInfoHeader* header);
/* Decodes the next rows of the current frame into `buffer`: at full size up
   to lineCount rows of frame width at a pitch of the width rounded up to 4
   (an interlaced frame one row per call); when shrinking exactly one output
   row per call. *row is the frame row (or output row) of the first row
   delivered, *count the rows delivered (0 once the frame is complete). Rows
   missing from image data that ends early hold the background index (the
   transparent index when the frame has one). Returns 0; 4 for a minimum code
   size outside 1..8, an empty first data sub-block or out of memory; 1 for
   bad LZW data or data cut off by the end of the stream. */
LUPEX_API MStatus GIF_DecodeScanLines(GifDecoder* decoder, uint8_t* buffer, int32_t lineCount,
                                      int32_t* row, int32_t* count);

/* Screen width, height and (flags & 7) + 1 from the 13 header bytes at 0;
   the position is restored. Returns 0; 3 for a stream of 12 bytes or fewer
   or a short read; 0x1005 when it cannot be positioned. */
LUPEX_API MStatus GIF_GetInfoFromFile(MStream* stream, int32_t* width, int32_t* height,
                                      int32_t* bits);
/* Loop information, read from the current position (the stream's start):
   the search ends at the first image, trailer, graphic control, comment or
   plain-text block, or after the first application block. Returns 0; 3 for
   another header; 0x1006 for a short read or the end of the stream; 0x1005
   for a failed seek. */
LUPEX_API MStatus GIF_GetGifInfo(MStream* stream, GifInfo* info);
/* The duration word of GIF_GetGifInfo (always 0) and its status. */
LUPEX_API MStatus GIF_GetDuration(MStream* stream, int32_t* duration);
/* Counts the images from the current position (the stream's start). Returns
   0; 5 when the first three bytes are not "GIF" or a seek inside image data
   fails; 2 when the screen size cannot be read; 0x1006 for a short read. */
LUPEX_API MStatus GIF_GetFrameCount(MStream* stream, int32_t* count);

/* ------------------------------------------------------------------------ */
/* Writer                                                                    */

typedef struct GifEncoder GifEncoder;

/* Opens a writer on the stream for images of header->width x height (1 to
   65535 each, else 2) and header->bitCount bits per pixel (1, 4 or 8, else
   3); 4 when memory runs out. The output starts with "GIF89a". Blocks are
   appended in the caller's order: GIF_EncodeSetGlobalInfo, an optional
   global table, optional loop and animation settings, then per frame
   GIF_EncodeSetFrameInfo, its table and GIF_EncodeScanLines until its
   height is reached, and GIF_EncodeUninit. */
LUPEX_API MStatus GIF_EncodeInit(MStream* stream, const GifInfoHeader* header,
                                 GifEncoder** encoder);
/* Keeps the record and appends the logical screen descriptor. */
LUPEX_API MStatus GIF_EncodeSetGlobalInfo(GifEncoder* encoder, const GifScreenInfo* info);
/* Appends a colour table from `count` 4-byte entries (bytes 2, 1, 0 of each
   as red, green, blue; bytes 0, 1, 2 after GIF_EncodeSetRGBInvert): the
   current frame's local table when its flag is set, else the global one.
   Entries beyond the table's size are not written; missing ones are zero. */
LUPEX_API MStatus GIF_EncodeSetColorTab(GifEncoder* encoder, const uint8_t* entries, int32_t count);
/* Flag 0 does nothing; otherwise appends a looping block with the low 16
   bits of count (0 loops forever). */
LUPEX_API MStatus GIF_EncodeSetLoop(GifEncoder* encoder, int32_t flag, int32_t count);
/* Graphic control extensions (delay, disposal, transparency) are written
   only while the animation flag is set. */
LUPEX_API MStatus GIF_EncodeSetAnimation(GifEncoder* encoder, int32_t flag);
/* Keeps the frame record and appends its graphic control extension
   (animation only) and image descriptor. */
LUPEX_API MStatus GIF_EncodeSetFrameInfo(GifEncoder* encoder, const GifFrameInfo* info);
/* Encodes up to `count` rows of the current frame (rows of width x bits
   rounded up to 4 bytes; 4-bit rows high nibble first, 1-bit rows most
   significant bit first); `reserved` is not read. *done is the rows taken:
   never more than the frame still needs, the frame ending with its last row.
   Returns 0; 2 for NULL arguments, or rows with no frame descriptor written
   since the last frame ended; 0x1007 when the stream takes fewer bytes. */
LUPEX_API MStatus GIF_EncodeScanLines(GifEncoder* encoder, void* reserved, int32_t count,
                                      const uint8_t* rows, int32_t* done);
/* Writes what the buffer holds and the trailer, then frees the encoder
   (also when the writes fail, which gives 0x1007). */
LUPEX_API MStatus GIF_EncodeUninit(GifEncoder* encoder);
/* Rewrites *colourId to 25 (8-bit indexed); the encoder may be NULL. */
LUPEX_API MStatus GIF_EncodeSetPixelFormat(GifEncoder* encoder, uint32_t* colourId);
LUPEX_API MStatus GIF_EncodeSetRGBInvert(GifEncoder* encoder);

LUPEX_END_DECLS

#endif
