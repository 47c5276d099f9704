// Median-threshold bitmaps: thresholds, plain and block levels, halving, the
// differing-bit counts, and the exported forms of each.
#include "engine/core/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/core_dsp.h"

namespace lupex::engine {
namespace {

// The copy through memcpy lets a row start at an address that is not a multiple of 8, which
// happens because pitches are only multiples of 4. The spare word in BitmapPitch keeps the load of
// a last, partly used word inside the row: 65 bits need two loads, 16 bytes, and the pitch is 16.
uint64_t LoadWord(const uint8_t* row, int64_t k) {
    uint64_t w;
    std::memcpy(&w, row + 8 * k, 8);
    return w;
}

// 64 bits of a row starting at bit `pos` (which may be negative); bits outside
// the row's `words` words read as 0.
uint64_t BitsAt(const uint8_t* row, int64_t words, int64_t pos) {
    // The shift rounds down for negative positions and the mask stays in 0..63. With pos = -3, w0
    // is -1 and sh is 61, so lo reads as 0 and the result is word 0 moved up by 3: source bit 0
    // lands at bit 3.
    const int64_t w0 = pos >> 6;
    const int sh = int(pos & 63);
    const uint64_t lo = (w0 >= 0 && w0 < words) ? LoadWord(row, w0) : 0;
    // An aligned position must leave here, since the shift by 64 - sh would otherwise be by 64,
    // which is undefined.
    if (sh == 0) return lo;
    const uint64_t hi = (w0 + 1 >= 0 && w0 + 1 < words) ? LoadWord(row, w0 + 1) : 0;
    return (lo >> sh) | (hi << (64 - sh));
}

// Bits [begin, end) of word k.
uint64_t RangeMask(int64_t k, int64_t begin, int64_t end) {
    // The range is clipped to the word's own 0..64. For k = 1 and [70, 100), lo is 6 and hi is 36,
    // so bits 6 to 35 are set.
    const int64_t lo = std::max<int64_t>(begin - 64 * k, 0),
                  hi = std::min<int64_t>(end - 64 * k, 64);
    if (hi <= lo) return 0;
    // A full upper end needs its own case because a 64-bit value cannot be shifted by 64. lo needs
    // none, being below hi and so at most 63.
    const uint64_t upto = hi == 64 ? ~uint64_t(0) : (uint64_t(1) << hi) - 1;
    return upto & ~((uint64_t(1) << lo) - 1);
}

// Two destination bits of the halving from two source nibbles (bits 0-3 of
// row a, bits 4-7 of row b): bit p set when at least `need` of the pair's four
// bits are.
constexpr std::array<uint8_t, 256> HalvingTable(int need) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int out = 0;
        for (int p = 0; p < 2; ++p) {
            // Pair p takes bits 2p and 2p + 1 of each nibble. For v = 0x11 the first pair has two
            // set bits, which gives 1 when need is 2 and 0 when it is 3.
            const int n = ((v >> (2 * p)) & 1) + ((v >> (2 * p + 1)) & 1) +
                          ((v >> (4 + 2 * p)) & 1) + ((v >> (5 + 2 * p)) & 1);
            if (n >= need) out |= 1 << p;
        }
        t[v] = uint8_t(out);
    }
    return t;
}
// A tie of two set bits out of four becomes 1 in the even table and 0 in the odd one, so over
// successive levels the rounding goes both ways.
constexpr std::array<uint8_t, 256> kHalveEven = HalvingTable(2), kHalveOdd = HalvingTable(3);

// Bits are only ever added, so the caller has to clear the row first. The comparison is strict: a
// threshold of -1 sets every bit and 255, for 8-bit samples, sets none.
void SetBits(uint8_t* row, int64_t count, int32_t threshold, const auto& sampleAt) {
    for (int64_t x = 0; x < count; ++x)
        if (int32_t(sampleAt(x)) > threshold) row[x >> 3] |= uint8_t(1u << (x & 7));
}

}  // namespace

// The limit must not be negative, since v settles at 0 and the loop would not end. For v = 4000
// and limit 512 the steps are 2000, 1000, 500, so the answer is 3.
int32_t HalvingsTo(int64_t v, int64_t limit) {
    int32_t n = 0;
    while (v > limit) v >>= 1, ++n;
    return n;
}

