// Frame intake through the Java methods (a fake JNIEnv) and the C functions:
// statuses, the exact log lines in order, the frames' geometry, decoded
// pixels against TurboJPEG, refusals of bad input and the full table.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "frontend_test_util.h"
#include "imaging/codec.h"

namespace lupex::test {
namespace {

// The decoder writes both lines even when it fails, with any error line after them. Neither
// appears when the file can't be read, the arguments are refused or the table is full, so they
// show how far a call got.
const char kLoadStart[] = "Lupex, MdBitmapLoad (jpeg decode) start";
const char kLoadEnd[] = "Lupex, MdBitmapLoad (jpeg decode) end";

// PSNR of a semi-planar frame's planes against planar ones; first is the
// chroma byte order (V first for NV21).
void ExpectFrameMatches(const OSVLOFFSCREEN& f, const Yuv& ref, bool vFirst, double minPsnr) {
    // ASSERT leaves just this helper, not the calling test. When TurboYuv fails it returns width
    // 0, so the check stops here before an empty reference plane is read.
    ASSERT_EQ(f.width, ref.width);
    ASSERT_EQ(f.height, ref.height);
    std::vector<uint8_t> y, u, v;
    // Copying row by row drops the pitch padding, so index n in y means the same pixel as in the
    // unpadded planes of TurboYuv.
    for (int r = 0; r < f.height; ++r)
        y.insert(y.end(), f.plane[0] + r * f.pitch[0], f.plane[0] + r * f.pitch[0] + f.width);
    // Rounded up, as in TurboYuv: 95 rows of luma have (95 + 1) / 2 = 48 rows of chroma, and
    // rounding down would leave the last one unchecked.
    const int cw = (f.width + 1) / 2, ch = (f.height + 1) / 2;
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            // Two chroma bytes lie side by side for a 2x2 block of pixels, hence the 2 * c.
            // Splitting them by vFirst makes swapped U and V show up as a low PSNR in both planes.
            const uint8_t* p = f.plane[1] + r * f.pitch[1] + 2 * c;
            (vFirst ? v : u).push_back(p[0]);
            (vFirst ? u : v).push_back(p[1]);
        }
    // The lengths come from the frame's copies. They fit the reference because both sides have
    // equal sizes by now and round chroma the same way.
    EXPECT_GT(Psnr(y.data(), ref.y.data(), y.size()), minPsnr);
    EXPECT_GT(Psnr(u.data(), ref.u.data(), u.size()), minPsnr);
    EXPECT_GT(Psnr(v.data(), ref.v.data(), v.size()), minPsnr);
}

// A raw frame of the stated geometry with a recognisable pattern.
std::vector<uint8_t> RawBytes(size_t n) {
    // The generator starts again from seed 7 on every call, so a failing run can be repeated with
    // the same bytes.
    std::vector<uint8_t> bytes(n);
    Rng(7).Fill(bytes.data(), n);
    return bytes;
}

// Fixture for intake through both layers. The JPEG and its folder are made once for the suite and
// shared, so tests must not change them; the table, the log and the fake VM start anew for every
// test.
class Intake : public FrontendTest {
  protected:
    static void SetUpTestSuite() {
        LUPEX_REQUIRE_TOOL("cjpeg");
        dir_ = new TempDir;
        jpeg_ = CjpegOf("astronaut_128x96.ppm", *dir_, "frame.jpg");
        ASSERT_FALSE(jpeg_.empty());
    }
    // Deleting a null pointer does nothing, so this also holds when set-up ended before the folder
    // was made.
    static void TearDownTestSuite() { delete dir_; }
    static std::string JpegPath() { return *dir_ / "frame.jpg"; }

