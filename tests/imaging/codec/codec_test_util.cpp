/*
 * Makes photographs, JPEG files and raw planes with outside tools (Pillow, cjpeg, djpeg, numpy)
 * and TurboJPEG, and measures how far decoded NV21 images lie from such references. Data can run
 * from Photo through Cjpeg to JPEG bytes; TurboPlanar turns these into reference planes, ToPlanar
 * brings an NV21 image to the same layout, and ComparePlanar gives the error. OwnedBitmap and
 * RectPlanes both take their plane layout from SpansOf, so their packed bytes line up. A tool
 * failure is recorded as a test failure that does not stop the caller, which may then go on with
 * empty or incomplete data.
 */
#include "imaging/codec/codec_test_util.h"

#include <libyuv.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "jpeg/decoder_component.h"
#include "jpeg/encoder_component.h"

namespace lupex::test::imaging {
namespace {

// Reads a binary PPM (P6) or PGM (P5).
Picture ReadPnm(const std::string& path) {
    Picture p;
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> p.width >> p.height >> maxValue;
    // Eats the single whitespace byte after the maximum value; otherwise the samples would start
    // one byte too early.
    f.get();
    p.channels = magic == "P5" ? 1 : 3;
    p.pixels.resize(size_t(p.width) * p.height * p.channels);
    f.read(reinterpret_cast<char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
    // A short read leaves the remaining pixels zero, since resize cleared them, and the picture is
    // still returned at its full size.
    if (!f) ADD_FAILURE() << "cannot read " << path;
    return p;
}

// The header takes its size from the fields and the data from the vector, so `pixels` must hold
// exactly width * height * channels bytes.
void WritePnm(const std::string& path, const Picture& p) {
    std::ofstream f(path, std::ios::binary);
    f << (p.channels == 1 ? "P5" : "P6") << "\n" << p.width << " " << p.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
}

}  // namespace

// The script sits between double quotes for the shell and uses single quotes for Python, so `name`
// may contain neither.
const Picture& Photo(const std::string& name, int width, int height, bool grey) {
    // A std::map never moves its entries on insertion, so references handed out earlier stay valid
    // while further photos are added.
    static std::map<std::tuple<std::string, int, int, bool>, Picture> cache;
    const auto key = std::make_tuple(name, width, height, grey);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    TempDir dir;
    const std::string out = dir / (grey ? "photo.pgm" : "photo.ppm");
    // Pillow reads the photograph straight from skimage's data folder.
    const std::string script =
        "from PIL import Image; "
        "im = Image.open('/usr/lib/python3/dist-packages/skimage/data/" +
        name + ".png').convert('" + (grey ? "L" : "RGB") + "').resize((" + std::to_string(width) +
        "," + std::to_string(height) + "), Image.LANCZOS); im.save('" + out + "')";
    CommandResult r = Run(std::string(Python()) + " -c \"" + script + "\" 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return cache[key] = ReadPnm(out);
}

std::vector<uint8_t> Cjpeg(const Picture& picture, const std::string& args) {
    TempDir dir;
    // The .pnm name serves grey and colour alike, because cjpeg tells PGM from PPM by the file's
    // first bytes.
    const std::string in = dir / "in.pnm", out = dir / "out.jpg";
    WritePnm(in, picture);
    CommandResult r = Run("cjpeg " + args + " -outfile " + out + " " + in + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadFile(out);
}

// Taking the tail avoids parsing the header: a 4 x 2 PPM has 11 header bytes and 24 sample bytes,
// so `bytes` = 24 skips exactly the header. `bytes` must be the full sample count; a smaller value
// would lose the first samples.
std::vector<uint8_t> DjpegSamples(const std::vector<uint8_t>& jpeg, const std::string& args,
                                  size_t bytes) {
    TempDir dir;
    const std::string in = dir / "in.jpg", out = dir / "out.pnm";
    WriteFile(in, jpeg);
    CommandResult r = Run("djpeg " + args + " -outfile " + out + " " + in + " 2>&1");
    const std::vector<uint8_t> pnm = ReadFile(out);
    // The size test also keeps the subtraction from end() below inside the vector.
    if (r.status != 0 || pnm.size() < bytes) {
        ADD_FAILURE() << "djpeg " << args << ": " << r.output;
        return {};
    }
    return std::vector<uint8_t>(pnm.end() - std::ptrdiff_t(bytes), pnm.end());
}

Planar TurboPlanar(const std::vector<uint8_t>& jpeg, int factor) {
    Planar p;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs) != 0) {
        ADD_FAILURE() << tjGetErrorStr2(tj);
        tjDestroy(tj);
        return p;
    }
    // Rounds up, as TurboJPEG does for scaled sizes: width 101 at factor 4 gives 104 / 4 = 26.
    p.width = (w + factor - 1) / factor;
    p.height = (h + factor - 1) / factor;
    const bool grey = sub == TJSAMP_GRAY;
    // The MCU size in blocks of 8 is the chroma subsampling: 4:2:2 has 16 x 8 MCUs, which gives
    // hSub 2 and vSub 1.
    p.hSub = grey ? 1 : tjMCUWidth[sub] / 8;
    p.vSub = grey ? 1 : tjMCUHeight[sub] / 8;
    // TurboJPEG writes its planes padded to whole chroma samples.
    const int lumaStride = grey ? p.width : tjPlaneWidth(0, p.width, sub);
    const int lumaRows = grey ? p.height : tjPlaneHeight(0, p.height, sub);
    // Luma is decoded into a padded buffer first: a 4:2:0 image 101 pixels wide has a luma stride
    // of 102, while `p.y` must have rows of exactly `width` bytes.
    std::vector<uint8_t> luma(size_t(lumaStride) * lumaRows);
    unsigned char* planes[3] = {luma.data(), nullptr, nullptr};
    int strides[3] = {lumaStride, 0, 0};
    // For grey files `u` and `v` stay empty, which the comparison functions take as the sign that
    // there is no chroma.
    if (!grey) {
        p.chromaWidth = tjPlaneWidth(1, p.width, sub);
        p.chromaHeight = tjPlaneHeight(1, p.height, sub);
        p.u.resize(size_t(p.chromaWidth) * p.chromaHeight);
        p.v.resize(p.u.size());
        planes[1] = p.u.data();
        planes[2] = p.v.data();
        strides[1] = strides[2] = p.chromaWidth;
    }
    // The scale is passed only through the width and height, from which TurboJPEG picks its
    // factor. A failure does not return early, so the handle is still destroyed below.
    if (tjDecompressToYUVPlanes(tj, jpeg.data(), (unsigned long)jpeg.size(), planes, p.width,
                                strides, p.height, 0) != 0)
        ADD_FAILURE() << tjGetErrorStr2(tj);
    p.y.resize(size_t(p.width) * p.height);
    // Drops the padding column and row by copying only the visible part.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.y[size_t(y) * p.width], &luma[size_t(y) * lumaStride], size_t(p.width));
    tjDestroy(tj);
    return p;
}

// The plane widths are passed as strides, so `p` must be tightly packed, and it must be 4:2:0
// since I420Scale assumes that layout. Odd targets round chroma up: 5 x 3 gets 3 x 2 chroma
// samples.
Planar ScaledPlanar(const Planar& p, int w, int h) {
    Planar out;
    out.width = w;
    out.height = h;
    out.hSub = out.vSub = 2;
    out.chromaWidth = (w + 1) / 2;
    out.chromaHeight = (h + 1) / 2;
    out.y.resize(size_t(w) * h);
    out.u.resize(size_t(out.chromaWidth) * out.chromaHeight);
    out.v.resize(out.u.size());
    libyuv::I420Scale(p.y.data(), p.width, p.u.data(), p.chromaWidth, p.v.data(), p.chromaWidth,
                      p.width, p.height, out.y.data(), w, out.u.data(), out.chromaWidth,
                      out.v.data(), out.chromaWidth, w, h, libyuv::kFilterBilinear);
    return out;
}

// An odd width needs the extra pitch byte because chroma is stored in pairs: 5 x 3 gives pitch 6,
// two chroma rows and 6 * 3 + 6 * 2 = 30 bytes. The bitmap points into `storage`, which therefore
// must not be resized later.
SemiPlanar::SemiPlanar(int width, int height, uint32_t colorId, uint8_t fill) {
    const int pitch = (width + 1) & ~1;
    const int rows = (height + 1) / 2;
    storage.assign(size_t(pitch) * height + size_t(pitch) * rows, fill);
    bitmap.colorId = colorId;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pitch[0] = bitmap.pitch[1] = bitmap.pitch[2] = pitch;
    bitmap.plane[0] = storage.data();
    uint8_t* chromaStart = storage.data() + size_t(pitch) * height;
    // plane[1] is U and plane[2] is V in both layouts. NV21 stores V first, so there plane[2] gets
    // the start and plane[1] the byte after it.
    const bool nv21 = (colorId & 0xFF) == 0x02;
    bitmap.plane[nv21 ? 2 : 1] = chromaStart;
    bitmap.plane[nv21 ? 1 : 2] = chromaStart + 1;
}

// Computed from the pitch rather than taken from plane[1], which in NV21 lies one byte past the
// start.
const uint8_t* SemiPlanar::chroma() const {
    return storage.data() + size_t(bitmap.pitch[0]) * bitmap.height;
}

// Steps by two since the other component lies in between: in NV21, U of x = 3 is plane[1] + 6,
// byte 7 of the stored row.
uint8_t SemiPlanar::Chroma(int k, int x, int y) const {
    return bitmap.plane[1 + k][size_t(y) * bitmap.pitch[1] + 2 * size_t(x)];
}

// Pitch padding is left behind, so in the result each plane's width is also its stride.
Planar ToPlanar(const SemiPlanar& image) {
    const MdBitmap& b = image.bitmap;
    Planar p;
    p.width = b.width;
    p.height = b.height;
    p.hSub = p.vSub = 2;
    p.chromaWidth = (b.width + 1) / 2;
    p.chromaHeight = (b.height + 1) / 2;
    p.y.resize(size_t(b.width) * b.height);
    for (int y = 0; y < b.height; ++y)
        std::memcpy(&p.y[size_t(y) * b.width], b.plane[0] + size_t(y) * b.pitch[0],
                    size_t(b.width));
    p.u.resize(size_t(p.chromaWidth) * p.chromaHeight);
    p.v.resize(p.u.size());
    for (int y = 0; y < p.chromaHeight; ++y)
        for (int x = 0; x < p.chromaWidth; ++x) {
            p.u[size_t(y) * p.chromaWidth + x] = image.Chroma(0, x, y);
            p.v[size_t(y) * p.chromaWidth + x] = image.Chroma(1, x, y);
        }
    return p;
}

// Luma and chroma errors are pooled into one PSNR, each sample weighing the same. Where sizes
// differ the test fails, but the overlap is still measured, which keeps the indexing within both
// images.
PlaneComparison ComparePlanar(const Planar& ours, const Planar& reference) {
    PlaneComparison c;
    double se = 0;
    size_t n = 0;
    auto add = [&](const std::vector<uint8_t>& a, int aw, const std::vector<uint8_t>& b, int bw,
                   int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int d = int(a[size_t(y) * aw + x]) - int(b[size_t(y) * bw + x]);
                // Both limits start at 0, so the range always includes it: differences from 2 to 5
                // are reported as 0 to 5.
                c.minSigned = std::min(c.minSigned, d);
                c.maxSigned = std::max(c.maxSigned, d);
                se += double(d) * d;
                ++n;
            }
    };
    EXPECT_EQ(ours.width, reference.width);
    EXPECT_EQ(ours.height, reference.height);
    add(ours.y, ours.width, reference.y, reference.width, std::min(ours.width, reference.width),
        std::min(ours.height, reference.height));
    if (!reference.u.empty() && !ours.u.empty()) {
        const int w = std::min(ours.chromaWidth, reference.chromaWidth);
        const int h = std::min(ours.chromaHeight, reference.chromaHeight);
        add(ours.u, ours.chromaWidth, reference.u, reference.chromaWidth, w, h);
        add(ours.v, ours.chromaWidth, reference.v, reference.chromaWidth, w, h);
    }
    // Identical planes would divide by zero and count as infinite instead. A mean squared error of
    // 1 gives about 48.1 dB.
    c.psnr = se == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
    return c;
}

// Takes its argument by value, so the caller's planes keep their original edges.
Planar WithComponentEdges(Planar t) {
    if (t.u.empty()) return t;
    const bool halved = t.hSub == 2 || t.vSub == 2;
    if (!halved) return t;
    auto at = [&](std::vector<uint8_t>& p, int x, int y) -> uint8_t& {
        return p[size_t(y) * t.chromaWidth + x];
    };
    const int visibleWidth = (t.width + t.hSub - 1) / t.hSub;
    const int visibleHeight = (t.height + t.vSub - 1) / t.vSub;
    for (std::vector<uint8_t>* plane : {&t.u, &t.v}) {
        // At width 5 three chroma columns are visible and column 2 becomes a copy of column 1.
        // With only one column there is nothing to copy from.
        if (t.width % 2 == 1 && t.hSub == 2 && visibleWidth >= 2)
            for (int y = 0; y < t.chromaHeight; ++y)
                at(*plane, visibleWidth - 1, y) = at(*plane, visibleWidth - 2, y);
        // Unlike the column case this does not ask for halving in its own direction: a 4:2:2 image
        // of height 5 has five chroma rows, and row 4 becomes a copy of row 3.
        if (t.height % 2 == 1 && visibleHeight >= 2)
            for (int x = 0; x < t.chromaWidth; ++x)
                at(*plane, x, visibleHeight - 1) = at(*plane, x, visibleHeight - 2);
    }
    return t;
}

// Builds a reference on the chroma grid of `ours`, choosing for each sample the nearest source
// candidate, and leaves the measuring to ComparePlanar. `ours` must have chroma planes whenever
// `t` has them.
PlaneComparison CompareWithSampledChroma(const Planar& ours, const Planar& t) {
    Planar ref = t;
    ref.hSub = ref.vSub = 2;
    ref.chromaWidth = ours.chromaWidth;
    ref.chromaHeight = ours.chromaHeight;
    ref.u.assign(size_t(ref.chromaWidth) * ref.chromaHeight, 128);
    ref.v = ref.u;
    if (!t.u.empty()) {
        for (int k = 0; k < 2; ++k) {
            const std::vector<uint8_t>& src = k ? t.v : t.u;
            const std::vector<uint8_t>& mine = k ? ours.v : ours.u;
            std::vector<uint8_t>& dst = k ? ref.v : ref.u;
            for (int y = 0; y < ref.chromaHeight; ++y)
                for (int x = 0; x < ref.chromaWidth; ++x) {
                    const int value = mine[size_t(y) * ours.chromaWidth + x];
                    // Samples are 0 to 255, so -1 can mark that no candidate has been taken yet.
                    int best = -1;
                    // Members of the group: chroma samples of the source that
                    // the 2 x 2 luma pixels at (2x, 2y) take.
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // For x = 3 a 4:4:4 source offers columns 6 and 7, a 4:2:2 source
                            // column 3 twice. The clamp serves odd sizes: at width 5, x = 2 asks
                            // for columns 4 and 5, and 5 becomes 4.
                            const int sx = std::min((2 * x + dx) / t.hSub, t.chromaWidth - 1);
                            const int sy = std::min((2 * y + dy) / t.vSub, t.chromaHeight - 1);
                            const int member = src[size_t(sy) * t.chromaWidth + sx];
                            // With our value 100 and candidates 90, 96, 120 and 103, `best` goes
                            // 90, 96, 96, 103, so the error counted is -3.
                            if (best < 0 || std::abs(member - value) < std::abs(best - value))
                                best = member;
                        }
                    dst[size_t(y) * ref.chromaWidth + x] = uint8_t(best);
                }
        }
    }
    return ComparePlanar(ours, ref);
}

