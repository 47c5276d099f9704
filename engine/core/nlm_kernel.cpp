// The denoising kernel families: one tile of semi-planar (NV21 family) or
// planar (I420 family) frames fused by multi-frame non-local means. Both
// families run the same steps; they differ in where chroma lives and in the
// planar family's group value, the largest difference over the group's 16
// pixels near the window's edges instead of the difference at its first pixel.
#include "engine/core/nlm_kernel.h"

#include <algorithm>
#include <cstring>

#include "engine/core/core_dsp.h"
#include "engine/core/plane_layout.h"

namespace lupex::engine {
namespace {

// Tag types for the templates below: kPlanar is tested at compile time, so each family gets its
// own code for reading and accumulating chroma, while the destination's layout is looked up at run
// time.
struct SemiPlanar {
    static constexpr bool kPlanar = false;
};
struct Planar {
    static constexpr bool kPlanar = true;
};

// What a group outside the image contributes to a patch distance, in luma and
// in each chroma component.
constexpr int32_t kOutsideValue = 30;
// The reference's weight, that of the highest class.
constexpr int32_t kReferenceWeight = 256;
// Last indexes used in the class maps and the reciprocal table. A 5 x 5 luma patch sums to at most
// 25 x 255 = 6375 and a 3 x 3 chroma patch to 9 x 255 = 2295, both below kMapLast; ten frames of
// weight 256 sum to 2560, below kReciprocalLast.
constexpr int32_t kMapLast = 6399, kReciprocalLast = 2569;

int32_t Diff(uint8_t a, uint8_t b) {
    return a > b ? a - b : b - a;
}

// Row and column count from the window's corner. In a source window that includes the 8-pixel
// margin, so the tile's first pixel is at (8, 8). The window's own x and y may be negative in
// border tiles, so callers must keep to the groups that the region allows.
const uint8_t* LumaAt(const otvPlaneWindow& w, int32_t row, int32_t col) {
    return w.plane[0] + (int64_t(w.y) + row) * w.pitch[0] + (int64_t(w.x) + col);
}
// The row is a kernel chroma row, scaled by chromaStep, so 4:2:2 input is read as if it had
// half-height chroma. The column is in bytes: semi-planar pair m starts at column 2m.
const uint8_t* ChromaAt(const otvPlaneWindow& w, int p, int32_t row, int32_t col) {
    return w.plane[p] + (int64_t(w.cy) + int64_t(row) * w.chromaStep) * w.pitch[p] +
           (int64_t(w.cx) + col);
}
// Drops the const that ChromaAt adds; it is used only on pointers into the destination window.
uint8_t* Writable(const uint8_t* p) {
    return const_cast<uint8_t*>(p);
}
int32_t ChromaPitch(const otvPlaneWindow& w, int p) {
    return w.pitch[p] * w.chromaStep;
}

bool InputPlanar(const otvNLMBlockJob* job) {
    return LayoutOf(job->args->format).kind == PlaneKind::kPlanar;
}

// Largest difference over a 4 x 4 group (rows of the given pitches).
int32_t MaxDiff16(const uint8_t* a, int32_t pa, const uint8_t* b, int32_t pb) {
    int32_t m = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            m = std::max(m, Diff(a[int64_t(y) * pa + x], b[int64_t(y) * pb + x]));
    return m;
}

// One band's group values of frame f, luma groups [g0, g1) inside the image
// (the others count as outside), with their prefixes pushed through the rings
// into the window sums. `allMax` takes the planar family's 16-pixel maximum
// for every group, as its interior tiles do in their first and last two bands.
template <class F>
void Line(otvNLMBlockJob* job, int32_t f, int32_t j, int32_t g0, int32_t g1, bool allMax) {
    // The sums are built so that a patch costs one subtraction. Each ring slot holds the running
    // total of one band up to group g, and each sum word holds that total over the last five
    // bands. Even groups go to sumL and odd ones to sumR, both from index 1; index 0 stays zero
    // and stands for the empty prefix.
    const otvPlaneWindow& r = job->args->windows[0];
    const otvPlaneWindow& w = job->args->windows[f];
    const int32_t groups = job->n - 2;
    int32_t* ring = job->ringY[f] + int64_t(job->lumaLine) * groups;
    int32_t* sumL = job->sumL[f];
    int32_t* sumR = job->sumR[f];
    int32_t prefix = 0;
    for (int32_t g = 0; g < groups; ++g) {
        int32_t v = kOutsideValue;
        if (g >= g0 && g < g1) {
            const uint8_t* a = LumaAt(r, 4 * j, 4 * g);
            const uint8_t* b = LumaAt(w, 4 * j, 4 * g);
            // With g0 = 2 and g1 = 8, groups 2, 3, 6 and 7 take the maximum and 4 and 5 their
            // first pixel. Chroma does the same with one group at each end, since a chroma group
            // spans two luma groups.
            const bool max16 = F::kPlanar && (allMax || g < g0 + 2 || g >= g1 - 2);
            v = max16 ? MaxDiff16(a, r.pitch[0], b, w.pitch[0]) : Diff(*a, *b);
        }
        prefix += v;
        int32_t& word = (g & 1) ? sumR[g / 2 + 1] : sumL[g / 2 + 1];
        // Adds this band's prefix and takes out the one stored five bands earlier. The slot must
        // be read before it is overwritten on the next line.
        word += prefix - ring[g];
        ring[g] = prefix;
    }
    // A chroma group covers the height of two luma bands, so chroma advances on even bands only
    // and an odd band reuses the sums of the band before it.
    if (j & 1) return;
    // The halving is exact because otvCompute_Region_I420_Down4 yields even group numbers and n -
    // 2 is even.
    const int32_t chromaGroups = job->s - 1, c0 = g0 / 2, c1 = g1 / 2;
    int32_t* cring = job->ringC[f] + int64_t(job->chromaLine) * 2 * chromaGroups;
    int32_t* sumA = job->sumA[f];
    int32_t* sumB = job->sumB[f];
    int32_t pa = 0, pb = 0;
    for (int32_t c = 0; c < chromaGroups; ++c) {
        int32_t va = kOutsideValue, vb = kOutsideValue;
        if (c >= c0 && c < c1) {
            if constexpr (F::kPlanar) {
                const bool max16 = allMax || c == c0 || c == c1 - 1;
                const uint8_t* ua = ChromaAt(r, 1, 2 * j, 4 * c);
                const uint8_t* ub = ChromaAt(w, 1, 2 * j, 4 * c);
                const uint8_t* xa = ChromaAt(r, 2, 2 * j, 4 * c);
                const uint8_t* xb = ChromaAt(w, 2, 2 * j, 4 * c);
                va = max16 ? MaxDiff16(ua, ChromaPitch(r, 1), ub, ChromaPitch(w, 1))
                           : Diff(*ua, *ub);
                vb = max16 ? MaxDiff16(xa, ChromaPitch(r, 2), xb, ChromaPitch(w, 2))
                           : Diff(*xa, *xb);
            } else {
                // Four pairs make a group of 8 bytes. The two bytes are compared in stored order;
                // the frames share one format, so like meets like whether U or V comes first.
                const uint8_t* a = ChromaAt(r, 1, 2 * j, 8 * c);
                const uint8_t* b = ChromaAt(w, 1, 2 * j, 8 * c);
                va = Diff(a[0], b[0]);
                vb = Diff(a[1], b[1]);
            }
        }
        pa += va;
        pb += vb;
        sumA[c + 1] += pa - cring[2 * c];
        cring[2 * c] = pa;
        sumB[c + 1] += pb - cring[2 * c + 1];
        cring[2 * c + 1] = pb;
    }
}

// Segment of the line inside the image: the frame's difference groups in a
// border tile, the whole line otherwise.
void Segment(const otvNLMBlockJob* job, int32_t f, int32_t* g0, int32_t* g1) {
    if (job->border) {
        *g0 = job->region[f].firstGroup;
        *g1 = job->region[f].endGroup;
    } else {
        *g0 = 0;
        *g1 = job->n - 2;
    }
}

template <class F>
void InsideLine(otvNLMBlockJob* job, int32_t f, int32_t j) {
    int32_t g0, g1;
    Segment(job, f, &g0, &g1);
    Line<F>(job, f, j, g0, g1, false);
}

template <class F>
void EdgeBandLine(otvNLMBlockJob* job, int32_t f, int32_t j) {
    Line<F>(job, f, j, 0, job->n - 2, true);
}

template <class F>
void BorderLine(otvNLMBlockJob* job, int32_t f, int32_t j) {
    Line<F>(job, f, j, job->region[f].firstGroup, job->region[f].endGroup, false);
}

template <class F>
void OutsideLine(otvNLMBlockJob* job, int32_t f, int32_t j) {
    // The empty range reads no pixel and gives each group kOutsideValue. The line must still pass
    // through the rings, or the band that is five lines old would stay in the window sums.
    Line<F>(job, f, j, 0, 0, false);
}

template <class F>
void DifferenceLine(otvNLMBlockJob* job, int32_t f, int32_t j) {
    // Border tiles test the frame's band range first, so that no row outside the image is read.
    // Interior windows lie wholly inside the image and need no such test.
    if (job->border) {
        const otvNLMRegion& rg = job->region[f];
        if (j < rg.firstBand || j >= rg.endBand)
            OutsideLine<F>(job, f, j);
        else
            BorderLine<F>(job, f, j);
    } else if (F::kPlanar && (j < 2 || j >= job->nb - 2)) {
        EdgeBandLine<F>(job, f, j);
    } else {
        InsideLine<F>(job, f, j);
    }
}

// Accumulators of output band k from the reference: weight 256, pixels x 256.
template <class F>
void InitAccum(otvNLMBlockJob* job, int32_t k) {
    // Runs before the AccumFrame calls of the same band, because it overwrites the weights and
    // sums that they add to. The reference therefore contributes to each output pixel, even when
    // the other frames are all excluded.
    const otvPlaneWindow& r = job->args->windows[0];
    const CoreDsp& dsp = *job->dsp;
    const int32_t tw = job->tileWidth;
    for (int32_t t = 0; t < job->steps; ++t) job->weightL[t] = job->weightR[t] = kReferenceWeight;
    dsp.initAccum(job->accY, tw, LumaAt(r, 4 * k + 8, 8), r.pitch[0], 4, tw);
    if (k & 1) return;
    if constexpr (F::kPlanar) {
        const int32_t half = tw / 2;
        // The planar accumulator holds four rows of U, then four rows of V from word 4 * half on,
        // together the same 4 * tileWidth words as the semi-planar pairs.
        dsp.initAccum(job->accC, half, ChromaAt(r, 1, 2 * k + 4, 4), ChromaPitch(r, 1), 4, half);
        dsp.initAccum(job->accC + 4 * half, half, ChromaAt(r, 2, 2 * k + 4, 4), ChromaPitch(r, 2),
                      4, half);
    } else {
        dsp.initAccum(job->accC, tw, ChromaAt(r, 1, 2 * k + 4, 8), ChromaPitch(r, 1), 4, tw);
    }
}

// One frame's classes for output band k and its weighted pixels.
template <class F>
void AccumFrame(otvNLMBlockJob* job, int32_t f, int32_t k) {
    int32_t t0 = 0, t1 = job->steps;
    if (job->border) {
        const otvNLMRegion& rg = job->region[f];
        // Region bands are numbered by the difference band that completes them, which is j = k + 4
        // for output band k; hence the offset.
        if (k + 4 < rg.firstOut || k + 4 >= rg.endOut) return;
        // Accumulation limits are in luma groups and a step is two groups or 8 pixels, so firstAcc
        // = 2 skips the first step. Skipped steps get neither pixels nor weight from this frame,
        // which keeps their average right.
        t0 = std::max(t0, rg.firstAcc / 2);
        t1 = std::min(t1, rg.endAcc / 2);
    }
    if (t1 <= t0) return;
    const int32_t* lumaMap = job->args->lumaMap;
    const int32_t* chromaMap = job->args->chromaMap;
    const int32_t *sL = job->sumL[f], *sR = job->sumR[f], *sA = job->sumA[f], *sB = job->sumB[f];
    auto at = [](const int32_t* map, int32_t d) { return map[std::clamp(d, 0, kMapLast)]; };
    for (int32_t t = t0; t < t1; ++t) {
        // 5 x 5 luma groups around the left (tile group 2t) and the right
        // group, 3 x 3 chroma groups around the step's chroma group.
        const int32_t cl = at(lumaMap, sL[t + 3] - sR[t]);
        const int32_t cr = at(lumaMap, sR[t + 3] - sL[t + 1]);
        const int32_t ca = at(chromaMap, sA[t + 3] - sA[t]);
        const int32_t cb = at(chromaMap, sB[t + 3] - sB[t]);
        // The left group takes the lowest of its luma class and both chroma classes. The right
        // group is capped only when chroma is what lowered the left. With cl = 3, cr = 7, ca = 5,
        // cb = 6 the classes are 3 and 7; with cl = 6 and ca = 4 instead, both become 4.
        const int32_t c1 = std::min({cl, ca, cb});
        const int32_t c2 = c1 == cl ? cr : std::min(cr, c1);
        job->shiftY[2 * t] = c1 ? uint8_t(c1) : kExcluded;
        job->shiftY[2 * t + 1] = c2 ? uint8_t(c2) : kExcluded;
        // A class is a shift count: pixels shifted by c carry weight 1 << c, so class 8 equals the
        // reference's 256. Class 0 means excluded and adds no weight, in step with the kExcluded
        // mark given to the accumulator.
        job->weightL[t] += c1 ? 1 << c1 : 0;
        job->weightR[t] += c2 ? 1 << c2 : 0;
        if constexpr (F::kPlanar) {
            // Chroma of the whole step follows the left luma group's class. Reciprocals relies on
            // this when it normalises chroma with the left group's weight; the two must change
            // together.
            job->shiftC[t] = job->shiftY[2 * t];
        } else {
            job->shiftC[2 * t] = job->shiftC[2 * t + 1] = job->shiftY[2 * t];
        }
    }
    const otvPlaneWindow& w = job->args->windows[f];
    const CoreDsp& dsp = *job->dsp;
    const int32_t tw = job->tileWidth, n = t1 - t0;
    // Accumulators start at the tile while the window starts 8 pixels earlier, so step t0 is word
    // 8 * t0 here but column 8 * t0 + 8 there. Two groups of four pixels per step give the count 2
    // * n.
    dsp.accumulate(job->accY + 8 * t0, tw, LumaAt(w, 4 * k + 8, 8 * t0 + 8), w.pitch[0], 4,
                   job->shiftY + 2 * t0, 2 * n);
    if (k & 1) return;
    if constexpr (F::kPlanar) {
        const int32_t half = tw / 2;
        dsp.accumulate(job->accC + 4 * t0, half, ChromaAt(w, 1, 2 * k + 4, 4 * t0 + 4),
                       ChromaPitch(w, 1), 4, job->shiftC + t0, n);
        dsp.accumulate(job->accC + 4 * half + 4 * t0, half, ChromaAt(w, 2, 2 * k + 4, 4 * t0 + 4),
                       ChromaPitch(w, 2), 4, job->shiftC + t0, n);
    } else {
        dsp.accumulate(job->accC + 8 * t0, tw, ChromaAt(w, 1, 2 * k + 4, 8 * t0 + 8),
                       ChromaPitch(w, 1), 4, job->shiftC + 2 * t0, 2 * n);
    }
}

// Reciprocals of the band's weight sums, per group of four outputs.
void Reciprocals(otvNLMBlockJob* job) {
    // Must follow the last AccumFrame of the band, when the weights are final. The band writers
    // call it before they normalise anything.
    const int32_t* recip = job->args->reciprocal;
    auto r = [&](int32_t w) { return recip[std::clamp(w, 0, kReciprocalLast)]; };
    const bool planar = InputPlanar(job);
    for (int32_t t = 0; t < job->steps; ++t) {
        job->recipY[2 * t] = r(job->weightL[t]);
        job->recipY[2 * t + 1] = r(job->weightR[t]);
        if (planar) {
            job->recipC[t] = job->recipY[2 * t];
        } else {
            job->recipC[2 * t] = job->recipC[2 * t + 1] = job->recipY[2 * t];
        }
    }
}

// x counts luma samples, so a packed destination moves two bytes for each of them.
uint8_t* DstLuma(const otvPlaneWindow& d, int32_t row) {
    const int64_t stride = LayoutOf(d.format).kind == PlaneKind::kPacked ? 2 : 1;
    return d.plane[0] + (int64_t(d.y) + row) * d.pitch[0] + int64_t(d.x) * stride;
}

// The band's chroma normalised into the staging rows 4 .. 7, as the input
// keeps it: pairs of tileWidth bytes, or U and V halves of each row.
void StageChroma(otvNLMBlockJob* job) {
    const CoreDsp& dsp = *job->dsp;
    const int32_t tw = job->tileWidth;
    // Rows 0 to 3 of the staging area are left to WriteYuyvBand, which puts luma there.
    uint8_t* stage = job->staging + 4 * int64_t(tw);
    if (InputPlanar(job)) {
        const int32_t half = tw / 2;
        dsp.normalize(stage, tw, job->accC, half, 4, job->recipC, job->steps);
        dsp.normalize(stage + half, tw, job->accC + 4 * half, half, 4, job->recipC, job->steps);
    } else {
        dsp.normalize(stage, tw, job->accC, tw, 4, job->recipC, 2 * job->steps);
    }
}

// U and V of staged chroma row r, sample m.
void StagedUv(const otvNLMBlockJob* job, int32_t r, int32_t m, uint8_t* u, uint8_t* v) {
    const int32_t tw = job->tileWidth;
    const uint8_t* row = job->staging + int64_t(4 + r) * tw;
    if (InputPlanar(job)) {
        *u = row[m];
        *v = row[tw / 2 + m];
    } else {
        const bool vu = LayoutOf(job->args->format).vuOrder;
        *u = row[2 * m + (vu ? 1 : 0)];
        *v = row[2 * m + (vu ? 0 : 1)];
    }
}

// Semi-planar destination: luma, and on chroma bands the pairs in the
// destination's order.
void WriteSemiPlanarBand(otvNLMBlockJob* job, const otvPlaneWindow* placed, int32_t k) {
    const CoreDsp& dsp = *job->dsp;
    const int32_t tw = job->tileWidth;
    Reciprocals(job);
    dsp.normalize(DstLuma(*placed, 0), placed->pitch[0], job->accY, tw, 4, job->recipY,
                  2 * job->steps);
    // The chroma of an odd band was already written with the even band before it, as four chroma
    // rows serve eight luma rows.
    if (k & 1) return;
    uint8_t* chroma = Writable(ChromaAt(*placed, 1, 0, 0));
    const int32_t pitch = ChromaPitch(*placed, 1);
    const bool dstVu = LayoutOf(placed->format).vuOrder;
    // With the same pair order on both sides the result goes straight to the destination. Planar
    // input or swapped pairs go through staging, where StagedUv picks out U and V to be stored in
    // the destination's order.
    if (!InputPlanar(job) && LayoutOf(job->args->format).vuOrder == dstVu) {
        dsp.normalize(chroma, pitch, job->accC, tw, 4, job->recipC, 2 * job->steps);
        return;
    }
    StageChroma(job);
    for (int32_t r = 0; r < 4; ++r) {
        uint8_t* d = chroma + int64_t(r) * pitch;
        for (int32_t m = 0; m < tw / 2; ++m) {
            uint8_t u, v;
            StagedUv(job, r, m, &u, &v);
            d[2 * m] = dstVu ? v : u;
            d[2 * m + 1] = dstVu ? u : v;
        }
    }
}

// Planar destination (from planar input): luma, U to plane 1, V to plane 2.
void WritePlanarBand(otvNLMBlockJob* job, const otvPlaneWindow* placed, int32_t k) {
    const CoreDsp& dsp = *job->dsp;
    const int32_t tw = job->tileWidth, half = tw / 2;
    Reciprocals(job);
    dsp.normalize(DstLuma(*placed, 0), placed->pitch[0], job->accY, tw, 4, job->recipY,
                  2 * job->steps);
    if ((k & 1) || !InputPlanar(job)) return;
    dsp.normalize(Writable(ChromaAt(*placed, 1, 0, 0)), ChromaPitch(*placed, 1), job->accC, half, 4,
                  job->recipC, job->steps);
    dsp.normalize(Writable(ChromaAt(*placed, 2, 0, 0)), ChromaPitch(*placed, 2),
                  job->accC + 4 * half, half, 4, job->recipC, job->steps);
}

// Packed Y0 U Y1 V destination (from 4:2:2 input): the band's luma, and on
// chroma bands U and V of the eight rows the four chroma rows serve.
void WriteYuyvBand(otvNLMBlockJob* job, const otvPlaneWindow* placed, int32_t k) {
    const CoreDsp& dsp = *job->dsp;
    const int32_t tw = job->tileWidth;
    Reciprocals(job);
    dsp.normalize(job->staging, tw, job->accY, tw, 4, job->recipY, 2 * job->steps);
    for (int32_t r = 0; r < 4; ++r) {
        uint8_t* d = DstLuma(*placed, r);
        const uint8_t* y = job->staging + int64_t(r) * tw;
        // Only even bytes are written. The odd ones hold the chroma that an even band stores for
        // its own four rows and the next four, so an odd band must leave them alone.
        for (int32_t i = 0; i < tw; ++i) d[2 * i] = y[i];
    }
    if (k & 1) return;
    StageChroma(job);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t half = 0; half < 2; ++half) {
            uint8_t* d = DstLuma(*placed, 2 * r + half);
            // A macropixel is four bytes for two luma samples: chroma sample m puts U at byte 4m +
            // 1 and V at 4m + 3, and each staged row is written to two image rows.
            for (int32_t m = 0; m < tw / 2; ++m) StagedUv(job, r, m, &d[4 * m + 1], &d[4 * m + 3]);
        }
}

void WriteBandByFormat(otvNLMBlockJob* job, const otvPlaneWindow* placed, int32_t k) {
    switch (LayoutOf(placed->format).kind) {
        case PlaneKind::kSemiPlanar:
            WriteSemiPlanarBand(job, placed, k);
            break;
        case PlaneKind::kPlanar:
            WritePlanarBand(job, placed, k);
            break;
        case PlaneKind::kPacked:
            if (placed->format == OSVL_PAF_YUYV) WriteYuyvBand(job, placed, k);
            break;
        default:
            break;
    }
}

template <int Stride>
void NormalizeGroup(uint8_t* dst, int32_t dstPitch, const int32_t* sums, int32_t sumPitch,
                    int32_t weight, const int32_t* reciprocal) {
    const int32_t r = reciprocal[std::clamp(weight, 0, kReciprocalLast)];
    if constexpr (Stride == 1) {
        ActiveCoreDsp().normalize(dst, dstPitch, sums, sumPitch, 4, &r, 1);
    } else {
        uint8_t quad[16];
        // Normalised into a compact 4 x 4 block first, then spread so that the bytes between the
        // samples keep their values.
        ActiveCoreDsp().normalize(quad, 4, sums, sumPitch, 4, &r, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) dst[int64_t(y) * dstPitch + Stride * x] = quad[4 * y + x];
    }
}

struct FrameAreas {
    int64_t ring, chromaRing, sums;  // words of each
};

FrameAreas AreasOf(int32_t s) {
    // Five luma lines of 2s - 2 groups, three chroma lines of s - 1 groups with two components,
    // and s words for each sum array, whose index 0 is the empty prefix. A 16-pixel tile has s = 5
    // and so 40, 24 and 5 words.
    return FrameAreas{5 * int64_t(2 * s - 2), 3 * int64_t(2 * (s - 1)), int64_t(s)};
}

template <class F, bool Border>
void TileKernel(const otvNLMBlockArgs* a) {
    if (!a || !a->windows || !a->dst || !a->scratch || !a->lumaMap || !a->chromaMap ||
        !a->reciprocal || a->count < 1 || a->count > 10)
        return;
    // The margins take 16 of each dimension, so 24 is the smallest size that leaves a tile, of 8
    // pixels. Multiples of 8 keep the group and band counts even, which the pairing of luma with
    // chroma needs.
    if (a->extWidth < 24 || a->extHeight < 24 || (a->extWidth & 7) || (a->extHeight & 7)) return;
    if (Border && !a->rects) return;
    otvNLMBlockJob job{};
    job.args = a;
    job.dsp = &ActiveCoreDsp();
    job.border = Border;
    job.s = a->extWidth / 8 + 1;
    job.n = 2 * job.s;
    job.nb = a->extHeight / 4;
    job.steps = job.s - 3;
    job.tileWidth = a->extWidth - 16;
    // The layout below is carved without further checks, so this test must count the same areas;
    // change NlmScratchWords together with it.
    if (NlmScratchWords(job.tileWidth, a->count) > a->scratchWords) return;

    // Scratch: the frames' rings and window sums, then one band's
    // accumulators, weights, reciprocals, shift counts and staging rows.
    const FrameAreas fa = AreasOf(job.s);
    const int32_t others = a->count - 1;
    int32_t* p = a->scratch;
    const int64_t frameWords = fa.ring + fa.chromaRing + 4 * fa.sums;
    // Zeros let the first bands subtract nothing from the sums until the rings have filled, and
    // provide the empty prefix at index 0. The band buffers after the rings are filled anew as
    // bands are processed and need no clearing.
    std::memset(p, 0, size_t(others * frameWords) * sizeof(int32_t));
    // Frame 0 is the reference, which is not compared with itself, so the ring pointers start at
    // frame 1.
    otvLocal_Array(job.ringY + 1, p, int32_t(frameWords), others);
    for (int32_t f = 1; f <= others; ++f) {
        job.ringC[f] = job.ringY[f] + fa.ring;
        job.sumL[f] = job.ringC[f] + fa.chromaRing;
        job.sumR[f] = job.sumL[f] + fa.sums;
        job.sumA[f] = job.sumR[f] + fa.sums;
        job.sumB[f] = job.sumA[f] + fa.sums;
    }
    p += others * frameWords;
    const int32_t tw = job.tileWidth, steps = job.steps;
    job.accY = p, p += 4 * tw;
    job.accC = p, p += 4 * tw;
    job.weightL = p, p += steps;
    job.weightR = p, p += steps;
    job.recipY = p, p += 2 * steps;
    job.recipC = p, p += 2 * steps;
    // Byte arrays are rounded up to whole words: three steps need 6 bytes and so 2 words.
    job.shiftY = reinterpret_cast<uint8_t*>(p), p += (2 * steps + 3) / 4;
    job.shiftC = reinterpret_cast<uint8_t*>(p), p += (2 * steps + 3) / 4;
    job.staging = reinterpret_cast<uint8_t*>(p);

    if constexpr (Border) {
        for (int32_t f = 0; f < a->count; ++f)
            otvCompute_Region_I420_Down4(a->rects[f], a->extWidth, a->extHeight, a->imageWidth,
                                         a->imageHeight, job.nb, job.n, &job.region[f]);
        // The reference's own window limits every frame's.
        const otvNLMRegion& r = job.region[0];
        // A difference needs both pixels, so each range becomes the overlap of the frame's and the
        // reference's. Without it a shifted frame that lies inside the image would be compared
        // with reference pixels beyond the edge.
        for (int32_t f = 1; f < a->count; ++f) {
            otvNLMRegion& g = job.region[f];
            g.firstBand = std::max(g.firstBand, r.firstBand),
            g.endBand = std::min(g.endBand, r.endBand);
            g.firstGroup = std::max(g.firstGroup, r.firstGroup),
            g.endGroup = std::min(g.endGroup, r.endGroup);
            g.firstOut = std::max(g.firstOut, r.firstOut), g.endOut = std::min(g.endOut, r.endOut);
            g.firstAcc = std::max(g.firstAcc, r.firstAcc), g.endAcc = std::min(g.endAcc, r.endAcc);
        }
    }

    // 4:2:2 input is read on every second chroma row through the windows'
    // chroma step; the destination's window carries its own.
    for (int32_t j = 0; j < job.nb; ++j) {
        // Rings are reused in turn: luma band 5 replaces band 0, and chroma band 6 replaces band 0
        // as well.
        job.lumaLine = j % 5;
        if (!(j & 1)) job.chromaLine = (j / 2) % 3;
        for (int32_t f = 1; f <= others; ++f) DifferenceLine<F>(&job, f, j);
        // Output band k needs difference bands k to k + 4, its own being the middle one after the
        // margin's two. The first output thus appears at j = 4, and a window of 32 rows has 8
        // bands and yields 4, the 16 rows of the tile.
        if (j < 4) continue;
        const int32_t k = j - 4;
        InitAccum<F>(&job, k);
        for (int32_t f = 1; f <= others; ++f) AccumFrame<F>(&job, f, k);
        otvPlaneWindow placed;
        otvPlace_Dst(a->dst, &placed, k);
        WriteBandByFormat(&job, &placed, k);
    }
}

}  // namespace

