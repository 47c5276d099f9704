// Helpers of the codec-object, load and save tests: photographs and JPEG
// files made by the oracle tools, TurboJPEG's planes, bitmaps over vectors,
// and the JPEG components registered in a manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "imaging/codec.h"
#include "imaging/imaging_test_util.h"

namespace lupex::test::imaging {

// An 8-bit image, 3 channels (R, G, B) or 1 (grey).
struct Picture {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
};

// A photograph of Debian's python3-skimage data (a PNG of its data folder)
// resized by Pillow (Lanczos), cached for the test program's lifetime.
const Picture& Photo(const std::string& name, int width, int height, bool grey = false);

// cjpeg with the arguments on the picture (fails the test on error).
std::vector<uint8_t> Cjpeg(const Picture& picture, const std::string& args);
// The last `bytes` bytes of what djpeg writes with the arguments: the samples
// of its PGM or PPM. Fails the test (and gives nothing) on error.
std::vector<uint8_t> DjpegSamples(const std::vector<uint8_t>& jpeg, const std::string& args,
                                  size_t bytes);

// Planar YUV as TurboJPEG decodes it without upsampling (tjDecompressToYUVPlanes),
// at 1/factor. Grey files have no chroma planes.
struct Planar {
    int width = 0, height = 0;
    int chromaWidth = 0, chromaHeight = 0;
    int hSub = 1, vSub = 1;
    std::vector<uint8_t> y, u, v;
};
Planar TurboPlanar(const std::vector<uint8_t>& jpeg, int factor = 1);

// An NV21 (or NV12) bitmap over its own storage, pitches equal to the width
// rounded up to even, chroma rows rounded up.
struct SemiPlanar {
    MdBitmap bitmap = {};
    std::vector<uint8_t> storage;
    SemiPlanar(int width, int height, uint32_t colorId = MD_COLOR_NV21, uint8_t fill = 0);
    SemiPlanar(const SemiPlanar&) = delete;
    SemiPlanar& operator=(const SemiPlanar&) = delete;
    int chromaRows() const { return (bitmap.height + 1) / 2; }
    const uint8_t* luma() const { return bitmap.plane[0]; }
    // The interleaved chroma plane's first byte.
    const uint8_t* chroma() const;
    // V or U (k = 0 or 1 of the U, V order) of chroma sample (x, y).
    uint8_t Chroma(int k, int x, int y) const;
};

// The NV21 bitmap's planes as I420 (U, V de-interleaved), visible samples.
Planar ToPlanar(const SemiPlanar& image);

// Luma and chroma of `ours` against the reference, visible samples only.
struct PlaneComparison {
    double psnr = 0;
    int minSigned = 0, maxSigned = 0;  // range of ours - reference
};
PlaneComparison ComparePlanar(const Planar& ours, const Planar& reference);

// TurboJPEG's planes as the JPEG decoder component delivers them at full
// size: for odd sizes of the chroma-halving layouts the last chroma column
// and row repeat the ones before (the component's edge fill).
Planar WithComponentEdges(Planar turbo);

// Compares an NV21 load with the reference planes. Chroma is point-sampled
// from one member of each 2 x 2 group of a 4:2:2 or 4:4:4 source; which
// member is the post-processor's choice, so each of our chroma samples is
// compared with the closest member. Grey sources compare with mid-grey.
PlaneComparison CompareWithSampledChroma(const Planar& ours, const Planar& reference);

// A decoding codec object over the stream set to deliver the whole image as
// NV21 of w x h (region mode); NULL, with the test failed, when creation fails.
MCodec* OpenNv21Decoder(OMCM_CMgr* manager, MStream* stream, int w, int h);

// Registers the JPEG decoder and encoder components.
void RegisterJpegComponents(OMCM_CMgr* manager);

// A growable memory stream closed with the object.
class GrowingStream {
  public:
    GrowingStream() : stream_(MStreamOpenFromMemoryBlock(nullptr, 0)) {}
    ~GrowingStream() {
        if (stream_) MStreamClose(stream_);
    }
    GrowingStream(const GrowingStream&) = delete;
    GrowingStream& operator=(const GrowingStream&) = delete;
    MStream* get() const { return stream_; }
    std::vector<uint8_t> Bytes() const;

  private:
    MStream* stream_;
};

}  // namespace lupex::test::imaging
