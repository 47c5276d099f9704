// The two colour-id schemes, the fixed map between them and the
// decomposition of ids into subsampling, depth and plane count.
#include "imaging/bitmap/color_id.h"

#include <cstddef>

namespace lupex::imaging {
namespace {

// Old ids 11-14 repeat the packed 4:2:2 ids 7, 8, 10 and 9 (the same new
// ids); they have no public names of their own.
constexpr uint32_t kOldYuv422Order2Again = 11;
constexpr uint32_t kOldYuyvAgain = 12;
constexpr uint32_t kOldYuv422Order6Again = 13;
constexpr uint32_t kOldYuv422Order4Again = 14;

// Lets callers pass null for the values they do not need.
void Store(uint32_t* out, uint32_t value) {
    if (out) *out = value;
}

// Packed ids differ in their byte order (bits 8-10) and planar ids in bit 9;
// the variants without a public name are written as numbers.
bool DecomposeYuv(uint32_t id, ColorLayout* l) {
    // Ids that differ only in colour space share a case. A label must therefore have those bits
    // clear, or it can never match.
    switch (WithoutColorSpace(id)) {
        case MD_COLOR_YUV24:
        case 0x50000200u:
        case 0x50000400u:
        case 0x50000600u:
            *l = {1, 1, 24, 1, 1};
            return true;
        // Packed 4:2:2 reports no subsampling: its chroma lies in plane 0 and is already counted
        // in the 16 bits per pixel.
        case MD_COLOR_YUYV:
        case 0x50000110u:
        case 0x50000210u:
        case 0x50000310u:
        case 0x50000410u:
        case 0x50000510u:
        case 0x50000610u:
        case 0x50000710u:
            *l = {1, 1, 16, 1, 1};
            return true;
        // From here on the ids are planar, and the 8 bits describe plane 0 only; the first two
        // values are the horizontal and vertical chroma divisors.
        case MD_COLOR_I444:
        case 0x50000A00u:
            *l = {1, 1, 8, 3, 1};
            return true;
        case MD_COLOR_I440:
        case 0x50000A01u:
            *l = {1, 2, 8, 3, 1};
            return true;
        case MD_COLOR_I4V4:
            *l = {1, 4, 8, 3, 1};
            return true;
        case MD_COLOR_I422:
        case 0x50000A10u:
            *l = {2, 1, 8, 3, 1};
            return true;
        case MD_COLOR_I420:
        case MD_COLOR_I420_ALT:
            *l = {2, 2, 8, 3, 1};
            return true;
        case MD_COLOR_I4H2V4:
            *l = {2, 4, 8, 3, 1};
            return true;
        case MD_COLOR_I4H3:
            *l = {3, 1, 8, 3, 1};
            return true;
        case MD_COLOR_I411:
            *l = {4, 1, 8, 3, 1};
            return true;
        default:
            return false;
    }
}

}  // namespace

// The layout is written only when the result is true. RGB ids carry their depth in the id itself,
// while YUV and semi-planar ids are looked up one by one.
bool DecomposeColorId(uint32_t id, ColorLayout* l) {
    switch (ColorFamily(id)) {
        case MD_COLOR_FAMILY_RGB:
        case MD_COLOR_FAMILY_RGBA: {
            // Bits 24-27 give the bytes per pixel plus 3: 0x15000454 has 5, so 16 bits, and
            // 0x37000777 has 7, so 32 bits.
            uint32_t storage = (id >> 24) & 0xFu;
            // Must come before the subtraction: 3 would give a depth of 0, and smaller values
            // would wrap, being unsigned.
            if (storage < 4 || storage > 7) return false;
            *l = {1, 1, 8 * (storage - 3), 1, 1};
            return true;
        }
        case MD_COLOR_FAMILY_YUV:
            return DecomposeYuv(id, l);
        // Every id of the grey family counts as 8 bits; its low bits are not looked at.
        case MD_COLOR_FAMILY_GRAY:
            *l = {1, 1, 8, 1, 1};
            return true;
        default:
            break;
    }
    // Semi-planar ids are matched whole, so only these four are known. Indexed ids end here as
    // well and are refused, which is why BitmapHoldsRows lets an id without a layout pass.
    switch (id) {
        // Three planes are reported although V and U share their rows; the interleave of 2 tells
        // them from planar 4:2:0. A chroma row of 5 pixels then takes 3 * 2 = 6 bytes.
        case MD_COLOR_NV21_VIDEO:
        case MD_COLOR_NV21:
        case MD_COLOR_NV12_VIDEO:
        case MD_COLOR_NV12:
            *l = {2, 2, 8, 3, 2};
            return true;
        default:
            return false;
    }
}

// First-match order matters: old ids 11-14 repeat the new ids of 7-10, 36 has
// two new ids, and the alias entries (1) serve only new-to-old lookups.
const MdColorIDMapEntry MdColorIDMap[57] = {
    {1, 0x16001777u, 0},  {2, 0x16000777u, 0},  {3, 0x16000555u, 0},  {4, 0x16001555u, 0},
    {5, 0x15000454u, 0},  {6, 0x15001454u, 0},  {7, 0x50001210u, 0},  {7, 0x50000210u, 1},
    {8, 0x50001010u, 0},  {8, 0x50000010u, 1},  {9, 0x50001410u, 0},  {9, 0x50000410u, 1},
    {10, 0x50001610u, 0}, {10, 0x50000610u, 1}, {11, 0x50001210u, 0}, {11, 0x50000210u, 1},
    {12, 0x50001010u, 0}, {12, 0x50000010u, 1}, {13, 0x50001610u, 0}, {13, 0x50000610u, 1},
    {14, 0x50001410u, 0}, {14, 0x50000410u, 1}, {15, 0x50001811u, 0}, {15, 0x50000811u, 1},
    {17, 0x15000333u, 0}, {33, 0x15001333u, 0}, {19, 0x50001801u, 0}, {19, 0x50000801u, 1},
    {20, 0x50001810u, 0}, {20, 0x50000810u, 1}, {21, 0x50001800u, 0}, {21, 0x50000800u, 1},
    {22, 0x41000000u, 0}, {23, 0x42000000u, 0}, {24, 0x43000000u, 0}, {25, 0x44000000u, 0},
    {26, 0x61000000u, 0}, {27, 0x62000000u, 0}, {28, 0x63000000u, 0}, {29, 0x64001000u, 0},
    {29, 0x64000000u, 1}, {30, 0x65000000u, 0}, {32, 0x15000444u, 0}, {31, 0x15001444u, 0},
    {36, 0x37001777u, 0}, {37, 0x37000777u, 0}, {36, 0x37005777u, 0}, {39, 0x50001A11u, 0},
    {39, 0x50000A11u, 1}, {40, 0x50001510u, 0}, {40, 0x50000510u, 1}, {41, 0x50001710u, 0},
    {41, 0x50000710u, 1}, {42, 0x50001830u, 0}, {42, 0x50000830u, 1}, {43, 0x50001803u, 0},
    {43, 0x50000803u, 1},
};

}  // namespace lupex::imaging

