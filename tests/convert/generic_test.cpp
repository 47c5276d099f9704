// The generic converter: its row-at-a-time YUV path against its per-pixel
// rules, and the per-pixel rules themselves on the cases they single out.
#include "convert_test_util.h"

#include <libyuv.h>

#include <cmath>

namespace lupex::test {
namespace {

struct Case {
    uint32_t src, dst;
    int sw, sh, dw, dh;
};

// The fast path serves every planar, semi-planar and grey pair; it must give
// the per-pixel converter's bytes for every scale, orientation, origin, clip and
// level adjustment.
TEST(GenericConverter, RowPathMatchesThePerPixelRules) {
    const uint32_t formats[] = {kI420, kYV12, kI422, kI440, kI444,
                                kNV21, kNV12, kNV16, kGrey, 0x50000811u};
    const int sizes[][4] = {{33, 21, 17, 40}, {40, 30, 20, 15}, {24, 20, 24, 20}, {16, 9, 31, 19}};
    Rng rng(77);
    int runs = 0;
    for (uint32_t s : formats)
        for (uint32_t d : formats)
            for (const auto& z : sizes)
                for (uint32_t orient : {0u, 2u, 3u, 5u, 6u, 7u})
                    for (int variant = 0; variant < 4; ++variant) {
                        const bool t = orient & 1;
                        const int dw = t ? z[3] : z[2], dh = t ? z[2] : z[3];
                        MPP_PARAM p = Param(variant & 1 ? MPP_INTERP_BILINEAR : 0, orient, 1);
                        if (variant == 2) {
                            p.brightness = 20;
                            p.contrast = 30;
                            p.saturation = -40;
                        }
                        if (variant == 3) {
                            // Origins and a clip smaller than the sampled area.
                            p.srcOrgX = 3;
                            p.srcOrgY = 2;
                            p.dstOrgX = 1;
                            p.dstOrgY = 2;
                            p.srcClip = {4, 3, 3 + z[0] - 2, 2 + z[1] - 3};
                        }
                        Image src(s, p.srcOrgX + z[0], p.srcOrgY + z[1]);
                        src.Fill(&rng);
                        const MPP_IMAGE_DESC dd = Desc(d, dw, dh), sd = Desc(s, z[0], z[1]);
                        Handle fast(dd, sd, p), plain(dd, sd, p);
                        ASSERT_EQ(fast.status(), MOK);
                        fast.SetRoute(convert::kRouteGeneric);
                        plain.SetRoute(convert::kRouteGenericPlain);
                        Image a(d, p.dstOrgX + dw, p.dstOrgY + dh),
                            b(d, p.dstOrgX + dw, p.dstOrgY + dh);
                        a.Set(0x5A);
                        b.Set(0x5A);
                        ASSERT_EQ(MPProcess(fast.get(), a.planes(), nullptr, a.pitches(),
                                            src.planes(), src.pitches()),
                                  MOK);
                        ASSERT_EQ(MPProcess(plain.get(), b.planes(), nullptr, b.pitches(),
                                            src.planes(), src.pitches()),
                                  MOK);
                        ASSERT_TRUE(a == b)
                            << std::hex << s << " -> " << d << std::dec << " " << z[0] << "x"
                            << z[1] << " -> " << dw << "x" << dh << " orient " << orient
                            << " variant " << variant << ": " << a.FirstDifference(b);
                        ++runs;
                    }
    EXPECT_GT(runs, 2000);
}

// Runs one job through the fast generic paths and through the per-pixel rules
// on identical destinations, over the whole area and over a rectangle with odd
// edges (a split handle's edge strips and cores), and compares every byte.
void ExpectFastMatchesPlain(uint32_t s, uint32_t d, int sw, int sh, const MPP_PARAM& p, Rng* rng,
                            const std::string& what) {
    const bool t = p.orientation & 1;
    const int dw = t ? sh : sw, dh = t ? sw : sh;
    Image src(s, p.srcOrgX + sw, p.srcOrgY + sh);
    src.Fill(rng);
    const MPP_IMAGE_DESC dd = Desc(d, dw, dh), sd = Desc(s, sw, sh);
    Handle fast(dd, sd, p), plain(dd, sd, p);
    ASSERT_EQ(fast.status(), MOK) << what;
    fast.SetRoute(convert::kRouteGeneric);
    plain.SetRoute(convert::kRouteGenericPlain);
    const MIntRect odd = {p.dstOrgX + 3, p.dstOrgY + 5, p.dstOrgX + dw - 2, p.dstOrgY + dh - 3};
    for (const MIntRect* r : {static_cast<const MIntRect*>(nullptr), &odd}) {
        Image a(d, p.dstOrgX + dw, p.dstOrgY + dh), b(d, p.dstOrgX + dw, p.dstOrgY + dh);
        a.Set(0x5A);
        b.Set(0x5A);
        ASSERT_EQ(MPProcess(fast.get(), a.planes(), r, a.pitches(), src.planes(), src.pitches()),
                  MOK);
        ASSERT_EQ(MPProcess(plain.get(), b.planes(), r, b.pitches(), src.planes(), src.pitches()),
                  MOK);
        ASSERT_TRUE(a == b) << what << (r ? " odd rectangle" : " whole area") << ": "
                            << a.FirstDifference(b);
    }
}

// At 1:1 the row path moves chroma and luma as runs and transposed blocks;
// bands large enough for whole tiles, odd sizes, origins that make the source
// offset odd, and a clip that clamps the band's edges (which must leave the
// block path) all give the per-pixel bytes, in every orientation.
TEST(GenericConverter, OneToOneBlocksMatchThePerPixelRules) {
    const uint32_t formats[] = {kI420, kYV12, kI422, kI440, kI444, kNV21, kNV12, kNV16, kGrey};
    struct Geometry {
        int w, h, sox, soy, dox, doy;
        bool clip;
    };
    const Geometry geometries[] = {
        {70, 52, 0, 0, 0, 0, false}, {67, 45, 3, 1, 1, 2, false}, {41, 38, 2, 2, 0, 0, true}};
    Rng rng(78);
    for (uint32_t s : formats)
        for (uint32_t d : formats)
            for (const Geometry& g : geometries)
                for (uint32_t orient = 0; orient < 8; ++orient) {
                    if (kSanitized && (orient == 1 || orient == 7) && s != d) continue;
                    MPP_PARAM p = Param(0, orient, MPP_MODE_SPLIT);
                    p.srcOrgX = g.sox;
                    p.srcOrgY = g.soy;
                    p.dstOrgX = g.dox;
                    p.dstOrgY = g.doy;
                    if (g.clip)
                        p.srcClip = {g.sox + 1, g.soy + 2, g.sox + g.w - 1, g.soy + g.h - 2};
                    char what[96];
                    std::snprintf(what, sizeof what,
                                  "%08x -> %08x %dx%d org %d,%d/%d,%d%s orient %u", s, d, g.w, g.h,
                                  g.sox, g.soy, g.dox, g.doy, g.clip ? " clipped" : "", orient);
                    ExpectFastMatchesPlain(s, d, g.w, g.h, p, &rng, what);
                    if (HasFatalFailure()) return;
                }
}

// Same-format jobs whose pixels move whole: RGB layouts that fill their pixel
// (copied), that leave bits unused or carry alpha elsewhere (the unused bits
// cleared), packed YUV 4:2:2 (whole pairs, lone pixels at odd band edges, odd
// source offsets left to the per-pixel rules) and 4:4:4, under mirror and flip.
TEST(GenericConverter, SameFormatCopiesMatchThePerPixelRules) {
    const uint32_t formats[] = {kRGB24,      0x16001777u, kRGB565,     0x15001454u, 0x15000444u,
                                kRGB32,      0x17001777u, 0x37000777u, 0x35000444u, 0x37000666u,
                                0x16000565u, 0x17001565u, kYUYV,       0x50000410u, 0x50000110u,
                                0x50000710u, 0x50000000u, 0x50000600u};
    struct Geometry {
        int w, h, sox, soy, dox, doy;
    };
    const Geometry geometries[] = {
        {37, 9, 0, 0, 0, 0}, {36, 8, 2, 1, 1, 3}, {35, 7, 1, 0, 0, 0}, {1, 3, 0, 0, 1, 0}};
    Rng rng(79);
    for (uint32_t f : formats)
        for (const Geometry& g : geometries)
            for (uint32_t orient : {0u, 2u, 4u, 6u, 3u})
                for (int32_t dither : {0, 1}) {
                    MPP_PARAM p = Param(0, orient, MPP_MODE_SPLIT);
                    p.dither = dither;
                    p.srcOrgX = g.sox;
                    p.srcOrgY = g.soy;
                    p.dstOrgX = g.dox;
                    p.dstOrgY = g.doy;
                    char what[96];
                    std::snprintf(what, sizeof what,
                                  "%08x %dx%d org %d,%d/%d,%d orient %u dither %d", f, g.w, g.h,
                                  g.sox, g.soy, g.dox, g.doy, orient, dither);
                    ExpectFastMatchesPlain(f, f, g.w, g.h, p, &rng, what);
                    if (HasFatalFailure()) return;
                }
}

// 32-bit RGB into YUYV at 1:1 a pair at a time, every pair's chroma from its
// second pixel, as the per-pixel rules write it last; YUYV into 32-bit RGB by
// the colour row, each pixel its own pair's chroma. Lone pixels at odd band
// edges and odd source offsets, clipped edges, other layouts and orientations.
TEST(GenericConverter, YuyvAndRgb32RowsMatchThePerPixelRules) {
    struct Geometry {
        int w, h, sox, soy, dox, doy;
        bool clip;
    };
    const Geometry geometries[] = {{70, 9, 0, 0, 0, 0, false},
                                   {68, 8, 2, 1, 2, 3, false},
                                   {67, 7, 1, 0, 0, 0, false},
                                   {66, 6, 3, 2, 1, 1, false},
                                   {70, 9, 2, 2, 0, 0, true}};
    const uint32_t rgb[] = {kRGB32, 0x17001777u, 0x37000777u}, yuyv[] = {kYUYV, 0x50000010u};
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t r : rgb)
        for (uint32_t y : yuyv) {
            pairs.emplace_back(r, y);
            pairs.emplace_back(y, r);
        }
    Rng rng(80);
    for (const auto& [s, d] : pairs)
        for (const Geometry& g : geometries)
            for (uint32_t orient : {0u, 2u, 4u, 3u}) {
                MPP_PARAM p = Param(0, orient, MPP_MODE_SPLIT);
                p.srcOrgX = g.sox;
                p.srcOrgY = g.soy;
                p.dstOrgX = g.dox;
                p.dstOrgY = g.doy;
                if (g.clip) p.srcClip = {g.sox + 1, g.soy, g.sox + g.w - 1, g.soy + g.h - 1};
                char what[96];
                std::snprintf(what, sizeof what, "%08x -> %08x %dx%d org %d,%d/%d,%d%s orient %u",
                              s, d, g.w, g.h, g.sox, g.soy, g.dox, g.doy, g.clip ? " clipped" : "",
                              orient);
                ExpectFastMatchesPlain(s, d, g.w, g.h, p, &rng, what);
                if (HasFatalFailure()) return;
            }
}

// Converts one small source through the per-pixel rules.
Image Plain(uint32_t dstId, int dw, int dh, Image& src, MPP_PARAM p = Param(0, 0, 1),
            const void* palette = nullptr) {
    Image dst(dstId, dw, dh);
    dst.Set(0);
    Handle h(Desc(dstId, dw, dh), Desc(src.id(), src.width(), src.height(), palette), p);
    EXPECT_EQ(h.status(), MOK);
    if (h.status() != MOK) return dst;
    h.SetRoute(convert::kRouteGenericPlain);
    EXPECT_EQ(MPProcess(h.get(), dst.planes(), nullptr, dst.pitches(), src.planes(), src.pitches()),
              MOK);
    return dst;
}

TEST(GenericConverter, IndexedSourceReadsTheHighBitsFirst) {
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};  // black, white
    Image src(0x41000000u, 8, 1);
    src.plane(0)[0] = 0x80;
    const Image out = Plain(kRGB24, 8, 1, src, Param(0, 0, 1), palette);
    EXPECT_EQ(out.plane(0)[0], 255);
    EXPECT_EQ(out.plane(0)[2], 255);
    for (int i = 3; i < 24; ++i) EXPECT_EQ(out.plane(0)[i], 0) << i;
}

