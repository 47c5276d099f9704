// Quantiser quality on photographs beside pngquant, ImageMagick and netpbm,
// like with like: our palettes mapped to the nearest entry against the
// peers without dithering, our damped diffusion against the peers' dithered
// results. The PSNRs are printed; Wu must come within 1 dB of the best
// undithered peer and not below netpbm's median cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "gif/quant/quant.h"
#include "imaging/codec/codec_test_util.h"

namespace lupex::test::gif {
namespace {

using lupex::test::imaging::Photo;

// Every picture in the comparison has this size, and its rows follow each other without padding,
// 1920 bytes each.
constexpr int kWidth = 640, kHeight = 480;

// Each pixel mapped to the entry at the least squared distance.
std::vector<uint8_t> Nearest(const std::vector<uint8_t>& rgb, const uint8_t* palette, int first,
                             int last) {
    std::vector<uint8_t> out(rgb.size());
    // Remembers the entry found for each colour, so the search through the palette runs once per
    // distinct colour and not for each of the 307200 pixels.
    std::map<uint32_t, int> memo;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // One number per colour, a byte for each channel: 1, 2, 3 gives 0x010203.
        const uint32_t key = uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
        auto it = memo.find(key);
        if (it == memo.end()) {
            // The range is first up to but not including last. The largest possible distance is 3
            // x 255 x 255 = 195075, so the first entry always replaces the start value; on a tie
            // the lower entry stays.
            int best = first, bestDistance = INT32_MAX;
            for (int e = first; e < last; ++e) {
                int d = 0;
                for (int k = 0; k < 3; ++k)
                    d += (palette[4 * e + k] - rgb[i + k]) * (palette[4 * e + k] - rgb[i + k]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = e;
                }
            }
            it = memo.emplace(key, best).first;
        }
        // Palette entries are 4 bytes apart but only three are colour, in the same channel order
        // as the pixels.
        std::memcpy(&out[i], palette + 4 * it->second, 3);
    }
    return out;
}

// Both are PSNRs in dB against the original photograph, so higher is better.
struct Ours {
    double nearest, dithered;
};

// Makes one palette and measures it in two ways: with the quantiser's own diffused indices, and
// with a plain nearest search that shows the palette without the effect of dithering.
Ours Quantise(int method, const std::vector<uint8_t>& rgb) {
    const int stride = kWidth * 3;
    // The palette is 256 entries of 4 bytes. The remapping gets its own copy of the pixels through
    // a writable pointer, because rgb is still needed unchanged as the reference for both PSNRs.
    std::vector<uint8_t> palette(1024, 0), indices(size_t(kWidth) * kHeight), copy = rgb;
    OMQuantContext* q = OMQuant_CreatePalette(method);
    // The context is shared by both calls, and the palette must be filled before the remapping
    // reads it. EXPECT does not return on failure, so the context is still destroyed below.
    EXPECT_EQ(OMQuant_GetPalette(q, rgb.data(), stride, kWidth, kHeight, 256, palette.data()), MOK);
    EXPECT_EQ(OMQuant_Remapfloyd(q, copy.data(), stride, indices.data(), kWidth, kWidth, kHeight,
                                 palette.data()),
              MOK);
    OMQuant_DestroyPalette(q);
    // Turns the indices back into RGB so that they can be compared byte by byte with the input.
    std::vector<uint8_t> mapped(rgb.size());
    for (size_t i = 0; i < indices.size(); ++i)
        std::memcpy(&mapped[3 * i], &palette[size_t(4) * indices[i]], 3);
    // Wu's boxes are entries 1 to 255.
    const std::vector<uint8_t> nearest =
        Nearest(rgb, palette.data(), method == OMQUANT_WU ? 1 : 0, 256);
    return {Psnr(nearest.data(), rgb.data(), rgb.size()),
            Psnr(mapped.data(), rgb.data(), rgb.size())};
}

TEST(QuantiserQuality, StandsBesideThePeersOnPhotographs) {
    for (const char* tool : {"pngquant", "convert", "pnmcolormap", "pnmremap"})
        LUPEX_REQUIRE_TOOL(tool);
    // The figures do not change under the sanitizers: one photograph there.
    const std::vector<const char*> names =
        kSanitized ? std::vector<const char*>{"coffee"}
                   : std::vector<const char*>{"astronaut", "coffee", "chelsea"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>& rgb = Photo(name, kWidth, kHeight).pixels;
        // Made anew for each photograph, so no result of the previous one can be mistaken for a
        // new one.
        TempDir dir;
        WriteFile(dir / "in.rgb", rgb);
        // The peers read PPM and PNG, made from the same pixels, and their
        // results come back as raw RGB.
        const std::string size = std::to_string(kWidth) + "," + std::to_string(kHeight);
        const std::string d = dir.path().string();
        // Opens a double-quoted shell argument that each use has to close. The Python code inside
        // therefore uses single quotes only.
        const std::string py = std::string(Python()) + " -c \"import sys\nfrom PIL import Image\n";
        ASSERT_EQ(test::Run(py + "im = Image.frombytes('RGB', (" + size + "), open('" + d +
                            "/in.rgb', 'rb').read())\n" + "im.save('" + d + "/in.ppm'); im.save('" +
                            d + "/in.png')\" 2>&1")
                      .status,
                  0);
        // The keys also name the output files, with spaces turned into underscores, so a command
        // must write to the matching name: "pngquant dithered" to pngquant_dithered.png.
        const std::map<std::string, std::string> peers = {
            {"pngquant",
             "pngquant --nofs --force --output " + d + "/pngquant.png 256 " + d + "/in.png"},
            {"pngquant dithered",
             "pngquant --force --output " + d + "/pngquant_dithered.png 256 " + d + "/in.png"},
            {"imagemagick",
             "convert " + d + "/in.ppm +dither -colors 256 " + d + "/imagemagick.png"},
            {"imagemagick dithered", "convert " + d +
                                         "/in.ppm -dither FloydSteinberg -colors 256 " + d +
                                         "/imagemagick_dithered.png"},
            {"netpbm", "pnmcolormap 256 " + d + "/in.ppm > " + d +
                           "/map.ppm 2>/dev/null && pnmremap -mapfile=" + d + "/map.ppm -nofloyd " +
                           d + "/in.ppm > " + d + "/netpbm.ppm"},
            {"netpbm dithered", "pnmcolormap 256 " + d + "/in.ppm > " + d +
                                    "/map.ppm 2>/dev/null && pnmremap -mapfile=" + d +
                                    "/map.ppm -floyd " + d + "/in.ppm > " + d +
                                    "/netpbm_dithered.ppm"},
        };
        std::map<std::string, double> psnr;
        for (const auto& [peer, command] : peers) {
            // The parentheses make the redirection cover the whole command, including both halves
            // of the netpbm ones joined by &&.
            const CommandResult r = test::Run("(" + command + ") 2>/dev/null");
            ASSERT_EQ(r.status, 0) << command;
            std::string file = peer;
            std::replace(file.begin(), file.end(), ' ', '_');
            // The rfind at position 0 tests for a prefix, so both netpbm results are read as PPM
            // and the others as PNG.
            const std::string ext = peer.rfind("netpbm", 0) == 0 ? ".ppm" : ".png";
            ASSERT_EQ(test::Run(py + "open('" + d + "/" + file + ".rgb', 'wb').write(Image.open('" +
                                d + "/" + file + ext + "').convert('RGB').tobytes())\" 2>&1")
                          .status,
                      0);
            const std::vector<uint8_t> out = ReadFile(d + "/" + file + ".rgb");
            // Must hold before the PSNR, which is given the length of rgb for both buffers.
            ASSERT_EQ(out.size(), rgb.size()) << peer;
            psnr[peer] = Psnr(out.data(), rgb.data(), rgb.size());
        }
        const Ours wu = Quantise(OMQUANT_WU, rgb);
        const Ours median = Quantise(OMQUANT_MEDIAN_CUT, rgb);
        const Ours neural = Quantise(OMQUANT_NEURAL_NET, rgb);
        std::printf(
            "%s %dx%d PSNR dB, nearest entry / undithered: Wu %.2f, median cut %.2f, neural net "
            "%.2f, "
            "pngquant %.2f, ImageMagick %.2f, netpbm %.2f\n",
            name, kWidth, kHeight, wu.nearest, median.nearest, neural.nearest, psnr["pngquant"],
            psnr["imagemagick"], psnr["netpbm"]);
        std::printf(
            "%s %dx%d PSNR dB, damped diffusion / dithered: Wu %.2f, median cut %.2f, neural net "
            "%.2f, "
            "pngquant %.2f, ImageMagick %.2f, netpbm %.2f\n",
            name, kWidth, kHeight, wu.dithered, median.dithered, neural.dithered,
            psnr["pngquant dithered"], psnr["imagemagick dithered"], psnr["netpbm dithered"]);
        // Only undithered results count here, since wu.nearest is undithered as well. The dithered
        // figures and those of the median cut and the neural net are printed but not checked.
        const double best = std::max({psnr["pngquant"], psnr["imagemagick"], psnr["netpbm"]});
        EXPECT_GE(wu.nearest, best - 1.0);
        // Not implied by the check above: with a best of 36.0 and netpbm at 35.5, a Wu result of
        // 35.2 would pass there and fail here.
        EXPECT_GE(wu.nearest, psnr["netpbm"]);
    }
}

}  // namespace
}  // namespace lupex::test::gif
