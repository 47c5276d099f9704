/* libLupex platform base: status codes, handle types, shared records and the
   memory, stream, string, utility-kit, component-manager and virtual-memory
   interfaces every other subsystem stands on. C-compatible. */
#ifndef LUPEX_PLATFORM_PLATFORM_H
#define LUPEX_PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define LUPEX_EXTERN_C extern "C"
#define LUPEX_BEGIN_DECLS extern "C" {
#define LUPEX_END_DECLS }
#else
#define LUPEX_EXTERN_C extern
#define LUPEX_BEGIN_DECLS
#define LUPEX_END_DECLS
#endif

/* The one export macro: every name of the library's public surface is declared
   with it; everything else stays hidden. */
#define LUPEX_API LUPEX_EXTERN_C __attribute__((visibility("default")))

/* Status codes: one table for the whole library (the JPEG library's 0x8000
   family lives in jpeg/). */
typedef int32_t MStatus;
enum {
    MOK = 0,
    MERR_FAILED = 1,          /* not found or general failure */
    MERR_INVALID_PARAM = 2,   /* NULL pointer, bad size, index, format, rectangle, crop or mode */
    MERR_UNSUPPORTED = 3,     /* unsupported format, colour id, scale or service */
    MERR_NO_MEMORY = 4,       /* out of memory */
    MERR_BAD_STATE = 5,       /* id already registered, object not opened, full table, ... */
    MERR_CANCELLED = 6,       /* cancelled by a progress callback */
    MERR_BUFFER_TOO_SMALL = 9,
    MERR_NO_CMGR = 12,        /* the component manager cannot be created */
    MERR_BAD_HEADER = 0x1005, /* bad header data or failed seek */
    MERR_SHORT_READ = 0x1006,
    MERR_WRITE = 0x1007,      /* output cannot be written */
    MERR_OPEN = 0x1008,       /* input cannot be opened */
    MERR_NO_COMPONENT = 0x80000,
    MERR_DECODER_NOT_OPEN = 0x80001
};

typedef void* MMemHandle;

typedef struct MIntRect {
    int32_t left, top, right, bottom; /* right and bottom exclusive */
} MIntRect;

typedef struct MIntPoint {
    int32_t x, y;
} MIntPoint;

#endif
