// Wu's colour quantiser: a 2 x 2 sampled histogram with moments in a
// 65 x 65 x 65 cube (bytes quantised to 6 bits, plane 0 kept empty as the
// base of the cumulative sums), cumulative moments that make every box sum
// an eight-term expression, and up to 255 boxes cut where the two halves'
// squared sums over weight are largest.
//
// The integer moments are summed modulo 2^32 (unsigned, so without
// overflow): a box sum is exact while it stays below 2^32, which holds for
// images of fewer than 2^32 / 255 sampled pixels. Squares of sums and the
// variances are taken in doubles.
#include <cstring>
#include <mutex>

#include "gif/quant/quant_internal.h"

namespace lupex::quant {
namespace {

// Pixels are added to the cube as a raw histogram, WuMoments turns it into cumulative sums in
// place, and WuBuildPalette then splits boxes and writes one tag and one palette entry for each.
// The order is strict: box sums mean nothing before WuMoments has run, and running it twice would
// accumulate the sums again. The one-shot path uses a shared cube under a lock, while the split
// path works on moments supplied by the caller. The exported Wu functions near the end check their
// arguments and then call the same inner helpers.
constexpr int32_t kPlane = kCubeSide * kCubeSide;  // step of the byte-2 axis
// Box numbers are stored as one-byte tags, so 255 is the highest that fits.
constexpr int32_t kMaxBoxes = 256;                 // box 0 is not used

// The number names the pixel byte that an axis stands for: kAxis2 moves the r bounds, kAxis1 the g
// bounds and kAxis0 the b bounds.
enum Direction { kAxis0 = 0, kAxis1 = 1, kAxis2 = 2 };

// Cell(1, 1, 1) is 4225 + 65 + 1 = 4291, the cell where a pixel with three zero bytes lands.
inline int32_t Cell(int32_t r, int32_t g, int32_t b) {
    return r * kPlane + g * kCubeSide + b;
}

// One of the four integer moments of a cell.
enum Moment { kWeight, kSum2, kSum1, kSum0 };
inline uint32_t Get(const OMQuantWuMoment& m, Moment which) {
    switch (which) {
        case kWeight:
            return m.weight;
        case kSum2:
            return m.sum2;
        case kSum1:
            return m.sum1;
        default:
            return m.sum0;
    }
}

// Inclusion and exclusion over the eight corners. Lower bounds are exclusive and upper bounds
// inclusive, so a box with r0 = 0 and r1 = 64 covers planes 1 to 64, and equal bounds on an axis
// give 0. Partial results may dip below zero; they wrap and come back, because the arithmetic is
// modulo 2^32.
uint32_t Volume(const OMQuantWuBox& c, const OMQuantWuMoment* m, Moment k) {
    return Get(m[Cell(c.r1, c.g1, c.b1)], k) - Get(m[Cell(c.r1, c.g1, c.b0)], k) -
           Get(m[Cell(c.r1, c.g0, c.b1)], k) + Get(m[Cell(c.r1, c.g0, c.b0)], k) -
           Get(m[Cell(c.r0, c.g1, c.b1)], k) + Get(m[Cell(c.r0, c.g1, c.b0)], k) +
           Get(m[Cell(c.r0, c.g0, c.b1)], k) - Get(m[Cell(c.r0, c.g0, c.b0)], k);
}

// The same eight terms in doubles. Within the image size that WuImageFits allows, a sum stays
// below 16843009 x 195075, about 3.3e12, so these whole numbers are held exactly.
double VolumeSquares(const OMQuantWuBox& c, const OMQuantWuMoment* m) {
    return m[Cell(c.r1, c.g1, c.b1)].sumSquares - m[Cell(c.r1, c.g1, c.b0)].sumSquares -
           m[Cell(c.r1, c.g0, c.b1)].sumSquares + m[Cell(c.r1, c.g0, c.b0)].sumSquares -
           m[Cell(c.r0, c.g1, c.b1)].sumSquares + m[Cell(c.r0, c.g1, c.b0)].sumSquares +
           m[Cell(c.r0, c.g0, c.b1)].sumSquares - m[Cell(c.r0, c.g0, c.b0)].sumSquares;
}

// The four terms of Volume that lie on the box's lower bound along dir, with their signs. Adding
// Top at the upper bound gives Volume again, and adding it at a plane p gives the part of the box
// up to p. Taken alone the result is usually a negative number modulo 2^32.
uint32_t Bottom(const OMQuantWuBox& c, int32_t dir, const OMQuantWuMoment* m, Moment k) {
    switch (dir) {
        case kAxis2:
            return -Get(m[Cell(c.r0, c.g1, c.b1)], k) + Get(m[Cell(c.r0, c.g1, c.b0)], k) +
                   Get(m[Cell(c.r0, c.g0, c.b1)], k) - Get(m[Cell(c.r0, c.g0, c.b0)], k);
        case kAxis1:
            return -Get(m[Cell(c.r1, c.g0, c.b1)], k) + Get(m[Cell(c.r1, c.g0, c.b0)], k) +
                   Get(m[Cell(c.r0, c.g0, c.b1)], k) - Get(m[Cell(c.r0, c.g0, c.b0)], k);
        case kAxis0:
            return -Get(m[Cell(c.r1, c.g1, c.b0)], k) + Get(m[Cell(c.r1, c.g0, c.b0)], k) +
                   Get(m[Cell(c.r0, c.g1, c.b0)], k) - Get(m[Cell(c.r0, c.g0, c.b0)], k);
        default:
            return 0;
    }
}

// The four terms of Volume on the upper side along dir, with p in place of the upper bound. This
// is the only part that changes as a cut moves through the box.
uint32_t Top(const OMQuantWuBox& c, int32_t dir, int32_t p, const OMQuantWuMoment* m, Moment k) {
    switch (dir) {
        case kAxis2:
            return Get(m[Cell(p, c.g1, c.b1)], k) - Get(m[Cell(p, c.g1, c.b0)], k) -
                   Get(m[Cell(p, c.g0, c.b1)], k) + Get(m[Cell(p, c.g0, c.b0)], k);
        case kAxis1:
            return Get(m[Cell(c.r1, p, c.b1)], k) - Get(m[Cell(c.r1, p, c.b0)], k) -
                   Get(m[Cell(c.r0, p, c.b1)], k) + Get(m[Cell(c.r0, p, c.b0)], k);
        case kAxis0:
            return Get(m[Cell(c.r1, c.g1, p)], k) - Get(m[Cell(c.r1, c.g0, p)], k) -
                   Get(m[Cell(c.r0, c.g1, p)], k) + Get(m[Cell(c.r0, c.g0, p)], k);
        default:
            return 0;
    }
}

// Squared sums over weight, summed in the order byte 2, byte 1, byte 0.
inline double SquaredSumsOverWeight(uint32_t s2, uint32_t s1, uint32_t s0, uint32_t w) {
    // The sums can be close to 2^32, so their squares would overflow 32-bit arithmetic. The caller
    // must make sure that w is not zero.
    const double a = s2, b = s1, c = s0;
    return (a * a + b * b + c * c) / double(w);
}

// This is the total squared distance to the mean, not divided by the weight, so a box with many
// pixels counts for more. Two pixels that differ only in byte 0, 10 and 20 with the rest zero,
// give 500 - 30 x 30 / 2 = 50, which is 5 x 5 twice.
double Variance(const OMQuantWuBox& c, const OMQuantWuMoment* m) {
    const uint32_t w = Volume(c, m, kWeight);
    if (w == 0) return 0.0;
    return VolumeSquares(c, m) -
           SquaredSumsOverWeight(Volume(c, m, kSum2), Volume(c, m, kSum1), Volume(c, m, kSum0), w);
}

// Tries each plane p from first up to but not including last. The box's sum of squares is the same
// for every cut, so the largest value of the two halves' squared sums over weight leaves the least
// variance. With no usable plane it returns 0.0 and *cut stays -1.
double Maximize(const OMQuantWuBox& c, int32_t dir, int32_t first, int32_t last, int32_t* cut,
                uint32_t wholeR, uint32_t wholeG, uint32_t wholeB, uint32_t wholeW,
                const OMQuantWuMoment* m) {
    // The lower-bound terms do not depend on p, so they are taken once outside the loop.
    const uint32_t baseR = Bottom(c, dir, m, kSum2), baseG = Bottom(c, dir, m, kSum1);
    const uint32_t baseB = Bottom(c, dir, m, kSum0), baseW = Bottom(c, dir, m, kWeight);
    double best = 0.0;
    *cut = -1;
    for (int32_t p = first; p < last; ++p) {
        const uint32_t halfR = baseR + Top(c, dir, p, m, kSum2);
        const uint32_t halfG = baseG + Top(c, dir, p, m, kSum1);
        const uint32_t halfB = baseB + Top(c, dir, p, m, kSum0);
        const uint32_t halfW = baseW + Top(c, dir, p, m, kWeight);
        // A cut that leaves one side without pixels separates nothing and would divide by zero
        // below.
        if (halfW == 0 || halfW == wholeW) continue;
        const double value =
            SquaredSumsOverWeight(halfR, halfG, halfB, halfW) +
            SquaredSumsOverWeight(wholeR - halfR, wholeG - halfG, wholeB - halfB, wholeW - halfW);
        // The strict comparison keeps the lowest plane on a tie.
        if (value > best) {
            best = value;
            *cut = p;
        }
    }
    return best;
}

// Counts cells, not pixels; the whole cube gives 64 x 64 x 64 = 262144.
int32_t VolumeOf(const OMQuantWuBox& c) {
    return (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0);
}

// Returns 1 after splitting a into a lower half, kept in a, and an upper half in b. Returns 0 with
// both boxes untouched when no plane on any axis separates pixels.
int32_t Cut(OMQuantWuBox* a, OMQuantWuBox* b, const OMQuantWuMoment* m) {
    const uint32_t wholeR = Volume(*a, m, kSum2), wholeG = Volume(*a, m, kSum1);
    const uint32_t wholeB = Volume(*a, m, kSum0), wholeW = Volume(*a, m, kWeight);
    int32_t cutR, cutG, cutB;
    const double maxR =
        Maximize(*a, kAxis2, a->r0 + 1, a->r1, &cutR, wholeR, wholeG, wholeB, wholeW, m);
    const double maxG =
        Maximize(*a, kAxis1, a->g0 + 1, a->g1, &cutG, wholeR, wholeG, wholeB, wholeW, m);
    const double maxB =
        Maximize(*a, kAxis0, a->b0 + 1, a->b1, &cutB, wholeR, wholeG, wholeB, wholeW, m);
    int32_t dir;
    // Ties go to byte 2 first and then to byte 1. If byte 2 wins without a cut, its value is 0.0
    // and the others are no larger, so no axis can be cut. The other branches are reached only
    // with a value above zero, which means that their cut was set.
    if (maxR >= maxG && maxR >= maxB) {
        if (cutR < 0) return 0;
        dir = kAxis2;
    } else if (maxG >= maxR && maxG >= maxB) {
        dir = kAxis1;
    } else {
        dir = kAxis0;
    }
    b->r1 = a->r1;
    b->g1 = a->g1;
    b->b1 = a->b1;
    b->r0 = a->r0;
    b->g0 = a->g0;
    b->b0 = a->b0;
    // Both halves share the cut plane as a bound: with r from 0 to 64 cut at 20, a covers 1 to 20
    // and b covers 21 to 64, so no cell is lost or counted twice.
    if (dir == kAxis2) b->r0 = a->r1 = cutR;
    if (dir == kAxis1) b->g0 = a->g1 = cutG;
    if (dir == kAxis0) b->b0 = a->b1 = cutB;
    // WuBuildPalette reads these cell counts to tell whether a box can still be split, so they
    // must follow the new bounds.
    a->volume = VolumeOf(*a);
    b->volume = VolumeOf(*b);
    return 1;
}

// The one-shot path's cube, in zero-initialised storage.
OMQuantWuMoment g_cube[kCubeCells];
// WuOneShot holds this from clearing the cube to the last palette entry; otherwise two calls would
// mix their histograms.
std::mutex g_cubeLock;

// Bounds inside the cube, lower at most upper: what the box sums can read.
bool ValidBox(const OMQuantWuBox* c) {
    // Equal bounds pass, and such an empty box simply sums to 0.
    auto ok = [](int32_t lo, int32_t hi) { return lo >= 0 && lo <= hi && hi < kCubeSide; };
    return c && ok(c->r0, c->r1) && ok(c->g0, c->g1) && ok(c->b0, c->b1);
}

// Lets callers pass null for a progress flag they do not need.
void SetFlag(int32_t* flag, int32_t v) {
    if (flag) *flag = v;
}

}  // namespace

// Counts the pixels WuAddHistogram visits: half the rows rounded up times half the columns rounded
// down. A 5 x 3 image gives 2 x 2 = 4. The limit is 4294967295 / 255 = 16843009, at which even an
// all-255 channel still fits its sum.
bool WuImageFits(int32_t width, int32_t height) {
    const int64_t sampled = (int64_t(height) + 1) / 2 * (width / 2);
    return sampled <= int64_t(UINT32_MAX / 255u);
}

// Adds to whatever the moments hold and clears nothing, so a new image needs zeroed moments. They
// must still be a raw histogram, not yet passed through WuMoments.
void WuAddHistogram(const Image& image, OMQuantWuMoment* m) {
    for (int32_t y = 0; y < image.height; y += 2) {
        const uint8_t* row = image.Row(y);
        // An odd width starts at column 1, so width 5 samples columns 1 and 3. A width of 1
        // samples nothing and leaves the histogram unchanged.
        for (int32_t x = image.width & 1; x < image.width; x += 2) {
            const uint8_t* p = row + 3 * int64_t(x);
            const int32_t b0 = p[0], b1 = p[1], b2 = p[2];
            // The three entries add up to the Cell index without shifts or products. For three
            // bytes of 255 the sum is 270400 + 4160 + 64 = 274624, the last cell of the cube.
            OMQuantWuMoment& c = m[rgbtable[b2] + rgbtable[256 + b1] + rgbtable[512 + b0]];
            ++c.weight;
            c.sum2 += uint32_t(b2);
            c.sum1 += uint32_t(b1);
            c.sum0 += uint32_t(b0);
            c.sumSquares += double(b0 * b0 + b1 * b1 + b2 * b2);
        }
    }
}

// Expects a raw histogram and overwrites it with cumulative sums, so the same moments cannot be
// used for a second build.
void WuBuildPalette(OMQuantWuMoment* m, uint8_t* palette, uint8_t* tagCube) {
    WuMoments(m);
    OMQuantWuBox boxes[kMaxBoxes];
    double variance[kMaxBoxes];
    std::memset(boxes, 0, sizeof boxes);
    std::memset(variance, 0, sizeof variance);
    // The lower bounds of 0 are exclusive, so this first box covers all the cells that a pixel can
    // fall into.
    boxes[1] = OMQuantWuBox{0, 64, 0, 64, 0, 64, 64 * 64 * 64};
    int32_t next = 2, current = 1, last;
    for (;;) {
        // A box that cannot be cut keeps its variance and the new box stays
        // empty; while it is the largest, every pass adds an empty box.
        Cut(&boxes[current], &boxes[next], m);
        // A box of one cell can still hold differing colours, as the two low bits of each byte are
        // dropped, but it has no plane to cut. Giving it 0.0 keeps it from being chosen again.
        variance[current] = boxes[current].volume > 1 ? Variance(boxes[current], m) : 0.0;
        variance[next] = boxes[next].volume > 1 ? Variance(boxes[next], m) : 0.0;
        int32_t best = 1;
        double largest = variance[1];
        // The strict comparison picks the lowest box number among equal variances.
        for (int32_t k = 2; k <= next; ++k)
            if (variance[k] > largest) {
                largest = variance[k];
                best = k;
            }
        // No box has anything left to gain from a cut. The box made in this pass is still counted,
        // even when the cut failed and it is empty.
        if (largest <= 0.0) {
            last = next;
            break;
        }
        current = best;
        // The slot number advances before the test, so reaching 256 means that boxes 1 to 255 are
        // all in use.
        if (++next == kMaxBoxes) {
            last = kMaxBoxes - 1;
            break;
        }
    }
    for (int32_t k = 1; k <= last; ++k) {
        const OMQuantWuBox& c = boxes[k];
        // The cells start one past each lower bound, to match Volume. The boxes divide the cells 1
        // to 64 of each axis without overlap, so each of those cells gets one tag; empty boxes
        // write none, and plane 0 keeps what it held.
        for (int32_t r = c.r0 + 1; r <= c.r1; ++r)
            for (int32_t g = c.g0 + 1; g <= c.g1; ++g)
                std::memset(tagCube + Cell(r, g, c.b0 + 1), k, size_t(c.b1 - c.b0));
        const uint32_t w = Volume(c, m, kWeight);
        uint8_t* e = palette + 4 * k;
        if (w) {
            // The mean is rounded down: a sum of 500 over 3 pixels gives 166. The entry's fourth
            // byte is not written.
            e[0] = uint8_t(Volume(c, m, kSum0) / w);
            e[1] = uint8_t(Volume(c, m, kSum1) / w);
            e[2] = uint8_t(Volume(c, m, kSum2) / w);
        } else {
            e[0] = e[1] = e[2] = 0;
        }
    }
}

// The size check comes before the lock and the clearing, so a refused image leaves palette, tags
// and flag as they were.
MStatus WuOneShot(const Image& image, uint8_t* palette, uint8_t* tagCube, int32_t* histogramFlag) {
    if (!WuImageFits(image.width, image.height)) return MERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(g_cubeLock);
    std::memset(g_cube, 0, sizeof g_cube);
    // Clears 1024 bytes, so the palette buffer must have room for 256 four-byte entries even if
    // fewer boxes are made.
    std::memset(palette, 0, 4 * kPaletteEntries);
    SetFlag(histogramFlag, 0);
    WuAddHistogram(image, g_cube);
    // The flag turns to 1 once the pixels have been read, before the palette is ready.
    SetFlag(histogramFlag, 1);
    WuBuildPalette(g_cube, palette, tagCube);
    return MOK;
}

}  // namespace lupex::quant

