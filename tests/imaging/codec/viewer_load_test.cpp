// The viewer's loads: progressive steps against the plain load, chroma
// offset tables and ARGB blends against numpy, transparent GIF frames against
// Pillow's composite, cropped loads against the view-size load, JPEG file
// crops through djpeg, and the callback loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imaging/codec/bitmap_load.h"
#include "imaging/codec/codec_test_util.h"
#include "imaging/codec/test_components.h"
#include "imaging/image_codec.h"

namespace lupex::test::imaging {
namespace {

using lupex::imaging::BlendArgbRow;

// Each test gets its own manager, but the raster and encoder settings are shared objects reached
// through accessor functions, so a test steers a component by writing to them and later reads its
// expected pixels from the same place.
class ViewerLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        LUPEX_REQUIRE_TOOL("cjpeg");
        RegisterJpegComponents(manager_.get());
        // Fresh settings drop whatever an earlier test stored. CallbackLoads, for one, leaves
        // another component id and pixel format behind, and JpegFileCrops leaves an encoder id and
        // its accepted format.
        RasterSettings() = TestRasterSettings();
        EncoderSettings() = TestEncoderSettings();
    }
    void TearDown() override {
        // This runs after the test body's locals are gone but before the manager member is
        // destroyed, so a component still counted here was left over by a load itself. A test must
        // therefore end each context it starts within its body.
        EXPECT_EQ(RasterSettings().live, 0);
        EXPECT_EQ(EncoderSettings().live, 0);
    }
    // A GIF-like image served by the raster component: a w x h frame of
    // palette indices at (left, top) of a screen, index `transparent` (or
    // none) see-through.
    std::vector<uint8_t> Gif(int screenW, int screenH, int left, int top, int w, int h,
                             int transparent, uint64_t seed) {
        // The settings are held by reference because the pixels never enter the returned stream:
        // GifStream gets only the screen size. A second call replaces the first one's rows and
        // palette, so only the latest image can be loaded and compared.
        TestRasterSettings& s = RasterSettings();
        s.width = screenW;
        s.height = screenH;
        s.frame = {};
        s.frame.left = uint16_t(left);
        s.frame.top = uint16_t(top);
        s.frame.width = uint16_t(w);
        s.frame.height = uint16_t(h);
        s.frame.transparent = transparent >= 0 ? 1 : 0;
        // A negative index means an opaque frame. The flag is then 0 and the index is stored as 0
        // rather than as a wrapped -1, which would be 255.
        s.frame.transparentIndex = uint8_t(transparent >= 0 ? transparent : 0);
        s.rows.resize(size_t(w) * h);
        Rng rng(seed);
        for (uint8_t& v : s.rows) v = uint8_t(rng.Below(16));
        // Sixteen entries of four bytes cover every index drawn above: index 15 uses bytes 60 to
        // 63.
        s.palette.resize(16 * 4);
        rng.Fill(s.palette.data(), s.palette.size());
        // A test may call this helper more than once on one manager, as the transparent GIF test
        // does, so the answer to a repeated registration is accepted along with MOK.
        const MStatus registered =
            OMCM_RegisterEx(manager_.get(), MD_COMPONENT_ID_GIF_DECODER, MD_COMPONENT_ROLE_DECODER,
                            MD_CODEC_TYPE_GIF, 3, CreateTestRasterDecoder);
        EXPECT_TRUE(registered == MOK || registered == MERR_BAD_STATE);
        return GifStream(screenW, screenH);
    }
    Manager manager_;
};

// StartEx's steps (no band conversion) end byte-identical to MdBitmapLoad,
// for NV21 and RGB24 targets and scaled or own sizes.
TEST_F(ViewerLoad, ProgressiveStepsEqualThePlainLoad) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("astronaut", 320, 240), "-quality 90");
    struct Case {
        uint32_t id;
        int w, h;
    };
    // The first case keeps the image's own size. The others scale it down, two of them to odd
    // sizes, where the last band and the halved chroma do not come out even.
    for (const Case c : {Case{MD_COLOR_NV21, 320, 240}, Case{MD_COLOR_NV21, 203, 151},
                         Case{MD_COLOR_RGB24, 160, 120}, Case{MD_COLOR_RGB565, 111, 77}}) {
        OwnedBitmap plain(c.id, c.w, c.h), stepped(c.id, c.w, c.h);
        // Two streams over the same bytes keep the read position of one load from affecting the
        // other.
        MemoryStream a(jpeg), b(jpeg);
        ASSERT_EQ(MdBitmapLoad(manager_.get(), a.get(), MD_FILE_FORMAT_JPEG, plain.get()), MOK);
        MdBitmapLoadContext* context = nullptr;
        int32_t steps = 0;
        ASSERT_EQ(MdBitmapLoadStartEx(manager_.get(), b.get(), MD_FILE_FORMAT_JPEG, stepped.get(),
                                      8, 2, &context, &steps, 0),
                  MOK);
        // A step covers 16 rows of the target and the last one takes the remainder: 240 rows give
        // 15 steps, 151 give 10, 120 give 8 and 77 give 5.
        EXPECT_EQ(steps, (c.h + 15) / 16);
        for (int i = 0; i < steps; ++i) ASSERT_EQ(MdBitmapLoadDoStep(context), MOK);
        // One step too many is refused without using up the context, which still has to be ended
        // with MOK on the next line.
        EXPECT_EQ(MdBitmapLoadDoStep(context), MERR_INVALID_PARAM);
        EXPECT_EQ(MdBitmapLoadEnd(context), MOK);
        EXPECT_EQ(stepped.Visible(), plain.Visible()) << c.w << "x" << c.h;
    }
}

