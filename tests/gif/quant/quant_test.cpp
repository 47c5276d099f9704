// The colour quantisers against numpy transcriptions (Wu's palette and tag
// cube, the neural net's trained neurons), brute-force sums and searches
// (box moments, the quick table), the one-shot Wu path on several threads
// against serial runs, and their edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#include "gif/quant/neural_net.h"
#include "gif/quant/quant.h"
#include "gif/quant/quant_internal.h"
#include "gif/quant/quick_table.h"
#include "imaging/codec/codec_test_util.h"

namespace lupex::test::gif {
namespace {

using lupex::test::imaging::Photo;

// Three bytes per pixel at a stride of width x 3 rounded up to 4 (the row
// padding zero).
struct Rgb {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* data() const { return bytes.data(); }
    uint8_t* data() { return bytes.data(); }
};

Rgb FromPicture(const lupex::test::imaging::Picture& p) {
    Rgb r;
    r.width = p.width;
    r.height = p.height;
    // Adding 3 and clearing the two low bits rounds the row up to a multiple of 4. A width of 61
    // needs 183 bytes, and (183 + 3) & ~3 gives 184, so each row ends in one padding byte; a width
    // of 120 needs 360 and gets none.
    r.stride = (p.width * 3 + 3) & ~3;
    r.bytes.assign(size_t(r.stride) * r.height, 0);
    // The picture's rows are packed at width x 3 while the destination's may be padded, so the
    // copy goes row by row. One block copy would shift each row after the first whenever there is
    // padding.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&r.bytes[size_t(y) * r.stride], &p.pixels[size_t(y) * p.width * 3],
                    size_t(p.width) * 3);
    return r;
}

// Draws a set of random colours first, then gives each pixel one of them at random. The number is
// an upper bound: two draws may coincide, and a small image may never pick some of the set. With 1
// the image is uniform, which the edge cases rely on.
Rgb Synthetic(int width, int height, int colours, uint64_t seed) {
    Rgb r;
    r.width = width;
    r.height = height;
    r.stride = (width * 3 + 3) & ~3;
    r.bytes.assign(size_t(r.stride) * height, 0);
    Rng rng(seed);
    std::vector<std::array<uint8_t, 3>> set(static_cast<size_t>(colours));
    for (auto& c : set)
        for (uint8_t& v : c) v = uint8_t(rng.Next() >> 24);
    // Only the width x 3 pixel bytes of a row are written, so the padding keeps the zeros from the
    // assign above.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&r.bytes[size_t(y) * r.stride + 3 * x],
                        set[rng.Below(uint32_t(colours))].data(), 3);
    return r;
}

// Runs the numpy transcription on the image (with a palette and a table for
// the remaps); its output file's bytes.
std::vector<uint8_t> Oracle(const char* mode, const Rgb& image,
                            const std::vector<uint8_t>& palette = {},
                            const uint8_t* table = nullptr, size_t tableBytes = 0) {
    // The directory has to live until the output has been read. The returned vector is built
    // before the locals are destroyed, so the read in the return statement still finds the file.
    TempDir dir;
    WriteFile(dir / "in.raw", image.bytes);
    std::string extra;
    // The palette travels only together with a table. Without one, both optional arguments are
    // left off the command line, and the palette parameter is ignored.
    if (table) {
        WriteFile(dir / "palette", palette);
        WriteFile(dir / "table", table, tableBytes);
        extra = " " + (dir / "palette") + " " + (dir / "table");
    }
    const std::string script = (SourceDir() / "tests/gif/quant/quant_oracle.py").string();
    // The arguments are positional: mode, input, width, height, stride, output, then the optional
    // palette and table. Folding stderr into stdout puts a Python traceback into the message of
    // the status check below.
    const CommandResult r =
        test::Run(std::string(Python()) + " " + script + " " + mode + " " + (dir / "in.raw") + " " +
                  std::to_string(image.width) + " " + std::to_string(image.height) + " " +
                  std::to_string(image.stride) + " " + (dir / "out") + extra + " 2>&1");
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed script only
    // records a failure here and the run goes on. Callers that index into the result check its
    // size themselves.
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadFile(dir / "out");
}

// The widths cover rows with and without padding: 120 gives none, 61 and 33 give one byte, 2 gives
// two. The last image is a single colour in four pixels.
std::vector<Rgb> WuImages() {
    return {FromPicture(Photo("coffee", 120, 90)), FromPicture(Photo("astronaut", 61, 47)),
            Synthetic(33, 17, 7, 3), Synthetic(2, 2, 1, 4)};
}

TEST(WuQuantiser, PaletteAndTagsEqualANumpyTranscription) {
    for (const Rgb& image : WuImages()) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
        const std::vector<uint8_t> oracle = Oracle("wu", image);
        // The oracle's output is 256 entries of three bytes, then the tag cube, which therefore
        // starts at byte 768. The size is checked first because the loop and the comparison below
        // index into it unguarded.
        ASSERT_EQ(oracle.size(), size_t(256 * 3 + OMQUANT_WU_TAG_BYTES));
        // The 0x77 fill makes an unwritten byte visible. Without it, the check that each fourth
        // byte is 0 would pass on a palette the call had never cleared.
        std::vector<uint8_t> palette(1024, 0x77), tags(OMQUANT_WU_TAG_BYTES, 0);
        ASSERT_EQ(wu_GetPalette(image.data(), image.stride, palette.data(), tags.data(),
                                image.width, image.height),
                  MOK);
        // The two palettes have different steps: four bytes per entry from the library, three from
        // the oracle. Entry 10 is at byte 40 in one and byte 30 in the other.
        for (int k = 0; k < 256; ++k) {
            EXPECT_EQ(0, std::memcmp(&palette[size_t(4 * k)], &oracle[size_t(3 * k)], 3))
                << "entry " << k;
            EXPECT_EQ(palette[size_t(4 * k + 3)], 0) << "the palette is cleared";
        }
        EXPECT_TRUE(std::equal(tags.begin(), tags.end(), oracle.begin() + 768)) << "tag cube";
    }
}

