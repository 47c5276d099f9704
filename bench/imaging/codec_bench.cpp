// The burst road's two image-library calls against their peers on the same
// 4000 x 3000 quality-90 mosaic of photographs, in one run:
// - MdBitmapLoad of the JPEG into an NV21 bitmap of its size, against
//   TurboJPEG's decode to planar 4:2:0 plus libyuv's I420ToNV21;
// - MdBitmapSave of that NV21 bitmap at quality 90, against libyuv's
//   NV21ToI420 plus TurboJPEG's tjCompressFromYUVPlanes.
// Single-threaded; prints the our/peer ratios.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

#include "common/codec_manager.h"
#include "common/mosaic.h"
#include "common/ratio.h"
#include "imaging/imaging.h"

namespace {

using lupex::bench::PhotoMosaicJpeg;
// Both sizes must be even, because the code below halves them for 4:2:0 chroma: 4000 x 3000 gives
// U and V planes of 2000 x 1500 with no odd row or column left over.
constexpr int kWidth = lupex::bench::kMosaicWidth, kHeight = lupex::bench::kMosaicHeight;

// An NV21 frame: Y, then the VU plane.
struct Nv21Frame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3 / 2);
    // Holds pointers into bytes, so a frame must not be copied: the planes of the copy would still
    // point at the first frame's buffer.
    MdBitmap bitmap = {};
    Nv21Frame() {
        bitmap.colorId = MD_COLOR_NV21;
        bitmap.width = kWidth;
        bitmap.height = kHeight;
        // A VU row holds kWidth / 2 pairs of two bytes, so it is as long as a Y row and one pitch
        // serves all three entries.
        bitmap.pitch[0] = bitmap.pitch[1] = bitmap.pitch[2] = kWidth;
        bitmap.plane[0] = bytes.data();
        bitmap.plane[2] = bytes.data() + size_t(kWidth) * kHeight;
        // V comes first in each NV21 pair, so plane[2] starts at byte 12,000,000 of the buffer and
        // plane[1], the U samples, one byte later.
        bitmap.plane[1] = bitmap.plane[2] + 1;
    }
    uint8_t* vu() { return bitmap.plane[2]; }
};

using Manager = lupex::bench::JpegManager;

// Each side of each job as an object that owns its buffers; Once() runs the
// job one time and answers whether it succeeded.
struct LupexLoad {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    Manager m;
    Nv21Frame frame;
    // Opens a new stream for each run so that the load starts at the first byte again, and closes
    // it on failure too. The const_cast only fits the parameter type; the bytes are the mosaic
    // that PeerLoad reads as well.
    bool Once() {
        MStream* s =
            MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), int32_t(jpeg.size()));
        bool ok = MdBitmapLoad(m.manager, s, MD_FILE_FORMAT_JPEG, &frame.bitmap) == MOK;
        MStreamClose(s);
        return ok;
    }
};

// The frame the load writes, the input of both saves.
Nv21Frame& DecodedFrame() {
    // Static, so the frame's buffer lasts until the program ends and the save jobs can keep
    // references to it. The flag below is initialised after the job and only once, so later calls
    // cost no decode.
    static LupexLoad load;
    static const bool loaded = load.Once();
    if (!loaded) exit(1);
    return load.frame;
}

struct PeerLoad {
    const std::vector<uint8_t>& jpeg = PhotoMosaicJpeg();
    Nv21Frame frame;
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    // v copies u, so u must stay declared before it. Each takes 3,000,000 bytes beside the
    // 12,000,000 of luma.
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t(kWidth / 2) * (kHeight / 2)), v = u;
    tjhandle h = tjInitDecompress();
    ~PeerLoad() { tjDestroy(h); }
    bool Once() {
        unsigned char* planes[3] = {y.data(), u.data(), v.data()};
        int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
        // TurboJPEG writes U and V as separate planes, so reaching the NV21 layout takes a second
        // pass over the chroma, and the peer's time covers both steps.
        if (tjDecompressToYUVPlanes(h, jpeg.data(), (unsigned long)jpeg.size(), planes, kWidth,
                                    strides, kHeight, 0) != 0)
            return false;
        libyuv::I420ToNV21(y.data(), kWidth, u.data(), kWidth / 2, v.data(), kWidth / 2,
                           frame.bitmap.plane[0], kWidth, frame.vu(), kWidth, kWidth, kHeight);
        return true;
    }
};

