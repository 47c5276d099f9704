// Byte-level editing of JPEG files for the parser tests: the segments before
// the first scan, and the restart markers of the entropy-coded data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lupex::test {

using Bytes = std::vector<uint8_t>;

struct Segment {
    uint8_t code;
    size_t offset;  // of the FF
    size_t size;    // marker, length field and payload
};

// The segments from SOI up to and including the first SOS.
std::vector<Segment> HeaderSegments(const Bytes& jpeg);
// The first segment with this code at or after segment index `from`.
const Segment* FindSegment(const std::vector<Segment>& segments, uint8_t code, size_t from = 0);
// Offsets of the FF of every RSTn in the entropy-coded data.
std::vector<size_t> RestartMarkers(const Bytes& jpeg);

Bytes Splice(const Bytes& jpeg, size_t offset, size_t removed, const Bytes& inserted);
// A segment: FF code, length (payload + 2), payload.
Bytes MakeSegment(uint8_t code, const Bytes& payload);

}  // namespace lupex::test