// MdBitmapLoadStart: the scale halves while the image at that scale is
// smaller than the target; the steps fill an intermediate and the target
// changes only at the end, after every step.
TEST_F(ViewerLoad, ProgressiveStartKeepsTheTargetUntilTheEnd) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 1600, 1200), "-quality 80");
    OwnedBitmap target(MD_COLOR_RGB24, 400, 300), plain(MD_COLOR_RGB24, 400, 300);
    // A known pattern over all 300 rows, padding included, makes an early write by any step
    // visible. The snapshot below is what each step is compared with.
    std::memset(target->plane[0], 0x5C, size_t(target->pitch[0]) * 300);
    const std::vector<uint8_t> before = target.Visible();
    MemoryStream stream(jpeg), other(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), other.get(), MD_FILE_FORMAT_JPEG, plain.get()), MOK);
    MdBitmapLoadContext* context = nullptr;
    int32_t steps = 0;
    ASSERT_EQ(MdBitmapLoadStart(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, target.get(), 8,
                                2, &context, &steps),
              MOK);
    // At scale 8 the image is 200 x 150, smaller than the target, so the scale becomes 4 and gives
    // exactly 400 x 300. Those 300 rows make 18 full bands and one of 12 rows. Staying at 8 would
    // leave 150 rows and 10 steps.
    EXPECT_EQ(steps, 19);
    for (int i = 0; i < steps; ++i) {
        ASSERT_EQ(MdBitmapLoadDoStep(context), MOK);
        // The check also runs after the last step, so even a finished intermediate must not reach
        // the target before MdBitmapLoadEnd.
        EXPECT_EQ(target.Visible(), before);
    }
    EXPECT_EQ(MdBitmapLoadEnd(context), MOK);
    // The intermediate has the target's own size here, which lets the result be compared byte for
    // byte with the plain load.
    EXPECT_EQ(target.Visible(), plain.Visible());

    // Stopped early: the target stays as it was.
    MemoryStream again(jpeg);
    OwnedBitmap untouched(MD_COLOR_RGB24, 400, 300);
    const std::vector<uint8_t> blank = untouched.Visible();
    ASSERT_EQ(MdBitmapLoadStart(manager_.get(), again.get(), MD_FILE_FORMAT_JPEG, untouched.get(),
                                8, 2, &context, &steps),
              MOK);
    ASSERT_EQ(MdBitmapLoadDoStep(context), MOK);
    // Ending after one of the 19 steps still answers MOK. The status does not tell a caller
    // whether the image was delivered, so the caller has to count its steps.
    EXPECT_EQ(MdBitmapLoadEnd(context), MOK);
    EXPECT_EQ(untouched.Visible(), blank);

    // An image at least twice the target at the scale: an intermediate of
    // ((W' + w) / 2) x ((H' + h) / 2), here 2000 x 1504 and 400 x 300 -> 902
    // rows, 57 steps.
    const std::vector<uint8_t> big = Cjpeg(Photo("coffee", 4000, 3000), "-quality 70");
    MemoryStream large(big);
    ASSERT_EQ(MdBitmapLoadStart(manager_.get(), large.get(), MD_FILE_FORMAT_JPEG, target.get(), 2,
                                2, &context, &steps),
              MOK);
    // The 902 rows split into 56 bands of 16 and a last one of 6. Only the step count and the
    // statuses are checked for this size, not the pixels.
    EXPECT_EQ(steps, 57);
    for (int i = 0; i < steps; ++i) ASSERT_EQ(MdBitmapLoadDoStep(context), MOK);
    EXPECT_EQ(MdBitmapLoadEnd(context), MOK);

    // The context variable still holds the address of the load ended above, so the null check
    // after this call shows that a refused start clears it instead of leaving a stale pointer.
    EXPECT_EQ(MdBitmapLoadStart(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, target.get(), 3,
                                2, &context, &steps),
              MERR_INVALID_PARAM);
    EXPECT_EQ(context, nullptr);
    // The stream holds a JPEG, so this refusal comes from the format argument and not from the
    // data.
    EXPECT_EQ(MdBitmapLoadStart(manager_.get(), stream.get(), MD_FILE_FORMAT_GIF, target.get(), 2,
                                2, &context, &steps),
              MERR_UNSUPPORTED);
    EXPECT_EQ(MdBitmapLoadStartEx(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, target.get(),
                                  2, -1, &context, &steps, 0),
              MERR_INVALID_PARAM);
    // A colour id without a size or planes is not enough here: the progressive load needs a target
    // of known size, whereas the cropped and plain loads in later tests are given such a bitmap
    // and fill it in.
    MdBitmap empty = {};
    empty.colorId = MD_COLOR_RGB24;
    EXPECT_EQ(MdBitmapLoadStartEx(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, &empty, 2, 2,
                                  &context, &steps, 0),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapLoadDoStep(nullptr), MERR_INVALID_PARAM);
    // Ending a null context is accepted, so cleanup code may call it without a check, while
    // stepping one is an error.
    EXPECT_EQ(MdBitmapLoadEnd(nullptr), MOK);
}

