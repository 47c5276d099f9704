/* libLupex colour quantisers: a 24-bit image becomes at most 256 colours by
   median cut, a self-organising neural net or Wu's variance-minimising cuts,
   and its pixels become palette indices through damped error diffusion.
   C-compatible.

   Pixels are three bytes, called byte 0, 1 and 2 in memory order (blue,
   green, red for the GIF encoder); every function treats the three alike and
   keeps their order. A palette is 256 entries of 4 bytes whose bytes 0-2 are
   in the pixels' order; byte 3 is never written. Index rows and masks hold
   one byte per pixel (a mask byte of 0 leaves its pixel out). Strides are
   the distance between rows in bytes; the building blocks that take none
   expect rows of width x 3 (pixels) or width (indices) rounded up to 4
   bytes. Statuses: 0; 2 for a NULL argument or a size the call cannot take;
   4 when memory runs out. */
#ifndef LUPEX_GIF_QUANT_QUANT_H
#define LUPEX_GIF_QUANT_QUANT_H

#include "platform/platform.h"

/* Palette methods of a quantiser. */
enum { OMQUANT_MEDIAN_CUT = 0, OMQUANT_NEURAL_NET = 1, OMQUANT_WU = 2 };

/* One cell of Wu's moment cube (24 bytes). The integer moments are kept
   modulo 2^32: a box's sums are exact while they stay below 2^32. */
typedef struct OMQuantWuMoment {
    uint32_t weight;   /* pixel count */
    uint32_t sum2;     /* sum of byte 2 */
    uint32_t sum1;     /* sum of byte 1 */
    uint32_t sum0;     /* sum of byte 0 */
    double sumSquares; /* byte 0^2 + byte 1^2 + byte 2^2 per pixel */
} OMQuantWuMoment;

/* A box of the moment cube: lower bounds exclusive, upper bounds inclusive,
   on the byte-2 (r), byte-1 (g) and byte-0 (b) axes (28 bytes). */
typedef struct OMQuantWuBox {
    int32_t r0, r1, g0, g1, b0, b1;
    int32_t volume;
} OMQuantWuBox;

/* A median-cut box over the 32 x 32 x 32 histogram (12 bytes): bounds per
   axis (axis 0 is byte 2, axis 1 byte 1, axis 2 byte 0), high exclusive. */
typedef struct OMQuantCutBox {
    uint8_t low[3];
    uint8_t high[3];
    uint8_t state; /* 0 may be split, 1 too small to split, 2 emitted */
    uint8_t reserved;
    int32_t population;
} OMQuantCutBox;

/* The neural net's neurons (channels 0-2 in the pixels' order, scaled by 16
   while training; the fourth word is the neuron's number) and, for
   IndexSearch, the index of a net sorted on channel 1: index[v] is the
   first neuron whose channel 1 is at least v. */
typedef struct OMQuantNetwork {
    int32_t neuron[256][4];
    int32_t index[256];
} OMQuantNetwork;

/* Bytes of a moments buffer: 65 x 65 x 65 cells. */
#define OMQUANT_WU_MOMENTS_BYTES 6591000
/* Bytes of the Wu tag cube and of the quick table. */
#define OMQUANT_WU_TAG_BYTES 274625
#define OMQUANT_QUICK_TABLE_BYTES 65536

#ifdef __cplusplus
static_assert(sizeof(OMQuantWuMoment) == 24, "moments buffers are allocated by callers");
static_assert(sizeof(OMQuantWuBox) == 28 && sizeof(OMQuantCutBox) == 12, "box records");
#else
_Static_assert(sizeof(OMQuantWuMoment) == 24, "moments buffers are allocated by callers");
_Static_assert(sizeof(OMQuantWuBox) == 28 && sizeof(OMQuantCutBox) == 12, "box records");
#endif

LUPEX_BEGIN_DECLS

typedef struct OMQuantContext OMQuantContext;

/* ------------------------------------------------------------------------ */
/* Quantiser object                                                          */

/* A quantiser for one method (any other value builds nothing); NULL when
   memory runs out. */
