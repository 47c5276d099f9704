// The records behind stream handles. A memory or stdio stream is an
// MStreamObject; a large-file stream an MStreamFile64. Both start with a
// pointer-sized slot followed by the kind, so any stream function can read the
// kind of either record and leave a record of a kind it does not own alone.
#pragma once

#include "platform/internal.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace lupex::platform {

enum StreamKind : int32_t {
    kStreamStdio = 1,
    kStreamMemory = 2,
    // Large-file records carry their own kind so that the stdio path never takes
    // a descriptor for a FILE* (and the large-file path never the reverse).
    kStreamLargeFile = 3,
};

constexpr uint32_t kGrowableStreamFlags = 0x1001;
constexpr int32_t kStreamChunkBytes = 16384;

struct MStreamChunk {
    uint32_t length;
    MStreamChunk* next;
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// One heap block: the two pointers, then the first chunk's header and data.
struct MStreamChunkList {
    MStreamChunk* head;
    MStreamChunk* current;
    MStreamChunk* first() { return reinterpret_cast<MStreamChunk*>(this + 1); }
};

// Which stdio operation ran last on an update-mode file; C requires a seek or a
// flush between a write and a read.
enum StdioLastOp : int32_t { kStdioNone = 0, kStdioRead = 1, kStdioWrite = 2 };

}  // namespace lupex::platform

struct MStreamObject {
    void* base;           // current chunk's first byte, caller's block, or the FILE*
    int32_t kind;         // lupex::platform::StreamKind
    int32_t chunkLength;  // current chunk's length (a fixed stream: the block's)
    int32_t position;     // within the current chunk
    uint32_t flags;       // kGrowableStreamFlags for a growable memory stream
    lupex::platform::MStreamChunkList* chunks;
    int32_t size;         // logical size
    int32_t capacity;     // bytes of chunk storage
    int32_t chunkOffset;  // bytes in the chunks before the current one
    int32_t lastStdioOp;  // lupex::platform::StdioLastOp
};

struct MStreamFile64 {
    intptr_t fd;    // descriptor, widened to the pointer slot
    int32_t kind;   // kStreamLargeFile
    uint64_t size;  // cached size; UINT64_MAX when unknown
};

static_assert(offsetof(MStreamObject, kind) == offsetof(MStreamFile64, kind) &&
                  sizeof(MStreamObject::base) == sizeof(MStreamFile64::fd),
              "stream records share their leading layout");

namespace lupex::platform {
// The C library's whence for a stream origin (0 start, 1 end, 2 current; any
// other origin counts as the start).
inline int WhenceOf(int16_t origin) {
    return origin == MSTREAM_SEEK_END       ? SEEK_END
           : origin == MSTREAM_SEEK_CURRENT ? SEEK_CUR
                                            : SEEK_SET;
}

// The kind of either record, read through the shared leading layout.
inline int32_t StreamKindOf(const void* stream) {
    int32_t kind;
    memcpy(&kind, static_cast<const uint8_t*>(stream) + offsetof(MStreamObject, kind), sizeof kind);
    return kind;
}
}  // namespace lupex::platform
