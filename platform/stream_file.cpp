// The MStream* entry points, dispatching on the stream's kind, and the stdio
// file kind behind them.
#include "platform/internal.h"
#include "platform/stream_object.h"

#include <cstdio>

namespace lupex::platform {
namespace {

// The mode number indexes the table directly, so the order of the strings must not change. Modes 0
// and 1 both read, and a number above 6 also falls back to reading, which cannot create or
// truncate a file.
const char* ModeText(uint16_t mode) {
    static const char* const kModes[] = {"rb", "rb", "wb", "ab", "rb+", "wb+", "ab+"};
    return mode <= 6 ? kModes[mode] : kModes[0];
}

// The base field holds a FILE* for this kind but a data pointer for memory streams, so the kind
// must be checked before calling this.
FILE* FileOf(MStream* s) {
    return static_cast<FILE*>(s->base);
}

// C requires a positioning call between a write and a following read (and the
// reverse) on an update stream; a seek to the current position is one.
void SwitchTo(MStream* s, StdioLastOp op) {
    if (s->lastStdioOp != kStdioNone && s->lastStdioOp != op) fseek(FileOf(s), 0, SEEK_CUR);
    s->lastStdioOp = op;
}

// The int32 interface cannot express a position beyond its range; such a position is reported as
// -1.
int32_t FileTell(MStream* s) {
    long pos = ftell(FileOf(s));
    int32_t out;
    return CheckedSize(pos, &out) ? out : -1;
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

// The stream owns the FILE from here on and MStreamClose closes it. If the record cannot be
// allocated the file is closed at once, though a write mode has by then already created or
// truncated it.
MStream* MStreamOpenFromFileS(const char* path, uint16_t mode) {
    if (!path) return nullptr;
    FILE* f = fopen(path, ModeText(mode));
    if (!f) return nullptr;
    auto* s = static_cast<MStreamObject*>(AllocZeroed(nullptr, sizeof(MStreamObject)));
    if (!s) {
        fclose(f);
        return nullptr;
    }
    s->base = f;
    s->kind = kStreamStdio;
    return s;
}

MStream* MStreamOpenFromFileW(const uint16_t* path, uint16_t mode) {
    char narrow[256];
    return NarrowPath(path, narrow) ? MStreamOpenFromFileS(narrow, mode) : nullptr;
}

int32_t MStreamClose(MStream* s) {
    switch (StreamKindOf(s)) {
        case kStreamStdio: {
            // The record is freed whether or not fclose succeeds, so the stream is gone after
            // either result. A 0 can mean that buffered data failed to reach the file.
            int r = fclose(FileOf(s));
            MMemFree(nullptr, s);
            return r == 0 ? 1 : 0;
        }
        case kStreamMemory:
            return OMStreamMemClose(s);
        default:
            return 0;
    }
}

// The stdio size is measured by seeking to the end and back, so the caller's position is kept.
int32_t MStreamGetSize(MStream* s) {
    switch (StreamKindOf(s)) {
        case kStreamStdio: {
            FILE* f = FileOf(s);
            long pos = ftell(f);
            if (pos < 0) return -1;
            // The seeks below are positioning calls themselves, so the next read or write needs no
            // extra one from SwitchTo.
            s->lastStdioOp = kStdioNone;
            if (fseek(f, 0, SEEK_END) != 0) return -1;
            long end = ftell(f);
            fseek(f, pos, SEEK_SET);
            // A size beyond int32 cannot be told; the large-file family can.
            int32_t size;
            return CheckedSize(end, &size) ? size : -1;
        }
        case kStreamMemory:
            return OMStreamMemGetSize(s);
        default:
            return 0;
    }
}

// A return of 0 does not tell the end of the data from an error or from a request of no bytes.
int32_t MStreamRead(MStream* s, void* buf, int32_t n) {
    if (n <= 0) return 0;
    switch (StreamKindOf(s)) {
        case kStreamStdio:
            SwitchTo(s, kStdioRead);
            return static_cast<int32_t>(fread(buf, 1, size_t(n), FileOf(s)));
        case kStreamMemory:
            return OMStreamMemRead(s, buf, n);
        default:
            return 0;
    }
}

int32_t MStreamWrite(MStream* s, const void* data, int32_t n) {
    if (n <= 0) return 0;
    switch (StreamKindOf(s)) {
        case kStreamStdio:
            SwitchTo(s, kStdioWrite);
            // An item size of 1 makes the result a byte count, so a partial write is reported
            // exactly.
            return static_cast<int32_t>(fwrite(data, 1, size_t(n), FileOf(s)));
        case kStreamMemory:
            return OMStreamMemWrite(s, data, n);
        default:
            return 0;
    }
}

int32_t MStreamFlush(MStream* s) {
    switch (StreamKindOf(s)) {
        case kStreamStdio:
            return fflush(FileOf(s)) == 0 ? 1 : 0;
        case kStreamMemory:
            // Memory writes go straight to their chunk or block, so there is nothing to flush.
            return 1;
        default:
            return 0;
    }
}

// Success is 0 here, whereas closing and flushing return 1. Stdio may move beyond the end of the
// file; a memory stream stops at its size.
int32_t MStreamSeek(MStream* s, int16_t origin, int32_t offset) {
    switch (StreamKindOf(s)) {
        case kStreamStdio: {
            s->lastStdioOp = kStdioNone;
            return fseek(FileOf(s), offset, WhenceOf(origin)) == 0 ? 0 : -1;
        }
        case kStreamMemory:
            return OMStreamMemSeek(s, origin, offset);
        default:
            return 0;
    }
}

// Telling the position does not count as a positioning call, so lastStdioOp is left as it is.
int32_t MStreamTell(MStream* s) {
    switch (StreamKindOf(s)) {
        case kStreamStdio:
            return FileTell(s);
        case kStreamMemory:
            return OMStreamMemTell(s);
        default:
            return 0;
    }
}
