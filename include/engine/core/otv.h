/* libLupex zoom engine: the plane-image descriptor and its pixel-array formats,
   the engine's shared records and handle, the plane-image helpers and the event
   and worker-thread wrappers that every parallel stage is built from.
   C-compatible. */
#ifndef LUPEX_ENGINE_CORE_OTV_H
#define LUPEX_ENGINE_CORE_OTV_H

#include <pthread.h>
#include <stdint.h>

#include "platform/platform.h"

LUPEX_BEGIN_DECLS

/* Pixel-array formats. Plane 3 is never used. */
#define OSVL_PAF_YUYV 0x501u /* packed 4:2:2, Y0 U Y1 V */
#define OSVL_PAF_UYVY 0x503u /* packed 4:2:2, U Y0 V Y1 */
#define OSVL_PAF_I420 0x601u /* planar 4:2:0, Y, U, V */
#define OSVL_PAF_I422 0x603u /* planar 4:2:2, Y, U, V */
#define OSVL_PAF_NV12 0x801u /* Y + interleaved U,V at half height */
#define OSVL_PAF_NV21 0x802u /* Y + interleaved V,U at half height */
#define OSVL_PAF_NV16 0x803u /* Y + interleaved U,V at full height */
#define OSVL_PAF_NV61 0x804u /* Y + interleaved V,U at full height */

/* A plane image. The record never owns its planes; a sub-image points into its
   parent's planes. */
typedef struct OSVLOFFSCREEN {
    uint32_t format;   /* OSVL_PAF code */
    int32_t width;     /* pixels */
    int32_t height;    /* luma rows */
    uint8_t* plane[4]; /* first byte of each plane, NULL when unused */
    int32_t pitch[4];  /* bytes from one row to the next */
} OSVLOFFSCREEN;

/* A frame's displacement against the reference, in full-resolution pixels. */
typedef struct OTV_SHIFT {
    int32_t dx, dy;
} OTV_SHIFT;

/* Shifts of the 4 x 4 blocks of a frame, row-major. */
typedef struct OTV_BLOCKSHIFT {
    OTV_SHIFT block[16];
} OTV_BLOCKSHIFT;

/* Parameters of one enhancement call. */
typedef struct OTV_PARAM {
    int32_t reference; /* negative: the engine chooses and writes it back */
    int32_t level;     /* denoise level 0 to 10 */
    int32_t mode;      /* 1 burst, 2 continuous */
    MIntRect crop;     /* all zero: the whole frame */
} OTV_PARAM;

/* The frames of one call: count (1 to 10) then ten descriptor pointers. */
typedef struct OTV_FRAMELIST {
    int32_t count;
    OSVLOFFSCREEN* frame[10];
} OTV_FRAMELIST;

typedef struct OTV_VERSION {
    int32_t major, minor, revision, build;
    const char* version;
    const char* date;
    const char* notice;
} OTV_VERSION;

/* Progress callback (percentage, 0, user); non-zero cancels with status 6. */
typedef int32_t (*OTV_PROGRESSFN)(int32_t percent, int32_t reserved, void* user);

/* Auto-reset event: a wait consumes the signal. The record comes from the
   system heap. */
typedef struct otvMEvent {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t signalled; /* 0 or 1, only touched under the mutex */
} otvMEvent;

/* A worker thread: the POSIX id kept whole, valid only while started is 1. A
   zeroed record stands for no thread. */
typedef struct otvMThread {
    pthread_t id;
    int32_t started;
} otvMThread;

/* Body of a worker thread: one pointer to the stage's worker record; the result
   is not read. */
typedef int32_t (*otvMThreadProc)(void* job);

struct OSC_HANDLE;

/* The engine handle, one block from the memory handle given to OTV_Init. The
   counters and result words that a stage's workers share are accessed
   atomically by the stages (std::atomic_ref in C++). */
