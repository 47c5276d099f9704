// The lossless editor's record: the input half over the decoder, the output
// half over the encoder made from it, and the geometry both share.
#pragma once

#include <cstdint>

#include "imaging/codec.h"
#include "jpeg/edit/dct_transform.h"
#include "jpeg/editor.h"
#include "jpeg/encoder.h"

namespace lupex::jpeg {

// The block structure of an MCU and its size in pixels.
struct McuLayout {
    int32_t components;
    BlockGrid grid[3];
    int32_t blocks;
    int32_t width, height;
};

// A rectangle of MCUs, right and bottom exclusive.
struct McuRect {
    int32_t left, top, right, bottom;
    int32_t Across() const { return right - left; }
    int32_t Down() const { return bottom - top; }
};

struct EditorInput {
    JpgDecContext* decoder;
    int32_t width, height;
    int32_t colorType;  // JPG_COLOR_*; JPG_COLOR_OTHER only for chroma factors {2, 4}
    McuLayout layout;
    int32_t mcusPerRow, mcuRows;
    MIntRect crop;  // as set, in pixels; the whole image until then
};

struct EditorOutput {
    JpgEncContext* encoder;
    int32_t colorType;     // in the decoder's numbering
    int32_t samplingMode;  // kept by property 0x2009
    int32_t quality;       // kept by property 0x2001
    int32_t width, height;
    int32_t capWidth, capHeight;  // property 0x2007; 0: none
    McuLayout layout;             // the encoder's MCU
    int32_t blocksMove;           // the output's MCU is the input's, turned by the code
    int32_t tablesTurned;         // quantisation tables transposed from the decoder's
    McuRect region;               // input MCUs the output is made of
    int32_t mcusPerRow, mcuRows;
    int32_t nextColumn, nextRow;
    int32_t started;  // a band has been written: the geometry is fixed
};

}  // namespace lupex::jpeg

struct jpgSHEditor {
    lupex::jpeg::EditorOutput* output;
    lupex::jpeg::EditorInput* input;
    int32_t code;
    lupex::jpeg::EditorOutput out;
    lupex::jpeg::EditorInput in;
};

namespace lupex::jpeg {

inline int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// Bytes of one MCU row of coefficient blocks.
inline int64_t CoefficientRowBytes(const McuLayout& l, int32_t mcus) {
    return int64_t(mcus) * l.blocks * 128;
}

// Bytes a buffer of `height` pixel rows of MCUs `mcuHeight` high, `pitch`
// bytes per MCU row, holds (0 for negative values).
inline int64_t CoefficientCapacity(int32_t height, int32_t pitch, int32_t mcuHeight) {
    if (height <= 0 || pitch <= 0 || mcuHeight <= 0) return 0;
    return CeilDiv(height, mcuHeight) * pitch;
}

// Old colour id of a layout's planes (15, 20, 19, 21, 29), 0 for others.
uint32_t LayoutColorId(const McuLayout& l);

// The MCUs of a crop under a code, within those the code may use (all of
// them, or along an axis the code runs backwards only the whole ones); false
// when none are left. CropMcus: the editor's own crop and code.
bool CropMcusFor(const jpgSHEditor* e, int32_t code, const MIntRect& crop, McuRect* out);
bool CropMcus(const jpgSHEditor* e, McuRect* out);
// Recomputes the output's size and MCU grid from crop, code and cap, and
// gives the size to the encoder.
MStatus UpdateOutputSize(jpgSHEditor* e);

// The region of a rectangle of input pixels: within the crop, widened to
// whole MCUs. 2 when nothing is left.
MStatus ResolveRegion(const jpgSHEditor* e, const MIntRect& rect, McuRect* region);
// The pixel extent of a region, limited to the image.
MIntRect RegionPixels(const jpgSHEditor* e, const McuRect& region);

// Descriptor geometry of `across` x `down` MCUs of a layout: width and
// height (pixels, limited to `limit`), tight pitches and byte sizes. 3 when a
// size does not fit 32 bits.
MStatus DescribeRegion(const McuLayout& l, int32_t kind, int32_t across, int32_t down,
                       int32_t widthLimit, int32_t heightLimit, jpgSHEditorData* out);

// Component `k`'s share of an MCU in samples.
inline int32_t PlaneMcuWidth(const McuLayout& l, int32_t k) {
    return 8 * l.grid[k].across;
}
inline int32_t PlaneMcuHeight(const McuLayout& l, int32_t k) {
    return 8 * l.grid[k].down;
}

}  // namespace lupex::jpeg
