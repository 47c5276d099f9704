/* libLupex image library: bitmaps, colour ids, file formats and image kinds,
   size arithmetic, bitmap transforms and utilities, header detection and file
   information. C-compatible.

   The codec component contract is in imaging/codec.h, the post-processor
   wrapper cache in imaging/pp_wrapper.h. */
#ifndef LUPEX_IMAGING_IMAGING_H
#define LUPEX_IMAGING_IMAGING_H

#include "platform/platform.h"

LUPEX_BEGIN_DECLS

/* ------------------------------------------------------------------------ */
/* Colour ids                                                                */
/* ------------------------------------------------------------------------ */

/* MdColorID: a 32-bit code whose bit fields describe the pixel layout.
   Bits 28-31 family; RGB families: bits 24-27 storage size (4 = 8, 5 = 16,
   6 = 24, 7 = 32 bits), bits 0-11 the channel bit counts minus one, bit 12 set
   when red is the lowest channel; YUV, grey and semi-planar: bits 12-13 the
   colour space. RGB names give the channel order from the most significant
   bits of the little-endian pixel word (so MD_COLOR_RGB24 is stored B, G, R). */
typedef uint32_t MdColorID;
#define MD_COLOR_FAMILY_MASK 0xF0000000u
enum {
    MD_COLOR_FAMILY_RGB = 0x10000000u,
    MD_COLOR_FAMILY_RGBA = 0x30000000u,
    MD_COLOR_FAMILY_INDEXED = 0x40000000u,
    MD_COLOR_FAMILY_YUV = 0x50000000u,
    MD_COLOR_FAMILY_GRAY = 0x60000000u,
    MD_COLOR_FAMILY_SEMIPLANAR = 0x70000000u,

    /* Bits 12-13 of YUV, grey and semi-planar ids. */
    MD_COLOR_SPACE_MASK = 0x3000u,
    MD_COLOR_SPACE_BT601_VIDEO = 0x0000u,
    MD_COLOR_SPACE_BT601_FULL = 0x1000u,
    MD_COLOR_SPACE_BT709_VIDEO = 0x2000u,
    MD_COLOR_SPACE_BT709_FULL = 0x3000u,

    /* 16-bit RGB: RGB565 has red in bits 11-15, BGR565 blue there. */
    MD_COLOR_RGB565 = 0x15000454u,
    MD_COLOR_BGR565 = 0x15001454u,
    MD_COLOR_RGB555 = 0x15000444u,
    MD_COLOR_BGR555 = 0x15001444u,
    MD_COLOR_RGB444 = 0x15000333u,
    MD_COLOR_BGR444 = 0x15001333u,
    /* 24-bit RGB: RGB24 is stored B, G, R; BGR24 R, G, B. */
    MD_COLOR_RGB24 = 0x16000777u,
    MD_COLOR_BGR24 = 0x16001777u,
    MD_COLOR_RGB666 = 0x16000555u,
    MD_COLOR_BGR666 = 0x16001555u,
    /* 32-bit RGB without alpha: stored B, G, R, x and R, G, B, x. */
    MD_COLOR_RGB32 = 0x17000777u,
    MD_COLOR_BGR32 = 0x17001777u,
    /* 32-bit RGB with alpha: stored B, G, R, A; R, G, B, A; A, B, G, R;
       A, R, G, B. */
    MD_COLOR_ARGB32 = 0x37000777u,
    MD_COLOR_ABGR32 = 0x37001777u,
    MD_COLOR_RGBA32 = 0x37004777u,
    MD_COLOR_BGRA32 = 0x37005777u,

    MD_COLOR_INDEX1 = 0x41000000u,
    MD_COLOR_INDEX2 = 0x42000000u,
    MD_COLOR_INDEX4 = 0x43000000u,
    MD_COLOR_INDEX8 = 0x44000000u,

    MD_COLOR_GRAY1 = 0x61000000u,
    MD_COLOR_GRAY2 = 0x62000000u,
    MD_COLOR_GRAY4 = 0x63000000u,
    MD_COLOR_GRAY8 = 0x64000000u,
    MD_COLOR_GRAY8_FULL = 0x64001000u,
    MD_COLOR_GRAY16 = 0x65000000u,

    /* Planar YUV (bit 11): the low byte is the subsampling, high nibble
       horizontal, low nibble vertical. Plain names are BT.601 video range. */
    MD_COLOR_I444 = 0x50000800u,
    MD_COLOR_I440 = 0x50000801u, /* vertical 2 */
    MD_COLOR_I4V4 = 0x50000803u, /* vertical 4 */
    MD_COLOR_I422 = 0x50000810u,
    MD_COLOR_I420 = 0x50000811u,
    MD_COLOR_I4H2V4 = 0x50000813u,   /* horizontal 2, vertical 4 */
    MD_COLOR_I4H3 = 0x50000820u,     /* horizontal 3 */
    MD_COLOR_I411 = 0x50000830u,     /* horizontal 4 */
    MD_COLOR_I420_ALT = 0x50000A11u, /* bit 9 variant, decomposes like I420 */
    MD_COLOR_I444_FULL = 0x50001800u,
    MD_COLOR_I440_FULL = 0x50001801u,
    MD_COLOR_I4V4_FULL = 0x50001803u,
    MD_COLOR_I422_FULL = 0x50001810u,
    MD_COLOR_I420_FULL = 0x50001811u,
    MD_COLOR_I411_FULL = 0x50001830u,
    MD_COLOR_I420_ALT_FULL = 0x50001A11u,