typedef struct OTV_ENGINE {
    int32_t magic; /* 988 while open */
    MMemHandle memHandle;
    int32_t width, height;
    uint32_t format;
    int32_t strengthY, strengthC;
    int32_t* weightClassTable; /* 2 x 1000 */
    int32_t* distanceClassMap; /* 2 x 6400 */
    int32_t* reciprocalTable;  /* 2570 */
    int32_t* histogram;        /* 256 */
    int32_t maxShift;
    int32_t valid[10];
    OTV_BLOCKSHIFT* blockShift[10];
    OTV_SHIFT* frameShift[10];
    OTV_SHIFT* fusionShift[10];
    int32_t score[10];
    int32_t tilesDone1;
    int32_t tileCounter;
    int32_t stripeCounter;
    float oscScale;
    otvMThread workerThread[4];
    otvMEvent* lockEvent;
    otvMEvent* doneEvent[4];
    int32_t* histogram2; /* 256 */
    int32_t tilesDone2;
    int32_t workerResult1, workerResult2;
    int32_t tilesDone3, tilesDone4;
    int32_t workerResult3, workerResult4;
    OSVLOFFSCREEN historyFrame[3];
    OSVLOFFSCREEN historyWork[3];
    OSVLOFFSCREEN historyKept[3];
    OTV_PARAM historyParam;
    uint8_t* historyFrameBuffer;
    uint8_t* historyKeptBuffer;
    uint8_t* historyWorkBuffer;
    int32_t historyCount;
    struct OSC_HANDLE* superClarity;
    struct OSC_HANDLE* superClarity2;
    int32_t prevInWidth, prevInHeight;
    int32_t prevOutWidth, prevOutHeight;
} OTV_ENGINE;

/* Progress record that the fusion stage hands to its sub-stages: progress
   already reached when the sub-stage starts, and the share it covers. */
typedef struct OTV_PROGRESS {
    OTV_PROGRESSFN callback; /* NULL: no reporting */
    void* user;
    int32_t percent;
    int32_t step;
} OTV_PROGRESS;

/* Records of the engine's stages whose layout is private to the engine; the
   exported stage functions take them by pointer. */
struct otvPyrBit;
struct otvPyrBitLevel;
struct otvPlaneWindow;
struct otvVarianceJob;
struct otvAlignJob;
struct otvAlignWorker;
struct otvBlockAlignWorker;
struct otvRepairWorker;
struct otvNLMWorkerArgs;
struct otvNLMHalfArgs;
struct otvNLMBlockArgs;
struct otvNLMBlockJob;
struct otvNLMRegion;

/* ---- Plane images ---- */

/* Fills out as the sub-image (left, top, right, bottom) of parent; copies no
   pixels. Returns out (NULL when out or parent is NULL). */
LUPEX_API OSVLOFFSCREEN* otvGetInterstedImg(OSVLOFFSCREEN* out, int32_t left, int32_t top,
                                            int32_t right, int32_t bottom,
                                            const OSVLOFFSCREEN* parent);

/* A crop centred in a frame of height x width for a zoom factor (factors below
   1, and NaN, are taken as 1). */
LUPEX_API void otvGetInterstedRect(MIntRect* out, int32_t height, int32_t width, float zoom);

/* Moves rect against a frame's global shift inside the frame; reduces the
   shift by the distance moved. */
LUPEX_API void ShiftInterstedRect(const MIntRect* rect, MIntRect* out, OTV_SHIFT* shift,
                                  int32_t frameHeight, int32_t frameWidth);

/* 1 when rect is accepted as a crop of frame (and normalised to even edges in
   place), 0 otherwise. */
LUPEX_API int32_t Check_Rect(const OSVLOFFSCREEN* frame, MIntRect* rect);

/* Copies a w x h rectangle of every plane from (sx, sy) of src to (dx, dy) of
   dst. Rectangles that leave either image are clipped to both. */
LUPEX_API int32_t otvCopyImageRect(const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst, int32_t sx,
                                   int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h);

/* Copies a whole image of the same size, converting the admitted format pairs.
   2 for NULL images, unequal sizes or a pair outside the table; 3 for two equal
   formats outside the eight codes. */
LUPEX_API MStatus otvCopyImageData(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* src);