// The codec is not closed here; that is left to the caller. It is returned even when setting a
// property failed.
MCodec* OpenNv21Decoder(OMCM_CMgr* manager, MStream* stream, int w, int h) {
    MCodec* codec = nullptr;
    EXPECT_EQ(MCodec_DecodeCreate(manager, stream, 0, &codec), MOK);
    if (!codec) return nullptr;
    MIntRect region = {0, 0, w, h};
    MdSize size = {w, h};
    uint32_t format = MD_COLOR_NV21;
    EXPECT_EQ(MCodec_SetProp(codec, MCODEC_PROP_REGION, &region, sizeof region), MOK);
    EXPECT_EQ(MCodec_SetProp(codec, MCODEC_PROP_OUTPUT_SIZE, &size, sizeof size), MOK);
    EXPECT_EQ(MCodec_SetProp(codec, MCODEC_PROP_PIXEL_FORMAT, &format, 4), MOK);
    return codec;
}

namespace {

// `bytes` is per pixel of plane 0, and `interleave` is 2 when U and V share one stored plane,
// though `planes` is still 3 then.
struct Geometry {
    int hSub = 1, vSub = 1, bytes = 1, planes = 1, interleave = 1;
};

Geometry GeometryOf(uint32_t id) {
    uint32_t h = 1, v = 1, bits = 8, planes = 1, inter = 1;
    EXPECT_EQ(MdUtilsFormatColorIDEx(id, &h, &v, &bits, &planes, &inter), MOK);
    return {int(h), int(v), int(bits / 8), int(planes), int(inter)};
}

// Rows, first byte and byte count of `rect` in each stored plane of an id.
struct Span {
    // Counted in the plane's own rows and bytes, so chroma spans are already subsampled.
    int top, rows, start, bytes;
};

// Returns the number of stored planes: 1 for packed or grey, 2 for semi-planar, 3 for planar.
// Chroma edges round outwards: left 3 and right 6 with hSub 2 become samples 1 to 3, which
// interleaved are 4 bytes from byte 2.
int SpansOf(const Geometry& g, const MIntRect& r, Span out[3]) {
    out[0] = {r.top, r.bottom - r.top, r.left * g.bytes, (r.right - r.left) * g.bytes};
    if (g.planes != 3) return 1;
    const int top = r.top / g.vSub, bottom = (r.bottom + g.vSub - 1) / g.vSub;
    const int left = r.left / g.hSub, right = (r.right + g.hSub - 1) / g.hSub;
    const Span c = {top, bottom - top, left * g.interleave, (right - left) * g.interleave};
    out[1] = c;
    if (g.interleave == 2) return 2;
    out[2] = c;
    return 3;
}

// The two semi-planar pointers lie one byte apart in the same memory, so the lower one is the
// plane's start in either order.
const uint8_t* StoredPlane(const MdBitmap& b, int k, const Geometry& g) {
    if (k == 0 || g.interleave != 2) return b.plane[k];
    return std::min(b.plane[1], b.plane[2]);
}

}  // namespace

