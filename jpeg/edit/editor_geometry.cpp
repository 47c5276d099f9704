// Where the editor's data lies: the MCUs a code may use, the crop's MCUs,
// the output's size and MCU grid, the region of a rectangle and the sizes of
// the buffers that hold a region.
#include <algorithm>

#include "jpeg/edit/editor_context.h"
#include "platform/internal.h"

namespace lupex::jpeg {
namespace {

// Turns pixel rectangles into rectangles of whole MCUs and back, and works out the sizes of the
// buffers that hold them. UpdateOutputSize runs the crop through CropMcus and RegionPixels, gives
// the resulting size to the encoder and keeps the region in the editor's output. ResolveRegion
// then bounds each requested rectangle by that stored region, so its answers follow the crop and
// code of the last successful UpdateOutputSize. DescribeRegion takes MCU counts from such a region
// and derives the pitches and sizes.
int32_t FloorDiv(int32_t a, int32_t b) {
    return a / b;  // a >= 0
}

int32_t CeilDivPositive(int32_t a, int32_t b) {
    return int32_t(CeilDiv(a, b));
}

// The usable MCUs of the input under `code`.
McuRect Usable(const EditorInput& in, int32_t code) {
    const McuLayout& l = in.layout;
    // Reversing an axis would move a partly filled edge MCU to the front, where a JPEG cannot hold
    // one, so only full MCUs count there: 100 pixels with 16-pixel MCUs give 100 / 16 = 6 columns.
    return McuRect{0, 0, ReversesX(code) ? in.width / l.width : in.mcusPerRow,
                   ReversesY(code) ? in.height / l.height : in.mcuRows};
}

}  // namespace

uint32_t LayoutColorId(const McuLayout& l) {
    if (l.components == 1) return MD_OLD_COLOR_GRAY8;
    const BlockGrid& y = l.grid[0];
    const BlockGrid& c = l.grid[1];
    // The zero tests come first because the remainders divide by these counts. Luma blocks of 2 x
    // 2 over chroma of 1 x 1 give h = 2, v = 2 and I420; a ratio that is not whole yields 0,
    // meaning no format.
    if (c.across == 0 || c.down == 0 || y.across % c.across || y.down % c.down) return 0;
    int32_t h = y.across / c.across, v = y.down / c.down;
    if (h == 2 && v == 2) return MD_OLD_COLOR_I420;
    if (h == 2 && v == 1) return MD_OLD_COLOR_I422;
    if (h == 1 && v == 2) return MD_OLD_COLOR_I440;
    if (h == 1 && v == 1) return MD_OLD_COLOR_I444;
    return 0;
}

// The crop grows outwards to MCU borders: with 16-pixel MCUs, columns 20 to 50 become MCUs 1 to 4
// (right exclusive), which is pixels 16 to 64.
bool CropMcusFor(const jpgSHEditor* e, int32_t code, const MIntRect& crop, McuRect* out) {
    const EditorInput& in = e->in;
    const McuLayout& l = in.layout;
    McuRect usable = Usable(in, code);
    int32_t left = std::max(crop.left, 0), top = std::max(crop.top, 0);
    int32_t right = std::min(crop.right, in.width), bottom = std::min(crop.bottom, in.height);
    if (right <= left || bottom <= top) return false;
    McuRect m{FloorDiv(left, l.width), FloorDiv(top, l.height), CeilDivPositive(right, l.width),
              CeilDivPositive(bottom, l.height)};
    // This trim can leave nothing: with 100 pixels reversed in x, a crop from 97 to 100 gives left
    // 6 and right 7, cut to 6, and the result is false.
    m.right = std::min(m.right, usable.right);
    m.bottom = std::min(m.bottom, usable.bottom);
    *out = m;
    return m.left < m.right && m.top < m.bottom;
}

bool CropMcus(const jpgSHEditor* e, McuRect* out) {
    return CropMcusFor(e, e->code, e->in.crop, out);
}

MIntRect RegionPixels(const jpgSHEditor* e, const McuRect& r) {
    const EditorInput& in = e->in;
    const McuLayout& l = in.layout;
    // The last MCU may reach past the image, so the far edges are clamped to its size; their
    // products are 64-bit so that they cannot overflow before the clamp.
    return MIntRect{r.left * l.width, r.top * l.height,
                    int32_t(std::min<int64_t>(int64_t(r.right) * l.width, in.width)),
                    int32_t(std::min<int64_t>(int64_t(r.bottom) * l.height, in.height))};
}

MStatus UpdateOutputSize(jpgSHEditor* e) {
    EditorOutput& out = e->out;
    McuRect region;
    if (!CropMcus(e, &region)) return MERR_UNSUPPORTED;
    MIntRect pixels = RegionPixels(e, region);
    int32_t w = pixels.right - pixels.left, h = pixels.bottom - pixels.top;
    if (SwapsAxes(e->code)) std::swap(w, h);
    // The caps are in output orientation and so apply after the swap: a 64 x 48 region becomes 48
    // x 64, and a width cap of 40 makes it 40 x 64. The region itself is not reduced.
    if (out.capWidth > 0) w = std::min(w, out.capWidth);
    if (out.capHeight > 0) h = std::min(h, out.capHeight);
    int32_t size[2] = {w, h};
    MStatus status = MdUtilsEncodeConvertResult(
        ojlJpgEncoderSetProp(out.encoder, JPG_ENC_PROP_IMAGE_SIZE, size, 8));
    if (status != MOK) return status;
    // Stored only after the encoder has accepted the size, so a failure keeps the earlier region,
    // size and write position together.
    out.region = region;
    out.width = w;
    out.height = h;
    out.mcusPerRow = CeilDivPositive(w, out.layout.width);
    out.mcuRows = CeilDivPositive(h, out.layout.height);
    out.nextColumn = out.nextRow = 0;
    return MOK;
}

MStatus ResolveRegion(const jpgSHEditor* e, const MIntRect& rect, McuRect* region) {
    const EditorInput& in = e->in;
    const McuLayout& l = in.layout;
    const McuRect& crop = e->out.region;
    int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    int32_t right = std::min(rect.right, in.width), bottom = std::min(rect.bottom, in.height);
    if (right <= left || bottom <= top) return MERR_INVALID_PARAM;
    McuRect m{std::max(FloorDiv(left, l.width), crop.left),
              std::max(FloorDiv(top, l.height), crop.top),
              std::min(CeilDivPositive(right, l.width), crop.right),
              std::min(CeilDivPositive(bottom, l.height), crop.bottom)};
    // A rectangle inside the image can still miss the crop; the intersection is then empty and
    // region stays untouched.
    if (m.left >= m.right || m.top >= m.bottom) return MERR_INVALID_PARAM;
    *region = m;
    return MOK;
}

MStatus DescribeRegion(const McuLayout& l, int32_t kind, int32_t across, int32_t down,
                       int32_t widthLimit, int32_t heightLimit, jpgSHEditorData* out) {
    // Built in a local and copied out on success only, so a failure leaves the caller's descriptor
    // as it was. Success replaces it whole, including its plane pointers, so buffers are attached
    // afterwards.
    jpgSHEditorData d{};
    d.kind = kind;
    d.width = int32_t(std::min<int64_t>(int64_t(across) * l.width, widthLimit));
    d.height = int32_t(std::min<int64_t>(int64_t(down) * l.height, heightLimit));
    if (kind == JPG_SH_DATA_COEFFICIENTS) {
        int64_t pitch = CoefficientRowBytes(l, across);
        int64_t size = pitch * down;
        if (!lupex::platform::FitsInt32Size(pitch) || !lupex::platform::FitsInt32Size(size))
            return MERR_UNSUPPORTED;
        d.pitch[0] = int32_t(pitch);
        d.size[0] = int32_t(size);
    } else if (kind == JPG_SH_DATA_PLANES) {
        for (int32_t k = 0; k < l.components; ++k) {
            int64_t pitch = int64_t(across) * PlaneMcuWidth(l, k);
            // Tested in 64 bits before narrowing: 4 x 3 MCUs of 16 x 16 samples give a pitch of 64
            // and a size of 64 x 3 x 16 = 3072.
            int64_t size = pitch * down * PlaneMcuHeight(l, k);
            if (!lupex::platform::FitsInt32Size(pitch) || !lupex::platform::FitsInt32Size(size))
                return MERR_UNSUPPORTED;
            d.pitch[k] = int32_t(pitch);
            d.size[k] = int32_t(size);
        }
    } else {
        return MERR_INVALID_PARAM;
    }
    *out = d;
    return MOK;
}

}  // namespace lupex::jpeg
