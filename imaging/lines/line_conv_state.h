// The converter state and the selector table's entry record; internal to the
// line converters (and their tests).
#pragma once

#include <climits>
#include <cstdint>

#include "imaging/line_conv.h"

namespace lupex::imaging::lineconv {

using RowFn = void (*)(const uint8_t* source, uint8_t* destination, int32_t width,
                       MdConvertState* state);
using IconRowFn = void (*)(const uint8_t* source, const uint8_t* mask, uint8_t* destination,
                           int32_t width, MdConvertState* state);
// Fills the state's palette table for one row function; the address also
// tags which table the state holds.
using TableBuilderFn = void (*)(MdConvertState* state);

// One cell of the selector table. `reference` is the scalar form of `plain`
// (the same function when the pair has no vector path).
struct LineConverterEntry {
    uint32_t key;      // source old id << 16 | destination old id
    uint32_t swap;     // the cell's swap mark
    const char* name;  // the row-function class
    RowFn plain;
    RowFn reference;
    RowFn fill;      // null: no fill variant
    IconRowFn icon;  // null: no icon variant
};

// The whole table, in source then destination order.
const LineConverterEntry* LineConverterTable(int32_t* count);
// The cell of a key, or null.
const LineConverterEntry* FindLineConverter(uint32_t key);

// The widest row a converter takes: its bytes (at most 4 per pixel) fit
// int32, so no offset inside a row overflows.
constexpr int32_t kMaxRowWidth = INT32_MAX / 4;

// Palette entries with 1 << bits entries for a source of `bits` bits per pixel.
constexpr int32_t PaletteEntries(int32_t bits) {
    return 1 << bits;
}
constexpr bool IsPaletteDepth(int32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

}  // namespace lupex::imaging::lineconv

struct MdConvertState {
    uint32_t key;
    int32_t sourceBits;
    int32_t destinationBits;
    uint8_t* sourcePalette;       // owned, 4-byte entries
    uint8_t* destinationPalette;  // owned, 4-byte entries
    lupex::imaging::lineconv::RowFn row;
    lupex::imaging::lineconv::IconRowFn iconRow;
    uint32_t swap;
    uint8_t transColor;
    int32_t transparencyOn;  // set by both the GIF and the PNG transparency setters
    int32_t pngTransparency;
    int32_t supportTransparency;
    uint32_t gifTransIndex;
    uint8_t background[4];
    int32_t backgroundSet;
    int32_t gifTransparency;
    int32_t iconTransparency;
    int32_t alphaEnable;
    int32_t alphaValue;

    const lupex::imaging::lineconv::LineConverterEntry* entry;
    // Destination pixels of every palette index (or grey level) for the row
    // function whose builder is `tableBuilder`; null when stale. Every setter
    // clears it, so rows only index it.
    lupex::imaging::lineconv::TableBuilderFn tableBuilder;
    uint32_t table[256];
};

namespace lupex::imaging {

// Looks the state's key up, installs its row function and swap mark and
// clears the icon row function. Returns 0, or 3 for a pair without one.
MStatus SelectConverter(MdConvertState* state);

// Alpha of a palette alpha byte under the state's transparency and alpha
// settings.
uint8_t ConvertAlphaByte(const MdConvertState* state, uint8_t alpha);

}  // namespace lupex::imaging