/* Exchanges the two bytes of every chroma pair of a semi-planar image. */
LUPEX_API void otvUVImage_Swap(OSVLOFFSCREEN* image);

/* Makes a record and one pixel block (filled with 128). 0, 2 for a NULL out,
   non-positive sizes or a block beyond 2 GiB, 4 when memory runs out. */
LUPEX_API MStatus Creat_Image(MMemHandle mem, OSVLOFFSCREEN** out, int32_t width, int32_t height,
                              uint32_t format);

/* Releases a record made by Creat_Image and its block; sets *image to NULL. */
LUPEX_API void Release_Image(MMemHandle mem, OSVLOFFSCREEN** image);

/* dst plane 0 (x, y) = src plane 0 (16x, 16y), over the part of dst that src
   covers. */
LUPEX_API void Image_down_16(const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst);

/* Copies the rectangle rect of src (clipped to src) to the top-left of dst. */
LUPEX_API void Image_Rect_Copy(const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst, const MIntRect* rect);

/* ---- Events and worker threads ---- */

/* A new auto-reset event from the system heap, or NULL. The argument is not
   read. */
LUPEX_API otvMEvent* otvMEventCreate(int32_t unused);
/* 2 for NULL, else destroys and frees the event, 0. */
LUPEX_API MStatus otvMEventDestroy(otvMEvent* event);
/* -1 waits until signalled; every timeout then clears the signal. 0, 1 on a
   POSIX error, 2 for NULL. */
LUPEX_API MStatus otvMEventWait(otvMEvent* event, int32_t timeout);
/* Sets the signal and wakes one waiter. 0, 1 on a POSIX error, 2 for NULL. */
LUPEX_API MStatus otvMEventSignal(otvMEvent* event);
/* Starts fn(arg) on a new thread; a record with started 0 when fn is NULL or
   the thread cannot be started. */
LUPEX_API otvMThread otvMThreadCreate(otvMThreadProc fn, void* arg);
/* Joins a started thread; 0. */
LUPEX_API int32_t otvMThreadExit(otvMThread thread);
/* The same as otvMThreadExit. */
LUPEX_API int32_t otvMThreadDestory(otvMThread thread);

/* ---- Engine interface ---- */

/* Opens an engine over a memory handle, from which everything but the event
   records is allocated. 0 with *out set; 2 for a NULL out; 4 when memory runs
   out (nothing left allocated, *out unchanged). */
LUPEX_API MStatus OTV_Init(MMemHandle mem, OTV_ENGINE** out);
/* Defaults: reference -10 (automatic), level 2, mode 0, the whole frame. 2 for
   NULL. */
LUPEX_API MStatus OTV_GetDefaultParam(OTV_PARAM* param);
/* Releases the engine and sets *handle to NULL. 0, also for NULL; 2 for a
   handle that is not open, which is left alone. */
LUPEX_API MStatus OTV_Uninit(OTV_ENGINE** handle);
/* Copies the version record into out and returns out; NULL for NULL. */
LUPEX_API OTV_VERSION* OTV_GetVersion(OTV_VERSION* out);

/* ---- Burst pipeline ---- */

/* One burst (mode 1) or one continuous-mode step (mode 2): checks the frames,
   the output and the parameters, normalises the crop (edges to even; an empty
   crop is the whole frame) and writes it back, then takes one road: the fusion
   alone when the output has the crop's size, super clarity of the crop for one
   frame, the tiled zoom for several. Crops of 100 pixels or less in either
   direction use the whole frames. The progress function is not called.
   0; 2 for NULL arguments, a closed handle, a mode other than 1 or 2, a count
   outside 1 to 10, frames of another format or size than the first, an output
   format outside the admitted pairs, odd sizes where the format halves them,
   a crop outside the frames, or sizes that the roads cannot tile; 3 for what
   super clarity or continuous mode does not serve (packed formats on the
   enlarging roads, odd output sizes; continuous mode also formats other than
   I420, NV12 and NV21 and an output format other than the input's); 4 when
   memory runs out; or a stage's status. */