// Box sums of the cumulative moments equal sums over the histogram's cells.
TEST(WuQuantiser, BoxMomentsEqualBruteForceSums) {
    const Rgb image = FromPicture(Photo("chelsea", 97, 71));
    std::vector<OMQuantWuMoment> moments(size_t(lupex::quant::kCubeCells));
    std::memset(moments.data(), 0, moments.size() * sizeof moments[0]);
    ASSERT_EQ(WuHistogram(image.width, image.height, image.data(), moments.data(), image.stride),
              MOK);
    // WuMoments turns the array into cumulative sums in place, so the plain histogram must be
    // copied before that call for the brute-force sums to have something to add up.
    const std::vector<OMQuantWuMoment> histogram = moments;
    WuMoments(moments.data());
    // Bounds come in pairs per channel, the lower one exclusive and the upper one inclusive. 0 to
    // 64 thus takes in cells 1 to 64 of the 65 on each axis, leaving out plane 0.
    const OMQuantWuBox whole = {0, 64, 0, 64, 0, 64, 0};
    // The histogram takes a quarter of the pixels or so: every second row rounded up, every second
    // column rounded down. For 97 x 71 that is 36 x 48 = 1728. Rounding columns down is also why
    // an image one pixel wide yields no samples.
    EXPECT_EQ(WuCubeStatT(&whole, moments.data()),
              uint32_t((image.height + 1) / 2 * (image.width / 2)));

    struct Sums {
        uint64_t w = 0, r = 0, g = 0, b = 0;
        double q = 0;
    };
    // Adds up the raw histogram over a box, starting one past each lower bound to match the
    // exclusive convention. It is slow but independent of the inclusion and exclusion of corners
    // that cumulative sums need.
    const auto brute = [&](const OMQuantWuBox& c) {
        Sums s;
        for (int r = c.r0 + 1; r <= c.r1; ++r)
            for (int g = c.g0 + 1; g <= c.g1; ++g)
                for (int b = c.b0 + 1; b <= c.b1; ++b) {
                    // The cube is 65 cells a side, so one step in r is 65 x 65 = 4225 cells and
                    // one step in g is 65. The moments' numbering runs the other way from the
                    // names here: sum2 belongs to r, sum1 to g, sum0 to b.
                    const OMQuantWuMoment& m = histogram[size_t(r * 4225 + g * 65 + b)];
                    s.w += m.weight;
                    s.r += m.sum2;
                    s.g += m.sum1;
                    s.b += m.sum0;
                    s.q += m.sumSquares;
                }
        return s;
    };
    Rng rng(9);
    for (int trial = 0; trial < 200; ++trial) {
        int v[6];
        // The lower bound falls in 0 to 63 and the upper in lower + 1 to 64, so no axis is ever
        // empty. For a lower bound of 63 the draw is from one value and the upper bound is 64. A
        // box may still contain no samples.
        for (int a = 0; a < 3; ++a) {
            v[2 * a] = int(rng.Below(64));
            v[2 * a + 1] = v[2 * a] + 1 + int(rng.Below(uint32_t(64 - v[2 * a])));
        }
        OMQuantWuBox box = {v[0], v[1], v[2], v[3], v[4], v[5], 0};
        const Sums s = brute(box);
        ASSERT_EQ(WuCubeStatT(&box, moments.data()), s.w);
        ASSERT_EQ(WuCubeStatR(&box, moments.data()), s.r);
        ASSERT_EQ(WuCubeStatG(&box, moments.data()), s.g);
        ASSERT_EQ(WuCubeStatB(&box, moments.data()), s.b);
        // The sum of squares less the squared channel sums over the weight. Two samples of 10 and
        // 14 in one channel give 296 - 24 x 24 / 2 = 8. A box without samples counts as 0, which
        // also avoids dividing by zero.
        const double variance =
            s.w ? s.q - (double(s.r) * s.r + double(s.g) * s.g + double(s.b) * s.b) / s.w : 0;
        // The tolerance grows with the variance, because rounding error does so too; the added 1
        // keeps it above zero when the expected variance is 0.
        EXPECT_NEAR(WuVariance2(&box, moments.data()), variance, 1e-6 * (1 + std::abs(variance)));
        // The part up to a plane: the bottom terms plus the plane's.
        const int direction = int(rng.Below(3));  // 0 byte 0 (b), 1 byte 1 (g), 2 byte 2 (r)
        // Points at the lower bound of the chosen axis. The upper bound is read as lo[1] in the
        // next statement, which depends on the two being neighbours in OMQuantWuBox.
        int* lo = direction == 2 ? &box.r0 : direction == 1 ? &box.g0 : &box.b0;
        // The plane lies in lower + 1 to upper, both included. At the upper bound the part is the
        // whole box, so the sum of bottom and top must also hold there.
        const int p = *lo + 1 + int(rng.Below(uint32_t(lo[1] - *lo)));
        OMQuantWuBox part = box;
        (direction == 2 ? part.r1 : direction == 1 ? part.g1 : part.b1) = p;
        // Bottom alone is not a count of anything: it is the share of the corner terms that does
        // not depend on the plane. Only after adding the top terms for plane p does it equal the
        // samples between the lower bound and p, so the two are checked as a sum.
        EXPECT_EQ(WuBottomStatT(&box, direction, moments.data()) +
                      WuTopStatT(&box, direction, p, moments.data()),
                  brute(part).w);
        EXPECT_EQ(WuBottomStatR(&box, direction, moments.data()) +
                      WuTopStatR(&box, direction, p, moments.data()),
                  brute(part).r);
    }
    // Here the second bound, 70, exceeds the cube's last index of 64. The call must return 0
    // instead of reading at that index.
    OMQuantWuBox bad = {5, 70, 0, 1, 0, 1, 0};
    EXPECT_EQ(WuCubeStatT(&bad, moments.data()), 0u) << "bounds outside the cube";
}

