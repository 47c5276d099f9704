// The editor's data calls: the geometry of a region or band, reading a
// region from the decoder MCU row by MCU row, writing a band through the
// encoder at its MCU position, and turning a region's coefficient blocks.
// Every buffer a caller gives is checked against what the call touches.
#include <algorithm>
#include <cstring>

#include "jpeg/edit/editor_context.h"

namespace lupex::jpeg {
namespace {

inline MStatus FromDecoder(int32_t code) {
    return MdUtilsDecodeConvertResult(code);
}
inline MStatus FromEncoder(int32_t code) {
    return MdUtilsEncodeConvertResult(code);
}

// Bytes from the start of a buffer to the end of `rows` rows of `width`
// bytes `pitch` apart.
inline int64_t Extent(int64_t rows, int64_t width, int64_t pitch) {
    return rows > 0 ? (rows - 1) * pitch + width : 0;
}

// True when plane 0 of a coefficient descriptor holds `rows` MCU rows of
// `mcus` MCUs with its pitch (even, for 16-bit requests) and size.
bool HoldsCoefficients(const jpgSHEditorData& d, const McuLayout& l, int32_t mcus, int32_t rows,
                       int32_t pitch) {
    int64_t width = CoefficientRowBytes(l, mcus);
    return d.plane[0] && (reinterpret_cast<uintptr_t>(d.plane[0]) & 1) == 0 && pitch % 2 == 0 &&
           pitch >= width && d.size[0] >= Extent(rows, width, pitch);
}

// True when every plane holds its component's share of `mcus` x `rows` MCUs.
bool HoldsPlanes(const jpgSHEditorData& d, const McuLayout& l, int32_t mcus, int32_t rows) {
    for (int32_t k = 0; k < l.components; ++k) {
        int64_t width = int64_t(mcus) * PlaneMcuWidth(l, k);
        int64_t lines = int64_t(rows) * PlaneMcuHeight(l, k);
        if (!d.plane[k] || d.pitch[k] < width || d.size[k] < Extent(lines, width, d.pitch[k]))
            return false;
    }
    return true;
}

// True when the descriptor's buffer holds `mcus` x `rows` MCUs of its kind.
bool Holds(const jpgSHEditorData& d, const McuLayout& l, int32_t mcus, int32_t rows) {
    return d.kind == JPG_SH_DATA_COEFFICIENTS ? HoldsCoefficients(d, l, mcus, rows, d.pitch[0])
                                              : HoldsPlanes(d, l, mcus, rows);
}

// The plane set of MCU row r of a descriptor (coefficient pitches in 16-bit
// units, as the decoder and the encoder count them).
struct RowPlanes {
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    JpgPlaneSet set{planes, pitches};
};
void BindRow(const jpgSHEditorData& d, const McuLayout& l, int32_t row, RowPlanes* p) {
    if (d.kind == JPG_SH_DATA_COEFFICIENTS) {
        p->planes[0] = d.plane[0] + int64_t(row) * d.pitch[0];
        p->pitches[0] = d.pitch[0] / 2;
        return;
    }
    for (int32_t k = 0; k < l.components; ++k) {
        p->planes[k] = d.plane[k] + int64_t(row) * PlaneMcuHeight(l, k) * d.pitch[k];
        p->pitches[k] = d.pitch[k];
    }
}

// 2 for a kind the calls do not know, 3 for blocks the output cannot take.
MStatus CheckKind(int32_t kind, bool blocksMove) {
    if (kind != JPG_SH_DATA_COEFFICIENTS && kind != JPG_SH_DATA_PLANES) return MERR_INVALID_PARAM;
    return kind == JPG_SH_DATA_COEFFICIENTS && !blocksMove ? MERR_UNSUPPORTED : MOK;
}

// One request per MCU row of `across` x `down` MCUs from MCU (x, y), the
// descriptor's kind numbered as the requests' (1 blocks, 2 samples); stops
// at the first failure.
template <class Request, class Call>
MStatus ForEachMcuRow(const jpgSHEditorData& d, const McuLayout& l, int32_t across, int32_t down,
                      int32_t x, int32_t y, Call call) {
    static_assert(int(JPG_READ_COEFFICIENTS) == int(JPG_SH_DATA_COEFFICIENTS) &&
                  int(JPG_WRITE_COEFFICIENTS) == int(JPG_SH_DATA_COEFFICIENTS) &&
                  int(JPG_READ_SAMPLES) == int(JPG_SH_DATA_PLANES) &&
                  int(JPG_WRITE_SAMPLES) == int(JPG_SH_DATA_PLANES));
    for (int32_t r = 0; r < down; ++r) {
        RowPlanes p;
        BindRow(d, l, r, &p);
        Request request{d.kind, across, x, y + r, &p.set};
        if (MStatus st = call(&request)) return st;
    }
    return MOK;
}

// An empty rectangle is refused and zeroed.
bool Empty(MIntRect* rect) {
    if (rect->right > rect->left && rect->bottom > rect->top) return false;
    *rect = MIntRect{0, 0, 0, 0};
    return true;
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

MStatus jpgSHEditorGetDataInfo(jpgSHEditor* e, MIntRect* rect, jpgSHEditorData* out) {
    if (!e || !rect || !out) return MERR_INVALID_PARAM;
    if (Empty(rect)) return MERR_INVALID_PARAM;
    if (out->kind == JPG_SH_DATA_COEFFICIENTS && !e->out.blocksMove) return MERR_UNSUPPORTED;
    McuRect region;
    if (ResolveRegion(e, *rect, &region) != MOK) {
        *rect = MIntRect{0, 0, 0, 0};
        return MERR_INVALID_PARAM;
    }
    MIntRect pixels = RegionPixels(e, region);
    MStatus st = DescribeRegion(e->in.layout, out->kind, region.Across(), region.Down(),
                                pixels.right - pixels.left, pixels.bottom - pixels.top, out);
    if (st == MOK) *rect = pixels;
    return st;
}

MStatus jpgSHEditorGetWriteDataInfo(jpgSHEditor* e, MIntRect* rect, jpgSHEditorData* out) {
    if (!e || !rect || !out) return MERR_INVALID_PARAM;
    if (Empty(rect)) return MERR_INVALID_PARAM;
    const EditorOutput& o = e->out;
    if (o.layout.width <= 0 || o.layout.height <= 0) return MERR_FAILED;
    if (out->kind == JPG_SH_DATA_COEFFICIENTS && !o.blocksMove) return MERR_UNSUPPORTED;
    int32_t w = int32_t(std::min<int64_t>(int64_t(rect->right) - rect->left, o.width));
    int32_t h = int32_t(std::min<int64_t>(int64_t(rect->bottom) - rect->top, o.height));
    int32_t across = int32_t(CeilDiv(w, o.layout.width)),
            down = int32_t(CeilDiv(h, o.layout.height));
    MStatus st = DescribeRegion(o.layout, out->kind, across, down, w, h, out);
    if (st == MOK) *rect = MIntRect{0, 0, w, h};
    return st;
}

MStatus jpgSHEditorReadData(jpgSHEditor* e, const MIntRect* rect, jpgSHEditorData* data) {
    if (!e || !rect || !data) return MERR_INVALID_PARAM;
    const McuLayout& l = e->in.layout;
    if (MStatus st = CheckKind(data->kind, e->out.blocksMove)) return st;
    McuRect region;
    if (MStatus st = ResolveRegion(e, *rect, &region)) return st;
    int32_t across = region.Across(), down = region.Down();
    if (!Holds(*data, l, across, down)) return MERR_INVALID_PARAM;
    return ForEachMcuRow<JpgReadRequest>(
        *data, l, across, down, region.left, region.top, [e](JpgReadRequest* request) {
            return FromDecoder(ojlJpgDecoderReadMCUs(e->in.decoder, request));
        });
}

MStatus jpgSHEditorWriteData(jpgSHEditor* e, jpgSHEditorData* data) {
    if (!e || !data) return MERR_INVALID_PARAM;
    EditorOutput& o = e->out;
    const McuLayout& l = o.layout;
    if (MStatus st = CheckKind(data->kind, o.blocksMove)) return st;
    // What is left of the output from the next MCU on.
    int64_t w = std::min<int64_t>(data->width, int64_t(o.width) - int64_t(o.nextColumn) * l.width);
    int64_t h = std::min<int64_t>(data->height, int64_t(o.height) - int64_t(o.nextRow) * l.height);
    if (w <= 0 || h <= 0) return MERR_INVALID_PARAM;
    int32_t across = int32_t(CeilDiv(w, l.width)), down = int32_t(CeilDiv(h, l.height));
    if (!Holds(*data, l, across, down)) return MERR_INVALID_PARAM;
    o.started = 1;
    if (MStatus st = ForEachMcuRow<JpgWriteRequest>(
            *data, l, across, down, o.nextColumn, o.nextRow, [&o](JpgWriteRequest* request) {
                return FromEncoder(ojlJpgEncoderWriteMCUs(o.encoder, request));
            }))
        return st;
    if (o.nextColumn + across >= o.mcusPerRow) {
        o.nextColumn = 0;
        o.nextRow += down;
    } else {
        o.nextColumn += across;
    }
    return MOK;
}

MStatus jpgSHEditorRotateDCTData(jpgSHEditor* e, const jpgSHEditorData* in, jpgSHEditorData* out) {
    if (!e || !in || !out) return MERR_INVALID_PARAM;
    if (in->kind != JPG_SH_DATA_COEFFICIENTS || !e->out.blocksMove) return MERR_UNSUPPORTED;
    const McuLayout& l = e->in.layout;
    if (in->width <= 0 || in->height <= 0) return MERR_INVALID_PARAM;
    int32_t columns = int32_t(CeilDiv(in->width, l.width)),
            rows = int32_t(CeilDiv(in->height, l.height));
    const int32_t code = e->code;
    const bool swap = SwapsAxes(code);
    const int32_t outColumns = swap ? rows : columns, outRows = swap ? columns : rows;
    int32_t outPitch = out->pitch[0] > 0 ? out->pitch[0] : in->pitch[0];
    if (!HoldsCoefficients(*in, l, columns, rows, in->pitch[0]) ||
        !HoldsCoefficients(*out, l, outColumns, outRows, outPitch))
        return MERR_INVALID_PARAM;
    // The blocks are read while the output is written: the buffers are apart.
    const uint8_t* a = in->plane[0];
    const uint8_t* b = out->plane[0];
    int64_t inBytes = Extent(rows, CoefficientRowBytes(l, columns), in->pitch[0]);
    int64_t outBytes = Extent(outRows, CoefficientRowBytes(l, outColumns), outPitch);
    if (a < b + outBytes && b < a + inBytes) return MERR_INVALID_PARAM;

    int32_t map[48];
    McuTransform t;
    t.code = code;
    t.blocks = BuildBlockMap(code, l.grid, l.components, map);
    t.map = map;
    t.inColumns = columns;
    t.inRows = rows;
    t.in = reinterpret_cast<const int16_t*>(in->plane[0]);
    t.inPitch = in->pitch[0] / 2;
    t.out = reinterpret_cast<int16_t*>(out->plane[0]);
    t.outPitch = outPitch / 2;
    TransformMcus(t);
    out->kind = JPG_SH_DATA_COEFFICIENTS;
    out->width = swap ? in->height : in->width;
    out->height = swap ? in->width : in->height;
    out->pitch[0] = outPitch;
    return MOK;
}