LUPEX_API MStatus OTV_Enhancement(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                  OSVLOFFSCREEN* dst, OTV_PARAM* param, OTV_PROGRESSFN progress,
                                  void* user);
/* Frees a list made by the engine (its descriptor block, then the record);
   sets *list to NULL. */
LUPEX_API void otvFreeFrameList(MMemHandle mem, OTV_FRAMELIST** list);
/* Frees a tile list: the pixel block its first descriptor's plane 0 points
   to, the descriptor block and the record. */
LUPEX_API void otvFreeTileList(MMemHandle mem, OTV_FRAMELIST* list);

/* ---- Tiled multi-frame zoom ---- */

/* The road of two or more frames enlarged (or reduced) to dst: one global
   alignment of the frames, then a 4 x 4 grid of tiles with a 20-pixel border,
   each frame's tile displaced by its global shift and enlarged by super
   clarity, the tiles of the frames fused into the tile's part of dst, and the
   output's luma sharpened. Every tile row and column maps source to output by
   the one ratio of its axis. Frames that the global alignment sets aside take
   part in no tile. The progress arguments are not used. 0; 2 for bad
   arguments or crops the grid cannot serve (under 80 pixels in a direction,
   or tiles that would be empty); 3 for packed formats or odd output sizes; 4
   when memory runs out; or a stage's status. */
LUPEX_API MStatus Block_SuperClarity(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                     OSVLOFFSCREEN* dst, OTV_PARAM* param, OTV_PROGRESSFN progress,
                                     void* user);
/* out = the w x h sub-image of frame at (x, y) (x and y even); no pixels are
   copied. */
LUPEX_API void otvCutTile(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* out, int32_t x, int32_t y,
                          int32_t w, int32_t h);

/* ---- Super-clarity image helpers ---- */

/* Super clarity of src into dst through the engine's second (x4) or first
   (x16) super-clarity slot, opened on first use and kept; it is reopened when
   reopen is 1 or when it was opened for another format or other sizes. The x16
   form records max(dstW / srcW, dstH / srcH) as the slot's scale when it
   opens. chroma 0 enlarges the luma only. mem must be the engine's memory
   handle, through which OTV_Uninit releases the slots. 0; 2 for NULL
   arguments, a closed handle or another memory handle; else super clarity's
   status (the slot is then emptied). */
LUPEX_API MStatus Down_Image_SuperClarity_x4(MMemHandle mem, OTV_ENGINE* engine,
                                             const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                                             int32_t reopen, int32_t chroma);
LUPEX_API MStatus Down_Image_SuperClarity_x16(MMemHandle mem, OTV_ENGINE* engine,
                                              const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                                              int32_t reopen, int32_t chroma);

/* ---- Fusion stage ---- */

/* Fuses frames of one size into dst (may be NULL: nothing is written): the
   reference (param->reference, or the sharpest frame when negative, written
   back), global and block alignment (the block stage skipped in mode 2), the
   weight tables of param->level and the denoising. param NULL takes the
   defaults. 0; 2 for a closed handle, a bad frame list or an output that is
   not the frames' size or an admitted format; 4; 6 when the callback cancels.
   Frames too small for the grids (under 64 x 32) and level 0 copy the
   reference. */
LUPEX_API MStatus otvEnhancement(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                 OSVLOFFSCREEN* dst, OTV_PARAM* param, OTV_PROGRESSFN callback,
                                 void* user);
/* The reference and the alignment only (shifts and flags stay in the handle). */
LUPEX_API MStatus otvGetImageAlignment(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                       OTV_PARAM* param, OTV_PROGRESSFN callback, void* user);
/* The denoising half for the reference *reference and the alignment stored in
   the handle. */
LUPEX_API MStatus otvEnhanceOfDenoise(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                      OSVLOFFSCREEN* dst, OTV_PARAM* param, int32_t* reference,
                                      OTV_PROGRESSFN callback, void* user);

/* ---- Reference-frame selection ---- */

/* Scores every frame (4x reduced luma of a centred window of at most 2560 x
   1920, sum of neighbour differences) into engine->score and gives the
   highest- and lowest-scoring frames whose valid flag is set (ties: the lower
   index). 0, 2, 4. */