TEST(WuQuantiser, EdgeCases) {
    std::vector<uint8_t> palette(1024), tags(OMQUANT_WU_TAG_BYTES);
    // One colour: entry 1 carries it, every other entry is 0.
    const Rgb one = Synthetic(9, 9, 1, 7);
    ASSERT_EQ(wu_GetPalette(one.data(), one.stride, palette.data(), tags.data(), 9, 9), MOK);
    EXPECT_EQ(0, std::memcmp(&palette[4], one.data(), 3));
    for (int k = 0; k < 256; ++k)
        if (k != 1)
            EXPECT_EQ(
                palette[size_t(4 * k)] | palette[size_t(4 * k + 1)] | palette[size_t(4 * k + 2)],
                0);
    // One pixel wide: nothing is sampled.
    const Rgb narrow = Synthetic(1, 20, 5, 8);
    // The palette still holds the single colour from the call above, so finding nothing but zeros
    // shows that the call clears it even when no pixel is sampled.
    ASSERT_EQ(wu_GetPalette(narrow.data(), narrow.stride, palette.data(), tags.data(), 1, 20), MOK);
    EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](uint8_t v) { return v == 0; }));
    // The split and asynchronous forms, and the mask forms with an all-zero
    // mask, give the one-shot palette.
    const Rgb photo = FromPicture(Photo("coffee", 64, 48));
    // The one-shot result for the photo is the reference for each of the other forms below, which
    // all run on one context in turn.
    std::vector<uint8_t> expected(1024), expectedTags(OMQUANT_WU_TAG_BYTES);
    ASSERT_EQ(
        wu_GetPalette(photo.data(), photo.stride, expected.data(), expectedTags.data(), 64, 48),
        MOK);
    OMQuantContext* q = OMQuant_CreatePalette(OMQUANT_WU);
    ASSERT_NE(q, nullptr);
    const std::vector<uint8_t> mask(64 * 48, 0);
    void* moments = nullptr;
    // Both flags start at the opposite of the value checked later, 1 for busy and 0 for histogram,
    // so a call that forgets to write them fails.
    int32_t busy = 1, histogram = 0;
    // The split form needs its two calls in this order: the first hands back the moments, the
    // second turns them into the palette. The second gets 0 in the place of the stride and still
    // has to match the one-shot palette.
    ASSERT_EQ(OMQuant_PaletteInit(q, photo.data(), photo.stride, 64, 48, palette.data(), &moments),
              MOK);
    ASSERT_EQ(OMQuant_PaletteProcess(q, photo.data(), 0, 64, 48, 256, palette.data(), moments),
              MOK);
    EXPECT_EQ(palette, expected);
    ASSERT_EQ(OMQuant_PaletteInitMask(q, photo.data(), photo.stride, mask.data(), 64, 64, 48,
                                      palette.data(), &moments, &histogram),
              MOK);
    EXPECT_EQ(histogram, 1);
    // busy was set to 1 above and must come back as 0 from the processing step.
    ASSERT_EQ(
        OMQuant_PaletteProcessMask(q, photo.data(), 0, 64, 48, 256, palette.data(), moments, &busy),
        MOK);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(palette, expected);
    // The asynchronous forms work in a moment array that the caller supplies. The test hands it
    // over zeroed before each call, so the sums of one run cannot enter the next.
    std::vector<OMQuantWuMoment> own(size_t(lupex::quant::kCubeCells));
    std::memset(own.data(), 0, own.size() * sizeof own[0]);
    ASSERT_EQ(OMQuant_AsynGetPalette(q, photo.data(), photo.stride, 64, 48, 256, palette.data(),
                                     own.data()),
              MOK);
    EXPECT_EQ(palette, expected);
    std::memset(own.data(), 0, own.size() * sizeof own[0]);
    busy = 1;
    ASSERT_EQ(OMQuant_AsynGetPaletteMask(q, photo.data(), photo.stride, mask.data(), 64, 64, 48,
                                         256, palette.data(), &busy, &histogram, own.data()),
              MOK);
    EXPECT_EQ(palette, expected);
    busy = 1;
    // The last argument is null here, which this form has to accept while still writing busy and
    // the palette.
    ASSERT_EQ(OMQuant_GetPaletteMask(q, photo.data(), photo.stride, mask.data(), 64, 64, 48, 256,
                                     palette.data(), &busy, nullptr),
              MOK);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(palette, expected);
    // A null context and null moments are both refused with an error code, not followed.
    EXPECT_EQ(
        OMQuant_PaletteInit(nullptr, photo.data(), photo.stride, 64, 48, palette.data(), &moments),
        MERR_INVALID_PARAM);
    EXPECT_EQ(OMQuant_PaletteProcess(q, photo.data(), 0, 64, 48, 256, palette.data(), nullptr),
              MERR_INVALID_PARAM);
    OMQuant_DestroyPalette(q);
}

