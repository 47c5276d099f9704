/* libLupex zoom engine upscaling: edge-adaptive sharpening, video bicubic
   scaling, shifted-crop resampling, unsharp masking and the small sharpeners,
   the edge-pixel sharpeners, single-plane cubic resizing and the other image
   filters. C-compatible. */
#ifndef LUPEX_ENGINE_UPSCALE_OSR_FILTERS_H
#define LUPEX_ENGINE_UPSCALE_OSR_FILTERS_H

#include <stdint.h>

#include "engine/core/otv.h"
#include "engine/upscale/osc.h"
#include "platform/platform.h"

LUPEX_BEGIN_DECLS

/* ---- Edge-adaptive sharpening ---- */

/* One worker of the threaded sharpener. */
typedef struct OSR_SHARPEN_JOB {
    OTV_ENGINE* engine;
    uint8_t* plane;
    int32_t width;
    int32_t stripeHeight; /* height / 8 */
    int32_t pitch;
    uint8_t* ring; /* five result rows of width - 8 bytes */
    int32_t threshold;
    float gain;
    int32_t worker; /* 1 (the caller) to 4 */
    /* Unsharpened copies of the four rows on each side of the seams between
       stripes (seven seams of eight rows of width bytes), or NULL when the
       stripes run one after another on one thread. */
    const uint8_t* seams;
} OSR_SHARPEN_JOB;

/* Sharpens a luma plane in place on the caller and three threads (fixed
   threshold 2 and gain 0.5; the last two arguments are not read). The buffer
   holds the workers' rings: 20 x (width - 8) bytes, which any buffer of
   34 x pitch + width - 8 bytes (or of 40 x width) covers. Rows 0-3, the rows
   from 8 x (height / 8) - 4 on and the four columns at each side stay as they
   were; planes narrower than 9 or lower than 8 rows are left unchanged. The
   bytes do not depend on the timing of the threads, nor on whether they could
   be started. 0; 2 for a NULL or closed engine, a NULL plane or buffer, or a
   pitch below the width. */
LUPEX_API MStatus OSR_SharpenEdge_C1_S4_Thread(OTV_ENGINE* engine, uint8_t* plane, int32_t width,
                                               int32_t height, int32_t pitch, uint8_t* buffer,
                                               int32_t threshold, float gain);
/* The worker body: takes stripes from the engine's stripe counter until none
   is left; 0. */
LUPEX_API int32_t thread_OSR_SharpenEdge(OSR_SHARPEN_JOB* job);
/* Sharpens stripe `stripe` (0 to 7) of height stripeHeight, with the ring in
   `ring` (5 x (width - 8) bytes); the stripe is the last one when end is 8.
   0; 2 for NULL pointers or bad sizes. */
LUPEX_API int32_t OSR_SharpenEdge_C1_S4_One_Task(uint8_t* plane, int32_t width,
                                                 int32_t stripeHeight, int32_t pitch, uint8_t* ring,
                                                 int32_t threshold, float gain, int32_t stripe,
                                                 int32_t end);
/* The single-threaded form over rows 4 .. height - 5 (truncating, no
   floating-point columns), ring at the start of the buffer. */
LUPEX_API void OSR_SharpenEdge_C1_S4(uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                                     uint8_t* buffer, int32_t threshold, float gain);

/* ---- Video bicubic scaling (cubic convolution, a = -1) ---- */

/* Fills the counts and arrays of an allocated table for srcW x srcH ->
   dstW x dstH (nothing for a NULL table or non-positive sizes). */
