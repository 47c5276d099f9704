// The quantiser object: one palette method with its lookup table, and the
// one-shot, split and asynchronous forms of Wu's method.
#include <cstring>

#include "gif/quant/quant_internal.h"
#include "platform/internal.h"

namespace lupex::quant {
namespace {

// These entry points check their arguments, branch on the method stored in the context and hand
// the work to the builders and remaps. The context owns the lookup table that a palette call fills
// and a later remap reads, so the palette has to be built on the same context first. Wu's method
// can also run in two steps: an init call gathers a histogram into a new moments buffer, and a
// process call turns it into palette and table and frees the buffer. The Asyn forms run both steps
// on a buffer the caller supplies and keeps.
bool ValidStride(int64_t stride, int32_t width) {
    return stride >= int64_t(width);
}

}  // namespace

// The product is taken in 64 bits, so a width near INT32_MAX cannot wrap to a small row size. As
// width must be positive, a zero or negative stride fails too; a width of 5 needs a stride of at
// least 15.
bool ValidImage(const uint8_t* pixels, int64_t stride, int32_t width, int32_t height) {
    return pixels && width > 0 && height > 0 && stride >= 3 * int64_t(width);
}

}  // namespace lupex::quant

using namespace lupex::quant;

// The caller owns the result and releases it with OMQuant_DestroyPalette. A method other than
// OMQUANT_WU gets the quick table, even a value that the palette call does not know.
OMQuantContext* OMQuant_CreatePalette(int32_t method) {
    auto* c = static_cast<OMQuantContext*>(MMemAlloc(nullptr, int32_t(sizeof(OMQuantContext))));
    if (!c) return nullptr;
    // Clearing the struct leaves table and guard null until they are allocated, so the failure
    // path below never hands leftover heap bytes to MMemFree.
    std::memset(c, 0, sizeof *c);
    c->method = method;
    const int32_t tableBytes =
        method == OMQUANT_WU ? OMQUANT_WU_TAG_BYTES : OMQUANT_QUICK_TABLE_BYTES;
    c->table = static_cast<uint8_t*>(lupex::platform::AllocZeroed(nullptr, tableBytes));
    if (c->table && method == OMQUANT_WU) {
        c->guard = static_cast<uint8_t*>(MMemAlloc(nullptr, kGuardBytes));
        if (c->guard) BuildGuardTable(c->guard);
    }
    // A null guard is the normal state for the other methods, so it counts as a failure for Wu
    // alone.
    if (!c->table || (method == OMQUANT_WU && !c->guard)) {
        OMQuant_DestroyPalette(c);
        return nullptr;
    }
    return c;
}

// The table and guard go first because their pointers live in the context. Moments buffers from
// the init calls are not recorded there, so they are not released here.
MStatus OMQuant_DestroyPalette(OMQuantContext* context) {
    if (!context) return MERR_INVALID_PARAM;
    MMemFree(nullptr, context->table);
    MMemFree(nullptr, context->guard);
    MMemFree(nullptr, context);
    return MOK;
}

// Fills the palette and, as a side effect, the context's table, which a remap then needs together
// with that same palette. The quick-table builder also reorders the entries, so a palette copied
// earlier would not match the table.
MStatus OMQuant_GetPalette(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                           int32_t width, int32_t height, int32_t count, uint8_t* palette) {
    if (!context || !pixels || !palette) return MERR_INVALID_PARAM;
    const int32_t method = context->method;
    // An unknown method returns MOK before the image is checked and leaves the palette as it was.
    if (method != OMQUANT_MEDIAN_CUT && method != OMQUANT_NEURAL_NET && method != OMQUANT_WU)
        return MOK;
    if (!ValidImage(pixels, stride, width, height)) return MERR_INVALID_PARAM;
    const Image image{pixels, stride, width, height};
    switch (method) {
        case OMQUANT_MEDIAN_CUT:
            if (count < 1 || count > kPaletteEntries) return MERR_INVALID_PARAM;
            return MedianCut(image, count, palette, context->table);
        case OMQUANT_NEURAL_NET:
            NeuralNet(image, palette, context->table);
            return MOK;
        // Only OMQUANT_WU can arrive here, since the test above has returned for other unlisted
        // values.
        default:
            return WuOneShot(image, palette, context->table, nullptr);
    }
}

