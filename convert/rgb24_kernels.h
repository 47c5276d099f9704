// The 24-bit RGB kernel family, generated from one template: a kernel is a
// reader (planar YUV, NV21, RGB of 24 or 32 bits, with its conversion), a
// sampler (1:1, nearest, bilinear), a writer (24-bit RGB in either byte order,
// or planar YUV) and a store, the tag of how its four-pixel members move whole
// groups. Every kernel writes each destination pixel where the pass's strides
// and pitches put it; stores that move whole groups are the fast paths of the
// orientations they serve and give the same bytes.
#pragma once

#include "convert/kernel_support.h"
#include "convert/pixel_rows.h"
#include "convert/rows.h"
#include "convert/yuv_kernels.h"

#include <string.h>

namespace lupex::convert::rgb {

using yuv::BilinearSampler;
using yuv::OneToOneSampler;
using yuv::ZonedNearestSampler;

// Pixels per chunk: three bytes each fill at most one gather plan.
inline constexpr int32_t kChunk = 336;

// Bytes per kernel x and per kernel y in a destination plane.
struct Axes {
    int64_t x, y;
};
inline Axes DestinationAxes(const KernelArgs& a, int plane) {
    const int64_t s = a.ctx->dstDesc.pixelStride[plane], p = a.dstPitch[plane];
    return a.ctx->swapXY ? Axes{p, s} : Axes{s, p};
}

// The source columns of a chunk and the weights of their right neighbours.
struct Columns {
    int32_t col[kChunk];
    uint16_t w[kChunk];
    int32_t n;
};

template <class Sampler>
void PlanColumns(const Sampler& s, int32_t x0, int32_t n, Columns* c) {
    c->n = n;
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (Sampler::kBilinear) {
            const ColumnSample cs = s.ColAt(x0 + i);
            c->col[i] = cs.col;
            c->w[i] = uint16_t(cs.weight);
        } else {
            c->col[i] = s.Col(x0 + i);
            c->w[i] = 0;
        }
    }
}

template <class Sampler>
RowSample RowOf(const Sampler& s, int32_t y) {
    if constexpr (Sampler::kBilinear)
        return s.RowAt(y);
    else
        return {s.Row(y), 0};
}

// ---- Sampled pixels of one source plane ------------------------------------------

// The pixels of `bpp` bytes that a chunk samples on a kernel row: gathered for
// nearest and 1:1, interpolated channel by channel for bilinear (each byte of
// a pixel toward the same byte of the next pixel, a weight of 0 reading no
// neighbour), then along y between the two rows. Rows interpolated for one
// kernel row are kept for the next.
template <int Bpp>
class SampledPixels {
  public:
    SampledPixels(const uint8_t* plane, int64_t pitch, const Columns& c, int64_t readable)
        : plane_(plane), pitch_(pitch), readable_(readable), n_(c.n), w_(c.w) {
        const RowKernels& rows = Rows();
        bool weighted = false;
        for (int32_t i = 0; i < n_; ++i) {
            off_[i] = c.col[i] * Bpp;
            for (int k = 0; k < Bpp; ++k) {
                const int32_t j = Bpp * i + k;
                a_[j] = c.col[i] * Bpp + k;
                b_[j] = c.w[i] ? a_[j] + Bpp : a_[j];
                wb_[j] = c.w[i];
            }
            weighted = weighted || c.w[i];
        }
        weighted_ = weighted;
        // The planned gathers take offsets that never step back; a repeated
        // pixel steps back by a pixel less a byte, and takes the plain gather.
        bool forward = true;
        for (int32_t j = 1; j < Bpp * n_ && forward; ++j)
            forward = a_[j] >= a_[j - 1] && b_[j] >= b_[j - 1];
        if (forward) {
            rows.planGather(a_, Bpp * n_, &pa_);
            if (weighted_ && Bpp == 1) rows.planGather(b_, Bpp * n_, &pb_);
        } else {
            pa_.blocks = pb_.blocks = 0;
        }
        unit_ = n_ > 0 && a_[Bpp * n_ - 1] - a_[0] == Bpp * n_ - 1;
    }

