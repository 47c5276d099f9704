// Strings and character sets: the UTF-8 conversions against the JVM's modified
// UTF-8, capacity boundaries, cut sequences, widening and narrowing, the
// byte-string wrappers and case folding.
#include "common/test_util.h"
#include "platform/platform.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lupex::test::Rng;
using lupex::test::TempDir;
using Units = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

// Modified UTF-8 of each unit string, as java.io.DataOutputStream.writeUTF
// writes it (without its two length bytes).
std::vector<Bytes> JavaModifiedUtf8(const std::vector<Units>& strings) {
    TempDir dir;
    // Reads one string per input line, as hex units split by spaces. The isEmpty test is needed
    // because splitting an empty line yields one empty piece, on which parseInt throws. The loop
    // over b starts at 2 to skip the length bytes, and each output line begins with "=".
    const char* source = R"(
import java.io.*; import java.nio.file.*;
public class Mutf8 {
  public static void main(String[] a) throws Exception {
    for (String line : Files.readAllLines(Paths.get(a[0]))) {
      StringBuilder s = new StringBuilder();
      if (!line.isEmpty()) for (String h : line.split(" ")) s.append((char) Integer.parseInt(h, 16));
      ByteArrayOutputStream bo = new ByteArrayOutputStream();
      new DataOutputStream(bo).writeUTF(s.toString());
      byte[] b = bo.toByteArray();
      StringBuilder o = new StringBuilder("=");
      for (int i = 2; i < b.length; i++) o.append(String.format("%02x", b[i] & 0xff));
      System.out.println(o);
    }
  }
})";
    lupex::test::WriteFile(dir / "Mutf8.java", source, strlen(source));
    std::ofstream in(dir / "in.txt");
    for (auto& s : strings) {
        // The space goes between units only, since a leading one would give Java an empty piece to
        // parse.
        for (size_t i = 0; i < s.size(); ++i) in << (i ? " " : "") << std::hex << s[i];
        in << "\n";
    }
    // Must come before Run, so that the buffered text is on disk when the Java process opens the
    // file.
    in.close();
    auto r = lupex::test::Run("cd " + dir.path().string() +
                              " && javac -d . Mutf8.java && java -cp . Mutf8 in.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Bytes> out;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        Bytes b;
        // Index 0 is the "=". For "=e282ac" i takes 1, 3 and 5 and gives three bytes; a bare "="
        // gives an empty entry, so results stay in step with the inputs.
        for (size_t i = 1; i + 1 < line.size(); i += 2)
            b.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
        out.push_back(b);
    }
    return out;
}