    // Its destructor runs after each test and fails it if a string or an array was taken from the
    // fake VM and not released, so the tests need no check of their own for that.
    FakeJni jni_;
    JNIEnv* env_ = jni_.env();
    static inline TempDir* dir_ = nullptr;
    static inline std::vector<uint8_t> jpeg_;
};

// Checks the whole path from a file name to an NV21 frame: status, log, descriptor and pixels. The
// cases share one table, so frames pile up until the fixture empties it.
TEST_F(Intake, JpegFileDecodesToNv21OfTheStatedSize) {
    // The image's own size, half of it (the decoder's own scaling), an odd
    // height (its last chroma row lies past the luma rows' 3/2), and a size
    // that is no scale of the image (only the post-processor reaches it).
    LUPEX_REQUIRE_TOOL("convert");
    const std::string ppm = *dir_ / "odd.ppm";
    // Cutting one row off the 96-row photograph gives 95 rows. Luma then takes 128 * 95 = 12160
    // bytes and chroma 128 * 48 = 6144, together 18304, which is 64 more than 12160 * 3 / 2 =
    // 18240.
    lupex::test::Run("convert " + (DataDir() / "jpeg" / "astronaut_128x96.ppm").string() +
                     " -crop 128x95+0+0 +repage " + ppm);
    // CjpegOf joins this name to the data folder. With std::filesystem an absolute right-hand path
    // replaces the left one, so the temporary file is read; a relative path would be looked up in
    // the data folder.
    const std::vector<uint8_t> oddJpeg = CjpegOf(ppm, *dir_, "odd.jpg");
    ASSERT_FALSE(oddJpeg.empty());
    struct Case {
        const std::vector<uint8_t>* jpeg;
        const char* file;
        int width, height;
        double minPsnr;  // 0: no TurboJPEG decode of that size
    } cases[] = {{&jpeg_, "frame.jpg", 128, 96, 38},
                 {&jpeg_, "frame.jpg", 64, 48, 30},
                 {&oddJpeg, "odd.jpg", 128, 95, 38},
                 {&jpeg_, "frame.jpg", 100, 76, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        FakeString path{*dir_ / c.file};
        // Earlier cases have left their frames in the table, so the new one is expected at this
        // index and not at 0.
        const int before = gJpegCount;
        ASSERT_EQ(kAddFile(env_, nullptr, FakeJni::Str(&path), c.width, c.height), 0);
        // The first line comes from the Java method, the other two from the C function below it.
        // Take also clears the log, so the next case compares its own lines alone.
        EXPECT_EQ(log_.Take(),
                  (Lines{Format("input jpeg Image: %s %dx%d", path.utf.c_str(), c.width, c.height),
                         kLoadStart, kLoadEnd}));
        ASSERT_EQ(gJpegCount, before + 1);
        const OSVLOFFSCREEN& f = gOffscreens[before];
        EXPECT_EQ(f.format, OSVL_PAF_NV21);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.pitch[0], c.width);
        EXPECT_EQ(f.pitch[1], c.width);
        // Luma and chroma share one block without a gap: for 64x48 the chroma starts at byte 3072.
        EXPECT_EQ(f.plane[1], f.plane[0] + c.width * c.height);
        EXPECT_EQ(f.plane[2], nullptr);
        // TurboJPEG scales in eighths, so a width of 128 can become 96 or 112 but not 100. For
        // that size there is no reference, and just the descriptor is checked.
        if (c.minPsnr > 0)
            ExpectFrameMatches(f, TurboYuv(*c.jpeg, c.width, c.height), true, c.minPsnr);
    }
    EXPECT_EQ(mImageFormat, LUPEX_RAW_NV21);  // JPEG frames leave it alone
    // An odd width: chroma rows of width + 1 bytes do not fit the pitch.
    EXPECT_EQ(addPicFromFile(JpegPath().c_str(), 127, 96), 2);
    // A direct call of the C function has no "input jpeg Image" line. The end line comes before
    // the error because the decode is bracketed whether it works or not.
    EXPECT_EQ(log_.Take(), (Lines{kLoadStart, kLoadEnd, "error : MdBitmapLoad fail 2"}));
}

// Adds the same Java array twice to show that the elements are returned after each decode and that
// the frames don't share memory.
TEST_F(Intake, JpegBufferIsBorrowedAndGivenBack) {
    FakeArray array{jpeg_};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(kAddJpeg(env_, nullptr, FakeJni::Arr(&array), 128, 96), 0);
        // The release is logged after the decode has ended: the decoder reads the borrowed
        // elements, and the fake VM frees them on release, so an earlier release would be a use
        // after free.
        EXPECT_EQ(log_.Take(), (Lines{Format("jpeg buffer length: %d", int(jpeg_.size())),
                                      kLoadStart, kLoadEnd, "ReleaseByteArrayElements"}));
    }
    // The fake VM copies the elements back into the array on release. A decoder that wrote into
    // its input would therefore change the array and fail here.
    EXPECT_EQ(array.bytes, jpeg_);
    EXPECT_EQ(jni_.otherReleaseModes(), 0);
    // Two independent buffers with the same pixels.
    ASSERT_EQ(gJpegCount, 2);
    EXPECT_NE(gOffscreens[0].plane[0], gOffscreens[1].plane[0]);
    // Luma and chroma are adjacent, so one comparison covers both: 128 * 96 * 3 / 2 = 18432 bytes.
    EXPECT_EQ(std::memcmp(gOffscreens[0].plane[0], gOffscreens[1].plane[0], 128 * 96 * 3 / 2), 0);
}

