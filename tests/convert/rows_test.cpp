// Every SIMD row primitive against its scalar reference: random and edge
// values (0, 255, weights 0, 0x7FFF, 0x8000, 0xFFFF), every length up to a few
// vector widths, and every alignment of the buffers.
#include "convert/rows.h"
#include "convert_test_util.h"

namespace lupex::test {
namespace {

using convert::RowKernels;

// The SSE4.2 table is returned unconditionally, so the machine running the tests must have those
// instructions. The AVX2 table comes as a pointer that may be null, and is then left out.
std::vector<const RowKernels*> Variants() {
    std::vector<const RowKernels*> v = {&convert::Sse42RowKernels()};
    if (convert::Avx2RowKernels()) v.push_back(convert::Avx2RowKernels());
    return v;
}

// Random bytes biased toward the extremes.
void FillEdgy(Rng* rng, uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // One byte in eight is forced to 0 and one in eight to 255; the other six in eight take
        // the top byte of a random number. Extremes are where rounding and saturation mistakes
        // tend to show.
        const uint32_t r = rng->Below(8);
        p[i] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(rng->Next() >> 24);
    }
}

// Runs each kernel twice on the same input, the scalar one into `x` and `y` and the vector one
// into `x2` and `y2`, then compares the complete buffers.
TEST(RowKernels, SimdMatchesScalar) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(42);
    const uint16_t edgeWeights[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
    for (const RowKernels* k : Variants()) {
        // 140 bytes is four 32-byte vectors plus 12, so main loops, remainders and rows shorter
        // than a vector are all reached, as is the empty row.
        for (int n = 0; n <= 140; ++n) {
            for (int align = 0; align < 4; ++align) {
                // The widest kernels take 4 bytes per unit, as reverse32 does. The further 64
                // bytes hold the alignment offset and leave room after the row where a store past
                // its end is seen.
                const size_t size = 4 * size_t(n) + 64;
                std::vector<uint8_t> a(size), b(size), c(size), x(size), y(size), x2(size),
                    y2(size);
                // The extra element keeps the vector from being empty when `n` is 0.
                std::vector<uint16_t> w(size_t(n) + 1);
                FillEdgy(&rng, a.data(), size);
                FillEdgy(&rng, b.data(), size);
                FillEdgy(&rng, c.data(), size);
                // About one weight in three is drawn from the edge table; the others are random.
                for (auto& v : w)
                    v = rng.Below(3) ? uint16_t(rng.Next()) : edgeWeights[rng.Below(6)];
                // Half the time this is an exact edge weight, otherwise random bits are ORed into
                // it: 0x8000 with 0x1234 gives 0x9234.
                const uint16_t one =
                    edgeWeights[rng.Below(6)] | (rng.Below(2) ? 0 : uint16_t(rng.Next()));
                uint8_t* pa = a.data() + align;
                // The comparison covers the bytes around the row as well. An ASSERT inside a
                // lambda leaves only the lambda, so after a mismatch the remaining kernels still
                // run and report.
                const auto check = [&](const char* what) {
                    ASSERT_EQ(x, x2) << what << " n " << n << " align " << align;
                    ASSERT_EQ(y, y2) << what << " n " << n << " align " << align;
                };
                // Needed before each pair of calls: bytes left by the previous kernel could happen
                // to equal the expected ones and hide a store that was missed. The two outputs
                // have different fills so that they cannot be mistaken for one another.
                const auto reset = [&] {
                    std::fill(x.begin(), x.end(), 0x5A);
                    std::fill(x2.begin(), x2.end(), 0x5A);
                    std::fill(y.begin(), y.end(), 0xA5);
                    std::fill(y2.begin(), y2.end(), 0xA5);
                };
                reset();
                ref.interleave(x.data() + align, pa, b.data(), n);
                k->interleave(x2.data() + align, pa, b.data(), n);
                check("interleave");
                reset();
                ref.interleave(x.data() + align, pa, b.data(), n);
                // The streaming form is held to the plain scalar row, since it may differ in how
                // it stores but not in the bytes it produces.
                k->interleaveStream(x2.data() + align, pa, b.data(), n);
                check("interleaveStream");
                reset();
                // Here the second output starts at offset 0 and the first at `align`, so the two
                // are misaligned against each other; the streaming call below shifts both alike.
                ref.deinterleave(pa, x.data() + align, y.data(), n);
                k->deinterleave(pa, x2.data() + align, y2.data(), n);
                check("deinterleave");
                reset();
                ref.deinterleave(pa, x.data() + align, y.data() + align, n);
                k->deinterleaveStream(pa, x2.data() + align, y2.data() + align, n);
                check("deinterleaveStream");
                reset();
                ref.swapPairs(x.data() + align, pa, n);
                k->swapPairs(x2.data() + align, pa, n);
                check("swapPairs");
                reset();
                ref.reverse(x.data() + align, pa, n);
                k->reverse(x2.data() + align, pa, n);
                check("reverse");
                reset();
                ref.reversePairs(x.data() + align, pa, n);
                k->reversePairs(x2.data() + align, pa, n);
                check("reversePairs");
                reset();
                ref.copyStream(x.data() + align, pa, n);
                k->copyStream(x2.data() + align, pa, n);
                check("copyStream");
                reset();
                ref.lerpPerColumn(x.data() + align, pa, b.data(), w.data(), n);
                k->lerpPerColumn(x2.data() + align, pa, b.data(), w.data(), n);
                check("lerpPerColumn");
                // The exact half weight is run every time instead of being left to the random
                // choice.
                for (int32_t weight : {int32_t(one), 0x8000}) {
                    reset();
                    ref.lerpStep2(x.data() + align, pa, weight, n);
                    k->lerpStep2(x2.data() + align, pa, weight, n);
                    check("lerpStep2");
                    reset();
                    ref.lerpRows(x.data() + align, pa, c.data(), weight, n);
                    k->lerpRows(x2.data() + align, pa, c.data(), weight, n);
                    check("lerpRows");
                }
                // Non-decreasing columns with steps of 0 to 3 (enlarging, reducing, and
                // spans past a vector).
                std::vector<int32_t> cols(size_t(n) + 1);
                int32_t col = int32_t(rng.Below(4));
                const uint32_t maxStep = 1 + rng.Below(3);
                for (auto& cc : cols) {
                    cc = col;
                    col += int32_t(rng.Below(maxStep + 1));
                }
                // The last column is at most 3 + 3n, so for n = 140 it is 423, below 624 - 3 =
                // 621. The test keeps the reads within `a` should the steps or the buffer size be
                // changed.
                if (cols.back() < int32_t(size) - align) {
                    reset();
                    // Each table plans for itself and its gather receives only its own plan, so
                    // nothing here requires two tables to fill a plan in the same way. Both plans
                    // must come from the very columns and count later passed to gather.
                    convert::GatherPlan plan, refPlan;
                    ref.planGather(cols.data(), n, &refPlan);
                    k->planGather(cols.data(), n, &plan);
                    ref.gather(x.data() + align, pa, cols.data(), n, &refPlan);
                    k->gather(x2.data() + align, pa, cols.data(), n, &plan);
                    check("gather");
                }
                reset();
                ref.evenPairs(x.data() + align, pa, n);
                k->evenPairs(x2.data() + align, pa, n);
                check("evenPairs");
                // The bytes read are 0, 2, up to 2n - 2, which makes a block of 2n - 1 bytes; for
                // n = 0 that length would be negative. With no slack behind it, a vector load
                // reaching too far leaves the allocation, where a memory checker can catch it.
                if (n > 0) {
                    // from a block that ends with the last byte read
                    const std::vector<uint8_t> exact(pa, pa + 2 * n - 1);
                    reset();
                    ref.evenBytes(x.data() + align, exact.data(), n);
                    k->evenBytes(x2.data() + align, exact.data(), n);
                    check("evenBytes");
                }
                reset();
                ref.halve2x2(x.data() + align, pa, c.data(), n);
                k->halve2x2(x2.data() + align, pa, c.data(), n);
                check("halve2x2");
                reset();
                ref.reverse24(x.data() + align, pa, n);
                k->reverse24(x2.data() + align, pa, n);
                check("reverse24");
                reset();
                ref.reverse32(x.data() + align, pa, n);
                k->reverse32(x2.data() + align, pa, n);
                check("reverse32");
                // Streaming stores are weakly ordered towards other processors, and the fence
                // completes them before the next round. The comparisons above do not depend on it,
                // because a thread sees its own stores.
                k->fence();
            }
        }
    }
}

// The forms over several rows against the one-row references, each source in a
// block that ends with the last byte read.
TEST(RowKernels, SeveralRowsAtOnce) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(17);
    for (const RowKernels* k : Variants())
        for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 100})
            for (int rows : {1, 2, 5}) {
                // For n = 8 the destination rows are 19 bytes apart, the two source rows of one
                // output row 17 apart and successive outputs 38 apart. Each distance exceeds what
                // the row uses, so a kernel that assumed tightly packed rows would fail.
                const int64_t dp = 2 * n + 3, step = 4 * n + 6, pitch = 2 * n + 1;
                // Ends exactly after the second source row of the last output: for n = 8 and 2
                // rows, 38 + 17 + 16 = 71 bytes.
                std::vector<uint8_t> halve(size_t((rows - 1) * step + pitch + 2 * n));
                // The last pair of a row starts at 4(n - 1) and is 2 bytes long, so n = 8 and 2
                // rows need 38 + 28 + 2 = 68 bytes.
                std::vector<uint8_t> pairs(size_t((rows - 1) * step + 4 * (n - 1) + 2));
                FillEdgy(&rng, halve.data(), halve.size());
                FillEdgy(&rng, pairs.data(), pairs.size());
                std::vector<uint8_t> want(size_t(rows * dp), 0x5A), got = want;
                for (int r = 0; r < rows; ++r)
                    ref.halve2x2(want.data() + r * dp, halve.data() + r * step,
                                 halve.data() + r * step + pitch, n);
                k->halve2x2Rows(got.data(), dp, halve.data(), step, pitch, n, rows);
                // The gaps between destination rows still hold 0x5A in `want`, so a vector store
                // that spills past a row is reported here.
                ASSERT_EQ(got, want) << "halve2x2Rows n " << n << " rows " << rows;
                std::fill(want.begin(), want.end(), 0x5A);
                got = want;
                for (int r = 0; r < rows; ++r)
                    ref.evenPairs(want.data() + r * dp, pairs.data() + r * step, n);
                k->evenPairsRows(got.data(), dp, pairs.data(), step, n, rows);
                ASSERT_EQ(got, want) << "evenPairsRows n " << n << " rows " << rows;
            }
}

