// The scalar reference of the core's hot loops and the choice of table.
#include "engine/core/core_dsp.h"

#include <array>

namespace lupex::engine {
namespace {

// Bits set in each byte value: the table count the bitmap search was designed
// around.
constexpr std::array<uint8_t, 256> kBitsInByte = [] {
    // Value-initialised because constexpr evaluation may not read or return indeterminate entries.
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = uint8_t((v & 1) + ((v >> 1) & 1) + ((v >> 2) & 1) + ((v >> 3) & 1) + ((v >> 4) & 1) +
                       ((v >> 5) & 1) + ((v >> 6) & 1) + ((v >> 7) & 1));
    return t;
}();

// The mask is applied after the XOR, so a position cleared in the mask never counts, however the
// two maps differ there. For a = 0xF0, b = 0x3C and mask = 0x0F the XOR is 0xCC, the masked word
// 0x0C and the count 2.
uint32_t XorPopcount(const uint64_t* a, const uint64_t* b, const uint64_t* mask, int32_t n) {
    uint32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint64_t d = (a[i] ^ b[i]) & mask[i];
        for (int k = 0; k < 8; ++k, d >>= 8) count += kBitsInByte[d & 0xFF];
    }
    return count;
}

void InitAccum(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch, int32_t rows,
               int32_t n) {
    for (int32_t r = 0; r < rows; ++r) {
        int32_t* a = acc + int64_t(r) * accPitch;
        const uint8_t* s = src + int64_t(r) * srcPitch;
        // Starts the sum as if the pixel had been accumulated with a shift count of 8, a weight of
        // 256, and overwrites whatever the buffer held. It therefore has to run before Accumulate,
        // which only adds.
        for (int32_t x = 0; x < n; ++x) a[x] = int32_t(s[x]) << 8;
    }
}

void Accumulate(int32_t* acc, int32_t accPitch, const uint8_t* src, int32_t srcPitch, int32_t rows,
                const uint8_t* shift, int32_t groups) {
    for (int32_t r = 0; r < rows; ++r) {
        int32_t* a = acc + int64_t(r) * accPitch;
        const uint8_t* s = src + int64_t(r) * srcPitch;
        for (int32_t g = 0; g < groups; ++g) {
            const int c = shift[g];
            // The skip is required here: shifting a 32-bit value by 32 is undefined in C++, while
            // the vector shifts define it as 0.
            if (c == kExcluded) continue;
            for (int i = 0; i < 4; ++i)
                a[4 * g + i] = int32_t(uint32_t(a[4 * g + i]) + (uint32_t(s[4 * g + i]) << c));
        }
    }
}

void Normalize(uint8_t* dst, int32_t dstPitch, const int32_t* acc, int32_t accPitch, int32_t rows,
               const int32_t* recip, int32_t groups) {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* d = dst + int64_t(r) * dstPitch;
        const int32_t* a = acc + int64_t(r) * accPitch;
        for (int32_t g = 0; g < groups; ++g)
            for (int i = 0; i < 4; ++i) {
                // 32-bit products as the vector multiply forms them, then the
                // saturating packs' clamp.
                const int32_t v =
                    int32_t(uint32_t(a[4 * g + i]) * uint32_t(recip[g]) + 0x200000u) >> 22;
                // A 32-bit value shifted right by 22 lies within -512 .. 511, so both ends of the
                // clamp can be reached if a product wraps.
                d[4 * g + i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    }
}

}  // namespace

const CoreDsp& ScalarCoreDsp() {
    static const CoreDsp dsp{XorPopcount, InitAccum, Accumulate, Normalize};
    return dsp;
}

const CoreDsp* CoreDspFor(Isa isa) {
    // Tested before the switch, so a table is handed out only for a level the library runs;
    // callers must be ready for null.
    if (!platform::SimdRuns(isa)) return nullptr;
    switch (isa) {
        case Isa::kScalar:
            return &ScalarCoreDsp();
        case Isa::kSse42:
            return &Sse42CoreDsp();
        case Isa::kAvx2:
            return &Avx2CoreDsp();
    }
    return nullptr;
}

const CoreDsp& ActiveCoreDsp() {
    // Initialised on the first call and then fixed: a level forced after that call does not change
    // the table returned here.
    static const CoreDsp* const active =
        platform::PickForLevel(&ScalarCoreDsp(), &Sse42CoreDsp(), CoreDspFor(Isa::kAvx2));
    return *active;
}

}  // namespace lupex::engine
