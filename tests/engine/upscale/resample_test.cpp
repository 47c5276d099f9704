// The cubic scaler's tables against the closed form of the kernel, its
// scalers against a tap-by-tap model and a floating-point reference, and the
// shifted-crop resampling: copies where the output only moves, strips equal to
// the whole-image resampling of the shifted crop (an independent separable
// model at 2x and 4x), bad arguments and exhausted memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::test::OwnedImage;
using lupex::test::PhotoLuma;
using lupex::test::Plane;
using lupex::test::Rng;

// A table with its own arrays.
struct Table {
    // The parameter block holds bare pointers into the vectors below, which own the memory. A
    // copied Table would still point into the arrays of the first one, so a Table is built in
    // place and passed by reference.
    OSR_BICUBIC_TABLE t{};
    std::vector<int32_t> rw, ri, cw, ci;
    std::vector<int16_t> buffer;
    // Four weights and one index per output row and column. bufferSamples has to cover a source
    // row in samples, so callers with two bytes per pixel pass twice the width.
    Table(int sw, int sh, int dw, int dh, int bufferSamples)
        : rw(4 * dh), ri(dh), cw(4 * dw), ci(dw), buffer(bufferSamples) {
        // The pointers are set before the init call, which fills the arrays behind them.
        t.rowWeights = rw.data();
        t.rowIndices = ri.data();
        t.columnWeights = cw.data();
        t.columnIndices = ci.data();
        t.rowBuffer = buffer.data();
        OSR_VideoBicubicParInit(&t, sw, sh, dw, dh);
    }
};

// Cubic convolution with a = -1.
double KeysMinus1(double x) {
    x = std::fabs(x);
    // At distance 0.5 this gives 1 - 0.5 + 0.125 = 0.625, and at 1.5 the next branch gives -0.125.
    // Times 64 these are the 40 and -8 that the table test expects.
    if (x <= 1) return 1 - 2 * x * x + x * x * x;
    if (x < 2) return 4 - 8 * x + 5 * x * x - x * x * x;
    return 0;
}

TEST(VideoBicubic, TablesFollowTheKernel) {
    // t = 0.5: (-8, 40, 40, -8) in Q6 and (-16, 80, 80, -16) in Q7.
    Table half(1, 1, 2, 2, 8);
    // The first four weights belong to output 0, so output 1 starts at offset 4. With one sample
    // enlarged to two it lies at 0.5.
    EXPECT_EQ(std::vector<int32_t>(half.rw.begin() + 4, half.rw.end()),
              (std::vector<int32_t>{-8, 40, 40, -8}));
    EXPECT_EQ(std::vector<int32_t>(half.cw.begin() + 4, half.cw.end()),
              (std::vector<int32_t>{-16, 80, 80, -16}));
    // Output 0 lies exactly on a sample. The second of the four taps is that sample and takes the
    // full weight, 64 in Q6.
    EXPECT_EQ(std::vector<int32_t>(half.rw.begin(), half.rw.begin() + 4),
              (std::vector<int32_t>{0, 64, 0, 0}));
    // 100 columns to 150: zones 1 and 3; column 149 has index 99.
    Table z(100, 40, 150, 120, 200);
    // The expected zones equal dst / src and 2 x dst / src, truncated: 150 / 100 gives 1 and 3,
    // 120 / 40 gives 3 and 6. The last zone counts the outputs whose fourth tap falls past the
    // source: rows 114 to 119 have index 38 or more, and 38 + 2 passes row 39.
    EXPECT_EQ(z.t.firstColumnZone, 1);
    EXPECT_EQ(z.t.lastColumnZone, 3);
    EXPECT_EQ(z.ci[149], 99);
    EXPECT_EQ(z.t.firstRowZone, 3);
    EXPECT_EQ(z.t.lastRowZone, 6);
    EXPECT_EQ(z.ri[3], 1);  // dstH an exact multiple: row dstH / srcH has index 1
    // Every weight within one step of the closed form, and each pair's share
    // the rounded 1 - t.
    for (auto [sw, dw] : {std::pair{37, 100}, std::pair{100, 37}, std::pair{640, 1920}}) {
        // An enlargement by a fraction, a reduction, and an exact factor of 3.
        Table t(sw, 8, dw, 8, sw);
        for (int i = 0; i < dw; ++i) {
            // The position is computed in float and only then widened. The indices are compared
            // exactly, and a product taken in double could fall on the other side of a whole
            // number.
            const double h = double(float(i) * (float(sw) / float(dw)));
            const double frac = h - std::floor(h);
            EXPECT_EQ(t.ci[i], int(std::floor(h)));
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(t.cw[4 * i + k], 128 * KeysMinus1(frac - (k - 1)), 1.0)
                    << i << " " << k;
            // With a = -1 the two left taps together carry 1 - t: at t = 0.5 they are -16 + 80 =
            // 64, half of 128.
            EXPECT_NEAR(t.cw[4 * i] + t.cw[4 * i + 1], 128 * (1 - frac), 1.0);
        }
    }
}

// The rule tap by tap, from the table: vertical pass with clamped rows >> 6,
// horizontal with clamped columns >> 7, clamped.
int ModelSample(const std::vector<uint8_t>& s, int pitch, int stride, int offset, int count,
                int rows, const Table& t, int x, int y) {
    auto clampi = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
    int taps[4];
    for (int k = 0; k < 4; ++k) {
        // Clamping repeats the border sample, counted in samples of the channel and not in bytes;
        // stride and offset then find the byte.
        const int c = clampi(t.ci[x] - 1 + k, 0, count - 1);
        int v = 0;
        for (int r = 0; r < 4; ++r)
            v += t.rw[4 * y + r] *
                 s[size_t(clampi(t.ri[y] - 1 + r, 0, rows - 1)) * pitch + stride * c + offset];
        // The column sum is truncated but not clamped. Two white rows between black ones give 80 x
        // 255 >> 6 = 318 at t = 0.5, and the horizontal pass must see that value. A clamp at this
        // point would change the results at hard edges.
        taps[k] = v >> 6;
    }
    int v = 0;
    for (int k = 0; k < 4; ++k) v += t.cw[4 * x + k] * taps[k];
    return clampi(v >> 7, 0, 255);
}

