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

#include "convert/yuv2yuv_dispatch.h"
#include "convert/yuv_kernel_traits.h"

namespace lupex::convert {
namespace {

using yuv::Orient;
using yuv::SamplerKind;

bool Empty(const MIntRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

MIntRect Clipped(MIntRect r, const MIntRect& area) {
    MPPClipRect(&r, &area);
    return r;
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

// No destination chroma sample lies partly in the core and partly in a strip.
bool CoreCutsNoSample(const Job& job, const MIntRect& core) {
    const auto fits = [](int32_t edge, int32_t outer, int32_t size) {
        return edge == outer || edge % size == 0;
    };
    const MIntRect& w = job.whole;
    return fits(core.left, w.left, job.sw) && fits(core.right, w.right, job.sw) &&
           fits(core.top, w.top, job.sh) && fits(core.bottom, w.bottom, job.sh);
}

}  // namespace

SplitRoute ChooseSplitRoute(const MppPostProcessor* h, const MIntRect& r, const SplitPlan& plan) {
    const MPP_PASS* core = plan.corePass;
    const MPP_PASS* edge = h->pass1;
    if (!core || plan.stripCount == 0) return SplitRoute::kApart;
    const MPP_CONVERT_CONTEXT* cc = core->context;
    if (cc->route != MPP_ROUTE_CHAIN || edge->context->route != MPP_ROUTE_CHAIN)
        return SplitRoute::kApart;
    // Unturned passes run each rectangle as one band. A YUV-to-YUV job without
    // level maps has no 24-bit RGB side, so the chain's first link passes it to
    // YUV2YUV_Fast, whose choice is asked below.
    if (core->orientation != MPP_ORIENT_NONE || !SameGeometry(core, edge) ||
        cc->convClass != MPP_CLASS_YUV_TO_YUV || cc->adjustTable)
        return SplitRoute::kApart;
    const MIntRect area = PassArea(edge);
    Job job{cc, Clipped(r, area), false, 1, 1};
    const MIntRect coreBand = Clipped(plan.core, area);
    if (Empty(job.whole) || Empty(coreBand)) return SplitRoute::kApart;
    DescribeChroma(&job);
    if (job.sw > 2 || job.sh > 2 || !CoreCutsNoSample(job, coreBand)) return SplitRoute::kApart;
    // The kernel the core pass would run over the whole rectangle must give the
    // core's bytes there, and the strips' luma.
    Choice whole, inner;
    if (!Choose(core, job.whole, &whole) || !Choose(core, coreBand, &inner) ||
        !SameLuma(job, whole, inner) || !SameChroma(job, whole, inner))
        return SplitRoute::kApart;
    bool stripChroma = true;
    for (int32_t i = 0; i < plan.stripCount; ++i) {
        const MIntRect strip = Clipped(plan.strips[i], area);
        if (Empty(strip)) continue;
        Choice e;
        if (!Choose(edge, strip, &e) || !SameLuma(job, whole, e) || !e.t->commonChroma)
            return SplitRoute::kApart;
        if (!SameChroma(job, whole, e)) stripChroma = false;
    }
    return stripChroma ? SplitRoute::kWhole : SplitRoute::kWholeThenStripChroma;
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
    MPPRunPass(plan.corePass, dstPlanes, &r, dstPitches, srcPlanes, srcPitches);
    if (route == SplitRoute::kWholeThenStripChroma)
        for (int32_t i = 0; i < plan.stripCount; ++i)
            RunPassThrough(h->pass1, dstPlanes, &plan.strips[i], dstPitches, srcPlanes, srcPitches,
                           YuvChromaOnly);
}

}  // namespace lupex::convert
