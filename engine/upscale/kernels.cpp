// The exported kernels of the families in kernel_table.inc: one named
// instantiation per row.
#include "engine/upscale/chroma_double.h"
#include "engine/upscale/cubic_fill.h"
#include "engine/upscale/edge_pixel_kernels.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/trained_kernel.h"
#include "engine/upscale/video_bicubic_kernels.h"

// Each list repeats the parameter names of the LUPEX_OSR_SHAPE_ macro with the same suffix, so a
// name changed there must change here too.
#define LUPEX_OSR_CALL_PackedChroma \
    (src, srcWidth, srcHeight, srcPitch, dst, dstWidth, dstHeight, dstPitch)
#define LUPEX_OSR_CALL_BandedChroma \
    (src, srcWidth, srcHeight, srcPitch, dst, dstWidth, dstHeight, firstRow, endRow, dstPitch)
#define LUPEX_OSR_CALL_PlaneFill (buffer, width, height, pitch)
#define LUPEX_OSR_CALL_GridBlock (grid, pitch, table)
#define LUPEX_OSR_CALL_SevenPoint (plane, width, height, pitch, map, mapPitch, gain, work)
#define LUPEX_OSR_CALL_VideoScale \
    (src, dst, srcWidth, srcHeight, dstWidth, dstHeight, srcPitch, dstPitch, table)

// The kernel type comes last and variadic, so that commas between its template arguments survive
// the macro. The shape token selects both the parameter list and the matching call.
#define OSR_KERNEL(name, shape, ...)             \
    void name LUPEX_OSR_SHAPE_##shape {          \
        __VA_ARGS__::Run LUPEX_OSR_CALL_##shape; \
    }
#include "engine/upscale/kernel_table.inc"
#undef OSR_KERNEL
