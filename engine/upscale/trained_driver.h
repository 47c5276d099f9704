// Internal entry points of the trained refinement and of the fused
// fill-and-refine pass of the luma driver.
#pragma once

#include <cstdint>

#include "engine/upscale/osc.h"

namespace lupex::upscale {

// Refines the flagged pixels of destination rows [begin, end) within the
// drivers' bounds (2n .. dstHeight - 2n); the caller guarantees that no other
// thread touches the grid rows these read.
void RefineRowRange(const OSR_CONTEXT* context, int32_t begin, int32_t end);

// The cubic fill of the context's grid plane followed by the trained
// refinement (when `refine`), in one pass down each half of a two-way split:
// a row is refined as soon as the fill has made its last read of it, while it
// is still in cache. Gives the bytes of the two stages run one after the other.
void FillAndRefine(OSR_CONTEXT* context, bool refine);

}  // namespace lupex::upscale
