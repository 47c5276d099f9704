// Decoding of colour ids into pixel infos, format descriptors and plane
// layouts, and the binding of each call's planes.
#include "convert/format.h"

#include "platform/platform.h"

namespace lupex::convert {
namespace {

// Turns a 32-bit colour id into the strides, offsets and chroma divisors by which a converter
// addresses pixels. MPPParsePixelFormat runs first and fills the pixel info; MPPInitFormatDesc and
// MPPInitPlaneLayout then work from its format code, the layout also from its depth and, for the
// general planar codes, its divisors. MPPBindPlanes runs last, because it needs the plane count
// and offsets of the layout. It can be repeated for new addresses, as it rewrites the pitches and
// pointers from its arguments. Only the parser checks its arguments for null, and no state lives
// outside the caller's structs.
struct YuvIdCode {
    uint32_t id;  // colour id with bits 12-13 cleared
    MPP_FORMAT_CODE code;
};

// The YUV ids with a fixed code; bit 11 planar, bit 9 chroma exchanged, bits 8
// and 10 the packed component order and luma exchange, low byte the chroma
// divisors minus one.
constexpr YuvIdCode kYuvIds[] = {
    {0x50000000u, MPP_FMT_YUV444_PACKED}, {0x50000010u, MPP_FMT_YUYV},
    {0x50000110u, MPP_FMT_YUYV_SWAPPED},  {0x50000200u, MPP_FMT_YVU444_PACKED},
    {0x50000210u, MPP_FMT_YVYU422},       {0x50000310u, MPP_FMT_YVYU422_SWAPPED},
    {0x50000400u, MPP_FMT_UVY444_PACKED}, {0x50000410u, MPP_FMT_UYVY},
    {0x50000510u, MPP_FMT_UYVY_SWAPPED},  {0x50000600u, MPP_FMT_VUY444_PACKED},
    {0x50000610u, MPP_FMT_VYUY},          {0x50000710u, MPP_FMT_VYUY_SWAPPED},
    {0x50000800u, MPP_FMT_I444},          {0x50000801u, MPP_FMT_I440},
    {0x50000810u, MPP_FMT_I422},          {0x50000811u, MPP_FMT_I420},
    {0x50000a00u, MPP_FMT_YV24},          {0x50000a01u, MPP_FMT_YV440},
    {0x50000a10u, MPP_FMT_YV16},          {0x50000a11u, MPP_FMT_YV12},
};

// Plane 0 stays at full resolution and both chroma planes share one pair of divisors. With h = 2,
// luma columns 4 and 5 both use chroma sample 2. Neither value may be 0, since the generic
// converter divides by the divisors of the layout.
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
    switch (ColorIdDepth(id)) {
        case kDepth16:
            depth = 16;
            break;
        case kDepth24:
            depth = 24;
            break;
        case kDepth32:
            depth = 32;
            break;
        default:
            return MERR_UNSUPPORTED;
    }
    // Each nibble holds a width minus one, so the range is 1 to 16. Low digits 0x454 give R 5, G 6
    // and B 5 bits, which fill a 16-bit pixel and leave spare at 0.
    const int32_t rBits = int32_t((id >> 8) & 0xF) + 1;
    const int32_t gBits = int32_t((id >> 4) & 0xF) + 1;
    const int32_t bBits = int32_t(id & 0xF) + 1;
    if (rBits > 8 || gBits > 8 || bBits > 8) return MERR_UNSUPPORTED;
    const int32_t spare = depth - rBits - gBits - bBits;
    if (spare < 0) return MERR_UNSUPPORTED;
    // With 5-5-5 in 16 bits one bit is spare. Family 3 then starts the colours at bit 1 (B 0x3E, G
    // 0x7C0, R 0xF800), while family 1 starts them at bit 0 and leaves the top bit unused.
    const int32_t base = alphaLow ? spare : 0;  // family 3 keeps alpha in the low bits
    const bool rLowest = (id & kRedLowest) != 0;
    const int32_t firstBits = rLowest ? rBits : bBits;
    const uint32_t first = ((1u << firstBits) - 1) << base;
    const uint32_t green = ((1u << gBits) - 1) << (base + firstBits);
    const uint32_t last = ((1u << (rLowest ? bBits : rBits)) - 1) << (base + firstBits + gBits);
    info->depth = depth;
    // The masks are stored B, G, R whatever the bit order, unlike the converter's channel arrays,
    // which start with R. For 5-6-5 with B lowest they are 0x1F, 0x7E0 and 0xF800.
    info->mask[0] = rLowest ? last : first;  // B
    info->mask[1] = green;
    info->mask[2] = rLowest ? first : last;  // R
    info->formatCode = MPP_FMT_RGB;
    return MOK;
}

// The strides count bytes between neighbouring samples of one component, and the offsets count
// bytes from the start of a packed row. A component at luma column x is therefore at offset + (x /
// divisor) * stride. In YUYV, column 5 finds Y at byte 10, U at 9 and V at 11.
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
}  // namespace lupex::convert

