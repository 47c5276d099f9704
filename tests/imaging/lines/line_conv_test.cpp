// Line converters: the selector, every pair against a model of the pixel
// layouts, the vector paths against their scalar references, palettes,
// transparency, background, fill and icon modes, and bad input.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "imaging/line_conv.h"
#include "imaging/lines/line_conv_state.h"

namespace {

using lupex::imaging::lineconv::FindLineConverter;
using lupex::imaging::lineconv::LineConverterEntry;
using lupex::imaging::lineconv::LineConverterTable;
using lupex::test::Rng;

// The source id fills the upper 16 bits and the destination id the lower: Key(1, 2) is 0x10002.
constexpr uint32_t Key(uint32_t s, uint32_t d) {
    return s << 16 | d;
}

// A state released with the object.
class State {
  public:
    // A refused key leaves state_ null, which the destructor may pass on because MdUninitConvert
    // accepts null. Copying is deleted so that two objects never release one state.
    explicit State(uint32_t key) { status_ = MdInitConvert(key, &state_); }
    ~State() { MdUninitConvert(state_); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    MdConvertState* get() const { return state_; }
    MStatus status() const { return status_; }

  private:
    MdConvertState* state_ = nullptr;
    MStatus status_ = -1;
};

// Bytes that the converter does not touch keep `fill`. Callers use this to see skipped pixels and,
// by asking for more bytes than the row needs, to see writes past its end.
std::vector<uint8_t> Convert(MdConvertState* st, const std::vector<uint8_t>& src, int32_t width,
                             size_t dstBytes, uint8_t fill = 0xCD) {
    std::vector<uint8_t> dst(dstBytes, fill);
    MdConvertLine(src.data(), dst.data(), width, st);
    return dst;
}

// ---- A model of the pixel layouts, independent of the row classes ---------

int BitsOf(uint32_t id) {
    switch (id) {
        case 1:
        case 2:
            return 24;
        case 5:
        case 6:
        case 30:
        case 31:
        case 32:
        case 33:
            return 16;
        case 18:
        case 29:
        case 25:
            return 8;
        case 22:
        case 26:
            return 1;
        case 23:
        case 27:
            return 2;
        case 24:
        case 28:
            return 4;
        default:
            return 32;
    }
}
size_t RowBytes(uint32_t id, int32_t width) {
    return (size_t(width) * BitsOf(id) + 7) / 8;
}

struct Rgba {
    int r, g, b, a;
};

// Low byte first: {0x00, 0xF8} is 0xF800, which in layout 5 is red 31 and nothing else.
uint32_t Le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

// Pixel i of a row in R, G, B, A (palette entries: B, G, R, A).
Rgba Decode(uint32_t id, const uint8_t* row, int32_t i, const uint8_t* palette) {
    // Right for pixels of whole bytes; the smaller depths work out their own byte and shift
    // further down.
    const uint8_t* p = row + size_t(i) * BitsOf(id) / 8;
    // Cuts `bits` bits out at `pos` and shifts them up without filling the low bits, so full 5-bit
    // red is 31 << 3 = 248, not 255.
    auto field = [](uint32_t v, int pos, int bits, int up) {
        return int((v >> pos) & ((1u << bits) - 1)) << up;
    };
    switch (id) {
        case 1:
            return {p[0], p[1], p[2], 255};
        case 2:
            return {p[2], p[1], p[0], 255};
        case 5: {
            uint32_t v = Le16(p);
            return {field(v, 11, 5, 3), field(v, 5, 6, 2), field(v, 0, 5, 3), 255};
        }
        case 6: {
            uint32_t v = Le16(p);
            return {field(v, 0, 5, 3), field(v, 5, 6, 2), field(v, 11, 5, 3), 255};
        }
        case 31: {
            uint32_t v = Le16(p);
            return {field(v, 0, 5, 3), field(v, 5, 5, 3), field(v, 10, 5, 3), 255};
        }
        case 32: {
            uint32_t v = Le16(p);
            return {field(v, 10, 5, 3), field(v, 5, 5, 3), field(v, 0, 5, 3), 255};
        }
        case 33: {
            uint32_t v = Le16(p);
            return {field(v, 0, 4, 4), field(v, 4, 4, 4), field(v, 8, 4, 4), 255};
        }
        case 34:
            return {p[3], p[2], p[1], p[0]};
        case 36:
            return {p[0], p[1], p[2], p[3]};
        case 37:
            return {p[2], p[1], p[0], p[3]};
        // The second byte is the pixel's alpha, left out because the model describes transparency
        // off.
        case 30:
            return {p[0], p[0], p[0], 255};
        default:
            break;
    }
    // Pixels are packed from the top bit down. Pixel 5 of a 2-bit row {0x1B, 0xE0} lies in byte 10
    // / 8 = 1 at shift 8 - 2 - 2 = 4, and (0xE0 >> 4) & 3 gives index 2.
    const int bits = BitsOf(id);
    const int index =
        (row[size_t(i) * bits / 8] >> (8 - bits - (i * bits) % 8)) & ((1 << bits) - 1);
    // Ids 26 to 29 are grey levels without a palette. The 2-bit levels reach 255, but 4-bit ones
    // are only shifted, so 15 becomes 240.
    if (id >= 26) {
        static const int kLevels2[] = {0, 85, 170, 255};
        const int g = bits == 1   ? index * 255
                      : bits == 2 ? kLevels2[index]
                      : bits == 4 ? index << 4
                                  : index;
        return {g, g, g, 255};
    }
    const uint8_t* e = palette + 4 * index;
    return {e[2], e[1], e[0], 255};  // without transparency every entry is opaque
}

// Inverse of Decode for the destination layouts. The 16-bit ones cut low bits off: R, G, B = 248,
// 4, 8 in layout 5 is 31 << 11 | 1 << 5 | 1 = 0xF821, stored as 0x21, 0xF8.
void Encode(uint32_t id, Rgba c, uint8_t* p) {
    auto w16 = [p](uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    switch (id) {
        case 1:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            break;
        case 2:
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            break;
        case 5:
            w16((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
            break;
        case 6:
            w16((c.b >> 3) << 11 | (c.g >> 2) << 5 | c.r >> 3);
            break;
        case 34:
            p[0] = c.a;
            p[1] = c.b;
            p[2] = c.g;
            p[3] = c.r;
            break;
        case 35:
            p[0] = c.a;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
            break;
        case 36:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
            break;
        case 37:
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = c.a;
            break;
        default:
            // The caller's buffer starts as zeros, so without this a new id could be compared with
            // a meaningless pixel.
            ADD_FAILURE() << "no layout for " << id;
    }
}

// What pair (s, d) makes of one pixel, with transparency off.
std::vector<uint8_t> Expected(uint32_t s, uint32_t d, const uint8_t* row, int32_t i,
                              const uint8_t* pal) {
    Rgba c = Decode(s, row, i, pal);
    std::vector<uint8_t> out(size_t(BitsOf(d)) / 8);
    // Grey comes from three formulas. Sources from 22 up divide by 255 with weights 150 + 76 + 29
    // = 255, so a colour with equal channels keeps its exact value: level 100 gives 25500 / 255 =
    // 100. The 24-bit sources and 5 and 6 use weights that add up to 256 and a shift. Source 29 is
    // already 8-bit grey and is copied.
    if (d == 18 || d == 29) {
        if (s == 29)
            out[0] = uint8_t(c.g);
        else if (s >= 22)
            out[0] = uint8_t((150 * c.g + 76 * c.r + 29 * c.b) / 255);
        // Both 5-6-5 orders weight blue as red (a kept byte order).
        else if (s == 5 || s == 6)
            out[0] = uint8_t((76 * c.b + 150 * c.g + 30 * c.r) >> 8);
        else
            out[0] = uint8_t((76 * c.r + 150 * c.g + 30 * c.b) >> 8);
        return out;
    }
    // A32to16 composes whatever the transparency; a trans-colour byte of 0
    // reads alpha as transparency.
    if (s == 34 && (d == 5 || d == 6) && c.a != 0) {
        // Moves a channel towards white by alpha: 200 at alpha 64 gives 200 + (55 * 64 >> 8) =
        // 213. Alpha 255 is a case of its own because the shift would stop short: 0 + (255 * 255
        // >> 8) is 254.
        auto lift = [&](int v) { return c.a == 255 ? 255 : v + (((255 - v) * c.a) >> 8); };
        c = {lift(c.r), lift(c.g), lift(c.b), c.a};
    }
    // The two classes that keep their stated byte orders.
    if (s == 33 && (d == 1 || d == 2)) std::swap(c.r, c.b);
    // All four bytes are reversed, so alpha ends up last as in layout 37, but red comes first,
    // where Encode would have put blue.
    if (s == 34 && d == 37) {
        const uint8_t* p = row + 4 * size_t(i);
        return {p[3], p[2], p[1], p[0]};
    }
    Encode(d, c, out.data());
    return out;
}

std::vector<uint8_t> RandomPalette(Rng& rng) {
    std::vector<uint8_t> pal(1024);
    rng.Fill(pal.data(), pal.size());
    return pal;
}

// ---- Selector --------------------------------------------------------------

TEST(LineConverterSelector, HasTheTablesPairsAndMarks) {
    // The marked cells of the selector table (all others unmarked).
    const std::map<uint32_t, uint32_t> marked = {
        {Key(1, 6), 1},   {Key(1, 34), 1},  {Key(1, 37), 1}, {Key(2, 5), 1},   {Key(2, 18), 1},
        {Key(2, 36), 1},  {Key(5, 2), 1},   {Key(6, 1), 1},  {Key(22, 2), 1},  {Key(22, 6), 1},
        {Key(22, 37), 1}, {Key(23, 2), 1},  {Key(23, 6), 1}, {Key(23, 37), 1}, {Key(24, 2), 1},
        {Key(24, 6), 1},  {Key(24, 37), 1}, {Key(25, 2), 1}, {Key(25, 6), 1},  {Key(25, 35), 1},
        {Key(25, 36), 1}, {Key(31, 1), 1},  {Key(31, 5), 1}, {Key(32, 2), 1},  {Key(32, 6), 1},
        {Key(33, 1), 1},  {Key(33, 5), 1},  {Key(34, 1), 1}, {Key(34, 5), 1},  {Key(36, 2), 1},
        {Key(36, 6), 1},  {Key(37, 1), 1},  {Key(37, 5), 1}};
    int32_t count = 0;
    const LineConverterEntry* table = LineConverterTable(&count);
    EXPECT_EQ(count, 111);
    for (int32_t i = 0; i < count; ++i) {
        const auto it = marked.find(table[i].key);
        EXPECT_EQ(table[i].swap, it == marked.end() ? 0u : 1u)
            << table[i].name << " " << std::hex << table[i].key;
        State st(table[i].key);
        ASSERT_EQ(st.status(), MOK);
    }
    for (const uint32_t key : {Key(1, 1), Key(1, 30), Key(1, 35), Key(5, 5), Key(35, 1),
                               Key(36, 36), Key(18, 1), Key(24, 29), Key(30, 29), Key(15, 1), 0u}) {
        // A non-null start value, never dereferenced, so that the null check below proves that a
        // refused key overwrites the pointer.
        MdConvertState* st = reinterpret_cast<MdConvertState*>(&count);
        EXPECT_EQ(MdInitConvert(key, &st), MERR_UNSUPPORTED) << std::hex << key;
        EXPECT_EQ(st, nullptr);
    }
    EXPECT_EQ(MdInitConvert(Key(1, 2), nullptr), MERR_INVALID_PARAM);
}

// ---- Every pair against the layout model -----------------------------------

class EveryPair : public ::testing::TestWithParam<LineConverterEntry> {};

TEST_P(EveryPair, ConvertsAsTheLayoutsSay) {
    const LineConverterEntry& e = GetParam();
    const uint32_t s = e.key >> 16, d = e.key & 0xFFFF;
    Rng rng(e.key);
    const std::vector<uint8_t> pal = RandomPalette(rng);
    // 77 leaves the last byte partly used at small depths: 1-bit rows need 10 bytes with 5 bits
    // used in the last, 4-bit rows 39 with one nibble.
    const int32_t width = 77;
    std::vector<uint8_t> src(RowBytes(s, width));
    rng.Fill(src.data(), src.size());
    State st(e.key);
    if (s >= 22 && s <= 25) ASSERT_EQ(MdSetPallette(st.get(), pal.data(), nullptr), MOK);
    const size_t px = size_t(BitsOf(d)) / 8;
    // Eight spare bytes follow the row; they must still hold 0xCD afterwards.
    const std::vector<uint8_t> dst = Convert(st.get(), src, width, px * width + 8);
    for (int32_t i = 0; i < width; ++i) {
        const std::vector<uint8_t> want = Expected(s, d, src.data(), i, pal.data());
        ASSERT_EQ(std::vector<uint8_t>(dst.begin() + i * px, dst.begin() + (i + 1) * px), want)
            << e.name << " " << s << "->" << d << " pixel " << i;
    }
    for (size_t k = px * width; k < dst.size(); ++k)
        ASSERT_EQ(dst[k], 0xCD) << "wrote past the row";
}

std::vector<LineConverterEntry> AllEntries() {
    int32_t count = 0;
    const LineConverterEntry* t = LineConverterTable(&count);
    return std::vector<LineConverterEntry>(t, t + count);
}
// The ids follow the entry's name because gtest needs unique test names and a name alone may serve
// several pairs.
std::string EntryName(const ::testing::TestParamInfo<LineConverterEntry>& info) {
    return std::string(info.param.name) + "_" + std::to_string(info.param.key >> 16) + "_" +
           std::to_string(info.param.key & 0xFFFF);
}
INSTANTIATE_TEST_SUITE_P(Table, EveryPair, ::testing::ValuesIn(AllEntries()), EntryName);

// ---- Vector paths ----------------------------------------------------------

// Plain rows (vector path where there is one) equal their scalar reference
// over many widths and misalignments, with transparency off and on, and in
// place where the pixel sizes agree.
TEST(LineConverterVector, MatchesScalarReference) {
    Rng rng(7);
    std::vector<int32_t> widths;
    // Widths 0 to 70 give each possible leftover for blocks of up to 64 pixels, which is where a
    // vector loop hands over to its tail code.
    for (int32_t w = 0; w <= 70; ++w) widths.push_back(w);
    for (int32_t w : {127, 128, 129, 255, 1000, 1023}) widths.push_back(w);
    for (const LineConverterEntry& e : AllEntries()) {
        const uint32_t s = e.key >> 16, d = e.key & 0xFFFF;
        for (const bool transparency : {false, true}) {
            State st(e.key);
            MdSetbTransColorPng(st.get(), transparency);
            MdSetTransColor(st.get(), uint8_t(rng.Below(2) ? 0xFF : 0x10));
            std::vector<uint8_t> pal = RandomPalette(rng);
            // Comes after the setters, since MdSetPallette prepares its copy from the settings of
            // that moment.
            MdSetPallette(st.get(), pal.data(), nullptr);
            for (const int32_t w : widths) {
                // The offset shifts both rows off their natural alignment; the spare bytes in each
                // buffer leave room for it.
                const size_t off = rng.Below(4);
                std::vector<uint8_t> src(RowBytes(s, w) + 8);
                rng.Fill(src.data(), src.size());
                const size_t dstBytes = RowBytes(d, w) + 8;
                std::vector<uint8_t> a(dstBytes + 4, 0x5A), b(dstBytes + 4, 0x5A);
                // Calls the row functions directly, past MdConvertLine, so both get the same state
                // and pointers offset alike. The whole buffers are then compared, so a stray write
                // beside the row by just one of them fails too.
                e.plain(src.data() + off, a.data() + off, w, st.get());
                e.reference(src.data() + off, b.data() + off, w, st.get());
                ASSERT_EQ(a, b) << e.name << " " << s << "->" << d << " width " << w;
                // In place, each pixel must be read before it is overwritten, so the case is run
                // only when source and destination pixels have equal size. Only the row is
                // compared, as the bytes around it are source data here and 0x5A in `b`.
                if (BitsOf(s) == BitsOf(d) && w > 0) {
                    std::vector<uint8_t> inPlace(src);
                    e.plain(inPlace.data() + off, inPlace.data() + off, w, st.get());
                    ASSERT_EQ(0, std::memcmp(inPlace.data() + off, b.data() + off, RowBytes(d, w)))
                        << e.name << " in place, width " << w;
                }
            }
        }
    }
}

// ---- Edge cases ------------------------------------------------------------------

TEST(LineConverterCases, OneBitIndexWithoutPaletteIsBlackAndWhite) {
    // 0xA0 is 1010 0000, so the three pixels are 1, 0, 1, and the default entry 1 is white.
    State st(Key(22, 1));
    EXPECT_EQ(Convert(st.get(), {0xA0}, 3, 9),
              (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 255, 255, 255}));
}

TEST(LineConverterCases, EightBitPaletteToBothArgbOrders) {
    std::vector<uint8_t> pal(1024, 0);
    const uint8_t e[] = {10, 20, 30, 40};  // B, G, R, A
    std::memcpy(&pal[4 * 7], e, 4);
    for (const bool transparency : {false, true}) {
        State to36(Key(25, 36)), to37(Key(25, 37));
        for (MdConvertState* st : {to36.get(), to37.get()}) {
            MdSetbTransColorPng(st, transparency);
            MdSetbSupportTransparency(st, 1);
            MdSetPallette(st, pal.data(), nullptr);
        }
        // With transparency off the entry's alpha 40 is replaced by 255; on, it passes through.
        const uint8_t alpha = transparency ? 40 : 255;
        EXPECT_EQ(Convert(to36.get(), {7}, 1, 4), (std::vector<uint8_t>{30, 20, 10, alpha}));
        EXPECT_EQ(Convert(to37.get(), {7}, 1, 4), (std::vector<uint8_t>{10, 20, 30, alpha}));
    }
}

TEST(LineConverterCases, GreyOfRgb24) {
    State rgb(Key(1, 29)), bgr(Key(2, 29));
    // Red is 76 * 255 >> 8 = 75 and green 150 * 255 >> 8 = 149; the second state has red in its
    // last byte and must agree.
    EXPECT_EQ(Convert(rgb.get(), {255, 0, 0, 0, 255, 0}, 2, 2), (std::vector<uint8_t>{75, 149}));
    EXPECT_EQ(Convert(bgr.get(), {0, 0, 255}, 1, 1), (std::vector<uint8_t>{75}));
}

TEST(LineConverterCases, ComposedArgbTo565) {
    State st(Key(37, 5));
    // Here the GIF switch turns transparency on for a source without a palette, and trans-colour
    // 0xFF makes alpha mean opacity.
    MdSetbTransColorGif(st.get(), 1);
    MdSetTransColor(st.get(), 0xFF);
    // B, G, R, A: alpha 0 turns white, alpha 255 keeps the plain 5-6-5.
    const std::vector<uint8_t> out = Convert(st.get(), {8, 4, 248, 0, 8, 4, 248, 255}, 2, 4);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0x21, 0xF8}));
}

TEST(LineConverterCases, FourBitPaletteToArgbSameAlphaRuleForBothNibbles) {
    // Each entry's four bytes are 16 times its index, alpha included. Byte 0x5A holds index 5 in
    // the high nibble and 10 in the low one, so the alphas must come out as 80 and 160.
    std::vector<uint8_t> pal(64);
    for (int n = 0; n < 16; ++n)
        pal[4 * n] = pal[4 * n + 1] = pal[4 * n + 2] = pal[4 * n + 3] = uint8_t(16 * n);
    State st(Key(24, 36));
    MdSetbTransColorPng(st.get(), 1);
    MdSetbSupportTransparency(st.get(), 1);
    MdSetPallette(st.get(), pal.data(), nullptr);
    EXPECT_EQ(Convert(st.get(), {0x5A}, 2, 8),
              (std::vector<uint8_t>{80, 80, 80, 80, 160, 160, 160, 160}));
}

TEST(LineConverterCases, TwoBitGreyReadsTheLastByteFromItsTopBits) {
    // 0xE0 holds levels 3 and 2 in its top four bits; reading the low bits of the last byte
    // instead would give 0 and 0.
    State st(Key(27, 1));
    // 00 01 10 11 | 11 10 (00 00 unused)
    EXPECT_EQ(Convert(st.get(), {0x1B, 0xE0}, 6, 18),
              (std::vector<uint8_t>{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255, 255, 255,
                                    255, 170, 170, 170}));
}

TEST(LineConverterCases, FillModeLeavesIndexZero) {
    std::vector<uint8_t> pal(1024, 0);
    for (int n = 0; n < 256; ++n) pal[4 * n + 2] = uint8_t(n);  // red = index
    State st(Key(25, 1));
    MdSetPallette(st.get(), pal.data(), nullptr);
    ASSERT_EQ(MdSetFillMode(st.get(), 1), MOK);
    EXPECT_EQ(Convert(st.get(), {0, 9, 0}, 3, 9, 0xEE),
              (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 9, 0, 0, 0xEE, 0xEE, 0xEE}));
}