    /* Packed YUV: 16-bit 4:2:2 when the low byte is 0x10 (bits 8-10 the byte
       order, 0x50000010 is Y0 U Y1 V), 24-bit 4:4:4 when it is 0x00. */
    MD_COLOR_YUYV = 0x50000010u,
    MD_COLOR_YUYV_FULL = 0x50001010u,
    MD_COLOR_YUV24 = 0x50000000u,

    /* Semi-planar 4:2:0: NV21 (V first) and NV12 (U first), BT.601 full range
       as decoded from JPEG; the _VIDEO forms are BT.601 video range. */
    MD_COLOR_NV21 = 0x70001002u,
    MD_COLOR_NV12 = 0x70001003u,
    MD_COLOR_NV21_VIDEO = 0x70000002u,
    MD_COLOR_NV12_VIDEO = 0x70000003u
};

/* MdOldColorID: the small ids of codec components and codec properties.
   Ids without a map entry (NV21, NV12) travel unchanged in "old" fields. */
typedef uint32_t MdOldColorID;
enum {
    MD_OLD_COLOR_BGR24 = 1, /* new MD_COLOR_BGR24 */
    MD_OLD_COLOR_RGB24 = 2, /* new MD_COLOR_RGB24 */
    MD_OLD_COLOR_RGB666 = 3,
    MD_OLD_COLOR_BGR666 = 4,
    MD_OLD_COLOR_RGB565 = 5,
    MD_OLD_COLOR_BGR565 = 6,
    MD_OLD_COLOR_YUV422_ORDER2 = 7, /* packed 4:2:2 by byte order (bits 8-10); 11-14 repeat 7-10 */
    MD_OLD_COLOR_YUYV = 8,          /* byte order 0: Y0 U Y1 V */
    MD_OLD_COLOR_YUV422_ORDER4 = 9,
    MD_OLD_COLOR_YUV422_ORDER6 = 10,
    MD_OLD_COLOR_I420 = 15,
    MD_OLD_COLOR_RGB444 = 17,
    MD_OLD_COLOR_GRAY8_UNMAPPED = 18, /* 8-bit grey without a map entry */
    MD_OLD_COLOR_I440 = 19,
    MD_OLD_COLOR_I422 = 20,
    MD_OLD_COLOR_I444 = 21,
    MD_OLD_COLOR_INDEX1 = 22,
    MD_OLD_COLOR_INDEX2 = 23,
    MD_OLD_COLOR_INDEX4 = 24,
    MD_OLD_COLOR_INDEX8 = 25,
    MD_OLD_COLOR_GRAY1 = 26,
    MD_OLD_COLOR_GRAY2 = 27,
    MD_OLD_COLOR_GRAY4 = 28,
    MD_OLD_COLOR_GRAY8 = 29,
    MD_OLD_COLOR_GRAY16 = 30,
    MD_OLD_COLOR_BGR555 = 31,
    MD_OLD_COLOR_RGB555 = 32,
    MD_OLD_COLOR_BGR444 = 33,
    MD_OLD_COLOR_RGBA32 = 34, /* bytes A, B, G, R */
    MD_OLD_COLOR_BGRA32 = 35, /* bytes A, R, G, B */
    MD_OLD_COLOR_ABGR32 = 36,
    MD_OLD_COLOR_ARGB32 = 37,
    MD_OLD_COLOR_I420_ALT = 39,
    MD_OLD_COLOR_YUV422_ORDER5 = 40,
    MD_OLD_COLOR_YUV422_ORDER7 = 41,
    MD_OLD_COLOR_I411 = 42,
    MD_OLD_COLOR_I4V4 = 43
};

/* ------------------------------------------------------------------------ */
/* Bitmaps                                                                   */
/* ------------------------------------------------------------------------ */

/* An image in memory. When MdBitmapAlloc made the planes they lie in one
   zero-filled system-heap block owned by plane 0. Semi-planar bitmaps have one
   interleaved chroma plane: NV21 plane 2 (V) starts it and plane 1 = plane 2
   + 1; NV12 the other way round; pitch 1 is that plane's row pitch. */
typedef struct MdBitmap {
    uint32_t colorId; /* MdColorID */
    int32_t width;
    int32_t height;
    int32_t pitch[3]; /* bytes per row, 0 for a plane that does not exist */
    uint8_t* plane[3];
} MdBitmap;

/* Allocates and zero-fills the planes for the bitmap's colour id and size.
   Caller-set pitches stay when they hold a whole row (for multi-plane ids
   only when all three are set and do); otherwise they are recomputed.
   Returns 0; 2 for a null bitmap; 3 for a size that is not positive or an
   id it does not know; 4 without memory or when the block would exceed the 32-bit size limit.
   On failure the record is unchanged; an earlier plane 0 is freed only after
   the new block exists. */
LUPEX_API MStatus MdBitmapAlloc(MdBitmap* bitmap);

/* Frees plane 0 through the system heap (when not null) and clears every
   field. Returns 0; 2 for a null bitmap. */
LUPEX_API MStatus MdBitmapFree(MdBitmap* bitmap);

/* Old id of the first map entry with this new id; the input when none. */
LUPEX_API uint32_t MdUtilsNewColorID2Old(uint32_t newId);
/* New id of the first non-alias map entry with this old id; the input when none. */
LUPEX_API uint32_t MdUtilsOldColorID2New(uint32_t oldId);

