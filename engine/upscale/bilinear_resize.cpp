// Table-driven bilinear resizing of one 8-bit plane of one or two interleaved
// channels, by bands of destination rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/plane_layout.h"
#include "engine/core/thread_split.h"
#include "engine/upscale/bilinear_band.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/osr_filters.h"

namespace lupex::upscale {
namespace {

// Entries keep the source index in 16 bits, so larger planes cannot be
// described.
constexpr int32_t kMaxSize = 0xFFFF;

// View of a table's block of 32-bit words: the count of interpolated columns, two line buffers of
// channels x dstWidth words, then the column and row entries. One channel and a 4 x 2 output put
// the lines at words 1 and 5, the columns at 9 and the rows at 13, 15 words in all. The block does
// not record these sizes, so a view must be made with the channels and output sizes the table was
// built for.
struct TableView {
    int32_t* words;
    int32_t channels, dstWidth, dstHeight;
    int32_t& count() const { return words[0]; }
    int32_t* lineA() const { return words + 1; }
    int32_t* lineB() const { return words + 1 + channels * dstWidth; }
    int32_t* columns() const { return words + 1 + 2 * channels * dstWidth; }
    int32_t* rows() const { return columns() + dstWidth; }
};

// Must match the offsets of TableView; computed in 64 bits, before the allocation.
int64_t TableBytes(int32_t channels, int32_t dstWidth, int32_t dstHeight) {
    return 4 * (1 + 2 * int64_t(channels) * dstWidth + int64_t(dstWidth) + dstHeight);
}

MStatus CheckTableSizes(int32_t srcW, int32_t srcH, int32_t channels, int32_t dstW, int32_t dstH) {
    if (channels != 1 && channels != 2) return MERR_UNSUPPORTED;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || srcW > kMaxSize || srcH > kMaxSize ||
        dstW > kMaxSize || dstH > kMaxSize)
        return MERR_INVALID_PARAM;
    return MOK;
}

// Index in bits 0-15, Q7 weight of the next index in bits 16-31; the float
// steps are the single-precision ones the positions are specified in.
int32_t Entry(int32_t index, float fraction) {
    // A fraction just below 1 rounds up to weight 128, the whole next sample: 0.999 x 128 + 0.5
    // truncates to 128. A fraction of 0.5 gives 64.
    if (fraction < 0.0f) return index;
    return index | (static_cast<int32_t>(fraction * 128.0f + 0.5f) << 16);
}

// Row entries at i x rowStep, column entries at i x columnStep up to the
// last column `lastColumn` (entries from the first column that reaches it on
// point at it with weight 0; that column becomes word 0).
void FillTable(const TableView& t, float rowStep, float columnStep, int32_t lastColumn) {
    for (int32_t i = 0; i < t.dstHeight; ++i) {
        const float e = static_cast<float>(i) * rowStep;
        // Row indices are not limited to the source here; ResizeBand clamps them when it reads
        // them.
        const int32_t y0 = static_cast<int32_t>(e);
        t.rows()[i] = Entry(y0, e - static_cast<float>(y0));
    }
    int32_t n = t.dstWidth;
    for (int32_t i = 0; i < t.dstWidth; ++i) {
        const float e = static_cast<float>(i) * columnStep;
        int32_t x0 = static_cast<int32_t>(e);
        float f = e - static_cast<float>(x0);
        if (f < 0.0f) x0 = 0, f = 0.0f;
        // Below lastColumn the sample at x0 + 1 still lies inside the row. Enlarging 4 columns to
        // 8 (step 0.5, lastColumn 3) interpolates columns 0 to 5; column 6 reaches 3.0, so the
        // count becomes 6 and columns 6 and 7 repeat the last sample.
        if (x0 < lastColumn) {
            t.columns()[i] = Entry(x0, f);
        } else {
            t.columns()[i] = lastColumn;
            // n still equal to dstWidth means no column has reached the end yet, so only the first
            // one is recorded; it stays dstWidth when none does.
            if (n == t.dstWidth) n = i;
        }
    }
    t.count() = n;
}

// Horizontal pass of one source row into a line buffer, scaled by 128.
void InterpolateRow(const uint8_t* s, int32_t srcWidth, const TableView& t, int32_t* line) {
    const int32_t n = std::clamp(t.count(), 0, t.dstWidth);
    const int32_t* cols = t.columns();
    if (t.channels == 1) {
        ActiveDsp().lerpRow1(s, srcWidth, cols, n, line);
        for (int32_t i = n; i < t.dstWidth; ++i) line[i] = s[cols[i] & 0xFFFF] * 128;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x0 = cols[i] & 0xFFFF, wx = cols[i] >> 16;
            const uint8_t* p = s + 2 * x0;
            // The factor 128 keeps the Q7 weight exact until the vertical pass: samples 10 and 20
            // at weight 64 give 1280 + 640 = 1920, which is 15 x 128.
            line[2 * i] = p[0] * 128 + wx * (p[2] - p[0]);
            line[2 * i + 1] = p[1] * 128 + wx * (p[3] - p[1]);
        }
        // These columns sit on the last source sample, so the next one is not read: it would lie
        // beyond the row.
        for (int32_t i = n; i < t.dstWidth; ++i) {
            const uint8_t* p = s + 2 * (cols[i] & 0xFFFF);
            line[2 * i] = p[0] * 128;
            line[2 * i + 1] = p[1] * 128;
        }
    }
}

