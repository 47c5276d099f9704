// Joining strips encoded by the multi-strip encoder into one JPEG, through
// the JPEG library's strip attacher. Built with the JPEG codec.
#include "imaging/codec.h"
#include "imaging/contract/component_support.h"
#include "imaging/detect/header_detect.h"
#include "jpeg/encoder.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

// A system-heap block freed with the holder.
struct HeapBlock {
    uint8_t* bytes = nullptr;
    ~HeapBlock() { MMemFree(nullptr, bytes); }
};

// Reads the whole stream from its start into `bytes` (room for `size`).
MStatus ReadWhole(MStream* stream, uint8_t* bytes, int32_t size) {
    StreamPositionGuard restore(stream);
    if (MStreamSeek(stream, MSTREAM_SEEK_START, 0) != 0) return MERR_SHORT_READ;
    return MStreamRead(stream, bytes, size) == size ? MOK : MERR_SHORT_READ;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdUtilsJpgEncoderAttachStream(uint8_t* buffer, int32_t* length, int32_t flag,
                                      const uint8_t* next, int32_t nextLength) {
    if (!buffer || !length || !next || *length <= 0 || nextLength <= 0) return MERR_INVALID_PARAM;
    return MdUtilsEncodeConvertResult(
        ojlJpgEncoderAttachStream(buffer, length, flag, next, nextLength));
}

MStatus MdUtilsJpgAttachStream(uint8_t* buffer, int32_t* length, int32_t flag, const uint8_t* next,
                               int32_t nextLength) {
    return MdUtilsJpgEncoderAttachStream(buffer, length, flag, next, nextLength);
}

MStatus MdMultiThread_AttachStream(const MdMultiThreadEncoder* encoder, MStream* output,
                                   MStream* first, MStream* next) {
    if (!encoder || !output || !first) return MERR_INVALID_PARAM;
    const int64_t firstSize = MStreamGetSize(first);
    const int64_t nextSize = next ? MStreamGetSize(next) : 0;
    if (firstSize <= 0 || nextSize < 0 || (next && nextSize == 0)) return MERR_SHORT_READ;
    // The join appends the second strip inside the first buffer; it never
    // grows past the two strips together, whose header it drops.
    const int64_t room = firstSize + nextSize;
    if (!lupex::platform::FitsInt32Size(room)) return MERR_NO_MEMORY;
    HeapBlock joined, second;
    joined.bytes = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(room)));
    if (!joined.bytes) return MERR_NO_MEMORY;
    MStatus status = ReadWhole(first, joined.bytes, int32_t(firstSize));
    if (status != MOK) return status;
    int32_t length = int32_t(firstSize);
    if (next) {
        second.bytes = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(nextSize)));
        if (!second.bytes) return MERR_NO_MEMORY;
        status = ReadWhole(next, second.bytes, int32_t(nextSize));
        if (status != MOK) return status;
        status = MdUtilsJpgEncoderAttachStream(joined.bytes, &length, 0, second.bytes,
                                               int32_t(nextSize));
        if (status != MOK) return status;
    }
    return MStreamWrite(output, joined.bytes, length) == length ? MOK : MERR_WRITE;
}
