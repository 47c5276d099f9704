// The new output of an older history slot in continuous mode: the previous
// output moved by the crop's shift in output pixels, and the strips the move
// uncovers resampled from the frame's shifted crop.
//
// Every strip pixel is the value the whole-image resampling of the shifted
// crop gives at that pixel: the cubic tables (luma) and the bilinear table
// (chroma), or at exactly 2x and 4x the fixed phases, which upsample the
// crop separably (rows, then between rows) with the source samples on the
// multiples of the factor. A strip therefore never depends on where it
// starts or on the order in which the strips are made.
#include <algorithm>
#include <cmath>

#include "engine/core/plane_layout.h"
#include "engine/upscale/bilinear_band.h"
#include "engine/upscale/cubic_math.h"
#include "engine/upscale/osr_filters.h"
#include "engine/upscale/video_bicubic.h"

namespace lupex::upscale {
namespace {

using lupex::engine::Release;

bool Serves(uint32_t f) {
    return f == OSVL_PAF_I420 || f == OSVL_PAF_NV12 || f == OSVL_PAF_NV21;
}

int32_t ChromaChannels(uint32_t f) {
    return f == OSVL_PAF_I420 ? 1 : 2;
}

// The fixed-phase factor of a scale: 2 or 4 when it is exactly that, else 0.
int32_t FixedFactor(float scale) {
    return scale == 2.0f ? 2 : scale == 4.0f ? 4 : 0;
}

struct Rect {
    int32_t x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    Rect Half() const { return {x0 / 2, y0 / 2, x1 / 2, y1 / 2}; }
};

// The strips uncovered by border widths (ox, oy): the row strip (bottom for
// oy > 0, top for oy < 0) over the full width, and the column strip (right
// for ox > 0, left for ox < 0) over the other rows.
struct Strips {
    Rect rows{}, columns{};
};
Strips StripsOf(int32_t w, int32_t h, int32_t ox, int32_t oy) {
    Strips s;
    if (oy > 0) s.rows = {0, h - oy, w, h};
    if (oy < 0) s.rows = {0, 0, w, -oy};
    const int32_t r0 = oy < 0 ? -oy : 0, r1 = oy > 0 ? h - oy : h;
    if (ox > 0) s.columns = {w - ox, r0, w, r1};
    if (ox < 0) s.columns = {0, r0, -ox, r1};
    return s;
}

// One channel of a plane: sample (x, y) at row y, byte stride x + offset.
struct Channel {
    const uint8_t* data;
    int32_t pitch, stride, offset;
    int32_t At(int32_t x, int32_t y) const {
        return data[int64_t(y) * pitch + int64_t(stride) * x + offset];
    }
};
struct OutChannel {
    uint8_t* data;
    int32_t pitch, stride, offset;
    uint8_t& At(int32_t x, int32_t y) const {
        return data[int64_t(y) * pitch + int64_t(stride) * x + offset];
    }
};

// Linear taps in a gap of a factor-f grid at `phase` (1 .. f - 1).
int32_t LinearPhase(int32_t a, int32_t b, int32_t phase, int32_t f) {
    if (f == 2 || phase == 2) return (a + b + 1) >> 1;
    return phase == 1 ? (3 * a + b + 2) >> 2 : (a + 3 * b + 2) >> 2;
}

// Cubic taps (p before a, n after b): a = -0.5 halves, a = -1 quarters.
int32_t CubicPhase(int32_t p, int32_t a, int32_t b, int32_t n, int32_t phase, int32_t f) {
    if (f == 2 || phase == 2) return CubicHalf(p, a, b, n);
    if (phase == 1) return Clamp255((-9 * p + 57 * a + 19 * b - 3 * n + 32) >> 6);
    return Clamp255((-3 * p + 19 * a + 57 * b - 9 * n + 32) >> 6);
}

// Output position x of a line of n samples upsampled by f: the samples on
// the multiples of f, the cubic taps in the gaps (linear in the first gap,
// in the last complete one, and everywhere when !cubic), the last sample
// repeated after it.
template <class Get>
int32_t PhaseSample(const Get& get, int32_t n, int32_t x, int32_t f, bool cubic) {
    const int32_t k = x / f, phase = x % f;
    if (k >= n - 1) return get(n - 1);
    if (phase == 0) return get(k);
    const int32_t a = get(k), b = get(k + 1);
    if (!cubic || k == 0 || k + 2 > n - 1) return LinearPhase(a, b, phase, f);
    return CubicPhase(get(k - 1), a, b, get(k + 2), phase, f);
}

// A rectangle of one channel from the fixed-phase upsampling of a crop of
// cw x ch samples: along rows first, then between rows. The rows upsampled
// along are kept for a chunk of columns, four source rows at a time, and
// serve every output row between them.
void FixedPhaseRect(const Channel& src, int32_t cw, int32_t ch, const OutChannel& dst, Rect r,
                    int32_t f, bool cubic) {
    constexpr int32_t kChunk = 256, kHeld = 4;
    int32_t along[kHeld][kChunk];
    for (int32_t x0 = r.x0; x0 < r.x1; x0 += kChunk) {
        const int32_t n = std::min(kChunk, r.x1 - x0);
        int32_t held[kHeld] = {-1, -1, -1, -1};
        for (int32_t y = r.y0; y < r.y1; ++y) {
            // Source rows k - 1 .. k + 2 (inside the crop) are all output row
            // y can read; find or fill each one it may need.
            const int32_t k = y / f;
            int32_t need[kHeld];
            for (int32_t t = 0; t < kHeld; ++t) need[t] = std::clamp(k - 1 + t, 0, ch - 1);
            bool keep[kHeld] = {false, false, false, false};
            for (int32_t t = 0; t < kHeld; ++t)
                for (int32_t b = 0; b < kHeld; ++b)
                    if (held[b] == need[t]) keep[b] = true;
            int32_t slot[kHeld];
            for (int32_t t = 0; t < kHeld; ++t) {
                int32_t b = 0;
                while (b < kHeld && held[b] != need[t]) ++b;
                if (b == kHeld) {
                    b = 0;
                    while (keep[b]) ++b;
                    keep[b] = true;
                    held[b] = need[t];
                    const int32_t sy = need[t];
                    for (int32_t i = 0; i < n; ++i)
                        along[b][i] = PhaseSample([&](int32_t sx) { return src.At(sx, sy); }, cw,
                                                  x0 + i, f, cubic);
                }
                slot[t] = b;
            }
            // Below the crop's last row only that row is read (need[1]).
            const bool below = k >= ch - 1;
            for (int32_t i = 0; i < n; ++i) {
                auto row = [&](int32_t sy) { return along[slot[below ? 1 : sy - k + 1]][i]; };
                dst.At(x0 + i, y) = static_cast<uint8_t>(PhaseSample(row, ch, y, f, cubic));
            }
        }
    }
}

// The crop of one resampling: luma at (x0, y0) of the frame, cropW x cropH.
struct ShiftJob {
    const OSVLOFFSCREEN* frame;
    OSVLOFFSCREEN* dst;
    int32_t x0, y0, cropW, cropH;
    int32_t ox, oy;
};

// Frame and destination of one of the served formats, planes that cover
// them, and a crop inside the frame.
bool JobValid(const ShiftJob& j) {
    const OSVLOFFSCREEN* fr = j.frame;
    const OSVLOFFSCREEN* d = j.dst;
    if (!fr || !d || !Serves(fr->format) || d->format != fr->format) return false;
    if (d->width < 2 || d->height < 2 || (d->width & 1) || (d->height & 1)) return false;
    if (!lupex::engine::PlanesCover(fr, fr->width, fr->height) ||
        !lupex::engine::PlanesCover(d, d->width, d->height))
        return false;
    return j.cropW >= 2 && j.cropH >= 2 && j.x0 >= 0 && j.y0 >= 0 &&
           int64_t(j.x0) + j.cropW <= fr->width && int64_t(j.y0) + j.cropH <= fr->height;
}

void LumaStrips(const ShiftJob& j, const OSR_BICUBIC_TABLE* table, int32_t factor) {
    const OSVLOFFSCREEN* fr = j.frame;
    OSVLOFFSCREEN* d = j.dst;
    const int32_t ox = std::clamp(j.ox, -d->width, d->width);
    const int32_t oy = std::clamp(j.oy, -d->height, d->height);
    const Strips strips = StripsOf(d->width, d->height, ox, oy);
    const uint8_t* crop = fr->plane[0] + int64_t(j.y0) * fr->pitch[0] + j.x0;
    for (const Rect& r : {strips.rows, strips.columns}) {
        if (r.Empty()) continue;
        if (factor) {
            FixedPhaseRect({crop, fr->pitch[0], 1, 0}, j.cropW, j.cropH,
                           {d->plane[0], d->pitch[0], 1, 0}, r, factor, true);
        } else if (table) {
            CubicPlaneRegion({crop, fr->pitch[0], j.cropH, j.cropW}, j.cropW, d->plane[0],
                             d->pitch[0], *table, r.x0, r.x1, r.y0, r.y1);
        }
    }
}

// The chroma strips; the bilinear table maps the crop's chroma to the
// destination's. Chroma coordinates are the luma ones halved.
void ChromaStrips(const ShiftJob& j, BL_RESIZE_TABLE** holder, int32_t factor) {
    const OSVLOFFSCREEN* fr = j.frame;
    OSVLOFFSCREEN* d = j.dst;
    const int32_t ox = std::clamp(j.ox, -d->width, d->width) / 2;
    const int32_t oy = std::clamp(j.oy, -d->height, d->height) / 2;
    const int32_t dw = d->width / 2, dh = d->height / 2, cw = j.cropW / 2, ch = j.cropH / 2;
    const Strips strips = StripsOf(dw, dh, ox, oy);
    const int32_t channels = ChromaChannels(fr->format);
    const int planes = channels == 1 ? 2 : 1;
    for (int pl = 1; pl <= planes; ++pl) {
        const uint8_t* crop =
            fr->plane[pl] + int64_t(j.y0 / 2) * fr->pitch[pl] + int64_t(j.x0 / 2) * channels;
        for (const Rect& r : {strips.rows, strips.columns}) {
            if (r.Empty()) continue;
            if (factor) {
                for (int c = 0; c < channels; ++c)
                    FixedPhaseRect({crop, fr->pitch[pl], channels, c}, cw, ch,
                                   {d->plane[pl], d->pitch[pl], channels, c}, r, factor, false);
            } else if (holder && *holder) {
                ResizeBand(crop, cw, ch, fr->pitch[pl], channels, d->plane[pl], dw, dh, r.y0, r.y1,
                           d->pitch[pl], holder, r.x0, r.x1);
            }
        }
    }
}

// The tables of one call, released on every path.
struct Tables {
    MMemHandle mem;
    OSR_BICUBIC_TABLE cubic{};
    int32_t* block = nullptr;
    BL_RESIZE_TABLE* chroma = nullptr;
    explicit Tables(MMemHandle m) : mem(m) {}
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;
    ~Tables() {
        Release(mem, block);
        Release(mem, cubic.rowBuffer);
        Release(mem, chroma);
    }
    MStatus Build(int32_t cropW, int32_t cropH, int32_t w, int32_t h, int32_t channels) {
        block = lupex::engine::AllocateArray<int32_t>(mem, 5 * (int64_t(w) + h), false);
        cubic.rowBuffer = lupex::engine::AllocateArray<int16_t>(mem, std::max(w, cropW), false);
        if (!block || !cubic.rowBuffer) return MERR_NO_MEMORY;
        cubic.rowWeights = block;
        cubic.rowIndices = cubic.rowWeights + 4 * int64_t(h);
        cubic.columnWeights = cubic.rowIndices + h;
        cubic.columnIndices = cubic.columnWeights + 4 * int64_t(w);
        OSR_VideoBicubicParInit(&cubic, cropW, cropH, w, h);
        return ImageResize_AllocMem_BL(mem, cropW / 2, cropH / 2, channels, w / 2, h / 2, &chroma);
    }
};

// ceil(|d| x s) with bit 0 cleared: the product in single precision, the
// ceiling in double, limited to the output's size.
int32_t Border(int32_t d, float s, int32_t limit) {
    const double c = std::ceil(static_cast<double>(static_cast<float>(std::abs(d)) * s));
    return static_cast<int32_t>(std::min(c, static_cast<double>(limit))) & ~1;
}

}  // namespace
}  // namespace lupex::upscale

