// Pixel access through the editor component: planes read are the decoder's
// planes, RGB read is djpeg's image (and a rectangle is exactly that part of
// the whole), planes and RGB written decode to what was written, in the
// output's own sampling.
#include <gtest/gtest.h>

#include <algorithm>

#include "jpeg/edit/edit_test_util.h"
#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

// Checks pixel access by comparing the component with outside references: the project's own
// decoder, djpeg and TurboPlanes. Each read goes through ReadPlanes or ReadRgb, which first ask
// Info for the layout, then allocate from the reported pitches, then call Read with the same
// rectangle. AsImage and FromImage translate between the component's padded B, G, R rows and the
// tightly packed R, G, B of Image. The write tests set the transform first, then write, and call
// Finish before the output is decoded.
struct PlanarData {
    JpgEditData data{};
    std::vector<uint8_t> buffer[3];
};

// Info takes the rectangle by pointer and may change it, so Read must get the variable that went
// through Info. The data is reset first so that no pointer or size from an earlier read is carried
// over.
MStatus ReadPlanes(EditSession& s, MIntRect rect, PlanarData* p) {
    p->data = JpgEditData{};
    p->data.kind = JPG_EDIT_DATA_PLANAR;
    if (MStatus st = s.Info(&rect, &p->data)) return st;
    for (int k = 0; k < 3; ++k) {
        // Sized by pitch and not by width, so that padding at the row ends has room.
        p->buffer[k].assign(size_t(p->data.planes.height[k]) * size_t(p->data.planes.pitch[k]), 0);
        // A plane of zero height or pitch, as an absent chroma plane would have, is passed as
        // null, since data() of an empty vector need not be.
        p->data.planes.plane[k] = p->buffer[k].empty() ? nullptr : p->buffer[k].data();
    }
    return s.Read(rect, &p->data);
}

// 24-bit pixels as the component reads and writes them (B, G, R).
struct Rgb {
    JpgEditData data{};
    std::vector<uint8_t> bytes;
};

MStatus ReadRgb(EditSession& s, MIntRect rect, Rgb* out) {
    out->data = JpgEditData{};
    out->data.kind = JPG_EDIT_DATA_RGB;
    if (MStatus st = s.Info(&rect, &out->data)) return st;
    out->bytes.assign(size_t(out->data.image.height) * size_t(out->data.image.pitch), 0);
    out->data.image.data = out->bytes.data();
    return s.Read(rect, &out->data);
}

Image AsImage(const Rgb& rgb) {
    Image im;
    im.width = rgb.data.image.width;
    im.height = rgb.data.image.height;
    im.channels = 3;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            // Rows are stepped by pitch, so padding is dropped, and the bytes are taken in the
            // order 2, 1, 0 to give R, G, B.
            const uint8_t* p = &rgb.bytes[size_t(y) * rgb.data.image.pitch + size_t(x) * 3];
            im.pixels.insert(im.pixels.end(), {p[2], p[1], p[0]});
        }
    return im;
}

Rgb FromImage(const Image& im) {
    Rgb rgb;
    rgb.data.kind = JPG_EDIT_DATA_RGB;
    rgb.data.image.width = im.width;
    rgb.data.image.height = im.height;
    // Rounds the row up to 4 bytes and adds 4 more, so there is padding at every width: 101 pixels
    // take 303 bytes, rounded to 304, pitch 308. Code that takes the pitch for three times the
    // width would shear the picture.
    rgb.data.image.pitch = (im.width * 3 + 3) / 4 * 4 + 4;
    rgb.bytes.assign(size_t(rgb.data.image.pitch) * im.height, 0);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.bytes[size_t(y) * rgb.data.image.pitch + size_t(x) * 3 + 2 - c] =
                    im.pixels[(size_t(y) * im.width + x) * 3 + c];
    // Points into the heap block of bytes. Returning rgb moves that block at most, so the pointer
    // stays good, but a copied Rgb would still point at the pixels of its source.
    rgb.data.image.data = rgb.bytes.data();
    return rgb;
}

// Pixel (x, y) moves to (y, x), which is what transform code 3 is expected to do. From 128 x 96
// the result is 96 wide, so source pixel (5, 2) lands in row 5, column 2, at index 5 * 96 + 2 =
// 482.
Image Transposed(const Image& im) {
    Image t{im.height, im.width, im.channels, {}};
    t.pixels.resize(im.pixels.size());
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < im.channels; ++c)
                t.pixels[(size_t(x) * t.width + y) * im.channels + c] =
                    im.pixels[(size_t(y) * im.width + x) * im.channels + c];
    return t;
}