LUPEX_API OMQuantContext* OMQuant_CreatePalette(int32_t method);
LUPEX_API MStatus OMQuant_DestroyPalette(OMQuantContext* context);
/* Builds the palette: median cut with `count` colours (1 to 256), the neural
   net with 256, Wu with up to 255 in entries 1..255 (entry 0 is 0, 0, 0 and
   no pixel maps to it; Wu needs fewer than 2^32 / 255 sampled pixels, a
   quarter of the image). After median cut and the neural net the palette is
   ordered by increasing byte 0 + byte 1 + byte 2. The context's table then
   belongs to this palette: remaps must follow it. */
LUPEX_API MStatus OMQuant_GetPalette(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                                     int32_t width, int32_t height, int32_t count,
                                     uint8_t* palette);
/* Maps every pixel to an index with damped error diffusion. Median cut and
   the neural net diffuse the error into the caller's pixels, which change;
   Wu keeps them. */
LUPEX_API MStatus OMQuant_Remapfloyd(OMQuantContext* context, uint8_t* pixels, int32_t stride,
                                     uint8_t* indices, int32_t indexStride, int32_t width,
                                     int32_t height, const uint8_t* palette);
/* Wu only (others do nothing): masked-out pixels get index 0. */
LUPEX_API MStatus OMQuant_RemapfloydMask(OMQuantContext* context, const uint8_t* pixels,
                                         int32_t stride, const uint8_t* mask, int32_t maskStride,
                                         uint8_t* indices, int32_t indexStride, int32_t width,
                                         int32_t height, const uint8_t* palette);
/* Wu only, on the mask's histogram (which takes the same pixels as the
   plain one). *histogramFlag is 0 while the histogram is built and 1 after;
   *busy becomes 0 when the palette is complete. Either flag may be NULL. */
LUPEX_API MStatus OMQuant_GetPaletteMask(OMQuantContext* context, const uint8_t* pixels,
                                         int32_t stride, const uint8_t* mask, int32_t maskStride,
                                         int32_t width, int32_t height, int32_t count,
                                         uint8_t* palette, int32_t* busy, int32_t* histogramFlag);
/* The split form: Init allocates a zero-filled moments buffer (4 when it
   cannot), for Wu zeroes the palette and builds the histogram into it, and
   hands it out; Process builds the palette from it and frees it (a NULL
   argument leaves it allocated). Different buffers may be processed on
   different threads at once. */
LUPEX_API MStatus OMQuant_PaletteInit(OMQuantContext* context, const uint8_t* pixels,
                                      int32_t stride, int32_t width, int32_t height,
                                      uint8_t* palette, void** moments);
LUPEX_API MStatus OMQuant_PaletteInitMask(OMQuantContext* context, const uint8_t* pixels,
                                          int32_t stride, const uint8_t* mask, int32_t maskStride,
                                          int32_t width, int32_t height, uint8_t* palette,
                                          void** moments, int32_t* histogramFlag);
LUPEX_API MStatus OMQuant_PaletteProcess(OMQuantContext* context, const uint8_t* pixels,
                                         int32_t reserved, int32_t width, int32_t height,
                                         int32_t count, uint8_t* palette, void* moments);
LUPEX_API MStatus OMQuant_PaletteProcessMask(OMQuantContext* context, const uint8_t* pixels,
                                             int32_t reserved, int32_t width, int32_t height,
                                             int32_t count, uint8_t* palette, void* moments,
                                             int32_t* busy);
/* Wu with the caller's moments buffer (OMQUANT_WU_MOMENTS_BYTES, zero-filled
   by the caller, who keeps and frees it). */
LUPEX_API MStatus OMQuant_AsynGetPalette(OMQuantContext* context, const uint8_t* pixels,
                                         int32_t stride, int32_t width, int32_t height,
                                         int32_t count, uint8_t* palette, void* moments);
LUPEX_API MStatus OMQuant_AsynGetPaletteMask(OMQuantContext* context, const uint8_t* pixels,
                                             int32_t stride, const uint8_t* mask,
                                             int32_t maskStride, int32_t width, int32_t height,
                                             int32_t count, uint8_t* palette, int32_t* busy,
                                             int32_t* histogramFlag, void* moments);
