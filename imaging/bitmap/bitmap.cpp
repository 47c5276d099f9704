// Bitmap allocation and release.
#include <cstdint>
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/imaging.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

// How MdBitmapAlloc lays out the planes of one colour id.
struct AllocRule {
    // Stays 0 for single-plane ids, which is how MdBitmapAlloc knows to skip the chroma pointers.
    int planes;        // 1 or 3
    bool roundRows;    // rows rounded up to 16 (YUV, semi-planar, grey)
    int chromaRowDiv;  // chroma rows = rows / div (3-plane kinds)
    int chromaColDiv;  // chroma pitch = W16 / div (planar kinds)
    bool semiPlanar;
};

// Bytes of one row of a single-plane kind, as BMP-style 32-bit-aligned rows
// except for the 32-bit and grey kinds, whose pitch is exact.
enum class RowRule { Aligned16, Packed422, Aligned24, Aligned8, Exact32, Width16 };

// On false the outputs are left unset, and MdBitmapAlloc goes on to try MultiPlaneRule.
bool SinglePlaneRule(uint32_t id, RowRule* row, bool* roundRows) {
    switch (id) {
        case MD_COLOR_RGB565:
        case MD_COLOR_BGR565:
            *row = RowRule::Aligned16;
            *roundRows = false;
            return true;
        case MD_COLOR_RGB666:
        case MD_COLOR_BGR666:
        case MD_COLOR_RGB24:
        case MD_COLOR_BGR24:
            *row = RowRule::Aligned24;
            *roundRows = false;
            return true;
        case MD_COLOR_RGB32:
        case MD_COLOR_BGR32:
        case MD_COLOR_ARGB32:
        case MD_COLOR_ABGR32:
        case MD_COLOR_RGBA32:
        case MD_COLOR_BGRA32:
            *row = RowRule::Exact32;
            *roundRows = false;
            return true;
        case MD_COLOR_INDEX8:
            *row = RowRule::Aligned8;
            *roundRows = false;
            return true;
        case MD_COLOR_GRAY8:
        case MD_COLOR_GRAY8_FULL:
            *row = RowRule::Width16;
            *roundRows = true;
            return true;
        case MD_COLOR_YUYV:
        case MD_COLOR_YUYV_FULL:
        // Packed 4:2:2 in another byte order, with the two colour-space variants that MdColorIDMap
        // lists for old id 10.
        case 0x50000610u:
        case 0x50001610u:
            *row = RowRule::Packed422;
            *roundRows = true;
            return true;
        default:
            return false;
    }
}

bool MultiPlaneRule(uint32_t id, AllocRule* r) {
    switch (id) {
        case MD_COLOR_I444:
        case MD_COLOR_I444_FULL:
            *r = {3, true, 1, 1, false};
            return true;
        case MD_COLOR_I422:
        case MD_COLOR_I422_FULL:
            *r = {3, true, 1, 2, false};
            return true;
        case MD_COLOR_I411:
        case MD_COLOR_I411_FULL:
            *r = {3, true, 1, 4, false};
            return true;
        case MD_COLOR_I420:
        case MD_COLOR_I420_FULL:
        case MD_COLOR_I420_ALT:
        case MD_COLOR_I420_ALT_FULL:
            *r = {3, true, 2, 2, false};
            return true;
        case MD_COLOR_I440:
        case MD_COLOR_I440_FULL:
            *r = {3, true, 2, 1, false};
            return true;
        case MD_COLOR_I4V4:
        case MD_COLOR_I4V4_FULL:
            *r = {3, true, 4, 1, false};
            return true;
        // The column divisor is not used for these ids: one chroma row interleaves both samples
        // and is as wide as a luma row.
        case MD_COLOR_NV21_VIDEO:
        case MD_COLOR_NV21:
        case MD_COLOR_NV12_VIDEO:
        case MD_COLOR_NV12:
            *r = {3, true, 2, 1, true};
            return true;
        default:
            return false;
    }
}

int64_t RowBytes(RowRule rule, int64_t w) {
    switch (rule) {
        case RowRule::Aligned16:
        case RowRule::Packed422:
            // Bits are rounded up to whole 32-bit words, then turned into bytes: 5 pixels of 16
            // bits are 80 bits, so 3 words or 12 bytes.
            return ((w * 16 + 31) >> 5) << 2;
        case RowRule::Aligned24:
            return ((w * 24 + 31) >> 5) << 2;
        case RowRule::Aligned8:
            return ((w * 8 + 31) >> 5) << 2;
        case RowRule::Exact32:
            return w * 4;
        case RowRule::Width16:
            return (w + 15) & ~int64_t(15);
    }
    return 0;
}

// The fewest bytes a row of the kind holds, below which a preset pitch would
// make rows overlap.
int64_t MinRowBytes(RowRule rule, int64_t w) {
    // No alignment is asked for here, so a caller's tight pitch is accepted: 15 bytes for 5 pixels
    // of 24 bits, where RowBytes would choose 16.
    switch (rule) {
        case RowRule::Aligned16:
            return w * 2;
        case RowRule::Packed422:
            return 4 * ((w + 1) / 2);  // whole Y0 U Y1 V groups
        case RowRule::Aligned24:
            return w * 3;
        case RowRule::Aligned8:
        case RowRule::Width16:
            return w;
        case RowRule::Exact32:
            return w * 4;
    }
    return 0;
}

}  // namespace
}  // namespace lupex::imaging

