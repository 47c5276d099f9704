/*
 * Writes, reads back and deletes whole files through POSIX descriptors. Writing and reading share
 * one loop that carries on after partial transfers, and a file that was not fully written and
 * closed is unlinked before the call returns.
 */
#include "platform/vmm_storage.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace lupex::platform {
namespace {

template <typename Op>
uint32_t Transfer(int fd, uint8_t* p, uint32_t size, Op op) {
    uint32_t done = 0;
    while (done < size) {
        ssize_t r = op(fd, p + done, size - done);
        if (r < 0 && errno == EINTR) continue;
        // Zero is end of file on a read. Stopping there or on an error leaves done below size,
        // which is how the callers learn of a short transfer.
        if (r <= 0) break;
        done += uint32_t(r);
    }
    return done;
}

}  // namespace

TempCreate WriteNewTempFile(const char* name, const void* data, uint32_t size, uint32_t* written,
                            bool* complete) {
    *written = 0;
    *complete = false;
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? TempCreate::kExists : TempCreate::kFailed;
    auto* p = static_cast<uint8_t*>(const_cast<void*>(data));
    *written = Transfer(fd, p, size, [](int f, uint8_t* b, size_t n) { return write(f, b, n); });
    // close stands first so that the descriptor is released even after a short write.
    bool ok = close(fd) == 0 && *written == size;
    if (!ok) unlink(name);
    *complete = ok;
    // kCreated covers a failed write too, so success must be read from *complete.
    return TempCreate::kCreated;
}

int64_t ReadTempFile(const char* name, void* data, uint32_t size) {
    int fd = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    uint32_t got = Transfer(fd, static_cast<uint8_t*>(data), size,
                            [](int f, uint8_t* b, size_t n) { return read(f, b, n); });
    close(fd);
    return got;
}

void DeleteTempFile(const char* name) {
    unlink(name);
}

}  // namespace lupex::platform