// Widths count pixels, or UV pairs for layout 3, and not bytes.
struct LayoutCase {
    int layout;  // 0 plane, 1 YUY2, 2 UYVY, 3 UV pairs
    int sw, sh, dw, dh;
};

class VideoScalers : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VideoScalers, EqualTheTapModel) {
    const LayoutCase c = GetParam();
    const int bps = c.layout == 0 ? 1 : 2;  // bytes per pixel (per pair for UV)
    // The paddings differ and are not multiples of the pixel size, so a scaler that took a width
    // for a pitch would produce skewed rows.
    const int sp = bps * c.sw + 5, dp = bps * c.dw + 3;
    std::vector<uint8_t> src(size_t(sp) * c.sh), dst(size_t(dp) * c.dh + 16, 0xA5);
    Rng rng(uint64_t(c.layout) * 131 + c.sw);
    // About a quarter of the samples are forced to 0 or 255, which makes the kernel overshoot and
    // exercises the final clamp.
    for (auto& v : src) v = (rng.Below(4) == 0) ? uint8_t(rng.Below(2) * 255) : uint8_t(rng.Next());
    Table t(c.sw, c.sh, c.dw, c.dh, bps * c.sw);
    using Fn = void (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, OSR_BICUBIC_TABLE*);
    // The order must match the layout numbers, which index this array.
    const Fn fns[4] = {OSR_VideoBicubicUpScaler, OSR_VideoBicubicUpScaler_YUY2,
                       OSR_VideoBicubicUpScaler_UYVY, OSR_VideoBicubicUpScaler_420LP_UV};
    fns[c.layout](src.data(), dst.data(), c.sw, c.sh, c.dw, c.dh, sp, dp, &t.t);
    // One channel inside the interleaved bytes: the distance between its samples, the byte of its
    // first one, and how many samples it has in the source and in the output. mean marks the
    // channels with a rule of their own in the first row.
    struct Ch {
        int stride, offset, count, outputs;
        bool mean;
    };
    std::vector<Ch> chans;
    if (c.layout == 0) chans = {{1, 0, c.sw, c.dw, false}};
    // YUY2 repeats Y U Y V: luma sits on every second byte, U and V on every fourth, starting at 1
    // and 3. Chroma has half the samples, but it reads the same table because the ratio of the
    // widths is the same.
    if (c.layout == 1)
        chans = {{2, 0, c.sw, c.dw, false},
                 {4, 1, c.sw / 2, c.dw / 2, true},
                 {4, 3, c.sw / 2, c.dw / 2, true}};
    // UYVY swaps the roles of the bytes: luma starts at 1, chroma at 0 and 2.
    if (c.layout == 2)
        chans = {{2, 1, c.sw, c.dw, false},
                 {4, 0, c.sw / 2, c.dw / 2, true},
                 {4, 2, c.sw / 2, c.dw / 2, true}};
    if (c.layout == 3) chans = {{2, 0, c.sw, c.dw, false}, {2, 1, c.sw, c.dw, false}};
    for (const Ch& ch : chans)
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < ch.outputs; ++x) {
                int expect = ModelSample(src, sp, ch.stride, ch.offset, ch.count, c.sh, t, x, y);
                // In the top row the packed chroma outputs from 1 up to the first zone are the
                // truncated mean of the first two samples instead of the filtered value. With a
                // source two pixels wide there is one chroma sample, and the min makes the mean
                // that sample itself.
                if (ch.mean && y == 0 && x >= 1 && x <= t.t.firstColumnZone)
                    expect =
                        (src[ch.offset] + src[ch.stride * std::min(1, ch.count - 1) + ch.offset]) >>
                        1;
                ASSERT_EQ(dst[size_t(y) * dp + ch.stride * x + ch.offset], expect)
                    << "layout " << c.layout << " channel offset " << ch.offset << " at " << x
                    << "," << y;
            }
    // The padding after each row must keep its fill.
    for (int y = 0; y < c.dh; ++y)
        for (int b = bps * c.dw; b < dp; ++b) ASSERT_EQ(dst[size_t(y) * dp + b], 0xA5);
}

// Besides plain enlargements there are an unchanged size, a reduction, a 3 x 2 source where
// clamped taps occur at every output, and a packed source with a single chroma pair.
INSTANTIATE_TEST_SUITE_P(
    Layouts, VideoScalers,
    ::testing::Values(LayoutCase{0, 100, 37, 150, 91}, LayoutCase{0, 64, 48, 64, 48},
                      LayoutCase{0, 97, 60, 40, 25}, LayoutCase{0, 3, 2, 29, 17},
                      LayoutCase{1, 40, 20, 100, 44}, LayoutCase{2, 40, 20, 100, 44},
                      LayoutCase{1, 2, 3, 6, 5}, LayoutCase{3, 33, 21, 80, 50}));