TEST(GenericConverter, FiveBitChannelsAreNotReplicated) {
    Image src(kRGB565, 1, 1);
    src.plane(0)[0] = 0x00;
    src.plane(0)[1] = 0xF8;  // R = 31
    const Image out = Plain(kRGB24, 1, 1, src);
    EXPECT_EQ(out.plane(0)[2], 248);  // bytes B, G, R
    EXPECT_EQ(out.plane(0)[0], 0);
}

TEST(GenericConverter, AlphaOfThirtyTwoBitDestinations) {
    Image yuv(kI420, 2, 2);
    yuv.Set(128);
    MPP_PARAM p = Param(0, 0, 1);
    p.alpha = 300;
    EXPECT_EQ(Plain(kRGB32, 2, 2, yuv, p).plane(0)[3], 255);
    p.alpha = 77;
    EXPECT_EQ(Plain(kRGB32, 2, 2, yuv, p).plane(0)[3], 77);
    Image rgb(kRGB24, 2, 2);
    rgb.Set(200);
    EXPECT_EQ(Plain(kRGB32, 2, 2, rgb, p).plane(0)[3], 77);  // the context's alpha
}

TEST(GenericConverter, GreySourceHasNeutralChroma) {
    Rng rng(3);
    Image grey(kGrey, 7, 5);
    grey.Fill(&rng);
    const Image out = Plain(kI420, 7, 5, grey);
    EXPECT_EQ(out.plane(0), grey.plane(0));
    for (uint8_t c : out.plane(1)) EXPECT_EQ(c, 128);
    for (uint8_t c : out.plane(2)) EXPECT_EQ(c, 128);
}