TEST(LineConverterCases, FillModeRefusals) {
    // Pair (5, 1) has no fill row. The refusal must leave the state usable: 0xF800 still converts
    // to red 248.
    State plain(Key(5, 1));
    EXPECT_EQ(MdSetFillMode(plain.get(), 1), MERR_UNSUPPORTED);
    EXPECT_EQ(Convert(plain.get(), {0x00, 0xF8}, 1, 3), (std::vector<uint8_t>{248, 0, 0}));
    State st(Key(1, 2));
    // Of the values tried only 1 is a mode; 0 is an error and not a way to switch fill off.
    EXPECT_EQ(MdSetFillMode(st.get(), 0), MERR_INVALID_PARAM);
    EXPECT_EQ(MdSetFillMode(st.get(), 2), MERR_INVALID_PARAM);
    EXPECT_EQ(MdSetFillMode(nullptr, 1), MERR_INVALID_PARAM);
}

// The pairs that have fill and icon variants.
TEST(LineConverterCases, FillVariantsExistWhereListed) {
    for (const LineConverterEntry& e : AllEntries()) {
        const uint32_t s = e.key >> 16, d = e.key & 0xFFFF;
        bool listed = false;
        // Sources 22 to 30 have fill rows except for four pairs with a grey target; 24-bit sources
        // have them unless the target is grey.
        if (s >= 22 && s <= 30)
            listed = e.key != Key(24, 18) && e.key != Key(25, 18) && e.key != Key(25, 29) &&
                     e.key != Key(29, 29);
        else if (s == 1 || s == 2)
            listed = d != 18 && d != 29;
        else if (s == 36 || s == 37)
            listed = true;
        else if (s == 34)
            listed = d == 1 || d == 2 || d == 37;
        EXPECT_EQ(e.fill != nullptr, listed) << s << "->" << d;
        // Icon rows write the mask's result into the alpha byte of 36 or 37, and exist only from
        // 24-bit and palette sources.
        const bool icon = (d == 36 || d == 37) && (s == 1 || s == 2 || (s >= 22 && s <= 25));
        EXPECT_EQ(e.icon != nullptr, icon) << s << "->" << d;
    }
}

