/*
 * Makes JPEG inputs with outside tools, decodes them through the decoder's interfaces and reduces
 * the results to forms that can be compared. Images pass to cjpeg and from Python as PNM files,
 * while the decoder reads from a MemoryStream. DecodeOurs and DecodeOursByRows share one path:
 * GeometryOf asks the decoder for its layout, MakeBuffers allocates whole MCU rows, and Visible
 * cuts these down to the image. Compare can then set such planes against those of TurboPlanes, and
 * OurCoefficients lays its blocks out like ReferenceCoefficients.
 */
#include "jpeg/jpeg_test_util.h"

#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace lupex::test {

Image LoadPnm(const std::string& path) {
    Image im;
    std::vector<uint8_t> bytes = ReadFile(path);
    // Only the start of the file is copied for text parsing, as the header is short and the rest
    // is pixel data.
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream in(head);
    std::string magic;
    int maxval = 0;
    in >> magic >> im.width >> im.height >> maxval;
    im.channels = magic == "P6" ? 3 : 1;
    // After maxval the stream stands on the single whitespace byte that ends the header, so the
    // pixels begin one further. For "P5\n4 2\n255\n" tellg gives 10 and the offset is 11.
    size_t offset = size_t(in.tellg()) + 1;
    size_t n = size_t(im.width) * im.height * im.channels;
    EXPECT_TRUE((magic == "P6" || magic == "P5") && maxval == 255 && offset + n <= bytes.size())
        << path;
    // A file that is too short leaves pixels empty although width and height are set.
    if (offset + n <= bytes.size())
        im.pixels.assign(bytes.begin() + offset, bytes.begin() + offset + n);
    return im;
}

void SavePnm(const std::string& path, const Image& im) {
    std::string head = (im.channels == 3 ? "P6\n" : "P5\n") + std::to_string(im.width) + " " +
                       std::to_string(im.height) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), im.pixels.begin(), im.pixels.end());
    WriteFile(path, out);
}

// The rectangle must lie wholly inside src, since nothing is clamped here.
Image Crop(const Image& src, int x, int y, int w, int h) {
    Image im{w, h, src.channels, {}};
    im.pixels.resize(size_t(w) * h * src.channels);
    for (int r = 0; r < h; ++r)
        std::memcpy(&im.pixels[size_t(r) * w * src.channels],
                    &src.pixels[(size_t(y + r) * src.width + x) * src.channels],
                    size_t(w) * src.channels);
    return im;
}

Image Fixture(const std::string& name) {
    return LoadPnm((DataDir() / "jpeg" / name).string());
}