TEST(GenericConverter, BilinearHalvingOfARamp) {
    Image src(kGrey, 4, 1);
    src.plane(0) = {10, 20, 30, 40};
    const Image out = Plain(kGrey, 2, 1, src, Param(MPP_INTERP_BILINEAR, 0, 1));
    EXPECT_EQ(out.plane(0), (std::vector<uint8_t>{15, 35}));
}

// Rows that map above the clip read the clip's top row, without weight.
TEST(GenericConverter, RowsAboveTheClipReadItsTopRow) {
    Image src(kGrey, 4, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) src.plane(0)[y * 4 + x] = uint8_t(10 * y + x);
    MPP_PARAM p = Param(MPP_INTERP_BILINEAR, 0, 1);
    p.srcClip = {0, 3, 4, 8};
    const Image out = Plain(kGrey, 4, 16, src, p);  // doubling: row 0 samples at -0.25
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.plane(0)[x], 30 + x) << x;
}

// A YUYV destination band that starts at an odd column writes that pixel's
// chroma into the pair holding it.
TEST(GenericConverter, YuyvBandAtAnOddColumn) {
    Image src(kI444, 4, 1);
    src.plane(0) = {1, 2, 3, 4};
    src.plane(1) = {11, 12, 13, 14};
    src.plane(2) = {21, 22, 23, 24};
    Image dst(kYUYV, 4, 1);
    dst.Set(0);
    Handle h(Desc(kYUYV, 4, 1), Desc(kI444, 4, 1), Param(0, 0, 1));
    h.SetRoute(convert::kRouteGenericPlain);
    const MIntRect r = {1, 0, 2, 1};
    ASSERT_EQ(MPProcess(h.get(), dst.planes(), &r, dst.pitches(), src.planes(), src.pitches()),
              MOK);
    EXPECT_EQ(dst.plane(0), (std::vector<uint8_t>{0, 12, 2, 22, 0, 0, 0, 0}));
}

