// Region mode of the decoding codec object: a region of an output image of
// any size is produced from the JPEG decoder's lines, down-scaled first in
// the DCT domain by 1/2, 1/4 or 1/8 where the output allows, then converted
// and scaled by a cached post-processor in bands of at most 16 output rows.
// The rows the component delivers are kept in a band store sized from what
// the component reports it writes; rows shared by neighbouring bands, and by
// consecutive regions going down the image, are decoded once.
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/codec/codec_object.h"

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
    if (total > INT32_MAX) return MERR_NO_MEMORY;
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
    status = MCodec_ConvertLines(c, at, pitches, &first, &count);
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
MStatus PrepareBandStore(MCodec* c, const RegionGeometry& g, const MIntRect& delivered) {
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
                               : ((int64_t(b.bytesPerPixel) * 8 * width + 31) >> 5) * 4;
    if (pitch0 > INT32_MAX) return MERR_NO_MEMORY;
    for (int i = 0; i < b.planeCount; ++i) {
        pitch[i] = int32_t(i == 0 ? pitch0 : CeilDiv(pitch0, b.hSub[i]));
        rows[i] = int32_t(CeilDiv(rows0, b.vSub[i]));
    }
    return Reserve(&b, pitch, rows);
}

bool SameRect(const MIntRect& a, const MIntRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The direct path: the component delivers the region itself, in the
// caller's format and size, straight into the caller's planes. Taken only
// when everything the component writes fits the caller's rows and pitches.
bool DecodeDirect(MCodec* c, const MIntRect& crop, int32_t rw, int32_t rh, uint8_t** planes,
                  int32_t* pitches) {
    const DctScale d = MCodec_ChooseDctScale(c->imageWidth, c->imageHeight, crop.right - crop.left,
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
    return MCodec_ConvertLines(c, planes, pitches, &first, &count) == MOK;
}

// The destination and source ids of region mode, made once per pixel format.
void EnsureRegionColorIds(MCodec* c) {
    if (!c->dstColorId || !c->srcColorId) {
        c->dstColorId = DecomposeOldColorId(c->callerFormat, &c->dst);
        c->srcColorId = RegionSourceColorId(c);
    }
}

}  // namespace

MStatus MCodec_CheckRegionLimits(MCodec* c) {
    if (!c->component) return MERR_BAD_STATE;
    EnsureRegionColorIds(c);
    const int32_t outW = c->outputWidth, outH = c->outputHeight;
    const int32_t W = c->imageWidth, H = c->imageHeight;
    if (outW <= 0 || outH <= 0 || W <= 0 || H <= 0) return MERR_INVALID_PARAM;
    const int32_t shift = MCodec_ChooseDctScale(W, H, W, H, outW, outH).shift;
    const int32_t srcW = (W >> shift) < 1 ? 1 : (W >> shift);
    const int32_t srcH = (H >> shift) < 1 ? 1 : (H >> shift);
    // The direct path hands the decoder's lines over without a post-processor.
    if (c->srcColorId == c->dstColorId && srcW == outW && srcH == outH) return MOK;
    if (outW > MPP_MAX_COORDINATE || outH > MPP_MAX_COORDINATE || srcW > MPP_MAX_COORDINATE ||
        srcH > MPP_MAX_COORDINATE)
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

DctScale MCodec_ChooseDctScale(int32_t imageWidth, int32_t imageHeight, int32_t sourceWidth,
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

MStatus MCodec_DecodeRegion(MCodec* c, uint8_t** planes, int32_t* pitches, int32_t* lineCount) {
    if (!c->component) return MERR_BAD_STATE;
    if (!planes || !pitches || !planes[0]) return MERR_INVALID_PARAM;
    // Region mode converts through the post-processor only.
    if (c->converter) {
        MCC_Release(c->converter);
        c->converter = nullptr;
        c->callerFormat = c->componentFormat;
    }
    EnsureRegionColorIds(c);
    const MIntRect R = c->region;
    const int32_t outW = c->outputWidth, outH = c->outputHeight;
    const int32_t W = c->imageWidth, H = c->imageHeight;
    if (outW <= 0 || outH <= 0 || W <= 0 || H <= 0) return MERR_INVALID_PARAM;
    if (R.left < 0 || R.top < 0 || R.right > outW || R.bottom > outH || R.left >= R.right ||
        R.top >= R.bottom)
        return MERR_INVALID_PARAM;
    // A subsampled destination's chroma planes start at the region's corner:
    // a corner inside a chroma sample would write before the caller's rows.
    if (c->dst.planes == 3) {
        if (R.left % int32_t(c->dst.hSub) || R.top % int32_t(c->dst.vSub))
            return MERR_INVALID_PARAM;
        if (!planes[1] || !planes[2]) return MERR_INVALID_PARAM;
    }
    const int32_t rw = R.right - R.left, rh = R.bottom - R.top;
    *lineCount = 0;
    RegionCall call(c);

    // Source rectangle in image pixels, through 16.16 ratios.
    uint64_t rx = (uint64_t(W) << 16) / uint64_t(outW);
    const uint64_t ry = (uint64_t(H) << 16) / uint64_t(outH);
    uint32_t cap = 0;
    if (OMCM_GetGlobalData(c->manager, OMCM_KEY_JPEG_DECODER_STREAM, &cap, int32_t(sizeof cap)) ==
            MOK &&
        cap) {
        const uint64_t v = uint64_t(cap) << 16;
        if (v < rx || v < ry) rx = v;
    }
    if (ComponentGetProp(c, MCODEC_PROP_PROGRESS, &call.progress, int32_t(sizeof call.progress)) !=
        MOK)
        call.progress = {};
    MIntRect sr;
    sr.left = int32_t(Clamp(int64_t((rx * uint64_t(R.left)) >> 16), 0, W - 1));
    sr.top = int32_t(Clamp(int64_t((ry * uint64_t(R.top)) >> 16), 0, H - 1));
    sr.right = int32_t(Clamp(int64_t((rx * uint64_t(R.right) + 0x8000) >> 16), sr.left + 1, W));
    sr.bottom = int32_t(Clamp(int64_t((ry * uint64_t(R.bottom) + 0x8000) >> 16), sr.top + 1, H));
    c->sourceRect = sr;
    const int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;

    RegionGeometry g = {};
    g.shift = MCodec_ChooseDctScale(W, H, sw, sh, rw, rh).shift;
    c->dctShift = g.shift;
    g.srcWidth = (W >> g.shift) < 1 ? 1 : (W >> g.shift);
    g.srcHeight = (H >> g.shift) < 1 ? 1 : (H >> g.shift);
    g.rv = uint32_t((uint64_t(g.srcHeight) << 16) / uint64_t(outH));
    const FormatLayout& l = c->src;
    const int64_t planeFactor = l.planes == 1 ? 2 : (l.hSub == l.vSub ? (6 >> (l.hSub - 1)) : 4);
    const int64_t rowBytes = int64_t(g.srcWidth) * (l.bits / 8 ? l.bits / 8 : 1);
    g.band = kMaxBandRows;
    while (g.band > 1 &&
           ((((int64_t(g.band) * g.rv) >> 16) * rowBytes * planeFactor) >> 1) > kBandSourceBudget)
        g.band >>= 1;
    if (g.band > rh) g.band = rh;
    g.vUnitRows = l.planes == 3 ? int32_t(l.vSub) : 1;

    const int32_t hUnit = (8 << (c->dst.hSub - 1)) - 1, vUnit = (8 << (c->dst.vSub - 1)) - 1;
    const bool fullWidth = rw == W || (sr.right & hUnit) == 0;
    const bool fullHeight = rh == H || (sr.bottom & vUnit) == 0;
    g.sameSize = g.srcWidth == outW && g.srcHeight == outH;

    ResetComponentWindow(c);
    MStatus status = SetCrop(c, sr);
    MIntRect crop = {};
    if (status == MOK) status = GetCrop(c, &crop);
    if (status != MOK) return status;

    int32_t mode = c->resizeMode;
    if (fullWidth && fullHeight && (sr.left & hUnit) == 0 && (sr.top & vUnit) == 0 &&
        c->srcColorId == c->dstColorId && g.sameSize) {
        if (DecodeDirect(c, crop, rw, rh, planes, pitches)) {
            *lineCount = rh;
            return MOK;
        }
        mode = 1;
    }
    if (g.sameSize) {
        mode = 1;
    } else if (mode == 8) {
        mode = int64_t(outW) * outH * 10 < int64_t(g.srcWidth) * g.srcHeight * 8 ? 2 : 1;
    }
    int32_t dither = 0;
    if (c->rgb565Dither && IsRgb565Id(c->dstColorId) && IsPlanarBt601Yuv(c->srcColorId)) {
        mode = 1;
        dither = 1;
    }
    const bool bilinear = mode == 2;
    const int64_t margin = bilinear ? int64_t(2) << g.shift : 0;

    MPP_IMAGE_DESC dstDesc, srcDesc;
    MPP_PARAM param;
    std::memset(&dstDesc, 0, sizeof dstDesc);
    std::memset(&srcDesc, 0, sizeof srcDesc);
    std::memset(&param, 0, sizeof param);
    dstDesc = {c->dstColorId, outW, outH, nullptr};
    srcDesc = {c->srcColorId, g.srcWidth, g.srcHeight, nullptr};
    param.interpolation = mode;
    param.dither = dither;
    status = MdPPWrapperCreateEx(c->manager, &call.wrapper, &dstDesc, &srcDesc, &param, &call.mpp);
    if (status != MOK) return status;

    // The whole region's source rows and columns, widened by the margin.
    MIntRect region = R, need = {0, 0, 0, 0};
    status = MPPAlign(call.mpp, &region, &need);
    if (status != MOK) return status;
    const MIntRect widened = {int32_t(Clamp((int64_t(need.left) << g.shift) - margin, 0, W)),
                              int32_t(Clamp((int64_t(need.top) << g.shift) - margin, 0, H)),
                              int32_t(Clamp((int64_t(need.right) << g.shift) + margin, 0, W)),
                              int32_t(Clamp((int64_t(need.bottom) << g.shift) + margin, 0, H))};
    ResetComponentWindow(c);
    status = SetCrop(c, widened);
    if (status == MOK) status = GetCrop(c, &crop);
    if (status == MOK) status = SetCrop(c, crop);
    const MdSize scaled = ScaledCropSize(crop, g.shift);
    if (status == MOK) status = SetOutputSize(c, scaled.width, scaled.height);
    MIntRect delivered = {};
    if (status == MOK) status = GetCrop(c, &delivered);
    if (status != MOK) return status;
    // The component must deliver at the scale the post-processor was made for.
    const int64_t s = int64_t(1) << g.shift;
    const MIntRect expected = {int32_t(crop.left / s), int32_t(crop.top / s),
                               int32_t(CeilDiv(crop.right, s)), int32_t(CeilDiv(crop.bottom, s))};
    if (!SameRect(delivered, expected) || delivered.left > need.left ||
        delivered.right < need.right)
        return MERR_UNSUPPORTED;
    c->componentCrop = delivered;
    g.cropImage = crop;

    status = PrepareBandStore(c, g, delivered);
    if (status != MOK) {
        ReleaseBandStore(&c->band);
        return status;
    }

    const bool reportProgress = g.band < rh && call.progress.callback;
    if (reportProgress) {
        MCodecProgress none = {};
        if (ComponentSetProp(c, MCODEC_PROP_PROGRESS, &none, int32_t(sizeof none)) == MOK)
            call.progressCleared = true;
    }
    const MIntPoint corner = {R.left, R.top};
    const bool atOrigin = R.left == 0 && R.top == 0;
    BandStore& b = c->band;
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
        for (int i = 0; i < 3; ++i) {
            const int k = i < b.planeCount ? i : 0;
            const int64_t offset = int64_t(b.top / int32_t(b.vSub[k])) * b.pitch[k] +
                                   int64_t(b.left / int32_t(b.hSub[k])) * (k ? 1 : b.bytesPerPixel);
            source[i] = SourceOrigin(b.plane[k], offset);
            sourcePitches[i] = b.pitch[k];
        }
        out = {R.left, top, R.right, bottom};
        status = atOrigin
                     ? MPProcess(call.mpp, planes, &out, pitches, source, sourcePitches)
                     : MPProcessEx(call.mpp, planes, &corner, &out, pitches, source, sourcePitches);
        if (status != MOK) break;
        *lineCount = bottom - R.top;
        if (reportProgress) {
            const int32_t answer = call.progress.callback(
                int32_t(int64_t(bottom - R.top) * 100 / rh), call.progress.user);
            if (answer) status = answer;
        }
        top = bottom;
    }
    if (status != MOK) {
        ReleaseBandStore(&c->band);
        return status;
    }

    // The carry: rows the output rows just below the region will need.
    if (R.bottom < outH) {
        MIntRect next = {R.left, R.bottom, R.right,
                         R.bottom + g.band < outH ? R.bottom + g.band : outH};
        MIntRect rows = {0, 0, 0, 0};
        if (MPPAlign(call.mpp, &next, &rows) == MOK && rows.top >= b.top && rows.top < b.bottom) {
            DropRowsAbove(&b, rows.top - rows.top % g.vUnitRows);
            b.carryValid = b.bottom > b.top;
        }
    }
    if (!b.carryValid) ReleaseBandStore(&c->band);
    *lineCount = rh;
    return MOK;
}

}  // namespace lupex::imaging