// For the quick-table methods the source pixels are changed: the diffused error is written back
// into them, so a second remap of the same buffer starts from altered colours. The Wu remap reads
// them through a const pointer.
MStatus OMQuant_Remapfloyd(OMQuantContext* context, uint8_t* pixels, int32_t stride,
                           uint8_t* indices, int32_t indexStride, int32_t width, int32_t height,
                           const uint8_t* palette) {
    if (!context || !pixels || !indices || !palette) return MERR_INVALID_PARAM;
    if (!ValidImage(pixels, stride, width, height) || !ValidStride(indexStride, width))
        return MERR_INVALID_PARAM;
    if (context->method == OMQUANT_WU)
        return wu_RemapFloyd(Image{pixels, stride, width, height}, indices, indexStride,
                             context->table, context->guard, palette);
    RemapFloyd(pixels, stride, indices, indexStride, width, height, context->table, palette);
    return MOK;
}

MStatus OMQuant_RemapfloydMask(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                               const uint8_t* mask, int32_t maskStride, uint8_t* indices,
                               int32_t indexStride, int32_t width, int32_t height,
                               const uint8_t* palette) {
    if (!context || !pixels || !mask || !indices || !palette) return MERR_INVALID_PARAM;
    // The other methods have no masked remap; they return MOK here with the indices unwritten.
    if (context->method != OMQUANT_WU) return MOK;
    if (!ValidImage(pixels, stride, width, height) || !ValidStride(indexStride, width) ||
        !ValidStride(maskStride, width))
        return MERR_INVALID_PARAM;
    return wu_RemapFloydMask(Image{pixels, stride, width, height}, mask, maskStride, indices,
                             indexStride, context->table, context->guard, palette);
}

MStatus OMQuant_GetPaletteMask(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                               const uint8_t* mask, int32_t maskStride, int32_t width,
                               int32_t height, int32_t count, uint8_t* palette, int32_t* busy,
                               int32_t* histogramFlag) {
    if (!context || !pixels || !mask || !palette) return MERR_INVALID_PARAM;
    // For the other methods neither the palette nor the two output flags are touched. For Wu the
    // sizes are checked further down, in wu_GetPaletteMask.
    if (context->method != OMQUANT_WU) return MOK;
    return wu_GetPaletteMask(pixels, stride, palette, context->table, mask, maskStride, width,
                             height, count, busy, histogramFlag);
}

// On success the new buffer passes to the caller through *moments, and OMQuant_PaletteProcess or
// OMQuant_PaletteProcessMask takes it back and frees it. On failure *moments keeps its old value.
MStatus OMQuant_PaletteInitMask(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                                const uint8_t* mask, int32_t maskStride, int32_t width,
                                int32_t height, uint8_t* palette, void** moments,
                                int32_t* histogramFlag) {
    if (!context || !pixels || !mask || !palette || !moments) return MERR_INVALID_PARAM;
    // The histogram is added to what the buffer holds, so it must start at zero. It is allocated
    // for the other methods as well, because the process call rejects a null buffer.
    void* buffer = lupex::platform::AllocZeroed(nullptr, OMQUANT_WU_MOMENTS_BYTES);
    if (!buffer) return MERR_NO_MEMORY;
    if (context->method == OMQUANT_WU) {
        const MStatus status =
            wu_PaletteInitMask(pixels, stride, mask, maskStride, palette, width, height,
                               static_cast<OMQuantWuMoment*>(buffer), histogramFlag);
        if (status != MOK) {
            MMemFree(nullptr, buffer);
            return status;
        }
    }
    *moments = buffer;
    return MOK;
}

// Follows the same ownership rule as OMQuant_PaletteInitMask: the buffer is the caller's after
// MOK, and is already freed after a builder error.
MStatus OMQuant_PaletteInit(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                            int32_t width, int32_t height, uint8_t* palette, void** moments) {
    if (!context || !pixels || !palette || !moments) return MERR_INVALID_PARAM;
    void* buffer = lupex::platform::AllocZeroed(nullptr, OMQUANT_WU_MOMENTS_BYTES);
    if (!buffer) return MERR_NO_MEMORY;
    if (context->method == OMQUANT_WU) {
        const MStatus status = wu_PaletteInit(pixels, stride, palette, width, height,
                                              static_cast<OMQuantWuMoment*>(buffer));
        if (status != MOK) {
            MMemFree(nullptr, buffer);
            return status;
        }
    }
    *moments = buffer;
    return MOK;
}

