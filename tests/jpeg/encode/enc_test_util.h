// Helpers of the encoder tests: a byte sink behind JpgStreamCallback that can
// refuse bytes, YUV planes made from photographs, encoding through the
// encoder object, djpeg runs and segment extraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/encoder.h"
#include "jpeg/jpeg_test_util.h"

namespace lupex::test {

// A growable stream; writes that would take it past `limit` bytes are cut
// short there (a disk that fills up).
struct ByteSink {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    int64_t limit = -1;
    int flushes = 0;
    static int32_t Callback(int32_t op, void* stream, void* args);
};

// A creation record writing to `sink`; its other fields are zero.
JpgEncCreateParam SinkParam(ByteSink& sink, int32_t width, int32_t height, int32_t colorType);

// The bytes of a growable platform memory stream.
std::vector<uint8_t> StreamBytes(MStream* s);

// Planar YUV (JFIF full range) of a photograph, chroma averaged over
// hsub x vsub groups; grey when hsub is 0.
struct Yuv {
    int width = 0, height = 0;
    int cw = 0, ch = 0;
    std::vector<uint8_t> plane[3];
    int32_t pitch[3] = {};
};
Yuv MakeYuv(const Image& rgb, int hsub, int vsub);
// A cached skimage photograph (generated once per program).
const Image& Photo(const std::string& name, int w, int h);

struct EncodeSettings {
    int colorType = JPG_ENC_YUV420;
    int sampling = 0;
    int quality = 90;
    int restart = 0;
    int fdct = 1;
    int band = 16;       // lines per Scanlines call
    int height = -1;     // creation height (-1: the image's)
    int64_t limit = -1;  // sink limit
    int attacher = 0;
    int indexInterval = 0;
    int writeBufferSize = 0;
};

struct Encoded {
    int32_t create = -1, scan = -1, destroy = -1;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> index;  // the index table, when one was asked for
};

// Encodes `lines` lines of the planes (plane pointers at line 0) in bands.
Encoded EncodePlanes(const EncodeSettings& settings, int width, int lines, uint8_t* const planes[3],
                     const int32_t pitches[3]);
Encoded EncodeYuv(const EncodeSettings& settings, const Yuv& yuv);

struct ToolResult {
    int status = -1;
    std::string err;
    std::vector<uint8_t> out;
};
ToolResult Djpeg(const std::vector<uint8_t>& jpeg, const std::string& args = "-dct int");

// Segments (marker and payload) of the given marker codes up to SOS, in order.
std::vector<uint8_t> HeaderSegments(const std::vector<uint8_t>& jpeg, std::vector<int> codes);
// Offset of the first byte of entropy-coded data (after SOS); 0 when none.
size_t ScanStart(const std::vector<uint8_t>& jpeg);

// The planes of a Yuv as a TurboJPEG-style Planes record.
Planes AsPlanes(const Yuv& yuv);

}  // namespace lupex::test
