// Temporary files of the virtual memory manager. Every file is created
// exclusively (never through a link, never over an existing file), so a file
// the manager reads back or deletes is always one it created itself.
#pragma once

#include <cstdint>

namespace lupex::platform {

// Outcome of creating a temporary file.
enum class TempCreate { kCreated, kExists, kFailed };

// Creates name exclusively for writing (mode 0600) and writes size bytes.
// *written receives the bytes written. On a short write the file is removed.
// kExists when something (a file or a link) already has the name.
TempCreate WriteNewTempFile(const char* name, const void* data, uint32_t size, uint32_t* written,
                            bool* complete);

// Reads size bytes of the temporary file name without following a link; the
// bytes read, or -1 when it cannot be opened.
int64_t ReadTempFile(const char* name, void* data, uint32_t size);

void DeleteTempFile(const char* name);

}  // namespace lupex::platform
