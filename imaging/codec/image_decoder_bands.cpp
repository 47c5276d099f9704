// The image decoder object's bands: the DCT scale, the component crop each
// band needs, two band buffers whose shared rows or columns are copied
// instead of decoded again, and the cached post-processor that converts,
// scales, turns and mirrors; in wrapped mode the codec object's lines and the
// composition of GIF frames onto a canvas.
#include <cstring>

#include "convert/process_at.h"
#include "imaging/codec/image_decoder.h"

namespace lupex::imaging {
namespace {

int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}
int64_t RoundUp(int64_t v, int64_t m) {
    return CeilDiv(v, m) * m;
}
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

bool Contains(const MIntRect& outer, const MIntRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
bool SameRect(const MIntRect& a, const MIntRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

MStatus ComponentGet(MIDec* d, uint32_t id, void* value, int32_t size) {
    return d->component->ops->GetProp(d->component, id, value, size);
}
MStatus ComponentSet(MIDec* d, uint32_t id, void* value, int32_t size) {
    return d->component->ops->SetProp(d->component, id, value, size);
}

// The DCT scale d (JPEG: 8, 4 or 2 when the output in source orientation is
// at most 1/d of the source rectangle, both output sides being 16 or more)
// and what the component is then told: the whole image at 1/d.
MStatus PrepareDelivery(MIDec* d) {
    const bool swap = SwapsAxes(d->orientation);
    const int64_t mw = swap ? d->outputSize.height : d->outputSize.width;
    const int64_t mh = swap ? d->outputSize.width : d->outputSize.height;
    const MIntRect& s = d->sourceRect;
    const int64_t sw = int64_t(s.right) - s.left, sh = int64_t(s.bottom) - s.top;
    if (d->componentId == MD_COMPONENT_ID_NAMED_DECODER) {
        MdSize m = {int32_t(mw), int32_t(mh)};
        MStatus status = ComponentSet(d, MCODEC_PROP_OUTPUT_SIZE, &m, int32_t(sizeof m));
        if (status != MOK) return status;
        if (m.width != d->scaledSize.width || m.height != d->scaledSize.height)
            InvalidateBuffers(d);
        d->scaledSize = m;
        d->scaledSourceRect = {0, 0, m.width, m.height};
        d->cropFactorX = double(d->imageSize.width) / double(mw);
        d->cropFactorY = double(d->imageSize.height) / double(mh);
        return MOK;
    }
    int32_t scale = 1;
    if (d->fileFormat == MD_FILE_FORMAT_JPEG && d->outputSize.width >= 16 &&
        d->outputSize.height >= 16) {
        // m = max(mw / sw, mh / sh) = num / den against 1/8, 1/4 and 1/2.
        int64_t num = mw, den = sw;
        if (mh * sw > mw * sh) {
            num = mh;
            den = sh;
        }
        scale = num * 8 <= den ? 8 : num * 4 <= den ? 4 : num * 2 <= den ? 2 : 1;
    }
    if (scale == d->deliveryScale) return MOK;
    MIntRect whole = {0, 0, d->imageSize.width, d->imageSize.height};
    MStatus status = ComponentSet(d, MCODEC_PROP_CROP, &whole, int32_t(sizeof whole));
    MdSize out = {int32_t(CeilDiv(d->imageSize.width, scale)),
                  int32_t(CeilDiv(d->imageSize.height, scale))};
    if (status == MOK) status = ComponentSet(d, MCODEC_PROP_OUTPUT_SIZE, &out, int32_t(sizeof out));
    if (status != MOK) return status;
    d->scaledSourceRect = {s.left / scale, s.top / scale, int32_t(CeilDiv(s.right, scale)),
                           int32_t(CeilDiv(s.bottom, scale))};
    d->scaledSize = {d->scaledSourceRect.right - d->scaledSourceRect.left,
                     d->scaledSourceRect.bottom - d->scaledSourceRect.top};
    d->cropFactorX = d->cropFactorY = scale;
    d->deliveryScale = scale;
    InvalidateBuffers(d);
    return MOK;
}

// The post-processor's orientation bits: the rotation's, then mirroring.
uint32_t PostProcessorOrientation(int32_t rotation, int32_t mirror) {
    uint32_t o = rotation == 90    ? MPP_ROTATE_90
                 : rotation == 180 ? MPP_ROTATE_180
                 : rotation == 270 ? MPP_ROTATE_270
                                   : 0;
    if (mirror == 1) o ^= MPP_ORIENT_MIRROR;
    if (mirror == 2) o ^= MPP_ORIENT_FLIP;
    return o;
}

// A wrapper held for one band.
struct HeldWrapper {
    MdPPWrapper* wrapper = nullptr;
    MPP_HANDLE mpp = nullptr;
    ~HeldWrapper() { MdPPWrapperDestroy(wrapper); }
};

MStatus MakePostProcessor(MIDec* d, HeldWrapper* held) {
    int32_t W = d->outputSize.width, H = d->outputSize.height;
    int32_t w = d->scaledSize.width, h = d->scaledSize.height;
    if (d->orientation != 0) {
        // Turning kernels work on whole chroma samples.
        const bool swap = SwapsAxes(d->orientation);
        const uint32_t alongWidth = swap ? d->source.vSub : d->source.hSub;
        const uint32_t alongHeight = swap ? d->source.hSub : d->source.vSub;
        if ((W & 1) && (alongWidth == 2 || d->output.hSub == 2)) ++W;
        if ((H & 1) && (alongHeight == 2 || d->output.vSub == 2)) ++H;
        if ((w & 1) && w > 1 && d->source.hSub == 2) --w;
        if ((h & 1) && h > 1 && d->source.vSub == 2) --h;
    }
    if (d->resizeMode == 8) d->resizeMode = int64_t(W) * H * 10 < int64_t(w) * h * 8 ? 2 : 1;
    MPP_IMAGE_DESC dst, src;
    MPP_PARAM param;
    std::memset(&dst, 0, sizeof dst);
    std::memset(&src, 0, sizeof src);
    std::memset(&param, 0, sizeof param);
    dst.colorId = d->outputColorId;
    dst.width = W;
    dst.height = H;
    src.colorId = d->sourceColorId;
    src.width = w;
    src.height = h;
    param.interpolation = d->resizeMode;
    param.orientation = PostProcessorOrientation(d->rotation, d->mirror);
    param.mode = MPP_MODE_SPLIT;
    param.alpha = d->alphaSet ? uint32_t(d->alpha) : 255u;
    MStatus status =
        MdPPWrapperCreateEx(d->manager, &held->wrapper, &dst, &src, &param, &held->mpp);
    if (status != MOK) return status;
    d->snapshot = {dst, src, param};
    return MOK;
}

// How much of a buffer one delivery takes: per plane (index 1 is the
// interleaved plane of a semi-planar source) the pitch and the rows.
struct Extent {
    int64_t pitch[3];
    int64_t rows[3];
};

// Offsets in a buffer holding `held` of the delivery of `part` (inside it):
// rows and bytes from the buffer's start, plane by plane.
struct PlaneOffset {
    int64_t row[3];
    int64_t byte[3];
};

int PlaneCount(const ColorLayout& l) {
    return l.planes != 3 ? 1 : l.interleave == 2 ? 2 : 3;
}

PlaneOffset OffsetIn(const ColorLayout& l, const MIntRect& held, const MIntRect& part) {
    PlaneOffset o = {};
    o.row[0] = part.top - held.top;
    o.byte[0] = int64_t(part.left - held.left) * (l.bits / 8);
    const int64_t sample = l.interleave == 2 ? 2 : 1;
    for (int k = 1; k < PlaneCount(l); ++k) {
        o.row[k] = part.top / l.vSub - held.top / l.vSub;
        o.byte[k] = (part.left / l.hSub - held.left / l.hSub) * sample;
    }
    return o;
}

// What delivering `part` into a buffer holding `held` needs: the rows and
// bytes of the crop (rounded up to whole blocks of the component's MCU
// size), and at least what the component says it writes (plane sizes and
// pitches) from the part's offset on.
MStatus NeedsOf(MIDec* d, const MIntRect& held, const MIntRect& part, Extent* e) {
    const ColorLayout& l = d->source;
    MdSize mcu = {1, 1};
    if (ComponentGet(d, MCODEC_PROP_MCU_SIZE, &mcu, int32_t(sizeof mcu)) != MOK) mcu = {1, 1};
    if (mcu.width < 1) mcu.width = 1;
    if (mcu.height < 1) mcu.height = 1;
    const PlaneOffset o = OffsetIn(l, held, part);
    const int64_t w = RoundUp(int64_t(part.right) - part.left, mcu.width);
    const int64_t h = RoundUp(int64_t(part.bottom) - part.top, mcu.height);
    const bool rgb = ColorFamily(d->sourceColorId) == MD_COLOR_FAMILY_RGB;
    const int64_t bytes0 = rgb ? ((w * l.bits + 31) >> 5) * 4 : RoundUp(w * (l.bits / 8), 16);
    *e = {};
    e->pitch[0] = o.byte[0] + bytes0;
    e->rows[0] = o.row[0] + h;
    const int64_t sample = l.interleave == 2 ? 2 : 1;
    for (int k = 1; k < PlaneCount(l); ++k) {
        const int64_t cols = CeilDiv(part.left + w, l.hSub) - part.left / l.hSub;
        e->pitch[k] = o.byte[k] + RoundUp(cols * sample, 16);
        e->rows[k] = o.row[k] + CeilDiv(part.top + h, l.vSub) - part.top / l.vSub;
    }
    int32_t sizes[3] = {}, pitches[3] = {};
    if (ComponentGet(d, MCODEC_PROP_PLANE_SIZES, sizes, int32_t(sizeof sizes)) == MOK &&
        ComponentGet(d, MCODEC_PROP_PLANE_PITCHES, pitches, int32_t(sizeof pitches)) == MOK) {
        for (int k = 0; k < PlaneCount(l); ++k) {
            if (sizes[k] < 0 || pitches[k] < 0) return MERR_UNSUPPORTED;
            if (pitches[k] == 0) continue;
            e->pitch[k] =
                e->pitch[k] > o.byte[k] + pitches[k] ? e->pitch[k] : o.byte[k] + pitches[k];
            const int64_t rows = o.row[k] + CeilDiv(sizes[k], pitches[k]);
            if (rows > e->rows[k]) e->rows[k] = rows;
        }
    }
    return MOK;
}

void Widen(Extent* a, const Extent& b) {
    for (int k = 0; k < 3; ++k) {
        if (b.pitch[k] > a->pitch[k]) a->pitch[k] = b.pitch[k];
        if (b.rows[k] > a->rows[k]) a->rows[k] = b.rows[k];
    }
}

// Lays the buffer out for the extent, growing its block from the MMgr when
// the extent does not fit.
MStatus PrepareBandBuffer(MIDec* d, MIDecBandBuffer* b, const Extent& e, const ColorLayout& l,
                          uint32_t id) {
    const int n = PlaneCount(l);
    int64_t total = 0, size[3] = {};
    for (int k = 0; k < n; ++k) {
        const int64_t pitch = RoundUp(e.pitch[k], 16);
        if (pitch > INT32_MAX) return MERR_NO_MEMORY;
        b->pitch[k] = int32_t(pitch);
        size[k] = pitch * e.rows[k];
        total += size[k];
    }
    if (total <= 0) return MERR_UNSUPPORTED;
    if (total > INT32_MAX) return MERR_NO_MEMORY;
    if (total > b->capacity) {
        MMgrFree(d->mgr, b->block);
        b->block = static_cast<uint8_t*>(MMgrAlloc(d->mgr, int32_t(total)));
        b->capacity = b->block ? total : 0;
        b->valid = false;
        if (!b->block) return MERR_NO_MEMORY;
    }
    uint8_t* at = b->block;
    for (int k = 0; k < n; ++k) {
        b->planeSize[k] = size[k];
        b->plane[k] = at;
        at += size[k];
    }
    if (l.interleave == 2) {
        // One interleaved plane: V first for NV21, U first for NV12.
        uint8_t* chroma = b->plane[1];
        const bool nv21 = IsNv21(id);
        b->plane[1] = nv21 ? chroma + 1 : chroma;
        b->plane[2] = nv21 ? chroma : chroma + 1;
        b->pitch[2] = b->pitch[1];
        b->planeSize[2] = b->planeSize[1];
    } else if (n == 1) {
        b->plane[1] = b->plane[2] = nullptr;
        b->pitch[1] = b->pitch[2] = 0;
    }
    return MOK;
}

// Planes of a buffer holding `held`, moved forward to where `part` starts.
void PlanesAt(const ColorLayout& l, const MIDecBandBuffer& b, const MIntRect& held,
              const MIntRect& part, uint8_t* planes[3]) {
    const PlaneOffset o = OffsetIn(l, held, part);
    planes[0] = b.plane[0] + o.row[0] * b.pitch[0] + o.byte[0];
    planes[1] = planes[2] = nullptr;
    if (l.planes != 3) return;
    const int k2 = l.interleave == 2 ? 1 : 2;
    planes[1] = b.plane[1] + o.row[1] * b.pitch[1] + o.byte[1];
    planes[2] = b.plane[2] + o.row[k2] * b.pitch[2] + o.byte[k2];
}

// Copies the rows and columns of `part` between two images of the source's
// layout: `from` holding `fromHeld`, `to` holding `toHeld` (planes at the
// first pixel each holds, chroma at its sample).
void CopyPart(const ColorLayout& l, uint8_t* const* from, const int32_t* fromPitch,
              const MIntRect& fromHeld, uint8_t* const* to, const int32_t* toPitch,
              const MIntRect& toHeld, const MIntRect& part) {
    const PlaneOffset a = OffsetIn(l, fromHeld, part), b = OffsetIn(l, toHeld, part);
    const int64_t rows0 = int64_t(part.bottom) - part.top;
    const int64_t bytes0 = (int64_t(part.right) - part.left) * (l.bits / 8);
    for (int64_t y = 0; y < rows0; ++y)
        std::memcpy(to[0] + (b.row[0] + y) * toPitch[0] + b.byte[0],
                    from[0] + (a.row[0] + y) * fromPitch[0] + a.byte[0], size_t(bytes0));
    if (l.planes != 3) return;
    const int64_t sample = l.interleave == 2 ? 2 : 1;
    const int64_t rows = CeilDiv(part.bottom, l.vSub) - part.top / l.vSub;
    const int64_t bytes = (CeilDiv(part.right, l.hSub) - part.left / l.hSub) * sample;
    for (int k = 1; k < PlaneCount(l); ++k) {
        // A semi-planar plane is reached from its first byte, whichever role.
        const uint8_t* src = l.interleave == 2 ? (from[1] < from[2] ? from[1] : from[2]) : from[k];
        uint8_t* dst = l.interleave == 2 ? (to[1] < to[2] ? to[1] : to[2]) : to[k];
        for (int64_t y = 0; y < rows; ++y)
            std::memcpy(dst + (b.row[k] + y) * toPitch[k] + b.byte[k],
                        src + (a.row[k] + y) * fromPitch[k] + a.byte[k], size_t(bytes));
    }
}

// Sets the component crop for `need` (delivery coordinates) through the crop
// factors, held within the image, and reads back what it will deliver.
MStatus SetComponentCrop(MIDec* d, const MIntRect& need, MIntRect* delivered) {
    const int64_t W = d->imageSize.width, H = d->imageSize.height;
    MIntRect crop = {int32_t(Clamp(int64_t(need.left * d->cropFactorX), 0, W)),
                     int32_t(Clamp(int64_t(need.top * d->cropFactorY), 0, H)),
                     int32_t(Clamp(int64_t(need.right * d->cropFactorX + 0.999999), 0, W)),
                     int32_t(Clamp(int64_t(need.bottom * d->cropFactorY + 0.999999), 0, H))};
    MStatus status = ComponentSet(d, MCODEC_PROP_CROP, &crop, int32_t(sizeof crop));
    if (status == MOK)
        status = ComponentGet(d, MCODEC_PROP_CROP, delivered, int32_t(sizeof *delivered));
    return status;
}

// The part of `next` that `previous` does not hold, when the two share an
// edge pair and what is left is one piece; false when they do not qualify.
bool Remainder(const MIntRect& previous, const MIntRect& next, MIntRect* rest) {
    const MIntRect& p = previous;
    const MIntRect& n = next;
    if (!(n.left < p.right && p.left < n.right && n.top < p.bottom && p.top < n.bottom))
        return false;
    if ((n.left < p.left && n.right > p.right) || (n.top < p.top && n.bottom > p.bottom))
        return false;
    *rest = {0, 0, 0, 0};
    if (n.left == p.left && n.right == p.right) {
        if (n.top < p.top)
            *rest = {n.left, n.top, n.right, p.top};
        else if (n.bottom > p.bottom)
            *rest = {n.left, p.bottom, n.right, n.bottom};
        return true;
    }
    if (n.top == p.top && n.bottom == p.bottom) {
        if (n.left < p.left)
            *rest = {n.left, n.top, p.left, n.bottom};
        else if (n.right > p.right)
            *rest = {p.right, n.top, n.right, n.bottom};
        return true;
    }
    return false;
}

// Packed 4:2:2 pixels come in pairs that share their chroma bytes: a pair
// is read or written whole.
bool PackedPairs(uint32_t id, const ColorLayout& l) {
    return IsYuvFamily(id) && l.planes == 1 && l.bits == 16;
}

bool IsEmpty(const MIntRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

MIntRect Intersection(const MIntRect& a, const MIntRect& b) {
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// Decodes the component's current crop into `planes` (one Scanlines call;
// a component of packed lines is asked for every row of its crop).
MStatus DecodeCrop(MIDec* d, uint8_t** planes, int32_t* pitches, int32_t rows) {
    int32_t first = 0, count = d->planar ? 1 : rows;
    return MCodecDecoderOps(d->component)->Scanlines(d->component, planes, pitches, &first, &count);
}

// The buffer that holds `crop` for this band: the previous buffer when it
// holds all of it, else the current one filled from the previous buffer's
// shared rows or columns and the component's delivery of the rest.
MStatus FillBuffer(MIDec* d, MIntRect crop, MIDecBandBuffer** used) {
    MIDecBandBuffer& prev = d->buffers[d->previous];
    MIDecBandBuffer& cur = d->buffers[d->current];
    const ColorLayout& l = d->source;
    if (prev.valid && Contains(prev.crop, crop)) {
        *used = &prev;
        return MOK;
    }
    MIntRect rest = crop, decode = crop;
    bool reuse = false;
    if (d->planar && prev.valid && Remainder(prev.crop, crop, &rest) && !IsEmpty(rest)) {
        MIntRect got = {};
        if (SetComponentCrop(d, rest, &got) == MOK && Contains(crop, got) && Contains(got, rest)) {
            decode = got;
            reuse = true;
        } else {
            MIntRect again = {};
            MStatus status = SetComponentCrop(d, crop, &again);
            if (status != MOK) return status;
            if (!SameRect(again, crop)) return MERR_UNSUPPORTED;
        }
    }
    Extent need, part;
    MStatus status = NeedsOf(d, crop, crop, &need);
    if (status == MOK && reuse) {
        status = NeedsOf(d, crop, decode, &part);
        Widen(&need, part);
    }
    if (status == MOK) status = PrepareBandBuffer(d, &cur, need, l, d->sourceColorId);
    if (status != MOK) return status;
    cur.valid = false;
    if (reuse)
        CopyPart(l, prev.plane, prev.pitch, prev.crop, cur.plane, cur.pitch, crop,
                 Intersection(prev.crop, crop));
    uint8_t* at[3];
    PlanesAt(l, cur, crop, decode, at);
    status = DecodeCrop(d, at, cur.pitch, decode.bottom - decode.top);
    if (status != MOK) return status;
    cur.crop = crop;
    cur.valid = true;
    *used = &cur;
    d->previous = d->current;
    d->current = 1 - d->current;
    return MOK;
}

// The direct output of a band: the component's delivery fits the caller's
// planes exactly when it is the band itself and every plane it writes stays
// within the band's rows and the caller's pitches.
bool DeliveryFitsCaller(MIDec* d, const MIntRect& crop, const MIntRect& band, int32_t* pitches,
                        uint8_t** planes) {
    if (!SameRect(crop, band)) return false;
    Extent e;
    if (NeedsOf(d, crop, crop, &e) != MOK) return false;
    const ColorLayout& l = d->source;
    for (int k = 0; k < PlaneCount(l); ++k) {
        const int64_t rows = k == 0 ? int64_t(band.bottom) - band.top
                                    : CeilDiv(band.bottom, l.vSub) - band.top / l.vSub;
        const int32_t pitch = pitches[k];
        if (!planes[k] || pitch < e.pitch[k] || e.rows[k] > rows) return false;
    }
    if (l.interleave == 2 && (!planes[2] || pitches[2] != pitches[1])) return false;
    return true;
}

// Output rows an in-memory source converts at once: a conversion's first
// rows go through its edge pass, so bands of a few rows convert in one call
// and are handed out as they are asked for.
constexpr int32_t kAheadOutputRows = 64;

// The extent of output rows `r` in the output's layout (packed pairs
// whole).
Extent OutputExtent(const ColorLayout& l, const MIntRect& r) {
    Extent e = {};
    e.pitch[0] = (int64_t(r.right) - r.left + 1) * (l.bits / 8);
    e.rows[0] = int64_t(r.bottom) - r.top;
    const int64_t sample = l.interleave == 2 ? 2 : 1;
    for (int k = 1; k < PlaneCount(l); ++k) {
        e.pitch[k] = (CeilDiv(r.right, l.hSub) - r.left / l.hSub) * sample;
        e.rows[k] = CeilDiv(r.bottom, l.vSub) - r.top / l.vSub;
    }
    return e;
}

// The band widened to whole rows of a vertically subsampled output's chroma
// inside the region: a chroma row shared with the band above or below is
// converted from both its luma rows, as one call over the region converts
// it, whatever the band's edges.
MIntRect WholeChromaRows(const MIDec* d, const MIntRect& band) {
    MIntRect w = band;
    if (d->output.planes != 3 || d->output.vSub != 2) return w;
    if ((w.top & 1) && w.top > d->region.top) --w.top;
    if ((w.bottom & 1) && w.bottom < d->region.bottom) ++w.bottom;
    return w;
}

// Converts `rows` (the band widened) into the caller's planes: straight when
// they are the band, else through the widened buffer and the band's rows
// copied out.
MStatus ConvertBand(MIDec* d, MPP_HANDLE mpp, const MIntRect& band, const MIntRect& rows,
                    uint8_t** planes, int32_t* pitches, uint8_t* const* source,
                    const MIntPoint& sourcePoint, const int32_t* sourcePitches) {
    const MIntRect& R = d->region;
    uint8_t* src[3] = {source[0], source[1], source[2]};
    int32_t srcPitches[3] = {sourcePitches[0], sourcePitches[1], sourcePitches[2]};
    if (SameRect(rows, band))
        return lupex::convert::ProcessAtPoints(mpp, planes, MIntPoint{R.left, band.top}, &band,
                                               pitches, src, sourcePoint, srcPitches);
    MIDecBandBuffer& w = d->widened;
    MStatus status =
        PrepareBandBuffer(d, &w, OutputExtent(d->output, rows), d->output, d->outputColorId);
    if (status == MOK)
        status = lupex::convert::ProcessAtPoints(mpp, w.plane, MIntPoint{R.left, rows.top}, &rows,
                                                 w.pitch, src, sourcePoint, srcPitches);
    if (status != MOK) return status;
    CopyPart(d->output, w.plane, w.pitch, rows, planes, pitches, band, band);
    return MOK;
}

bool SameSnapshot(const MIDecSnapshot& a, const MIDecSnapshot& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A band of an in-memory source through the post-processor: from the rows
// converted ahead when it continues the previous band, else converted with
// the rows below it into the ahead buffer first.
MStatus AheadBand(MIDec* d, MPP_HANDLE mpp, const MdBitmap& source, const MIntRect& band,
                  uint8_t** planes, int32_t* pitches) {
    MIDecBandBuffer& a = d->ahead;
    const MIntRect& R = d->region;
    const MIntRect whole = WholeChromaRows(d, band);
    const bool follows = a.valid && band.top == d->aheadNext && Contains(a.crop, whole) &&
                         SameSnapshot(d->aheadRequest, d->snapshot);
    if (!follows) {
        // The rows converted ahead end on a whole chroma row too.
        int32_t bottom =
            R.bottom - whole.top > kAheadOutputRows ? whole.top + kAheadOutputRows : R.bottom;
        if (bottom < R.bottom && d->output.planes == 3 && d->output.vSub == 2) bottom &= ~1;
        if (bottom <= whole.bottom)
            return ConvertBand(d, mpp, band, whole, planes, pitches, source.plane, MIntPoint{0, 0},
                               source.pitch);
        const MIntRect rows = {R.left, whole.top, R.right, bottom};
        a.valid = false;
        MStatus status =
            PrepareBandBuffer(d, &a, OutputExtent(d->output, rows), d->output, d->outputColorId);
        if (status == MOK)
            status = lupex::convert::ProcessAtPoints(mpp, a.plane, MIntPoint{R.left, rows.top},
                                                     &rows, a.pitch, source.plane, MIntPoint{0, 0},
                                                     source.pitch);
        if (status != MOK) return status;
        a.crop = rows;
        a.valid = true;
        d->aheadRequest = d->snapshot;
    }
    CopyPart(d->output, a.plane, a.pitch, a.crop, planes, pitches, band, band);
    d->aheadNext = band.bottom;
    return MOK;
}

// Source bytes the decode of a band's crop may span when it takes the bands
// ahead with it.
constexpr int64_t kAheadBudget = 16 << 20;

// `need` grown to the source the rest of the region needs below `band`, or
// as much of it as the budget holds (whole bands' worth of output rows).
MIntRect WithBandsAhead(MIDec* d, MPP_HANDLE mpp, const MIntRect& band, const MIntRect& need) {
    const ColorLayout& l = d->source;
    const int64_t perPixel = l.planes == 3 ? 8 + 16 / int64_t(l.hSub * l.vSub) : l.bits;
    const auto bytes = [&](const MIntRect& r) {
        return (int64_t(r.right) - r.left) * (int64_t(r.bottom) - r.top) * perPixel / 8;
    };
    const int32_t rows = band.bottom - band.top;
    int64_t ahead = d->region.bottom - band.top;
    for (; ahead > rows; ahead = (ahead + rows) / 2) {
        MIntRect out = {band.left, band.top, band.right, int32_t(band.top + ahead)}, src = {};
        if (MPPAlign(mpp, &out, &src) != MOK) break;
        const MIntRect& ss = d->scaledSourceRect;
        src = {src.left + ss.left, src.top + ss.top, src.right + ss.left, src.bottom + ss.top};
        if (bytes(src) <= kAheadBudget) return src;
    }
    return need;
}

}  // namespace

MStatus DirectScanlines(MIDec* d, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                        int32_t* lineCount) {
    const MIntRect R = d->region;
    const int32_t W = d->outputSize.width, H = d->outputSize.height;
    if (!(0 <= R.left && R.left < R.right && R.right <= W && 0 <= R.top && R.top < R.bottom &&
          R.bottom <= H))
        return MERR_BAD_STATE;
    if (!d->component) return MERR_INVALID_PARAM;
    const int32_t count = *lineCount;
    if (count < 0) return MERR_INVALID_PARAM;
    // A packed 4:2:2 row starts on a whole pair (and holds the last pair whole).
    if (PackedPairs(d->outputColorId, d->output) && (R.left & 1)) return MERR_INVALID_PARAM;
    MStatus status = PrepareDelivery(d);
    if (status != MOK) return status;

    const int64_t first = firstLine ? *firstLine : 0;
    int64_t top = Clamp(R.top + first, 0, R.bottom);
    if (int64_t(R.top) + count == R.bottom) top = R.top;
    const int64_t bottom = Clamp(top + count, top, R.bottom);
    *lineCount = 0;
    if (top >= bottom) return MOK;
    const MIntRect band = {R.left, int32_t(top), R.right, int32_t(bottom)};
    if (!planes[0]) return MERR_INVALID_PARAM;

    const bool same = d->sourceColorId == d->outputColorId && d->orientation == 0 &&
                      d->scaledSize.width == W && d->scaledSize.height == H;
    HeldWrapper held;
    MIntRect need = band;
    if (!same) {
        status = MakePostProcessor(d, &held);
        if (status != MOK) return status;
        MIntRect out = WholeChromaRows(d, band);
        need = {0, 0, 0, 0};
        status = MPPAlign(held.mpp, &out, &need);
        if (status != MOK) return status;
    }
    const MIntRect& ss = d->scaledSourceRect;
    need = {need.left + ss.left, need.top + ss.top, need.right + ss.left, need.bottom + ss.top};
    if (PackedPairs(d->sourceColorId, d->source)) {
        need.left &= ~1;
        need.right = need.right + 1 < ss.right ? (need.right + 1) & ~1 : ss.right;
    }
    if (IsEmpty(need)) return MERR_UNSUPPORTED;
    if (!d->planar && !SameRect(need, ss)) return MERR_INVALID_PARAM;

    // An owned bitmap source is read where it lies.
    if (d->sourceBitmap) {
        const MdBitmap& b = *d->sourceBitmap;
        const MIntRect whole = {0, 0, b.width, b.height};
        if (same)
            CopyPart(d->source, b.plane, b.pitch, whole, planes, pitches, band, band);
        else
            status = AheadBand(d, held.mpp, b, band, planes, pitches);
        if (status == MOK) *lineCount = band.bottom - band.top;
        return status;
    }
    // Turned bands of a JPEG each need source columns from every MCU row,
    // which the decoder reaches only by decoding those rows whole: the bands
    // ahead are decoded with this one, within a budget of source bytes.
    if (SwapsAxes(d->orientation) && d->fileFormat == MD_FILE_FORMAT_JPEG)
        need = WithBandsAhead(d, held.mpp, WholeChromaRows(d, band), need);

    // A planar component delivers the crop it is given; any other delivers
    // its whole image.
    MIntRect crop = ss;
    if (d->planar) {
        status = SetComponentCrop(d, need, &crop);
        if (status != MOK) return status;
        if (!Contains(crop, need)) return MERR_UNSUPPORTED;
    }

    const bool wholeOutput = R.left == 0 && R.top == 0 && R.right == W && R.bottom == H;
    d->directOutput = same && wholeOutput && DeliveryFitsCaller(d, crop, band, pitches, planes);
    if (d->directOutput) {
        status = DecodeCrop(d, planes, pitches, crop.bottom - crop.top);
        if (status == MOK) *lineCount = band.bottom - band.top;
        return status;
    }
    MIDecBandBuffer* buffer = nullptr;
    status = FillBuffer(d, crop, &buffer);
    if (status != MOK) return status;
    if (same) {
        CopyPart(d->source, buffer->plane, buffer->pitch, buffer->crop, planes, pitches, band,
                 band);
    } else {
        status = ConvertBand(
            d, held.mpp, band, WholeChromaRows(d, band), planes, pitches, buffer->plane,
            MIntPoint{buffer->crop.left - ss.left, buffer->crop.top - ss.top}, buffer->pitch);
        if (status != MOK) return status;
    }
    *lineCount = band.bottom - band.top;
    return MOK;
}

MStatus WrappedScanlines(MIDec* d, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                         int32_t* lineCount) {
    int32_t first = 0;
    int32_t* f = firstLine ? firstLine : &first;
    MStatus status = ConvertLines(d->codec, planes, pitches, f, lineCount);
    if (status != MOK || !d->compose || *lineCount <= 0 || !planes[0]) return status;
    const MCodec* c = d->codec;
    const uint8_t* palette = c->localPalette ? c->localPalette : c->globalPalette;
    const MIDecComposeCanvas& cv = d->canvas;
    // The frame's row f lands at its place on the canvas.
    const int64_t row = int64_t(*f) + d->frame.top;
    if (!palette || row < 0 || row >= cv.height) return status;
    ColorLayout l;
    DecomposeColorId(cv.colorId, &l);
    const int64_t bpp = l.bits / 8;
    const int64_t left = d->frame.left;
    const int64_t n = cv.width - left < d->frame.width ? cv.width - left : d->frame.width;
    const bool skip = c->transparencySupport && c->gifTransparent;
    uint8_t* out = cv.canvas + row * cv.pitch;
    for (int64_t x = 0; x < n; ++x) {
        const uint8_t v = planes[0][x];
        if (skip && v == c->gifTransparentIndex) continue;
        const uint8_t* p = palette + 4 * v;  // blue, green, red, fourth byte
        uint8_t* q = out + (left + x) * bpp;
        if (bpp == 4) {
            switch (cv.colorId) {
                case MD_COLOR_RGB32:
                case MD_COLOR_ARGB32:
                    q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = p[3];
                    break;
                case MD_COLOR_BGR32:
                case MD_COLOR_ABGR32:
                    q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
                    break;
                case MD_COLOR_RGBA32:
                    q[0] = p[3], q[1] = p[0], q[2] = p[1], q[3] = p[2];
                    break;
                case MD_COLOR_BGRA32:
                    q[0] = p[3], q[1] = p[2], q[2] = p[1], q[3] = p[0];
                    break;
                default:
                    break;
            }
        } else if (bpp == 3) {
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
        } else if (bpp == 2) {
            const uint16_t w = uint16_t(((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3));
            q[0] = uint8_t(w);
            q[1] = uint8_t(w >> 8);
        }
    }
    return status;
}

}  // namespace lupex::imaging