// Dithering to RGB565 carries the bits lost to 5 and 6 bits into the next
// pixel, across rows too: a flat grey averages to its exact level.
TEST(GenericConverter, DitherCarriesTheLostBits) {
    Image yuv(kI420, 64, 4);
    std::fill(yuv.plane(0).begin(), yuv.plane(0).end(), 100);
    std::fill(yuv.plane(1).begin(), yuv.plane(1).end(), 128);
    std::fill(yuv.plane(2).begin(), yuv.plane(2).end(), 128);
    MPP_PARAM p = Param(0, 0, 1);
    const auto mean = [&](int32_t dither, int shift, int bits) {
        p.dither = dither;
        const Image out = Plain(kRGB565, 64, 4, yuv, p);
        double sum = 0;
        for (size_t i = 0; i < out.plane(0).size(); i += 2) {
            const int v = out.plane(0)[i] | (out.plane(0)[i + 1] << 8);
            sum += ((v >> shift) & ((1 << bits) - 1)) << (8 - bits);
        }
        return sum / (out.plane(0).size() / 2);
    };
    EXPECT_DOUBLE_EQ(mean(0, 11, 5), 96.0);  // 100 truncated to 5 bits
    EXPECT_NEAR(mean(1, 11, 5), 100.0, 0.5);
    EXPECT_NEAR(mean(1, 5, 6), 100.0, 0.5);
}

// Full-range BT.601 against JFIF's formulas: blue and red exact, green within
// one (the masked table halves round blue exactly).
TEST(GenericConverter, FullRangeYuvToRgbIsExact) {
    Rng rng(12);
    Image yuv(kI444, 64, 64);
    yuv.Fill(&rng);
    const Image rgb = Plain(kRGB24, 64, 64, yuv);
    int greenOff = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        const double y = yuv.plane(0)[i], u = yuv.plane(1)[i] - 128.0, v = yuv.plane(2)[i] - 128.0;
        const auto clamp = [](double x) {
            return std::min(255.0, std::max(0.0, std::floor(x + 0.5)));
        };
        // JFIF's conversion.
        const double r = clamp(y + 1.402 * v), b = clamp(y + 1.772 * u);
        const double g = clamp(y - 0.344136 * u - 0.714136 * v);
        EXPECT_EQ(rgb.plane(0)[3 * i + 2], r) << i;
        EXPECT_EQ(rgb.plane(0)[3 * i], b) << i;
        EXPECT_LE(std::abs(rgb.plane(0)[3 * i + 1] - g), 1) << i;
        greenOff += rgb.plane(0)[3 * i + 1] != g;
    }
    EXPECT_LT(greenOff, 64 * 64 / 10);
}