TEST(Utf8, MatchesTheJvmsModifiedUtf8) {
    LUPEX_REQUIRE_TOOL("javac");
    LUPEX_REQUIRE_TOOL("java");
    // Both sides of each length limit (one byte up to 0x7F, two up to 0x7FF, then three) and of
    // the surrogate ranges. 0x0000 is the exception: modified UTF-8 writes it as the two bytes C0
    // 80.
    const uint16_t edges[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                              0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF, 0x20AC, 0x00E9};
    std::vector<Units> strings;
    Rng rng(5);
    for (int i = 0; i < 200; ++i) {
        Units s(rng.Below(40));
        // About two units in three come from the edge table, the rest from the whole 16-bit range.
        // The 16 must match the number of entries in edges.
        for (auto& u : s) u = rng.Below(3) ? edges[rng.Below(16)] : uint16_t(rng.Next());
        strings.push_back(s);
    }
    strings.push_back({});
    strings.push_back({0xD83D, 0xDE00});  // a surrogate pair: three bytes per unit
    auto java = JavaModifiedUtf8(strings);
    // Stops the test here, because the loop below indexes java by the position in strings.
    ASSERT_EQ(java.size(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        const Units& s = strings[i];
        const Bytes& expect = java[i];
        // Room for the text, its terminator and 8 spare bytes. The 0xEE filling makes sure that
        // the 0 checked at out[n] was written by the call.
        Bytes out(expect.size() + 1 + 8, 0xEE);
        int32_t n =
            MWideCharToMultiByte(0, s.data(), int32_t(s.size()), out.data(), int32_t(out.size()));
        if (s.empty()) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_EQ(n, int32_t(expect.size())) << "string " << i;
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), out.begin())) << "string " << i;
        // The result leaves out the terminator, which still follows the text.
        EXPECT_EQ(out[size_t(n)], 0);
        // Back to units: both decoders give the original string.
        Units back(s.size() + 1, 0xEEEE);
        // The capacity is exactly the number of units: the counted decoder needs no room for a
        // terminator.
        EXPECT_EQ(MMultiByteToWideChar(0, expect.data(), int32_t(expect.size()), back.data(),
                                       int32_t(s.size())),
                  int32_t(s.size()));
        EXPECT_TRUE(std::equal(s.begin(), s.end(), back.begin())) << "string " << i;
        // The terminated forms stop at the first 0 unit.
        Units upToZero(s.begin(), std::find(s.begin(), s.end(), 0));
        upToZero.push_back(0);
        Bytes z(expect.size() + 2);
        int32_t zn = MUnicodeToUTF8(upToZero.data(), z.data(), int32_t(z.size()));
        // A null destination with capacity 0 only measures, and must return the same count as the
        // real conversion.
        EXPECT_EQ(MUnicodeToUTF8(upToZero.data(), nullptr, 0), zn);
        Units zback(upToZero.size() + 1);
        EXPECT_EQ(MUTF8ToUnicode(z.data(), zback.data(), int32_t(zback.size())),
                  int32_t(upToZero.size() - 1));
        EXPECT_TRUE(std::equal(upToZero.begin(), upToZero.end(), zback.begin())) << "string " << i;
    }
}

TEST(Utf8, CapacityBoundaries) {
    struct Case {
        Units src;
        // Capacity of the output, terminator included. Only whole sequences are stored: 0x20AC
        // needs 3 + 1 bytes, so 3 give an empty text and 4 the full one. In the last case DF BF
        // and the terminator fill all 3 bytes and 0x41 is dropped.
        int32_t dstBytes;
        Bytes bytes;
        // Bytes stored without the terminator, so one less than the size of bytes.
        int32_t result;
    } cases[] = {
        {{0x41, 0x0000, 0x20AC}, 16, {0x41, 0xC0, 0x80, 0xE2, 0x82, 0xAC, 0x00}, 6},
        {{0x20AC}, 3, {0x00}, 0},
        {{0x20AC}, 4, {0xE2, 0x82, 0xAC, 0x00}, 3},
        {{0x41, 0x42}, 2, {0x41, 0x00}, 1},
        {{0x41}, 1, {0x00}, 0},
        {{0x7FF, 0x41}, 3, {0xDF, 0xBF, 0x00}, 2},
    };
    for (auto& c : cases) {
        Bytes out(16, 0xEE);
        EXPECT_EQ(
            MWideCharToMultiByte(0, c.src.data(), int32_t(c.src.size()), out.data(), c.dstBytes),
            c.result);
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin()));
        EXPECT_EQ(out[c.bytes.size()], 0xEE);  // nothing written beyond
    }
    const uint16_t a0[] = {0x41, 0};
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The same room rule in the terminated form: one byte holds the terminator alone.
    EXPECT_EQ(MUnicodeToUTF8(a0, out, 1), 0);
    EXPECT_EQ(MUnicodeToUTF8(a0, out, 2), 1);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(out[1], 0x00);
    const uint8_t bad[] = {0x41, 0xFF, 0};
    uint16_t units[4];
    // 0xFF cannot start a sequence. The whole call reports -1, although 0x41 before it is valid.
    EXPECT_EQ(MUTF8ToUnicode(bad, units, 4), -1);
    // A continuation byte with no lead byte is refused even when only measuring.
    EXPECT_EQ(MUTF8ToUnicode(reinterpret_cast<const uint8_t*>("\x80"), nullptr, 0), -1);
    const uint8_t e9[] = {0xC3, 0xA9, 0};
    EXPECT_EQ(MUTF8ToUnicode(e9, nullptr, 0), 1);
    EXPECT_EQ(MUTF8ToUnicode(e9, units, 1), 0);  // no room for the unit and its terminator
    EXPECT_EQ(MUTF8ToUnicode(e9, units, 2), 1);
    EXPECT_EQ(units[0], 0xE9);
    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    // One unit of room is enough here, unlike the terminated call with capacity 1 above, which
    // must keep that unit for the 0.
    EXPECT_EQ(MMultiByteToWideChar(0, euro, 3, units, 1), 1);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(MMultiByteToWideChar(0, euro, 0, units, 1), 0);
    EXPECT_EQ(MMultiByteToWideChar(0, nullptr, 3, units, 1), 0);
    // In the counted form a null destination gives 0; it does not measure as MUnicodeToUTF8 does.
    EXPECT_EQ(MWideCharToMultiByte(0, units, 1, nullptr, 4), 0);
}