// The one-shot path's cube serves the whole process: palettes and tag cubes
// made on several threads at once, each on its own image, equal those made
// one after another.
TEST(WuQuantiser, ConcurrentOneShotPalettesEqualSerialOnes) {
    const std::vector<Rgb> images = WuImages();
    // Builds one palette on a context of its own and returns the 1024 palette bytes followed by
    // the tag cube, or an empty vector if a call fails. Returning the failure as data lets the
    // threads compare results without making assertions themselves.
    const auto make = [](const Rgb& image) {
        std::vector<uint8_t> made(1024 + OMQUANT_WU_TAG_BYTES);
        OMQuantContext* q = OMQuant_CreatePalette(OMQUANT_WU);
        if (!q) return std::vector<uint8_t>{};
        if (OMQuant_GetPalette(q, image.data(), image.stride, image.width, image.height, 256,
                               made.data()) != MOK)
            made.clear();
        else
            std::memcpy(&made[1024], q->table, OMQUANT_WU_TAG_BYTES);
        OMQuant_DestroyPalette(q);
        return made;
    };
    std::vector<std::vector<uint8_t>> serial;
    // The serial results must be complete before a thread starts, since the threads only read
    // them. The check for an empty result matters too: two failed runs would otherwise compare as
    // equal.
    for (const Rgb& image : images) {
        serial.push_back(make(image));
        ASSERT_FALSE(serial.back().empty());
    }
    // One counter per thread, each written by its own thread only, so no lock is needed. The
    // elements are int because those of a vector of bool share bytes and would race.
    std::vector<int> differing(images.size(), 0);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while earlier threads are
    // running; the rest is captured by reference and outlives the joins below.
    for (size_t i = 0; i < images.size(); ++i)
        threads.emplace_back([&, i] {
            // Six rounds per image make it likelier that the threads really overlap inside the
            // one-shot path.
            for (int k = 0; k < 6; ++k) differing[i] += make(images[i]) != serial[i];
        });
    // Joining comes before the counters are read; it is what makes the threads' writes visible
    // here.
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(differing[i], 0) << "image " << i;
}

// Every quick-table cell holds an entry at the least distance from its
// corner, unless the nearest entry's channel sum lies beyond the search.
TEST(QuickTable, HoldsTheNearestEntry) {
    Rng rng(11);
    for (int count : {256, 37, 1}) {
        std::vector<uint8_t> palette(1024);
        rng.Fill(palette.data(), palette.size());
        // Filling with 0xFF exposes cells that were never written: for 37 entries or 1, the value
        // 255 fails the check that the chosen entry is below the count.
        std::vector<uint8_t> table(OMQUANT_QUICK_TABLE_BYTES, 0xFF);
        // The call sorts the palette in place, so the original is kept to show that the entries
        // past the count stay as they were.
        const std::vector<uint8_t> before = palette;
        lupex::quant::GetQkTabFromPalette(palette.data(), count, table.data());
        auto sum = [&](int i) {
            return palette[size_t(4 * i)] + palette[size_t(4 * i + 1)] + palette[size_t(4 * i + 2)];
        };
        for (int i = 1; i < count; ++i) ASSERT_LE(sum(i - 1), sum(i)) << "sorted by channel sum";
        EXPECT_TRUE(
            std::equal(before.begin() + 4 * count, before.end(), palette.begin() + 4 * count));
        int checked = 0;
        for (int k = 0; k < 32; ++k)
            for (int j = 0; j < 64; ++j)
                for (int i = 0; i < 32; ++i) {
                    // The cell index packs 5 bits of k, 6 of j and 5 of i, so the steps per
                    // channel are 8, 4 and 8. Cell k = 1, j = 2, i = 3 is number 2048 + 64 + 3 =
                    // 2115 and its corner is (8, 8, 24).
                    const int corner[3] = {8 * k, 4 * j, 8 * i};
                    const int w = corner[0] + corner[1] + corner[2];
                    // Three times the squared distance, which leaves the nearest entry unchanged.
                    // The factor gives a useful bound: the squared difference of channel sums
                    // never exceeds it, which is what makes a search over entries sorted by sum
                    // possible.
                    auto distance = [&](int e) {
                        int d = 0;
                        for (int c = 0; c < 3; ++c)
                            d += 3 * (palette[size_t(4 * e + c)] - corner[c]) *
                                 (palette[size_t(4 * e + c)] - corner[c]);
                        return d;
                    };
                    int best = INT32_MAX, gap = INT32_MAX;
                    for (int e = 0; e < count; ++e) {
                        // Among entries at the same distance, the smallest squared sum difference
                        // is kept. If at least one of the nearest entries lies within reach of the
                        // search, the cell is then checked.
                        const int d = distance(e), g = (sum(e) - w) * (sum(e) - w);
                        if (d < best || (d == best && g < gap)) {
                            best = d;
                            gap = g;
                        }
                    }
                    const int chosen = table[size_t(k << 11 | j << 5 | i)];
                    ASSERT_LT(chosen, count);
                    // 9999 admits sum differences up to 99, as 99 x 99 = 9801 and 100 x 100 =
                    // 10000. Distances are compared instead of indices because several entries may
                    // tie.
                    if (gap <= 9999) {
                        ASSERT_EQ(distance(chosen), best) << k << " " << j << " " << i;
                        ++checked;
                    }
                }
        // Guards against an empty test: if nearly all cells fell outside the limit, the comparison
        // above would hardly ever run.
        EXPECT_GT(checked, 1000);
    }
}

// The four-lane fill equals the scalar scan cell for cell, ties included:
// palettes drawn from a few levels repeat entries and channel sums.
TEST(QuickTable, VectorFillEqualsScalar) {
    Rng rng(12);
    for (int levels : {256, 5, 2}) {
        for (int count : {256, 200, 37, 5, 2, 1}) {
            SCOPED_TRACE(std::to_string(levels) + " levels, " + std::to_string(count));
            std::vector<std::array<int32_t, 3>> entries(static_cast<size_t>(count));
            // Spreads the levels over 0 to 255: five give 0, 63, 127, 191 and 255, two give just 0
            // and 255. With two levels only 8 colours exist, so 256 entries must repeat many times
            // over.
            for (auto& c : entries)
                for (int32_t& v : c) v = int32_t(rng.Below(uint32_t(levels)) * 255 / (levels - 1));
            auto sum = [](const std::array<int32_t, 3>& c) { return c[0] + c[1] + c[2]; };
            // The fills expect entries in ascending order of channel sum. The table path normally
            // sorts them itself; here the struct is filled by hand, so the test has to do it.
            std::stable_sort(entries.begin(), entries.end(),
                             [&](const auto& a, const auto& b) { return sum(a) < sum(b); });
            lupex::quant::SortedPalette sorted = {};
            sorted.count = count;
            // Entry i goes to slot kSortedPad + i in each channel array and in the sums alike.
            // Using different offsets would pair a colour with another entry's sum.
            for (int i = 0; i < count; ++i) {
                for (int k = 0; k < 3; ++k)
                    sorted.c[k][lupex::quant::kSortedPad + i] = entries[size_t(i)][size_t(k)];
                sorted.sum[lupex::quant::kSortedPad + i] = sum(entries[size_t(i)]);
            }
            std::vector<uint8_t> scalar(OMQUANT_QUICK_TABLE_BYTES), vector(scalar.size());
            lupex::quant::FillQuickTableScalar(sorted, scalar.data());
            lupex::quant::FillQuickTableSse(sorted, vector.data());
            // Whole tables are compared, index by index, so even a tie between identical colours
            // must be settled the same way by both fills.
            EXPECT_EQ(scalar, vector);
        }
    }
}

