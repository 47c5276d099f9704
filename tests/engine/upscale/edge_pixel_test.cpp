// The edge-pixel sharpeners against direct models that read the untouched
// plane: the 7-point pairs a byte map or a bitmap selects (planar and packed
// luma), the whole-plane Laplacian sharpener, and what they must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"

namespace {

using lupex::test::FillMixed;
using lupex::test::PhotoLuma;
using lupex::test::Plane;
using lupex::test::Rng;

// The gain becomes a 12-bit fixed-point factor divided by 14; adding 0.5 before the cast rounds it
// to nearest. A gain of 0.8 gives 3276.8 / 14 + 0.5 = 234.6, so 234, and 1.5 gives 439.
int Gain7(float g) {
    return int(4096.0f * g / 14.0f + 0.5f);
}

// The 7-point value of luma sample x of row y (luma every `stride` bytes).
int Seven(const Plane& in, int x, int y, int stride, int g7) {
    // Horizontal offsets are multiplied by the stride, so in a packed plane the neighbour at dx =
    // 1 is the next luma sample and not the chroma byte in between.
    auto s = [&](int dx, int dy) {
        return int(in.bytes[size_t(y + dy) * in.pitch + stride * (x + dx)]);
    };
    // The weights add up to zero (10 - 8 - 2), so a flat area yields h = 0 and keeps its value. A
    // centre of 100 among neighbours of 90 gives 1000 - 720 - 180 = 100.
    const int h = 10 * s(0, 0) - 2 * (s(0, -1) + s(0, 1) + s(-1, 0) + s(1, 0)) - s(-2, 0) - s(2, 0);
    // With h = 100 and g7 = 234 the step is 23400 >> 12 = 5. The shift rounds down, not towards
    // zero: h = -1 gives -234 >> 12 = -1, so a dividing implementation would differ by one on the
    // dark side.
    return std::clamp(s(0, 0) + ((h * g7) >> 12), 0, 255);
}

using SevenFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, float,
                         uint8_t*);

// `bitmap` decides both how the test fills the map and how the model reads it; `stride` is the
// distance in bytes between luma samples.
struct SevenCase {
    SevenFn fn;
    bool bitmap;
    int stride;
    const char* name;
};

class SevenPointForms : public ::testing::TestWithParam<SevenCase> {};