// Band conversion into RGB565 with offset tables: each band's U and V plus
// the tables' entries for their luma, clamped (numpy), then converted with
// dithering band by band as the dithered transform converts the same band.
TEST_F(ViewerLoad, OffsetTablesAndDitheredBands) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("chelsea", 96, 72), "-quality 90");
    const int W = 96, H = 72;
    // The entries take both signs, U from -30 to 30 and V from -42 to 40, so sums can leave the
    // byte range at either end. For luma 2 they are 74 % 61 - 30 = -17 and 40 - 22 = 18.
    std::vector<int32_t> uTable(256), vTable(256);
    for (int i = 0; i < 256; ++i) {
        uTable[i] = (i * 37) % 61 - 30;
        vTable[i] = 40 - (i * 11) % 83;
    }
    OwnedBitmap out(MD_COLOR_RGB565, W, H);
    MemoryStream stream(jpeg);
    MdBitmapLoadContext* context = nullptr;
    int32_t steps = 0;
    // The 1 before the tables turns on the band conversion that the earlier progressive tests
    // leave off with 0.
    ASSERT_EQ(MdBitmapLoadStartExWithUVOffsetTable(manager_.get(), stream.get(),
                                                   MD_FILE_FORMAT_JPEG, out.get(), 1, 2, &context,
                                                   &steps, 1, uTable.data(), vTable.data()),
              MOK);
    for (int i = 0; i < steps; ++i) ASSERT_EQ(MdBitmapLoadDoStep(context), MOK);
    MdBitmapLoadEnd(context);

    // The reference: the image's planar YUV, the tables applied by numpy.
    OwnedBitmap yuv(MD_COLOR_I420_FULL, W, H);
    MemoryStream again(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), again.get(), MD_FILE_FORMAT_JPEG, yuv.get()), MOK);
    // Both tables travel as one input of 2 x 256 four-byte integers, U in the first 1024 bytes and
    // V in the second, which is the shape the script restores with its view and reshape.
    std::vector<uint8_t> tables(2 * 256 * 4);
    std::memcpy(tables.data(), uTable.data(), 1024);
    std::memcpy(tables.data() + 1024, vTable.data(), 1024);
    // The luma that selects an entry is the top left sample of each 2 x 2 block, not the block's
    // average. Everything is widened to 32 bits first so that a sum such as 20 - 30 = -10 clamps
    // to 0 instead of wrapping to 246.
    const std::vector<uint8_t> adjusted =
        PythonBytes("W, H = " + std::to_string(W) + ", " + std::to_string(H) +
                        "\n"
                        "t = inp[1].view(np.int32).reshape(2, 256)\n"
                        "p = inp[0]\n"
                        "y = p[:W*H].reshape(H, W).astype(np.int32)\n"
                        "c = p[W*H:].reshape(2, H//2, W//2).astype(np.int32)\n"
                        "luma = y[0::2, 0::2]\n"
                        "c[0] = np.clip(c[0] + t[0][luma], 0, 255)\n"
                        "c[1] = np.clip(c[1] + t[1][luma], 0, 255)\n"
                        "out = np.concatenate([y.ravel(), c.ravel()])",
                    {yuv.Visible(), tables});
    // This must stop the test on a mismatch, because the copies below read from the returned bytes
    // at fixed offsets.
    ASSERT_EQ(adjusted.size(), yuv.Visible().size());
    std::memcpy(yuv->plane[0], adjusted.data(), size_t(W) * H);  // pitches are the width here
    // The script returns the chroma tightly packed, so it is copied row by row in case a plane's
    // pitch is wider than W / 2. U starts at byte 96 * 72 = 6912 and V 48 * 36 = 1728 bytes later,
    // at 8640.
    for (int k = 1; k < 3; ++k)
        for (int y = 0; y < H / 2; ++y)
            std::memcpy(yuv->plane[k] + size_t(y) * yuv->pitch[k],
                        adjusted.data() + size_t(W) * H + size_t(k - 1) * (W / 2) * (H / 2) +
                            size_t(y) * (W / 2),
                        size_t(W / 2));
    OwnedBitmap ref(MD_COLOR_RGB565, W, H);
    // The reference is cut at the same rows as the load's steps, the last band being rows 64 to
    // 72, so that anything the dithered conversion does at a band's edge falls in the same place
    // in both images.
    for (int top = 0; top < H; top += 16) {
        const MIntRect band = {0, top, W, std::min(H, top + 16)};
        ASSERT_EQ(MdBitmapCropRotFlipResampleEx_Dither(manager_.get(), yuv.get(), ref.get(), &band,
                                                       &band, 0, 0, 1),
                  MOK);
    }
    EXPECT_EQ(out.Visible(), ref.Visible());
}

