// The in-memory bitmap decoder: its properties, and through the image
// decoder object whole and cropped bitmaps equal to slices of their planes,
// strip lists equal to one bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/bitmap_decoder.h"
#include "imaging/codec/codec_test_util.h"
#include "imaging/image_codec.h"

namespace lupex::test::imaging {
namespace {

// A component made and opened on a bitmap, closed with the object.
class Component {
  public:
    Component(OMCM_CMgr* manager, MdBitmap* source) {
        void* made = nullptr;
        EXPECT_EQ(MDecoder_MBitmapCreate(manager, &made), MOK);
        c_ = static_cast<MCodecComponent*>(made);
        if (c_) EXPECT_EQ(MDecoder_MBitmapOpen(c_, source), MOK);
    }
    ~Component() {
        if (c_) MDecoder_MBitmapClose(c_);
    }
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    MCodecComponent* get() const { return c_; }

  private:
    MCodecComponent* c_ = nullptr;
};

TEST(BitmapDecoder, Properties) {
    Manager manager;
    OwnedBitmap nv21(MD_COLOR_NV21, 20, 12);
    Component c(manager.get(), nv21.get());
    uint32_t id = 0;
    EXPECT_EQ(MDecoder_MBitmapGetId(c.get(), &id), MOK);
    EXPECT_EQ(id, MD_COMPONENT_ID_MBITMAP_DECODER);
    int32_t major = 0, minor = 0, build = 0;
    char text[32] = {};
    EXPECT_EQ(MDecoder_MBitmapGetVersion(c.get(), &major, &minor, &build, text, 32), MOK);
    EXPECT_EQ(major * 100 + minor * 10 + build, 202);
    EXPECT_STREQ(text, "2.0.2.01252007");

    // NV21 has no old id: it passes unchanged.
    uint32_t format = 0;
    EXPECT_EQ(MDecoder_MBitmapGetProp(c.get(), MCODEC_PROP_COMPONENT_FORMAT, &format, 4), MOK);
    EXPECT_EQ(format, MD_COLOR_NV21);
    int32_t kind = 0;
    EXPECT_EQ(MDecoder_MBitmapGetProp(c.get(), MCODEC_PROP_LINE_DATA_KIND, &kind, 4), MOK);
    EXPECT_EQ(kind, MCODEC_LINES_PLANAR_CROP);
    EXPECT_EQ(MDecoder_MBitmapGetProp(c.get(), MCODEC_PROP_LINE_DATA_KIND, &kind, 8),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MDecoder_MBitmapGetProp(c.get(), 0x1234, &kind, 4), MERR_INVALID_PARAM);

    MdSize size = {20, 13};
    EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_OUTPUT_SIZE, &size, 8),
              MERR_UNSUPPORTED);
    size = {20, 12};
    EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_OUTPUT_SIZE, &size, 8), MOK);
    EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_IMAGE_SIZE, &size, 8), MERR_UNSUPPORTED);
    EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_COMPONENT_FORMAT, &format, 4),
              MERR_INVALID_PARAM);
    uint8_t small = 0;
    EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_CROP, &small, 1), MERR_INVALID_PARAM);

    // Crops must lie inside the image and not be empty or inverted.
    const struct {
        MIntRect r;
        MStatus status;
    } crops[] = {{{0, 0, 21, 10}, MERR_INVALID_PARAM}, {{-1, 0, 5, 5}, MERR_INVALID_PARAM},
                 {{5, 0, 5, 5}, MERR_INVALID_PARAM},   {{6, 3, 2, 9}, MERR_INVALID_PARAM},
                 {{0, 4, 8, 2}, MERR_INVALID_PARAM},   {{2, 2, 10, 10}, MOK}};
    for (const auto& k : crops) {
        MIntRect r = k.r;
        EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_CROP, &r, 16), k.status)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    MIntRect got = {};
    EXPECT_EQ(MDecoder_MBitmapGetProp(c.get(), MCODEC_PROP_CROP, &got, 16), MOK);
    EXPECT_EQ(got.left, 2);
    EXPECT_EQ(got.bottom, 10);

    // A strip list of a size that is not whole records leaves the source.
    std::vector<uint8_t> junk(100, 0);
    EXPECT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_STRIP_LIST, junk.data(), 100),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MDecoder_MBitmapCreate(nullptr, nullptr), MERR_INVALID_PARAM);
}

