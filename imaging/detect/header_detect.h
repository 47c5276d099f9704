// The one body behind the header-information functions.
#pragma once

#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {

// Header test and header parse (of the Exif thumbnail with `thumbnail`).
// Writes 0 to the format and kind outputs first; puts the stream back on
// every return but the null-stream one.
MStatus GetImageInfo(MStream* stream, bool thumbnail, uint32_t* format, MdSize* size, int32_t* kind,
                     int32_t* bits);

// True when the name's text from its last '.' is not ".WBMP" (any case): a
// stream that looks like a WBMP under another extension is not taken as one.
bool NameHasOtherExtensionThanWbmp(const char* fileName);

// Puts a stream back at the position it had when the guard was made.
class StreamPositionGuard {
  public:
    explicit StreamPositionGuard(MStream* s) : stream_(s), position_(MStreamTell(s)) {}
    ~StreamPositionGuard() {
        if (position_ >= 0) MStreamSeek(stream_, MSTREAM_SEEK_START, position_);
    }
    StreamPositionGuard(const StreamPositionGuard&) = delete;
    StreamPositionGuard& operator=(const StreamPositionGuard&) = delete;

  private:
    MStream* stream_;
    int32_t position_;
};

}  // namespace lupex::imaging
