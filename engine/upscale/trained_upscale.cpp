// Row drivers of the trained refinement: they walk the edge bitmap and run the
// class filter at every flagged source pixel.
#include <algorithm>

#include "engine/core/thread_split.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/trained_driver.h"
#include "engine/upscale/trained_kernel.h"

namespace lupex::upscale {
namespace {

// The context describes an n-fold grid over its own bitmap.
bool DriverContextValid(const OSR_CONTEXT* c, int32_t factor, int32_t bytesPerPixel) {
    return c && c->dst && c->edgeBitmap && c->table && c->srcWidth >= 1 && c->srcHeight >= 1 &&
           c->dstWidth == int64_t(factor) * c->srcWidth &&
           c->dstHeight == int64_t(factor) * c->srcHeight &&
           int64_t(c->dstPitch) >= int64_t(bytesPerPixel) * c->dstWidth &&
           c->edgePitch >= c->srcWidth && c->edgePitch >= 4;
}

using RowRefiner = void (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, const int16_t*,
                            const uint8_t*);

// Refines the flagged pixels of the bitmap rows of destination rows
// [rowBegin, rowEnd) (multiples of n), for bitmap bytes whose first column is
// below dstWidth - 2n. Pixels whose taps would leave the plane are skipped, and
// so are the outputs the table's class masks leave to the cubic fill.
// The vector refiners read whole runs of a grid row, non-grid bytes included;
// a row next to another band of a split ([bandFirst, bandEnd) not the whole
// plane) reads that band's grid rows while it writes them, so it takes the
// scalar refiner, which reads grid pixels only.
void RefineRows(const OSR_CONTEXT* c, int32_t n, int32_t rowBegin, int32_t rowEnd,
                int32_t bandFirst, int32_t bandEnd, RowRefiner refine, RowRefiner exact,
                const int16_t* table) {
    const int32_t stride = BitmapStride(c->edgePitch);
    const int32_t reach = n == 2 ? 1 : 2;  // source pixels a tap reaches to the right
    const int32_t lastX = c->srcWidth - 1 - reach;
    // Bytes b with 8n (b - 1) + 2n < dstWidth - 2n, and inside the bitmap row.
    const int32_t limit = c->dstWidth - 2 * n;
    int32_t bytes = 1;
    while (8 * n * (bytes - 1) + 2 * n < limit && bytes < stride) ++bytes;
    const uint8_t* outputs = LearnedOutputsOf(table);
    for (int32_t row = rowBegin; row < rowEnd; row += n) {
        const bool seam = (bandFirst > 0 && row - n < bandFirst) ||
                          (bandEnd < c->dstHeight && row + n >= bandEnd);
        (seam ? exact : refine)(c->edgeBitmap + int64_t(row / n) * stride, bytes, lastX,
                                c->dst + int64_t(row) * c->dstPitch, c->dstPitch, table, outputs);
    }
}

// The packed form walks the same bitmap with the kernel on YUYV luma bytes.
void RefinePackedRows(const OSR_CONTEXT* c, int32_t rowBegin, int32_t rowEnd) {
    const int32_t stride = BitmapStride(c->edgePitch);
    const int32_t lastX = c->srcWidth - 2;
    for (int32_t row = rowBegin; row < rowEnd; row += 2) {
        const uint8_t* bits = c->edgeBitmap + int64_t(row / 2) * stride;
        uint8_t* line = c->dst + int64_t(row) * c->dstPitch;
        for (int32_t b = 1; 16 * (b - 1) + 4 < c->dstWidth - 4 && b < stride; ++b)
            for (uint32_t byte = bits[b]; byte; byte &= byte - 1) {
                const int32_t x = 8 * b - 6 + __builtin_ctz(byte);
                if (x > lastX) break;
                Trained2x<Q13Triples, 2>::Apply(line + 4 * x, c->dstPitch, sr_param_data_2x_9,
                                                kLearnedOutputs2x);
            }
    }
}

template <int32_t (*Body)(OSR_TRAIN_JOB*), class Part1>
void RefineInHalves(OSR_CONTEXT* c, int32_t split, Part1&& part1) {
    OSR_TRAIN_JOB job2{c, split, c->dstHeight, 2};
    lupex::engine::RunTwoWay<OSR_TRAIN_JOB, Body>(&job2, &c->event, part1);
}

}  // namespace

void RefineRowRange(const OSR_CONTEXT* c, int32_t begin, int32_t end) {
    const int32_t n = c ? c->factor : 0;
    if ((n != 2 && n != 3) || !DriverContextValid(c, n, 1)) return;
    begin = std::max(((std::max(begin, 0) + n - 1) / n) * n, 2 * n);
    end = std::min(end, c->dstHeight - 2 * n);
    RefineRows(c, n, begin, end, 0, c->dstHeight,
               n == 2 ? ActiveDsp().refineRow2x : ActiveDsp().refineRow3x,
               n == 2 ? ScalarDsp().refineRow2x : ScalarDsp().refineRow3x, c->table);
}

}  // namespace lupex::upscale

