// The header-detection samples: made once per build tree by
// make_header_samples.py with ImageMagick, libjpeg-turbo, exiftool, libexif,
// gifsicle, icoutils and libtiff's tools, with what those tools report.
#pragma once

#include <string>
#include <vector>

#include "common/test_util.h"

namespace lupex::test::imaging {

// One sample; -1 marks a value its row does not check.
struct HeaderSample {
    std::string name;
    uint32_t format;
    int width, height, kind, bits;
    int status;       // of the plain header query
    int thumbStatus;  // of the thumbnail query
    int thumbWidth, thumbHeight, thumbKind, thumbBits;
    int frames;
    std::vector<uint8_t> bytes;
};

struct HeaderSampleSet {
    std::string error;  // empty when the samples were made
    std::filesystem::path dir;
    std::vector<HeaderSample> samples;
    const HeaderSample& Get(const std::string& name) const;
};

// The tools the samples are made with.
inline const char* const kHeaderSampleTools[] = {"convert",  "identify", "cjpeg",    "wrjpgcom",
                                                 "exiftool", "exif",     "gifsicle", "icotool",
                                                 "tiffinfo", "tiffcp",   "gzip"};

#define LUPEX_REQUIRE_HEADER_SAMPLE_TOOLS() \
    for (const char* tool : ::lupex::test::imaging::kHeaderSampleTools) LUPEX_REQUIRE_TOOL(tool)

const HeaderSampleSet& HeaderSamples();

}  // namespace lupex::test::imaging
