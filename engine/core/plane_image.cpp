// Plane-image records: sub-images, crop rectangles, the engine's own image
// allocator and the small exported helpers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/otv.h"
#include "engine/core/plane_layout.h"
#include "platform/internal.h"

namespace lupex::engine {
namespace {

// A missing plane stays null instead of becoming a small bogus address, so later null checks on
// the sub-image still work.
uint8_t* Advance(uint8_t* plane, int64_t offset) {
    return plane ? plane + offset : nullptr;
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

// Builds a view, not a copy: the planes point into the parent's pixels and the pitches are the
// parent's. The view is valid only as long as those pixels are, and the rectangle is not compared
// with the parent's size.
OSVLOFFSCREEN* otvGetInterstedImg(OSVLOFFSCREEN* out, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom, const OSVLOFFSCREEN* parent) {
    if (!out || !parent) return out;
    // Working on a local record lets `out` and `parent` be the same object.
    OSVLOFFSCREEN img = *parent;
    img.width = right - left;
    img.height = bottom - top;
    const int64_t l = left, t = top;
    switch (parent->format) {
        case OSVL_PAF_YUYV:
        case OSVL_PAF_UYVY:
            // Two bytes per pixel. An even `left` is needed to start on a whole four-byte pixel
            // pair.
            img.plane[0] = Advance(parent->plane[0], t * parent->pitch[0] + 2 * l);
            break;
        case OSVL_PAF_I420:
            img.plane[0] = Advance(parent->plane[0], t * parent->pitch[0] + l);
            // Chroma is halved both ways: top = 100 and left = 40 give chroma row 50, column 20.
            img.plane[1] = Advance(parent->plane[1], (t / 2) * parent->pitch[1] + l / 2);
            img.plane[2] = Advance(parent->plane[2], (t / 2) * parent->pitch[2] + l / 2);
            break;
        case OSVL_PAF_I422:
            img.plane[0] = Advance(parent->plane[0], t * parent->pitch[0] + l);
            img.plane[1] = Advance(parent->plane[1], t * parent->pitch[1] + l / 2);
            img.plane[2] = Advance(parent->plane[2], t * parent->pitch[2] + l / 2);
            break;
        case OSVL_PAF_NV12:
        case OSVL_PAF_NV21:
            img.plane[0] = Advance(parent->plane[0], t * parent->pitch[0] + l);
            // l / 2 pairs of two bytes make l bytes, which holds for an even `left`; an odd one
            // would start on the second byte of a pair.
            img.plane[1] = Advance(parent->plane[1], (t / 2) * parent->pitch[1] + l);
            break;
        case OSVL_PAF_NV16:
        case OSVL_PAF_NV61:
            img.plane[0] = Advance(parent->plane[0], t * parent->pitch[0] + l);
            img.plane[1] = Advance(parent->plane[1], t * parent->pitch[1] + l);
            break;
        default:
            // Other formats are treated as one byte per pixel. Only plane 0 moves, and other plane
            // pointers stay as in the parent.
            img.plane[0] = Advance(parent->plane[0], t * parent->pitch[0] + l);
            break;
    }
    *out = img;
    return out;
}

// Computes a centred crop of frame size divided by zoom. Note that height comes before width. A
// 1080 by 1920 frame at zoom 1.5 gives 720 by 1280 with top = 180 and left = 320.
void otvGetInterstedRect(MIntRect* out, int32_t height, int32_t width, float zoom) {
    if (!out) return;
    // A zoom below 1 (or NaN) would give a crop larger than the frame or a
    // division by zero; it is taken as no zoom.
    if (!(zoom >= 1.0f)) zoom = 1.0f;
    int32_t ch = static_cast<int32_t>(static_cast<float>(height) / zoom);
    int32_t cw = static_cast<int32_t>(static_cast<float>(width) / zoom);
    int32_t top = (height - ch) / 2;
    int32_t left = (width - cw) / 2;
    // Even offsets and sizes keep the crop on whole chroma samples. A height of 1000 at zoom 3
    // gives ch = 333 and top = 333, both raised to 334, so bottom = 668.
    if (top & 1) ++top;
    if (left & 1) ++left;
    if (ch & 1) ++ch;
    if (cw & 1) ++cw;
    out->left = left;
    out->top = top;
    // Rounding up can pass the frame's edge: a height of 5 at zoom 1 gives ch = 6, cut back to 5
    // here.
    out->bottom = std::min(height, top + ch);
    out->right = std::min(width, left + cw);
}

// Moves the crop against the shift by an even amount, keeps its size and holds it within the
// frame. What the move could not absorb remains in `shift`. With left = 100 and dx = 7 the crop
// moves to 94 and dx becomes 1; with dx = -3 it moves to 104 and dx is again 1.
void ShiftInterstedRect(const MIntRect* rect, MIntRect* out, OTV_SHIFT* shift, int32_t frameHeight,
                        int32_t frameWidth) {
    if (!rect || !out || !shift) return;
    const int32_t h = rect->bottom - rect->top;
    const int32_t w = rect->right - rect->left;
    // Clearing bit 0 gives the next even value at or below the component.
    int32_t newTop = std::max(0, rect->top - (shift->dy & ~1));
    if (newTop + h > frameHeight) newTop = frameHeight - h;
    int32_t newLeft = std::max(0, rect->left - (shift->dx & ~1));
    if (newLeft + w > frameWidth) newLeft = frameWidth - w;
    const MIntRect r{newLeft, newTop, newLeft + w, newTop + h};
    // `rect` is still read here, so `out` is written last; both may be the same rectangle.
    shift->dx += newLeft - rect->left;
    shift->dy += newTop - rect->top;
    *out = r;
}

int32_t Check_Rect(const OSVLOFFSCREEN* frame, MIntRect* rect) {
    if (!frame || !rect) return 0;
    // Widened so that adding 100 below can't overflow.
    const int64_t l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    // Each side must be longer than 100: exactly 100 fails and 101 passes. A refused rectangle is
    // left unchanged.
    if (b > frame->height || t < 0 || r > frame->width || l < 0 || t + 100 >= b || l + 100 >= r)
        return 0;
    // Alignment goes outward, so the result still contains the original: left 11 becomes 10 and
    // right 201 becomes 202.
    rect->top &= ~1;
    rect->left &= ~1;
    rect->right = (rect->right + 1) & ~1;
    rect->bottom = (rect->bottom + 1) & ~1;
    return 1;
}

MStatus Creat_Image(MMemHandle mem, OSVLOFFSCREEN** out, int32_t width, int32_t height,
                    uint32_t format) {
    if (!out) return MERR_INVALID_PARAM;
    // Odd sizes lose their last row or column, so 641 by 481 becomes 640 by 480, and a size of 1
    // becomes 0 and is refused.
    const int64_t w = width & ~1, h = height & ~1;
    if (w <= 0 || h <= 0) return MERR_INVALID_PARAM;
    // Only the 4:2:0 layouts have a block layout here; the others would be a
    // record over a zero-byte request.
    if (format != OSVL_PAF_I420 && format != OSVL_PAF_NV12 && format != OSVL_PAF_NV21)
        return MERR_UNSUPPORTED;
    // First pass without a block: it only yields the byte count. The second pass below sets the
    // planes once the memory exists.
    const int64_t bytes = LayOutImage(format, int32_t(w), int32_t(h), nullptr, nullptr);
    if (!lupex::platform::FitsInt32Size(bytes)) return MERR_INVALID_PARAM;

    OSVLOFFSCREEN* img = AllocateArray<OSVLOFFSCREEN>(mem, 1);
    if (!img) return MERR_NO_MEMORY;
    uint8_t* block = static_cast<uint8_t*>(Allocate(mem, bytes));
    if (!block) {
        // AllocateArray zeroes the record, so plane[0] is still null and only the record itself is
        // freed.
        Release_Image(mem, &img);
        return MERR_NO_MEMORY;
    }
    // 128 is mid-grey in luma and neutral in chroma, so an unwritten image shows as plain grey.
    std::memset(block, 128, static_cast<size_t>(bytes));
    LayOutImage(format, int32_t(w), int32_t(h), block, img);
    *out = img;
    return MOK;
}

void Release_Image(MMemHandle mem, OSVLOFFSCREEN** image) {
    if (!image || !*image) return;
    // plane[0] is the start of the single block that holds the chroma planes too, so it alone is
    // freed, and before the record that stores it. A sub-image with an advanced plane[0] must not
    // be passed here.
    Release(mem, (*image)->plane[0]);
    Release(mem, *image);
}

void Image_down_16(const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst) {
    if (!src || !dst || !src->plane[0] || !dst->plane[0]) return;
    // Only destination pixels whose source sample exists are written.
    const int32_t w = std::min<int64_t>(dst->width, (int64_t(src->width) + 15) / 16);
    const int32_t h = std::min<int64_t>(dst->height, (int64_t(src->height) + 15) / 16);
    for (int32_t y = 0; y < h; ++y) {
        // Plain point sampling of plane 0, without averaging: a source 33 wide yields three
        // samples, at columns 0, 16 and 32.
        const uint8_t* s = src->plane[0] + int64_t(16 * y) * src->pitch[0];
        uint8_t* d = dst->plane[0] + int64_t(y) * dst->pitch[0];
        for (int32_t x = 0; x < w; ++x) d[x] = s[16 * x];
    }
}

// Copies the clipped rectangle to the top left corner of `dst`. Unlike otvCopyImageRect, a part
// cut off at the left or top does not move the destination start.
void Image_Rect_Copy(const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst, const MIntRect* rect) {
    if (!src || !dst || !rect || !src->plane[0] || !dst->plane[0]) return;
    // The rectangle is clipped to the source before its size is taken.
    const int32_t left = std::max(0, rect->left), top = std::max(0, rect->top);
    const int32_t right = std::min(rect->right, src->width);
    const int32_t bottom = std::min(rect->bottom, src->height);
    const int32_t rows = std::min(dst->height, bottom - top);
    const int32_t length = std::min(dst->width, right - left);
    // A rectangle wholly outside the source gives a negative size and ends here, before the casts
    // to size_t.
    if (rows <= 0 || length <= 0) return;
    const bool yuyv = src->format == OSVL_PAF_YUYV;
    const int64_t rowBytes = yuyv ? 2 * int64_t(length) : length;
    const int64_t col = yuyv ? 2 * int64_t(left) : left;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(dst->plane[0] + int64_t(y) * dst->pitch[0],
                    src->plane[0] + int64_t(top + y) * src->pitch[0] + col, size_t(rowBytes));
    if (src->format == OSVL_PAF_I420) {
        for (int p = 1; p <= 2; ++p) {
            if (!src->plane[p] || !dst->plane[p]) continue;
            for (int32_t y = 0; y < rows / 2; ++y)
                std::memcpy(dst->plane[p] + int64_t(y) * dst->pitch[p],
                            src->plane[p] + int64_t(top / 2 + y) * src->pitch[p] + left / 2,
                            size_t(length / 2));
        }
    } else if (src->format == OSVL_PAF_NV12 || src->format == OSVL_PAF_NV21) {
        if (!src->plane[1] || !dst->plane[1]) return;
        // Clearing bit 0 of `left` starts the copy on a whole pair: left = 5 begins at byte 4, the
        // pair of pixels 4 and 5.
        for (int32_t y = 0; y < rows / 2; ++y)
            std::memcpy(dst->plane[1] + int64_t(y) * dst->pitch[1],
                        src->plane[1] + int64_t(top / 2 + y) * src->pitch[1] + (left & ~1),
                        size_t(length));
    }
}
