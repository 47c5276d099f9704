// Fuzz target of the loads: any bytes loaded into NV21 bitmaps (the burst
// road: the image's size, a fixed smaller one, and strips), and GIF images
// into RGB24 ones too (the GIF decoder's road), give one of the load's
// statuses, leak nothing and put the stream back.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "gif/gif.h"
#include "gif/gif_components.h"
#include "imaging/codec.h"
#include "jpeg/decoder_component.h"

namespace {

bool LoadStatus(MStatus s) {
    return s == MOK || s == MERR_INVALID_PARAM || s == MERR_UNSUPPORTED || s == MERR_NO_MEMORY ||
           s == MERR_BAD_HEADER || s == MERR_SHORT_READ || s == MERR_OPEN;
}

OMCM_CMgr* Manager() {
    static OMCM_CMgr* manager = [] {
        OMCM_CMgr* m = nullptr;
        OMCM_Create(nullptr, &m);
        OMCM_RegisterEx(m, MD_COMPONENT_ID_JPEG_DECODER, MD_COMPONENT_ROLE_DECODER,
                        MD_CODEC_TYPE_JPEG, OMCM_PRIORITY_DEFAULT, MDecoder_OJL2Create);
        OMCM_RegisterEx(m, MD_COMPONENT_ID_GIF_DECODER, MD_COMPONENT_ROLE_DECODER,
                        MD_CODEC_TYPE_GIF, OMCM_PRIORITY_DEFAULT, MDecoder_GIFCreate);
        return m;
    }();
    return manager;
}

// A GIF's screen, and its first frame, which may be far larger than the
// screen: the frame's rows are decoded whatever the bitmap's size.
bool GifFits(MStream* s) {
    int32_t w = 0, h = 0, bits = 0;
    if (GIF_GetInfoFromFile(s, &w, &h, &bits) == MOK && int64_t(w) * h > (int64_t(1) << 22))
        return false;
    MStreamSeek(s, MSTREAM_SEEK_START, 0);
    MCodec* codec = nullptr;
    if (MCodec_DecodeCreate(Manager(), s, 0, &codec) != MOK) return true;
    GifFrameInfo frame = {};
    const bool fits =
        MCodec_GetProp(codec, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame)) != MOK ||
        int64_t(frame.width) * frame.height <= (int64_t(1) << 22);
    MCodec_Destroy(codec);
    return fits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static uint8_t empty;
    MStream* s =
        MStreamOpenFromMemoryBlock(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    if (!s) return 0;
    // Large images stay out of reach: the header test answers first.
    MdImgFileInfo info = {};
    uint32_t format = 0;
    MdGetImgFileFormat(Manager(), s, &format);
    if ((MdGetImgFileInfo(Manager(), s, &info) == MOK &&
         int64_t(info.width) * info.height > (int64_t(1) << 22)) ||
        (format == MD_FILE_FORMAT_GIF && !GifFits(s))) {
        MStreamClose(s);
        return 0;
    }
    MStreamSeek(s, MSTREAM_SEEK_START, 1);
    // GIF images load into RGB bitmaps; the NV21 loads refuse them.
    for (uint32_t colorId : {uint32_t(MD_COLOR_NV21), uint32_t(MD_COLOR_RGB24)}) {
        if (colorId == MD_COLOR_RGB24 && format != MD_FILE_FORMAT_GIF) continue;
        for (int32_t w : {0, 37}) {
            MdBitmap b = {};
            b.colorId = colorId;
            b.width = w;
            b.height = w ? 29 : 0;
            const MStatus status = MdBitmapLoad(Manager(), s, 0, &b);
            if (!LoadStatus(status)) abort();
            if (status == MOK)
                MdBitmapFree(&b);
            else if (b.plane[0])
                abort();
            if (MStreamTell(s) != (size ? 1 : 0)) abort();
        }
    }
    MdDecoder* decoder = nullptr;
    const int32_t out[2] = {40, 30};
    if (MdDecoder_Create(Manager(), s, 0, out, MD_COLOR_NV21, &decoder) == MOK) {
        MdBitmap strip = {};
        strip.colorId = MD_COLOR_NV21;
        strip.width = 40;
        strip.height = 16;
        if (MdBitmapAlloc(&strip) == MOK) {
            while (MdDecoder_Scanlines(decoder, &strip) == MOK) {
            }
            MdBitmapFree(&strip);
        }
        MdDecoder_Destroy(decoder);
    }
    MStreamClose(s);
    return 0;
}