// Against cubic convolution in double precision at the same positions,
// clamped taps: the two truncations stay within 2.
TEST(VideoBicubic, AgreesWithTheFloatingPointKernelOnAPhotograph) {
    const Plane in = PhotoLuma("coffee.png", 300, 200, 3);
    const int dw = 750, dh = 430;
    Table t(in.width, in.height, dw, dh, in.width);
    std::vector<uint8_t> out(size_t(dw) * dh);
    OSR_VideoBicubicUpScaler(in.data(), out.data(), in.width, in.height, dw, dh, in.pitch, dw,
                             &t.t);
    int worst = 0;
    double total = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // The same float positions as in the table, so that the comparison measures the
            // arithmetic of the filter and not a difference in position.
            const double hy = double(float(y) * (float(in.height) / float(dh)));
            const double hx = double(float(x) * (float(in.width) / float(dw)));
            const int iy = int(hy), ix = int(hx);
            double v = 0;
            // Sixteen taps in one step without rounding between the passes; coordinates outside
            // the picture repeat its border.
            for (int r = -1; r <= 2; ++r)
                for (int k = -1; k <= 2; ++k) {
                    const int sy = std::clamp(iy + r, 0, in.height - 1);
                    const int sx = std::clamp(ix + k, 0, in.width - 1);
                    v += KeysMinus1(hy - iy - r) * KeysMinus1(hx - ix - k) * in.at(sx, sy);
                }
            const int ref = std::clamp(int(std::lround(v)), 0, 255);
            worst = std::max(worst, std::abs(ref - out[size_t(y) * dw + x]));
            // The signed sum shows a constant shift, which the worst case alone would hide.
            // Truncation pulls the output down, so the differences lean to the positive side.
            total += ref - out[size_t(y) * dw + x];
        }
    // Two truncations (the first one magnified by the row taps' negative
    // lobes) and the weights rounded to Q6 / Q7 bound the error at hard edges;
    // on average the output sits within a level of the continuous kernel.
    EXPECT_LE(worst, 4);
    EXPECT_LT(std::fabs(total / (double(dw) * dh)), 1.0) << total / (double(dw) * dh);
    // A constant plane scales to itself.
    Plane flat(50, 40);
    // This holds only if each set of weights adds up exactly: with a row sum of 63 instead of 64,
    // 173 x 63 >> 6 would be 170.
    std::fill(flat.bytes.begin(), flat.bytes.end(), 173);
    Table ft(50, 40, 123, 77, 50);
    std::vector<uint8_t> fo(123 * 77);
    OSR_VideoBicubicUpScaler(flat.data(), fo.data(), 50, 40, 123, 77, flat.pitch, 123, &ft.t);
    EXPECT_TRUE(std::all_of(fo.begin(), fo.end(), [](uint8_t v) { return v == 173; }));
}

TEST(VideoBicubic, LeavesBadArgumentsAlone) {
    std::vector<uint8_t> src(64 * 64, 9), dst(128 * 128, 0xA5);
    Table t(64, 64, 128, 128, 128);
    // The copy shares its arrays with t and differs in the row buffer alone, so that is the single
    // reason for the refusal.
    OSR_BICUBIC_TABLE broken = t.t;
    broken.rowBuffer = nullptr;
    OSR_VideoBicubicUpScaler(src.data(), dst.data(), 64, 64, 128, 128, 64, 128, &broken);
    // One byte short in the source pitch, then in the destination pitch: a row would not fit in
    // either.
    OSR_VideoBicubicUpScaler(src.data(), dst.data(), 64, 64, 128, 128, 63, 128, &t.t);
    OSR_VideoBicubicUpScaler(src.data(), dst.data(), 64, 64, 128, 128, 64, 127, &t.t);
    OSR_VideoBicubicUpScaler(nullptr, dst.data(), 64, 64, 128, 128, 64, 128, &t.t);
    // Packed 4:2:2 needs two pixels for a chroma pair, so a width of 1 has nothing to read.
    OSR_VideoBicubicUpScaler_YUY2(src.data(), dst.data(), 1, 64, 128, 128, 64, 256, &t.t);
    OSR_VideoBicubicUpScaler(src.data(), dst.data(), 0, 64, 128, 128, 64, 128, &t.t);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xA5; }));
    // The init function returns nothing to check; these calls only have to come back without
    // touching memory they were not given.
    OSR_VideoBicubicParInit(nullptr, 1, 1, 2, 2);
    OSR_VideoBicubicParInit(&t.t, 0, 1, 2, 2);
}

// ---- Shifted-crop resampling ----

// Independent fixed-phase upsampling of a line by f: samples on the
// multiples of f, the four-tap phases (linear in the first and last gaps, or
// everywhere for chroma), the last sample repeated.
std::vector<int> UpsampleLine(const std::vector<int>& s, int outputs, int f, bool cubic) {
    std::vector<int> out(outputs);
    const int n = int(s.size());
    for (int x = 0; x < outputs; ++x) {
        const int k = x / f, ph = x % f;
        // Positions at or after the last sample have no right neighbour and repeat it. For n
        // samples that covers the outputs from (n - 1) x f on.
        if (k >= n - 1) {
            out[x] = s[n - 1];
            continue;
        }
        if (ph == 0) {
            out[x] = s[k];
            continue;
        }
        const int a = s[k], b = s[k + 1];
        int v;
        // The four-tap phases need s[k - 1] and s[k + 2]; in the first and last gap one of them
        // does not exist.
        if (!cubic || k == 0 || k + 2 > n - 1) {
            const int q = ph * 4 / f;  // quarter position 1, 2 or 3
            // With a = 10 and b = 20 the three positions give (30 + 20 + 2) >> 2 = 13, (10 + 20 +
            // 1) >> 1 = 15 and (10 + 60 + 2) >> 2 = 18.
            v = q == 2 ? (a + b + 1) >> 1 : q == 1 ? (3 * a + b + 2) >> 2 : (a + 3 * b + 2) >> 2;
        } else {
            const int p = s[k - 1], nn = s[k + 2];
            const int q = ph * 4 / f;
            // The quarter weights are the a = -1 kernel in 64ths: 57 / 64 at distance 0.25 and -9
            // / 64 at 1.25. The half weights are not from that kernel, which would give -2, 10,
            // 10, -2 in 16ths; the two sets cannot be derived from one formula.
            v = q == 2   ? (-p + 9 * a + 9 * b - nn + 8) >> 4
                : q == 1 ? (-9 * p + 57 * a + 19 * b - 3 * nn + 32) >> 6
                         : (-3 * p + 19 * a + 57 * b - 9 * nn + 32) >> 6;
            // Two bright samples between dark ones overshoot: (9 x 255 + 9 x 255 + 8) >> 4 = 287.
            v = std::clamp(v, 0, 255);
        }
        out[x] = v;
    }
    return out;
}