int32_t PyramidDepth(int32_t width, int32_t height) {
    const int32_t e = std::max(width, height);
    // A longer side of 33 to 65 gives depth 1. For 4000, six halvings lead to 62 and the depth is
    // 7.
    return e < 33 ? 0 : 1 + HalvingsTo(e, 65);
}

int32_t MedianThreshold(const int32_t* histogram, int64_t half) {
    if (half <= 0) return -1;
    int64_t running = 0;
    for (int32_t k = 0; k < 256; ++k) {
        running += histogram[k];
        // This picks the side of bin k that splits the samples more evenly. With four samples at
        // 10, six at 11 and half 5, the sum reaches 10 at bin 11; the excess 5 is above 6 / 2 = 3,
        // so the threshold is 10 and six of the ten samples count as bright. In bin 0 the lower
        // choice is -1.
        if (running >= half) return (histogram[k] >> 1) < running - half ? k - 1 : k;
    }
    return 255;
}

int32_t ImageThreshold(const LumaPlane& luma, int32_t width, int32_t height, int32_t* histogram) {
    std::fill(histogram, histogram + 256, 0);
    if (width <= 0 || height <= 0) return -1;
    // One step serves both directions. A 4000 x 3000 image gets n = 3 and 500 x 375 samples, so
    // half is 93750. An image so narrow that its short side shifts to 0 yields no samples, and the
    // threshold is then -1.
    const int32_t n = HalvingsTo(std::max(width, height), 512);
    const int64_t cols = width >> n, rows = height >> n;
    for (int64_t y = 0; y < rows; ++y)
        for (int64_t x = 0; x < cols; ++x) ++histogram[luma.At(x << n, y << n)];
    return MedianThreshold(histogram, (rows * cols) / 2);
}

int32_t BlockThreshold(const LumaPlane& luma, int32_t width, int32_t height, int32_t* histogram) {
    std::fill(histogram, histogram + 256, 0);
    if (width <= 0 || height <= 0) return -1;
    // Only the height decides the step, which then applies to the columns as well.
    const int32_t n = HalvingsTo(height, 128);
    // Taking four neighbours per 4d columns gives as many samples as taking every d-th one. For
    // width 37 and d = 4 there are two groups, eight samples, and one tail sample at column 32:
    // nine, which is 37 >> 2. The median below relies on this count.
    const int64_t d = int64_t(1) << n, groups = width / (4 * d);
    int64_t rowsTaken = 0;
    // The rows are counted as they are taken because the loop rounds up: a height of 302 with d =
    // 4 visits 76 rows, while 302 >> 2 is 75.
    for (int64_t y = 0; y < height; y += d, ++rowsTaken) {
        // The first four samples of every group of 4d columns, then every d-th
        // sample of the tail.
        for (int64_t g = 0; g < groups; ++g)
            for (int64_t i = 0; i < 4; ++i) ++histogram[luma.At(4 * d * g + i, y)];
        for (int64_t x = 4 * d * groups; x <= width - d; x += d) ++histogram[luma.At(x, y)];
    }
    return MedianThreshold(histogram, (rowsTaken * (width >> n)) / 2);
}

void PlainBitmap(const LumaPlane& luma, int32_t width, int32_t height, int32_t shift,
                 int32_t threshold, uint8_t* out, int32_t outPitch) {
    const int64_t cols = width >> shift, rows = height >> shift;
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = out + y * outPitch;
        // The whole pitch is cleared, spare word included, because SetBits only adds bits and bits
        // beyond the width have to be 0.
        std::memset(row, 0, size_t(outPitch));
        const uint8_t* src = luma.Row(y << shift);
        // The distance in bytes between two sampled columns: the format's spacing of luma samples
        // times 2^shift.
        const int64_t step = int64_t(luma.stride) << shift;
        SetBits(row, cols, threshold, [&](int64_t x) { return src[x * step]; });
    }
}

