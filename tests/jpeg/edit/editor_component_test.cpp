// The editor component's contract: slots and properties, the markers the
// output keeps, index tables and strips through the editor, the geometry
// rules (trimmed edges, the output size cap, a fixed geometry once written)
// and refused or broken input under the sanitizers.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "jpeg/edit/edit_test_util.h"
#include "jpeg/encoder.h"

namespace lupex::test {
namespace {

const Image& Astronaut() {
    // Loaded once and shared by reference; the tests that need another size crop a copy of it.
    static const Image im = Fixture("astronaut_128x96.ppm");
    return im;
}

const Bytes& Jpeg420() {
    static const Bytes b = Cjpeg(Astronaut(), "-sample 2x2");
    return b;
}

TEST(EditorComponent, SlotsAndProperties) {
    EditSession s(Jpeg420());
    ASSERT_EQ(s.open, MOK);
    uint32_t id = 0;
    EXPECT_EQ(s.ops()->common.GetId(s.component, &id), MOK);
    EXPECT_EQ(id, 0x81001802u);
    EXPECT_EQ(s.ops()->Unsupported6(s.component), MERR_UNSUPPORTED);
    EXPECT_EQ(s.ops()->Unsupported8(s.component), MERR_UNSUPPORTED);
    int32_t major = 0, minor = 0, build = 0;
    char text[32] = {};
    EXPECT_EQ(s.ops()->common.GetVersion(s.component, &major, &minor, &build, text, 32), MOK);
    // Packs three numbers into one comparison: 2, 0 and 2 give 202.
    EXPECT_EQ(major * 100 + minor * 10 + build, 202);

    // An output colour id the editor cannot name is written back as 15.
    uint32_t colour = 8;
    // Calls SetProp directly because Set passes its own copy of the value, and the 15 written back
    // would be lost with it.
    EXPECT_EQ(s.ops()->common.SetProp(s.component, JPG_EDIT_PROP_COLOR_ID, &colour, 4), MOK);
    EXPECT_EQ(colour, 15u);

    int32_t v[2] = {-1, -1};
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_COLOR_ID, v), MOK);
    EXPECT_EQ(v[0], 15);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_FLAG, v), MOK);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_FLAG, 7), MOK);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_FLAG, v), MOK);
    EXPECT_EQ(v[0], 1);  // the inverse of the inverse of 7
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_FLAG, 0), MOK);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_FLAG, v), MOK);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_1008, v), MOK);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_1005, v, 8), MOK);
    // The OR is zero only when both halves are zero, so one check covers the pair.
    EXPECT_EQ(v[0] | v[1], 0);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_MCU_SIZE, v, 8), MOK);
    // 16 * 100 + 16: with 2x2 sampling an MCU covers 16x16 pixels.
    EXPECT_EQ(v[0] * 100 + v[1], 1616);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_OUTPUT_SIZE, v, 8), MOK);
    // 128 * 1000 + 96, the size of the uncropped and unturned image.
    EXPECT_EQ(v[0] * 1000 + v[1], 128096);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_HEADER_BYTES, v), MERR_UNSUPPORTED);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_1004, v), MERR_UNSUPPORTED);
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_1004, 0, 0), MERR_UNSUPPORTED);
    EXPECT_EQ(s.Set(0x1016, 0), MERR_UNSUPPORTED);
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_YUV_VARIANT, 0x2000), MOK);
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_YUV_VARIANT, 0x800), MERR_INVALID_PARAM);
    // Sizes are the ids' own.
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_OUTPUT_SIZE, v, 4), MERR_INVALID_PARAM);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_COLOR_ID, v, 8), MERR_INVALID_PARAM);
    EXPECT_EQ(s.Get(JPG_EDIT_PROP_COLOR_ID, v, 0), MERR_INVALID_PARAM);
    // Codes run from 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 8), MERR_INVALID_PARAM);
    // The one-value Set sends 4 bytes, while this property is a width and height pair of 8.
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_OUTPUT_SIZE, 5), MERR_INVALID_PARAM);
    EXPECT_EQ(s.Get(0x1234, v), MERR_INVALID_PARAM);

    // A 33-pixel-wide RGB rectangle: rows rounded up to 4 bytes.
    JpgEditData d{};
    d.kind = JPG_EDIT_DATA_RGB;
    MIntRect rect = {0, 0, 33, 10};
    EXPECT_EQ(s.Info(&rect, &d), MOK);
    // 33 pixels * 3 bytes = 99, and the next multiple of 4 is 100.
    EXPECT_EQ(d.image.pitch, 100);
    d.kind = 4;
    EXPECT_EQ(s.Info(&rect, &d), MERR_UNSUPPORTED);
    d.kind = JPG_EDIT_DATA_COEFFICIENTS;
    // Left equals right, so the rectangle has no width. The call fails and also clears the right
    // and bottom edges, which the OR below checks together.
    MIntRect empty = {4, 4, 4, 9};
    EXPECT_EQ(s.Info(&empty, &d), MERR_INVALID_PARAM);
    EXPECT_EQ(empty.right | empty.bottom, 0);
}

