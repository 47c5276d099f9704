// Virtual memory manager: swappable blocks on five least-recently-locked lists
// (one per priority), a memory budget, and temporary files in a storage folder.
#include "platform/internal.h"
#include "platform/vmm_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

struct VMMBlock {
    uint32_t size;
    void* memory;       // NULL until the first lock and while swapped out
    char* fileName;     // NULL when no storage path was set at allocation
    int32_t fileValid;  // the temporary file holds the current contents
    uint32_t flags;
    int32_t priority;
    VMMBlock* prev;
    VMMBlock* next;
};

constexpr int kVmmPriorities = 5;

struct VMMManager {
    MMemHandle handle;
    int32_t unlimited;  // never set: the budgets always apply
    VMMBlock* lists[kVmmPriorities];
    uint32_t maxMemory;
    char* path;
    int32_t storageSpace;
    int32_t pathLength;
    int32_t nameLength;
    int32_t fileCounter;
    uint32_t bytesInMemory;
    uint32_t bytesOnDisk;
    VMMNotifyFn notify;
    void* notifyUser;
    int32_t readSinceReset;
    int32_t writtenSinceReset;
    int32_t readTotal;
    int32_t writtenTotal;
};

namespace lupex::platform {
namespace {

constexpr uint32_t kLocked = 1;
constexpr int32_t kUnlimited = INT32_MAX;
// Names already taken in the folder are passed over; give up after this many.
constexpr int kMaxNameAttempts = 1000;

bool ValidPriority(int32_t p) {
    return p >= 0 && p < kVmmPriorities;
}

void FormName(VMMManager* m, int32_t number, char* out) {
    const bool slash = m->pathLength > 0 && m->path[m->pathLength - 1] == '/';
    if (slash)
        snprintf(out, size_t(m->nameLength) + 1, "%svmm_%d.tmp", m->path, number);
    else
        snprintf(out, size_t(m->nameLength) + 1, "%s%cvmm_%d.tmp", m->path, '/', number);
}

int32_t NextFileNumber(VMMManager* m) {
    int32_t n = m->fileCounter;
    m->fileCounter = WrapAdd(m->fileCounter, 1);
    return n;
}

void Append(VMMManager* m, VMMBlock* b) {
    b->next = nullptr;
    b->prev = nullptr;
    VMMBlock** link = &m->lists[b->priority];
    while (*link) {
        b->prev = *link;
        link = &(*link)->next;
    }
    *link = b;
}

void Unlink(VMMManager* m, VMMBlock* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        m->lists[b->priority] = b->next;
    if (b->next) b->next->prev = b->prev;
    b->prev = b->next = nullptr;
}

void MoveToTail(VMMManager* m, VMMBlock* b) {
    if (!b->next) return;
    Unlink(m, b);
    Append(m, b);
}

void AddCount(int32_t* a, int32_t* b, uint32_t n) {
    *a = WrapAdd(*a, int32_t(n));
    *b = WrapAdd(*b, int32_t(n));
}

void DropFile(VMMManager* m, VMMBlock* b) {
    if (!b->fileValid) return;
    DeleteTempFile(b->fileName);
    b->fileValid = 0;
    m->bytesOnDisk -= b->size;
}

// Writes a block to a newly created temporary file; a name that is already
// taken moves the block to the next number.
bool WriteOut(VMMManager* m, VMMBlock* b) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        uint32_t written = 0;
        bool complete = false;
        TempCreate r = WriteNewTempFile(b->fileName, b->memory, b->size, &written, &complete);
        if (r == TempCreate::kExists) {
            FormName(m, NextFileNumber(m), b->fileName);
            continue;
        }
        AddCount(&m->writtenSinceReset, &m->writtenTotal, written);
        if (r == TempCreate::kFailed || !complete) return false;
        b->fileValid = 1;
        m->bytesOnDisk += b->size;
        return true;
    }
    return false;
}

// Drops the memory of unlocked blocks until at most target bytes are in memory.
MStatus SwapOut(VMMManager* m, uint32_t target) {
    if (m->bytesInMemory <= target) return MOK;
    if (!m->path) return MERR_NO_MEMORY;
    bool lastWriteFailed = false;
    auto visit = [&](VMMBlock* b) {
        if ((b->flags & kLocked) || !b->memory || !b->fileName) return false;
        if (!b->fileValid) {
            lastWriteFailed = !WriteOut(m, b);
            if (lastWriteFailed) return false;
        }
        MMemFree(m->handle, b->memory);
        b->memory = nullptr;
        m->bytesInMemory -= b->size;
        return m->bytesInMemory <= target;
    };
    // Low priorities go first, least recently locked first; then the two high
    // priorities, most recently locked first.
    for (int p = 0; p < 3; ++p)
        for (VMMBlock* b = m->lists[p]; b; b = b->next)
            if (visit(b)) return MOK;
    for (int p = 3; p < kVmmPriorities; ++p) {
        VMMBlock* b = m->lists[p];
        while (b && b->next) b = b->next;
        for (; b; b = b->prev)
            if (visit(b)) return MOK;
    }
    return lastWriteFailed ? MERR_WRITE : MERR_NO_MEMORY;
}