// The separable model of a whole channel: rows, then between rows.
std::vector<int> UpsampleChannel(const uint8_t* s, int pitch, int stride, int offset, int cw,
                                 int ch, int w, int h, int f, bool cubic) {
    // The order of the passes matters: each line is rounded and clamped before the columns are
    // filtered, so columns first could give other values.
    std::vector<std::vector<int>> rows(ch);
    for (int y = 0; y < ch; ++y) {
        std::vector<int> line(cw);
        for (int x = 0; x < cw; ++x) line[x] = s[size_t(y) * pitch + stride * x + offset];
        rows[y] = UpsampleLine(line, w, f, cubic);
    }
    std::vector<int> out(size_t(w) * h);
    for (int x = 0; x < w; ++x) {
        std::vector<int> col(ch);
        for (int y = 0; y < ch; ++y) col[y] = rows[y][x];
        const std::vector<int> up = UpsampleLine(col, h, f, cubic);
        for (int y = 0; y < h; ++y) out[size_t(y) * w + x] = up[y];
    }
    return out;
}

// dx and dy move the crop in source pixels; positive values move it right and down.
struct Shift {
    uint32_t format;
    int dx, dy;
    float scale;
    int width = 240;  // of the output; 180 rows
};

// The history slot of one case: a frame, the crop and its shifted twin, the
// previous output and the new one.
struct Slot {
    // The members are initialised in the order of their declaration. The crop sizes are made even
    // so that the chroma planes get whole halves: 180 / 1.7 is 105.9 and becomes 104.
    int W, H, cropW, cropH;
    OwnedImage frame, reference, out;
    MIntRect rect, moved;
    Slot(uint32_t f, int w, int h, float scale, int dx, int dy)
        : W(w),
          H(h),
          cropW(int(w / scale) & ~1),
          cropH(int(h / scale) & ~1),
          frame(f, 700, 500, 6),
          reference(f, w, h, 4),
          out(f, w, h, 10, 0xA5) {
        // The luma is written after the random fill, so the photograph stays in the luma plane and
        // the chroma keeps its random bytes.
        frame.Randomize(11);
        const Plane photo = PhotoLuma("astronaut.png", 700, 500);
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 700; ++x) frame.Y(x, y) = photo.at(x, y);
        reference.Randomize(12);
        // Starting at (100, 80) leaves room for the shifts in both directions. The largest one,
        // (250, 180) at 1.5, ends at column 510 and row 380 of the 700 x 500 frame.
        rect = {100, 80, 100 + cropW, 80 + cropH};
        moved = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
};

// Bytes of plane p at (x, y) of an image (x in bytes).
uint8_t At(const OwnedImage& im, int p, int x, int y) {
    return im.d.plane[p][size_t(y) * im.d.pitch[p] + x];
}

class ShiftedCrop : public ::testing::TestWithParam<Shift> {};