// BlendArgbRow against a numpy transcription of its rule, for every
// destination it takes, with alpha 0, 255 and values between.
TEST_F(ViewerLoad, BlendRowsEqualNumpy) {
    const int n = 257;
    std::vector<uint8_t> src(size_t(n) * 4);
    Rng rng(5);
    rng.Fill(src.data(), src.size());
    // Random alpha rarely hits its two extremes, so every seventh pixel is forced to one of them:
    // pixel 0 gets 0, pixel 7 gets 255, pixel 14 gets 0 again.
    for (int i = 0; i < n; i += 7) src[size_t(i) * 4 + 3] = i % 2 ? 255 : 0;
    // In the 24-bit rules a pair (k, j) sends source byte j to destination byte k. In the 16-bit
    // rules the order names the source bytes for the high, middle and low field, so RGB565 takes
    // its top five bits from byte 2.
    const struct {
        uint32_t id;
        int bytes;
        const char* rule;
    } cases[] = {
        {MD_COLOR_RGB24, 3, "ch = [(0, 0), (1, 1), (2, 2)]"},
        {MD_COLOR_BGR24, 3, "ch = [(0, 2), (1, 1), (2, 0)]"},
        {MD_COLOR_RGB565, 2, "order = (2, 1, 0)"},
        {MD_COLOR_BGR565, 2, "order = (0, 1, 2)"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> dst(size_t(n) * c.bytes);
        rng.Fill(dst.data(), dst.size());
        // The blend works in place, so it runs on a copy and the untouched background stays
        // available as the script's input.
        std::vector<uint8_t> ours = dst;
        ASSERT_EQ(BlendArgbRow(n, ours.data(), c.id, src.data(), MD_COLOR_ARGB32), MOK);
        // The shift rounds down for negative differences too: background 200, source 100 and alpha
        // 128 give 200 + (-12800 >> 8) = 150. Alpha 255 needs its own branch, since 255 over 0
        // would give 65025 >> 8 = 254. The 16-bit fields are widened by shifts alone, so a full 31
        // counts as 248, and the result is cut back to its field without rounding.
        const std::string body =
            std::string(
                "s = inp[0].reshape(-1, 4).astype(np.int32)\n"
                "a = s[:, 3]\n"
                "def mix(d, t):\n"
                "    m = d + (((t - d) * a) >> 8)\n"
                "    return np.where(a == 255, t, np.where(a == 0, d, m))\n") +
            (c.bytes == 3 ? std::string(c.rule) +
                                "\nd = inp[1].reshape(-1, 3).astype(np.int32)\n"
                                "o = d.copy()\n"
                                "for (k, j) in ch: o[:, k] = mix(d[:, k], s[:, j])\n"
                                "out = o.ravel()\n"
                          : std::string(c.rule) +
                                "\nw = inp[1].view('<u2').astype(np.int32)\n"
                                "hi = mix((w & 0xF800) >> 8, s[:, order[0]])\n"
                                "mid = mix((w & 0x7E0) >> 3, s[:, order[1]])\n"
                                "lo = mix((w & 0x1F) << 3, s[:, order[2]])\n"
                                "o = ((hi << 8) & 0xF800) | ((mid << 3) & 0x7E0) | (lo >> 3)\n"
                                "out = o.astype('<u2').view(np.uint8)\n");
        EXPECT_EQ(ours, PythonBytes(body, {src, dst})) << std::hex << c.id;
    }
    std::vector<uint8_t> d(12);
    // A planar destination and a source with another channel order are both refused, each tried
    // with the other argument valid.
    EXPECT_EQ(BlendArgbRow(3, d.data(), MD_COLOR_I420, src.data(), MD_COLOR_ARGB32),
              MERR_INVALID_PARAM);
    EXPECT_EQ(BlendArgbRow(3, d.data(), MD_COLOR_RGB24, src.data(), MD_COLOR_ABGR32),
              MERR_INVALID_PARAM);
}

// A transparent GIF frame drawn over RGB24 and RGB565 bitmaps equals
// Pillow's composite of the frame (its transparency as mask) over the same
// background; onto I420 it is refused with 3.
TEST_F(ViewerLoad, TransparentGifOverBitmapsEqualsPillow) {
    struct Case {
        int left, top, w, h;
    };
    // The first frame leaves a border of the screen uncovered, as it spans columns 5 to 24 and
    // rows 3 to 17. The second fills the screen, so background can show only through the
    // transparent index.
    for (const Case f : {Case{5, 3, 20, 15}, Case{0, 0, 32, 24}}) {
        const std::vector<uint8_t> gif = Gif(32, 24, f.left, f.top, f.w, f.h, 3, 11 + f.left);
        for (uint32_t id : {uint32_t(MD_COLOR_RGB24), uint32_t(MD_COLOR_RGB565)}) {
            OwnedBitmap b(id, 32, 24);
            b.Fill(99);
            // The load draws into the bitmap itself, so the background has to be saved first for
            // Pillow.
            const std::vector<uint8_t> background = b.Visible();
            MemoryStream stream(gif);
            // Format 0 is used here for a GIF and in other tests for a JPEG, so the load has to
            // recognise the kind from the stream.
            ASSERT_EQ(MdBitmapLoadWithTransColor(manager_.get(), stream.get(), 0, b.get()), MOK);
            const TestRasterSettings& s = RasterSettings();
            std::vector<uint8_t> geometry = {uint8_t(f.left), uint8_t(f.top), uint8_t(f.w),
                                             uint8_t(f.h), uint8_t(id == MD_COLOR_RGB565)};
            // Palette entries are stored blue first with a fourth byte that plays no part, hence
            // the reordering for Pillow. For RGB565 the background is widened by plain shifts,
            // which the later right shifts undo exactly. The keep mask holds the pixels outside
            // the frame and those with index 3, whose original words are taken unchanged.
            const std::vector<uint8_t> expected = PythonBytes(
                "from PIL import Image\n"
                "left, top, w, h, is565 = [int(v) for v in inp[3]]\n"
                "pal = inp[2].reshape(-1, 4)\n"
                "frame = Image.frombytes('P', (w, h), inp[1].tobytes())\n"
                "frame.putpalette(pal[:, [2, 1, 0]].ravel().tolist())\n"
                "frame.info['transparency'] = 3\n"
                "rgba = frame.convert('RGBA')\n"
                "if is565:\n"
                "    wd = inp[0].view('<u2').reshape(24, 32).astype(np.int32)\n"
                "    bg = np.stack([(wd >> 11) << 3, ((wd >> 5) & 63) << 2, (wd & 31) << 3], -1)\n"
                "else:\n"
                "    bg = inp[0].reshape(24, 32, 3)[:, :, ::-1]\n"
                "canvas = Image.fromarray(bg.astype(np.uint8), 'RGB')\n"
                "canvas.paste(rgba, (left, top), rgba)\n"
                "a = np.asarray(canvas).astype(np.int32)\n"
                "if is565:\n"
                "    keep = np.ones((24, 32), bool)\n"
                "    keep[top:top+h, left:left+w] = (inp[1].reshape(h, w) == 3)\n"
                "    word = ((a[:, :, 0] >> 3) << 11) | ((a[:, :, 1] >> 2) << 5) | (a[:, :, 2] >> "
                "3)\n"
                "    word = np.where(keep, wd, word)\n"
                "    out = word.astype('<u2').view(np.uint8).ravel()\n"
                "else:\n"
                "    out = a[:, :, ::-1].ravel()\n",
                {background, s.rows, s.palette, geometry});
            EXPECT_EQ(b.Visible(), expected) << f.left << " " << std::hex << id;
        }
        OwnedBitmap i420(MD_COLOR_I420, 32, 24);
        MemoryStream stream(gif);
        EXPECT_EQ(MdBitmapLoadWithTransColor(manager_.get(), stream.get(), 0, i420.get()),
                  MERR_UNSUPPORTED);
    }
}

// A cropped load equals that part of a load at the view size, within the
// bilinear filter's rounding; with four odd edges the left and right are
// made even first.
TEST_F(ViewerLoad, CroppedLoadMatchesTheViewSizeLoad) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("astronaut", 320, 240), "-quality 90");
    OwnedBitmap view(MD_COLOR_RGB24, 800, 600);
    MemoryStream a(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), a.get(), MD_FILE_FORMAT_JPEG, view.get()), MOK);
    // The first rectangle is already even and must come back unchanged. In the second, 333 and 519
    // become 332 and 518, which gives a width of 186. The loop takes a copy because the load
    // writes the adjusted edges into its argument.
    for (MIntRect rect : {MIntRect{100, 100, 300, 200}, MIntRect{333, 151, 519, 407}}) {
        const MIntRect asked = rect;
        // Without planes the bitmap is allocated by the load, so the test has to free it at the
        // end of the pass.
        MdBitmap part = {};
        part.colorId = MD_COLOR_RGB24;
        MemoryStream b(jpeg);
        ASSERT_EQ(MdBitmapLoadFilewithCrop(manager_.get(), b.get(), 800, 600, &rect, &part), MOK);
        EXPECT_EQ(rect.left, asked.left & ~1);
        EXPECT_EQ(rect.right, asked.right & ~1);
        ASSERT_EQ(part.width, rect.right - rect.left);
        // Rows are gathered without padding because the two bitmaps have different pitches. The
        // reference rows start at the adjusted rectangle, not at the one asked for; left 332, for
        // example, is byte 996 of a row.
        std::vector<uint8_t> ours, ref;
        for (int y = 0; y < part.height; ++y) {
            ours.insert(ours.end(), part.plane[0] + size_t(y) * part.pitch[0],
                        part.plane[0] + size_t(y) * part.pitch[0] + 3 * part.width);
            const uint8_t* row =
                view->plane[0] + size_t(rect.top + y) * view->pitch[0] + 3 * size_t(rect.left);
            ref.insert(ref.end(), row, row + 3 * part.width);
        }
        // The two limits complement each other: the PSNR catches a small error spread over the
        // whole crop, such as a shift, and the maximum catches a few badly wrong pixels, perhaps
        // at an edge, that an average would hide.
        EXPECT_GE(Psnr(ours.data(), ref.data(), ours.size()), 40.0);
        EXPECT_LE(MaxAbsDiff(ours.data(), ref.data(), ours.size()), 8);
        MdBitmapFree(&part);
    }
    // The right edge lies one pixel past the 800-wide view, the smallest overrun, and it is
    // refused rather than clipped.
    MIntRect outside = {700, 500, 801, 600};
    MdBitmap b565 = {};
    b565.colorId = MD_COLOR_RGB565;
    MemoryStream c(jpeg);
    EXPECT_EQ(MdBitmapLoadFilewithCrop(manager_.get(), c.get(), 800, 600, &outside, &b565),
              MERR_INVALID_PARAM);
    // This rectangle is valid, so the refusal can only come from the NV21 target.
    MIntRect inside = {0, 0, 10, 10};
    MdBitmap nv21 = {};
    nv21.colorId = MD_COLOR_NV21;
    EXPECT_EQ(MdBitmapLoadFilewithCrop(manager_.get(), c.get(), 800, 600, &inside, &nv21),
              MERR_INVALID_PARAM);
    // Neither refusal may leave the stream moved from its start.
    EXPECT_EQ(MStreamTell(c.get()), 0);
}