TEST_P(SevenPointForms, SharpenTheSelectedPairsFromUnsharpenedNeighbours) {
    const SevenCase c = GetParam();
    // A map row has one entry for each of the 45 luma pairs plus 3 spare ones, 48 in all, so a
    // filter that takes w / 2 for the pitch reads the wrong entries.
    const int w = 90, h = 41, mapPitch = w / 2 + 3;
    Plane in(c.stride * w, h, 5);
    FillMixed(in, 77 + c.stride);
    Rng rng(5);
    // One map row serves two luma rows, hence h / 2 rows and one more for the odd height.
    std::vector<uint8_t> map(size_t(mapPitch) * (h / 2 + 1));
    for (auto& v : map) v = c.bitmap ? uint8_t(rng.Next()) : uint8_t(rng.Below(3) == 0);
    const float gain = 0.8f;
    const int g7 = Gain7(gain);
    Plane expect = in;
    // The bitmap forms get the same mapPitch as the byte forms but pack their rows more tightly:
    // ((48 - 4) >> 3) + 2 = 7 bytes from one row to the next.
    const int bitmapStride = ((mapPitch - 4) >> 3) + 2;
    for (int y = 2; y < h - 2; ++y) {
        // The model reads from `in` and writes to `expect`, so a pair sharpened earlier does not
        // feed its right or lower neighbour. An in-place filter has to keep unsharpened copies to
        // match this.
        auto take = [&](int x) {
            for (int k = 0; k < 2; ++k)
                expect.bytes[size_t(y) * in.pitch + c.stride * (x + k)] =
                    uint8_t(Seven(in, x + k, y, c.stride, g7));
        };
        if (!c.bitmap) {
            // Entry 2 + k belongs to the pair at column 4 + 2k, so an entry's index is half its
            // column. For w = 90 the last k is 40, which selects columns 84 and 85 and leaves the
            // last four alone.
            for (int k = 0; k <= (w - 10) / 2; ++k)
                if (map[size_t(y / 2) * mapPitch + 2 + k]) take(4 + 2 * k);
        } else {
            // Byte 0 of a bitmap row is skipped and bits count from the lowest. For w = 90 there
            // are five groups of eight pairs, g = 0 to 4, and the last pair is columns 82 and 83,
            // two columns short of where the byte forms end.
            for (int g = 0; g <= (w / 2 - 12) >> 3; ++g)
                for (int k = 0; k < 8; ++k)
                    if ((map[size_t(y / 2) * bitmapStride + 1 + g] >> k) & 1)
                        take(4 + 16 * g + 2 * k);
        }
    }
    Plane p = in;
    // The luma of two rows, exactly (packed planes included).
    std::vector<uint8_t> work(2 * size_t(w));
    c.fn(p.data(), w, h, p.pitch, map.data(), mapPitch, gain, work.data());
    // Whole buffers are compared, so a changed chroma byte or a write into the padding fails too.
    EXPECT_EQ(p.bytes, expect.bytes) << c.name;
    // Rows 0, 1, h - 2, h - 1 and columns 0 .. 3 never change; an empty map
    // or a gain of 0 changes nothing.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < c.stride * w; ++x)
            if (y < 2 || y >= h - 2 || x < 4 * c.stride) ASSERT_EQ(p.at(x, y), in.at(x, y));
    Plane q = in;
    c.fn(q.data(), w, h, q.pitch, map.data(), mapPitch, 0.0f, work.data());
    std::vector<uint8_t> none(map.size(), 0);
    c.fn(q.data(), w, h, q.pitch, none.data(), mapPitch, gain, work.data());
    EXPECT_EQ(q.bytes, in.bytes);
    // Too narrow, too low, or without a work area: nothing.
    c.fn(q.data(), c.bitmap ? 23 : 9, h, q.pitch, map.data(), mapPitch, gain, work.data());
    // A height of 4 leaves no row between the two protected ones at the top and the two at the
    // bottom.
    c.fn(q.data(), w, 4, q.pitch, map.data(), mapPitch, gain, work.data());
    c.fn(q.data(), w, h, q.pitch, map.data(), mapPitch, gain, nullptr);
    // The pitch of 44 is one less than the 45 pairs in a row.
    c.fn(q.data(), w, h, q.pitch, map.data(), w / 2 - 1, gain, work.data());
    EXPECT_EQ(q.bytes, in.bytes);
}

// The MF forms are held to the very same model as the plain ones, so both must agree to the byte.
// The packed cases have stride 2 with luma at the even bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, SevenPointForms,
    ::testing::Values(SevenCase{oveEdgeSharpen_7P, false, 1, "7P"},
                      SevenCase{oveEdgeSharpen_7P_MF, false, 1, "7P_MF"},
                      SevenCase{oveEdgeSharpen_7P_Bit, true, 1, "7P_Bit"},
                      SevenCase{oveEdgeSharpen_7P_MF_Bit, true, 1, "7P_MF_Bit"},
                      SevenCase{oveEdgeSharpen_7P_Bit_YUYV, true, 2, "7P_Bit_YUYV"},
                      SevenCase{oveEdgeSharpen_7P_MF_Bit_YUYV, true, 2, "7P_MF_Bit_YUYV"}));

