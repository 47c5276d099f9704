// The generic converter: every pair of formats a pass accepts, at any scale and
// orientation, one destination pixel at a time. It is the reference behaviour
// of the engine; the family kernels are faster paths for common pairs.
#include "convert/format.h"
#include "convert/generic_copy.h"
#include "convert/generic_rules.h"
#include "convert/generic_yuv.h"
#include "convert/pass.h"

using namespace lupex::convert;

namespace lupex::convert {
namespace {

// Converts a band pixel by pixel: each destination position is mapped to a source position, read
// as three 8-bit channels, converted by class and written. ANY_ANY_C_SLOW first offers the band to
// faster paths and otherwise runs a GenericBand, whose Run drives SetRows once per row and then
// Read, Convert and Write for each pixel. The Pixel handed between them changes meaning in
// Convert, from source to destination channels. Row pointers and dither errors live in the
// GenericBand, so pixels must be visited in order and one object must not be shared between
// threads.
struct Pixel {
    int32_t c[3];  // Y, U, V, or R, G, B
    int32_t alpha;
};

// Per-band state of the plain converter.
class GenericBand {
  public:
    // Copies the band but keeps the pitch, plane and context pointers, so those must stay valid
    // until Run returns.
    GenericBand(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                const MPP_CONVERT_CONTEXT* ctx)
        : b_(*band), srcPitch_(srcPitches), srcPlane_(srcPlanes), ctx_(ctx) {
        for (int i = 0; i < 3; ++i) {
            plane_[i] = DestinationPlane(band, dstPitches, dstPlanes, ctx, i);
            bilinear_[i] = i == 0 ? ctx->bilinear : ctx->bilinearUV[i - 1];
        }
        srcCode_ = ctx->srcDesc.formatCode;
        dstCode_ = ctx->dstDesc.formatCode;
        // The parser sets a palette for indexed ids only, so a non-null one marks pixels as
        // indexes rather than channel bits.
        indexed_ = srcCode_ == MPP_FMT_RGB && ctx->srcInfo.palette != nullptr;
        if (ctx->dither) {
            for (int i = 0; i < 3; ++i) {
                // The mask covers the bits lost in narrowing a channel, and the error starts at
                // about half of it to round rather than truncate. Five bits give mask 7 and start
                // 3; six bits give mask 3 and start 1.
                mask_[i] = (1 << (8 - ctx->dstLayout.chanBits[i])) - 1;
                err_[i] = mask_[i] >> 1;
            }
        }
        alphaByte_ = RgbAlphaByte(ctx);
        srcAlpha_ = RgbSourceCarriesAlpha(ctx);
        contextAlpha_ = RgbSourceTakesContextAlpha(ctx);
    }

    void Run() {
        const MPP_CONVERT_CONTEXT* c = ctx_;
        const int32_t y0 = BandY0(&b_, c);
        const int32_t x0 = c->bilinear ? BilinearStart(b_.left, c->dstOrgX, c->srcOrgX, c->xStep)
                                       : NearestStart(b_.left, c->dstOrgX, c->srcOrgX, c->xStep);
        int32_t p = y0;
        for (int32_t y = b_.top; y < b_.bottom; ++y) {
            // The position is advanced before it is used, here and in the column loop, so the
            // start values must lie one step before the first row and column.
            p = platform::WrapAdd(p, c->yStep);
            // Planes without a base keep a null row pointer, which Write must not reach.
            for (int i = 0; i < 3; ++i)
                if (plane_[i].base) dst_[i] = plane_[i].Row(y);
            SetRows(BilinearRow(p, c->srcClip));
            int32_t q = x0;
            for (int32_t x = b_.left; x < b_.right; ++x) {
                q = platform::WrapAdd(q, c->xStep);
                const ColumnSample col = ZonedColumn(x, q, c, true);
                Pixel px = Read(col);
                Convert(&px);
                Write(x, y, px);
            }
        }
    }

  private:
    // Sets the row state that the reads of one destination row share. The row number counts luma
    // rows and is divided down for each plane.
    void SetRows(RowSample s) {
        wy_ = s.weight;
        for (int i = 0; i < 3; ++i) {
            const int32_t v = ctx_->srcLayout.vdiv[i];
            const int32_t planeRow = s.row / v;
            // Chroma blends downwards only where the next luma row enters a new chroma row. With a
            // divisor of 2, row 4 has 4 / 2 = 5 / 2 and repeats its chroma row, while row 5 blends
            // chroma rows 2 and 3.
            const bool nextRowInPlane = (s.row + 1) / v != planeRow;
            row_[i] = srcPlane_[i] + int64_t(planeRow) * srcPitch_[i];
            // A step of 0 tells Interpolated to skip the lower row. With zero weight that row is
            // never read, which matters on the last row of the image.
            next_[i] = (nextRowInPlane && s.weight) ? srcPitch_[i] : 0;
        }
    }

