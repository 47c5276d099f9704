// Strip joining on damaged strips: the fuzzer's bytes patch a valid pair of
// strips (offset, value pairs), which are then joined. Any outcome is
// allowed but a crash, a leak or an access outside the buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "jpeg/encoder.h"

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    static int32_t Callback(int32_t op, void* stream, void* args) {
        Sink* s = static_cast<Sink*>(stream);
        if (op == JPG_STREAM_WRITE) {
            const JpgStreamData* a = static_cast<const JpgStreamData*>(args);
            s->bytes.insert(s->bytes.end(), a->data, a->data + a->length);
            return a->length;
        }
        return op == JPG_STREAM_TELL ? int32_t(s->bytes.size()) : 0;
    }
};

// Rows [top, top + rows) of a 48 x 40 ramp image as a strip with a trailer.
std::vector<uint8_t> Strip(int top, int rows) {
    static uint8_t y[48 * 40], u[24 * 20], v[24 * 20];
    for (int i = 0; i < 48 * 40; ++i) y[i] = uint8_t(i * 7 + (i / 48) * 13);
    for (int i = 0; i < 24 * 20; ++i) u[i] = uint8_t(i * 3), v[i] = uint8_t(255 - i);
    Sink sink;
    JpgEncCreateParam p{};
    p.stream = &sink;
    p.streamCallback = &Sink::Callback;
    p.width = 48;
    p.height = 40;
    p.colorType = JPG_ENC_YUV420;
    JpgEncContext* e = nullptr;
    if (ojlJpgEncoderCreate(&e, &p) != JPG_OK) return {};
    int32_t on = 1;
    ojlJpgEncoderSetProp(e, JPG_ENC_PROP_ATTACHER, &on, 4);
    uint8_t* planes[3] = {y + top * 48, u + top / 2 * 24, v + top / 2 * 24};
    int32_t pitches[3] = {48, 24, 24};
    int32_t start = 0, lines = rows;
    ojlJpgEncoderScanlines(e, planes, pitches, &start, &lines);
    ojlJpgEncoderDestroy(e);
    return sink.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> first = Strip(0, 16), second = Strip(16, 24);
    std::vector<uint8_t> a = first, b = second;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        std::vector<uint8_t>& target = data[i] & 0x80 ? a : b;
        size_t at = ((size_t(data[i] & 0x7F) << 8) | data[i + 1]) % target.size();
        target[at] = data[i + 2];
    }
    int32_t length = int32_t(a.size());
    a.resize(a.size() + b.size());
    ojlJpgEncoderAttachStream(a.data(), &length, data[0] & 1, b.data(), int32_t(b.size()));
    return 0;
}
