// Small utilities of the image library: status filtering, rectangle checks,
// one-colour RGB to YUV, the colour-distance mask and stream copying.
#include <cstring>

#include "imaging/bitmap/error_lists.h"
#include "imaging/pp_wrapper.h"

namespace lupex::imaging {
namespace {

// Converts single colours, checks rectangles and status codes, builds a grey mask from two key
// colours and copies streams in bounded chunks. The colour conversion sends a one-pixel image
// through a post-processor obtained from the manager, and its two public forms differ only in the
// destination id. The other functions work directly on their arguments. Nothing is kept between
// calls, though the stream copy moves the positions of the streams it is given.
MStatus RgbToYuv(OMCM_CMgr* manager, uint32_t dstId, uint8_t r, uint8_t g, uint8_t b, uint32_t* y,
                 uint32_t* u, uint32_t* v) {
    MPP_IMAGE_DESC dst, src;
    MPP_PARAM param;
    std::memset(&dst, 0, sizeof dst);
    std::memset(&src, 0, sizeof src);
    std::memset(&param, 0, sizeof param);
    dst.colorId = dstId;
    dst.width = dst.height = 1;
    src.colorId = MD_COLOR_RGB24;
    src.width = src.height = 1;
    param.mode = MPP_MODE_SPLIT;

    MdPPWrapper* wrapper = nullptr;
    MPP_HANDLE handle = nullptr;
    MStatus status = MdPPWrapperCreateEx(manager, &wrapper, &dst, &src, &param, &handle);
    if (status != MOK) return status;
    // Each plane gets 16 bytes for one sample, matching the pitch of 16 passed for each plane.
    uint8_t out[3][16] = {};
    // The bytes go in as blue, green, red, the order this call uses for MD_COLOR_RGB24.
    uint8_t in[16] = {b, g, r};
    uint8_t* dstPlanes[3] = {out[0], out[1], out[2]};
    uint8_t* srcPlanes[3] = {in, nullptr, nullptr};
    const int32_t pitches[3] = {16, 16, 16};
    const MIntRect rect = {0, 0, 1, 1};
    status = MPProcess(handle, dstPlanes, &rect, pitches, srcPlanes, pitches);
    MdPPWrapperDestroy(wrapper);
    if (status != MOK) return status;
    // Each output may be null when the caller does not want that channel. On a failure none of
    // them is written.
    if (y) *y = out[0][0];
    if (u) *u = out[1][0];
    if (v) *v = out[2][0];
    return MOK;
}

constexpr int32_t kCopyChunk = 64 * 1024;

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

// Reduces a status to the codes a caller is allowed to see. A code in the list passes unchanged,
// and any other failure becomes the first entry, so the list needs at least one entry and its
// order matters.
MStatus MdUtilConvertErrorCode(MStatus code, const int32_t* list, int32_t count) {
    if (code == MOK) return MOK;
    if (!list) return MERR_INVALID_PARAM;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == code) return code;
    return list[0];
}

int32_t MdUtilIsRectValid(const MIntRect* rect, int32_t width, int32_t height) {
    if (!rect) return 0;
    // Right and bottom are exclusive: in a bitmap 100 wide, left 0 and right 100 is valid. Empty
    // or inverted rectangles fail.
    return rect->right > rect->left && rect->bottom > rect->top && rect->left >= 0 &&
           rect->top >= 0 && rect->right <= width && rect->bottom <= height;
}

void MdUtilFlipUpDownRect(int32_t height, MIntRect* rect) {
    if (!rect) return;
    // The old top is saved because the next line overwrites it. With height 100, rows 10 to 30
    // become 70 to 90, so the rectangle keeps its height.
    const int32_t top = rect->top;
    rect->top = height - rect->bottom;
    rect->bottom = height - top;
}

MStatus MdUtilRGB2YUV(OMCM_CMgr* manager, uint8_t r, uint8_t g, uint8_t b, uint32_t* y, uint32_t* u,
                      uint32_t* v) {
    return RgbToYuv(manager, MD_COLOR_I420, r, g, b, y, u, v);
}

MStatus MdUtilRGB2YUV_YCbCr(OMCM_CMgr* manager, uint8_t r, uint8_t g, uint8_t b, uint32_t* y,
                            uint32_t* u, uint32_t* v) {
    return RgbToYuv(manager, MD_COLOR_I420_FULL, r, g, b, y, u, v);
}

MStatus MdGetMaskBuffer(const MdBitmap* src, uint32_t colorA, uint32_t colorB, MdBitmap* mask) {
    if (!src || !mask) return MERR_INVALID_PARAM;
    if (src->colorId != MD_COLOR_RGB24 || mask->colorId != MD_COLOR_GRAY8) return MERR_UNSUPPORTED;
    if (src->width != mask->width || src->height != mask->height) return MERR_INVALID_PARAM;
    if (!src->plane[0] || !mask->plane[0]) return MERR_INVALID_PARAM;
    // Channel c of a colour is compared with pixel byte c.
    const int a[3] = {int(colorA >> 16) & 0xFF, int(colorA >> 8) & 0xFF, int(colorA) & 0xFF};
    const int b[3] = {int(colorB >> 16) & 0xFF, int(colorB >> 8) & 0xFF, int(colorB) & 0xFF};
    // Finds the first channel in which the two colours differ. That channel alone grades the
    // pixels between them, and equal colours are refused because span would be 0.
    int k = 0;
    while (k < 3 && a[k] == b[k]) ++k;
    if (k == 3) return MERR_INVALID_PARAM;
    const int span = a[k] - b[k];
    for (int32_t yy = 0; yy < src->height; ++yy) {
        const uint8_t* p = src->plane[0] + int64_t(yy) * src->pitch[0];
        uint8_t* m = mask->plane[0] + int64_t(yy) * mask->pitch[0];
        for (int32_t x = 0; x < src->width; ++x, p += 3) {
            // Exact matches are settled first: colour B gives 255 and colour A gives 0, whatever
            // the other channels would suggest.
            if (p[0] == b[0] && p[1] == b[1] && p[2] == b[2]) {
                m[x] = 255;
            } else if (p[0] == a[0] && p[1] == a[1] && p[2] == a[2]) {
                m[x] = 0;
            } else {
                // Measures how far the pixel lies from B towards A in channel k. With A 200, B 100
                // and a pixel of 150, w is 50 * 255 / 100 = 127 and the mask gets 128. A negative
                // span works as well, since both signs cancel.
                const int w = (p[k] - b[k]) * 255 / span;
                // Values beyond B are held at 255 and values beyond A at 0, so the conversion to a
                // byte cannot wrap.
                m[x] = uint8_t(w < 0 ? 255 : w >= 256 ? 0 : 255 - w);
            }
        }
    }
    return MOK;
}

MStatus MdUtilCopyStream(MStream* src, MStream* dst) {
    if (!src) return MERR_INVALID_PARAM;
    if (MStreamSeek(src, MSTREAM_SEEK_START, 0) != 0) return MERR_SHORT_READ;
    const int32_t size = MStreamGetSize(src);
    if (size < 0) return MERR_SHORT_READ;
    if (size == 0) return MOK;
    // A small stream gets a buffer of just its size. A stream of 150000 bytes is moved as 65536,
    // 65536 and 18928.
    const int32_t chunk = size < kCopyChunk ? size : kCopyChunk;
    auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, chunk));
    if (!buffer) return MERR_NO_MEMORY;
    MStatus status = MOK;
    for (int32_t left = size; left > 0 && status == MOK;) {
        const int32_t want = left < chunk ? left : chunk;
        int32_t got = 0;
        // A read may return fewer bytes than asked, so it is repeated until the chunk is full. A
        // result of 0 or less ends it as a short read.
        while (got < want) {
            const int32_t n = MStreamRead(src, buffer + got, want - got);
            if (n <= 0) break;
            got += n;
        }
        if (got < want) status = MERR_SHORT_READ;
        // The bytes obtained before a short read are still written. With a null dst this loop is
        // skipped and the source is merely read through. A failed write replaces a short-read
        // status.
        for (int32_t put = 0; dst && put < got;) {
            const int32_t n = MStreamWrite(dst, buffer + put, got - put);
            if (n <= 0) {
                status = MERR_WRITE;
                break;
            }
            put += n;
        }
        left -= got;
    }
    MMemFree(nullptr, buffer);
    return status;
}
