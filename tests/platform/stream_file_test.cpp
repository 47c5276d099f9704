// Stdio file streams, the file utilities and the large-file family, with
// Python's file operations as the oracle for the open modes.
#include "common/test_util.h"
#include "platform/stream_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace lupex::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string Str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Appends the zero terminator that the wide entry points rely on to find the end, so the last path
// character sits at size() - 2. One char becomes one 16-bit unit, which is enough for ASCII paths.
std::vector<uint16_t> Wide(const std::string& s) {
    std::vector<uint16_t> w(s.begin(), s.end());
    w.push_back(0);
    return w;
}

// Opens an existing file holding "hello" with each mode, writes "XY" at the
// start (or wherever the mode puts it), reads what a read can give, and
// compares file and read bytes with Python doing the same with fopen's text.
TEST(FileStream, OpenModesMatchPython) {
    LUPEX_REQUIRE_TOOL(test::Python());
    TempDir dir;
    // Parallel to modes below and indexed by i. Values 0 and 7 lie outside the six named modes and
    // are expected to behave like "rb", as mode 1 does.
    const char* texts[] = {"rb", "rb", "wb", "ab", "rb+", "wb+", "ab+", "rb"};
    const uint16_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i) {
        // A fresh pair of files for each mode keeps one mode's writes or truncation from reaching
        // the next case.
        std::string ours = dir / ("ours" + std::to_string(i));
        std::string theirs = dir / ("theirs" + std::to_string(i));
        WriteFile(ours, "hello", 5);
        WriteFile(theirs, "hello", 5);
        MStream* s = MStreamOpenFromFileS(ours.c_str(), modes[i]);
        ASSERT_NE(s, nullptr) << i;
        int32_t wrote = MStreamWrite(s, "XY", 2);
        // C stdio requires a reposition between a write and a read on an update stream. It also
        // matches f.seek(0) in the script, so "ab+" reads all seven bytes although its write went
        // to the end.
        MStreamSeek(s, MSTREAM_SEEK_START, 0);
        char buf[16] = {};
        int32_t got = MStreamRead(s, buf, 16);
        // Closing pushes buffered bytes to disk, so ReadFile further down sees the final content.
        EXPECT_EQ(MStreamClose(s), 1);
        // Python raises where the stream functions return a count of zero, so each try block turns
        // the exception into 0 or an empty read. The script prints the write count, the read count
        // and the bytes read, in that order.
        std::string script =
            std::string("import sys\nf=open(sys.argv[1],'") + texts[i] +
            "')\ntry: w=f.write(b'XY')\nexcept Exception: w=0\nf.flush()\nf.seek(0)\n"
            "try: r=f.read(16)\nexcept Exception: r=b''\nf.close()\n"
            "print(w, len(r), r.decode())\n";
        std::string py = dir / "mode.py";
        WriteFile(py, script.data(), script.size());
        auto r = test::Run(std::string(test::Python()) + " " + py + " " + theirs);
        ASSERT_EQ(r.status, 0) << r.output;
        // Built in the script's output format. "rb+" turns "hello" into "XYllo" and gives "2 5
        // XYllo", "ab+" gives "2 7 helloXY", and "rb" gives "0 5 hello". The max keeps a negative
        // read result from becoming a huge size_t length.
        std::string mine = std::to_string(wrote) + " " + std::to_string(got) + " " +
                           std::string(buf, size_t(std::max(got, 0))) + "\n";
        EXPECT_EQ(mine, r.output) << "mode " << modes[i];
        // In "wb" and "ab" the read yields nothing, so only the file content shows where the write
        // landed.
        EXPECT_EQ(ReadFile(ours), ReadFile(theirs)) << "mode " << modes[i];
    }
}

TEST(FileStream, MissingFilesAndCreation) {
    TempDir dir;
    std::string missing = dir / "missing";
    EXPECT_EQ(MStreamOpenFromFileS(missing.c_str(), MSTREAM_MODE_READ), nullptr);
    EXPECT_EQ(MStreamOpenFromFileS(missing.c_str(), MSTREAM_MODE_READ_UPDATE), nullptr);
    EXPECT_EQ(MStreamOpenFromFileS(nullptr, MSTREAM_MODE_READ), nullptr);
    // The two failed opens for reading must not have left a file behind; append, next, is the mode
    // that creates one.
    EXPECT_EQ(MStreamFileExistsS(missing.c_str()), 0);
    MStream* s = MStreamOpenFromFileS(missing.c_str(), MSTREAM_MODE_APPEND);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MStreamClose(s), 1);
    EXPECT_EQ(MStreamFileExistsS(missing.c_str()), 1);
    EXPECT_EQ(MStreamFileGetSizeS(missing.c_str()), 0);
}