// Width and height are both rounded up to a multiple of align: 1000x750 with align 16 gives a
// pitch of 1008 and 752 rows, and 33x17 with align 4 gives 36 and 20.
TEST_F(Intake, RawFramesAreDescribedWithAlignedPitchAndRows) {
    struct Case {
        int width, height, align, format;
        int pitch, rows;
        uint32_t paf;
    } cases[] = {
        {1000, 750, 16, 1, 1008, 752, OSVL_PAF_NV21},
        {1000, 750, 16, 0, 1008, 752, OSVL_PAF_NV12},
        {640, 480, 1, 1, 640, 480, OSVL_PAF_NV21},
        {33, 17, 4, 0, 36, 20, OSVL_PAF_NV12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The luma part counts aligned rows, but the chroma part counts from the real height: 1008
        // * 752 + 1008 * 375 = 1136016 bytes. Using 752 / 2 = 376 chroma rows would ask for one
        // row too many.
        const size_t need = size_t(c.pitch) * c.rows + size_t(c.pitch) * ((c.height + 1) / 2);
        FakeArray array{RawBytes(need)};
        const int slot = gJpegCount;
        ASSERT_EQ(
            kAddRaw(env_, nullptr, FakeJni::Arr(&array), c.width, c.height, c.align, c.format), 0);
        // Unlike the JPEG path, the release comes before the builder's lines: the elements are
        // copied first, and the frame is built on the copy.
        EXPECT_EQ(
            log_.Take(),
            (Lines{Format("raw buffer length: %d", int(need)), "ReleaseByteArrayElements",
                   Format("BuildOSVLOFFSCREENDirectly: (w:%d, h:%d, align:%d, imgFmt: %d)", c.width,
                          c.height, c.align, c.format),
                   Format("BuildOSVLOFFSCREENDirectly: (nPitchWidth0:%d, nPitchHeight0:%d)",
                          c.pitch, c.rows),
                   c.format ? "mImageFormat: OSVL_PAF_NV21" : "mImageFormat: OSVL_PAF_NV12"}));
        const OSVLOFFSCREEN& f = gOffscreens[slot];
        EXPECT_EQ(f.format, c.paf);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.pitch[0], c.pitch);
        EXPECT_EQ(f.pitch[1], c.pitch);
        // Chroma starts after the aligned rows, not after the picture's own: for 33x17 at 36 * 20
        // = 720, not 36 * 17 = 612.
        EXPECT_EQ(f.plane[1], f.plane[0] + c.pitch * c.rows);
        // The global format follows the last raw frame that was accepted, so it changes from case
        // to case here.
        EXPECT_EQ(mImageFormat, c.format);
        // The table holds a copy of its own.
        EXPECT_EQ(std::memcmp(f.plane[0], array.bytes.data(), need), 0);
    }
}

// 64 and 48 are multiples of 16 already, so the file has no padding and its 64 * 48 * 3 / 2 = 4608
// bytes are just enough. No array takes part, so no length or release line is logged.
TEST_F(Intake, RawFileIsAddedInPlace) {
    const std::vector<uint8_t> bytes = RawBytes(64 * 48 * 3 / 2);
    const std::string path = *dir_ / "frame.nv12";
    WriteFile(path, bytes);
    FakeString name{path};
    ASSERT_EQ(kAddRawFile(env_, nullptr, FakeJni::Str(&name), 64, 48, 16, 0), 0);
    EXPECT_EQ(log_.Take(), (Lines{Format("input yuv Image: %s %dx%d", path.c_str(), 64, 48),
                                  "BuildOSVLOFFSCREENDirectly: (w:64, h:48, align:16, imgFmt: 0)",
                                  "BuildOSVLOFFSCREENDirectly: (nPitchWidth0:64, nPitchHeight0:48)",
                                  "mImageFormat: OSVL_PAF_NV12"}));
    ASSERT_EQ(gJpegCount, 1);
    EXPECT_EQ(std::memcmp(gOffscreens[0].plane[0], bytes.data(), bytes.size()), 0);
    EXPECT_EQ(mImageFormat, LUPEX_RAW_NV12);
}