// A 24-bit crop of width 5 copies exactly its 15 bytes per row: the rows on
// either side of a tight caller buffer stay as they were.
TEST(BitmapDecoder, CopiesExactlyTheCropsBytes) {
    Manager manager;
    OwnedBitmap rgb(MD_COLOR_RGB24, 9, 12);
    rgb.Fill(1);
    Component c(manager.get(), rgb.get());
    MIntRect crop = {2, 2, 7, 10};
    ASSERT_EQ(MDecoder_MBitmapSetProp(c.get(), MCODEC_PROP_CROP, &crop, 16), MOK);
    std::vector<uint8_t> out(15 * 8 + 1, 0xEE);
    uint8_t* planes[3] = {out.data(), nullptr, nullptr};
    int32_t pitches[3] = {15, 0, 0};
    int32_t first = -1, count = 0;
    ASSERT_EQ(MDecoder_MBitmapScanlines(c.get(), planes, pitches, &first, &count), MOK);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(out.back(), 0xEE) << "written past the last row's 15 bytes";
    out.pop_back();
    EXPECT_EQ(out, rgb.Samples(crop));
    pitches[0] = 14;
    EXPECT_EQ(MDecoder_MBitmapScanlines(c.get(), planes, pitches, &first, &count),
              MERR_INVALID_PARAM);
}

// MIDec over a bitmap: the whole image, odd-edged regions and bands of any
// height give slices of the source's planes; strips give the same bytes as
// one bitmap; a strip list that does not fit the image is refused.
class BitmapSource : public ::testing::TestWithParam<uint32_t> {
  protected:
    Manager manager_;
};

TEST_P(BitmapSource, RegionsAreSlicesOfThePlanes) {
    const uint32_t id = GetParam();
    const int W = 37, H = 24;
    OwnedBitmap source(id, W, H);
    source.Fill(id);
    MIDec* d = nullptr;
    ASSERT_EQ(MIDec_Create(manager_.get(), reinterpret_cast<MStream*>(source.get()),
                           MD_FILE_FORMAT_MBITMAP, &d),
              MOK);
    // The component speaks old ids, which carry no YUV range: the caller
    // states the range of a YUV source.
    if ((id >> 28) == 5) {
        uint32_t variant = id & MD_COLOR_SPACE_MASK;
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_YUV_VARIANT, &variant, 4), MOK);
        uint32_t out = id;
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &out, 4), MOK);
    }
    uint32_t got = 0;
    EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_COMPONENT_FORMAT, &got, 4), MOK);
    EXPECT_EQ(got, id);
    for (const MIntRect region : {MIntRect{0, 0, W, H}, MIntRect{3, 5, 36, 22},
                                  MIntRect{1, 1, 2, 2}, MIntRect{0, 7, W, 23}}) {
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, const_cast<MIntRect*>(&region), 16), MOK);
        RectPlanes out(id, region);
        int32_t first = 0, count = region.bottom - region.top;
        ASSERT_EQ(MIDec_Scanlines(d, out.planes, out.pitches, &first, &count), MOK);
        EXPECT_EQ(count, region.bottom - region.top);
        EXPECT_EQ(out.Packed(), source.Samples(region))
            << region.left << "," << region.top << "," << region.right << "," << region.bottom;
        // The same region band by band, each band its own buffer: every band
        // is the slice of its rows.
        for (int band : {1, 3, 16}) {
            const int rows = region.bottom - region.top;
            for (int y = 0; y < rows; y += band) {
                const MIntRect part = {region.left, region.top + y, region.right,
                                       std::min(region.bottom, region.top + y + band)};
                RectPlanes slice(id, part);
                int32_t f = y, n = part.bottom - part.top;
                ASSERT_EQ(MIDec_Scanlines(d, slice.planes, slice.pitches, &f, &n), MOK);
                EXPECT_EQ(slice.Packed(), source.Samples(part)) << "band " << band << " at " << y;
            }
        }
    }
    MIDec_Destroy(d);
}