TEST(FileStream, SeekOriginsSizeAndShortReads) {
    TempDir dir;
    std::string path = dir / "data";
    WriteFile(path, "0123456789", 10);
    MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
    ASSERT_NE(s, nullptr);
    char c = 0;
    struct Case {
        int16_t origin;
        int32_t offset;
        int32_t position;
    } cases[] = {{MSTREAM_SEEK_START, 3, 3},
                 {MSTREAM_SEEK_CURRENT, 2, 6} /* after the one-byte read */,
                 {MSTREAM_SEEK_END, -1, 9},
                 {9, 4, 4} /* any other origin seeks from the start */};
    // The rows run in order on one stream, and each read moves the position by one. Row one ends
    // at 4, so +2 gives 6; row three is 10 - 1 = 9 and ends at 10, so the unknown origin would
    // give 14 if it were taken as relative to the current position.
    for (auto k : cases) {
        EXPECT_EQ(MStreamSeek(s, k.origin, k.offset), 0);
        EXPECT_EQ(MStreamTell(s), k.position);
        // The size query leaves the position where it was.
        EXPECT_EQ(MStreamGetSize(s), 10);
        EXPECT_EQ(MStreamTell(s), k.position);
        ASSERT_EQ(MStreamRead(s, &c, 1), 1);
        // Every digit equals its own offset in the file, so this shows that the read really
        // happened at the position Tell reported.
        EXPECT_EQ(c, '0' + k.position);
    }
    // A target before the start is an error here, whereas the memory streams clamp it to 0.
    EXPECT_EQ(MStreamSeek(s, MSTREAM_SEEK_START, -1), -1);
    char buf[20];
    MStreamSeek(s, MSTREAM_SEEK_START, 6);
    // Four bytes remain after offset 6, and a short read returns what there was. End of file, a
    // zero length and a negative length then all give 0, not an error code.
    EXPECT_EQ(MStreamRead(s, buf, 20), 4);
    EXPECT_EQ(MStreamRead(s, buf, 20), 0);
    EXPECT_EQ(MStreamRead(s, buf, 0), 0);
    EXPECT_EQ(MStreamRead(s, buf, -1), 0);
    EXPECT_EQ(MStreamWrite(s, buf, 4), 0);  // read-only
    EXPECT_EQ(MStreamFlush(s), 1);
    EXPECT_EQ(MStreamClose(s), 1);
}

