// Region mode of the decoding codec object: a region of an output image of
// any size is produced from the JPEG decoder's lines, down-scaled first in
// the DCT domain by 1/2, 1/4 or 1/8 where the output allows, then converted
// and scaled by a cached post-processor in bands of at most 16 output rows.
// The rows the component delivers are kept in a band store sized from what
// the component reports it writes; rows shared by neighbouring bands, and by
// consecutive regions going down the image, are decoded once.
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/color_id.h"
#include "imaging/codec/codec_object.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

constexpr int32_t kMaxBandRows = 16;
// Source bytes a band may span before it gets fewer rows.
constexpr int64_t kBandSourceBudget = 0x100000;
constexpr int32_t kBilinearReserveRows = 4;
// The window reset before every crop: small enough for the decoder to take
// at scale 1.
constexpr int32_t kResetWindow = 16;

int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
int32_t RoundUp16(int64_t v) {
    return int32_t((v + 15) & ~int64_t(15));
}

// The engine addresses pixel (0, 0) of its source image, while the band
// store holds only the window's rows and columns: the base handed over is
// the window's address less the window's offset, computed as an integer.
// The engine reads only positions inside the window through it.
uint8_t* SourceOrigin(uint8_t* windowBase, int64_t offset) {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(windowBase) - uintptr_t(offset));
}

MStatus SetCrop(MCodec* c, const MIntRect& r) {
    MIntRect v = r;
    return ComponentSetProp(c, MCODEC_PROP_CROP, &v, int32_t(sizeof v));
}
MStatus GetCrop(MCodec* c, MIntRect* r) {
    return ComponentGetProp(c, MCODEC_PROP_CROP, r, int32_t(sizeof *r));
}
MStatus SetOutputSize(MCodec* c, int32_t w, int32_t h) {
    MdSize s = {w, h};
    return ComponentSetProp(c, MCODEC_PROP_OUTPUT_SIZE, &s, int32_t(sizeof s));
}

// The crop scaled by 1 / 2^shift with its edges rounded outwards.
MdSize ScaledCropSize(const MIntRect& crop, int32_t shift) {
    const int64_t s = int64_t(1) << shift;
    int64_t w = CeilDiv(crop.right, s) - crop.left / s;
    int64_t h = CeilDiv(crop.bottom, s) - crop.top / s;
    return {int32_t(w < 1 ? 1 : w), int32_t(h < 1 ? 1 : h)};
}

// The component's statement of what one Scanlines call writes: plane sizes
// and pitches (kind 4), or packed rows of the delivered width.
struct Delivery {
    int32_t pitch[3];
    int32_t rows[3];
};

MStatus QueryDelivery(MCodec* c, const BandStore& b, int32_t deliveredRows, Delivery* d) {
    int32_t sizes[3] = {}, pitches[3] = {};
    int32_t kind = 0;
    if (ComponentGetProp(c, MCODEC_PROP_LINE_DATA_KIND, &kind, int32_t(sizeof kind)) == MOK &&
        kind == MCODEC_LINES_PLANAR_CROP) {
        MStatus status = ComponentGetProp(c, MCODEC_PROP_PLANE_SIZES, sizes, int32_t(sizeof sizes));
        if (status == MOK)
            status =
                ComponentGetProp(c, MCODEC_PROP_PLANE_PITCHES, pitches, int32_t(sizeof pitches));
        if (status != MOK) return status;
    }
    for (int i = 0; i < 3; ++i) {
        if (sizes[i] < 0 || pitches[i] < 0) return MERR_UNSUPPORTED;
        d->pitch[i] = pitches[i];
        const int64_t own = CeilDiv(deliveredRows, b.vSub[i]);
        const int64_t theirs = pitches[i] > 0 ? CeilDiv(sizes[i], pitches[i]) : 0;
        d->rows[i] = int32_t(own > theirs ? own : theirs);
    }
    return MOK;
}

// Chroma rows of plane i that the window [top, bottom) occupies.
int32_t WindowRows(const BandStore& b, int i) {
    return int32_t(CeilDiv(b.bottom, b.vSub[i]) - b.top / b.vSub[i]);
}