/* Clears the mask byte of every pixel for which each byte of A exceeds the
   byte of B by 0 to 3 (modulo 256). Returns 0. */
LUPEX_API MStatus OMQuant_MMBD(const uint8_t* imageA, const uint8_t* imageB, int32_t stride,
                               uint8_t* mask, int32_t maskStride, int32_t width, int32_t height);

/* Nearest-entry lookups without diffusion: through the quick table of median
   cut and the neural net, and through Wu's tag cube. */
LUPEX_API void RemapSimple(const uint8_t* pixels, uint8_t* indices, int32_t width, int32_t height,
                           const uint8_t* quickTable);
LUPEX_API void wu_RemapSimple(const uint8_t* pixels, uint8_t* indices, int32_t width,
                              int32_t height, const uint8_t* tagCube);

/* ------------------------------------------------------------------------ */
/* Wu's quantiser                                                            */

/* Cell of a pixel: rgbtable[byte 2] + rgbtable[256 + byte 1] +
   rgbtable[512 + byte 0] = ((b2 >> 2) + 1) x 4225 + ((b1 >> 2) + 1) x 65 +
   (b0 >> 2) + 1. */
LUPEX_API const int32_t rgbtable[768];

/* One-shot palette on the process-wide cube (one call at a time in the
   process; further callers wait): palette and tag cube from the 2 x 2
   sampled pixels. 0; 2 for an image too large for the moments. */
LUPEX_API MStatus wu_GetPalette(const uint8_t* pixels, int32_t stride, uint8_t* palette,
                                uint8_t* tagCube, int32_t width, int32_t height);
LUPEX_API MStatus wu_GetPaletteMask(const uint8_t* pixels, int32_t stride, uint8_t* palette,
                                    uint8_t* tagCube, const uint8_t* mask, int32_t maskStride,
                                    int32_t width, int32_t height, int32_t count, int32_t* busy,
                                    int32_t* histogramFlag);
/* Zeroes the palette and builds the histogram into the caller's moments. */
LUPEX_API MStatus wu_PaletteInit(const uint8_t* pixels, int32_t stride, uint8_t* palette,
                                 int32_t width, int32_t height, OMQuantWuMoment* moments);
LUPEX_API MStatus wu_PaletteInitMask(const uint8_t* pixels, int32_t stride, const uint8_t* mask,
                                     int32_t maskStride, uint8_t* palette, int32_t width,
                                     int32_t height, OMQuantWuMoment* moments,
                                     int32_t* histogramFlag);
/* Moments, cuts, tags and palette from the histogram in `moments`, which
   becomes the cumulative moments (one histogram gives one palette). */
LUPEX_API MStatus wu_GetPalette2(const uint8_t* pixels, uint8_t* palette, uint8_t* tagCube,
                                 int32_t width, int32_t height, int32_t count,
                                 OMQuantWuMoment* moments, int32_t* busy);
/* Histogram of every second pixel of every second row (the columns from
   width & 1), added into the cube. */
LUPEX_API MStatus WuHistogram(int32_t width, int32_t height, const uint8_t* pixels,
                              OMQuantWuMoment* moments, int32_t stride);
LUPEX_API MStatus WuHistogramMask(int32_t width, int32_t height, const uint8_t* pixels,
                                  int32_t stride, OMQuantWuMoment* moments, const uint8_t* mask,
                                  int32_t maskStride, int32_t* histogramFlag);
/* Turns the histogram into cumulative moments in place: each cell holds the
   sums over (0, r] x (0, g] x (0, b]. */
