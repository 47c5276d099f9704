// Predicates over format codes, shared by the pass builder, the dispatchers and
// the generic converter.
#pragma once

#include "convert/context.h"

namespace lupex::convert {

// Packed 4:2:2 with the two lumas of a pair exchanged (codes 528 to 531).
inline bool IsSwappedLumaYUV422(MPP_FORMAT_CODE code) {
    return code >= 528 && code <= 531;
}

inline bool IsPacked422(MPP_FORMAT_CODE code) {
    return (code >= 512 && code <= 515) || IsSwappedLumaYUV422(code);
}
inline bool IsPacked444(MPP_FORMAT_CODE code) {
    return code >= 576 && code <= 579;
}
inline bool IsPlanarSwapped(MPP_FORMAT_CODE code) {
    return code >= 768 && code <= 772;
}
inline bool IsPlanarCode(MPP_FORMAT_CODE code) {
    return IsPlanarSwapped(code) || (code >= 1024 && code <= 1028);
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
    switch (id & 0x3000u) {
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
