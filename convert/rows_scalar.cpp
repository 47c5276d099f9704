// Scalar references of the row primitives.
#include "convert/rows.h"

#include <string.h>

namespace lupex::convert {
namespace {

void Interleave(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        dst[2 * i] = first[i];
        dst[2 * i + 1] = second[i];
    }
}

void Deinterleave(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        first[i] = src[2 * i];
        second[i] = src[2 * i + 1];
    }
}

void SwapPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // Both bytes are read before either is written, so in this loop dst may equal src.
        const uint8_t a = src[2 * i], b = src[2 * i + 1];
        dst[2 * i] = b;
        dst[2 * i + 1] = a;
    }
}

void Reverse(uint8_t* dst, const uint8_t* src, int32_t n) {
    // dst must not overlap src: writing the front of the row would destroy bytes that the second
    // half of the loop still has to read.
    for (int32_t i = 0; i < n; ++i) dst[i] = src[n - 1 - i];
}

void ReversePairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    // The order of pairs is reversed but the two bytes inside a pair keep theirs: 1 2 3 4 becomes
    // 3 4 1 2.
    for (int32_t i = 0; i < n; ++i) {
        dst[2 * i] = src[2 * (n - 1 - i)];
        dst[2 * i + 1] = src[2 * (n - 1 - i) + 1];
    }
}

// Blends from a to b with w in 65536ths, for w from 0 to 65536. The fraction is dropped, not
// rounded: a = 10, b = 13, w = 32768 gives 753664 >> 16 = 11. A 16-bit weight stops at 65535, so a
// = 0, b = 255 reaches only 254.
inline uint8_t Lerp(int32_t a, int32_t b, int32_t w) {
    return uint8_t((a * 65536 + (b - a) * w) >> 16);
}

void LerpPerColumn(uint8_t* h, const uint8_t* a, const uint8_t* b, const uint16_t* w, int32_t n) {
    for (int32_t i = 0; i < n; ++i) h[i] = Lerp(a[i], b[i], w[i]);
}

void LerpStep2(uint8_t* h, const uint8_t* src, int32_t w, int32_t n) {
    for (int32_t i = 0; i < n; ++i) h[i] = Lerp(src[2 * i], src[2 * i + 1], w);
}

void LerpRows(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = Lerp(a[i], b[i], w);
}

void Halve2x2(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n) {
    // Each row's pair is averaged and truncated before the two averages are averaged again. For 0,
    // 1 above 1, 2 this gives (0 + 1) >> 1 = 0, whereas one sum of all four shifted by 2 would
    // give 1.
    for (int32_t i = 0; i < n; ++i)
        dst[i] =
            uint8_t((((r0[2 * i] + r0[2 * i + 1]) >> 1) + ((r1[2 * i] + r1[2 * i + 1]) >> 1)) >> 1);
}

// Fills the fence slot so that it can be called without a null check; the scalar stream slots use
// ordinary copies and stores, which need no store fence.
void NoFence() {}

void PlanGather(const int32_t*, int32_t, GatherPlan* plan) {
    // Zero blocks means that no column is served by a prepared shuffle.
    plan->blocks = 0;
}

// The plan is ignored, which is why the SSE4.2 Gather can pass nullptr here for its leftover
// columns.
void Gather(uint8_t* dst, const uint8_t* row, const int32_t* cols, int32_t n, const GatherPlan*) {
    for (int32_t i = 0; i < n; ++i) dst[i] = row[cols[i]];
}

void EvenBytes(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = src[2 * i];
}

void EvenPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    // Of every four source bytes the first two are kept: 1 2 3 4 5 6 7 8 with n = 2 gives 1 2 5 6.
    for (int32_t i = 0; i < n; ++i) {
        dst[2 * i] = src[4 * i];
        dst[2 * i + 1] = src[4 * i + 1];
    }
}

// Position of source row j in a destination row of h units.
template <bool Reversed>
inline int64_t Slot(int32_t j, int32_t h) {
    // With h = 5, row 0 lands at 4 when reversed and at 0 otherwise.
    return Reversed ? h - 1 - j : j;
}

// Source column i becomes destination row i, so the output has w rows of h bytes. Reversed, this
// is a clockwise quarter turn: rows 1 2 3 and 4 5 6 become 4 1, 5 2 and 6 3.
template <bool Reversed>
void TransposeBytes(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w,
                    int32_t h) {
    for (int32_t i = 0; i < w; ++i) {
        uint8_t* out = dst + i * dp;
        for (int32_t j = 0; j < h; ++j) out[Slot<Reversed>(j, h)] = src[j * sp + i];
    }
}

void Transpose(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w, int32_t h,
               bool reversed) {
    if (reversed)
        TransposeBytes<true>(dst, dp, src, sp, w, h);
    else
        TransposeBytes<false>(dst, dp, src, sp, w, h);
}