LUPEX_API void WuMoments(OMQuantWuMoment* moments);
/* Sums over a box of byte 2, byte 1, byte 0 and the weight (modulo 2^32). */
LUPEX_API uint32_t WuCubeStatR(const OMQuantWuBox* box, const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuCubeStatG(const OMQuantWuBox* box, const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuCubeStatB(const OMQuantWuBox* box, const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuCubeStatT(const OMQuantWuBox* box, const OMQuantWuMoment* moments);
/* The terms of a box's sum at its lower face on an axis (0 byte 0, 1 byte 1,
   2 byte 2), and at plane `position` of that axis: the part of the box up to
   the plane is bottom + top (modulo 2^32). */
LUPEX_API uint32_t WuBottomStatR(const OMQuantWuBox* box, int32_t direction,
                                 const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuBottomStatG(const OMQuantWuBox* box, int32_t direction,
                                 const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuBottomStatB(const OMQuantWuBox* box, int32_t direction,
                                 const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuBottomStatT(const OMQuantWuBox* box, int32_t direction,
                                 const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuTopStatR(const OMQuantWuBox* box, int32_t direction, int32_t position,
                              const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuTopStatG(const OMQuantWuBox* box, int32_t direction, int32_t position,
                              const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuTopStatB(const OMQuantWuBox* box, int32_t direction, int32_t position,
                              const OMQuantWuMoment* moments);
LUPEX_API uint32_t WuTopStatT(const OMQuantWuBox* box, int32_t direction, int32_t position,
                              const OMQuantWuMoment* moments);
/* Sum of squares minus squared sums over the weight (0 for an empty box),
   on the process-wide cube and on a caller's moments. */
LUPEX_API double WuVariance(const OMQuantWuBox* box);
LUPEX_API double WuVariance2(const OMQuantWuBox* box, const OMQuantWuMoment* moments);
/* The best plane in [first, last) on an axis to cut the box at: *cut (-1
   when no plane leaves both halves non-empty) and the halves' summed squared
   sums over weight. */
LUPEX_API double WuMaximize(const OMQuantWuBox* box, int32_t direction, int32_t first, int32_t last,
                            int32_t* cut, uint32_t wholeR, uint32_t wholeG, uint32_t wholeB,
                            uint32_t wholeWeight);
LUPEX_API double WuMaximize2(const OMQuantWuBox* box, int32_t direction, int32_t first,
                             int32_t last, int32_t* cut, uint32_t wholeR, uint32_t wholeG,
                             uint32_t wholeB, uint32_t wholeWeight, const OMQuantWuMoment* moments);
/* Cuts the box on its best axis into itself and newBox: 1, or 0 (both left
   alone) when it cannot be cut. */
LUPEX_API int32_t WuCut(OMQuantWuBox* box, OMQuantWuBox* newBox);
LUPEX_API int32_t WuCut2(OMQuantWuBox* box, OMQuantWuBox* newBox, const OMQuantWuMoment* moments);

/* ------------------------------------------------------------------------ */
/* Median cut and neural net                                                 */

/* `count` entries (1 to 256) and the quick table; 1, or 0 (palette and table
   unchanged) when memory runs out or count is outside 1..256. */
LUPEX_API int32_t mediacut_GetPalette(const uint8_t* pixels, uint8_t* palette, uint8_t* quickTable,
                                      int32_t width, int32_t height, int32_t count);
/* 256 entries and the quick table; 1. */
LUPEX_API int32_t neu_GetPalette(const uint8_t* pixels, uint8_t* palette, uint8_t* quickTable,
                                 int32_t width, int32_t height);
/* A trained net into palette entries: each channel (v + 8) >> 4, at most
   255; the neuron's fourth word becomes its number. */
LUPEX_API void unbiasnet(OMQuantNetwork* network, uint8_t* palette);
/* The fourth word of the neuron nearest (sum of absolute differences) to
   the colour, searched outward from index[channel 1] of a net sorted on
   channel 1. */
LUPEX_API int32_t IndexSearch(const OMQuantNetwork* network, int32_t channel0, int32_t channel1,
                              int32_t channel2);
/* Writes the palette colour of each pixel (3 bytes) after damped diffusion,
   through a 32 x 32 x 32 table indexed (b0 >> 3) << 10 | (b1 >> 3) << 5 |
   (b2 >> 3); the pixels change. */
LUPEX_API void mediacut_RemapFloyd(uint8_t* pixels, uint8_t* output, int32_t width, int32_t height,
                                   const uint8_t* table, const uint8_t* palette);

LUPEX_END_DECLS

#endif
