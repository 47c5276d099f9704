// Doubling of chroma planes at the half positions (packed, planar and
// interleaved-pair layouts).
#pragma once

#include <cstdint>

namespace lupex::upscale {

enum class MeanRounding {
    kAll,       // every vertical mean rounded
    kEndPairs,  // only the first and last sample of a row rounded, the others truncated
};

// Packed YUYV (chroma at bytes 1 and 3) or UYVY (bytes 0 and 2) rows; the
// template argument is the byte of U in each four-byte group.
template <int ChromaOffset>
struct PackedChromaDoubler {
    static void Run(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch,
                    uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstPitch);
};

// Planar (1 channel) or interleaved-pair (2 channels) chroma, over the band of
// destination rows [firstRow, endRow) in the banded functions' sense.
template <int Channels, MeanRounding Rounding>
struct BandedChromaDoubler {
    static void Run(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch,
                    uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t firstRow,
                    int32_t endRow, int32_t dstPitch);
    // Writes exactly the destination rows [lo, hi), each computed from the
    // source alone, so that two parts of a split never share a row.
    static void WriteRows(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch,
                          uint8_t* dst, int32_t lo, int32_t hi, int32_t dstPitch);
};

}  // namespace lupex::upscale