// Exact-size heap copies, so that AddressSanitizer sees any read past the input.
template <size_t N>
std::unique_ptr<uint8_t[]> Exact(const uint8_t (&b)[N]) {
    std::unique_ptr<uint8_t[]> p(new uint8_t[N]);
    memcpy(p.get(), b, N);
    return p;
}

TEST(Utf8, CutSequencesAreNeverReadPast) {
    uint16_t units[8] = {};
    const uint8_t cut3[] = {0x41, 0xE2, 0x82};
    auto p = Exact(cut3);
    // 0xE2 announces three bytes but only two are left. The cut sequence is dropped and the units
    // before it are kept, with no -1.
    EXPECT_EQ(MMultiByteToWideChar(0, p.get(), 3, units, 8), 1);
    EXPECT_EQ(units[0], 0x41);
    const uint8_t cut2[] = {0xC3};
    auto q = Exact(cut2);
    // The heap block is one byte long, so looking for the second byte of the sequence would
    // already be out of bounds.
    EXPECT_EQ(MMultiByteToWideChar(0, q.get(), 1, units, 8), 0);
    // A terminator inside a sequence ends the text before it.
    const uint8_t nul3[] = {0x41, 0xE2, 0x00};
    auto r = Exact(nul3);
    EXPECT_EQ(MUTF8ToUnicode(r.get(), units, 8), 1);
    EXPECT_EQ(units[1], 0);
    EXPECT_EQ(MUTF8ToUnicode(r.get(), nullptr, 0), 1);
    const uint8_t nul2[] = {0xE2, 0x82, 0x00};
    auto s = Exact(nul2);
    // The terminator now stands in place of the third byte, so nothing comes before the broken
    // sequence and the count is 0.
    EXPECT_EQ(MUTF8ToUnicode(s.get(), units, 8), 0);
    // Starts on the 0xE2, whose next byte is the terminator. Only the lead byte may be consumed,
    // otherwise a loop over the text would step past its end.
    const uint8_t* cursor = r.get() + 1;
    int32_t len = 0;
    getWideChar(&cursor, &len);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(cursor, r.get() + 2);  // stopped at the terminator
    const uint8_t ok[] = {0xE2, 0x82, 0xAC, 0x41};
    cursor = ok;
    // The cursor moves by len on each call: three bytes for the first character, which leaves it
    // on 0x41 for the next.
    EXPECT_EQ(getWideChar(&cursor, &len), 0x20AC);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(getWideChar(&cursor, &len), 0x41);
    EXPECT_EQ(len, 1);
}

