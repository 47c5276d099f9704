// The in-memory bitmap decoder component: a bitmap, or a list of strips
// forming one image, read through the codec component contract.
#include "imaging/bitmap_decoder.h"

#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/color_id.h"
#include "imaging/contract/component_support.h"

namespace lupex::imaging {
namespace {

// Serves a caller's bitmap, or a stack of strips, through the component contract by copying raw
// rows, with no scaling or colour conversion. Create allocates the record and fills its operation
// table; Open then borrows the bitmap and takes its size, layout and a crop of the full image.
// SetProp can narrow the crop or, once a bitmap is open, switch the pixel source to strips.
// Scanlines turns the crop into a byte span per plane, finds the bitmap holding each row and
// copies it out. The bitmap and the strip array stay the caller's and must outlive their use here.
struct BitmapDecoder {
    // Must stay the first member: Self casts the component pointer straight to the record.
    MCodecComponent head;
    OMCM_CMgr* manager;
    const MdBitmap* source;
    const MdBitmap* strips;  // the caller's list, or null
    int32_t stripCount;
    int32_t stripList;
    int32_t width, height;
    int32_t bits;
    MMgr* mgr;
    MIntRect crop;
    // head.ops points at this table inside the same record, so a record copied or moved elsewhere
    // would still point at the old one.
    MCodecComponentOps ops;
    ColorLayout layout;
};

BitmapDecoder* Self(MCodecComponent* c) {
    return reinterpret_cast<BitmapDecoder*>(c);
}

// Rounds up only for a non-negative a and a positive b, which is what the callers pass: CeilDiv(5,
// 2) is 3.
int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// The chroma plane of a bitmap that a copy reads or writes: plane 1 of a
// planar id, the first byte of the interleaved plane of a semi-planar one.
uint8_t* ChromaStart(uint8_t* const* planes, int k, const ColorLayout& l) {
    // In a semi-planar layout the two chroma pointers address the same interleaved plane, so the
    // lower one is its start whichever sample comes first. One null pointer is tolerated; two give
    // null, which Scanlines refuses for the destination.
    if (l.interleave != 2) return planes[k];
    uint8_t* a = planes[1];
    uint8_t* b = planes[2];
    if (!a) return b;
    if (!b) return a;
    return a < b ? a : b;
}

// One plane's part of a copy: rows [first, last) of `bytes` bytes from
// column byte `start`.
struct PlaneSpan {
    // Rows count in the plane's own lines, so chroma rows are already divided by the vertical
    // subsampling.
    int64_t first, last;
    int64_t start, bytes;
};

// Spans of the crop: plane 0, then the chroma planes (one for semi-planar).
int SpansOf(const BitmapDecoder* d, const MIntRect& r, PlaneSpan spans[3]) {
    const ColorLayout& l = d->layout;
    const int64_t bpp = l.bits / 8;
    // A 24-bit crop from column 10 to 14 starts at byte 30 and spans 12 bytes.
    spans[0] = {r.top, r.bottom, bpp * r.left, CeilDiv(int64_t(r.right - r.left) * l.bits, 8)};
    if (l.planes != 3) return 1;
    // The chroma crop rounds outwards so that each cropped pixel keeps its sample. With hSub 2,
    // columns 3 to 6 become samples 1 to 3; semi-planar data doubles that to start byte 2 and 4
    // bytes, as each sample is a pair.
    const int64_t top = r.top / l.vSub, bottom = CeilDiv(r.bottom, l.vSub);
    const int64_t left = r.left / l.hSub, right = CeilDiv(r.right, l.hSub);
    const int64_t sample = l.interleave == 2 ? 2 : 1;
    const PlaneSpan chroma = {top, bottom, left * sample, (right - left) * sample};
    spans[1] = chroma;
    if (l.interleave == 2) return 2;
    spans[2] = chroma;
    return 3;
}

// Which strip holds row y of plane k, and the row inside it.
const MdBitmap* RowSource(const BitmapDecoder* d, int k, int64_t y, int64_t* local) {
    if (!d->stripList) {
        *local = y;
        return d->source;
    }
    // Strip bounds are in plane 0 rows, so a chroma row is scaled up by vSub to find its strip,
    // and the strip's first row is scaled down again. With 4-row strips and vSub 2, chroma row 3
    // maps to row 6, strip 1, local row 1.
    const int64_t v = k == 0 ? 1 : d->layout.vSub;
    const int64_t stripRows = d->height / d->stripCount;
    int64_t index = y * v / stripRows;
    // The last strip also holds the remainder. Height 10 in 3 strips gives stripRows 3, so row 9
    // computes index 3, is clamped to 2 and becomes local row 3.
    if (index >= d->stripCount) index = d->stripCount - 1;
    *local = y - index * stripRows / v;
    return &d->strips[index];
}

// The strip list's rules: one colour id and width, strip i holding rows
// i x height / n on (the last the rest), rows of each chroma plane starting
// with a strip.
bool StripsFit(const BitmapDecoder* d, const MdBitmap* strips, int64_t count) {
    // A count above the height would make stripRows zero, and RowSource divides by it.
    if (count < 1 || count > d->height) return false;
    const int64_t stripRows = d->height / count;
    // A strip starting in the middle of a chroma row would split that row between two bitmaps:
    // height 10 in 2 strips gives 5 rows each, which is refused for vSub 2.
    if (count > 1 && d->layout.planes == 3 && stripRows % d->layout.vSub != 0) return false;
    for (int64_t i = 0; i < count; ++i) {
        const MdBitmap& s = strips[i];
        const int64_t rows = i == count - 1 ? d->height - (count - 1) * stripRows : stripRows;
        // The shared colour id lets the layout taken from the opened bitmap describe each strip. A
        // strip may be taller than its share; the extra rows are not read.
        if (s.colorId != d->source->colorId || s.width != d->width || s.height < rows ||
            !BitmapHoldsRows(s))
            return false;
    }
    return true;
}

// The size must match exactly, and memcpy puts no alignment demand on the caller's buffer.
MStatus Word(void* value, int32_t size, int32_t v) {
    if (size != int32_t(sizeof v)) return MERR_INVALID_PARAM;
    std::memcpy(value, &v, sizeof v);
    return MOK;
}

MStatus Pair(void* value, int32_t size, int32_t a, int32_t b) {
    const MdSize s = {a, b};
    if (size != int32_t(sizeof s)) return MERR_INVALID_PARAM;
    std::memcpy(value, &s, sizeof s);
    return MOK;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MDecoder_MBitmapCreate(OMCM_CMgr* manager, void** component) {
    if (!manager || !component) return MERR_INVALID_PARAM;
    *component = nullptr;
    void* record = nullptr;
    MMgr* mgr = nullptr;
    MMemHandle memory = nullptr;
    const MStatus status =
        AllocateComponent(manager, int32_t(sizeof(BitmapDecoder)), &record, &mgr, &memory);
    if (status != MOK) return status;
    auto* d = static_cast<BitmapDecoder*>(record);
    d->manager = manager;
    d->mgr = mgr;
    d->ops.common = {MDecoder_MBitmapOpen,       MDecoder_MBitmapClose,   MDecoder_MBitmapGetId,
                     MDecoder_MBitmapGetVersion, MDecoder_MBitmapGetProp, MDecoder_MBitmapSetProp};
    d->ops.Scanlines = MDecoder_MBitmapScanlines;
    d->head.ops = &d->ops.common;
    *component = d;
    return MOK;
}

MStatus MDecoder_MBitmapOpen(MCodecComponent* component, void* source) {
    if (!component || !source) return MERR_INVALID_PARAM;
    BitmapDecoder* d = Self(component);
    const auto* b = static_cast<const MdBitmap*>(source);
    ColorLayout l;
    // Both checks come before the first assignment, so a failed open leaves the record as it was.
    if (!DecomposeColorId(b->colorId, &l)) return MERR_UNSUPPORTED;
    if (!BitmapHoldsRows(*b)) return MERR_INVALID_PARAM;
    d->source = b;
    // Opening again drops an earlier strip list and resets the crop, so both have to be set after
    // Open.
    d->strips = nullptr;
    d->stripCount = 0;
    d->stripList = 0;
    d->layout = l;
    d->width = b->width;
    d->height = b->height;
    d->bits = int32_t(l.bits);
    d->crop = {0, 0, b->width, b->height};
    return MOK;
}

MStatus MDecoder_MBitmapClose(MCodecComponent* component) {
    if (!component) return MERR_INVALID_PARAM;
    BitmapDecoder* d = Self(component);
    MMemHandle memory = nullptr;
    // The memory handle is fetched while the manager still exists, and the record is freed last
    // because d->mgr is read from it.
    MMgrGetMemContext(d->mgr, &memory);
    MMgrUninit(d->mgr);
    MMemFree(memory, d);
    return MOK;
}

MStatus MDecoder_MBitmapGetId(MCodecComponent* component, uint32_t* id) {
    if (!component || !id) return MERR_INVALID_PARAM;
    *id = MD_COMPONENT_ID_MBITMAP_DECODER;
    return MOK;
}

MStatus MDecoder_MBitmapGetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                                   int32_t* build, char* text, int32_t textLength) {
    if (!component) return MERR_INVALID_PARAM;
    return AnswerComponentVersion(major, minor, build, text, textLength);
}

MStatus MDecoder_MBitmapGetProp(MCodecComponent* component, uint32_t id, void* value,
                                int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    BitmapDecoder* d = Self(component);
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND:
            return Word(value, size, MCODEC_LINES_PLANAR_CROP);
        case MCODEC_PROP_IMAGE_SIZE:
        case MCODEC_PROP_OUTPUT_SIZE:
            return Pair(value, size, d->width, d->height);
        case MCODEC_PROP_SOURCE_BITS:
            return Word(value, size, d->bits);
        case MCODEC_PROP_CROP:
            if (size != int32_t(sizeof(MIntRect))) return MERR_INVALID_PARAM;
            std::memcpy(value, &d->crop, sizeof d->crop);
            return MOK;
        case MCODEC_PROP_COMPONENT_FORMAT:
            if (!d->source) return MERR_BAD_STATE;
            return Word(value, size, int32_t(MdUtilsNewColorID2Old(d->source->colorId)));
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MDecoder_MBitmapSetProp(MCodecComponent* component, uint32_t id, void* value,
                                int32_t size) {
    if (!component || !value || size < 4) return MERR_INVALID_PARAM;
    BitmapDecoder* d = Self(component);
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND:
        case MCODEC_PROP_IMAGE_SIZE:
        case MCODEC_PROP_SOURCE_BITS:
            return MERR_UNSUPPORTED;
        case MCODEC_PROP_CROP: {
            if (size != int32_t(sizeof(MIntRect))) return MERR_INVALID_PARAM;
            MIntRect r;
            std::memcpy(&r, value, sizeof r);
            // The crop is half-open and must not be empty, so right and bottom may equal the image
            // size, and Scanlines has at least one row to copy.
            if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
                r.right > d->width || r.bottom > d->height)
                return MERR_INVALID_PARAM;
            d->crop = r;
            return MOK;
        }
        case MCODEC_PROP_OUTPUT_SIZE: {
            if (size != int32_t(sizeof(MdSize))) return MERR_INVALID_PARAM;
            MdSize s;
            std::memcpy(&s, value, sizeof s);
            // Rows are copied unscaled, so the image's own size is the one output size accepted.
            return s.width == d->width && s.height == d->height ? MOK : MERR_UNSUPPORTED;
        }
        case MCODEC_PROP_STRIP_LIST: {
            // The list is checked against the opened bitmap's size and colour id, hence the need
            // for a source. The value's size must be a whole number of entries, since the count is
            // derived from it.
            if (!d->source || size % MCODEC_PROP_SIZE_STRIP_ENTRY != 0) return MERR_INVALID_PARAM;
            const auto* strips = static_cast<const MdBitmap*>(value);
            const int64_t count = size / MCODEC_PROP_SIZE_STRIP_ENTRY;
            if (!StripsFit(d, strips, count)) return MERR_INVALID_PARAM;
            // Only the pointer is kept, so the array behind value must stay valid after this call.
            // From here on pixels come from the strips, while the opened bitmap still supplies the
            // colour id.
            d->strips = strips;
            d->stripCount = int32_t(count);
            d->stripList = 1;
            return MOK;
        }
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MDecoder_MBitmapScanlines(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                                  int32_t* firstLine, int32_t* lineCount) {
    if (!component || !planes || !pitches || !firstLine || !lineCount) return MERR_INVALID_PARAM;
    BitmapDecoder* d = Self(component);
    if (!d->source) return MERR_BAD_STATE;
    PlaneSpan spans[3];
    const int n = SpansOf(d, d->crop, spans);
    uint8_t* to[3];
    // Every destination plane is checked before the copying starts, so a refused call has written
    // nothing. The pitch must cover the cropped bytes, not the full image width.
    for (int k = 0; k < n; ++k) {
        to[k] = k == 0 ? planes[0] : ChromaStart(planes, k, d->layout);
        const int32_t pitch = pitches[k == 0 || d->layout.interleave != 2 ? k : 1];
        if (!to[k] || pitch < spans[k].bytes) return MERR_INVALID_PARAM;
    }
    for (int k = 0; k < n; ++k) {
        const PlaneSpan& s = spans[k];
        const int32_t toPitch = pitches[k == 0 || d->layout.interleave != 2 ? k : 1];
        // The first cropped row lands on destination row 0, while the source keeps its full column
        // offset. One call delivers the whole crop and keeps no position, so a repeated call
        // copies the same rows again.
        for (int64_t y = s.first; y < s.last; ++y) {
            int64_t local = 0;
            const MdBitmap* from = RowSource(d, k, y, &local);
            const uint8_t* base = k == 0 ? from->plane[0] : ChromaStart(from->plane, k, d->layout);
            const int32_t fromPitch = from->pitch[k == 0 || d->layout.interleave != 2 ? k : 1];
            std::memcpy(to[k] + (y - s.first) * toPitch, base + local * fromPitch + s.start,
                        size_t(s.bytes));
        }
    }
    *firstLine = d->crop.top;
    *lineCount = d->crop.bottom - d->crop.top;
    return MOK;
}
