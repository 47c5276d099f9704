// Utility kit: number and version texts, fitting rectangles, file-name helpers
// (against Python's posixpath) and point and rectangle arithmetic.
#include "common/test_util.h"
#include "platform/platform.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using lupex::test::Rng;

TEST(NumberText, DigitsAndCutting) {
    struct Case {
        // The size counts the terminator, and a number that does not fit keeps its leading digits:
        // 12345 in 3 bytes gives "12" and the result 2, the characters stored.
        uint32_t value, size;
        const char* text;
        int32_t result;
    } cases[] = {{0, 2, "0", 1},
                 {12345, 3, "12", 2},
                 {12345, 6, "12345", 5},
                 {12345, 5, "1234", 4},
                 {4294967295u, 11, "4294967295", 10},
                 {7, 1, "", 0}};
    for (auto c : cases) {
        char buf[16];
        // With no 0 in the buffer beforehand, the string comparison also shows that the terminator
        // was written.
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(ODK_U2Str(c.value, buf, c.size), c.result) << c.value << "/" << c.size;
        EXPECT_STREQ(buf, c.text);
    }
    char guard = 'g';
    EXPECT_EQ(ODK_U2Str(5, &guard, 0), 0);  // no room at all: nothing written
    EXPECT_EQ(guard, 'g');
}

TEST(VersionText, RoomRuleForEverySize) {
    // 14 characters, so 15 bytes hold it whole.
    const std::string full = "1.2.0.01302007";
    for (uint32_t size = 1; size <= 20; ++size) {
        char buf[32];
        memset(buf, 'x', sizeof buf);
        MStatus st = ODK_FormatVersionInfo(1, 2, 0, "01302007", buf, size);
        // The numbers with their three dots, "1.2.0.", take 6 characters and the terminator a
        // seventh. Below 7 the call fails instead of cutting the numbers.
        if (size <= 6) {
            EXPECT_EQ(st, MERR_BUFFER_TOO_SMALL) << size;
        } else {
            EXPECT_EQ(st, MOK) << size;
            // Sizes 7 to 14 keep "1.2.0." and the first size - 7 characters of the text.
            EXPECT_EQ(std::string(buf), size >= 15 ? full : full.substr(0, size - 1)) << size;
        }
        EXPECT_EQ(buf[size], 'x') << size;  // never beyond the buffer
        char empty[32];
        st = ODK_FormatVersionInfo(1, 2, 0, "", empty, size);
        // An empty text drops the last dot, and "1.2.0" would fit in 6 bytes, but the limit stays
        // at 7.
        EXPECT_EQ(st, size >= 7 ? MOK : MERR_BUFFER_TOO_SMALL) << size;
        if (st == MOK) EXPECT_STREQ(empty, "1.2.0");
    }
    char buf[64];
    EXPECT_EQ(ODK_FormatVersionInfo(4, 0, 48, "", buf, 64), MOK);
    EXPECT_STREQ(buf, "4.0.48");
    // The largest unsigned values must not print as negative numbers; the text takes 34
    // characters.
    EXPECT_EQ(ODK_FormatVersionInfo(4294967295u, 4294967295u, 4294967295u, "x", buf, 64), MOK);
    EXPECT_STREQ(buf, "4294967295.4294967295.4294967295.x");
    // A null text is refused, whereas the empty one above is accepted.
    EXPECT_EQ(ODK_FormatVersionInfo(1, 2, 0, nullptr, buf, 64), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_FormatVersionInfo(1, 2, 0, "x", nullptr, 64), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_FormatVersionInfo(1, 2, 0, "x", buf, 0), MERR_INVALID_PARAM);
    int32_t ma = 0, mi = 0, bu = 0;
    EXPECT_EQ(ODKUTILS_GetVersionInfo(&ma, &mi, &bu, buf, 64), MOK);
    // One sum checks all three numbers: 1 * 100 + 2 * 10 + 0.
    EXPECT_EQ(ma * 100 + mi * 10 + bu, 120);
    EXPECT_STREQ(buf, "1.2.0.01302007");
    // The number outputs are optional, and a size of -1 is accepted.
    EXPECT_EQ(ODKUTILS_GetVersionInfo(nullptr, nullptr, nullptr, buf, -1), MOK);
}