LUPEX_API MStatus otvRefImageSelect(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t* best,
                                    int32_t* worst);
LUPEX_API int32_t thread_variance_compuate(struct otvVarianceJob* job);
/* Score of one frame over the reduced window (x0, y0, reducedWidth x
   reducedHeight samples of 4 x 4 pixels), reading luma rows `pitch` apart;
   scratch holds two rows of scratchPitch bytes. 0 for a window outside the
   frame. */
LUPEX_API uint32_t otvCalcImageVariance(const OSVLOFFSCREEN* frame, uint8_t* scratch,
                                        int32_t reducedWidth, int32_t reducedHeight, int32_t pitch,
                                        int32_t scratchPitch, int32_t x0, int32_t y0);

/* ---- Global frame alignment ---- */

/* Every frame's shift against *reference into shifts[i] (the content at (x, y)
   of the reference lies at (x - dx, y - dy) of the frame), frames beyond
   engine->maxShift flagged invalid, the block tables seeded with the shifts
   and, unless skipBlocks, refined per block. With a negative `requested` and
   most frames set aside, the reference may change (written back). 0, 2, 4, 6. */
LUPEX_API MStatus otvImage_Alignment(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                     int32_t* reference, int32_t requested, OTV_SHIFT** shifts,
                                     OTV_BLOCKSHIFT** blocks, int32_t skipBlocks,
                                     OTV_PROGRESS* progress);
/* Median threshold of an image's luma (width x height, rows `pitch` apart). */
LUPEX_API int32_t otvAABInterThreshold(OTV_ENGINE* engine, const OSVLOFFSCREEN* image,
                                       int32_t unused, int32_t* threshold, int32_t width,
                                       int32_t height, int32_t pitch, int32_t* histogram);
/* The block levels (top > bottom) and the plain levels of an image, zeroed when
   compute is 0; released with otvReleasePyrBit and MMemFree. 0, 2, 4. */
LUPEX_API MStatus otvCreat_ComputeBitMaps(OTV_ENGINE* engine, struct otvPyrBit** pyramid,
                                          uint8_t** bitmap, const OSVLOFFSCREEN* image,
                                          int32_t threshold, int32_t width, int32_t height,
                                          int32_t top, int32_t bottom, int32_t pitch,
                                          int32_t compute);
LUPEX_API MStatus otvCopy_ComputeBitMaps(OTV_ENGINE* engine, struct otvPyrBit** copy,
                                         uint8_t** bitmapCopy, const struct otvPyrBit* pyramid,
                                         const uint8_t* bitmap, int32_t width, int32_t height,
                                         int32_t top, int32_t bottom, int32_t pitch);
LUPEX_API void otvReleasePyrBit(OTV_ENGINE* engine, struct otvPyrBit** pyramid);
LUPEX_API MStatus otvPyrBitLevelInit(MMemHandle mem, struct otvPyrBitLevel* level, int32_t width,
                                     int32_t height, int32_t levelNo, int32_t top, int32_t layout,
                                     int32_t noAllocation);
/* Plain threshold bitmap of (width >> shift) x (height >> shift) bits. */
LUPEX_API void otvComputeBitmaps2(const uint8_t* plane, int32_t width, int32_t height,
                                  int32_t pitch, uint8_t* out, int32_t outPitch, int32_t threshold,
                                  int32_t shift, uint32_t format);
LUPEX_API void otvComputeBitmaps2Interleave(const uint8_t* plane, int32_t width, int32_t height,
                                            int32_t pitch, struct otvPyrBitLevel* level,
                                            int32_t threshold, int32_t j, uint32_t format);
LUPEX_API void otvBitImageShrink2(const uint8_t* src, int32_t srcRows, int32_t srcWidth,
                                  int32_t srcPitch, uint8_t* dst, int32_t dstRows, int32_t dstWidth,
                                  int32_t dstPitch, int32_t level);