// The script writes the neurons as raw 32-bit integers, hence the division by 4. Copying the bytes
// avoids reading integers through a byte pointer.
std::vector<int32_t> NumpyNet(const Rgb& image) {
    const std::vector<uint8_t> out = Oracle("neural", image);
    std::vector<int32_t> net(out.size() / 4);
    std::memcpy(net.data(), out.data(), out.size());
    return net;
}

// Interleaves the three per-channel arrays into c0, c1, c2 of neuron 0, then of neuron 1 and so
// on, the order in which the oracle's values are compared.
std::vector<int32_t> Net(const lupex::quant::NeuralNetState& s) {
    std::vector<int32_t> net;
    for (int i = 0; i < 256; ++i) net.insert(net.end(), {s.c0[i], s.c1[i], s.c2[i]});
    return net;
}

TEST(NeuralNet, TrainsAsANumpyPortDoes) {
    for (const Rgb& image :
         {FromPicture(Photo("coffee", 80, 60)), Synthetic(10, 7, 3, 5), Synthetic(1, 1, 1, 6)}) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
        // A view into the image's bytes, not a copy, so the image has to outlive the training.
        const lupex::quant::Image view{image.data(), image.stride, image.width, image.height};
        lupex::quant::NeuralNetState s;
        lupex::quant::TrainNetwork(view, &s, lupex::quant::ContestSse);
        const std::vector<int32_t> net = Net(s);
        EXPECT_EQ(net, NumpyNet(image));
        // The palette: the unbiased neurons, sorted by channel sum.
        std::vector<uint8_t> palette(1024, 0), table(OMQUANT_QUICK_TABLE_BYTES);
        // The call takes no stride, so the row length has to follow from the width: 240 bytes for
        // 80 pixels, 32 for 10, 4 for 1, as the image helpers lay them out. Success is 1 here, not
        // MOK.
        ASSERT_EQ(
            neu_GetPalette(image.data(), palette.data(), table.data(), image.width, image.height),
            1);
        std::vector<std::array<int, 3>> ours, expected;
        for (int i = 0; i < 256; ++i) {
            ours.push_back(
                {palette[size_t(4 * i)], palette[size_t(4 * i + 1)], palette[size_t(4 * i + 2)]});
            std::array<int, 3> e;
            // Neurons carry four fraction bits. Adding 8 before the shift rounds to nearest: 104
            // is 6.5 and becomes 112 >> 4 = 7, while 100 becomes 6. A value of 4088 or more would
            // round to 256, hence the cap at 255.
            for (int k = 0; k < 3; ++k)
                e[size_t(k)] = std::min(255, (net[size_t(3 * i + k)] + 8) >> 4);
            expected.push_back(e);
        }
        // Both lists are put into the same full order, so that entries with equal channel sums,
        // which the palette may hold in either order, do not matter.
        std::sort(ours.begin(), ours.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ours, expected);
    }
}

// The four-lane competition picks the same winners as the scalar one, ties
// included.
TEST(NeuralNet, VectorContestEqualsScalar) {
    const Rgb image = FromPicture(Photo("astronaut", 160, 120));
    const lupex::quant::Image view{image.data(), image.stride, image.width, image.height};
    lupex::quant::NeuralNetState a, b;
    lupex::quant::TrainNetwork(view, &a, lupex::quant::ContestScalar);
    lupex::quant::TrainNetwork(view, &b, lupex::quant::ContestSse);
    EXPECT_EQ(Net(a), Net(b));
    // Bias and frequency are compared as well as the neurons, because they decide later contests:
    // a difference there could exist without having moved a neuron yet.
    EXPECT_EQ(0, std::memcmp(a.bias, b.bias, sizeof a.bias));
    EXPECT_EQ(0, std::memcmp(a.freq, b.freq, sizeof a.freq));
    // Equal neurons everywhere: the first index wins both ways.
    Rng rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        // Few distinct values, eight per channel and eight biases, make equal distances common
        // among 256 neurons, which a trained net would rarely offer.
        for (int i = 0; i < 256; ++i) {
            a.c0[i] = int32_t(rng.Below(8)) * 16;
            a.c1[i] = int32_t(rng.Below(8)) * 16;
            a.c2[i] = int32_t(rng.Below(8)) * 16;
            a.bias[i] = int32_t(rng.Below(8)) << 12;
            a.freq[i] = int32_t(rng.Below(4096));
        }
        // A contest updates the state it is given, so each form gets its own copy of the same
        // start. The comparison after the calls covers that update along with the winner.
        b = a;
        const int32_t x0 = int32_t(rng.Below(8)) * 16, x1 = int32_t(rng.Below(8)) * 16, x2 = 0;
        ASSERT_EQ(lupex::quant::ContestScalar(&a, x0, x1, x2),
                  lupex::quant::ContestSse(&b, x0, x1, x2));
        ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a));
    }
}

