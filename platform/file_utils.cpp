// File utilities: size, copy, existence, creation, rename, move and delete.
#include "platform/internal.h"

#include <sys/stat.h>
#include <cstdio>

namespace lupex::platform {

bool NarrowPath(const uint16_t* path, char (&out)[256]) {
    if (!path) return false;
    for (size_t i = 0;; ++i) {
        uint16_t u = path[i];
        // Testing only the low byte also stops at a unit such as 0x0100, which would narrow to a
        // terminator; returning u == 0 then reports failure. At index 255 the unit must be the
        // real terminator, so 255 characters still fit.
        if ((u & 0xFF) == 0 || i == sizeof out - 1) {
            out[i] = '\0';
            return u == 0;
        }
        // This exit leaves out without a terminator, so callers use the buffer only after a true
        // result.
        if (u > 0xFF) return false;
        out[i] = static_cast<char>(u);
    }
}

}  // namespace lupex::platform

using namespace lupex::platform;

int32_t MStreamFileGetSizeS(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
}

// An empty file gives 0, while -1 means a null path or a failed stat.
int64_t MStreamFileGetSize64S(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t MStreamFileGetSize64W(const uint16_t* path) {
    char narrow[256];
    return NarrowPath(path, narrow) ? MStreamFileGetSize64S(narrow) : -1;
}

int32_t MStreamFileCopyS(const char* destination, const char* source) {
    // The source is opened first, so a missing one returns before the destination is opened for
    // writing.
    MStream* in = MStreamOpenFromFileS(source, MSTREAM_MODE_READ);
    if (!in) return 0;
    MStream* out = MStreamOpenFromFileS(destination, MSTREAM_MODE_WRITE);
    if (!out) {
        MStreamClose(in);
        return 0;
    }
    char buf[1024];
    int32_t ok = 1;
    for (int32_t n; (n = MStreamRead(in, buf, sizeof buf)) > 0;) {
        // A short write ends the copy with 0, and whatever was already written stays in the
        // destination.
        if (MStreamWrite(out, buf, n) < n) {
            ok = 0;
            break;
        }
    }
    MStreamClose(in);
    // Data still buffered by stdio must reach the file for the copy to count.
    if (MStreamClose(out) != 1) ok = 0;
    return ok;
}

int32_t MStreamFileExistsS(const char* path) {
    // Existence is judged by opening for reading, so a file that cannot be opened counts as
    // absent.
    MStream* s = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
    if (!s) return 0;
    MStreamClose(s);
    return 1;
}

int32_t MStreamFileExistsW(const uint16_t* path) {
    char narrow[256];
    return NarrowPath(path, narrow) ? MStreamFileExistsS(narrow) : 0;
}

MStream* MStreamFileCreateS(const char* path) {
    return MStreamOpenFromFileS(path, MSTREAM_MODE_WRITE);
}

MStream* MStreamFileCreateW(const uint16_t* path) {
    return MStreamOpenFromFileW(path, MSTREAM_MODE_WRITE);
}

int32_t MStreamFileRenameS(const char* from, const char* to) {
    return (from && to && rename(from, to) == 0) ? 1 : 0;
}

// Takes the destination first, the reverse of MStreamFileRenameS. As a plain rename it fails
// across file systems.
int32_t MStreamFileMoveS(const char* to, const char* from) {
    return MStreamFileRenameS(from, to);
}

int32_t MStreamFileDeleteS(const char* path) {
    return (path && remove(path) == 0) ? 1 : 0;
}