// MdBitmapAlloc learns format and size only from the struct, so these fields must be set before
// the call.
OwnedBitmap::OwnedBitmap(uint32_t id, int32_t w, int32_t h) {
    b_.colorId = id;
    b_.width = w;
    b_.height = h;
    EXPECT_EQ(MdBitmapAlloc(&b_), MOK);
}

// One generator runs through all planes and skips the padding, so the bytes drawn do not depend on
// the pitch.
void OwnedBitmap::Fill(uint64_t seed) {
    Rng rng(seed);
    const Geometry g = GeometryOf(b_.colorId);
    Span spans[3];
    const int n = SpansOf(g, {0, 0, b_.width, b_.height}, spans);
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < spans[k].rows; ++y)
            rng.Fill(const_cast<uint8_t*>(StoredPlane(b_, k, g)) + size_t(y) * b_.pitch[k],
                     size_t(spans[k].bytes));
}

// Gives the same order as RectPlanes::Packed for the same id and rectangle, so the two vectors can
// be compared directly.
std::vector<uint8_t> OwnedBitmap::Samples(const MIntRect& rect) const {
    const Geometry g = GeometryOf(b_.colorId);
    Span spans[3];
    const int n = SpansOf(g, rect, spans);
    std::vector<uint8_t> out;
    for (int k = 0; k < n; ++k) {
        const uint8_t* p = StoredPlane(b_, k, g);
        for (int y = 0; y < spans[k].rows; ++y) {
            const uint8_t* row = p + size_t(spans[k].top + y) * b_.pitch[k] + spans[k].start;
            out.insert(out.end(), row, row + spans[k].bytes);
        }
    }
    return out;
}