/* Differing bits of A and of B displaced by (dx, dy), over their overlap. */
LUPEX_API int32_t otvBitmapOperation2(const uint8_t* a, const uint8_t* b, int32_t width,
                                      int32_t rows, int32_t pitch, int32_t dx, int32_t dy);
/* The counts for dx - 1, dx, dx + 1 on the checkerboard of 16-bit halves. */
LUPEX_API void otvBitmapOperationline2(const uint8_t* a, const uint8_t* b, int32_t out[3],
                                       int32_t width, int32_t rows, int32_t pitch, int32_t dx,
                                       int32_t dy, int32_t parity);
/* Differing bits of two block levels over the blocks flagged in both, B
   displaced by (dx, dy) inside each block. */
LUPEX_API int32_t otvInterBitmapOperation2(const uint8_t* a, const uint8_t* b,
                                           const uint8_t* flagsA, const uint8_t* flagsB,
                                           int32_t width, int32_t rows, int32_t pitch, int32_t dx,
                                           int32_t dy);
/* The coarse-to-fine search from `level` down to 0. */
LUPEX_API MStatus otvAlignment2Image2(struct otvAlignJob* job, int32_t level, OTV_SHIFT* shift);
LUPEX_API int32_t thread_total_img_alignment(struct otvAlignWorker* worker);

/* ---- Block alignment and shift repair ---- */

/* The checkerboard blocks searched from each frame's seeded block shifts, the
   others by vector median. 0, 2, 4, 6. */
LUPEX_API MStatus otvAlignment2ImageArrayBlock8_Fast(
    OTV_ENGINE* engine, const OTV_FRAMELIST* frames, const int32_t* valid, int32_t reference,
    int32_t width, int32_t height, int32_t pitch, OTV_SHIFT** shifts, OTV_BLOCKSHIFT** blocks,
    int32_t maxShift, int32_t unused, OTV_PROGRESS* progress);
LUPEX_API int32_t thread_block_img_alignment_step1_fast(struct otvBlockAlignWorker* worker);
/* Median threshold of one block; unless keepOnly also through threshold2 and
   512 through out3 (each when not NULL). */
LUPEX_API int32_t otvAABBlockThreshold(const uint8_t* plane, int32_t* threshold,
                                       int32_t* threshold2, int32_t width, int32_t height,
                                       int32_t pitch, int32_t* out3, int32_t keepOnly,
                                       uint32_t format, int32_t* histogram);
LUPEX_API int32_t thread_adjust_block_shift(struct otvRepairWorker* worker);
/* Repairs one frame's block table against its global shift; work is a
   128-byte copy of the table (NULL: a local one). */
LUPEX_API void otvAdjust_Block_Shift(const OSVLOFFSCREEN* reference, const OSVLOFFSCREEN* frame,
                                     OTV_BLOCKSHIFT* table, const OTV_SHIFT* global,
                                     OTV_BLOCKSHIFT* work);
/* ((sum + 4) >> 3) of a component (0 dx, 1 dy) over the eight neighbours of an
   interior block; 0 for other blocks. */
LUPEX_API int32_t otvMeanNeighbourShift(const OTV_BLOCKSHIFT* table, int32_t block,
                                        int32_t component);
/* 0 keeps candidates[0], 1 or 2 take that candidate, by the pixels of the block
   at (x, y) differing by more than 10 (luma bytes `stride` apart). */
LUPEX_API int32_t otvChooseBlockShift(const uint8_t* refLuma, int32_t refPitch,
                                      const uint8_t* frameLuma, int32_t framePitch, int32_t x,
                                      int32_t y, const OTV_SHIFT* candidates, int32_t blockWidth,
                                      int32_t blockHeight, int32_t step, int32_t stride);
LUPEX_API void otvCountDiffPixels(const uint8_t* refBlock, int32_t refPitch,
                                  const uint8_t* frameBlock, int32_t framePitch, int32_t* count,
                                  int32_t blockWidth, int32_t blockHeight, int32_t step,
                                  int32_t stride);
LUPEX_API void otvSortDescending(int32_t* values, int32_t n);
/* The region every valid frame covers, from the block shifts of its outer
   blocks; 0. */