const Image& Astronaut() {
    static const Image im = Fixture("astronaut_128x96.ppm");
    return im;
}

TEST(EditorPixels, PlanesAreTheDecodersPlanes) {
    const struct {
        const char* cjpeg;
        // 128 x 96 is exactly 8 by 6 MCUs of 16 x 16. 101 x 75 is a multiple of no MCU size used
        // here, so those cases end in partial MCUs on both sides.
        int w, h;
    } cases[] = {{"-sample 2x2", 128, 96},
                 {"-sample 2x1", 101, 75},
                 {"-sample 1x2 -progressive", 101, 75},
                 {"-grayscale", 101, 75},
                 {"-sample 2x4,1x1,1x1", 101, 75}};
    for (const auto& c : cases) {
        Bytes jpeg = Cjpeg(Crop(Astronaut(), 0, 0, c.w, c.h), c.cjpeg);
        DecodeResult ref = DecodeOurs(jpeg);
        ASSERT_EQ(ref.status, JPG_OK);
        EditSession s(jpeg);
        ASSERT_EQ(s.open, MOK) << c.cjpeg;
        PlanarData p;
        ASSERT_EQ(ReadPlanes(s, MIntRect{0, 0, c.w, c.h}, &p), MOK) << c.cjpeg;
        // The count comes from the reference, so greyscale compares one plane. The reference rows
        // are packed while ours are a pitch apart, and only the width is compared because padding
        // has no defined content.
        for (int k = 0; k < ref.planes.count; ++k)
            for (int y = 0; y < ref.planes.height[k]; ++y)
                ASSERT_TRUE(
                    std::equal(ref.planes.plane[k].begin() + long(y) * ref.planes.width[k],
                               ref.planes.plane[k].begin() + long(y + 1) * ref.planes.width[k],
                               p.buffer[k].begin() + long(y) * p.data.planes.pitch[k]))
                    << c.cjpeg << " plane " << k << " row " << y;
    }
}

// djpeg -nosmooth repeats chroma as the converter does; our floored inverse
// transform and the converter's tables leave a few levels (45 dB, at most 3
// measured).
TEST(EditorPixels, RgbIsDjpegsImageAndARectangleItsPart) {
    LUPEX_REQUIRE_TOOL("djpeg");
    for (const char* sampling : {"-sample 2x2", "-sample 2x1", "-grayscale"}) {
        Image source = Crop(Astronaut(), 0, 0, 101, 75);
        Bytes jpeg = Cjpeg(source, std::string("-quality 90 ") + sampling);
        EditSession s(jpeg);
        ASSERT_EQ(s.open, MOK);
        Rgb whole, part;
        ASSERT_EQ(ReadRgb(s, MIntRect{0, 0, 101, 75}, &whole), MOK) << sampling;
        ToolResult d = Djpeg(jpeg, "-nosmooth -dct int -ppm");
        ASSERT_EQ(d.status, 0) << d.err;
        TempDir dir;
        WriteFile(dir / "ref.ppm", d.out);
        Image ref = LoadPnm(dir / "ref.ppm");
        // A greyscale file comes back from djpeg with one channel, while the component gives
        // three, so each sample is repeated.
        if (ref.channels == 1) {
            Image rgb{ref.width, ref.height, 3, {}};
            for (uint8_t v : ref.pixels) rgb.pixels.insert(rgb.pixels.end(), {v, v, v});
            ref = rgb;
        }
        Image ours = AsImage(whole);
        ASSERT_EQ(ours.pixels.size(), ref.pixels.size());
        // PSNR bounds the average error and the largest difference bounds a single bad pixel,
        // which the average could hide.
        EXPECT_GE(Psnr(ours.pixels.data(), ref.pixels.data(), ref.pixels.size()), 42.0) << sampling;
        EXPECT_LE(MaxAbsDiff(ours.pixels.data(), ref.pixels.data(), ref.pixels.size()), 6)
            << sampling;

        // Odd corners split chroma pairs and lie inside MCUs.
        const MIntRect rect = {5, 3, 90, 70};
        // Right and bottom are exclusive: 90 - 5 = 85 columns and 70 - 3 = 67 rows. The part is
        // compared with our own whole image and not with djpeg's, so exact equality can be asked
        // for.
        ASSERT_EQ(ReadRgb(s, rect, &part), MOK);
        ASSERT_EQ(part.data.image.width, 85);
        ASSERT_EQ(part.data.image.height, 67);
        Image expected = Crop(ours, 5, 3, 85, 67), got = AsImage(part);
        EXPECT_EQ(got.pixels, expected.pixels) << sampling;
    }
}

