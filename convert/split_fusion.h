// How a split handle runs the plan of its rectangle. Apart, the core goes
// through the core pass and each edge strip through the edge pass. A strip a
// few pixels wide costs a row's overhead for every few pixels, so where the
// bytes are the same the core pass covers the whole rectangle instead, in whole
// rows; when the two passes' kernels pick chroma by different rules, the edge
// pass then writes the chroma of its strips again. A job whose only kernel
// serves the 4-aligned pass, and gives the generic converter's bytes, runs that
// pass over a whole rectangle on multiples of 4 even where the planes' words
// sent the plan to the 2-aligned pass (which the generic converter serves).
#pragma once

#include "convert/band.h"

namespace lupex::convert {

enum class SplitRoute {
    kApart,
    kWhole,                 // the core pass over the whole rectangle
    kWholeThenStripChroma,  // the same, then the edge pass's chroma over each strip
    kWholeByQuad,           // the 4-aligned pass over the whole rectangle
};

// Works out a split handle's routes once, when it is made.
void PrepareSplitRoutes(MppPostProcessor* h);

// The route of a split handle's rectangle r (as given, not clipped) with its
// plan.
SplitRoute ChooseSplitRoute(const MppPostProcessor* h, const MIntRect& r, const SplitPlan& plan);

// Runs the plan by the route ChooseSplitRoute gives.
void RunSplitPlan(const MppPostProcessor* h, const MIntRect& r, const SplitPlan& plan,
                  uint8_t* const* dstPlanes, const int32_t* dstPitches, uint8_t* const* srcPlanes,
                  const int32_t* srcPitches);

}  // namespace lupex::convert