int64_t NlmScratchWords(int32_t tileWidth, int32_t count) {
    // Counts what TileKernel lays out. Ten frames with a 16-pixel tile give 9 x 84 = 756 words for
    // rings and sums, then 128 for accumulators, 12 for weights and reciprocals, 2 for shifts, 32
    // for staging and 16 to spare: 946 in all. Space for frames is nil at a count of 1.
    const int32_t s = (tileWidth + 16) / 8 + 1, steps = s - 3;
    const FrameAreas fa = AreasOf(s);
    return int64_t(std::max(count - 1, 0)) * (fa.ring + fa.chromaRing + 4 * fa.sums) +
           8 * int64_t(tileWidth) + 6 * int64_t(steps) + 2 * ((2 * steps + 3) / 4) +
           2 * int64_t(tileWidth) + 16;
}

}  // namespace lupex::engine

using namespace lupex::engine;

#define LUPEX_NLM_DEFINE_Tile(name, impl)    \
    void name(const otvNLMBlockArgs* args) { \
        impl(args);                          \
    }
#define LUPEX_NLM_DEFINE_Band(name, impl)          \
    void name(otvNLMBlockJob* job, int32_t band) { \
        impl(job, band);                           \
    }
#define LUPEX_NLM_DEFINE_FrameBand(name, impl)                    \
    void name(otvNLMBlockJob* job, int32_t frame, int32_t band) { \
        impl(job, frame, band);                                   \
    }
