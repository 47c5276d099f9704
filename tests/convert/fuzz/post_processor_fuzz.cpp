// Random descriptions, parameters and rectangles through MPPCreate, MPProcess
// and MPPAlign, on planes sized exactly for what each side may touch: any
// read or write outside them is a fault the sanitizers report.
#include "convert/context.h"
#include "convert/mpp.h"
#include "convert/pass.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Hands out the fuzzer's bytes in order and zeros once they run out, so an input of any length,
// even empty, decodes to a full set of parameters.
class Input {
  public:
    Input(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    // Big-endian: bytes 12 34 56 78 give 0x12345678, and an input that ends early leaves zeros in
    // the low bytes.
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }
    uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
    // Gives 0 to limit - 1 from a single byte; limit must be positive, and values above 255 are
    // out of reach.
    int32_t Small(int32_t limit) { return int32_t(Byte() % uint32_t(limit)); }

  private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

// Colour ids that the engine accepts, and a few it refuses.
constexpr uint32_t kIds[] = {
    0x50001811u, 0x50000811u, 0x50002801u, 0x50001810u, 0x50001800u, 0x50000a11u, 0x50000a10u,
    0x50000822u, 0x50000a22u, 0x50000010u, 0x50000110u, 0x50000310u, 0x50000410u, 0x50000610u,
    0x50000000u, 0x50000600u, 0x70001002u, 0x70001003u, 0x70000004u, 0x70000005u, 0x70000008u,
    0x70000009u, 0x64001000u, 0x64000000u, 0x15000454u, 0x15001454u, 0x15000444u, 0x16000777u,
    0x16001777u, 0x17000777u, 0x17001777u, 0x37000777u, 0x37001777u, 0x16000565u, 0x41000000u,
    0x43000000u, 0x44000000u, 0x15000333u, 0x50000911u, 0x12345678u,
};

// The plane pointers point into buffers. Growing or moving the outer vector keeps them valid, but
// a copied Side would still point at the original's storage.
struct Side {
    std::vector<std::vector<uint8_t>> buffers;
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t pitches[3] = {0, 0, 0};
};

// Planes of exactly w x h pixels of the side the descriptor describes, with its
// divisors before any transposition.
Side Allocate(const MPP_FORMAT_DESC& d, MPP_PLANE_LAYOUT l, int32_t depth, int32_t w, int32_t h) {
    Side s;
    const auto buffer = [&](size_t bytes) {
        // At least one byte, so that data() is not null for an empty plane.
        s.buffers.emplace_back(bytes ? bytes : 1, uint8_t(0x33));
        return s.buffers.back().data();
    };
    const MPP_FORMAT_CODE c = d.formatCode;
    if (d.planeCount == 3) {
        s.pitches[0] = w;
        s.planes[0] = buffer(size_t(w) * h);
        // Chroma sizes round up: 5 pixels with a divisor of 2 need 3 samples.
        const int32_t cw = (w + l.hdiv[1] - 1) / l.hdiv[1], ch = (h + l.vdiv[1] - 1) / l.vdiv[1];
        // Interleaved chroma is one buffer seen through two pointers a byte apart; for NV21 plane
        // 1 starts at the second byte.
        if (c >= MPP_FMT_NV21 && c <= MPP_FMT_NV422B) {
            uint8_t* p = buffer(size_t(2 * cw) * ch);
            const bool vFirst = c == MPP_FMT_NV21;
            s.planes[1] = vFirst ? p + 1 : p;
            s.planes[2] = vFirst ? p : p + 1;
            s.pitches[1] = s.pitches[2] = 2 * cw;
        } else {
            for (int i = 1; i < 3; ++i) {
                s.planes[i] = buffer(size_t(cw) * ch);
                s.pitches[i] = cw;
            }
        }
        return s;
    }
    int32_t row;
    // RGB rows round bits up to bytes: 9 pixels at depth 1 take 2. Where two pixels share a 4-byte
    // group, an odd width still needs the whole last group: 5 pixels take 12 bytes.
    if (c == MPP_FMT_RGB)
        row = int32_t((int64_t(w) * depth + 7) / 8);
    else if (std::abs(d.pixelStride[1]) == 4 && l.hdiv[1] == 2)
        row = 4 * ((w + 1) / 2);
    else
        row = w * std::abs(d.pixelStride[0]);  // a mirroring destination has negated strides
    s.pitches[0] = s.pitches[1] = s.pitches[2] = row;
    s.planes[0] = buffer(size_t(row) * h);
    return s;
}

}  // namespace