// The rows whose vector code picks its stores by address (aligned stores after
// a first vector, streaming stores on whole cache lines, a last vector ending
// at the row's end) against the scalar rows, for every placement of source and
// destination within a cache line and widths around the vector and line
// sizes; no byte outside the row may change.
TEST(RowKernels, EveryAlignmentMatchesScalar) {
    const RowKernels& ref = convert::ScalarRowKernels();
    constexpr int kWidths[] = {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 97, 128, 161, 257};
    // The widest row writes 2 x 257 = 514 bytes and starts at most 63 past a cache line, 577 in
    // all, which fits in kMax = 578.
    constexpr size_t kMax = 2 * 257 + 64;
    // Gives the first 64-byte boundary in the buffer, so an address 16 past a line moves on by 48
    // and one already on a line stays. It is applied to each vector separately, since the
    // allocations may lie differently within a line.
    const auto line = [](std::vector<uint8_t>& v) {
        uint8_t* p = v.data();
        return p + ((64 - (reinterpret_cast<uintptr_t>(p) & 63)) & 63);
    };
    std::vector<uint8_t> inBytes(2 * kMax + 128), aBytes(kMax + 128), bBytes(kMax + 128);
    std::vector<uint8_t> x(kMax + 128), y(kMax + 128), x2(kMax + 128), y2(kMax + 128);
    Rng rng(7);
    FillEdgy(&rng, inBytes.data(), inBytes.size());
    const uint8_t* in = line(inBytes);
    // The second source follows at 578 = 9 x 64 + 2 bytes, so it begins 2 bytes past a line before
    // `da` is added.
    const uint8_t* in2 = in + kMax;
    for (const RowKernels* k : Variants()) {
        for (int n : kWidths) {
            for (int sa = 0; sa < 64; ++sa) {
                for (int da = 0; da < 64; ++da) {
                    const uint8_t* s = in + sa;
                    // The second plane of a deinterleave lies alike, or 17 bytes on.
                    const int db = (da + (sa & 1 ? 17 : 0)) & 63;
                    bool same = true;
                    // Runs the reference and then the variant with the same offsets into freshly
                    // filled buffers. The flag passed to `call` is true for the reference, which
                    // lets the streaming cases choose the plain scalar row instead.
                    const auto run = [&](const char* what, auto call) {
                        std::fill(x.begin(), x.end(), 0x5A);
                        std::fill(y.begin(), y.end(), 0xA5);
                        std::fill(x2.begin(), x2.end(), 0x5A);
                        std::fill(y2.begin(), y2.end(), 0xA5);
                        call(ref, line(x) + da, line(y) + db, true);
                        call(*k, line(x2) + da, line(y2) + db, false);
                        // Once one kernel has failed at this placement, the later ones are no
                        // longer compared.
                        if (!same) return;
                        same = std::equal(line(x), line(x) + kMax + 64, line(x2)) &&
                               std::equal(line(y), line(y) + kMax + 64, line(y2));
                        EXPECT_TRUE(same) << what << " n " << n << " source at " << sa
                                          << " destination at " << da;
                    };
                    run("copyStream", [&](const RowKernels& r, uint8_t* d, uint8_t*, bool) {
                        r.copyStream(d, s, n);
                    });
                    run("interleave", [&](const RowKernels& r, uint8_t* d, uint8_t*, bool) {
                        r.interleave(d, s, in2 + da, n);
                    });
                    run("interleaveStream",
                        [&](const RowKernels& r, uint8_t* d, uint8_t*, bool scalar) {
                            (scalar ? r.interleave : r.interleaveStream)(d, s, in2 + da, n);
                        });
                    run("deinterleave", [&](const RowKernels& r, uint8_t* d, uint8_t* e, bool) {
                        r.deinterleave(s, d, e, n);
                    });
                    run("deinterleaveStream",
                        [&](const RowKernels& r, uint8_t* d, uint8_t* e, bool scalar) {
                            (scalar ? r.deinterleave : r.deinterleaveStream)(s, d, e, n);
                        });
                    run("halve2x2", [&](const RowKernels& r, uint8_t* d, uint8_t*, bool) {
                        r.halve2x2(d, s, in2 + da, n);
                    });
                    run("lerpStep2", [&](const RowKernels& r, uint8_t* d, uint8_t*, bool) {
                        // Even widths use the exact half 0x8000, odd ones 0x8000 - 0x1234 =
                        // 0x6DCC.
                        r.lerpStep2(d, s, 0x8000 - 0x1234 * (n & 1), n);
                    });
                    run("lerpRows", [&](const RowKernels& r, uint8_t* d, uint8_t*, bool) {
                        // The weight has its top bit set, so a vector version that treated it as a
                        // signed 16-bit number would give different bytes.
                        r.lerpRows(d, s, in2 + da, 0x9876, n);
                    });
                    // Stops at the first placement that fails; there are 64 x 64 = 4096 of them
                    // for each width, and one fault would otherwise fill the log.
                    if (!same) return;
                }
            }
        }
        k->fence();
    }
}

