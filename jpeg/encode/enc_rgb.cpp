// RGB input: one MCU of 24-bit RGB (planar or packed) or 16-bit 5-6-5
// pixels converted to YCbCr into the MCU buffer, chroma subsampled by the
// sampling mode.
#include <cstddef>
#include <cstring>

#include "jpeg/encode/enc_context.h"
#include "jpeg/encode/enc_tables.h"

namespace lupex::jpeg {
namespace {

constexpr int32_t kMaxMcu = 16;  // MCU side in pixels

inline uint8_t Convert(const uint32_t* t, int r, int g, int b) {
    return uint8_t((t[r] + t[256 + g] + t[512 + b]) >> 16);
}

uint8_t* ComponentArea(JpgEncContext* e, int i) {
    return const_cast<uint8_t*>(e->comp[i]->base);
}

// Chroma of a w x h block of full-resolution values into a component area:
// means of the present members of each group (rounded), by subsampling mode
// 0 none, 1 two lines, 2 two columns, 3 2 x 2.
void Subsample(const uint8_t* full, int32_t w, int32_t h, int32_t mode, uint8_t* out,
               int32_t pitch) {
    int32_t gx = (mode == 2 || mode == 3) ? 2 : 1;
    int32_t gy = (mode == 1 || mode == 3) ? 2 : 1;
    for (int32_t y = 0; y * gy < h; ++y) {
        for (int32_t x = 0; x * gx < w; ++x) {
            int32_t sum = 0, n = 0;
            for (int32_t dy = 0; dy < gy && y * gy + dy < h; ++dy)
                for (int32_t dx = 0; dx < gx && x * gx + dx < w; ++dx, ++n)
                    sum += full[(y * gy + dy) * kMaxMcu + x * gx + dx];
            out[y * pitch + x] = uint8_t((sum + n / 2) >> (n == 4 ? 2 : n == 2 ? 1 : 0));
        }
    }
}

// Y, Cb, Cr of a 5-6-5 pixel: R in bits 11-15, G 5-10, B 0-4.
inline void Convert565(const uint8_t* p, uint8_t* y, int32_t* cb, int32_t* cr) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    int32_t r = int32_t(v >> 11), g = int32_t((v >> 5) & 63), b = int32_t(v & 31);
    *y = uint8_t((616 * r + 600 * g + 232 * b) >> 8);
    *cb = (1024 * b - 336 * (g + r) + 0x8000) >> 8;
    *cr = (1024 * r - 160 * b - 424 * g + 0x8000) >> 8;
}

// A 16 x 16 MCU of 5-6-5 pixels (sampling mode 0): luma of every pixel,
// chroma from the top-left pixel of each 2 x 2 group; at the right and bottom
// edge the last valid column and line are repeated to fill the MCU.
void Rgb565Mcu(JpgEncContext* e, const uint8_t* src, int32_t pitch, int32_t w, int32_t h) {
    uint8_t* y = ComponentArea(e, 0);
    uint8_t* cbOut = ComponentArea(e, 1);
    uint8_t* crOut = ComponentArea(e, 2);
    int32_t cb, cr;
    for (int32_t row = 0; row < kMaxMcu; ++row) {
        int32_t sy = row < h ? row : h - 1;
        for (int32_t col = 0; col < kMaxMcu; ++col) {
            int32_t sx = col < w ? col : w - 1;
            const uint8_t* p = src + ptrdiff_t(sy) * pitch + 2 * sx;
            uint8_t luma;
            Convert565(p, &luma, &cb, &cr);
            y[row * kMaxMcu + col] = luma;
        }
    }
    for (int32_t row = 0; row < 8; ++row) {
        int32_t sy = 2 * row < h ? 2 * row : ((h - 1) & ~1);
        for (int32_t col = 0; col < 8; ++col) {
            int32_t sx = 2 * col < w ? 2 * col : ((w - 1) & ~1);
            uint8_t luma;
            Convert565(src + ptrdiff_t(sy) * pitch + 2 * sx, &luma, &cb, &cr);
            cbOut[row * 8 + col] = uint8_t(cb);
            crOut[row * 8 + col] = uint8_t(cr);
        }
    }
    for (int i = 0; i < 3; ++i) {
        e->comp[i]->width = 8 * e->comp[i]->h;
        e->comp[i]->lines = 8 * e->comp[i]->v;
    }
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgEncRGB2YCbCr(JpgEncContext* e, int32_t column, int32_t row) {
    if (!e || e->layoutClass != kLayoutRgb || !e->rgb[0]) return JPG_ERR_BAD_ARGUMENT;
    int32_t mcuW = McuWidth(e), mcuH = McuHeight(e);
    // Columns left from the MCU's absolute position; addresses count from
    // the first MCU of the call or request.
    int32_t w = e->width - e->mcuX * mcuW;
    int32_t h = e->callLines - row * mcuH;
    w = w < mcuW ? w : mcuW;
    h = h < mcuH ? h : mcuH;
    if (w <= 0 || h <= 0) return JPG_ERR_BAD_ARGUMENT;
    int32_t pitch = e->rgbPitch;
    ptrdiff_t origin = ptrdiff_t(row) * mcuH * pitch;

    if (e->colorType == JPG_ENC_RGB565) {
        if (e->samplingMode != JPG_ENC_SAMPLING_420) return JPG_ERR_UNSUPPORTED;
        Rgb565Mcu(e, e->rgb[0] + origin + ptrdiff_t(column) * mcuW * 2, pitch, w, h);
        return JPG_OK;
    }

    // Types 5 (three planes) and 16 (packed R, G, B).
    int32_t step = e->colorType == JPG_ENC_RGB24 ? 3 : 1;
    const uint8_t* r = e->rgb[0] + origin + ptrdiff_t(column) * mcuW * step;
    const uint8_t* g = e->rgb[1] + origin + ptrdiff_t(column) * mcuW * step;
    const uint8_t* b = e->rgb[2] + origin + ptrdiff_t(column) * mcuW * step;
    const uint32_t* t = jpg_rgb2ycc_tbl;
    uint8_t cb[kMaxMcu * kMaxMcu], cr[kMaxMcu * kMaxMcu];
    uint8_t* y = ComponentArea(e, 0);
    int32_t yPitch = 8 * e->comp[0]->h;
    int32_t sub = jpg_yccsubsample_tbl[e->samplingMode];
    for (int32_t py = 0; py < h; ++py) {
        for (int32_t px = 0; px < w; ++px) {
            ptrdiff_t at = ptrdiff_t(py) * pitch + ptrdiff_t(px) * step;
            int rv = r[at], gv = g[at], bv = b[at];
            y[py * yPitch + px] = Convert(t, rv, gv, bv);
            if (sub != 4) {
                cb[py * kMaxMcu + px] = Convert(t + 768, rv, gv, bv);
                cr[py * kMaxMcu + px] = Convert(t + 1280, rv, gv, bv);
            }
        }
    }
    for (int i = 0; i < e->componentCount; ++i) {
        JpgEncCompInfo* c = e->comp[i];
        c->width = (w * c->h + e->hmax - 1) / e->hmax;
        c->lines = (h * c->v + e->vmax - 1) / e->vmax;
    }
    if (sub != 4) {
        Subsample(cb, w, h, sub, ComponentArea(e, 1), 8 * e->comp[1]->h);
        Subsample(cr, w, h, sub, ComponentArea(e, 2), 8 * e->comp[2]->h);
    }
    return JPG_OK;
}
