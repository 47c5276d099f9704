// Our GIF reader and writer against giflib (DGifSlurp, EGifSpew) on a
// 1920 x 1080 photograph at 256 colours, from and to memory, one thread;
// both called in turn, fastest of 15. Prints our/peer ratios.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/ratio.h"
#include "gif/gif.h"
#include "gif/gif_frame.h"

namespace {

using lupex::bench::kGifHeight;
using lupex::bench::kGifWidth;

// ----- giflib over memory -----

struct Source {
    // A read position over bytes that belong to the caller and must outlive the giflib handle
    // using them.
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// giflib's read callback. Near the end it returns fewer bytes than asked for (10 left of 255
// wanted gives 10), which giflib takes as a read error.
int ReadFromMemory(GifFileType* g, GifByteType* out, int n) {
    auto* s = static_cast<Source*>(g->UserData);
    // `at` never passes the size, so the unsigned subtraction cannot wrap.
    const size_t take = std::min(size_t(n), s->bytes->size() - s->at);
    std::memcpy(out, s->bytes->data() + s->at, take);
    s->at += take;
    return int(take);
}

// giflib's write callback: it appends to the vector passed to EGifOpen and returns n, since any
// other count would mean a failed write.
int WriteToMemory(GifFileType* g, const GifByteType* in, int n) {
    auto* sink = static_cast<std::vector<uint8_t>*>(g->UserData);
    sink->insert(sink->end(), in, in + n);
    return n;
}

// One file of the frame by EGifSpew (the raster is copied into giflib's
// own block, which EGifSpew frees).
bool GiflibEncode(const lupex::bench::GifFrame& f, std::vector<uint8_t>* out) {
    out->clear();
    int error = 0;
    GifFileType* g = EGifOpen(out, WriteToMemory, &error);
    if (!g) return false;
    GifColorType colours[256];
    // The frame's palette entries are B, G, R, x while giflib's colours are R, G, B, hence the
    // offsets 2, 1, 0.
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{f.palette[4 * i + 2], f.palette[4 * i + 1], f.palette[4 * i]};
    g->SWidth = kGifWidth;
    g->SHeight = kGifHeight;
    g->SColorResolution = 8;
    g->SBackGroundColor = 0;
    // giflib copies the colours into a map of its own, so the local array may go out of scope.
    g->SColorMap = GifMakeMapObject(256, colours);
    SavedImage* image = GifMakeSavedImage(g, nullptr);
    // The image covers the whole screen, is not interlaced and has no colour map of its own, so
    // the global one applies.
    image->ImageDesc = GifImageDesc{0, 0, kGifWidth, kGifHeight, false, nullptr};
    image->RasterBits = static_cast<GifByteType*>(malloc(f.indices.size()));
    std::memcpy(image->RasterBits, f.indices.data(), f.indices.size());
    // EGifSpew also closes the handle on success, so g must not be used after it.
    return EGifSpew(g) == GIF_OK;
}

// `out` must already have one byte per pixel: its size decides how much is copied. A file with any
// number of images other than one is rejected.
bool GiflibDecode(const std::vector<uint8_t>& gif, std::vector<uint8_t>* out) {
    Source s{&gif, 0};
    int error = 0;
    GifFileType* g = DGifOpen(&s, ReadFromMemory, &error);
    if (!g) return false;
    const bool ok = DGifSlurp(g) == GIF_OK && g->ImageCount == 1;
    if (ok) std::memcpy(out->data(), g->SavedImages[0].RasterBits, out->size());
    // Closing frees the saved images, so the raster has to be copied out first.
    DGifCloseFile(g, &error);
    return ok;
}

// ----- ours -----

bool LupexEncode(const lupex::bench::GifFrame& f, std::vector<uint8_t>* out) {
    MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
    GifInfoHeader header = {};
    header.width = kGifWidth;
    header.height = kGifHeight;
    header.bitCount = 8;
    GifEncoder* e = nullptr;
    bool ok = GIF_EncodeInit(s, &header, &e) == MOK;
    if (ok) {
        GifScreenInfo screen = {};
        screen.width = kGifWidth;
        screen.height = kGifHeight;
        screen.globalTableBits = 8;
        screen.globalTable = 0x80;
        GifFrameInfo frame = {};
        frame.width = kGifWidth;
        frame.height = kGifHeight;
        int32_t done = 0;
        // The calls run in this order and the first failure skips the rest: screen, colour table,
        // frame, then all rows at once.
        ok = GIF_EncodeSetGlobalInfo(e, &screen) == MOK &&
             GIF_EncodeSetColorTab(e, f.palette.data(), 256) == MOK &&
             GIF_EncodeSetFrameInfo(e, &frame) == MOK &&
             GIF_EncodeScanLines(e, nullptr, kGifHeight, f.indices.data(), &done) == MOK;
        // Uninit stands first in the expression so that it runs even after a failed step; the
        // encoder is closed before the stream's size is read.
        ok = GIF_EncodeUninit(e) == MOK && ok;
    }
    out->resize(size_t(MStreamGetSize(s)));
    // Writing has moved the stream's position, so it goes back to the start before the file is
    // copied out.
    MStreamSeek(s, MSTREAM_SEEK_START, 0);
    MStreamRead(s, out->data(), int32_t(out->size()));
    MStreamClose(s);
    return ok;
}

// Takes the file by non-const reference because the stream is opened on its own memory, without a
// copy made here.
bool LupexDecode(std::vector<uint8_t>& gif, std::vector<uint8_t>* out) {
    MStream* s = MStreamOpenFromMemoryBlock(gif.data(), int32_t(gif.size()));
    GifDecoder* d = nullptr;
    bool ok = GIF_DecodeInit(s, &d) == MOK;
    if (ok) {
        GifFrameInfo frame;
        int32_t row = 0, count = 0;
        // Success needs every row: a decoder that stops early reports a smaller count and fails
        // the check.
        ok = GIF_DecodeGetFrameInfo(d, &frame, 0) == MOK &&
             GIF_DecodeScanLines(d, out->data(), kGifHeight, &row, &count) == MOK &&
             count == kGifHeight;
        GIF_DecodeUninit(d);
    }
    MStreamClose(s);
    return ok;
}

// Encoded once, on first use, and not timed. Both decoders are thus measured on the same giflib
// file.
const std::vector<uint8_t>& GiflibFile() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> v;
        GiflibEncode(lupex::bench::BenchGifFrame(), &v);
        return v;
    }();
    return file;
}