    // The chunk's pixels on the sampled row(s): a pointer to Bpp x n bytes.
    const uint8_t* Row(RowSample r) {
        const RowKernels& rows = Rows();
        const int32_t bytes = Bpp * n_;
        if (!weighted_ && r.weight == 0) {
            const uint8_t* src = plane_ + int64_t(r.row) * pitch_;
            if (unit_) return src + a_[0];
            rows.gather(out_, src, a_, bytes, &pa_);
            return out_;
        }
        if (have0_ != r.row) {
            if (have1_ == r.row)
                memcpy(h0_, h1_, size_t(bytes));
            else
                Horizontal(r.row, h0_);
            have0_ = r.row;
        }
        if (!r.weight) return h0_;
        if (have1_ != r.row + 1) {
            Horizontal(r.row + 1, h1_);
            have1_ = r.row + 1;
        }
        rows.lerpRows(out_, h0_, h1_, r.weight, bytes);
        return out_;
    }

  private:
    void Horizontal(int32_t row, uint8_t* h) {
        const RowKernels& rows = Rows();
        const uint8_t* src = plane_ + int64_t(row) * pitch_;
        const int32_t bytes = Bpp * n_;
        if (!weighted_) {
            rows.gather(h, src, a_, bytes, &pa_);
            return;
        }
        if constexpr (Bpp > 1) {
            PixelRowsInUse().lerpPixels(h, src, off_, w_, n_, Bpp, readable_, -1);
        } else {
            rows.gather(na_, src, a_, bytes, &pa_);
            rows.gather(nb_, src, b_, bytes, &pb_);
            rows.lerpPerColumn(h, na_, nb_, wb_, bytes);
        }
    }

    const uint8_t* plane_;
    int64_t pitch_, readable_;
    int32_t n_;
    const uint16_t* w_;
    bool weighted_, unit_;
    int32_t a_[Bpp * kChunk], b_[Bpp * kChunk], off_[kChunk];
    uint16_t wb_[Bpp * kChunk];
    GatherPlan pa_, pb_;
    uint8_t na_[Bpp * kChunk], nb_[Bpp * kChunk], h0_[Bpp * kChunk], h1_[Bpp * kChunk],
        out_[Bpp * kChunk];
    int32_t have0_ = -1, have1_ = -1;
};

// ---- Readers: a chunk of one kernel row in the writer's components ---------------

// What a reader hands its writer: pixels of three bytes (B, G, R in memory
// order) for an RGB writer, or rows of Y, U and V for a YUV writer.
struct Chunk {
    const uint8_t* px;
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
};

// Planar YUV or NV21: bilinear on luma only; chroma is the sample of the
// pixel's row and column (the top-left ones when interpolating), at
// column >> hShift and row >> vShift.
// The bytes of a source row that a kernel may read: the clip's columns.
inline int64_t Readable(const KernelArgs& a, int32_t bpp) {
    return int64_t(a.ctx->srcClip.right) * bpp;
}

template <int ChromaBytes>
struct YuvReader {
    static constexpr bool kRgbOut = true;
    static constexpr bool kCopies = false;
    static constexpr bool kOrders = true;  // writes either byte order itself
    SampledPixels<1> luma;
    const KernelArgs& a;
    const Columns& c;
    YuvRgbTables t;
    bool rgbOrder;
    uint8_t u[kChunk], v[kChunk], px[3 * kChunk];
    YuvReader(const KernelArgs& args, const Columns& cols, bool order)
        : luma(args.src[0], args.srcPitch[0], cols, Readable(args, 1)),
          a(args),
          c(cols),
          t(YuvRgbTablesOf(args.ctx)),
          rgbOrder(order) {}
    // n pixels of the source row sy from column sx, 1:1, into out.
    static void Row(const KernelArgs& a, int32_t sx, int32_t sy, int32_t n, uint8_t* out,
                    bool rgbOrder) {
        const PixelRows& rows = PixelRowsInUse();
        const YuvRgbTables t = YuvRgbTablesOf(a.ctx);
        const uint8_t* y = a.src[0] + int64_t(sy) * a.srcPitch[0] + sx;
        const int64_t row = int64_t(sy >> a.vShift);
        const uint8_t* su = a.src[1] + row * a.srcPitch[1];
        const uint8_t* sv = a.src[2] + row * a.srcPitch[2];
        const int32_t h = a.hShift, group = 1 << h;
        // The pixels before the first whole chroma group share one sample.
        const int32_t toGroup = (group - (sx & (group - 1))) & (group - 1);
        const int32_t lead = n < toGroup ? n : toGroup;
        const auto run = [&](int32_t k, int32_t m) {
            const int64_t ck = int64_t((sx + k) >> h) * ChromaBytes;
            rows.yuvToRgb24(out + 3 * int64_t(k), y + k, su + ck, sv + ck, m, h, ChromaBytes, t,
                            rgbOrder);
        };
        if (lead) run(0, lead);
        if (n > lead) run(lead, n - lead);
    }
    Chunk Read(RowSample r) {
        const uint8_t* y = luma.Row(r);
        const int64_t row = int64_t(r.row >> a.vShift);
        const uint8_t* su = a.src[1] + row * a.srcPitch[1];
        const uint8_t* sv = a.src[2] + row * a.srcPitch[2];
        for (int32_t i = 0; i < c.n; ++i) {
            const int64_t k = int64_t(c.col[i] >> a.hShift) * ChromaBytes;
            u[i] = su[k];
            v[i] = sv[k];
        }
        PixelRowsInUse().yuvToRgb24(px, y, u, v, c.n, 0, 1, t, rgbOrder);
        return {px, nullptr, nullptr, nullptr};
    }
};
using PlanarYuv = YuvReader<1>;
using Nv21 = YuvReader<2>;

