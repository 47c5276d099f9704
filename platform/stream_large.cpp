// Large-file streams: descriptors with 64-bit offsets and a cached size.
#include "platform/stream_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace lupex::platform {
namespace {

// Only the write and append families carry O_CREAT, so plain reading and read-update fail on a
// missing file. An unlisted mode opens for reading only.
int OpenFlags(uint16_t mode) {
    switch (mode) {
        case MSTREAM_MODE_WRITE:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case MSTREAM_MODE_APPEND:
            return O_WRONLY | O_CREAT | O_APPEND;
        case MSTREAM_MODE_READ_UPDATE:
            return O_RDWR;
        case MSTREAM_MODE_WRITE_UPDATE:
            return O_RDWR | O_CREAT | O_TRUNC;
        case MSTREAM_MODE_APPEND_UPDATE:
            return O_RDWR | O_CREAT | O_APPEND;
        default:
            return O_RDONLY;
    }
}

// Reads the record's kind, so the callers deal with a null stream first.
bool IsLargeFile(MStreamFile64* s) {
    return StreamKindOf(s) == kStreamLargeFile;
}
int Fd(MStreamFile64* s) {
    return static_cast<int>(s->fd);
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

MStreamFile64* MStreamOpenFromFile64S(const char* path, uint16_t mode) {
    if (!path) return nullptr;
    const int flags = OpenFlags(mode);
    // New files get what stdio gives them: 0666 less the creation mask.
    int fd = open(path, flags | O_LARGEFILE, 0666);
    if (fd < 0) return nullptr;
    // O_APPEND moves the position only when a write happens, and a new descriptor starts at 0.
    // Seeking now makes MStreamTell64 report the end of the file from the outset.
    if ((flags & O_APPEND) && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return nullptr;
    }
    auto* s = static_cast<MStreamFile64*>(AllocZeroed(nullptr, sizeof(MStreamFile64)));
    if (!s) {
        close(fd);
        return nullptr;
    }
    struct stat st;
    s->fd = fd;
    s->kind = kStreamLargeFile;
    // The size is asked for once and then kept up to date by MStreamWrite64 alone, so growth
    // through another descriptor goes unnoticed. UINT64_MAX marks a size that could not be read.
    s->size = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : UINT64_MAX;
    return s;
}

MStreamFile64* MStreamOpenFromFile64W(const uint16_t* path, uint16_t mode) {
    char narrow[256];
    return NarrowPath(path, narrow) ? MStreamOpenFromFile64S(narrow, mode) : nullptr;
}

// A memory stream may be passed in as well; the kind decides which close runs. The large-file
// record is freed even if close reports an error.
int32_t MStreamClose64(MStreamFile64* s) {
    if (!s) return 0;
    switch (StreamKindOf(s)) {
        case kStreamLargeFile: {
            int r = close(Fd(s));
            MMemFree(nullptr, s);
            return r == 0 ? 1 : 0;
        }
        case kStreamMemory:
            return OMStreamMemClose(reinterpret_cast<MStream*>(s));
        default:
            return 0;
    }
}

// Moving past the end is allowed and leaves the cached size alone until something is written
// there.
int32_t MStreamSeek64(MStreamFile64* s, int16_t origin, int64_t offset) {
    if (!s) return -1;
    if (!IsLargeFile(s)) return 0;
    return lseek(Fd(s), offset, WhenceOf(origin)) < 0 ? -1 : 0;
}

int64_t MStreamTell64(MStreamFile64* s) {
    if (!s) return -1;
    if (!IsLargeFile(s)) return 0;
    // A seek of 0 from the current position changes nothing and returns the 64-bit offset.
    off_t pos = lseek(Fd(s), 0, SEEK_CUR);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t MStreamGetSize64(MStreamFile64* s) {
    if (!s) return -1;
    switch (StreamKindOf(s)) {
        case kStreamLargeFile:
            return static_cast<int64_t>(s->size);  // UINT64_MAX reads as -1
        case kStreamMemory:
            return OMStreamMemGetSize(reinterpret_cast<MStream*>(s));
        default:
            return -1;
    }
}

// Makes one successful read call at most, so fewer than n bytes may arrive before the end of the
// file; 0 marks the end, -1 an error. Only a call interrupted before it moved any data is
// repeated.
int32_t MStreamRead64(MStreamFile64* s, void* buf, int32_t n) {
    if (!s) return -1;
    if (!IsLargeFile(s) || n <= 0) return 0;
    ssize_t r;
    do r = read(Fd(s), buf, size_t(n));
    while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : static_cast<int32_t>(r);
}

// A partial write is returned as it is, not continued, so the caller must compare the count with
// n.
int32_t MStreamWrite64(MStreamFile64* s, const void* data, int32_t n) {
    if (!s) return -1;
    if (!IsLargeFile(s) || n <= 0) return 0;
    ssize_t w;
    do w = write(Fd(s), data, size_t(n));
    while (w < 0 && errno == EINTR);
    if (w < 0) return -1;
    // The size grows to where the bytes actually written end (an append mode
    // writes at the end, wherever the position was).
    off_t end = lseek(Fd(s), 0, SEEK_CUR);
    // With size 100, writing 30 bytes at 90 ends at 120 and raises the size to 120, while 5 bytes
    // at 90 end at 95 and leave it. An unknown size stays unknown.
    if (s->size != UINT64_MAX && end > 0 && uint64_t(end) > s->size) s->size = uint64_t(end);
    return static_cast<int32_t>(w);
}
