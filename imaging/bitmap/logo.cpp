// The built-in mark stamped onto RGB bitmaps.
#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {
namespace {

constexpr int kMarkWidth = 60, kMarkHeight = 18;  // the mark's pixels
constexpr int kBoxWidth = 62, kBoxHeight = 20;    // the box it is placed in
constexpr int kMarkRowBytes = kMarkWidth / 4;

// "LUPEX" in a 2x-scaled 5x7 font, outlined in black: 2-bit codes (0 black,
// 1 mark colour, 2 and 3 transparent), four pixels per byte with the first in
// the low bits, rows stored bottom row first.
constexpr uint8_t kMark[kMarkHeight * kMarkRowBytes] = {
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00,
    0x00, 0x00, 0x0A, 0x00, 0xA0, 0x00, 0xAA, 0xAA, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x54, 0x55,
    0x15, 0x4A, 0x55, 0xA1, 0x14, 0xAA, 0xAA, 0x54, 0x55, 0x15, 0x14, 0xAA, 0x14, 0x54, 0x55, 0x15,
    0x40, 0x55, 0x01, 0x14, 0xAA, 0xAA, 0x54, 0x55, 0x15, 0x14, 0xAA, 0x14, 0x14, 0x00, 0x00, 0x14,
    0x00, 0x14, 0x14, 0xAA, 0xAA, 0x14, 0x00, 0x00, 0x14, 0xAA, 0x14, 0x14, 0xAA, 0xAA, 0x14, 0xAA,
    0x14, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0xAA, 0x14, 0x00, 0x14, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14,
    0x14, 0xAA, 0xAA, 0x14, 0xAA, 0xAA, 0x40, 0x41, 0x01, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x14,
    0x00, 0xA0, 0x14, 0x00, 0xA0, 0x4A, 0x41, 0xA1, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x54, 0x55,
    0xA1, 0x54, 0x55, 0xA1, 0x0A, 0x14, 0xA0, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x54, 0x55, 0x01,
    0x54, 0x55, 0xA1, 0x0A, 0x14, 0xA0, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x14, 0x00, 0x14, 0x14,
    0x00, 0xA0, 0x4A, 0x41, 0xA1, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x14, 0xAA, 0x14, 0x14, 0xAA,
    0xAA, 0x40, 0x41, 0x01, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x14, 0xAA, 0x14, 0x14, 0xAA, 0xAA,
    0x14, 0x00, 0x14, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x14, 0x00, 0x14, 0x14, 0x00, 0x00, 0x14,
    0xAA, 0x14, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x54, 0x55, 0x01, 0x54, 0x55, 0x15, 0x14, 0xAA,
    0x14, 0x14, 0xAA, 0xAA, 0x14, 0xAA, 0x14, 0x54, 0x55, 0xA1, 0x54, 0x55, 0x15, 0x14, 0xAA, 0x14,
    0x00, 0xAA, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA,
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
};

int MarkCode(int x, int row) {
    const uint8_t byte = kMark[(kMarkHeight - 1 - row) * kMarkRowBytes + x / 4];
    return (byte >> (2 * (x % 4))) & 3;
}

// Where the mark colour's bytes go in one pixel, and their values; the
// 16-bit kinds write one little-endian word.
struct MarkColor {
    int pixelBytes;
    int offset;  // first colour byte (alpha bytes are never written)
    uint8_t bytes[3];
    uint16_t word;
};

bool MarkColorFor(uint32_t id, MarkColor* c) {
    switch (id) {
        case MD_COLOR_RGB565:
            *c = {2, 0, {}, 0x289E};
            return true;
        case MD_COLOR_BGR565:
            *c = {2, 0, {}, 0xF085};
            return true;
        case MD_COLOR_RGB24:
            *c = {3, 0, {45, 16, 246}, 0};
            return true;  // B, G, R
        case MD_COLOR_BGR24:
            *c = {3, 0, {246, 16, 45}, 0};
            return true;  // R, G, B
        case MD_COLOR_ARGB32:
            *c = {4, 0, {45, 16, 246}, 0};
            return true;  // B, G, R, A
        case MD_COLOR_ABGR32:
            *c = {4, 0, {246, 16, 45}, 0};
            return true;  // R, G, B, A
        case MD_COLOR_RGBA32:
            *c = {4, 1, {45, 16, 246}, 0};
            return true;  // A, B, G, R
        case MD_COLOR_BGRA32:
            *c = {4, 1, {246, 16, 45}, 0};
            return true;  // A, R, G, B
        default:
            return false;
    }
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdUtilsAddLogo(MdBitmap* bitmap, int32_t x, int32_t y) {
    if (!bitmap || !bitmap->plane[0]) return MERR_INVALID_PARAM;
    if (bitmap->width <= kBoxWidth || bitmap->height <= kBoxHeight) return MERR_INVALID_PARAM;
    if (x < 0) x = 0;
    if (int64_t(x) + kBoxWidth >= bitmap->width) x = bitmap->width - kBoxWidth;
    if (y < 0) y = 0;
    if (int64_t(y) + kBoxHeight >= bitmap->height) y = bitmap->height - kBoxHeight;
    MarkColor color;
    if (!MarkColorFor(bitmap->colorId, &color)) return MOK;
    for (int row = 0; row < kMarkHeight; ++row) {
        uint8_t* line = bitmap->plane[0] + int64_t(y + row) * bitmap->pitch[0];
        for (int col = 0; col < kMarkWidth; ++col) {
            const int code = MarkCode(col, row);
            if (code > 1) continue;
            uint8_t* p = line + int64_t(x + col) * color.pixelBytes;
            if (color.pixelBytes == 2) {
                const uint16_t w = code ? color.word : 0;
                p[0] = uint8_t(w);
                p[1] = uint8_t(w >> 8);
                continue;
            }
            for (int k = 0; k < 3; ++k) p[color.offset + k] = code ? color.bytes[k] : 0;
        }
    }
    return MOK;
}

MStatus MdUtilsGetLogoSize(int32_t* width, int32_t* height) {
    if (!width || !height) return MERR_INVALID_PARAM;
    *width = kBoxWidth;
    *height = kBoxHeight;
    return MOK;
}

MStatus MdUtilAddLogoEx(MdBitmap* bitmap) {
    if (!bitmap) return MERR_INVALID_PARAM;
    switch (bitmap->colorId) {
        case MD_COLOR_RGB565:
        case MD_COLOR_BGR565:
        case MD_COLOR_RGB24:
        case MD_COLOR_BGR24:
            return MOK;
        default:
            return MERR_UNSUPPORTED;
    }
}