// Copies from the reference where the output only moves; strips equal to the
// full-image resampling of the shifted crop: the cubic scaler and the bilinear
// resize, or the separable fixed-phase model at 2x and 4x.
TEST_P(ShiftedCrop, MovesTheReferenceAndResamplesTheStrips) {
    const Shift c = GetParam();
    Slot s(c.format, c.width, 180, c.scale, c.dx, c.dy);
    ASSERT_EQ(
        GetEnhanceImage(nullptr, &s.frame.d, &s.reference.d, &s.out.d, c.scale, &s.rect, &s.moved),
        MOK);
    // Width of the strip in output pixels: the shift times the scale, rounded up, limited to the
    // output and made even so that chroma gets half of it. A shift of 3 at 1.5 gives 4.5, then 5,
    // then 4.
    auto border = [&](int d, int limit) {
        return std::min(int(std::ceil(double(float(std::abs(d)) * c.scale))), limit) & ~1;
    };
    const int bx = border(c.dx, s.W), by = border(c.dy, s.H);
    const int fixed = c.scale == 2.0f ? 2 : c.scale == 4.0f ? 4 : 0;
    const bool planar = c.format == OSVL_PAF_I420;
    // The whole-image resampling of the shifted crop, plane by plane.
    std::vector<std::vector<int>> full(3);
    const uint8_t* cy =
        s.frame.d.plane[0] + size_t(s.moved.top) * s.frame.d.pitch[0] + s.moved.left;
    // At 2x and 4x the expected values come from the model above. At other scales they come from
    // the exported scaler run on the whole crop, so this test then checks the placing of the
    // strips, while the filter has its own tests.
    if (fixed) {
        full[0] =
            UpsampleChannel(cy, s.frame.d.pitch[0], 1, 0, s.cropW, s.cropH, s.W, s.H, fixed, true);
    } else {
        Table t(s.cropW, s.cropH, s.W, s.H, s.cropW);
        std::vector<uint8_t> y(size_t(s.W) * s.H);
        OSR_VideoBicubicUpScaler(cy, y.data(), s.cropW, s.cropH, s.W, s.H, s.frame.d.pitch[0], s.W,
                                 &t.t);
        full[0].assign(y.begin(), y.end());
    }
    const int cw = s.W / 2, chh = s.H / 2;
    for (int p = 1; p <= (planar ? 2 : 1); ++p) {
        const int channels = planar ? 1 : 2;
        // The crop corner is halved with truncation, so an odd left edge of 103 starts at chroma
        // column 51. The byte offset then counts both channels of an interleaved plane.
        const uint8_t* cc = s.frame.d.plane[p] + size_t(s.moved.top / 2) * s.frame.d.pitch[p] +
                            (s.moved.left / 2) * channels;
        if (fixed) {
            full[p].assign(size_t(cw) * channels * chh, 0);
            // Each channel is enlarged by itself and written back interleaved; the false selects
            // the linear phases for chroma.
            for (int k = 0; k < channels; ++k) {
                const auto up = UpsampleChannel(cc, s.frame.d.pitch[p], channels, k, s.cropW / 2,
                                                s.cropH / 2, cw, chh, fixed, false);
                for (size_t i = 0; i < up.size(); ++i) full[p][i * channels + k] = up[i];
            }
        } else {
            // The table is made for this plane's sizes and channel count, and freed as soon as the
            // plane is done. The row range 0 to chh asks for the whole plane.
            BL_RESIZE_TABLE* bl = nullptr;
            ASSERT_EQ(
                ImageResize_AllocMem_BL(nullptr, s.cropW / 2, s.cropH / 2, channels, cw, chh, &bl),
                MOK);
            std::vector<uint8_t> v(size_t(cw) * channels * chh);
            ImageResize_BL(cc, s.cropW / 2, s.cropH / 2, s.frame.d.pitch[p], channels, v.data(), cw,
                           chh, 0, chh, cw * channels, &bl);
            MMemFree(nullptr, bl);
            full[p].assign(v.begin(), v.end());
        }
    }
    for (int p = 0; p <= (planar ? 2 : 1); ++p) {
        const int div = p ? 2 : 1, channels = (p && !planar) ? 2 : 1;
        const int w = s.W / div, h = s.H / div, bxp = bx / div, byp = by / div;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A crop that moves right makes the picture move left, which leaves the strip on
                // the right. With dx = 3 and bx = 4, columns 0 to 235 are copied from four columns
                // further right and 236 to 239 are resampled. A pixel is a copy only if it lies
                // outside both strips; when the border equals the output size no pixel is copied.
                const bool copied =
                    (c.dx >= 0 ? x < w - bxp : x >= bxp) && (c.dy >= 0 ? y < h - byp : y >= byp);
                for (int k = 0; k < channels; ++k) {
                    const int got = At(s.out, p, channels * x + k, y);
                    int expect;
                    if (copied) {
                        const int rx = c.dx >= 0 ? x + bxp : x - bxp;
                        const int ry = c.dy >= 0 ? y + byp : y - byp;
                        expect = At(s.reference, p, channels * rx + k, ry);
                    } else {
                        expect = full[p][(size_t(y) * w + x) * channels + k];
                    }
                    ASSERT_EQ(got, expect) << "plane " << p << " at " << x << "," << y
                                           << (copied ? " (copied)" : " (strip)");
                }
            }
    }
}

// In the 0.9 case the border is 0.9 rounded up to 1 and made even, which is 0, so that output is a
// plain copy.
INSTANTIATE_TEST_SUITE_P(
    Shifts, ShiftedCrop,
    ::testing::Values(Shift{OSVL_PAF_NV21, 3, 0, 1.5f},      // bx = 4, right strip
                      Shift{OSVL_PAF_NV21, -3, 0, 1.5f},     // left strip
                      Shift{OSVL_PAF_I420, 5, -7, 1.7f},     // right and top strips
                      Shift{OSVL_PAF_NV12, -4, 6, 2.5f},     // left and bottom
                      Shift{OSVL_PAF_NV21, 0, 2, 2.0f},      // by = 4, fixed half phases
                      Shift{OSVL_PAF_I420, -5, 3, 4.0f},     // fixed quarter phases
                      Shift{OSVL_PAF_NV12, 3, -3, 4.0f},     // strips off the 4-grid
                      Shift{OSVL_PAF_NV21, 1, 0, 0.9f},      // a reduction
                      Shift{OSVL_PAF_I420, 250, 180, 1.5f},  // borders beyond the output
                      // Rows wider than the fixed phases' column chunks.
                      Shift{OSVL_PAF_NV12, 0, 3, 2.0f, 1100},
                      Shift{OSVL_PAF_I420, -2, -2, 4.0f, 1100}));

TEST(ShiftedCrop, StillCropsCopyAndSubPixelShiftsMoveNothing) {
    for (float scale : {1.5f, 2.0f, 4.0f}) {
        Slot s(OSVL_PAF_NV21, 240, 180, scale, 0, 0);
        ASSERT_EQ(GetEnhanceImage(nullptr, &s.frame.d, &s.reference.d, &s.out.d, scale, &s.rect,
                                  &s.moved),
                  MOK);
        EXPECT_EQ(s.out.Luma(), s.reference.Luma());
    }
    // |dx| x s = 0.4: ceiling 1, bit 0 cleared: no strip and no move in x.
    Slot s(OSVL_PAF_I420, 240, 180, 0.4f, 1, 0);
    // The slot's own crops would be about 450 rows high at this scale and run past the frame's 500
    // rows, so smaller ones of equal size take their place.
    s.rect = {100, 80, 200, 180};
    s.moved = {101, 80, 201, 180};
    ASSERT_EQ(
        GetEnhanceImage(nullptr, &s.frame.d, &s.reference.d, &s.out.d, 0.4f, &s.rect, &s.moved),
        MOK);
    EXPECT_EQ(s.out.Luma(), s.reference.Luma());
}