LUPEX_API int32_t otvCalcImageBorderRegion(const int32_t* valid, int32_t width, int32_t height,
                                           OTV_BLOCKSHIFT** blocks, int32_t reference, int32_t n,
                                           MIntRect* out);

/* ---- Denoising ---- */

/* The class table (1000 entries) and distance-to-class map (6400) of one plane
   kind (luma 1, chroma 0) for the strength h. */
LUPEX_API void otvBuildNLMWeightTables(int32_t* classTable, int32_t* map, float h, int32_t luma);

/* The planar and semi-planar driver: 16 tiles on the calling thread and three
   workers, block shifts from the handle. 0, 2, 4, 6. */
LUPEX_API MStatus otvMulti_Image_Denoise_Alignment_NLM_Block_I420(
    OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst, OTV_BLOCKSHIFT** blocks,
    int32_t reference, int32_t reference2, OTV_PROGRESS* progress);
LUPEX_API int32_t thread_NLM_block_denoise_I420(struct otvNLMWorkerArgs* args);
/* One tile (col, row) of a worker: 0, 6 after a cancelling callback, or another
   worker's status. */
LUPEX_API MStatus otvNLMTile(struct otvNLMWorkerArgs* args, int32_t col, int32_t row);
LUPEX_API void otvLocal_Array(int32_t** p, int32_t* base, int32_t stride, int32_t n);
LUPEX_API void otvDst_Copy_Data(uint8_t* dst, const uint8_t* src, int32_t length, int32_t count,
                                int32_t dstStep, int32_t srcStep);
/* The reference's right and bottom strips into dst (format converted as the
   plane copies do); 0. */
LUPEX_API int32_t otvDst_Bround_Copy(OSVLOFFSCREEN* dst, const OSVLOFFSCREEN* reference);

/* The packed driver: the output is the reference; 0, 2, 4, 6. */
LUPEX_API MStatus otvMulti_Image_Denoise_Alignment_NLM_Block_YUYV(
    OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst, OTV_BLOCKSHIFT** blocks,
    int32_t reference, int32_t reference2, OTV_PROGRESS* progress);
LUPEX_API int32_t thread_NLM_block_denoise_YUYV02(struct otvNLMHalfArgs* args);
LUPEX_API MStatus otvNLMTile_YUYV(struct otvNLMHalfArgs* args);

/* The kernel families (nlm_kernels.def) work on a tile kernel's inputs and
   working state. */
#define LUPEX_NLM_SHAPE_Tile (const struct otvNLMBlockArgs* args)
#define LUPEX_NLM_SHAPE_Band (struct otvNLMBlockJob * job, int32_t band)
#define LUPEX_NLM_SHAPE_FrameBand (struct otvNLMBlockJob * job, int32_t frame, int32_t band)
#define LUPEX_NLM_SHAPE_Result \
    (struct otvNLMBlockJob * job, const struct otvPlaneWindow* placed, int32_t band)
#define LUPEX_NLM_SHAPE_Group                                                                \
    (uint8_t * dst, int32_t dstPitch, const int32_t* sums, int32_t sumPitch, int32_t weight, \
     const int32_t* reciprocal)
#define LUPEX_NLM_KERNEL(name, shape, impl) LUPEX_API void name LUPEX_NLM_SHAPE_##shape;
#include "engine/core/nlm_kernels.def"
#undef LUPEX_NLM_KERNEL
/* The destination window moved to output band `band`. */
LUPEX_API struct otvPlaneWindow* otvPlace_Dst(const struct otvPlaneWindow* dst,
                                              struct otvPlaneWindow* placed, int32_t band);
/* A border window's limits from its rectangle {top, left, bottom, right}. */
LUPEX_API void otvCompute_Region_I420_Down4(const int32_t rect[4], int32_t extWidth,
                                            int32_t extHeight, int32_t imageWidth,
                                            int32_t imageHeight, int32_t nb, int32_t n,
                                            struct otvNLMRegion* out);

LUPEX_END_DECLS

#endif
