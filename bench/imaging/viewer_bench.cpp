// The viewer's decoder object and file resizing against their peers on the
// 4000 x 3000 quality-90 mosaic of photographs, side by side in one run:
// - MIDec_Scanlines in 16-row bands to NV21 at 1000 x 750, 1600 x 1200 and
//   turned to 750 x 1000, against TurboJPEG's planar decode at the same DCT
//   scale plus libyuv's bilinear I420Scale or I420Rotate, then I420ToNV21;
// - a 4000 x 3000 NV21 bitmap through MIDec to 2000 x 1500, against libyuv's
//   NV12Scale (bilinear);
// - MdFileResizeStream to 2000 x 1500 without a limit, against TurboJPEG's
//   decode at 1/2 plus tjCompressFromYUVPlanes at 90; and with a 400 KB
//   limit, its time and the quality it found.
// Single-threaded; prints each pair's times and ratio.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/codec_manager.h"
#include "common/mosaic.h"
#include "common/ratio.h"
#include "imaging/image_codec.h"

namespace {

using lupex::bench::PhotoMosaicJpeg;
constexpr int kWidth = lupex::bench::kMosaicWidth, kHeight = lupex::bench::kMosaicHeight;
// Must be even: a band's chroma starts at row top / 2, so 16 luma rows go with exactly 8 VU rows.
constexpr int kBandRows = 16;

using Manager = lupex::bench::JpegManager;

// An NV21 image: Y, then the interleaved VU plane of even-rounded rows.
struct Nv21 {
    int w, h;
    std::vector<uint8_t> bytes;
    Nv21(int width, int height)
        : w(width), h(height), bytes(size_t(width) * height + size_t(width) * ((height + 1) / 2)) {}
    uint8_t* y() { return bytes.data(); }
    uint8_t* vu() { return bytes.data() + size_t(w) * h; }
};

// Decodes the whole output of a decoder in bands of 16 rows.
bool DecodeBands(MIDec* d, Nv21& out) {
    for (int top = 0; top < out.h; top += kBandRows) {
        // The last band is cut to the rows that remain: 750 rows make 46 full bands up to row 736
        // and one of 14. Both values are locals made anew for each band, so the call cannot
        // disturb the loop through the pointers it gets.
        int32_t first = top, count = out.h - top < kBandRows ? out.h - top : kBandRows;
        // The order is Y, U, V, and in a VU plane U sits one byte after V. For the band at row 736
        // luma starts at 736 * w and chroma at VU row 368.
        uint8_t* planes[3] = {out.y() + size_t(top) * out.w, out.vu() + size_t(top / 2) * out.w + 1,
                              out.vu() + size_t(top / 2) * out.w};
        int32_t pitches[3] = {out.w, out.w, out.w};
        if (MIDec_Scanlines(d, planes, pitches, &first, &count) != MOK) return false;
    }
    return true;
}

struct LupexBands {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    Manager m;
    int w, h, rotation;
    Nv21 out;
    // width and height are the size before the turn, and out swaps them for any nonzero turn: 1000
    // x 750 with 90 gives a 750 x 1000 image.
    LupexBands(int width, int height, int turn)
        : w(width), h(height), rotation(turn), out(turn ? height : width, turn ? width : height) {}
    // Each run makes its own stream and decoder, so the time includes opening and setting up as
    // well as the bands. The && chain skips the remaining steps after a failure, while the
    // clean-up below still runs.
    bool Once() {
        MStream* s =
            MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), int32_t(jpeg.size()));
        MIDec* d = nullptr;
        bool ok = MIDec_Create(m.manager, s, MD_FILE_FORMAT_JPEG, &d) == MOK;
        MdSize size = {w, h};
        uint32_t id = MD_COLOR_NV21;
        int32_t r = rotation;
        ok = ok && MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, sizeof size) == MOK &&
             MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4) == MOK &&
             MIDec_SetProp(d, MCODEC_PROP_ROTATION, &r, 4) == MOK && DecodeBands(d, out);
        // The decoder goes before the stream it was created on.
        MIDec_Destroy(d);
        MStreamClose(s);
        return ok;
    }
};

