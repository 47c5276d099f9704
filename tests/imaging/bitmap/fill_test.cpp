// Colour fills against a numpy transcription of their weights, for every
// colour id they paint, with and without masks; the exact fill's bytes and
// the argument rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/codec/codec_test_util.h"

namespace lupex::test::imaging {
namespace {

// The fill rules as numpy sees them: masks in the bitmap's coordinates,
// weight opacity x 81 x (255 - m) over the mask, opacity x 81 x 256 beyond
// it (the exact colour at 100 %), a channel moved by ((t - o) x w) >> 21.
const char* kFillRule = R"(
p = [int(v) for v in inp[2].view('<i4')]
kind, W, H, l, t, r, b, mw, mh, op, c0, c1, c2, Y, U, V = p
l, t, r, b = max(l, 0), max(t, 0), min(r, W), min(b, H)
px = inp[0].astype(np.int64)
mask = inp[1].reshape(mh, mw).astype(np.int64) if mw else None
full = op * 81 * 256
def blend(o, tg, w):
    return o + (((tg - o) * w) >> 21)
def weight(x, y):
    if mask is not None and x < mw and y < mh:
        return op * 81 * (255 - mask[y, x])
    return None
if kind in (0, 1):    # 24-bit: RGB24 stores c2 c1 c0, BGR24 c0 c1 c2
    a = px.reshape(H, W, 3)
    tg = [c2, c1, c0] if kind == 0 else [c0, c1, c2]
    for y in range(t, b):
        for x in range(l, r):
            w = weight(x, y)
            if w is None and op == 100:
                a[y, x] = tg
            else:
                for k in range(3):
                    a[y, x, k] = blend(a[y, x, k], tg[k], full if w is None else w)
elif kind in (2, 3):  # 32-bit: ARGB32 c2 c1 c0 a, ABGR32 c0 c1 c2 a
    a = px.reshape(H, W, 4)
    tg = [c2, c1, c0] if kind == 2 else [c0, c1, c2]
    for y in range(t, b):
        for x in range(l, r):
            w = weight(x, y)
            if w is None and op == 100:
                a[y, x, :3] = tg
            else:
                for k in range(3):
                    a[y, x, k] = blend(a[y, x, k], tg[k], full if w is None else w)
            if mask is None:
                a[y, x, 3] = 255
elif kind in (4, 5):  # 16-bit: RGB565 c0 c1 c2 from the top, BGR565 c2 c1 c0
    wd = inp[0].view('<u2').astype(np.int64).reshape(H, W)
    hi, mid, lo = (c0, c1, c2) if kind == 4 else (c2, c1, c0)
    exact = ((hi << 8) & 0xF800) | ((mid << 3) & 0x7E0) | (lo >> 3)
    for y in range(t, b):
        for x in range(l, r):
            w = weight(x, y)
            v = wd[y, x]
            if w is None and op == 100:
                wd[y, x] = exact
                continue
            f = full if w is None else w
            h8 = blend((v & 0xF800) >> 8, hi, f)
            m8 = blend((v & 0x7E0) >> 3, mid, f)
            o = ((h8 << 8) & 0xF800) | ((m8 << 3) & 0x7E0)
            if mask is None:
                l5 = v & 0x1F
                o |= (l5 + (((lo - (l5 << 3)) * f) >> 24)) & 0x1F
            else:
                o |= blend((v & 0x1F) << 3, lo, f) >> 3
            wd[y, x] = o
    a = wd.astype('<u2').view(np.uint8)
else:                 # planar 4:2:0: edges down to even, no exact colour
    a = px.copy()
    yp = a[:W*H].reshape(H, W)
    cw, ch = (W + 1) // 2, (H + 1) // 2
    up = a[W*H:W*H+cw*ch].reshape(ch, cw)
    vp = a[W*H+cw*ch:].reshape(ch, cw)
    l, t, r, b = l & ~1, t & ~1, r & ~1, b & ~1
    if r - l >= 2 and b - t >= 2:
        for y in range(t, b):
            for x in range(l, r):
                w = weight(x, y)
                f = full if w is None else w
                yp[y, x] = blend(yp[y, x], Y, f)
                if x % 2 == 0 and y % 2 == 0:
                    up[y // 2, x // 2] = blend(up[y // 2, x // 2], U, f)
                    vp[y // 2, x // 2] = blend(vp[y // 2, x // 2], V, f)
out = a.ravel()
)";

// One fill on a 40 x 30 bitmap. The kind selects the branch in kFillRule and has to match the id:
// 0 and 1 for 24-bit, 2 and 3 for 32-bit, 4 and 5 for 16-bit, 6 for planar. A mask width of 0
// means no mask. The colour's lowest byte is c0, so 0x3366CC gives c0 = 0xCC, c1 = 0x66 and c2 =
// 0x33.
struct FillCase {
    const char* name;
    uint32_t id;
    int kind;
    MIntRect rect;
    int maskW, maskH;
    int opacity;
    uint32_t colour;
};

// The rectangles exercise clipping and rounding. {-3, 4, 50, 20} is cut to {0, 4, 40, 20}. For
// planar ids the edges go down to even numbers, so {3, 3, 37, 27} paints {2, 2, 36, 26}, and the
// single row 5 to 6 becomes 4 to 6, which paints two rows. Masks smaller than the rectangle leave
// an area beyond the mask that takes the unmasked weight.
const FillCase kFills[] = {
    {"rgb24_exact_clipped", MD_COLOR_RGB24, 0, {-3, 4, 50, 20}, 0, 0, 100, 0x3366CC},
    {"rgb24_mask_smaller", MD_COLOR_RGB24, 0, {2, 2, 30, 25}, 17, 11, 100, 0xA01020},
    {"bgr24_partial", MD_COLOR_BGR24, 1, {5, 0, 40, 30}, 0, 0, 37, 0x0055FF},
    {"bgr24_mask_partial", MD_COLOR_BGR24, 1, {0, 0, 40, 30}, 40, 30, 64, 0xFFFFFF},
    {"argb_no_mask", MD_COLOR_ARGB32, 2, {1, 1, 39, 29}, 0, 0, 55, 0x123456},
    {"argb_mask", MD_COLOR_ARGB32, 2, {0, 3, 40, 30}, 25, 20, 100, 0x89ABCD},
    {"abgr_mask_partial", MD_COLOR_ABGR32, 3, {0, 0, 20, 20}, 30, 30, 80, 0xFF00FF},
    {"rgb565_partial", MD_COLOR_RGB565, 4, {0, 0, 40, 30}, 0, 0, 45, 0xC08040},
    {"rgb565_exact", MD_COLOR_RGB565, 4, {10, 10, 20, 20}, 0, 0, 100, 0x7F3FFF},
    {"bgr565_mask", MD_COLOR_BGR565, 5, {0, 0, 40, 30}, 13, 29, 90, 0x10E0F0},
    {"i420_full_opacity", MD_COLOR_I420, 6, {3, 3, 37, 27}, 0, 0, 100, 0x4080C0},
    {"i420_mask", MD_COLOR_I420, 6, {0, 0, 40, 30}, 21, 15, 70, 0xE0E010},
    {"i420_full_range_partial", MD_COLOR_I420_FULL, 6, {2, 4, 40, 30}, 0, 0, 30, 0x2040F0},
    {"i420_one_row", MD_COLOR_I420, 6, {0, 5, 40, 6}, 0, 0, 100, 0xFFFFFF},
};

class Fill : public ::testing::TestWithParam<FillCase> {
  protected:
    // Built anew for each case, since the test framework creates a fixture object per test. Both
    // the colour conversion and the fill receive it.
    Manager manager_;
};

// Runs the library's fill on a bitmap and kFillRule on a copy of the same bytes, then compares the
// results byte for byte. Rounding is part of the contract: with mask 0 at 100 % the weight is 100
// x 81 x 255 = 2065500, a little under 2^21, so a channel going from 0 to 200 stops at 196, and
// one going from 200 to 0 stops at 3 because the shift rounds down.
TEST_P(Fill, EqualsNumpy) {
    const FillCase& c = GetParam();
    const int W = 40, H = 30;
    OwnedBitmap b(c.id, W, H);
    b.Fill(17);
    // Without a mask the fill sets alpha to 255; with one it must leave it alone. A fixed 77 tells
    // the two apart.
    if (c.id == MD_COLOR_ARGB32 || c.id == MD_COLOR_ABGR32)  // alpha bytes to see kept
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) b->plane[0][size_t(y) * b->pitch[0] + 4 * x + 3] = 77;
    // Has to be taken after the alpha bytes are set and before the fill, as it is the starting
    // picture for the numpy side. The rule reshapes it to exactly W pixels a row, so it must carry
    // no row padding.
    const std::vector<uint8_t> before = b.Visible();
    // Cases without a mask still build a 1 x 1 bitmap, because a size of 0 cannot be allocated; it
    // is never passed on.
    OwnedBitmap mask(MD_COLOR_GRAY8, c.maskW ? c.maskW : 1, c.maskH ? c.maskH : 1);
    mask.Fill(23);
    // Puts both extremes into the first mask row: x = 0 and 10 get 0, the strongest weight, while
    // x = 5 and 15 get 255, which gives weight 0 and leaves the pixel as it was.
    for (int x = 0; x < mask->width; x += 5) mask->plane[0][x] = uint8_t(x % 2 ? 255 : 0);
    uint32_t y = 0, u = 0, v = 0;
    // The target Y, U and V come from the library's own conversion, a different one for the
    // full-range id. This test therefore checks the blending towards them, not the conversion. For
    // other kinds they stay 0 and the rule ignores them.
    if (c.kind == 6) {
        auto rgb = [&](int s) { return uint8_t(c.colour >> s); };
        ASSERT_EQ((c.id == MD_COLOR_I420 ? MdUtilRGB2YUV : MdUtilRGB2YUV_YCbCr)(
                      manager_.get(), rgb(0), rgb(8), rgb(16), &y, &u, &v),
                  MOK);
    }
    // The call takes a pointer to a mutable rectangle, so it gets a copy; the parameters below use
    // the original from the table.
    MIntRect rect = c.rect;
    ASSERT_EQ(MdBitmapFillColor(manager_.get(), b.get(), c.colour, &rect,
                                c.maskW ? mask.get() : nullptr, c.opacity),
              MOK);
    // The order must match the 16 names unpacked at the top of kFillRule, which reads these bytes
    // as little-endian 32-bit integers. Adding a value means changing both places.
    const int32_t params[] = {c.kind,
                              W,
                              H,
                              c.rect.left,
                              c.rect.top,
                              c.rect.right,
                              c.rect.bottom,
                              c.maskW,
                              c.maskH,
                              c.opacity,
                              int32_t(c.colour & 0xFF),
                              int32_t((c.colour >> 8) & 0xFF),
                              int32_t((c.colour >> 16) & 0xFF),
                              int32_t(y),
                              int32_t(u),
                              int32_t(v)};
    std::vector<uint8_t> p(sizeof params);
    std::memcpy(p.data(), params, sizeof params);
    // The three inputs arrive as inp[0], inp[1] and inp[2]. An empty mask is fine because the rule
    // looks at the mask width before it touches the mask bytes.
    const std::vector<uint8_t> expected =
        PythonBytes(kFillRule, {before, c.maskW ? mask.Visible() : std::vector<uint8_t>{}, p});
    EXPECT_EQ(b.Visible(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fill, ::testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers what the table above cannot: the shortcuts, the status for each bad argument, and
// MdBitmapFillRect, which writes exact bytes without opacity or mask.
TEST(FillRules, ArgumentsAndShortcuts) {
    Manager manager;
    OwnedBitmap b(MD_COLOR_RGB24, 8, 6);
    b.Fill(3);
    const std::vector<uint8_t> before = b.Visible();
    MIntRect rect = {0, 0, 8, 6};
    // Opacity 0 without a mask changes nothing; colour 0 over the whole
    // bitmap at 100 % clears height x pitch bytes.
    EXPECT_EQ(MdBitmapFillColor(manager.get(), b.get(), 0x123456, &rect, nullptr, 0), MOK);
    EXPECT_EQ(b.Visible(), before);
    EXPECT_EQ(MdBitmapFillColor(manager.get(), b.get(), 0, &rect, nullptr, 100), MOK);
    EXPECT_EQ(b.Visible(), std::vector<uint8_t>(before.size(), 0));

    OwnedBitmap grey(MD_COLOR_GRAY8, 4, 4), notGrey(MD_COLOR_RGB24, 4, 4);
    // A shallow copy that shares the pixels of grey, which still owns them, so clearing the
    // pointer here loses nothing. The same goes for the copies with a zero width or height.
    MdBitmap noPlane = *grey.get();
    noPlane.plane[0] = nullptr;
    MdBitmap empty = *grey.get();
    empty.width = 0;
    // Each failing row spoils one argument and keeps the others valid. A mask without a plane is a
    // bad parameter, but a mask with width 0 is unsupported. The last two rows swap roles: grey is
    // right as a mask and unsupported as a target, and RGB24 the reverse.
    const struct {
        MdBitmap* bitmap;
        MIntRect* rect;
        MdBitmap* mask;
        int opacity;
        MStatus status;
    } cases[] = {
        {nullptr, &rect, nullptr, 50, MERR_INVALID_PARAM},
        {b.get(), nullptr, nullptr, 50, MERR_INVALID_PARAM},
        {b.get(), &rect, nullptr, 101, MERR_INVALID_PARAM},
        {b.get(), &rect, nullptr, -1, MERR_INVALID_PARAM},
        {b.get(), &rect, notGrey.get(), 50, MERR_INVALID_PARAM},
        {b.get(), &rect, &noPlane, 50, MERR_INVALID_PARAM},
        {b.get(), &rect, &empty, 50, MERR_UNSUPPORTED},
        {notGrey.get(), &rect, nullptr, 50, MOK},
        {grey.get(), &rect, nullptr, 50, MERR_UNSUPPORTED},
    };
    for (const auto& k : cases)
        EXPECT_EQ(MdBitmapFillColor(manager.get(), k.bitmap, 0x808080, k.rect, k.mask, k.opacity),
                  k.status);
    MdBitmap zero = *b.get();
    zero.height = 0;
    EXPECT_EQ(MdBitmapFillColor(manager.get(), &zero, 1, &rect, nullptr, 50), MERR_UNSUPPORTED);

    // The exact fill: a rectangle outside the bitmap is refused; other ids
    // take c0, c1, c2 (a fourth byte 255) by their pixel size.
    MIntRect outside = {0, 0, 9, 6};
    EXPECT_EQ(MdBitmapFillRect(b.get(), 1, 2, 3, &outside), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapFillRect(nullptr, 1, 2, 3, &rect), MERR_INVALID_PARAM);
    // Expected bytes of one pixel for c0 = 0x80, c1 = 0x40, c2 = 0x20. For RGB565 the channels
    // pack to 0x8000 | 0x0200 | 0x0004 = 0x8204, stored low byte first as 04 82. Grey takes c0
    // alone.
    const struct {
        uint32_t id;
        std::vector<uint8_t> bytes;
    } pixels[] = {{MD_COLOR_RGB32, {0x80, 0x40, 0x20, 255}},
                  {MD_COLOR_ARGB32, {0x20, 0x40, 0x80, 255}},
                  {MD_COLOR_GRAY8, {0x80}},
                  {MD_COLOR_RGB666, {0x80, 0x40, 0x20}},
                  {MD_COLOR_RGB565, {0x04, 0x82}},
                  {MD_COLOR_BGR24, {0x80, 0x40, 0x20}}};
    for (const auto& px : pixels) {
        OwnedBitmap t(px.id, 5, 4);
        // Right and bottom are exclusive, so this covers 3 x 2 = 6 of the 20 pixels.
        MIntRect r = {1, 1, 4, 3};
        ASSERT_EQ(MdBitmapFillRect(t.get(), 0x80, 0x40, 0x20, &r), MOK);
        const size_t n = px.bytes.size();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // Steps by the pitch rather than by 5 pixels, since rows can be padded: five grey
                // pixels sit in a longer row.
                const uint8_t* q = t->plane[0] + size_t(y) * t->pitch[0] + n * x;
                const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                // Pixels outside the rectangle are compared too. The bitmap is not filled
                // beforehand, so they must still be 0, which catches a fill that runs past an
                // edge.
                EXPECT_EQ(std::vector<uint8_t>(q, q + n),
                          inside ? px.bytes : std::vector<uint8_t>(n, 0))
                    << std::hex << px.id << " " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace lupex::test::imaging
