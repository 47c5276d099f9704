// Format utilities beside the colour converter: plane counts and the
// pixel-format records of old colour ids.
#include "imaging/cc_converter.h"

#include <cstring>

namespace {

struct PixelFormatRow {
    uint32_t oldId;
    uint32_t bits;
    uint32_t mask[3];
};

// Ids without bits or masks still have a record (bits 0).
constexpr PixelFormatRow kPixelFormats[] = {
    {1, 24, {0xFF, 0xFF00, 0xFF0000}},
    {2, 24, {0xFF0000, 0xFF00, 0xFF}},
    {3, 24, {0x3F000, 0xFC0, 0x3F}},
    {4, 24, {0x3F, 0xFC0, 0x3F000}},
    {5, 16, {0x1F, 0x7E0, 0xF800}},
    {6, 16, {0xF800, 0x7E0, 0x1F}},
    {15, 0, {0, 0, 0}},
    {17, 16, {0xF, 0xF0, 0xF00}},
    {18, 8, {0, 0, 0}},
    {19, 0, {0, 0, 0}},
    {20, 0, {0, 0, 0}},
    {21, 0, {0, 0, 0}},
    {22, 1, {0xFF, 0xFF, 0xFF}},
    {23, 2, {0xFF, 0xFF, 0xFF}},
    {24, 4, {0xFF, 0xFF, 0xFF}},
    {25, 8, {0xFF, 0xFF, 0xFF}},
    {26, 1, {0, 0, 0}},
    {27, 2, {0, 0, 0}},
    {28, 4, {0, 0, 0}},
    {29, 8, {0, 0, 0}},
    {30, 16, {0, 0, 0}},
    {31, 16, {0x7C00, 0x3E0, 0x1F}},
    {32, 16, {0x1F, 0x3E0, 0x7C00}},
    {33, 16, {0xF00, 0xF0, 0xF}},
    {34, 32, {0, 0, 0}},
    {35, 32, {0, 0, 0}},
    {36, 32, {0, 0, 0}},
    {37, 32, {0, 0, 0}},
    {0x50000813u, 0, {0, 0, 0}},
    {0x50000820u, 0, {0, 0, 0}},
    {0x50000803u, 0, {0, 0, 0}},
};

}  // namespace

int32_t MUtilsGetColorSpacePanes(uint32_t id) {
    if ((id >= 1 && id <= 6) || id == 17 || id == 18 || (id >= 22 && id <= 37)) return 1;
    if (id == 15 || id == 19 || id == 20 || id == 21) return 3;
    return 0;
}

MStatus MUtilsFormat2MPixel(uint32_t id, MPixel* record) {
    if (!record) return MERR_INVALID_PARAM;
    std::memset(record, 0, sizeof *record);
    for (const PixelFormatRow& row : kPixelFormats) {
        if (row.oldId != id) continue;
        record->oldColorId = id;
        record->bitsPerPixel = row.bits;
        for (int k = 0; k < 3; ++k) record->mask[k] = row.mask[k];
        return MOK;
    }
    return MERR_UNSUPPORTED;
}
