/* libLupex platform base: status codes, handle types, shared records and the
   memory, stream, string, utility-kit, component-manager and virtual-memory
   interfaces every other subsystem stands on. C-compatible.

   Conventions: creators take a pointer to the handle they fill; releasing NULL
   is harmless; functions that compute a value (sizes, counts, positions,
   pointers) return it, everything else returns an MStatus from the table below. */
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
    MERR_FAILED = 1,        /* not found or general failure */
    MERR_INVALID_PARAM = 2, /* NULL pointer, bad size, index, format, rectangle, crop or mode */
    MERR_UNSUPPORTED = 3,   /* unsupported format, colour id, scale or service */
    MERR_NO_MEMORY = 4,     /* out of memory (or over a memory budget) */
    MERR_BAD_STATE = 5,     /* id already registered, object not opened, full table, ... */
    MERR_CANCELLED = 6,     /* cancelled by a progress callback */
    MERR_BUFFER_TOO_SMALL = 9,
    MERR_NO_CMGR = 12,        /* the component manager cannot be created */
    MERR_BAD_HEADER = 0x1005, /* bad header data or failed seek */
    MERR_SHORT_READ = 0x1006,
    MERR_WRITE = 0x1007, /* output cannot be written */
    MERR_OPEN = 0x1008,  /* input cannot be opened */
    MERR_NO_COMPONENT = 0x80000,
    MERR_DECODER_NOT_OPEN = 0x80001
};

/* ------------------------------------------------------------------------ */
/* Shared records                                                            */

/* Exchanged by value: 16 bytes on every ABI. right and bottom are exclusive. */
typedef struct MIntRect {
    int32_t left, top, right, bottom;
} MIntRect;

typedef struct MIntPoint {
    int32_t x, y;
} MIntPoint;

#ifdef __cplusplus
static_assert(sizeof(MIntRect) == 16, "MIntRect is exchanged by value");
static_assert(sizeof(MIntPoint) == 8, "MIntPoint is exchanged by value");
#else
_Static_assert(sizeof(MIntRect) == 16, "MIntRect is exchanged by value");
_Static_assert(sizeof(MIntPoint) == 8, "MIntPoint is exchanged by value");
#endif

LUPEX_BEGIN_DECLS

/* ------------------------------------------------------------------------ */
/* Memory front                                                              */

/* NULL selects the system heap; any other value is a pool of MMemMgrCreate. */
typedef void* MMemHandle;

/* Allocation through a handle. A block is freed and reallocated through the
   handle it came from. Sizes below 0 give NULL (a size of 0 on the heap gives
   what malloc(0) gives; on a pool NULL). MMemRealloc: a NULL p allocates on the
   heap and gives NULL on a pool; a size of 0 or less, or a failure, gives NULL
   and leaves p valid and unchanged. */
LUPEX_API void* MMemAlloc(MMemHandle h, int32_t size);
LUPEX_API void* MMemRealloc(MMemHandle h, void* p, int32_t size);
LUPEX_API void MMemFree(MMemHandle h, void* p);

/* Always the system heap; the handle is not used. */
LUPEX_API void* MHugeMemAlloc(MMemHandle h, int32_t size);
LUPEX_API void* MHugeMemReAlloc(MMemHandle h, void* p, int32_t size);
LUPEX_API void MHugeMemFree(MMemHandle h, void* p);
LUPEX_API void* MHugeMemLock(MMemHandle h, void* p); /* returns p */
LUPEX_API void MHugeMemUnlock(MMemHandle h, void* p);

/* Byte helpers. A count of 0 or less does nothing (MMemCmp gives 0).
   MMemSet fills with the low byte of value; MMemCmp compares unsigned bytes. */
LUPEX_API void MMemSet(void* dst, int32_t value, int32_t n);
LUPEX_API void MMemCpy(void* dst, const void* src, int32_t n);
LUPEX_API void MMemMove(void* dst, const void* src, int32_t n);
LUPEX_API int32_t MMemCmp(const void* a, const void* b, int32_t n);

/* ------------------------------------------------------------------------ */
/* Memory pool over one caller-given block (32-byte units, a 16-byte header
   before each allocation, no lock). The handle is the block's address rounded
   up to 4; user pointers are therefore aligned as well as the block is, to at
   most 16 bytes (a malloc'ed block gives 16): SIMD code must use unaligned
   loads on pool memory. */