// Long runs take the string copy: lengths about its threshold and far past it,
// source and destination on a cache line, misaligned alike or apart; the copy
// is the source and no byte around it changes.
TEST(RowKernels, LongCopiesAboutTheStringCopyThreshold) {
    constexpr int32_t t = convert::kStringCopyBytes;
    // One byte below the threshold, on it and one above, then 63 bytes past it, then a length
    // several times as large with an odd remainder.
    const int32_t lengths[] = {t - 1, t, t + 1, t + 63, 3 * t + 5};
    const std::pair<int, int> offsets[] = {{0, 0}, {17, 1}, {1, 1}, {63, 0}};
    std::vector<uint8_t> src(3 * t + 5 + 128), dst(3 * t + 5 + 256);
    Rng rng(11);
    FillEdgy(&rng, src.data(), src.size());
    for (int32_t n : lengths)
        for (const auto& [so, d0] : offsets) {
            std::fill(dst.begin(), dst.end(), 0x3C);
            // At least 64 bytes lie before the copy. Behind the longest one 256 - 65 = 191 bytes
            // or more remain, so stray writes on both sides land in checked memory.
            const int32_t margin = 64 + d0;
            convert::CopyBytes(dst.data() + margin, src.data() + so, n);
            EXPECT_TRUE(std::equal(src.begin() + so, src.begin() + so + n, dst.begin() + margin))
                << n << " from " << so << " to " << d0;
            const auto untouched = [](auto from, auto to) {
                return std::all_of(from, to, [](uint8_t b) { return b == 0x3C; });
            };
            EXPECT_TRUE(untouched(dst.begin(), dst.begin() + margin) &&
                        untouched(dst.begin() + margin + n, dst.end()))
                << n << " from " << so << " to " << d0;
        }
}