// ---- Palette preparation -----------------------------------------------------

struct PaletteCase {
    const char* name;
    int png, gif, support;
    bool background;
    uint32_t transIndex;
    // The state's palette copy after MdSetPallette, as B, G, R, A. The values blended over white
    // work out with a division by 255: blue 40 at alpha 128 becomes (40 * 128 + 255 * 127) / 255 =
    // 147, and the entry turns opaque.
    std::array<std::array<uint8_t, 4>, 4> want;
};

// Source entries (B, G, R, A): 0 = (10, 20, 30, 0), 1 = (40, 50, 60, 128),
// 2 = (70, 80, 90, 255), 3 = (100, 110, 120, 7); background (1, 2, 3), trans
// colour byte 0x44.
const PaletteCase kPaletteCases[] = {
    {"PlainCopy",
     0,
     0,
     0,
     true,
     3,
     {{{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {100, 110, 120, 7}}}},
    {"PngKeepsEntries",
     1,
     0,
     1,
     false,
     3,
     {{{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {100, 110, 120, 7}}}},
    {"PngBackgroundOnTransparentEntries",
     1,
     0,
     1,
     true,
     3,
     {{{1, 2, 3, 0x44}, {40, 50, 60, 128}, {70, 80, 90, 255}, {100, 110, 120, 7}}}},
    {"PngBlendsOverWhite",
     1,
     0,
     0,
     false,
     3,
     {{{255, 255, 255, 255}, {147, 152, 157, 255}, {70, 80, 90, 255}, {250, 251, 251, 255}}}},
    {"GifTransparentIndex",
     0,
     1,
     1,
     false,
     3,
     {{{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 0}}}},
    {"GifBackground",
     0,
     1,
     1,
     true,
     1,
     {{{10, 20, 30, 255}, {1, 2, 3, 0x44}, {70, 80, 90, 255}, {100, 110, 120, 255}}}},
    {"GifWhiteWithoutSupport",
     0,
     1,
     0,
     false,
     3,
     {{{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {255, 255, 255, 255}}}},
    {"GifIndexBeyondPalette",
     0,
     1,
     0,
     false,
     4,
     {{{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}}}},
    {"GifIndexFarBeyond",
     0,
     1,
     1,
     true,
     0xFFFFFFFFu,
     {{{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}}}},
};

class PaletteCopy : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteCopy, BakesTheSettings) {
    const PaletteCase& c = GetParam();
    const uint8_t src[16] = {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 100, 110, 120, 7};
    // A 2-bit source has four entries, so the 16 bytes of `src` are enough and transparent index 4
    // is already outside.
    State st(Key(23, 37));
    // All settings precede MdSetPallette, which works them into its own copy; the expected entries
    // depend on this order.
    MdSetbTransColorGif(st.get(), c.gif);
    MdSetbTransColorPng(st.get(), c.png);
    MdSetbSupportTransparency(st.get(), c.support);
    MdSetdwTransColorGif(st.get(), c.transIndex);
    MdSetTransColor(st.get(), 0x44);
    // The colour's low byte is blue: 0x030201 is B, G, R = 1, 2, 3. The top byte 0xAA does not
    // show in the result; a background entry's alpha is the trans-colour byte 0x44.
    if (c.background) MdSetBackGroundColor(st.get(), 0xAA030201u);
    ASSERT_EQ(MdSetPallette(st.get(), src, nullptr), MOK);
    uint8_t *copy = nullptr, *dstPal = nullptr;
    ASSERT_EQ(MdGetPalette(st.get(), &copy, &dstPal), MOK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dstPal, nullptr);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(std::vector<uint8_t>(copy + 4 * n, copy + 4 * n + 4),
                  std::vector<uint8_t>(c.want[n].begin(), c.want[n].end()))
            << "entry " << n;
}
INSTANTIATE_TEST_SUITE_P(Cases, PaletteCopy, ::testing::ValuesIn(kPaletteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineConverterPalettes, DestinationPaletteAndReplacement) {
    std::vector<uint8_t> a(1024, 1), b(1024, 2);
    State st(Key(25, 29));
    ASSERT_EQ(MdSetPallette(st.get(), a.data(), a.data()), MOK);
    ASSERT_EQ(MdSetPallette(st.get(), b.data(), nullptr), MOK);  // replaces the source copy only
    uint8_t *src = nullptr, *dst = nullptr;
    ASSERT_EQ(MdGetPalette(st.get(), &src, &dst), MOK);
    EXPECT_EQ(src[1023], 2);
    EXPECT_EQ(dst[1023], 1);
    EXPECT_EQ(MdGetPalette(st.get(), nullptr, &dst), MERR_INVALID_PARAM);
    EXPECT_EQ(MdGetPalette(nullptr, &src, &dst), MERR_INVALID_PARAM);
    EXPECT_EQ(MdSetPallette(nullptr, a.data(), a.data()), MERR_INVALID_PARAM);
}

// Alpha of palette entries: (enable, value, transparency) for entry alpha 40.
TEST(LineConverterPalettes, AlphaByteRule) {
    struct Case {
        int enable, value, transparency;
        uint8_t want;
    };
    // With `enable` 0 or a non-zero `value`, transparency off gives 255 and on gives the entry's
    // 40. With `enable` 1 and `value` 0 alpha is inverted: off gives 0 and on 255 - 40 = 215.
    const Case cases[] = {{0, 0, 0, 255}, {0, 0, 1, 40},  {1, 0, 0, 0},
                          {1, 0, 1, 215}, {1, 9, 0, 255}, {1, 9, 1, 40}};
    std::vector<uint8_t> pal(1024, 40);
    for (const Case& c : cases) {
        State st(Key(25, 37));
        MdSetbTransColorPng(st.get(), c.transparency);
        MdSetbSupportTransparency(st.get(), 1);
        MdSetAlpha(st.get(), c.enable, c.value);
        MdSetPallette(st.get(), pal.data(), nullptr);
        EXPECT_EQ(Convert(st.get(), {3}, 1, 4)[3], c.want) << c.enable << c.value << c.transparency;
    }
}

// A setter after the palette changes what the rows write.
TEST(LineConverterPalettes, RowsFollowLaterSettings) {
    std::vector<uint8_t> pal(1024, 40);
    State st(Key(25, 36));
    MdSetPallette(st.get(), pal.data(), nullptr);
    EXPECT_EQ(Convert(st.get(), {3}, 1, 4)[3], 255);
    // The copy was made while GIF transparency was off, so no GIF rule was worked into it and the
    // entry's alpha is still 40. The switch changes only what the row writes now.
    MdSetbTransColorGif(st.get(), 1);
    EXPECT_EQ(Convert(st.get(), {3}, 1, 4)[3], 40);
}

// ---- Composition and fill emptiness --------------------------------------------

TEST(LineConverterComposition, BothMeaningsOfAlpha) {
    struct Case {
        uint8_t transColor, alpha, c, want;
    };
    // With 0xFF alpha is opacity: 255 keeps the colour, 0 gives white. With 0x00 it is the
    // reverse, so alpha 255 gives white and 0 keeps the colour. Alpha 254 on black must give 1, so
    // a nearly opaque pixel is not treated as an opaque one.
    const Case cases[] = {
        {0xFF, 255, 100, 100}, {0xFF, 0, 100, 255}, {0xFF, 128, 0, 127},
        {0xFF, 128, 255, 255}, {0xFF, 254, 0, 1},   {0x00, 0, 100, 100},
        {0x00, 255, 100, 255}, {0x00, 128, 0, 127}, {0x00, 64, 200, 213},
    };
    for (const Case& k : cases) {
        State st(Key(36, 1));
        MdSetbTransColorPng(st.get(), 1);
        MdSetTransColor(st.get(), k.transColor);
        EXPECT_EQ(Convert(st.get(), {k.c, k.c, k.c, k.alpha}, 1, 3)[0], k.want)
            << int(k.transColor) << " " << int(k.alpha) << " " << int(k.c);
        MdSetbTransColorPng(st.get(), 0);  // off: colour passes unchanged
        EXPECT_EQ(Convert(st.get(), {k.c, k.c, k.c, k.alpha}, 1, 3)[0], k.c);
    }
    // A32to16 composes even with transparency off.
    State argb(Key(34, 6));
    // Alpha is the first byte of source 34 and is 0 here, fully transparent under 0xFF, so the
    // pixel turns white though no transparency setter was called.
    MdSetTransColor(argb.get(), 0xFF);
    EXPECT_EQ(Convert(argb.get(), {0, 1, 2, 3}, 1, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

// Fill variants: source pixel, transparency, the bytes written over 0xEE.
struct FillCase {
    const char* name;
    uint32_t key;
    int transparency;
    std::vector<uint8_t> src, want;
};

// What counts as empty depends on the source. Source 30 judges colour and alpha apart: {0, 5}
// leaves the colour and writes alpha 5, {7, 0} writes both, and {0, 0} writes nothing. The 8-bit
// palette and 2-bit grey rows leave the alpha byte at 0xEE when transparency is off, but 1-bit
// grey writes 255. The composed case is 0 + (255 * 128 >> 8) = 127.
const FillCase kFillCases[] = {
    {"Rgb24EmptyKept", Key(1, 36), 0, {0, 0, 0, 1, 2, 3}, {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 255}},
    {"Rgb24ToA32", Key(2, 34), 0, {0, 0, 0, 1, 2, 3}, {0xEE, 0xEE, 0xEE, 0xEE, 255, 1, 2, 3}},
    {"Argb36NotTestedWithoutTransparency", Key(36, 1), 0, {0, 0, 0, 9}, {0, 0, 0}},
    {"Argb36TestedWithTransparency", Key(36, 1), 1, {0, 0, 0, 9}, {0xEE, 0xEE, 0xEE}},
    {"Argb36To37AlwaysTested",
     Key(36, 37),
     0,
     {0, 0, 0, 9, 1, 2, 3, 4},
     {0xEE, 0xEE, 0xEE, 0xEE, 3, 2, 1, 4}},
    {"Argb34TestsAlphaAndTwoColourBytes",
     Key(34, 37),
     0,
     {0, 0, 0, 9, 5, 1, 2, 3},
     {0xEE, 0xEE, 0xEE, 0xEE, 3, 2, 1, 5}},
    // Source 34's fill to 24 bits composes (trans colour 0: alpha is transparency).
    {"Argb34To24Composes", Key(34, 2), 0, {128, 0, 0, 0}, {127, 127, 127}},
    {"Grey16ColourAndAlpha",
     Key(30, 36),
     1,
     {0, 5, 7, 0, 0, 0},
     {0xEE, 0xEE, 0xEE, 5, 7, 7, 7, 0, 0xEE, 0xEE, 0xEE, 0xEE}},
    {"Grey16WithoutTransparency",
     Key(30, 36),
     0,
     {0, 5, 7, 0},
     {0xEE, 0xEE, 0xEE, 0xEE, 7, 7, 7, 255}},
    {"Grey1WritesOpaqueWhite",
     Key(26, 37),
     0,
     {0x40},
     {0xEE, 0xEE, 0xEE, 0xEE, 255, 255, 255, 255}},
    {"Grey2KeepsAlpha", Key(27, 37), 0, {0x20}, {0xEE, 0xEE, 0xEE, 0xEE, 170, 170, 170, 0xEE}},
    {"Index8AlphaOnlyWithTransparency",
     Key(25, 36),
     0,
     {0, 1},
     {0xEE, 0xEE, 0xEE, 0xEE, 1, 1, 1, 0xEE}},
    {"Index8AlphaWithTransparency", Key(25, 36), 1, {1}, {1, 1, 1, 1}},
    {"Index8ToArgb35", Key(25, 35), 1, {1}, {1, 1, 1, 1}},
    // Default 1-bit palette: entry 1 is white with alpha 255.
    {"Index1WithTransparency",
     Key(22, 37),
     1,
     {0x40},
     {0xEE, 0xEE, 0xEE, 0xEE, 255, 255, 255, 255}},
};

class FillVariant : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillVariant, WritesOnlyWhatIsNotEmpty) {
    const FillCase& c = GetParam();
    State st(c.key);
    // PNG transparency with support keeps palette entries whole.
    MdSetbTransColorPng(st.get(), c.transparency);
    MdSetbSupportTransparency(st.get(), 1);
    std::vector<uint8_t> pal(1024);
    // Entry n holds n in all four bytes, so index 0 is empty in colour and alpha alike.
    for (int n = 0; n < 256; ++n) std::memset(&pal[4 * n], n, 4);
    // Other sources keep the state's own defaults; the 1-bit case relies on that.
    if ((c.key >> 16) == 25) MdSetPallette(st.get(), pal.data(), nullptr);
    ASSERT_EQ(MdSetFillMode(st.get(), 1), MOK);
    const int32_t width = int32_t(c.want.size() / (BitsOf(c.key & 0xFFFF) / 8));
    EXPECT_EQ(Convert(st.get(), c.src, width, c.want.size(), 0xEE), c.want);
}
INSTANTIATE_TEST_SUITE_P(Cases, FillVariant, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Icon mode ---------------------------------------------------------------

TEST(LineConverterIcon, AlphaFromTheMask) {
    State rgb(Key(1, 37));
    std::vector<uint8_t> src(3 * 10);
    for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k);
    std::vector<uint8_t> dst(40, 0xEE);
    // A set bit means transparent, counted from the top bit down; 0x40 in the second byte is pixel
    // 8 + 1 = 9.
    const uint8_t mask[2] = {0x81, 0x40};  // pixels 0, 7 and 9 transparent
    MdConvertLine_ICO(src.data(), mask, dst.data(), 10, rgb.get());
    EXPECT_EQ(dst, std::vector<uint8_t>(40, 0xEE)) << "no icon row before MdSetbICOTransColor";
    MdSetbICOTransColor(rgb.get(), 1);
    MdConvertLine_ICO(src.data(), mask, dst.data(), 10, rgb.get());
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(dst[4 * p], 3 * p + 2);  // B, G, R from R, G, B
        EXPECT_EQ(dst[4 * p + 3], (p == 0 || p == 7 || p == 9) ? 0 : 255) << p;
    }
    State idx(Key(25, 36));
    // The palette's own alpha 9 must not reach the output; the mask alone gives 255 and 0.
    std::vector<uint8_t> pal(1024, 9);
    MdSetPallette(idx.get(), pal.data(), nullptr);
    MdSetbICOTransColor(idx.get(), 1);
    std::vector<uint8_t> out(8);
    const uint8_t m = 0x40;
    MdConvertLine_ICO(std::vector<uint8_t>{1, 2}.data(), &m, out.data(), 2, idx.get());
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9, 9, 255, 9, 9, 9, 0}));
}

// ---- Bad input -----------------------------------------------------------------

TEST(LineConverterBadInput, NothingHappensOrAStatus) {
    State st(Key(1, 2));
    // Twelve bytes are four 24-bit pixels. `out` starts at 0xEE, so one stray write by a refused
    // call shows.
    std::vector<uint8_t> row(12, 7), out(12, 0xEE);
    // Beyond INT32_MAX / 4 pixels a row's bytes no longer fit 32 bits.
    for (const int32_t w : {0, -1, INT32_MIN, INT32_MAX / 4 + 1, INT32_MAX})
        MdConvertLine(row.data(), out.data(), w, st.get());
    MdConvertLine(nullptr, out.data(), 4, st.get());
    MdConvertLine(row.data(), nullptr, 4, st.get());
    MdConvertLine(row.data(), out.data(), 4, nullptr);
    MdConvertLine_ICO(row.data(), nullptr, out.data(), 4, st.get());
    EXPECT_EQ(out, std::vector<uint8_t>(12, 0xEE));
    MdUninitConvert(nullptr);
    MdSetTransColor(nullptr, 1);
    MdSetBackGroundColor(nullptr, 1);
    MdSetbTransColorGif(nullptr, 1);
    MdSetbTransColorPng(nullptr, 1);
    MdSetdwTransColorGif(nullptr, 1);
    MdSetbSupportTransparency(nullptr, 1);
    MdSetAlpha(nullptr, 1, 1);
    MdSetbICOTransColor(nullptr, 1);

    EXPECT_EQ(MdConvertRGB(row.data(), out.data(), 1, 30, 4), MERR_UNSUPPORTED);
    // Packed without a range check, 0x10001 would lose its top bit in the shift by 16 and pass as
    // Key(1, 2), a valid pair.
    EXPECT_EQ(MdConvertRGB(row.data(), out.data(), 0x10001, 2, 4), MERR_UNSUPPORTED);
    EXPECT_EQ(MdConvertRGB(nullptr, out.data(), 1, 2, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(MdConvertRGB(row.data(), out.data(), 1, 2, INT32_MAX), MERR_INVALID_PARAM);
    // A negative width counts as an empty row and succeeds, while one too large for 32-bit byte
    // counts is an error.
    EXPECT_EQ(MdConvertRGB(row.data(), out.data(), 1, 2, -3), MOK);
    // The first call in this test that should write. All source bytes are 7, so the swap of red
    // and blue does not show in the check.
    EXPECT_EQ(MdConvertRGB(row.data(), out.data(), 1, 2, 4), MOK);
    EXPECT_EQ(out, std::vector<uint8_t>(12, 7));
}

// Without a source palette 4- and 8-bit indices read an opaque grey ramp;
// 1- and 2-bit ones their default palettes.
TEST(LineConverterBadInput, IndexRowsWithoutPalette) {
    std::vector<uint8_t> out(16);
    ASSERT_EQ(MdConvertRGB(std::vector<uint8_t>{0, 128, 255, 1}.data(), out.data(), 25, 36, 4),
              MOK);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 1, 1,
                                         1, 255}));
    // At 4 bits index 15 reads 255 from the ramp, unlike 4-bit grey source 28, where level 15
    // becomes 240.
    ASSERT_EQ(MdConvertRGB(std::vector<uint8_t>{0x0F}.data(), out.data(), 24, 1, 2), MOK);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6),
              (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
    // 0x1B is indices 0, 1, 2, 3. The default 2-bit palette steps by 64 and ends at 192, while
    // 2-bit grey source 27 steps by 85 up to 255.
    ASSERT_EQ(MdConvertRGB(std::vector<uint8_t>{0x1B}.data(), out.data(), 23, 1, 4), MOK);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12),
              (std::vector<uint8_t>{0, 0, 0, 64, 64, 64, 128, 128, 128, 192, 192, 192}));
}

}  // namespace