TEST(PixelSizes, ByFormatCode) {
    // Goes below 0 and past the two 16-bit codes on purpose: other codes, negative ones included,
    // fall back to 24 bits and 3 bytes.
    for (int32_t code = -2; code < 12; ++code) {
        bool sixteen = code == 5 || code == 6;
        EXPECT_EQ(ODK_GetColorDepth(code), sixteen ? 16 : 24);
        EXPECT_EQ(ODK_GetPixelBytes(code), sixteen ? 2 : 3);
    }
}

TEST(FitIn, ShrinksAndCentres) {
    struct Case {
        MIntRect bounds, rect, expect;
        // In thousandths, rounded down: 100 / 200 gives 500, and 100 / 3000 gives 33. A rectangle
        // that already fits is only centred, with 1000. The 3000 by 1 case keeps a height of 1
        // where scaling would leave 0, and its width is the full 100, not 3000 * 33 / 1000 = 99.
        // In the last case the width of 4000000000 does not fit in 32 signed bits, and the scale
        // rounds to 0.
        int32_t scale;
    } cases[] = {
        {{0, 0, 100, 100}, {0, 0, 200, 100}, {0, 25, 100, 75}, 500},
        {{0, 0, 100, 100}, {10, 10, 60, 30}, {25, 40, 75, 60}, 1000},
        {{0, 0, 100, 100}, {0, 0, 3000, 1}, {0, 49, 100, 50}, 33},
        {{0, 0, 100, 100}, {0, 0, 1, 3000}, {49, 0, 50, 100}, 33},
        {{10, 20, 110, 70}, {0, 0, 100, 100}, {35, 20, 85, 70}, 500},
        {{0, 0, 100, 100}, {-2000000000, 0, 2000000000, 10}, {0, 49, 100, 50}, 0},
    };
    for (auto& c : cases) {
        // The rectangle is both input and output: its size is read, then it is replaced by the
        // fitted one. Its old position has no influence.
        MIntRect r = c.rect;
        int32_t scale = -1;
        EXPECT_EQ(ODK_GetFitinSize(&c.bounds, &r, &scale), MOK);
        EXPECT_TRUE(ODK_EqualRect(&r, &c.expect))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(scale, c.scale);
    }
    // A width of 0 is enough to make a rectangle empty, and it is refused both as bounds and as
    // the rectangle to fit.
    MIntRect b{0, 0, 100, 100}, empty{5, 5, 5, 9}, r{0, 0, 10, 10};
    EXPECT_EQ(ODK_GetFitinSize(&b, &empty, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_GetFitinSize(&empty, &r, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_GetFitinSize(nullptr, &r, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(ODK_GetFitinSize(&b, &r, nullptr), MOK);
}

struct Split {
    std::string dir, name, ext;
};

Split SplitPath(const char* path) {
    // 256 bytes hold the longest path the splitter accepts, 255 characters and the terminator.
    char dir[256], name[256], ext[256];
    EXPECT_EQ(ODK_SplitFullPath(nullptr, path, dir, name, ext), MOK) << path;
    return {dir, name, ext};
}

TEST(FileNames, SplitMatchesPosixpath) {
    LUPEX_REQUIRE_TOOL(lupex::test::Python());
    const char* paths[] = {"/abs/file.txt", "archive.tar.gz", "dir.x/file", "a/b/", "/file",
                           "plain",         "x/y.z/w.jpg",    "file.",      "/",    "a.b/c.d/e"};
    std::string args;
    // The paths reach the shell in single quotes, so none in the table may contain one.
    for (const char* p : paths) args += std::string(" '") + p + "'";
    // P.split removes the slash after the directory while ODK_SplitFullPath keeps it, so the
    // script puts it back unless the head is empty or, as for "/file", already ends in one.
    auto r = lupex::test::Run(
        std::string(lupex::test::Python()) +
        " -c \"import sys, posixpath as P\nfor p in sys.argv[1:]:\n"
        " h, t = P.split(p); n, e = P.splitext(t)\n"
        " print((h + '/' if h and not h.endswith('/') else h) + '|' + n + '|' + e)\"" +
        args);
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.output);
    for (const char* p : paths) {
        std::string line;
        // Python prints one line per argument in the order given, which keeps the lines in step
        // with paths.
        std::getline(lines, line);
        Split s = SplitPath(p);
        EXPECT_EQ(s.dir + "|" + s.name + "|" + s.ext, line) << p;
        const char* ext = ODK_GetFileExt(p);
        // No extension is a null pointer here but an empty string from the splitter, so null is
        // mapped to empty before comparing.
        EXPECT_EQ(ext ? std::string(ext) : std::string(), s.ext) << p;
    }
}

TEST(FileNames, WhereTheRulesDifferFromPosixpath) {
    // A name that is only a dot and letters is all extension; '\' separates too.
    Split s = SplitPath(".name");
    // posixpath would call this a name without an extension.
    EXPECT_EQ(s.ext, ".name");
    EXPECT_EQ(s.name, "");
    s = SplitPath("c:\\dir\\pic.jpg");
    EXPECT_EQ(s.dir, "c:\\dir\\");
    EXPECT_EQ(s.name, "pic");
    EXPECT_EQ(s.ext, ".jpg");
    // The dot belongs to the directory part, as the last separator comes after it.
    EXPECT_STREQ(ODK_GetFileExt("a.b\\c"), nullptr);
    EXPECT_STREQ(ODK_GetFileExt("x/"), nullptr);
    EXPECT_STREQ(ODK_GetFileExt(""), nullptr);
    EXPECT_STREQ(ODK_GetFileExt(nullptr), nullptr);
    // Optional outputs, refusals.
    char name[256] = "junk";
    // Null outputs are skipped and the others still filled.
    EXPECT_EQ(ODK_SplitFullPath(nullptr, "/a/b.c", nullptr, name, nullptr), MOK);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(ODK_SplitFullPath(nullptr, "", nullptr, name, nullptr), MERR_INVALID_PARAM);
    // The refused call still clears the output, which held "b" from the call before.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(ODK_SplitFullPath(nullptr, nullptr, nullptr, name, nullptr), MERR_INVALID_PARAM);
    // One character over the limit: 256 are refused and 255 accepted, as the terminator takes the
    // last of 256 bytes.
    std::string longPath(256, 'a');
    EXPECT_EQ(ODK_SplitFullPath(nullptr, longPath.c_str(), nullptr, name, nullptr),
              MERR_INVALID_PARAM);
    longPath.resize(255);
    EXPECT_EQ(ODK_SplitFullPath(nullptr, longPath.c_str(), nullptr, name, nullptr), MOK);
    EXPECT_EQ(std::string(name), longPath);
    // Over a pool with no room the working copy cannot be made.
    std::vector<uint8_t> block(64);
    MMemHandle pool = MMemMgrCreate(block.data(), 64);
    EXPECT_EQ(ODK_SplitFullPath(pool, "/a/b", nullptr, name, nullptr), MERR_NO_MEMORY);
}

TEST(Rectangles, DocumentedResults) {
    // The nonzero start value of out shows that a failed intersection clears it.
    MIntRect a{0, 0, 10, 10}, b{10, 0, 20, 10}, out{1, 1, 1, 1};
    // The right and bottom edges lie outside a rectangle, so a ends where b begins and they share
    // no point.
    EXPECT_EQ(ODK_IntersectRect(&out, &a, &b), 0);  // touching edges only
    EXPECT_TRUE(ODK_IsRectNull(&out));
    EXPECT_EQ(ODK_UnionRect(&out, &a, &b), 1);
    EXPECT_EQ(out.right, 20);
    MIntRect e1{5, 5, 5, 5}, e2{6, 6, 6, 6};
    EXPECT_EQ(ODK_UnionRect(&out, &e1, &e2), 1);  // empty inputs take part
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.right, 6);
    MIntRect c{-3, -3, 0, 0};
    MIntPoint p = ODK_RectCenterPoint(&c);
    // The middle of -3 and 0 is -1.5 and rounds down to -2, where plain integer division would
    // give -1.
    EXPECT_EQ(p.x, -2);
    EXPECT_EQ(p.y, -2);
    // Null rectangles give points of -1, but a size and width of 0.
    p = ODK_RectCenterPoint(nullptr);
    EXPECT_EQ(p.x, -1);
    p = ODK_RectTopLeft(nullptr);
    EXPECT_EQ(p.y, -1);
    p = ODK_RectBottomRight(&a);
    EXPECT_EQ(p.x, 10);
    p = ODK_GetRectSize(nullptr);
    EXPECT_EQ(p.x, 0);
    p = ODK_GetRectSize(&b);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    // A null rectangle counts as empty, but not as a null rectangle.
    EXPECT_EQ(ODK_IsRectEmpty(nullptr), 1);
    EXPECT_EQ(ODK_IsRectNull(nullptr), 0);
    EXPECT_EQ(ODK_PtInRect(&a, 9, 9), 1);
    EXPECT_EQ(ODK_PtInRect(&a, 10, 9), 0);
    EXPECT_EQ(ODK_PtInRect(nullptr, 0, 0), 0);
    EXPECT_EQ(ODK_GetRectWidth(nullptr), 0);
    EXPECT_EQ(ODK_IntersectRect(nullptr, &a, &b), 0);
    EXPECT_EQ(ODK_EqualRect(&a, &a), 1);
    EXPECT_EQ(ODK_EqualRect(&a, &b), 0);
    EXPECT_EQ(ODK_EqualRect(&a, nullptr), 0);
    MIntRect r;
    EXPECT_EQ(ODK_SetRect(&r, 1, 2, 3, 4), &r);
    ODK_OffsetRect(&r, 10, 20);
    // The amounts are left, top, right and bottom, each pushing its edge outwards. The offset
    // gives {11, 22, 13, 24}, and this turns it into {10, 20, 16, 28}.
    ODK_InflateRect(&r, 1, 2, 3, 4);
    MIntRect expect{10, 20, 16, 28};
    EXPECT_TRUE(ODK_EqualRect(&r, &expect));
    MIntRect flipped{5, 9, 1, 2};
    // Swaps left with right and top with bottom where they are in the wrong order.
    ODK_NormalizeRect(&flipped);
    MIntRect normal{1, 2, 5, 9};
    EXPECT_TRUE(ODK_EqualRect(&flipped, &normal));
    EXPECT_EQ(ODK_NormalizeRect(nullptr), nullptr);
    EXPECT_EQ(ODK_SetRectEmpty(&r), &r);
    EXPECT_TRUE(ODK_IsRectNull(&r));
    MIntPoint pt;
    ODK_PointSet(&pt, 3, 4);
    ODK_PointOffset(&pt, -1, 1);
    EXPECT_EQ(ODK_PointIsEqual(&pt, 2, 5), 1);
    EXPECT_EQ(ODK_PointIsEqual(nullptr, 0, 0), 0);
    EXPECT_EQ(ODK_PointSet(nullptr, 1, 1), nullptr);
    // Extreme coordinates wrap instead of overflowing.
    MIntRect huge{INT32_MIN, 0, INT32_MAX, 1};
    // The true width is 2^32 - 1, which is -1 in 32 signed bits.
    EXPECT_EQ(ODK_GetRectWidth(&huge), -1);
    p = ODK_RectCenterPoint(&huge);
    // The exact middle is -0.5, rounded down as above.
    EXPECT_EQ(p.x, -1);
}

TEST(Rectangles, IntersectionAndUnionIdentities) {
    Rng rng(11);
    auto rnd = [&] {
        MIntRect r{int32_t(rng.Below(200)) - 100, int32_t(rng.Below(200)) - 100, 0, 0};
        // Widths and heights run from -10 to 109, so some rectangles are empty or inverted.
        r.right = r.left + int32_t(rng.Below(120)) - 10;
        r.bottom = r.top + int32_t(rng.Below(120)) - 10;
        return r;
    };
    for (int i = 0; i < 2000; ++i) {
        MIntRect a = rnd(), b = rnd(), in, un;
        int32_t hit = ODK_IntersectRect(&in, &a, &b);
        ODK_UnionRect(&un, &a, &b);
        for (int k = 0; k < 20; ++k) {
            int32_t x = int32_t(rng.Below(260)) - 130, y = int32_t(rng.Below(260)) - 130;
            bool both = ODK_PtInRect(&a, x, y) && ODK_PtInRect(&b, x, y);
            // Membership in the intersection must hold exactly when the point is in both. For the
            // union only one direction is tested, because the surrounding rectangle also covers
            // points that are in neither.
            ASSERT_EQ(ODK_PtInRect(&in, x, y) == 1, both);
            if (ODK_PtInRect(&a, x, y) || ODK_PtInRect(&b, x, y))
                ASSERT_EQ(ODK_PtInRect(&un, x, y), 1);
        }
        // The return value must agree with the rectangle that was stored.
        ASSERT_EQ(hit, ODK_IsRectEmpty(&in) ? 0 : 1);
        MIntRect n = a;
        ODK_NormalizeRect(&n);
        // Normalizing a second time must change nothing.
        MIntRect twice = n;
        ODK_NormalizeRect(&twice);
        ASSERT_TRUE(ODK_EqualRect(&n, &twice));
    }
}

}  // namespace
