// What the global and the block alignment share.
#pragma once

#include <cstdint>

#include "engine/core/otv.h"

namespace lupex::engine {

// The list position that divides the frames to align (those other than the
// reference whose flag is set) between two workers: worker 1 takes the
// positions before the ((V + 2) / 2)-th of the V frames, worker 2 the rest; n
// when there is none.
int32_t SplitPosition(const OTV_ENGINE* engine, int32_t n, int32_t reference);

// The repair of the block shifts of every frame other than the reference
// whose flag is set, on two workers.
void RepairBlockShifts(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, int32_t reference,
                       OTV_SHIFT** shifts, OTV_BLOCKSHIFT** blocks);

}  // namespace lupex::engine