LUPEX_API MMemHandle MMemMgrCreate(void* block, int32_t size); /* NULL when no room */
LUPEX_API void MMemMgrDestroy(MMemHandle h);                   /* does nothing */
LUPEX_API void* MMemAllocStatic(MMemHandle h, uint32_t size);
LUPEX_API void MMemFreeStatic(MMemHandle h, void* p);
LUPEX_API void* MMemReallocStatic(MMemHandle h, void* p, uint32_t size);

/* ------------------------------------------------------------------------ */
/* Memory-manager handle of codec objects and components                    */

typedef struct MMgr MMgr;

LUPEX_API MStatus MMgrInit(MMemHandle handle, MMgr** out); /* 0, 2 for NULL out, 4 */
LUPEX_API MStatus MMgrUninit(MMgr* mgr);                   /* always 0 */
LUPEX_API void* MMgrAlloc(MMgr* mgr, int32_t size);        /* NULL for size <= 0 */
LUPEX_API void* MMgrAllocFast(MMgr* mgr, int32_t size);
LUPEX_API void MMgrFree(MMgr* mgr, void* p);
LUPEX_API MStatus MMgrSetIramMgr(MMgr* mgr, void* fastMemoryMgr); /* not stored */
LUPEX_API MStatus MMgrGetIramMgr(MMgr* mgr, void** out);          /* always NULL */
LUPEX_API MStatus MMgrGetMemContext(MMgr* mgr, MMemHandle* out);

/* ------------------------------------------------------------------------ */
/* Byte streams. An MStream* is the stream handle (the object is opaque).
   Seek origins: 0 start, 1 end, 2 current position.
   Open modes: 1 "rb", 2 "wb", 3 "ab", 4 "rb+", 5 "wb+", 6 "ab+"; 0 and above 6
   open as 1. Reads and writes return byte counts; MStreamClose and MStreamFlush
   1 for success, 0 for failure; MStreamSeek 0 for success (-1 file failure, 1
   bad origin on a memory stream). No stream function accepts a NULL stream. */

typedef struct MStreamObject MStreamObject;
typedef MStreamObject MStream;

enum { MSTREAM_SEEK_START = 0, MSTREAM_SEEK_END = 1, MSTREAM_SEEK_CURRENT = 2 };
enum {
    MSTREAM_MODE_READ = 1,
    MSTREAM_MODE_WRITE = 2,
    MSTREAM_MODE_APPEND = 3,
    MSTREAM_MODE_READ_UPDATE = 4,
    MSTREAM_MODE_WRITE_UPDATE = 5,
    MSTREAM_MODE_APPEND_UPDATE = 6
};

/* A non-NULL block gives a fixed stream over the caller's len bytes (never
   grown, moved or freed); a NULL block gives a growable stream whose first
   chunk holds len bytes (16 KiB when len <= 0 or above 16 KiB). NULL when
   memory is short or a block is given with a negative len. */
LUPEX_API MStream* MStreamOpenFromMemoryBlock(uint8_t* block, int32_t len);
LUPEX_API int32_t OMStreamMemRead(MStream* s, void* buf, int32_t n);
LUPEX_API int32_t OMStreamMemWrite(MStream* s, const void* data, int32_t n);
LUPEX_API int32_t OMStreamMemSeek(MStream* s, int16_t origin, int32_t offset);
LUPEX_API int32_t OMStreamMemTell(MStream* s);
LUPEX_API int32_t OMStreamMemGetSize(MStream* s);
LUPEX_API int32_t OMStreamMemClose(MStream* s);
LUPEX_API void OMStreamMemSetPosition(MStream* s, int32_t position);
/* Memory streams only: size becomes max(0, min(size, n)); -1 for other kinds. */
LUPEX_API int32_t MStreamSetSize(MStream* s, int32_t n);
/* Copies up to n bytes from source to destination; the bytes written. */
LUPEX_API int32_t MStreamCopy(MStream* source, MStream* destination, int32_t n);

/* Stdio file streams. The W forms narrow the path (low byte of each unit) and
   refuse a path that does not fit 255 characters. */