using namespace lupex::upscale;

void OSR_VideoTrainSpatialUpScaler_MF_Bit(OSR_CONTEXT* c, int32_t firstRow, int32_t endRow) {
    if (!DriverContextValid(c, 2, 1)) return;
    const int32_t begin = std::max(firstRow & ~1, 4);
    const int32_t end = std::min(c->dstHeight - 4, (endRow + 1) & ~1);
    RefineRows(c, 2, begin, end, firstRow, endRow, ActiveDsp().refineRow2x, ScalarDsp().refineRow2x,
               c->table);
}

void OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(OSR_CONTEXT* c, int32_t firstRow, int32_t endRow) {
    if (!DriverContextValid(c, 3, 1)) return;
    const int32_t begin = std::max(((std::max(firstRow, 0) + 2) / 3) * 3, 6);
    const int32_t end = std::min(c->dstHeight - 6, endRow);
    RefineRows(c, 3, begin, end, firstRow, endRow, ActiveDsp().refineRow3x, ScalarDsp().refineRow3x,
               c->table);
}

int32_t thread_OSR_VideoTrainSpatialUpScaler_MF_Bit(OSR_TRAIN_JOB* job) {
    OSR_VideoTrainSpatialUpScaler_MF_Bit(job->context, job->firstRow, job->endRow);
    if (job->part == 2) otvMEventSignal(job->context->event);
    return 0;
}

int32_t thread_OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(OSR_TRAIN_JOB* job) {
    OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(job->context, job->firstRow, job->endRow);
    if (job->part == 2) otvMEventSignal(job->context->event);
    return 0;
}

void OSR_VideoTrainSpatialUpScaler_MF_Bit_MT(OSR_CONTEXT* c) {
    if (!DriverContextValid(c, 2, 1)) return;
    // The split falls on a source row, so neither part reads what the other writes.
    const int32_t split = 2 * (c->dstHeight >> 2);
    RefineInHalves<thread_OSR_VideoTrainSpatialUpScaler_MF_Bit>(
        c, split, [&] { OSR_VideoTrainSpatialUpScaler_MF_Bit(c, 0, split); });
}

void OSR_VideoTrainSpatialUpScaler_3x_MF_Bit_MT(OSR_CONTEXT* c) {
    if (!DriverContextValid(c, 3, 1)) return;
    const int32_t split = 3 * (c->dstHeight / 6);
    RefineInHalves<thread_OSR_VideoTrainSpatialUpScaler_3x_MF_Bit>(
        c, split, [&] { OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(c, 0, split); });
}

void OSR_VideoTrainSpatialUpScaler_YUYV_MF_Bit(OSR_CONTEXT* c) {
    if (!DriverContextValid(c, 2, 2) || c->dstHeight < 9) return;
    RefinePackedRows(c, 4, c->dstHeight - 5);
}

void OSR_VideoTrainSpatialUpScaler_3x_MF(OSR_CONTEXT* c) {
    if (!DriverContextValid(c, 3, 1)) return;
    // The byte-per-pixel map of OSR_PreProcess_EdgeDilation lives in the
    // bitmap buffer, edge-pitch bytes per row.
    const Dsp& dsp = ActiveDsp();
    const uint8_t* outputs = LearnedOutputsOf(c->table);
    for (int32_t f = 6; f < c->dstHeight - 6; f += 3) {
        const uint8_t* marks = c->edgeBitmap + int64_t(f / 3) * c->edgePitch;
        for (int32_t col = 6; col < c->dstWidth - 6; col += 3)
            if (marks[col / 3])
                dsp.trained3x(c->dst + int64_t(f) * c->dstPitch + col, c->dstPitch, c->table,
                              outputs);
    }
}

void TrainData_File2Array_2x(void) {}
void TrainData_File2Array_3x(void) {}
