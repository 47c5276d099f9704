// Huffman tables and the bit reader: long codes through the lookahead's
// slow path, tables beyond the sub-table space of a 576-entry layout, and
// marker handling in the accumulator.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "jpeg/decode/block_decoder.h"
#include "jpeg/jpeg_test_util.h"

namespace lupex::jpeg {
namespace {

// 127 codes of 7 bits, then one code each of 9 to 15 bits and three of 16
// bits: the 8-bit prefixes 254 and 255 both lead to 16-bit codes, which
// need 512 sub-table entries.
JpgHufTable LongCodeTable() {
    JpgHufTable raw{};
    raw.counts[7] = 127;
    for (int n = 9; n <= 15; ++n) raw.counts[n] = 1;
    raw.counts[16] = 3;
    for (int i = 0; i < 137; ++i) raw.symbols[i] = uint8_t(i);
    return raw;
}

// A bit reader over the bytes, filled from the start, closed with the object.
struct FilledReader {
    test::MemoryStream stream;
    Allocator allocator;
    JpgHufReader r;
    int32_t open;
    explicit FilledReader(std::vector<uint8_t> bytes) : stream{std::move(bytes)} {
        open = OpenReader(&r, &allocator, &stream, &test::MemoryStream::Callback, 1024);
        if (open == JPG_OK) FillFromStart(&r);
    }
    ~FilledReader() {
        if (open == JPG_OK) CloseReader(&r);
    }
};

// Decodes the symbols of a bit string (MSB first, then padding of 1s).
std::vector<std::pair<int, int>> DecodeBits(const HuffmanTable& t, const std::string& bits,
                                            int count) {
    std::vector<uint8_t> bytes((bits.size() + 7) / 8 + 16, 0xFF);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '0') bytes[i / 8] &= uint8_t(~(0x80 >> (i % 8)));
    FilledReader f(bytes);
    EXPECT_EQ(f.open, JPG_OK);
    std::vector<std::pair<int, int>> out;
    if (f.open != JPG_OK) return out;
    BitState b(&f.r);
    for (int i = 0; i < count; ++i) {
        b.Ensure(32);
        int before = b.bits;
        int symbol = DecodeSymbol(b, &t);
        out.push_back({symbol, before - b.bits});
    }
    return out;
}

TEST(HuffmanTable, DecodesNineAndSixteenBitCodes) {
    HuffmanTable t{};
    ASSERT_EQ(BuildHuffmanTable(LongCodeTable(), &t), JPG_OK);
    // Symbol 127: the 9-bit code 111111100; symbol 134: 1111111011111110;
    // symbol 136: 1111111100000000 (under prefix 255); symbol 5: 0000101.
    auto got = DecodeBits(t,
                          "111111100"
                          "1111111011111110"
                          "1111111100000000"
                          "0000101",
                          4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], std::make_pair(127, 9));
    EXPECT_EQ(got[1], std::make_pair(134, 16));
    EXPECT_EQ(got[2], std::make_pair(136, 16));
    EXPECT_EQ(got[3], std::make_pair(5, 7));
}

TEST(HuffmanTable, MissingCodesDecodeAsSymbolZero) {
    JpgHufTable raw{};
    raw.counts[2] = 1;  // only the code 00
    raw.symbols[0] = 7;
    HuffmanTable t{};
    ASSERT_EQ(BuildHuffmanTable(raw, &t), JPG_OK);
    auto got = DecodeBits(t,
                          "00"
                          "11",
                          2);
    EXPECT_EQ(got[0], std::make_pair(7, 2));
    EXPECT_EQ(got[1], std::make_pair(0, 0));  // no code with that prefix consumes nothing
}

TEST(HuffmanTable, RefusesOverfullCounts) {
    JpgHufTable raw{};
    raw.counts[1] = 3;
    HuffmanTable t{};
    EXPECT_EQ(BuildHuffmanTable(raw, &t), JPG_ERR_BAD_ARGUMENT);
    JpgHufTable many{};
    many.counts[16] = 200;
    many.counts[15] = 57;  // 257 symbols
    EXPECT_EQ(BuildHuffmanTable(many, &t), JPG_ERR_BAD_ARGUMENT);
}

// A marker met by the 8-byte fill does not end the data before the bits in
// front of it are used; a block that needs more finds it pending.
TEST(BitReader, MarkerBecomesPendingOnlyWhenItsBitsAreNeeded) {
    FilledReader f({0xAB, 0xCD, 0xFF, 0x00, 0x12, 0xFF, 0xD3, 0x55, 0x66});
    ASSERT_EQ(f.open, JPG_OK);
    JpgHufReader& r = f.r;
    BitState b(&r);
    b.Ensure(32);
    EXPECT_EQ(b.Take(16), 0xABCDu);
    EXPECT_EQ(b.Take(16), 0xFF12u);  // FF 00 is one data byte
    EXPECT_FALSE(b.Overran());
    b.Store();
    EXPECT_EQ(BitPosition(&r), 5 * 8);  // on the marker's FF
    b.Ensure(1);
    b.Take(1);
    EXPECT_TRUE(b.Overran());
    b.Store();
    MakeMarkerPending(&r);
    EXPECT_EQ(r.marker, 0xD3);
}

// Positions count stuffed bytes: a jump back to a recorded position reads
// the same bits again.
TEST(BitReader, PositionsSurviveStuffingAndReset) {
    FilledReader f({0x12, 0xFF, 0x00, 0x34, 0xFF, 0x00, 0x56, 0x78, 0x9A, 0xBC});
    ASSERT_EQ(f.open, JPG_OK);
    JpgHufReader& r = f.r;
    BitState b(&r);
    b.Ensure(32);
    b.Take(21);
    b.Store();
    int64_t at = BitPosition(&r);  // inside 0x34, after the stuffed FF 00
    EXPECT_EQ(at, 3 * 8 + 5);
    uint32_t next = b.Take(16);
    ASSERT_EQ(ResetToBit(&r, at), JPG_OK);
    BitState again(&r);
    again.Ensure(32);
    EXPECT_EQ(again.Take(16), next);
}

}  // namespace
}  // namespace lupex::jpeg
