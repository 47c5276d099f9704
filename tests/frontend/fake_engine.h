// What the stand-in for the engine saw in its last enhancement call (only
// while the library has no enhancement call of its own).
#pragma once

#include "engine/core/otv.h"

namespace lupex::test {

struct FakeEngineCall {
    bool called = false;
    OTV_PARAM param{};
    int32_t count = 0;
    uint32_t outputFormat = 0;
};
extern FakeEngineCall gLastEnhancement;

}  // namespace lupex::test
