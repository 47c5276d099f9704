// Row primitives of the YUV kernels and the generic converter's YUV path: the
// scalar references and their SIMD twins, chosen once by the CPU. Every SIMD
// variant gives the same bytes as its scalar reference.
#pragma once

#include <stdint.h>

namespace lupex::convert {

// A gather prepared once for a run of at most kMaxColumns columns that never
// step back: the leading blocks of 16 outputs that a SIMD variant serves, each
// with its first column and the shuffles of the 32 source bytes from there.
struct GatherPlan {
    static constexpr int32_t kMaxColumns = 1024;
    int32_t blocks;
    int32_t base[kMaxColumns / 16];
    uint8_t shuffle[kMaxColumns / 16][32];
};

// Unless a member says otherwise, the rows written do not overlap the rows read.
struct RowKernels {
    // dst[2i] = first[i], dst[2i + 1] = second[i]
    void (*interleave)(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n);
    // first[i] = src[2i], second[i] = src[2i + 1]
    void (*deinterleave)(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n);
    // the two bytes of each of n pairs exchanged; dst may be src
    void (*swapPairs)(uint8_t* dst, const uint8_t* src, int32_t n);
    // dst[i] = src[n - 1 - i]
    void (*reverse)(uint8_t* dst, const uint8_t* src, int32_t n);
    // pair i of dst = pair n - 1 - i of src, its bytes in order
    void (*reversePairs)(uint8_t* dst, const uint8_t* src, int32_t n);
    // h[i] = a[i] + floor((b[i] - a[i]) * w[i] / 65536)
    void (*lerpPerColumn)(uint8_t* h, const uint8_t* a, const uint8_t* b, const uint16_t* w,
                          int32_t n);
    // the same between src[2i] and src[2i + 1], one weight for all
    void (*lerpStep2)(uint8_t* h, const uint8_t* src, int32_t w, int32_t n);
    // dst[i] = a[i] + floor((b[i] - a[i]) * w / 65536)
    void (*lerpRows)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t n);
    // both weights one half: the exact 2:1 reduction, dst[i] =
    // (((r0[2i] + r0[2i + 1]) >> 1) + ((r1[2i] + r1[2i + 1]) >> 1)) >> 1
    void (*halve2x2)(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n);
    // copy, interleave and deinterleave that write past the caches, for
    // destinations larger than they hold; fence() orders those writes before
    // the kernel returns
    void (*copyStream)(uint8_t* dst, const uint8_t* src, int32_t n);
    void (*interleaveStream)(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n);
    void (*deinterleaveStream)(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n);
    void (*fence)();
    // dst[i] = row[cols[i]] for columns that never step back, through a plan
    // made by the same variant's planGather for those columns
    void (*planGather)(const int32_t* cols, int32_t n, GatherPlan* plan);
    void (*gather)(uint8_t* dst, const uint8_t* row, const int32_t* cols, int32_t n,
                   const GatherPlan* plan);
    // pair i of dst = pair 2i of src (every other chroma pair: a 2:1 reduction)
    void (*evenPairs)(uint8_t* dst, const uint8_t* src, int32_t n);
    // Transposes of a block of w source columns and h source rows (source row j
    // at src + j * srcPitch, destination row i at dst + i * dstPitch; pitches may
    // be negative): column i of the source becomes destination row i, its row j
    // at position j, or h - 1 - j when reversed. Bytes:
    void (*transpose)(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t srcPitch,
                      int32_t w, int32_t h, bool reversed);
    // 16-bit units (chroma pairs), the two bytes of each exchanged when swapped:
    void (*transposePairs)(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t srcPitch,
                           int32_t w, int32_t h, bool reversed, bool swapped);
    // pairs into two planes, the first byte of each to `first`, the second to
    // `second`:
    void (*transposeSplit)(uint8_t* first, int64_t firstPitch, uint8_t* second, int64_t secondPitch,
                           const uint8_t* src, int64_t srcPitch, int32_t w, int32_t h,
                           bool reversed);
    // two planes of bytes into pairs (first, second):
    void (*transposeMerge)(uint8_t* dst, int64_t dstPitch, const uint8_t* first, int64_t firstPitch,
                           const uint8_t* second, int64_t secondPitch, int32_t w, int32_t h,
                           bool reversed);
    // pixel i of dst = pixel n - 1 - i of src, for pixels of 3 and of 4 bytes
    void (*reverse24)(uint8_t* dst, const uint8_t* src, int32_t n);
    void (*reverse32)(uint8_t* dst, const uint8_t* src, int32_t n);
    // halve2x2 and evenPairs over `rows` rows at once, which spares a call per
    // row of the short rows of small images: output row k at dst + k dstPitch
    // from the source rows at src + k step (halve2x2: and the row `pitch` on)
    void (*halve2x2Rows)(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t step,
                         int64_t pitch, int32_t n, int32_t rows);
    void (*evenPairsRows)(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t step,
                          int32_t n, int32_t rows);
    // dst[i] = src[2i] (every other byte: the nearest 2:1 reduction)
    void (*evenBytes)(uint8_t* dst, const uint8_t* src, int32_t n);
};

// A plain copy, out of line: a call site that knows a bound on n would
// otherwise be expanded into a string instruction, which is slow on short
// misaligned rows. Runs of kStringCopyBytes or more (a whole plane without
// padding) take the string copy all the same: past the level-2 cache the C
// library switches to a vector loop on some CPUs, which measured 3 to 7 %
// slower than the string copy from 2 to 6 MiB, aligned or not, on a 1 MiB
// level-2 cache; below it the library's choice is as fast. Sanitized builds
// copy through the library, whose copies the sanitizers see.
inline constexpr int32_t kStringCopyBytes = int32_t(1) << 20;
void CopyBytes(uint8_t* dst, const uint8_t* src, int32_t n);

// The variants: scalar reference, SSE4.2 (the baseline), AVX2 (nullptr when
// the CPU lacks it), and the one in use.
const RowKernels& ScalarRowKernels();
const RowKernels& Sse42RowKernels();
const RowKernels* Avx2RowKernels();
const RowKernels& Rows();

}  // namespace lupex::convert