// The vertical pass: the upper line alone, or both blended by wy.
void BlendRows(const Dsp& dsp, const int32_t* a, const int32_t* b, int32_t wy, bool single,
               uint8_t* d, int32_t n) {
    if (single)
        dsp.roundLine(d, a, n);
    else
        dsp.lerpColumns(d, a, b, wy, n);
}

}  // namespace

// Walks the band from top to bottom, keeping the two horizontally interpolated source rows around
// the current position in the table's line buffers. The table is therefore written to as well as
// read, and calls that run at once need a table each.
MStatus ResizeBand(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch,
                   int32_t channels, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                   int32_t firstRow, int32_t endRow, int32_t dstPitch, BL_RESIZE_TABLE** table,
                   int32_t firstColumn, int32_t endColumn) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    if (channels != 1 && channels != 2) return MERR_UNSUPPORTED;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0 ||
        int64_t(srcPitch) < int64_t(channels) * srcWidth ||
        int64_t(dstPitch) < int64_t(channels) * dstWidth)
        return MERR_INVALID_PARAM;
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, dstHeight);
    firstColumn = std::max(firstColumn, 0);
    endColumn = std::min(endColumn, dstWidth);
    if (firstColumn >= endColumn) return MOK;
    // Offsets in samples, not pixels: columns 10 to 29 of a two-channel plane start at sample 20
    // and cover 40 samples.
    const int32_t c0 = channels * firstColumn, samples = channels * (endColumn - firstColumn);
    // Equal sizes are a plain copy, which needs no table, so the table is checked only after this.
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        for (int32_t r = firstRow; r < endRow; ++r)
            std::memcpy(dst + int64_t(r) * dstPitch + c0, src + int64_t(r) * srcPitch + c0,
                        size_t(samples));
        return MOK;
    }
    if (!table || !*table) return MERR_INVALID_PARAM;
    const TableView t{reinterpret_cast<int32_t*>(*table), channels, dstWidth, dstHeight};
    int32_t* a = t.lineA();
    int32_t* b = t.lineB();
    const int32_t lineSamples = channels * dstWidth;
    // No source row is -1, so the first row of a band fills both lines whatever an earlier call
    // left in them.
    int32_t prevTop = -1, prevLower = -1;
    const Dsp& dsp = ActiveDsp();
    for (int32_t r = firstRow; r < endRow; ++r) {
        const int32_t entry = t.rows()[r];
        const int32_t top = std::min(entry & 0xFFFF, srcHeight - 1), wy = entry >> 16;
        // With weight 0 or on the last source row there is no second row to blend, and the pair
        // collapses to one row.
        const int32_t lower = (wy > 0 && top < srcHeight - 1) ? top + 1 : top;
        auto srow = [&](int32_t y) { return src + int64_t(y) * srcPitch; };
        // Doubling the height walks the pairs (0,0), (0,1), (1,1), (1,2); after the first, each
        // finds its upper row in b, so every source row is interpolated once.
        if (top != prevTop || lower != prevLower) {
            // A pair shifted by one row keeps its lower line as the new upper.
            if (top == prevLower)
                std::swap(a, b);
            else
                InterpolateRow(srow(top), srcWidth, t, a);
            // b must hold row `lower` even when the blend does not use it, because the next pair
            // may swap it in as its upper line.
            if (lower == top)
                std::memcpy(b, a, size_t(4) * lineSamples);
            else
                InterpolateRow(srow(lower), srcWidth, t, b);
            prevTop = top;
            prevLower = lower;
        }
        BlendRows(dsp, a + c0, b + c0, wy, lower == top, dst + int64_t(r) * dstPitch + c0, samples);
    }
    return MOK;
}

void BilinearTableSource(const BL_RESIZE_TABLE* table, int32_t channels, int32_t dstWidth,
                         int32_t dstHeight, int32_t* srcWidth, int32_t* srcHeight) {
    // The cast only satisfies the view's type; the table is just read.
    const TableView t{reinterpret_cast<int32_t*>(const_cast<BL_RESIZE_TABLE*>(table)), channels,
                      dstWidth, dstHeight};
    *srcWidth = (t.columns()[dstWidth - 1] & 0xFFFF) + 1;
    *srcHeight = (t.rows()[dstHeight - 1] & 0xFFFF) + 1;
}

}  // namespace lupex::upscale