// Raw frames the builder refuses with 2 after its geometry line(s); the
// format and the table stay as they were.
TEST_F(Intake, BadRawFramesAreRefused) {
    const std::string header = "BuildOSVLOFFSCREENDirectly: (w:%d, h:%d, align:%d, imgFmt: %d)";
    const std::string pitchLine = "BuildOSVLOFFSCREENDirectly: (nPitchWidth0:%d, nPitchHeight0:%d)";
    // The short cases miss by little. 64x47 needs 64 * 47 + 64 * 24 = 4544 bytes and gets 4480. At
    // 63x48 the last chroma row holds 32 pairs, 64 bytes, so it ends at 3024 + 23 * 63 + 64 =
    // 4537, one past the 4536 given. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, and
    // 0x7FFFFFF0 rounded up to a multiple of 2^30 is 2^31, too big for a signed 32-bit pitch.
    struct Case {
        const char* what;
        int width, height, align, format;
        size_t length;
        // False where the geometry itself is refused, before a pitch is logged. An unknown format
        // or a short buffer is refused after that line.
        bool pitchLogged;
        int pitch, rows;
    } cases[] = {
        {"format 2", 64, 48, 16, 2, 64 * 72, true, 64, 48},
        {"one byte short", 64, 48, 16, 1, 64 * 72 - 1, true, 64, 48},
        {"odd height needs its last chroma row", 64, 47, 1, 1, 64 * 47 + 64 * 23, true, 64, 47},
        {"odd pitch needs a byte past the row", 63, 48, 1, 1, 63 * 72, true, 63, 48},
        {"align 0", 64, 48, 0, 1, 64 * 72, false, 0, 0},
        {"negative align", 64, 48, -16, 1, 64 * 72, false, 0, 0},
        {"zero width", 0, 48, 16, 1, 64 * 72, false, 0, 0},
        {"negative height", 64, -2, 16, 1, 64 * 72, false, 0, 0},
        {"huge size", 65536, 65536, 1, 1, 64, false, 0, 0},
        {"pitch beyond 2^31", 0x7FFFFFF0, 2, 1 << 30, 1, 64, false, 0, 0},
    };
    // Differs from the format 1 that most cases pass, so a refused call that stored its format
    // would be noticed below.
    mImageFormat = LUPEX_RAW_NV12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeArray array{RawBytes(c.length)};
        EXPECT_EQ(
            kAddRaw(env_, nullptr, FakeJni::Arr(&array), c.width, c.height, c.align, c.format), 2);
        // The elements are given back even though the frame is refused afterwards, since the copy
        // is made and the release done before the geometry is looked at.
        Lines want{Format("raw buffer length: %d", int(c.length)), "ReleaseByteArrayElements",
                   Format(header.c_str(), c.width, c.height, c.align, c.format)};
        if (c.pitchLogged) want.push_back(Format(pitchLine.c_str(), c.pitch, c.rows));
        want.push_back("error : BuildOSVLOFFSCREENDirectly fail 2");
        EXPECT_EQ(log_.Take(), want);
        EXPECT_EQ(gJpegCount, 0);
        EXPECT_EQ(mImageFormat, LUPEX_RAW_NV12);
    }
    // The same refusals for a raw file: the file's size is its length.
    const std::string path = *dir_ / "short.nv21";
    // 64x48 with align 16 needs 4608 bytes, so 100 are far too few.
    WriteFile(path, RawBytes(100));
    FakeString name{path};
    EXPECT_EQ(kAddRawFile(env_, nullptr, FakeJni::Str(&name), 64, 48, 16, 1), 2);
    EXPECT_EQ(gJpegCount, 0);
    // The exported builder has no length: it refuses only the geometry.
    OSVLOFFSCREEN slot{};
    // A marker the builder has no use for: the last check of this test shows that plane[3] is left
    // as the caller set it.
    slot.plane[3] = reinterpret_cast<uint8_t*>(&slot);
    // One byte is enough because the builder is expected to work out plane addresses and not to
    // read pixels. The addresses it stores lie past this byte and must not be followed.
    uint8_t byte = 0;
    EXPECT_EQ(BuildOSVLOFFSCREENDirectly(&byte, 64, 48, 0, 1, &slot), 2);
    EXPECT_EQ(BuildOSVLOFFSCREENDirectly(nullptr, 64, 48, 16, 1, &slot), 2);
    EXPECT_EQ(BuildOSVLOFFSCREENDirectly(&byte, 64, 48, 16, 3, &slot), 2);
    // Still zero after three refusals, so none of them wrote a size into the slot.
    EXPECT_EQ(slot.width, 0);
    EXPECT_EQ(BuildOSVLOFFSCREENDirectly(&byte, 64, 48, 16, 1, &slot), 0);
    EXPECT_EQ(slot.plane[3], reinterpret_cast<uint8_t*>(&slot));
}

TEST_F(Intake, MissingArgumentsAndVmFailures) {
    // Both hold a valid path. With failGet set the fake VM answers NULL, so the path itself can't
    // be the cause of the failure.
    FakeString path{JpegPath()}, nullChars{JpegPath(), true};
    FakeArray array{jpeg_}, nullElements{jpeg_, true};
    // Missing arguments, and strings the VM cannot give: 5, nothing logged.
    EXPECT_EQ(kAddFile(env_, nullptr, nullptr, 128, 96), 5);
    EXPECT_EQ(kAddRawFile(env_, nullptr, nullptr, 128, 96, 16, 1), 5);
    EXPECT_EQ(kAddFolder(env_, nullptr, nullptr, 128, 96), 5);
    EXPECT_EQ(kAddJpeg(env_, nullptr, nullptr, 128, 96), 5);
    EXPECT_EQ(kAddRaw(env_, nullptr, nullptr, 128, 96, 16, 1), 5);
    EXPECT_EQ(kAddFile(env_, nullptr, FakeJni::Str(&nullChars), 128, 96), 5);
    EXPECT_EQ(kAddRawFile(env_, nullptr, FakeJni::Str(&nullChars), 128, 96, 16, 1), 5);
    EXPECT_EQ(kAddFolder(env_, nullptr, FakeJni::Str(&nullChars), 128, 96), 5);
    EXPECT_EQ(log_.Take(), Lines{});
    // Array elements the VM cannot give: nothing is decoded or copied.
    EXPECT_EQ(kAddJpeg(env_, nullptr, FakeJni::Arr(&nullElements), 128, 96), 4);
    EXPECT_EQ(log_.Take(), Lines{Format("jpeg buffer length: %d", int(jpeg_.size()))});
    EXPECT_EQ(kAddRaw(env_, nullptr, FakeJni::Arr(&nullElements), 128, 96, 16, 1), 2);
    EXPECT_EQ(log_.Take(), (Lines{Format("raw buffer length: %d", int(jpeg_.size())),
                                  "error : BuildOSVLOFFSCREENDirectly fail 2"}));
    EXPECT_EQ(gJpegCount, 0);
    // The C functions refuse NULL pointers and bad sizes before any work.
    MdBitmap bitmap{};
    EXPECT_EQ(addPicFromBuffer(nullptr, 10, &bitmap, 128, 96), 2);
    EXPECT_EQ(addPicFromBuffer(jpeg_.data(), int32_t(jpeg_.size()), nullptr, 128, 96), 2);
    EXPECT_EQ(addPicFromBuffer(jpeg_.data(), -1, &bitmap, 128, 96), 4);
    // These sizes break the arithmetic, not just the limits: 100000 * 100000 is 10^10, beyond 32
    // bits, and 0x7FFFFFFF + 1, needed to round the chroma width up, overflows a signed 32-bit
    // int.
    const std::pair<int, int> badSizes[] = {{0, 96}, {128, -1}, {100000, 100000}, {0x7FFFFFFF, 1}};
    for (auto [w, h] : badSizes)
        EXPECT_EQ(addPicFromBuffer(jpeg_.data(), int32_t(jpeg_.size()), &bitmap, w, h), 2);
    // A NULL name is 2 in the C functions, while the Java methods answer 5 for a missing string.
    EXPECT_EQ(addPicFromFile(nullptr, 128, 96), 2);
    EXPECT_EQ(addPicFromRawFile(nullptr, 128, 96, 16, 1), 2);
    EXPECT_EQ(log_.Take(), Lines{});
    EXPECT_EQ(gJpegCount, 0);
}