TEST(EditorComponent, InputColourIds) {
    const struct {
        const char* cjpeg;
        int32_t id;
    } cases[] = {{"-sample 2x2", 15}, {"-sample 2x1", 20}, {"-sample 1x2", 19},
                 {"-sample 1x1", 21}, {"-grayscale", 29},  {"-sample 2x4,1x1,1x1", 0}};
    // The last sampling has no colour id of its own: Open accepts it and the id reads as 0. A
    // temporary JPEG can be passed here because the session keeps its own copy of the bytes.
    for (const auto& c : cases) {
        EditSession s(Cjpeg(Astronaut(), c.cjpeg));
        ASSERT_EQ(s.open, MOK) << c.cjpeg;
        int32_t id = -1;
        EXPECT_EQ(s.Get(JPG_EDIT_PROP_COLOR_ID, &id), MOK);
        EXPECT_EQ(id, c.id) << c.cjpeg;
    }
}

// With three -s options exiftool prints bare values, one per line, and a missing tag prints no
// line. The expected strings therefore show both which tags are present and which are absent.
std::string Exif(const Bytes& jpeg, const std::string& tags) {
    TempDir dir;
    WriteFile(dir / "f.jpg", jpeg);
    return Run("exiftool -s -s -s " + tags + " " + (dir / "f.jpg") + " 2>/dev/null").output;
}