TEST(ShiftedCrop, RefusesBadArgumentsAndReportsExhaustedMemory) {
    Slot s(OSVL_PAF_NV21, 240, 180, 1.5f, 3, 2);
    // Taken before the first refused call, so the comparison at the end covers every refusal on
    // this output as well as the failed allocation.
    const auto untouched = s.out.planes[0];
    auto call = [&](const OSVLOFFSCREEN* fr, const OSVLOFFSCREEN* ref, OSVLOFFSCREEN* out,
                    float scale, const MIntRect* r, const MIntRect* m, MMemHandle mem = nullptr) {
        return GetEnhanceImage(mem, fr, ref, out, scale, r, m);
    };
    EXPECT_EQ(call(nullptr, &s.reference.d, &s.out.d, 1.5f, &s.rect, &s.moved), MERR_INVALID_PARAM);
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &s.out.d, 1.5f, nullptr, &s.moved),
              MERR_INVALID_PARAM);
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &s.out.d, 0.0f, &s.rect, &s.moved),
              MERR_INVALID_PARAM);
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &s.out.d, NAN, &s.rect, &s.moved),
              MERR_INVALID_PARAM);
    // The crop ends at column 760 of a frame 700 wide.
    MIntRect outside = {600, 80, 600 + s.cropW, 80 + s.cropH};
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &s.out.d, 1.5f, &s.rect, &outside),
              MERR_INVALID_PARAM);
    // The shifted crop must have the size of the first one; two columns less are refused.
    MIntRect smaller = {s.moved.left, s.moved.top, s.moved.right - 2, s.moved.bottom};
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &s.out.d, 1.5f, &s.rect, &smaller),
              MERR_INVALID_PARAM);
    OwnedImage otherSize(OSVL_PAF_NV21, 238, 180);
    EXPECT_EQ(call(&s.frame.d, &otherSize.d, &s.out.d, 1.5f, &s.rect, &s.moved),
              MERR_INVALID_PARAM);
    OwnedImage packed(OSVL_PAF_YUYV, 240, 180);
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &packed.d, 1.5f, &s.rect, &s.moved),
              MERR_INVALID_PARAM);
    // A copy of the descriptor, so that dropping the chroma pointer leaves the slot's own output
    // intact for the calls after it.
    OSVLOFFSCREEN noChroma = s.out.d;
    noChroma.plane[1] = nullptr;
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &noChroma, 1.5f, &s.rect, &s.moved),
              MERR_INVALID_PARAM);
    // A pool too small for the tables: 4, and the destination untouched.
    std::vector<uint8_t> block(4096);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(call(&s.frame.d, &s.reference.d, &s.out.d, 1.5f, &s.rect, &s.moved, pool),
              MERR_NO_MEMORY);
    EXPECT_EQ(s.out.planes[0], untouched);
}

// The exported strip helpers on their own give the bytes GetEnhanceImage
// gives, and ignore what they cannot serve.
TEST(ShiftedCrop, StripHelpersMatchTheWholeCall) {
    // Shift (4, 2) at 1.5: borders 6 and 2.
    Slot s(OSVL_PAF_NV21, 240, 180, 1.5f, 4, 2);
    ASSERT_EQ(
        GetEnhanceImage(nullptr, &s.frame.d, &s.reference.d, &s.out.d, 1.5f, &s.rect, &s.moved),
        MOK);
    OwnedImage mine(OSVL_PAF_NV21, 240, 180, 10, 0xA5);
    // The part that only moves, copied from (6, 2) to the origin: 240 - 6 = 234 columns and 180 -
    // 2 = 178 rows. The helpers then fill the rest.
    ASSERT_EQ(otvCopyImageRect(&s.reference.d, &mine.d, 6, 2, 0, 0, 234, 178), MOK);
    Table t(s.cropW, s.cropH, 240, 180, 240);
    BL_RESIZE_TABLE* bl = nullptr;
    ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, s.cropW / 2, s.cropH / 2, 2, 120, 90, &bl), MOK);
    otvResampleLumaShifted(&s.frame.d, &mine.d, 1.5f, s.moved.left, s.moved.top, 6, 2, &t.t,
                           s.cropW);
    // The chroma helper takes the corner and the borders in chroma units, half of the luma values:
    // 6 and 2 become 3 and 1.
    Nor_Bilinear_Rigion_NV21(&s.frame.d, &mine.d, s.moved.left / 2, s.moved.top / 2, 3, 1, 1.5f,
                             &bl);
    EXPECT_TRUE(mine.SameBytes(s.out));
    // Each of the three calls lacks something: no frame, no table, and NV21 images given to the
    // I420 helper. The image must stay as it was.
    otvResampleLumaShifted(nullptr, &mine.d, 1.5f, 0, 0, 6, 4, &t.t, s.cropW);
    otvResampleChromaShifted(&s.frame.d, &mine.d, 1.5f, 0, 0, 6, 4, nullptr, s.cropW, s.cropH);
    Nor_Bilinear_Rigion_I420(&s.frame.d, &mine.d, 0, 0, 3, 2, 1.5f, &bl);
    EXPECT_TRUE(mine.SameBytes(s.out));
    // A uniform refill of the table: step 1 / scale, clamped at the last column.
    EXPECT_EQ(ImageResize_Init_BL(&bl, 2, 120, 90, 2.0f), MOK);
    EXPECT_EQ(ImageResize_Init_BL(&bl, 2, 120, 90, -1.0f), MERR_INVALID_PARAM);
    BL_RESIZE_TABLE* none = nullptr;
    EXPECT_EQ(ImageResize_Init_BL(&none, 2, 120, 90, 2.0f), MERR_NO_MEMORY);
    // The table is read as plain words: the first is the number of the first output column that
    // reaches the last source column, or the column count if none does. The column entries hold
    // the index in the low half and the Q7 weight of the next sample in the high half.
    const int32_t* words = reinterpret_cast<const int32_t*>(bl);
    const int32_t* cols = words + 1 + 2 * 2 * 120;
    EXPECT_EQ(cols[3], 1 | (64 << 16));  // 3 x 0.5 = 1.5
    // 119 x 0.5 = 59.5, the same half weight of 64.
    EXPECT_EQ(cols[119], 59 | (64 << 16));
    EXPECT_EQ(words[0], 120);  // no column reaches index 119
    EXPECT_EQ(ImageResize_Init_BL(&bl, 2, 120, 90, 0.5f), MOK);
    EXPECT_EQ(cols[60], 119);  // 60 x 2 = 120 reaches the last column: weight 0
    EXPECT_EQ(words[0], 60);
    MMemFree(nullptr, bl);
}

}  // namespace