TEST(EdgePixel, OnePairFromItsNeighbours) {
    // Three rows are enough because the kernel reaches two samples sideways but just one row up
    // and down.
    Plane in(16, 3);
    FillMixed(in, 3);
    Plane p = in;
    // The middle row is copied first: the call overwrites that row in the plane, and its
    // horizontal neighbours must still be read unsharpened.
    std::vector<uint8_t> current(in.bytes.begin() + in.pitch, in.bytes.begin() + 2 * in.pitch);
    EnhanceEdgePixel(p.row(0) + 6, current.data() + 6, p.row(1) + 6, p.pitch, Gain7(1.5f));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(p.at(x, 1), (x == 6 || x == 7) ? Seven(in, x, 1, 1, Gain7(1.5f)) : in.at(x, 1));
}

TEST(EdgePixel, LaplacianSharpenerOfAWholePlane) {
    const float gain = 0.7f;
    // A quarter of the gain in 16-bit fixed point: 0.7 gives 11468.8, rounded to 11469.
    const int g = int(0.25f * gain * 65536.0f + 0.5f);
    // The format 0x201 is not sharpened, yet its pixels must still reach a separate destination,
    // since `out` starts as canary bytes and is compared with the plain input.
    for (uint32_t format : {OSVL_PAF_NV21, OSVL_PAF_I422, OSVL_PAF_YUYV, OSVL_PAF_UYVY, 0x201u}) {
        const bool packed = format == OSVL_PAF_YUYV || format == OSVL_PAF_UYVY;
        const int stride = packed ? 2 : 1, offset = format == OSVL_PAF_UYVY ? 1 : 0;
        const int w = 57, h = 33;
        Plane in = PhotoLuma("coffee.png", stride * w, h, 4);
        Plane expect = in;
        if (format != 0x201u)
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x) {
                    auto s = [&](int dx, int dy) {
                        return int(
                            in.bytes[size_t(y + dy) * in.pitch + stride * (x + dx) + offset]);
                    };
                    const int lap = s(-1, 0) + s(1, 0) + s(0, -1) + s(0, 1) - 4 * s(0, 0);
                    int v = s(0, 0);
                    // Differences of 3 or less count as noise and leave the sample as it is. A
                    // centre of 100 among neighbours of 90 has lap = -40, which adds 40 x 11469 /
                    // 65536, about 7, and gives 107.
                    if (std::abs(lap) > 3)
                        v = std::clamp(int(((int64_t(v) << 16) - int64_t(lap) * g + 32768) >> 16),
                                       0, 255);
                    expect.bytes[size_t(y) * in.pitch + stride * x + offset] = uint8_t(v);
                }
        // The work area holds two rows of luma samples, so it stays 2 x w bytes even when the
        // packed rows are twice as wide.
        std::vector<uint8_t> work(2 * w);
        Plane inPlace = in;
        oveEdgeSharpen(inPlace.data(), w, h, inPlace.pitch, format, inPlace.data(), inPlace.pitch,
                       gain, work.data());
        EXPECT_TRUE(inPlace.SamePixels(expect)) << std::hex << format;
        // The padding of 9 differs from the source's 4, so mixing up the two pitches shows.
        // Borders and chroma must be copied across as well.
        Plane out(stride * w, h, 9);
        oveEdgeSharpen(in.data(), w, h, in.pitch, format, out.data(), out.pitch, gain, work.data());
        EXPECT_TRUE(out.SamePixels(expect)) << std::hex << format;
        EXPECT_TRUE(out.PaddingIntact());
    }
    Plane p(20, 20);
    const Plane before = p;
    std::vector<uint8_t> work(40);
    oveEdgeSharpen(nullptr, 20, 20, 27, OSVL_PAF_NV21, p.data(), p.pitch, 1.0f, work.data());
    oveEdgeSharpen(p.data(), 20, 20, 19, OSVL_PAF_NV21, p.data(), p.pitch, 1.0f, work.data());
    // Packed pixels need 2 x 20 = 40 bytes a row, more than this plane's pitch of 27.
    oveEdgeSharpen(p.data(), 20, 20, p.pitch, OSVL_PAF_YUYV, p.data(), p.pitch, 1.0f, work.data());
    EXPECT_EQ(p.bytes, before.bytes);
}

}  // namespace