using namespace lupex::quant;

// ((v >> 2) + 1) times the step of each axis: byte 2, byte 1, byte 0.
#define LUPEX_WU_E(v, s) ((((v) >> 2) + 1) * (s))
// The offsets are passed as unbracketed sums such as v + 1, which is why the inner macro brackets
// its argument before shifting.
#define LUPEX_WU_16(v, s)                                                                         \
    LUPEX_WU_E(v, s), LUPEX_WU_E(v + 1, s), LUPEX_WU_E(v + 2, s), LUPEX_WU_E(v + 3, s),           \
        LUPEX_WU_E(v + 4, s), LUPEX_WU_E(v + 5, s), LUPEX_WU_E(v + 6, s), LUPEX_WU_E(v + 7, s),   \
        LUPEX_WU_E(v + 8, s), LUPEX_WU_E(v + 9, s), LUPEX_WU_E(v + 10, s), LUPEX_WU_E(v + 11, s), \
        LUPEX_WU_E(v + 12, s), LUPEX_WU_E(v + 13, s), LUPEX_WU_E(v + 14, s), LUPEX_WU_E(v + 15, s)
#define LUPEX_WU_256(s)                                                                     \
    LUPEX_WU_16(0, s), LUPEX_WU_16(16, s), LUPEX_WU_16(32, s), LUPEX_WU_16(48, s),          \
        LUPEX_WU_16(64, s), LUPEX_WU_16(80, s), LUPEX_WU_16(96, s), LUPEX_WU_16(112, s),    \
        LUPEX_WU_16(128, s), LUPEX_WU_16(144, s), LUPEX_WU_16(160, s), LUPEX_WU_16(176, s), \
        LUPEX_WU_16(192, s), LUPEX_WU_16(208, s), LUPEX_WU_16(224, s), LUPEX_WU_16(240, s)