using namespace lupex::upscale;

MStatus GetEnhanceImage(MMemHandle mem, const OSVLOFFSCREEN* frame, const OSVLOFFSCREEN* reference,
                        OSVLOFFSCREEN* destination, float scale, const MIntRect* rect,
                        const MIntRect* shiftedRect) {
    if (!frame || !reference || !destination || !rect || !shiftedRect) return MERR_INVALID_PARAM;
    if (!(scale > 0.0f) || !std::isfinite(scale)) return MERR_INVALID_PARAM;
    const int32_t cropW = rect->right - rect->left, cropH = rect->bottom - rect->top;
    if (shiftedRect->right - shiftedRect->left != cropW ||
        shiftedRect->bottom - shiftedRect->top != cropH)
        return MERR_INVALID_PARAM;
    const int32_t w = destination->width, h = destination->height;
    const ShiftJob job{frame, destination, shiftedRect->left, shiftedRect->top, cropW, cropH, 0, 0};
    if (!JobValid(job) || rect->left < 0 || rect->top < 0 || rect->right > frame->width ||
        rect->bottom > frame->height || reference->format != frame->format ||
        reference->width != w || reference->height != h ||
        !lupex::engine::PlanesCover(reference, w, h))
        return MERR_INVALID_PARAM;
    // Bilinear entries keep 16-bit indices.
    if (cropW / 2 > 0xFFFF || w / 2 > 0xFFFF || h / 2 > 0xFFFF) return MERR_INVALID_PARAM;

    const int32_t dx = shiftedRect->left - rect->left, dy = shiftedRect->top - rect->top;
    const int32_t bx = Border(dx, scale, w), by = Border(dy, scale, h);
    const int32_t factor = FixedFactor(scale);
    Tables tables(mem);
    if (!factor) {
        if (MStatus st = tables.Build(cropW, cropH, w, h, ChromaChannels(frame->format))) return st;
    }
    if (dx == 0 && dy == 0) return otvCopyImageData(destination, reference);

    // The part of the reference that stays in view, moved against the shift.
    const int32_t sx = dx >= 0 ? bx : 0, sy = dy >= 0 ? by : 0;
    const int32_t tx = dx >= 0 ? 0 : bx, ty = dy >= 0 ? 0 : by;
    otvCopyImageRect(reference, destination, sx, sy, tx, ty, w - bx, h - by);
    ShiftJob strips = job;
    strips.ox = dx >= 0 ? bx : -bx;
    strips.oy = dy >= 0 ? by : -by;
    LumaStrips(strips, factor ? nullptr : &tables.cubic, factor);
    ChromaStrips(strips, factor ? nullptr : &tables.chroma, factor);
    return MOK;
}