void ShrinkBitmap(const uint8_t* src, int32_t srcRows, int32_t srcWidth, int32_t srcPitch,
                  uint8_t* dst, int32_t dstPitch, int32_t level) {
    // The level is that of the source, not of the result: going from level 3 to level 2 uses the
    // odd table.
    const auto& table = (level & 1) ? kHalveOdd : kHalveEven;
    // Rows round up and columns round down. CreateSearchBitmaps sizes its levels by the same rule,
    // and the two must stay in step.
    const int32_t dstRows = (srcRows + 1) / 2, dstWidth = srcWidth / 2;
    const int32_t srcBytes = (srcWidth + 7) / 8;
    for (int32_t i = 0; i < dstRows; ++i) {
        const uint8_t* a = src + int64_t(2 * i) * srcPitch;
        // For an odd row count the last row stands in for its missing partner, so each of its bits
        // counts twice: one set bit of a pair is then enough at an even level, while an odd level
        // needs both.
        const uint8_t* b = src + int64_t(std::min(2 * i + 1, srcRows - 1)) * srcPitch;
        uint8_t* d = dst + int64_t(i) * dstPitch;
        // The destination must not overlap the source, as this would wipe source rows before they
        // are read.
        std::memset(d, 0, size_t(dstPitch));
        // Each source byte gives four destination bits.
        for (int32_t m = 0; m < srcBytes; ++m) {
            const int lo = table[(a[m] & 0x0F) | ((b[m] & 0x0F) << 4)];
            const int hi = table[(a[m] >> 4) | (b[m] & 0xF0)];
            // Even source bytes fill the low half of a destination byte and odd ones the high
            // half: byte 5 goes to bits 4-7 of byte 2.
            d[m >> 1] |= uint8_t((lo | (hi << 2)) << (4 * (m & 1)));
        }
        // A last source bit without its pair of an odd width is not a whole
        // destination bit.
        if (dstWidth & 7) d[dstWidth >> 3] &= uint8_t((1u << (dstWidth & 7)) - 1);
        // This also catches the odd bit when the mask above does not apply. A source width of 17
        // gives a width of 8, yet source byte 2 may have set a bit in destination byte 1.
        for (int32_t k = (dstWidth + 7) >> 3; k < dstPitch; ++k) d[k] = 0;
    }
}

uint32_t CountDiff(const CoreDsp& dsp, const uint8_t* a, const uint8_t* b, int32_t width,
                   int32_t pitch, int32_t xBegin, int32_t xEnd, int32_t yBegin, int32_t yEnd,
                   int32_t dx, int32_t dy, bool halfRows, int32_t parity) {
    // Shifts that leave no overlap arrive here as an empty or reversed range and count as 0.
    if (xBegin >= xEnd || yBegin >= yEnd) return 0;
    const int64_t words = (int64_t(width) + 63) / 64;
    constexpr int kChunk = 32;
    uint64_t ta[kChunk], tb[kChunk], tm[kChunk];
    uint32_t count = 0;
    // The words that the column range touches, the end exclusive: columns 70 to 129 lie in words 1
    // and 2, so k0 = 1 and k1 = 3.
    const int64_t k0 = xBegin >> 6, k1 = ((int64_t(xEnd) - 1) >> 6) + 1;
    for (int64_t y = yBegin; y < yEnd; ++y) {
        const uint8_t* ra = a + y * pitch;
        // Row y - dy is not checked against the bitmap. Columns of B outside its words read as 0
        // through BitsAt, but rows have no such guard, so the caller's y range must respect dy.
        const uint8_t* rb = b + (y - dy) * pitch;
        uint64_t pattern = ~uint64_t(0);
        // The half counted forms a checkerboard of cells 16 bits wide and 16 rows high. With
        // parity 0, rows 0-15 use the upper halves and rows 16-31 the lower ones; parity 1 takes
        // the opposite cells, so the two parities together give the full count.
        if (halfRows)
            pattern =
                ((16 * (parity & 1) + y) & 16) ? 0x0000FFFF0000FFFFull : 0xFFFF0000FFFF0000ull;
        for (int64_t k = k0; k < k1; k += kChunk) {
            const int n = int(std::min<int64_t>(kChunk, k1 - k));
            for (int i = 0; i < n; ++i) {
                ta[i] = LoadWord(ra, k + i);
                // B is read dx columns to the left, which brings its column x - dx under column x
                // of A before the two are compared.
                tb[i] = BitsAt(rb, words, 64 * (k + i) - dx);
                tm[i] = RangeMask(k + i, xBegin, xEnd) & pattern;
            }
            count += dsp.xorPopcount(ta, tb, tm, n);
        }
    }
    return count;
}