using namespace lupex::upscale;
using lupex::engine::Allocate;
using lupex::engine::Release;

// Releases the table in the slot before checking the sizes, so a failed call loses the old one
// too. The slot must be initialised before the first call.
MStatus ImageResize_AllocMem_BL(MMemHandle mem, int32_t srcWidth, int32_t srcHeight,
                                int32_t channels, int32_t dstWidth, int32_t dstHeight,
                                BL_RESIZE_TABLE** table) {
    if (!table) return MERR_INVALID_PARAM;
    Release(mem, *table);
    if (MStatus st = CheckTableSizes(srcWidth, srcHeight, channels, dstWidth, dstHeight)) return st;
    auto* words = static_cast<int32_t*>(Allocate(mem, TableBytes(channels, dstWidth, dstHeight)));
    if (!words) return MERR_NO_MEMORY;
    const TableView view{words, channels, dstWidth, dstHeight};
    // Eight bytes per sample clear both line buffers, which lie next to each other; FillTable
    // writes all the other words.
    std::memset(view.lineA(), 0, size_t(8) * channels * dstWidth);
    FillTable(view, static_cast<float>(srcHeight) / static_cast<float>(dstHeight),
              static_cast<float>(srcWidth) / static_cast<float>(dstWidth), srcWidth - 1);
    *table = reinterpret_cast<BL_RESIZE_TABLE*>(words);
    return MOK;
}

// Gives a second user of the same mapping line buffers of its own. The sizes must be those `*from`
// was built with, since they set the number of bytes copied, and the slots must not share a table:
// the target's is released before the source is read.
MStatus ImageResize_CpyMem_BL(MMemHandle mem, int32_t srcWidth, int32_t srcHeight, int32_t channels,
                              int32_t dstWidth, int32_t dstHeight, BL_RESIZE_TABLE** from,
                              BL_RESIZE_TABLE** to) {
    if (!from || !to || !*from) return MERR_INVALID_PARAM;
    Release(mem, *to);
    if (MStatus st = CheckTableSizes(srcWidth, srcHeight, channels, dstWidth, dstHeight)) return st;
    const int64_t bytes = TableBytes(channels, dstWidth, dstHeight);
    void* copy = Allocate(mem, bytes);
    if (!copy) return MERR_NO_MEMORY;
    std::memcpy(copy, *from, size_t(bytes));
    *to = static_cast<BL_RESIZE_TABLE*>(copy);
    return MOK;
}

MStatus ImageResize_BL(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch,
                       int32_t channels, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                       int32_t firstRow, int32_t endRow, int32_t dstPitch,
                       BL_RESIZE_TABLE** table) {
    return lupex::upscale::ResizeBand(src, srcWidth, srcHeight, srcPitch, channels, dst, dstWidth,
                                      dstHeight, firstRow, endRow, dstPitch, table, 0, dstWidth);
}

// Refills an existing table for a given scale, leaving its line buffers alone. The holder must
// already have a block allocated for these channels and output sizes.
MStatus ImageResize_Init_BL(BL_RESIZE_TABLE** holder, int32_t channels, int32_t dstWidth,
                            int32_t dstHeight, float scale) {
    if (!holder || !*holder) return MERR_NO_MEMORY;
    // The negated comparison also rejects NaN.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return MERR_INVALID_PARAM;
    // No source size is given, so the output sizes stand in for it.
    if (MStatus st = CheckTableSizes(dstWidth, dstHeight, channels, dstWidth, dstHeight)) return st;
    // Source pixels per output pixel: a scale of 2 steps by 0.5.
    const float step = 1.0f / scale;
    // Indices keep 16 bits.
    if (static_cast<float>(dstHeight - 1) * step > static_cast<float>(kMaxSize))
        return MERR_INVALID_PARAM;
    FillTable(TableView{reinterpret_cast<int32_t*>(*holder), channels, dstWidth, dstHeight}, step,
              step, dstWidth - 1);
    return MOK;
}

// Runs one band and reports its status through the job and, for parts 1 and 2, the owner's result
// slot; the return value is 0 even when the resize fails.
int32_t thread_ImageResize_BL(BL_RESIZE_JOB* job) {
    BL_RESIZE_TABLE* table = job->table;
    const MStatus st = ImageResize_BL(job->src, job->srcWidth, job->srcHeight, job->srcPitch,
                                      job->channels, job->dst, job->dstWidth, job->dstHeight,
                                      job->firstRow, job->endRow, job->dstPitch, &table);
    job->result = st;
    if (OSC_HANDLE* owner = job->owner) {
        if (job->part == 1) {
            // The status is stored before the signal, so that a caller woken by the event finds it
            // in place.
            lupex::engine::StoreResult(owner->result1, st);
            otvMEventSignal(owner->event1);
        } else if (job->part == 2) {
            lupex::engine::StoreResult(owner->result2, st);
            otvMEventSignal(owner->event2);
        }
    }
    return 0;
}
