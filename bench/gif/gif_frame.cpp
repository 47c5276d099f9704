/*
 * Builds the shared test frame and scores palettes against it. The crop is copied into two channel
 * orders in one pass, then our own quantiser turns the B, G, R copy into a palette and indices.
 * The frame is kept in a function static, so every caller reads the same data.
 */
#include "gif/gif_frame.h"

#include <cmath>
#include <cstring>

#include "common/mosaic.h"
#include "gif/quant/quant.h"

namespace lupex::bench {
namespace {

GifFrame Make() {
    GifFrame f;
    const std::vector<uint8_t>& mosaic = PhotoMosaicRgb();
    // A crop across several tiles of the mosaic.
    const int x0 = 700, y0 = 900;
    // Rounds up to a multiple of 4; 1920 * 3 = 5760 already is one, so these rows have no padding.
    f.stride = (kGifWidth * 3 + 3) & ~3;
    f.bgr.assign(size_t(f.stride) * kGifHeight, 0);
    f.rgba.resize(size_t(kGifWidth) * kGifHeight * 4);
    for (int y = 0; y < kGifHeight; ++y)
        for (int x = 0; x < kGifWidth; ++x) {
            const uint8_t* p = &mosaic[(size_t(y0 + y) * kMosaicWidth + x0 + x) * 3];
            uint8_t* b = &f.bgr[size_t(y) * f.stride + 3 * x];
            b[0] = p[2];
            b[1] = p[1];
            b[2] = p[0];
            uint8_t* a = &f.rgba[(size_t(y) * kGifWidth + x) * 4];
            a[0] = p[0];
            a[1] = p[1];
            a[2] = p[2];
            a[3] = 255;
        }
    f.palette.assign(1024, 0);
    f.indices.assign(size_t(kGifWidth) * kGifHeight, 0);
    OMQuantContext* q = OMQuant_CreatePalette(OMQUANT_WU);
    // The palette has to be filled before the remap, which reads it.
    OMQuant_GetPalette(q, f.bgr.data(), f.stride, kGifWidth, kGifHeight, 256, f.palette.data());
    OMQuant_Remapfloyd(q, f.bgr.data(), f.stride, f.indices.data(), kGifWidth, kGifWidth,
                       kGifHeight, f.palette.data());
    OMQuant_DestroyPalette(q);
    return f;
}

}  // namespace

const GifFrame& BenchGifFrame() {
    static const GifFrame frame = Make();
    return frame;
}

double PalettePsnr(const GifFrame& frame, const uint8_t* palette, const uint8_t* indices,
                   int64_t indexStride) {
    double se = 0;
    for (int y = 0; y < kGifHeight; ++y)
        for (int x = 0; x < kGifWidth; ++x) {
            const uint8_t* c = palette + 4 * indices[y * indexStride + x];
            const uint8_t* p = &frame.bgr[size_t(y) * frame.stride + 3 * x];
            // The bytes are promoted to int before the subtraction, so negative differences do not
            // wrap.
            for (int k = 0; k < 3; ++k) se += double(c[k] - p[k]) * (c[k] - p[k]);
        }
    // A mean squared error of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB; identical pixels
    // give infinity.
    return 10.0 * std::log10(255.0 * 255.0 * 3.0 * kGifWidth * kGifHeight / se);
}

}  // namespace lupex::bench
