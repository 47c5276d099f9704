/*
 * Runs the encoder on test pictures and gathers what it wrote, along with helpers that pick the
 * result apart. A photo from Photo is turned into planes by MakeYuv, then EncodeYuv passes them to
 * EncodePlanes, which drives one encoder from creation to destruction and collects its output in a
 * ByteSink. The resulting bytes can go to djpeg for an outside opinion, or to the segment walkers,
 * which read the header without decoding. An empty chroma plane means a grey picture throughout.
 */
#include "jpeg/encode/enc_test_util.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <unistd.h>

namespace lupex::test {

// Stands in for a file. Reads and writes return the number of bytes moved, with 0 for none, and
// both advance the one shared position.
int32_t ByteSink::Callback(int32_t op, void* stream, void* args) {
    ByteSink* s = static_cast<ByteSink*>(stream);
    switch (op) {
        case JPG_STREAM_WRITE: {
            const JpgStreamData* a = static_cast<const JpgStreamData*>(args);
            int64_t n = a->length;
            // A negative limit means unlimited. Otherwise the limit applies to the position: with
            // limit 100 and position 90, a write of 20 bytes stores 10 and returns 10, and the
            // next one returns 0.
            if (s->limit >= 0) n = std::max<int64_t>(0, std::min(n, s->limit - s->position));
            if (n <= 0) return 0;
            // Grows the buffer only when the write passes its end, so writing after a seek
            // backwards replaces bytes and keeps the rest.
            if (s->position + n > int64_t(s->bytes.size()))
                s->bytes.resize(size_t(s->position + n));
            std::memcpy(s->bytes.data() + s->position, a->data, size_t(n));
            s->position += n;
            return int32_t(n);
        }
        case JPG_STREAM_READ: {
            JpgStreamData* a = static_cast<JpgStreamData*>(args);
            int64_t n = std::min<int64_t>(a->length, int64_t(s->bytes.size()) - s->position);
            if (n <= 0) return 0;
            std::memcpy(a->data, s->bytes.data() + s->position, size_t(n));
            s->position += n;
            return int32_t(n);
        }
        case JPG_STREAM_SEEK: {
            const JpgStreamSeekArgs* a = static_cast<const JpgStreamSeekArgs*>(args);
            // Origin 1 is the end and any value other than 0 or 1 the current position, which is
            // not the numbering of the C library's SEEK constants.
            int64_t base = a->origin == 0   ? 0
                           : a->origin == 1 ? int64_t(s->bytes.size())
                                            : s->position;
            int64_t p = base + a->offset;
            // Seeking exactly to the end is allowed, going past it fails and leaves the position
            // alone. A write therefore cannot leave a gap in the buffer.
            if (p < 0 || p > int64_t(s->bytes.size())) return -1;
            s->position = p;
            return 0;
        }
        case JPG_STREAM_TELL:
            return int32_t(s->position);
        case JPG_STREAM_FLUSH:
            ++s->flushes;
            return 0;
        default:
            return 0;
    }
}

// The parameters keep the sink's address, so the sink has to outlive the encoder made from them.
// Fields not set here are zero.
JpgEncCreateParam SinkParam(ByteSink& sink, int32_t width, int32_t height, int32_t colorType) {
    JpgEncCreateParam p{};
    p.stream = &sink;
    p.streamCallback = &ByteSink::Callback;
    p.width = width;
    p.height = height;
    p.colorType = colorType;
    return p;
}

// Rewinds to read the whole content and doesn't restore the earlier position.
std::vector<uint8_t> StreamBytes(MStream* s) {
    std::vector<uint8_t> out(size_t(OMStreamMemGetSize(s)));
    MStreamSeek(s, MSTREAM_SEEK_START, 0);
    if (!out.empty()) MStreamRead(s, out.data(), int32_t(out.size()));
    return out;
}

namespace {

uint8_t Clamp(double v) {
    // Adding a half before the cut to int rounds to nearest for positive values: 127.5 gives 128.
    // Results outside the byte range, such as 256, are held at its ends.
    return uint8_t(std::clamp(int(v + 0.5), 0, 255));
}

}  // namespace

// Uses the full-range JPEG conversion. An hsub of 0 stops after luma and leaves the chroma planes
// empty.
Yuv MakeYuv(const Image& rgb, int hsub, int vsub) {
    Yuv y;
    y.width = rgb.width;
    y.height = rgb.height;
    int w = rgb.width, h = rgb.height;
    // Chroma stays in floating point until it has been averaged, so it is rounded only once.
    std::vector<double> cb(size_t(w) * h), cr(size_t(w) * h);
    y.plane[0].resize(size_t(w) * h);
    y.pitch[0] = w;
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &rgb.pixels[size_t(i) * rgb.channels];
        // Without three channels the first one serves as red, green and blue. The chroma weights
        // add up to 0, so such a pixel gets 128 for both.
        double r = p[0], g = rgb.channels == 3 ? p[1] : p[0], b = rgb.channels == 3 ? p[2] : p[0];
        y.plane[0][i] = Clamp(0.299 * r + 0.587 * g + 0.114 * b);
        cb[i] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
        cr[i] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
    }
    if (hsub == 0) return y;
    // Rounds up so that a partial block at the edge gets its own sample: 17 columns at hsub 2 give
    // 9.
    y.cw = (w + hsub - 1) / hsub;
    y.ch = (h + vsub - 1) / vsub;
    for (int k = 1; k < 3; ++k) {
        const std::vector<double>& src = k == 1 ? cb : cr;
        y.plane[k].resize(size_t(y.cw) * y.ch);
        y.pitch[k] = y.cw;
        for (int cy = 0; cy < y.ch; ++cy)
            for (int cx = 0; cx < y.cw; ++cx) {
                double sum = 0;
                int n = 0;
                // Averages only pixels inside the image. At width 17 the last 2x2 block covers
                // column 16 alone, so n is 2 instead of 4 and the edge isn't darkened.
                for (int dy = 0; dy < vsub && cy * vsub + dy < h; ++dy)
                    for (int dx = 0; dx < hsub && cx * hsub + dx < w; ++dx, ++n)
                        sum += src[size_t(cy * vsub + dy) * w + cx * hsub + dx];
                y.plane[k][size_t(cy) * y.cw + cx] = Clamp(sum / n);
            }
    }
    return y;
}

