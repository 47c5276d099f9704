// Chroma doubling: source samples land on the even positions, the odd ones get
// rounded means, the last odd column and row repeat their neighbour.
#include "engine/upscale/chroma_double.h"

#include <algorithm>
#include <cstring>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"

namespace lupex::upscale {
namespace {}  // namespace

template <int ChromaOffset>
void PackedChromaDoubler<ChromaOffset>::Run(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                            int32_t srcPitch, uint8_t* dst, int32_t dstWidth,
                                            int32_t dstHeight, int32_t dstPitch) {
    const int32_t w = srcWidth / 2;  // chroma pairs per source row
    const int64_t sw = srcWidth, sh = srcHeight, dw = dstWidth;
    if (!src || !dst || w < 1 || srcHeight < 1 || dw < 2 * sw || dstHeight < 2 * sh ||
        srcPitch < 2 * sw || dstPitch < 2 * dw)
        return;
    // Chroma sample x of channel c (0 U, 1 V) of a packed row.
    auto in = [](const uint8_t* row, int32_t x, int c) {
        return row[4 * x + ChromaOffset + 2 * c];
    };
    auto out = [](uint8_t* row, int32_t x, int c) -> uint8_t& {
        return row[4 * x + ChromaOffset + 2 * c];
    };
    auto hpass = [&](const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 2; ++c) {
            out(d, 0, c) = in(s, 0, c);
            for (int32_t x = 1; x < w; ++x) {
                out(d, 2 * x, c) = in(s, x, c);
                out(d, 2 * x - 1, c) = Average(in(s, x - 1, c), in(s, x, c));
            }
            out(d, 2 * w - 1, c) = in(s, w - 1, c);
        }
    };
    auto drow = [&](int32_t r) { return dst + int64_t(r) * dstPitch; };
    hpass(src, drow(0));
    for (int32_t j = 1; j < srcHeight; ++j) {
        hpass(src + int64_t(j) * srcPitch, drow(2 * j));
        for (int32_t x = 0; x < 2 * w; ++x)
            for (int c = 0; c < 2; ++c)
                out(drow(2 * j - 1), x, c) =
                    Average(in(drow(2 * j), x, c), in(drow(2 * j - 2), x, c));
    }
    std::memcpy(drow(2 * srcHeight - 1), drow(2 * srcHeight - 2), size_t(2) * dstWidth);
}

// Even rows and the last row: the horizontal pass of one source row.
template <int Channels>
void DoubleRowFast(const Dsp& dsp, const uint8_t* s, int32_t w, uint8_t* d) {
    (Channels == 1 ? dsp.doubleRow1 : dsp.doubleRow2)(s, w, d);
}

// Odd rows: the vertical mean of the two horizontally doubled rows around it,
// rounded everywhere or only at the first and last sample of the row.
template <int Channels, MeanRounding Rounding>
void MeanRow(const Dsp& dsp, const uint8_t* a, const uint8_t* b, int32_t bytes, uint8_t* d) {
    if (Rounding == MeanRounding::kAll) {
        dsp.meanRows(d, a, b, bytes);
        return;
    }
    dsp.floorMeanRows(d, a, b, bytes);
    for (int c = 0; c < Channels; ++c) {
        d[c] = Average(a[c], b[c]);
        d[bytes - Channels + c] = Average(a[bytes - Channels + c], b[bytes - Channels + c]);
    }
}

template <int Channels, MeanRounding Rounding>
void BandedChromaDoubler<Channels, Rounding>::WriteRows(const uint8_t* src, int32_t srcWidth,
                                                        int32_t srcHeight, int32_t srcPitch,
                                                        uint8_t* dst, int32_t lo, int32_t hi,
                                                        int32_t dstPitch) {
    const int32_t w = srcWidth, dstHeight = 2 * srcHeight, bytes = 2 * w * Channels;
    lo = std::max(lo, 0);
    hi = std::min(hi, dstHeight);
    auto srow = [&](int32_t j) { return src + int64_t(j) * srcPitch; };
    auto drow = [&](int32_t r) { return dst + int64_t(r) * dstPitch; };
    const Dsp& dsp = ActiveDsp();
    // The even rows (and the last row) first; an odd row then takes its two
    // neighbours from the destination when they are rows of this band, and
    // otherwise doubles the source rows itself, so that no row of another band
    // is read.
    for (int32_t r = lo; r < hi; ++r)
        if ((r & 1) == 0 || r == dstHeight - 1)
            DoubleRowFast<Channels>(dsp, srow(r / 2), w, drow(r));
    uint8_t above[512], below[512];
    for (int32_t r = lo; r < hi; ++r) {
        if ((r & 1) == 0 || r == dstHeight - 1) continue;
        if (r - 1 >= lo && r + 1 < hi) {
            MeanRow<Channels, Rounding>(dsp, drow(r - 1), drow(r + 1), bytes, drow(r));
            continue;
        }
        // Chunks of source samples doubled into stack rows.
        const int32_t chunk = 512 / (2 * Channels) - 1;
        for (int32_t x0 = 0; x0 < w; x0 += chunk) {
            const int32_t n = std::min(chunk, w - x0);
            const bool tail = x0 + n == w;
            const int32_t take = tail ? n : n + 1;  // one more sample for the last mean
            DoubleRowFast<Channels>(dsp, srow((r - 1) / 2) + x0 * Channels, take, above);
            DoubleRowFast<Channels>(dsp, srow((r + 1) / 2) + x0 * Channels, take, below);
            uint8_t* d = drow(r) + 2 * x0 * Channels;
            const int32_t out = 2 * n * Channels;
            for (int32_t i = 0; i < out; ++i) {
                const bool edge = Rounding == MeanRounding::kAll || (x0 == 0 && i < Channels) ||
                                  (tail && i >= out - Channels);
                d[i] = static_cast<uint8_t>((above[i] + below[i] + (edge ? 1 : 0)) >> 1);
            }
        }
    }
}

template <int Channels, MeanRounding Rounding>
void BandedChromaDoubler<Channels, Rounding>::Run(const uint8_t* src, int32_t srcWidth,
                                                  int32_t srcHeight, int32_t srcPitch, uint8_t* dst,
                                                  int32_t dstWidth, int32_t dstHeight,
                                                  int32_t firstRow, int32_t endRow,
                                                  int32_t dstPitch) {
    const int64_t sw = srcWidth, sh = srcHeight, dw = dstWidth;
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dw != 2 * sw || dstHeight != 2 * sh ||
        srcPitch < Channels * sw || dstPitch < Channels * dw || firstRow < 0 ||
        firstRow >= dstHeight)
        return;
    // A band starting at an even row writes rows first .. 2 (end / 2 - 1), and
    // the last row when it ends at the destination height.
    firstRow &= ~1;
    const int32_t hi = std::max(firstRow + 1, 2 * (endRow / 2 - 1) + 1);
    WriteRows(src, srcWidth, srcHeight, srcPitch, dst, firstRow, std::min(hi, dstHeight - 1),
              dstPitch);
    if (endRow == dstHeight)
        WriteRows(src, srcWidth, srcHeight, srcPitch, dst, dstHeight - 1, dstHeight, dstPitch);
}

template struct PackedChromaDoubler<0>;
template struct PackedChromaDoubler<1>;
template struct BandedChromaDoubler<1, MeanRounding::kAll>;
template struct BandedChromaDoubler<2, MeanRounding::kEndPairs>;

}  // namespace lupex::upscale