// 24-bit RGB, bytes 0 and 2 exchanged on the way when Swap02; to YUV through
// the tables when ToYuv. Bilinear interpolates all three bytes.
template <bool Swap02, bool ToYuv>
struct Rgb24Reader {
    static constexpr bool kRgbOut = !ToYuv;
    static constexpr bool kOrders = false;
    // Plain pixels: 1:1 rows are the source's own bytes.
    static constexpr bool kCopies = !Swap02 && !ToYuv;
    SampledPixels<3> pixels;
    const KernelArgs& a;
    int32_t n;
    uint8_t px[3 * kChunk], y[kChunk], u[kChunk], v[kChunk];
    Rgb24Reader(const KernelArgs& args, const Columns& cols, bool)
        : pixels(args.src[0], args.srcPitch[0], cols, Readable(args, 3)), a(args), n(cols.n) {}
    static void Row(const KernelArgs& a, int32_t sx, int32_t sy, int32_t n, uint8_t* out, bool) {
        const uint8_t* p = a.src[0] + int64_t(sy) * a.srcPitch[0] + 3 * int64_t(sx);
        if constexpr (Swap02) {
            for (int32_t i = 0; i < n; ++i) {
                out[3 * i] = p[3 * i + 2];
                out[3 * i + 1] = p[3 * i + 1];
                out[3 * i + 2] = p[3 * i];
            }
        } else {
            CopyBytes(out, p, 3 * n);
        }
    }
    Chunk Read(RowSample r) {
        const uint8_t* p = pixels.Row(r);
        if constexpr (ToYuv) {
            const RgbYuvTables t = RgbYuvTablesOf(a.ctx);
            PixelRowsInUse().bgr24ToY(y, p, n, t);
            PixelRowsInUse().bgr24ToUv(u, v, p, n, 1, t);
            return {nullptr, y, u, v};
        }
        if constexpr (Swap02) {
            for (int32_t i = 0; i < n; ++i) {
                px[3 * i] = p[3 * i + 2];
                px[3 * i + 1] = p[3 * i + 1];
                px[3 * i + 2] = p[3 * i];
            }
            return {px, nullptr, nullptr, nullptr};
        }
        return {p, nullptr, nullptr, nullptr};
    }
};
using Bgr24 = Rgb24Reader<false, false>;
using Rgb24 = Rgb24Reader<true, false>;
using Bgr24ToYuv = Rgb24Reader<false, true>;

// 32-bit pixels: bytes B, G, R are the pixel shifted right by the source's B,
// G and R positions (low 8 bits).
struct Rgb32Reader {
    static constexpr bool kRgbOut = true;
    static constexpr bool kOrders = false;
    static constexpr bool kCopies = false;
    SampledPixels<4> pixels;
    const KernelArgs& a;
    int32_t n;
    uint8_t px[3 * kChunk];
    Rgb32Reader(const KernelArgs& args, const Columns& cols, bool)
        : pixels(args.src[0], args.srcPitch[0], cols, Readable(args, 4)), a(args), n(cols.n) {}
    static void Pack(const KernelArgs& a, const uint8_t* p, int32_t n, uint8_t* out) {
        const int32_t* pos = a.ctx->srcLayout.chanPos;  // R, G, B
        for (int32_t i = 0; i < n; ++i) {
            uint32_t w;
            memcpy(&w, p + 4 * i, 4);
            out[3 * i] = uint8_t(w >> pos[2]);
            out[3 * i + 1] = uint8_t(w >> pos[1]);
            out[3 * i + 2] = uint8_t(w >> pos[0]);
        }
    }
    static void Row(const KernelArgs& a, int32_t sx, int32_t sy, int32_t n, uint8_t* out, bool) {
        Pack(a, a.src[0] + int64_t(sy) * a.srcPitch[0] + 4 * int64_t(sx), n, out);
    }
    Chunk Read(RowSample r) {
        Pack(a, pixels.Row(r), n, px);
        return {px, nullptr, nullptr, nullptr};
    }
};
using Rgb32 = Rgb32Reader;

