// Every YUV-to-YUV kernel against the generic converter forced for the same
// job, byte for byte. The generic converter writes each destination chroma
// sample from the last pixel of its group; kernels with another documented pick
// rule (the first pixel of a 2 x 2 or 4 x 4 group, or the mixed rules below)
// are compared against the generic converter's chroma of the pixel their rule
// names, taken from the same job converted to full-resolution chroma. Luma is
// always the generic converter's.
#include "convert/format.h"
#include "convert/yuv2yuv_dispatch.h"
#include "convert_test_util.h"

#include <map>
#include <set>
#include <tuple>

namespace lupex::test {
namespace {

using convert::YuvKernelId;
using K = YuvKernelId;

// The pick rule of each kernel as documented: groups of gx x gy kernel pixels
// take the chroma of their first or last pixel in the band; "slots" kernels
// group by the destination chroma sample; the two semi-planar 4:2:2 quarter
// turns take U and V from different rows.
struct Rule {
    enum Kind { Groups, Slots, Quarter422Flip, Quarter422Mirror } kind = Slots;
    int gx = 2, gy = 2;
    bool lastX = true, lastY = true;
};

Rule RuleOf(K id, int32_t order) {
    const Rule first{Rule::Groups, 2, 2, false, false};
    const Rule last{Rule::Groups, 2, 2, true, true};
    switch (id) {
        case K::YUVtoNV21Fast_NORESAMPLE_R0_1x1:
            return order ? last : first;
        case K::NV21toI420Fast_NORESAMPLE_R0_4x4:
        case K::NV21toNV21Fast_NORESAMPLE_R0_1x1:
        case K::NV21toI420Fast_Nearest_RESAMPLE_R0_1x1:
        case K::NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast:
            return last;
        case K::YUYVtoI420Fast_NORESAMPLE_R0_4x4:
            return {Rule::Groups, 2, 2, false, true};
        case K::I422_TO_I420_NORESAMPLE_4x4:
        case K::I422_TO_I420_NORESAMPLE:
        case K::YUV_TO_YUV_NORESAMPLE_NO_1x1:
        case K::NV12_TO_NV12_NORESAMPLE_Rotate:
        case K::NV12_TO_NV12_NORESAMPLE_Rotate180:
        case K::NV12_TO_NV21_NORESAMPLE_Rotate:
        case K::NV12_TO_NV21_NORESAMPLE:
        case K::NV12_TO_NV21_NORESAMPLE_R180:
            return Rule{};
        case K::YUV_TO_YUV_NORESAMPLE_NO_4x4:
            return {Rule::Groups, 2, 0, false, true};  // gy: the slot height
        case K::YUVtoYUV422Fast_NORESAMPLE_R0_4x4:
        case K::YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4:
        case K::YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4:
        case K::YUVtoYUV422Fast_NORESAMPLE_R180_4x4:
        case K::YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4:
        case K::YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4:
        case K::YUV422toYUV422Fast_NORESAMPLE_R180_4x4:
        case K::YUV422toYUV422Fast_N_RESAMPLE_R0_4x4:
        case K::YUYVtoYUYVFast_N_RESAMPLE_R0_4x4:
            return {Rule::Groups, 2, 1, false, false};
        case K::YUV422toYUV422Fast_NORESAMPLE_R270_4x4:
            return {Rule::Quarter422Flip};
        case K::YUV422toYUV422Fast_NORESAMPLE_R90_4x4:
            return {Rule::Quarter422Mirror};
        default:
            return first;
    }
}

struct Job {
    uint32_t src, dst;
    int sw, sh, dw, dh;
    uint32_t orientation;
    int32_t mode;  // block mode of a single-pass handle
    int32_t interpolation;
    int32_t sox, soy, dox, doy;
};

std::string Describe(const Job& j) {
    char b[256];
    std::snprintf(b, sizeof b,
                  "%08x->%08x %dx%d->%dx%d orient %u mode %d interp %d org %d,%d/%d,%d", j.src,
                  j.dst, j.sw, j.sh, j.dw, j.dh, j.orientation, j.mode, j.interpolation, j.sox,
                  j.soy, j.dox, j.doy);
    return b;
}

// Full destination image size: the area plus the destination origin.
struct Run {
    Image out;
    MPP_PASS* pass = nullptr;
};

MPP_PARAM ParamOf(const Job& j) {
    MPP_PARAM p = Param(j.interpolation, j.orientation, j.mode);
    p.srcOrgX = j.sox;
    p.srcOrgY = j.soy;
    p.dstOrgX = j.dox;
    p.dstOrgY = j.doy;
    return p;
}

// Converts the whole destination area of a single-pass handle.
Image RunJob(const Job& j, uint32_t dstId, Image& src, int32_t route,
             MPP_CONVERT_CONTEXT* ctxOut = nullptr, int32_t forceBlockMode = 0) {
    Image out(dstId, j.dox + j.dw, j.doy + j.dh);
    out.Set(0xA5);
    Handle h(Desc(dstId, j.dw, j.dh), Desc(src.id(), src.width() - j.sox, src.height() - j.soy),
             ParamOf(j));
    EXPECT_EQ(h.status(), MOK) << Describe(j);
    if (h.status() != MOK) return out;
    h.SetRoute(route);
    // Tests reach the kernels that the block-mode rules keep from the dispatcher.
    if (forceBlockMode) h.get()->pass1->context->blockMode = forceBlockMode;
    if (ctxOut) *ctxOut = *h.get()->pass1->context;
    EXPECT_EQ(MPProcess(h.get(), out.planes(), nullptr, out.pitches(), src.planes(), src.pitches()),
              MOK);
    return out;
}

// Byte offsets of the U and V samples that destination pixel (X, Y) owns.
struct Slot {
    int plane;
    size_t u, v;
};
Slot ChromaSlot(const Image& img, int X, int Y) {
    const uint32_t id = img.id() & ~0x3000u;
    const int32_t* p = img.pitches();
    if (id == 0x70000002u)
        return {1, size_t(Y / 2) * p[1] + 2 * (X / 2) + 1, size_t(Y / 2) * p[1] + 2 * (X / 2)};
    if (id == 0x70000003u)
        return {1, size_t(Y / 2) * p[1] + 2 * (X / 2), size_t(Y / 2) * p[1] + 2 * (X / 2) + 1};
    if (id == 0x70000004u)
        return {1, size_t(Y) * p[1] + 2 * (X / 2), size_t(Y) * p[1] + 2 * (X / 2) + 1};
    if (id == 0x50000010u)
        return {0, size_t(Y) * p[0] + 4 * (X / 2) + 1, size_t(Y) * p[0] + 4 * (X / 2) + 3};
    const int hd = int((id >> 4) & 0xF) + 1, vd = int(id & 0xF) + 1;
    const size_t o = size_t(Y / vd) * p[1] + X / hd;
    return {2, o, o};  // plane 1 for U, plane 2 for V
}
uint8_t& U(Image& img, const Slot& s) {
    return img.plane(s.plane == 2 ? 1 : s.plane)[s.u];
}
uint8_t& V(Image& img, const Slot& s) {
    return img.plane(s.plane == 2 ? 2 : s.plane)[s.v];
}

// The generic converter's output with every destination chroma sample taken
// from the pixel the kernel's rule names.
Image Expected(const Job& j, Image& src, K id, int32_t order, const MIntRect& band,
               const MPP_CONVERT_CONTEXT& ctx) {
    Image e = RunJob(j, j.dst, src, convert::kRouteGenericPlain);
    Image full = RunJob(j, 0x50001800u | (j.dst & 0x3000u), src, convert::kRouteGenericPlain);
    Rule r = RuleOf(id, order);
    const int slotW = ctx.dstLayout.hdiv[1], slotH = ctx.dstLayout.vdiv[1];
    if (r.kind == Rule::Slots) r = {Rule::Groups, slotW, slotH, true, true};
    if (r.gy == 0) r.gy = slotH;
    const MIntRect area = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
    // Kernel coordinates to destination coordinates: undo the transposition,
    // the mirror and the flip.
    const auto toDst = [&](int kx, int ky, int* X, int* Y) {
        int x = kx, y = ky;
        if (ctx.swapXY) std::swap(x, y);
        if (ctx.mirror) x = area.left + area.right - 1 - x;
        if (ctx.flip) y = area.top + area.bottom - 1 - y;
        *X = x;
        *Y = y;
    };
    // Along a mirrored destination axis kernel coordinate v is destination
    // coordinate A - v; a group as large as a destination chroma sample is that
    // sample's pixels.
    const auto mirrorSum = [&](bool kernelX) {
        const bool alongX = kernelX != bool(ctx.swapXY);
        const bool mirrored = alongX ? ctx.mirror : ctx.flip;
        return mirrored ? (alongX ? area.left + area.right - 1 : area.top + area.bottom - 1) : -1;
    };
    const int ax = mirrorSum(true), ay = mirrorSum(false);
    const auto pick = [](int v, int g, int d, int sum, int lo, int hi, bool last) {
        int start = v / g * g, end = start + g;
        if (sum >= 0 && g <= d) {
            const int q = (sum - v) / d;
            start = sum - q * d - d + 1;
            end = sum - q * d + 1;
        }
        return last ? std::min(end, hi) - 1 : std::max(start, lo);
    };
    const auto fullSlot = [&](int kx, int ky) {
        int X, Y;
        toDst(kx, ky, &X, &Y);
        return ChromaSlot(full, X, Y);
    };
    for (int ky = band.top; ky < band.bottom; ++ky)
        for (int kx = band.left; kx < band.right; ++kx) {
            int ux, uy, vx, vy;
            if (r.kind == Rule::Groups) {
                ux = vx = pick(kx, r.gx, slotW, ax, band.left, band.right, r.lastX);
                uy = vy = pick(ky, r.gy, slotH, ay, band.top, band.bottom, r.lastY);
            } else if (r.kind == Rule::Quarter422Flip) {
                // Rows of 4, columns in pairs: slot j from rows y (U) and y + 1 (V),
                // slot j + 1 from rows y + 2 and y + 3.
                const int y0 = (ky - band.top) / 4 * 4 + band.top,
                          x0 = (kx - band.left) / 2 * 2 + band.left;
                const int half = (ky - y0) / 2;
                ux = vx = x0;
                uy = y0 + 2 * half;
                vy = uy + 1;
            } else {
                // Blocks of 4 x 4: the slot of rows y, y + 1 takes U of row y and V of
                // row y + 2 at the block's first pair; the other slot U of row y + 1
                // and V of row y + 3 at its second pair.
                const int y0 = (ky - band.top) / 4 * 4 + band.top,
                          x0 = (kx - band.left) / 4 * 4 + band.left;
                const int half = (ky - y0) / 2;
                ux = vx = x0 + 2 * half;
                uy = y0 + half;
                vy = y0 + 2 + half;
            }
            int X, Y;
            toDst(kx, ky, &X, &Y);
            const Slot to = ChromaSlot(e, X, Y);
            U(e, to) = U(full, fullSlot(ux, uy));
            V(e, to) = V(full, fullSlot(vx, vy));
        }
    return e;
}

class YuvKernelDifferential : public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t>> {};

struct Origins {
    int sox, soy, dox, doy;
};
// Zero, odd destination origins with even offsets, even origins, and odd
// source-to-destination offsets along either axis.
constexpr Origins kOrigins[] = {{0, 0, 0, 0}, {1, 3, 1, 1}, {4, 6, 4, 4},
                                {3, 4, 2, 2}, {2, 1, 2, 2}, {1, 2, 0, 0}};

struct Geometry {
    int sw, sh, dw, dh;  // source and destination area sizes before transposition
};

TEST_P(YuvKernelDifferential, MatchesTheGenericConverter) {
    const auto [srcId, dstId] = GetParam();
    Rng rng(srcId ^ (dstId << 3));
    std::set<int> reached;
    int jobs = 0;
    // 1:1 (even and odd), 2:1, 1:2, 3:4 and a vertical-only scale.
    const Geometry geometries[] = {{24, 20, 24, 20}, {23, 19, 23, 19}, {24, 20, 12, 10},
                                   {12, 10, 24, 20}, {24, 20, 18, 16}, {24, 20, 24, 12}};
    for (const Geometry& g : geometries)
        for (uint32_t orient = 0; orient < 8; ++orient)
            for (int32_t mode = 1; mode <= 3; ++mode)
                for (int32_t interp : {0, 2})
                    for (const Origins& o : kOrigins) {
                        const bool oneToOne = g.sw == g.dw && g.sh == g.dh;
                        if (interp == 2 && oneToOne) continue;
                        Job j{srcId, dstId,  g.sw,  g.sh,  g.dw,  g.dh, orient,
                              mode,  interp, o.sox, o.soy, o.dox, o.doy};
                        if (orient & 1) {
                            std::swap(j.dw, j.dh);
                            if (!oneToOne) continue;  // quarter turns are kernel work at 1:1 only
                        }
                        Image src(srcId, j.sox + g.sw, j.soy + g.sh);
                        src.Fill(&rng);
                        MPP_CONVERT_CONTEXT ctx;
                        Image got = RunJob(j, dstId, src, convert::kRouteChain, &ctx);
                        MIntRect band = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
                        if (ctx.flip) FlipUpDownRect(&band, &band);
                        if (ctx.mirror) MFlipLeftRightRect(&band, &band);
                        if (ctx.swapXY) MSwapRect(&band);
                        convert::YuvDispatch d;
                        const bool taken = convert::ChooseYuvKernel(&band, &ctx, &d);
                        const Image want = taken
                                               ? Expected(j, src, d.id, d.order, band, ctx)
                                               : RunJob(j, dstId, src, convert::kRouteGenericPlain);
                        if (taken) reached.insert(int(d.id));
                        ++jobs;
                        ASSERT_TRUE(got == want)
                            << Describe(j) << " kernel "
                            << (taken ? convert::YuvKernelInfo(d.id).name : "none (generic)")
                            << ": " << got.FirstDifference(want);
                    }
    EXPECT_GT(jobs, 0);
    RecordProperty("kernels", int(reached.size()));
}

// Every (source, destination) pair of the dispatcher's cases, plus pairs it
// declines (the chain must then leave the job to the generic converter).
INSTANTIATE_TEST_SUITE_P(
    Pairs, YuvKernelDifferential,
    ::testing::Values(std::tuple{kI422, kI420}, std::tuple{kI440, kI420}, std::tuple{kI420, kI422},
                      std::tuple{kI420, kI420}, std::tuple{kI422, kI422}, std::tuple{kI444, kI444},
                      std::tuple{kI440, kI440}, std::tuple{kNV21, kI420}, std::tuple{kNV12, kI420},
                      std::tuple{kYUYV, kI420}, std::tuple{kNV21, kNV21}, std::tuple{kNV12, kNV12},
                      std::tuple{kNV12, kNV21}, std::tuple{kNV21, kNV12}, std::tuple{kI420, kNV21},
                      std::tuple{kI420, kNV12}, std::tuple{kI444, kNV21}, std::tuple{kI422, kNV12},
                      std::tuple{kGrey, kNV21}, std::tuple{kNV16, kI420}, std::tuple{kNV16, kNV16},
                      std::tuple{kI420, kNV16}, std::tuple{kI444, kNV16}, std::tuple{kGrey, kNV16},
                      std::tuple{kYUYV, kYUYV}, std::tuple{kI420, kYV12}, std::tuple{kNV21, kI444}),
    [](const auto& info) {
        char b[32];
        std::snprintf(b, sizeof b, "%08x_to_%08x", std::get<0>(info.param),
                      std::get<1>(info.param));
        return std::string(b);
    });

// The kernels no dispatcher rule reaches: the same-order semi-planar block
// kernels behind the block-mode rules, reached by forcing block mode 3, and the
// planar copy that no dispatcher calls.
TEST(YuvKernelDifferential, UnreachableKernels) {
    Rng rng(9);
    struct Case {
        uint32_t src, dst, orient;
        int w, h, dw, dh;
        K expected;
    };
    const Case cases[] = {
        {kNV21, kNV21, 2, 24, 20, 24, 20, K::NV21toNV21Fast_NORESAMPLE_H_Flip_4x4},
        {kNV12, kNV12, 4, 24, 20, 24, 20, K::NV21toNV21Fast_NORESAMPLE_V_Flip_4x4},
        {kNV21, kNV21, 6, 24, 20, 24, 20, K::NV21toNV21Fast_NORESAMPLE_R180_4x4},
        {kNV21, kNV21, 3, 24, 20, 20, 24, K::NV21toNV21Fast_NORESAMPLE_R90_4x4},
        {kNV12, kNV12, 5, 24, 20, 20, 24, K::NV21toNV21Fast_NORESAMPLE_R270_4x4},
        {kNV21, kNV21, 0, 24, 20, 12, 16, K::NV21toNV21Fast_N_RESAMPLE_R0_4x4},
        {kNV12, kNV12, 0, 12, 8, 24, 20, K::NV21toNV21Fast_N_RESAMPLE_R0_4x4},
    };
    for (const Case& c : cases) {
        for (const Origins& o : {Origins{0, 0, 0, 0}, Origins{4, 3, 4, 8}}) {
            Job j{c.src, c.dst, c.w, c.h, c.dw, c.dh, c.orient, 3, 0, o.sox, o.soy, o.dox, o.doy};
            Image src(c.src, o.sox + c.w, o.soy + c.h);
            src.Fill(&rng);
            MPP_CONVERT_CONTEXT ctx;
            Image got = RunJob(j, c.dst, src, convert::kRouteChain, &ctx, 3);
            MIntRect band = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
            if (ctx.flip) FlipUpDownRect(&band, &band);
            if (ctx.mirror) MFlipLeftRightRect(&band, &band);
            if (ctx.swapXY) MSwapRect(&band);
            convert::YuvDispatch d;
            ASSERT_TRUE(convert::ChooseYuvKernel(&band, &ctx, &d));
            ASSERT_EQ(d.id, c.expected) << Describe(j);
            const Image want = Expected(j, src, d.id, d.order, band, ctx);
            EXPECT_TRUE(got == want) << Describe(j) << ": " << got.FirstDifference(want);
        }
    }
    // The planar copy between 4:2:0 and 4:2:2, called directly on its band.
    for (auto [s, dId] : {std::pair{kI422, kI420}, std::pair{kI420, kI440}}) {
        Job j{s, dId, 23, 19, 23, 19, 0, 1, 0, 1, 2, 0, 0};
        Image src(s, 24, 21);
        src.Fill(&rng);
        MPP_CONVERT_CONTEXT ctx;
        Image want = RunJob(j, dId, src, convert::kRouteGenericPlain, &ctx);
        Image got(dId, 23, 19);
        got.Set(0xA5);
        const MIntRect band = {0, 0, 23, 19};
        uint8_t* sp[3];
        int32_t pitches[3];
        MPP_FORMAT_DESC desc = ctx.srcDesc;
        MPPBindPlanes(desc.formatCode, &desc, src.planes(), src.pitches());
        for (int i = 0; i < 3; ++i) {
            sp[i] = desc.plane[i];
            pitches[i] = desc.pitch[i];
        }
        I422_TO_I420_NORESAMPLE(&band, sp, got.planes(), pitches, got.pitches(), ctx.srcLayout.hdiv,
                                ctx.srcLayout.vdiv, ctx.dstLayout.hdiv, ctx.dstLayout.vdiv, 0x10000,
                                0x10000, &ctx);
        EXPECT_TRUE(got == want) << Describe(j) << ": " << got.FirstDifference(want);
    }
}

// Each kernel over one band as large as the whole area (whole transpose tiles,
// ragged ones, and groups cut at odd band edges deep inside the image), run
// through MPPRunBand so that no band cutting intervenes; jobs the dispatcher
// declines are the generic converter's, the last pixel of each chroma sample.
TEST(YuvKernelDifferential, KernelsOverOneLargeBand) {
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {kI420, kNV21}, {kI420, kNV12}, {kGrey, kNV21}, {kNV21, kI420},
        {kNV12, kI420}, {kNV21, kNV21}, {kNV12, kNV12}, {kNV12, kNV21},
        {kNV21, kNV12}, {kI420, kNV16}, {kNV16, kNV16}, {kI420, kI420},
        {kI422, kI420}, {kYUYV, kI420}, {kNV21, kI444}, {kI444, kNV21}};
    std::vector<Geometry> geometries = {{68, 52, 68, 52}};
    std::vector<Origins> origins = {{0, 0, 0, 0}, {1, 3, 1, 1}};
    if (!kSanitized) {
        geometries.push_back({67, 45, 67, 45});
        origins.push_back({3, 4, 2, 2});
    }
    Rng rng(11);
    for (auto [srcId, dstId] : pairs)
        for (const Geometry& g : geometries)
            for (uint32_t orient = 0; orient < 8; ++orient)
                for (int32_t mode = 1; mode <= 3; ++mode)
                    for (const Origins& o : origins) {
                        Job j{srcId, dstId, g.sw,  g.sh,  g.dw,  g.dh, orient,
                              mode,  0,     o.sox, o.soy, o.dox, o.doy};
                        if (orient & 1) std::swap(j.dw, j.dh);
                        Image src(srcId, j.sox + g.sw, j.soy + g.sh);
                        src.Fill(&rng);
                        Image got(dstId, j.dox + j.dw, j.doy + j.dh);
                        got.Set(0xA5);
                        Handle h(Desc(dstId, j.dw, j.dh), Desc(srcId, g.sw, g.sh), ParamOf(j));
                        ASSERT_EQ(h.status(), MOK) << Describe(j);
                        MPP_PASS* pass = h.get()->pass1;
                        MPPBindPlanes(pass->srcDesc.formatCode, &pass->srcDesc, src.planes(),
                                      src.pitches());
                        MPPBindPlanes(pass->dstDesc.formatCode, &pass->dstDesc, got.planes(),
                                      got.pitches());
                        const MIntRect area = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
                        MPPRunBand(pass, &area);
                        const MPP_CONVERT_CONTEXT ctx = *pass->context;
                        MIntRect band = area;
                        if (ctx.flip) FlipUpDownRect(&area, &band);
                        if (ctx.mirror) MFlipLeftRightRect(&area, &band);
                        if (ctx.swapXY) MSwapRect(&band);
                        convert::YuvDispatch d;
                        const bool taken = convert::ChooseYuvKernel(&band, &ctx, &d);
                        const Image want =
                            Expected(j, src, taken ? d.id : K::NV12_TO_NV21_NORESAMPLE,
                                     taken ? d.order : 1, band, ctx);
                        ASSERT_TRUE(got == want)
                            << Describe(j) << " kernel "
                            << (taken ? convert::YuvKernelInfo(d.id).name : "none (generic)")
                            << ": " << got.FirstDifference(want);
                    }
}

// A resize by a step that is no whole number of pairs, on a band whose last
// group the band cuts and the interpolation-safe zone clamps: the groups' pairs
// lie 4, 8, 14, 18 and 20 bytes on, as far apart end to end as every other pair.
TEST(YuvKernelDifferential, IrregularPairsAsFarApartAsEveryOther) {
    Rng rng(13);
    const Job j{kNV21, kNV21, 19, 4, 9, 2, 0, 1, 2, 3, 1, 2, 2};
    Image src(kNV21, j.sox + j.sw, j.soy + j.sh);
    src.Fill(&rng);
    MPP_CONVERT_CONTEXT ctx;
    const Image got = RunJob(j, kNV21, src, convert::kRouteChain, &ctx);
    const MIntRect band = {2, 2, 11, 4};
    convert::YuvDispatch d;
    ASSERT_TRUE(convert::ChooseYuvKernel(&band, &ctx, &d));
    const Image want = Expected(j, src, d.id, d.order, band, ctx);
    EXPECT_TRUE(got == want) << got.FirstDifference(want);
}

// The test's pick model reproduces the generic converter itself when asked for
// the last pixel of each destination chroma sample.
TEST(YuvKernelDifferential, PickModelReproducesTheGenericConverter) {
    Rng rng(5);
    for (uint32_t orient : {0u, 1u, 3u, 5u, 6u, 7u}) {
        const int w = (orient & 6) ? 24 : 23, h = (orient & 6) ? 20 : 19,
                  org = (orient & 6) ? 2 : 1;
        Job j{kI420, kNV21, w, h, w, h, orient, 1, 0, org, 3, org, org};
        if (orient & 1) std::swap(j.dw, j.dh);
        Image src(kI420, j.sox + w, j.soy + h);
        src.Fill(&rng);
        MPP_CONVERT_CONTEXT ctx;
        Image generic = RunJob(j, kNV21, src, convert::kRouteGenericPlain, &ctx);
        MIntRect band = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
        if (ctx.flip) FlipUpDownRect(&band, &band);
        if (ctx.mirror) MFlipLeftRightRect(&band, &band);
        if (ctx.swapXY) MSwapRect(&band);
        Image model = Expected(j, src, K::NV12_TO_NV21_NORESAMPLE, 1, band, ctx);
        EXPECT_TRUE(model == generic)
            << "orientation " << orient << ": " << model.FirstDifference(generic);
    }
}

}  // namespace
}  // namespace lupex::test