using lupex::imaging::ColorLayout;
using lupex::imaging::DecomposeColorId;
using lupex::imaging::kOldYuv422Order2Again;
using lupex::imaging::kOldYuv422Order4Again;
using lupex::imaging::kOldYuv422Order6Again;
using lupex::imaging::kOldYuyvAgain;
using lupex::imaging::MdColorIDMap;
using lupex::imaging::MdColorIDMapEntry;

// Alias entries count here, so both colour-space variants of a YUV id lead to the same old id. The
// first match wins: 0x50001010 gives 8, not 12. An id without an entry comes back unchanged, which
// also lets old ids pass through.
uint32_t MdUtilsNewColorID2Old(uint32_t newId) {
    for (const MdColorIDMapEntry& e : MdColorIDMap)
        if (e.newId == newId) return e.oldId;
    return newId;
}

// Skipping the aliases leaves one answer per old id: 7 gives 0x50001210, and 36 gives 0x37001777
// because that entry stands before 0x37005777. A trip to the old scheme and back can thus change
// an id. An unmapped id is returned as it came.
uint32_t MdUtilsOldColorID2New(uint32_t oldId) {
    for (const MdColorIDMapEntry& e : MdColorIDMap)
        if (e.oldId == oldId && e.alias == 0) return e.newId;
    return oldId;
}

uint32_t MdUtilPixelFormatNew2Old(uint32_t newId) {
    return MdUtilsNewColorID2Old(newId);
}

// Any output may be null. For an unknown id none of them is written, which MdUtilsFormatOldColorID
// relies on to keep its defaults.
MStatus MdUtilsFormatColorIDEx(uint32_t newId, uint32_t* hSub, uint32_t* vSub, uint32_t* bits,
                               uint32_t* planes, uint32_t* interleave) {
    ColorLayout l;
    if (!DecomposeColorId(newId, &l)) return MERR_UNSUPPORTED;
    lupex::imaging::Store(hSub, l.hSub);
    lupex::imaging::Store(vSub, l.vSub);
    lupex::imaging::Store(bits, l.bits);
    lupex::imaging::Store(planes, l.planes);
    lupex::imaging::Store(interleave, l.interleave);
    return MOK;
}