Image SkimagePhoto(const std::string& name, int w, int h, int channels) {
    TempDir dir;
    std::string out = dir / "photo.pnm";
    // The script is passed to the shell in double quotes, so its Python strings must use single
    // quotes. The name must be that of a function in skimage.data that returns an image.
    std::string script =
        "import numpy as np; from PIL import Image; from skimage import data; "
        "a = getattr(data, '" +
        name + "')(); im = Image.fromarray(a)" +
        (channels == 1 ? ".convert('L')" : ".convert('RGB')") + ".resize((" + std::to_string(w) +
        "," + std::to_string(h) + "), Image.LANCZOS); im.save('" + out + "')";
    CommandResult r = Run(std::string(Python()) + " -c \"" + script + "\" 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return LoadPnm(out);
}

std::vector<uint8_t> Cjpeg(const Image& image, const std::string& args) {
    TempDir dir;
    std::string in = dir / "in.pnm", out = dir / "out.jpg";
    SavePnm(in, image);
    // @SCANS@ stands for a script of one sequential scan per component.
    std::string a = args;
    if (size_t at = a.find("@SCANS@"); at != std::string::npos) {
        std::string script = dir / "scans.txt";
        std::string text = image.channels == 1 ? "0;\n" : "0;\n1;\n2;\n";
        WriteFile(script, text.data(), text.size());
        // 7 is the length of "@SCANS@". The replacement is made in a copy, so a failure message
        // still shows the arguments as the test gave them.
        a.replace(at, 7, script);
    }
    CommandResult r = Run("cjpeg " + a + " -outfile " + out + " " + in + " 2>&1");
    EXPECT_EQ(r.status, 0) << "cjpeg " << args << ": " << r.output;
    return ReadFile(out);
}

int32_t MemoryStream::Callback(int32_t op, void* stream, void* args) {
    MemoryStream* s = static_cast<MemoryStream*>(stream);
    int64_t size = int64_t(s->bytes.size());
    switch (op) {
        case JPG_STREAM_READ: {
            JpgStreamData* a = static_cast<JpgStreamData*>(args);
            ++s->reads;
            // A read near the end is cut to what is left; at the end it returns 0 and leaves the
            // position alone.
            int64_t n = std::min<int64_t>(a->length, size - s->position);
            if (n <= 0) return 0;
            std::memcpy(a->data, s->bytes.data() + s->position, size_t(n));
            s->position += n;
            return int32_t(n);
        }
        case JPG_STREAM_SEEK: {
            JpgStreamSeekArgs* a = static_cast<JpgStreamSeekArgs*>(args);
            // Origin 1 means the end and any value other than 0 or 1 the current position, which
            // is not the numbering of fseek.
            int64_t base = a->origin == 0 ? 0 : a->origin == 1 ? size : s->position;
            int64_t p = base + a->offset;
            // Seeking exactly to the end is allowed. A refused seek keeps the old position.
            if (p < 0 || p > size) return -1;
            s->position = p;
            return 0;
        }
        case JPG_STREAM_TELL:
            return int32_t(s->position);
        default:
            return 0;
    }
}

// The record points at this object, so the stream must stay alive and in place for as long as the
// decoder reads from it.
JpgDecCreateParam MemoryStream::Param(int32_t readSize, int32_t interval) {
    JpgDecCreateParam p{};
    p.stream = this;
    p.streamCallback = &MemoryStream::Callback;
    p.readBufferSize = readSize;
    p.indexInterval = interval;
    return p;
}

namespace {

// The layout of a frame at full size: h and v are the blocks of each component in one MCU, and
// maxH and maxV are the MCU size in blocks.
struct Geometry {
    int comps = 0, maxH = 1, maxV = 1, mcusPerRow = 0, mcuRows = 0, width = 0, height = 0;
    int h[3] = {1, 1, 1}, v[3] = {1, 1, 1};
};

Geometry GeometryOf(JpgDecContext* d) {
    Geometry g;
    int32_t pair[2];
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_SIZE, pair, 8);
    g.width = pair[0];
    g.height = pair[1];
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_COMPONENTS, &g.comps, 4);
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_SIZE, pair, 8);
    g.maxH = pair[0] / 8;
    g.maxV = pair[1] / 8;
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_COUNT, pair, 8);
    g.mcusPerRow = pair[0];
    g.mcuRows = pair[1];
    // Stays 1 by 1 if the call writes nothing, so the divisions below are still defined.
    int32_t f[2] = {1, 1};
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_CHROMA_FACTORS, f, 8);
    g.h[0] = g.maxH;
    g.v[0] = g.maxV;
    for (int i = 1; i < 3; ++i) {
        // For 4:2:0 the MCU is 16x16, so maxH and maxV are 2; chroma factors of 2 by 2 then give
        // one chroma block per MCU.
        g.h[i] = g.maxH / f[0];
        g.v[i] = g.maxV / f[1];
    }
    // In a scan of a single component an MCU is one block, whatever sampling factors the frame
    // header states.
    if (g.comps == 1) g.h[0] = g.v[0] = g.maxH = g.maxV = 1;
    return g;
}

// Output buffers holding every MCU row at the scale, with a guard margin.
struct Buffers {
    std::vector<uint8_t> data[3];
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    int rows[3] = {};
};

