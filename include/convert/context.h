/* The conversion engine's records that its exported functions take: format
   codes, decoded pixel formats, plane layouts, the conversion context that every
   dispatcher and kernel reads (and never writes while bands run), the kernel
   call shapes, and the exported helpers of the post-processor. A pass is known
   here by its pointer only. C-compatible. */
#ifndef LUPEX_CONVERT_CONTEXT_H
#define LUPEX_CONVERT_CONTEXT_H

#include "convert/mpp.h"

LUPEX_BEGIN_DECLS

/* ---- Format codes ------------------------------------------------------- */

typedef uint32_t MPP_FORMAT_CODE;
enum {
    MPP_FMT_RGB = 256,             /* packed RGB by channel masks, or indexed with a palette */
    MPP_FMT_YVYU422 = 512,         /* packed 4:2:2, bytes Y0 V Y1 U */
    MPP_FMT_YUYV = 513,            /* Y0 U Y1 V */
    MPP_FMT_UYVY = 514,            /* U Y0 V Y1 */
    MPP_FMT_VYUY = 515,            /* V Y0 U Y1 */
    MPP_FMT_YVYU422_SWAPPED = 528, /* 528..531: 512..515 with the two lumas exchanged */
    MPP_FMT_YUYV_SWAPPED = 529,
    MPP_FMT_UYVY_SWAPPED = 530,
    MPP_FMT_VYUY_SWAPPED = 531,
    MPP_FMT_YUV444_PACKED = 576, /* packed 4:4:4, bytes Y U V */
    MPP_FMT_YVU444_PACKED = 577,
    MPP_FMT_UVY444_PACKED = 578,
    MPP_FMT_VUY444_PACKED = 579,
    MPP_FMT_GREY = 640,
    MPP_FMT_PLANAR_SWAPPED = 768, /* planar, divisors from the colour id, U and V exchanged */
    MPP_FMT_YV12 = 769,
    MPP_FMT_YV440 = 770, /* chroma halved vertically only, exchanged */
    MPP_FMT_YV16 = 771,
    MPP_FMT_YV24 = 772,
    MPP_FMT_PLANAR = 1024, /* planar, divisors from the colour id */
    MPP_FMT_I420 = 1025,
    MPP_FMT_I440 = 1026, /* chroma halved vertically only */
    MPP_FMT_I422 = 1027,
    MPP_FMT_I444 = 1028,
    MPP_FMT_NV21 = 0x70000002u,  /* semi-planar 4:2:0, V first */
    MPP_FMT_NV12 = 0x70000003u,  /* semi-planar 4:2:0, U first */
    MPP_FMT_NV422 = 0x70000004u, /* semi-planar 4:2:2 */
    MPP_FMT_NV422B = 0x70000005u,
    MPP_FMT_SP_PACKED_A = 0x70000008u, /* packed forms of the semi-planar family */
    MPP_FMT_SP_PACKED_B = 0x70000009u
};

/* Colour space of a YUV or grey side: bit 0 video range, bit 1 full range, the
   high half the matrix (1 BT.601, 2 BT.709). */
typedef int32_t MPP_COLOR_SPACE;
enum {
    MPP_CS_601_VIDEO = 0x10001,
    MPP_CS_601_FULL = 0x10002,
    MPP_CS_709_VIDEO = 0x20001,
    MPP_CS_709_FULL = 0x20002
};

typedef int32_t MPP_CONVERT_CLASS;
enum {
    MPP_CLASS_YUV_TO_YUV = 0, /* YUV or grey on both sides */
    MPP_CLASS_YUV_TO_RGB = 1,
    MPP_CLASS_RGB_TO_RGB = 2, /* RGB means format code 256 */
    MPP_CLASS_RGB_TO_YUV = 3
};

typedef int32_t MPP_BLOCK_MODE;
enum {
    MPP_BLOCK_1X1 = 1, /* any band */
    MPP_BLOCK_2X2 = 2, /* band edges on multiples of 2 */
    MPP_BLOCK_4X4 = 3, /* band edges on multiples of 4 */
    MPP_BLOCK_4X4_BILINEAR_I420 = 4
};

/* ---- Decoded formats ---------------------------------------------------- */