// ---- Single-plane Catmull-Rom resizing ----

namespace {

// Entry i is a pair of Q10 weights, for the distances i / 1024 and 1 + i / 1024. There are 1025
// pairs because both ends, 0 and 1024, are looked up.
std::vector<int32_t> Kernel() {
    std::vector<int32_t> k(2 * 1025);
    EXPECT_EQ(InitCubicCoeffTab(k.data()), 1025);
    return k;
}

TEST(CubicResize, KernelEntries) {
    const std::vector<int32_t> k = Kernel();
    const std::pair<int, std::pair<int, int>> spots[] = {
        {0, {1024, 0}}, {256, {888, -71}}, {512, {576, -63}}, {768, {232, -23}}, {1024, {0, 0}}};
    for (auto [i, c] : spots) {
        EXPECT_EQ(k[2 * i], c.first) << i;
        EXPECT_EQ(k[2 * i + 1], c.second) << i;
    }
    EXPECT_EQ(InitCubicCoeffTab(nullptr), 0);
}

// The rule per output sample with the library's kernel: taps clamped to the
// plane, Q10 horizontal sums, Q20 vertical sum rounded.
int ModelCatmull(const Plane& in, const std::vector<int32_t>& k, int dw, int dh, int x, int y) {
    // The fraction is rounded to 1/1024, so a position just below a whole number can give 1024
    // without its integer part moving up.
    auto frac = [](float v) { return std::clamp(int(v * 1024.0f + 0.5f), 0, 1024); };
    const float fx = float(in.width) / float(dw) * float(x);
    const float fy = float(in.height) / float(dh) * float(y);
    const int px = int(fx), py = int(fy), f = frac(fx - float(px)), e = frac(fy - float(py));
    // The kernel is even, so the two right taps read the entry mirrored at 1024 - fr. For fr = 256
    // the weights are -71, 888, 232 and -23.
    auto w = [&](int fr, int t) {
        return t == 0   ? k[2 * fr + 1]
               : t == 1 ? k[2 * fr]
               : t == 2 ? k[2 * (1024 - fr)]
                        : k[2 * (1024 - fr) + 1];
    };
    // Half of 2^20, which rounds the final shift to the nearest level.
    int64_t o = 0x80000;
    for (int r = 0; r < 4; ++r) {
        const int sy = std::clamp(py - 1 + r, 0, in.height - 1);
        int64_t h = 0;
        for (int t = 0; t < 4; ++t)
            h += int64_t(w(f, t)) * in.at(std::clamp(px - 1 + t, 0, in.width - 1), sy);
        o += w(e, r) * h;
    }
    return std::clamp(int(o >> 20), 0, 255);
}

TEST(CubicResize, FollowsTheRuleAndTheContinuousKernel) {
    const std::vector<int32_t> k = Kernel();
    // An enlargement by uneven factors, a reduction, an exact doubling, and a tiny plane that
    // shrinks in width while it grows in height.
    for (auto [sw, sh, dw, dh] : {std::array{200, 150, 517, 301}, std::array{301, 211, 120, 97},
                                  std::array{64, 48, 128, 96}, std::array{7, 9, 5, 23}}) {
        Plane in = PhotoLuma("rocket.jpg", sw, sh, 3);
        std::vector<uint8_t> out(size_t(dw + 5) * dh, 0xA5);
        // Starts empty; the call fills in the two allocations, and both are freed at the end of
        // each round.
        OSR_CUBIC_CACHE cache{};
        ASSERT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), sw, sh, in.pitch, out.data(), dw, dh,
                                       dw + 5, &cache),
                  MOK);
        int worst = 0;
        for (int y = 0; y < dh; ++y) {
            for (int x = 0; x < dw; ++x) {
                const int got = out[size_t(y) * (dw + 5) + x];
                ASSERT_EQ(got, ModelCatmull(in, k, dw, dh, x, y))
                    << sw << "->" << dw << " " << x << "," << y;
                // Catmull-Rom in double precision at the same positions.
                const double fx = double(float(sw) / float(dw) * float(x));
                const double fy = double(float(sh) / float(dh) * float(y));
                auto cr = [](double d) {
                    d = std::fabs(d);
                    return d <= 1  ? 1.5 * d * d * d - 2.5 * d * d + 1
                           : d < 2 ? -0.5 * d * d * d + 2.5 * d * d - 4 * d + 2
                                   : 0.0;
                };
                double v = 0;
                for (int r = -1; r <= 2; ++r)
                    for (int t = -1; t <= 2; ++t)
                        v += cr(fy - std::floor(fy) - r) * cr(fx - std::floor(fx) - t) *
                             in.at(std::clamp(int(fx) + t, 0, sw - 1),
                                   std::clamp(int(fy) + r, 0, sh - 1));
                // The model above proves the exact bytes; this measures how far the integer rule
                // itself is from the continuous kernel.
                worst = std::max(worst, std::abs(got - std::clamp(int(std::lround(v)), 0, 255)));
            }
            for (int b = dw; b < dw + 5; ++b) ASSERT_EQ(out[size_t(y) * (dw + 5) + b], 0xA5);
        }
        EXPECT_LE(worst, 2) << sw << "->" << dw;
        MMemFree(nullptr, cache.block);
        MMemFree(nullptr, cache.kernel);
    }
}