    // Blends a and b across the upper row, c and d across the lower, then the two results
    // downwards. With wy at 0 the lower pair is ignored, so callers may pass zeros for it.
    static int32_t Mix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t wx, int32_t wy) {
        const int32_t top = wx ? Lerp16(a, b, wx) : a;
        if (!wy) return top & 0xFF;
        const int32_t bottom = wx ? Lerp16(c, d, wx) : c;
        return Lerp16(top, bottom, wy) & 0xFF;
    }

    template <class Sample>
    int32_t Interpolated(int i, int32_t col, int32_t wx, Sample sample) const {
        // For RGB sources i is a colour channel, not a plane. That works because MPPBindPlanes
        // gives the three entries of a one-buffer format the same pitch and, for RGB, the same
        // address.
        const uint8_t* r0 = row_[i];
        if (!bilinear_[i]) return sample(r0, col);
        const int32_t a = sample(r0, col);
        // The right neighbour is read only when it has weight, so a column with weight 0 at the
        // right edge reads nothing beyond itself.
        const int32_t b = wx ? sample(r0, col + 1) : a;
        if (!wy_ || !next_[i]) return Mix(a, b, 0, 0, wx, 0);
        const uint8_t* r1 = r0 + next_[i];
        const int32_t c = sample(r1, col);
        const int32_t d = wx ? sample(r1, col + 1) : c;
        return Mix(a, b, c, d, wx, wy_);
    }