Buffers MakeBuffers(const Geometry& g, int scale) {
    Buffers b;
    for (int i = 0; i < g.comps; ++i) {
        // Whole MCUs are held, not just the image. A 4:2:0 picture 61 wide has 4 MCUs per row, so
        // the pitches are 64 and 32, or 32 and 16 at scale 1.
        b.pitches[i] = (g.mcusPerRow * 8 * g.h[i]) >> scale;
        b.rows[i] = (g.mcuRows * 8 * g.v[i]) >> scale;
        // The fill value lets samples that the decoder never wrote show up in a comparison.
        b.data[i].assign(size_t(b.pitches[i]) * b.rows[i], 0xEE);
        b.planes[i] = b.data[i].data();
    }
    return b;
}

Planes Visible(const Geometry& g, const Buffers& b, int scale) {
    Planes p;
    p.count = g.comps;
    int unit = 1 << scale;
    for (int i = 0; i < g.comps; ++i) {
        // Rounds up twice, first for subsampling and then for the scale. A width of 61 in 4:2:0
        // gives 31 chroma samples, and 16 at scale 1.
        int cw = int((int64_t(g.width) * g.h[i] + g.maxH - 1) / g.maxH);
        int ch = int((int64_t(g.height) * g.v[i] + g.maxV - 1) / g.maxV);
        p.width[i] = (cw + unit - 1) >> scale;
        p.height[i] = (ch + unit - 1) >> scale;
        p.plane[i].resize(size_t(p.width[i]) * p.height[i]);
        for (int y = 0; y < p.height[i]; ++y)
            std::memcpy(&p.plane[i][size_t(y) * p.width[i]], &b.data[i][size_t(y) * b.pitches[i]],
                        size_t(p.width[i]));
    }
    return p;
}

// Turns a reduction factor into a shift; a factor other than 2, 4 or 8 counts as full size.
int ScaleOf(int factor) {
    return factor == 8 ? 3 : factor == 4 ? 2 : factor == 2 ? 1 : 0;
}

}  // namespace

DecodeResult DecodeOurs(const std::vector<uint8_t>& jpeg, int factor, int band, int32_t readSize) {
    DecodeResult r;
    MemoryStream s{jpeg};
    JpgDecCreateParam param = s.Param(readSize);
    JpgDecContext* d = nullptr;
    r.createStatus = ojlJpgDecoderCreate(&d, &param);
    if (r.createStatus != JPG_OK) return r;
    int32_t f = factor;
    r.status = ojlJpgDecoderSetProp(d, JPG_DEC_PROP_SCALE, &f, 4);
    // The scale is already set here, yet the buffers and visible sizes are shifted by it
    // afterwards, so these properties must report full-size values.
    Geometry g = GeometryOf(d);
    int scale = ScaleOf(factor);
    Buffers b = MakeBuffers(g, scale);
    int step = band > 0 ? band : g.height;
    for (int done = 0; r.status == JPG_OK && done < g.height;) {
        int32_t lines = step;
        uint8_t* planes[3];
        for (int i = 0; i < 3; ++i) {
            // Each band starts at the first output row of component i that
            // the frame lines from `done` on cover.
            int64_t unit = int64_t(g.maxV) << scale;
            int row = int((int64_t(done) * g.v[i] + unit - 1) / unit);
            planes[i] = b.planes[i] ? b.planes[i] + size_t(row) * b.pitches[i] : nullptr;
        }
        r.status = ojlJpgDecoderScanlines(d, planes, b.pitches, nullptr, &lines);
        // The call writes back how many lines it delivered. Without this exit, a successful call
        // that delivers none would repeat forever.
        if (lines <= 0) break;
        done += lines;
    }
    r.planes = Visible(g, b, scale);
    ojlJpgDecoderDestroy(d);
    return r;
}