// Video-range BT.601 against libyuv within the engine's 256/219 luma gain.
TEST(GenericConverter, VideoRangeYuvToRgbAgainstLibyuv) {
    Rng rng(13);
    Image yuv(0x50000811u, 64, 48);
    yuv.Fill(&rng);
    for (uint8_t& y : yuv.plane(0)) y = uint8_t(16 + y % 220);
    for (int k = 1; k < 3; ++k)
        for (uint8_t& c : yuv.plane(k)) c = uint8_t(64 + c % 128);
    const Image ours = Plain(kRGB24, 64, 48, yuv);
    std::vector<uint8_t> peer(64 * 48 * 3);
    libyuv::I420ToRGB24(yuv.plane(0).data(), 64, yuv.plane(1).data(), 32, yuv.plane(2).data(), 32,
                        peer.data(), 64 * 3, 64, 48);
    EXPECT_LE(MaxAbsDiff(ours.plane(0).data(), peer.data(), peer.size()), 4);
}

// RGB to video-range YUV: white and black as the tables give them.
TEST(GenericConverter, RgbToVideoRangeYuv) {
    Image rgb(kRGB24, 2, 2);
    rgb.Set(255);
    Image out = Plain(0x50000811u, 2, 2, rgb);
    EXPECT_EQ(out.plane(0)[0], 234);
    EXPECT_EQ(out.plane(1)[0], 127);
    EXPECT_EQ(out.plane(2)[0], 127);
    rgb.Set(0);
    out = Plain(0x50000811u, 2, 2, rgb);
    EXPECT_EQ(out.plane(0)[0], 16);
    EXPECT_EQ(out.plane(1)[0], 128);
    EXPECT_EQ(out.plane(2)[0], 128);
}

// Extreme contrast and saturation: the pass lowers them until every colour sum
// fits the clamp table, so no pixel reads outside it (the sanitizers watch) and
// saturated colours stay saturated.
TEST(GenericConverter, ExtremeAdjustmentsStayInsideTheClampTable) {
    Rng rng(21);
    Image yuv(kI444, 32, 32);
    yuv.Fill(&rng);
    for (uint32_t dst : {kRGB24, kRGB565, kRGB32})
        for (int32_t c : {128, 60, -128})
            for (int32_t s : {128, -128, 0}) {
                MPP_PARAM p = Param(0, 0, 1);
                p.contrast = c;
                p.saturation = s;
                p.brightness = 128;
                p.dither = dst == kRGB565;
                Plain(dst, 32, 32, yuv, p);
            }
    Image white(kI444, 1, 1);
    white.plane(0)[0] = 255;
    white.plane(1)[0] = white.plane(2)[0] = 128;
    MPP_PARAM p = Param(0, 0, 1);
    p.contrast = 128;
    EXPECT_EQ(Plain(kRGB24, 1, 1, white, p).plane(0), (std::vector<uint8_t>{255, 255, 255}));
}

// Range conversion tables: full to video maps 0 to 16 and 255 to 234, chroma
// 128 to itself; video to full maps 16 to 0 and 235 to 255.
TEST(GenericConverter, RangeConversion) {
    Image src(kGrey, 4, 1);
    src.plane(0) = {0, 128, 255, 235};
    Image out = Plain(0x64000000u, 4, 1, src);
    EXPECT_EQ(out.plane(0), (std::vector<uint8_t>{16, 126, 234, 217}));
    Image video(0x64000000u, 2, 1);
    video.plane(0) = {16, 235};
    out = Plain(kGrey, 2, 1, video);
    EXPECT_EQ(out.plane(0), (std::vector<uint8_t>{0, 255}));
    Image chroma(kI444, 1, 1);
    chroma.plane(0)[0] = 0;
    chroma.plane(1)[0] = chroma.plane(2)[0] = 128;
    out = Plain(0x50000800u, 1, 1, chroma);
    EXPECT_EQ(out.plane(1)[0], 128);
    EXPECT_EQ(out.plane(0)[0], 16);
}

}  // namespace
}  // namespace lupex::test