// Positions on source samples copy them; a constant plane stays within 1 of
// itself (the weights at the half position sum to 1026, not 1024).
TEST(CubicResize, GridPositionsAndConstantPlanes) {
    Plane in = PhotoLuma("astronaut.png", 50, 40);
    std::vector<uint8_t> out(100 * 80);
    OSR_CUBIC_CACHE cache{};
    ASSERT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), 50, 40, in.pitch, out.data(), 100, 80, 100,
                                   &cache),
              MOK);
    // At factor 2 the even outputs have fraction 0, where the weights are 0, 1024, 0, 0. The sum
    // is then v x 2^20 plus the rounding half, and the shift gives v back.
    for (int y = 0; y < 80; y += 2)
        for (int x = 0; x < 100; x += 2) ASSERT_EQ(out[size_t(y) * 100 + x], in.at(x / 2, y / 2));
    for (int v : {0, 100, 127, 200, 255}) {
        Plane flat(50, 40);
        std::fill(flat.bytes.begin(), flat.bytes.end(), uint8_t(v));
        ASSERT_EQ(ImageResize_Cubic_C1(nullptr, flat.data(), 50, 40, flat.pitch, out.data(), 100,
                                       80, 100, &cache),
                  MOK);
        // At the half position in both axes the gain is 1026 x 1026 / 2^20 = 1.0039. After
        // rounding 127 gives 127.997, which is still 127, while 128 gives 129.0005, which is 129.
        // The error therefore begins at 128, and 255 is held by the clamp.
        for (uint8_t o : out) ASSERT_LE(std::abs(int(o) - v), v >= 128 ? 1 : 0) << v;
    }
    MMemFree(nullptr, cache.block);
    MMemFree(nullptr, cache.kernel);
}

// A cache made for one pair of widths serves another: the block is made anew
// (a wider output would not fit it).
TEST(CubicResize, CacheFollowsTheSizes) {
    Plane in = PhotoLuma("coffee.png", 120, 80);
    OSR_CUBIC_CACHE cache{};
    std::vector<uint8_t> a(240 * 160), b(500 * 300), fresh(500 * 300);
    ASSERT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), 120, 80, in.pitch, a.data(), 240, 160, 240,
                                   &cache),
              MOK);
    // With unchanged sizes the second call must keep this block instead of making a new one.
    void* first = cache.block;
    ASSERT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), 120, 80, in.pitch, a.data(), 240, 160, 240,
                                   &cache),
              MOK);
    EXPECT_EQ(cache.block, first);
    ASSERT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), 120, 80, in.pitch, b.data(), 500, 300, 500,
                                   &cache),
              MOK);
    // An empty cache gives the reference result for the large size, which the reused cache has to
    // match byte for byte.
    OSR_CUBIC_CACHE other{};
    ASSERT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), 120, 80, in.pitch, fresh.data(), 500, 300,
                                   500, &other),
              MOK);
    EXPECT_EQ(b, fresh);
    for (OSR_CUBIC_CACHE* c : {&cache, &other}) {
        MMemFree(nullptr, c->block);
        MMemFree(nullptr, c->kernel);
    }
}

TEST(CubicResize, RefusesBadArguments) {
    Plane in(40, 30);
    std::vector<uint8_t> out(80 * 60, 0xA5);
    OSR_CUBIC_CACHE cache{};
    auto call = [&](int sw, int sh, int dw, int dh, OSR_CUBIC_CACHE* c, MMemHandle mem = nullptr) {
        return ImageResize_Cubic_C1(mem, in.data(), sw, sh, in.pitch, out.data(), dw, dh, dw, c);
    };
    EXPECT_EQ(call(40, 30, 80, 60, nullptr), MERR_INVALID_PARAM);
    // A side of 4 is refused in the source as well as in the output, while the 7 x 9 to 5 x 23
    // case above shows that 5 is accepted.
    EXPECT_EQ(call(4, 30, 80, 60, &cache), MERR_INVALID_PARAM);
    EXPECT_EQ(call(40, 30, 80, 4, &cache), MERR_INVALID_PARAM);
    EXPECT_EQ(call(0, 30, 80, 60, &cache), MERR_INVALID_PARAM);
    // The source pitch is one byte shorter than a row.
    EXPECT_EQ(ImageResize_Cubic_C1(nullptr, in.data(), 40, 30, 39, out.data(), 80, 60, 80, &cache),
              MERR_INVALID_PARAM);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0xA5; }));
    // Equal sizes copy without a cache being made.
    EXPECT_EQ(call(40, 30, 40, 30, &cache), MOK);
    EXPECT_EQ(cache.block, nullptr);
    std::vector<uint8_t> block(2048);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    // The cache is still empty after the plain copy, so this call has to allocate, and the pool of
    // 2048 bytes cannot hold what it needs: the kernel alone is 2050 words of four bytes.
    EXPECT_EQ(call(40, 30, 80, 60, &cache, pool), MERR_NO_MEMORY);
    int32_t* rows[4] = {nullptr, nullptr, nullptr, nullptr};
    const std::vector<int32_t> k = Kernel();
    std::vector<int32_t> cols(160);
    // The inner function reports failure as 0. Here the four row buffers are null; in the next
    // call the source is missing as well.
    EXPECT_EQ(Resize_Bicubic_8u_C1(in.data(), 40, 30, in.pitch, out.data(), 80, 60, 80, 0, 80,
                                   cols.data(), k.data(), rows),
              0);
    EXPECT_EQ(Resize_Bicubic_8u_C1(nullptr, 40, 30, in.pitch, out.data(), 80, 60, 80, 0, 80,
                                   cols.data(), k.data(), rows),
              0);
    // Freed through the pool's handle, since that is the memory the last allocating call was
    // given.
    MMemFree(pool, cache.block);
    MMemFree(pool, cache.kernel);
}

}  // namespace