// Here w and h count 2-byte units while both pitches stay in bytes. a and b select which source
// byte of a unit is written first and second.
template <bool Reversed>
void TransposeUnits(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w, int32_t h,
                    int32_t a, int32_t b) {
    for (int32_t i = 0; i < w; ++i) {
        uint8_t* out = dst + i * dp;
        for (int32_t j = 0; j < h; ++j) {
            const uint8_t* in = src + j * sp + 2 * i;
            out[2 * Slot<Reversed>(j, h)] = in[a];
            out[2 * Slot<Reversed>(j, h) + 1] = in[b];
        }
    }
}

void TransposePairs(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w, int32_t h,
                    bool reversed, bool swapped) {
    // a is 0 or 1, so 1 - a is the other byte of the pair; swapping therefore costs no branch in
    // the loop.
    const int32_t a = swapped ? 1 : 0;
    if (reversed)
        TransposeUnits<true>(dst, dp, src, sp, w, h, a, 1 - a);
    else
        TransposeUnits<false>(dst, dp, src, sp, w, h, a, 1 - a);
}

// Transposes and separates in one pass: the first byte of each pair goes to one plane and the
// second to the other, at the same slot, each plane with its own pitch.
template <bool Reversed>
void SplitUnits(uint8_t* first, int64_t fp, uint8_t* second, int64_t pp, const uint8_t* src,
                int64_t sp, int32_t w, int32_t h) {
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < h; ++j) {
            first[i * fp + Slot<Reversed>(j, h)] = src[j * sp + 2 * i];
            second[i * pp + Slot<Reversed>(j, h)] = src[j * sp + 2 * i + 1];
        }
}

void TransposeSplit(uint8_t* first, int64_t fp, uint8_t* second, int64_t pp, const uint8_t* src,
                    int64_t sp, int32_t w, int32_t h, bool reversed) {
    if (reversed)
        SplitUnits<true>(first, fp, second, pp, src, sp, w, h);
    else
        SplitUnits<false>(first, fp, second, pp, src, sp, w, h);
}

template <bool Reversed>
void MergeUnits(uint8_t* dst, int64_t dp, const uint8_t* first, int64_t fp, const uint8_t* second,
                int64_t pp, int32_t w, int32_t h) {
    for (int32_t i = 0; i < w; ++i) {
        uint8_t* out = dst + i * dp;
        for (int32_t j = 0; j < h; ++j) {
            // Both planes are read at the same row and column, so their bytes end up side by side
            // in one output unit.
            out[2 * Slot<Reversed>(j, h)] = first[j * fp + i];
            out[2 * Slot<Reversed>(j, h) + 1] = second[j * pp + i];
        }
    }
}

void TransposeMerge(uint8_t* dst, int64_t dp, const uint8_t* first, int64_t fp,
                    const uint8_t* second, int64_t pp, int32_t w, int32_t h, bool reversed) {
    if (reversed)
        MergeUnits<true>(dst, dp, first, fp, second, pp, w, h);
    else
        MergeUnits<false>(dst, dp, first, fp, second, pp, w, h);
}

template <int kBytes>
void ReversePixels(uint8_t* dst, const uint8_t* src, int32_t n) {
    // The bytes inside a pixel keep their order. The regions must not overlap, as for Reverse.
    for (int32_t i = 0; i < n; ++i) memcpy(dst + kBytes * i, src + kBytes * (n - 1 - i), kBytes);
}

// step separates one pair of source rows from the next and pitch separates the two rows within a
// pair; adjacent pairs have step = 2 * pitch.
void Halve2x2Rows(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t step, int64_t pitch,
                  int32_t n, int32_t rows) {
    for (int32_t k = 0; k < rows; ++k)
        Halve2x2(dst + k * dstPitch, src + k * step, src + k * step + pitch, n);
}

void EvenPairsRows(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t step, int32_t n,
                   int32_t rows) {
    for (int32_t k = 0; k < rows; ++k) EvenPairs(dst + k * dstPitch, src + k * step, n);
}

}  // namespace

void CopyBytes(uint8_t* dst, const uint8_t* src, int32_t n) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizers cannot see memory accesses made by inline assembly, so those builds always take
    // the memcpy path.
    if (n >= kStringCopyBytes) {
        size_t count = size_t(n);
        // The instruction advances both pointers and counts down to zero, so all three are in-out
        // operands; the memory clobber tells the compiler that bytes behind them changed.
        __asm__ volatile("rep movsb" : "+D"(dst), "+S"(src), "+c"(count) : : "memory");
        return;
    }
#endif
    memcpy(dst, src, size_t(n));
}

// The order must follow the fields of RowKernels. Interleave and Deinterleave appear twice because
// they also serve the stream slots.
const RowKernels& ScalarRowKernels() {
    static const RowKernels k = {
        Interleave,       Deinterleave,     SwapPairs,      Reverse,        ReversePairs,
        LerpPerColumn,    LerpStep2,        LerpRows,       Halve2x2,       CopyBytes,
        Interleave,       Deinterleave,     NoFence,        PlanGather,     Gather,
        EvenPairs,        Transpose,        TransposePairs, TransposeSplit, TransposeMerge,
        ReversePixels<3>, ReversePixels<4>, Halve2x2Rows,   EvenPairsRows,  EvenBytes};
    return k;
}

}  // namespace lupex::convert
