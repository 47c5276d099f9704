// Decoding of colour ids into pixel infos, format descriptors and plane
// layouts, and the binding of each call's planes.
#include "convert/format.h"

#include "platform/platform.h"

using namespace lupex::convert;

namespace {

struct YuvIdCode {
    uint32_t id;  // colour id with bits 12-13 cleared
    MPP_FORMAT_CODE code;
};

// The YUV ids with a fixed code; bit 11 planar, bit 9 chroma exchanged, bits 8
// and 10 the packed component order and luma exchange, low byte the chroma
// divisors minus one.
constexpr YuvIdCode kYuvIds[] = {
    {0x50000000u, 576},  {0x50000010u, 513},  {0x50000110u, 529},  {0x50000200u, 577},
    {0x50000210u, 512},  {0x50000310u, 528},  {0x50000400u, 578},  {0x50000410u, 514},
    {0x50000510u, 530},  {0x50000600u, 579},  {0x50000610u, 515},  {0x50000710u, 531},
    {0x50000800u, 1028}, {0x50000801u, 1026}, {0x50000810u, 1027}, {0x50000811u, 1025},
    {0x50000a00u, 772},  {0x50000a01u, 770},  {0x50000a10u, 771},  {0x50000a11u, 769},
};

void SetDivisors(MPP_PIXEL_INFO* info, int32_t h, int32_t v) {
    info->hdiv[0] = 1;
    info->hdiv[1] = info->hdiv[2] = h;
    info->vdiv[0] = 1;
    info->vdiv[1] = info->vdiv[2] = v;
}

// RGB families 1 and 3: masks from the channel widths. Refuses channels wider
// than a byte and widths that do not fit the depth, which the converters could
// not read or write.
MPP_RESULT ParseRgb(MPP_PIXEL_INFO* info, uint32_t id, bool alphaLow) {
    int32_t depth;
    switch ((id >> 24) & 0xF) {
        case 5:
            depth = 16;
            break;
        case 6:
            depth = 24;
            break;
        case 7:
            depth = 32;
            break;
        default:
            return MERR_UNSUPPORTED;
    }
    const int32_t rBits = int32_t((id >> 8) & 0xF) + 1;
    const int32_t gBits = int32_t((id >> 4) & 0xF) + 1;
    const int32_t bBits = int32_t(id & 0xF) + 1;
    if (rBits > 8 || gBits > 8 || bBits > 8) return MERR_UNSUPPORTED;
    const int32_t spare = depth - rBits - gBits - bBits;
    if (spare < 0) return MERR_UNSUPPORTED;
    const int32_t base = alphaLow ? spare : 0;  // family 3 keeps alpha in the low bits
    const bool rLowest = (id & 0x1000u) != 0;
    const int32_t firstBits = rLowest ? rBits : bBits;
    const uint32_t first = ((1u << firstBits) - 1) << base;
    const uint32_t green = ((1u << gBits) - 1) << (base + firstBits);
    const uint32_t last = ((1u << (rLowest ? bBits : rBits)) - 1) << (base + firstBits + gBits);
    info->depth = depth;
    info->mask[0] = rLowest ? last : first;  // B
    info->mask[1] = green;
    info->mask[2] = rLowest ? first : last;  // R
    info->formatCode = MPP_FMT_RGB;
    return MOK;
}

}  // namespace

MPP_RESULT MPPParsePixelFormat(MPP_PIXEL_INFO* info, const MPP_IMAGE_DESC* desc) {
    if (!info || !desc) return MERR_INVALID_PARAM;
    MMemSet(info, 0, int32_t(sizeof *info));
    info->width = desc->width;
    info->height = desc->height;
    const uint32_t id = desc->colorId;
    switch (id >> 28) {
        case 0x4:
            info->formatCode = MPP_FMT_RGB;
            info->palette = desc->palette;
            if (id == 0x41000000u)
                info->depth = 1;
            else if (id == 0x43000000u)
                info->depth = 4;
            else if (id == 0x44000000u)
                info->depth = 8;
            else
                return MERR_UNSUPPORTED;
            return MOK;
        case 0x1:
            return ParseRgb(info, id, false);
        case 0x3:
            return ParseRgb(info, id, true);
        case 0x6:
            if (((id >> 24) & 0xF) != 4) return MERR_UNSUPPORTED;
            info->formatCode = MPP_FMT_GREY;
            info->colorSpace = ColorSpaceOfId(id);
            SetDivisors(info, 1, 1);
            return MOK;
        case 0x7: {
            const uint32_t code = id & ~0x3000u;
            info->colorSpace = ColorSpaceOfId(id);
            if (code == MPP_FMT_NV21 || code == MPP_FMT_NV12)
                SetDivisors(info, 2, 2);
            else if (code == MPP_FMT_NV422 || code == MPP_FMT_NV422B)
                SetDivisors(info, 2, 1);
            else if (code == MPP_FMT_SP_PACKED_A || code == MPP_FMT_SP_PACKED_B)
                SetDivisors(info, 1, 1);
            else
                return MERR_UNSUPPORTED;
            info->formatCode = code;
            return MOK;
        }
        case 0x5: {
            const uint32_t plain = id & ~0x3000u;
            SetDivisors(info, int32_t((id >> 4) & 0xF) + 1, int32_t(id & 0xF) + 1);
            info->colorSpace = ColorSpaceOfId(id);
            for (const YuvIdCode& e : kYuvIds) {
                if (e.id == plain) {
                    info->formatCode = e.code;
                    return MOK;
                }
            }
            if ((id & 0x800u) && !(id & 0x500u)) {
                info->formatCode = (id & 0x200u) ? MPP_FMT_PLANAR_SWAPPED : MPP_FMT_PLANAR;
                return MOK;
            }
            return MERR_UNSUPPORTED;
        }
        default:
            return MERR_UNSUPPORTED;
    }
}

