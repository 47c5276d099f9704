// Dynamic array: the growth steps, capacity setting, insertion, removal,
// moving, swapping and the find rule.
#include "common/test_util.h"
#include "platform/platform.h"

#include <cstring>
#include <vector>

namespace {

// Six consecutive values per element: E(10) holds 10 to 15, so a compare of all 24 bytes notices a
// copy that stops early, while v[0] alone is enough to identify an element. The size is a multiple
// of 4, as ODK_DArrayCreate demands.
struct Elem {
    uint32_t v[6];
};  // 24 bytes
Elem E(uint32_t x) {
    return Elem{{x, x + 1, x + 2, x + 3, x + 4, x + 5}};
}

struct ArrayDeleter {
    void operator()(ODKDArray* a) const { ODK_DArrayDestroy(a); }
};
using ArrayPtr = std::unique_ptr<ODKDArray, ArrayDeleter>;

// A failed create is only recorded, not fatal, and leaves the returned pointer null; unique_ptr
// then skips the deleter.
ArrayPtr NewArray(int32_t size = sizeof(Elem), MMemHandle h = nullptr) {
    ODKDArray* a = nullptr;
    EXPECT_EQ(ODK_DArrayCreate(size, h, &a), MOK);
    return ArrayPtr(a);
}

int32_t Capacity(ODKDArray* a) {
    // The capacity is the second field of the record.
    int32_t cap;
    // Reads the int32 that follows the leading pointer. The capacity checks rest on this layout,
    // so moving that field in the record breaks them. memcpy avoids any alignment or aliasing
    // assumption about the opaque type.
    memcpy(&cap, reinterpret_cast<uint8_t*>(a) + sizeof(void*), sizeof cap);
    return cap;
}

// Condenses the array to the first word of each element, read through the public calls, so order
// and count can be compared in one step. If the count call fails, n stays 0 and the result is
// empty.
std::vector<uint32_t> Firsts(ODKDArray* a) {
    std::vector<uint32_t> out;
    int32_t n = 0;
    ODK_DArrayGetCount(a, &n);
    for (int32_t i = 0; i < n; ++i) {
        void* p = nullptr;
        ODK_DArrayGetAt(a, i, &p);
        out.push_back(static_cast<Elem*>(p)->v[0]);
    }
    return out;
}

// Appends n elements whose first words are 0, 10, 20 and so on, behind whatever the array already
// holds, and returns the whole content, not just the added part.
std::vector<uint32_t> Fill(ODKDArray* a, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        Elem e = E(i * 10);
        EXPECT_EQ(ODK_DArrayAdd(a, &e, nullptr), MOK);
    }
    return Firsts(a);
}

