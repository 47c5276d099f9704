// Colour-id helpers shared inside the image library: the family nibble and
// the tests several functions make on it.
#pragma once

#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {

constexpr uint32_t ColorFamily(uint32_t id) {
    return id & MD_COLOR_FAMILY_MASK;
}
constexpr bool IsYuvFamily(uint32_t id) {
    return ColorFamily(id) == MD_COLOR_FAMILY_YUV;
}
constexpr bool IsGrayFamily(uint32_t id) {
    return ColorFamily(id) == MD_COLOR_FAMILY_GRAY;
}
constexpr bool IsIndexedFamily(uint32_t id) {
    return ColorFamily(id) == MD_COLOR_FAMILY_INDEXED;
}
constexpr bool IsSemiPlanar(uint32_t id) {
    return ColorFamily(id) == MD_COLOR_FAMILY_SEMIPLANAR;
}
// Bit 30 is set for the indexed, YUV, grey and semi-planar families.
constexpr bool HasPaletteBit(uint32_t id) {
    return (id & 0x40000000u) != 0;
}
constexpr uint32_t WithoutColorSpace(uint32_t id) {
    return id & ~uint32_t(MD_COLOR_SPACE_MASK);
}

// One entry of the fixed map between the old and new schemes; alias 1 serves
// only the direction new to old.
struct MdColorIDMapEntry {
    uint32_t oldId;
    uint32_t newId;
    uint32_t alias;
};

// The map, searched from its first entry: the order decides ties.
extern const MdColorIDMapEntry MdColorIDMap[57];

// The semi-planar ids whose V byte comes first in each chroma pair.
constexpr bool IsNv21(uint32_t id) {
    return IsSemiPlanar(id) && (id & 0xFFu) == 0x02u;
}

// The two 16-bit 5-6-5 ids.
constexpr bool IsRgb565Id(uint32_t id) {
    return id == MD_COLOR_RGB565 || id == MD_COLOR_BGR565;
}

// Planar YUV 4:4:4, 4:4:0, 4:2:2 and 4:2:0 of BT.601, video or full range:
// what the dithered 16-bit conversions and the chroma offset tables take.
constexpr bool IsPlanarBt601Yuv(uint32_t id) {
    switch (id) {
        case MD_COLOR_I444:
        case MD_COLOR_I440:
        case MD_COLOR_I422:
        case MD_COLOR_I420:
        case MD_COLOR_I444_FULL:
        case MD_COLOR_I440_FULL:
        case MD_COLOR_I422_FULL:
        case MD_COLOR_I420_FULL:
            return true;
        default:
            return false;
    }
}

// Decomposition of a new colour id (MdUtilsFormatColorIDEx): returns false
// for an id it does not know.
struct ColorLayout {
    uint32_t hSub = 1;
    uint32_t vSub = 1;
    uint32_t bits = 8;  // bits per pixel of plane 0
    uint32_t planes = 1;
    uint32_t interleave = 1;  // 2 for semi-planar chroma
};
bool DecomposeColorId(uint32_t newId, ColorLayout* layout);

}  // namespace lupex::imaging
