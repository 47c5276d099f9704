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

// 4:2:0 planes scaled bilinearly by libyuv (I420Scale) to w x h.
Planar ScaledPlanar(const Planar& p, int w, int h);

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

// A bitmap allocated by the library (MdBitmapAlloc), freed with the object.
class OwnedBitmap {
  public:
    OwnedBitmap(uint32_t id, int32_t w, int32_t h);
    ~OwnedBitmap() { MdBitmapFree(&b_); }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    MdBitmap* get() { return &b_; }
    const MdBitmap* get() const { return &b_; }
    MdBitmap* operator->() { return &b_; }
    const MdBitmap* operator->() const { return &b_; }
    // Random bytes in every visible sample.
    void Fill(uint64_t seed);
    // The visible bytes of each plane (a semi-planar chroma plane once),
    // packed row after row, plane after plane.
    std::vector<uint8_t> Visible() const;
    // The samples of `rect` (pixels; chroma from its edges rounded outwards).
    std::vector<uint8_t> Samples(const MIntRect& rect) const;

  private:
    MdBitmap b_ = {};
};

// Planes of a caller buffer for `rect` of a bitmap of this colour id, tightly
// packed, as a caller hands them to MIDec_Scanlines: the first row and column
// are the rectangle's (chroma at the sample of that pixel).
struct RectPlanes {
    RectPlanes(uint32_t id, const MIntRect& rect);
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    // Rows and bytes per row of each stored plane (0 to 2; a semi-planar
    // chroma plane is plane 1).
    int rows[3] = {}, bytes[3] = {};
    int count = 1;
    std::vector<uint8_t> storage[3];
    std::vector<uint8_t> Packed() const;
};

// Runs a Python snippet (Debian's interpreter, with numpy and Pillow) that
// finds its inputs as numpy arrays inp[0], inp[1], ... (uint8) and leaves its
// answer, any array or bytes, in `out`. Fails the test on error.
std::vector<uint8_t> PythonBytes(const std::string& body,
                                 const std::vector<std::vector<uint8_t>>& inputs);

// Registers the JPEG decoder and encoder components.// Runs a Python snippet (Debian's interpreter,
// with numpy and Pillow) that finds its inputs as numpy arrays inp[0], inp[1], ... (uint8) and
// leaves its answer, any array or bytes, in `out`. Fails the test on error.
std::vector<uint8_t> PythonBytes(const std::string& body,
                                 const std::vector<std::vector<uint8_t>>& inputs);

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