// A good frame goes in first, so the failures that follow have something they could damage.
TEST_F(Intake, BrokenJpegKeepsTheTableAsItWas) {
    const std::string truncated = *dir_ / "truncated.jpg", text = *dir_ / "notes.txt",
                      empty = *dir_ / "empty.jpg";
    WriteFile(truncated, jpeg_.data(), jpeg_.size() / 3);
    const std::string words = "not a picture\n";
    WriteFile(text, words.data(), words.size());
    WriteFile(empty, nullptr, 0);
    ASSERT_EQ(addPicFromFile(JpegPath().c_str(), 128, 96), 0);
    // A copy of the descriptor, compared byte for byte further down. It covers sizes, pitches and
    // plane pointers, not the pixels behind them.
    const OSVLOFFSCREEN first = gOffscreens[0];
    log_.Take();
    // The exact code is left open; it has to be non-zero and the same number that the error line
    // reports.
    const MStatus status = addPicFromFile(text.c_str(), 128, 96);
    EXPECT_NE(status, 0);
    EXPECT_EQ(log_.Take(),
              (Lines{kLoadStart, kLoadEnd, Format("error : MdBitmapLoad fail %d", status)}));
    EXPECT_EQ(gJpegCount, 1);
    // A file cut inside its entropy data: refused, or decoded with the rest
    // grey; either way the table stays whole.
    const int cut = addPicFromFile(truncated.c_str(), 128, 96) == 0 ? 2 : 1;
    EXPECT_EQ(gJpegCount, cut);
    log_.Take();
    EXPECT_EQ(std::memcmp(&gOffscreens[0], &first, sizeof first), 0);
    // Files that cannot be read: 2 with no line of the C function.
    FakeString missing{*dir_ / "missing.jpg"}, emptyName{empty}, folder{dir_->path().string()};
    // An empty file counts as unreadable, like a missing one or a folder, because
    // ReadBufferFromFile gives no buffer for it. Both the JPEG and the raw path turn that into 2.
    for (FakeString* s : {&missing, &emptyName, &folder}) {
        EXPECT_EQ(kAddFile(env_, nullptr, FakeJni::Str(s), 128, 96), 2);
        EXPECT_EQ(log_.Take(),
                  Lines{Format("input jpeg Image: %s %dx%d", s->utf.c_str(), 128, 96)});
        EXPECT_EQ(kAddRawFile(env_, nullptr, FakeJni::Str(s), 128, 96, 1, 1), 2);
        EXPECT_EQ(log_.Take(), Lines{Format("input yuv Image: %s %dx%d", s->utf.c_str(), 128, 96)});
    }
    EXPECT_EQ(gJpegCount, cut);
}