TEST_P(BitmapSource, StripsEqualOneBitmap) {
    const uint32_t id = GetParam();
    const int W = 30, H = 26, n = 3;  // strips of 8, 8 and 10 rows
    OwnedBitmap source(id, W, H);
    source.Fill(7 + id);
    std::vector<MdBitmap> strips(n);
    std::vector<OwnedBitmap*> owned;
    for (int i = 0; i < n; ++i) {
        const int top = i * (H / n), rows = i == n - 1 ? H - top : H / n;
        auto* s = new OwnedBitmap(id, W, rows);
        const std::vector<uint8_t> bytes = source.Samples({0, top, W, top + rows});
        // Copy the strip's slice into it plane by plane.
        RectPlanes shape(id, {0, top, W, top + rows});
        size_t at = 0;
        for (int k = 0; k < shape.count; ++k) {
            uint8_t* plane =
                k == 0 ? s->get()->plane[0]
                       : (shape.count == 2 ? std::min(s->get()->plane[1], s->get()->plane[2])
                                           : s->get()->plane[k]);
            for (int y = 0; y < shape.rows[k]; ++y, at += size_t(shape.bytes[k]))
                std::memcpy(plane + size_t(y) * s->get()->pitch[k], bytes.data() + at,
                            size_t(shape.bytes[k]));
        }
        strips[i] = *s->get();
        owned.push_back(s);
    }
    MIDec* d = nullptr;
    ASSERT_EQ(MIDec_Create(manager_.get(), reinterpret_cast<MStream*>(source.get()),
                           MD_FILE_FORMAT_MBITMAP, &d),
              MOK);
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_STRIP_LIST, strips.data(),
                            int32_t(strips.size() * sizeof(MdBitmap))),
              MOK);
    for (const MIntRect region : {MIntRect{0, 0, W, H}, MIntRect{5, 7, 29, 25}}) {
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, const_cast<MIntRect*>(&region), 16), MOK);
        RectPlanes out(id, region);
        int32_t first = 0, count = region.bottom - region.top;
        ASSERT_EQ(MIDec_Scanlines(d, out.planes, out.pitches, &first, &count), MOK);
        EXPECT_EQ(out.Packed(), source.Samples(region));
    }
    // More strips than rows, a strip of another width, or too short a strip.
    std::vector<MdBitmap> bad = strips;
    bad[1].width = W - 2;
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_STRIP_LIST, bad.data(),
                            int32_t(bad.size() * sizeof(MdBitmap))),
              MERR_INVALID_PARAM);
    bad = strips;
    bad[2].height = 9;
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_STRIP_LIST, bad.data(),
                            int32_t(bad.size() * sizeof(MdBitmap))),
              MERR_INVALID_PARAM);
    std::vector<MdBitmap> many(H + 1, strips[0]);
    EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_STRIP_LIST, many.data(),
                            int32_t(many.size() * sizeof(MdBitmap))),
              MERR_INVALID_PARAM);
    MIDec_Destroy(d);
    for (OwnedBitmap* s : owned) delete s;
}

