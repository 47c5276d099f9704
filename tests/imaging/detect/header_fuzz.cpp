// Fuzz target of the header functions: any bytes give one of the documented
// statuses, never a fault, and the stream is always put back.
#include <cstdint>
#include <cstdlib>

#include "imaging/imaging.h"

namespace {

// MERR_BAD_STATE is accepted only when gifWalk is set, which the caller does for the file-info
// query alone.
bool Documented(MStatus s, bool gifWalk) {
    switch (s) {
        case MOK:
        case MERR_INVALID_PARAM:
        case MERR_UNSUPPORTED:
        case MERR_NO_MEMORY:
        case MERR_BAD_HEADER:
        case MERR_SHORT_READ:
            return true;
        case MERR_BAD_STATE:
            return gifWalk;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static uint8_t empty;
    MStream* s =
        MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(size ? data : &empty), int32_t(size));
    if (!s) return 0;
    // Starting in the middle tells a restored position from a plain rewind to 0.
    const int32_t start = int32_t(size / 2);
    MStreamSeek(s, MSTREAM_SEEK_START, start);
    uint32_t format;
    MdSize dims;
    int32_t kind, bits;
    // A braced list is evaluated from left to right, so the three queries share the stream in this
    // order. Only their statuses are judged, never the output values.
    const MStatus results[] = {
        MdUtilsGetImgInfoEx(s, &format, &dims, &kind, &bits),
        MdUtilsGetThumbImgInfoEx(s, &format, &dims, &kind, &bits),
        MImgGetFileInfoWithFileName(nullptr, s, "x.wbmp", &format, &dims, &kind, &bits),
    };
    for (int i = 0; i < 3; ++i)
        if (!Documented(results[i], i == 2)) abort();
    // One check after all three calls is enough to catch a position that was left moved at the
    // end.
    if (MStreamTell(s) != start) abort();
    MStreamClose(s);
    return 0;
}