// The reference stays valid for the life of the process, since a std::map doesn't move its entries
// when others are added.
const Image& Photo(const std::string& name, int w, int h) {
    static std::map<std::string, Image> cache;
    std::string key = name + "_" + std::to_string(w) + "x" + std::to_string(h);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Kept in the build tree for the other test processes; written under a
    // temporary name and renamed, so a parallel reader never sees half a file.
    std::filesystem::path dir =
        std::filesystem::path(LUPEX_BINARY_DIR) / "tests" / "jpeg" / "enc-photos";
    std::filesystem::path file = dir / (key + ".ppm");
    Image im;
    if (std::filesystem::exists(file)) {
        im = LoadPnm(file.string());
    } else {
        im = SkimagePhoto(name, w, h);
        // A photo that couldn't be obtained is remembered as empty in this process but not saved,
        // so another process will try again.
        if (im.pixels.empty()) return cache.emplace(key, std::move(im)).first->second;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // The process id keeps two writers of the same photo from sharing a temporary file.
        // Staying in the same directory lets the rename replace the target in one step.
        std::filesystem::path tmp = dir / (key + "." + std::to_string(getpid()) + ".tmp");
        SavePnm(tmp.string(), im);
        std::filesystem::rename(tmp, file, ec);
    }
    return cache.emplace(key, std::move(im)).first->second;
}