// Gives the band store at least the pitches and rows asked, keeping the
// window's rows. New rows are filled with 0xFF.
MStatus Reserve(BandStore* b, const int32_t pitch[3], const int32_t rows[3]) {
    bool fits = b->block != nullptr;
    for (int i = 0; i < b->planeCount && fits; ++i)
        fits = pitch[i] <= b->pitch[i] && rows[i] <= b->rows[i];
    if (fits) return MOK;
    int32_t newPitch[3] = {}, newRows[3] = {};
    int64_t total = 0;
    for (int i = 0; i < b->planeCount; ++i) {
        newPitch[i] = pitch[i] > b->pitch[i] ? pitch[i] : b->pitch[i];
        newRows[i] = rows[i] > b->rows[i] ? rows[i] : b->rows[i];
        total += int64_t(newPitch[i]) * newRows[i];
    }
    if (total <= 0) return MERR_UNSUPPORTED;
    if (!lupex::platform::FitsInt32Size(total)) return MERR_NO_MEMORY;
    auto* block = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(total)));
    if (!block) return MERR_NO_MEMORY;
    std::memset(block, 0xFF, size_t(total));
    uint8_t* planes[3] = {};
    int64_t offset = 0;
    for (int i = 0; i < b->planeCount; ++i) {
        planes[i] = block + offset;
        offset += int64_t(newPitch[i]) * newRows[i];
    }
    if (b->block && b->bottom > b->top) {
        for (int i = 0; i < b->planeCount; ++i) {
            const int32_t n = WindowRows(*b, i);
            const int32_t bytes = b->pitch[i] < newPitch[i] ? b->pitch[i] : newPitch[i];
            for (int32_t y = 0; y < n; ++y)
                std::memcpy(planes[i] + int64_t(y) * newPitch[i],
                            b->plane[i] + int64_t(y) * b->pitch[i], size_t(bytes));
        }
    }
    MMemFree(nullptr, b->block);
    b->block = block;
    b->capacity = total;
    for (int i = 0; i < 3; ++i) {
        b->plane[i] = planes[i];
        b->pitch[i] = newPitch[i];
        b->rows[i] = newRows[i];
    }
    return MOK;
}

// Drops the window's rows above `top` (a multiple of every plane's vertical
// subsampling).
void DropRowsAbove(BandStore* b, int32_t top) {
    if (top <= b->top) return;
    if (top >= b->bottom) {
        b->top = b->bottom = top;
        return;
    }
    for (int i = 0; i < b->planeCount; ++i) {
        const int32_t gone = (top - b->top) / int32_t(b->vSub[i]);
        const int32_t keep = int32_t(CeilDiv(b->bottom, b->vSub[i])) - top / int32_t(b->vSub[i]);
        if (gone > 0 && keep > 0)
            std::memmove(b->plane[i], b->plane[i] + int64_t(gone) * b->pitch[i],
                         size_t(int64_t(keep) * b->pitch[i]));
    }
    b->top = top;
}

// Everything one region call sets up and releases on every path.
struct RegionCall {
    MCodec* c;
    MdPPWrapper* wrapper = nullptr;
    MPP_HANDLE mpp = nullptr;
    MCodecProgress progress = {};
    bool progressCleared = false;

    explicit RegionCall(MCodec* codec) : c(codec) {}
    ~RegionCall() {
        ResetComponentWindow(c);
        if (progressCleared)
            ComponentSetProp(c, MCODEC_PROP_PROGRESS, &progress, int32_t(sizeof progress));
        MdPPWrapperDestroy(wrapper);
    }
    RegionCall(const RegionCall&) = delete;
    RegionCall& operator=(const RegionCall&) = delete;
};

struct RegionGeometry {
    int32_t shift;
    int32_t srcWidth, srcHeight;  // the post-processor's source: the image at 1 / 2^shift
    uint32_t rv;                  // 16.16 source rows per output row
    int32_t band;
    bool sameSize;
    int32_t vUnitRows;   // vertical subsampling of the source: window tops are its multiples
    MIntRect cropImage;  // columns of every request, image pixels
};