void BM_DecodeSideBySide(benchmark::State& state) {
    std::vector<uint8_t> gif = GiflibFile();
    std::vector<uint8_t> ours(size_t(kGifWidth) * kGifHeight), peer(ours.size());
    // Checked once before the timing: both decoders must return exactly the indices that were
    // encoded. The timed calls can then ignore their results.
    if (!LupexDecode(gif, &ours) || !GiflibDecode(gif, &peer) || ours != peer ||
        ours != lupex::bench::BenchGifFrame().indices) {
        state.SkipWithError("the decoders disagree");
        return;
    }
    lupex::bench::TimeSideBySide(
        state, {"giflib", "giflib_ms", 15, lupex::bench::Pick::kFastest},
        "decode 1920x1080, 256 colours", [&] { LupexDecode(gif, &ours); },
        [&] { GiflibDecode(gif, &peer); });
}

// Times both encoders on the same indices after checking our output.
void BM_EncodeSideBySide(benchmark::State& state) {
    const lupex::bench::GifFrame& f = lupex::bench::BenchGifFrame();
    std::vector<uint8_t> ours, peer;
    LupexEncode(f, &ours);
    GiflibEncode(f, &peer);
    std::vector<uint8_t> back(f.indices.size());
    // giflib reads our file back here, so an error shared by our own encoder and decoder could not
    // hide itself.
    if (!GiflibDecode(ours, &back) || back != f.indices) {
        state.SkipWithError("our file does not decode to the frame");
        return;
    }
    lupex::bench::TimeSideBySide(
        state, {"giflib", "giflib_ms", 15, lupex::bench::Pick::kFastest},
        "encode 1920x1080, 256 colours", [&] { LupexEncode(f, &ours); },
        [&] { GiflibEncode(f, &peer); });
    // The sizes go with the times because an encoder can gain speed by compressing less.
    state.counters["ours_bytes"] = double(ours.size());
    state.counters["giflib_bytes"] = double(peer.size());
}

BENCHMARK(BM_DecodeSideBySide)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSideBySide)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// Each benchmark times both sides itself, so there are no pairs of benchmark names to pass.
int main(int argc, char** argv) {
    return lupex::bench::RunWithRatios(argc, argv, {});
}