LUPEX_API MStream* MStreamOpenFromFileS(const char* path, uint16_t mode);
LUPEX_API MStream* MStreamOpenFromFileW(const uint16_t* path, uint16_t mode);
LUPEX_API int32_t MStreamClose(MStream* s);
LUPEX_API int32_t MStreamGetSize(MStream* s);
LUPEX_API int32_t MStreamRead(MStream* s, void* buf, int32_t n);
LUPEX_API int32_t MStreamWrite(MStream* s, const void* data, int32_t n);
LUPEX_API int32_t MStreamFlush(MStream* s);
LUPEX_API int32_t MStreamSeek(MStream* s, int16_t origin, int32_t offset);
LUPEX_API int32_t MStreamTell(MStream* s);

/* File utilities: 1 success, 0 failure unless noted. Copy and Move take the
   destination first, Rename the source first. */
LUPEX_API int32_t MStreamFileGetSizeS(const char* path);   /* low 32 bits; -1 */
LUPEX_API int64_t MStreamFileGetSize64S(const char* path); /* -1 */
LUPEX_API int64_t MStreamFileGetSize64W(const uint16_t* path);
LUPEX_API int32_t MStreamFileCopyS(const char* destination, const char* source);
LUPEX_API int32_t MStreamFileExistsS(const char* path);
LUPEX_API int32_t MStreamFileExistsW(const uint16_t* path);
LUPEX_API MStream* MStreamFileCreateS(const char* path);
LUPEX_API MStream* MStreamFileCreateW(const uint16_t* path);
LUPEX_API int32_t MStreamFileRenameS(const char* from, const char* to);
LUPEX_API int32_t MStreamFileMoveS(const char* to, const char* from);
LUPEX_API int32_t MStreamFileDeleteS(const char* path);

/* Large-file streams: descriptors with 64-bit offsets and a cached size. Every
   function gives -1 for a NULL stream (MStreamClose64 0). MStreamClose64 also
   closes a memory stream (pass it cast); other kinds are left alone. */
typedef struct MStreamFile64 MStreamFile64;

LUPEX_API MStreamFile64* MStreamOpenFromFile64S(const char* path, uint16_t mode);
LUPEX_API MStreamFile64* MStreamOpenFromFile64W(const uint16_t* path, uint16_t mode);
LUPEX_API int32_t MStreamClose64(MStreamFile64* s);
LUPEX_API int32_t MStreamSeek64(MStreamFile64* s, int16_t origin, int64_t offset);
LUPEX_API int64_t MStreamTell64(MStreamFile64* s);
LUPEX_API int64_t MStreamGetSize64(MStreamFile64* s); /* a memory stream: its size */
LUPEX_API int32_t MStreamRead64(MStreamFile64* s, void* buf, int32_t n);
LUPEX_API int32_t MStreamWrite64(MStreamFile64* s, const void* data, int32_t n);

/* ------------------------------------------------------------------------ */
/* Strings and character sets                                                */

LUPEX_API int32_t MStoi(const char* s); /* atoi, saturated to int32 */
LUPEX_API int32_t MStol(const char* s); /* atol, saturated to int32 */
LUPEX_API int64_t MStoi64(const char* s);
LUPEX_API int32_t MSCsLen(const char* s);
LUPEX_API char* MSCsStr(const char* s, const char* pattern);
LUPEX_API char* MSCsChr(const char* s, int32_t c);
LUPEX_API char* MSCsRChr(const char* s, int32_t c);
LUPEX_API char* MSCsCat(char* dst, const char* src); /* unbounded */
LUPEX_API char* MSCsCpy(char* dst, const char* src); /* unbounded */
LUPEX_API char* MSCsNCpy(char* dst, const char* src, int32_t n);
LUPEX_API int32_t MSCsCmp(const char* a, const char* b);
LUPEX_API int32_t MSCsNCmp(const char* a, const char* b, int32_t n);
/* Case-insensitive for the letters A to Z only, whatever the locale. */
LUPEX_API int32_t MSCsICmp(const char* a, const char* b);
LUPEX_API int32_t MSCsNICmp(const char* a, const char* b, int32_t n);
LUPEX_API uint32_t MSCsToUL(const char* s, char** end, int32_t base); /* 32-bit strtoul */
LUPEX_API int32_t MSSprintf(char* dst, const char* format, ...)       /* unbounded */
    __attribute__((format(printf, 2, 3)));