// TurboJPEG at the DCT scale the rule picks, libyuv for the rest.
struct PeerBands {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    int w, h, rotation, sw, sh;
    tjhandle tj = tjInitDecompress();
    // The first three planes take the decoder's output at sw x sh. The second three take the
    // scaled or the turned image, which have equal plane sizes since a quarter turn only swaps the
    // sides.
    std::vector<uint8_t> y, u, v, y2, u2, v2;
    Nv21 out;
    PeerBands(int width, int height, int turn, int scale)
        : w(width),
          h(height),
          rotation(turn),
          sw(kWidth / scale),
          sh(kHeight / scale),
          out(turn ? height : width, turn ? width : height) {
        y.resize(size_t(sw) * sh);
        u.resize(size_t(sw / 2) * (sh / 2));
        v = u;
        y2.resize(size_t(w) * h);
        u2.resize(size_t(w / 2) * (h / 2));
        v2 = u2;
    }
    ~PeerBands() { tjDestroy(tj); }
    // Runs decode, optional scale, optional turn and interleave, with py, pu, pv and stride
    // following the newest planes. Scale and turn both write to y2, u2 and v2, so a turned job
    // needs a scale whose decode already has the target size: 4000 / 4 by 3000 / 4 is 1000 x 750,
    // and the scaling step is skipped.
    bool Once() {
        unsigned char* planes[3] = {y.data(), u.data(), v.data()};
        int strides[3] = {sw, sw / 2, sw / 2};
        // Passing a width and height below the JPEG's own makes TurboJPEG scale inside the inverse
        // DCT, so the full-size image is never built.
        if (tjDecompressToYUVPlanes(tj, jpeg.data(), (unsigned long)jpeg.size(), planes, sw,
                                    strides, sh, 0) != 0)
            return false;
        const uint8_t *py = y.data(), *pu = u.data(), *pv = v.data();
        int stride = sw;
        if (sw != w || sh != h) {
            libyuv::I420Scale(y.data(), sw, u.data(), sw / 2, v.data(), sw / 2, sw, sh, y2.data(),
                              w, u2.data(), w / 2, v2.data(), w / 2, w, h, libyuv::kFilterBilinear);
            py = y2.data(), pu = u2.data(), pv = v2.data(), stride = w;
        }
        if (rotation) {
            // Takes the size before the turn but writes rows of the turned width, so the
            // destination strides are h and h / 2. For 1000 x 750 that is 750 and 375, and stride
            // becomes 750 for the last step.
            libyuv::I420Rotate(py, stride, pu, stride / 2, pv, stride / 2, y2.data(), h, u2.data(),
                               h / 2, v2.data(), h / 2, w, h, libyuv::kRotate90);
            py = y2.data(), pu = u2.data(), pv = v2.data(), stride = h;
        }
        libyuv::I420ToNV21(py, stride, pu, stride / 2, pv, stride / 2, out.y(), out.w, out.vu(),
                           out.w, out.w, out.h);
        return true;
    }
};

// The mosaic as an NV21 bitmap, decoded once.
Nv21& MosaicNv21() {
    // Decoded through the peer at scale 1, where neither scaling nor turning applies, so both
    // bitmap jobs start from the same bytes. The buffer is copied out because the decoding job
    // ends with the lambda; the static frame then outlives the references the jobs keep.
    static Nv21 frame = [] {
        Nv21 f(kWidth, kHeight);
        PeerBands full(kWidth, kHeight, 0, 1);
        if (!full.Once()) exit(1);
        f.bytes = full.out.bytes;
        return f;
    }();
    return frame;
}

struct LupexBitmapScale {
    Nv21& src = MosaicNv21();
    Manager m;
    Nv21 out{kWidth / 2, kHeight / 2};
    // Describes the shared mosaic without owning it; only the pointers and pitches are set here.
    MdBitmap b = {};
    LupexBitmapScale() {
        b.colorId = MD_COLOR_NV21;
        b.width = kWidth;
        b.height = kHeight;
        b.pitch[0] = b.pitch[1] = b.pitch[2] = kWidth;
        b.plane[0] = src.y();
        b.plane[2] = src.vu();
        b.plane[1] = src.vu() + 1;
    }
    bool Once() {
        // For MD_FILE_FORMAT_MBITMAP the stream argument is really the address of an MdBitmap,
        // hence the cast. There is no stream to open or close, but b has to stay valid until the
        // decoder is destroyed.
        MIDec* d = nullptr;
        bool ok = MIDec_Create(m.manager, reinterpret_cast<MStream*>(&b), MD_FILE_FORMAT_MBITMAP,
                               &d) == MOK;
        MdSize size = {out.w, out.h};
        uint32_t id = MD_COLOR_NV21;
        ok = ok && MIDec_SetProp(d, MCODEC_PROP_OUTPUT_SIZE, &size, sizeof size) == MOK &&
             MIDec_SetProp(d, MCODEC_PROP_PIXEL_FORMAT, &id, 4) == MOK && DecodeBands(d, out);
        MIDec_Destroy(d);
        return ok;
    }
};

