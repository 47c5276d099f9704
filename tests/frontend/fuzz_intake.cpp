// libFuzzer target: frame intake on arbitrary bytes. Seven leading bytes
// choose the frame's width and height (at most 1 MP), the raw alignment (a
// signed byte, so that alignments below 1 occur), the raw format (0 to 3) and
// the path; the rest is a JPEG for addPicFromBuffer or a raw frame for
// addPicFromRawBuffer. Every frame taken is read back over the geometry its
// descriptor states; then the table is emptied (no engine run).
#include <android/log.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/frame_geometry.h"
#include "frontend/intake.h"
#include "frontend/lupex.h"

namespace {

// Every byte a reader of the frame's planes may touch.
uint32_t ReadFrame(const OSVLOFFSCREEN& f) {
    uint32_t sum = 0;
    const int32_t chromaBytes = 2 * ((f.width + 1) / 2);
    for (int32_t r = 0; r < f.height; ++r)
        for (int32_t c = 0; c < f.width; ++c) sum += f.plane[0][int64_t(r) * f.pitch[0] + c];
    for (int32_t r = 0; r < (f.height + 1) / 2; ++r)
        for (int32_t c = 0; c < chromaBytes; ++c) sum += f.plane[1][int64_t(r) * f.pitch[1] + c];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet =
        (lupexlog_set_sink([](int, const char*, const char*, void*) {}, nullptr), true);
    (void)quiet;
    if (size < 7) return 0;
    int32_t width = 1 + ((data[0] | data[1] << 8) & 2047);
    int32_t height = 1 + ((data[2] | data[3] << 8) & 2047);
    if (int64_t(width) * height > (1 << 20)) height = (1 << 20) / width;
    const int32_t align = int8_t(data[4]);
    const int32_t format = data[5] & 3;
    const bool jpeg = (data[6] & 1) == 0;
    const uint8_t* rest = data + 7;
    const size_t length = size - 7;

    MStatus status;
    if (jpeg) {
        std::vector<uint8_t> bytes(rest, rest + length);
        MdBitmap bitmap{};
        status = addPicFromBuffer(bytes.data(), int32_t(bytes.size()), &bitmap, width, height);
    } else {
        // The caller's side of the contract: the buffer holds what the
        // geometry needs (the rest of the input, padded).
        lupex::frontend::SemiPlanarLayout layout;
        size_t bytes = length;
        if (lupex::frontend::LayoutRawFrame(width, height, align, &layout) &&
            size_t(layout.bytes) > bytes)
            bytes = size_t(layout.bytes);
        auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(bytes ? bytes : 1)));
        if (!buffer) return 0;
        std::memset(buffer, 0, bytes ? bytes : 1);
        std::memcpy(buffer, rest, length);
        status = addPicFromRawBuffer(buffer, width, height, align, format);
        if (status != MOK) MMemFree(nullptr, buffer);
    }
    if (status == MOK) {
        const OSVLOFFSCREEN& f = gOffscreens[gJpegCount - 1];
        if (f.width != width || f.height != height) __builtin_trap();
        volatile uint32_t sink = ReadFrame(f);
        (void)sink;
    }
    lupex::frontend::EmptyFrameTable();
    return 0;
}