LUPEX_API int32_t MWCsLen(const uint16_t* s);
LUPEX_API uint16_t* MWCsStr(const uint16_t* s, const uint16_t* pattern);
LUPEX_API uint16_t* MWCsCat(uint16_t* dst, const uint16_t* src);
LUPEX_API uint16_t* MWCsCpy(uint16_t* dst, const uint16_t* src);

/* UTF-8 of one to three bytes per 16-bit unit (the JVM's modified UTF-8 when
   encoding: unit 0 becomes C0 80, surrogates three bytes each). The decoders
   never read past their source: a sequence cut by the end of the bytes (or by
   a 0 byte) ends the conversion before it. */
LUPEX_API uint16_t getWideChar(const uint8_t** cursor, int32_t* length);
LUPEX_API int32_t MMultiByteToWideChar(int32_t ignored, const uint8_t* src, int32_t srcBytes,
                                       uint16_t* dst, int32_t dstUnits);
LUPEX_API int32_t MWideCharToMultiByte(int32_t ignored, const uint16_t* src, int32_t srcUnits,
                                       uint8_t* dst, int32_t dstBytes);
LUPEX_API int32_t MUnicodeToUTF8(const uint16_t* src, uint8_t* dst, int32_t dstBytes);
LUPEX_API int32_t MUTF8ToUnicode(const uint8_t* src, uint16_t* dst, int32_t dstUnits);
/* Element copies with capacity n, terminator included in the result (1 for
   n = 0). Widening sign-extends each byte; narrowing keeps the low byte. */
LUPEX_API int32_t MCharToWChar(const char* src, uint16_t* dst, int32_t n);
LUPEX_API int32_t MWCharToChar(const uint16_t* src, char* dst, int32_t n);
LUPEX_API MStatus MSCsMakeLower(char* s);
LUPEX_API MStatus MSCsMakeUpper(char* s);
LUPEX_API MStatus MWCsMakeLower(uint16_t* s);
LUPEX_API MStatus MWCsMakeUpper(uint16_t* s);

/* ------------------------------------------------------------------------ */
/* Dynamic array of fixed-size elements (a non-zero multiple of 4 bytes).    */

typedef struct ODKDArray ODKDArray;

LUPEX_API MStatus ODK_DArrayCreate(int32_t elementSize, MMemHandle h, ODKDArray** out);
LUPEX_API MStatus ODK_DArrayDestroy(ODKDArray* a);
LUPEX_API MStatus ODK_DArrayRemoveAll(ODKDArray* a);
LUPEX_API MStatus ODK_DArrayIsValidIndex(ODKDArray* a, int32_t index, int32_t* valid);
LUPEX_API MStatus ODK_DArrayGetBuffer(ODKDArray* a, void** out);
LUPEX_API MStatus ODK_DArrayGetUpperBound(ODKDArray* a, int32_t* out);
LUPEX_API MStatus ODK_DArrayGetCount(ODKDArray* a, int32_t* out);
LUPEX_API MStatus ODK_DArrayGetAt(ODKDArray* a, int32_t index, void** out);
LUPEX_API MStatus ODK_DArraySetAt(ODKDArray* a, int32_t index, const void* element);
/* *index = the highest index whose element differs from the given bytes. */
LUPEX_API MStatus ODK_DArrayFind(ODKDArray* a, const void* element, int32_t* index);
LUPEX_API MStatus ODK_DArrayAdd(ODKDArray* a, const void* element, int32_t* index);
/* 0 when moved into place; 1 for an insertion at the end, or when the move
   failed and the element stayed last. */
LUPEX_API MStatus ODK_DArrayInsertAt(ODKDArray* a, int32_t index, const void* element);
LUPEX_API MStatus ODK_DArrayRemoveAt(ODKDArray* a, int32_t index, int32_t n);
LUPEX_API MStatus ODK_DArrayMoveElement(ODKDArray* a, int32_t from, int32_t to, int32_t* moved);
LUPEX_API MStatus ODK_DArraySwapElement(ODKDArray* a, int32_t i, int32_t j, int32_t* swapped);
LUPEX_API MStatus ODK_DArraySetSize(ODKDArray* a, int32_t n);
LUPEX_API MStatus ODK_DArrayFreeExtra(ODKDArray* a);
LUPEX_API MStatus ODK_DArrayGrow(ODKDArray* a, int32_t n);

