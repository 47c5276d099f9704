// Counts the post-processors the library makes and destroys. The test
// program is linked with --wrap=MPPCreate and --wrap=MPPDestroy, so every
// call, from the library or the test, passes through here to the real ones.
#pragma once

#include <set>
#include <vector>

#include "convert/mpp.h"

namespace lupex::test::imaging {

struct MppCounter {
    int created = 0;
    int destroyed = 0;
    std::set<MPP_HANDLE> live;
    std::vector<MPP_IMAGE_DESC> destinations, sources;
    std::vector<MPP_PARAM> params;
    // The next create answers this status without a handle; with
    // `noHandleNext` it answers 0 without a handle.
    MPP_RESULT failNext = MOK;
    bool noHandleNext = false;

    void Reset() { *this = MppCounter(); }
};

MppCounter& Mpp();

}  // namespace lupex::test::imaging