// The rows [top, bottom) of the post-processor's source, delivered into the
// band store below its window (or as a new window).
MStatus DeliverRows(MCodec* c, const RegionGeometry& g, int32_t top, int32_t bottom) {
    BandStore& b = c->band;
    const int64_t s = int64_t(1) << g.shift;
    const MIntRect request = {g.cropImage.left, int32_t(Clamp(top * s, 0, c->imageHeight)),
                              g.cropImage.right, int32_t(Clamp(bottom * s, 0, c->imageHeight))};
    MStatus status = SetCrop(c, request);
    MIntRect got = {};
    if (status == MOK) status = GetCrop(c, &got);
    if (status != MOK) return status;
    if (got.left != b.left || got.right != b.right || got.top > top || got.bottom < bottom ||
        got.top < 0 || got.top % g.vUnitRows != 0)
        return MERR_UNSUPPORTED;
    if (b.bottom <= b.top || got.top < b.top || got.top > b.bottom)
        b.top = b.bottom = got.top;
    else
        b.bottom = got.top;

    const int32_t delivered = got.bottom - got.top;
    Delivery d;
    status = QueryDelivery(c, b, delivered, &d);
    if (status != MOK) return status;
    int32_t pitch[3], rows[3];
    for (int i = 0; i < b.planeCount; ++i) {
        pitch[i] = d.pitch[i] > b.pitch[i] ? d.pitch[i] : b.pitch[i];
        rows[i] = (b.bottom - b.top) / int32_t(b.vSub[i]) + d.rows[i];
    }
    status = Reserve(&b, pitch, rows);
    if (status != MOK) return status;

    uint8_t* at[3];
    int32_t pitches[3];
    for (int i = 0; i < 3; ++i) {
        const int k = i < b.planeCount ? i : 0;
        at[i] = b.plane[k] + int64_t((b.bottom - b.top) / int32_t(b.vSub[k])) * b.pitch[k];
        pitches[i] = b.pitch[k];
    }
    int32_t first = 0, count = delivered;
    status = ConvertLines(c, at, pitches, &first, &count);
    if (status != MOK) return status;
    b.bottom = got.top + (count < delivered ? count : delivered);
    return b.bottom >= bottom ? MOK : MERR_UNSUPPORTED;
}

// Makes sure the band store holds source rows [top, bottom).
MStatus EnsureRows(MCodec* c, const RegionGeometry& g, int32_t top, int32_t bottom) {
    BandStore& b = c->band;
    const bool windowed = b.bottom > b.top;
    if (windowed && top >= b.top && top <= b.bottom)
        DropRowsAbove(&b, top - top % g.vUnitRows);
    else if (windowed)
        b.top = b.bottom = 0;
    if (b.bottom > b.top && bottom <= b.bottom) return MOK;
    return DeliverRows(c, g, b.bottom > b.top ? b.bottom : top, bottom);
}

// The band store's layout for the source format, and whether the carry of
// the previous call serves this one.
MStatus AllocBandBuffer(MCodec* c, const RegionGeometry& g, const MIntRect& delivered) {
    BandStore& b = c->band;
    const BandStore::Key key = {g.shift,        c->imageWidth,   c->imageHeight,
                                c->outputWidth, c->outputHeight, c->componentFormat,
                                c->srcColorId,  delivered.left,  delivered.right};
    if (!b.carryValid || !(b.key == key)) b.top = b.bottom = 0;
    b.key = key;
    b.carryValid = false;
    b.left = delivered.left;
    b.right = delivered.right;

    const FormatLayout& l = c->src;
    const int64_t width = int64_t(delivered.right) - delivered.left;
    if (l.planes == 3) {
        b.planeCount = 3;
        b.bytesPerPixel = 1;
        b.hSub[0] = b.vSub[0] = 1;
        for (int i = 1; i < 3; ++i) {
            b.hSub[i] = l.hSub;
            b.vSub[i] = l.vSub;
        }
    } else if (l.planes == 1 && (l.bits == 8 || l.bits == 24)) {
        b.planeCount = 1;
        b.bytesPerPixel = int32_t(l.bits / 8);
        for (int i = 0; i < 3; ++i) b.hSub[i] = b.vSub[i] = 1;
    } else {
        return MERR_UNSUPPORTED;
    }
    // A first estimate: the source rows of a band plus the rows a band
    // rounded to whole blocks may bring, and the bilinear reserve.
    const int64_t bandRows = ((int64_t(g.band) * g.rv + 0xFFFF) >> 16) + 47;
    const int32_t rows0 = int32_t((bandRows & ~int64_t(15)) + kBilinearReserveRows);
    int32_t pitch[3], rows[3];
    const int64_t pitch0 = b.bytesPerPixel == 1
                               ? RoundUp16(width)
                               : PackedRowBytes(int64_t(b.bytesPerPixel) * 8, width);
    if (!platform::FitsInt32Size(pitch0)) return MERR_NO_MEMORY;
    for (int i = 0; i < b.planeCount; ++i) {
        pitch[i] = int32_t(i == 0 ? pitch0 : CeilDiv(pitch0, b.hSub[i]));
        rows[i] = int32_t(CeilDiv(rows0, b.vSub[i]));
    }
    return Reserve(&b, pitch, rows);
}