struct PeerBitmapScale {
    Nv21& src = MosaicNv21();
    Nv21 out{kWidth / 2, kHeight / 2};
    bool Once() {
        // NV12Scale treats chroma as two-byte pairs and does not care which byte is U, so VU input
        // comes out as VU.
        return libyuv::NV12Scale(src.y(), kWidth, src.vu(), kWidth, kWidth, kHeight, out.y(), out.w,
                                 out.vu(), out.w, out.w, out.h, libyuv::kFilterBilinear) == 0;
    }
};

struct LupexResize {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    Manager m;
    int32_t limit;
    size_t bytes = 0;
    std::vector<uint8_t> file;
    // A limit of 0 asks for no size limit.
    explicit LupexResize(int32_t maxBytes = 0) : limit(maxBytes) {}
    bool Once() {
        MStream* in =
            MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), int32_t(jpeg.size()));
        MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
        bool ok = MdFileResizeStream(m.manager, in, kWidth / 2, kHeight / 2, limit, out) == MOK;
        bytes = size_t(MStreamGetSize(out));
        file.resize(bytes);
        // Writing left the position at the end of the file, so the stream is rewound before
        // reading it back. This copy into file is part of the timed run and has to come before the
        // close.
        MStreamSeek(out, MSTREAM_SEEK_START, 0);
        MStreamRead(out, file.data(), int32_t(bytes));
        MStreamClose(out);
        MStreamClose(in);
        return ok;
    }
};

struct PeerResize {
    // Used for its buffers, sizes and decompressor, not for its Once(), which would add an NV21
    // conversion this job does not need. Scale 2 gives 2000 x 1500, already the target size.
    PeerBands decode{kWidth / 2, kHeight / 2, 0, 2};
    tjhandle tj = tjInitCompress();
    // The largest JPEG TurboJPEG can produce at this size, which is what lets the call below
    // forbid reallocation and keep using the same buffer.
    unsigned long capacity = tjBufSize(kWidth / 2, kHeight / 2, TJSAMP_420);
    unsigned char* out = tjAlloc(int(capacity));
    ~PeerResize() {
        tjFree(out);
        tjDestroy(tj);
    }
    bool Once() {
        unsigned char* planes[3] = {decode.y.data(), decode.u.data(), decode.v.data()};
        int strides[3] = {decode.sw, decode.sw / 2, decode.sw / 2};
        if (tjDecompressToYUVPlanes(decode.tj, decode.jpeg.data(),
                                    (unsigned long)decode.jpeg.size(), planes, decode.sw, strides,
                                    decode.sh, 0) != 0)
            return false;
        const unsigned char* in[3] = {planes[0], planes[1], planes[2]};
        // A fresh local for each run, because the compressor overwrites it with the length of the
        // JPEG.
        unsigned long size = capacity;
        return tjCompressFromYUVPlanes(tj, in, decode.sw, strides, decode.sh, TJSAMP_420, &out,
                                       &size, 90, TJFLAG_NOREALLOC) == 0;
    }
};

// The quality whose luma table the file carries, by encoding a small image
// at each quality of the search and comparing the tables.
int QualityOf(OMCM_CMgr* manager, const std::vector<uint8_t>& file) {
    // Finds the first quantisation table segment, starting after the two-byte SOI marker, and
    // copies 69 bytes: marker 2, length 2, table id 1 and 64 entries. Returns an empty vector when
    // there is none.
    auto dqt = [](const std::vector<uint8_t>& j) {
        for (size_t i = 2; i + 4 < j.size(); ++i)
            if (j[i] == 0xFF && j[i + 1] == 0xDB)
                return std::vector<uint8_t>(j.begin() + i, j.begin() + i + 69);
        return std::vector<uint8_t>();
    };
    const std::vector<uint8_t> want = dqt(file);
    // 384 grey bytes: 256 of Y, then 64 each of U and V, which is where the offsets 256 and 320
    // below come from. The picture does not matter, since the table depends on the quality and not
    // on the pixels.
    std::vector<uint8_t> pixels(16 * 16 * 3 / 2, 128);
    MdBitmap b = {};
    b.colorId = MD_COLOR_I420_FULL;
    b.width = b.height = 16;
    b.pitch[0] = 16;
    b.pitch[1] = b.pitch[2] = 8;
    b.plane[0] = pixels.data();
    b.plane[1] = pixels.data() + 256;
    b.plane[2] = pixels.data() + 320;
    // Goes down from 90 and returns at the first equal table, so if two qualities shared a table
    // the higher one would be reported. The answer is -1 when nothing from 90 to 40 matches.
    for (int q = 90; q >= 40; --q) {
        std::vector<uint8_t> buffer(8192);
        MStream* s = MStreamOpenFromMemoryBlock(buffer.data(), int32_t(buffer.size()));
        MdBitmapSaveEx(manager, s, MD_FILE_FORMAT_JPEG, &b, q, b.colorId);
        // Trims the buffer to the bytes written, so the search does not run on into unused space.
        buffer.resize(size_t(MStreamTell(s)));
        MStreamClose(s);
        if (dqt(buffer) == want) return q;
    }
    return -1;
}