// The steps are 65 x 65, 65 and 1, in the layout of Cell. Byte 200 quantises to 50 and so to plane
// 51, which gives 215475 in the first part, 3315 in the second and 51 in the third.
const int32_t rgbtable[768] = {LUPEX_WU_256(4225), LUPEX_WU_256(65), LUPEX_WU_256(1)};
#undef LUPEX_WU_256
#undef LUPEX_WU_16
#undef LUPEX_WU_E

// Leaves the moments as a raw histogram, added to their earlier contents. WuMoments has to follow
// before any of the box functions can use them.
MStatus WuHistogram(int32_t width, int32_t height, const uint8_t* pixels, OMQuantWuMoment* moments,
                    int32_t stride) {
    if (!pixels || !moments) return MERR_INVALID_PARAM;
    if (!ValidImage(pixels, stride, width, height) || !WuImageFits(width, height))
        return MERR_INVALID_PARAM;
    WuAddHistogram(Image{pixels, stride, width, height}, moments);
    return MOK;
}

// Past the null check, the flag ends at 1 even if the histogram was refused, so the returned
// status has to be read as well.
MStatus WuHistogramMask(int32_t width, int32_t height, const uint8_t* pixels, int32_t stride,
                        OMQuantWuMoment* moments, const uint8_t* mask, int32_t maskStride,
                        int32_t* histogramFlag) {
    if (!pixels || !moments || !mask) return MERR_INVALID_PARAM;
    SetFlag(histogramFlag, 0);
    const MStatus status = WuHistogram(width, height, pixels, moments, stride);
    SetFlag(histogramFlag, 1);
    return status;
}