// ---- Writers ---------------------------------------------------------------------

// 24-bit RGB in either byte order: the reader gives the pixels in the writer's
// order. Rows run forwards (a copy), backwards (a reversal) or along the
// destination's columns.
template <bool RgbOrder>
struct Rgb24Writer {
    static constexpr bool kRgbOrder = RgbOrder;
    static uint8_t* At(const KernelArgs& a, int32_t x0, int32_t y, Axes d) {
        return a.dst[0] + int64_t(x0 - a.band->left) * d.x + int64_t(y - a.band->top) * d.y;
    }
    // Where a row of pixels from x0 may be written as it is, or nullptr.
    static uint8_t* Direct(const KernelArgs& a, int32_t x0, int32_t y) {
        const Axes d = DestinationAxes(a, 0);
        return d.x == 3 ? At(a, x0, y, d) : nullptr;
    }
    static void Write(const KernelArgs& a, int32_t x0, int32_t y, int32_t n, const uint8_t* px) {
        const Axes d = DestinationAxes(a, 0);
        uint8_t* out = At(a, x0, y, d);
        if (d.x == 3) {
            memcpy(out, px, size_t(3 * n));
        } else if (d.x == -3) {
            Rows().reverse24(out - 3 * int64_t(n - 1), px, n);
        } else {
            for (int32_t i = 0; i < n; ++i) memcpy(out + i * d.x, px + 3 * i, 3);
        }
    }
    static void Write(const KernelArgs& a, int32_t x0, int32_t y, int32_t n, const Chunk& c) {
        Write(a, x0, y, n, c.px);
    }
};
using WriteBgr24 = Rgb24Writer<false>;
using WriteRgb24 = Rgb24Writer<true>;

// Planar YUV: every pixel writes its luma and the chroma sample it falls in,
// so the last pixel of each sample (in kernel order) stays.
struct WriteYuv {
    static constexpr bool kRgbOrder = false;
    static void Write(const KernelArgs& a, int32_t x0, int32_t y, int32_t n, const Chunk& c) {
        const MIntRect& b = *a.band;
        const Axes d = DestinationAxes(a, 0);
        uint8_t* out = a.dst[0] + int64_t(x0 - b.left) * d.x + int64_t(y - b.top) * d.y;
        if (d.x == 1)
            memcpy(out, c.y, size_t(n));
        else if (d.x == -1)
            Rows().reverse(out - (n - 1), c.y, n);
        else
            for (int32_t i = 0; i < n; ++i) out[i * d.x] = c.y[i];
        const MPP_CONVERT_CONTEXT* ctx = a.ctx;
        const ChromaAxis ax = DestinationChromaAxis(ctx, true, b.left, 1 << a.hShift);
        const ChromaAxis ay = DestinationChromaAxis(ctx, false, b.top, 1 << a.vShift);
        const Axes du = DestinationAxes(a, 1), dv = DestinationAxes(a, 2);
        const int64_t j = ay.Index(y);
        uint8_t* ru = a.dst[1] + j * du.y;
        uint8_t* rv = a.dst[2] + j * dv.y;
        for (int32_t i = 0; i < n; ++i) {
            const int64_t k = ax.Index(x0 + i);
            ru[k * du.x] = c.u[i];
            rv[k * dv.x] = c.v[i];
        }
    }
};

// Stores of the four-pixel members, by the orientation they serve; all write
// the bytes of the one-pixel store.
struct StorePixel {};
struct StoreForward4 {};
struct StoreBackward4 {};
struct StoreTransposed4 {};

// ---- 1:1 rows -------------------------------------------------------------------