// Converted and scaled from a bitmap, bands of any height give the bytes of
// one call; a new pass from the top sees what the bitmap holds then.
TEST(BitmapSourceBands, ConvertedBandsEqualOneCall) {
    Manager manager;
    OwnedBitmap source(MD_COLOR_NV21, 200, 150);
    source.Fill(31);
    MIDec* d = nullptr;
    ASSERT_EQ(MIDec_Create(manager.get(), reinterpret_cast<MStream*>(source.get()),
                           MD_FILE_FORMAT_MBITMAP, &d),
              MOK);
    MdSize out = {120, 90};
    uint32_t id = MD_COLOR_RGB24;
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &out, 8), MOK);
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
    auto pass = [&](int band) {
        std::vector<uint8_t> rgb(120 * 3 * 90);
        for (int y = 0; y < 90; y += band) {
            int32_t first = y, count = std::min(band, 90 - y);
            uint8_t* planes[3] = {rgb.data() + size_t(y) * 360, nullptr, nullptr};
            int32_t pitches[3] = {360, 0, 0};
            EXPECT_EQ(MIDec_Scanlines(d, planes, pitches, &first, &count), MOK);
        }
        return rgb;
    };
    const std::vector<uint8_t> whole = pass(90);
    for (int band : {1, 5, 16, 33}) EXPECT_EQ(pass(band), whole) << band;
    std::memset(source->plane[0], 0x80, size_t(source->pitch[0]) * 150);
    EXPECT_NE(pass(16), whole);
    EXPECT_EQ(pass(16), pass(90));
    MIDec_Destroy(d);

    // Scaled and turned into NV21: bands of odd tops share a chroma row with
    // the band above, which each converts from both its luma rows.
    source.Fill(32);
    for (int32_t rotation : {90, 180, 270}) {
        ASSERT_EQ(MIDec_Create(manager.get(), reinterpret_cast<MStream*>(source.get()),
                               MD_FILE_FORMAT_MBITMAP, &d),
                  MOK);
        uint32_t nv21 = MD_COLOR_NV21;
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &out, 8), MOK);
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &nv21, 4), MOK);
        ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
        MdSize size = {};
        ASSERT_EQ(MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8), MOK);
        auto turned = [&](int band) {
            const MIntRect all = {0, 0, size.width, size.height};
            RectPlanes image(MD_COLOR_NV21, all);
            for (int y = 0; y < size.height; y += band) {
                int32_t first = y, count = std::min(band, size.height - y);
                uint8_t* planes[3] = {image.planes[0] + size_t(y) * image.pitches[0],
                                      image.planes[1] + size_t(y / 2) * image.pitches[1],
                                      image.planes[2] + size_t(y / 2) * image.pitches[2]};
                EXPECT_EQ(MIDec_Scanlines(d, planes, image.pitches, &first, &count), MOK);
            }
            return image.Packed();
        };
        const std::vector<uint8_t> one = turned(1 << 20);
        for (int band : {1, 5, 33, 67}) EXPECT_EQ(turned(band), one) << rotation << " " << band;
        MIDec_Destroy(d);
    }
}

// A strip list is read through the band buffers (the component copies each
// crop, shared rows are carried over from the band before): converted,
// scaled and turned bands of any height equal one call on the whole bitmap.
TEST(BitmapSourceBands, StripBandsEqualTheWholeBitmap) {
    Manager manager;
    const int W = 200, H = 150, n = 3;
    OwnedBitmap source(MD_COLOR_NV21, W, H);
    source.Fill(44);
    // Strips as views of the source's rows (50 each).
    std::vector<MdBitmap> strips(n, *source.get());
    for (int i = 0; i < n; ++i) {
        const int top = i * (H / n);
        strips[i].height = H / n;
        strips[i].plane[0] = source->plane[0] + size_t(top) * source->pitch[0];
        strips[i].plane[1] = source->plane[1] + size_t(top / 2) * source->pitch[1];
        strips[i].plane[2] = source->plane[2] + size_t(top / 2) * source->pitch[2];
    }
    struct Case {
        uint32_t id;
        int w, h, rotation;
    };
    for (const Case c : {Case{MD_COLOR_RGB24, 120, 90, 0}, Case{MD_COLOR_I420, 120, 90, 90},
                         Case{MD_COLOR_NV21, 200, 150, 270}}) {
        auto pass = [&](bool striped, int band) {
            MIDec* d = nullptr;
            EXPECT_EQ(MIDec_Create(manager.get(), reinterpret_cast<MStream*>(source.get()),
                                   MD_FILE_FORMAT_MBITMAP, &d),
                      MOK);
            if (striped)
                EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_STRIP_LIST, strips.data(),
                                        int32_t(strips.size() * sizeof(MdBitmap))),
                          MOK);
            MdSize out = {c.w, c.h};
            uint32_t id = c.id;
            int32_t rotation = c.rotation;
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &out, 8), MOK);
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
            EXPECT_EQ(MIDec_SetProp(d, MCODEC_PROP_ROTATION, &rotation, 4), MOK);
            MdSize size = {};
            EXPECT_EQ(MIDec_GetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, 8), MOK);
            const MIntRect whole = {0, 0, size.width, size.height};
            RectPlanes all(c.id, whole);
            for (int y = 0; y < size.height; y += band) {
                const MIntRect part = {0, y, size.width, std::min(size.height, y + band)};
                RectPlanes slice(c.id, part);
                int32_t first = y, count = part.bottom - part.top;
                EXPECT_EQ(MIDec_Scanlines(d, slice.planes, slice.pitches, &first, &count), MOK);
                EXPECT_EQ(count, part.bottom - part.top);
                // The band's rows into the whole image (chroma rows by the
                // band's edges rounded outwards, as the slice holds them).
                for (int k = 0; k < slice.count; ++k) {
                    const int v = k == 0 ? 1 : 2;
                    for (int r = 0; r < slice.rows[k]; ++r)
                        std::memcpy(all.storage[k].data() +
                                        size_t(part.top / v + r) * size_t(all.pitches[k]),
                                    slice.storage[k].data() + size_t(r) * size_t(slice.pitches[k]),
                                    size_t(slice.bytes[k]));
                }
            }
            MIDec_Destroy(d);
            return all.Packed();
        };
        const std::vector<uint8_t> reference = pass(false, 1 << 20);
        EXPECT_EQ(pass(true, 1 << 20), reference) << std::hex << c.id;
        for (int band : {1, 5, 16, 33})
            EXPECT_EQ(pass(true, band), reference) << std::hex << c.id << " band " << band;
    }
}

