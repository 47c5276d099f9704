// Colour fill of a bitmap rectangle: exact, or blended by an opacity in
// percent and an optional 8-bit grey mask, for the 16-, 24- and 32-bit RGB
// ids and planar 4:2:0.
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/error_lists.h"

namespace lupex::imaging {
namespace {

// Weights are opacity x 81 (out of 8100 for 100 %) times 256 for a whole
// pixel or times 255 - mask: 2^21 stands for one, so 100 % and mask 0 move a
// channel 2073600 / 2097152 of the way.
constexpr int32_t kOpacityUnit = 81;
// The largest product in a blend is 255 x 2073600 = 528768000, which fits in 32 bits.
constexpr int32_t kWeightShift = 21;

// The shift rounds down, so falling channels move slightly further than rising ones. At weight
// 2073600 a channel going from 0 to 255 stops at 252, and one going from 255 to 0 stops at 2. An
// exact colour therefore has to be copied, not blended.
int32_t Blend(int32_t old, int32_t target, int32_t weight) {
    return old + (((target - old) * weight) >> kWeightShift);
}

struct Colour {
    uint8_t c0, c1, c2;
};

// Keeps the top 5, 6 and 5 bits of the three channels: 246, 16, 45 gives 0xF000 | 0x0080 | 0x0005
// = 0xF085.
uint16_t Word565(uint8_t hi, uint8_t mid, uint8_t lo) {
    return uint16_t(((hi << 8) & 0xF800) | ((mid << 3) & 0x7E0) | (lo >> 3));
}

// How one colour id lays the colour's bytes out.
enum class Kind { Rgb565, Bgr565, Rgb24, Bgr24, Argb32, Abgr32, I420, I420Full, Other };

// Other covers the ids that FillColor refuses; ColourBytes still has sizes for some of them.
Kind KindOf(uint32_t id) {
    switch (id) {
        case MD_COLOR_RGB565:
            return Kind::Rgb565;
        case MD_COLOR_BGR565:
            return Kind::Bgr565;
        case MD_COLOR_RGB24:
            return Kind::Rgb24;
        case MD_COLOR_BGR24:
            return Kind::Bgr24;
        case MD_COLOR_ARGB32:
            return Kind::Argb32;
        case MD_COLOR_ABGR32:
            return Kind::Abgr32;
        case MD_COLOR_I420:
            return Kind::I420;
        case MD_COLOR_I420_FULL:
            return Kind::I420Full;
        default:
            return Kind::Other;
    }
}

// The channel targets of a 16-bit word from its top bits down.
void Targets565(Kind k, const Colour& c, int32_t t[3]) {
    // The two 16-bit ids differ only in which end of the word c0 takes; the middle channel stays.
    const bool rgb = k == Kind::Rgb565;
    t[0] = rgb ? c.c0 : c.c2;
    t[1] = c.c1;
    t[2] = rgb ? c.c2 : c.c0;
}

// The colour's bytes in memory order (step-5 layouts for the ids that have
// one, else c0, c1, c2, with 255 in a fourth byte).
int32_t ColourBytes(uint32_t id, const Colour& c, uint8_t out[4]) {
    const Kind k = KindOf(id);
    switch (k) {
        case Kind::Rgb565:
        case Kind::Bgr565: {
            int32_t t[3];
            Targets565(k, c, t);
            const uint16_t w = Word565(uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]));
            out[0] = uint8_t(w);
            out[1] = uint8_t(w >> 8);
            return 2;
        }
        case Kind::Rgb24:
        case Kind::Argb32:
            out[0] = c.c2;
            out[1] = c.c1;
            out[2] = c.c0;
            out[3] = 255;
            return k == Kind::Rgb24 ? 3 : 4;
        case Kind::Bgr24:
        case Kind::Abgr32:
            out[0] = c.c0;
            out[1] = c.c1;
            out[2] = c.c2;
            out[3] = 255;
            return k == Kind::Bgr24 ? 3 : 4;
        default:
            break;
    }
    // For ids without a case above, the returned size alone decides how many of these four bytes
    // are used as one pixel.
    out[0] = c.c0;
    out[1] = c.c1;
    out[2] = c.c2;
    out[3] = 255;
    switch (id) {
        case 0x15000454u:
        case 0x15001454u:
        case 0x50000410u:
        case 0x50000610u:
            return 2;
        case 0x16000555u:
        case 0x16001555u:
        case 0x16000777u:
        case 0x16001777u:
        case 0x50000800u:
        case 0x50001800u:
            return 3;
        case 0x17000777u:
        case 0x17001777u:
        case 0x37000777u:
        case 0x37001777u:
            return 4;
        case 0x44000000u:
        case 0x50000801u:
        case 0x50000810u:
        case 0x50000811u:
        case 0x50001801u:
        case 0x50001810u:
        case 0x50001811u:
        case 0x64000000u:
        case 0x64001000u:
        case 0x70000002u:
            return 1;
        // Zero means there is no known pixel size; MdBitmapFillRect then returns MOK without
        // writing.
        default:
            return 0;
    }
}

