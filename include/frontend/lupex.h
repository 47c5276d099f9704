/* libLupex camera front end: the table of collected frames, the functions that
   add JPEG and raw frames to it, and the output of the zoomed result. The Java
   native methods that call them are declared in frontend/lupex_jni.h.

   A burst: up to ten frames are added (each add returns a status), then the
   make call runs the engine over them, writes one JPEG file and empties the
   table. Every step writes one line to the Android log (priority 3, tag
   "Lupex"). One call at a time: nothing here is locked. C-compatible. */
#ifndef LUPEX_FRONTEND_LUPEX_H
#define LUPEX_FRONTEND_LUPEX_H

#include <stdint.h>
#include <sys/time.h>

#include "engine/core/otv.h"
#include "imaging/imaging.h"
#include "platform/platform.h"

LUPEX_BEGIN_DECLS

/* Capacity of the frame table. */
#define LUPEX_MAX_FRAMES 10

/* Raw frame formats as the application states them. */
#define LUPEX_RAW_NV12 0
#define LUPEX_RAW_NV21 1

/* The collected frames in the order of adding; gOffscreens[gJpegCount] takes
   the next one. Plane 0 of every used slot is a system-heap buffer that the
   table owns until the make call frees it. */
LUPEX_API OSVLOFFSCREEN gOffscreens[LUPEX_MAX_FRAMES];
LUPEX_API int32_t gJpegCount;
/* The component manager through which frames are decoded and the result is
   encoded: made by the first add of a burst, destroyed once a result has been
   encoded. */
LUPEX_API OMCM_CMgr* ghOMCM;
/* Format of the last raw frame accepted (1 NV21, 0 NV12; 1 before any). It
   persists across bursts and chooses the output image's format. */
LUPEX_API int32_t mImageFormat;
/* Time of day right before and right after the engine call, and the call's
   duration in microseconds. */
LUPEX_API struct timeval start;
LUPEX_API struct timeval end;
LUPEX_API int32_t timeuse;

/* A component manager on the system heap with the JPEG decoder, encoder and
   editor and the GIF decoder and encoder registered; NULL when it cannot be
   made. */
LUPEX_API OMCM_CMgr* CreateOMCM(void);
/* OMCM_Destroy(manager). */
LUPEX_API MStatus DestroyOMCM(OMCM_CMgr* manager);

/* The whole file in a new system-heap buffer (MMemFree with a NULL handle),
   its length in *size. NULL, *size untouched, when the file cannot be opened;
   NULL when it is empty, cannot be positioned, is larger than 2 GiB - 1, the
   buffer cannot be allocated or the file cannot be read whole. */
LUPEX_API uint8_t* ReadBufferFromFile(const char* path, int32_t* size);

/* Decodes the JPEG in jpeg[0..length) into an NV21 bitmap of width x height
   (scaled by the load) whose buffer the front end allocates, and appends it to
   the table; *bitmap describes the frame. The bytes are only read. Returns 0;
   5 when the table is full; 2 for a NULL jpeg or bitmap, a size below 1 or a
   frame too large for a 32-bit size; 4 when the memory stream cannot be
   opened; 12 when the component manager cannot be made; the load's status; 3
   when the decoded colour id cannot be described. A refused frame leaves the
   table as it was and frees what the call allocated. */
LUPEX_API MStatus addPicFromBuffer(uint8_t* jpeg, int32_t length, MdBitmap* bitmap, int32_t width,
                                   int32_t height);
/* Appends a raw NV21 (format 1) or NV12 (format 0) frame described in place:
   row pitch and luma height rounded up to a multiple of align, the chroma
   plane after the luma rows. The buffer must hold the bytes that geometry
   needs. On success the table owns the buffer; on a refusal it stays the
   caller's. Returns 0; 5 when the table is full; 12 when the component manager
   cannot be made; 2 for a NULL buffer, a format other than 0 or 1, an align,
   width or height below 1 or a frame too large for a 32-bit size. */
LUPEX_API MStatus addPicFromRawBuffer(uint8_t* buffer, int32_t width, int32_t height, int32_t align,
                                      int32_t format);
/* Reads a JPEG file and adds it as addPicFromBuffer does (5 before the file is
   read when the table is full; 2 when the file cannot be read). */
LUPEX_API MStatus addPicFromFile(const char* path, int32_t width, int32_t height);
/* Reads a raw frame file and adds it as addPicFromRawBuffer does (5 before the
   file is read when the table is full; 2 when the file cannot be read or is
   shorter than the frame's geometry needs). */
LUPEX_API MStatus addPicFromRawFile(const char* path, int32_t width, int32_t height, int32_t align,
                                    int32_t format);

/* Describes the bitmap's planes as a plane image (no copy); plane 3 is left as
   it was. Returns 0; 2 for a NULL argument; 3 for a colour id that has no
   pixel-array format (width, height and pitches are then already written). */
LUPEX_API MStatus BuildOSVLOFFSCREEN(const MdBitmap* bitmap, OSVLOFFSCREEN* out);
/* Describes a raw NV21 (format 1) or NV12 (format 0) buffer in place and
   remembers the format in mImageFormat. Returns 0; 2 for a NULL argument, a
   format other than 0 or 1, an align, width or height below 1 or a geometry
   too large for a 32-bit size (out and mImageFormat are then unchanged). */
LUPEX_API MStatus BuildOSVLOFFSCREENDirectly(uint8_t* buffer, int32_t width, int32_t height,
                                             int32_t align, int32_t format, OSVLOFFSCREEN* out);

/* Runs the engine over the first count frames (mode 1, a centred crop of the
   frame size divided by zoom) and writes the result as a JPEG file at
   outputPath. Nothing is returned: the log is the report. A zoom that is not
   positive and finite is refused as the engine refuses a zoom below 1. */
LUPEX_API void doLupex(OSVLOFFSCREEN* frames, int32_t count, const char* outputPath, float zoom);
/* Encodes the output image in *buffer (width x height, row pitch width rounded
   up to 4, the chroma plane after height rows; NV21 or NV12 as mImageFormat
   says) to a JPEG file at quality 90 through ghOMCM, then destroys ghOMCM and
   frees the buffer (system heap), setting *buffer to NULL. A file whose
   encoding fails is removed. */
LUPEX_API void YUVToJpeg(const char* outputPath, uint8_t** buffer, int32_t width, int32_t height);
/* Describes an output buffer as an NV21 or NV12 bitmap (mImageFormat) of
   width x height with pitch (width + 3) & ~3 (no copy). Returns 0; 2 for a
   NULL bitmap. */
LUPEX_API MStatus ReadYUVFileToBitmap(uint8_t* buffer, MdBitmap* bitmap, int32_t width,
                                      int32_t height);

LUPEX_END_DECLS

#endif