std::vector<uint8_t> OwnedBitmap::Visible() const {
    return Samples({0, 0, b_.width, b_.height});
}

RectPlanes::RectPlanes(uint32_t id, const MIntRect& rect) {
    const Geometry g = GeometryOf(id);
    Span spans[3];
    count = SpansOf(g, rect, spans);
    for (int k = 0; k < count; ++k) {
        rows[k] = spans[k].rows;
        bytes[k] = spans[k].bytes;
        // The 16 bytes past the tight plane are left out by Packed. Everything starts as 0xA5, so
        // a sample nobody wrote does not read as zero.
        storage[k].assign(size_t(rows[k]) * bytes[k] + 16, 0xA5);
    }
    planes[0] = storage[0].data();
    pitches[0] = bytes[0];
    // Both chroma pointers go into storage[1], with U in planes[1] and V in planes[2]; storage[2]
    // stays empty.
    if (count == 2) {
        const bool nv21 = (id & 0xFF) == 0x02;
        planes[nv21 ? 2 : 1] = storage[1].data();
        planes[nv21 ? 1 : 2] = storage[1].data() + 1;
        pitches[1] = pitches[2] = bytes[1];
    } else if (count == 3) {
        planes[1] = storage[1].data();
        planes[2] = storage[2].data();
        pitches[1] = bytes[1];
        pitches[2] = bytes[2];
    }
}

