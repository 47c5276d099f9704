// Whether the core pass of a split handle may cover its whole rectangle: every
// pixel must get the bytes that the core and the edge strips get apart. The
// kernels of the passes are asked what they are made of (yuv_kernel_traits.h).
// Luma is the sample a kernel's sampler chooses for each pixel, so two kernels
// agree on it when they sample alike. A destination chroma sample takes the
// source chroma of one pixel of its group, chosen by the kernel's pick rule;
// two kernels agree on it when they sample alike and pick alike, or when every
// pixel of the sample reads the same source chroma sample, so that any pick
// gives it.
#include "convert/split_fusion.h"

#include "convert/generic_rules.h"
#include "convert/pixel_dispatch.h"
#include "convert/yuv2yuv_dispatch.h"
#include "convert/yuv_kernel_traits.h"

#include <initializer_list>

namespace lupex::convert {
namespace {

using yuv::Orient;
using yuv::SamplerKind;

bool Empty(const MIntRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The passes of a handle share their geometry unless an aspect fit, which
// aligns to the block mode, made them differ.
bool SameGeometry(const MPP_PASS* a, const MPP_PASS* b) {
    const MIntRect &ca = a->srcClip, &cb = b->srcClip;
    return a->srcOrgX == b->srcOrgX && a->srcOrgY == b->srcOrgY && a->dstOrgX == b->dstOrgX &&
           a->dstOrgY == b->dstOrgY && a->srcWidth == b->srcWidth && a->srcHeight == b->srcHeight &&
           a->dstWidth == b->dstWidth && a->dstHeight == b->dstHeight &&
           a->orientation == b->orientation && a->xStep == b->xStep && a->yStep == b->yStep &&
           a->kernelDstOrgX == b->kernelDstOrgX && a->kernelDstOrgY == b->kernelDstOrgY &&
           ca.left == cb.left && ca.top == cb.top && ca.right == cb.right &&
           ca.bottom == cb.bottom && a->safeLeft == b->safeLeft && a->safeTop == b->safeTop &&
           a->safeRight == b->safeRight && a->safeBottom == b->safeBottom;
}

// The kernel a pass runs over a band (destination coordinates of an unturned
// pass, which are its kernel coordinates).
struct Choice {
    YuvDispatch d;
    const YuvKernelTraits* t;
};

bool Choose(const MPP_PASS* p, const MIntRect& band, Choice* c) {
    if (!ChooseYuvKernel(&band, p->context, &c->d)) return false;
    c->t = &YuvKernelTraitsOf(c->d.id);
    return true;
}

// What the passes' job is: unturned, so a kernel written for the context's
// orientation writes as an unturned one.
struct Job {
    const MPP_CONVERT_CONTEXT* ctx;
    MIntRect whole;  // the rectangle clipped to the area
    bool anyPick;    // every pixel of a destination chroma sample reads one source sample
    int32_t sw, sh;  // destination chroma sample size
};

Orient Unturned(Orient o) {
    return o == Orient::FromContext ? Orient::None : o;
}

// A nearest kernel with unit steps reads what a 1:1 one does, unless rows above
// the clip's top are raised to it (positions stay far from wrapping: a pass's
// coordinates are below 2^15).
bool ReadsOneToOne(const Job& job, const Choice& c) {
    if (c.t->sampler == SamplerKind::kOneToOne) return true;
    if (c.t->sampler != SamplerKind::kNearest || c.d.xStep != 0x10000 || c.d.yStep != 0x10000)
        return false;
    const MPP_CONVERT_CONTEXT* ctx = job.ctx;
    return int64_t(job.whole.top) - ctx->dstOrgY + ctx->srcOrgY >= ctx->srcClip.top;
}

// Whether the two kernels read the same source pixel for every kernel pixel.
bool SampleAlike(const Job& job, const Choice& a, const Choice& b) {
    if (a.t->sampler == b.t->sampler)
        return a.t->sampler == SamplerKind::kOneToOne ||
               (a.d.xStep == b.d.xStep && a.d.yStep == b.d.yStep);
    return ReadsOneToOne(job, a) && ReadsOneToOne(job, b);
}

bool SameLuma(const Job& job, const Choice& a, const Choice& b) {
    return a.t->srcLuma == b.t->srcLuma && a.t->dstLuma == b.t->dstLuma &&
           Unturned(a.t->orient) == Unturned(b.t->orient) && SampleAlike(job, a, b);
}

yuv::PickRule RuleOf(const Job& job, const Choice& c) {
    KernelArgs a{};
    a.ctx = job.ctx;
    a.order = c.d.order;
    return c.t->pick(a, job.sw, job.sh);
}

// Groups that are single destination chroma samples.
bool PicksBySample(const Job& job, const Choice& c) {
    const yuv::PickRule p = RuleOf(job, c);
    return p.gx == job.sw && p.gy == job.sh;
}

bool SameChroma(const Job& job, const Choice& a, const Choice& b) {
    if (!a.t->commonChroma || !b.t->commonChroma || a.t->srcChroma != b.t->srcChroma ||
        a.t->dstChroma != b.t->dstChroma || Unturned(a.t->orient) != Unturned(b.t->orient) ||
        !SampleAlike(job, a, b))
        return false;
    if (job.anyPick && ReadsOneToOne(job, a) && PicksBySample(job, a) && PicksBySample(job, b))
        return true;
    const yuv::PickRule p = RuleOf(job, a), q = RuleOf(job, b);
    return p.gx == q.gx && p.gy == q.gy && p.lastX == q.lastX && p.lastY == q.lastY;
}

int32_t ShiftOf(int32_t divisor) {
    return divisor == 2 ? 1 : 0;
}

// Destination chroma samples of 1 or 2 pixels per axis, each reading one source
// sample at 1:1: source and destination subsampled alike, and the origins apart
// by whole samples.
void DescribeChroma(Job* job) {
    const MPP_CONVERT_CONTEXT* ctx = job->ctx;
    const MPP_PLANE_LAYOUT &s = ctx->srcLayout, &d = ctx->dstLayout;
    job->sw = d.hdiv[1];
    job->sh = d.vdiv[1];
    const bool small = (job->sw == 1 || job->sw == 2) && (job->sh == 1 || job->sh == 2) &&
                       d.hdiv[2] == job->sw && d.vdiv[2] == job->sh;
    const int32_t hs = ShiftOf(s.hdiv[1]), vs = ShiftOf(s.vdiv[1]);
    job->anyPick = small && s.hdiv[1] == job->sw && s.vdiv[1] == job->sh && s.hdiv[2] == job->sw &&
                   s.vdiv[2] == job->sh && ((ctx->srcOrgX - ctx->dstOrgX) & ((1 << hs) - 1)) == 0 &&
                   ((ctx->srcOrgY - ctx->dstOrgY) & ((1 << vs) - 1)) == 0;
}

// The route of a core pass for a whole rectangle and a core whose bands keep
// (true) or lose their pass's block mode, whatever the rectangle: a kernel's
// choice hangs on its band only by that, the core's edges lie on multiples of 2
// (or on the area's, which are the whole rectangle's there), and a nearest
// kernel's rows are raised to the clip's top nowhere below the area's top row
// when they are not there.
SplitRoute RouteFor(const MppPostProcessor* h, const MPP_PASS* core, bool wholeAligned,
                    bool coreAligned) {
    const MPP_PASS* edge = h->pass1;
    const MPP_CONVERT_CONTEXT* cc = core->context;
    // Unturned passes run each rectangle as one band. A YUV-to-YUV job without
    // level maps has no 24-bit RGB side, so the chain's first link passes it to
    // YUV2YUV_Fast, whose choice is asked below.
    if (core->orientation != MPP_ORIENT_NONE || !SameGeometry(core, edge) ||
        cc->convClass != MPP_CLASS_YUV_TO_YUV || cc->adjustTable)
        return SplitRoute::kApart;
    const MIntRect area = PassArea(edge);
    Job job{cc, area, false, 1, 1};
    DescribeChroma(&job);
    if (job.sw > 2 || job.sh > 2) return SplitRoute::kApart;
    const MIntRect aligned = {0, 0, 4, 4}, ragged = {1, 1, 5, 5};
    // The kernel the core pass would run over the whole rectangle must give the
    // core's bytes there, and the strips' luma.
    Choice whole, inner, strip;
    if (!Choose(core, wholeAligned ? aligned : ragged, &whole) ||
        !Choose(core, coreAligned ? aligned : ragged, &inner) || !SameLuma(job, whole, inner) ||
        !SameChroma(job, whole, inner))
        return SplitRoute::kApart;
    // The edge pass runs one pixel at a time, the same kernel for every strip.
    if (!Choose(edge, ragged, &strip) || !SameLuma(job, whole, strip) || !strip.t->commonChroma)
        return SplitRoute::kApart;
    return SameChroma(job, whole, strip) ? SplitRoute::kWhole : SplitRoute::kWholeThenStripChroma;
}

// Jobs at 1:1, unturned, whose kernels give every pixel the generic
// converter's bytes wherever they read inside the source clip (there the
// generic converter's positions are the kernels'), so that one pass may run
// the whole rectangle:
// - YUYV into 32-bit RGB: the family's one kernel serves only the 4-aligned
//   pass and gives each pixel the chroma of its own YUYV word, as the generic
//   converter does, which takes the edge strips and the 2-aligned pass's bands
//   (no other dispatcher takes a YUYV source into 32-bit RGB). The 4-aligned
//   pass runs any rectangle whose bands keep its block mode.
// - 4:2:0 YUV into 32-bit RGB with origins apart by whole chroma samples:
//   every destination chroma group reads one source chroma sample, so the
//   members of every block size, each picking one pixel's, agree with it. The
//   core pass runs the whole rectangle.
SplitRoute ClipRouteFor(const MppPostProcessor* h) {
    const MPP_PASS* edge = h->pass1;
    for (const MPP_PASS* p : {h->pass2, h->pass3})
        if (p->orientation != MPP_ORIENT_NONE || !SameGeometry(p, edge)) return SplitRoute::kApart;
    const MPP_CONVERT_CONTEXT* cc = h->pass3->context;
    if (cc->convClass != MPP_CLASS_YUV_TO_RGB || !cc->oneToOne || cc->adjustTable)
        return SplitRoute::kApart;
    const MPP_FORMAT_CODE s = cc->srcDesc.formatCode;
    if (s == MPP_FMT_YUYV) {
        const MIntRect aligned = {0, 0, 4, 4};
        Rgb32Dispatch d;
        return ChooseYuyvRgb32Kernel(&aligned, cc, &d) &&
                       d.id == Rgb32KernelId::YUYVtoRGB32_Fast_NORESAMPLE
                   ? SplitRoute::kWholeByQuad
                   : SplitRoute::kApart;
    }
    const bool quarter = s == MPP_FMT_I420 || s == MPP_FMT_NV21 || s == MPP_FMT_NV12;
    const bool whole =
        ((cc->srcOrgX - cc->dstOrgX) & 1) == 0 && ((cc->srcOrgY - cc->dstOrgY) & 1) == 0;
    return quarter && whole && (IsRgb32(cc, false) || IsBgr32(cc, false)) ? SplitRoute::kWhole
                                                                          : SplitRoute::kApart;
}

}  // namespace

void PrepareSplitRoutes(MppPostProcessor* h) {
    const MPP_PASS* cores[2] = {h->pass2, h->pass3};
    for (int p = 0; p < 2; ++p)
        for (int w = 0; w < 2; ++w)
            for (int c = 0; c < 2; ++c)
                h->splitRoutes[p][w][c] = uint8_t(RouteFor(h, cores[p], w != 0, c != 0));
    h->clipRoute = uint8_t(ClipRouteFor(h));
}

SplitRoute ChooseSplitRoute(const MppPostProcessor* h, const MIntRect& r, const SplitPlan& plan) {
    const MPP_PASS* core = plan.corePass;
    if (!core) return SplitRoute::kApart;
    const MPP_CONVERT_CONTEXT* cc = core->context;
    if (cc->route != kRouteChain || h->pass1->context->route != kRouteChain)
        return SplitRoute::kApart;
    const MIntRect area = PassArea(h->pass1);
    const MIntRect whole = Clipped(r, area), coreBand = Clipped(plan.core, area);
    if (Empty(whole) || Empty(coreBand)) return SplitRoute::kApart;
    const auto keeps = [](const MIntRect& band, const MPP_CONVERT_CONTEXT* c) {
        return EffectiveBlockMode(&band, c) == c->blockMode;
    };
    const SplitRoute byClip = SplitRoute(h->clipRoute);
    if (byClip != SplitRoute::kApart) {
        // The generic converter holds positions to the source clip; the
        // kernels at 1:1 read them as they are.
        const MPP_CONVERT_CONTEXT* q = h->pass3->context;
        const bool inside = SamplesOneToOne(&whole, q);
        if (inside && byClip == SplitRoute::kWholeByQuad)
            return keeps(whole, q) && (plan.stripCount > 0 || core != h->pass3)
                       ? byClip
                       : SplitRoute::kApart;
        if (inside) return plan.stripCount == 0 ? SplitRoute::kApart : byClip;
    }
    if (plan.stripCount == 0) return SplitRoute::kApart;
    return SplitRoute(h->splitRoutes[core == h->pass3 ? 1 : 0][keeps(whole, cc) ? 1 : 0]
                                    [keeps(coreBand, cc) ? 1 : 0]);
}

void RunSplitPlan(const MppPostProcessor* h, const MIntRect& r, const SplitPlan& plan,
                  uint8_t* const* dstPlanes, const int32_t* dstPitches, uint8_t* const* srcPlanes,
                  const int32_t* srcPitches) {
    const SplitRoute route = ChooseSplitRoute(h, r, plan);
    if (route == SplitRoute::kApart) {
        if (plan.corePass)
            MPPRunPass(plan.corePass, dstPlanes, &plan.core, dstPitches, srcPlanes, srcPitches);
        for (int32_t i = 0; i < plan.stripCount; ++i)
            MPPRunPass(h->pass1, dstPlanes, &plan.strips[i], dstPitches, srcPlanes, srcPitches);
        return;
    }
    MPPRunPass(route == SplitRoute::kWholeByQuad ? h->pass3 : plan.corePass, dstPlanes, &r,
               dstPitches, srcPlanes, srcPitches);
    if (route == SplitRoute::kWholeThenStripChroma)
        for (int32_t i = 0; i < plan.stripCount; ++i)
            RunPassThrough(h->pass1, dstPlanes, &plan.strips[i], dstPitches, srcPlanes, srcPitches,
                           YuvChromaOnly);
}

}  // namespace lupex::convert