/* Decomposes a new id into chroma subsampling, bits per pixel of plane 0,
   plane count and chroma interleave (2 for semi-planar). Null outputs are
   skipped. Returns 0; 3 for an id it does not know, writing nothing. */
LUPEX_API MStatus MdUtilsFormatColorIDEx(uint32_t newId, uint32_t* hSub, uint32_t* vSub,
                                         uint32_t* bits, uint32_t* planes, uint32_t* interleave);
LUPEX_API MStatus MdUtilsFormatColorID(uint32_t newId, uint32_t* hSub, uint32_t* vSub,
                                       uint32_t* bits, uint32_t* planes);
/* Decomposes an old id (defaults 1, 1, 8 bits, 1 plane) and returns its new
   id; an id outside the old table is decomposed as a new id and returned. */
LUPEX_API uint32_t MdUtilsFormatOldColorID(uint32_t oldId, uint32_t* hSub, uint32_t* vSub,
                                           uint32_t* bits, uint32_t* planes);

/* Empty functions whose names carry the image library's and the image-codec
   library's versions. */
LUPEX_API void Label_mdutils_4_0_48_05122011(void);
LUPEX_API void Label_omimgcodec_4_0_42_02162011(void);

/* ------------------------------------------------------------------------ */
/* Colour depth, zoom and fit arithmetic                                     */
/* ------------------------------------------------------------------------ */

/* A width and a height in pixels. */
typedef struct MdSize {
    int32_t width;
    int32_t height;
} MdSize;

/* Bits per pixel of an old id (also of the four 32-bit ARGB new ids); 0 when
   the id has no single pixel size (planar and packed YUV included). */
LUPEX_API int32_t MdUtilsGetColorDepth(uint32_t oldColorId);
/* bytes[0] | bytes[1] << 8. */
LUPEX_API uint16_t MdUtilsReadU16LE(const uint8_t* bytes);
/* Each value v becomes trunc(v * zoom + 0.5), saturated to int32. */
LUPEX_API void MdUtilsCalcZoomRegion(MIntRect* rect, double zoom);
/* As the region, then raised to at least 1. */
LUPEX_API void MdUtilsCalcZoomSize(int32_t* width, int32_t* height, double zoom);
/* Fits width x height inside (or around) the box with 10-bit fixed-point
   ratios; an image already inside the box is kept with scale 1.0. A box
   that is not positive leaves the size unchanged with scale 1.0. `scale` may
   be null. */
LUPEX_API void MdUtilsCalcFitinSize(int32_t boxWidth, int32_t boxHeight, int32_t* width,
                                    int32_t* height, double* scale);
LUPEX_API void MdUtilsCalcFitoutSize(int32_t boxWidth, int32_t boxHeight, int32_t* width,
                                     int32_t* height, double* scale);

/* ------------------------------------------------------------------------ */
/* Bitmap transforms                                                         */
/* ------------------------------------------------------------------------ */

/* Flags of the transforms. */
enum {
    MD_FLIP_LEFT_RIGHT = 1, /* bit 0: mirror left-right */
    MD_FLIP_UP_DOWN = 2     /* bit 1: flip up-down */
};

/* Cuts srcRect of src, rotates it by `rotation` degrees (0, 90, 180, 270),
   mirrors or flips it by `flags`, scales it bilinearly to dstRect of dst and
   converts its colour id, in one post-processor pass from the manager's cache.
   Returns 0; 2 for a null argument, another rotation or a rectangle not inside
   its bitmap; 3 for a bitmap that is not at least 1 x 1 or an unsupported
   pair; 4 without memory. */
LUPEX_API MStatus MdBitmapCropRotFlipResample(OMCM_CMgr* manager, const MdBitmap* src,
                                              MdBitmap* dst, const MIntRect* srcRect,
                                              const MIntRect* dstRect, int32_t rotation,
                                              uint32_t flags);
/* As MdBitmapCropRotFlipResample; with dither and an RGB565 destination the
   conversion to 16 bits diffuses the error (through a planar 4:2:0 temporary
   for other sources). Returns the first failing status. */
LUPEX_API MStatus MdBitmapCropRotFlipResampleEx(OMCM_CMgr* manager, const MdBitmap* src,
                                                MdBitmap* dst, const MIntRect* srcRect,
                                                const MIntRect* dstRect, int32_t rotation,
                                                uint32_t flags, int32_t dither);
/* One pass with the post-processor's dither set when `dither` is non-zero. */
LUPEX_API MStatus MdBitmapCropRotFlipResampleEx_Dither(OMCM_CMgr* manager, const MdBitmap* src,
                                                       MdBitmap* dst, const MIntRect* srcRect,
                                                       const MIntRect* dstRect, int32_t rotation,
                                                       uint32_t flags, int32_t dither);
LUPEX_API MStatus MdBitmapCropResample(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                       const MIntRect* srcRect, const MIntRect* dstRect);
LUPEX_API MStatus MdBitmapFlip(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                               uint32_t flags);
LUPEX_API MStatus MdBitmapRotate(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                 int32_t rotation);
LUPEX_API MStatus MdBitmapResample(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst);
/* rect of src to {0, 0, rect width, rect height} of dst. */
LUPEX_API MStatus MdBitmapCrop(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                               const MIntRect* rect);
/* 3 unless both bitmaps have the same size; else MdBitmapResample. */
LUPEX_API MStatus MdBitmapColorConvert(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst);
LUPEX_API MStatus MdBitmapResampleEx(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                     int32_t dither);
LUPEX_API MStatus MdBitmapColorConvertEx(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                         int32_t dither);