#define LUPEX_NLM_DEFINE_Result(name, impl)                                      \
    void name(otvNLMBlockJob* job, const otvPlaneWindow* placed, int32_t band) { \
        impl(job, placed, band);                                                 \
    }
#define LUPEX_NLM_DEFINE_Group(name, impl)                                           \
    void name(uint8_t* dst, int32_t dstPitch, const int32_t* sums, int32_t sumPitch, \
              int32_t weight, const int32_t* reciprocal) {                           \
        impl(dst, dstPitch, sums, sumPitch, weight, reciprocal);                     \
    }
// Each entry of the list names a function, one of the five shapes above and its implementation.
// The shape is pasted into the macro name and so picks the signature; a shape with no macro of
// that name does not compile.
#define LUPEX_NLM_KERNEL(name, shape, impl) LUPEX_NLM_DEFINE_##shape(name, impl)
#include "engine/core/nlm_kernels.def"
#undef LUPEX_NLM_KERNEL

otvPlaneWindow* otvPlace_Dst(const otvPlaneWindow* dst, otvPlaneWindow* placed, int32_t band) {
    if (!dst || !placed) return placed;
    *placed = *dst;
    // Starts from the tile's window each time, so bands do not accumulate offsets. For band 2,
    // luma moves 8 rows and chroma (6 >> 1) * 4 - 8 = 4 kernel rows, which is 8 image rows when
    // chromaStep is 2.
    placed->y += 4 * band;
    // Kernel chroma rows: ((k + 4) >> 1) * 4 - 8, which is 2k for even k.
    placed->cy += (((band + 4) >> 1) * 4 - 8) * dst->chromaStep;
    return placed;
}

