// Loads that draw an image over what a bitmap holds: the transparent-colour
// load (GIF rows blended as they arrive, PNG and ICO through an ARGB
// temporary) and the load with an alpha value; the ARGB row blends.
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec/bitmap_load.h"
#include "imaging/detect/header_detect.h"

namespace lupex::imaging {
namespace {

// One channel moved towards the source by alpha / 256 (arithmetic shift).
uint8_t Towards(int32_t d, int32_t s, int32_t a) {
    // With d = 200, s = 100 and a = 128 the step is -12800 >> 8 = -50, giving 150. Dividing by 256
    // means that a = 255 does not quite reach the source: from 0 towards 255 it stops at 254. The
    // row blends therefore copy opaque pixels instead of calling this.
    return uint8_t(d + (((s - d) * a) >> 8));
}

// The source has four bytes per pixel with alpha in the last, the destination three and no alpha.
// swap exchanges the outer two channels for BGR24, so one loop serves both orders.
void BlendRowRgb24(int32_t count, uint8_t* d, const uint8_t* s, bool swap) {
    for (int32_t x = 0; x < count; ++x, d += 3, s += 4) {
        const int32_t a = s[3];
        if (a == 0) continue;
        const uint8_t c0 = swap ? s[2] : s[0], c2 = swap ? s[0] : s[2];
        if (a == 255) {
            d[0] = c0, d[1] = s[1], d[2] = c2;
            continue;
        }
        d[0] = Towards(d[0], c0, a);
        d[1] = Towards(d[1], s[1], a);
        d[2] = Towards(d[2], c2, a);
    }
}

// The word's top channel is s2 (RGB565) or s0 (BGR565).
void BlendRowRgb565(int32_t count, uint8_t* d, const uint8_t* s, bool swap) {
    for (int32_t x = 0; x < count; ++x, d += 2, s += 4) {
        const int32_t a = s[3];
        if (a == 0) continue;
        const int32_t hiSource = swap ? s[0] : s[2], loSource = swap ? s[2] : s[0];
        int32_t hi = hiSource, mid = s[1], lo = loSource;
        if (a != 255) {
            // The 16-bit word is put together from bytes, low byte first, so the row needs no
            // 2-byte alignment.
            const int32_t w = d[0] | (d[1] << 8);
            // Each field is widened to the 8-bit scale of the source by placing its bits at the
            // top. A full 5-bit field becomes 248, and blended with a source of 0 at alpha 128 it
            // gives 124, which is packed again as 15.
            hi = Towards((w & 0xF800) >> 8, hiSource, a);
            mid = Towards((w & 0x7E0) >> 3, s[1], a);
            lo = Towards((w & 0x1F) << 3, loSource, a);
        }
        // Packing keeps the top 5, 6 and 5 bits and drops the rest without rounding.
        const int32_t w = ((hi << 8) & 0xF800) | ((mid << 3) & 0x7E0) | (lo >> 3);
        d[0] = uint8_t(w);
        d[1] = uint8_t(w >> 8);
    }
}

// These targets have an alpha channel of their own, so DrawTransparent decodes straight into them
// instead of blending.
bool IsArgbTarget(uint32_t id) {
    return id == MD_COLOR_ARGB32 || id == MD_COLOR_ABGR32;
}

// What the transparent-colour load learns from the component of each format.
struct Delivery {
    int32_t passes = 1;
    MdSize size;
    bool transparent = false;
};

// Sets the number of passes and may change d->size to what the component will really deliver. A
// PNG counts as transparent if the component answers the query with a nonzero flag, an ICO without
// asking; other formats keep the default of false.
void AskFormat(MCodec* codec, int32_t format, Delivery* d) {
    d->passes = SettleCodecFormat(codec, format, &d->size);
    if (format == MD_FILE_FORMAT_PNG) {
        int32_t flag = 0;
        if (MCodec_GetProp(codec, MCODEC_PROP_PNG_TRANSPARENCY, &flag, int32_t(sizeof flag)) == MOK)
            d->transparent = flag != 0;
    } else if (format == MD_FILE_FORMAT_ICO) {
        d->transparent = true;
    }
}

MStatus SetOutputFormat(MCodec* codec, uint32_t newId) {
    uint32_t oldId = MdUtilPixelFormatNew2Old(newId);
    return MCodec_SetProp(codec, MCODEC_PROP_PIXEL_FORMAT, &oldId, int32_t(sizeof oldId));
}

// A temporary bitmap of the load, freed with it.
MStatus MakeTemporary(MdBitmap* temp, uint32_t id, const MdSize& size) {
    // Clearing first gives MdBitmapAlloc a record in which nothing but the layout and the size is
    // set.
    std::memset(temp, 0, sizeof *temp);
    temp->colorId = id;
    temp->width = size.width;
    temp->height = size.height;
    return MdBitmapAlloc(temp);
}

struct OwnedBitmap {
    MdBitmap b = {};
    ~OwnedBitmap() {
        // A record that was never allocated has a null first plane and is skipped, so one can be
        // declared before it is known to be needed.
        if (b.plane[0]) MdBitmapFree(&b);
    }
};

// Three routes lead to the target: GIF rows blended as they are decoded, an ARGB temporary blended
// afterwards, or a plain decode that overwrites the pixels. The codec is kept in own, so the early
// returns here do no cleanup themselves.
MStatus DrawTransparent(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* target,
                        LoadResources* own) {
    MStatus status = MCodec_DecodeCreate(manager, stream, 0, &own->codec);
    if (status != MOK) return status;
    MCodec* codec = own->codec;
    MdSize image = {};
    status = MCodec_GetProp(codec, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
    if (status == MOK) status = PrepareLoadTarget(stream, image, target, own);
    if (status != MOK) return status;

    // A record of its own: BGRA targets decode as ARGB and swap back.
    MdBitmap b = *target;
    // The copy shares the target's pixel memory, so changing colorId in it redirects the decoder
    // without altering the caller's record. It is taken after PrepareLoadTarget in order to see
    // the size and planes settled there.
    const bool swapBack = b.colorId == MD_COLOR_BGRA32;
    if (swapBack) b.colorId = MD_COLOR_ARGB32;
    if (format == MD_FILE_FORMAT_JPEG) {
        MIntRect region = {0, 0, b.width, b.height};
        status = MCodec_SetProp(codec, MCODEC_PROP_REGION, &region, int32_t(sizeof region));
        if (status != MOK) return status;
    }
    MdSize output = {b.width, b.height};
    status = MCodec_SetProp(codec, MCODEC_PROP_OUTPUT_SIZE, &output, int32_t(sizeof output));
    // For JPEG a refused output size ends the load. Other formats carry on, and the size they
    // deliver is compared with the bitmap further down.
    if (format == MD_FILE_FORMAT_JPEG && status != MOK) return status;
    int32_t resize = 2;
    MCodec_SetProp(codec, MCODEC_PROP_RESIZE_MODE, &resize, int32_t(sizeof resize));

    Delivery d;
    d.size = output;
    GifFrameInfo frame = {};
    const bool gif = format == MD_FILE_FORMAT_GIF;
    if (gif) {
        status = MCodec_GetProp(codec, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame));
        if (status != MOK) return status;
        d.transparent = frame.transparent != 0;
    } else {
        AskFormat(codec, format, &d);
    }
    const bool blend = d.transparent && !IsArgbTarget(b.colorId);
    // A GIF does not go through AskFormat, so its d.size is still the output size and this is true
    // for it.
    const bool sameSize = d.size.width == b.width && d.size.height == b.height;
    if (blend) {
        status = SetOutputFormat(codec, MD_COLOR_ARGB32);
        if (status != MOK) return status;
        if (gif && sameSize) {
            // Each delivered row is blended straight onto the bitmap.
            const bool rowByRow =
                frame.width > b.width || frame.height > b.height || frame.interlaced != 0;
            ColorLayout layout;
            return DecodeBitmapLines(
                codec, d.passes, rowByRow, frame.width, frame.height, &b, frame.left, frame.top,
                DecomposeColorId(b.colorId, &layout) ? &layout : nullptr, true, MD_COLOR_ARGB32);
        }
        // The picture is decoded at the delivered size and, if that differs, scaled to the bitmap
        // before blending. A 50 x 40 icon for a 100 x 80 bitmap uses both temporaries. Their
        // destructors free them on every return below.
        OwnedBitmap argb, scaled;
        status = MakeTemporary(&argb.b, MD_COLOR_ARGB32, d.size);
        if (status == MOK) status = DecodeImageInto(codec, format, d.passes, &argb.b);
        const MdBitmap* over = &argb.b;
        if (status == MOK && !sameSize) {
            status = MakeTemporary(&scaled.b, MD_COLOR_ARGB32, output);
            if (status == MOK) status = MdBitmapResample(manager, &argb.b, &scaled.b);
            over = &scaled.b;
        }
        if (status != MOK) return status;
        // The blend uses the first plane and accepts 24-bit and 565 targets; any other layout
        // makes it return MERR_INVALID_PARAM.
        return BlendArgbRows(b.width, b.height, b.plane[0], b.colorId, b.pitch[0], over->plane[0],
                             MD_COLOR_ARGB32, over->pitch[0]);
    }
    // From here on the decoded pixels replace those of the bitmap, either because the image is
    // opaque or because the target stores alpha itself.
    status = SetOutputFormat(codec, b.colorId);
    if (status != MOK) return status;
    if (sameSize) {
        status = DecodeImageInto(codec, format, d.passes, &b);
    } else {
        status = MakeLoadTemporary(own, b.colorId, d.size, false);
        if (status == MOK) status = DecodeImageInto(codec, format, d.passes, &own->temporary);
        if (status == MOK) status = MdBitmapResample(manager, &own->temporary, &b);
    }
    if (status != MOK || !swapBack) return status;
    for (int32_t y = 0; y < b.height; ++y) {
        // The product is formed in 64 bits: 50000 rows of 60000 bytes would already exceed the
        // int32_t range.
        uint8_t* p = b.plane[0] + int64_t(y) * b.pitch[0];
        for (int32_t x = 0; x < b.width; ++x, p += 4) {
            // Exchanging bytes 0 and 2 turns the ARGB32 order into BGRA32; green and alpha stay in
            // place.
            const uint8_t t = p[0];
            p[0] = p[2];
            p[2] = t;
        }
    }
    return MOK;
}

}  // namespace

// count is in pixels, and zero or less draws nothing. The source must be ARGB32.
MStatus BlendArgbRow(int32_t count, uint8_t* destination, uint32_t destinationId,
                     const uint8_t* source, uint32_t sourceId) {
    if (!destination || !source || sourceId != MD_COLOR_ARGB32) return MERR_INVALID_PARAM;
    switch (destinationId) {
        case MD_COLOR_RGB24:
        case MD_COLOR_BGR24:
            BlendRowRgb24(count, destination, source, destinationId == MD_COLOR_BGR24);
            return MOK;
        case MD_COLOR_RGB565:
        case MD_COLOR_BGR565:
            BlendRowRgb565(count, destination, source, destinationId == MD_COLOR_BGR565);
            return MOK;
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus BlendArgbRows(int32_t width, int32_t rows, uint8_t* destination, uint32_t destinationId,
                      int32_t destinationPitch, const uint8_t* source, uint32_t sourceId,
                      int32_t sourcePitch) {
    if (!destination || !source) return MERR_INVALID_PARAM;
    for (int32_t y = 0; y < rows; ++y) {
        MStatus status = BlendArgbRow(width, destination + int64_t(y) * destinationPitch,
                                      destinationId, source + int64_t(y) * sourcePitch, sourceId);
        // The ids are the same for every row, so an unsupported pair fails on row 0, before a
        // pixel has changed.
        if (status != MOK) return status;
    }
    return MOK;
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdBitmapLoadWithTransColor(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                   MdBitmap* bitmap) {
    if (!manager || !stream || !bitmap || bitmap->colorId == 0) return MERR_INVALID_PARAM;
    // format is passed by address, so the check can replace the caller's value with the one used
    // from here on.
    MStatus status = CheckLoadFormat(manager, stream, &format, bitmap->colorId);
    if (status != MOK) return status;
    StreamPositionGuard restore(stream);
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    LoadResources own;
    status = DrawTransparent(manager, stream, format, bitmap, &own);
    // Must be set before own is destroyed at the end of the function, as it records whether the
    // load worked.
    own.succeeded = status == MOK;
    return FilterStatus(status, kLoadAllowList);
}

MStatus MdBitmapLoadWithTransColor2(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                    MdBitmap* bitmap) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    return LoadFromFile(fileName, [&](MStream* s) {
        return MdBitmapLoadWithTransColor(manager, s, format, bitmap);
    });
}

MStatus MdBitmapLoadWithAlphaTrans(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                   MdBitmap* bitmap, int32_t alpha) {
    return LoadBitmap(manager, stream, format, bitmap, true, alpha);
}

MStatus MdBitmapLoad2WithAlphaTrans(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                    MdBitmap* bitmap, int32_t alpha) {
    // The alpha value is limited to the two extremes here; 128, for example, is refused before the
    // file name is used.
    if (!fileName || !bitmap || (alpha != 0 && alpha != 255)) return MERR_INVALID_PARAM;
    return LoadFromFile(fileName, [&](MStream* s) {
        return MdBitmapLoadWithAlphaTrans(manager, s, format, bitmap, alpha);
    });
}