struct LupexSave {
    // Binding this reference runs the decode on first use, while the job is being built and so
    // before its timed loop starts.
    Nv21Frame& frame = DecodedFrame();
    Manager m;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(kWidth) * kHeight * 2);
    size_t bytes = 0;
    bool Once() {
        MStream* s = MStreamOpenFromMemoryBlock(out.data(), int32_t(out.size()));
        bool ok = MdBitmapSave(m.manager, s, MD_FILE_FORMAT_JPEG, &frame.bitmap) == MOK;
        // The position after the save gives the length written, and it has to be read before the
        // stream is closed.
        bytes = size_t(MStreamTell(s));
        MStreamClose(s);
        return ok;
    }
};

struct PeerSave {
    Nv21Frame& frame = DecodedFrame();
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t(kWidth / 2) * (kHeight / 2)), v = u;
    tjhandle h = tjInitCompress();
    unsigned long capacity = tjBufSizeYUV2(kWidth, 4, kHeight, TJSAMP_420) * 2;
    unsigned char* out = tjAlloc(int(capacity));
    unsigned long size = 0;
    ~PeerSave() {
        tjFree(out);
        tjDestroy(h);
    }
    bool Once() {
        const unsigned char* planes[3] = {y.data(), u.data(), v.data()};
        int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
        // The split into planes is repeated in every run because it is part of the peer's job: the
        // compressor below takes planar input only.
        libyuv::NV21ToI420(frame.bitmap.plane[0], kWidth, frame.vu(), kWidth, y.data(), kWidth,
                           u.data(), kWidth / 2, v.data(), kWidth / 2, kWidth, kHeight);
        // The compressor replaces size with the length of the finished JPEG, so it is set again
        // before each call.
        size = capacity;
        return tjCompressFromYUVPlanes(h, planes, kWidth, strides, kHeight, TJSAMP_420, &out, &size,
                                       90, TJFLAG_NOREALLOC) == 0;
    }
};

template <class Job>
void BM_Job(benchmark::State& state) {
    // Built outside the loop, so allocations, codec handles and the first decode of the input stay
    // out of the measured time.
    Job job;
    for (auto _ : state) {
        if (!job.Once()) state.SkipWithError("the job failed");
        // Makes the compiler treat the output buffers as read, so the writes to them cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // Counts pixels as items, 12,000,000 for each iteration, so the reported rate is pixels per
    // second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Both sides called in turn, fastest of 15 each.
template <class Ours, class Peer>
void BM_SideBySide(benchmark::State& state, const char* what) {
    Ours ours;
    Peer peer;
    lupex::bench::TimeSideBySide(
        state, {"peer", "peer_ms", 15, lupex::bench::Pick::kFastest}, what, [&] { ours.Once(); },
        [&] { peer.Once(); });
}

// The names given to these four registrations are the keys main uses to pair the results, so a
// rename has to be made in both places.
BENCHMARK_TEMPLATE(BM_Job, LupexLoad)
    ->Name("BM_Load_Lupex")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Job, PeerLoad)
    ->Name("BM_Load_TurboJpegLibyuv")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Job, LupexSave)
    ->Name("BM_Save_Lupex")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Job, PeerSave)
    ->Name("BM_Save_LibyuvTurboJpeg")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// Fixes the two job types and the label, since a registered benchmark function receives only the
// state.
void BM_LoadSideBySide(benchmark::State& state) {
    BM_SideBySide<LupexLoad, PeerLoad>(
        state, "MdBitmapLoad side by side (peer: tjDecompressToYUVPlanes + I420ToNV21)");
}
void BM_SaveSideBySide(benchmark::State& state) {
    BM_SideBySide<LupexSave, PeerSave>(
        state, "MdBitmapSave side by side (peer: NV21ToI420 + tjCompressFromYUVPlanes)");
}
// One iteration is enough because TimeSideBySide makes the 15 calls of each side itself.
BENCHMARK(BM_LoadSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv,
                                       {{"MdBitmapLoad 4000x3000 JPEG -> NV21: lupex / peer",
                                         "BM_Load_Lupex", "BM_Load_TurboJpegLibyuv"},
                                        {"MdBitmapSave 4000x3000 NV21 -> JPEG q90: lupex / peer",
                                         "BM_Save_Lupex", "BM_Save_LibyuvTurboJpeg"}});
}