MStatus MdUtilsFormatColorID(uint32_t newId, uint32_t* hSub, uint32_t* vSub, uint32_t* bits,
                             uint32_t* planes) {
    // Without the interleave a semi-planar id looks the same as planar 4:2:0 to the caller.
    return MdUtilsFormatColorIDEx(newId, hSub, vSub, bits, planes, nullptr);
}

// Fills the outputs on every path and returns the matching new id, or the given id when there is
// none.
uint32_t MdUtilsFormatOldColorID(uint32_t oldId, uint32_t* hSub, uint32_t* vSub, uint32_t* bits,
                                 uint32_t* planes) {
    using lupex::imaging::Store;
    ColorLayout l;  // defaults 1, 1, 8 bits, 1 plane
    bool known = true;
    switch (oldId) {
        case MD_OLD_COLOR_BGR24:
        case MD_OLD_COLOR_RGB24:
        case MD_OLD_COLOR_RGB666:
        case MD_OLD_COLOR_BGR666:
            l.bits = 24;
            break;
        // The defaults already describe these ids, so the case only keeps them from counting as
        // unknown.
        case MD_OLD_COLOR_GRAY8_UNMAPPED:
        case MD_OLD_COLOR_INDEX8:
        case MD_OLD_COLOR_GRAY8:
            break;
        case MD_OLD_COLOR_RGB565:
        case MD_OLD_COLOR_BGR565:
        case MD_OLD_COLOR_YUV422_ORDER2:
        case MD_OLD_COLOR_YUYV:
        case MD_OLD_COLOR_YUV422_ORDER4:
        case MD_OLD_COLOR_YUV422_ORDER6:
        case kOldYuv422Order2Again:
        case kOldYuyvAgain:
        case kOldYuv422Order6Again:
        case kOldYuv422Order4Again:
        case MD_OLD_COLOR_RGB444:
        case MD_OLD_COLOR_GRAY16:
        case MD_OLD_COLOR_BGR555:
        case MD_OLD_COLOR_RGB555:
        case MD_OLD_COLOR_BGR444:
        case MD_OLD_COLOR_YUV422_ORDER5:
        case MD_OLD_COLOR_YUV422_ORDER7:
            l.bits = 16;
            break;
        case MD_OLD_COLOR_I420:
        case MD_OLD_COLOR_I420_ALT:
        // The semi-planar ids of the new scheme are accepted here too. They are not old ids in the
        // map, so the final lookup returns them unchanged; their interleave is not reported.
        case MD_COLOR_NV21_VIDEO:
        case MD_COLOR_NV21:
        case MD_COLOR_NV12_VIDEO:
        case MD_COLOR_NV12:
            l = {2, 2, 8, 3, 1};
            break;
        case MD_OLD_COLOR_I440:
            l = {1, 2, 8, 3, 1};
            break;
        case MD_OLD_COLOR_I422:
            l = {2, 1, 8, 3, 1};
            break;
        case MD_OLD_COLOR_I444:
            l = {1, 1, 8, 3, 1};
            break;
        case MD_OLD_COLOR_INDEX1:
        case MD_OLD_COLOR_GRAY1:
            l.bits = 1;
            break;
        case MD_OLD_COLOR_INDEX2:
        case MD_OLD_COLOR_GRAY2:
            l.bits = 2;
            break;
        case MD_OLD_COLOR_INDEX4:
        case MD_OLD_COLOR_GRAY4:
            l.bits = 4;
            break;
        case MD_OLD_COLOR_RGBA32:
        case MD_OLD_COLOR_BGRA32:
        case MD_OLD_COLOR_ABGR32:
        case MD_OLD_COLOR_ARGB32:
            l.bits = 32;
            break;
        case MD_OLD_COLOR_I411:
            l = {4, 1, 8, 3, 1};
            break;
        case MD_OLD_COLOR_I4V4:
            l = {1, 4, 8, 3, 1};
            break;
        // Also an id of the new scheme, handed back as it is by the final lookup.
        case MD_COLOR_I4H2V4:
            l = {2, 4, 8, 3, 1};
            break;
        default:
            known = false;
            break;
    }
    if (!known) {
        // The defaults go in first because the id may belong to the new scheme: if
        // MdUtilsFormatColorIDEx knows it, they are overwritten, and if not, they stand. Its
        // status is therefore not needed.
        Store(hSub, 1);
        Store(vSub, 1);
        Store(bits, 8);
        Store(planes, 1);
        MdUtilsFormatColorIDEx(oldId, hSub, vSub, bits, planes, nullptr);
        // The same return serves a recognised new id and an unknown one, so the caller cannot tell
        // them apart by it.
        return oldId;
    }
    Store(hSub, l.hSub);
    Store(vSub, l.vSub);
    Store(bits, l.bits);
    Store(planes, l.planes);
    return MdUtilsOldColorID2New(oldId);
}