// Exif, ICC and comments do not reach the output; JFIF does, or the bytes
// the caller gives instead, whole.
TEST(EditorMarkers, OnlyJfifOrTheCallersBytes) {
    LUPEX_REQUIRE_TOOL("exiftool");
    TempDir dir;
    WriteFile(dir / "in.jpg", Jpeg420());
    // The name is qualified because inside a test body plain Run would find the member function of
    // testing::Test first.
    ASSERT_EQ(lupex::test::Run("exiftool -q -overwrite_original -Make=Lupex -Comment=hello " +
                               (dir / "in.jpg"))
                  .status,
              0);
    Bytes input = ReadFile(dir / "in.jpg");
    // An ICC profile segment after the Exif one.
    Bytes icc = {0xFF, 0xE2, 0, 20, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    // The segment's length field says 20, which covers itself and the payload but not the two
    // marker bytes, so the whole segment is 22 bytes. The list above gives 18 and the rest is
    // filler.
    icc.resize(22, 0x42);
    // Offset 2 is directly behind the SOI marker, a place where a segment may start.
    input.insert(input.begin() + 2, icc.begin(), icc.end());
    // Shows that the input really carries both tags; without this their absence from the output
    // would prove nothing.
    ASSERT_EQ(Exif(input, "-Make -Comment"), "Lupex\nhello\n");

    EditResult plain = EditBlocks(input, 1);
    ASSERT_EQ(plain.status, MOK);
    EXPECT_TRUE(Segments(plain.out, {0xE1, 0xE2, 0xFE}).empty());
    // Make and Comment print no line, so the JFIF version is all that is left.
    EXPECT_EQ(Exif(plain.out, "-Make -Comment -JFIFVersion"), "1.01\n");

    // Segments returns marker and length along with the payload, and the property is given the
    // segment in that complete form.
    Bytes app1 = Segments(input, {0xE1});
    ASSERT_GT(app1.size(), 10u);
    EditSession s(input);
    ASSERT_EQ(s.ops()->common.SetProp(s.component, JPG_EDIT_PROP_HEADER_BYTES, app1.data(),
                                      int32_t(app1.size())),
              MOK);
    app1[20] ^= 0xFF;  // the editor keeps its own copy
    Blocks in, turned;
    ASSERT_EQ(ReadBlocks(s, MIntRect{0, 0, 128, 96}, &in), MOK);
    ASSERT_EQ(TurnBlocks(s, in, &turned), MOK);
    ASSERT_EQ(s.Write(&turned.data), MOK);
    Bytes out = s.Finish();
    // Flips the byte back, so the comparison below is against the bytes as they were when the
    // property was set.
    app1[20] ^= 0xFF;
    // Guards the comparison below, which reads app1.size() bytes starting behind the output's SOI
    // marker.
    ASSERT_GT(out.size(), app1.size() + 2);
    EXPECT_TRUE(std::equal(app1.begin(), app1.end(), out.begin() + 2));
    // There is no version line this time: the caller's segment took the place of the JFIF one.
    EXPECT_EQ(Exif(out, "-Make -JFIFVersion"), "Lupex\n");
}

// An index made by one editor's decoding pass, installed in another,
// delivers the same blocks at rows read in any order.
TEST(EditorIndex, InstalledIndexGivesTheSameBlocks) {
    const Bytes jpeg = Cjpeg(Astronaut(), "-sample 2x1");
    OMCM_CMgr* manager = nullptr;
    ASSERT_EQ(OMCM_Create(nullptr, &manager), MOK);
    int32_t interval = 3;
    // The option belongs to the manager and is set before the session that uses that manager is
    // opened.
    ASSERT_EQ(OMCM_SetGlobalData(manager, OMCM_KEY_JPEG_DECODER_OPTION, &interval, 4), MOK);
    Bytes table;
    {
        // The inner block closes this session before the manager is destroyed. The session was
        // given the manager and does not own it, so its destructor leaves it alone.
        EditSession a(jpeg, manager);
        ASSERT_EQ(a.open, MOK);
        int32_t unused = 0, size = 0;
        // Only the call matters here, not the value it returns. It comes before the table's
        // address is read through 0x1014 and its size in bytes through 0x1015.
        ASSERT_EQ(a.Get(0x1018, &unused), MOK);
        const JpgIndexTable* pointer = nullptr;
        ASSERT_EQ(a.ops()->common.GetProp(a.component, 0x1014, &pointer, sizeof pointer), MOK);
        ASSERT_EQ(a.Get(0x1015, &size), MOK);
        ASSERT_NE(pointer, nullptr);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(pointer);
        // Copies the table while the session that handed out the pointer is still open; the block
        // ends right after.
        table.assign(p, p + size);
    }
    OMCM_Destroy(manager);

    // A session without an installed table supplies the blocks that the indexed reads are compared
    // with.
    EditSession whole(jpeg);
    Blocks all;
    ASSERT_EQ(ReadBlocks(whole, MIntRect{0, 0, 128, 96}, &all), MOK);
    const int32_t rowBytes = all.data.image.pitch;  // 8 MCUs of 4 blocks

    EditSession b(jpeg);
    JpgIndexTableRef ref{int32_t(table.size()), reinterpret_cast<JpgIndexTable*>(table.data())};
    ASSERT_EQ(b.ops()->common.SetProp(b.component, 0x1014, &ref, sizeof ref), MOK);
    // The fixed seed repeats the same jumps on every run. Rows go back and forth among 12 MCU rows
    // of 8 lines, each read starting at one of 8 MCUs.
    Rng rng(11);
    for (int i = 0; i < 24; ++i) {
        int32_t row = int32_t(rng.Below(12)), first = int32_t(rng.Below(8));
        Blocks part;
        ASSERT_EQ(ReadBlocks(b, MIntRect{first * 16, row * 8, 128, row * 8 + 8}, &part), MOK);
        // A row is 8 * 4 * 128 = 4096 bytes and an MCU 512, so row 5 from MCU 3 starts at 20480 +
        // 1536 = 22016. The part then spans the remaining 5 MCUs, 2560 bytes.
        const uint8_t* expected = reinterpret_cast<const uint8_t*>(all.buffer.data()) +
                                  size_t(row) * rowBytes + size_t(first) * (rowBytes / 8);
        ASSERT_EQ(0, std::memcmp(part.buffer.data(), expected, size_t(part.data.image.pitch)))
            << "row " << row << " from MCU " << first;
    }
    // Tables that do not fit the image are refused.
    JpgIndexTableRef shortRef{8, ref.table};
    EXPECT_NE(b.ops()->common.SetProp(b.component, 0x1014, &shortRef, sizeof shortRef), MOK);
    // Damages a copy, because ref points straight into the original table.
    Bytes broken = table;
    broken[4] = 0;  // interval 0
    JpgIndexTableRef brokenRef{int32_t(broken.size()),
                               reinterpret_cast<JpgIndexTable*>(broken.data())};
    EXPECT_NE(b.ops()->common.SetProp(b.component, 0x1014, &brokenRef, sizeof brokenRef), MOK);
}

// Reads and writes just the cropped region under the default code. The checks are EXPECT ones
// because ASSERT macros return without a value and cannot be used in a function that returns
// Bytes.
Bytes WriteStrip(const Bytes& jpeg, const MIntRect& crop) {
    EditSession s(jpeg);
    EXPECT_EQ(s.Set(0x1019, 1), MOK);
    EXPECT_EQ(s.Set(JPG_EDIT_PROP_CROP, crop), MOK);
    Blocks in, turned;
    EXPECT_EQ(ReadBlocks(s, crop, &in), MOK);
    EXPECT_EQ(TurnBlocks(s, in, &turned), MOK);
    EXPECT_EQ(s.Write(&turned.data), MOK);
    return s.Finish();
}

// Halves cropped with the strip mode join into the whole image's blocks
// (restart markers dropped from both).
TEST(EditorStrips, HalvesJoinIntoTheWhole) {
    const Bytes jpeg = Cjpeg(Astronaut(), "-sample 2x2 -restart 1");
    Bytes top = WriteStrip(jpeg, MIntRect{0, 0, 128, 48});
    Bytes bottom = WriteStrip(jpeg, MIntRect{0, 48, 128, 96});
    EXPECT_TRUE(Segments(top, {0xDD}).empty());
    Bytes joined = top;
    // Goes in as the number of bytes already used and comes back as the joined length. It is taken
    // before the buffer grows to the sum of both strips, and the buffer is cut to it afterwards.
    int32_t size = int32_t(joined.size());
    joined.resize(top.size() + bottom.size());
    ASSERT_EQ(
        ojlJpgEncoderAttachStream(joined.data(), &size, 0, bottom.data(), int32_t(bottom.size())),
        JPG_OK);
    joined.resize(size_t(size));
    // The first strip's frame says its own height: the whole one goes in.
    Bytes marker = {0xFF, 0xC0};
    auto sof = std::search(joined.begin(), joined.end(), marker.begin(), marker.end());
    ASSERT_NE(sof, joined.end());
    // Behind the marker come two length bytes and one precision byte, so the height sits at
    // offsets 5 and 6, high byte first. It changes from 48 to 96.
    sof[5] = 0;
    sof[6] = 96;
    std::string why;
    EXPECT_TRUE(SameCoefficients(ReferenceCoefficients(joined), ReferenceCoefficients(jpeg), &why))
        << why;
}

TEST(EditorGeometry, TrimmedEdgesCapAndFixedGeometry) {
    // No whole MCU along an axis a code runs backwards.
    Bytes tiny = Cjpeg(Crop(Astronaut(), 0, 0, 10, 40), "-sample 2x2");
    {
        EditSession s(tiny);
        // The image is 10 pixels wide and an MCU is 16. Codes 1 and 5 both run the horizontal axis
        // backwards, which leaves no whole MCU to keep.
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 5), MERR_UNSUPPORTED);
        // Code 2 runs only the vertical axis backwards, where 40 lines hold two whole MCUs, and
        // code 6 reverses neither axis.
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 2), MOK);
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 6), MOK);
        int32_t size[2];
        EXPECT_EQ(s.Get(JPG_EDIT_PROP_OUTPUT_SIZE, size, 8), MOK);
        // Code 6 swaps 10x40 into 40x10, and 40 * 100 + 10 = 4010.
        EXPECT_EQ(size[0] * 100 + size[1], 4010);
    }
    Bytes wide = Cjpeg(Crop(Astronaut(), 0, 0, 100, 96), "-sample 2x2");
    {
        EditSession s(wide);
        // The left edge widens down to 96, but the image ends at 100, so the crop holds only a
        // partial MCU 4 pixels wide. That is fine until a code has to mirror it.
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_CROP, MIntRect{97, 0, 100, 10}), MOK);
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 1), MERR_UNSUPPORTED);
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_CROP, MIntRect{0, 0, 100, 96}), MOK);
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 1), MOK);
        // The same pair in the other order: now the crop is the call that is refused, since the
        // code is already set.
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_CROP, MIntRect{97, 0, 100, 10}), MERR_UNSUPPORTED);
        // This rectangle lies wholly outside the image, which is reported as a bad parameter and
        // not as an unsupported combination.
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_CROP, MIntRect{200, 0, 300, 10}), MERR_INVALID_PARAM);
        int32_t size[2];
        EXPECT_EQ(s.Get(JPG_EDIT_PROP_OUTPUT_SIZE, size, 8), MOK);
        // The refused crops changed nothing. The full image stays selected, and mirroring trims
        // its width from 100 to 6 whole MCUs, 96.
        EXPECT_EQ(size[0] * 100 + size[1], 9696);
    }
    {
        // The cap lowers the output whatever is set after it, never raises it.
        EditSession s(Jpeg420());
        int32_t size[2];
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_OUTPUT_SIZE, 1000, 1000), MOK);
        ASSERT_EQ(s.Get(JPG_EDIT_PROP_OUTPUT_SIZE, size, 8), MOK);
        // A cap of 1000x1000 is above the image's own 128x96 and has no effect.
        EXPECT_EQ(size[0] * 1000 + size[1], 128096);
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_OUTPUT_SIZE, 50, 120), MOK);
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 3), MOK);
        ASSERT_EQ(s.Get(JPG_EDIT_PROP_OUTPUT_SIZE, size, 8), MOK);
        // Turning gives 96x128, and the cap set before the code then lowers that to 50x120.
        EXPECT_EQ(size[0] * 1000 + size[1], 50120);
        Blocks in, turned;
        ASSERT_EQ(ReadBlocks(s, MIntRect{0, 0, 128, 96}, &in), MOK);
        ASSERT_EQ(TurnBlocks(s, in, &turned), MOK);
        ASSERT_EQ(s.Write(&turned.data), MOK);
        // Once blocks have been written, both code and crop are locked.
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 0), MERR_INVALID_PARAM);
        EXPECT_EQ(s.Set(JPG_EDIT_PROP_CROP, MIntRect{0, 0, 16, 16}), MERR_INVALID_PARAM);
        EXPECT_EQ(s.Write(&turned.data), MERR_INVALID_PARAM);  // nothing left
        Bytes out = s.Finish();
        // jpegtran crops after rotating, so its rectangle is given in the turned image, as the cap
        // is.
        Bytes ref = Jpegtran(Jpeg420(), "-rotate 90 -crop 50x120+0+0");
        std::string why;
        EXPECT_TRUE(SameCoefficients(ReferenceCoefficients(out), ReferenceCoefficients(ref), &why))
            << why;
    }
}