// Per-pixel weights of a fill: the mask's over its extent, the full factor
// elsewhere.
struct Weights {
    int32_t opacity;
    const MdBitmap* mask;
    // At opacity 100 this is 100 x 81 x 256 = 2073600.
    int32_t full() const { return opacity * kOpacityUnit * 256; }
    // Coordinates are the bitmap's, so the mask lines up with the bitmap's corner and not with the
    // rectangle's. There is no test for negative values because the rectangle has been clipped by
    // then.
    bool masked(int32_t x, int32_t y) const { return mask && x < mask->width && y < mask->height; }
    // Mask 0 gives the strongest fill and 255 none: at opacity 100 the weights are 2065500 and 0.
    // Call it only where masked() is true, since it reads the mask unchecked.
    int32_t at(int32_t x, int32_t y) const {
        const uint8_t m = mask->plane[0][int64_t(y) * mask->pitch[0] + x];
        return opacity * kOpacityUnit * (255 - m);
    }
};

// Moves one pixel towards the colour by weight w. unmaskedPartial is true only for fills that have
// no mask at all; those also set the alpha byte to 255, while fills with a mask leave it alone.
void BlendRgbPixel(Kind k, uint8_t* p, const Colour& c, int32_t w, bool unmaskedPartial) {
    switch (k) {
        case Kind::Rgb565:
        case Kind::Bgr565: {
            int32_t t[3];
            Targets565(k, c, t);
            const uint16_t word = uint16_t(p[0] | (p[1] << 8));
            // The fields are widened to 8-bit scale with zero low bits, so a full 5-bit field of
            // 31 enters the blend as 248.
            const int32_t hi = Blend((word & 0xF800) >> 8, t[0], w);
            const int32_t mid = Blend((word & 0x7E0) >> 3, t[1], w);
            int32_t packed = ((hi << 8) & 0xF800) | ((mid << 3) & 0x7E0);
            if (unmaskedPartial) {
                // The low channel stays in 5-bit units: the 8-bit step over 8.
                const int32_t lo = word & 0x1F;
                // With 10 in the field, target 255 and opacity 50, the step is (255 - 80) x
                // 1036800 >> 24 = 10, so the field becomes 20.
                packed |= (lo + (((t[2] - (lo << 3)) * w) >> (kWeightShift + 3))) & 0x1F;
            } else {
                packed |= Blend((word & 0x1F) << 3, t[2], w) >> 3;
            }
            p[0] = uint8_t(packed);
            p[1] = uint8_t(packed >> 8);
            return;
        }
        case Kind::Rgb24:
        case Kind::Argb32:
            p[0] = uint8_t(Blend(p[0], c.c2, w));
            p[1] = uint8_t(Blend(p[1], c.c1, w));
            p[2] = uint8_t(Blend(p[2], c.c0, w));
            if (k == Kind::Argb32 && unmaskedPartial) p[3] = 255;
            return;
        case Kind::Bgr24:
        case Kind::Abgr32:
            p[0] = uint8_t(Blend(p[0], c.c0, w));
            p[1] = uint8_t(Blend(p[1], c.c1, w));
            p[2] = uint8_t(Blend(p[2], c.c2, w));
            if (k == Kind::Abgr32 && unmaskedPartial) p[3] = 255;
            return;
        default:
            return;
    }
}