MStatus InitBlockLevel(MMemHandle mem, otvPyrBitLevel* level, int32_t width, int32_t height,
                       int32_t levelNo, int32_t top, int32_t layout, bool noAllocation) {
    // The level's image is the full one shifted down by j, the number of levels below the top.
    const int32_t j = std::clamp(top - levelNo, 0, 30);
    const int64_t w = width >> j, h = height >> j;
    // The patches shrink the level by 2 to 8 in each direction, more for larger levels, aiming at
    // 512 or less on the longer side.
    const int32_t s = std::clamp(HalvingsTo(std::max(w, h), 512), 1, 3);
    std::memset(level, 0, sizeof *level);
    level->rows = int32_t(((h >> s) + 3) / 4 * 4);
    const int64_t quads = ((w >> s) + 3) / 4 * 4;
    // In layout 0 a width that is a multiple of 32 makes each of the four blocks in a row a whole
    // number of bytes, which BlockLevelBits depends on.
    const int64_t unit = layout == 1 ? 16 : 32;
    level->bitWidth = int32_t((quads + unit - 1) / unit * unit);
    level->pitch = layout == 1 ? level->bitWidth / 4 + 4 : level->bitWidth / 8 + 4;
    // An eighth of the difference is half the gap between a quarter of the level and a quarter of
    // the bitmap, which centres each patch. For a 4000 x 3000 top level the bitmap is 512 x 376,
    // so a 128 x 94 patch starts at column 436 and row 328 of its 1000 x 750 block. Columns are
    // rounded to a multiple of 4. On tiny levels the offset can be negative, and BlockLevelBits
    // then flags the block.
    level->colOffset = int32_t((w - level->bitWidth) / 8 + 2) & ~3;
    level->rowOffset = int32_t((h - level->rows) / 8);
    // The clearing above has left bits null, so a caller that asks for geometry alone has nothing
    // to free.
    if (noAllocation) return MOK;
    level->bits =
        static_cast<uint8_t*>(AllocateZeroed(mem, int64_t(level->rows) * level->pitch + 16));
    return level->bits ? MOK : MERR_NO_MEMORY;
}

void BlockLevelBits(const LumaPlane& luma, int32_t width, int32_t height, otvPyrBitLevel* level,
                    int32_t threshold, int32_t j) {
    const int64_t step = int64_t(1) << std::clamp(j, 0, 30);
    const int32_t bw = level->bitWidth / 4, bh = level->rows / 4;
    for (int32_t by = 0; by < 4; ++by)
        for (int32_t bx = 0; bx < 4; ++bx) {
            // The offset is in samples of the level and is scaled to image columns, while the
            // block's origin is already in them. Offsets are read afresh on each call, so a level
            // can be moved and built again.
            const int64_t c0 = int64_t(level->colOffset) * step + int64_t(bx) * (width / 4);
            const int64_t r0 = int64_t(level->rowOffset) * step + int64_t(by) * (height / 4);
            // Checking the first and last sample in each direction covers the whole patch, since
            // the samples between them are evenly spaced.
            const bool inside = bw > 0 && bh > 0 && c0 >= 0 && r0 >= 0 &&
                                c0 + (bw - 1) * step < width && r0 + (bh - 1) * step < height;
            level->flags[4 * by + bx] = inside ? 1 : 0;
            for (int32_t y = 0; y < bh; ++y) {
                uint8_t* row = level->bits + int64_t(by * bh + y) * level->pitch;
                // Blocks are byte-aligned: bw is a multiple of 8.
                std::memset(row + (bx * bw) / 8, 0, size_t(bw / 8));
                // The skip comes after the clearing, so a block that has moved out of the image
                // keeps no bits from an earlier build.
                if (!inside) continue;
                const uint8_t* src = luma.Row(r0 + y * step);
                SetBits(row + (bx * bw) / 8, bw, threshold,
                        [&](int64_t x) { return src[(c0 + x * step) * luma.stride]; });
            }
        }
}

