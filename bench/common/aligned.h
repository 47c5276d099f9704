// Heap blocks whose first byte lies a chosen number of bytes past a 64-byte
// boundary: the planes of a caller that aligns its buffers to cache lines, and
// of one whose planes start anywhere. Benchmarks time a job with both, since a
// kernel's speed can hang on the alignment of its rows. Every block starts on a
// page, so that images placed alike stand in the same relation to each other
// (cache sets, 4 KiB store-to-load aliasing) whatever the allocator did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace lupex::bench {

inline constexpr size_t kCacheLine = 64, kPage = 4096;

class AlignedBytes {
  public:
    AlignedBytes() = default;
    // `size` bytes starting `offset` bytes (taken modulo 64) past a 64-byte
    // boundary. Exits the program when the memory cannot be had.
    AlignedBytes(size_t size, size_t offset) : size_(size) {
        offset %= kCacheLine;
        const size_t total = (size + offset + kPage - 1) / kPage * kPage;
        block_ = static_cast<uint8_t*>(std::aligned_alloc(kPage, total ? total : kPage));
        if (!block_) std::abort();
        data_ = block_ + offset;
    }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    AlignedBytes(AlignedBytes&& o) noexcept { *this = static_cast<AlignedBytes&&>(o); }
    AlignedBytes& operator=(AlignedBytes&& o) noexcept {
        if (this != &o) {
            std::free(block_);
            block_ = o.block_;
            data_ = o.data_;
            size_ = o.size_;
            o.block_ = o.data_ = nullptr;
            o.size_ = 0;
        }
        return *this;
    }
    ~AlignedBytes() { std::free(block_); }

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    uint8_t* begin() const { return data_; }
    uint8_t* end() const { return data_ + size_; }

  private:
    uint8_t* block_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Where a plane starts relative to a cache line.
inline size_t LineOffset(const void* p) {
    return reinterpret_cast<uintptr_t>(p) & (kCacheLine - 1);
}

}  // namespace lupex::bench