// Works on the caller's decoder and leaves it open, with the new scale still set.
DecodeResult DecodeOursByRows(JpgDecContext* d, int factor) {
    DecodeResult r;
    r.createStatus = JPG_OK;
    int32_t f = factor;
    r.status = ojlJpgDecoderSetProp(d, JPG_DEC_PROP_SCALE, &f, 4);
    Geometry g = GeometryOf(d);
    int scale = ScaleOf(factor);
    Buffers b = MakeBuffers(g, scale);
    for (int row = 0; r.status == JPG_OK && row < g.mcuRows; ++row) {
        uint8_t* planes[3];
        for (int i = 0; i < 3; ++i)
            planes[i] = b.planes[i]
                            ? b.planes[i] + size_t((row * 8 * g.v[i]) >> scale) * b.pitches[i]
                            : nullptr;
        JpgPlaneSet out{planes, b.pitches};
        // Each request covers the full width of one MCU row. Its target starts at row * 8 * v,
        // shifted by the scale: MCU row 3 of 4:2:0 at factor 4 lands on luma row 12 and chroma row
        // 6.
        JpgReadRequest req{JPG_READ_SAMPLES, g.mcusPerRow, 0, row, &out};
        r.status = ojlJpgDecoderReadMCUs(d, &req);
    }
    r.planes = Visible(g, b, scale);
    return r;
}

Planes TurboPlanes(const std::vector<uint8_t>& jpeg, int factor) {
    Planes p;
    tjhandle h = tjInitDecompress();
    int w, hgt, subsamp, cs;
    if (tjDecompressHeader3(h, jpeg.data(), (unsigned long)jpeg.size(), &w, &hgt, &subsamp, &cs)) {
        ADD_FAILURE() << "TurboJPEG: " << tjGetErrorStr2(h);
        tjDestroy(h);
        return p;
    }
    int sw = (w + factor - 1) / factor, sh = (hgt + factor - 1) / factor;
    p.count = subsamp == TJSAMP_GRAY ? 1 : 3;
    unsigned char* planes[3] = {};
    int strides[3] = {};
    for (int i = 0; i < p.count; ++i) {
        // For 4:2:0 TurboJPEG rounds the luma width up to an even number, so 31 becomes 32; the
        // plane must have that size during decoding.
        p.width[i] = tjPlaneWidth(i, sw, subsamp);
        p.height[i] = tjPlaneHeight(i, sh, subsamp);
        p.plane[i].resize(size_t(p.width[i]) * p.height[i]);
        planes[i] = p.plane[i].data();
        strides[i] = p.width[i];
    }
    if (tjDecompressToYUVPlanes(h, jpeg.data(), (unsigned long)jpeg.size(), planes, sw, strides, sh,
                                0))
        ADD_FAILURE() << "TurboJPEG: " << tjGetErrorStr2(h);
    tjDestroy(h);
    // TurboJPEG pads the luma plane to whole chroma samples; keep the image.
    if (p.width[0] != sw || p.height[0] != sh) {
        // Repacks the rows without the padding, for example from a stride of 32 to 31, so that the
        // plane sizes agree with those from Visible.
        std::vector<uint8_t> luma(size_t(sw) * sh);
        for (int y = 0; y < sh; ++y)
            std::memcpy(&luma[size_t(y) * sw], &p.plane[0][size_t(y) * p.width[0]], size_t(sw));
        p.plane[0] = std::move(luma);
        p.width[0] = sw;
        p.height[0] = sh;
    }
    return p;
}

