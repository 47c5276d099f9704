// Sequential-buffer cubic fill of enlarged luma planes, one and two threads.
#include <cstring>

#include "engine/core/thread_split.h"
#include "engine/upscale/cubic_fill.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/rows_scalar.h"

namespace lupex::upscale {
namespace {

// A plane the fill can walk: present, at least one row and column, rows that
// hold `width` pixels of `stride` bytes.
bool FillablePlane(const uint8_t* buffer, int32_t width, int32_t height, int32_t pitch,
                   int stride) {
    return buffer && width >= 2 && height >= 1 && int64_t(pitch) >= int64_t(width) * stride;
}

}  // namespace

void PackedLumaRows::H2(uint8_t* r) const {
    auto at = [&](int32_t x) -> uint8_t& { return r[2 * x]; };
    if (width < 4) {
        if (width >= 2) at(1) = at(0);
        return;
    }
    for (int32_t x = 3; x < width - 4; x += 2)
        at(x) = CubicHalf(at(x - 3), at(x - 1), at(x + 1), at(x + 3));
    const int32_t e = (width - 1) & ~1;
    at(1) = Average(at(0), at(2));
    at(e - 1) = Average(at(e - 2), at(e));
    if (e + 1 < width) at(e + 1) = at(e);
}

template <int Stride, Rows R>
void CubicFill2x<Stride, R>::Run(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch) {
    if (!FillablePlane(buffer, width, height, pitch, Stride)) return;
    if constexpr (Stride == 1) {
        FillRows2x(buffer, height, pitch, PlaneRows{RowsDsp(R), width});
    } else {
        FillRows2x(buffer, height, pitch, PackedLumaRows{width});
    }
}

void CubicFill3x::Run(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch) {
    if (!FillablePlane(buffer, width, height, pitch, 1)) return;
    FillRows3x(buffer, height, pitch, PlaneRows{ActiveDsp(), width});
}

template struct CubicFill2x<1, Rows::kDispatched>;
template struct CubicFill2x<1, Rows::kScalar>;
template struct CubicFill2x<2, Rows::kScalar>;

namespace {

bool FillableContext(const OSR_CONTEXT* c) {
    return c && FillablePlane(c->dst, c->dstWidth, c->dstHeight, c->dstPitch, 1);
}

// Splits the fill of the context's plane into two halves of `half` rows, each
// filled as an image of its own (part 2 on a worker), then lets `repair` redo
// the rows at the seam that a one-thread run makes differently.
template <int32_t (*Body)(OSR_BICUBIC_JOB*), class Part1, class Repair>
void FillInHalves(OSR_CONTEXT* c, int32_t half, Part1&& part1, Repair&& repair) {
    OSR_BICUBIC_JOB job2{c, c->dst + int64_t(half) * c->dstPitch, c->dstWidth, half, c->dstPitch,
                         2};
    lupex::engine::RunTwoWay<OSR_BICUBIC_JOB, Body>(&job2, &c->event, part1);
    repair();
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;

// Clamp table: 62 zeros for -62 .. -1, the identity, 36 entries of 255.
const uint8_t OSR_ClampTable[354] = {
#define Z4 0, 0, 0, 0
#define Z16 Z4, Z4, Z4, Z4
    Z16,    Z16,     Z16,      Z4,       Z4, Z4, 0,  0,
#undef Z16
#undef Z4
#define I4(n) n, n + 1, n + 2, n + 3
#define I16(n) I4(n), I4(n + 4), I4(n + 8), I4(n + 12)
#define I64(n) I16(n), I16(n + 16), I16(n + 32), I16(n + 48)
    I64(0), I64(64), I64(128), I64(192),
#undef I64
#undef I16
#undef I4
#define F4 255, 255, 255, 255
    F4,     F4,      F4,       F4,       F4, F4, F4, F4, F4,
#undef F4
};

void OSR_Bicubic_SeqBuf_3x_Edge(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch,
                                const uint8_t* edgeMap, int32_t edgePitch) {
    if (!buffer || width < 2 || height < 1 || pitch < width) return;
    if (!edgeMap || edgePitch < (width + 2) / 3) {
        OSR_Bicubic_SeqBuf_3x(buffer, width, height, pitch);
        return;
    }
    // The interior pairs skip the three columns of every edge pixel: those are
    // left for a trained pass.
    struct EdgeRows : PlaneRows {
        const uint8_t* map;
        int32_t mapPitch;
        uint8_t* base;
        int32_t pitch;
        void V3(uint8_t* o1, uint8_t* o2, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                const uint8_t* d) const {
            const uint8_t* edges = map + int64_t((o1 - base) / pitch / 3) * mapPitch;
            for (int32_t x = 0; x < width; ++x) {
                if (edges[x / 3]) continue;
                o1[x] = CubicThird(a[x], b[x], c[x], d[x]);
                o2[x] = CubicTwoThirds(a[x], b[x], c[x], d[x]);
            }
        }
    };
    EdgeRows ops{{ScalarDsp(), width}, edgeMap, edgePitch, buffer, pitch};
    FillRows3x(buffer, height, pitch, ops);
}

int32_t thread_OSR_Bicubic_SeqBuf(OSR_BICUBIC_JOB* job) {
    OSR_Bicubic_SeqBuf(job->buffer, job->width, job->rows, job->pitch);
    if (job->part == 2) otvMEventSignal(job->context->event);
    return 0;
}

int32_t thread_OSR_Bicubic_SeqBuf_3x(OSR_BICUBIC_JOB* job) {
    OSR_Bicubic_SeqBuf_3x(job->buffer, job->width, job->rows, job->pitch);
    if (job->part == 2) otvMEventSignal(job->context->event);
    return 0;
}

int32_t thread_OSR_Bicubic_SeqBuf2(OSR_BICUBIC_JOB* job) {
    OSR_Bicubic_SeqBuf2(job->buffer, job->width, job->rows, job->pitch);
    if (job->part == 2) otvMEventSignal(job->context->event);
    return 0;
}

void OSR_Bicubic_SeqBuf_MT(OSR_CONTEXT* c) {
    if (!FillableContext(c)) return;
    const int32_t h = c->dstHeight, a = h / 2;
    // Halves of at least three grid rows starting on a grid row; smaller
    // planes are filled on the calling thread.
    if ((a & 1) || a < 6 || 2 * a != h) {
        OSR_Bicubic_SeqBuf(c->dst, c->dstWidth, h, c->dstPitch);
        return;
    }
    FillInHalves<thread_OSR_Bicubic_SeqBuf>(
        c, a, [&] { OSR_Bicubic_SeqBuf(c->dst, c->dstWidth, a, c->dstPitch); },
        [&] {
            const PlaneRows ops{ActiveDsp(), c->dstWidth};
            for (int32_t r : {a - 3, a - 1, a + 1, a + 3})
                RedoOddRow2x(c->dst, h, c->dstPitch, r, ops);
        });
}

void OSR_Bicubic_SeqBuf_3x_MT(OSR_CONTEXT* c) {
    if (!FillableContext(c)) return;
    const int32_t h = c->dstHeight, half = 3 * (h / 6);
    if (half < 6 || 2 * half != h) {
        OSR_Bicubic_SeqBuf_3x(c->dst, c->dstWidth, h, c->dstPitch);
        return;
    }
    FillInHalves<thread_OSR_Bicubic_SeqBuf_3x>(
        c, half, [&] { OSR_Bicubic_SeqBuf_3x(c->dst, c->dstWidth, half, c->dstPitch); },
        [&] {
            const PlaneRows ops{ActiveDsp(), c->dstWidth};
            const int32_t j = half / 3;
            for (int32_t pair : {j - 2, j - 1, j, j + 1})
                RedoPair3x(c->dst, h, c->dstPitch, pair, ops);
        });
}

void OSR_Bicubic_SeqBuf2_MT(OSR_CONTEXT* c) {
    if (!FillableContext(c)) return;
    const int32_t h = c->dstHeight, a = h / 2;
    if ((a & 1) || a < 6 || 2 * a != h) {
        OSR_Bicubic_SeqBuf(c->dst, c->dstWidth, h, c->dstPitch);
        return;
    }
    FillInHalves<thread_OSR_Bicubic_SeqBuf2>(
        c, a, [&] { OSR_Bicubic_SeqBuf(c->dst, c->dstWidth, a, c->dstPitch); }, [] {});
}
