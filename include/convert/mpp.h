/* libLupex pixel-format conversion engine: the post-processor.

   A post-processor converts any rectangle of a destination image from a source
   image: pixel format, colour space and range, nearest or bilinear resizing,
   cropping, rotation by quarter turns, mirroring, brightness, contrast and
   saturation, dithering to 16-bit RGB. Every call takes the destination before
   the source. Plane pointers address pixel (0, 0) of their image, never the
   rectangle being converted. C-compatible. */
#ifndef LUPEX_CONVERT_MPP_H
#define LUPEX_CONVERT_MPP_H

#include "platform/platform.h"

LUPEX_BEGIN_DECLS

/* Status codes of the post-processor: MOK, MERR_INVALID_PARAM (2),
   MERR_UNSUPPORTED (3), MERR_NO_MEMORY (4) of platform/platform.h. */
typedef MStatus MPP_RESULT;

/* One side of a conversion. Zero the whole record before filling it (it has
   padding before the palette on 64-bit targets, and callers compare records).
   The palette is read only for the indexed ids 0x41000000, 0x43000000 and
   0x44000000 and must then hold 2^bits entries of 4 bytes: B, G, R, unused. */
typedef struct MPP_IMAGE_DESC {
    uint32_t colorId; /* MdColorID */
    int32_t width;    /* pixels, 1 .. MPP_MAX_COORDINATE */
    int32_t height;   /* pixels, 1 .. MPP_MAX_COORDINATE */
    const void* palette;
} MPP_IMAGE_DESC;

/* The largest coordinate and extent a conversion takes (geometry is held in
   16.16 positions). */
#define MPP_MAX_COORDINATE 32767

/* Orientation bits: how the destination is laid out relative to the source. */
typedef uint32_t MPP_ORIENTATION;
enum {
    MPP_ORIENT_NONE = 0,
    MPP_ORIENT_SWAPXY = 1, /* transpose: exchange x and y */
    MPP_ORIENT_MIRROR = 2, /* mirror left-right */
    MPP_ORIENT_FLIP = 4,   /* flip up-down */
    MPP_ROTATE_90 = 3,
    MPP_ROTATE_180 = 6,
    MPP_ROTATE_270 = 5
};

/* Interpolation values and the split mode. */
enum {
    MPP_INTERP_NEAREST = 0,
    MPP_INTERP_BILINEAR = 2,
    MPP_MODE_SPLIT = 256 /* an edge pass, a 2-aligned and a 4-aligned core pass */
};

/* Creation parameters: eighteen 32-bit fields, 72 bytes on every ABI. The
   engine copies the record and never writes the caller's copy. */
typedef struct MPP_PARAM {
    int32_t interpolation;    /* 2 bilinear, anything else nearest */
    uint32_t orientation;     /* MPP_ORIENTATION */
    int32_t passType;         /* 4: transposing bands of 64 rows; 5: core alignment rounds up */
    int32_t mode;             /* 256 split handle, else block mode 2, 3, 4 or 1 */
    uint32_t aspectFit;       /* bit 0 shrink the destination, bit 1 crop the source */
    int32_t dither;           /* honoured for 16-bit RGB destinations only */
    int32_t brightness;       /* -128 .. 128 */
    int32_t contrast;         /* -128 .. 128 */
    int32_t saturation;       /* -128 .. 128 */
    int32_t srcOrgX, srcOrgY; /* source pixel matching the destination origin */
    int32_t dstOrgX, dstOrgY; /* top-left corner of the destination area */
    MIntRect srcClip;         /* readable source pixels; all zero: origin plus source size */
    uint32_t alpha;           /* written into formats with alpha; above 255 means 255 */
} MPP_PARAM;
#ifdef __cplusplus
static_assert(sizeof(MPP_PARAM) == 72, "MPP_PARAM is compared and stored byte for byte");
#else
_Static_assert(sizeof(MPP_PARAM) == 72, "MPP_PARAM is compared and stored byte for byte");
#endif

/* Plane pointers (Y or packed or RGB, U, V) and signed row pitches in bytes.
   Semi-planar images pass Y and two pointers one byte apart into the one
   interleaved chroma plane (NV21: plane 2 = V at the plane start, plane 1 = U
   one byte after it; NV12 the other way round). Planar ids with exchanged
   chroma (YV12 and kin) pass V as plane 1 and U as plane 2. */
typedef uint8_t* MPP_PLANES[3];
typedef int32_t MPP_PITCHES[3];

typedef struct MppPostProcessor* MPP_HANDLE;

/* Creates a post-processor. Writes the handle, or NULL, through `handle` on
   every return (2 without writing when `handle` is NULL). Returns 0; 2 for NULL
   records, a size outside 1 .. 32767, a negative origin, an origin plus size
   beyond 32767, a clip that is empty, negative or beyond 32767, an indexed
   source without a palette, or an aspect fit that leaves nothing; 3 for an
   unsupported colour id or pair (indexed destinations among them); 4 when
   memory runs out. */
LUPEX_API MPP_RESULT MPPCreate(const MPP_IMAGE_DESC* dstDesc, const MPP_IMAGE_DESC* srcDesc,
                               const MPP_PARAM* param, MPP_HANDLE* handle);

/* Releases a post-processor; NULL is ignored. Returns 0. */
LUPEX_API MPP_RESULT MPPDestroy(MPP_HANDLE handle);

/* Converts the destination rectangle (destination coordinates, right and bottom
   exclusive; NULL: the whole destination area), clipped to the destination area.
   The source planes must hold the source area (origin to origin plus size) and
   the clip; the destination planes the destination area. Returns 2 when the
   handle, an array, or a plane the format uses is NULL; otherwise 0. One handle
   serves one call at a time; different handles may run on different threads. */
LUPEX_API MPP_RESULT MPProcess(MPP_HANDLE handle, const MPP_PLANES dstPlanes, const MIntRect* rect,
                               const MPP_PITCHES dstPitches, const MPP_PLANES srcPlanes,
                               const MPP_PITCHES srcPitches);

/* As MPProcess, with the destination planes addressing the destination pixel
   `point` instead of (0, 0). */
LUPEX_API MPP_RESULT MPProcessEx(MPP_HANDLE handle, const MPP_PLANES dstPlanesAtPoint,
                                 const MIntPoint* point, const MIntRect* rect,
                                 const MPP_PITCHES dstPitches, const MPP_PLANES srcPlanes,
                                 const MPP_PITCHES srcPitches);

/* Maps a rectangle between the two sides: the one that is not all zero is
   mapped onto the other, which is filled in (interpolation support included,
   clamped to the readable area). Returns 0; 2 when both are non-zero or a
   pointer is NULL. */
LUPEX_API MPP_RESULT MPPAlign(MPP_HANDLE handle, MIntRect* dstRect, MIntRect* srcRect);

/* Writes 1, 0 and 8; when text is not NULL and len > 8 the nine characters of
   the version text, with a terminating zero when len >= 10. Returns 0. */
LUPEX_API MPP_RESULT PostProcessGetVersionInfo(int32_t* major, int32_t* minor, int32_t* build,
                                               char* text, int32_t len);

LUPEX_END_DECLS

#endif
