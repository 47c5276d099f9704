// Header detection and parsing against what independent tools report about
// real files, the Exif thumbnail, and truncated copies of every sample.
#include <gtest/gtest.h>

#include <set>

#include "imaging/detect/header_samples.h"
#include "imaging/imaging.h"
#include "imaging/imaging_test_util.h"

namespace {

using lupex::test::imaging::HeaderSample;
using lupex::test::imaging::HeaderSamples;
using lupex::test::imaging::MemoryStream;

// A macro and not a function, because a failed ASSERT has to return from the test body itself.
#define REQUIRE_SAMPLES()                \
    LUPEX_REQUIRE_HEADER_SAMPLE_TOOLS(); \
    ASSERT_TRUE(HeaderSamples().error.empty()) << HeaderSamples().error

// A negative expectation means the manifest row says nothing about this value, so nothing is
// compared.
void ExpectValue(int expected, int32_t actual, const char* what, const HeaderSample& s) {
    if (expected >= 0) EXPECT_EQ(actual, expected) << what << " of " << s.name;
}

// Both queries put the stream back where it was, from any position.
TEST(HeaderInfo, MatchesTheToolsAndRestoresThePosition) {
    REQUIRE_SAMPLES();
    for (const HeaderSample& s : HeaderSamples().samples) {
        MemoryStream stream(s.bytes);
        const int32_t start = int32_t(s.bytes.size() / 2);
        ASSERT_EQ(MStreamSeek(stream.get(), MSTREAM_SEEK_START, start), 0);
        // 99 and -5 are values no sample expects, so an output the query failed to write shows up
        // wherever the row gives a value to compare.
        uint32_t format = 99;
        MdSize size = {-5, -5};
        int32_t kind = -5, bits = -5;
        EXPECT_EQ(MdUtilsGetImgInfoEx(stream.get(), &format, &size, &kind, &bits), s.status)
            << s.name;
        EXPECT_EQ(MStreamTell(stream.get()), start) << s.name;
        EXPECT_EQ(format, s.format) << s.name;
        ExpectValue(s.width, size.width, "width", s);
        ExpectValue(s.height, size.height, "height", s);
        // A kind given in the row is compared as it is. Without one, a JPEG is skipped by passing
        // -1, while every other format must report kind 0.
        ExpectValue(s.kind >= 0                       ? s.kind
                    : s.format == MD_FILE_FORMAT_JPEG ? -1
                                                      : 0,
                    kind, "kind", s);
        ExpectValue(s.bits, bits, "bits", s);

        // The format alone is answered for every recognised header.
        format = 99;
        // With only the format asked for, the answer depends on recognition alone. A sample whose
        // full query fails with s.status can still give MOK here.
        EXPECT_EQ(MdUtilsGetImgInfoEx(stream.get(), &format, nullptr, nullptr, nullptr),
                  s.format ? MOK : MERR_UNSUPPORTED)
            << s.name;
        EXPECT_EQ(format, s.format) << s.name;
        MdSize again = {};
        bits = -5;
        // The shorter query has no kind output and is given no format pointer, yet it must return
        // the same status, size and bit depth as the full one.
        EXPECT_EQ(MdUtilsGetImgInfo(stream.get(), nullptr, &again, &bits), s.status) << s.name;
        ExpectValue(s.width, again.width, "width", s);
        ExpectValue(s.bits, bits, "bits", s);
        EXPECT_EQ(MStreamTell(stream.get()), start) << s.name;
    }
}

TEST(HeaderInfo, FileStreamsAnswerAsMemoryStreams) {
    REQUIRE_SAMPLES();
    for (const HeaderSample& s : HeaderSamples().samples) {
        // The same sample files are opened from disk, so a difference from the previous test
        // points at the stream type and not at the data.
        MStream* f =
            MStreamOpenFromFileS((HeaderSamples().dir / s.name).c_str(), MSTREAM_MODE_READ);
        ASSERT_NE(f, nullptr) << s.name;
        // A small non-zero offset, so that a query which merely rewinds the file would be noticed.
        ASSERT_EQ(MStreamSeek(f, MSTREAM_SEEK_START, 3), 0);
        uint32_t format = 99;
        MdSize size = {-5, -5};
        int32_t kind = -5, bits = -5;
        EXPECT_EQ(MdUtilsGetImgInfoEx(f, &format, &size, &kind, &bits), s.status) << s.name;
        EXPECT_EQ(format, s.format) << s.name;
        ExpectValue(s.width, size.width, "width", s);
        ExpectValue(s.height, size.height, "height", s);
        ExpectValue(s.bits, bits, "bits", s);
        EXPECT_EQ(MStreamTell(f), 3) << s.name;
        MStreamClose(f);
    }
}

TEST(HeaderInfo, ThumbnailsMatchTheExifTools) {
    REQUIRE_SAMPLES();
    for (const HeaderSample& s : HeaderSamples().samples) {
        MemoryStream stream(s.bytes);
        uint32_t format = 99;
        MdSize size = {-5, -5};
        int32_t kind = -5, bits = -5;
        EXPECT_EQ(MdUtilsGetThumbImgInfoEx(stream.get(), &format, &size, &kind, &bits),
                  s.thumbStatus)
            << s.name;
        // The format is that of the containing image and is expected even when there is no
        // thumbnail to report.
        EXPECT_EQ(format, s.format) << s.name;
        EXPECT_EQ(MStreamTell(stream.get()), 0) << s.name;
        // The remaining outputs mean something only when a thumbnail was found.
        if (s.thumbStatus != MOK) continue;
        ExpectValue(s.thumbWidth, size.width, "thumbnail width", s);
        ExpectValue(s.thumbHeight, size.height, "thumbnail height", s);
        ExpectValue(s.thumbKind, kind, "thumbnail kind", s);
        ExpectValue(s.thumbBits, bits, "thumbnail bits", s);
    }
    EXPECT_EQ(MdUtilsGetThumbImgInfoEx(nullptr, nullptr, nullptr, nullptr, nullptr),
              MERR_INVALID_PARAM);
}

// Every prefix of every sample: only the documented statuses, never an
// out-of-bounds read (the sanitizer build), and the position put back.
TEST(HeaderInfo, TruncatedCopiesAnswerOnlyDocumentedStatuses) {
    REQUIRE_SAMPLES();
    const std::set<MStatus> header = {MOK,
                                      MERR_INVALID_PARAM,
                                      MERR_UNSUPPORTED,
                                      MERR_NO_MEMORY,
                                      MERR_BAD_HEADER,
                                      MERR_SHORT_READ};
    std::set<MStatus> fileInfo = header;
    // Only MImgGetFileInfo may also answer MERR_BAD_STATE; the two header queries are held to the
    // smaller set.
    fileInfo.insert(MERR_BAD_STATE);
    for (const HeaderSample& s : HeaderSamples().samples) {
        // The bounds take in both the empty stream and the complete file.
        for (size_t n = 0; n <= s.bytes.size(); ++n) {
            MemoryStream stream(s.bytes.data(), n);
            // A third of the length moves the starting point along with the cut, so many different
            // offsets have to be restored.
            const int32_t start = int32_t(n / 3);
            MStreamSeek(stream.get(), MSTREAM_SEEK_START, start);
            uint32_t format;
            MdSize size;
            int32_t kind, bits;
            const MStatus plain = MdUtilsGetImgInfoEx(stream.get(), &format, &size, &kind, &bits);
            EXPECT_TRUE(header.count(plain)) << s.name << " cut at " << n << ": " << plain;
            const MStatus thumb =
                MdUtilsGetThumbImgInfoEx(stream.get(), &format, &size, &kind, &bits);
            EXPECT_TRUE(header.count(thumb)) << s.name << " cut at " << n << ": " << thumb;
            const MStatus info =
                MImgGetFileInfo(nullptr, stream.get(), &format, &size, &kind, &bits);
            EXPECT_TRUE(fileInfo.count(info)) << s.name << " cut at " << n << ": " << info;
            // This is an ASSERT, unlike the status checks, so the first lost position ends the
            // test instead of failing again at each later cut.
            ASSERT_EQ(MStreamTell(stream.get()), start) << s.name << " cut at " << n;
        }
    }
}

TEST(HeaderInfo, ShortStreamsAndOddHeaders) {
    const struct {
        std::vector<uint8_t> bytes;
        // When false, the size pointer is null and only the format is asked for. Four bytes of a
        // GIF are enough for that, but not for its size.
        bool sizeAsked;
        MStatus status;
        // The format expected in the output even when the status is a failure: a TIFF with version
        // 43 is refused but still reported as TIFF, while three bytes of a GIF give 0.
        uint32_t format;
    } cases[] = {
        {{'G', 'I', 'F', '8'}, false, MOK, MD_FILE_FORMAT_GIF},
        {{'G', 'I', 'F', '8'}, true, MERR_UNSUPPORTED, MD_FILE_FORMAT_GIF},
        {{'G', 'I', 'F'}, false, MERR_UNSUPPORTED, 0},
        {{0x00, 0x07, 0x00, 0x00}, false, MERR_UNSUPPORTED, 0},
        {{0x00, 0x00, 0x01, 0x00}, false, MOK, MD_FILE_FORMAT_ICO},
        {{0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0}, true, MERR_UNSUPPORTED, MD_FILE_FORMAT_ICO},
        // WBMP with a non-zero type, and one whose integer runs past 3 bytes.
        {{0x00, 0x00, 0x05, 0x05}, true, MOK, MD_FILE_FORMAT_WBMP},
        {{0x00, 0x00, 0x00, 0x05, 0x05}, true, MERR_UNSUPPORTED, MD_FILE_FORMAT_WBMP},  // width 0
        {{0x00, 0x00, 0x85, 0x85, 0x85, 0x85, 0x01, 0x02},
         true,
         MERR_UNSUPPORTED,
         MD_FILE_FORMAT_WBMP},
        {{0x00, 0x00, 0x05}, true, MERR_UNSUPPORTED, 0},
        {{0x00, 0x00, 0x00, 0x85}, true, MERR_UNSUPPORTED, MD_FILE_FORMAT_WBMP},
        // JPEG: a scan before any frame header; a segment length below 2.
        {{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, true, MERR_UNSUPPORTED, MD_FILE_FORMAT_JPEG},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0},
         true,
         MERR_SHORT_READ,
         MD_FILE_FORMAT_JPEG},
        // TIFF with a wrong version, and with more entries than the stream holds.
        {{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, true, MERR_UNSUPPORTED, MD_FILE_FORMAT_TIFF},
        {{'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0, 0},
         true,
         MERR_SHORT_READ,
         MD_FILE_FORMAT_TIFF},
        // BMP whose height is INT32_MIN has no magnitude.
        {{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x80, 1,
          0,   24,  0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0},
         true,
         MERR_UNSUPPORTED,
         MD_FILE_FORMAT_BMP},
    };
    // In the WBMP rows a byte with its top bit set continues the integer, so 0x05 0x05 reads as 5
    // by 5, while four 0x85 bytes in a row run too long. In the BMP row the height bytes 0, 0, 0,
    // 0x80 are little-endian 0x80000000, which is INT32_MIN.
    for (const auto& c : cases) {
        MemoryStream stream(c.bytes);
        uint32_t format = 99;
        // Left unset because the table checks status and format, not the dimensions.
        MdSize size;
        EXPECT_EQ(MdUtilsGetImgInfoEx(stream.get(), &format, c.sizeAsked ? &size : nullptr, nullptr,
                                      nullptr),
                  c.status)
            << int(c.bytes[0]) << " " << c.bytes.size();
        // Compared for refused streams too, so the initial 99 must have been overwritten, with 0
        // where nothing was recognised.
        EXPECT_EQ(format, c.format);
    }
    EXPECT_EQ(MdUtilsGetImgInfoEx(nullptr, nullptr, nullptr, nullptr, nullptr), MERR_INVALID_PARAM);
}

TEST(FileType, ByLastExtension) {
    // Case is ignored and the whole text after the last dot has to match: "a.b.jpeg" gives 2, but
    // "x.jpg.bak", "x.jp" and "x.jpgx" give 0. A name that is nothing but an extension, like
    // ".gif", also gives 0, and so does a dot that belongs to a folder name.
    const struct {
        const char* name;
        uint32_t format;
    } cases[] = {{"photo.JPG", 2}, {"a.b.jpeg", 2}, {"x.jpg.bak", 0}, {".gif", 0},
                 {"a.", 0},        {"noext", 0},    {"p.ICON", 2048}, {"i.ico", 2048},
                 {"d.svgz", 256},  {"d.SVG", 256},  {"t.TIFF", 1024}, {"t.tif", 1024},
                 {"w.wbmp", 32},   {"b.Bmp", 1},    {"g.gif", 4},     {"p.png", 8},
                 {"f.swf", 128},   {"x.jp", 0},     {"x.jpgx", 0},    {"dir.d/file", 0},
                 {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(MdUtilsGetFileType(c.name), c.format) << c.name;
    // A null name is answered like an unknown extension.
    EXPECT_EQ(MdUtilsGetFileType(nullptr), 0u);
}

}  // namespace