MStatus SwapOutWithNotify(VMMManager* m, uint32_t target) {
    MStatus st = SwapOut(m, target);
    if (st != MERR_NO_MEMORY || !m->notify) return st;
    if (int32_t r = m->notify(0, int32_t(m->bytesInMemory - target), m->notifyUser); r != 0)
        return r;
    return SwapOut(m, target);
}

void FreeBlock(VMMManager* m, VMMBlock* b) {
    Unlink(m, b);
    if (b->memory) {
        MMemFree(m->handle, b->memory);
        m->bytesInMemory -= b->size;
    }
    if (b->fileName) {
        DropFile(m, b);
        MMemFree(m->handle, b->fileName);
    }
    MMemFree(m->handle, b);
}

void ClearPath(VMMManager* m) {
    MMemFree(m->handle, m->path);
    m->path = nullptr;
    m->pathLength = 0;
    m->nameLength = 0;
}

// Writes "test" to a new temporary file of the folder, reads it back and
// deletes it; only a file the probe created is ever deleted.
MStatus ProbeStorage(VMMManager* m) {
    static const char kProbe[4] = {'t', 'e', 's', 't'};
    MemBlock name = MemBlock::Alloc(m->handle, m->nameLength + 1);
    if (!name) return MERR_NO_MEMORY;
    for (int32_t number = 0; number < kMaxNameAttempts; ++number) {
        FormName(m, number, name.as<char>());
        uint32_t written = 0;
        bool complete = false;
        TempCreate r =
            WriteNewTempFile(name.as<char>(), kProbe, sizeof kProbe, &written, &complete);
        if (r == TempCreate::kExists) continue;
        if (r == TempCreate::kFailed) return MERR_OPEN;
        if (!complete) return MERR_WRITE;
        char back[sizeof kProbe];
        int64_t got = ReadTempFile(name.as<char>(), back, sizeof back);
        DeleteTempFile(name.as<char>());
        if (got < 0) return MERR_OPEN;
        if (got != int64_t(sizeof back) || memcmp(back, kProbe, sizeof back) != 0)
            return MERR_SHORT_READ;
        return MOK;
    }
    return MERR_OPEN;
}

