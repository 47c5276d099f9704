// Helpers of the JPEG tests: images and files made by the oracle tools, a
// memory stream for the decoder, our decoder's planar and coefficient output,
// and the references from TurboJPEG and libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "jpeg/jpeg.h"

namespace lupex::test {

struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

Image LoadPnm(const std::string& path);
void SavePnm(const std::string& path, const Image& image);
Image Crop(const Image& image, int x, int y, int w, int h);
// A committed fixture from tests/data/jpeg.
Image Fixture(const std::string& name);
// An skimage photograph resized to w x h (grey when channels is 1).
Image SkimagePhoto(const std::string& name, int w, int h, int channels = 3);

// Runs cjpeg with the arguments on the image; fails the test on error.
std::vector<uint8_t> Cjpeg(const Image& image, const std::string& args);

// A byte stream over a vector, through the JpgStreamCallback interface.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    int reads = 0;
    static int32_t Callback(int32_t op, void* stream, void* args);
    JpgDecCreateParam Param(int32_t readSize = 0, int32_t interval = 0);
};

// One decoded image: per component its visible samples.
struct Planes {
    int count = 0;
    int width[3] = {}, height[3] = {};
    std::vector<uint8_t> plane[3];
};

struct DecodeResult {
    int32_t createStatus = -1;
    int32_t status = -1;
    Planes planes;
};

// Decodes with ojlJpgDecoderScanlines at scale factor 1, 2, 4 or 8 in bands
// of `band` lines (0: the whole image in one call).
DecodeResult DecodeOurs(const std::vector<uint8_t>& jpeg, int factor = 1, int band = 0,
                        int32_t readSize = 0);
// The same image through ojlJpgDecoderReadMCUs, one request per MCU row.
DecodeResult DecodeOursByRows(JpgDecContext* d, int factor);
// TurboJPEG's raw planes (no upsampling, no colour conversion), scaled by 1/factor.
Planes TurboPlanes(const std::vector<uint8_t>& jpeg, int factor = 1);

// Coefficient blocks per component, natural order, [component][row][col][64].
struct Coefficients {
    int count = 0;
    int blocksWide[3] = {}, blocksHigh[3] = {};
    std::vector<int16_t> blocks[3];
};
Coefficients ReferenceCoefficients(const std::vector<uint8_t>& jpeg);
Coefficients OurCoefficients(const std::vector<uint8_t>& jpeg, int32_t* status);

// Largest |a - b| and PSNR over the visible samples of every component.
struct Comparison {
    double psnr = 0;
    int maxDiff = 0;
    int minSigned = 0, maxSigned = 0;  // range of ours - reference
};
Comparison Compare(const Planes& ours, const Planes& reference);

}  // namespace lupex::test