// A block of w x h units in a buffer with a margin on every side, rows `pitch`
// bytes apart (upwards in memory when the pitch is negative).
struct Block {
    std::vector<uint8_t> bytes;
    int64_t pitch;
    size_t origin;  // byte of unit (0, 0)
    // For 3 rows of 4 bytes with a pad of 1 the stride is 5. Upwards, the origin is 48 + 10 = 58
    // and rows 0, 1 and 2 start at 58, 53 and 48; downwards they start at 48, 53 and 58.
    Block(int32_t rowBytes, int32_t rows, int32_t pad, bool upwards, uint8_t fill) {
        constexpr size_t kMargin = 48;
        const int64_t stride = rowBytes + pad;
        // With no rows the space of one is still allocated, so the origin stays inside the buffer
        // for empty blocks.
        bytes.assign(2 * kMargin + size_t(stride) * size_t(rows > 0 ? rows : 1), fill);
        pitch = upwards ? -stride : stride;
        origin = kMargin + (upwards && rows > 0 ? size_t(stride) * size_t(rows - 1) : 0);
    }
    // Has to be used together with `pitch`: stepping by it from this byte reaches the later rows
    // in either direction.
    uint8_t* at() { return bytes.data() + origin; }
};

// The transposes against the scalar reference: widths and heights around the
// tile sizes (8 and 16) and below them, pitches with slack and negative ones,
// reversed and swapped; the margins around each destination must stay as they
// were.
TEST(RowKernels, TransposesMatchScalar) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(7);
    const int32_t extents[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 40};
    for (const RowKernels* k : Variants())
        for (int32_t w : extents)
            for (int32_t h : extents) {
                // The options are drawn once for each size and shared by both calls, so a random
                // orientation never differs between the reference and the variant.
                const bool up = rng.Below(2), down = rng.Below(2), reversed = rng.Below(2),
                           swapped = rng.Below(2);
                const int32_t pad = int32_t(rng.Below(5));
                const std::string what = "w " + std::to_string(w) + " h " + std::to_string(h) +
                                         (reversed ? " reversed" : "") +
                                         (swapped ? " swapped" : "") + (up ? " src up" : "") +
                                         (down ? " dst up" : "");
                // Bytes: w columns of h rows become w rows of h bytes.
                Block src(2 * w, h, pad, up, 0), a(2 * h, w, pad, down, 0x5A),
                    b(2 * h, w, pad, down, 0x5A);
                Block second(w, h, pad, up, 0);
                FillEdgy(&rng, src.bytes.data(), src.bytes.size());
                FillEdgy(&rng, second.bytes.data(), second.bytes.size());
                // `src` has rows of 2 * w bytes so that it can serve the pair forms too; the byte
                // transpose reads just the first w of each.
                ref.transpose(a.at(), a.pitch, src.at(), src.pitch, w, h, reversed);
                k->transpose(b.at(), b.pitch, src.at(), src.pitch, w, h, reversed);
                ASSERT_EQ(a.bytes, b.bytes) << "transpose " << what;
                // `a` and `b` are not refilled between kernels. The assertion before has shown
                // them equal, and it ends the test otherwise, so whatever the earlier kernel left
                // is the same on both sides.
                ref.transposePairs(a.at(), a.pitch, src.at(), src.pitch, w, h, reversed, swapped);
                k->transposePairs(b.at(), b.pitch, src.at(), src.pitch, w, h, reversed, swapped);
                ASSERT_EQ(a.bytes, b.bytes) << "transposePairs " << what;
                // Pairs to two planes of w rows of h bytes, and back.
                Block a2(h, w, pad + 1, down, 0xC3), b2(h, w, pad + 1, down, 0xC3);
                // The two output planes have different pitches, 2h + pad and h + pad + 1 in size,
                // so using one plane's pitch for the other shows up.
                ref.transposeSplit(a.at(), a.pitch, a2.at(), a2.pitch, src.at(), src.pitch, w, h,
                                   reversed);
                k->transposeSplit(b.at(), b.pitch, b2.at(), b2.pitch, src.at(), src.pitch, w, h,
                                  reversed);
                ASSERT_EQ(a.bytes, b.bytes) << "transposeSplit first " << what;
                ASSERT_EQ(a2.bytes, b2.bytes) << "transposeSplit second " << what;
                // Here `src` stands for the first plane, read w bytes per row at its wider pitch,
                // and `second` supplies the other byte of each pair.
                ref.transposeMerge(a.at(), a.pitch, src.at(), src.pitch, second.at(), second.pitch,
                                   w, h, reversed);
                k->transposeMerge(b.at(), b.pitch, src.at(), src.pitch, second.at(), second.pitch,
                                  w, h, reversed);
                ASSERT_EQ(a.bytes, b.bytes) << "transposeMerge " << what;
            }
}

