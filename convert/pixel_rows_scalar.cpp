// The scalar references of the pixel row primitives.
#include "convert/pixel_rows.h"
#include "convert/rows.h"
#include "platform/cpu_features.h"

namespace lupex::convert {
namespace {

void YuvToRgb24(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
                int32_t shift, int32_t step, const YuvRgbTables& t, bool rgbOrder) {
    for (int32_t k = 0; k < n; ++k) {
        // Pixels share a sample when shift is 1, and step 2 skips every other chroma byte: shift 1
        // and step 2 give pixel 5 index (5 >> 1) * 2 = 4. As k starts from 0 at y, a vector
        // version must cut its tail at an even pixel when shift is 1.
        const int64_t c = int64_t(k >> shift) * step;
        uint8_t bgr[3];
        YuvToBgr(t, y[k], u[c], v[c], bgr);
        dst[3 * k] = bgr[rgbOrder ? 2 : 0];
        dst[3 * k + 1] = bgr[1];
        dst[3 * k + 2] = bgr[rgbOrder ? 0 : 2];
    }
}

void YuvToRgb32(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
                int32_t shift, int32_t step, const YuvRgbTables& t, bool rgbOrder, uint8_t alpha) {
    for (int32_t k = 0; k < n; ++k) {
        const int64_t c = int64_t(k >> shift) * step;
        uint8_t bgr[3];
        YuvToBgr(t, y[k], u[c], v[c], bgr);
        dst[4 * k] = bgr[rgbOrder ? 2 : 0];
        dst[4 * k + 1] = bgr[1];
        dst[4 * k + 2] = bgr[rgbOrder ? 0 : 2];
        dst[4 * k + 3] = alpha;
    }
}

void YuvTo565(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
              int32_t shift, int32_t step, const YuvRgbTables& t, bool bgr) {
    for (int32_t k = 0; k < n; ++k) {
        const int64_t c = int64_t(k >> shift) * step;
        const uint32_t yt = t.y[y[k]], ut = t.u[u[c]], vt = t.v[v[c]];
        // The sums wrap modulo 2^32, so the shifts leave 9 index bits for red and blue and 10 for
        // green. Green shifts ut + vt up by 16, which drops the high halves and adds the low ones
        // to the luma's top bits.
        const uint32_t r = t.clamp[(vt + yt) >> 23], b = t.clamp[(ut + yt) >> 23],
                       g = t.clamp[((((ut + vt) << 16) + yt) >> 22)];
        // Red 31 alone gives 0xF800, or 0x001F with bgr set; the low byte goes out first whatever
        // the host's byte order.
        const uint32_t w = bgr ? b << 11 | g << 5 | r : r << 11 | g << 5 | b;
        dst[2 * k] = uint8_t(w);
        dst[2 * k + 1] = uint8_t(w >> 8);
    }
}

// The other three bytes of a destination pixel stay as they were. With k 3 and step 2, pixel 1
// copies src[11] to dst[7].
void CopyByteOf4(uint8_t* dst, const uint8_t* src, int32_t n, int32_t k, int32_t step) {
    for (int32_t i = 0; i < n; ++i) dst[4 * i + k] = src[4 * int64_t(i) * step + k];
}

void Bgr24To565(uint8_t* dst, const uint8_t* bgr, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* p = bgr + 3 * int64_t(k);
        // Low bits are cut off, not rounded: B 255, G 128, R 8 give 0x0C1F.
        const uint32_t w =
            uint32_t(p[2] >> 3) << 11 | uint32_t(p[1] >> 2) << 5 | uint32_t(p[0] >> 3);
        dst[2 * k] = uint8_t(w);
        dst[2 * k + 1] = uint8_t(w >> 8);
    }
}

// n counts pairs, eight source bytes to four. The second flag moves U alone: V comes from the
// pair's second pixel either way.
void Bgr32ToYuyv(uint8_t* dst, const uint8_t* bgrx, int32_t n, const RgbYuvTables& t, bool second) {
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = bgrx + 8 * int64_t(i);
        const uint8_t* q = second ? p + 4 : p;
        dst[4 * i] = RgbToY(t.t, p[2], p[1], p[0]);
        dst[4 * i + 1] = RgbToU(t.t, q[2], q[1], q[0]);
        dst[4 * i + 2] = RgbToY(t.t, p[6], p[5], p[4]);
        dst[4 * i + 3] = RgbToV(t.t, p[6], p[5], p[4]);
    }
}