int32_t MPPInitFormatDesc(MPP_PIXEL_INFO* info, MPP_FORMAT_DESC* desc) {
    const MPP_FORMAT_CODE code = info->formatCode;
    desc->formatCode = code;
    desc->packed = IsPacked422(code) || IsPacked444(code) || IsSemiPlanarPacked(code);
    desc->planar = IsPlanarCode(code) || IsSemiPlanar(code) || code == MPP_FMT_GREY;
    int32_t bits = 0;
    if (code == MPP_FMT_RGB)
        bits = info->depth;
    else if (IsPacked422(code) || code == MPP_FMT_SP_PACKED_A)
        bits = 16;
    else if (IsPacked444(code))
        bits = 24;
    else if (desc->planar || code == MPP_FMT_SP_PACKED_B)
        bits = 8;
    desc->bitsPerPixel = bits;
    info->formatCode = code;
    return bits;
}

namespace {

void SetLayout(MPP_FORMAT_DESC* d, MPP_PLANE_LAYOUT* l, int32_t stride0, int32_t strideUV,
               int32_t planes, int32_t oy, int32_t ou, int32_t ov, int32_t h, int32_t v) {
    d->pixelStride[0] = stride0;
    d->pixelStride[1] = d->pixelStride[2] = strideUV;
    d->planeCount = planes;
    d->offset[0] = oy;
    d->offset[1] = ou;
    d->offset[2] = ov;
    l->hdiv[0] = 1;
    l->hdiv[1] = l->hdiv[2] = h;
    l->vdiv[0] = 1;
    l->vdiv[1] = l->vdiv[2] = v;
}

}  // namespace

MPP_RESULT MPPInitPlaneLayout(const MPP_PIXEL_INFO* info, MPP_FORMAT_DESC* d, MPP_PLANE_LAYOUT* l) {
    const MPP_FORMAT_CODE code = info->formatCode;
    switch (code) {
        case MPP_FMT_RGB: {
            const int32_t s = (info->depth + 7) / 8;
            SetLayout(d, l, s, s, 1, 0, 0, 0, 1, 1);
            return MOK;
        }
        case 512:
        case 528:
            SetLayout(d, l, 2, 4, 1, 0, 3, 1, 2, 1);
            return MOK;
        case 513:
        case 529:
            SetLayout(d, l, 2, 4, 1, 0, 1, 3, 2, 1);
            return MOK;
        case 514:
        case 530:
            SetLayout(d, l, 2, 4, 1, 1, 0, 2, 2, 1);
            return MOK;
        case 515:
        case 531:
            SetLayout(d, l, 2, 4, 1, 1, 2, 0, 2, 1);
            return MOK;
        case 576:
            SetLayout(d, l, 3, 3, 1, 0, 1, 2, 1, 1);
            return MOK;
        case 577:
            SetLayout(d, l, 3, 3, 1, 0, 2, 1, 1, 1);
            return MOK;
        case 578:
            SetLayout(d, l, 3, 3, 1, 2, 0, 1, 1, 1);
            return MOK;
        case 579:
            SetLayout(d, l, 3, 3, 1, 2, 1, 0, 1, 1);
            return MOK;
        case MPP_FMT_GREY:
            SetLayout(d, l, 1, 1, 1, 0, 0, 0, 1, 1);
            return MOK;
        case MPP_FMT_PLANAR_SWAPPED:
        case MPP_FMT_PLANAR:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, info->hdiv[1], info->vdiv[1]);
            return MOK;
        case 769:
        case 1025:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 2, 2);
            return MOK;
        case 770:
        case 1026:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 1, 2);
            return MOK;
        case 771:
        case 1027:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 2, 1);
            return MOK;
        case 772:
        case 1028:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 1, 1);
            return MOK;
        case MPP_FMT_NV21:
        case MPP_FMT_NV12:
            SetLayout(d, l, 1, 2, 3, 0, 0, 0, 2, 2);
            return MOK;
        case MPP_FMT_NV422:
        case MPP_FMT_NV422B:
            SetLayout(d, l, 1, 2, 3, 0, 0, 0, 2, 1);
            return MOK;
        // No colour id produces these two; read as Y0 Y1 U V pairs with the second
        // luma sharing byte 2, and as four-byte Y U V x pixels.
        case MPP_FMT_SP_PACKED_A:
            SetLayout(d, l, 2, 4, 1, 0, 2, 3, 2, 1);
            return MOK;
        case MPP_FMT_SP_PACKED_B:
            SetLayout(d, l, 4, 4, 1, 0, 1, 2, 1, 1);
            return MOK;
        default:
            return MERR_UNSUPPORTED;
    }
}

MPP_RESULT MPPBindPlanes(MPP_FORMAT_CODE code, MPP_FORMAT_DESC* desc, uint8_t* const* planes,
                         const int32_t* pitches) {
    if (desc->planeCount == 3) {
        for (int i = 0; i < 3; ++i) {
            desc->pitch[i] = pitches[i];
            desc->plane[i] = planes[i];
        }
        if (IsPlanarSwapped(code)) {
            uint8_t* t = desc->plane[1];
            desc->plane[1] = desc->plane[2];
            desc->plane[2] = t;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            desc->pitch[i] = pitches[0];
            desc->plane[i] = planes[0] + desc->offset[i];
        }
    }
    return MOK;
}