MStatus CreateSearchBitmaps(MMemHandle mem, int32_t width, int32_t height, int32_t top,
                            int32_t bottom, SearchBitmaps* out) {
    *out = SearchBitmaps{};
    out->top = top;
    out->bottom = bottom;
    // The limit of 4 matches the five entries of the per-level arrays. With top 7 and bottom 3,
    // plain levels 3 to 0 start from an image subsampled by 2^4, and levels 7 to 4 are block
    // levels.
    out->plainTop = std::clamp(std::min(top, bottom), 0, 4);
    out->subsampling = std::max(top - bottom, 0);
    int64_t bytes = 0;
    // Sizes run from the finest plain level down, each derived from the one before. Level 0
    // therefore comes last in the allocation, and its end marks the end of the bitmap data.
    for (int32_t l = out->plainTop; l >= 0; --l) {
        if (l == out->plainTop) {
            out->width[l] = width >> out->subsampling;
            out->rows[l] = height >> out->subsampling;
        } else {
            out->width[l] = out->width[l + 1] / 2;
            out->rows[l] = (out->rows[l + 1] + 1) / 2;
        }
        out->pitch[l] = BitmapPitch(out->width[l]);
        out->offset[l] = bytes;
        bytes += int64_t(out->rows[l]) * out->pitch[l];
    }
    out->plain = static_cast<uint8_t*>(AllocateZeroed(mem, bytes + 16));
    if (!out->plain) return MERR_NO_MEMORY;
    if (top > bottom) {
        const int32_t n = top - bottom;
        out->blocks = AllocateArray<otvPyrBit>(mem, 1);
        otvPyrBitLevel* levels = out->blocks ? AllocateArray<otvPyrBitLevel>(mem, n) : nullptr;
        if (!levels) {
            ReleaseSearchBitmaps(mem, out);
            return MERR_NO_MEMORY;
        }
        *out->blocks = otvPyrBit{levels, top, bottom};
        for (int32_t i = 0; i < n; ++i)
            if (InitBlockLevel(mem, &levels[i], width, height, top - i, top, 0, false) != MOK) {
                ReleaseSearchBitmaps(mem, out);
                return MERR_NO_MEMORY;
            }
    }
    return MOK;
}

// The inner allocations go first, because the bits are reached through the level array and that
// array through the block record.
void ReleaseSearchBitmaps(MMemHandle mem, SearchBitmaps* bitmaps) {
    Release(mem, bitmaps->plain);
    if (bitmaps->blocks) {
        if (bitmaps->blocks->levels) {
            for (int32_t i = 0; i < bitmaps->top - bitmaps->bottom; ++i)
                Release(mem, bitmaps->blocks->levels[i].bits);
            Release(mem, bitmaps->blocks->levels);
        }
        Release(mem, bitmaps->blocks);
    }
}

void ComputePlainLevels(SearchBitmaps* bm, const LumaPlane& luma, int32_t width, int32_t height,
                        int32_t threshold) {
    const int32_t p = bm->plainTop;
    PlainBitmap(luma, width, height, bm->subsampling, threshold, bm->Plain(p), bm->pitch[p]);
    // The order matters: each pass reads the level that the previous one has just written.
    for (int32_t l = p; l >= 1; --l)
        ShrinkBitmap(bm->Plain(l), bm->rows[l], bm->width[l], bm->pitch[l], bm->Plain(l - 1),
                     bm->pitch[l - 1], l);
}

void ComputeBlockLevels(SearchBitmaps* bm, const LumaPlane& luma, int32_t width, int32_t height,
                        int32_t threshold) {
    // Each block level is sampled from the image itself, not from a finer level. When top <=
    // bottom the loop does not run, so the null blocks pointer is not touched.
    for (int32_t l = bm->bottom + 1; l <= bm->top; ++l)
        BlockLevelBits(luma, width, height, bm->Block(l), threshold, bm->top - l);
}

}  // namespace lupex::engine

using namespace lupex::engine;

// The caller supplies the 256 counters and finds the histogram of the sampled luma in them
// afterwards. The engine and the unnamed argument are not used.
int32_t otvAABInterThreshold(OTV_ENGINE* engine, const OSVLOFFSCREEN* image, int32_t,
                             int32_t* threshold, int32_t width, int32_t height, int32_t pitch,
                             int32_t* histogram) {
    if (!image || !threshold || !histogram || !PlanesCover(image, width, height))
        return MERR_INVALID_PARAM;
    *threshold =
        ImageThreshold(LumaOf(image->plane[0], pitch, image->format), width, height, histogram);
    return MOK;
}