bool SameRect(const MIntRect& a, const MIntRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The image at 1 / 2^shift, at least one pixel on a side: the
// post-processor's source.
MdSize ScaledImageSize(int32_t imageWidth, int32_t imageHeight, int32_t shift) {
    return {(imageWidth >> shift) < 1 ? 1 : (imageWidth >> shift),
            (imageHeight >> shift) < 1 ? 1 : (imageHeight >> shift)};
}

// The direct path: the component delivers the region itself, in the
// caller's format and size, straight into the caller's planes. Taken only
// when everything the component writes fits the caller's rows and pitches.
bool DecodeDirect(MCodec* c, const MIntRect& crop, int32_t rw, int32_t rh, uint8_t** planes,
                  int32_t* pitches) {
    const DctScale d = ChooseDctScale(c->imageWidth, c->imageHeight, crop.right - crop.left,
                                      crop.bottom - crop.top, rw, rh);
    const MdSize scaled = ScaledCropSize(crop, d.shift);
    if (scaled.width != rw || scaled.height != rh) return false;
    if (SetOutputSize(c, scaled.width, scaled.height) != MOK) return false;
    int32_t sizes[3] = {}, comp[3] = {};
    if (ComponentGetProp(c, MCODEC_PROP_PLANE_SIZES, sizes, int32_t(sizeof sizes)) != MOK ||
        ComponentGetProp(c, MCODEC_PROP_PLANE_PITCHES, comp, int32_t(sizeof comp)) != MOK)
        return false;
    const int n = c->dst.planes == 3 ? 3 : 1;
    for (int i = 0; i < n; ++i) {
        const int64_t v = i ? c->dst.vSub : 1;
        if (comp[i] <= 0 || comp[i] > pitches[i] || !planes[i]) return false;
        if (CeilDiv(sizes[i], comp[i]) > CeilDiv(rh, v)) return false;
    }
    int32_t first = 0, count = rh;
    return ConvertLines(c, planes, pitches, &first, &count) == MOK;
}

// The destination and source ids of region mode, made once per pixel format.
void EnsureRegionColorIds(MCodec* c) {
    if (!c->dstColorId || !c->srcColorId) {
        c->dstColorId = DecomposeOldColorId(c->callerFormat, &c->dst);
        c->srcColorId = RegionSourceColorId(c);
    }
}

// Region mode converts through the post-processor only.
void DropConverter(MCodec* c) {
    if (c->converter) {
        MCC_Release(c->converter);
        c->converter = nullptr;
        c->callerFormat = c->componentFormat;
    }
}

// The sizes and the region a call works on, and the caller's planes it
// writes: 2 for an empty or outside region, or for a subsampled
// destination whose chroma planes would start inside a chroma sample (they
// start at the region's corner and would be written before the caller's
// rows).
MStatus CheckRegion(const MCodec* c, uint8_t** planes) {
    const MIntRect& R = c->region;
    if (c->outputWidth <= 0 || c->outputHeight <= 0 || c->imageWidth <= 0 || c->imageHeight <= 0)
        return MERR_INVALID_PARAM;
    if (R.left < 0 || R.top < 0 || R.right > c->outputWidth || R.bottom > c->outputHeight ||
        R.left >= R.right || R.top >= R.bottom)
        return MERR_INVALID_PARAM;
    if (c->dst.planes == 3) {
        if (R.left % int32_t(c->dst.hSub) || R.top % int32_t(c->dst.vSub))
            return MERR_INVALID_PARAM;
        if (!planes[1] || !planes[2]) return MERR_INVALID_PARAM;
    }
    return MOK;
}

// Image pixels per output pixel in 16.16. A ratio cap v in global data
// bounds the horizontal ratio when either ratio exceeds it.
struct SourceRatios {
    uint64_t rx, ry;
};
SourceRatios ChooseRatios(MCodec* c) {
    SourceRatios r = {(uint64_t(c->imageWidth) << 16) / uint64_t(c->outputWidth),
                      (uint64_t(c->imageHeight) << 16) / uint64_t(c->outputHeight)};
    uint32_t cap = 0;
    if (OMCM_GetGlobalData(c->manager, OMCM_KEY_JPEG_DECODER_STREAM, &cap, int32_t(sizeof cap)) ==
            MOK &&
        cap) {
        const uint64_t v = uint64_t(cap) << 16;
        if (v < r.rx || v < r.ry) r.rx = v;
    }
    return r;
}

// The region's rectangle in image pixels, at least one pixel wide and high
// inside the image.
MIntRect SourceRectangle(const SourceRatios& r, const MIntRect& R, int32_t W, int32_t H) {
    MIntRect sr;
    sr.left = int32_t(Clamp(int64_t((r.rx * uint64_t(R.left)) >> 16), 0, W - 1));
    sr.top = int32_t(Clamp(int64_t((r.ry * uint64_t(R.top)) >> 16), 0, H - 1));
    sr.right = int32_t(Clamp(int64_t((r.rx * uint64_t(R.right) + 0x8000) >> 16), sr.left + 1, W));
    sr.bottom = int32_t(Clamp(int64_t((r.ry * uint64_t(R.bottom) + 0x8000) >> 16), sr.top + 1, H));
    return sr;
}

// Output rows per band: 16 while the source bytes those rows span stay
// within the budget, halved until they do (at least one row), and never
// more than the region.
int32_t ChooseBandHeight(const FormatLayout& l, int32_t srcWidth, uint32_t rv, int32_t rh) {
    const int64_t planeFactor = l.planes == 1 ? 2 : (l.hSub == l.vSub ? (6 >> (l.hSub - 1)) : 4);
    const int64_t rowBytes = int64_t(srcWidth) * (l.bits / 8 ? l.bits / 8 : 1);
    int32_t band = kMaxBandRows;
    while (band > 1 &&
           ((((int64_t(band) * rv) >> 16) * rowBytes * planeFactor) >> 1) > kBandSourceBudget)
        band >>= 1;
    return band > rh ? rh : band;
}

// The DCT scale, the post-processor's source and the band height of a call.
RegionGeometry PlanRegion(const MCodec* c, const MIntRect& sr, int32_t rw, int32_t rh) {
    RegionGeometry g = {};
    g.shift = ChooseDctScale(c->imageWidth, c->imageHeight, sr.right - sr.left, sr.bottom - sr.top,
                             rw, rh)
                  .shift;
    const MdSize source = ScaledImageSize(c->imageWidth, c->imageHeight, g.shift);
    g.srcWidth = source.width;
    g.srcHeight = source.height;
    g.rv = uint32_t((uint64_t(g.srcHeight) << 16) / uint64_t(c->outputHeight));
    g.band = ChooseBandHeight(c->src, g.srcWidth, g.rv, rh);
    g.vUnitRows = c->src.planes == 3 ? int32_t(c->src.vSub) : 1;
    g.sameSize = g.srcWidth == c->outputWidth && g.srcHeight == c->outputHeight;
    return g;
}

// The direct path's condition: the source rectangle's edges fall on the
// destination's block grid (or the region spans the image), the formats are
// equal and the scaled source is the output.
bool DirectPathApplies(const MCodec* c, const RegionGeometry& g, const MIntRect& sr) {
    const int32_t rw = c->region.right - c->region.left;
    const int32_t rh = c->region.bottom - c->region.top;
    const int32_t hUnit = (8 << (c->dst.hSub - 1)) - 1, vUnit = (8 << (c->dst.vSub - 1)) - 1;
    const bool fullWidth = rw == c->imageWidth || (sr.right & hUnit) == 0;
    const bool fullHeight = rh == c->imageHeight || (sr.bottom & vUnit) == 0;
    return fullWidth && fullHeight && (sr.left & hUnit) == 0 && (sr.top & vUnit) == 0 &&
           c->srcColorId == c->dstColorId && g.sameSize;
}

// The post-processor's interpolation and dithering for this call: nearest
// for a same-size source (a failed direct path lands here too), the stored
// mode otherwise, automatic mode bilinear only for a real reduction;
// dithered RGB565 from planar YUV is always nearest.
struct ResizeChoice {
    int32_t mode;
    int32_t dither;
};
ResizeChoice ChooseResizeMode(const MCodec* c, const RegionGeometry& g) {
    ResizeChoice r = {c->resizeMode, 0};
    if (g.sameSize) {
        r.mode = MCODEC_RESIZE_NEAREST;
    } else if (r.mode == MCODEC_RESIZE_AUTO) {
        r.mode =
            int64_t(c->outputWidth) * c->outputHeight * 10 < int64_t(g.srcWidth) * g.srcHeight * 8
                ? MCODEC_RESIZE_BILINEAR
                : MCODEC_RESIZE_NEAREST;
    }
    if (c->rgb565Dither && IsRgb565Id(c->dstColorId) && IsPlanarBt601Yuv(c->srcColorId)) {
        r.mode = MCODEC_RESIZE_NEAREST;
        r.dither = 1;
    }
    return r;
}

MStatus CreatePostProcessor(MCodec* c, const RegionGeometry& g, const ResizeChoice& r,
                            RegionCall* call) {
    MPP_IMAGE_DESC dstDesc, srcDesc;
    MPP_PARAM param;
    std::memset(&dstDesc, 0, sizeof dstDesc);
    std::memset(&srcDesc, 0, sizeof srcDesc);
    std::memset(&param, 0, sizeof param);
    dstDesc = {c->dstColorId, c->outputWidth, c->outputHeight, nullptr};
    srcDesc = {c->srcColorId, g.srcWidth, g.srcHeight, nullptr};
    param.interpolation = r.mode;
    param.dither = r.dither;
    return MdPPWrapperCreateEx(c->manager, &call->wrapper, &dstDesc, &srcDesc, &param, &call->mpp);
}

// The component's window for the whole region: the source rows and columns
// the post-processor needs, widened by the margin, in image pixels, then
// delivered at the post-processor's scale. Refuses (3) a component that
// would deliver at another scale or fewer columns. Gives the window in
// image pixels and as delivered.
MStatus SetRegionWindow(MCodec* c, const RegionCall& call, RegionGeometry* g, int64_t margin,
                        MIntRect* delivered) {
    const int32_t W = c->imageWidth, H = c->imageHeight;
    MIntRect region = c->region, need = {0, 0, 0, 0};
    MStatus status = MPPAlign(call.mpp, &region, &need);
    if (status != MOK) return status;
    const MIntRect widened = {int32_t(Clamp((int64_t(need.left) << g->shift) - margin, 0, W)),
                              int32_t(Clamp((int64_t(need.top) << g->shift) - margin, 0, H)),
                              int32_t(Clamp((int64_t(need.right) << g->shift) + margin, 0, W)),
                              int32_t(Clamp((int64_t(need.bottom) << g->shift) + margin, 0, H))};
    MIntRect crop = {};
    ResetComponentWindow(c);
    status = SetCrop(c, widened);
    if (status == MOK) status = GetCrop(c, &crop);
    if (status == MOK) status = SetCrop(c, crop);
    const MdSize scaled = ScaledCropSize(crop, g->shift);
    if (status == MOK) status = SetOutputSize(c, scaled.width, scaled.height);
    *delivered = {};
    if (status == MOK) status = GetCrop(c, delivered);
    if (status != MOK) return status;
    const int64_t s = int64_t(1) << g->shift;
    const MIntRect expected = {int32_t(crop.left / s), int32_t(crop.top / s),
                               int32_t(CeilDiv(crop.right, s)), int32_t(CeilDiv(crop.bottom, s))};
    if (!SameRect(*delivered, expected) || delivered->left > need.left ||
        delivered->right < need.right)
        return MERR_UNSUPPORTED;
    c->componentCrop = *delivered;
    g->cropImage = crop;
    return MOK;
}

// The component's own progress callback is silenced while the codec object
// reports per band, when the region takes more than one band.
bool StartProgress(MCodec* c, RegionCall* call, const RegionGeometry& g, int32_t rh) {
    const bool report = g.band < rh && call->progress.callback;
    if (report) {
        MCodecProgress none = {};
        if (ComponentSetProp(c, MCODEC_PROP_PROGRESS, &none, int32_t(sizeof none)) == MOK)
            call->progressCleared = true;
    }
    return report;
}

// The band store's planes as the post-processor addresses its source.
void BandSourcePlanes(const BandStore& b, uint8_t* source[3], int32_t pitches[3]) {
    for (int i = 0; i < 3; ++i) {
        const int k = i < b.planeCount ? i : 0;
        const int64_t offset = int64_t(b.top / int32_t(b.vSub[k])) * b.pitch[k] +
                               int64_t(b.left / int32_t(b.hSub[k])) * (k ? 1 : b.bytesPerPixel);
        source[i] = SourceOrigin(b.plane[k], offset);
        pitches[i] = b.pitch[k];
    }
}

// The bands of the region, top to bottom: each band's source rows are made
// present in the band store (reusing the rows it already holds), then the
// post-processor converts and scales them into the caller's planes. The
// line count follows the rows written; a non-zero progress answer ends the
// call with that status.
MStatus DecodeBands(MCodec* c, const RegionCall& call, const RegionGeometry& g, bool progress,
                    uint8_t** planes, int32_t* pitches, int32_t* lineCount) {
    const MIntRect R = c->region;
    const int32_t rh = R.bottom - R.top;
    const MIntPoint corner = {R.left, R.top};
    const bool atOrigin = R.left == 0 && R.top == 0;
    const BandStore& b = c->band;
    MStatus status = MOK;
    for (int32_t top = R.top; top < R.bottom && status == MOK;) {
        const int32_t bottom = top + g.band < R.bottom ? top + g.band : R.bottom;
        MIntRect out = {R.left, top, R.right, bottom}, rows = {0, 0, 0, 0};
        status = MPPAlign(call.mpp, &out, &rows);
        if (status == MOK) status = EnsureRows(c, g, rows.top, rows.bottom);
        if (status == MOK && (rows.left < b.left || rows.right > b.right || rows.top < b.top ||
                              rows.bottom > b.bottom))
            status = MERR_UNSUPPORTED;
        if (status != MOK) break;
        uint8_t* source[3];
        int32_t sourcePitches[3];
        BandSourcePlanes(b, source, sourcePitches);
        out = {R.left, top, R.right, bottom};
        status = atOrigin
                     ? MPProcess(call.mpp, planes, &out, pitches, source, sourcePitches)
                     : MPProcessEx(call.mpp, planes, &corner, &out, pitches, source, sourcePitches);
        if (status != MOK) break;
        *lineCount = bottom - R.top;
        if (progress) {
            const int32_t answer = call.progress.callback(
                int32_t(int64_t(bottom - R.top) * 100 / rh), call.progress.user);
            if (answer) status = answer;
        }
        top = bottom;
    }
    return status;
}

// The carry: the rows of the last band that the output rows just below the
// region will need stay in the band store for the next call; without any,
// the store is freed.
void KeepCarry(MCodec* c, const RegionCall& call, const RegionGeometry& g) {
    const MIntRect& R = c->region;
    BandStore& b = c->band;
    if (R.bottom < c->outputHeight) {
        MIntRect next = {R.left, R.bottom, R.right,
                         R.bottom + g.band < c->outputHeight ? R.bottom + g.band : c->outputHeight};
        MIntRect rows = {0, 0, 0, 0};
        if (MPPAlign(call.mpp, &next, &rows) == MOK && rows.top >= b.top && rows.top < b.bottom) {
            DropRowsAbove(&b, rows.top - rows.top % g.vUnitRows);
            b.carryValid = b.bottom > b.top;
        }
    }
    if (!b.carryValid) ReleaseBandStore(&b);
}

}  // namespace