Bytes Cmyk() {
    const Image& im = Astronaut();
    std::vector<uint8_t> cmyk(size_t(im.width) * im.height * 4);
    // The three colour samples are inverted, so a red value of 200 becomes 55, and the fourth
    // channel stays 0.
    for (size_t i = 0; i < size_t(im.width) * im.height; ++i)
        for (int c = 0; c < 4; ++c)
            cmyk[i * 4 + c] = uint8_t(c < 3 ? 255 - im.pixels[i * 3 + c] : 0);
    tjhandle h = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The null buffer makes TurboJPEG allocate the output itself, so it has to be copied out and
    // released with tjFree.
    EXPECT_EQ(tjCompress2(h, cmyk.data(), im.width, im.width * 4, im.height, TJPF_CMYK, &buffer,
                          &size, TJSAMP_444, 90, 0),
              0);
    Bytes out(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(h);
    return out;
}

// Takes the JPEG by value and changes only the marker byte of the frame header. The entropy data
// stays as encoded, so a refusal has to come from the frame code.
Bytes WithFrameCode(Bytes jpeg, uint8_t code) {
    Bytes marker = {0xFF, 0xC0};
    auto at = std::search(jpeg.begin(), jpeg.end(), marker.begin(), marker.end());
    EXPECT_NE(at, jpeg.end());
    // EXPECT does not stop the function, so the iterator is tested again before it is written
    // through.
    if (at != jpeg.end()) at[1] = code;
    return jpeg;
}

// Frames the editor cannot keep are refused at Open and nothing is written;
// blocks of an input whose MCU the output cannot take are refused, its
// samples are not.
TEST(EditorInput, RefusedFramesAndBlocks) {
    const struct {
        const char* name;
        Bytes jpeg;
        MStatus want;
    } refused[] = {
        {"arithmetic", Cjpeg(Astronaut(), "-arithmetic"), MERR_UNSUPPORTED},
        {"lossless", WithFrameCode(Jpeg420(), 0xC3), MERR_UNSUPPORTED},
        {"cmyk", Cmyk(), MERR_UNSUPPORTED},
        {"rgb", Cjpeg(Astronaut(), "-rgb"), MERR_UNSUPPORTED},
        {"4:1:1", Cjpeg(Astronaut(), "-sample 4x1,1x1,1x1"), MERR_UNSUPPORTED},
        {"not a jpeg", Bytes(300, 0x55), MERR_SHORT_READ},
    };
    for (const auto& r : refused) {
        EditSession s(r.jpeg);
        EXPECT_EQ(s.open, r.want) << r.name;
        MStatus close = -1;
        // A failed Open leaves the component in place, so Finish still closes it. Close must
        // succeed and the output stream must be empty.
        EXPECT_TRUE(s.Finish(&close).empty()) << r.name;
        EXPECT_EQ(close, MOK) << r.name;
    }
    for (const char* sampling : {"-sample 2x4,1x1,1x1", "-sample 4x1,2x1,2x1"}) {
        EditSession s(Cjpeg(Astronaut(), sampling));
        ASSERT_EQ(s.open, MOK) << sampling;
        JpgEditData d{};
        d.kind = JPG_EDIT_DATA_COEFFICIENTS;
        MIntRect rect = {0, 0, 128, 96};
        // Both samplings pass Open, but their MCUs cannot be handed over as blocks; the same
        // rectangle is accepted below as planar samples.
        EXPECT_EQ(s.Info(&rect, &d), MERR_UNSUPPORTED) << sampling;
        d.kind = JPG_EDIT_DATA_PLANAR;
        EXPECT_EQ(s.Info(&rect, &d), MOK) << sampling;
    }
}

// Short pitches, buffers and overlapping records are refused before a byte
// is touched.
TEST(EditorInput, BuffersThatDoNotHoldTheData) {
    EditSession s(Jpeg420());
    const MIntRect all = {0, 0, 128, 96};
    Blocks in;
    ASSERT_EQ(ReadBlocks(s, all, &in), MOK);
    // The record that just worked is the starting point, and the cases below each spoil a fresh
    // copy of a good record.
    JpgEditData d = in.data;
    // Two bytes are one coefficient, the smallest possible shortfall in a row.
    d.image.pitch -= 2;
    EXPECT_EQ(s.Read(all, &d), MERR_INVALID_PARAM);
    d = in.data;
    // Leaves room for 5 of the 6 MCU rows.
    d.image.height -= 16;
    EXPECT_EQ(s.Read(all, &d), MERR_INVALID_PARAM);
    d = in.data;
    d.image.data = reinterpret_cast<uint8_t*>(in.buffer.data()) + 1;
    d.image.pitch -= 2;
    EXPECT_EQ(s.Read(all, &d), MERR_INVALID_PARAM);
    d.image.data = nullptr;
    EXPECT_EQ(s.Read(all, &d), MERR_INVALID_PARAM);

    std::vector<uint8_t> small(100);
    JpgEditData planes{};
    planes.kind = JPG_EDIT_DATA_PLANAR;
    MIntRect rect = all;
    ASSERT_EQ(s.Info(&rect, &planes), MOK);
    // The luma plane gets its full size, so the refusal has to come from the two chroma planes.
    std::vector<uint8_t> y(size_t(planes.planes.pitch[0]) * planes.planes.height[0]);
    planes.planes.plane[0] = y.data();
    planes.planes.plane[1] = planes.planes.plane[2] = small.data();
    planes.planes.height[1] = planes.planes.height[2] = 2;  // what `small` holds
    EXPECT_EQ(s.Read(all, &planes), MERR_INVALID_PARAM);

    JpgEditData rgb{};
    rgb.kind = JPG_EDIT_DATA_RGB;
    rect = all;
    ASSERT_EQ(s.Info(&rect, &rgb), MOK);
    std::vector<uint8_t> rgbBytes(size_t(rgb.image.height) * rgb.image.pitch);
    rgb.image.data = rgbBytes.data();
    // A row of 128 RGB pixels needs 384 bytes, and this pitch is 383.
    rgb.image.pitch = 3 * 128 - 1;
    EXPECT_EQ(s.Read(all, &rgb), MERR_INVALID_PARAM);

    // The blocks were read before the code was set; turning them afterwards is allowed.
    ASSERT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 3), MOK);
    Blocks out;
    ASSERT_EQ(TurnBlocks(s, in, &out), MOK);
    JpgEditData narrow = out.data;
    // Rotated, the image is 96 / 16 = 6 MCUs wide at 6 blocks of 128 bytes, so a row needs 4608
    // bytes and this gives 4480. The height of 128 is right, which leaves the pitch as the only
    // fault.
    narrow.image.pitch = 6 * 6 * 128 - 128;  // a block short of a turned row
    narrow.image.height = 128;
    EXPECT_EQ(s.Transform(&in.data, &narrow), MERR_INVALID_PARAM);
    JpgEditData low = out.data;
    // 16 lines hold one of the 8 MCU rows that the turned image has.
    low.image.height = 16;
    EXPECT_EQ(s.Transform(&in.data, &low), MERR_INVALID_PARAM);
    JpgEditData same = in.data;  // room enough, but the blocks read are overwritten
    EXPECT_EQ(s.Transform(&in.data, &same), MERR_INVALID_PARAM);
    JpgEditData pixels = in.data;
    pixels.kind = JPG_EDIT_DATA_PLANAR;  // the kind word is not read
    EXPECT_EQ(s.Transform(&pixels, &out.data), MOK);

    JpgEditData band = out.data;
    band.image.pitch = 128 * 6 * 5;  // five MCUs of the six of a turned row
    EXPECT_EQ(s.Write(&band), MERR_INVALID_PARAM);
}