void YuyvToRgb32(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t srcPitch, int32_t n,
                 int32_t rows, const YuvRgbTables& t, bool rgbOrder, uint8_t alpha) {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* out = dst + r * dstPitch;
        const uint8_t* w = src + r * srcPitch;
        for (int32_t k = 0; k < n; ++k) {
            // Pixel 3 takes luma w[6], U w[5] and V w[7]. With an odd n the last pixel still reads
            // all of its pair's chroma.
            const uint8_t* pair = w + 4 * int64_t(k >> 1);
            uint8_t bgr[3];
            YuvToBgr(t, w[2 * int64_t(k)], pair[1], pair[3], bgr);
            out[4 * int64_t(k)] = bgr[rgbOrder ? 2 : 0];
            out[4 * int64_t(k) + 1] = bgr[1];
            out[4 * int64_t(k) + 2] = bgr[rgbOrder ? 0 : 2];
            out[4 * int64_t(k) + 3] = alpha;
        }
    }
}

void Bgr24ToY(uint8_t* y, const uint8_t* bgr, int32_t n, const RgbYuvTables& t) {
    for (int32_t k = 0; k < n; ++k) y[k] = RgbToY(t.t, bgr[3 * k + 2], bgr[3 * k + 1], bgr[3 * k]);
}

void Bgr24ToUv(uint8_t* u, uint8_t* v, const uint8_t* bgr, int32_t n, int32_t step,
               const RgbYuvTables& t) {
    for (int32_t k = 0; k < n; ++k) {
        // n counts chroma samples; step 2 skips pixels without averaging, so sample 3 starts at
        // byte 18.
        const uint8_t* p = bgr + 3 * int64_t(k) * step;
        u[k] = RgbToU(t.t, p[2], p[1], p[0]);
        v[k] = RgbToV(t.t, p[2], p[1], p[0]);
    }
}

void MapBytes(uint8_t* dst, const uint8_t* src, int32_t n, const LevelMap& m) {
    for (int32_t i = 0; i < n; ++i) dst[i] = m.map[src[i]];
}

void LerpPixels(uint8_t* h, const uint8_t* row, const int32_t* off, const uint16_t* w, int32_t n,
                int32_t bpp, int64_t, int32_t keep) {
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* a = row + off[i];
        for (int32_t c = 0; c < bpp; ++c) {
            const int32_t x = a[c];
            // The shift floors falling steps too: 20 towards 17 at weight 32768 is -98304 >> 16 =
            // -2, so 18. At weight 0 the neighbour is not read, so off may then name the row's
            // last pixel.
            h[bpp * i + c] =
                w[i] && c != keep ? uint8_t(x + (((a[bpp + c] - x) * int32_t(w[i])) >> 16)) : a[c];
        }
    }
}

void HalvePixels(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n, int32_t bpp) {
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < bpp; ++c) {
            const int32_t k = 2 * bpp * i + c;
            // Each row is floored before the two are averaged, as Half8 does in the vector
            // versions: 1, 2 over 2, 3 gives (1 + 2) >> 1 = 1, where a single shift of the whole
            // sum would give 2.
            dst[bpp * i + c] =
                uint8_t((((r0[k] + r0[k + bpp]) >> 1) + ((r1[k] + r1[k + bpp]) >> 1)) >> 1);
        }
}

void PackYuyv(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
              int32_t step) {
    for (int32_t i = 0; i < n; ++i) {
        dst[4 * i] = y[2 * i];
        dst[4 * i + 1] = u[int64_t(i) * step];
        dst[4 * i + 2] = y[2 * i + 1];
        dst[4 * i + 3] = v[int64_t(i) * step];
    }
}

}  // namespace

const PixelRows& ScalarPixelRows() {
    // Filled by position, in the same order as VectorPixelRows::Table(); the two lists must change
    // together.
    static const PixelRows k = {YuvToRgb24,  Bgr24ToY,    Bgr24ToUv,  MapBytes, LerpPixels,
                                HalvePixels, PackYuyv,    YuvToRgb32, YuvTo565, CopyByteOf4,
                                Bgr24To565,  Bgr32ToYuyv, YuyvToRgb32};
    return k;
}

const PixelRows& PixelRowsInUse() {
    // Picked on the first call and then kept. The AVX2 argument can be null, the other two cannot.
    static const PixelRows& chosen =
        *platform::PickForLevel(&ScalarPixelRows(), &Sse42PixelRows(), Avx2PixelRows());
    return chosen;
}

}  // namespace lupex::convert

namespace lupex::convert {

const PixelRows& Avx2PixelRowsTable();
const RowKernels* Avx2RowKernels();

// The row primitives' CPU test decides for these rows as well.
const PixelRows* Avx2PixelRows() {
    // The table function lives in the AVX2 unit, so it is called only once the row kernels are
    // known to be there.
    return Avx2RowKernels() ? &Avx2PixelRowsTable() : nullptr;
}

}  // namespace lupex::convert