// Each cell becomes the sum of all cells at or below it on the three axes: a running line along b,
// lines added into an area over g, and the finished plane below. With one pixel at (1, 1, 1) and
// one at (2, 3, 1), the weight at (2, 3, 1) is 1 from the area plus 1 from below, so 2.
void WuMoments(OMQuantWuMoment* m) {
    if (!m) return;
    for (int32_t r = 1; r < kCubeSide; ++r) {
        // The area sums cover a single r plane, so they start again at zero for each one.
        uint32_t areaW[kCubeSide] = {}, area2[kCubeSide] = {}, area1[kCubeSide] = {},
                 area0[kCubeSide] = {};
        double areaSq[kCubeSide] = {};
        for (int32_t g = 1; g < kCubeSide; ++g) {
            uint32_t lineW = 0, line2 = 0, line1 = 0, line0 = 0;
            double lineSq = 0.0;
            for (int32_t b = 1; b < kCubeSide; ++b) {
                OMQuantWuMoment& c = m[Cell(r, g, b)];
                const OMQuantWuMoment& below = m[Cell(r - 1, g, b)];
                // The raw values must be read before the lines further down overwrite them with
                // cumulative ones. Rising r makes sure that the cell below is already cumulative.
                lineW += c.weight;
                line2 += c.sum2;
                line1 += c.sum1;
                line0 += c.sum0;
                lineSq += c.sumSquares;
                areaW[b] += lineW;
                area2[b] += line2;
                area1[b] += line1;
                area0[b] += line0;
                areaSq[b] += lineSq;
                c.weight = below.weight + areaW[b];
                c.sum2 = below.sum2 + area2[b];
                c.sum1 = below.sum1 + area1[b];
                c.sum0 = below.sum0 + area0[b];
                c.sumSquares = below.sumSquares + areaSq[b];
            }
        }
    }
}