/* ------------------------------------------------------------------------ */
/* Utility kit                                                               */

/* major.minor.build[.text] into dst: 0; 2 for NULL text or dst or size 0; 9
   when the numbers do not fit; a text that does not fit is cut. */
LUPEX_API MStatus ODK_FormatVersionInfo(uint32_t major, uint32_t minor, uint32_t build,
                                        const char* text, char* dst, uint32_t size);
LUPEX_API MStatus ODKUTILS_GetVersionInfo(int32_t* major, int32_t* minor, int32_t* build,
                                          char* text, int32_t size);
LUPEX_API int32_t ODK_U2Str(uint32_t value, char* dst, uint32_t size); /* digits written */
LUPEX_API int32_t ODK_GetColorDepth(int32_t formatCode);
LUPEX_API int32_t ODK_GetPixelBytes(int32_t formatCode);
LUPEX_API MStatus ODK_GetFitinSize(const MIntRect* bounds, MIntRect* rect, int32_t* scale);
LUPEX_API const char* ODK_GetFileExt(const char* path);
/* dir, name and ext are caller buffers of at least 256 bytes; a path of 256
   bytes or more gives 2. */
LUPEX_API MStatus ODK_SplitFullPath(MMemHandle h, const char* path, char* dir, char* name,
                                    char* ext);

LUPEX_API MIntPoint* ODK_PointSet(MIntPoint* p, int32_t x, int32_t y);
LUPEX_API MIntPoint* ODK_PointOffset(MIntPoint* p, int32_t dx, int32_t dy);
LUPEX_API int32_t ODK_PointIsEqual(const MIntPoint* p, int32_t x, int32_t y);
LUPEX_API MIntRect* ODK_SetRect(MIntRect* r, int32_t left, int32_t top, int32_t right,
                                int32_t bottom);
LUPEX_API int32_t ODK_PtInRect(const MIntRect* r, int32_t x, int32_t y);
LUPEX_API MIntRect* ODK_OffsetRect(MIntRect* r, int32_t dx, int32_t dy);
LUPEX_API int32_t ODK_IsRectEmpty(const MIntRect* r);
LUPEX_API int32_t ODK_GetRectWidth(const MIntRect* r);
LUPEX_API int32_t ODK_GetRectHeight(const MIntRect* r);
LUPEX_API MIntPoint ODK_GetRectSize(const MIntRect* r);
LUPEX_API MIntPoint ODK_RectTopLeft(const MIntRect* r);
LUPEX_API MIntPoint ODK_RectBottomRight(const MIntRect* r);
LUPEX_API MIntPoint ODK_RectCenterPoint(const MIntRect* r);
LUPEX_API int32_t ODK_IsRectNull(const MIntRect* r);
LUPEX_API MIntRect* ODK_SetRectEmpty(MIntRect* r);
LUPEX_API MIntRect* ODK_InflateRect(MIntRect* r, int32_t dl, int32_t dt, int32_t dr, int32_t db);
LUPEX_API MIntRect* ODK_NormalizeRect(MIntRect* r);
LUPEX_API int32_t ODK_IntersectRect(MIntRect* dst, const MIntRect* a, const MIntRect* b);
LUPEX_API int32_t ODK_UnionRect(MIntRect* dst, const MIntRect* a, const MIntRect* b);
/* 1 when both are given and equal, else 0. */
LUPEX_API int32_t ODK_EqualRect(const MIntRect* a, const MIntRect* b);

/* ------------------------------------------------------------------------ */
/* Component manager                                                         */

typedef struct OMCM_CMgr OMCM_CMgr;

/* Makes a component, stores it in *out and returns a status. A component's
   first word points to its operation table. */
typedef MStatus (*OMCM_CreateFn)(OMCM_CMgr* manager, void** out);

/* Registry entry; the registry stands in increasing (unsigned) id order. */
typedef struct OMCM_ComponentEntry {
    uint32_t id;
    OMCM_CreateFn create;
    uint32_t order; /* registration counter when the entry was made */
    uint32_t role;
    uint32_t codecType;
    uint32_t priority;
} OMCM_ComponentEntry;