/* ------------------------------------------------------------------------ */
/* Utilities                                                                 */
/* ------------------------------------------------------------------------ */

/* Filters a status through an allow-list whose first entry replaces every
   code not among the first `count` entries; 0 stays 0; count 0 gives list[0]. */
LUPEX_API MStatus MdUtilConvertErrorCode(MStatus code, const int32_t* list, int32_t count);
/* 1 when 0 <= left < right <= width and 0 <= top < bottom <= height; else 0. */
LUPEX_API int32_t MdUtilIsRectValid(const MIntRect* rect, int32_t width, int32_t height);
/* top becomes height - bottom and bottom height - top. */
LUPEX_API void MdUtilFlipUpDownRect(int32_t height, MIntRect* rect);
/* One RGB colour to Y, U, V (BT.601 video range; _YCbCr: full range) through
   the manager's post-processor cache. Returns 0, or the failure of the
   conversion with the outputs untouched. */
LUPEX_API MStatus MdUtilRGB2YUV(OMCM_CMgr* manager, uint8_t r, uint8_t g, uint8_t b, uint32_t* y,
                                uint32_t* u, uint32_t* v);
LUPEX_API MStatus MdUtilRGB2YUV_YCbCr(OMCM_CMgr* manager, uint8_t r, uint8_t g, uint8_t b,
                                      uint32_t* y, uint32_t* u, uint32_t* v);
/* Stamps the built-in 60 x 18 mark in its 62 x 20 box at (x, y), moved inside
   the bitmap; alpha bytes are left alone. Returns 0 (also for colour ids it
   does not draw on); 2 for a null bitmap or plane, or a bitmap not wider than
   62 and taller than 20 pixels. */
LUPEX_API MStatus MdUtilsAddLogo(MdBitmap* bitmap, int32_t x, int32_t y);
/* 62 and 20. Returns 0; 2 for a null pointer. */
LUPEX_API MStatus MdUtilsGetLogoSize(int32_t* width, int32_t* height);
/* Draws nothing. Returns 0 for the 16- and 24-bit RGB ids, 3 for any other
   id, 2 for null. */
LUPEX_API MStatus MdUtilAddLogoEx(MdBitmap* bitmap);
/* Writes into an 8-bit grey mask of the RGB24 source's size how close each
   pixel lies to colour A (0) against colour B (255), along the first channel
   in which they differ. Returns 0; 2 for null bitmaps or planes, sizes that
   differ or equal colours; 3 for other colour ids. */
LUPEX_API MStatus MdGetMaskBuffer(const MdBitmap* src, uint32_t colorA, uint32_t colorB,
                                  MdBitmap* mask);
/* Copies the whole of src (from its start) to dst, which may be null (src is
   then only read). Returns 0; 4 without memory; 0x1006 for a short read;
   0x1007 for a short write. */
LUPEX_API MStatus MdUtilCopyStream(MStream* src, MStream* dst);
/* The same as MdUtilsNewColorID2Old. */
LUPEX_API uint32_t MdUtilPixelFormatNew2Old(uint32_t newId);

/* ------------------------------------------------------------------------ */
/* Colour fill                                                               */
/* ------------------------------------------------------------------------ */

/* Paints `rect` (clipped to the bitmap) with the colour's bytes c0 = bits
   0-7, c1 = bits 8-15, c2 = bits 16-23, weighted by `opacity` in percent and
   by an 8-bit grey mask in the bitmap's coordinates (0 full colour, 255
   nothing; pixels beyond the mask take the opacity alone). Blends move a
   channel opacity x 81 x (255 - m) / 2^21 of the way: 100 % without a mask
   is the exact colour (MdBitmapFillRect) for the RGB ids, about 98.9 % of the
   way for planar 4:2:0, whose edges round down to even and whose chroma
   samples blend at their even pixel. Ids: RGB565, BGR565, RGB24, BGR24,
   ARGB32 and ABGR32 (their fourth byte 255 without a mask, kept with one),
   I420 (BT.601 video range) and I420 full range. Returns 0 (also for
   opacity 0 without a mask); 2 for a null bitmap, rectangle or plane, an
   opacity outside 0 to 100, or a mask that is not 8-bit grey or has no
   plane 0; 3 for a bitmap or mask not at least 1 x 1 or another colour id;
   4 (any other failure becomes 2). */
LUPEX_API MStatus MdBitmapFillColor(OMCM_CMgr* manager, MdBitmap* bitmap, uint32_t colour,
                                    MIntRect* rect, MdBitmap* mask, int32_t opacity);
/* Writes the colour into every pixel of `rect`: for the 16-bit RGB ids the
   5-6-5 word (little-endian), for the 24- and 32-bit RGB and ARGB ids the
   bytes MdBitmapFillColor writes; other ids take c0 (1 byte per pixel), c0
   c1, c0 c1 c2 or c0 c1 c2 255 by their pixel size, and ids without a pixel
   size nothing. Returns 0; 2 for a null bitmap or rectangle, a rectangle
   reaching outside the bitmap or a plane that cannot hold its rows. */
LUPEX_API MStatus MdBitmapFillRect(MdBitmap* bitmap, uint8_t c0, uint8_t c1, uint8_t c2,
                                   MIntRect* rect);