// Expects a rectangle already clipped to the bitmap and a plane already checked by FillColor.
void FillRgb(MdBitmap* b, Kind k, const Colour& c, const MIntRect& r, const Weights& wt) {
    uint8_t exact[4];
    const int32_t bpp = ColourBytes(b->colorId, c, exact);
    // With a mask the alpha byte of a 32-bit pixel is the caller's.
    const int32_t exactBytes = wt.mask && bpp == 4 ? 3 : bpp;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = b->plane[0] + int64_t(y) * b->pitch[0];
        for (int32_t x = r.left; x < r.right; ++x) {
            uint8_t* p = row + int64_t(x) * bpp;
            // Pixels under the mask are blended. With opacity 100 the ones beyond its extent get
            // the exact colour; unmasked opaque fills don't come here, as FillColor sends them to
            // MdBitmapFillRect. The last case passes !wt.mask, so a pixel outside an existing mask
            // still keeps its alpha.
            if (wt.masked(x, y))
                BlendRgbPixel(k, p, c, wt.at(x, y), false);
            else if (wt.opacity == 100)
                std::memcpy(p, exact, size_t(exactBytes));
            else
                BlendRgbPixel(k, p, c, wt.full(), !wt.mask);
        }
    }
}

// Blends in planar 4:2:0, converting the colour once and then weighting luma per pixel and chroma
// per 2x2 block.
MStatus FillI420(OMCM_CMgr* manager, MdBitmap* b, Kind k, const Colour& c, MIntRect r,
                 const Weights& wt) {
    uint32_t y = 0, u = 0, v = 0;
    const MStatus status = k == Kind::I420
                               ? MdUtilRGB2YUV(manager, c.c0, c.c1, c.c2, &y, &u, &v)
                               : MdUtilRGB2YUV_YCbCr(manager, c.c0, c.c1, c.c2, &y, &u, &v);
    // The conversion comes before any write, so a failure leaves the bitmap unchanged.
    if (status != MOK) return status;
    // All edges round down to even so that whole chroma blocks are covered: columns 3 to 5 become
    // 2 to 4, which takes in one column to the left and drops the last.
    r = {r.left & ~1, r.top & ~1, r.right & ~1, r.bottom & ~1};
    // A rectangle one pixel wide can vanish in the rounding, as 2 to 3 becomes 2 to 2; that counts
    // as success.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return MOK;
    for (int32_t py = r.top; py < r.bottom; ++py) {
        uint8_t* luma = b->plane[0] + int64_t(py) * b->pitch[0];
        uint8_t* cu = b->plane[1] + int64_t(py / 2) * b->pitch[1];
        uint8_t* cv = b->plane[2] + int64_t(py / 2) * b->pitch[2];
        for (int32_t px = r.left; px < r.right; ++px) {
            const int32_t w = wt.masked(px, py) ? wt.at(px, py) : wt.full();
            luma[px] = uint8_t(Blend(luma[px], int32_t(y), w));
            // Only the top-left pixel of a block goes on to chroma, so its weight, mask included,
            // decides the chroma of all four. Pixel (4, 6) updates chroma column 2 of row 3.
            if ((px | py) & 1) continue;
            cu[px / 2] = uint8_t(Blend(cu[px / 2], int32_t(u), w));
            cv[px / 2] = uint8_t(Blend(cv[px / 2], int32_t(v), w));
        }
    }
    return MOK;
}

// The 32-bit ids are left out because clearing to zero would also zero their fourth byte, which an
// exact fill sets to 255.
bool IsQuickClearId(uint32_t id) {
    return id == MD_COLOR_RGB565 || id == MD_COLOR_BGR565 || id == MD_COLOR_RGB24 ||
           id == MD_COLOR_BGR24;
}