// Whole rows from the source pixel each destination pixel sits on: converted
// straight into the destination where its row runs forwards, else a chunk at
// a time through the writer.
template <class Reader, class Writer>
void RunOneToOneRgb(const KernelArgs& a) {
    const MIntRect& b = *a.band;
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const int32_t dx = c->srcOrgX - c->dstOrgX, dy = c->srcOrgY - c->dstOrgY;
    const int32_t n = b.right - b.left;
    uint8_t buf[3 * kChunk];
    if constexpr (Reader::kCopies) {
        // Plain copies, or reversals under a mirror.
        const Axes d = DestinationAxes(a, 0);
        const uint8_t* src =
            a.src[0] + int64_t(b.top + dy) * a.srcPitch[0] + 3 * int64_t(b.left + dx);
        uint8_t* out = Writer::At(a, b.left, b.top, d);
        if (d.x == 3 || d.x == -3) {
            const RowKernels& rows = Rows();
            for (int32_t y = b.top; y < b.bottom; ++y, src += a.srcPitch[0], out += d.y) {
                if (d.x == 3)
                    memcpy(out, src, size_t(3 * n));
                else
                    rows.reverse24(out - 3 * int64_t(n - 1), src, n);
            }
            return;
        }
        for (int32_t y = b.top; y < b.bottom; ++y, src += a.srcPitch[0])
            Writer::Write(a, b.left, y, n, src);
        return;
    }
    for (int32_t y = b.top; y < b.bottom; ++y) {
        if (uint8_t* out = Writer::Direct(a, b.left, y)) {
            Reader::Row(a, b.left + dx, y + dy, n, out, Writer::kRgbOrder);
            continue;
        }
        for (int32_t x0 = b.left; x0 < b.right; x0 += kChunk) {
            const int32_t m = b.right - x0 < kChunk ? b.right - x0 : kChunk;
            Reader::Row(a, x0 + dx, y + dy, m, buf, Writer::kRgbOrder);
            Writer::Write(a, x0, y, m, buf);
        }
    }
}

// RGB to planar YUV, 1:1, where luma and chroma rows run forwards along kernel
// x with at most two pixels to a chroma sample: lumas straight into their row;
// chroma only from the pixels that write it last (the last row and column of
// each sample inside the band), which leaves the bytes the per-pixel rule
// leaves. Returns false for other layouts.
inline bool RunOneToOneToYuv(const KernelArgs& a) {
    const MIntRect& b = *a.band;
    const MPP_CONVERT_CONTEXT* c = a.ctx;
    const Axes d = DestinationAxes(a, 0), du = DestinationAxes(a, 1), dv = DestinationAxes(a, 2);
    const ChromaAxis ax = DestinationChromaAxis(c, true, b.left, 1 << a.hShift);
    const ChromaAxis ay = DestinationChromaAxis(c, false, b.top, 1 << a.vShift);
    if (d.x != 1 || du.x != 1 || dv.x != 1 || ax.mirrorSum >= 0 || ax.divisor > 2 || b.left < 0)
        return false;
    const int32_t dx = c->srcOrgX - c->dstOrgX, dy = c->srcOrgY - c->dstOrgY;
    const int32_t n = b.right - b.left;
    const PixelRows& rows = PixelRowsInUse();
    const RgbYuvTables t = RgbYuvTablesOf(c);
    // With pairs: the odd columns end their samples, and an even last column
    // its own.
    const bool pairs = ax.divisor == 2;
    const int32_t first = pairs ? (b.left | 1) : b.left;
    const int32_t count = pairs ? (b.right - first + 1) / 2 : n;
    const bool evenEnd = pairs && ((b.right - 1) & 1) == 0;
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const uint8_t* src = a.src[0] + int64_t(y + dy) * a.srcPitch[0] + 3 * int64_t(b.left + dx);
        rows.bgr24ToY(a.dst[0] + int64_t(y - b.top) * d.y, src, n, t);
        const int64_t j = ay.Index(y);
        if (y + 1 < b.bottom && ay.Index(y + 1) == j) continue;
        uint8_t* ru = a.dst[1] + j * du.y;
        uint8_t* rv = a.dst[2] + j * dv.y;
        if (count > 0)
            rows.bgr24ToUv(ru + ax.Index(first), rv + ax.Index(first), src + 3 * (first - b.left),
                           count, pairs ? 2 : 1, t);
        if (evenEnd) {
            const int64_t k = ax.Index(b.right - 1);
            rows.bgr24ToUv(ru + k, rv + k, src + 3 * (n - 1), 1, 1, t);
        }
    }
    return true;
}

// ---- The kernel template -----------------------------------------------------------