void otvCompute_Region_I420_Down4(const int32_t rect[4], int32_t extWidth, int32_t extHeight,
                                  int32_t imageWidth, int32_t imageHeight, int32_t nb, int32_t n,
                                  otvNLMRegion* out) {
    if (!rect || !out) return;
    const int32_t y0 = rect[0], x0 = rect[1], y1 = rect[2], x1 = rect[3];
    const int32_t wi = imageWidth, hi = imageHeight;
    // Difference limits keep only whole 8-pixel units inside the image, two bands or groups each.
    // The start rounds up: y0 = -3 gives 2. The end rounds down: a 32-row window ending 8 rows
    // below the image has 24 rows inside and gives 6 of its 8 bands.
    out->firstBand = y0 < 0 ? ((7 - y0) >> 3) * 2 : 0;
    out->endBand = y1 > hi ? ((hi + extHeight - y1) / 8) * 2 : nb;
    out->firstGroup = x0 < 0 ? ((7 - x0) >> 3) * 2 : 0;
    out->endGroup = x1 > wi ? ((extWidth + wi - x1) / 8) * 2 : n - 2;
    // Output limits ignore the 8-pixel margin, so they tighten only once the window is more than 8
    // pixels outside. For y0 = -16 the shift gives -2 and the result 6, which is output band 2,
    // whose first row is image row 0. The shift rounds towards minus infinity, so y0 = -9 also
    // gives 6.
    out->firstOut = y0 < -8 ? 2 - (y0 >> 3) * 2 : 4;
    out->endOut = y1 > hi + 8 ? nb - ((y1 - hi - 1) / 8) * 2 : nb;
    // The same rule in luma groups counted from the tile's left edge: x0 = -16 gives 15 >> 3 = 1
    // unit or 2 groups, and x0 = -17 gives 4. The full range n - 6 is twice the number of steps.
    out->firstAcc = x0 < -8 ? ((~x0) >> 3) * 2 : 0;
    out->endAcc = x1 > wi + 8 ? (n - 6) - ((x1 - wi - 1) / 8) * 2 : n - 6;
}