// A GIF's crop is cut from the image the decoder delivers at the view size
// (here twice its own, by nearest samples) through 16.16 factors; the
// caller's rectangle becomes the bitmap's.
TEST_F(ViewerLoad, CroppedGifIsCutFromTheDecodedImage) {
    const std::vector<uint8_t> gif = Gif(40, 30, 0, 0, 40, 30, -1, 3);
    // The 40 x 40 rectangle matches the bitmap, which this time already has its planes. On return
    // it describes the bitmap and no longer the place in the view.
    MIntRect rect = {20, 10, 60, 50};
    OwnedBitmap out(MD_COLOR_RGB24, 40, 40);
    MemoryStream stream(gif);
    ASSERT_EQ(MdBitmapLoadFilewithCrop(manager_.get(), stream.get(), 80, 60, &rect, out.get()),
              MOK);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 40);
    const TestRasterSettings& s = RasterSettings();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // View pixel (20 + x, 10 + y) comes from half those coordinates, and since both
            // offsets are even this is 10 + x / 2 and 5 + y / 2. At x = y = 39 that is column 29
            // of row 24.
            const int index = s.rows[size_t(5 + y / 2) * 40 + 10 + x / 2];
            const uint8_t* p = &s.palette[size_t(index) * 4];
            const uint8_t* q = out->plane[0] + size_t(y) * out->pitch[0] + 3 * size_t(x);
            ASSERT_EQ(std::vector<uint8_t>(q, q + 3), std::vector<uint8_t>(p, p + 3))
                << x << "," << y;
        }
}

// JPEG crops written to files: a JPEG that djpeg decodes without a word at
// the rectangle's size; BMP through the encoder of its format in bands of 16
// rows; refused inputs leave no file.
TEST_F(ViewerLoad, JpegFileCrops) {
    LUPEX_REQUIRE_TOOL("djpeg");
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("chelsea", 320, 240), "-quality 90");
    TempDir dir;
    const std::string in = dir / "in.jpg", out = dir / "out.jpg";
    WriteFile(in, jpeg);
    MIntRect rect = {31, 17, 131, 57};  // all odd: right and bottom become even
    ASSERT_EQ(MdBitmapJpgFileCrop2(manager_.get(), in.c_str(), 640, 480, &rect, MD_FILE_FORMAT_JPEG,
                                   out.c_str()),
              MOK);
    // Right and bottom made even; a 4:2:0 file starts on a whole chroma sample.
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 16);
    EXPECT_EQ(rect.right, 130);
    EXPECT_EQ(rect.bottom, 56);
    // The pixels go to /dev/null and stderr is joined to stdout, so the captured output can hold
    // only messages. A warning about damaged data therefore fails the check below.
    CommandResult r = lupex::test::Run("djpeg -pnm -outfile /dev/null " + out + " 2>&1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    std::vector<uint8_t> crop = ReadFile(out);
    const Planar p = TurboPlanar(crop);
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 40);

    ASSERT_EQ(OMCM_RegisterEx(manager_.get(), 0x81002001u, MD_COMPONENT_ROLE_ENCODER,
                              MD_CODEC_TYPE_BMP, 3, CreateTestEncoder),
              MOK);
    EncoderSettings().id = 0x81002001u;
    // With RGB565 as the accepted format, the encoder should receive two bytes per pixel, which
    // the size check below counts as 100 * 2 * 40 = 8000 bytes.
    EncoderSettings().accepts = MD_OLD_COLOR_RGB565;
    MIntRect bmpRect = {0, 0, 100, 40};
    GrowingStream bmp;
    MemoryStream input(jpeg);
    ASSERT_EQ(MdBitmapJpgFileCrop(manager_.get(), input.get(), 320, 240, &bmpRect,
                                  MD_FILE_FORMAT_BMP, bmp.get()),
              MOK);
    EXPECT_EQ(EncoderSettings().bands, (std::vector<int>{16, 16, 8}));
    EXPECT_EQ(EncoderSettings().y.size(), size_t(100 * 2 * 40));

    // Refusals before a byte is written, and no file left behind.
    const std::string none = dir / "none.jpg";
    const std::vector<uint8_t> gif = GifStream(8, 8);
    const std::string gifName = dir / "in.gif";
    WriteFile(gifName, gif);
    // The edges are even and inside the view, so the rectangle itself gives none of the following
    // calls a reason to refuse.
    MIntRect r2 = {0, 0, 10, 10};
    EXPECT_EQ(MdBitmapJpgFileCrop2(manager_.get(), gifName.c_str(), 100, 100, &r2,
                                   MD_FILE_FORMAT_JPEG, none.c_str()),
              MERR_INVALID_PARAM);
    // A missing input answers MERR_SHORT_READ here, while the other loads by file name in these
    // tests answer MERR_OPEN.
    EXPECT_EQ(MdBitmapJpgFileCrop2(manager_.get(), (dir / "missing.jpg").c_str(), 100, 100, &r2,
                                   MD_FILE_FORMAT_JPEG, none.c_str()),
              MERR_SHORT_READ);
    // The input is valid this time and the output's directory does not exist, which is reported as
    // a write error.
    EXPECT_EQ(MdBitmapJpgFileCrop2(manager_.get(), in.c_str(), 100, 100, &r2, MD_FILE_FORMAT_JPEG,
                                   (dir / "no/such/dir.jpg").c_str()),
              MERR_WRITE);
    EXPECT_EQ(MdBitmapJpgFileCrop2(manager_.get(), in.c_str(), 100, 100, &r2, 4, none.c_str()),
              MERR_INVALID_PARAM);
    // A JPEG cut to a quarter may still decode in part, so the status is left open and only a
    // failure is tied to the absence of a file. The removal afterwards covers the successful case,
    // so that the last check of this test cannot see an old output.
    std::vector<uint8_t> cut = jpeg;
    cut.resize(cut.size() / 4);
    WriteFile(dir / "cut.jpg", cut);
    const MStatus status = MdBitmapJpgFileCrop2(manager_.get(), (dir / "cut.jpg").c_str(), 320, 240,
                                                &r2, MD_FILE_FORMAT_JPEG, none.c_str());
    if (status != MOK) EXPECT_FALSE(std::filesystem::exists(none));
    std::filesystem::remove(none);
    EXPECT_EQ(MdBitmapJpgFileCrop2(manager_.get(), gifName.c_str(), 100, 100, &r2,
                                   MD_FILE_FORMAT_JPEG, none.c_str()),
              MERR_INVALID_PARAM);
    EXPECT_FALSE(std::filesystem::exists(none));
}