// The reference transposes themselves: a block transposed twice is itself,
// reversed twice is turned by 180 degrees, and pairs split then merged are the
// pairs transposed.
TEST(RowKernels, TransposeIdentities) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(8);
    // The sides are unequal so that exchanging width and height anywhere changes the result. The
    // buffers hold 2 x 13 x 6 = 156 bytes for the pair forms, and the byte transposes use the
    // first 78.
    const int32_t w = 13, h = 6;
    std::vector<uint8_t> src(size_t(2 * w) * h), t(size_t(2 * w) * h), back(size_t(2 * w) * h);
    rng.Fill(src.data(), src.size());
    ref.transpose(t.data(), h, src.data(), w, w, h, false);
    // The result of the first call has h bytes per row and w rows, so pitches and extents change
    // places on the way back.
    ref.transpose(back.data(), w, t.data(), h, h, w, false);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + w * h, src.begin()));
    ref.transpose(t.data(), h, src.data(), w, w, h, true);
    ref.transpose(back.data(), w, t.data(), h, h, w, true);
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            ASSERT_EQ(back[size_t(j) * w + i], src[size_t(h - 1 - j) * w + (w - 1 - i)]);
    std::vector<uint8_t> first(size_t(w) * h), second(size_t(w) * h), merged(size_t(2 * w) * h),
        pairs(merged.size());
    ref.transposeSplit(first.data(), h, second.data(), h, src.data(), 2 * w, w, h, true);
    // Split rows are the transposed pairs' bytes: merging them back untransposed
    // (a transpose of the transpose) gives the source.
    ref.transposeMerge(merged.data(), 2 * w, first.data(), h, second.data(), h, h, w, false);
    ref.transposePairs(pairs.data(), 2 * h, src.data(), 2 * w, w, h, true, false);
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < h; ++j) {
            ASSERT_EQ(pairs[size_t(i) * 2 * h + 2 * j], first[size_t(i) * h + j]);
            ASSERT_EQ(pairs[size_t(i) * 2 * h + 2 * j + 1], second[size_t(i) * h + j]);
        }
    // The split was reversed and the merge was not, so the rows come back in opposite order,
    // source row 0 as row 5 of `merged`, while the pairs within a row keep their places.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            ASSERT_EQ(merged[size_t(h - 1 - j) * 2 * w + 2 * i], src[size_t(j) * 2 * w + 2 * i]);
            ASSERT_EQ(merged[size_t(h - 1 - j) * 2 * w + 2 * i + 1],
                      src[size_t(j) * 2 * w + 2 * i + 1]);
        }
}

// The 2:1 reduction equals the general bilinear step with half weights.
TEST(RowKernels, HalvingIsTheHalfWeightLerp) {
    const RowKernels& ref = convert::ScalarRowKernels();
    Rng rng(5);
    std::vector<uint8_t> r0(128), r1(128), h0(64), h1(64), want(64), got(64);
    rng.Fill(r0.data(), 128);
    rng.Fill(r1.data(), 128);
    // Each step stores bytes, so the horizontal results are already reduced to 8 bits before the
    // rows are blended. halve2x2 has to match that two-stage rounding, which a single average of
    // the four bytes might not.
    ref.lerpStep2(h0.data(), r0.data(), 0x8000, 64);
    ref.lerpStep2(h1.data(), r1.data(), 0x8000, 64);
    ref.lerpRows(want.data(), h0.data(), h1.data(), 0x8000, 64);
    // Only the scalar rows are tied together here; the vector forms follow because
    // SimdMatchesScalar holds their halve2x2 to this one.
    ref.halve2x2(got.data(), r0.data(), r1.data(), 64);
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace lupex::test