    Pixel Read(ColumnSample col) const {
        Pixel px{{0, 0, 0}, 0};
        const MPP_CONVERT_CONTEXT* c = ctx_;
        const int32_t wx = col.weight;
        if (srcCode_ != MPP_FMT_RGB) {
            const int planes = srcCode_ == MPP_FMT_GREY ? 1 : 3;
            for (int i = 0; i < planes; ++i) {
                const int32_t h = c->srcLayout.hdiv[i];
                const int32_t stride = c->srcDesc.pixelStride[i];
                const bool swapped = i == 0 && IsSwappedLumaYUV422(srcCode_);
                const auto sample = [&](const uint8_t* r, int32_t column) -> int32_t {
                    // Columns arrive in luma units and are divided here. With a divisor of 2,
                    // columns 4 and 5 share chroma sample 2, so blending them changes nothing,
                    // while 5 and 6 blend samples 2 and 3.
                    int32_t pc = column / h;
                    // Exchanged pairs share the layout of the plain format, so flipping the lowest
                    // bit finds the right luma: column 4 reads position 5, and column 5 reads
                    // position 4.
                    if (swapped) pc ^= 1;
                    return r[int64_t(pc) * stride];
                };
                px.c[i] =
                    bilinear_[i]
                        ? Interpolated(i, col.col, wx,
                                       [&](const uint8_t* r, int32_t cc) { return sample(r, cc); })
                        : sample(row_[i], col.col);
            }
            // 128 is neutral chroma, so a grey source converts to grey.
            if (planes == 1) px.c[1] = px.c[2] = 128;
            return px;
        }
        if (indexed_) {
            const int32_t bits = c->srcInfo.depth;
            const uint8_t* pal = static_cast<const uint8_t*>(c->srcInfo.palette);
            for (int ch = 0; ch < 3; ++ch) {
                // Palette entries hold B, G, R; channel 0 is R.
                const int byteOfEntry = 2 - ch;
                px.c[ch] =
                    Interpolated(ch, col.col, wx, [&](const uint8_t* r, int32_t cc) -> int32_t {
                        // Pixels are packed from the high bits down. At 4 bits, column 5 starts at
                        // bit 20: byte 2, shift 8 - 4 - 4 = 0, the low nibble. Column 4 gets shift
                        // 4, the high nibble.
                        const int32_t bit = cc * bits;
                        const int32_t index =
                            (r[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
                        // The lookup comes before the blend, so colours are interpolated and never
                        // palette indexes, whose mean would name an unrelated colour.
                        return pal[index * 4 + byteOfEntry];
                    });
            }
            return px;
        }
        const int32_t stride = c->srcDesc.pixelStride[0];
        const auto pixelAt = [stride](const uint8_t* r, int32_t cc) -> uint32_t {
            const uint8_t* p = r + int64_t(cc) * stride;
            uint32_t v = 0;
            // Collecting the bytes low first needs no alignment, handles 3-byte pixels and never
            // reads past the pixel, as a 32-bit load could.
            for (int k = 0; k < stride; ++k) v |= uint32_t(p[k]) << (8 * k);
            return v;
        };
        const MPP_PLANE_LAYOUT& l = c->srcLayout;
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t bits = l.chanBits[ch];
            const int32_t pos = l.chanPos[ch];
            px.c[ch] = Interpolated(ch, col.col, wx, [&](const uint8_t* r, int32_t cc) -> int32_t {
                if (bits == 0) return 0;
                // Narrow channels are moved to the top of the byte without filling the low bits,
                // so a 5-bit 31 becomes 248, not 255. Shifting back in Write restores the exact
                // value.
                return int32_t(((pixelAt(r, cc) >> pos) & ((1u << bits) - 1)) << (8 - bits));
            });
        }
        // Alpha comes from the upper left sample alone and is not interpolated, even when the
        // colours are. The context's alpha replaces it if both flags are set.
        if (srcAlpha_) px.alpha = int32_t(pixelAt(row_[0], col.col) >> 24);
        if (contextAlpha_) px.alpha = c->alpha;
        return px;
    }

    void Convert(Pixel* px) {
        const MPP_CONVERT_CONTEXT* c = ctx_;
        switch (c->convClass) {
            case MPP_CLASS_YUV_TO_RGB: {
                // The block holds the byte clamp table and, at word offsets, the Y, U and V
                // tables, so it must be aligned for 32-bit access.
                const uint32_t* w = reinterpret_cast<const uint32_t*>(c->lut);
                const uint32_t yt = w[c->yTableOffset + px->c[0]];
                const uint32_t ut = w[c->uTableOffset + px->c[1]];
                const uint32_t vt = w[c->vTableOffset + px->c[2]];
                // Each chroma word carries two shares: the upper part feeds B for U and R for V,
                // and the low 16 bits feed green. The shift by 16 lifts the green share to the
                // scale of the luma word and drops the other. The top 12 bits of each sum index
                // the clamp table without a bounds check, so BuildLookupBlock has to keep the sums
                // inside it.
                uint32_t idx[3] = {(vt + yt) >> 20, (((ut + vt) << 16) + yt) >> 20,
                                   (ut + yt) >> 20};  // R, G, B
                const bool sixteen = c->dstInfo.depth == 16;
                for (int ch = 0; ch < 3; ++ch) {
                    // The bits lost at one pixel are added to the next, before the lookup. With 5
                    // bits, error 3 and index 100, the sum 103 gives 103 >> 3 = 12 and leaves 7;
                    // the next 100 becomes 107, giving 13 and leaving 3. The error runs on across
                    // rows and is not reset within the band.
                    if (c->dither) idx[ch] += uint32_t(err_[ch]);
                    const int32_t bits = c->dstLayout.chanBits[ch];
                    px->c[ch] = c->lut[sixteen ? (idx[ch] >> (8 - bits)) : idx[ch]];
                    if (c->dither) err_[ch] = int32_t(idx[ch]) & mask_[ch];
                }
                px->alpha = c->alpha;
                break;
            }
            case MPP_CLASS_RGB_TO_YUV: {
                const int32_t* t = reinterpret_cast<const int32_t*>(c->lut);
                // The channels are copied first because the results overwrite the same array.
                const int32_t r = px->c[0], g = px->c[1], b = px->c[2];
                // Each sum is 16.16 fixed point and is shifted once, after adding. No offset is
                // added and the mask wraps instead of clamping, so the table entries must include
                // any offset and keep the sum within 0 to 255.
                px->c[0] = ((t[r] + t[256 + g] + t[512 + b]) >> 16) & 0xFF;
                px->c[1] = ((t[768 + r] + t[1024 + g] + t[1280 + b]) >> 16) & 0xFF;
                // The table at 1280 serves twice, for B in U and for R in V, so a change to its
                // entries alters both.
                px->c[2] = ((t[1280 + r] + t[1536 + g] + t[1792 + b]) >> 16) & 0xFF;
                break;
            }
            case MPP_CLASS_YUV_TO_YUV:
                // Luma has its own 256-byte map and U and V share the second. Without the
                // adjustment the samples pass through unchanged.
                if (c->adjustTable) {
                    px->c[0] = c->lut[px->c[0]];
                    px->c[1] = c->lut[256 + px->c[1]];
                    px->c[2] = c->lut[256 + px->c[2]];
                }
                break;
            default:
                break;
        }
    }

    void Write(int32_t x, int32_t y, const Pixel& px) {
        const MPP_CONVERT_CONTEXT* c = ctx_;
        const MPP_PLANE_LAYOUT& dl = c->dstLayout;
        if (dstCode_ == MPP_FMT_RGB) {
            uint8_t* p = dst_[0] + int64_t(plane_[0].ax.Index(x)) * plane_[0].xAdv;
            // After a YUV conversion to 16 bits the channels already have their final width and
            // must not be shifted again. Otherwise they are 8-bit values, and 248 becomes 31 in a
            // 5-bit field.
            const bool reduced = c->convClass == MPP_CLASS_YUV_TO_RGB && c->dstInfo.depth == 16;
            uint32_t v = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t value =
                    reduced ? uint32_t(px.c[ch]) : uint32_t(px.c[ch]) >> (8 - dl.chanBits[ch]);
                if (dl.chanBits[ch]) v |= value << dl.chanPos[ch];
            }
            if (alphaByte_ >= 0) {
                const bool fromYuv = c->convClass == MPP_CLASS_YUV_TO_RGB;
                // The alpha byte is replaced only when the pixel has an alpha to give; otherwise
                // it stays as the channels left it.
                if (fromYuv || srcAlpha_ || contextAlpha_) {
                    v &= ~(0xFFu << (8 * alphaByte_));
                    v |= uint32_t(px.alpha & 0xFF) << (8 * alphaByte_);
                }
            }
            const int32_t bytes = c->dstInfo.depth / 8;
            // Writing bytes low first fixes the memory order on any host and suits 24-bit and
            // unaligned pixels: 0xF800 is stored as 00, then F8.
            for (int k = 0; k < bytes; ++k) p[k] = uint8_t(v >> (8 * k));
            return;
        }
        int64_t yOff = int64_t(plane_[0].ax.Index(x)) * plane_[0].xAdv;
        if (IsSwappedLumaYUV422(dstCode_)) {
            // The pair's other luma byte: one original stride to the right for an
            // even destination column, to the left for an odd one.
            const int32_t s = c->dstStrideOrig[0];
            // The parity must be that of the real destination column. When mirroring a width of 8
            // from origin 0, kernel column 0 lands in column 7, so its luma goes one stride to the
            // left although x is even.
            yOff += (DestinationColumn(x, y) & 1) ? -s : s;
        }
        dst_[0][yOff] = uint8_t(px.c[0]);
        if (dstCode_ == MPP_FMT_GREY) return;
        // Chroma is written for every pixel without averaging, so where several pixels share a
        // sample the last one visited decides it.
        for (int i = 1; i < 3; ++i)
            dst_[i][int64_t(plane_[i].ax.Index(x)) * plane_[i].xAdv] = uint8_t(px.c[i]);
    }