void otvResampleLumaShifted(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination, float scale,
                            int32_t x0, int32_t y0, int32_t ox, int32_t oy,
                            OSR_BICUBIC_TABLE* table, int32_t cropW) {
    if (!frame || !destination || destination->height <= 0) return;
    const int32_t factor = FixedFactor(scale);
    if (!factor && !CubicTableUsable(table)) return;
    // The crop's height as the table (or the factor) describes it, within the frame.
    int32_t cropH = factor ? (destination->height + factor - 1) / factor
                           : table->rowIndices[destination->height - 1] + 1;
    cropH = std::min(cropH, frame->height - y0);
    const ShiftJob job{frame, destination, x0, y0, cropW, cropH, ox, oy};
    if (!JobValid(job)) return;
    LumaStrips(job, factor ? nullptr : table, factor);
}

void otvResampleChromaShifted(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination, float scale,
                              int32_t x0, int32_t y0, int32_t ox, int32_t oy,
                              BL_RESIZE_TABLE** holder, int32_t cropW, int32_t cropH) {
    const ShiftJob job{frame, destination, x0, y0, cropW, cropH, ox, oy};
    if (!JobValid(job)) return;
    const int32_t factor = FixedFactor(scale);
    if (!factor && (!holder || !*holder)) return;
    ChromaStrips(job, factor ? nullptr : holder, factor);
}