LUPEX_API void OSR_VideoBicubicParInit(OSR_BICUBIC_TABLE* table, int32_t srcWidth,
                                       int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
LUPEX_API void OSR_BicubicParInit(OSR_BICUBIC_TABLE* table, int32_t srcWidth, int32_t srcHeight,
                                  int32_t dstWidth, int32_t dstHeight);

/* ---- Shifted-crop resampling ---- */

/* The new output of a history slot: the reference moved by the shift between
   rect and shiftedRect (in output pixels), and the uncovered strips resampled
   from the frame's shifted crop. 0; 2 for NULL or mismatched images, formats
   other than I420, NV12 and NV21, rectangles outside the frame or of unequal
   sizes, or a scale that is not positive; 4 when memory runs out (the
   destination is then untouched). */
LUPEX_API MStatus GetEnhanceImage(MMemHandle mem, const OSVLOFFSCREEN* frame,
                                  const OSVLOFFSCREEN* reference, OSVLOFFSCREEN* destination,
                                  float scale, const MIntRect* rect, const MIntRect* shiftedRect);
/* The luma strips of the border widths (ox, oy) from the crop at (x0, y0);
   the table is NULL for the scales 2 and 4. The crop's height is the table's
   (its last row index + 1), or destination height / scale without one. */
LUPEX_API void otvResampleLumaShifted(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination,
                                      float scale, int32_t x0, int32_t y0, int32_t ox, int32_t oy,
                                      OSR_BICUBIC_TABLE* table, int32_t cropW);
/* Horizontal pass of one output row over [firstColumn, endColumn) from the
   vertical pass's row buffer (indexed by crop column). Taps outside the crop
   take its nearest column; the zone counts are not needed for that. */
LUPEX_API void otvResampleLumaRow(uint8_t* outRow, const int16_t* rowBuffer, int32_t width,
                                  int32_t cropW, int32_t firstZoneEnd, int32_t lastZoneWidth,
                                  int32_t firstColumn, int32_t endColumn,
                                  const int32_t* columnWeights, const int32_t* columnIndices);
/* The chroma strips; the holder's table is used for scales other than 2 and 4. */
LUPEX_API void otvResampleChromaShifted(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination,
                                        float scale, int32_t x0, int32_t y0, int32_t ox, int32_t oy,
                                        BL_RESIZE_TABLE** holder, int32_t cropW, int32_t cropH);
/* Chroma strips through the bilinear table, in chroma coordinates; the
   crop's chroma size is the table's. The scale is not read. */
LUPEX_API void Nor_Bilinear_Rigion_I420(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination,
                                        int32_t x0, int32_t y0, int32_t ox, int32_t oy, float scale,
                                        BL_RESIZE_TABLE** holder);
LUPEX_API void Nor_Bilinear_Rigion_NV21(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination,
                                        int32_t x0, int32_t y0, int32_t ox, int32_t oy, float scale,
                                        BL_RESIZE_TABLE** holder);
/* Refills the holder's table for a uniform step 1 / scale. 0; 4 for an empty
   holder; 2 for a scale that is not positive or sizes that are not. */
LUPEX_API MStatus ImageResize_Init_BL(BL_RESIZE_TABLE** holder, int32_t channels, int32_t dstWidth,
                                      int32_t dstHeight, float scale);

/* ---- Unsharp masking and small sharpeners ---- */

/* One half of the threaded 3 x 3 unsharp mask. */
typedef struct OSR_GAUSS_JOB {
    OTV_ENGINE* engine;
    uint8_t* firstRow;
    uint8_t* buffer; /* at least 3 rows of width bytes */
    int32_t result;
    int32_t width, rows, pitch;
    int32_t worker; /* 1 or 2 */
} OSR_GAUSS_JOB;

/* 3 x 3 unsharp mask of plane 0 on two threads over the row halves (each
   half filtered as an image of its own; an odd last row stays). 0; 2 for
   NULL arguments, a closed engine or a plane that does not cover the image;
   4 when the buffers cannot be allocated (the plane is then untouched). */
LUPEX_API MStatus Image_Gaussian_Sharpen(MMemHandle mem, OTV_ENGINE* engine, OSVLOFFSCREEN* image);
LUPEX_API int32_t thread_Image_sharpen3X3(OSR_GAUSS_JOB* job);
/* The 3 x 3 mask of `rows` rows from firstRow; buffer of 3 x width bytes. 0;
   2 for NULL pointers or a pitch below the width. */
LUPEX_API int32_t thread_Image_sharpen(uint8_t* firstRow, uint8_t* buffer, int32_t width,
                                       int32_t rows, int32_t pitch);
/* 0; 2 for a bad image; 4 when the buffer cannot be allocated. */
LUPEX_API MStatus otvImage_Sharpen3x3(MMemHandle mem, OSVLOFFSCREEN* image);
/* 5 x 5 mask (weights 2, 3, 6, 3, 2); packed 4:2:2 images keep their chroma.
   0; 2 for a bad image; 4 when the buffer cannot be allocated. */
LUPEX_API MStatus otvImage_Sharpen5x5(MMemHandle mem, OSVLOFFSCREEN* image);
/* p + (4p - neighbours), clamped to 0..255, in the interior of plane 0; an
   image that cannot be served or a buffer that cannot be had changes nothing. */
LUPEX_API void Image_Laplacian_Sharpen(MMemHandle mem, OSVLOFFSCREEN* image);

/* ---- Edge-pixel sharpeners ---- */

/* Laplacian sharpening of the interior luma (formats 0x501, 0x503, 0x601,
   0x603, 0x801-0x804; others are only copied) into dst, which may be src;
   work area of two rows of width bytes. */
LUPEX_API void oveEdgeSharpen(const uint8_t* src, int32_t width, int32_t height, int32_t srcPitch,
                              uint32_t format, uint8_t* dst, int32_t dstPitch, float gain,
                              uint8_t* work);
/* The 7-point sharpeners, oveEdgeSharpen_7P and its variants (declared with
   the kernel families in osc.h), use the work area for the luma samples of
   two rows: 2 x width bytes, packed planes included. */
/* The 7-point filter of one pixel pair: `upper` and `current` point at the
   pair in the unsharpened upper row and in a copy of the current row, `out`
   at the pair in the plane, whose next row holds the lower neighbours. */
LUPEX_API void EnhanceEdgePixel(const uint8_t* upper, const uint8_t* current, uint8_t* out,
                                int32_t pitch, int32_t gain7);

/* ---- Single-plane cubic resizing (Catmull-Rom, Q10) ---- */

/* The cache that ImageResize_Cubic_C1 fills on its first call and the caller
   frees (MMemFree of both words, through the same memory handle). */
typedef struct OSR_CUBIC_CACHE {
    void* block;     /* row buffers and column table */
    int32_t* kernel; /* 1025 x {c0, c1} */
} OSR_CUBIC_CACHE;

/* Fills 1025 entries {c0, c1}; returns 1025 (0 for NULL). */
LUPEX_API int32_t InitCubicCoeffTab(int32_t* table);
/* Resizes with a column table of {source column, fraction} pairs; columns
   [firstSafe, endSafe) have all four taps inside the row. Returns dstW (0 when
   nothing is written: dstH 0 or bad arguments). */
LUPEX_API int32_t Resize_Bicubic_8u_C1(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                       int32_t srcPitch, uint8_t* dst, int32_t dstWidth,
                                       int32_t dstHeight, int32_t dstPitch, int32_t firstSafe,
                                       int32_t endSafe, const int32_t* columnTable,
                                       const int32_t* kernelTable, int32_t* const rowBuffers[4]);
/* 0; 2 for a NULL cache or image, pitches below the widths, or a smaller
   width or height of 4 or less; 4 when memory runs out. The cache is rebuilt
   whenever the sizes differ from those it was made for. */
LUPEX_API MStatus ImageResize_Cubic_C1(MMemHandle mem, const uint8_t* src, int32_t srcWidth,
                                       int32_t srcHeight, int32_t srcPitch, uint8_t* dst,
                                       int32_t dstWidth, int32_t dstHeight, int32_t dstPitch,
                                       OSR_CUBIC_CACHE* cache);

/* ---- Other image filters ---- */

/* Box blur over columns x - left .. x + right and rows y - top .. y + bottom
   inside the image, normalised by a truncated Q23 reciprocal of the count;
   format 0x201 filters three interleaved channels, any other one. dst may be
   src. 0; 2 for NULL planes, bad sizes, a negative radius or a window of no
   width or height; 4 when memory runs out. */
LUPEX_API MStatus otvImageBoxBlur(MMemHandle mem, const uint8_t* src, int32_t width, int32_t height,
                                  int32_t pitch, uint32_t format, uint8_t* dst, int32_t left,
                                  int32_t top, int32_t right, int32_t bottom);
/* Softens the edges of a count x count block grid of plane 0; edges whose
   reach leaves the plane are skipped. 0; 2 for a bad plane; 3 for a format
   other than 0x501, 0x503, 0x601, 0x603, 0x801-0x804. */
LUPEX_API MStatus otvBlockingReduction(uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                                       int32_t count, uint32_t format);
/* 8-bit BGR to HSV (H 0..179). 0; 2 for bad images; 4 when the tables cannot
   be allocated. */
LUPEX_API MStatus otvBGR2HSV(MMemHandle mem, const uint8_t* bgr, int32_t width, int32_t height,
                             int32_t pitch, uint8_t* hsv);
/* Bilinear resize of a YUYV or UYVY image into BGR24 (bytes B, G, R; dstW
   even). 0; 2 for bad images; 3 for other formats; 4 when the tables cannot
   be allocated. */
LUPEX_API MStatus otvImageResize_BL_HSV(MMemHandle mem, const OSVLOFFSCREEN* src, uint8_t* dst,
                                        int32_t dstWidth, int32_t dstHeight, int32_t dstPitch);
/* Blends two row buffers of the resize (six values per output pair: Y0, Y1
   in Q7, U sum, V sum, two unused) and writes valueCount / 3 BGR pixels;
   lower NULL takes the upper row alone. */
LUPEX_API void Resize_Bilinear_YUY2ToBGR24_Y(uint8_t* out, const int32_t* upper,
                                             const int32_t* lower, int32_t valueCount,
                                             int32_t weight);

LUPEX_END_DECLS

#endif