    // The destination column of kernel pixel (x, y).
    int32_t DestinationColumn(int32_t x, int32_t y) const {
        // Undoes the rotation first and then the mirror. With origin 10 and width 8, position 10
        // maps to 20 + 8 - 1 - 10 = 17, and 17 maps back to 10.
        const MPP_CONVERT_CONTEXT* c = ctx_;
        const int32_t k = c->swapXY ? y : x;
        const int32_t org = c->param.dstOrgX;
        return c->mirror ? 2 * org + c->dstInfo.width - 1 - k : k;
    }

    MIntRect b_;
    const int32_t* srcPitch_;
    uint8_t* const* srcPlane_;
    const MPP_CONVERT_CONTEXT* ctx_;
    DestinationPlane plane_[3];
    uint8_t* dst_[3] = {nullptr, nullptr, nullptr};  // the current row of each plane
    bool bilinear_[3];
    const uint8_t* row_[3];
    int64_t next_[3];
    int32_t wy_ = 0;
    MPP_FORMAT_CODE srcCode_, dstCode_;
    bool indexed_;
    bool srcAlpha_;
    bool contextAlpha_;
    int32_t alphaByte_;
    int32_t mask_[3] = {0, 0, 0};
    int32_t err_[3] = {0, 0, 0};
};

}  // namespace
}  // namespace lupex::convert

int32_t ANY_ANY_C_SLOW(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                       uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                       const MPP_CONVERT_CONTEXT* ctx) {
    // An empty or inverted band counts as done and touches no plane.
    if (band->left >= band->right || band->top >= band->bottom) return 0;
    // The paths are tried in this order and the first to return true must have finished the whole
    // band, since nothing more is drawn. The plain route skips them and forces the per-pixel loop.
    if (ctx->route != kRouteGenericPlain &&
        (GenericCopyPath(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx) ||
         GenericYuvFastPath(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx) ||
         GenericRgb32ToYuyvPath(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx) ||
         GenericYuyvToRgb32Path(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx)))
        return 0;
    GenericBand(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx).Run();
    return 0;
}
