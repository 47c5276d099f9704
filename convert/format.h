// Predicates over format codes, shared by the pass builder, the dispatchers and
// the generic converter.
#pragma once

#include "convert/context.h"

namespace lupex::convert {

// ---- Colour ids (MdColorID): the fields the engine decodes ------------------

// Family, bits 28-31.
enum : uint32_t {
    kFamilyRgb = 1,
    kFamilyRgbAlpha = 3,  // alpha in the low bits
    kFamilyIndexed = 4,
    kFamilyYuv = 5,
    kFamilyGrey = 6,
    kFamilySemiPlanar = 7
};
constexpr uint32_t ColorIdFamily(uint32_t id) {
    return id >> 28;
}
// Bits 24-27: the RGB depth (5 16 bits, 6 24 bits, 7 32 bits), 4 for 8-bit grey.
constexpr uint32_t ColorIdDepth(uint32_t id) {
    return (id >> 24) & 0xF;
}
enum : uint32_t { kDepth16 = 5, kDepth24 = 6, kDepth32 = 7, kDepthGrey8 = 4 };
// Bits 12-13 of YUV, grey and semi-planar ids: the colour space.
constexpr uint32_t kColorSpaceBits = 0x3000;
// Bit 12 of an RGB id: R in the lowest bits.
constexpr uint32_t kRedLowest = 0x1000;
// YUV ids: bit 11 planar, bit 9 chroma exchanged; bits 8 and 10 the packed
// component order and luma exchange.
constexpr uint32_t kYuvPlanar = 0x800, kYuvChromaExchanged = 0x200, kYuvPackedBits = 0x500;
// The indexed ids of 1, 4 and 8 bits per pixel.
constexpr uint32_t kIndexed1 = 0x41000000u, kIndexed4 = 0x43000000u, kIndexed8 = 0x44000000u;
// 32-bit RGB with its alpha byte at the top, converted as the layouts with
// colour in the low 24 bits.
constexpr uint32_t kRgb32AlphaTop = 0x37000777u, kRgb32AlphaTopRedLowest = 0x37001777u;
constexpr uint32_t kRgb32 = 0x17000777u, kRgb32RedLowest = 0x17001777u;
// The top byte of the 16-bit RGB ids, the only destinations that dither.
constexpr uint32_t kRgb16TopByte = 0x15;

// ---- Colour spaces: bit 0 video range, bit 1 full range ---------------------

constexpr MPP_COLOR_SPACE kVideoRange = 1, kFullRange = 2, kRangeBits = 3;

// ---- Format codes ------------------------------------------------------------

// Packed 4:2:2 with the two lumas of a pair exchanged (codes 528 to 531).
inline bool IsSwappedLumaYUV422(MPP_FORMAT_CODE code) {
    return code >= MPP_FMT_YVYU422_SWAPPED && code <= MPP_FMT_VYUY_SWAPPED;
}

inline bool IsPacked422(MPP_FORMAT_CODE code) {
    return (code >= MPP_FMT_YVYU422 && code <= MPP_FMT_VYUY) || IsSwappedLumaYUV422(code);
}
inline bool IsPacked444(MPP_FORMAT_CODE code) {
    return code >= MPP_FMT_YUV444_PACKED && code <= MPP_FMT_VUY444_PACKED;
}
inline bool IsPlanarSwapped(MPP_FORMAT_CODE code) {
    return code >= MPP_FMT_PLANAR_SWAPPED && code <= MPP_FMT_YV24;
}
inline bool IsPlanarCode(MPP_FORMAT_CODE code) {
    return IsPlanarSwapped(code) || (code >= MPP_FMT_PLANAR && code <= MPP_FMT_I444);
}
inline bool IsSemiPlanar(MPP_FORMAT_CODE code) {
    return code >= MPP_FMT_NV21 && code <= MPP_FMT_NV422B;
}
inline bool IsSemiPlanarPacked(MPP_FORMAT_CODE code) {
    return code == MPP_FMT_SP_PACKED_A || code == MPP_FMT_SP_PACKED_B;
}
// The planar 4:2:0, 4:4:0, 4:2:2 and 4:4:4 codes with U before V.
inline bool IsFixedPlanar(MPP_FORMAT_CODE code) {
    return code >= MPP_FMT_I420 && code <= MPP_FMT_I444;
}

// Colour space from bits 12-13 of a YUV, grey or semi-planar colour id.
inline MPP_COLOR_SPACE ColorSpaceOfId(uint32_t id) {
    switch (id & kColorSpaceBits) {
        case 0x1000u:
            return MPP_CS_601_FULL;
        case 0x2000u:
            return MPP_CS_709_VIDEO;
        case 0x3000u:
            return MPP_CS_709_FULL;
        default:
            return MPP_CS_601_VIDEO;
    }
}

}  // namespace lupex::convert