// The moments must be cumulative. A result of 0 can mean an empty box as well as a bad argument; R
// stands for byte 2.
uint32_t WuCubeStatR(const OMQuantWuBox* box, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Volume(*box, m, kSum2) : 0;
}
uint32_t WuCubeStatG(const OMQuantWuBox* box, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Volume(*box, m, kSum1) : 0;
}
// B stands for byte 0, the first byte of a pixel.
uint32_t WuCubeStatB(const OMQuantWuBox* box, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Volume(*box, m, kSum0) : 0;
}
// T is the weight, the number of sampled pixels in the box.
uint32_t WuCubeStatT(const OMQuantWuBox* box, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Volume(*box, m, kWeight) : 0;
}

// The value is meant to be added to the matching WuTopStat result; a lower side of -5 comes back
// as 4294967291. A dir outside 0 to 2 gives 0.
uint32_t WuBottomStatR(const OMQuantWuBox* box, int32_t dir, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Bottom(*box, dir, m, kSum2) : 0;
}
uint32_t WuBottomStatG(const OMQuantWuBox* box, int32_t dir, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Bottom(*box, dir, m, kSum1) : 0;
}
uint32_t WuBottomStatB(const OMQuantWuBox* box, int32_t dir, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Bottom(*box, dir, m, kSum0) : 0;
}
uint32_t WuBottomStatT(const OMQuantWuBox* box, int32_t dir, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Bottom(*box, dir, m, kWeight) : 0;
}