/* A decoded colour id. */
typedef struct MPP_PIXEL_INFO {
    MPP_FORMAT_CODE formatCode;
    int32_t width;
    int32_t height;
    union {
        int32_t depth;              /* RGB and indexed: bits per pixel */
        MPP_COLOR_SPACE colorSpace; /* YUV and grey */
    };
    union {
        uint32_t mask[3]; /* RGB: masks of B, G, R */
        int32_t hdiv[3];  /* YUV: horizontal divisors of planes 0, 1, 2 */
    };
    int32_t vdiv[3];     /* YUV: vertical divisors of planes 0, 1, 2 */
    const void* palette; /* indexed: 2^depth entries of 4 bytes B, G, R, unused */
} MPP_PIXEL_INFO;

/* How one side's pixels sit in memory; planes and pitches are bound per call. */
typedef struct MPP_FORMAT_DESC {
    MPP_FORMAT_CODE formatCode;
    int32_t pixelStride[3]; /* bytes between samples of a row; negated on a mirroring destination */
    int32_t pitch[3];
    uint8_t* plane[3];    /* pixel (0, 0) of each component */
    int32_t packed;       /* packed YUV codes */
    int32_t planar;       /* planar, semi-planar and grey codes */
    int32_t planeCount;   /* 3 planar and semi-planar, 1 otherwise */
    int32_t offset[3];    /* byte offsets of Y, U, V inside a packed pixel or pair */
    int32_t bitsPerPixel; /* of plane 0 */
} MPP_FORMAT_DESC;

/* Subsampling per plane and, for code 256, bit counts and lowest bit positions
   of R, G, B. */
typedef struct MPP_PLANE_LAYOUT {
    int32_t hdiv[3];
    int32_t vdiv[3];
    int32_t chanBits[3];
    int32_t chanPos[3];
} MPP_PLANE_LAYOUT;

/* ---- Conversion context ------------------------------------------------- */

/* Sizes of the lookup blocks and the table positions (32-bit words) of the
   YUV-to-RGB block: a clamp table of 1280 bytes (index - 512 clamped to 0..255)
   or, for 16-bit destinations, 160 + 320 bytes of 5- and 6-bit clamps, then the
   Y, U, V tables of 256 entries. */
enum {
    MPP_YUV2RGB_TABLE_SIZE = 4352,
    MPP_YUV2RGB16_TABLE_SIZE = 3552,
    MPP_RGB2YUV_TABLE_SIZE = 8192,
    MPP_YUV_ADJUST_TABLE_SIZE = 512
};

typedef struct MPP_CONVERT_CONTEXT {
    int32_t tableSize;    /* bytes of the lookup block, 0 without one */
    uint8_t* lut;         /* the lookup block, owned by the context */
    int32_t uTableOffset; /* YUV to RGB: word positions of the U, V, Y tables */
    int32_t vTableOffset;
    int32_t yTableOffset;
    int32_t adjustTable; /* the block is an MPP_YUV_ADJUST_TABLE to apply */
    MPP_CONVERT_CLASS convClass;
    int32_t oneToOne;      /* both steps are 0x10000 */
    int32_t bilinear;      /* interpolate plane 0 */
    int32_t bilinearUV[2]; /* interpolate planes 1 and 2: only for an RGB source */
    MPP_BLOCK_MODE blockMode;
    MPP_PLANE_LAYOUT srcLayout;
    MPP_PLANE_LAYOUT dstLayout; /* divisors exchanged under swapXY */
    MPP_PIXEL_INFO dstInfo;     /* fitted sizes */
    MPP_PIXEL_INFO srcInfo;
    MPP_PARAM param; /* clamped adjustments, fitted origins; mode = pass number in a split handle */
    int32_t bilinearI420; /* block mode 4 survived the block-mode rules */
    MPP_FORMAT_DESC srcDesc;
    MPP_FORMAT_DESC dstDesc;  /* pixel strides negated under mirror */
    int32_t dstStrideOrig[3]; /* destination strides and divisors before mirror and swapXY */
    int32_t dstHdivOrig[3];
    int32_t dstVdivOrig[3];
    int32_t swapXY;
    int32_t mirror;
    int32_t flip;
    int32_t xStep; /* 16.16 source pixels per destination pixel along kernel x */
    int32_t yStep;
    uint32_t xInverse; /* 16.16 destination pixels per source pixel */
    uint32_t yInverse;
    int32_t dstOrgX; /* destination origin in kernel coordinates */
    int32_t dstOrgY;
    int32_t srcOrgX;
    int32_t srcOrgY;
    MIntRect srcClip; /* readable source pixels */
    int32_t safeLeft; /* interpolation-safe zone in kernel coordinates */
    int32_t safeTop;
    int32_t safeRight;
    int32_t safeBottom;
    int32_t dither;
    uint8_t alpha;
    int32_t route; /* 0: the chain; tests select other routes */
    /* Set by the pass builder where vector rows compute every entry of the
       lookup block in 32-bit lanes from the terms it was built from
       (laneTerms):
       - YUV to RGB: Y[i] = i t0, U[i] - 2^29 = ((t1 + i t2) >> 12 << 16) +
         ((i t3 >> 12) & 0xFFFF), V[i] - 2^29 = ((t4 + i t5) >> 12 << 16) +
         (((t6 + i t7) >> 12) & 0xFFFF), the clamp table a saturation of
         index - 512; for a 16-bit block the same U and V entries without
         the 2^29 (t0 = Y[1]; Y and the clamp tables are not implied);
       - RGB to YUV: every table affine in its index;
       - level maps: luma[i] = clamp((t0 + i t1) >> 16), chroma[i] =
         clamp((t2 + i t3) >> 16). */
    int32_t vectorTables;
    int32_t laneTerms[8];
} MPP_CONVERT_CONTEXT;