MStatus CheckRegionLimits(MCodec* c) {
    if (!c->component) return MERR_BAD_STATE;
    EnsureRegionColorIds(c);
    const int32_t outW = c->outputWidth, outH = c->outputHeight;
    const int32_t W = c->imageWidth, H = c->imageHeight;
    if (outW <= 0 || outH <= 0 || W <= 0 || H <= 0) return MERR_INVALID_PARAM;
    const MdSize source = ScaledImageSize(W, H, ChooseDctScale(W, H, W, H, outW, outH).shift);
    // The direct path hands the decoder's lines over without a post-processor.
    if (c->srcColorId == c->dstColorId && source.width == outW && source.height == outH) return MOK;
    if (outW > MPP_MAX_COORDINATE || outH > MPP_MAX_COORDINATE ||
        source.width > MPP_MAX_COORDINATE || source.height > MPP_MAX_COORDINATE)
        return MERR_INVALID_PARAM;
    return MOK;
}

void ResetComponentWindow(MCodec* c) {
    const int32_t w = c->imageSize.width < kResetWindow ? c->imageSize.width : kResetWindow;
    const int32_t h = c->imageSize.height < kResetWindow ? c->imageSize.height : kResetWindow;
    if (w <= 0 || h <= 0) return;
    SetCrop(c, {0, 0, w, h});
    SetOutputSize(c, w, h);
}

