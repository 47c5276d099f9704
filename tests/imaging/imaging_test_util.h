// Helpers of the image-library tests.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/imaging.h"

namespace lupex::test::imaging {

// A fixed memory stream over the caller's bytes, closed with the object.
class MemoryStream {
  public:
    MemoryStream(const uint8_t* data, size_t size)
        : stream_(MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(size ? data : &empty_),
                                             int32_t(size))) {}
    explicit MemoryStream(const std::vector<uint8_t>& bytes)
        : MemoryStream(bytes.data(), bytes.size()) {}
    ~MemoryStream() {
        if (stream_) MStreamClose(stream_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    MStream* get() const { return stream_; }

  private:
    uint8_t empty_ = 0;
    MStream* stream_;
};

// A component manager destroyed with the object.
class Manager {
  public:
    Manager() { OMCM_Create(nullptr, &manager_); }
    ~Manager() {
        if (manager_) OMCM_Destroy(manager_);
    }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    OMCM_CMgr* get() const { return manager_; }
    // Destroys the manager now (its post-processor cache with it).
    void Destroy() {
        OMCM_Destroy(manager_);
        manager_ = nullptr;
    }

  private:
    OMCM_CMgr* manager_ = nullptr;
};

}  // namespace lupex::test::imaging
