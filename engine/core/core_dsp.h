// The engine core's hot loops behind one dispatch point: the differing-bit
// count of the bitmap search and the accumulate and normalise passes of the
// multi-frame denoiser. The scalar members are the reference; the SSE4.2 and
// AVX2 tables give identical results (a test runs every table the CPU supports
// against the scalar one, alone and through the whole fusion).
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

namespace lupex::engine {

using Isa = platform::SimdLevel;

// A shift count of kExcluded leaves a group out of the accumulation (a weight
// class of 0); counts 0 to 8 scale its pixels by 2^count.
inline constexpr uint8_t kExcluded = 32;

struct CoreDsp {
    // Sum over i < n of popcount((a[i] ^ b[i]) & mask[i]).
    uint32_t (*xorPopcount)(const uint64_t* a, const uint64_t* b, const uint64_t* mask, int32_t n);

    // acc[r * accPitch + x] = src[r * srcPitch + x] << 8 for r < rows, x < n.
    void (*initAccum)(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch,
                      int32_t rows, int32_t n);

    // For every group g < groups of four pixels x = 4g .. 4g + 3 and r < rows:
    // acc[r * accPitch + x] += src[r * srcPitch + x] << shift[g], nothing when
    // shift[g] is kExcluded (shift[g] is 0 to 8 or kExcluded).
    void (*accumulate)(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch,
                       int32_t rows, const uint8_t* shift, int32_t groups);

    // dst[r * dstPitch + x] = (acc[r * accPitch + x] * recip[g] + 0x200000) >> 22
    // for the four pixels x of every group g < groups and r < rows; the sums
    // and reciprocals keep every value within 0 .. 255.
    void (*normalize)(uint8_t* dst, int32_t dstPitch, const int32_t* acc, int32_t accPitch,
                      int32_t rows, const int32_t* recip, int32_t groups);
};

// The table the engine uses: that of the library's active level, chosen once
// (platform::CapSimdLevel forces a level for the whole library).
const CoreDsp& ActiveCoreDsp();
// The table of one level, or NULL when the library does not run it.
const CoreDsp* CoreDspFor(Isa isa);

const CoreDsp& ScalarCoreDsp();
const CoreDsp& Sse42CoreDsp();
const CoreDsp& Avx2CoreDsp();

}  // namespace lupex::engine