typedef struct OMCM_ComponentInfo {
    uint32_t id;
    uint32_t role;
    uint32_t codecType;
    uint32_t priority;
} OMCM_ComponentInfo;

typedef struct OMCM_EnumContext {
    int32_t index;      /* next registry entry */
    void* plugInHandle; /* the plug-in manager's enumeration, NULL when none */
} OMCM_EnumContext;

typedef struct OMCM_GlobalDataEntry {
    uint32_t key;
    int32_t length; /* stored length in bytes */
    void* value;    /* owned copy, (length + 3) & ~3 bytes */
} OMCM_GlobalDataEntry;

/* Operation table of a plug-in manager component (slots 2 and 3 unused). */
typedef struct OMCM_PlugInMgrOps {
    MStatus (*Init)(void* component, const char* path);
    MStatus (*Release)(void* component);
    void* reserved2;
    void* reserved3;
    MStatus (*EnumStart)(void* component, void** handle);
    MStatus (*EnumNext)(void* component, void* handle, OMCM_ComponentInfo* out);
    MStatus (*EnumEnd)(void* component, void* handle);
    MStatus (*ComponentInfo)(void* component, uint32_t id, OMCM_ComponentInfo* out);
    MStatus (*Load)(void* component, uint32_t id);
} OMCM_PlugInMgrOps;

/* Roles, codec types and the component ids of the system. */
#define OMCM_ROLE_DECODER 0x1000000u
#define OMCM_ROLE_ENCODER 0x2000000u
#define OMCM_ROLE_EDITOR 0x4000000u
#define OMCM_ROLE_PLUGIN_MGR 0x120u
#define OMCM_CODEC_JPEG 2u
#define OMCM_CODEC_GIF 3u
#define OMCM_CODEC_MBITMAP 10u
#define OMCM_CODEC_PLUGIN_MGR 0x110u
#define OMCM_PRIORITY_DEFAULT 3u
#define OMCM_ID_PLUGIN_MGR 0x81000010u
#define OMCM_ID_JPEG_DECODER 0x81001202u
#define OMCM_ID_JPEG_ENCODER 0x81002202u
#define OMCM_ID_JPEG_EDITOR 0x81001802u
#define OMCM_ID_GIF_DECODER 0x81001003u
#define OMCM_ID_GIF_ENCODER 0x81002003u
#define OMCM_ID_MBITMAP_DECODER 0x81001008u

/* Public wrappers: check their pointer arguments, then call the inner forms. */
LUPEX_API MStatus OMCM_Create(MMemHandle h, OMCM_CMgr** out);
LUPEX_API MStatus OMCM_Destroy(OMCM_CMgr* manager);
LUPEX_API MStatus OMCM_RegisterEx(OMCM_CMgr* manager, uint32_t id, uint32_t role,
                                  uint32_t codecType, uint32_t priority, OMCM_CreateFn create);
LUPEX_API MStatus OMCM_CreateComponent(OMCM_CMgr* manager, uint32_t id, void** out);
LUPEX_API MStatus OMCM_GetComponentInfo(OMCM_CMgr* manager, uint32_t id, OMCM_ComponentInfo* out);
LUPEX_API MStatus OMCM_EnumComponentStart(OMCM_CMgr* manager, OMCM_EnumContext** out);
/* 0 with the next component; 5 after the last. */
LUPEX_API MStatus OMCM_EnumComponentNext(OMCM_CMgr* manager, OMCM_EnumContext* context,
                                         OMCM_ComponentInfo* out);
LUPEX_API MStatus OMCM_EnumComponentEnd(OMCM_CMgr* manager, OMCM_EnumContext* context);
LUPEX_API MStatus OMCM_GetVersionInfo(int32_t* major, int32_t* minor, int32_t* build, char* text,
                                      int32_t size);
LUPEX_API MStatus MPlugInMgr_Create(OMCM_CMgr* manager, void** out); /* always 3 */

/* Inner forms: take the manager without checking it. */
LUPEX_API OMCM_CMgr* OMCM_CMgrCreate(MMemHandle h);
LUPEX_API void OMCM_CMgrDestroy(OMCM_CMgr* manager);
LUPEX_API MStatus OMCM_CMgrRegisterEx(OMCM_CMgr* manager, uint32_t id, uint32_t role,
                                      uint32_t codecType, uint32_t priority, OMCM_CreateFn create);
