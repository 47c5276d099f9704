// Helpers for codec components and codec objects inside the library: the
// version every component answers, the memory handle they allocate from and
// the JPEG-library code translation.
#pragma once

#include <cstdint>

#include "imaging/codec.h"

namespace lupex::imaging {

// The JPEG library's result codes, as ConvertResult reads them (the library's
// own header names them JPG_ERR_*; its components check that both agree).
constexpr int32_t kJpegBadArgument = 0x8001;
constexpr int32_t kJpegNoMemory = 0x8002;
constexpr int32_t kJpegRange = 0x8004;
constexpr int32_t kJpegUnsupported = 0x8008;
constexpr int32_t kJpegBadData = 0x8010;
constexpr int32_t kJpegWrite = 0x8020;
constexpr int32_t kJpegAborted = 0x8FFF;

// JPEG-library code to library status (MdUtilsDecodeConvertResult when
// `decoding`, MdUtilsEncodeConvertResult otherwise).
MStatus ConvertResult(int32_t code, bool decoding);

// A component's GetVersion answer: writes 2, 0, 2 through the non-null
// pointers and the text "2.0.2.01252007" (cut to fit) when text is non-null
// and textLength positive. Returns 0.
MStatus AnswerComponentVersion(int32_t* major, int32_t* minor, int32_t* build, char* text,
                               int32_t textLength);

// The memory handle codec objects and components allocate from: the pointer
// stored under OMCM_KEY_MEMORY_HANDLE, or null (the system heap).
MMemHandle CodecMemoryHandle(OMCM_CMgr* manager);

// A component's record of `size` bytes, zero-filled, from the manager's codec
// memory handle (*memory), with the component's MMgr (*mgr), given the
// fast-memory manager when global data holds one. Returns 0, or 4 with
// nothing left allocated.
MStatus AllocateComponent(OMCM_CMgr* manager, int32_t size, void** record, MMgr** mgr,
                          MMemHandle* memory);

}  // namespace lupex::imaging
