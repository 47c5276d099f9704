// Fuzz target of the GIF reader: frames searched out of order (rewinds and
// refills of the window), their palettes and LZW data at full size and
// shrunk, and the stream questions (frame count, loop, screen size). Every
// call gives one of its statuses; nothing leaks or reads outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gif/gif.h"

namespace {

bool Documented(MStatus s) {
    return s == MOK || s == MERR_FAILED || s == MERR_INVALID_PARAM || s == MERR_UNSUPPORTED ||
           s == MERR_NO_MEMORY || s == MERR_BAD_STATE || s == MERR_BAD_HEADER ||
           s == MERR_SHORT_READ;
}

void Check(MStatus s) {
    if (!Documented(s)) abort();
}

// Decodes up to a bounded number of rows of the frame.
void DecodeRows(GifDecoder* d, const GifFrameInfo& info) {
    const int64_t pitch = (int64_t(info.width) + 3) & ~int64_t(3);
    const int32_t lines = int32_t(pitch * 8 > (1 << 20) ? 1 : 8);
    std::vector<uint8_t> rows(size_t(pitch) * size_t(lines));
    int64_t budget = int64_t(1) << 21;  // pixels
    for (int call = 0; call < 4096 && budget > 0; ++call) {
        int32_t row = -1, count = 0;
        const MStatus s = GIF_DecodeScanLines(d, rows.data(), lines, &row, &count);
        Check(s);
        if (s != MOK || count <= 0) return;
        if (count > lines || row < 0) abort();
        budget -= pitch * count;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static uint8_t empty;
    MStream* s =
        MStreamOpenFromMemoryBlock(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    if (!s) return 0;
    int32_t w = 0, h = 0, bits = 0, count = 0;
    Check(GIF_GetInfoFromFile(s, &w, &h, &bits));
    MStreamSeek(s, MSTREAM_SEEK_START, 0);
    Check(GIF_GetFrameCount(s, &count));
    MStreamSeek(s, MSTREAM_SEEK_START, 0);
    GifInfo info;
    Check(GIF_GetGifInfo(s, &info));

    // The last byte picks the output size: full, or shrunk.
    const int shrink = size ? 1 + data[size - 1] % 4 : 1;
    GifDecoder* d = nullptr;
    const MStatus opened = GIF_DecodeInit(s, &d);
    Check(opened);
    if (opened == MOK) {
        GifScreenInfo screen;
        Check(GIF_DecodeGetGlobInfo(d, &screen));
        int32_t ow = screen.width / shrink, oh = screen.height / shrink;
        Check(GIF_DecodeSetDimension(d, &ow, &oh));
        for (int32_t index : {1, 0, 2, 1, 3}) {
            GifFrameInfo frame;
            const MStatus found = GIF_DecodeGetFrameInfo(d, &frame, index);
            Check(found);
            if (found != MOK) continue;
            int32_t bytes = 0;
            Check(GIF_DecodeGetColorTab(d, nullptr, &bytes));
            if (bytes < 0 || bytes > 1024) abort();
            uint8_t palette[1024];
            Check(GIF_DecodeGetColorTab(d, palette, &bytes));
            DecodeRows(d, frame);
        }
        GifInfoHeader header;
        Check(GIF_DecodeSetFrameIndex(d, 0));
        Check(GIF_DecodeGetInfoHeader(d, &header));
        GIF_DecodeUninit(d);
    } else if (d) {
        abort();
    }
    MStreamClose(s);
    return 0;
}