// The search of a net sorted on channel 1 finds a neuron at the least sum of
// absolute differences.
TEST(NeuralNet, IndexSearchFindsTheNearestNeuron) {
    OMQuantNetwork net = {};
    Rng rng(13);
    std::vector<std::array<int32_t, 3>> neurons(256);
    for (auto& n : neurons)
        for (int32_t& v : n) v = int32_t(rng.Below(256));
    std::sort(neurons.begin(), neurons.end(),
              [](const auto& a, const auto& b) { return a[1] < b[1]; });
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) net.neuron[i][k] = neurons[size_t(i)][size_t(k)];
        // The fourth field is the number the search should return. Offset by 1000, it cannot be
        // mistaken for the neuron's position in the sorted array, which is at most 255.
        net.neuron[i][3] = 1000 + i;
    }
    // Each index entry is the first neuron whose channel 1 is at least v. If the sorted values
    // begin 3, 3, 7, entries 0 to 3 are 0 and entries 4 to 7 are 2. The position never moves back,
    // as both sequences ascend; values above the largest neuron get 255.
    for (int v = 0, i = 0; v < 256; ++v) {
        while (i < 256 && net.neuron[i][1] < v) ++i;
        net.index[v] = std::min(i, 255);
    }
    for (int trial = 0; trial < 2000; ++trial) {
        const int c[3] = {int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256))};
        auto distance = [&](const int32_t* n) {
            return std::abs(n[0] - c[0]) + std::abs(n[1] - c[1]) + std::abs(n[2] - c[2]);
        };
        int best = INT32_MAX;
        for (const auto& n : net.neuron) best = std::min(best, distance(n));
        const int32_t found = IndexSearch(&net, c[0], c[1], c[2]);
        ASSERT_GE(found, 1000);
        // Compares distances, not numbers, as two neurons may be equally near and either is a
        // right answer.
        ASSERT_EQ(distance(net.neuron[found - 1000]), best);
    }
}

TEST(MedianCut, EdgeCases) {
    std::vector<uint8_t> palette(1024), table(OMQUANT_QUICK_TABLE_BYTES);
    // One colour: one entry on the 5-bit grid, v x 8 + v / 4.
    Rgb one = Synthetic(13, 5, 1, 21);
    // 200 is not a value the 5-bit grid can produce: 24 gives 198 and 25 gives 206. An entry that
    // kept its fill can therefore not be confused with a newly written one.
    std::fill(palette.begin(), palette.end(), 200);
    ASSERT_EQ(mediacut_GetPalette(one.data(), palette.data(), table.data(), 13, 5, 256), 1);
    int fresh = 0;
    // The written entry may be at any position, so the loop looks through the palette and counts
    // matches instead of testing entry 0.
    for (int i = 0; i < 256; ++i) {
        bool same = true;
        for (int k = 0; k < 3; ++k) {
            // The first pixel stands for the whole uniform image. Its top five bits are widened
            // again as in 16 x 8 + 16 / 4 = 132; 31 becomes 248 + 7 = 255, so white stays white.
            const int v = one.bytes[size_t(k)] >> 3;
            same = same && palette[size_t(4 * i + k)] == v * 8 + v / 4;
        }
        fresh += same;
        const bool old = palette[size_t(4 * i)] == 200 && palette[size_t(4 * i + 1)] == 200 &&
                         palette[size_t(4 * i + 2)] == 200;
        EXPECT_TRUE(same || old) << "entries beyond keep what they held";
    }
    EXPECT_EQ(fresh, 1);
    // Few colours: fewer entries than asked; sorted by channel sum.
    const Rgb few = Synthetic(40, 30, 5, 22);
    // Zeroed first, so that entries the call does not fill have channel sum 0. The order is then
    // checked over the full 256 entries, the unfilled ones included.
    std::fill(palette.begin(), palette.end(), 0);
    ASSERT_EQ(mediacut_GetPalette(few.data(), palette.data(), table.data(), 40, 30, 256), 1);
    for (int i = 1; i < 256; ++i)
        EXPECT_LE(
            palette[size_t(4 * i - 4)] + palette[size_t(4 * i - 3)] + palette[size_t(4 * i - 2)],
            palette[size_t(4 * i)] + palette[size_t(4 * i + 1)] + palette[size_t(4 * i + 2)]);
    // Counts below the seeding grid's and between 32 and 63 work too.
    const Rgb photo = FromPicture(Photo("coffee", 64, 48));
    for (int count : {1, 8, 16, 40, 64}) {
        OMQuantContext* q = OMQuant_CreatePalette(OMQUANT_MEDIAN_CUT);
        EXPECT_EQ(OMQuant_GetPalette(q, photo.data(), photo.stride, 64, 48, count, palette.data()),
                  MOK)
            << count;
        std::vector<uint8_t> indices(64 * 48);
        // The remap diffuses error into the pixels it reads, so each count works on a fresh copy
        // of the photo.
        Rgb copy = photo;
        EXPECT_EQ(OMQuant_Remapfloyd(q, copy.data(), copy.stride, indices.data(), 64, 64, 48,
                                     palette.data()),
                  MOK);
        EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [&](uint8_t v) {
            return v < count;
        })) << count;
        OMQuant_DestroyPalette(q);
    }
    OMQuantContext* q = OMQuant_CreatePalette(OMQUANT_MEDIAN_CUT);
    // The count must lie in 1 to 256, and a stride of 10 is too short for 64 pixels, which take
    // 192 bytes.
    EXPECT_EQ(OMQuant_GetPalette(q, photo.data(), photo.stride, 64, 48, 0, palette.data()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(OMQuant_GetPalette(q, photo.data(), photo.stride, 64, 48, 300, palette.data()),
              MERR_INVALID_PARAM);
    EXPECT_EQ(OMQuant_GetPalette(q, photo.data(), 10, 64, 48, 256, palette.data()),
              MERR_INVALID_PARAM)
        << "stride";
    OMQuant_DestroyPalette(q);
}

// The colour remap equals diffusion written out directly: each share added
// into the row below as it arises (the last row into itself).
TEST(MedianCut, ColourRemapEqualsDirectDiffusion) {
    Rng rng(23);
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (const Rgb& image : {FromPicture(Photo("chelsea", 57, 31)), Synthetic(5, 3, 9, 24),
                             Synthetic(1, 4, 3, 25), Synthetic(6, 1, 3, 26)}) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
        std::vector<uint8_t> palette(1024), table(32 * 32 * 32);
        // Random palette and table bytes are enough, as the remap only looks things up. Each byte
        // value is a valid index, since the palette has 256 entries of four bytes.
        rng.Fill(palette.data(), palette.size());
        rng.Fill(table.data(), table.size());
        const int w = image.width, h = image.height, stride = image.stride;
        std::vector<uint8_t> px = image.bytes, expected(px.size(), 0);
        for (int y = 0; y < h; ++y) {
            // The row that receives the shares. On the last row it is the current row itself, so
            // the share to the right changes a pixel that has yet to be mapped.
            const int row = y * stride, below = (y + 1 < h ? y + 1 : y) * stride;
            // The carried error starts from zero in each row; only the shares added into the
            // pixels pass from one row to the next.
            int e[3] = {0, 0, 0};
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[size_t(row + 3 * x)];
                // The carried error is subtracted before the lookup, because it is measured as
                // palette minus pixel. With a pixel of 130 and an error of 10, the lookup uses 120
                // >> 3 = 15.
                const int q =
                    table[size_t((clamp(p[0] - e[0]) >> 3) << 10 | (clamp(p[1] - e[1]) >> 3) << 5 |
                                 (clamp(p[2] - e[2]) >> 3))];
                std::memcpy(&expected[size_t(row + 3 * x)], &palette[size_t(4 * q)], 3);
                // The new error is taken against the stored pixel, not the corrected one, and
                // added to what was carried. m is twice its squared length and limits the carried
                // error below.
                int d[3], m = 0;
                for (int k = 0; k < 3; ++k) {
                    d[k] = palette[size_t(4 * q + k)] - p[k];
                    e[k] += d[k];
                    m += 2 * d[k] * d[k];
                }
                auto square = [&](int k) { return e[k] * e[k]; };
                // Halves the error until no channel exceeds 14 in size and the squared length is
                // within min(400, m). An error of (20, 0, 0) just made has m = 800 and is halved
                // once, to 10. An exact match has m = 0, which clears the error; division
                // truncates towards zero, so 5 goes 2, 1, 0 and the loop ends.
                while (square(0) > 200 || square(1) > 200 || square(2) > 200 ||
                       square(0) + square(1) + square(2) > std::min(400, m))
                    for (int& v : e) v /= 2;
                // Shares of 3, 5 and 1 sixteenths go below left, below and below right, while the
                // full error is carried on along the row. For an error of 10 they truncate to 1, 3
                // and 0. Clamping after each share makes their order count, so they cannot be
                // summed first.
                for (int k = 0; k < 3; ++k) {
                    auto share = [&](int column, int sixteenths) {
                        uint8_t& b = px[size_t(below + 3 * column + k)];
                        b = uint8_t(clamp(b - sixteenths * e[k] / 16));
                    };
                    // Shares that would fall outside the row are dropped, not moved to a
                    // neighbour. In an image one pixel wide only the middle one remains.
                    if (x > 0) share(x - 1, 3);
                    share(x, 5);
                    if (x + 1 < w) share(x + 1, 1);
                }
            }
        }
        Rgb pixels = image;
        std::vector<uint8_t> output(px.size(), 0);
        mediacut_RemapFloyd(pixels.data(), output.data(), w, h, table.data(), palette.data());
        // The vectors include the row padding, which is zero in both, so this also shows that the
        // remap leaves the padding alone.
        EXPECT_EQ(output, expected) << "colours";
        EXPECT_EQ(pixels.bytes, px) << "diffused pixels";
    }
}

