// The marker parser: what it skips, what it accepts and what it refuses,
// on files cjpeg makes and then edited byte by byte.
#include <gtest/gtest.h>

#include <functional>

#include "jpeg/jpeg_edit.h"
#include "jpeg/jpeg_test_util.h"

namespace lupex::test {
namespace {

Bytes Baseline(const std::string& args = "-quality 80") {
    return Cjpeg(Fixture("coffee_96x64.ppm"), args);
}

// Stops at creation, so the status reflects what the decoder reads there and no lines are decoded.
// The handle must be non-null exactly when creation succeeds.
int32_t CreateStatus(const Bytes& jpeg) {
    MemoryStream s{jpeg};
    JpgDecCreateParam p = s.Param();
    JpgDecContext* d = nullptr;
    int32_t status = ojlJpgDecoderCreate(&d, &p);
    EXPECT_EQ(status == JPG_OK, d != nullptr);
    ojlJpgDecoderDestroy(d);
    return status;
}

// A segment's offset points at its 0xFF byte: two marker bytes and two length bytes come before
// the payload. Its size counts from the same point, so offset + size is the first byte after the
// segment.
size_t Payload(const Segment& s) {
    return s.offset + 4;
}

// Rewrites DHT ids 0, 1 to 2, 3 and the SOS selectors with them.
Bytes HighTableIds(Bytes j, uint8_t frameCode) {
    // The segment list is taken once. That holds because every edit below overwrites a byte in
    // place and no offset moves.
    std::vector<Segment> segs = HeaderSegments(j);
    for (const Segment& s : segs) {
        if (s.code == 0xC0) j[s.offset + 1] = frameCode;
        if (s.code == 0xC4) {
            // One DHT segment may hold several tables, each a class/id byte, 16 counts and n
            // symbols, hence the step of 17 + n.
            for (size_t p = Payload(s); p < s.offset + s.size;) {
                // The id is the low nibble, so adding 2 leaves the class alone: 0x11 becomes 0x13,
                // AC table 3.
                j[p] = uint8_t(j[p] + 2);
                size_t n = 0;
                for (int k = 1; k <= 16; ++k) n += j[p + k];
                p += 17 + n;
            }
        }
        if (s.code == 0xDA) {
            int ns = j[Payload(s)];
            // Each scan component is an id byte followed by a selector byte, DC table in the high
            // nibble and AC in the low. Adding 0x22 moves both: 0x11 becomes 0x33.
            for (int i = 0; i < ns; ++i)
                j[Payload(s) + 2 + 2 * i] = uint8_t(j[Payload(s) + 2 + 2 * i] + 0x22);
        }
    }
    return j;
}

// The two DQT tables in one segment, table 0 widened to 16 bits.
Bytes MixedPrecisionDqt(const Bytes& j) {
    std::vector<Segment> segs = HeaderSegments(j);
    const Segment* q0 = FindSegment(segs, 0xDB);
    // The search resumes one past the first DQT, so this needs an input with its two tables in
    // separate segments.
    const Segment* q1 = FindSegment(segs, 0xDB, size_t(q0 - segs.data()) + 1);
    // High nibble 1 announces 16-bit entries; the low nibble keeps the table id. Each entry then
    // gets a zero high byte first, so its value is unchanged.
    Bytes payload = {uint8_t(0x10 | (j[Payload(*q0)] & 15))};
    for (int k = 0; k < 64; ++k) {
        payload.push_back(0);
        payload.push_back(j[Payload(*q0) + 1 + k]);
    }
    // The second table keeps its own precision/id byte, giving a payload of 129 + 65 = 194 bytes.
    payload.insert(payload.end(), j.begin() + Payload(*q1), j.begin() + q1->offset + q1->size);
    // The later segment goes first; removing the earlier one first would make q1's offset stale.
    Bytes out = Splice(j, q1->offset, q1->size, {});
    return Splice(out, q0->offset, q0->size, MakeSegment(0xDB, payload));
}

Bytes AfterSegment(const Bytes& j, uint8_t code, const Bytes& inserted) {
    std::vector<Segment> segs = HeaderSegments(j);
    const Segment* s = FindSegment(segs, code);
    return Splice(j, s->offset + s->size, 0, inserted);
}

// The offset counts from the end of the length field. The file keeps its size, so calls can be
// nested to change several bytes. The segment must exist, as the lookup result is dereferenced
// directly.
Bytes EditByte(Bytes j, uint8_t code, size_t payloadOffset, uint8_t value) {
    std::vector<Segment> segs = HeaderSegments(j);
    j[Payload(*FindSegment(segs, code)) + payloadOffset] = value;
    return j;
}

// A DHT segment of one table: class/id byte, counts[1..16], symbols.
Bytes DhtSegment(uint8_t classId, const std::vector<int>& counts) {
    Bytes payload = {classId};
    int total = 0;
    for (int k = 0; k < 16; ++k) {
        payload.push_back(uint8_t(counts[size_t(k)]));
        total += counts[size_t(k)];
    }
    // Symbols count up from 0 and wrap at 256, so a 257-symbol table repeats symbol 0 at its end.
    for (int i = 0; i < total; ++i) payload.push_back(uint8_t(i));
    return MakeSegment(0xC4, payload);
}

struct Variant {
    const char* name;
    std::function<Bytes(const Bytes&)> edit;
};

// Edits that change nothing the decoder delivers.
TEST(Parser, ToleratedVariantsDecodeLikeTheOriginal) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes original = Baseline();
    Bytes thumbnail = Cjpeg(Crop(Fixture("coffee_96x64.ppm"), 0, 0, 16, 16), "-quality 50");
    // A count is a single byte and cannot hold 256, so the symbols are split over two code
    // lengths.
    std::vector<int> all256(16, 0);
    all256[14] = 1;  // 256 symbols: one code of 15 bits, 255 of 16
    all256[15] = 255;
    const Variant variants[] = {
        {"bytes before SOI",
         [](const Bytes& j) {
             // The prefix contains 0xFF 0x00, so a lone 0xFF must not be taken for the start of
             // the image.
             return Splice(j, 0, 0, {0x00, 0x12, 0xFF, 0x00, 0x34});
         }},
        {"stray bytes between segments",
         [](const Bytes& j) {
             return AfterSegment(j, 0xE0, {0x11, 0x22, 0x00, 0x33});
         }},
        {"APP1 holding a whole JPEG",
         [&](const Bytes& j) {
             // The embedded file brings its own SOI, tables and frame header. The decoder has to
             // step over them by the APP1 length, or they would disturb the outer image.
             Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
             payload.insert(payload.end(), thumbnail.begin(), thumbnail.end());
             return Splice(j, 2, 0, MakeSegment(0xE1, payload));
         }},
        {"COM and TEM",
         [](const Bytes& j) {
             // The COM length of 4 counts its own two bytes plus "hi". TEM, 0xFF 0x01, has no
             // length field, so the next marker follows at once.
             return Splice(j, 2, 0, {0xFF, 0xFE, 0, 4, 'h', 'i', 0xFF, 0x01});
         }},
        {"mixed 8- and 16-bit DQT", MixedPrecisionDqt},
        {"table ids 2 and 3 under SOF1", [](const Bytes& j) { return HighTableIds(j, 0xC1); }},
        {"an unused table of exactly 256 symbols",
         [&](const Bytes& j) { return AfterSegment(j, 0xC0, DhtSegment(0x13, all256)); }},
    };
    DecodeResult reference = DecodeOurs(original);
    ASSERT_EQ(reference.status, JPG_OK);
    for (const Variant& v : variants) {
        DecodeResult r = DecodeOurs(v.edit(original));
        ASSERT_EQ(r.createStatus, JPG_OK) << v.name;
        EXPECT_EQ(r.status, JPG_OK) << v.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(r.planes.plane[i] == reference.planes.plane[i]) << v.name;
    }
}

struct Refusal {
    const char* name;
    std::function<Bytes(const Bytes&)> edit;
    int32_t status;
};

TEST(Parser, RefusesWhatItCannotRead) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes original = Baseline();
    // 2 + 255 = 257 symbols, one more than the tolerated table above.
    std::vector<int> count257(16, 0);
    count257[14] = 2;
    count257[15] = 255;
    std::vector<int> overflow(16, 0);
    // One bit can only distinguish two codes.
    overflow[0] = 3;  // three codes of one bit
    // The exact status matters: malformed data, a valid but unsupported feature and an overfull
    // Huffman code are reported differently.
    const Refusal refusals[] = {
        {"table id 2 under SOF0", [](const Bytes& j) { return HighTableIds(j, 0xC0); },
         JPG_ERR_BAD_DATA},
        {"257 Huffman symbols",
         [&](const Bytes& j) { return AfterSegment(j, 0xC0, DhtSegment(0x13, count257)); },
         JPG_ERR_BAD_DATA},
        {"codes overflowing their length",
         [&](const Bytes& j) { return AfterSegment(j, 0xC0, DhtSegment(0x13, overflow)); },
         JPG_ERR_BAD_ARGUMENT},
        {"components Cb, Y, Cr",
         [](const Bytes& j) {
             Bytes out = j;
             std::vector<Segment> segs = HeaderSegments(j);
             // Six bytes of precision, height, width and component count precede the three-byte
             // component entries; the swap exchanges the first two entries whole.
             size_t p = Payload(*FindSegment(segs, 0xC0)) + 6;
             for (int k = 0; k < 3; ++k) std::swap(out[p + k], out[p + 3 + k]);
             return out;
         },
         JPG_ERR_UNSUPPORTED},
        {"lossless frame",
         [](const Bytes& j) {
             Bytes out = j;
             std::vector<Segment> segs = HeaderSegments(j);
             out[FindSegment(segs, 0xC0)->offset + 1] = 0xC3;
             return out;
         },
         JPG_ERR_UNSUPPORTED},
        {"hierarchical DHP",
         [](const Bytes& j) {
             return Splice(j, 2, 0, MakeSegment(0xDE, {0, 0}));
         },
         JPG_ERR_UNSUPPORTED},
        {"height 0 (DNL)",
         [](const Bytes& j) { return EditByte(EditByte(j, 0xC0, 1, 0), 0xC0, 2, 0); },
         JPG_ERR_BAD_DATA},
        {"sampling factor 0", [](const Bytes& j) { return EditByte(j, 0xC0, 7, 0x02); },
         JPG_ERR_BAD_DATA},
        {"sampling factor 5", [](const Bytes& j) { return EditByte(j, 0xC0, 7, 0x52); },
         JPG_ERR_BAD_DATA},
        {"quantisation table id 4", [](const Bytes& j) { return EditByte(j, 0xC0, 8, 4); },
         JPG_ERR_BAD_DATA},
        {"two components",
         [](const Bytes& j) {
             std::vector<Segment> segs = HeaderSegments(j);
             const Segment* s = FindSegment(segs, 0xC0);
             // 12 bytes are the six fixed ones plus two component entries, so the segment length
             // agrees with the new count.
             Bytes payload(j.begin() + Payload(*s), j.begin() + Payload(*s) + 12);
             payload[5] = 2;
             return Splice(j, s->offset, s->size, MakeSegment(0xC0, payload));
         },
         JPG_ERR_UNSUPPORTED},
        {"a scan component twice", [](const Bytes& j) { return EditByte(j, 0xDA, 5, 2); },
         JPG_ERR_BAD_DATA},
        {"a scan component the frame lacks", [](const Bytes& j) { return EditByte(j, 0xDA, 1, 9); },
         JPG_ERR_BAD_DATA},
        {"a second SOI",
         [](const Bytes& j) {
             return AfterSegment(j, 0xE0, {0xFF, 0xD8});
         },
         JPG_ERR_BAD_DATA},
        {"DRI of length 5",
         [](const Bytes& j) {
             // The length field counts itself, so three payload bytes make 5, where DRI requires
             // 4.
             return AfterSegment(j, 0xE0, MakeSegment(0xDD, {0, 1, 0}));
         },
         JPG_ERR_BAD_DATA},
        {"DQT length not used up",
         [](const Bytes& j) { return AfterSegment(j, 0xE0, MakeSegment(0xDB, {0})); },
         JPG_ERR_BAD_DATA},
        {"cut inside the header",
         [](const Bytes& j) {
             std::vector<Segment> segs = HeaderSegments(j);
             // 30 bytes into the segment is inside its first 64-entry table.
             return Bytes(j.begin(), j.begin() + FindSegment(segs, 0xDB)->offset + 30);
         },
         JPG_ERR_BAD_DATA},
    };
    // Without this check, a file refused for some other reason could make the cases below pass.
    ASSERT_EQ(CreateStatus(original), JPG_OK);
    for (const Refusal& r : refusals) EXPECT_EQ(CreateStatus(r.edit(original)), r.status) << r.name;
}

