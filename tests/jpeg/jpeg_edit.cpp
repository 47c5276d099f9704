/*
 * Walks the bytes of a JPEG file marker by marker and builds altered copies of it. HeaderSegments
 * yields the offsets and sizes that FindSegment searches and Splice can take, and RestartMarkers
 * starts scanning where the last header segment ends. Offsets hold only for the vector they were
 * read from, so take them again after a Splice that changes the length.
 */
#include "jpeg/jpeg_edit.h"

namespace lupex::test {

std::vector<Segment> HeaderSegments(const Bytes& j) {
    std::vector<Segment> out;
    size_t p = 0;
    while (p + 1 < j.size()) {
        if (j[p] != 0xFF) {
            ++p;
            continue;
        }
        uint8_t code = j[p + 1];
        if (code == 0xD8) {
            out.push_back({code, p, 2});
            p += 2;
            continue;
        }
        if (p + 3 >= j.size()) break;
        // The length field counts its own two bytes but not the marker: FF DB 00 43 gives 2 + 67 =
        // 69.
        size_t size = 2 + ((size_t(j[p + 2]) << 8) | j[p + 3]);
        out.push_back({code, p, size});
        p += size;
        if (code == 0xDA) break;
    }
    return out;
}

const Segment* FindSegment(const std::vector<Segment>& segments, uint8_t code, size_t from) {
    for (size_t i = from; i < segments.size(); ++i)
        if (segments[i].code == code) return &segments[i];
    return nullptr;
}

std::vector<size_t> RestartMarkers(const Bytes& j) {
    std::vector<size_t> out;
    std::vector<Segment> head = HeaderSegments(j);
    size_t p = head.empty() ? 0 : head.back().offset + head.back().size;
    for (; p + 1 < j.size(); ++p)
        if (j[p] == 0xFF && j[p + 1] >= 0xD0 && j[p + 1] <= 0xD7) out.push_back(p);
    return out;
}

// The range offset to offset + removed must lie inside j; removed = 0 is a plain insertion.
Bytes Splice(const Bytes& j, size_t offset, size_t removed, const Bytes& inserted) {
    Bytes out(j.begin(), j.begin() + offset);
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), j.begin() + offset + removed, j.end());
    return out;
}

Bytes MakeSegment(uint8_t code, const Bytes& payload) {
    Bytes s = {0xFF, code, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

}  // namespace lupex::test