/* Writes a raw buffer of BMP rows (rows of ((width * bits + 31) / 32) * 4
   bytes, in the order BMP readers take them for a positive height) to a BMP
   file with its headers, and for 16 bits the 5-6-5 masks, for 1, 2, 4 and 8
   bits a grey colour table. Returns 1 when the file was written whole; 0 when
   it cannot be opened or fully written, for a null buffer, a size that is not
   positive or does not fit 4 GiB, or a bit count other than 1, 2, 4, 8, 16,
   24 and 32. */
LUPEX_API int32_t MdUtilsSaveAsBmp(const char* path, const uint8_t* pixels, int32_t width,
                                   int32_t height, int32_t bitsPerPixel);

/* ------------------------------------------------------------------------ */
/* File formats, detection and file information                              */
/* ------------------------------------------------------------------------ */

/* MdFileFormat: one flag per call. */
typedef uint32_t MdFileFormat;
enum {
    MD_FILE_FORMAT_NONE = 0, /* not recognised; to a load: detect from the header */
    MD_FILE_FORMAT_BMP = 1,
    MD_FILE_FORMAT_JPEG = 2,
    MD_FILE_FORMAT_GIF = 4,
    MD_FILE_FORMAT_PNG = 8,
    MD_FILE_FORMAT_WBMP = 32,
    MD_FILE_FORMAT_SWF = 128,
    MD_FILE_FORMAT_SVG = 256, /* plain or gzip-compressed */
    MD_FILE_FORMAT_TIFF = 1024,
    MD_FILE_FORMAT_ICO = 2048,
    MD_FILE_FORMAT_MBITMAP = 4096 /* in-memory bitmap source */
};
/* MImgGetFileInfo only: unknown header, but a decoder accepted the stream. */
#define MD_FILE_FORMAT_DECODER 0xFFFFFFFFu

/* MdImageKind. */
typedef int32_t MdImageKind;
enum {
    MD_IMAGE_KIND_UNKNOWN = 0,
    MD_IMAGE_KIND_OTHER = 1, /* decoder fall-back, or JPEG neither baseline nor progressive */
    MD_IMAGE_KIND_GIF_SINGLE = 2,
    MD_IMAGE_KIND_GIF_ANIMATED = 3,
    MD_IMAGE_KIND_JPEG_BASELINE = 4,
    MD_IMAGE_KIND_JPEG_PROGRESSIVE = 5
};

/* Format by the file name's last extension, case-insensitive; 0 for null or
   no known extension. */
LUPEX_API uint32_t MdUtilsGetFileType(const char* name);

/* Header test and header parse: format, size (width, height), kind (0, 1, 4
   or 5) and bits per pixel; every output may be null. The stream position is
   put back on every return after the null check. Returns 0; 2 for a null
   stream or an unreadable BMP header size; 3 for a header not recognised or
   not measurable; 4 without memory; 0x1005 for a failed seek; 0x1006 for a
   short read. The format output holds the recognised format even when the
   parse fails; size and bits may then hold partial values. */
LUPEX_API MStatus MdUtilsGetImgInfoEx(MStream* stream, uint32_t* format, MdSize* size,
                                      int32_t* kind, int32_t* bits);
/* As MdUtilsGetImgInfoEx, the size, kind and bits describing the JPEG
   thumbnail of the file's Exif block; 2 when there is no usable one. */
LUPEX_API MStatus MdUtilsGetThumbImgInfoEx(MStream* stream, uint32_t* format, MdSize* size,
                                           int32_t* kind, int32_t* bits);
LUPEX_API MStatus MdUtilsGetImgInfo(MStream* stream, uint32_t* format, MdSize* size, int32_t* bits);

/* The header information plus GIF image counting (kind 2 or 3) and, with a
   component manager, a decoder fall-back for SVG and unknown headers (format
   0xFFFFFFFF, kind 1). A WBMP whose file name has another extension is
   refused with 3. The stream position is put back on every exit. Returns the
   header test's statuses; 2, 5 or 0x1006 from the GIF walk; any status of the
   decoder's creation. */
LUPEX_API MStatus MImgGetFileInfo(OMCM_CMgr* manager, MStream* stream, uint32_t* format,
                                  MdSize* size, int32_t* kind, int32_t* bits);
LUPEX_API MStatus MImgGetFileInfoWithFileName(OMCM_CMgr* manager, MStream* stream,
                                              const char* fileName, uint32_t* format, MdSize* size,
                                              int32_t* kind, int32_t* bits);

/* ------------------------------------------------------------------------ */
/* Bitmap loading                                                            */
/* ------------------------------------------------------------------------ */

/* Decodes the image in the stream into the bitmap, converting to its colour
   id and scaling to its size. `format` is an MdFileFormat flag, or 0 to
   detect it from the header. The bitmap's colour id must be set; a width or
   height below 1 takes the image's size; a null plane 0 makes the load
   allocate the planes (MdBitmapAlloc), which a failing load frees again
   (clearing the record); otherwise the caller's planes and pitches are
   written and must hold the bitmap's rows. The stream is put back where it
   was. Returns 0; 2 for null arguments, a colour id of 0 or an unsupported
   format; 3 for a planar or packed YUV target of a format other than JPEG,
   or a conversion that cannot be made; 4; 0x1005; 0x1006; 0x1008 (any other
   failure becomes 2). */
LUPEX_API MStatus MdBitmapLoad(OMCM_CMgr* manager, MStream* stream, int32_t format,
                               MdBitmap* bitmap);
/* Opens the file for reading and loads it. 0x1008 when the file cannot be
   opened; 2 for a null name or bitmap; else as MdBitmapLoad. */
