// Every SIMD pixel row primitive against its scalar reference, on the lookup
// blocks of real passes (every colour space, strong contrast and saturation),
// random and extreme samples, every length up to a few vector widths and every
// alignment of the buffers.
#include "convert/pixel_rows.h"
#include "convert_test_util.h"

#include <algorithm>

namespace lupex::test {
namespace {

using convert::PixelRows;

// The SSE4.2 set comes as a reference and is on the list unconditionally, while the AVX2 getter
// returns a pointer that may be null. Where it is null, the tests simply run with one variant and
// do not fail.
std::vector<const PixelRows*> Variants() {
    std::vector<const PixelRows*> v = {&convert::Sse42PixelRows()};
    if (convert::Avx2PixelRows()) v.push_back(convert::Avx2PixelRows());
    return v;
}

// About one byte in eight is forced to 0 and one in eight to 255, so saturation at both ends turns
// up even in short rows. The rest take the top byte of a draw.
void FillEdgy(Rng* rng, uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rng->Below(8);
        p[i] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(rng->Next() >> 24);
    }
}

// The context of a pass between the two ids, with the adjustments given.
struct PassContext {
    // The images are only 16x16 because nothing is converted through the handle; the tests borrow
    // the lookup blocks built for its first pass.
    Handle h;
    PassContext(uint32_t dst, uint32_t src, int32_t brightness, int32_t contrast,
                int32_t saturation)
        : h(Desc(dst, 16, 16), Desc(src, 16, 16), [&] {
              MPP_PARAM p = Param(0, 0, 1);
              p.brightness = brightness;
              p.contrast = contrast;
              p.saturation = saturation;
              return p;
          }()) {}
    // Follows the handle to its first pass without a check, so it is valid only once creation has
    // succeeded. The reference points into what the handle holds, so the PassContext has to stay
    // alive while it, or tables taken from it, are in use.
    const MPP_CONVERT_CONTEXT& ctx() const { return *h.get()->pass1->context; }
};

struct Adjust {
    int32_t b, c, s;
};
// The entry without adjustment has to stay first: YuvToRgb24EveryInput recognises it by its
// address and runs all its forms on that entry alone.
constexpr Adjust kAdjust[] = {
    {0, 0, 0}, {40, 0, 0}, {-128, 128, 128}, {128, -128, 64}, {0, 64, -128}};

TEST(PixelRows, SimdMatchesScalar) {
    const PixelRows& ref = convert::ScalarPixelRows();
    // One generator feeds every case in turn, so the data of a case depends on all draws before
    // it. Adding or dropping a draw or a loop changes the input of everything that follows, and
    // the second variant sees other data than the first.
    Rng rng(7);
    // The four ids differ only in the bits 0x3000, which the level pass below also relies on.
    const uint32_t yuv[] = {0x50001811u, 0x50000811u, 0x50002811u, 0x50003811u};
    for (const PixelRows* k : Variants()) {
        for (const Adjust& adj : kAdjust)
            for (uint32_t space : yuv) {
                PassContext toRgb(0x16000777u, space, adj.b, adj.c, adj.s);
                PassContext toYuv(space, 0x16000777u, adj.b, adj.c, adj.s);
                // The target takes the source's 0x3000 bits with 0x1000 flipped: 0x50001811 leads
                // to 0x70000002 and 0x50002811 to 0x70003002. The two ids thus never agree in that
                // bit, and the pass needs a level map even when no adjustment is asked for.
                PassContext levels(0x70000002u | ((space & 0x3000u) ^ 0x1000u), space, adj.b, adj.c,
                                   adj.s);
                ASSERT_EQ(toRgb.h.status(), MOK);
                const convert::YuvRgbTables yt = convert::YuvRgbTablesOf(&toRgb.ctx());
                PassContext to565(0x15000454u, space, adj.b, adj.c, adj.s);
                ASSERT_EQ(to565.h.status(), MOK);
                const convert::YuvRgbTables yt16 = convert::YuvRgbTablesOf(&to565.ctx());
                // Without lanes the vector rows would pass the work to the scalar ones, and the
                // comparison would hold without testing anything.
                ASSERT_TRUE(yt16.lanes);
                // unadjusted 16-bit blocks have their U and V entries formed in lanes
                if (!adj.c && !adj.s) EXPECT_TRUE(yt16.formed) << std::hex << space;
                const convert::RgbYuvTables rt = convert::RgbYuvTablesOf(&toYuv.ctx());
                const MPP_CONVERT_CONTEXT& lc = levels.ctx();
                const convert::LevelMap lm[2] = {convert::LevelMapOf(&lc, 0),
                                                 convert::LevelMapOf(&lc, 1)};
                // Takes each length from 0 to 40, then 47, 54 and so on up to 96. The step of 7
                // keeps changing the remainder left after a block of 8, 16 or 32.
                for (int n = 0; n <= 100; n += (n < 40 ? 1 : 7)) {
                    const int align = int(rng.Below(4));
                    // The largest write is the two-row YUYV case: with m = n / 2 it ends at 8 * m
                    // + 4 plus the alignment, at most 4 * n + 7. The 64 spare bytes keep that
                    // inside the buffer even for n = 0 and leave filler behind each row.
                    const size_t size = 6 * size_t(n) + 64;
                    std::vector<uint8_t> a(size), b(size), c(size), x(size, 0x5A), x2(size, 0x5A),
                        y(size, 0xA5), y2(size, 0xA5);
                    FillEdgy(&rng, a.data(), size);
                    FillEdgy(&rng, b.data(), size);
                    FillEdgy(&rng, c.data(), size);
                    // Compares the buffers whole, not just the n pixels, so a byte written before
                    // or after the row shows up against the filler. The refill afterwards gives
                    // the next primitive the same clean ground, and any content a primitive needs
                    // beforehand has to be put in after the previous check.
                    const auto check = [&](const char* what) {
                        ASSERT_EQ(x, x2) << what << " n " << n << " align " << align << " id "
                                         << std::hex << space;
                        ASSERT_EQ(y, y2) << what << " n " << n << " align " << align;
                        std::fill(x.begin(), x.end(), 0x5A);
                        std::fill(x2.begin(), x2.end(), 0x5A);
                        std::fill(y.begin(), y.end(), 0xA5);
                        std::fill(y2.begin(), y2.end(), 0xA5);
                    };
                    // Pixel k takes its chroma from sample (k >> shift) * step, so shift 1 shares
                    // a sample between two pixels and step 2 skips every other byte, as
                    // interleaved chroma needs.
                    for (int32_t shift : {0, 1})
                        for (int32_t step : {1, 2})
                            for (bool rgbOrder : {false, true}) {
                                ref.yuvToRgb24(x.data() + align, a.data() + align, b.data(),
                                               c.data(), n, shift, step, yt, rgbOrder);
                                k->yuvToRgb24(x2.data() + align, a.data() + align, b.data(),
                                              c.data(), n, shift, step, yt, rgbOrder);
                                check("yuvToRgb24");
                                ref.yuvToRgb32(x.data() + align, a.data() + align, b.data(),
                                               c.data(), n, shift, step, yt, rgbOrder, 0x77);
                                k->yuvToRgb32(x2.data() + align, a.data() + align, b.data(),
                                              c.data(), n, shift, step, yt, rgbOrder, 0x77);
                                check("yuvToRgb32");
                            }
                    // YUYV rows, one row and two
                    for (bool rgbOrder : {false, true})
                        for (int32_t rows : {1, 2}) {
                            // Two rows of half the length keep the total within the buffers sized
                            // for n pixels.
                            const int32_t m = rows > 1 ? n / 2 : n;
                            // The second output row starts 4 bytes after the first ends, so filler
                            // between them catches an overrun of the first row. For n = 20, m is
                            // 10 and dp is 44.
                            const int64_t dp = rows > 1 ? 4 * m + 4 : 0;
                            // The odd distance gives the second source row another alignment than
                            // the first: for m = 10 it starts 23 bytes on.
                            const int64_t sp = rows > 1 ? 2 * m + 3 : 0;
                            ref.yuyvToRgb32(x.data() + align, dp, a.data() + align, sp, m, rows, yt,
                                            rgbOrder, 0x77);
                            k->yuyvToRgb32(x2.data() + align, dp, a.data() + align, sp, m, rows, yt,
                                           rgbOrder, 0x77);
                            check("yuyvToRgb32");
                        }
                    for (int32_t shift : {0, 1})
                        for (int32_t step : {1, 2})
                            for (bool bgr : {false, true})
                                for (bool gathered : {false, true}) {
                                    // luma entries formed from their slope, or gathered
                                    convert::YuvRgbTables t16 = yt16;
                                    // Changes only the copy made for this round; yt16 keeps its
                                    // slope for the rounds that form the entries.
                                    if (gathered) t16.ySlope = 0;
                                    ref.yuvTo565(x.data() + align, a.data() + align, b.data(),
                                                 c.data(), n, shift, step, t16, bgr);
                                    k->yuvTo565(x2.data() + align, a.data() + align, b.data(),
                                                c.data(), n, shift, step, t16, bgr);
                                    check("yuvTo565");
                                }
                    for (int32_t byte = 0; byte < 4; ++byte) {
                        std::copy(b.begin(), b.begin() + 4 * n, x.begin());
                        std::copy(b.begin(), b.begin() + 4 * n, x2.begin());
                        for (int32_t step : {1, 2}) {
                            // check() has just overwritten both outputs with filler, so the pixels
                            // must be put back before each step. The primitive replaces one byte
                            // in four, and the other three have to come through unchanged, which
                            // random pixels show better than a constant.
                            std::copy(b.begin(), b.begin() + 4 * n, x.begin());
                            std::copy(b.begin(), b.begin() + 4 * n, x2.begin());
                            // The count shrinks with the step so that the source bytes reached
                            // stay the same: n = 21 gives 21 samples at step 1 and 10 at step 2.
                            ref.copyByteOf4(x.data(), a.data() + align, n / step, byte, step);
                            k->copyByteOf4(x2.data(), a.data() + align, n / step, byte, step);
                            check("copyByteOf4");
                        }
                    }
                    ref.bgr24To565(x.data() + align, a.data() + align, n);
                    k->bgr24To565(x2.data() + align, a.data() + align, n);
                    check("bgr24To565");
                    for (bool second : {false, true}) {
                        ref.bgr32ToYuyv(x.data() + align, a.data() + align, n / 2, rt, second);
                        k->bgr32ToYuyv(x2.data() + align, a.data() + align, n / 2, rt, second);
                        check("bgr32ToYuyv");
                    }
                    // The source starts at the buffer's beginning while the output is shifted by
                    // the alignment, so the two are not aligned alike.
                    ref.bgr24ToY(x.data() + align, a.data(), n, rt);
                    k->bgr24ToY(x2.data() + align, a.data(), n, rt);
                    check("bgr24ToY");
                    for (int32_t step : {1, 2}) {
                        // This primitive has two outputs, U into x and V into y, which is why
                        // check() also compares y with y2.
                        ref.bgr24ToUv(x.data() + align, y.data(), a.data() + align, n / step, step,
                                      rt);
                        k->bgr24ToUv(x2.data() + align, y2.data(), a.data() + align, n / step, step,
                                     rt);
                        check("bgr24ToUv");
                    }
                    // Both maps of the pass are tried, since each has its own start and gain.
                    for (const convert::LevelMap& m : lm) {
                        ref.mapBytes(x.data() + align, a.data(), n, m);
                        k->mapBytes(x2.data() + align, a.data(), n, m);
                        check("mapBytes");
                    }
                    for (int32_t step : {1, 2}) {
                        ref.packYuyv(x.data() + align, a.data(), b.data() + align, c.data(), n / 2,
                                     step);
                        k->packYuyv(x2.data() + align, a.data(), b.data() + align, c.data(), n / 2,
                                    step);
                        check("packYuyv");
                    }
                    // Bilinear pixels: offsets that never step back, weights
                    // with 0, 0x8000 and the extremes, the row read no further
                    // than its last pixel needs.
                    for (int32_t bpp = 1; bpp <= 4; ++bpp) {
                        // One entry more than needed, so that data() still points at real storage
                        // when n is 0.
                        std::vector<int32_t> off(size_t(n) + 1);
                        std::vector<uint16_t> wt(size_t(n) + 1);
                        // The first column is 0 to 2 and each step adds 0 to 3, so columns repeat
                        // as in enlarging and are skipped as in reducing. With 3 bytes a pixel,
                        // columns 0, 0, 3 give offsets 0, 0, 9.
                        int32_t col = int32_t(rng.Below(3));
                        for (int i = 0; i < n; ++i) {
                            off[size_t(i)] = bpp * col;
                            const uint32_t r = rng.Below(6);
                            // The fixed weights 0, 0x8000 and 0xFFFF come up in half of the draws.
                            // They are the places where rounding and a signed reading of a 16-bit
                            // weight would first differ from the scalar result.
                            wt[size_t(i)] = uint16_t(r == 0   ? 0
                                                     : r == 1 ? 0x8000
                                                     : r == 2 ? 0xFFFF
                                                              : rng.Next() >> 16);
                            col += int32_t(rng.Below(4));
                        }
                        // the last pixel with its neighbour, or alone
                        const int64_t readable = n ? off[size_t(n - 1)] + 2 * bpp : 0;
                        // Allocated afresh at this size instead of reusing a, so a read well past
                        // the limit leaves the allocation, where a sanitizer can see it. The extra
                        // byte keeps the row from being empty when n is 0.
                        std::vector<uint8_t> row(size_t(readable) + 1);
                        FillEdgy(&rng, row.data(), row.size());
                        // Half of the time the last weight becomes 0, so that the neighbour adds
                        // nothing to that pixel. The test of n guards the index n - 1.
                        if (n) wt[size_t(n - 1)] = uint16_t(rng.Below(2) ? 0 : wt[size_t(n - 1)]);
                        // none kept, or one of the pixel's bytes
                        const int32_t keep = int32_t(rng.Below(uint32_t(bpp) + 1)) - 1;
                        ref.lerpPixels(x.data() + align, row.data(), off.data(), wt.data(), n, bpp,
                                       readable, keep);
                        k->lerpPixels(x2.data() + align, row.data(), off.data(), wt.data(), n, bpp,
                                      readable, keep);
                        check("lerpPixels");
                        // Halving reads two source pixels for each output pixel. Up to 3 bytes a
                        // pixel that always fits in 6 * n + 64, but with 4 it needs 2 * n + align
                        // <= 64, so lengths above 32 are left out.
                        if (2 * bpp * size_t(n) + size_t(align) <= size) {
                            ref.halvePixels(x.data() + align, a.data(), b.data() + align, n, bpp);
                            k->halvePixels(x2.data() + align, a.data(), b.data() + align, n, bpp);
                            check("halvePixels");
                        }
                    }
                }
            }
    }
}

// YUV to RGB reads no byte outside the samples its pixels take and writes none
// outside its pixels: every plane in a buffer of its exact size, which the
// sanitizers watch, at every length up to several blocks.
TEST(PixelRows, YuvToRgb24StaysInsideItsRow) {
    const PixelRows& ref = convert::ScalarPixelRows();
    PassContext toRgb(0x16000777u, 0x50001811u, 0, 0, 0);
    PassContext video(0x16000777u, 0x50000811u, 0, 0, 0);
    Rng rng(11);
    // Two colour spaces are enough here, because the test is about which bytes are touched and
    // SimdMatchesScalar covers the values.
    for (const PassContext* pc : {&toRgb, &video}) {
        const convert::YuvRgbTables t = convert::YuvRgbTablesOf(&pc->ctx());
        // Rows without lanes fall back to the scalar code, which would leave the vector loads
        // unwatched.
        ASSERT_TRUE(t.lanes);
        for (const PixelRows* k : Variants())
            for (int32_t shift : {0, 1})
                for (int32_t step : {1, 2})
                    for (int32_t n = 1; n <= 140; ++n) {
                        // Ends exactly at the last chroma sample used. For n = 5, shift 1 and step
                        // 2 the samples are at 0, 2 and 4, so cn is 5 and the byte that would
                        // follow sample 4 in interleaved chroma does not exist. A load that takes
                        // whole pairs at the end of the row would step outside.
                        const size_t cn = size_t((n - 1) >> shift) * size_t(step) + 1;
                        // Plain arrays have no spare capacity or padding, so the first byte beyond
                        // a row already lies outside the allocation.
                        std::unique_ptr<uint8_t[]> y(new uint8_t[size_t(n)]), u(new uint8_t[cn]),
                            v(new uint8_t[cn]), got(new uint8_t[3 * size_t(n)]);
                        rng.Fill(y.get(), size_t(n));
                        rng.Fill(u.get(), cn);
                        rng.Fill(v.get(), cn);
                        std::vector<uint8_t> want(3 * size_t(n));
                        ref.yuvToRgb24(want.data(), y.get(), u.get(), v.get(), n, shift, step, t,
                                       true);
                        k->yuvToRgb24(got.get(), y.get(), u.get(), v.get(), n, shift, step, t,
                                      true);
                        ASSERT_TRUE(std::equal(want.begin(), want.end(), got.get()))
                            << "n " << n << " shift " << shift << " step " << step;
                    }
    }
}

// YUV to RGB over its whole input domain: every luma with every pair of chroma
// samples, on the blocks of every colour space and adjustment above, through
// the pair-sharing row of planar chroma; the other forms (one sample a pixel,
// interleaved chroma) differ only in how they load and place the samples and
// take the whole domain on the default blocks. A row of 65536 pixels holds
// every luma with every V for one U, laid out so that every form gives the
// same pixels.
TEST(PixelRows, YuvToRgb24EveryInput) {
    const PixelRows& ref = convert::ScalarPixelRows();
    // 256 lumas times 256 values of V, one pixel for each pair.
    constexpr int32_t kN = 65536;
    struct Form {
        int32_t shift, step;
        std::vector<uint8_t> u, v;
    };
    // Shift 1 with step 1 comes first and so becomes forms.front(), the planar form that every
    // block is run through. Changing the loop order would change which form the adjusted blocks
    // test.
    std::vector<Form> forms;
    for (int32_t shift : {1, 0})
        for (int32_t step : {1, 2}) {
            // pixel k takes V = k >> 8 from sample (k >> shift) * step
            Form f{shift, step, std::vector<uint8_t>(2 * kN + 64),
                   std::vector<uint8_t>(2 * kN + 64)};
            // Writes the V that the pixels of sample c expect. With shift 1, sample 128 serves
            // pixels 256 and 257 and holds 256 >> 8 = 1. The two pixels of a pair always agree on
            // V, since it changes only at multiples of 256.
            for (int32_t c = 0; c < (kN >> shift); ++c)
                f.v[size_t(c) * size_t(step)] = uint8_t((c << shift) >> 8);
            forms.push_back(std::move(f));
        }
    std::vector<uint8_t> y(kN), want(3 * kN), got(3 * kN);
    // The cast keeps the low byte, so pixel 0x1234 has luma 0x34 and V 0x12.
    for (int32_t k = 0; k < kN; ++k) y[size_t(k)] = uint8_t(k);
    // Counts the blocks that were really compared, so the test cannot pass by skipping them all.
    int blocks = 0;
    for (const Adjust& adj : kAdjust)
        for (uint32_t space : {0x50001811u, 0x50000811u, 0x50002811u, 0x50003811u}) {
            PassContext toRgb(0x16000777u, space, adj.b, adj.c, adj.s);
            ASSERT_EQ(toRgb.h.status(), MOK);
            const convert::YuvRgbTables t = convert::YuvRgbTablesOf(&toRgb.ctx());
            if (!t.lanes) continue;  // the vector rows hand such blocks to the scalar ones
            ++blocks;
            // Compares addresses, which works only because adj is a reference into kAdjust; a copy
            // would never match, and only the first form would run on any block.
            const size_t used = &adj == kAdjust ? forms.size() : 1;
            // V and luma are fixed in the row, so only U is rewritten between rounds. The 256
            // rounds of 65536 pixels cover all 16777216 inputs of a block.
            for (int32_t uu = 0; uu < 256; ++uu) {
                for (size_t i = 0; i < used; ++i)
                    for (int32_t c = 0; c < (kN >> forms[i].shift); ++c)
                        forms[i].u[size_t(c) * size_t(forms[i].step)] = uint8_t(uu);
                const Form& f0 = forms.front();
                // The scalar row runs once for each U, through the first form. Its pixels serve as
                // the answer for all forms and variants, because the forms differ in layout and
                // not in samples.
                ref.yuvToRgb24(want.data(), y.data(), f0.u.data(), f0.v.data(), kN, f0.shift,
                               f0.step, t, false);
                for (const PixelRows* k : Variants())
                    for (size_t i = 0; i < used; ++i) {
                        const Form& f = forms[i];
                        k->yuvToRgb24(got.data(), y.data(), f.u.data(), f.v.data(), kN, f.shift,
                                      f.step, t, false);
                        ASSERT_TRUE(want == got)
                            << std::hex << space << std::dec << " adjust " << adj.b << " " << adj.c
                            << " " << adj.s << " shift " << f.shift << " step " << f.step << " u "
                            << uu;
                    }
            }
        }
    EXPECT_GE(blocks, 12);  // every pass without contrast and saturation
}

// The pass builder marks a block for the vector rows only where their lane
// arithmetic gives every entry: here every entry of every block is checked
// against that arithmetic, and the blocks of default passes are all marked.
TEST(PixelRows, VectorTablesAreTheBlocks) {
    for (const Adjust& adj : kAdjust)
        for (uint32_t space : {0x50001811u, 0x50000811u, 0x50002811u, 0x50003811u}) {
            PassContext toRgb(0x16000777u, space, adj.b, adj.c, adj.s);
            const MPP_CONVERT_CONTEXT& c = toRgb.ctx();
            // The same block is read in two ways: as 32-bit words for the Y, U and V entries,
            // whose offsets count words, and through lut itself for the clamp table at its start.
            const uint32_t* w = reinterpret_cast<const uint32_t*>(c.lut);
            if (c.vectorTables) {
                // The lane arithmetic as the context documents it, in wrapping
                // 32-bit lanes.
                const int32_t* t = c.laneTerms;
                // Multiplies and adds as unsigned, where overflow wraps as it does in a vector
                // lane, and turns signed only for the shift, so negative sums keep their sign.
                // With start 0 and i = 3, a gain of 4096 gives 3 and a gain of -4096 gives -3.
                const auto shift12 = [](int32_t start, int32_t gain, uint32_t i) {
                    return int32_t(uint32_t(start) + i * uint32_t(gain)) >> 12;
                };
                // Packs two results into one word with a bias of 1 << 29. The low one is masked
                // first, or a negative value would spill its sign bits into the high half: high 2
                // and low -2 give 0x20020000 + 0xFFFE = 0x2002FFFE.
                const auto term = [&](int32_t hs, int32_t hg, int32_t ls, int32_t lg, uint32_t i) {
                    return (uint32_t(shift12(hs, hg, i)) << 16) +
                           (uint32_t(shift12(ls, lg, i)) & 0xFFFFu) + (1u << 29);
                };
                for (uint32_t i = 0; i < 256; ++i) {
                    ASSERT_EQ(w[c.yTableOffset + i], i * uint32_t(t[0]));
                    // The U entries have no start for their low half, so 0 stands there, while the
                    // V entries below carry their own in t[6].
                    ASSERT_EQ(w[c.uTableOffset + i], term(t[1], t[2], 0, t[3], i)) << i;
                    ASSERT_EQ(w[c.vTableOffset + i], term(t[4], t[5], t[6], t[7], i)) << i;
                }
                // The clamp table is biased by 512: index 512 stands for 0, 612 for 100, and 767
                // and above for 255. Sums from -512 to 767 can thus be looked up without a
                // comparison.
                for (int k = 0; k < 1280; ++k)
                    ASSERT_EQ(c.lut[k], k < 512 ? 0 : std::min(k - 512, 255));
            }
            // Brightness alone must not cost a block its mark, so the {40, 0, 0} entry is held to
            // this as well.
            if (!adj.c && !adj.s) EXPECT_TRUE(c.vectorTables) << std::hex << space;
            PassContext toYuv(space, 0x16000777u, adj.b, adj.c, adj.s);
            const int32_t* t = reinterpret_cast<const int32_t*>(toYuv.ctx().lut);
            EXPECT_TRUE(toYuv.ctx().vectorTables);
            // Each of the eight tables has to be a straight line set by its first two entries:
            // after 5 and 8, entry 10 must be 35. The vector rows can then multiply instead of
            // looking up.
            for (int k = 0; k < 8; ++k)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ(t[256 * k + i], t[256 * k] + i * (t[256 * k + 1] - t[256 * k]));
            // Built with the same flipped 0x1000 bit as in SimdMatchesScalar, so an adjust table
            // exists even for the entry without adjustment, which the assertion below requires.
            PassContext levels(0x70000002u | ((space & 0x3000u) ^ 0x1000u), space, adj.b, adj.c,
                               adj.s);
            const MPP_CONVERT_CONTEXT& l = levels.ctx();
            ASSERT_TRUE(l.adjustTable);
            EXPECT_TRUE(l.vectorTables);
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 256; ++i) {
                    // Here laneTerms holds a start and a gain for each of the two tables, with 16
                    // fraction bits instead of 12. A start of 32768 and a gain of 65536 map 7 to
                    // (32768 + 458752) >> 16 = 7, the start acting as rounding.
                    const int32_t v = (l.laneTerms[2 * k] + i * l.laneTerms[2 * k + 1]) >> 16;
                    // The line may leave the byte range under strong adjustments, so v is clamped
                    // before it is compared with the stored byte.
                    ASSERT_EQ(l.lut[256 * k + i], v < 0 ? 0 : v > 255 ? 255 : v) << k << " " << i;
                }
        }
}

}  // namespace
}  // namespace lupex::test
