// The denoiser's weight tables: patch distance -> weight class by two table
// look-ups, so that no exponential is evaluated per pixel.
#include <cmath>

#include "engine/core/engine_internal.h"
#include "engine/core/nlm_tables.h"

namespace lupex::engine {
namespace {

// A class c stands for the weight 2^c on the reference's scale of 256; the
// thresholds sit just below 256 / 2^k, so 2^class approximates
// 256 exp(-i / h).
constexpr int32_t kClassThresholds[8] = {1, 3, 6, 13, 25, 58, 120, 240};

constexpr int32_t kStrengthByLevel[11] = {0, 20, 30, 40, 50, 70, 100, 140, 190, 250, 320};

}  // namespace

int32_t StrengthOfLevel(int32_t level) {
    return kStrengthByLevel[level < 0 ? 0 : level > 10 ? 10 : level];
}

void EnsureWeightTables(OTV_ENGINE* engine, int32_t level) {
    const int32_t h = StrengthOfLevel(level);
    // A strength is recorded only with the tables built for it, so a stage
    // that stops early never leaves stale tables behind a current strength.
    if (h != engine->strengthY) {
        otvBuildNLMWeightTables(engine->weightClassTable, engine->distanceClassMap, float(h), 1);
        engine->strengthY = h;
    }
    if (h != engine->strengthC) {
        otvBuildNLMWeightTables(engine->weightClassTable + kClassTableSize,
                                engine->distanceClassMap + kDistanceMapSize, float(h), 0);
        engine->strengthC = h;
    }
}

}  // namespace lupex::engine

using namespace lupex::engine;

void otvBuildNLMWeightTables(int32_t* classTable, int32_t* map, float h, int32_t luma) {
    if (!classTable || !map) return;
    for (int32_t i = 0; i < kClassTableSize; ++i) {
        const float q = float(-i) / h;
        const int32_t b = int32_t(std::exp(double(q)) * 256.0 + 0.5);
        int32_t c = 0;
        while (c < 8 && b > kClassThresholds[c]) ++c;
        classTable[i] = c;
    }
    // 41 / 1024 is close to 1 / 25 (5 x 5 luma groups), 114 / 1024 to 1 / 9
    // (3 x 3 chroma groups): t is about the mean group difference.
    const int32_t scale = luma == 1 ? 41 : 114;
    for (int32_t d = 0; d < kDistanceMapSize; ++d) {
        const int32_t t = (d * scale) >> 10;
        const int32_t index = t * t < kClassTableSize - 1 ? t * t : kClassTableSize - 1;
        map[d] = classTable[index];
    }
}