LUPEX_API MStatus MdBitmapLoad2(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                MdBitmap* bitmap);

/* A JPEG decoded into strips of rows of one colour id, top to bottom. */
typedef struct MdDecoder MdDecoder;

/* Opens a strip decoder for a JPEG stream (format 2, or 0 to detect) whose
   output is `outputSize` {width, height} (null: the image's size) in
   `colorId`. Returns 0; 2 for null arguments, a colour id of 0 or a format
   other than JPEG; 4; the load's statuses. *decoder is null on failure. */
LUPEX_API MStatus MdDecoder_Create(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                   const int32_t* outputSize, uint32_t colorId,
                                   MdDecoder** decoder);
/* Decodes the next strip->height rows (fewer at the end) into the strip's
   planes. Returns 0; 2 for null arguments, a strip of another colour id or
   width, a call after the last row, or a strip that is not the last and
   whose height is not a multiple of the colour id's vertical subsampling;
   otherwise the codec object's status. */
LUPEX_API MStatus MdDecoder_Scanlines(MdDecoder* decoder, MdBitmap* strip);
/* Puts the stream back where it was at creation and frees the decoder.
   Returns 0 (also for null). */
LUPEX_API MStatus MdDecoder_Destroy(MdDecoder* decoder);

/* Image information of a stream. */
typedef struct MdImgFileInfo {
    int32_t format; /* MdFileFormat */
    int32_t kind;   /* MdImageKind; GIF: 2 one frame, 3 more */
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
} MdImgFileInfo;

/* The stream's format from its header. Returns 0; 2 for null arguments;
   4; 0x1005; 0x1006 (any other failure becomes 2). */
LUPEX_API MStatus MdGetImgFileFormat(OMCM_CMgr* manager, MStream* stream, uint32_t* format);
/* Format, kind, size and bits per pixel. The stream is put back where it
   was. Returns 0; 2; 3; 4; 0x1005; 0x1006 (any other failure becomes 2). */
LUPEX_API MStatus MdGetImgFileInfo(OMCM_CMgr* manager, MStream* stream, MdImgFileInfo* info);
/* MImgGetFileInfo with the same arguments. */
LUPEX_API MStatus MdUtilsImgGetFileInfo(OMCM_CMgr* manager, MStream* stream, uint32_t* format,
                                        MdSize* size, int32_t* kind, int32_t* bits);
/* *transparent = 1 for 32-bit images, ICO files, and PNG and GIF images
   whose decoder reports transparency; else 0. The stream is put back where
   it was. Returns 0; 2 for null arguments; the failing step's status. */
LUPEX_API MStatus MdUtilsImgIsTransparent(OMCM_CMgr* manager, MStream* stream,
                                          int32_t* transparent);
/* 1 for BMP, JPEG, GIF, PNG, WBMP, TIFF and ICO; else 0. */
LUPEX_API int32_t MdUtils_bSupportedFileFormat(uint32_t format);

/* ------------------------------------------------------------------------ */
/* Progressive, blended, cropped and callback loads                          */
/* ------------------------------------------------------------------------ */

/* A JPEG load in steps of 16 rows, owned by the caller from a start function
   to MdBitmapLoadEnd (or to a step that fails, which releases it). */
typedef struct MdBitmapLoadContext MdBitmapLoadContext;

/* Starts a progressive load of a JPEG (format 2) into a bitmap that has its
   planes: `scale` (1, 2, 4 or 8, halved while the image at 1/scale is
   smaller than the bitmap) sizes an intermediate bitmap when the image at
   that scale is at least twice the bitmap and resizeMode is 2; otherwise the
   intermediate has the bitmap's size. The target is written only by
   MdBitmapLoadEnd after every step. *steps receives the number of steps.
   Returns 0; 2 for null arguments, a bitmap without planes or a size below
   1, a resize mode outside 0 to 2 or another scale; 3 for another format;
   4; the codec object's statuses. *context is null on failure. The stream is
   left where the decoder put it. */
LUPEX_API MStatus MdBitmapLoadStart(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                    MdBitmap* bitmap, int32_t scale, int32_t resizeMode,
                                    MdBitmapLoadContext** context, int32_t* steps);
/* As MdBitmapLoadStart without an intermediate: each step writes the
   bitmap's next rows. With bandConvert and an RGB565 or BGR565 bitmap, each
   band is decoded in the source's YUV and converted with dithering. */
LUPEX_API MStatus MdBitmapLoadStartEx(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                      MdBitmap* bitmap, int32_t scale, int32_t resizeMode,
                                      MdBitmapLoadContext** context, int32_t* steps,
                                      int32_t bandConvert);
/* As MdBitmapLoadStartEx; converted YUV bands first get uTable[luma] added
   to each U sample and vTable[luma] to each V sample (256 entries each, the
   luma at the chroma sample's first pixel; null: no change), clamped. */
LUPEX_API MStatus MdBitmapLoadStartExWithUVOffsetTable(
    OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap, int32_t scale,
    int32_t resizeMode, MdBitmapLoadContext** context, int32_t* steps, int32_t bandConvert,
    const int32_t* uTable, const int32_t* vTable);
/* Decodes the next band of up to 16 rows. Returns 0; 2 for null or no rows
   left (the context stays); a decoding or conversion status, after which the
   context is released and must not be used again. */