MStatus Lock(VMMManager* m, VMMBlock* b, void** memory, bool readBack) {
    if (!m || !b || !memory || !ValidPriority(b->priority)) return MERR_INVALID_PARAM;
    if (!b->memory) {
        const int64_t room = int64_t(m->maxMemory) - m->bytesInMemory;
        if (room < b->size) {
            uint32_t target = m->maxMemory >= b->size ? m->maxMemory - b->size : 0;
            if (MStatus st = SwapOutWithNotify(m, target); st != MOK) return st;
            if (int64_t(m->maxMemory) - m->bytesInMemory < b->size) return MERR_NO_MEMORY;
        }
        void* p = MMemAlloc(m->handle, int32_t(b->size));
        if (!p) return MERR_NO_MEMORY;
        if (readBack && b->fileValid) {
            int64_t got = ReadTempFile(b->fileName, p, b->size);
            if (got > 0) AddCount(&m->readSinceReset, &m->readTotal, uint32_t(got));
            if (got != int64_t(b->size)) {
                MMemFree(m->handle, p);
                return MERR_SHORT_READ;
            }
        }
        b->memory = p;
        m->bytesInMemory += b->size;
    }
    b->flags |= kLocked;
    *memory = b->memory;
    // Every lock makes the block the most recently locked of its list.
    MoveToTail(m, b);
    return MOK;
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

MStatus VMM_Create(MMemHandle h, VMMManager** out) {
    if (!out) return MERR_INVALID_PARAM;
    auto* m = static_cast<VMMManager*>(AllocZeroed(h, sizeof(VMMManager)));
    if (!m) return MERR_NO_MEMORY;
    m->handle = h;
    m->maxMemory = kUnlimited;
    m->storageSpace = kUnlimited;
    *out = m;
    return MOK;
}

void VMM_Destroy(VMMManager* m) {
    if (!m) return;
    for (VMMBlock*& head : m->lists)
        while (head) FreeBlock(m, head);
    ClearPath(m);
    MMemFree(m->handle, m);
}

MStatus VMM_SetStoragePath(VMMManager* m, const char* path) {
    if (!m || !path || !*path) return MERR_INVALID_PARAM;
    if (m->path) return MERR_BAD_STATE;
    size_t len = strlen(path);
    if (path[len - 1] == '\\') --len;
    // Names add '/', "vmm_", a 32-bit number and ".tmp": 20 bytes at most.
    if (len == 0 || !FitsInt32SizeWithRoom(int64_t(len), 21)) return MERR_INVALID_PARAM;
    auto* copy = static_cast<char*>(MMemAlloc(m->handle, int32_t(len) + 1));
    if (!copy) return MERR_NO_MEMORY;
    memcpy(copy, path, len);
    copy[len] = '\0';
    m->path = copy;
    m->pathLength = int32_t(len);
    m->nameLength = int32_t(len) + 20;
    MStatus st = ProbeStorage(m);
    if (st != MOK) ClearPath(m);
    return st;
}

MStatus VMM_SetStorageSpace(VMMManager* m, int32_t bytes) {
    if (!m) return MERR_INVALID_PARAM;
    m->storageSpace = bytes;
    return MOK;
}

int32_t VMM_IsSetStorageSpace(VMMManager* m) {
    return (m && m->path) ? 1 : 0;
}

MStatus VMM_SetMaxMem(VMMManager* m, uint32_t bytes) {
    if (!m) return MERR_INVALID_PARAM;
    if (!m->unlimited && bytes < m->bytesInMemory)
        if (MStatus st = SwapOutWithNotify(m, bytes); st != MOK) return st;
    m->maxMemory = bytes;
    return MOK;
}

MStatus VMM_SetNotify(VMMManager* m, VMMNotifyFn callback, void* user) {
    if (!m) return MERR_INVALID_PARAM;
    m->notify = callback;
    m->notifyUser = user;
    return MOK;
}

MStatus VMM_Alloc(VMMManager* m, uint32_t size, int32_t priority, VMMBlock** out) {
    if (!m || !out || size == 0 || !ValidPriority(priority)) return MERR_INVALID_PARAM;
    // Room left in memory and on disk together; bytes on disk beyond the storage
    // space leave none (computed in 64 bits, no wrap-around).
    const int64_t room =
        int64_t(m->maxMemory) + m->storageSpace - m->bytesInMemory - m->bytesOnDisk;
    if (size > m->maxMemory || int64_t(size) > std::max<int64_t>(room, 0) || !FitsInt32Size(size))
        return MERR_NO_MEMORY;
    auto* b = static_cast<VMMBlock*>(AllocZeroed(m->handle, sizeof(VMMBlock)));
    if (!b) return MERR_NO_MEMORY;
    b->size = size;
    b->priority = priority;
    if (m->path) {
        b->fileName = static_cast<char*>(MMemAlloc(m->handle, m->nameLength + 1));
        if (!b->fileName) {
            MMemFree(m->handle, b);
            return MERR_NO_MEMORY;
        }
        FormName(m, NextFileNumber(m), b->fileName);
    }
    Append(m, b);
    *out = b;
    return MOK;
}

MStatus VMM_Free(VMMManager* m, VMMBlock* b) {
    if (!m || !b || !ValidPriority(b->priority)) return MERR_INVALID_PARAM;
    FreeBlock(m, b);
    return MOK;
}

MStatus VMM_Lock(VMMManager* m, VMMBlock* b, void** memory) {
    return Lock(m, b, memory, true);
}
MStatus VMM_Lock2(VMMManager* m, VMMBlock* b, void** memory) {
    return Lock(m, b, memory, false);
}

MStatus VMM_Unlock(VMMManager* m, VMMBlock* b, int32_t modified) {
    if (!m || !b) return MERR_INVALID_PARAM;
    if (modified && b->memory) DropFile(m, b);
    b->flags &= ~kLocked;
    return MOK;
}

MStatus VMM_SetPriority(VMMManager* m, VMMBlock* b, int32_t priority) {
    if (!m || !b) return MERR_INVALID_PARAM;
    if (priority == b->priority) return MOK;
    if (!ValidPriority(priority) || !ValidPriority(b->priority)) return MERR_INVALID_PARAM;
    Unlink(m, b);
    b->priority = priority;
    Append(m, b);
    return MOK;
}

MStatus VMM_GetInfo(VMMManager* m, VMMInfo* out) {
    if (!m || !out) return MERR_INVALID_PARAM;
    uint32_t locked = 0;
    for (VMMBlock* head : m->lists)
        for (VMMBlock* b = head; b; b = b->next)
            if ((b->flags & kLocked) && b->memory) locked += b->size;
    *out = VMMInfo{int32_t(m->maxMemory), m->storageSpace, int32_t(m->bytesInMemory),
                   int32_t(m->bytesOnDisk), int32_t(locked)};
    return MOK;
}

MStatus VMM_ReadWriteReset(VMMManager* m) {
    if (!m) return MERR_INVALID_PARAM;
    m->readSinceReset = m->writtenSinceReset = 0;
    return MOK;
}

MStatus VMM_ReadWriteGetBytes(VMMManager* m, int32_t* read, int32_t* written) {
    if (!m) return MERR_INVALID_PARAM;
    if (read) *read = m->readSinceReset;
    if (written) *written = m->writtenSinceReset;
    return MOK;
}

MStatus VMM_ReadWriteGetTotalBytes(VMMManager* m, int32_t* read, int32_t* written) {
    if (!m) return MERR_INVALID_PARAM;
    if (read) *read = m->readTotal;
    if (written) *written = m->writtenTotal;
    return MOK;
}