TEST(DArray, CreateRefusesBadElementSizes) {
    ODKDArray* a = nullptr;
    // Zero, a negative size and sizes that are not multiples of 4 are refused.
    for (int32_t size : {0, 3, 6, -4})
        EXPECT_EQ(ODK_DArrayCreate(size, nullptr, &a), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArrayCreate(4, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArrayDestroy(nullptr), MERR_INVALID_PARAM);
}

TEST(DArray, GrowthSteps) {
    ArrayPtr a = NewArray();
    EXPECT_EQ(Capacity(a.get()), 0);
    // Each row gives the capacity once that many elements are stored. Up to 96 the array grows by
    // 32; the 97th element adds 320 (96 to 416), and so does the 417th (416 to 736).
    struct Step {
        uint32_t elements;
        int32_t capacity;
    } steps[] = {{1, 32},  {32, 32},  {33, 64},   {64, 64},  {65, 96},
                 {96, 96}, {97, 416}, {416, 416}, {417, 736}};
    uint32_t count = 0;
    for (auto s : steps) {
        while (count < s.elements) {
            Elem e = E(count++);
            // Starts at a value that is neither a real index nor the -1 reported on failure, so a
            // call that leaves it unwritten is noticed.
            int32_t index = -2;
            ASSERT_EQ(ODK_DArrayAdd(a.get(), &e, &index), MOK);
            ASSERT_EQ(index, int32_t(count - 1));
        }
        EXPECT_EQ(Capacity(a.get()), s.capacity) << s.elements;
    }
    // A positive count grows only when that many more would not fit.
    EXPECT_EQ(ODK_DArrayGrow(a.get(), 100), MOK);
    // 417 elements plus 100 make 517, which fits in 736.
    EXPECT_EQ(Capacity(a.get()), 736);
    EXPECT_EQ(ODK_DArrayGrow(a.get(), 400), MOK);
    // 417 plus 400 make 817, which does not fit, so the requested 400 is added to the capacity,
    // not to the count: 736 + 400 = 1136.
    EXPECT_EQ(Capacity(a.get()), 1136);
    EXPECT_EQ(ODK_DArrayGrow(a.get(), 0), MOK);  // always one step (1024 at this size)
    EXPECT_EQ(Capacity(a.get()), 2160);
}

TEST(DArray, SetSizeAndFreeExtra) {
    ArrayPtr a = NewArray();
    Fill(a.get(), 5);
    EXPECT_EQ(Capacity(a.get()), 32);
    EXPECT_EQ(ODK_DArraySetSize(a.get(), 10), MOK);
    // A request for 10 is rounded up to 16. FreeExtra below does the same with the count: 5
    // elements leave a capacity of 8.
    EXPECT_EQ(Capacity(a.get()), 16);
    // The capacity cannot go below the 5 stored elements, and 0 is accepted only once the array is
    // empty.
    EXPECT_EQ(ODK_DArraySetSize(a.get(), 3), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArraySetSize(a.get(), 0), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArrayFreeExtra(a.get()), MOK);
    EXPECT_EQ(Capacity(a.get()), 8);
    EXPECT_EQ(Firsts(a.get()), (std::vector<uint32_t>{0, 10, 20, 30, 40}));
    // A size whose bytes overflow int32 is refused, the array untouched.
    EXPECT_EQ(ODK_DArraySetSize(a.get(), INT32_MAX), MERR_NO_MEMORY);
    // 100,000,000 elements of 24 bytes are 2,400,000,000 bytes, above the int32 limit of
    // 2,147,483,647.
    EXPECT_EQ(ODK_DArraySetSize(a.get(), 100000000), MERR_NO_MEMORY);
    EXPECT_EQ(Capacity(a.get()), 8);
    // Removing all elements keeps the buffer; giving it back takes the separate SetSize to 0.
    ODK_DArrayRemoveAll(a.get());
    EXPECT_EQ(Capacity(a.get()), 8);
    EXPECT_EQ(ODK_DArraySetSize(a.get(), 0), MOK);  // an empty array frees its buffer
    EXPECT_EQ(Capacity(a.get()), 0);
    // Starts as its own address, so the null below proves that the call wrote it.
    void* buf = &buf;
    ODK_DArrayGetBuffer(a.get(), &buf);
    EXPECT_EQ(buf, nullptr);
    // An array of 8 keeps its larger capacity on FreeExtra.
    Fill(a.get(), 8);
    EXPECT_EQ(ODK_DArrayFreeExtra(a.get()), MOK);
    EXPECT_EQ(Capacity(a.get()), 32);
}

TEST(DArray, InsertAt) {
    ArrayPtr a = NewArray();
    Fill(a.get(), 3);
    Elem x = E(99);
    // An index equal to the count appends, and success is then reported as 1, not with the MOK of
    // an insertion further down. Callers that compare with MOK must allow for this.
    EXPECT_EQ(ODK_DArrayInsertAt(a.get(), 3, &x), 1);  // at the end
    EXPECT_EQ(ODK_DArrayInsertAt(a.get(), 0, &x), MOK);
    EXPECT_EQ(ODK_DArrayInsertAt(a.get(), 2, &x), MOK);
    // Step by step: {0, 10, 20, 99}, then {99, 0, 10, 20, 99}, then 99 goes in before index 2.
    EXPECT_EQ(Firsts(a.get()), (std::vector<uint32_t>{99, 0, 99, 10, 20, 99}));
    // Six elements are stored, so 6 would still append and 7 is the first index refused.
    EXPECT_EQ(ODK_DArrayInsertAt(a.get(), 7, &x), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArrayInsertAt(a.get(), -1, &x), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArrayInsertAt(a.get(), 0, nullptr), MERR_INVALID_PARAM);
    void* p = nullptr;
    ODK_DArrayGetAt(a.get(), 2, &p);
    EXPECT_EQ(memcmp(p, &x, sizeof x), 0);  // whole elements are copied
}

TEST(DArray, RemoveAt) {
    // The field left holds the first words expected afterwards. In the refused rows it equals the
    // full content, since a range that runs past the end is rejected whole and not cut short:
    // index 2 with 3 elements needs 5, but only 4 exist.
    struct Case {
        uint32_t count;
        int32_t index, n;
        MStatus st;
        std::vector<uint32_t> left;
    } cases[] = {{5, 2, 3, MOK, {0, 10}},
                 {4, 2, 3, MERR_INVALID_PARAM, {0, 10, 20, 30}},
                 {5, 1, 2, MOK, {0, 30, 40}},
                 {5, 0, 0, MERR_INVALID_PARAM, {0, 10, 20, 30, 40}},
                 {5, 5, 1, MERR_INVALID_PARAM, {0, 10, 20, 30, 40}},
                 {5, -1, 1, MERR_INVALID_PARAM, {0, 10, 20, 30, 40}},
                 {1, 0, 1, MOK, {}}};
    for (auto& c : cases) {
        ArrayPtr a = NewArray();
        Fill(a.get(), c.count);
        EXPECT_EQ(ODK_DArrayRemoveAt(a.get(), c.index, c.n), c.st) << c.index << "," << c.n;
        EXPECT_EQ(Firsts(a.get()), c.left);
        // Removal does not shrink the buffer, even when the last element goes.
        EXPECT_EQ(Capacity(a.get()), 32);
    }
}

TEST(DArray, MoveSwapFindAndAccess) {
    ArrayPtr a = NewArray();
    Fill(a.get(), 5);
    int32_t done = 0;
    // The target is the index the element has after the move: 0 lands at index 3 and those between
    // slide down by one. Moving 4 to 1 below slides them up instead.
    EXPECT_EQ(ODK_DArrayMoveElement(a.get(), 0, 3, &done), MOK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Firsts(a.get()), (std::vector<uint32_t>{10, 20, 30, 0, 40}));
    EXPECT_EQ(ODK_DArrayMoveElement(a.get(), 4, 1, nullptr), MOK);
    EXPECT_EQ(Firsts(a.get()), (std::vector<uint32_t>{10, 40, 20, 30, 0}));
    EXPECT_EQ(ODK_DArraySwapElement(a.get(), 0, 4, &done), MOK);
    EXPECT_EQ(Firsts(a.get()), (std::vector<uint32_t>{0, 40, 20, 30, 10}));
    // Equal indices are refused like those out of range, and 5 is the count, one past the last
    // index.
    for (auto [from, to] : {std::pair{1, 1}, {-1, 2}, {0, 5}})
        EXPECT_EQ(ODK_DArrayMoveElement(a.get(), from, to, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArraySwapElement(a.get(), 2, 2, nullptr), MERR_INVALID_PARAM);

    // Find reports the highest index whose element differs.
    ArrayPtr f = NewArray();
    Elem x = E(1), y = E(2);
    int32_t index = 7;
    ODK_DArrayFind(f.get(), &x, &index);
    EXPECT_EQ(index, -1);
    // With {x, y, x}, only index 1 differs from x. Indices 0 and 2 both differ from y, and the
    // higher one is reported.
    for (Elem* e : {&x, &y, &x}) ODK_DArrayAdd(f.get(), e, nullptr);
    EXPECT_EQ(ODK_DArrayFind(f.get(), &x, &index), MOK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ODK_DArrayFind(f.get(), &y, &index), MOK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(ODK_DArrayFind(f.get(), nullptr, &index), MERR_INVALID_PARAM);

    void* p = &p;
    // An index out of range still returns MOK, and only the null pointer tells the caller. SetAt
    // at index 9 also returns MOK, so bounds must be checked with IsValidIndex.
    EXPECT_EQ(ODK_DArrayGetAt(a.get(), -1, &p), MOK);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(ODK_DArrayGetAt(a.get(), 5, &p), MOK);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(ODK_DArraySetAt(a.get(), 9, &x), MOK);
    EXPECT_EQ(ODK_DArraySetAt(a.get(), 0, &x), MOK);
    EXPECT_EQ(Firsts(a.get())[0], 1u);
    int32_t valid = -1, upper = 0, count = 0;
    ODK_DArrayIsValidIndex(a.get(), 4, &valid);
    EXPECT_EQ(valid, 1);
    ODK_DArrayIsValidIndex(a.get(), 5, &valid);
    EXPECT_EQ(valid, 0);
    ODK_DArrayGetUpperBound(a.get(), &upper);
    ODK_DArrayGetCount(a.get(), &count);
    EXPECT_EQ(upper, 4);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ODK_DArrayGetCount(nullptr, &count), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_DArrayGetAt(a.get(), 0, nullptr), MERR_INVALID_PARAM);
}

TEST(DArray, OverAPoolTheFirstGrowthFails) {
    // 16 header bytes and 16 units of 32. The first growth wants 32 elements of 24 bytes, 768
    // bytes, more than the whole block of 528. The block is declared before the array, so it
    // outlives the array's destruction.
    std::vector<uint8_t> block(16 + 32 * 16);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ArrayPtr a = NewArray(sizeof(Elem), pool);
    Elem e = E(1);
    int32_t index = 0;
    EXPECT_EQ(ODK_DArrayAdd(a.get(), &e, &index), MERR_NO_MEMORY);
    EXPECT_EQ(index, -1);
}

}  // namespace