LUPEX_API MStatus MdBitmapLoadDoStep(MdBitmapLoadContext* context);
/* Brings an intermediate into the target (after every step for the plain
   start) and releases the context. Returns 0. */
LUPEX_API MStatus MdBitmapLoadEnd(MdBitmapLoadContext* context);

/* With `dither`, an RGB565 or BGR565 bitmap and a JPEG: a progressive load
   with dithered band conversion (the start's and steps' statuses,
   unfiltered); otherwise MdBitmapLoad. The stream is put back. */
LUPEX_API MStatus MdBitmapLoadEx(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                 MdBitmap* bitmap, int32_t dither);
LUPEX_API MStatus MdBitmapLoadEx2(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                  MdBitmap* bitmap, int32_t dither);

/* Draws the image over what the bitmap holds: transparent pixels of GIF,
   PNG and ICO images leave it (partly transparent ones blend) on RGB24,
   BGR24, RGB565 and BGR565 bitmaps; ARGB bitmaps take the image's alpha.
   Otherwise as MdBitmapLoad. Returns its statuses; 2 also for a blend onto
   another colour id. */
LUPEX_API MStatus MdBitmapLoadWithTransColor(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                             MdBitmap* bitmap);
LUPEX_API MStatus MdBitmapLoadWithTransColor2(OMCM_CMgr* manager, const char* fileName,
                                              int32_t format, MdBitmap* bitmap);
/* MdBitmapLoad with the alpha byte of ARGB output set to `alpha` (a GIF
   target is not filled with 255 first). The file form takes alpha 0 or 255
   only (else 2). */
LUPEX_API MStatus MdBitmapLoadWithAlphaTrans(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                             MdBitmap* bitmap, int32_t alpha);
LUPEX_API MStatus MdBitmapLoad2WithAlphaTrans(OMCM_CMgr* manager, const char* fileName,
                                              int32_t format, MdBitmap* bitmap, int32_t alpha);

/* Loads `rect` of the image as it looks scaled to viewWidth x viewHeight
   into an RGB bitmap (family 1; a size below 1 takes the rectangle's, null
   planes are allocated). A JPEG rectangle with four odd edges has its left
   and right made even, and other formats' decoded crops leave `rect` as
   {0, 0, width, height}. Returns MdBitmapLoad's statuses; 2 also for a view
   size below 1, a rectangle outside the view or another colour family. The
   stream is put back on failure. */
LUPEX_API MStatus MdBitmapLoadFilewithCrop(OMCM_CMgr* manager, MStream* stream, int32_t viewWidth,
                                           int32_t viewHeight, MIntRect* rect, MdBitmap* bitmap);
LUPEX_API MStatus MdBitmapLoadFilewithCrop2(OMCM_CMgr* manager, const char* fileName,
                                            int32_t viewWidth, int32_t viewHeight, MIntRect* rect,
                                            MdBitmap* bitmap);
/* Writes `rect` of a JPEG seen at the view size as a new BMP, JPEG (the
   source's sampling, quality 90) or PNG file (outputFormat 1, 2 or 8), in
   bands of 16 rows; four odd edges make the right and bottom even. Returns
   0; 2 for null arguments, a view size below 1, a rectangle outside the
   view, another output format or an input that is not JPEG (all before a
   byte is written); the load's statuses. The input stream is put back on
   failure. The file form gives 0x1006 for an input it cannot open, 0x1007
   for an output it cannot write, the crop's status unfiltered, and removes
   the output file on failure. */
LUPEX_API MStatus MdBitmapJpgFileCrop(OMCM_CMgr* manager, MStream* input, int32_t viewWidth,
                                      int32_t viewHeight, MIntRect* rect, int32_t outputFormat,
                                      MStream* output);
LUPEX_API MStatus MdBitmapJpgFileCrop2(OMCM_CMgr* manager, const char* inputName, int32_t viewWidth,
                                       int32_t viewHeight, MIntRect* rect, int32_t outputFormat,
                                       const char* outputName);

/* A load's progress: kind 1 with the rows delivered so far, kind 2 with the
   status of a strip that failed. A non-zero answer, or a non-zero value left
   in *cancel, ends the load with the answer as its result. */
typedef int32_t (*MdLoadCallback)(int32_t kind, int32_t value, void* user, int32_t* cancel);
/* Loads through an image decoder object (also SVG and SWF, through their
   decoder components), reporting progress per row (row-by-row formats) or
   per strip of 32 rows (BMP, JPEG). Returns the callback's answer when it
   ends the load; else MdBitmapLoad's statuses. */
LUPEX_API MStatus MdUtilsLoadWithCallBack(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                          MdBitmap* bitmap, MdLoadCallback callback, void* user);
LUPEX_API MStatus MdUtilsLoad2WithCallBack(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                           MdBitmap* bitmap, MdLoadCallback callback, void* user);
/* MdBitmapLoad for the formats it takes; SVG and SWF through an image decoder
   object; 2 for any other format. This load does not put the stream back. */
LUPEX_API MStatus MdUtilsLoad(OMCM_CMgr* manager, MStream* stream, int32_t format,
                              MdBitmap* bitmap);
LUPEX_API MStatus MdUtilsLoad2(OMCM_CMgr* manager, const char* fileName, int32_t format,
                               MdBitmap* bitmap);

/* ------------------------------------------------------------------------ */
/* File resizing                                                             */
/* ------------------------------------------------------------------------ */