// One range per plane is enough because the rows have no gaps: the pitch equals the byte count.
std::vector<uint8_t> RectPlanes::Packed() const {
    std::vector<uint8_t> out;
    for (int k = 0; k < count; ++k)
        out.insert(out.end(), storage[k].begin(), storage[k].begin() + size_t(rows[k]) * bytes[k]);
    return out;
}

std::vector<uint8_t> PythonBytes(const std::string& body,
                                 const std::vector<std::vector<uint8_t>>& inputs) {
    TempDir dir;
    for (size_t i = 0; i < inputs.size(); ++i)
        WriteFile(dir / ("in" + std::to_string(i) + ".bin"), inputs[i]);
    const std::string script = dir / "run.py";
    std::ofstream f(script);
    // `body` is pasted in at top level, so its outer lines must not be indented, and it must
    // assign `out`. Bytes are written as they are, anything else is converted to uint8 first.
    f << "import sys, numpy as np\n"
      << "_dir = sys.argv[1]\n"
      << "inp = [np.fromfile('%s/in%d.bin' % (_dir, i), dtype=np.uint8) for i in range("
      << inputs.size() << ")]\n"
      << body << "\n"
      << "open(_dir + '/out.bin', 'wb').write(bytes(np.asarray(out, dtype=np.uint8).tobytes()) "
         "if not isinstance(out, (bytes, bytearray)) else out)\n";
    // Flushes the script to disk before the interpreter reads it.
    f.close();
    CommandResult r =
        Run(std::string(Python()) + " " + script + " " + dir.path().string() + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadFile(dir / "out.bin");
}

// A failed ASSERT leaves only this function: the encoder is then not registered, but the calling
// test runs on.
void RegisterJpegComponents(OMCM_CMgr* manager) {
    ASSERT_EQ(OMCM_RegisterEx(manager, MD_COMPONENT_ID_JPEG_DECODER, MD_COMPONENT_ROLE_DECODER,
                              MD_CODEC_TYPE_JPEG, OMCM_PRIORITY_DEFAULT, MDecoder_OJL2Create),
              MOK);
    ASSERT_EQ(OMCM_RegisterEx(manager, MD_COMPONENT_ID_JPEG_ENCODER, MD_COMPONENT_ROLE_ENCODER,
                              MD_CODEC_TYPE_JPEG, OMCM_PRIORITY_DEFAULT, MEncoder_OJL2Create),
              MOK);
}

// Puts the stream position back afterwards, so looking at the bytes between writes does not move
// where the next write lands.
std::vector<uint8_t> GrowingStream::Bytes() const {
    const int32_t size = MStreamGetSize(stream_);
    std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
    const int32_t at = MStreamTell(stream_);
    MStreamSeek(stream_, MSTREAM_SEEK_START, 0);
    if (size > 0) MStreamRead(stream_, bytes.data(), size);
    MStreamSeek(stream_, MSTREAM_SEEK_START, at);
    return bytes;
}

}  // namespace lupex::test::imaging