using namespace lupex::convert;

MPP_RESULT MPPParsePixelFormat(MPP_PIXEL_INFO* info, const MPP_IMAGE_DESC* desc) {
    if (!info || !desc) return MERR_INVALID_PARAM;
    // Clearing first gives the branches below a known start: RGB ids never set the divisors or the
    // colour space, and a null palette is how the generic converter tells direct colour from
    // indexed. A refused id leaves the info partly filled, so it must not be used after an error.
    MMemSet(info, 0, int32_t(sizeof *info));
    info->width = desc->width;
    info->height = desc->height;
    const uint32_t id = desc->colorId;
    switch (ColorIdFamily(id)) {
        case kFamilyIndexed:
            info->formatCode = MPP_FMT_RGB;
            // Only the pointer is kept, so the caller's palette must outlive the conversions that
            // use this info.
            info->palette = desc->palette;
            if (id == kIndexed1)
                info->depth = 1;
            else if (id == kIndexed4)
                info->depth = 4;
            else if (id == kIndexed8)
                info->depth = 8;
            else
                return MERR_UNSUPPORTED;
            return MOK;
        case kFamilyRgb:
            return ParseRgb(info, id, false);
        case kFamilyRgbAlpha:
            return ParseRgb(info, id, true);
        case kFamilyGrey:
            if (ColorIdDepth(id) != kDepthGrey8) return MERR_UNSUPPORTED;
            info->formatCode = MPP_FMT_GREY;
            info->colorSpace = ColorSpaceOfId(id);
            SetDivisors(info, 1, 1);
            return MOK;
        case kFamilySemiPlanar: {
            // The semi-planar format codes are the ids themselves without the colour-space bits,
            // so no table is needed.
            const uint32_t code = id & ~kColorSpaceBits;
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
        case kFamilyYuv: {
            const uint32_t plain = id & ~kColorSpaceBits;
            // For 0x50001811 both nibbles are 1, giving divisors 2 and 2. Bit 12 selects
            // full-range BT.601 and is cleared for the lookup, which then finds 0x50000811, I420.
            SetDivisors(info, int32_t((id >> 4) & 0xF) + 1, int32_t(id & 0xF) + 1);
            info->colorSpace = ColorSpaceOfId(id);
            for (const YuvIdCode& e : kYuvIds) {
                if (e.id == plain) {
                    info->formatCode = e.code;
                    return MOK;
                }
            }
            // Planar ids with other subsamplings get a general code, and the divisors set above
            // carry the real geometry into the layout. For example, 0x50000831 becomes
            // MPP_FMT_PLANAR with chroma a quarter as wide and half as high.
            if ((id & kYuvPlanar) && !(id & kYuvPackedBits)) {
                info->formatCode =
                    (id & kYuvChromaExchanged) ? MPP_FMT_PLANAR_SWAPPED : MPP_FMT_PLANAR;
                return MOK;
            }
            return MERR_UNSUPPORTED;
        }
        default:
            return MERR_UNSUPPORTED;
    }
}

// Needs a parsed info. The bit count is that of one packed pixel, but for planar, semi-planar and
// grey codes it is the 8 bits of a single sample, not the average over the planes. A code that
// fits no group gives 0.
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

MPP_RESULT MPPInitPlaneLayout(const MPP_PIXEL_INFO* info, MPP_FORMAT_DESC* d, MPP_PLANE_LAYOUT* l) {
    const MPP_FORMAT_CODE code = info->formatCode;
    switch (code) {
        case MPP_FMT_RGB: {
            // Rounds up to whole bytes: 16 bits give 2 and 24 give 3. Depths 1 and 4 also give 1,
            // which is no pixel step for them; the indexed reader works from the bit depth
            // instead.
            const int32_t s = (info->depth + 7) / 8;
            SetLayout(d, l, s, s, 1, 0, 0, 0, 1, 1);
            return MOK;
        }
        case MPP_FMT_YVYU422:
        case MPP_FMT_YVYU422_SWAPPED:
            // The luma-exchanged variant shares this layout, here and in the three cases below.
            // The exchange is not recorded in the offsets, so code that reads or writes luma has
            // to test for it with IsSwappedLumaYUV422.
            SetLayout(d, l, 2, 4, 1, 0, 3, 1, 2, 1);
            return MOK;
        case MPP_FMT_YUYV:
        case MPP_FMT_YUYV_SWAPPED:
            SetLayout(d, l, 2, 4, 1, 0, 1, 3, 2, 1);
            return MOK;
        case MPP_FMT_UYVY:
        case MPP_FMT_UYVY_SWAPPED:
            SetLayout(d, l, 2, 4, 1, 1, 0, 2, 2, 1);
            return MOK;
        case MPP_FMT_VYUY:
        case MPP_FMT_VYUY_SWAPPED:
            SetLayout(d, l, 2, 4, 1, 1, 2, 0, 2, 1);
            return MOK;
        case MPP_FMT_YUV444_PACKED:
            SetLayout(d, l, 3, 3, 1, 0, 1, 2, 1, 1);
            return MOK;
        case MPP_FMT_YVU444_PACKED:
            SetLayout(d, l, 3, 3, 1, 0, 2, 1, 1, 1);
            return MOK;
        case MPP_FMT_UVY444_PACKED:
            SetLayout(d, l, 3, 3, 1, 2, 0, 1, 1, 1);
            return MOK;
        case MPP_FMT_VUY444_PACKED:
            SetLayout(d, l, 3, 3, 1, 2, 1, 0, 1, 1);
            return MOK;
        case MPP_FMT_GREY:
            SetLayout(d, l, 1, 1, 1, 0, 0, 0, 1, 1);
            return MOK;
        case MPP_FMT_PLANAR_SWAPPED:
        case MPP_FMT_PLANAR:
            // The one layout that takes its divisors from the info, so the info must come from
            // MPPParsePixelFormat; the fixed codes below carry their own.
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, info->hdiv[1], info->vdiv[1]);
            return MOK;
        case MPP_FMT_YV12:
        case MPP_FMT_I420:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 2, 2);
            return MOK;
        case MPP_FMT_YV440:
        case MPP_FMT_I440:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 1, 2);
            return MOK;
        case MPP_FMT_YV16:
        case MPP_FMT_I422:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 2, 1);
            return MOK;
        case MPP_FMT_YV24:
        case MPP_FMT_I444:
            SetLayout(d, l, 1, 1, 3, 0, 0, 0, 1, 1);
            return MOK;
        case MPP_FMT_NV21:
        case MPP_FMT_NV12:
            // Interleaved chroma is treated as two planes with a stride of 2. Both byte orders
            // share the layout, so the caller's second and third pointers must already point at
            // the first U and the first V byte.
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
    // The plane count comes from MPPInitPlaneLayout, which must have run on this descriptor.
    // Offsets are not added in this branch, as they are 0 in the three-plane layouts.
    if (desc->planeCount == 3) {
        for (int i = 0; i < 3; ++i) {
            desc->pitch[i] = pitches[i];
            desc->plane[i] = planes[i];
        }
        // These formats are passed with V before U. Exchanging the pointers puts U in plane 1 for
        // every later user; the pitches stay in the order given, so the two chroma pitches should
        // be equal.
        if (IsPlanarSwapped(code)) {
            uint8_t* t = desc->plane[1];
            desc->plane[1] = desc->plane[2];
            desc->plane[2] = t;
        }
    } else {
        // One buffer serves as three planes that share its pitch, and only the first pointer and
        // pitch are read. With UYVY at address 1000, Y starts at 1001, U at 1000 and V at 1002.
        // RGB and grey have zero offsets, so their three pointers are equal.
        for (int i = 0; i < 3; ++i) {
            desc->pitch[i] = pitches[0];
            desc->plane[i] = planes[0] + desc->offset[i];
        }
    }
    return MOK;
}