// A component the caller made and opened serves a decoder object without
// being owned by it: the object's bands are slices of the bitmap, and the
// component outlives the object. Only JPEG and in-memory bitmaps take one.
TEST(BitmapSourceBands, AComponentHandedInStaysTheCallers) {
    Manager manager;
    OwnedBitmap source(MD_COLOR_I420, 40, 30);
    source.Fill(5);
    Component c(manager.get(), source.get());
    MIDec* d = nullptr;
    EXPECT_EQ(MIDec_CreateWithCodec(manager.get(), MD_FILE_FORMAT_BMP, c.get(), &d),
              MERR_UNSUPPORTED);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(MIDec_CreateWithCodec(manager.get(), MD_FILE_FORMAT_MBITMAP, nullptr, &d),
              MERR_INVALID_PARAM);
    ASSERT_EQ(MIDec_CreateWithCodec(manager.get(), MD_FILE_FORMAT_MBITMAP, c.get(), &d), MOK);
    uint32_t variant = MD_COLOR_SPACE_BT601_VIDEO, id = MD_COLOR_I420;
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_YUV_VARIANT, &variant, 4), MOK);
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4), MOK);
    const MIntRect region = {3, 1, 37, 28};
    ASSERT_EQ(MIDec_SetProp(d, MCODEC_PROP_REGION, const_cast<MIntRect*>(&region), 16), MOK);
    for (int y = 0; y < region.bottom - region.top; y += 5) {
        const MIntRect part = {region.left, region.top + y, region.right,
                               std::min(region.bottom, region.top + y + 5)};
        RectPlanes slice(MD_COLOR_I420, part);
        int32_t first = y, count = part.bottom - part.top;
        ASSERT_EQ(MIDec_Scanlines(d, slice.planes, slice.pitches, &first, &count), MOK);
        EXPECT_EQ(slice.Packed(), source.Samples(part)) << "band at " << y;
    }
    EXPECT_EQ(MIDec_Destroy(d), MOK);
    // Still open: the caller closes it (the fixture's destructor).
    uint32_t componentId = 0;
    EXPECT_EQ(MDecoder_MBitmapGetId(c.get(), &componentId), MOK);
    int32_t kind = 0;
    EXPECT_EQ(MDecoder_MBitmapGetProp(c.get(), MCODEC_PROP_LINE_DATA_KIND, &kind, 4), MOK);
    EXPECT_EQ(kind, MCODEC_LINES_PLANAR_CROP);
}

INSTANTIATE_TEST_SUITE_P(Ids, BitmapSource,
                         ::testing::Values(uint32_t(MD_COLOR_NV21), uint32_t(MD_COLOR_I420),
                                           uint32_t(MD_COLOR_RGB24)));

}  // namespace
}  // namespace lupex::test::imaging