TEST(WideningAndNarrowing, CountsIncludeTheTerminator) {
    uint16_t w[8];
    // Two characters and the 0. The UTF-8 conversions above leave the terminator out of their
    // counts.
    EXPECT_EQ(MCharToWChar("ab", w, 5), 3);
    EXPECT_EQ(w[0], 'a');
    EXPECT_EQ(w[1], 'b');
    EXPECT_EQ(w[2], 0);
    // A short buffer cuts the text but still ends it: 'a' and the 0 make 2.
    EXPECT_EQ(MCharToWChar("ab", w, 2), 2);
    EXPECT_EQ(w[1], 0);
    w[0] = 0x1234;
    // With no room the result is 1 although nothing is stored, which the marker 0x1234 shows.
    EXPECT_EQ(MCharToWChar("ab", w, 0), 1);
    EXPECT_EQ(w[0], 0x1234);
    EXPECT_EQ(MCharToWChar("\xE9", w, 4), 2);
    // As a signed byte 0xE9 is -23, and -23 in 16 bits is 0xFFE9.
    EXPECT_EQ(w[0], 0xFFE9);  // sign extension is the interface
    const uint16_t src[] = {'x', 0x0141, 'y', 0};
    char n[8];
    // Only the low byte of each unit is kept, so 0x0141 becomes 0x41, 'A'. Three characters and
    // the terminator make 4.
    EXPECT_EQ(MWCharToChar(src, n, 8), 4);
    EXPECT_EQ(n[1], 'A');
    const uint16_t stop[] = {'x', 0x0100, 'y', 0};
    EXPECT_EQ(MWCharToChar(stop, n, 8), 2);  // a unit whose low byte is 0 ends the string
    EXPECT_STREQ(n, "x");
    EXPECT_EQ(MWCharToChar(src, n, -1), 0);
    EXPECT_EQ(MCharToWChar(nullptr, w, 4), 0);
}

TEST(ByteStrings, WrappersAndNumbers) {
    EXPECT_EQ(MSCsICmp("JPEG", "jpeg"), 0);
    EXPECT_NE(MSCsICmp("\xC9", "\xE9"), 0);  // only A to Z fold, whatever the locale
    EXPECT_LT(MSCsICmp("abc", "ABD"), 0);
    EXPECT_GT(MSCsICmp("abcd", "ABC"), 0);
    EXPECT_EQ(MSCsNICmp("JPEGX", "jpegy", 4), 0);
    EXPECT_NE(MSCsNICmp("JPEGX", "jpegy", 5), 0);
    EXPECT_EQ(MSCsNICmp("a", "b", 0), 0);
    EXPECT_EQ(MSCsNCmp("abc", "abd", 2), 0);
    // A negative count compares nothing, just as 0 does.
    EXPECT_EQ(MSCsNCmp("abc", "abd", -1), 0);
    EXPECT_LT(MSCsCmp("abc", "abd"), 0);
    const char* path = "/a/b.c/d.jpg";
    EXPECT_EQ(MSCsRChr(path, '.'), path + 8);
    EXPECT_EQ(MSCsRChr(path, 0x100 | '/'), path + 6);  // c reduced to a byte
    EXPECT_EQ(MSCsChr(path, '.'), path + 4);
    EXPECT_EQ(MSCsStr(path, "b.c"), path + 3);
    EXPECT_EQ(MSCsLen(path), 12);
    char buf[32];
    EXPECT_EQ(MSCsCpy(buf, "ab"), buf);
    MSCsCat(buf, "cd");
    EXPECT_STREQ(buf, "abcd");
    MSCsNCpy(buf, "xyz", 2);
    // Two characters are copied and no terminator is added, so the "cd" of the earlier text
    // remains.
    EXPECT_STREQ(buf, "xycd");
    EXPECT_EQ(MSSprintf(buf, "%d-%s", 42, "x"), 4);
    EXPECT_STREQ(buf, "42-x");
    struct IntCase {
        const char* s;
        int32_t v;
    } ints[] = {{"123", 123},
                {" -77x", -77},
                {"3000000000", INT32_MAX},
                {"-3000000000", INT32_MIN},
                {"abc", 0}};
    for (auto c : ints) {
        // Leading blanks are skipped, parsing stops at the first other character, and values
        // beyond 32 bits clamp to the nearest limit. MStol must give the same 32-bit results.
        EXPECT_EQ(MStoi(c.s), c.v) << c.s;
        EXPECT_EQ(MStol(c.s), c.v) << c.s;
    }
    EXPECT_EQ(MStoi64("-9000000000"), -9000000000ll);
    struct UlCase {
        const char* s;
        int32_t base;
        uint32_t v;
    } uls[] = {{"4294967295", 10, 0xFFFFFFFFu},
               {"4294967296", 10, 0xFFFFFFFFu},
               {"-1", 10, 0xFFFFFFFFu},
               {"-5", 10, 0xFFFFFFFBu},
               {"0x1F", 16, 31},
               {"99999999999999999999", 10, 0xFFFFFFFFu},
               {"18446744069414584321", 10, 0xFFFFFFFFu},
               {" 18446744073709551000", 10, 0xFFFFFFFFu},
               {" -4294967295", 10, 1u},
               {"-4294967296", 10, 0xFFFFFFFFu}};
    // Magnitudes above 32 bits give 0xFFFFFFFF; smaller ones with a minus are negated modulo 2^32,
    // so -5 gives 0xFFFFFFFB. 18446744069414584321 is 2^64 - 4294967295 and has the same 64 bits
    // as -4294967295, yet the first must clamp and the second give 1. Looking at the wrapped
    // 64-bit value alone cannot tell them apart.
    for (auto c : uls) EXPECT_EQ(MSCsToUL(c.s, nullptr, c.base), c.v) << c.s;
    char* end = nullptr;
    const char* num = "12ab";
    EXPECT_EQ(MSCsToUL(num, &end, 10), 12u);
    EXPECT_EQ(end, num + 2);
}