/* Re-encodes a JPEG at width x height: without a byte limit (maxBytes 0 or
   less) in one pass of 16-row strips at quality 90; with one at the highest
   quality from 90 down to 40 whose file takes at most maxBytes, written only
   once it fits. Grey stays grey; everything else becomes 4:2:0. Returns 0;
   2 for null arguments, a size below 1, an input that is not JPEG or no
   quality that fits (nothing written); 3; 4; 0x1005; 0x1006; 0x1007; 0x1008
   (any other failure becomes 2). The file form opens the input (0x1008) and
   then the output (0x1007), and removes the output file on failure. */
LUPEX_API MStatus MdFileResize(OMCM_CMgr* manager, const char* inputName, int32_t width,
                               int32_t height, int32_t maxBytes, const char* outputName);
LUPEX_API MStatus MdFileResizeStream(OMCM_CMgr* manager, MStream* input, int32_t width,
                                     int32_t height, int32_t maxBytes, MStream* output);

/* ------------------------------------------------------------------------ */
/* Bitmap saving and strip encoding                                          */
/* ------------------------------------------------------------------------ */

/* Encodes the whole bitmap into the stream at quality 90 in its own colour
   id. Returns 0; 2 for null arguments or format 0; 3 for GIF, WBMP or a
   format without encoder; 4; 0x1007 (any other failure becomes 2). A failed
   save leaves what was written in the stream. */
LUPEX_API MStatus MdBitmapSave(OMCM_CMgr* manager, MStream* stream, int32_t format,
                               MdBitmap* bitmap);
/* As MdBitmapSave with the JPEG quality (0 to 100, below 3 raised to 3;
   above 100 or negative: 2) and the colour id the file is to hold. */
LUPEX_API MStatus MdBitmapSaveEx(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                 MdBitmap* bitmap, int32_t quality, uint32_t fileColorId);
/* Open the file for writing (replacing it), save, close. 0x1007 when the
   file cannot be opened; 2 for a null name or bitmap. */
LUPEX_API MStatus MdBitmapSave2(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                MdBitmap* bitmap);
LUPEX_API MStatus MdBitmapSaveEx2(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                  MdBitmap* bitmap, int32_t quality, uint32_t fileColorId);

/* A JPEG written from strips of rows of one colour id, top to bottom; the
   file is complete after MdEncoder_Destroy. */
typedef struct MdEncoder MdEncoder;

/* Opens a strip encoder (format 2 only) for an image of size {width,
   height} at quality 85. Returns 0; 2 for null arguments or format 0; 3
   for any other format; 4; the save's statuses. *encoder is null on
   failure. */
LUPEX_API MStatus MdEncoder_Create(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                   const int32_t* size, uint32_t colorId, MdEncoder** encoder);
/* Encodes the strip's rows (fewer when it passes the last row). Returns 0;
   2 for null arguments, a strip of another width or colour id, or a call
   after the last row; 3 for a strip whose height is not a multiple of 16
   unless it reaches the last row; otherwise the codec object's status. */
LUPEX_API MStatus MdEncoder_Scanlines(MdEncoder* encoder, MdBitmap* strip);
/* Finishes the file and frees the encoder. Returns 0; 2 for null. */
LUPEX_API MStatus MdEncoder_Destroy(MdEncoder* encoder);

/* The size and quality of an image whose horizontal strips are encoded into
   separate streams and joined afterwards. */
typedef struct MdMultiThreadEncoder {
    int32_t width;
    int32_t height;
    int32_t quality; /* 3 to 100 */
} MdMultiThreadEncoder;

/* Returns 0; 2 for a null output, a format other than 2 or a quality above
   100 or negative; 4. */
LUPEX_API MStatus MdMultiThread_CreateEncoder(int32_t width, int32_t height, int32_t format,
                                              int32_t quality, MdMultiThreadEncoder** encoder);
/* Encodes rows *firstRow .. *firstRow + *rowCount - 1 of the bitmap as one
   strip of the whole image, ready to be joined. Returns 0; 2 for null
   arguments, a bitmap of another width or rows outside the bitmap or the
   image; 3; 4; 0x1007 (any other failure becomes 2). */
LUPEX_API MStatus MdMultiThread_Encode(OMCM_CMgr* manager, const MdMultiThreadEncoder* encoder,
                                       MStream* stream, MdBitmap* bitmap, const uint32_t* firstRow,
                                       int32_t* rowCount);
/* Writes `first` joined with `next` (or `first` alone when next is null) to
   `output`. Returns 0; 2 for null arguments; 4; 0x1006 for a stream that
   cannot be read whole; 0x1007 for output that cannot be written; the
   join's status. */
LUPEX_API MStatus MdMultiThread_AttachStream(const MdMultiThreadEncoder* encoder, MStream* output,
                                             MStream* first, MStream* next);
/* Frees the record. Returns 0; 2 for null. */
LUPEX_API MStatus MdMultiThread_DestoryEncoder(MdMultiThreadEncoder* encoder);

/* Appends the encoded strip `next` to the one in `buffer`, which must hold
   both (*length + nextLength bytes); *length becomes the joined length.
   JPEG-library codes translated for encoding. */
LUPEX_API MStatus MdUtilsJpgEncoderAttachStream(uint8_t* buffer, int32_t* length, int32_t flag,
                                                const uint8_t* next, int32_t nextLength);
LUPEX_API MStatus MdUtilsJpgAttachStream(uint8_t* buffer, int32_t* length, int32_t flag,
                                         const uint8_t* next, int32_t nextLength);

LUPEX_END_DECLS

#endif