template <class Reader, class Sampler, class Writer, class Store = StorePixel>
struct RgbKernel {
    static_assert(!Writer::kRgbOrder || Reader::kOrders, "only YUV readers write RGB order");
    static void Run(const KernelArgs& a) {
        const MIntRect& b = *a.band;
        if (b.left >= b.right || b.top >= b.bottom) return;
        const Sampler s(a);
        if constexpr (Sampler::kOneToOne) {
            if constexpr (Reader::kRgbOut) return RunOneToOneRgb<Reader, Writer>(a);
            if (RunOneToOneToYuv(a)) return;
        }
        if constexpr (Sampler::kBilinear && Reader::kCopies) {
            if (!HalvesRgb24(a, s)) RunBilinearPixels(a, s);
            return;
        }
        Columns cols;
        for (int32_t c0 = b.left; c0 < b.right; c0 += kChunk) {
            const int32_t m = b.right - c0 < kChunk ? b.right - c0 : kChunk;
            PlanColumns(s, c0, m, &cols);
            Reader r(a, cols, Writer::kRgbOrder);
            for (int32_t y = b.top; y < b.bottom; ++y)
                Writer::Write(a, c0, y, m, r.Read(RowOf(s, y)));
        }
    }

    // Bilinear pixels a destination row at a time across strips as wide as the
    // stack allows, so that the source is read along its rows: each source row
    // interpolated along x once (kept for the next destination row), then the
    // pair along y, straight into the destination where its rows run forwards.
    template <class S>
    static void RunBilinearPixels(const KernelArgs& a, const S& s) {
        constexpr int32_t kWide = 2048;
        const MIntRect& b = *a.band;
        const PixelRows& px = PixelRowsInUse();
        const int64_t readable = Readable(a, 3);
        int32_t off[kWide];
        uint16_t w[kWide];
        uint8_t h0[3 * kWide], h1[3 * kWide], out[3 * kWide];
        for (int32_t x0 = b.left; x0 < b.right; x0 += kWide) {
            const int32_t m = b.right - x0 < kWide ? b.right - x0 : kWide;
            for (int32_t i = 0; i < m; ++i) {
                const ColumnSample c = s.ColAt(x0 + i);
                off[i] = 3 * c.col;
                w[i] = uint16_t(c.weight);
            }
            const auto horizontal = [&](int32_t row, uint8_t* h) {
                px.lerpPixels(h, a.src[0] + int64_t(row) * a.srcPitch[0], off, w, m, 3, readable,
                              -1);
            };
            int32_t have0 = -1, have1 = -1;
            for (int32_t y = b.top; y < b.bottom; ++y) {
                const RowSample r = s.RowAt(y);
                if (have0 != r.row) {
                    if (have1 == r.row)
                        memcpy(h0, h1, size_t(3 * m));
                    else
                        horizontal(r.row, h0);
                    have0 = r.row;
                }
                if (!r.weight) {
                    Writer::Write(a, x0, y, m, h0);
                    continue;
                }
                if (have1 != r.row + 1) {
                    horizontal(r.row + 1, h1);
                    have1 = r.row + 1;
                }
                uint8_t* direct = Writer::Direct(a, x0, y);
                Rows().lerpRows(direct ? direct : out, h0, h1, r.weight, 3 * m);
                if (!direct) Writer::Write(a, x0, y, m, out);
            }
        }
    }

    // The exact 2:1 reduction of whole rows, row by row over the band.
    template <class S>
    static bool HalvesRgb24(const KernelArgs& a, const S& s) {
        const MIntRect& b = *a.band;
        if (!yuv::HalvesWholeRows(s, b)) return false;
        const int32_t n = b.right - b.left, c0 = s.ColAt(b.left).col;
        uint8_t buf[3 * kChunk];
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const uint8_t* r0 =
                a.src[0] + int64_t(s.RowAt(y).row) * a.srcPitch[0] + 3 * int64_t(c0);
            const uint8_t* r1 = r0 + a.srcPitch[0];
            if (uint8_t* out = Writer::Direct(a, b.left, y)) {
                PixelRowsInUse().halvePixels(out, r0, r1, n, 3);
                continue;
            }
            for (int32_t x0 = 0; x0 < n; x0 += kChunk) {
                const int32_t m = n - x0 < kChunk ? n - x0 : kChunk;
                PixelRowsInUse().halvePixels(buf, r0 + 6 * int64_t(x0), r1 + 6 * int64_t(x0), m, 3);
                Writer::Write(a, b.left + x0, y, m, buf);
            }
        }
        return true;
    }
};

}  // namespace lupex::convert::rgb