// Once the pointer check has passed, the buffer is freed whatever the method or status, and the
// caller must drop its pointer. If that check fails, the buffer still belongs to the caller.
MStatus OMQuant_PaletteProcessMask(OMQuantContext* context, const uint8_t* pixels, int32_t reserved,
                                   int32_t width, int32_t height, int32_t count, uint8_t* palette,
                                   void* moments, int32_t* busy) {
    if (!context || !pixels || !palette || !moments) return MERR_INVALID_PARAM;
    MStatus status = MOK;
    if (context->method == OMQUANT_WU)
        status = wu_GetPalette2(pixels, palette, context->table, width, height, count,
                                static_cast<OMQuantWuMoment*>(moments), busy);
    else if (busy)
        *busy = 0;
    MMemFree(nullptr, moments);
    return status;
}

// A null busy pointer is allowed, so this form shares the masked one's body and its freeing of the
// moments.
MStatus OMQuant_PaletteProcess(OMQuantContext* context, const uint8_t* pixels, int32_t reserved,
                               int32_t width, int32_t height, int32_t count, uint8_t* palette,
                               void* moments) {
    return OMQuant_PaletteProcessMask(context, pixels, reserved, width, height, count, palette,
                                      moments, nullptr);
}

// Runs both Wu steps in one call without the process-wide cube. The caller must pass zeroed
// moments and keeps ownership; they hold cumulative sums afterwards, so they need clearing before
// another run.
MStatus OMQuant_AsynGetPaletteMask(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                                   const uint8_t* mask, int32_t maskStride, int32_t width,
                                   int32_t height, int32_t count, uint8_t* palette, int32_t* busy,
                                   int32_t* histogramFlag, void* moments) {
    if (!context || !pixels || !mask || !palette || !moments) return MERR_INVALID_PARAM;
    if (context->method != OMQUANT_WU) return MOK;
    auto* m = static_cast<OMQuantWuMoment*>(moments);
    MStatus status = wu_PaletteInitMask(pixels, stride, mask, maskStride, palette, width, height, m,
                                        histogramFlag);
    if (status == MOK)
        status = wu_GetPalette2(pixels, palette, context->table, width, height, count, m, busy);
    return status;
}

// The moments follow the rules of OMQuant_AsynGetPaletteMask: zeroed on entry, cumulative on
// return, freed by the caller.
MStatus OMQuant_AsynGetPalette(OMQuantContext* context, const uint8_t* pixels, int32_t stride,
                               int32_t width, int32_t height, int32_t count, uint8_t* palette,
                               void* moments) {
    if (!context || !pixels || !palette || !moments) return MERR_INVALID_PARAM;
    if (context->method != OMQUANT_WU) return MOK;
    auto* m = static_cast<OMQuantWuMoment*>(moments);
    MStatus status = wu_PaletteInit(pixels, stride, palette, width, height, m);
    if (status == MOK)
        status = wu_GetPalette2(pixels, palette, context->table, width, height, count, m, nullptr);
    return status;
}

// Works in place on the mask and can only clear entries, so calls for several image pairs can
// narrow one mask step by step. A width or height of zero or less does nothing and returns MOK.
MStatus OMQuant_MMBD(const uint8_t* imageA, const uint8_t* imageB, int32_t stride, uint8_t* mask,
                     int32_t maskStride, int32_t width, int32_t height) {
    if (!imageA || !imageB || !mask) return MERR_INVALID_PARAM;
    for (int32_t y = 0; y < height; ++y) {
        // The row offset is widened before the multiplication, as y times stride can pass 32 bits
        // in a large image.
        const uint8_t* a = imageA + int64_t(y) * stride;
        const uint8_t* b = imageB + int64_t(y) * stride;
        uint8_t* m = mask + int64_t(y) * maskStride;
        for (int32_t x = 0; x < width; ++x) {
            // An entry that is already zero has nothing left to clear, so its pixels are not
            // compared.
            if (!m[x]) continue;
            bool unchanged = true;
            for (int32_t k = 0; k < 3; ++k)
                unchanged = unchanged && uint8_t(a[3 * x + k] - b[3 * x + k]) <= 3;
            if (unchanged) m[x] = 0;
        }
    }
    return MOK;
}