DctScale ChooseDctScale(int32_t imageWidth, int32_t imageHeight, int32_t sourceWidth,
                        int32_t sourceHeight, int32_t regionWidth, int32_t regionHeight) {
    const DctScale none = {0, sourceWidth, sourceHeight};
    if (imageWidth <= 15 || imageHeight <= 15 || sourceWidth <= 0 || sourceHeight <= 0 ||
        regionWidth <= 0 || regionHeight <= 0)
        return none;
    // r = max(rw / sw, rh / sh) as the fraction num / den, compared with
    // 1/8, 1/4 and 1/2 by cross-multiplication.
    int64_t num = regionWidth, den = sourceWidth;
    if (int64_t(regionHeight) * sourceWidth > int64_t(regionWidth) * sourceHeight) {
        num = regionHeight;
        den = sourceHeight;
    }
    for (int32_t shift = 3; shift >= 1; --shift)
        if (num << shift == den) return {shift, regionWidth, regionHeight};
    for (int32_t shift = 3; shift >= 1; --shift) {
        if (num << shift < den) {
            const int64_t s = int64_t(1) << shift;
            return {shift, int32_t(CeilDiv(sourceWidth, s)), int32_t(CeilDiv(sourceHeight, s))};
        }
    }
    return none;
}

MStatus DecodeRegion(MCodec* c, uint8_t** planes, int32_t* pitches, int32_t* lineCount) {
    if (!c->component) return MERR_BAD_STATE;
    if (!planes || !pitches || !planes[0]) return MERR_INVALID_PARAM;
    DropConverter(c);
    EnsureRegionColorIds(c);
    MStatus status = CheckRegion(c, planes);
    if (status != MOK) return status;
    const MIntRect R = c->region;
    const int32_t rw = R.right - R.left, rh = R.bottom - R.top;
    *lineCount = 0;
    RegionCall call(c);

    const SourceRatios ratios = ChooseRatios(c);
    if (ComponentGetProp(c, MCODEC_PROP_PROGRESS, &call.progress, int32_t(sizeof call.progress)) !=
        MOK)
        call.progress = {};
    const MIntRect sr = SourceRectangle(ratios, R, c->imageWidth, c->imageHeight);
    c->sourceRect = sr;
    RegionGeometry g = PlanRegion(c, sr, rw, rh);
    c->dctShift = g.shift;

    ResetComponentWindow(c);
    status = SetCrop(c, sr);
    MIntRect crop = {};
    if (status == MOK) status = GetCrop(c, &crop);
    if (status != MOK) return status;
    if (DirectPathApplies(c, g, sr) && DecodeDirect(c, crop, rw, rh, planes, pitches)) {
        *lineCount = rh;
        return MOK;
    }

    const ResizeChoice resize = ChooseResizeMode(c, g);
    const int64_t margin = resize.mode == MCODEC_RESIZE_BILINEAR ? int64_t(2) << g.shift : 0;
    status = CreatePostProcessor(c, g, resize, &call);
    if (status != MOK) return status;
    MIntRect delivered;
    status = SetRegionWindow(c, call, &g, margin, &delivered);
    if (status != MOK) return status;

    status = AllocBandBuffer(c, g, delivered);
    if (status == MOK) {
        const bool progress = StartProgress(c, &call, g, rh);
        status = DecodeBands(c, call, g, progress, planes, pitches, lineCount);
    }
    if (status != MOK) {
        ReleaseBandStore(&c->band);
        return status;
    }
    KeepCarry(c, call, g);
    *lineCount = rh;
    return MOK;
}

}  // namespace lupex::imaging