// The order in which bytes are drawn is the input format; reordering the reads changes what every
// saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    MPP_IMAGE_DESC dst, src;
    std::memset(&dst, 0, sizeof dst);
    std::memset(&src, 0, sizeof src);
    const uint8_t pick = in.Byte();
    dst.colorId = pick & 0x80 ? in.U32() : kIds[in.Small(int32_t(sizeof kIds / sizeof kIds[0]))];
    src.colorId = kIds[in.Small(int32_t(sizeof kIds / sizeof kIds[0]))];
    dst.width = 1 + in.Small(48);
    dst.height = 1 + in.Small(48);
    src.width = 1 + in.Small(48);
    src.height = 1 + in.Small(48);
    if (pick & 0x40) dst.width = int32_t(in.U32());  // sizes from anywhere
    static uint8_t palette[256 * 4];
    src.palette = (pick & 0x20) ? nullptr : palette;
    MPP_PARAM p;
    std::memset(&p, 0, sizeof p);
    p.interpolation = in.Small(4);
    p.orientation = uint32_t(in.Small(8));
    p.passType = in.Small(6);
    // The second byte is drawn only when the first is even, so this choice shifts all later
    // fields.
    p.mode = (in.Byte() & 1) ? MPP_MODE_SPLIT : in.Small(6);
    p.aspectFit = uint32_t(in.Small(4));
    p.dither = in.Small(2);
    p.brightness = int32_t(int8_t(in.Byte())) * 2;
    p.contrast = int32_t(int8_t(in.Byte())) * 2;
    p.saturation = int32_t(int8_t(in.Byte())) * 2;
    p.srcOrgX = in.Small(6);
    p.srcOrgY = in.Small(6);
    p.dstOrgX = in.Small(6);
    p.dstOrgY = in.Small(6);
    // Braces evaluate left to right, which keeps the byte order fixed. The edges are not sorted,
    // so the clip may be empty or inverted.
    if (in.Byte() & 1) p.srcClip = {in.Small(8), in.Small(8), in.Small(64), in.Small(64)};
    p.alpha = in.U32();

    MPP_HANDLE h = nullptr;
    if (MPPCreate(&dst, &src, &p, &h) != MOK) return 0;
    const MPP_CONVERT_CONTEXT& ctx = *h->pass1->context;
    // The source must reach the further of the image's edge and the context's clip: origin 5 and
    // width 20 end at 25, but a clip ending at 30 makes it 30.
    const int32_t sw = std::max(p.srcOrgX + src.width, ctx.srcClip.right);
    const int32_t sh = std::max(p.srcOrgY + src.height, ctx.srcClip.bottom);
    Side s = Allocate(ctx.srcDesc, ctx.srcLayout, ctx.srcInfo.depth, sw, sh);
    // Swapped divisors would size chroma wrongly: 5x8 with divisors 2 and 1 needs 3x8 samples, not
    // 5x4.
    MPP_PLANE_LAYOUT dl = ctx.dstLayout;
    for (int i = 0; i < 3; ++i) {
        dl.hdiv[i] = ctx.dstHdivOrig[i];
        dl.vdiv[i] = ctx.dstVdivOrig[i];
    }
    Side d =
        Allocate(ctx.dstDesc, dl, ctx.dstInfo.depth, p.dstOrgX + dst.width, p.dstOrgY + dst.height);
    // Edges run from -8 to 55 on the left and top and to 71 on the right and bottom, so the
    // rectangle can overhang the destination, which is at most 53 wide unless the width was
    // replaced, or be inverted.
    MIntRect r = {in.Small(64) - 8, in.Small(64) - 8, in.Small(80) - 8, in.Small(80) - 8};
    MPProcess(h, d.planes, (in.Byte() & 1) ? &r : nullptr, d.pitches, s.planes, s.pitches);
    MIntRect zero = {0, 0, 0, 0};
    MPPAlign(h, &r, &zero);
    MIntRect back = {0, 0, 0, 0};
    MPPAlign(h, &back, &zero);
    // ctx refers to data reached through the handle, so it must not be used after this.
    MPPDestroy(h);
    return 0;
}