// The remaps' rules, method by method.
TEST(Quantiser, RemapEdgeCases) {
    const Rgb photo = FromPicture(Photo("chelsea", 50, 40));
    for (int method : {OMQUANT_MEDIAN_CUT, OMQUANT_NEURAL_NET, OMQUANT_WU}) {
        SCOPED_TRACE("method " + std::to_string(method));
        OMQuantContext* q = OMQuant_CreatePalette(method);
        ASSERT_NE(q, nullptr);
        // Index rows are 52 bytes for 50 pixels, so a remap that used the width as its row step
        // would put indices in the wrong places.
        std::vector<uint8_t> palette(1024), indices(52 * 40);
        // A uniform image maps to one index everywhere.
        Rgb flat = Synthetic(50, 40, 1, 31);
        // The context first builds a palette for the photo and then one for the flat image. The
        // second build must fully replace the state of the first, or the flat image would be
        // mapped through a stale table.
        ASSERT_EQ(OMQuant_GetPalette(q, photo.data(), photo.stride, 50, 40, 256, palette.data()),
                  MOK);
        ASSERT_EQ(OMQuant_GetPalette(q, flat.data(), flat.stride, 50, 40, 256, palette.data()),
                  MOK);
        ASSERT_EQ(OMQuant_Remapfloyd(q, flat.data(), flat.stride, indices.data(), 52, 50, 40,
                                     palette.data()),
                  MOK);
        // The net leaves several neurons within 1 of a colour it saw alone;
        // the remap may take any of them.
        const int spread = method == OMQUANT_NEURAL_NET ? 1 : 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(palette[size_t(4) * indices[size_t(52 * y + x)] + k] -
                                       palette[size_t(4) * indices[0] + k]),
                              spread)
                        << x << "," << y;
        // Median cut and the neural net diffuse into the source; Wu does not.
        Rgb copy = photo;
        ASSERT_EQ(OMQuant_GetPalette(q, copy.data(), copy.stride, 50, 40, 256, palette.data()),
                  MOK);
        ASSERT_EQ(OMQuant_Remapfloyd(q, copy.data(), copy.stride, indices.data(), 52, 50, 40,
                                     palette.data()),
                  MOK);
        EXPECT_EQ(copy.bytes == photo.bytes, method == OMQUANT_WU);
        if (method == OMQUANT_WU) {
            // Wu's palette leaves entry 0 black and unused by the plain remap; the mask form uses
            // that index to mark pixels.
            EXPECT_EQ(palette[0] | palette[1] | palette[2], 0);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x) ASSERT_NE(indices[size_t(52 * y + x)], 0);
            std::vector<uint8_t> mask(50 * 40);
            // The mask runs through 0, 1, 2, so nonzero values other than 1 are covered. Index 0
            // must appear exactly where the mask is 0.
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i % 3);
            ASSERT_EQ(OMQuant_RemapfloydMask(q, photo.data(), photo.stride, mask.data(), 50,
                                             indices.data(), 52, 50, 40, palette.data()),
                      MOK);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x)
                    ASSERT_EQ(indices[size_t(52 * y + x)] == 0, mask[size_t(50 * y + x)] == 0)
                        << x << "," << y;
        }
        OMQuant_DestroyPalette(q);
    }
    // An unknown method builds nothing and maps through an empty table.
    OMQuantContext* q = OMQuant_CreatePalette(3);
    // The fills of 9 and 7 tell the two outcomes apart: the palette must keep its 9s, while the
    // indices must be overwritten with 0.
    std::vector<uint8_t> palette(1024, 9), indices(52 * 40, 7);
    Rgb copy = photo;
    EXPECT_EQ(OMQuant_GetPalette(q, photo.data(), photo.stride, 50, 40, 256, palette.data()), MOK);
    EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](uint8_t v) { return v == 9; }));
    EXPECT_EQ(
        OMQuant_Remapfloyd(q, copy.data(), copy.stride, indices.data(), 52, 50, 40, palette.data()),
        MOK);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(indices[size_t(52 * y + x)], 0);
    EXPECT_EQ(
        OMQuant_Remapfloyd(q, copy.data(), copy.stride, indices.data(), 49, 50, 40, palette.data()),
        MERR_INVALID_PARAM)
        << "index rows shorter than the width";
    EXPECT_EQ(OMQuant_GetPaletteMask(q, photo.data(), photo.stride, indices.data(), 50, 50, 40, 256,
                                     palette.data(), nullptr, nullptr),
              MOK)
        << "mask forms do nothing for other methods";
    OMQuant_DestroyPalette(q);
    EXPECT_EQ(OMQuant_DestroyPalette(nullptr), MERR_INVALID_PARAM);
}

