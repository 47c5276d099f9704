// Format utilities beside the colour converter: plane counts and the
// pixel-format records of old colour ids.
#include "imaging/cc_converter.h"
#include "imaging/imaging.h"

#include <cstring>

namespace {

// Answers two questions about an old colour id: how many planes its image has, and which bit depth
// and channel masks describe its pixels. The plane count comes from comparisons on the id, the
// record from a linear search of a constant table. Neither lookup consults the other, so a new id
// has to be added to both. No state is kept between calls.
struct PixelFormatRow {
    uint32_t oldId;
    uint32_t bits;
    uint32_t mask[3];
};

// Ids without bits or masks still have a record (bits 0).
constexpr PixelFormatRow kPixelFormats[] = {
    {MD_OLD_COLOR_BGR24, 24, {0xFF, 0xFF00, 0xFF0000}},
    {MD_OLD_COLOR_RGB24, 24, {0xFF0000, 0xFF00, 0xFF}},
    {MD_OLD_COLOR_RGB666, 24, {0x3F000, 0xFC0, 0x3F}},
    {MD_OLD_COLOR_BGR666, 24, {0x3F, 0xFC0, 0x3F000}},
    {MD_OLD_COLOR_RGB565, 16, {0x1F, 0x7E0, 0xF800}},
    {MD_OLD_COLOR_BGR565, 16, {0xF800, 0x7E0, 0x1F}},
    {MD_OLD_COLOR_I420, 0, {0, 0, 0}},
    {MD_OLD_COLOR_RGB444, 16, {0xF, 0xF0, 0xF00}},
    {MD_OLD_COLOR_GRAY8_UNMAPPED, 8, {0, 0, 0}},
    {MD_OLD_COLOR_I440, 0, {0, 0, 0}},
    {MD_OLD_COLOR_I422, 0, {0, 0, 0}},
    {MD_OLD_COLOR_I444, 0, {0, 0, 0}},
    {MD_OLD_COLOR_INDEX1, 1, {0xFF, 0xFF, 0xFF}},
    {MD_OLD_COLOR_INDEX2, 2, {0xFF, 0xFF, 0xFF}},
    {MD_OLD_COLOR_INDEX4, 4, {0xFF, 0xFF, 0xFF}},
    {MD_OLD_COLOR_INDEX8, 8, {0xFF, 0xFF, 0xFF}},
    {MD_OLD_COLOR_GRAY1, 1, {0, 0, 0}},
    {MD_OLD_COLOR_GRAY2, 2, {0, 0, 0}},
    {MD_OLD_COLOR_GRAY4, 4, {0, 0, 0}},
    {MD_OLD_COLOR_GRAY8, 8, {0, 0, 0}},
    {MD_OLD_COLOR_GRAY16, 16, {0, 0, 0}},
    {MD_OLD_COLOR_BGR555, 16, {0x7C00, 0x3E0, 0x1F}},
    {MD_OLD_COLOR_RGB555, 16, {0x1F, 0x3E0, 0x7C00}},
    {MD_OLD_COLOR_BGR444, 16, {0xF00, 0xF0, 0xF}},
    {MD_OLD_COLOR_RGBA32, 32, {0, 0, 0}},
    {MD_OLD_COLOR_BGRA32, 32, {0, 0, 0}},
    {MD_OLD_COLOR_ABGR32, 32, {0, 0, 0}},
    {MD_OLD_COLOR_ARGB32, 32, {0, 0, 0}},
    {MD_COLOR_I4H2V4, 0, {0, 0, 0}},
    {MD_COLOR_I4H3, 0, {0, 0, 0}},
    {MD_COLOR_I4V4, 0, {0, 0, 0}},
};

}  // namespace

int32_t MUtilsGetColorSpacePanes(uint32_t id) {
    // The range tests rely on the numeric order of the ids: an id whose value falls inside a range
    // counts as single-plane.
    if ((id >= MD_OLD_COLOR_BGR24 && id <= MD_OLD_COLOR_BGR565) || id == MD_OLD_COLOR_RGB444 ||
        id == MD_OLD_COLOR_GRAY8_UNMAPPED ||
        (id >= MD_OLD_COLOR_INDEX1 && id <= MD_OLD_COLOR_ARGB32))
        return 1;
    if (id == MD_OLD_COLOR_I420 || id == MD_OLD_COLOR_I440 || id == MD_OLD_COLOR_I422 ||
        id == MD_OLD_COLOR_I444)
        return 3;
    return 0;
}

MStatus MUtilsFormat2MPixel(uint32_t id, MPixel* record) {
    if (!record) return MERR_INVALID_PARAM;
    // Cleared before the search, so an unsupported id leaves a zeroed record rather than stale
    // values.
    std::memset(record, 0, sizeof *record);
    for (const PixelFormatRow& row : kPixelFormats) {
        if (row.oldId != id) continue;
        record->oldColorId = id;
        // MOK does not promise a usable depth: MD_OLD_COLOR_I420 is found in the table and reports
        // 0 bits, so callers that divide or allocate by it must check.
        record->bitsPerPixel = row.bits;
        for (int k = 0; k < 3; ++k) record->mask[k] = row.mask[k];
        return MOK;
    }
    return MERR_UNSUPPORTED;
}
