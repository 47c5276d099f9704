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
/* Runs one burst (mode 1) or one continuous-mode step (mode 2) over frames of
   one format and size and writes the result into dst, the crop of param
   enlarged to dst's size; writes the reference used and the normalised crop
   back into param. 0; 2 for NULL arguments, a handle that is not open, a mode
   other than 1 or 2, a count outside 1 to 10, frames of mixed or unsupported
   formats or sizes, an output format that is not admitted, odd sizes where the
   format needs even ones, or a crop outside the frame; 3; 4; 6 when the
   callback cancels. The callback is accepted and not called. */
LUPEX_API MStatus OTV_Enhancement(OTV_ENGINE* engine, const OTV_FRAMELIST* frames,
                                  OSVLOFFSCREEN* dst, OTV_PARAM* param, OTV_PROGRESSFN progress,
                                  void* user);

LUPEX_END_DECLS

#endif
