/*
 * Records the arguments of creates, can make one create fail on request, and otherwise forwards to
 * the real functions, keeping the set of live handles in one shared counter.
 */
#include "imaging/mpp_counter.h"

#include <gtest/gtest.h>

extern "C" {
MPP_RESULT __real_MPPCreate(const MPP_IMAGE_DESC*, const MPP_IMAGE_DESC*, const MPP_PARAM*,
                            MPP_HANDLE*);
MPP_RESULT __real_MPPDestroy(MPP_HANDLE);

MPP_RESULT __wrap_MPPCreate(const MPP_IMAGE_DESC* dst, const MPP_IMAGE_DESC* src,
                            const MPP_PARAM* param, MPP_HANDLE* handle) {
    auto& m = lupex::test::imaging::Mpp();
    // Copied before the failure check, so refused creates are recorded too; all three or none are
    // added, which keeps the vectors' indexes matched.
    if (dst && src && param) {
        m.destinations.push_back(*dst);
        m.sources.push_back(*src);
        m.params.push_back(*param);
    }
    // Both switches are cleared here, so only one create is refused and the real one isn't called.
    if (m.failNext != MOK || m.noHandleNext) {
        const MPP_RESULT status = m.failNext;
        m.failNext = MOK;
        m.noHandleNext = false;
        if (handle) *handle = nullptr;
        return status;
    }
    const MPP_RESULT status = __real_MPPCreate(dst, src, param, handle);
    if (handle && *handle) {
        ++m.created;
        m.live.insert(*handle);
    }
    return status;
}

MPP_RESULT __wrap_MPPDestroy(MPP_HANDLE handle) {
    auto& m = lupex::test::imaging::Mpp();
    if (handle) {
        ++m.destroyed;
        // erase returns 0 for a handle not in the set.
        EXPECT_EQ(m.live.erase(handle), 1u) << "destroyed twice or never made";
    }
    return __real_MPPDestroy(handle);
}
}

namespace lupex::test::imaging {

MppCounter& Mpp() {
    static MppCounter counter;
    return counter;
}

}  // namespace lupex::test::imaging