/* ---- Passes ------------------------------------------------------------- */

/* One pass of a post-processor: made by MPPCreatePass, run by MPPRunPass and
   MPPRunBand, freed by MPPFreePass. */
typedef struct MPP_PASS MPP_PASS;

/* ---- Dispatchers and kernel shapes -------------------------------------- */

/* A dispatcher converts the band with one kernel and returns 0, or returns 3
   without writing. Band in kernel coordinates; destination planes at the band's
   first pixel with pitches negated for a flip; source planes at pixel (0, 0). */
typedef int32_t MppDispatcher(const MIntRect* band, const int32_t* dstPitches,
                              const int32_t* srcPitches, uint8_t* const* dstPlanes,
                              uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx);

/* Kernel argument shapes; the kernels take the source planes first. */
#define MPP_KERNEL_HEAD                                                         \
    const MIntRect *band, uint8_t *const *srcPlanes, uint8_t *const *dstPlanes, \
        const int32_t *srcPitches, const int32_t *dstPitches
#define MPP_KERNEL_DIVISORS \
    const int32_t *srcHdiv, const int32_t *srcVdiv, const int32_t *dstHdiv, const int32_t *dstVdiv
/* nine arguments */
typedef void MppKernel9(MPP_KERNEL_HEAD, int32_t y0, int32_t xStep, int32_t yStep,
                        const MPP_CONVERT_CONTEXT* ctx);
/* ten: the order flag after the context, 1 for an NV21 destination, 0 for NV12 */
typedef void MppKernel10(MPP_KERNEL_HEAD, int32_t y0, int32_t xStep, int32_t yStep,
                         const MPP_CONVERT_CONTEXT* ctx, int32_t order);
/* eleven: horizontal and vertical chroma shifts before the context */
typedef void MppKernel11(MPP_KERNEL_HEAD, int32_t y0, int32_t xStep, int32_t yStep, int32_t hShift,
                         int32_t vShift, const MPP_CONVERT_CONTEXT* ctx);
/* thirteen: the four divisor tables before y0 */
typedef void MppKernel13(MPP_KERNEL_HEAD, MPP_KERNEL_DIVISORS, int32_t y0, int32_t xStep,
                         int32_t yStep, const MPP_CONVERT_CONTEXT* ctx);
/* twelve: the thirteen without y0 */
typedef void MppKernel12(MPP_KERNEL_HEAD, MPP_KERNEL_DIVISORS, int32_t xStep, int32_t yStep,
                         const MPP_CONVERT_CONTEXT* ctx);

/* The chain: offers the band to the dispatchers in their fixed order and, when
   all decline, to the generic converter. Returns 0. */
LUPEX_API int32_t ANY_ANY_Bilinear_No_Table(const MIntRect* band, const int32_t* dstPitches,
                                            const int32_t* srcPitches, uint8_t* const* dstPlanes,
                                            uint8_t* const* srcPlanes,
                                            const MPP_CONVERT_CONTEXT* ctx);
LUPEX_API MppDispatcher ANY_ANY_C_FAST_R8G8B8;
LUPEX_API MppDispatcher YUV2YUV_Fast;
LUPEX_API MppDispatcher ANY_ANY_C_FAST_R5G6B5;
LUPEX_API MppDispatcher I420_To_I422_Fast;
LUPEX_API MppDispatcher YUV_YUV_C_FAST;
LUPEX_API MppDispatcher YUV_RGB32_C_FAST;
LUPEX_API MppDispatcher YUYV_RGB32_FAST;
LUPEX_API MppDispatcher ANY_ANY_C_FAST_RGB32;
LUPEX_API MppDispatcher Gray2Gray_C_FAST;
/* The generic converter: every accepted pair, one pixel at a time. Returns 0. */
LUPEX_API MppDispatcher ANY_ANY_C_SLOW;