// Returns as soon as creation fails, so callers check create before the other results.
Encoded EncodePlanes(const EncodeSettings& settings, int width, int lines, uint8_t* const planes[3],
                     const int32_t pitches[3]) {
    Encoded out;
    ByteSink sink;
    sink.limit = settings.limit;
    // A non-negative settings.height overrides the line count, which lets a strip announce the
    // height of the full frame while supplying only its own rows.
    JpgEncCreateParam p =
        SinkParam(sink, width, settings.height >= 0 ? settings.height : lines, settings.colorType);
    p.samplingMode = settings.sampling;
    p.writeBufferSize = settings.writeBufferSize;
    JpgEncContext* e = nullptr;
    out.create = ojlJpgEncoderCreate(&e, &p);
    if (out.create != JPG_OK) return out;
    int32_t v = settings.quality;
    EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_QUALITY, &v, 4), JPG_OK);
    v = settings.fdct;
    EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_FDCT_MODE, &v, 4), JPG_OK);
    v = settings.restart;
    EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_RESTART, &v, 4), JPG_OK);
    if (settings.attacher) {
        v = 1;
        EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_ATTACHER, &v, 4), JPG_OK);
    }
    if (settings.indexInterval) {
        v = settings.indexInterval;
        EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_INDEX_INTERVAL, &v, 4), JPG_OK);
    }
    out.scan = JPG_OK;
    int band = settings.band > 0 ? settings.band : lines;
    // The plane pointers stay at the top of the image and start tells the encoder which row comes
    // next. The call updates count, and done advances by that value. With 65 lines and a band of
    // 16 the requests can be 16, 16, 16, 16 and 1.
    for (int done = 0; done < lines && out.scan == JPG_OK;) {
        int32_t count = std::min(band, lines - done);
        int32_t start = done;
        uint8_t* ps[3] = {planes[0], planes[1], planes[2]};
        int32_t pt[3] = {pitches[0], pitches[1], pitches[2]};
        out.scan = ojlJpgEncoderScanlines(e, ps, pt, &start, &count);
        done += count;
    }
    // The index is copied out while the encoder that supplied the table still exists.
    if (settings.indexInterval && out.scan == JPG_OK) {
        JpgIndexTableRef ref{};
        if (ojlJpgEncoderGetProp(e, JPG_ENC_PROP_INDEX, &ref, sizeof ref) == JPG_OK)
            out.index.assign(reinterpret_cast<uint8_t*>(ref.table),
                             reinterpret_cast<uint8_t*>(ref.table) + ref.size);
    }
    // Runs after a failed scan too, so the encoder is released either way. The bytes are taken
    // afterwards to include whatever destruction still writes.
    out.destroy = ojlJpgEncoderDestroy(e);
    out.bytes = std::move(sink.bytes);
    return out;
}

// Empty chroma planes are passed as null. The casts only satisfy the encoder's non-const plane
// type.
Encoded EncodeYuv(const EncodeSettings& settings, const Yuv& yuv) {
    uint8_t* planes[3] = {
        const_cast<uint8_t*>(yuv.plane[0].data()),
        yuv.plane[1].empty() ? nullptr : const_cast<uint8_t*>(yuv.plane[1].data()),
        yuv.plane[2].empty() ? nullptr : const_cast<uint8_t*>(yuv.plane[2].data())};
    return EncodePlanes(settings, yuv.width, yuv.height, planes, yuv.pitch);
}

ToolResult Djpeg(const std::vector<uint8_t>& jpeg, const std::string& args) {
    ToolResult r;
    TempDir dir;
    std::string in = dir / "in.jpg", out = dir / "out.pnm", err = dir / "err.txt";
    WriteFile(in, jpeg);
    // Image and error text go to separate files, so a warning can't mix with the pixels. Both are
    // read back before dir goes out of scope.
    CommandResult c = Run("djpeg " + args + " -outfile " + out + " " + in + " 2>" + err);
    r.status = c.status;
    std::vector<uint8_t> e = ReadFile(err);
    r.err.assign(e.begin(), e.end());
    r.out = ReadFile(out);
    return r;
}

// Concatenates the chosen segments, markers included, in file order.
std::vector<uint8_t> HeaderSegments(const std::vector<uint8_t>& jpeg, std::vector<int> codes) {
    std::vector<uint8_t> out;
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        int code = jpeg[p + 1];
        // The length is big-endian and counts its own two bytes but not the marker, so a segment
        // spans 2 + length bytes: 67 means 69 in the file.
        size_t length = (size_t(jpeg[p + 2]) << 8) | jpeg[p + 3];
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            out.insert(out.end(), jpeg.begin() + p,
                       jpeg.begin() + std::min(jpeg.size(), p + 2 + length));
        // Entropy-coded data follows the scan header and has no length field, so the walk can't go
        // on past it.
        if (code == 0xDA) break;
        p += 2 + length;
    }
    return out;
}

// Gives the offset of the first entropy-coded byte, or 0 when no scan header is reached.
size_t ScanStart(const std::vector<uint8_t>& jpeg) {
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        size_t length = (size_t(jpeg[p + 2]) << 8) | jpeg[p + 3];
        if (jpeg[p + 1] == 0xDA) return p + 2 + length;
        p += 2 + length;
    }
    return 0;
}

Planes AsPlanes(const Yuv& yuv) {
    Planes p;
    // Grey input yields a single plane, matching what a decoder returns for a one-component file.
    p.count = yuv.plane[1].empty() ? 1 : 3;
    for (int i = 0; i < p.count; ++i) {
        p.width[i] = i ? yuv.cw : yuv.width;
        p.height[i] = i ? yuv.ch : yuv.height;
        p.plane[i] = yuv.plane[i];
    }
    return p;
}

}  // namespace lupex::test