// The caller sets the size, the colour id and, if wanted, the pitches. plane[0] must hold
// something MMemFree accepts, because it is released on success. All planes share one block owned
// by plane[0]; the chroma pointers point into it and must not be freed on their own. Every error
// return leaves the bitmap as it was.
MStatus MdBitmapAlloc(MdBitmap* bitmap) {
    using namespace lupex::imaging;
    if (!bitmap) return MERR_INVALID_PARAM;
    // 64-bit values keep the rounding up to 16 from wrapping for sides near INT32_MAX.
    const int64_t w = bitmap->width, h = bitmap->height;
    if (w <= 0 || h <= 0) return MERR_UNSUPPORTED;
    const int64_t w16 = (w + 15) & ~int64_t(15), h16 = (h + 15) & ~int64_t(15);
    const uint32_t id = bitmap->colorId;

    int64_t pitch[3] = {0, 0, 0};
    int64_t rows = 0, size = 0, chromaRows = 0;
    AllocRule multi{};
    RowRule row{};
    bool roundRows = false;
    if (SinglePlaneRule(id, &row, &roundRows)) {
        rows = roundRows ? h16 : h;
        const int64_t preset = bitmap->pitch[0];
        // A zero, negative or too small pitch is replaced. The pitch written by an earlier call
        // counts as a preset too, so a bitmap allocated again with a smaller width keeps its wider
        // rows.
        pitch[0] = preset >= MinRowBytes(row, w) ? preset : RowBytes(row, w);
        size = rows * pitch[0];
    } else if (MultiPlaneRule(id, &multi)) {
        // A multiple of 16, so the chroma divisors 1, 2 and 4 leave no remainder.
        rows = h16;
        chromaRows = rows / multi.chromaRowDiv;
        // Bytes a chroma row holds: whole V/U pairs for semi-planar, one
        // sample per chroma column for planar.
        const int64_t chromaMin = multi.semiPlanar
                                      ? 2 * ((w + 1) / 2)
                                      : (w + multi.chromaColDiv - 1) / multi.chromaColDiv;
        const int64_t p0 = bitmap->pitch[0], p1 = bitmap->pitch[1], p2 = bitmap->pitch[2];
        // The three pitches are taken or replaced together; one that is too small discards the
        // other two.
        if (p0 >= w && p1 >= chromaMin && p2 >= chromaMin) {
            pitch[0] = p0, pitch[1] = p1, pitch[2] = p2;
        } else {
            pitch[0] = w16;
            // For 4:2:0 at 100x50 the luma is 112 bytes by 64 rows and each chroma plane 56 by 32,
            // so the size is 7168 + 2 * 1792 = 10752.
            pitch[1] = pitch[2] = multi.semiPlanar ? w16 : w16 / multi.chromaColDiv;
        }
        // Semi-planar chroma is a single plane of V/U pairs, so its pitch is counted once although
        // pitch[1] and pitch[2] are both set.
        size = rows * pitch[0] + chromaRows * (multi.semiPlanar ? pitch[1] : pitch[1] + pitch[2]);
    } else {
        return MERR_UNSUPPORTED;
    }
    // MMemAlloc and MMemSet take an int32 size, so a larger image is refused before the casts
    // below could cut the value.
    if (size <= 0 || !lupex::platform::FitsInt32Size(size)) return MERR_NO_MEMORY;

    auto* block = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(size)));
    if (!block) return MERR_NO_MEMORY;
    // The old block goes only once the new one exists, so a failed allocation does not cost the
    // caller the old pixels.
    MMemFree(nullptr, bitmap->plane[0]);
    // Covers the padding columns and rows as well as the pixels.
    MMemSet(block, 0, int32_t(size));
    bitmap->plane[0] = block;
    bitmap->pitch[0] = int32_t(pitch[0]);
    bitmap->pitch[1] = int32_t(pitch[1]);
    bitmap->pitch[2] = int32_t(pitch[2]);
    if (multi.planes != 3) return MOK;

    // Chroma starts after the padded luma rows, so its offset follows from the rounded height, not
    // from bitmap->height.
    uint8_t* chroma = block + rows * pitch[0];
    if (multi.semiPlanar) {
        // Both pointers enter the same interleaved rows one byte apart, so chroma samples are read
        // with a step of 2. plane[1] is U and plane[2] is V in either order; only the byte that
        // comes first differs.
        if (IsNv21(id)) {
            bitmap->plane[2] = chroma;
            bitmap->plane[1] = chroma + 1;
        } else {
            bitmap->plane[1] = chroma;
            bitmap->plane[2] = chroma + 1;
        }
    } else {
        bitmap->plane[1] = chroma;
        bitmap->plane[2] = chroma + chromaRows * pitch[1];
    }
    return MOK;
}

// Releases plane[0] alone, as the chroma planes lie in the same block. The size, colour id and
// pitches are wiped too and must be set again before another MdBitmapAlloc.
MStatus MdBitmapFree(MdBitmap* bitmap) {
    if (!bitmap) return MERR_INVALID_PARAM;
    MMemFree(nullptr, bitmap->plane[0]);
    std::memset(bitmap, 0, sizeof *bitmap);
    return MOK;
}

void Label_mdutils_4_0_48_05122011(void) {}
void Label_omimgcodec_4_0_42_02162011(void) {}
