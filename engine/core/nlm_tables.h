// Sizes of the denoiser's tables and the strength that a denoise level asks
// for.
#pragma once

#include <cstdint>

#include "engine/core/otv.h"

namespace lupex::engine {

inline constexpr int32_t kClassTableSize = 1000;   // per plane kind
inline constexpr int32_t kDistanceMapSize = 6400;  // per plane kind
inline constexpr int32_t kReciprocalSize = 2570;

// h of a level (clamped to 0 .. 10): 0, 20, 30, 40, 50, 70, 100, 140, 190,
// 250, 320.
int32_t StrengthOfLevel(int32_t level);

// Rebuilds the luma and chroma tables whose strength differs from the level's.
void EnsureWeightTables(OTV_ENGINE* engine, int32_t level);

}  // namespace lupex::engine