/* ---- Rectangle and mask helpers ----------------------------------------- */

/* Exchanges left with top and right with bottom; returns rect. */
LUPEX_API MIntRect* MSwapRect(MIntRect* rect);
/* Number of set bits. */
LUPEX_API int32_t MGetMaskSize(uint32_t mask);
/* Index of the lowest set bit; 0 for 0. */
LUPEX_API int32_t MGetMaskPos(uint32_t mask);
/* Copies the four fields; returns the copied right edge. */
LUPEX_API int32_t RectCopy(MIntRect* dst, const MIntRect* src);
/* Mirrors rect vertically inside outer, in place; returns the new top. */
LUPEX_API int32_t FlipUpDownRect(const MIntRect* outer, MIntRect* rect);
/* Mirrors rect horizontally inside outer, in place; returns the new left. */
LUPEX_API int32_t MFlipLeftRightRect(const MIntRect* outer, MIntRect* rect);
/* Moves each edge of rect into the range of bounds; returns rect. */
LUPEX_API MIntRect* MPPClipRect(MIntRect* rect, const MIntRect* bounds);

/* ---- Descriptors, passes, bands ----------------------------------------- */

/* Decodes a description: 0, 2 for a NULL pointer, 3 for an unsupported id. */
LUPEX_API MPP_RESULT MPPParsePixelFormat(MPP_PIXEL_INFO* info, const MPP_IMAGE_DESC* desc);
/* Sets code, packed and planar flags and bits per pixel; returns the bits per
   pixel (0 for an unknown code). */
LUPEX_API int32_t MPPInitFormatDesc(MPP_PIXEL_INFO* info, MPP_FORMAT_DESC* desc);
/* Sets strides, plane count, offsets and divisors: 0, or 3 for a code without a
   layout. */
LUPEX_API MPP_RESULT MPPInitPlaneLayout(const MPP_PIXEL_INFO* info, MPP_FORMAT_DESC* desc,
                                        MPP_PLANE_LAYOUT* layout);
/* Binds one side's planes and pitches for one call; returns 0. */
LUPEX_API MPP_RESULT MPPBindPlanes(MPP_FORMAT_CODE code, MPP_FORMAT_DESC* desc,
                                   uint8_t* const* planes, const int32_t* pitches);

/* Creates one pass: 0 with *pass written, or 2, 3, 4 with nothing written. */
LUPEX_API MPP_RESULT MPPCreatePass(const MPP_IMAGE_DESC* dstDesc, const MPP_IMAGE_DESC* srcDesc,
                                   const MPP_PARAM* param, MPP_PASS** pass);
/* Frees the context's table, the context and the pass; NULL is ignored. */
LUPEX_API void MPPFreePass(MPP_PASS* pass);
/* factor x value / 256 on the magnitude byte by byte (the low byte rounded),
   with the sign of the product. */
LUPEX_API int32_t MPPFixMul(int32_t factor, int32_t value);
/* Contrast (and with withSaturation also saturation) gain applied to value. */
LUPEX_API int32_t MPPAdjustGain(const MPP_CONVERT_CONTEXT* ctx, int32_t* out, int32_t value,
                                int32_t withSaturation);
/* Offset a folded with the saturation of a chroma coefficient and the contrast
   about pivot. */
LUPEX_API int32_t MPPAdjustOffset(const MPP_CONVERT_CONTEXT* ctx, int32_t* out, int32_t a,
                                  int32_t pivot, int32_t coefficient);

/* Runs one pass over rect (destination coordinates, NULL: the whole area):
   2 for a NULL pass or planes or pitches, else 0. */
LUPEX_API MPP_RESULT MPPRunPass(MPP_PASS* pass, uint8_t* const* dstPlanes, const MIntRect* rect,
                                const int32_t* dstPitches, uint8_t* const* srcPlanes,
                                const int32_t* srcPitches);
/* Converts one band given in destination coordinates; returns the chain's result. */
LUPEX_API int32_t MPPRunBand(MPP_PASS* pass, const MIntRect* band);

LUPEX_END_DECLS

#endif