// Each report is packed into one number, so kind 1 with value 32 is stored as 1032. Returning
// something other than 0 asks the load to stop with that value.
int32_t StopWith7(int32_t kind, int32_t value, void* user, int32_t*) {
    auto* seen = static_cast<std::vector<int>*>(user);
    seen->push_back(kind * 1000 + value);
    return 7;
}

// Returning 0 lets the load go on. The user pointer must be a vector whenever a report is made; a
// null one will do only where the load fails before its first report.
int32_t Count(int32_t kind, int32_t value, void* user, int32_t*) {
    static_cast<std::vector<int>*>(user)->push_back(kind * 1000 + value);
    return 0;
}

// This stops through the cancel word instead of the return value. It ignores its user pointer, so
// null may be passed for it.
int32_t Cancel(int32_t, int32_t value, void*, int32_t* cancel) {
    if (value >= 3) *cancel = 1;
    return 0;
}

// The callback loads: strips of 32 rows for JPEG, a callback's 7 ending the
// load with 7, rows reported one by one for GIF frames; the plain load that
// also reaches SVG.
TEST_F(ViewerLoad, CallbackLoads) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 96, 80), "-quality 85");
    OwnedBitmap plain(MD_COLOR_RGB24, 96, 80), ours(MD_COLOR_RGB24, 96, 80);
    MemoryStream a(jpeg), b(jpeg);
    ASSERT_EQ(MdBitmapLoad(manager_.get(), a.get(), MD_FILE_FORMAT_JPEG, plain.get()), MOK);
    std::vector<int> seen;
    ASSERT_EQ(MdUtilsLoadWithCallBack(manager_.get(), b.get(), 0, ours.get(), Count, &seen), MOK);
    // The value is the number of rows finished so far, not the size of the strip: 80 rows are
    // reported as 32, 64 and 80, the last strip having only 16.
    EXPECT_EQ(seen, (std::vector<int>{1032, 1064, 1080}));
    EXPECT_GE(Psnr(ours.Visible().data(), plain.Visible().data(), plain.Visible().size()), 40.0);
    seen.clear();
    // The stream is reused without a seek, so this relies on the previous load having put it back.
    // A single entry in the list shows that no report follows the one that asked to stop.
    EXPECT_EQ(MdUtilsLoadWithCallBack(manager_.get(), b.get(), 0, ours.get(), StopWith7, &seen), 7);
    EXPECT_EQ(seen, (std::vector<int>{1032}));
    // The callback is optional, and without one the load simply runs to its end.
    EXPECT_EQ(MdUtilsLoadWithCallBack(manager_.get(), b.get(), 0, ours.get(), nullptr, nullptr),
              MOK);

    const std::vector<uint8_t> gif = Gif(24, 16, 0, 0, 24, 16, -1, 8);
    OwnedBitmap g(MD_COLOR_RGB24, 24, 16);
    MemoryStream gs(gif);
    seen.clear();
    ASSERT_EQ(MdUtilsLoadWithCallBack(manager_.get(), gs.get(), 0, g.get(), Count, &seen), MOK);
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen.back(), 1016);
    // The cancel word ends the load with the callback's answer, 0.
    EXPECT_EQ(MdUtilsLoadWithCallBack(manager_.get(), gs.get(), 0, g.get(), Cancel, nullptr), MOK);
    OwnedBitmap yuv(MD_COLOR_I420, 24, 16);
    EXPECT_EQ(MdUtilsLoadWithCallBack(manager_.get(), gs.get(), 0, yuv.get(), Count, &seen),
              MERR_UNSUPPORTED);

    // SVG through its decoder component (the raster component standing in).
    TestRasterSettings& s = RasterSettings();
    s.id = 0x81001108u;
    s.format = MD_OLD_COLOR_RGB24;
    s.rows.resize(size_t(s.width) * s.height * 3);
    Rng(4).Fill(s.rows.data(), s.rows.size());
    ASSERT_EQ(OMCM_RegisterEx(manager_.get(), 0x81001108u, MD_COMPONENT_ROLE_DECODER,
                              MD_CODEC_TYPE_SVG, 3, CreateTestRasterDecoder),
              MOK);
    // The content hardly matters, because the pixels come from the settings and the format is
    // named explicitly in the call.
    const std::vector<uint8_t> svg = {'<', 's', 'v', 'g', '>'};
    MemoryStream vs(svg);
    MdBitmap v = {};
    v.colorId = MD_COLOR_RGB24;
    ASSERT_EQ(MdUtilsLoad(manager_.get(), vs.get(), MD_FILE_FORMAT_SVG, &v), MOK);
    ASSERT_EQ(v.width, 24);
    // A source row is 24 * 3 = 72 bytes with no padding, while the loaded bitmap is stepped by its
    // own pitch.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(0, std::memcmp(v.plane[0] + size_t(y) * v.pitch[0], &s.rows[size_t(y) * 72], 72));
    MdBitmapFree(&v);
    MemoryStream other(svg);
    EXPECT_EQ(MdUtilsLoad(manager_.get(), other.get(), 16, &v), MERR_INVALID_PARAM);
    EXPECT_EQ(MdUtilsLoad(manager_.get(), nullptr, 0, &v), MERR_INVALID_PARAM);
}

