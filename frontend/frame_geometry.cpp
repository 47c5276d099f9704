/*
 * Turns an image size into pitch, luma rows and total bytes: three wrappers choose the pitch and
 * rows, and LayoutSemiPlanar checks them and fills the result only when everything fits.
 */
#include "frontend/frame_geometry.h"

#include "platform/internal.h"

namespace lupex::frontend {

bool LayoutSemiPlanar(int64_t width, int64_t height, int64_t pitch, int64_t lumaRows,
                      SemiPlanarLayout* out) {
    if (width < 1 || height < 1 || pitch < width || lumaRows < height) return false;
    // Width and height are no larger than these two, so they fit as well.
    if (!platform::FitsInt32Size(pitch) || !platform::FitsInt32Size(lumaRows)) return false;
    // A 5 x 3 image with pitch 5 has 2 chroma rows, the last 6 bytes long: 15 + 5 + 6 = 26 bytes.
    const int64_t chromaRows = (height + 1) / 2;
    const int64_t chromaRowBytes = 2 * ((width + 1) / 2);
    // Every factor is below 2^31, so the sum cannot overflow 64 bits.
    const int64_t bytes = pitch * lumaRows + pitch * (chromaRows - 1) +
                          (chromaRowBytes > pitch ? chromaRowBytes : pitch);
    int32_t total;
    if (!platform::CheckedSize(bytes, &total)) return false;
    *out = {int32_t(pitch), int32_t(lumaRows), total};
    return true;
}

bool LayoutJpegFrame(int32_t width, int32_t height, SemiPlanarLayout* out) {
    return LayoutSemiPlanar(width, height, width, height, out);
}

bool LayoutRawFrame(int32_t width, int32_t height, int32_t align, SemiPlanarLayout* out) {
    if (align < 1 || width < 1 || height < 1) return false;
    // Rounding up in 64 bits cannot wrap; width 1921 with align 64 becomes 1984.
    const int64_t a = align;
    return LayoutSemiPlanar(width, height, a * ((width + a - 1) / a), a * ((height + a - 1) / a),
                            out);
}

bool LayoutOutputImage(int32_t width, int32_t height, SemiPlanarLayout* out) {
    if (width < 1) return false;
    return LayoutSemiPlanar(width, height, (int64_t(width) + 3) & ~int64_t(3), height, out);
}

}  // namespace lupex::frontend