TEST(FileStream, UpdateModeSwitchesBetweenReadAndWrite) {
    TempDir dir;
    std::string path = dir / "rw";
    WriteFile(path, "abcdef", 6);
    MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ_UPDATE);
    ASSERT_NE(s, nullptr);
    char buf[3] = {};
    EXPECT_EQ(MStreamRead(s, buf, 2), 2);
    // C stdio wants a reposition when an update stream changes direction, so the stream has to
    // handle the switch itself. The write must land on "cd", and the read after it must resume at
    // offset 4 to give "ef".
    EXPECT_EQ(MStreamWrite(s, "XY", 2), 2);  // at position 2, no seek in between
    EXPECT_EQ(MStreamRead(s, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    MStreamClose(s);
    EXPECT_EQ(Str(ReadFile(path)), "abXYef");
}

TEST(FileStream, OtherKindsAreLeftAlone) {
    // A large-file record handed to the stdio entry points.
    TempDir dir;
    std::string path = dir / "big";
    MStreamFile64* big = MStreamOpenFromFile64S(path.c_str(), MSTREAM_MODE_WRITE_UPDATE);
    ASSERT_NE(big, nullptr);
    // The cast changes only the pointer type, so each entry point has to recognise the foreign
    // kind from the record itself.
    MStream* asStdio = reinterpret_cast<MStream*>(big);
    char buf[4];
    EXPECT_EQ(MStreamRead(asStdio, buf, 4), 0);
    EXPECT_EQ(MStreamWrite(asStdio, "abcd", 4), 0);
    EXPECT_EQ(MStreamSeek(asStdio, 0, 0), 0);
    EXPECT_EQ(MStreamTell(asStdio), 0);
    EXPECT_EQ(MStreamGetSize(asStdio), 0);
    EXPECT_EQ(MStreamFlush(asStdio), 0);
    // The refusal value differs by function: SetSize gives -1, and OMStreamMemSeek gives 1, the
    // same value a memory stream returns for an unknown seek origin. The others here give 0.
    EXPECT_EQ(MStreamSetSize(asStdio, 0), -1);
    EXPECT_EQ(OMStreamMemRead(asStdio, buf, 4), 0);
    EXPECT_EQ(OMStreamMemSeek(asStdio, 0, 0), 1);
    EXPECT_EQ(OMStreamMemClose(asStdio), 0);
    EXPECT_EQ(MStreamClose(asStdio), 0);  // not freed
    // The proper close still succeeds, which shows that the refused calls above left the record
    // usable.
    EXPECT_EQ(MStreamClose64(big), 1);
    // A stdio stream handed to the large-file entry points.
    MStream* stdio = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
    ASSERT_NE(stdio, nullptr);
    auto* as64 = reinterpret_cast<MStreamFile64*>(stdio);
    EXPECT_EQ(MStreamRead64(as64, buf, 4), 0);
    EXPECT_EQ(MStreamClose64(as64), 0);
    EXPECT_EQ(MStreamClose(stdio), 1);
}

TEST(FileUtilities, CopyRenameMoveDelete) {
    TempDir dir;
    std::string a = dir / "a", b = dir / "b", c = dir / "c", empty = dir / "empty";
    std::vector<uint8_t> data(5000);
    test::Rng(9).Fill(data.data(), data.size());
    WriteFile(a, data);
    WriteFile(empty, nullptr, 0);
    EXPECT_EQ(MStreamFileCopyS(b.c_str(), a.c_str()), 1);  // destination first
    EXPECT_EQ(ReadFile(b), data);
    // An empty source must still produce a destination, so success here cannot depend on any bytes
    // having been copied.
    EXPECT_EQ(MStreamFileCopyS(c.c_str(), empty.c_str()), 1);
    EXPECT_EQ(MStreamFileExistsS(c.c_str()), 1);
    EXPECT_EQ(MStreamFileGetSizeS(c.c_str()), 0);
    EXPECT_EQ(MStreamFileCopyS(c.c_str(), (dir / "none").c_str()), 0);
    EXPECT_EQ(MStreamFileCopyS((dir / "no/such/dir").c_str(), a.c_str()), 0);
    EXPECT_EQ(MStreamFileGetSizeS(a.c_str()), 5000);
    EXPECT_EQ(MStreamFileGetSize64S(a.c_str()), 5000);
    // -1 marks a size that could not be found, which keeps a null or missing path apart from an
    // empty file's 0.
    EXPECT_EQ(MStreamFileGetSize64S(nullptr), -1);
    EXPECT_EQ(MStreamFileGetSizeS((dir / "none").c_str()), -1);
    // Rename takes the source first, Move the destination first.
    EXPECT_EQ(MStreamFileRenameS(a.c_str(), c.c_str()), 1);
    EXPECT_EQ(MStreamFileExistsS(a.c_str()), 0);
    EXPECT_EQ(MStreamFileMoveS(a.c_str(), c.c_str()), 1);
    EXPECT_EQ(ReadFile(a), data);
    // c is gone after the Move, so the rename fails for want of a source. It must leave a alone,
    // and the first delete below succeeds only if a is still there.
    EXPECT_EQ(MStreamFileRenameS(c.c_str(), a.c_str()), 0);
    EXPECT_EQ(MStreamFileDeleteS(a.c_str()), 1);
    EXPECT_EQ(MStreamFileDeleteS(a.c_str()), 0);
    MStream* created = MStreamFileCreateS(a.c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(MStreamWrite(created, "xyz", 3), 3);
    MStreamClose(created);
    EXPECT_EQ(Str(ReadFile(a)), "xyz");
}

TEST(FileUtilities, WidePathsNarrowOrRefuse) {
    TempDir dir;
    std::string path = dir / "wide.bin";
    auto w = Wide(path);
    MStream* s = MStreamFileCreateW(w.data());
    ASSERT_NE(s, nullptr);
    MStreamWrite(s, "12345", 5);
    MStreamClose(s);
    EXPECT_EQ(MStreamFileExistsW(w.data()), 1);
    EXPECT_EQ(MStreamFileGetSize64W(w.data()), 5);
    EXPECT_EQ(MStreamFileGetSize64W(nullptr), -1);
    MStream* r = MStreamOpenFromFileW(w.data(), MSTREAM_MODE_READ);
    ASSERT_NE(r, nullptr);
    MStreamClose(r);
    // A unit beyond Latin-1 would name another file once narrowed: refused.
    auto odd = w;
    // Index size() - 1 is the terminator, so this replaces the final 'n' of "wide.bin". Keeping
    // only the low byte 0x41 would turn the path into one ending in "wide.biA".
    odd[odd.size() - 2] = 0x0141;  // 'A' in its low byte
    EXPECT_EQ(MStreamFileCreateW(odd.data()), nullptr);
    // A path cut at 255 characters would name another file too.
    std::string longPath = dir.path().string() + "/" + std::string(300, 'x');
    auto lw = Wide(longPath);
    EXPECT_EQ(MStreamFileCreateW(lw.data()), nullptr);
    EXPECT_EQ(MStreamOpenFromFile64W(lw.data(), MSTREAM_MODE_WRITE), nullptr);
    std::string cut = longPath.substr(0, 255);
    // Null results alone would not rule out a file created under the shortened name, so the
    // 255-character path is checked as well.
    EXPECT_NE(access(cut.c_str(), F_OK), 0);
}

TEST(LargeFileStream, ModesSizesAndWrites) {
    TempDir dir;
    std::string path = dir / "large";
    // This has to run before the file is created. Modes 1 and 4 match "rb" and "rb+" in the first
    // test and need an existing file; 0 and 9 give null too.
    for (uint16_t mode : {uint16_t(1), uint16_t(4), uint16_t(0), uint16_t(9)})
        EXPECT_EQ(MStreamOpenFromFile64S(path.c_str(), mode), nullptr) << mode;
    EXPECT_EQ(MStreamOpenFromFile64S(nullptr, 2), nullptr);
    EXPECT_EQ(MStreamOpenFromFile64W(nullptr, 2), nullptr);
    // The umask belongs to the whole process. Fixing it makes the permission check below
    // predictable (0666 without 022 is 0644), and it is restored before the ASSERT, which could
    // leave the function early.
    mode_t old = umask(022);
    MStreamFile64* s = MStreamOpenFromFile64S(path.c_str(), MSTREAM_MODE_WRITE_UPDATE);
    umask(old);
    ASSERT_NE(s, nullptr);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(MStreamGetSize64(s), 0);
    EXPECT_EQ(MStreamWrite64(s, "0123456789", 10), 10);
    EXPECT_EQ(MStreamGetSize64(s), 10);
    EXPECT_EQ(MStreamSeek64(s, MSTREAM_SEEK_START, 2), 0);
    // Overwriting offsets 2 to 5 inside the file must not change its size of 10.
    EXPECT_EQ(MStreamWrite64(s, "abcd", 4), 4);
    EXPECT_EQ(MStreamGetSize64(s), 10);
    EXPECT_EQ(MStreamSeek64(s, MSTREAM_SEEK_END, 0), 0);
    EXPECT_EQ(MStreamTell64(s), 10);
    // From 10 back to 6, past the overwritten part, so an eight-byte read gets only the last four
    // original bytes.
    EXPECT_EQ(MStreamSeek64(s, MSTREAM_SEEK_CURRENT, -4), 0);
    char buf[8] = {};
    EXPECT_EQ(MStreamRead64(s, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(MStreamRead64(s, buf, 8), 0);
    EXPECT_EQ(MStreamSeek64(s, MSTREAM_SEEK_START, -1), -1);
    EXPECT_EQ(MStreamClose64(s), 1);
    EXPECT_EQ(Str(ReadFile(path)), "01abcd6789");

    // Append modes write at the end; mode 2 truncates.
    s = MStreamOpenFromFile64S(path.c_str(), MSTREAM_MODE_APPEND);
    ASSERT_NE(s, nullptr);
    // An append open already reports the end as its position, before anything is written.
    EXPECT_EQ(MStreamTell64(s), 10);
    MStreamWrite64(s, "Z", 1);
    EXPECT_EQ(MStreamGetSize64(s), 11);
    MStreamClose64(s);
    s = MStreamOpenFromFile64S(path.c_str(), MSTREAM_MODE_WRITE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MStreamGetSize64(s), 0);
    // A failed read gives -1 in this family, distinct from the 0 that means end of file.
    EXPECT_EQ(MStreamRead64(s, buf, 1), -1);  // write-only descriptor
    MStreamClose64(s);
    EXPECT_EQ(MStreamFileGetSize64S(path.c_str()), 0);

    // Null handles give -1 except in Close, which gives 0. A record of another kind is treated
    // differently: its reads and writes return 0.
    EXPECT_EQ(MStreamClose64(nullptr), 0);
    EXPECT_EQ(MStreamSeek64(nullptr, 0, 0), -1);
    EXPECT_EQ(MStreamTell64(nullptr), -1);
    EXPECT_EQ(MStreamGetSize64(nullptr), -1);
    EXPECT_EQ(MStreamRead64(nullptr, buf, 1), -1);
    EXPECT_EQ(MStreamWrite64(nullptr, buf, 1), -1);
}

TEST(LargeFileStream, BeyondFourGiB) {
    TempDir dir;
    std::string path = dir / "sparse";
    // Cut to 32 bits this size would read as 1073741824, so a narrowed size cannot pass by chance.
    const int64_t kSize = 5368709120;  // 5 GiB, sparse
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        // truncate needs an existing file, hence the fopen above. It extends the length without
        // writing data, and the new range reads as zeros.
        ASSERT_EQ(truncate(path.c_str(), kSize), 0);
    }
    MStreamFile64* s = MStreamOpenFromFile64S(path.c_str(), MSTREAM_MODE_READ_UPDATE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MStreamGetSize64(s), kSize);
    EXPECT_EQ(MStreamFileGetSize64S(path.c_str()), kSize);
    const int64_t at = 4831838208;  // 4.5 GiB
    EXPECT_EQ(MStreamSeek64(s, MSTREAM_SEEK_START, at), 0);
    EXPECT_EQ(MStreamWrite64(s, "mark", 4), 4);
    // Seeking from the end needs only -536870912, which fits in 32 bits, and so reaches 4.5 GiB
    // independently of the first seek. Had that one been cut to 32 bits, "mark" would sit at 0.5
    // GiB and this read would find zeros.
    EXPECT_EQ(MStreamSeek64(s, MSTREAM_SEEK_END, -(kSize - at)), 0);
    char buf[4];
    EXPECT_EQ(MStreamRead64(s, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "mark");
    EXPECT_EQ(MStreamTell64(s), at + 4);
    MStreamClose64(s);
    // The 32-bit stdio family cannot tell such a size.
    MStream* small = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
    ASSERT_NE(small, nullptr);
    // The open succeeds, but the size exceeds INT32_MAX, so the result is -1 and not a wrapped
    // number.
    EXPECT_EQ(MStreamGetSize(small), -1);
    MStreamClose(small);
}

TEST(LargeFileStream, ClosesAMemoryStream) {
    MStream* mem = MStreamOpenFromMemoryBlock(nullptr, 0);
    ASSERT_NE(mem, nullptr);
    MStreamWrite(mem, "abc", 3);
    auto* as64 = reinterpret_cast<MStreamFile64*>(mem);
    char buf[4];
    EXPECT_EQ(MStreamRead64(as64, buf, 3), 0);
    EXPECT_EQ(MStreamWrite64(as64, buf, 3), 0);
    EXPECT_EQ(MStreamSeek64(as64, 0, 0), 0);
    // The memory stream's own position is 3 after the write. Read, write, seek and tell ignore
    // this kind and return 0, while GetSize64 and Close64 do serve it.
    EXPECT_EQ(MStreamTell64(as64), 0);
    EXPECT_EQ(MStreamGetSize64(as64), 3);
    EXPECT_EQ(MStreamClose64(as64), 1);  // LSan reports the chunks if this leaks
}

}  // namespace
}  // namespace lupex::platform
