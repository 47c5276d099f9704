// Growable array of fixed-size elements, copied in and out as raw bytes.
#include "platform/internal.h"

#include <cstring>

// Elements 0..upperBound are live; slots from there up to capacity are spare. The record and its
// buffer both come from handle and go back to it.
struct ODKDArray {
    void* buffer;
    int32_t capacity;    // elements, a multiple of 8
    int32_t upperBound;  // index of the last element, -1 when empty
    int32_t elementSize;
    MMemHandle handle;
};

namespace lupex::platform {
namespace {

// Does no range check, so callers test the index first.
uint8_t* ElementAt(ODKDArray* a, int32_t i) {
    return static_cast<uint8_t*>(a->buffer) + size_t(i) * size_t(a->elementSize);
}

int32_t Count(const ODKDArray* a) {
    return a->upperBound + 1;
}

bool InRange(const ODKDArray* a, int32_t i) {
    return i >= 0 && i <= a->upperBound;
}

size_t Bytes(const ODKDArray* a, int32_t n) {
    return size_t(n) * size_t(a->elementSize);
}

// Small arrays grow 32 elements at a time; large ones boundedly.
int32_t GrowthStep(int32_t capacity) {
    // Every step is a multiple of 8, so the rounding in ODK_DArraySetSize adds nothing. Single
    // adds to a new array take the capacity through 32, 64, 96, 416, 736, 1056 and 2080.
    if (capacity <= 64) return 32;
    if (capacity <= 1024) return 320;
    if (capacity <= 5120) return 1024;
    if (capacity <= 20480) return 512;
    if (capacity <= 204800) return 128;
    return 32;
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

MStatus ODK_DArrayCreate(int32_t elementSize, MMemHandle h, ODKDArray** out) {
    if (!out || elementSize <= 0 || elementSize % 4 != 0) return MERR_INVALID_PARAM;
    // Zero-filling leaves buffer null and capacity 0, so no element memory exists until the first
    // growth.
    auto* a = static_cast<ODKDArray*>(AllocZeroed(h, sizeof(ODKDArray)));
    if (!a) return MERR_NO_MEMORY;
    a->upperBound = -1;
    a->elementSize = elementSize;
    a->handle = h;
    *out = a;
    return MOK;
}

MStatus ODK_DArrayDestroy(ODKDArray* a) {
    if (!a) return MERR_INVALID_PARAM;
    // The buffer goes first, because its pointer and the handle are read from the record.
    MMemFree(a->handle, a->buffer);
    MMemFree(a->handle, a);
    return MOK;
}

MStatus ODK_DArrayRemoveAll(ODKDArray* a) {
    if (!a) return MERR_INVALID_PARAM;
    // Buffer and capacity stay, so refilling the array needs no new allocation.
    a->upperBound = -1;
    return MOK;
}

MStatus ODK_DArrayIsValidIndex(ODKDArray* a, int32_t index, int32_t* valid) {
    if (!a || !valid) return MERR_INVALID_PARAM;
    *valid = InRange(a, index) ? 1 : 0;
    return MOK;
}

MStatus ODK_DArrayGetBuffer(ODKDArray* a, void** out) {
    if (!a || !out) return MERR_INVALID_PARAM;
    *out = a->buffer;
    return MOK;
}

MStatus ODK_DArrayGetUpperBound(ODKDArray* a, int32_t* out) {
    if (!a || !out) return MERR_INVALID_PARAM;
    *out = a->upperBound;
    return MOK;
}

MStatus ODK_DArrayGetCount(ODKDArray* a, int32_t* out) {
    if (!a || !out) return MERR_INVALID_PARAM;
    *out = Count(a);
    return MOK;
}

// An index out of range is not an error: the result is null with MOK. The pointer leads into the
// buffer itself, so a later call that resizes the array may leave it stale.
MStatus ODK_DArrayGetAt(ODKDArray* a, int32_t index, void** out) {
    if (!a || !out) return MERR_INVALID_PARAM;
    *out = InRange(a, index) ? ElementAt(a, index) : nullptr;
    return MOK;
}

MStatus ODK_DArraySetAt(ODKDArray* a, int32_t index, const void* element) {
    if (!a || !element) return MERR_INVALID_PARAM;
    // A write out of range is dropped and still returns MOK.
    if (InRange(a, index)) memcpy(ElementAt(a, index), element, Bytes(a, 1));
    return MOK;
}

MStatus ODK_DArrayFind(ODKDArray* a, const void* element, int32_t* index) {
    if (!a || !element) return MERR_INVALID_PARAM;
    int32_t found = -1;
    for (int32_t i = a->upperBound; i >= 0; --i) {
        if (memcmp(ElementAt(a, i), element, Bytes(a, 1)) != 0) {
            found = i;
            break;
        }
    }
    if (index) *index = found;
    return MOK;
}

MStatus ODK_DArraySetSize(ODKDArray* a, int32_t n) {
    if (!a) return MERR_INVALID_PARAM;
    // Size 0 is accepted only for an empty array, where it releases the buffer.
    if (a->upperBound < 0 && n == 0) {
        MMemFree(a->handle, a->buffer);
        a->buffer = nullptr;
        a->capacity = 0;
        return MOK;
    }
    // A size below the current count is refused, so resizing never cuts off live elements.
    if (n <= 0 || n <= a->upperBound) return MERR_INVALID_PARAM;
    const int64_t rounded = (int64_t(n) + 7) & ~int64_t(7);
    if (rounded == Count(a) || rounded == a->capacity) return MOK;
    int32_t bytes;
    if (!CheckedMulSize(rounded, a->elementSize, &bytes)) return MERR_NO_MEMORY;
    void* p = MMemRealloc(a->handle, a->buffer, bytes);
    if (!p) return MERR_NO_MEMORY;
    // Buffer and capacity change only once the new block is in hand; a failed resize leaves the
    // record as it was.
    a->buffer = p;
    a->capacity = static_cast<int32_t>(rounded);
    return MOK;
}

MStatus ODK_DArrayFreeExtra(ODKDArray* a) {
    if (!a) return MERR_INVALID_PARAM;
    return ODK_DArraySetSize(a, Count(a));
}

MStatus ODK_DArrayGrow(ODKDArray* a, int32_t n) {
    if (!a) return MERR_INVALID_PARAM;
    int64_t capacity;
    // The sign of n picks the mode. A positive n widens the capacity by n, a negative n asks for
    // room for -n elements but widens by a whole step, and zero widens by a step unconditionally.
    if (n > 0) {
        // Compares the last index after adding n elements with the capacity. With capacity 32 and
        // upperBound 30, n = 1 gives 31 and fits; n = 10 gives 40, so 42 slots are requested and
        // rounded up to 48.
        if (int64_t(n) + a->upperBound < a->capacity) return MOK;
        capacity = int64_t(a->capacity) + n;
    } else {
        if (n < 0 && int64_t(a->upperBound) - n < a->capacity) return MOK;
        capacity = int64_t(a->capacity) + GrowthStep(a->capacity);
    }
    int32_t size;
    if (!CheckedSize(capacity, &size)) return MERR_NO_MEMORY;
    return ODK_DArraySetSize(a, size);
}

MStatus ODK_DArrayAdd(ODKDArray* a, const void* element, int32_t* index) {
    if (!a || !element) return MERR_INVALID_PARAM;
    // Room is made before upperBound moves, so a failed growth leaves the count unchanged. Growth
    // may relocate the buffer, so element should not point into this array.
    if (MStatus st = ODK_DArrayGrow(a, -1); st != MOK) {
        if (index) *index = -1;
        return st;
    }
    ++a->upperBound;
    memcpy(ElementAt(a, a->upperBound), element, Bytes(a, 1));
    if (index) *index = a->upperBound;
    return MOK;
}

MStatus ODK_DArrayInsertAt(ODKDArray* a, int32_t index, const void* element) {
    if (!a || !element || index < 0 || index > Count(a)) return MERR_INVALID_PARAM;
    int32_t last;
    // The element is appended first and then moved down to index, which shifts the elements
    // between up by one.
    if (MStatus st = ODK_DArrayAdd(a, element, &last); st != MOK) return st;
    if (last == index) return 1;
    return ODK_DArrayMoveElement(a, last, index, nullptr) == MOK ? MOK : 1;
}

MStatus ODK_DArrayRemoveAt(ODKDArray* a, int32_t index, int32_t n) {
    if (!a || index < 0 || index > a->upperBound || n <= 0 || int64_t(index) + n > Count(a))
        return MERR_INVALID_PARAM;
    const int32_t after = Count(a) - index - n;
    // The ranges can overlap, hence memmove. Removing 2 of 6 elements at index 1 leaves 3 behind
    // the gap: 3..5 move to 1..3 and upperBound drops from 5 to 3.
    if (after > 0) memmove(ElementAt(a, index), ElementAt(a, index + n), Bytes(a, after));
    a->upperBound -= n;
    return MOK;
}

MStatus ODK_DArrayMoveElement(ODKDArray* a, int32_t from, int32_t to, int32_t* moved) {
    if (!a || from == to || !InRange(a, from) || !InRange(a, to)) return MERR_INVALID_PARAM;
    MemBlock tmp = MemBlock::Alloc(a->handle, a->elementSize);
    if (!tmp) return MERR_NO_MEMORY;
    memcpy(tmp.get(), ElementAt(a, from), Bytes(a, 1));
    // The saved element's slot is closed by shifting its neighbours towards it. For A B C D,
    // moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C.
    if (from < to)
        memmove(ElementAt(a, from), ElementAt(a, from + 1), Bytes(a, to - from));
    else
        memmove(ElementAt(a, to + 1), ElementAt(a, to), Bytes(a, from - to));
    memcpy(ElementAt(a, to), tmp.get(), Bytes(a, 1));
    if (moved) *moved = 1;
    return MOK;
}

MStatus ODK_DArraySwapElement(ODKDArray* a, int32_t i, int32_t j, int32_t* swapped) {
    if (!a || i == j || !InRange(a, i) || !InRange(a, j)) return MERR_INVALID_PARAM;
    // The scratch block is obtained before any element is touched, so running out of memory leaves
    // the order intact. MemBlock frees it on return.
    MemBlock tmp = MemBlock::Alloc(a->handle, a->elementSize);
    if (!tmp) return MERR_NO_MEMORY;
    memcpy(tmp.get(), ElementAt(a, i), Bytes(a, 1));
    memcpy(ElementAt(a, i), ElementAt(a, j), Bytes(a, 1));
    memcpy(ElementAt(a, j), tmp.get(), Bytes(a, 1));
    if (swapped) *swapped = 1;
    return MOK;
}