Coefficients OurCoefficients(const std::vector<uint8_t>& jpeg, int32_t* status) {
    Coefficients c;
    MemoryStream s{jpeg};
    JpgDecCreateParam param = s.Param();
    JpgDecContext* d = nullptr;
    *status = ojlJpgDecoderCreate(&d, &param);
    if (*status != JPG_OK) return c;
    Geometry g = GeometryOf(d);
    int32_t blocks = 0;
    ojlJpgDecoderGetProp(d, JPG_DEC_PROP_MCU_BLOCKS, &blocks, 4);
    // A 4:2:0 row of 4 MCUs with 6 blocks each takes 4 * 6 * 64 = 1536 coefficients. The pitch is
    // not in bytes, although the plane pointer is a byte pointer.
    int32_t pitch = g.mcusPerRow * blocks * 64;  // coefficients per MCU row
    std::vector<int16_t> row(static_cast<size_t>(pitch));
    c.count = g.comps;
    for (int i = 0; i < g.comps; ++i) {
        int cw = int((int64_t(g.width) * g.h[i] + g.maxH - 1) / g.maxH);
        int ch = int((int64_t(g.height) * g.v[i] + g.maxV - 1) / g.maxV);
        c.blocksWide[i] = (cw + 7) / 8;
        c.blocksHigh[i] = (ch + 7) / 8;
        c.blocks[i].assign(size_t(c.blocksWide[i]) * c.blocksHigh[i] * 64, 0);
    }
    for (int my = 0; *status == JPG_OK && my < g.mcuRows; ++my) {
        uint8_t* planes[3] = {reinterpret_cast<uint8_t*>(row.data()), nullptr, nullptr};
        int32_t pitches[3] = {pitch, 0, 0};
        JpgPlaneSet out{planes, pitches};
        JpgReadRequest req{JPG_READ_COEFFICIENTS, g.mcusPerRow, 0, my, &out};
        *status = ojlJpgDecoderReadMCUs(d, &req);
        for (int mx = 0; mx < g.mcusPerRow; ++mx) {
            const int16_t* mcu = row.data() + size_t(mx) * blocks * 64;
            // The counter b runs on across the components, because an MCU stores its blocks one
            // after another: in 4:2:0 four luma blocks, then one of each chroma component.
            for (int i = 0, b = 0; i < g.comps; ++i)
                for (int by = 0; by < g.v[i]; ++by)
                    for (int bx = 0; bx < g.h[i]; ++bx, ++b) {
                        int col = mx * g.h[i] + bx, r = my * g.v[i] + by;
                        // Drops the blocks that only fill up an MCU. At height 37 luma has 5 block
                        // rows, but the third MCU row covers rows 4 and 5, so row 5 is skipped.
                        if (col >= c.blocksWide[i] || r >= c.blocksHigh[i]) continue;
                        std::memcpy(&c.blocks[i][(size_t(r) * c.blocksWide[i] + col) * 64],
                                    mcu + b * 64, 64 * sizeof(int16_t));
                    }
        }
    }
    ojlJpgDecoderDestroy(d);
    return c;
}

Comparison Compare(const Planes& ours, const Planes& ref) {
    Comparison c;
    double se = 0;
    size_t n = 0;
    EXPECT_EQ(ours.count, ref.count);
    for (int i = 0; i < std::min(ours.count, ref.count); ++i) {
        EXPECT_EQ(ours.width[i], ref.width[i]) << "component " << i;
        EXPECT_EQ(ours.height[i], ref.height[i]) << "component " << i;
        // Planes of unequal size add nothing to the figures; the size checks above have already
        // failed the test.
        if (ours.plane[i].size() != ref.plane[i].size()) continue;
        for (size_t k = 0; k < ours.plane[i].size(); ++k) {
            int diff = int(ours.plane[i][k]) - int(ref.plane[i][k]);
            se += double(diff) * diff;
            c.maxDiff = std::max(c.maxDiff, std::abs(diff));
            c.minSigned = std::min(c.minSigned, diff);
            c.maxSigned = std::max(c.maxSigned, diff);
        }
        n += ours.plane[i].size();
    }
    // The error is pooled over all compared samples, so larger planes weigh more. Identical planes
    // give infinity, and a difference of 1 everywhere gives about 48.13 dB.
    c.psnr = se == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
    return c;
}

}  // namespace lupex::test