void otvComputeBitmaps2(const uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                        uint8_t* out, int32_t outPitch, int32_t threshold, int32_t shift,
                        uint32_t format) {
    if (!plane || !out || width <= 0 || height <= 0 || shift < 0 || shift > 30) return;
    // The row must have room for the spare word too, not just for the bits.
    if (outPitch < BitmapPitch(width >> shift)) return;
    PlainBitmap(LumaOf(plane, pitch, format), width, height, shift, threshold, out, outPitch);
}

void otvComputeBitmaps2Interleave(const uint8_t* plane, int32_t width, int32_t height,
                                  int32_t pitch, otvPyrBitLevel* level, int32_t threshold,
                                  int32_t j, uint32_t format) {
    if (!plane || !level || !level->bits || width <= 0 || height <= 0) return;
    BlockLevelBits(LumaOf(plane, pitch, format), width, height, level, threshold, j);
}

// The result's size follows from the source's; the two unnamed arguments are ignored.
void otvBitImageShrink2(const uint8_t* src, int32_t srcRows, int32_t srcWidth, int32_t srcPitch,
                        uint8_t* dst, int32_t, int32_t, int32_t dstPitch, int32_t level) {
    if (!src || !dst || srcRows <= 0 || srcWidth <= 0) return;
    if (srcPitch < (srcWidth + 7) / 8 || dstPitch < BitmapPitch(srcWidth / 2)) return;
    ShrinkBitmap(src, srcRows, srcWidth, srcPitch, dst, dstPitch, level);
}

// Only the overlap of the shifted bitmaps is compared. For width 100, dx = 5 covers columns 5-99
// of A against 0-94 of B, and dx = -5 covers 0-94 against 5-99. Refused arguments answer 0, as
// does a shift without overlap.
int32_t otvBitmapOperation2(const uint8_t* a, const uint8_t* b, int32_t width, int32_t rows,
                            int32_t pitch, int32_t dx, int32_t dy) {
    if (!a || !b || width <= 0 || rows <= 0 || pitch < BitmapPitch(width)) return 0;
    return int32_t(CountDiff(ActiveCoreDsp(), a, b, width, pitch, std::max(0, dx),
                             std::min(width, width + dx), std::max(0, dy),
                             std::min(rows, rows + dy), dx, dy, false, 0));
}

void otvBitmapOperationline2(const uint8_t* a, const uint8_t* b, int32_t out[3], int32_t width,
                             int32_t rows, int32_t pitch, int32_t dx, int32_t dy, int32_t parity) {
    if (!out) return;
    out[0] = out[1] = out[2] = 0;
    if (!a || !b || width <= 0 || rows <= 0 || pitch < BitmapPitch(width)) return;
    const CoreDsp& dsp = ActiveCoreDsp();
    for (int i = 0; i < 3; ++i) {
        // The three counts belong to dx - 1, dx and dx + 1, so out[1] is the shift asked for. Each
        // has its own overlap, and hence its own number of compared columns.
        const int32_t sx = dx - 1 + i;
        out[i] =
            int32_t(CountDiff(dsp, a, b, width, pitch, std::max(0, sx), std::min(width, width + sx),
                              std::max(0, dy), std::min(rows, rows + dy), sx, dy, true, parity));
    }
}

int32_t otvInterBitmapOperation2(const uint8_t* a, const uint8_t* b, const uint8_t* flagsA,
                                 const uint8_t* flagsB, int32_t width, int32_t rows, int32_t pitch,
                                 int32_t dx, int32_t dy) {
    if (!a || !b || !flagsA || !flagsB || width <= 0 || rows <= 0 || pitch < BitmapPitch(width))
        return 0;
    const CoreDsp& dsp = ActiveCoreDsp();
    const int32_t bw = width / 4, bh = rows / 4;
    uint32_t count = 0;
    // Neighbouring blocks hold patches that are apart in the image, so the overlap is cut block by
    // block and no bit is compared across a border. With bw = 128 and dx = 3, block 1 covers
    // columns 131-255 of A against 128-252 of B. A block flagged out in either bitmap adds
    // nothing.
    for (int32_t k = 0; k < 16; ++k) {
        if (!flagsA[k] || !flagsB[k]) continue;
        const int32_t x0 = (k % 4) * bw, y0 = (k / 4) * bh;
        count += CountDiff(dsp, a, b, width, pitch, x0 + std::max(0, dx), x0 + bw + std::min(0, dx),
                           y0 + std::max(0, dy), y0 + bh + std::min(0, dy), dx, dy, false, 0);
    }
    return int32_t(count);
}