namespace {

// The chroma strips of the bilinear path in chroma coordinates, for a
// frame of `format`; the crop's chroma size is what the table reaches.
void RegionStrips(uint32_t format, const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination,
                  int32_t x0, int32_t y0, int32_t ox, int32_t oy, BL_RESIZE_TABLE** holder) {
    if (!frame || !destination || frame->format != format || !holder || !*holder) return;
    if (destination->width < 2 || destination->height < 2) return;
    int32_t cw, ch;
    BilinearTableSource(*holder, ChromaChannels(format), destination->width / 2,
                        destination->height / 2, &cw, &ch);
    const ShiftJob job{frame, destination, 2 * x0, 2 * y0, 2 * cw, 2 * ch, 2 * ox, 2 * oy};
    if (!JobValid(job)) return;
    ChromaStrips(job, holder, 0);
}

}  // namespace

void Nor_Bilinear_Rigion_I420(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination, int32_t x0,
                              int32_t y0, int32_t ox, int32_t oy, float /*scale*/,
                              BL_RESIZE_TABLE** holder) {
    RegionStrips(OSVL_PAF_I420, frame, destination, x0, y0, ox, oy, holder);
}

void Nor_Bilinear_Rigion_NV21(const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* destination, int32_t x0,
                              int32_t y0, int32_t ox, int32_t oy, float /*scale*/,
                              BL_RESIZE_TABLE** holder) {
    if (frame && frame->format == OSVL_PAF_NV12)
        RegionStrips(OSVL_PAF_NV12, frame, destination, x0, y0, ox, oy, holder);
    else
        RegionStrips(OSVL_PAF_NV21, frame, destination, x0, y0, ox, oy, holder);
}