// Truncated and damaged files give statuses, never a fault: the whole road
// runs on every one under the sanitizers.
TEST(EditorInput, TruncatedAndDamagedFiles) {
    const Bytes good[] = {Cjpeg(Astronaut(), "-sample 2x1 -restart 2"),
                          Cjpeg(Astronaut(), "-progressive")};
    // The seed is fixed, so a failing variant comes up again on the next run.
    Rng rng(3);
    for (const Bytes& jpeg : good) {
        std::vector<Bytes> variants;
        // The prefixes run from the bare SOI marker, through cuts in the headers and the image
        // data, to a file that lacks only its last three bytes.
        for (size_t n : {size_t(2), size_t(20), size_t(200), jpeg.size() / 3, jpeg.size() / 2,
                         jpeg.size() - 3})
            variants.emplace_back(jpeg.begin(), jpeg.begin() + long(n));
        for (int i = 0; i < 24; ++i) {
            Bytes b = jpeg;
            for (int k = 0; k < 4; ++k)
                b[rng.Below(uint32_t(b.size()))] ^= uint8_t(1 + rng.Below(255));
            variants.push_back(b);
        }
        for (const Bytes& v : variants) {
            EditSession s(v);
            if (s.open != MOK) continue;
            // The status is ignored on purpose: a damaged frame may refuse the code, and the run
            // then goes on under the default one. The same holds for the later calls, as only a
            // sanitizer report or a crash counts as failure.
            s.Set(JPG_EDIT_PROP_TRANSFORM, int32_t(rng.Below(8)));
            Blocks in, turned;
            // Each step needs the buffer the one before it filled, so the chain stops at the first
            // failure and nothing half read is written.
            if (ReadBlocks(s, MIntRect{0, 0, 1 << 16, 1 << 16}, &in) == MOK &&
                TurnBlocks(s, in, &turned) == MOK)
                s.Write(&turned.data);
            JpgEditData rgb{};
            rgb.kind = JPG_EDIT_DATA_RGB;
            // Odd corners that fall inside MCUs make the sample path cut blocks on every side.
            MIntRect rect = {3, 3, 60, 50};
            std::vector<uint8_t> pixels;
            if (s.Info(&rect, &rgb) == MOK) {
                // The buffer is sized from what Info reported for this damaged file, not from the
                // rectangle.
                pixels.resize(size_t(rgb.image.pitch) * rgb.image.height);
                rgb.image.data = pixels.data();
                s.Read(rect, &rgb);
            }
            s.Finish();
        }
    }
}

}  // namespace
}  // namespace lupex::test