TEST(WideStrings, Helpers) {
    const uint16_t s[] = {'a', 'b', 'c', 'b', 'c', 0};
    const uint16_t bc[] = {'b', 'c', 0};
    const uint16_t empty[] = {0};
    const uint16_t longer[] = {'a', 'b', 'c', 'b', 'c', 'd', 0};
    EXPECT_EQ(MWCsLen(s), 5);
    EXPECT_EQ(MWCsLen(nullptr), 0);
    // "bc" occurs at 1 and at 3; the first match wins.
    EXPECT_EQ(MWCsStr(s, bc), s + 1);
    EXPECT_EQ(MWCsStr(s, empty), s);
    // All five units of s match before s ends, so the search must stop at the terminator of s.
    EXPECT_EQ(MWCsStr(s, longer), nullptr);
    EXPECT_EQ(MWCsStr(nullptr, bc), nullptr);
    uint16_t buf[16];
    EXPECT_EQ(MWCsCpy(buf, bc), buf);
    EXPECT_EQ(MWCsCat(buf, s), buf);
    EXPECT_EQ(MWCsLen(buf), 7);
    // The appended text starts on the old terminator of "bc", giving 2 + 5 = 7 units.
    EXPECT_EQ(buf[2], 'a');
    // Source and destination may be the same string.
    EXPECT_EQ(MWCsCpy(buf, buf), buf);
    EXPECT_EQ(MWCsCpy(nullptr, s), nullptr);
    EXPECT_EQ(MWCsCat(buf, nullptr), nullptr);
}

TEST(CaseFolding, OnlyAsciiLetters) {
    // '[', '`' and '{' are direct neighbours of the letter ranges and catch a range test that is
    // off by one.
    char s[] = "AbZ\xC9\xE9-[`{";
    EXPECT_EQ(MSCsMakeUpper(s), MOK);
    EXPECT_STREQ(s, "ABZ\xC9\xE9-[`{");
    EXPECT_EQ(MSCsMakeLower(s), MOK);
    EXPECT_STREQ(s, "abz\xC9\xE9-[`{");
    // 0xC9 and 0x130 are capital letters outside ASCII and must stay as they are; '@' comes just
    // before 'A'.
    uint16_t w[] = {'A', 'z', 0xC9, 0x130, '@', 0};
    EXPECT_EQ(MWCsMakeLower(w), MOK);
    EXPECT_EQ(w[0], 'a');
    EXPECT_EQ(w[2], 0xC9);
    EXPECT_EQ(w[3], 0x130);
    // Works on the lower-cased array, since both functions change the string in place.
    EXPECT_EQ(MWCsMakeUpper(w), MOK);
    EXPECT_EQ(w[1], 'Z');
    EXPECT_EQ(w[4], '@');
    EXPECT_EQ(MSCsMakeLower(nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(MSCsMakeUpper(nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(MWCsMakeLower(nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(MWCsMakeUpper(nullptr), MERR_INVALID_PARAM);
}

}  // namespace