LUPEX_API MStatus OMCM_CMgrUnregister(OMCM_CMgr* manager, uint32_t id);
LUPEX_API MStatus OMCM_CMgrCreateComponent(OMCM_CMgr* manager, uint32_t id, void** out);
LUPEX_API MStatus OMCM_CMgrGetComponentInfo(OMCM_CMgr* manager, uint32_t id,
                                            OMCM_ComponentInfo* out);
LUPEX_API MStatus OMCM_CMgrEnumComponentStart(OMCM_CMgr* manager, OMCM_EnumContext** out);
LUPEX_API MStatus OMCM_CMgrEnumComponentNext(OMCM_CMgr* manager, OMCM_EnumContext* context,
                                             OMCM_ComponentInfo* out);
LUPEX_API MStatus OMCM_CMgrEnumComponentEnd(OMCM_CMgr* manager, OMCM_EnumContext* context);
/* Where an entry with id belongs; *found = 1 when it is there. */
LUPEX_API int32_t OMCM_CMgrLocateComponentIDPos(OMCM_CMgr* manager, uint32_t id, int32_t* found);
LUPEX_API int32_t OMCM_CMgrLocateComponent(OMCM_CMgr* manager, uint32_t id); /* index or -1 */

/* ------------------------------------------------------------------------ */
/* Component manager global data: a keyed store of owned byte copies.       */

typedef uint32_t OMCM_GlobalDataKey;

/* Keys in use. Pointer-valued keys hold sizeof(void*) bytes and are written
   and read only through OMCM_SetGlobalPointer / OMCM_GetGlobalPointer. */
#define OMCM_KEY_MEMORY_HANDLE 0x80000001u       /* pointer: MMemHandle of codecs */
#define OMCM_KEY_DYN_COMPONENT_PATH 0x80000003u  /* NUL-terminated path */
#define OMCM_KEY_FAST_MEMORY_MGR 0x92000001u     /* pointer */
#define OMCM_KEY_PP_CACHE 0x92000002u            /* post-processor cache record */
#define OMCM_KEY_PP_CACHE_DESTROY 0x92000003u    /* pointer: OMCM_GlobalDestroyFn */
#define OMCM_KEY_JPEG_DECODER_OPTION 0x92000005u /* 4 bytes */
#define OMCM_KEY_JPEG_EDITOR_OPTION 0x92000006u  /* 4 bytes */
/* Dual use, told apart by the stored length: 4 bytes are the codec decoding
   ratio cap; sizeof(JpgStreamCallback) bytes the JPEG decoder's stream
   callback. Each reader ignores the other length. */
#define OMCM_KEY_JPEG_DECODER_STREAM 0x92000007u
#define OMCM_KEY_COLOR_ID_OPTION_0 0x92000010u
#define OMCM_KEY_COLOR_ID_OPTION_1 0x92000011u

/* The function stored under OMCM_KEY_PP_CACHE_DESTROY; the manager's
   destruction calls it with the address of the stored OMCM_KEY_PP_CACHE value. */
typedef void (*OMCM_GlobalDestroyFn)(void* storedValue);

/* 0; 2 for NULL manager or value or length <= 0; 4 (an existing value stays). */
LUPEX_API MStatus OMCM_SetGlobalData(OMCM_CMgr* manager, uint32_t key, const void* value,
                                     int32_t length);
/* 0 with the stored bytes copied; 1 absent; 2 NULL; 9 dstSize too small. */
LUPEX_API MStatus OMCM_GetGlobalData(OMCM_CMgr* manager, uint32_t key, void* dst, int32_t dstSize);
/* 0 with *out = the stored copy when size >= the stored length, *out untouched
   otherwise (preset it to NULL); 1 absent; 2 NULL out or size <= 0. */
LUPEX_API MStatus OMCM_GetGlobalDataPtr(OMCM_CMgr* manager, uint32_t key, void** out, int32_t size);
LUPEX_API MStatus OMCM_RemoveGlobalData(OMCM_CMgr* manager, uint32_t key);
LUPEX_API MStatus OMCM_SetDynComponentRegPath(OMCM_CMgr* manager, const char* path);

