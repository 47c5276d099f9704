// The image decoder object's record and the steps its files share; internal
// to the image library (and its tests).
#pragma once

#include <cstdint>

#include "imaging/bitmap/color_id.h"
#include "imaging/codec/codec_object.h"
#include "imaging/image_codec.h"

namespace lupex::imaging {

// Rows of one component delivery: the crop it holds, in the component's
// delivery coordinates, and one block from the decoder's MMgr with up to
// three planes (a semi-planar source has one interleaved chroma plane, which
// plane[1] and plane[2] address by its V/U order). Valid only while the
// delivery settings it was decoded with hold.
struct MIDecBandBuffer {
    MIntRect crop;
    uint8_t* block;
    int64_t capacity;
    uint8_t* plane[3];
    int32_t pitch[3];
    int64_t planeSize[3];
    bool valid;
};

// The post-processor request of the last band.
struct MIDecSnapshot {
    MPP_IMAGE_DESC destination;
    MPP_IMAGE_DESC source;
    MPP_PARAM param;
};

}  // namespace lupex::imaging

// The decoder object; one record from its own MMgr, zero-filled.
struct MIDec {
    OMCM_CMgr* manager;
    MMgr* mgr;
    int32_t opened;
    MCodecComponent* component;  // direct mode
    int32_t ownsComponent;
    uint32_t sourceColorId;  // new ids
    uint32_t outputColorId;
    int32_t resizeMode;
    MdSize imageSize;
    uint8_t transparentIndex;
    uint32_t yuvVariant;
    MIntRect sourceRect;  // image pixels
    MdSize outputSize;
    MIntRect region;  // output pixels
    int32_t rotation;
    int32_t mirror;
    lupex::imaging::ColorLayout source;
    lupex::imaging::ColorLayout output;
    MIntRect scaledSourceRect;
    int32_t orientation;  // 0 to 7
    int32_t planar;       // the component delivers whole planar crops
    uint32_t fileFormat;
    uint32_t componentId;
    int32_t compose;
    GifFrameInfo frame;
    MIDecComposeCanvas canvas;
    MdSize scaledSize;      // what the component is told to deliver
    int32_t deliveryScale;  // 1, 2, 4 or 8; 0 until told
    double cropFactorX, cropFactorY;
    lupex::imaging::MIDecSnapshot snapshot;
    int32_t alphaSet;
    int32_t alpha;
    lupex::imaging::MIDecBandBuffer buffers[2];
    int32_t previous, current;
    int32_t directOutput;
    int32_t wrapped;
    MCodec* codec;
    // The bitmap an owned in-memory bitmap decoder reads, while no strip list
    // replaces it: its planes serve the bands without a copy.
    const MdBitmap* sourceBitmap;
    // Output rows of an in-memory source converted ahead of the bands that
    // ask for them, the request they were converted with, and the row the
    // next band continues from.
    lupex::imaging::MIDecBandBuffer ahead;
    lupex::imaging::MIDecSnapshot aheadRequest;
    int32_t aheadNext;
    // A band's output rows widened to whole chroma rows, converted here
    // before the band's own rows are copied out.
    lupex::imaging::MIDecBandBuffer widened;
};

namespace lupex::imaging {

// Orientation codes that exchange the image's axes.
constexpr bool SwapsAxes(int32_t orientation) {
    return orientation == 3 || orientation == 5 || orientation == 6 || orientation == 7;
}

// Forgets what the band buffers and the rows converted ahead hold (after any
// setting that may change what the component delivers).
void InvalidateBuffers(MIDec* d);

// The direct and wrapped halves of MIDec_Scanlines.
MStatus DirectScanlines(MIDec* d, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                        int32_t* lineCount);
MStatus WrappedScanlines(MIDec* d, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                         int32_t* lineCount);

}  // namespace lupex::imaging