// The remaps against numpy transcriptions: the quick-table remap's indices
// and the pixels it diffused into, the Wu remap's indices.
TEST(Quantiser, RemapsEqualNumpyTranscriptions) {
    for (int method : {OMQUANT_MEDIAN_CUT, OMQUANT_NEURAL_NET, OMQUANT_WU}) {
        for (const Rgb& image : {FromPicture(Photo("astronaut", 45, 37)), Synthetic(9, 6, 40, 2)}) {
            SCOPED_TRACE("method " + std::to_string(method) + " " + std::to_string(image.width));
            OMQuantContext* q = OMQuant_CreatePalette(method);
            std::vector<uint8_t> palette(1024, 0);
            ASSERT_EQ(OMQuant_GetPalette(q, image.data(), image.stride, image.width, image.height,
                                         256, palette.data()),
                      MOK);
            const bool wu = method == OMQUANT_WU;
            // The oracle gets the table the context has just built, the tag cube for Wu and the
            // quick table otherwise, so the comparison covers the remap alone. It has to run after
            // the palette call and before the context is destroyed.
            const std::vector<uint8_t> oracle =
                Oracle(wu ? "wuremap" : "remap", image, palette, q->table,
                       wu ? OMQUANT_WU_TAG_BYTES : OMQUANT_QUICK_TABLE_BYTES);
            Rgb copy = image;
            const int w = image.width, h = image.height;
            std::vector<uint8_t> indices(size_t(w) * h);
            ASSERT_EQ(OMQuant_Remapfloyd(q, copy.data(), copy.stride, indices.data(), w, w, h,
                                         palette.data()),
                      MOK);
            // The size check keeps the comparison below from reading past the end of a short
            // output.
            ASSERT_GE(oracle.size(), indices.size());
            EXPECT_TRUE(std::equal(indices.begin(), indices.end(), oracle.begin())) << "indices";
            if (!wu) {
                // For the quick-table methods the output is the indices followed by the diffused
                // pixels at the image's stride, padding included.
                ASSERT_EQ(oracle.size(), indices.size() + copy.bytes.size());
                EXPECT_TRUE(std::equal(copy.bytes.begin(), copy.bytes.end(),
                                       oracle.begin() + long(indices.size())))
                    << "diffused pixels";
            }
            OMQuant_DestroyPalette(q);
        }
    }
}

// Mask bytes of pixels that changed by 0 to 3 upwards are cleared.
TEST(Quantiser, MaskByDifference) {
    // The test is on A minus B modulo 256, channel by channel. The pixels give 2, then 254, then
    // 0, then 2, 1 and 3, as 0 - 254 wraps to 2. Only the second is outside 0 to 3, so only its
    // mask byte stays 1.
    const uint8_t a[] = {12, 12, 12, 10, 10, 10, 10, 10, 10, 0, 0, 0};
    const uint8_t b[] = {10, 10, 10, 12, 12, 12, 10, 10, 10, 254, 255, 253};
    uint8_t mask[] = {1, 1, 1, 1};
    EXPECT_EQ(OMQuant_MMBD(a, b, 12, mask, 4, 4, 1), MOK);
    EXPECT_EQ(mask[0], 0) << "2 higher in A";
    EXPECT_EQ(mask[1], 1) << "2 lower in A";
    EXPECT_EQ(mask[2], 0) << "unchanged";
    EXPECT_EQ(mask[3], 0) << "modulo 256";
}

}  // namespace
}  // namespace lupex::test::gif