// Checks arguments, tries the quick clear, then clips and picks a fill routine. The order decides
// which status is returned when several conditions hold at once.
MStatus FillColor(OMCM_CMgr* manager, MdBitmap* bitmap, uint32_t colour, const MIntRect* rect,
                  const MdBitmap* mask, int32_t opacity) {
    if (!bitmap || !rect) return MERR_INVALID_PARAM;
    // Beyond 100 % a blend overshoots the channel (and far beyond, its product).
    if (opacity < 0 || opacity > 100) return MERR_INVALID_PARAM;
    // Nothing would change, so this returns before the bitmap's size, id or planes are looked at.
    // With a mask, opacity 0 goes on and the mask is still validated.
    if (!mask && opacity == 0) return MOK;
    if (bitmap->width <= 0 || bitmap->height <= 0) return MERR_UNSUPPORTED;
    // The lowest byte is c0: 0x002D10F6 gives 246, 16, 45. The top byte is dropped.
    const Colour c = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    const bool whole = rect->left == 0 && rect->top == 0 && rect->right == bitmap->width &&
                       rect->bottom == bitmap->height;
    // The rectangle must match the bitmap exactly; a larger one is clipped below and takes the
    // ordinary path.
    if (colour == 0 && whole && !mask && opacity == 100 && IsQuickClearId(bitmap->colorId)) {
        if (!bitmap->plane[0] || bitmap->pitch[0] <= 0) return MERR_INVALID_PARAM;
        // Clears whole rows including the padding up to the pitch, which the other fills leave as
        // it was.
        std::memset(bitmap->plane[0], 0, size_t(int64_t(bitmap->height) * bitmap->pitch[0]));
        return MOK;
    }
    if (mask) {
        if (mask->colorId != MD_COLOR_GRAY8 || !mask->plane[0]) return MERR_INVALID_PARAM;
        if (mask->width < 1 || mask->height < 1) return MERR_UNSUPPORTED;
        // Weights::at reads up to width - 1 in a row, so a shorter pitch is refused.
        if (mask->pitch[0] < mask->width) return MERR_INVALID_PARAM;
    }
    // Clipping works on a copy and the caller's rectangle stays as given: -5 to 20 on a width of
    // 16 becomes 0 to 16.
    MIntRect r = *rect;
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > bitmap->width) r.right = bitmap->width;
    if (r.bottom > bitmap->height) r.bottom = bitmap->height;

    const Kind k = KindOf(bitmap->colorId);
    if (k == Kind::Other) return MERR_UNSUPPORTED;
    if (!BitmapHoldsRows(*bitmap)) return MERR_INVALID_PARAM;
    // An empty result is success, but only after an unsupported id or a failed row check has been
    // reported.
    if (r.left >= r.right || r.top >= r.bottom) return MOK;
    const Weights wt = {opacity, mask};
    // Planar fills are blended even at opacity 100, so luma 0 with target 235 ends at 232.
    if (k == Kind::I420 || k == Kind::I420Full) return FillI420(manager, bitmap, k, c, r, wt);
    // MdBitmapFillRect refuses a rectangle that leaves the bitmap, so it must get the clipped one.
    if (!mask && opacity == 100) return MdBitmapFillRect(bitmap, c.c0, c.c1, c.c2, &r);
    FillRgb(bitmap, k, c, r, wt);
    return MOK;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdBitmapFillColor(OMCM_CMgr* manager, MdBitmap* bitmap, uint32_t colour, MIntRect* rect,
                          MdBitmap* mask, int32_t opacity) {
    return FilterStatus(FillColor(manager, bitmap, colour, rect, mask, opacity), kFillAllowList);
}

// Exact fill that refuses an out-of-range rectangle instead of clipping it, and returns its
// statuses unfiltered.
MStatus MdBitmapFillRect(MdBitmap* bitmap, uint8_t c0, uint8_t c1, uint8_t c2, MIntRect* rect) {
    if (!bitmap || !rect) return MERR_INVALID_PARAM;
    const MIntRect r = *rect;
    if (r.left < 0 || r.top < 0 || r.right > bitmap->width || r.bottom > bitmap->height ||
        r.left > r.right || r.top > r.bottom)
        return MERR_INVALID_PARAM;
    uint8_t bytes[4];
    const int32_t bpp = ColourBytes(bitmap->colorId, Colour{c0, c1, c2}, bytes);
    // Comes before the plane check, so an empty rectangle or an id without a pixel size succeeds
    // even with no plane.
    if (bpp == 0 || r.left == r.right || r.top == r.bottom) return MOK;
    if (!bitmap->plane[0] || bitmap->pitch[0] < int64_t(bitmap->width) * bpp)
        return MERR_INVALID_PARAM;
    // Builds the first row pixel by pixel; the later rows are copied from it.
    uint8_t* first = bitmap->plane[0] + int64_t(r.top) * bitmap->pitch[0] + int64_t(r.left) * bpp;
    for (int32_t x = 0; x < r.right - r.left; ++x)
        std::memcpy(first + int64_t(x) * bpp, bytes, size_t(bpp));
    const size_t rowBytes = size_t(int64_t(r.right - r.left) * bpp);
    // The pitch is at least a full row of pixels, so source and target rows don't overlap.
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(first + int64_t(y - r.top) * bitmap->pitch[0], first, rowBytes);
    return MOK;
}
