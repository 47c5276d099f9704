// Memory streams: a fixed stream over a caller's block, or a growable chain of
// chunks; plus MStreamSetSize and MStreamCopy, which work on any kind.
#include "platform/internal.h"
#include "platform/stream_object.h"

#include <algorithm>
#include <cstring>

namespace lupex::platform {
namespace {

// The chunk list exists only for streams opened without a caller's block; in a fixed stream the
// zeroed record leaves it null.
bool IsGrowable(const MStreamObject* s) {
    return s->chunks != nullptr;
}

// The memory operations are exported on their own; a record of another kind
// (possibly a smaller large-file record) is never read past its kind.
bool IsMemory(const MStream* s) {
    return StreamKindOf(s) == kStreamMemory;
}

// Sets the current chunk and the four fields derived from it together. Reads and writes use base
// and position, while the stream position is chunkOffset plus position, so changing one alone
// would break the others.
void EnterChunk(MStreamObject* s, MStreamChunk* c, int32_t offset, int32_t position) {
    s->chunks->current = c;
    s->base = c->data();
    s->chunkLength = static_cast<int32_t>(c->length);
    s->position = position;
    s->chunkOffset = offset;
}

// Moves a growable stream to the chunk after the current one, appending a new
// one when allowed; false when there is none.
bool NextChunk(MStreamObject* s, bool append) {
    MStreamChunk* cur = s->chunks->current;
    MStreamChunk* next = cur->next;
    if (!next) {
        // Capacity must stay within int32, because sizes and positions are int32 throughout.
        if (!append || !FitsInt32SizeWithRoom(s->capacity, kStreamChunkBytes)) return false;
        next = static_cast<MStreamChunk*>(
            MMemAlloc(nullptr, sizeof(MStreamChunk) + kStreamChunkBytes));
        if (!next) return false;
        next->length = kStreamChunkBytes;
        next->next = nullptr;
        // The new chunk is linked at once and stays until the stream is closed.
        cur->next = next;
        s->capacity += kStreamChunkBytes;
    }
    // The next chunk begins where this one ends: after a first chunk of 100 bytes the offsets run
    // 100, 16484 and so on.
    EnterChunk(s, next, s->chunkOffset + s->chunkLength, 0);
    return true;
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

// A given block is used in place and stays the caller's, so it must outlive the stream; its whole
// length counts as data from the start. Without a block the stream is growable and starts with
// size 0.
MStream* MStreamOpenFromMemoryBlock(uint8_t* block, int32_t len) {
    if (block && len < 0) return nullptr;
    auto* s = static_cast<MStreamObject*>(AllocZeroed(nullptr, sizeof(MStreamObject)));
    if (!s) return nullptr;
    s->kind = kStreamMemory;
    if (block) {
        s->base = block;
        s->chunkLength = s->size = s->capacity = len;
        return s;
    }
    // A negative length counts as "none given": the first chunk is 16 KiB.
    const int32_t first = (len <= 0 || len > kStreamChunkBytes) ? kStreamChunkBytes : len;
    // The list and the first chunk share one allocation, which is why OMStreamMemClose never frees
    // the first chunk separately.
    auto* list = static_cast<MStreamChunkList*>(
        MMemAlloc(nullptr, int32_t(sizeof(MStreamChunkList) + sizeof(MStreamChunk)) + first));
    if (!list) {
        MMemFree(nullptr, s);
        return nullptr;
    }
    MStreamChunk* c = list->first();
    c->length = static_cast<uint32_t>(first);
    c->next = nullptr;
    list->head = list->current = c;
    s->chunks = list;
    s->flags = kGrowableStreamFlags;
    s->capacity = first;
    EnterChunk(s, c, 0, 0);
    return s;
}

int32_t OMStreamMemRead(MStream* s, void* buf, int32_t n) {
    if (n <= 0 || !IsMemory(s)) return 0;
    if (IsGrowable(s)) {
        // Chunk space beyond the size holds bytes nobody wrote, so a growable read is cut off at
        // the size, not at the end of the chunk.
        int32_t left = s->size - OMStreamMemTell(s);
        if (left <= 0) return 0;
        n = std::min(n, left);
    }
    auto* out = static_cast<uint8_t*>(buf);
    int32_t done = 0;
    while (done < n) {
        int32_t room = s->chunkLength - s->position;
        if (room <= 0) {
            // Reading only follows existing chunks and never appends one.
            if (!IsGrowable(s) || !NextChunk(s, false)) break;
            continue;
        }
        int32_t k = std::min(n - done, room);
        memcpy(out + done, static_cast<uint8_t*>(s->base) + s->position, size_t(k));
        s->position += k;
        done += k;
    }
    return done;
}

// Writing 30 bytes at position 90 of a 100-byte first chunk puts 10 there and 20 in the next,
// leaving the position at 120. The count falls short when a fixed block is full or no further
// chunk can be had.
int32_t OMStreamMemWrite(MStream* s, const void* data, int32_t n) {
    if (n <= 0 || !IsMemory(s)) return 0;
    auto* in = static_cast<const uint8_t*>(data);
    int32_t done = 0;
    while (done < n) {
        int32_t room = s->chunkLength - s->position;
        if (room <= 0) {
            if (!IsGrowable(s) || !NextChunk(s, true)) break;
            continue;
        }
        int32_t k = std::min(n - done, room);
        memcpy(static_cast<uint8_t*>(s->base) + s->position, in + done, size_t(k));
        s->position += k;
        done += k;
    }
    // Taking the maximum keeps an overwrite in the middle from shortening the stream.
    s->size = std::max(s->size, OMStreamMemTell(s));
    return done;
}

void OMStreamMemSetPosition(MStream* s, int32_t p) {
    if (!IsMemory(s)) return;
    // Positions are held between 0 and the size, so a later write cannot leave a gap.
    p = std::clamp(p, 0, std::max(s->size, 0));
    if (!IsGrowable(s)) {
        s->position = p;
        return;
    }
    // A position on a chunk boundary stays at the end of the earlier chunk.
    MStreamChunk* c = s->chunks->head;
    int32_t offset = 0;
    // The strict comparison means position 100 after a 100-byte chunk needs no second chunk to
    // exist; the next read or write steps over the boundary. Position 150 becomes offset 100 and
    // position 50 in the second chunk.
    while (p > int32_t(c->length) && c->next) {
        p -= int32_t(c->length);
        offset += int32_t(c->length);
        c = c->next;
    }
    EnterChunk(s, c, offset, std::min(p, int32_t(c->length)));
}

int32_t OMStreamMemSeek(MStream* s, int16_t origin, int32_t offset) {
    if (!IsMemory(s)) return 1;
    int64_t base;
    switch (origin) {
        case MSTREAM_SEEK_START:
            base = 0;
            break;
        case MSTREAM_SEEK_END:
            base = s->size;
            break;
        case MSTREAM_SEEK_CURRENT:
            base = OMStreamMemTell(s);
            break;
        default:
            return 1;
    }
    // The sum is made in 64 bits and so cannot overflow. A target beyond the size is then cut back
    // by OMStreamMemSetPosition and still counts as success: size 50 with 10 past the end lands on
    // 50.
    int64_t target = std::clamp<int64_t>(base + offset, 0, INT32_MAX);
    OMStreamMemSetPosition(s, static_cast<int32_t>(target));
    return 0;
}

int32_t OMStreamMemTell(MStream* s) {
    if (!IsMemory(s)) return 0;
    return IsGrowable(s) ? s->chunkOffset + s->position : s->position;
}

int32_t OMStreamMemGetSize(MStream* s) {
    return IsMemory(s) ? s->size : 0;
}

int32_t OMStreamMemClose(MStream* s) {
    if (!IsMemory(s)) return 0;
    if (MStreamChunkList* list = s->chunks) {
        // Starts at the second chunk, as the first goes with the list. Each successor is read
        // before its chunk is freed. A fixed stream has no list, and its block is left to the
        // caller.
        for (MStreamChunk* c = list->head->next; c;) {
            MStreamChunk* next = c->next;
            MMemFree(nullptr, c);
            c = next;
        }
        MMemFree(nullptr, list);
    }
    MMemFree(nullptr, s);
    return 1;
}

// Can only shrink: from size 50, asking for 80 leaves 50 and a negative request gives 0. Position
// and capacity are not changed, and the resulting size is returned.
int32_t MStreamSetSize(MStream* s, int32_t n) {
    if (StreamKindOf(s) != kStreamMemory) return -1;
    s->size = std::max(std::min(s->size, n), 0);
    return s->size;
}

// Copies from the source's current position to the destination's, in pieces of at most 131072
// bytes, and returns the bytes written, which may be fewer than n.
int32_t MStreamCopy(MStream* source, MStream* destination, int32_t n) {
    constexpr int32_t kCopyBuffer = 131072;
    if (n <= 0) return 0;
    MemBlock buffer = MemBlock::Alloc(nullptr, kCopyBuffer);
    if (!buffer) return 0;
    int32_t total = 0;
    int32_t remaining = n;
    while (remaining > 0) {
        int32_t got = MStreamRead(source, buffer.get(), std::min(remaining, kCopyBuffer));
        int32_t put = got > 0 ? MStreamWrite(destination, buffer.get(), got) : 0;
        if (put <= 0) break;
        total += put;
        remaining -= put;
        // After a short write the source has already moved past bytes the destination did not
        // take, so its position can be ahead of the returned total.
        if (put < got) break;
    }
    return total;
}