// The plane p is checked against the cube, not against the box's own bounds.
uint32_t WuTopStatR(const OMQuantWuBox* box, int32_t dir, int32_t p, const OMQuantWuMoment* m) {
    return ValidBox(box) && m && p >= 0 && p < kCubeSide ? Top(*box, dir, p, m, kSum2) : 0;
}
uint32_t WuTopStatG(const OMQuantWuBox* box, int32_t dir, int32_t p, const OMQuantWuMoment* m) {
    return ValidBox(box) && m && p >= 0 && p < kCubeSide ? Top(*box, dir, p, m, kSum1) : 0;
}
uint32_t WuTopStatB(const OMQuantWuBox* box, int32_t dir, int32_t p, const OMQuantWuMoment* m) {
    return ValidBox(box) && m && p >= 0 && p < kCubeSide ? Top(*box, dir, p, m, kSum0) : 0;
}
uint32_t WuTopStatT(const OMQuantWuBox* box, int32_t dir, int32_t p, const OMQuantWuMoment* m) {
    return ValidBox(box) && m && p >= 0 && p < kCubeSide ? Top(*box, dir, p, m, kWeight) : 0;
}

double WuVariance2(const OMQuantWuBox* box, const OMQuantWuMoment* m) {
    return ValidBox(box) && m ? Variance(*box, m) : 0.0;
}
// Reads the shared cube, which holds the cumulative sums of the last one-shot image.
double WuVariance(const OMQuantWuBox* box) {
    return WuVariance2(box, g_cube);
}