MStatus otvPyrBitLevelInit(MMemHandle mem, otvPyrBitLevel* level, int32_t width, int32_t height,
                           int32_t levelNo, int32_t top, int32_t layout, int32_t noAllocation) {
    if (!level || width <= 0 || height <= 0) return MERR_INVALID_PARAM;
    return InitBlockLevel(mem, level, width, height, levelNo, top, layout, noAllocation != 0);
}

MStatus otvCreat_ComputeBitMaps(OTV_ENGINE* engine, otvPyrBit** pyramid, uint8_t** bitmap,
                                const OSVLOFFSCREEN* image, int32_t threshold, int32_t width,
                                int32_t height, int32_t top, int32_t bottom, int32_t,
                                int32_t compute) {
    if (!IsOpen(engine) || !pyramid || !bitmap || top < 0 || bottom < 0 || top > 30)
        return MERR_INVALID_PARAM;
    if (!PlanesCover(image, width, height)) return MERR_INVALID_PARAM;
    SearchBitmaps bm;
    if (const MStatus st = CreateSearchBitmaps(engine->memHandle, width, height, top, bottom, &bm))
        return st;
    // Without compute the caller receives the laid-out bitmaps with all bits 0. On success both
    // allocations pass to the caller, the pyramid being null when top <= bottom.
    if (compute) {
        const LumaPlane luma = LumaOf(image);
        ComputeBlockLevels(&bm, luma, width, height, threshold);
        ComputePlainLevels(&bm, luma, width, height, threshold);
    }
    *pyramid = bm.blocks;
    *bitmap = bm.plain;
    return MOK;
}

// The layout is worked out again from the arguments, so width, height, top and bottom must be
// those the source was created with; otherwise the copied sizes would not match.
MStatus otvCopy_ComputeBitMaps(OTV_ENGINE* engine, otvPyrBit** copy, uint8_t** bitmapCopy,
                               const otvPyrBit* pyramid, const uint8_t* bitmap, int32_t width,
                               int32_t height, int32_t top, int32_t bottom, int32_t) {
    if (!IsOpen(engine) || !copy || !bitmapCopy || !bitmap || width <= 0 || height <= 0 ||
        top < 0 || bottom < 0 || top > 30 || (top > bottom && !pyramid))
        return MERR_INVALID_PARAM;
    SearchBitmaps bm;
    if (const MStatus st = CreateSearchBitmaps(engine->memHandle, width, height, top, bottom, &bm))
        return st;
    // Level 0 lies last, so its offset plus its size is the length of all the plain levels.
    std::memcpy(bm.plain, bitmap, size_t(bm.offset[0] + int64_t(bm.rows[0]) * bm.pitch[0]));
    for (int32_t i = 0; i < top - bottom; ++i) {
        otvPyrBitLevel& d = bm.blocks->levels[i];
        const otvPyrBitLevel& s = pyramid->levels[i];
        // The assignment below copies geometry, moved offsets and flags, but also the source's
        // pointer. The copy's own pointer is saved and put back, so the two pyramids do not share
        // bits.
        uint8_t* bits = d.bits;
        d = s;
        d.bits = bits;
        std::memcpy(bits, s.bits, size_t(int64_t(s.rows) * s.pitch));
    }
    *copy = bm.blocks;
    *bitmapCopy = bm.plain;
    return MOK;
}

// This frees the block levels only; the plain bitmap is a separate allocation. Clearing the
// caller's pointer makes a second call do nothing.
void otvReleasePyrBit(OTV_ENGINE* engine, otvPyrBit** pyramid) {
    if (!pyramid || !*pyramid) return;
    MMemHandle mem = IsOpen(engine) ? engine->memHandle : nullptr;
    otvPyrBit* p = *pyramid;
    if (p->levels) {
        // The number of levels comes from the record itself, so its top and bottom must still be
        // those of its creation.
        for (int32_t i = 0; i < p->top - p->bottom; ++i) Release(mem, p->levels[i].bits);
        Release(mem, p->levels);
    }
    Release(mem, p);
    *pyramid = nullptr;
}