// The alpha load: the file form takes 0 and 255 only; the dithered load
// takes its progressive path for RGB565.
TEST_F(ViewerLoad, AlphaAndDitheredLoads) {
    const std::vector<uint8_t> jpeg = Cjpeg(Photo("coffee", 64, 48), "-quality 85");
    TempDir dir;
    const std::string name = dir / "in.jpg";
    WriteFile(name, jpeg);
    MdBitmap b = {};
    b.colorId = MD_COLOR_ARGB32;
    // The file exists and is valid, so only the alpha of 7 can be the reason for this refusal.
    EXPECT_EQ(MdBitmapLoad2WithAlphaTrans(manager_.get(), name.c_str(), 0, &b, 7),
              MERR_INVALID_PARAM);
    ASSERT_EQ(MdBitmapLoad2WithAlphaTrans(manager_.get(), name.c_str(), 0, &b, 255), MOK);
    EXPECT_EQ(b.width, 64);
    MdBitmapFree(&b);
    // Alpha 0 is one of the accepted values, which leaves the missing file as the only thing
    // wrong.
    EXPECT_EQ(MdBitmapLoad2WithAlphaTrans(manager_.get(), (dir / "x.jpg").c_str(), 0, &b, 0),
              MERR_OPEN);

    OwnedBitmap dithered(MD_COLOR_RGB565, 64, 48), plain(MD_COLOR_RGB565, 64, 48);
    MemoryStream s1(jpeg), s2(jpeg);
    ASSERT_EQ(MdBitmapLoadEx(manager_.get(), s1.get(), 0, dithered.get(), 1), MOK);
    ASSERT_EQ(MdBitmapLoadEx(manager_.get(), s2.get(), 0, plain.get(), 0), MOK);
    EXPECT_EQ(MStreamTell(s1.get()), 0);
    // Without this check the comparison below would also pass if the dither flag were ignored.
    EXPECT_NE(dithered.Visible(), plain.Visible());
    // Dithering moves each channel by less than its step.
    const std::vector<uint8_t> d = dithered.Visible(), p = plain.Visible();
    int worst = 0;
    for (size_t i = 0; i + 1 < d.size(); i += 2) {
        const int a = d[i] | d[i + 1] << 8, c = p[i] | p[i + 1] << 8;
        // Green has six bits, so its difference is halved to compare with the five-bit channels.
        // With the limit of 1, red and blue may differ by one level and green by up to three, as 3
        // / 2 is 1 and 4 / 2 is 2.
        worst = std::max({worst, std::abs((a >> 11) - (c >> 11)),
                          std::abs(((a >> 5) & 63) - ((c >> 5) & 63)) / 2,
                          std::abs((a & 31) - (c & 31))});
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(MdBitmapLoadEx2(manager_.get(), name.c_str(), 0, dithered.get(), 1), MOK);
}

// These are the answers a load may give for arbitrary input. A decoder's general failure or a
// missing component is not among them, so a filtered load that lets one through fails the test.
bool LoadStatus(MStatus s) {
    return s == MOK || s == MERR_INVALID_PARAM || s == MERR_UNSUPPORTED || s == MERR_NO_MEMORY ||
           s == MERR_BAD_HEADER || s == MERR_SHORT_READ || s == MERR_OPEN;
}

// Unfiltered results (the progressive steps, the dithered load, the callback
// load's own failures): the load's statuses, or a decoder's translated ones.
bool DecoderStatus(MStatus s) {
    return LoadStatus(s) || s == MERR_FAILED || s == MERR_NO_COMPONENT;
}

// Damaged, cut and foreign inputs through every load: only their statuses,
// planes a load allocated gone again when it fails, the stream back where
// it was, no output file left by a failed file crop (the sanitizers watch
// the rest).
TEST_F(ViewerLoad, DamagedInputsGiveOnlyTheirStatuses) {
    std::vector<std::vector<uint8_t>> inputs;
    // The order of a directory listing is not specified, so the input index printed on a failure
    // can mean another file on another machine.
    for (const auto& entry : std::filesystem::directory_iterator(DataDir() / "jpeg" / "seeds")) {
        const std::vector<uint8_t> file = ReadFile(entry.path());
        inputs.push_back(file);
        // The cuts keep a third, two thirds, and all but the last byte. The last one needs a seed
        // that is not empty, since the size is unsigned.
        for (size_t keep : {file.size() / 3, 2 * file.size() / 3, file.size() - 1})
            inputs.emplace_back(file.begin(), file.begin() + std::ptrdiff_t(keep));
        std::vector<uint8_t> flipped = file;
        Rng rng(file.size());
        // The mask runs from 1 to 255 and is never 0, so each byte visited really changes. A file
        // of 500 bytes is altered at 200, 297, 394 and 491, and seeding by the file's size gives
        // the same damage on every run.
        for (size_t i = 200; i < flipped.size(); i += 97) flipped[i] ^= uint8_t(1 + rng.Below(255));
        inputs.push_back(flipped);
    }
    inputs.push_back({});
    inputs.push_back({0xFF, 0xD8, 0xFF});
    // Gif() is not called in this test, so this stream arrives without the raster decoder which
    // that helper registers.
    inputs.push_back(GifStream(8, 8));
    TempDir dir;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<uint8_t>& bytes = inputs[i];
        MemoryStream stream(bytes);
        MdImgFileInfo info = {};
        // Damage can turn the dimensions in a header into huge ones. Images over 4194304 pixels
        // are skipped to bound time and memory, while 2048 x 2048 is still tried. The product is
        // taken in 64 bits so that it cannot overflow.
        if (MdGetImgFileInfo(manager_.get(), stream.get(), &info) == MOK &&
            int64_t(info.width) * info.height > (int64_t(1) << 22))
            continue;
        // Starting at byte 1 tells a load that restores the position from one that merely rewinds
        // to 0. An empty stream has no such byte and stays at 0.
        MStreamSeek(stream.get(), MSTREAM_SEEK_START, bytes.empty() ? 0 : 1);
        const int32_t at = MStreamTell(stream.get());
        for (uint32_t id : {uint32_t(MD_COLOR_RGB24), uint32_t(MD_COLOR_RGB565)}) {
            MdBitmap b = {};
            b.colorId = id;
            EXPECT_TRUE(
                LoadStatus(MdBitmapLoadWithTransColor(manager_.get(), stream.get(), 0, &b)));
            EXPECT_EQ(MStreamTell(stream.get()), at);
            if (b.plane[0]) MdBitmapFree(&b);
            b = {};
            b.colorId = id;
            MIntRect rect = {3, 3, 41, 31};
            const MStatus crop =
                MdBitmapLoadFilewithCrop(manager_.get(), stream.get(), 64, 48, &rect, &b);
            EXPECT_TRUE(LoadStatus(crop)) << crop;
            // A failed load has to give back any planes it allocated and clear the pointer. The
            // free below runs in either case, so it must accept a bitmap without planes.
            if (crop != MOK) EXPECT_EQ(b.plane[0], nullptr);
            MdBitmapFree(&b);
            b = {};
            b.colorId = id;
            std::vector<int> seen;
            const MStatus called =
                MdUtilsLoadWithCallBack(manager_.get(), stream.get(), 0, &b, Count, &seen);
            EXPECT_TRUE(DecoderStatus(called)) << called;
            if (called != MOK) EXPECT_EQ(b.plane[0], nullptr);
            MdBitmapFree(&b);
            b = {};
            b.colorId = id;
            EXPECT_TRUE(LoadStatus(MdUtilsLoad(manager_.get(), stream.get(), 0, &b)));
            MdBitmapFree(&b);
            // The position is not asserted after the callback load and the plain one, so it is set
            // again here to give the next loads the same start.
            MStreamSeek(stream.get(), MSTREAM_SEEK_START, at);
            OwnedBitmap target(id, 40, 30);
            EXPECT_TRUE(
                DecoderStatus(MdBitmapLoadEx(manager_.get(), stream.get(), 0, target.get(), 1)));
            MdBitmapLoadContext* context = nullptr;
            int32_t steps = 0;
            // The format is given as JPEG for every input, so the empty stream and the GIF reach
            // the JPEG path too.
            const MStatus started =
                MdBitmapLoadStart(manager_.get(), stream.get(), MD_FILE_FORMAT_JPEG, target.get(),
                                  2, 2, &context, &steps);
            EXPECT_TRUE(DecoderStatus(started)) << started;
            MStatus step = MOK;
            for (int k = 0; started == MOK && k < steps && step == MOK; ++k) {
                step = MdBitmapLoadDoStep(context);
                EXPECT_TRUE(DecoderStatus(step)) << step;
            }
            // The context is ended only when all steps succeeded. After a step fails on the data
            // it is not touched again, unlike the surplus step in the first test, which is still
            // followed by an end.
            if (started == MOK && step == MOK) MdBitmapLoadEnd(context);
            MStreamSeek(stream.get(), MSTREAM_SEEK_START, at);
        }
        const std::string in = dir / "in.bin", out = dir / "out.jpg";
        WriteFile(in, bytes);
        MIntRect rect = {0, 0, 32, 24};
        const MStatus fileCrop = MdBitmapJpgFileCrop2(manager_.get(), in.c_str(), 64, 48, &rect,
                                                      MD_FILE_FORMAT_JPEG, out.c_str());
        EXPECT_TRUE(LoadStatus(fileCrop)) << fileCrop;
        if (fileCrop != MOK) EXPECT_FALSE(std::filesystem::exists(out)) << i;
        // An output left by a successful crop would make the existence check fail for the next
        // input that is refused. Removing a file that is not there is no error.
        std::filesystem::remove(out);
    }
    MdBitmap b = {};
    b.colorId = MD_COLOR_RGB24;
    const std::string missing = dir / "missing.jpg";
    EXPECT_EQ(MdBitmapLoadWithTransColor2(manager_.get(), missing.c_str(), 0, &b), MERR_OPEN);
    EXPECT_EQ(MdBitmapLoadEx2(manager_.get(), missing.c_str(), 0, &b, 1), MERR_OPEN);
    MIntRect rect = {0, 0, 8, 8};
    EXPECT_EQ(MdBitmapLoadFilewithCrop2(manager_.get(), missing.c_str(), 8, 8, &rect, &b),
              MERR_OPEN);
    // Count would write through its user pointer, so null works here only because the open fails
    // before any row is reported.
    EXPECT_EQ(MdUtilsLoad2WithCallBack(manager_.get(), missing.c_str(), 0, &b, Count, nullptr),
              MERR_OPEN);
    EXPECT_EQ(MdUtilsLoad2(manager_.get(), missing.c_str(), 0, &b), MERR_OPEN);
    // A null name is a parameter error, kept apart from a name that cannot be opened.
    EXPECT_EQ(MdUtilsLoad2(manager_.get(), nullptr, 0, &b), MERR_INVALID_PARAM);
    EXPECT_EQ(b.plane[0], nullptr);
}

}  // namespace
}  // namespace lupex::test::imaging