// The whole sums must come from the same box and moments, since the second half is found by
// subtracting from them. When an argument is refused, *cut is not written.
double WuMaximize2(const OMQuantWuBox* box, int32_t dir, int32_t first, int32_t last, int32_t* cut,
                   uint32_t wholeR, uint32_t wholeG, uint32_t wholeB, uint32_t wholeW,
                   const OMQuantWuMoment* m) {
    if (!ValidBox(box) || !cut || !m) return 0.0;
    if (first < 0) first = 0;
    // The last plane is excluded from the search, so a limit of 65 still keeps p at 64 or below.
    if (last > kCubeSide) last = kCubeSide;
    return Maximize(*box, dir, first, last, cut, wholeR, wholeG, wholeB, wholeW, m);
}
double WuMaximize(const OMQuantWuBox* box, int32_t dir, int32_t first, int32_t last, int32_t* cut,
                  uint32_t wholeR, uint32_t wholeG, uint32_t wholeB, uint32_t wholeW) {
    return WuMaximize2(box, dir, first, last, cut, wholeR, wholeG, wholeB, wholeW, g_cube);
}

// The new box may hold anything on entry, as it is written in full on success and left alone when
// 0 is returned.
int32_t WuCut2(OMQuantWuBox* box, OMQuantWuBox* newBox, const OMQuantWuMoment* m) {
    return ValidBox(box) && newBox && m ? Cut(box, newBox, m) : 0;
}
int32_t WuCut(OMQuantWuBox* box, OMQuantWuBox* newBox) {
    return WuCut2(box, newBox, g_cube);
}