/* Pointer-valued global data (memory handle, fast-memory manager, cache
   destroy function, a stored record address): exactly sizeof(void*) bytes.
   Set: as OMCM_SetGlobalData, replacing a stored value of another length.
   Get: *out = the pointer and 0; *out = NULL and 1 when the key is absent or
   holds another length; 2 for NULL manager or out. */
LUPEX_API MStatus OMCM_SetGlobalPointer(OMCM_CMgr* manager, uint32_t key, const void* pointer);
LUPEX_API MStatus OMCM_GetGlobalPointer(OMCM_CMgr* manager, uint32_t key, void** out);

LUPEX_API MStatus OMCM_CMgrSetGlobalData(OMCM_CMgr* manager, uint32_t key, const void* value,
                                         int32_t length);
LUPEX_API MStatus OMCM_CMgrGetGlobalData(OMCM_CMgr* manager, uint32_t key, void* dst,
                                         int32_t dstSize);
LUPEX_API MStatus OMCM_CMgrGetGlobalDataPtr(OMCM_CMgr* manager, uint32_t key, void** out,
                                            int32_t size);
LUPEX_API MStatus OMCM_CMgrRemoveGlobalData(OMCM_CMgr* manager, uint32_t key);
LUPEX_API MStatus OMCM_CMgrSetDynCompRegPath(OMCM_CMgr* manager, const char* path);
LUPEX_API int32_t OMCM_CMgrLocateGlobalData(OMCM_CMgr* manager, uint32_t key); /* index or -1 */
LUPEX_API MStatus OMCM_CMgrFreeOneGlobalData(OMCM_CMgr* manager, int32_t index);
LUPEX_API MStatus OMCM_CMgrFreeAllGlobalData(OMCM_CMgr* manager);

/* ------------------------------------------------------------------------ */
/* Virtual memory manager: swappable blocks parked in temporary files
   "<path>/vmm_<n>.tmp", created exclusively (never through a link, never over a
   file the manager did not create).                                         */

typedef struct VMMManager VMMManager;
typedef struct VMMBlock VMMBlock;

typedef struct VMMInfo {
    int32_t maxMemory;
    int32_t storageSpace;
    int32_t bytesInMemory;
    int32_t bytesOnDisk;
    int32_t bytesLocked;
} VMMInfo;

/* Called with (0, bytes in memory minus the swap target, user) when a swap
   runs out of candidates; 0 asks for one more attempt. */
typedef int32_t (*VMMNotifyFn)(int32_t zero, int32_t bytesMissing, void* user);

LUPEX_API MStatus VMM_Create(MMemHandle h, VMMManager** out);
LUPEX_API void VMM_Destroy(VMMManager* m);
LUPEX_API MStatus VMM_SetStoragePath(VMMManager* m, const char* path);
LUPEX_API MStatus VMM_SetStorageSpace(VMMManager* m, int32_t bytes);
LUPEX_API int32_t VMM_IsSetStorageSpace(VMMManager* m);
LUPEX_API MStatus VMM_SetMaxMem(VMMManager* m, uint32_t bytes);
LUPEX_API MStatus VMM_SetNotify(VMMManager* m, VMMNotifyFn callback, void* user);
LUPEX_API MStatus VMM_Alloc(VMMManager* m, uint32_t size, int32_t priority, VMMBlock** out);
LUPEX_API MStatus VMM_Free(VMMManager* m, VMMBlock* block);
LUPEX_API MStatus VMM_Lock(VMMManager* m, VMMBlock* block, void** memory);
LUPEX_API MStatus VMM_Lock2(VMMManager* m, VMMBlock* block, void** memory);
LUPEX_API MStatus VMM_Unlock(VMMManager* m, VMMBlock* block, int32_t modified);
LUPEX_API MStatus VMM_SetPriority(VMMManager* m, VMMBlock* block, int32_t priority);
LUPEX_API MStatus VMM_GetInfo(VMMManager* m, VMMInfo* out);
LUPEX_API MStatus VMM_ReadWriteReset(VMMManager* m);
LUPEX_API MStatus VMM_ReadWriteGetBytes(VMMManager* m, int32_t* read, int32_t* written);
LUPEX_API MStatus VMM_ReadWriteGetTotalBytes(VMMManager* m, int32_t* read, int32_t* written);

LUPEX_END_DECLS

#endif