TEST(Parser, RefusesArithmeticCoding) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    EXPECT_EQ(CreateStatus(Baseline("-arithmetic")), JPG_ERR_UNSUPPORTED);
}

// Progressive scan parameters outside T.81 are refused at their SOS.
TEST(Parser, RefusesBadProgressiveScanParameters) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes progressive = Baseline("-progressive");
    ASSERT_EQ(CreateStatus(progressive), JPG_OK);
    std::vector<Segment> segs = HeaderSegments(progressive);
    const Segment* sos = FindSegment(segs, 0xDA);
    size_t ns = progressive[Payload(*sos)];
    // Ss, Se and the Ah/Al byte follow the count and the component pairs: with three components Ss
    // is at payload offset 7.
    size_t ssAt = 1 + 2 * ns;
    EXPECT_EQ(CreateStatus(EditByte(progressive, 0xDA, ssAt + 1, 64)), JPG_ERR_BAD_DATA);  // Se 64
    EXPECT_EQ(CreateStatus(EditByte(progressive, 0xDA, ssAt + 2, 0x0E)),
              JPG_ERR_BAD_DATA);                                                      // Al 14
    EXPECT_EQ(CreateStatus(EditByte(progressive, 0xDA, ssAt, 1)), JPG_ERR_BAD_DATA);  // AC, 3 comps
}