// The image size limit for the 32-bit sums is tested inside WuOneShot.
MStatus wu_GetPalette(const uint8_t* pixels, int32_t stride, uint8_t* palette, uint8_t* tagCube,
                      int32_t width, int32_t height) {
    if (!pixels || !palette || !tagCube) return MERR_INVALID_PARAM;
    if (!ValidImage(pixels, stride, width, height)) return MERR_INVALID_PARAM;
    return WuOneShot(Image{pixels, stride, width, height}, palette, tagCube, nullptr);
}

MStatus wu_GetPaletteMask(const uint8_t* pixels, int32_t stride, uint8_t* palette, uint8_t* tagCube,
                          const uint8_t* mask, int32_t maskStride, int32_t width, int32_t height,
                          int32_t count, int32_t* busy, int32_t* histogramFlag) {
    if (!pixels || !palette || !tagCube || !mask) return MERR_INVALID_PARAM;
    if (!ValidImage(pixels, stride, width, height)) return MERR_INVALID_PARAM;
    // The histogram takes the same pixels as without the mask.
    const MStatus status =
        WuOneShot(Image{pixels, stride, width, height}, palette, tagCube, histogramFlag);
    // Cleared whatever the status, though the argument checks above return before reaching it.
    SetFlag(busy, 0);
    return status;
}

// The first half of the split path. It clears the palette but not the moments, which the caller
// must have zeroed, and it leaves them as a raw histogram for wu_GetPalette2.
MStatus wu_PaletteInit(const uint8_t* pixels, int32_t stride, uint8_t* palette, int32_t width,
                       int32_t height, OMQuantWuMoment* moments) {
    if (!pixels || !palette || !moments) return MERR_INVALID_PARAM;
    if (!ValidImage(pixels, stride, width, height) || !WuImageFits(width, height))
        return MERR_INVALID_PARAM;
    std::memset(palette, 0, 4 * kPaletteEntries);
    WuAddHistogram(Image{pixels, stride, width, height}, moments);
    return MOK;
}

// The flag is 1 on return even when wu_PaletteInit fails, so success has to be judged by the
// status.
MStatus wu_PaletteInitMask(const uint8_t* pixels, int32_t stride, const uint8_t* mask,
                           int32_t maskStride, uint8_t* palette, int32_t width, int32_t height,
                           OMQuantWuMoment* moments, int32_t* histogramFlag) {
    if (!mask) return MERR_INVALID_PARAM;
    SetFlag(histogramFlag, 0);
    const MStatus status = wu_PaletteInit(pixels, stride, palette, width, height, moments);
    SetFlag(histogramFlag, 1);
    return status;
}

// The second half of the split path. It works from the moments alone and does not read the pixels,
// and it uses the moments up by making them cumulative.
MStatus wu_GetPalette2(const uint8_t* pixels, uint8_t* palette, uint8_t* tagCube, int32_t width,
                       int32_t height, int32_t count, OMQuantWuMoment* moments, int32_t* busy) {
    if (!palette || !tagCube || !moments) return MERR_INVALID_PARAM;
    WuBuildPalette(moments, palette, tagCube);
    SetFlag(busy, 0);
    return MOK;
}