// Builds four folders: one with frames and entries to pass over, one with just subfolders, one
// with a text file and one with a very long file name. Their own root keeps the suite's shared
// files out of the walk.
TEST_F(Intake, FolderWalk) {
    TempDir root;
    const std::string frames = root / "frames", subs = root / "subs", junk = root / "junk",
                      longNames = root / "long";
    for (const std::string& d : {frames, subs, junk, longNames}) mkdir(d.c_str(), 0700);
    mkdir((subs + "/a").c_str(), 0700);
    mkdir((subs + "/b").c_str(), 0700);
    WriteFile(frames + "/1.jpg", jpeg_);
    WriteFile(frames + "/2.jpg", jpeg_);
    mkdir((frames + "/nested").c_str(), 0700);
    // Entries that are no files to decode: a FIFO (opening it would block),
    // a link to a folder and a dangling link.
    ASSERT_EQ(mkfifo((frames + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink(subs.c_str(), (frames + "/folder-link").c_str()), 0);
    ASSERT_EQ(symlink((root / "nowhere").c_str(), (frames + "/dangling").c_str()), 0);
    // A link is judged by what it leads to: this one reaches a regular file and is decoded, so it
    // counts as the third frame.
    ASSERT_EQ(symlink((frames + "/1.jpg").c_str(), (frames + "/3.jpg").c_str()), 0);
    const std::string words = "plain text";
    WriteFile(junk + "/readme.txt", words.data(), words.size());
    // The content is the good JPEG, so the 2 expected for this folder is due to the name's length
    // and not to the decode.
    WriteFile(longNames + "/" + std::string(250, 'x'), jpeg_);

    FakeString subsName{subs};
    // A folder without a file to decode is no failure: the status is 0 and the table stays empty.
    EXPECT_EQ(kAddFolder(env_, nullptr, FakeJni::Str(&subsName), 128, 96), 0);
    EXPECT_EQ(log_.Take(), Lines{Format("inputFolder: %s %dx%d", subs.c_str(), 128, 96)});
    EXPECT_EQ(gJpegCount, 0);

    FakeString framesName{frames};
    EXPECT_EQ(kAddFolder(env_, nullptr, FakeJni::Str(&framesName), 128, 96), 0);
    EXPECT_EQ(gJpegCount, 3);  // the two files and the link to one
    Lines lines = log_.Take();
    // One line for the folder and a start and end line for each of three frames make 7. The order
    // in which a folder lists its entries is not fixed, and the skipped entries write nothing.
    ASSERT_EQ(lines.size(), 1u + 3 * 2);
    EXPECT_EQ(lines[0], Format("inputFolder: %s %dx%d", frames.c_str(), 128, 96));

    FakeString junkName{junk};
    // The walk passes on the status of the failed decode, which is why the error line must show
    // the same number.
    const jint status = kAddFolder(env_, nullptr, FakeJni::Str(&junkName), 128, 96);
    EXPECT_NE(status, 0);
    EXPECT_EQ(log_.Take(),
              (Lines{Format("inputFolder: %s %dx%d", junk.c_str(), 128, 96), kLoadStart, kLoadEnd,
                     Format("error : MdBitmapLoad fail %d", status)}));
    FakeString longName{longNames};
    EXPECT_EQ(kAddFolder(env_, nullptr, FakeJni::Str(&longName), 128, 96), 2);
    log_.Take();
    FakeString missing{root / "missing"};
    EXPECT_EQ(kAddFolder(env_, nullptr, FakeJni::Str(&missing), 128, 96), 2);
    EXPECT_EQ(log_.Take(), (Lines{Format("inputFolder: %s %dx%d", missing.utf.c_str(), 128, 96),
                                  Format("Can't open directory: %s", missing.utf.c_str())}));
    EXPECT_EQ(gJpegCount, 3);
}

// Ten frames fill the table: every add path then answers 5 before doing any
// work of its own, and the ten frames stay as they were.
TEST_F(Intake, EleventhFrameIsRefusedOnEveryPath) {
    const std::vector<uint8_t> raw = RawBytes(128 * 96 * 3 / 2);
    const std::string rawPath = *dir_ / "frame.nv21";
    WriteFile(rawPath, raw);
    // Even turns add a raw file and odd turns a JPEG, so the full table holds five frames of each
    // kind.
    for (int i = 0; i < LUPEX_MAX_FRAMES; ++i)
        ASSERT_EQ(i % 2 ? addPicFromFile(JpegPath().c_str(), 128, 96)
                        : addPicFromRawFile(rawPath.c_str(), 128, 96, 1, 1),
                  0);
    OSVLOFFSCREEN before[LUPEX_MAX_FRAMES];
    std::memcpy(before, gOffscreens, sizeof before);
    log_.Take();

    // All the arguments are valid and would be accepted with a free slot, so the full table is the
    // one reason left for the 5.
    FakeString jpegName{JpegPath()}, rawName{rawPath}, folder{dir_->path().string()};
    FakeArray jpegArray{jpeg_}, rawArray{raw};
    EXPECT_EQ(kAddFile(env_, nullptr, FakeJni::Str(&jpegName), 128, 96), 5);
    EXPECT_EQ(kAddRawFile(env_, nullptr, FakeJni::Str(&rawName), 128, 96, 1, 1), 5);
    EXPECT_EQ(kAddFolder(env_, nullptr, FakeJni::Str(&folder), 128, 96), 5);
    EXPECT_EQ(kAddJpeg(env_, nullptr, FakeJni::Arr(&jpegArray), 128, 96), 5);
    EXPECT_EQ(kAddRaw(env_, nullptr, FakeJni::Arr(&rawArray), 128, 96, 1, 1), 5);
    MdBitmap bitmap{};
    EXPECT_EQ(addPicFromBuffer(jpeg_.data(), int32_t(jpeg_.size()), &bitmap, 128, 96), 5);
    // On success the table would own this pointer and later release it with MMemFree, which must
    // not happen to a vector's memory. The call is allowed here because a refused buffer stays
    // with the caller.
    EXPECT_EQ(addPicFromRawBuffer(rawArray.bytes.data(), 128, 96, 1, 1), 5);
    // The Java methods still log their input and still return the borrowed elements. No load,
    // builder or error line appears, so the refusal comes before decoding and building.
    EXPECT_EQ(
        log_.Take(),
        (Lines{Format("input jpeg Image: %s %dx%d", jpegName.utf.c_str(), 128, 96),
               Format("input yuv Image: %s %dx%d", rawName.utf.c_str(), 128, 96),
               Format("inputFolder: %s %dx%d", folder.utf.c_str(), 128, 96),
               Format("jpeg buffer length: %d", int(jpeg_.size())), "ReleaseByteArrayElements",
               Format("raw buffer length: %d", int(raw.size())), "ReleaseByteArrayElements"}));
    EXPECT_EQ(gJpegCount, LUPEX_MAX_FRAMES);
    EXPECT_EQ(std::memcmp(before, gOffscreens, sizeof before), 0);
}

// Three bursts of intake over every path, each emptied as the make call
// empties it: the sanitizers see any leak; the component manager lives on.
TEST_F(Intake, ThreeBurstsLeaveNothingBehind) {
    const std::vector<uint8_t> raw = RawBytes(128 * 96 * 3 / 2);
    const std::string rawPath = *dir_ / "burst.nv21";
    WriteFile(rawPath, raw);
    TempDir folder;
    WriteFile(folder / "a.jpg", jpeg_);
    // Raw bytes under a text name make the folder call fail. Whether a.jpg was added before that
    // depends on the order of the listing.
    WriteFile(folder / "b.txt", raw);
    for (int burst = 0; burst < 3; ++burst) {
        FakeString jpegName{JpegPath()}, rawName{rawPath}, folderName{folder.path().string()};
        FakeArray jpegArray{jpeg_}, rawArray{raw}, shortArray{RawBytes(100)};
        EXPECT_EQ(kAddFile(env_, nullptr, FakeJni::Str(&jpegName), 128, 96), 0);
        EXPECT_EQ(kAddRawFile(env_, nullptr, FakeJni::Str(&rawName), 128, 96, 1, 1), 0);
        EXPECT_NE(kAddFolder(env_, nullptr, FakeJni::Str(&folderName), 128, 96), 0);
        EXPECT_EQ(kAddJpeg(env_, nullptr, FakeJni::Arr(&jpegArray), 64, 48), 0);
        EXPECT_EQ(kAddRaw(env_, nullptr, FakeJni::Arr(&rawArray), 128, 96, 1, 0), 0);
        // 100 bytes for a frame of 18432: the copy made for the refused frame has to be freed on
        // this path, or the sanitizers report it.
        EXPECT_EQ(kAddRaw(env_, nullptr, FakeJni::Arr(&shortArray), 128, 96, 1, 0), 2);
        // Four calls add a frame for certain. The folder may add a fifth, hence a lower bound and
        // not an exact count.
        EXPECT_GE(gJpegCount, 4);
        EXPECT_NE(ghOMCM, nullptr);
        // Kept because emptying the table sets gJpegCount back to 0.
        const int count = gJpegCount;
        log_.Take();
        lupex::frontend::EmptyFrameTable();
        Lines lines = log_.Take();
        // One line for each freed frame, the highest index last: with 4 frames the final line
        // names gOffscreens[3].
        ASSERT_EQ(int(lines.size()), count);
        EXPECT_EQ(lines.back(), Format("MMemFree gOffscreens[%d]", count - 1));
        EXPECT_EQ(gJpegCount, 0);
    }
}

// Needs no table or log, so it does without the fixture. For NV21 the chroma plane is taken from
// the bitmap's third pointer, where V lies, and for NV12 from its second, where U lies. An unknown
// colour gives 3 and leaves format and planes alone, yet size and pitches are already written.
TEST(BuildOffscreen, ColourIdsMapToPixelArrayFormats) {
    uint8_t block[64];
    // Three distinct addresses, so a mixed-up plane is seen. They are compared as pointers; the
    // uninitialised bytes behind them are not read here.
    uint8_t *p0 = block, *p1 = block + 16, *p2 = block + 32;
    struct Case {
        uint32_t colorId;
        MStatus status;
        uint32_t paf;
        uint8_t *plane0, *plane1, *plane2;
    } cases[] = {
        {MD_COLOR_I420, 0, OSVL_PAF_I420, p0, p1, p2},
        {MD_COLOR_RGB565, 0, 0x105, p0, p1, p2},
        {MD_COLOR_RGB24, 0, 0x204, p0, p1, p2},
        {MD_COLOR_BGR24, 0, 0x201, p0, p1, p2},
        {MD_COLOR_YUYV, 0, OSVL_PAF_YUYV, p0, nullptr, nullptr},
        {MD_COLOR_NV21, 0, OSVL_PAF_NV21, p0, p2, nullptr},
        {MD_COLOR_NV21_VIDEO, 0, OSVL_PAF_NV21, p0, p2, nullptr},
        {MD_COLOR_NV12, 0, OSVL_PAF_NV12, p0, p1, nullptr},
        {MD_COLOR_NV12_VIDEO, 0, OSVL_PAF_NV12, p0, p1, nullptr},
        {MD_COLOR_RGB32, 3, 0x777, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorId);
        MdBitmap bitmap{c.colorId, 7, 5, {11, 12, 13}, {p0, p1, p2}};
        OSVLOFFSCREEN out{};
        // A value that no accepted case expects, so it shows whether the builder set the format.
        out.format = 0x777;
        out.plane[3] = block;
        EXPECT_EQ(BuildOSVLOFFSCREEN(&bitmap, &out), c.status);
        EXPECT_EQ(out.format, c.paf);
        EXPECT_EQ(out.width, 7);
        EXPECT_EQ(out.height, 5);
        EXPECT_EQ(out.pitch[0], 11);
        EXPECT_EQ(out.pitch[1], 12);
        EXPECT_EQ(out.pitch[2], 13);
        EXPECT_EQ(out.plane[0], c.plane0);
        EXPECT_EQ(out.plane[1], c.plane1);
        EXPECT_EQ(out.plane[2], c.plane2);
        EXPECT_EQ(out.plane[3], block);
    }
    OSVLOFFSCREEN out{};
    MdBitmap bitmap{};
    EXPECT_EQ(BuildOSVLOFFSCREEN(nullptr, &out), 2);
    EXPECT_EQ(BuildOSVLOFFSCREEN(&bitmap, nullptr), 2);
}

TEST(ReadBufferFromFile, WholeFilesOnly) {
    TempDir dir;
    const std::vector<uint8_t> bytes = RawBytes(5000);
    WriteFile(dir / "data", bytes);
    WriteFile(dir / "empty", nullptr, 0);
    // A marker that no read could produce, so an untouched size can be told from one set to 0.
    int32_t size = -7;
    uint8_t* buffer = ReadBufferFromFile((dir / "data").c_str(), &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), bytes.size()), 0);
    // A returned buffer belongs to the caller and goes back through MMemFree.
    MMemFree(nullptr, buffer);
    size = -7;
    EXPECT_EQ(ReadBufferFromFile((dir / "missing").c_str(), &size), nullptr);
    EXPECT_EQ(size, -7);  // untouched when the file cannot be opened
    EXPECT_EQ(ReadBufferFromFile((dir / "empty").c_str(), &size), nullptr);
    // An empty file does open, so its size is stored even though no buffer comes back. Callers
    // must test the pointer, not the size.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(ReadBufferFromFile(dir.path().c_str(), &size), nullptr);
    EXPECT_EQ(ReadBufferFromFile(nullptr, &size), nullptr);
}

}  // namespace
}  // namespace lupex::test