// A file cut inside its entropy-coded data still delivers every line; what
// is missing is grey.
TEST(Parser, TruncatedScanDecodesGrey) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes original = Baseline("-quality 90 -grayscale");
    DecodeResult full = DecodeOurs(original);
    // Half of the whole file, header included; creation must still succeed, so the cut has to fall
    // after the first SOS.
    Bytes cut(original.begin(), original.begin() + original.size() / 2);
    DecodeResult r = DecodeOurs(cut);
    ASSERT_EQ(r.createStatus, JPG_OK);
    EXPECT_EQ(r.status, JPG_OK);
    // Grey is 128, the level shift alone, which is what a block with all coefficients zero decodes
    // to.
    const Planes& p = r.planes;
    // The last row of blocks is all grey, the first equals the full decode.
    for (int y = p.height[0] - 8; y < p.height[0]; ++y)
        for (int x = 0; x < p.width[0]; ++x) ASSERT_EQ(p.plane[0][size_t(y) * p.width[0] + x], 128);
    EXPECT_TRUE(std::equal(p.plane[0].begin(), p.plane[0].begin() + 8 * p.width[0],
                           full.planes.plane[0].begin()));
}

// DC categories above 11 cannot come from 8-bit data: bad data, not a read
// beyond the tables.
TEST(Parser, DcCategoryAboveElevenIsBadData) {
    LUPEX_REQUIRE_TOOL("cjpeg");
    Bytes j = Baseline("-grayscale");
    std::vector<Segment> segs = HeaderSegments(j);
    for (const Segment& s : segs) {
        // Bit 0x10 marks an AC table, which stays as it is. Only the first table of a segment is
        // looked at.
        if (s.code != 0xC4 || (j[Payload(s)] & 0x10)) continue;
        size_t n = 0;
        for (int k = 1; k <= 16; ++k) n += j[Payload(s) + k];
        // The counts stay, so the code lengths remain valid and only the meanings change: 12
        // symbols become 12 to 23.
        for (size_t i = 0; i < n; ++i) j[Payload(s) + 17 + i] = uint8_t(12 + i);
    }
    DecodeResult r = DecodeOurs(j);
    // The table itself is accepted at creation; the error appears only once a scan decodes one of
    // these categories.
    ASSERT_EQ(r.createStatus, JPG_OK);
    EXPECT_EQ(r.status, JPG_ERR_BAD_DATA);
}

}  // namespace
}  // namespace lupex::test
