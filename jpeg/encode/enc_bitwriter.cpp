// The bit writer: stream binding, flush, raw bytes and the byte-level drains.
#include "jpeg/encode/enc_bitwriter.h"
#include "platform/internal.h"

#include <cstring>

namespace lupex::jpeg {

// Moves coded bits from the 64-bit accumulator through a memory buffer to a stream, and manages
// the writer that holds them. DrainBytes empties whole bytes into the buffer, and position
// queries, padding and raw dumps call it first so that byte counts are exact and order is kept.
// JpgHufFlush passes the buffer on and advances streamOffset, so the offset plus the buffered
// bytes is the current byte position. A write error stays in status until JpgEncHufInit clears it.
void DrainBytes(JpgHufWriter* w) {
    int32_t valid = 64 - w->freeBits;
    while (valid >= 8) {
        // Oldest bits leave first: with freeBits 45, 19 bits are valid, two bytes go out and 3
        // bits remain, giving freeBits 61.
        uint8_t byte = uint8_t(w->acc >> (valid - 8));
        *w->out++ = byte;
        if (byte == 0xFF) *w->out++ = 0;
        valid -= 8;
    }
    w->freeBits = 64 - valid;
}

int64_t BitPosition(JpgHufWriter* w) {
    DrainBytes(w);
    // Inserted 00 bytes count too. Offset 100 with 5 buffered bytes and 3 pending bits gives 105 x
    // 8 + 3 = 843.
    return (w->streamOffset + BufferedBytes(w)) * 8 + (64 - w->freeBits);
}

void PadToByte(JpgHufWriter* w) {
    // With 3 pending bits freeBits is 61, and 61 & 7 = 5 one bits complete the byte. Zero is
    // skipped because Put needs at least one bit.
    int32_t pad = w->freeBits & 7;  // 8 - (64 - free) % 8, modulo 8
    if (pad) {
        BitSink s(w);
        s.Put((1u << pad) - 1, pad);
        // The sink works on copies, so DrainBytes would miss the padding without this.
        s.Store();
    }
    DrainBytes(w);
}

// Resumes at a bit position: 843 gives byte 105 and 3 pending bits, taken from the top of
// pendingByte. Buffered bytes are discarded and the stream itself is not moved, so flushing and
// seeking are the caller's part.
void PlaceWriter(JpgHufWriter* w, int64_t bit, uint8_t pendingByte) {
    w->streamOffset = bit >> 3;
    w->out = w->buffer;
    int32_t pending = int32_t(bit & 7);
    w->acc = pending ? uint64_t(pendingByte >> (8 - pending)) : 0;
    w->freeBits = 64 - pending;
}

int32_t OpenWriter(const Allocator& a, int32_t size, JpgHufWriter** out) {
    *out = nullptr;
    if (size <= 0 || !lupex::platform::FitsInt32SizeWithRoom(size, kWriterSlack + kAllocSlack))
        return JPG_ERR_BAD_ARGUMENT;
    JpgHufWriter* w = a.Array<JpgHufWriter>(1);
    if (!w) return JPG_ERR_NO_MEMORY;
    w->buffer = a.Array<uint8_t>(int64_t(size) + kWriterSlack);
    if (!w->buffer) {
        a.Release(w);
        return JPG_ERR_NO_MEMORY;
    }
    // Must be set before JpgEncHufInit, which clears size plus slack bytes of the buffer.
    w->size = size;
    w->se = 63;
    JpgEncHufInit(w, nullptr);
    *out = w;
    return JPG_OK;
}

int32_t ResizeWriter(const Allocator& a, JpgHufWriter* w, int32_t size) {
    if (size <= 0 || !lupex::platform::FitsInt32SizeWithRoom(size, kWriterSlack + kAllocSlack))
        return JPG_ERR_BAD_ARGUMENT;
    // Allocated before the old buffer is released, so a failure leaves the writer usable as it
    // was.
    uint8_t* buffer = a.Array<uint8_t>(int64_t(size) + kWriterSlack);
    if (!buffer) return JPG_ERR_NO_MEMORY;
    int32_t held = BufferedBytes(w);
    if (held > 0 && held <= size)
        std::memcpy(buffer, w->buffer, size_t(held));
    else
        held = 0;
    a.Release(w->buffer);
    w->buffer = buffer;
    w->out = buffer + held;
    w->size = size;
    return JPG_OK;
}

void CloseWriter(const Allocator& a, JpgHufWriter*& w) {
    if (!w) return;
    // The buffer goes first, as its pointer is held in the writer.
    a.Release(w->buffer);
    a.Release(w);
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgEncHufInit(JpgHufWriter* w, void* stream) {
    if (!w) return JPG_ERR_BAD_ARGUMENT;
    w->stream = stream;
    int32_t base = stream ? JpgStreamTell(stream, w->callback) : 0;
    // A negative position from the stream counts as base 0.
    w->streamBase = base > 0 ? base : 0;
    std::memset(w->buffer, 0, size_t(w->size) + kWriterSlack);
    w->streamOffset = 0;
    w->out = w->buffer;
    w->acc = 0;
    w->freeBits = 64;
    w->status = JPG_OK;
    return JPG_OK;
}

int32_t JpgHufFlush(JpgHufWriter* w) {
    if (!w) return JPG_ERR_BAD_ARGUMENT;
    int32_t n = BufferedBytes(w);
    // Rewound even when an earlier error stops the write, so coding can go on without overrunning
    // the buffer; those bytes are dropped.
    w->out = w->buffer;
    if (w->status) return w->status;
    if (n > 0) {
        int32_t written = JpgStreamWrite(w->stream, w->buffer, n, w->callback);
        if (written != n) w->status = JPG_ERR_WRITE;
        w->streamOffset += n;
    }
    return w->status;
}

// Copies bytes as they are, without a 00 after FF, so the caller supplies finished stream data.
int32_t JpgHufDump(JpgHufWriter* w, const uint8_t* bytes, int32_t length) {
    if (!w || (!bytes && length > 0) || length < 0) return JPG_ERR_BAD_ARGUMENT;
    DrainBytes(w);
    if (w->freeBits != 64) return JPG_ERR_BAD_ARGUMENT;  // not on a byte boundary
    while (length > 0) {
        int32_t room = w->size - BufferedBytes(w);
        // Coding may run into the slack past the nominal size, making room negative. After a
        // successful flush room equals size, so the loop advances.
        if (room <= 0) {
            if (int32_t st = JpgHufFlush(w)) return st;
            continue;
        }
        int32_t n = length < room ? length : room;
        std::memcpy(w->out, bytes, size_t(n));
        w->out += n;
        bytes += n;
        length -= n;
    }
    if (BufferedBytes(w) >= w->size) return JpgHufFlush(w);
    return w->status;
}