namespace lupex::test {
namespace {

// Looks up each id, creates its component and asks it for the id again, so an id registered with
// the wrong factory is found. The manager is the test's own and not ghOMCM, so ResetFrontend won't
// drop it.
TEST(CreateOmcm, RegistersTheFiveCodecComponents) {
    struct Case {
        uint32_t id, role, codec;
    } cases[] = {
        {0x81001202, 0x1000000, 2}, {0x81002202, 0x2000000, 2}, {0x81001802, 0x4000000, 2},
        {0x81001003, 0x1000000, 3}, {0x81002003, 0x2000000, 3},
    };
    OMCM_CMgr* manager = CreateOMCM();
    ASSERT_NE(manager, nullptr);
    for (const Case& c : cases) {
        // Zeroed for every id, so values from the previous component can't satisfy the checks.
        OMCM_ComponentInfo info{};
        ASSERT_EQ(OMCM_GetComponentInfo(manager, c.id, &info), 0) << std::hex << c.id;
        EXPECT_EQ(info.role, c.role);
        EXPECT_EQ(info.codecType, c.codec);
        EXPECT_EQ(info.priority, 3u);
        void* component = nullptr;
        EXPECT_EQ(OMCM_CreateComponent(manager, c.id, &component), 0) << std::hex << c.id;
        EXPECT_NE(component, nullptr);
        // The EXPECT above doesn't stop the test, so this keeps a NULL component from being
        // dereferenced.
        if (!component) continue;
        // The component's first word is its table; its Close frees it.
        const MCodecComponentCommonOps* ops = *static_cast<MCodecComponentCommonOps**>(component);
        auto* made = static_cast<MCodecComponent*>(component);
        uint32_t id = 0;
        EXPECT_EQ(ops->GetId(made, &id), 0);
        EXPECT_EQ(id, c.id);
        // Comes last, as it frees the component and neither made nor ops may be used afterwards.
        // All components are closed before the manager is destroyed.
        ops->Close(made);
    }
    EXPECT_EQ(DestroyOMCM(manager), 0);
}

}  // namespace
}  // namespace lupex::test
