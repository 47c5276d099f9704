// libFuzzer target: decoder creation, properties, line-wise decoding at two
// scales, the index pass and random access, on arbitrary bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "jpeg/jpeg.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int32_t Stream(int32_t op, void* stream, void* args) {
    Input* in = static_cast<Input*>(stream);
    if (op == JPG_STREAM_READ) {
        JpgStreamData* a = static_cast<JpgStreamData*>(args);
        size_t n = in->size - in->position;
        if (n > size_t(a->length)) n = size_t(a->length);
        memcpy(a->data, in->data + in->position, n);
        in->position += n;
        return int32_t(n);
    }
    if (op == JPG_STREAM_SEEK) {
        JpgStreamSeekArgs* a = static_cast<JpgStreamSeekArgs*>(args);
        int64_t base = a->origin == 0   ? 0
                       : a->origin == 1 ? int64_t(in->size)
                                        : int64_t(in->position);
        int64_t p = base + a->offset;
        if (p < 0 || p > int64_t(in->size)) return -1;
        in->position = size_t(p);
        return 0;
    }
    return op == JPG_STREAM_TELL ? int32_t(in->position) : 0;
}

void Exercise(const uint8_t* data, size_t size, int32_t factor, int32_t interval) {
    Input in{data, size, 0};
    JpgDecCreateParam p{};
    p.stream = &in;
    p.streamCallback = Stream;
    p.indexInterval = interval;
    p.readBufferSize = int32_t(size % 3000);
    JpgDecContext* d = nullptr;
    if (ojlJpgDecoderCreate(&d, &p) != JPG_OK) return;
    int32_t v[2], mcu[2], count[2], comps = 0, any = 0;
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_SIZE, v, 8);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_SIZE, mcu, 8);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_COUNT, count, 8);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_COMPONENTS, &comps, 4);
    // Whole MCU rows at full scale hold every output; skip huge frames.
    int64_t w = int64_t(count[0]) * mcu[0], h = int64_t(count[1]) * mcu[1];
    if (w * h <= (int64_t(1) << 19)) {
        std::vector<uint8_t> planes[3];
        uint8_t* ptr[3];
        int32_t pitches[3];
        for (int i = 0; i < 3; ++i) {
            planes[i].resize(size_t(w * h));
            ptr[i] = planes[i].data();
            pitches[i] = int32_t(w);
        }
        ojlJpgDecoderSetProp(d, JPG_DEC_PROP_SCALE, &factor, 4);
        // Bands of a height the input chooses, whole MCU rows or not, each
        // from the top of the planes (they hold the whole frame).
        const int32_t band = interval ? int32_t(size % 37) + 1 : v[1];
        for (int32_t done = 0; done < v[1];) {
            int32_t lines = band;
            if (ojlJpgDecoderScanlines(d, ptr, pitches, nullptr, &lines) != JPG_OK || lines <= 0)
                break;
            done += lines;
        }
        ojlJpgDecoderGetProp(d, JPG_DEC_PROP_BUILD_INDEX, &any, 4);
        JpgPlaneSet out{ptr, pitches};
        // Random access: backwards (a rewind for multi-scan files), forwards
        // and to the start. A few rows only: every backward step of a
        // multi-scan file re-decodes from the top, so a full reverse walk is
        // quadratic by design and would time out on tall frames.
        const int32_t rows[] = {count[1] - 1, count[1] / 2, count[1] * 3 / 4, 0};
        for (int32_t row : rows) {
            JpgReadRequest req{JPG_READ_SAMPLES, count[0], 0, row, &out};
            if (ojlJpgDecoderReadMCUs(d, &req) != JPG_OK) break;
        }
    }
    ojlJpgDecoderDestroy(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Exercise(data, size, 1, 0);
    Exercise(data, size, size % 2 ? 8 : 2, 2);
    return 0;
}