template <class Ours, class Peer>
void SideBySide(benchmark::State& state, Ours& ours, Peer& peer, const char* what) {
    // One untimed run of each side checks that both succeed, because the timed calls below discard
    // the result. It also touches the buffers before timing begins.
    if (!ours.Once() || !peer.Once()) {
        state.SkipWithError("a job failed");
        return;
    }
    lupex::bench::TimeSideBySide(
        state, {"peer", "peer_ms", 7, lupex::bench::Pick::kFastest}, what, [&] { ours.Once(); },
        [&] { peer.Once(); });
}

void BM_Bands1000x750(benchmark::State& state) {
    LupexBands ours(1000, 750, 0);
    PeerBands peer(1000, 750, 0, 4);
    SideBySide(state, ours, peer,
               "MIDec 16-row bands JPEG -> NV21 1000x750 (peer: tjDecompressToYUVPlanes 1/4 + "
               "I420ToNV21)");
}
void BM_Bands1600x1200(benchmark::State& state) {
    LupexBands ours(1600, 1200, 0);
    // Scale 2 decodes to 2000 x 1500, which is then reduced to 1600 x 1200; scale 4 would give
    // 1000 x 750, smaller than the target.
    PeerBands peer(1600, 1200, 0, 2);
    SideBySide(state, ours, peer,
               "MIDec 16-row bands JPEG -> NV21 1600x1200 (peer: tjDecompressToYUVPlanes 1/2 + "
               "I420Scale bilinear + I420ToNV21)");
}
void BM_BandsTurned750x1000(benchmark::State& state) {
    // Both sides get the size before the turn and produce 750 x 1000.
    LupexBands ours(1000, 750, 90);
    PeerBands peer(1000, 750, 90, 4);
    SideBySide(state, ours, peer,
               "MIDec 16-row bands JPEG -> NV21 turned 750x1000 (peer: tjDecompressToYUVPlanes 1/4 "
               "+ I420Rotate + I420ToNV21)");
}
void BM_BitmapScale(benchmark::State& state) {
    LupexBitmapScale ours;
    PeerBitmapScale peer;
    SideBySide(state, ours, peer,
               "MIDec 16-row bands NV21 bitmap 4000x3000 -> 2000x1500 (peer: NV12Scale bilinear)");
}
void BM_Resize(benchmark::State& state) {
    LupexResize ours;
    PeerResize peer;
    SideBySide(state, ours, peer,
               "MdFileResizeStream 4000x3000 -> 2000x1500 q90 (peer: tjDecompressToYUVPlanes 1/2 + "
               "tjCompressFromYUVPlanes 90)");
}
void BM_ResizeLimited(benchmark::State& state) {
    // The limit is 409,600 bytes. This job has no peer, so it is timed here instead of through
    // SideBySide.
    LupexResize ours(400 * 1024);
    double best = 1e30;
    for (auto _ : state) {
        // Timed by hand because the library reports a mean over the iterations, while this keeps
        // the fastest run.
        const auto start = std::chrono::steady_clock::now();
        if (!ours.Once()) state.SkipWithError("the resize failed");
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    // Runs after the loop, so the up to 51 trial encodes are not timed. It examines the file left
    // by the last run, which need not be the fastest one.
    const int quality = QualityOf(ours.m.manager, ours.file);
    state.counters["ms"] = best;
    state.counters["bytes"] = double(ours.bytes);
    state.counters["quality"] = quality;
    std::printf(
        "MdFileResizeStream 4000x3000 -> 2000x1500 under 400 KB: %.1f ms, %zu bytes, "
        "quality %d\n",
        best, ours.bytes, quality);
}

// A single iteration, as TimeSideBySide repeats both sides 7 times within it.
BENCHMARK(BM_Bands1000x750)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bands1600x1200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandsTurned750x1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitmapScale)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize)->Iterations(1)->Unit(benchmark::kMillisecond);
// Three iterations, since this benchmark times one resize in each and keeps the best.
BENCHMARK(BM_ResizeLimited)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The list of named pairs is empty because each comparison is made within a single benchmark.
    return lupex::bench::RunWithRatios(argc, argv, {});
}