// Planes and RGB written decode to the image written; a turned 2x1 input
// is written 1x2, RGB converted to that sampling.
TEST(EditorPixels, WrittenPlanesAndRgbDecodeToTheirImage) {
    Bytes jpeg = Cjpeg(Astronaut(), "-quality 95 -sample 2x1");
    {
        EditSession s(jpeg);
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, 3), MOK);
        Image turned = Transposed(Astronaut());  // 96 x 128, the output's size
        // The planes are made in the sampling of the turned output, full width and half height,
        // because planar data is written without resampling.
        Yuv yuv = MakeYuv(turned, 1, 2);
        PlanarData p;
        p.data.kind = JPG_EDIT_DATA_PLANAR;
        for (int k = 0; k < 3; ++k) {
            p.data.planes.width[k] = k ? yuv.cw : yuv.width;
            p.data.planes.height[k] = k ? yuv.ch : yuv.height;
            p.data.planes.pitch[k] = yuv.pitch[k];
            p.data.planes.plane[k] = yuv.plane[k].data();
        }
        ASSERT_EQ(s.Write(&p.data), MOK);
        Bytes out = s.Finish();
        Planes decoded = TurboPlanes(out);
        ASSERT_EQ(decoded.width[1], 96);
        // Turning makes the image 128 rows high, and 1x2 sampling halves that for chroma.
        ASSERT_EQ(decoded.height[1], 64);
        EXPECT_GE(Compare(decoded, AsPlanes(yuv)).psnr, 42.0);
    }
    // Code 0 writes a size that ends inside an MCU, and code 3 a turned image in whole MCUs.
    for (int code : {0, 3}) {
        Image source = code ? Transposed(Astronaut()) : Crop(Astronaut(), 0, 0, 101, 75);
        Bytes input = code ? jpeg : Cjpeg(Crop(Astronaut(), 0, 0, 101, 75), "-quality 95");
        EditSession s(input);
        ASSERT_EQ(s.Set(JPG_EDIT_PROP_TRANSFORM, code), MOK);
        uint32_t other = MD_OLD_COLOR_I444;  // kept, not applied
        ASSERT_EQ(s.ops()->common.SetProp(s.component, JPG_EDIT_PROP_COLOR_ID, &other, 4), MOK);
        Rgb rgb = FromImage(source);
        // Two bands: whole MCU rows, then the rest.
        JpgEditData top = rgb.data, rest = rgb.data;
        // 32 rows are two MCU rows of 16 in both cases. The second band takes the other 43 rows,
        // or 96 when turned, and must follow the first because neither band carries a position.
        top.image.height = 32;
        rest.image.height = source.height - 32;
        rest.image.data = rgb.bytes.data() + size_t(32) * rgb.data.image.pitch;
        ASSERT_EQ(s.Write(&top), MOK) << code;
        ASSERT_EQ(s.Write(&rest), MOK) << code;
        Bytes out = s.Finish();
        ToolResult d = Djpeg(out, "-dct int -ppm");
        ASSERT_EQ(d.status, 0) << d.err;
        TempDir dir;
        WriteFile(dir / "out.ppm", d.out);
        Image decoded = LoadPnm(dir / "out.ppm");
        ASSERT_EQ(decoded.width, source.width);
        ASSERT_EQ(decoded.height, source.height);
        // Lower than the limit for planes, as the RGB written also loses colour detail to
        // subsampling.
        EXPECT_GE(Psnr(decoded.pixels.data(), source.pixels.data(), source.pixels.size()), 35.0)
            << code;
        // If the 4:4:4 id set above had been applied, the chroma plane would have 128 rows.
        if (code) EXPECT_EQ(TurboPlanes(out).height[1], 64);
    }
}

}  // namespace
}  // namespace lupex::test
