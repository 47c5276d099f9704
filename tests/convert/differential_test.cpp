// Every YUV-to-YUV kernel against the generic converter forced for the same
// job, byte for byte. The generic converter writes each destination chroma
// sample from the last pixel of its group; kernels with another documented pick
// rule (the first pixel of a 2 x 2 or 4 x 4 group, or the mixed rules below)
// are compared against the generic converter's chroma of the pixel their rule
// names, taken from the same job converted to full-resolution chroma. Luma is
// always the generic converter's.
#include "convert/format.h"
#include "convert/kernel_support.h"
#include "convert/pixel_dispatch.h"
#include "convert/rgb24_dispatch.h"
#include "convert/yuv2yuv_dispatch.h"
#include "convert/yuyv_dispatch.h"
#include "convert_test_util.h"

#include <map>
#include <set>
#include <tuple>

namespace lupex::test {
namespace {

using convert::YuvKernelId;

// Further ids of these tests: video-range and RGB-order twins, and a 24-bit
// layout whose channels are not bytes.
constexpr uint32_t kI420v = 0x50000811u, kI422v = 0x50000810u, kI444v = 0x50000800u,
                   kNV21v = 0x70000002u;
constexpr uint32_t kRGB24Rgb = 0x16001777u, kRGB565in24 = 0x16000565u;
// 32-bit RGB with R at bit 0, 16-bit RGB with R at bit 0, and 5-5-5.
constexpr uint32_t kBGR32 = 0x17001777u, kBGR565 = 0x15001454u, kRGB555 = 0x15000444u;
using K = YuvKernelId;

// The pick rule of each kernel as documented: groups of gx x gy kernel pixels
// take the chroma of their first or last pixel in the band; "slots" kernels
// group by the destination chroma sample; the two semi-planar 4:2:2 quarter
// turns take U and V from different rows.
struct Rule {
    enum Kind { Groups, Slots, Quarter422Flip, Quarter422Mirror, Pairs } kind = Slots;
    int gx = 2, gy = 2;
    bool lastX = true, lastY = true;
    // YUYV destination pairs: which pixel lends U and which V.
    enum Donor { Y0, Y1, RowPair, BlockCorner, Alternating } u = Y0, v = Y1;
    // Nearest two-by-two members test the edge zone once per pair of columns:
    // a pair whose first column lies outside the zone samples that column's
    // source for both pixels.
    bool pairZone = false;
};

// The YUYV kernels' picks: two-by-two members take U from the pair's Y0 and V
// from its Y1; the block-mode-3 members their own rules; the one-pixel members
// and the same-orientation YUYV copies are the generic converter's last pixel.
Rule RuleOfYuyv(convert::YuyvKernelId id) {
    using Y = convert::YuyvKernelId;
    const std::string name = convert::YuyvKernelInfo(id).name;
    const Rule pair{Rule::Pairs, 2, 2, true, true, Rule::Y0, Rule::Y1};
    switch (id) {
        case Y::YUV2NV21_LookupTable_R0_4x4:
            return {Rule::Groups, 2, 2, false, false};
        case Y::YUV2NV21_LookupTable_R0:
        case Y::YUV2NV21_LookupTable_Nearest_RESAMPLE_R0_1x1:
        case Y::YUV2NV21_LookupTable_BILINEAR_NOROTATE_Fast:
            return Rule{};
        case Y::I420toYUYVFast_NORESAMPLE:
            return {Rule::Pairs, 2, 2, true, true, Rule::RowPair, Rule::RowPair};
        case Y::RGB24toYUYVFast_NORESAMPLE:
            return {Rule::Pairs, 2, 2, true, true, Rule::Y0, Rule::Y0};
        case Y::I420toYUYVFast_NORESAMPLE_90:
            return {Rule::Pairs, 2, 2, true, true, Rule::BlockCorner, Rule::BlockCorner};
        case Y::YUYVtoYUYVFast_NORESAMPLE_90:
        case Y::YUYVtoYUYVFast_NORESAMPLE_270:
            return {Rule::Pairs, 2, 2, true, true, Rule::Alternating, Rule::Alternating};
        default:
            break;
    }
    if (name.find("_Fast_2x2") != std::string::npos ||
        name.find("_RESAMPLE") != std::string::npos) {
        Rule zoned = pair;
        zoned.pairZone = true;
        return zoned;
    }
    if (name.find("2x2") != std::string::npos || name.find("NORESAMPLE_90") != std::string::npos)
        return pair;
    return Rule{};
}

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

// The YUYV writers of the 32- and 16-bit families: the block members take U
// from the pair's Y0 and V from its Y1, the one-pixel members both from the
// last pixel visited (the generic converter's). Other members write RGB or
// planar YUV with the generic converter's last-pixel chroma.
// YUV-to-RGB members: the block members read one chroma sample per 2 x 2
// block of the band, at its first pixel (or, for the bilinear block member, at
// its second row and first column); the others their own pixel's.
Rule RuleOfRgb32(convert::Rgb32KernelId id) {
    using R = convert::Rgb32KernelId;
    const Rule first{Rule::Groups, 2, 2, false, false};
    switch (id) {
        case R::I420toRGB32_Fast_NORESAMPLE_90:
        case R::I420toRGB32_Fast_NORESAMPLE:
        case R::YV12toRGB32_Fast_NORESAMPLE_4x4:
        case R::I420toBGR32_Fast_NORESAMPLE:
        case R::NV12_TO_RGB32Fast_NORESAMPLE_4x4:
            return first;
        case R::I420toRGB32_R0_Fast_BilNear_4x4:
            return {Rule::Groups, 2, 2, false, true};
        default:
            break;
    }
    const std::string name = convert::Rgb32KernelInfo(id).name;
    if (name.rfind("RGB32toYUYV", 0) == 0)
        return {Rule::Pairs, 2, 2, true, true, Rule::Y0, Rule::Y1};
    return Rule{};
}
Rule RuleOfRgb16(convert::Rgb16KernelId id) {
    using R = convert::Rgb16KernelId;
    if (id == R::RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4 ||
        id == R::BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4)
        return {Rule::Pairs, 2, 2, true, true, Rule::Y0, Rule::Y1};
    const std::string name = convert::Rgb16KernelInfo(id).name;
    const bool fromYuv = name.rfind("YUV2RGB", 0) == 0 || name.rfind("NV21", 0) == 0;
    if (fromYuv &&
        (name.find("_4x4") != std::string::npos || name.find("_2x2") != std::string::npos))
        return {Rule::Groups, 2, 2, false, false};
    return Rule{};
}
// The members that weight luma by the positions' fractions even when the pass
// samples nearest positions.
bool IsBilNear(const char* name) {
    return std::string(name).find("BilNear") != std::string::npos;
}

// Which kernel of the chain's built families takes a band, in chain order, and
// the pick rule its expected output follows; declined bands are the generic
// converter's.
struct ChainChoice {
    bool taken = false;
    const char* name = "none (generic)";
    Rule rule;
    int32_t order = 1;
    int family = 0;  // 1 RGB24, 2 YUV, 3 YUYV, 4 RGB32, 5 RGB16, 6 planar and grey
    int id = 0;
    convert::KernelCall call{};
};
ChainChoice ChooseInChain(const MIntRect& band, const MPP_CONVERT_CONTEXT& ctx) {
    ChainChoice c;
    convert::Rgb24Dispatch r;
    convert::YuvDispatch y;
    convert::YuyvDispatch p;
    convert::Rgb32Dispatch r32;
    convert::Rgb16Dispatch r16;
    convert::PlanarDispatch pl;
    if (convert::ChooseRgb24Kernel(&band, &ctx, &r)) {
        c = {true, convert::Rgb24KernelInfo(r.id).name, Rule{}, 1, 1, int(r.id), r.call};
    } else if (convert::ChooseYuvKernel(&band, &ctx, &y)) {
        c = {true,      convert::YuvKernelInfo(y.id).name,      RuleOf(y.id, y.order), y.order, 2,
             int(y.id), {y.y0, y.xStep, y.yStep, 0, 0, y.order}};
    } else if (convert::ChooseRgb16Kernel(&band, &ctx, &r16)) {
        c = {true,    convert::Rgb16KernelInfo(r16.id).name, RuleOfRgb16(r16.id), 1, 5, int(r16.id),
             r16.call};
    } else if (convert::ChoosePlanarKernel(&band, &ctx, &pl)) {
        c = {true, convert::PlanarKernelInfo(pl.id).name, Rule{}, 1, 6, int(pl.id), pl.call};
    } else if (convert::ChooseYuyvKernel(&band, &ctx, &p)) {
        c = {true, convert::YuyvKernelInfo(p.id).name, RuleOfYuyv(p.id), 1, 3, int(p.id), p.call};
    } else if (convert::ChooseYuvRgb32Kernel(&band, &ctx, &r32) ||
               convert::ChooseYuyvRgb32Kernel(&band, &ctx, &r32) ||
               convert::ChooseRgb32Kernel(&band, &ctx, &r32)) {
        c = {true,    convert::Rgb32KernelInfo(r32.id).name, RuleOfRgb32(r32.id), 1, 4, int(r32.id),
             r32.call};
    } else if (convert::ChooseGreyKernel(&band, &ctx, &pl)) {
        c = {true, convert::PlanarKernelInfo(pl.id).name, Rule{}, 1, 6, int(pl.id), pl.call};
    }
    return c;
}

struct Job {
    uint32_t src, dst;
    int sw, sh, dw, dh;
    uint32_t orientation;
    int32_t mode;  // block mode of a single-pass handle
    int32_t interpolation;
    int32_t sox, soy, dox, doy;
    MIntRect clip = {0, 0, 0, 0};  // source clip; all zero: the whole source
};

std::string Describe(const Job& j) {
    char b[256];
    std::snprintf(b, sizeof b,
                  "%08x->%08x %dx%d->%dx%d orient %u mode %d interp %d org %d,%d/%d,%d clip "
                  "{%d,%d,%d,%d}",
                  j.src, j.dst, j.sw, j.sh, j.dw, j.dh, j.orientation, j.mode, j.interpolation,
                  j.sox, j.soy, j.dox, j.doy, j.clip.left, j.clip.top, j.clip.right, j.clip.bottom);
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
    p.srcClip = j.clip;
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
Image Expected(const Job& j, Image& src, Rule r, const MIntRect& band,
               const MPP_CONVERT_CONTEXT& ctx) {
    Image e = RunJob(j, j.dst, src, convert::kRouteGenericPlain);
    if ((j.dst >> 28) == 1 || (j.dst >> 28) == 6) return e;  // RGB, grey: no shared chroma
    Image full = RunJob(j, 0x50000800u | (j.dst & 0x3000u), src, convert::kRouteGenericPlain);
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
    // The kernel column whose generic sample a column takes (itself but for
    // pairs that the edge zone cuts under the pair rule).
    const auto alias = [&](int kx) {
        if (!r.pairZone) return kx;
        const int first = band.left + ((kx - band.left) & ~1);
        return (first < ctx.safeLeft || first >= ctx.safeRight - 1) ? first : kx;
    };
    if (r.pairZone) {
        // YUYV luma bytes sit at 2 X of row Y.
        const Image generic = e;
        for (int ky = band.top; ky < band.bottom; ++ky)
            for (int kx = band.left; kx < band.right; ++kx) {
                int X, Y, AX, AY;
                toDst(kx, ky, &X, &Y);
                toDst(alias(kx), ky, &AX, &AY);
                e.plane(0)[size_t(Y) * e.pitches()[0] + 2 * X] =
                    generic.plane(0)[size_t(AY) * e.pitches()[0] + 2 * AX];
            }
    }
    for (int ky = band.top; ky < band.bottom; ++ky)
        for (int kx = band.left; kx < band.right; ++kx) {
            int ux, uy, vx, vy;
            if (r.kind == Rule::Pairs) {
                // The pair's Y0 and Y1 in kernel coordinates (the pixel itself for a
                // pair the band cuts).
                int X, Y;
                toDst(kx, ky, &X, &Y);
                int px = kx, py = ky;
                bool found = false;
                for (int step : {-1, 1}) {
                    const int qx = ctx.swapXY ? kx : kx + step, qy = ctx.swapXY ? ky + step : ky;
                    if (qx < band.left || qx >= band.right || qy < band.top || qy >= band.bottom)
                        continue;
                    int QX, QY;
                    toDst(qx, qy, &QX, &QY);
                    if (QX == (X ^ 1) && QY == Y) {
                        px = qx;
                        py = qy;
                        found = true;
                    }
                }
                const bool y0 = (X & 1) == 0;
                const int y0x = y0 || !found ? kx : px, y0y = y0 || !found ? ky : py;
                const int y1x = !y0 || !found ? kx : px, y1y = !y0 || !found ? ky : py;
                const auto donor = [&](Rule::Donor d, bool isU, int* dx, int* dy) {
                    switch (d) {
                        case Rule::Y0:
                            *dx = y0x, *dy = y0y;
                            return;
                        case Rule::Y1:
                            *dx = y1x, *dy = y1y;
                            return;
                        case Rule::RowPair: {
                            const int first = band.top + ((ky - band.top) & ~1);
                            *dx = ky == first ? y0x : y1x;
                            *dy = first;
                            return;
                        }
                        case Rule::BlockCorner:
                            *dx = band.left + ((kx - band.left) & ~1);
                            *dy = band.top + ((ky - band.top) & ~1);
                            return;
                        case Rule::Alternating: {
                            const bool firstColumn = ((kx + ctx.srcOrgX - ctx.dstOrgX) & 1) == 0;
                            const bool fromY0 = isU == firstColumn;
                            *dx = fromY0 ? y0x : y1x;
                            *dy = fromY0 ? y0y : y1y;
                            return;
                        }
                    }
                };
                donor(r.u, true, &ux, &uy);
                donor(r.v, false, &vx, &vy);
            } else if (r.kind == Rule::Groups) {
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
            U(e, to) = U(full, fullSlot(alias(ux), uy));
            V(e, to) = V(full, fullSlot(alias(vx), vy));
        }
    return e;
}

// The generic converter's RGB output with each pixel's chroma taken from the
// pixel the kernel's rule names: the job converted to 4:4:4 of the source's
// colour space, its chroma moved by the rule, then converted 1:1 to the
// destination. With nearest positions the BilNear members interpolate luma by
// the positions' fractions; the model then computes that luma itself.
Image ExpectedRgb(const Job& j, Image& src, const Rule& r, const MIntRect& band,
                  const MPP_CONVERT_CONTEXT& ctx, bool bilNearOnNearest) {
    const uint32_t full = 0x50000800u | (j.src & 0x3000u);
    Job to444 = j;
    to444.dst = full;
    Image mid = Expected(to444, src, r, band, ctx);
    if (bilNearOnNearest) {
        // Luma at the nearest positions of kernel pixel (x, y), weighted by their
        // fractions, columns in the edge zones; the source is grey here.
        const MIntRect& clip = ctx.srcClip;
        const uint8_t* y0 = src.plane(0).data();
        const int32_t pitch = src.pitches()[0];
        for (int ky = band.top; ky < band.bottom; ++ky)
            for (int kx = band.left; kx < band.right; ++kx) {
                const int32_t py = int32_t(
                    uint32_t(int64_t(ky - ctx.dstOrgY) * ctx.yStep + int64_t(ctx.srcOrgY) * 65536));
                const int32_t px = int32_t(
                    uint32_t(int64_t(kx - ctx.dstOrgX) * ctx.xStep + int64_t(ctx.srcOrgX) * 65536));
                const convert::RowSample rs = convert::BilinearRow(py, clip);
                const convert::ColumnSample cs = convert::ZonedColumn(kx, px, &ctx, true);
                const uint8_t* r0 = y0 + size_t(rs.row) * pitch;
                const uint8_t* r1 = rs.weight ? r0 + pitch : r0;
                const int c = cs.col, d = cs.weight ? c + 1 : c;
                const auto lerp = [](int a, int b, int w) {
                    return w ? convert::Lerp16(a, b, w) : a;
                };
                const int top = lerp(r0[c], r0[d], cs.weight);
                const int bottom = lerp(r1[c], r1[d], cs.weight);
                int X = kx, Y = ky;
                if (ctx.swapXY) std::swap(X, Y);
                const MIntRect area = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
                if (ctx.mirror) X = area.left + area.right - 1 - X;
                if (ctx.flip) Y = area.top + area.bottom - 1 - Y;
                mid.plane(0)[size_t(Y) * mid.pitches()[0] + X] =
                    uint8_t(lerp(top, bottom, rs.weight));
            }
    }
    const Job back{full, j.dst, j.dw, j.dh, j.dw, j.dh, 0, 1, 0, j.dox, j.doy, j.dox, j.doy};
    return RunJob(back, j.dst, mid, convert::kRouteGenericPlain);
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

// Runs a job through the chain and checks it against the generic converter, or
// against the model of the rule of the kernel that took it; records the kernel.
::testing::AssertionResult MatchesTheModel(const Job& j, Rng* rng, std::set<int>* reached) {
    Image src(j.src, j.sox + j.sw, j.soy + j.sh);
    src.Fill(rng);
    MPP_CONVERT_CONTEXT ctx;
    Image got = RunJob(j, j.dst, src, convert::kRouteChain, &ctx);
    MIntRect band = {j.dox, j.doy, j.dox + j.dw, j.doy + j.dh};
    if (ctx.flip) FlipUpDownRect(&band, &band);
    if (ctx.mirror) MFlipLeftRightRect(&band, &band);
    if (ctx.swapXY) MSwapRect(&band);
    const ChainChoice c = ChooseInChain(band, ctx);
    const bool yuvToRgb = ctx.convClass == MPP_CLASS_YUV_TO_RGB;
    const bool bilNear =
        c.taken && c.family == 4 && IsBilNear(c.name) && !ctx.bilinear && !ctx.oneToOne;
    const bool modelled = c.taken && (c.family == 4 || c.family == 5) && yuvToRgb &&
                          (c.rule.kind != Rule::Slots || bilNear);
    const Image want = modelled  ? ExpectedRgb(j, src, c.rule, band, ctx, bilNear)
                       : c.taken ? Expected(j, src, c.rule, band, ctx)
                                 : RunJob(j, j.dst, src, convert::kRouteGenericPlain);
    if (c.taken && reached) reached->insert(c.family * 1000 + c.id);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << Describe(j) << " kernel " << c.name << ": " << got.FirstDifference(want);
}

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
                        if (orient & 1) std::swap(j.dw, j.dh);
                        ++jobs;
                        ASSERT_TRUE(MatchesTheModel(j, &rng, &reached));
                    }
    EXPECT_GT(jobs, 0);
    RecordProperty("kernels", int(reached.size()));
}

// A caller's source clip smaller than the source on every side: bilinear
// resizes read no pixel outside it, through the kernels as through the generic
// converter (a row or column at or past the clip's last one takes that one
// alone). At 1:1 and nearest the kernels read the positions as they come.
TEST(YuvKernelDifferential, BilinearResizesHoldToTheSourceClip) {
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {kI420, kRGB32}, {kI420, kBGR32},  {kI444, kRGB32},  {kGrey, kBGR32},   {kRGB32, kRGB32},
        {kI420, kRGB24}, {kRGB24, kRGB24}, {kI420, kRGB565}, {kRGB24, kRGB565}, {kRGB565, kRGB565},
        {kGrey, kGrey},  {kI420, kI420},   {kNV21, kNV21},   {kI420, kNV21},    {kNV21, kRGB24}};
    const Geometry geometries[] = {
        {24, 20, 12, 10}, {12, 10, 24, 20}, {24, 20, 18, 16}, {24, 20, 24, 12}, {20, 16, 40, 16}};
    Rng rng(1234);
    std::set<int> reached;
    for (const auto& [srcId, dstId] : pairs)
        for (const Geometry& g : geometries)
            for (int32_t mode = 1; mode <= 3; ++mode)
                for (const Origins& o : {kOrigins[0], kOrigins[2], kOrigins[3]}) {
                    Job j{srcId, dstId, g.sw,  g.sh,  g.dw,  g.dh, 0,
                          mode,  2,     o.sox, o.soy, o.dox, o.doy};
                    j.clip = {o.sox + 1, o.soy + 2, o.sox + g.sw - 3, o.soy + g.sh - 1};
                    ASSERT_TRUE(MatchesTheModel(j, &rng, &reached));
                }
    RecordProperty("kernels", int(reached.size()));
    EXPECT_GT(reached.size(), 10u);
}

// Every (source, destination) pair of the dispatcher's cases, plus pairs it
// declines (the chain must then leave the job to the generic converter).
INSTANTIATE_TEST_SUITE_P(
    Pairs, YuvKernelDifferential,
    ::testing::Values(
        std::tuple{kI422, kI420}, std::tuple{kI440, kI420}, std::tuple{kI420, kI422},
        std::tuple{kI420, kI420}, std::tuple{kI422, kI422}, std::tuple{kI444, kI444},
        std::tuple{kI440, kI440}, std::tuple{kNV21, kI420}, std::tuple{kNV12, kI420},
        std::tuple{kYUYV, kI420}, std::tuple{kNV21, kNV21}, std::tuple{kNV12, kNV12},
        std::tuple{kNV12, kNV21}, std::tuple{kNV21, kNV12}, std::tuple{kI420, kNV21},
        std::tuple{kI420, kNV12}, std::tuple{kI444, kNV21}, std::tuple{kI422, kNV12},
        std::tuple{kGrey, kNV21}, std::tuple{kNV16, kI420}, std::tuple{kNV16, kNV16},
        std::tuple{kI420, kNV16}, std::tuple{kI444, kNV16}, std::tuple{kGrey, kNV16},
        std::tuple{kYUYV, kYUYV}, std::tuple{kI420, kYV12}, std::tuple{kNV21, kI444},
        // 24-bit RGB: from planar YUV and NV21, to planar YUV, between
        // byte orders, from 32 bits; layouts the kernels decline
        std::tuple{kI420, kRGB24}, std::tuple{kI420, kRGB24Rgb}, std::tuple{kI422, kRGB24},
        std::tuple{kI444v, kRGB24Rgb}, std::tuple{kNV21, kRGB24}, std::tuple{kNV12, kRGB24},
        std::tuple{kRGB24, kI420}, std::tuple{kRGB24, kI422v}, std::tuple{kRGB24, kI444},
        std::tuple{kRGB24Rgb, kI420}, std::tuple{kRGB24, kRGB24}, std::tuple{kRGB24Rgb, kRGB24Rgb},
        std::tuple{kRGB24Rgb, kRGB24}, std::tuple{kRGB24, kRGB24Rgb}, std::tuple{kRGB32, kRGB24},
        std::tuple{kRGB565in24, kRGB565in24},
        // YUYV output, and planar 4:2:0 to NV21 through level maps
        std::tuple{kI420, kYUYV}, std::tuple{kI422, kYUYV}, std::tuple{kI444, kYUYV},
        std::tuple{kI440, kYUYV}, std::tuple{kGrey, kYUYV}, std::tuple{kRGB24, kYUYV},
        std::tuple{kRGB24Rgb, kYUYV}, std::tuple{kRGB565in24, kYUYV},
        std::tuple{kRGB565in24, kI420}, std::tuple{kI420v, kYUYV}, std::tuple{kI420, kNV21v},
        std::tuple{kI420v, kNV21},
        // 32-bit RGB: from planar YUV, grey, NV21, NV12, 4:4:4 and YUYV, to
        // YUYV, resizes and repacks between 24 and 32 bits
        std::tuple{kI420, kRGB32}, std::tuple{kI420, kBGR32}, std::tuple{kI422, kRGB32},
        std::tuple{kI440, kBGR32}, std::tuple{kYV12, kRGB32}, std::tuple{kI444, kRGB32},
        std::tuple{kI444, kBGR32}, std::tuple{kGrey, kBGR32}, std::tuple{kGrey, kRGB32},
        std::tuple{kNV21, kRGB32}, std::tuple{kNV12, kRGB32}, std::tuple{kYUYV, kRGB32},
        std::tuple{kRGB32, kYUYV}, std::tuple{kRGB32, kRGB32}, std::tuple{kBGR32, kBGR32},
        std::tuple{kRGB32, kBGR32}, std::tuple{kBGR32, kRGB32}, std::tuple{kRGB24, kRGB32},
        std::tuple{kRGB24Rgb, kBGR32}, std::tuple{kBGR32, kRGB24Rgb},
        // 16-bit RGB: from planar YUV, NV21 and NV12, from 24-bit RGB,
        // resizes, to planar YUV and YUYV; 5-5-5 sides
        std::tuple{kI420, kRGB565}, std::tuple{kI420, kBGR565}, std::tuple{kI444v, kRGB565},
        std::tuple{kI422, kBGR565}, std::tuple{kNV21, kRGB565}, std::tuple{kNV12, kRGB565},
        std::tuple{kNV21, kBGR565}, std::tuple{kRGB24, kRGB565}, std::tuple{kRGB24Rgb, kBGR565},
        std::tuple{kRGB24Rgb, kRGB565}, std::tuple{kRGB565, kRGB565}, std::tuple{kBGR565, kBGR565},
        std::tuple{kRGB565, kI420}, std::tuple{kRGB565, kI422}, std::tuple{kRGB565, kI444v},
        std::tuple{kRGB565, kYUYV}, std::tuple{kBGR565, kYUYV}, std::tuple{kI420, kRGB555},
        std::tuple{kRGB555, kRGB555},
        // planar YUV between layouts, grey
        std::tuple{kI420, kI440}, std::tuple{kGrey, kGrey}, std::tuple{kI420, kGrey},
        std::tuple{kI444, kGrey}),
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
            const Image want = Expected(j, src, RuleOf(d.id, d.order), band, ctx);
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
                        const ChainChoice c = ChooseInChain(band, ctx);
                        const Image want = Expected(j, src, c.rule, band, ctx);
                        ASSERT_TRUE(got == want) << Describe(j) << " kernel " << c.name << ": "
                                                 << got.FirstDifference(want);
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
    const Image want = Expected(j, src, RuleOf(d.id, d.order), band, ctx);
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
        Image model = Expected(j, src, RuleOf(K::NV12_TO_NV21_NORESAMPLE, 1), band, ctx);
        EXPECT_TRUE(model == generic)
            << "orientation " << orient << ": " << model.FirstDifference(generic);
    }
}

}  // namespace
}  // namespace lupex::test

namespace lupex::test {
namespace {

// One band over a pass's whole area, in kernel coordinates, with the plane
// pointers at its corner and the pitches negated for a flip, as the band
// runner hands them to a dispatcher.
struct AreaBand {
    MIntRect band;
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t pitches[3] = {0, 0, 0};
};
AreaBand BindArea(MPP_PASS* pass, Image& src, Image& dst) {
    MPPBindPlanes(pass->srcDesc.formatCode, &pass->srcDesc, src.planes(), src.pitches());
    MPPBindPlanes(pass->dstDesc.formatCode, &pass->dstDesc, dst.planes(), dst.pitches());
    AreaBand a;
    const MIntRect area = {pass->dstOrgX, pass->dstOrgY, pass->dstOrgX + pass->dstWidth,
                           pass->dstOrgY + pass->dstHeight};
    const int64_t row = pass->flip ? area.bottom - 1 : area.top;
    const int64_t column = pass->mirror ? area.right - 1 : area.left;
    for (int i = 0; i < 3 && pass->dstDesc.plane[i]; ++i) {
        a.planes[i] = pass->dstDesc.plane[i] + row / pass->dstVdivOrig[i] * pass->dstDesc.pitch[i] +
                      column / pass->dstHdivOrig[i] * pass->dstStrideOrig[i];
        a.pitches[i] = pass->flip ? -pass->dstDesc.pitch[i] : pass->dstDesc.pitch[i];
    }
    a.band = area;
    if (pass->swapXY) MSwapRect(&a.band);
    return a;
}

struct Alone {
    uint32_t src, dst;
    int sw, sh, dw, dh;
    uint32_t orientation;
    int32_t mode, interpolation;
    int32_t dither = 0;
};

// Every kernel of the 24-bit RGB and to-YUYV tables run alone from its
// registry over one band: the kernels the dispatchers choose on the job where
// they first choose them, the others on a job they serve, forcing the
// dispatcher's arguments. Expected bytes are the generic converter's, with the
// kernel's chroma pick.
TEST(YuvKernelDifferential, EveryPackedKernelAlone) {
    std::vector<Alone> jobs;
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {kI420, kRGB24},  {kI420, kRGB24Rgb},     {kNV21, kRGB24},     {kRGB24, kI420},
        {kRGB24, kRGB24}, {kRGB24Rgb, kRGB24Rgb}, {kRGB24Rgb, kRGB24}, {kRGB32, kRGB24},
        {kI420, kYUYV},   {kI422, kYUYV},         {kGrey, kYUYV},      {kRGB24, kYUYV},
        {kYUYV, kYUYV},   {kI420, kNV21v}};
    for (auto [s, d] : pairs)
        for (int g = 0; g < 3; ++g)
            for (uint32_t o = 0; o < 8; ++o)
                for (int32_t mode = 1; mode <= 3; ++mode)
                    for (int32_t interp : {0, 2}) {
                        const int sw = g == 2 ? 12 : 24, sh = g == 2 ? 10 : 20;
                        int dw = g == 1 ? 12 : 24, dh = g == 1 ? 10 : 20;
                        if (o & 1) std::swap(dw, dh);
                        jobs.push_back({s, d, sw, sh, dw, dh, o, mode, interp});
                    }
    Rng rng(21);
    std::set<int> covered;  // family x 1000 + id
    const auto makeJob = [](const Alone& a) {
        return Job{a.src,  a.dst,           a.sw, a.sh, a.dw, a.dh, a.orientation,
                   a.mode, a.interpolation, 0,    0,    0,    0};
    };
    const auto runAlone = [&](const Alone& aj, int family, int id,
                              const convert::KernelCall* forced) {
        const Job j = makeJob(aj);
        Image src(aj.src, aj.sw, aj.sh);
        src.Fill(&rng);
        Image got(aj.dst, aj.dw, aj.dh);
        got.Set(0xA5);
        Handle h(Desc(aj.dst, aj.dw, aj.dh), Desc(aj.src, aj.sw, aj.sh), ParamOf(j));
        ASSERT_EQ(h.status(), MOK) << Describe(j);
        MPP_PASS* pass = h.get()->pass1;
        AreaBand a = BindArea(pass, src, got);
        const MPP_CONVERT_CONTEXT ctx = *pass->context;
        const bool one = ctx.oneToOne != 0;
        const convert::KernelCall call =
            forced ? *forced : convert::KernelCall{convert::BandY0(&a.band, &ctx),
                                                   one ? 0x10000 : ctx.xStep,
                                                   one ? 0x10000 : ctx.yStep,
                                                   0,
                                                   0,
                                                   1};
        const convert::KernelEntry& k = family == 1
                                            ? convert::Rgb24KernelInfo(convert::Rgb24KernelId(id))
                                            : convert::YuyvKernelInfo(convert::YuyvKernelId(id));
        convert::CallKernel(k, &a.band, a.pitches, pass->srcDesc.pitch, a.planes,
                            pass->srcDesc.plane, pass->context, call);
        covered.insert(family * 1000 + id);
        if (family == 3 && convert::YuyvKernelId(id) == convert::YuyvKernelId::I420toYUYVFast) {
            Image untouched(aj.dst, aj.dw, aj.dh);
            untouched.Set(0xA5);
            EXPECT_TRUE(got == untouched) << k.name << " wrote something";
            return;
        }
        const Rule rule = family == 1 ? Rule{} : RuleOfYuyv(convert::YuyvKernelId(id));
        const Image want = Expected(j, src, rule, a.band, ctx);
        EXPECT_TRUE(got == want) << k.name << " on " << Describe(j) << ": "
                                 << got.FirstDifference(want);
    };
    // The kernels a dispatcher chooses, on the first job it chooses them for.
    for (const Alone& aj : jobs) {
        const Job j = makeJob(aj);
        Handle h(Desc(aj.dst, aj.dw, aj.dh), Desc(aj.src, aj.sw, aj.sh), ParamOf(j));
        if (h.status() != MOK) continue;
        MPP_PASS* pass = h.get()->pass1;
        MIntRect band = {0, 0, aj.dw, aj.dh};
        if (pass->swapXY) MSwapRect(&band);
        const ChainChoice c = ChooseInChain(band, *pass->context);
        if (!c.taken || (c.family != 1 && c.family != 3) || covered.count(c.family * 1000 + c.id))
            continue;
        runAlone(aj, c.family, c.id, &c.call);
    }
    // The members no table row names, on jobs they serve.
    using R = convert::Rgb24KernelId;
    using Y = convert::YuyvKernelId;
    struct Unnamed {
        int family, id;
        Alone job;
        int32_t hShift, vShift;
    };
    const Unnamed unnamed[] = {
        {1,
         int(R::RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2),
         {kRGB24, kI420, 24, 20, 24, 20, 0, 1, 0},
         1,
         1},
        {1,
         int(R::RGB2RGBFast_RGB888_N_RESIZE_4x4_R90),
         {kRGB24, kRGB24, 24, 20, 10, 12, 3, 1, 0},
         0,
         0},
        {1,
         int(R::RGB2RGBFast_RGB888_N_RESIZE_4x4_R180),
         {kRGB24, kRGB24, 24, 20, 12, 10, 6, 1, 0},
         0,
         0},
        {1,
         int(R::RGB2RGBFast_RGB888_N_RESIZE_4x4_HORIZONTAL),
         {kRGB24, kRGB24, 24, 20, 12, 10, 2, 1, 0},
         0,
         0},
        {1, int(R::RGB2RGBFast_Nearest), {kRGB24, kRGB24, 12, 10, 24, 20, 0, 1, 0}, 0, 0},
        {3, int(Y::I420toYUYVFast), {kI420, kYUYV, 24, 20, 24, 20, 0, 3, 0}, 0, 0},
        {3, int(Y::RGB24toYUYVFast_NORESAMPLE_90), {kRGB24, kYUYV, 24, 20, 20, 24, 3, 3, 0}, 0, 0},
        {3, int(Y::GraytoYUYVFast_NORESAMPLE_90), {kGrey, kYUYV, 24, 20, 20, 24, 7, 3, 0}, 0, 0},
        {3, int(Y::I420toYUYVFast_RESAMPLE_90), {kI420, kYUYV, 24, 20, 10, 12, 3, 3, 0}, 0, 0},
        {3, int(Y::I420toYUYVFast_RESAMPLE), {kI420, kYUYV, 12, 10, 24, 20, 0, 3, 0}, 0, 0},
        {3, int(Y::RGB24toYUYVFast_RESAMPLE), {kRGB24, kYUYV, 24, 20, 12, 10, 0, 3, 0}, 0, 0},
        {3, int(Y::GraytoYUYVFast_RESAMPLE), {kGrey, kYUYV, 24, 20, 12, 10, 0, 3, 0}, 0, 0},
        {3, int(Y::YUV2NV21_LookupTable_R0_4x4), {kI420, kNV21, 24, 20, 24, 20, 0, 3, 0}, 0, 0},
        {3, int(Y::YUV2NV21_LookupTable_R0_4x4), {kGrey, kNV21, 24, 20, 24, 20, 0, 3, 0}, 0, 0},
    };
    for (const Unnamed& u : unnamed) {
        Handle h(Desc(u.job.dst, u.job.dw, u.job.dh), Desc(u.job.src, u.job.sw, u.job.sh),
                 ParamOf(makeJob(u.job)));
        ASSERT_EQ(h.status(), MOK);
        const MPP_CONVERT_CONTEXT& ctx = *h.get()->pass1->context;
        const bool one = ctx.oneToOne != 0;
        MIntRect band = {0, 0, u.job.dw, u.job.dh};
        if (ctx.swapXY) MSwapRect(&band);
        const convert::KernelCall call{convert::BandY0(&band, &ctx),
                                       one ? 0x10000 : ctx.xStep,
                                       one ? 0x10000 : ctx.yStep,
                                       u.hShift,
                                       u.vShift,
                                       1};
        runAlone(u.job, u.family, u.id, &call);
    }
    for (int i = 0; i < int(R::kCount); ++i)
        EXPECT_TRUE(covered.count(1000 + i)) << convert::Rgb24KernelInfo(R(i)).name << " never ran";
    for (int i = 0; i < int(Y::kCount); ++i)
        EXPECT_TRUE(covered.count(3000 + i)) << convert::YuyvKernelInfo(Y(i)).name << " never ran";
}

// Brightness, contrast and saturation at their limits: the kernels read the
// same lookup blocks as the generic converter and give its bytes, over exactly
// sized planes, on split handles (cores and edge strips) and single passes.
TEST(YuvKernelDifferential, StrongAdjustments) {
    Rng rng(33);
    const std::pair<uint32_t, uint32_t> pairs[] = {{kI420, kRGB24},
                                                   {kI420v, kRGB24Rgb},
                                                   {kNV21, kRGB24},
                                                   {kRGB24, kI420v},
                                                   {kI420, kNV21v},
                                                   {kI420v, kYUYV},
                                                   {kRGB24, kYUYV},
                                                   // 32- and 16-bit RGB
                                                   {kI420, kRGB32},
                                                   {kNV21, kBGR32},
                                                   {kI420v, kRGB565},
                                                   {kNV12, kRGB565},
                                                   {kRGB24, kRGB565},
                                                   {kRGB32, kYUYV},
                                                   {kYUYV, kRGB32},
                                                   {kRGB32, kRGB32}};
    const int32_t levels[][3] = {
        {128, 128, 128}, {-128, -128, -128}, {0, 128, -128}, {-128, 0, 128}};
    for (auto [s, d] : pairs)
        for (const auto& l : levels)
            for (int32_t mode : {1, 2, 3, int32_t(MPP_MODE_SPLIT)})
                for (int g = 0; g < 2; ++g) {
                    // The block members of YUYV output pick chroma their own way, as
                    // do the scaled 2 x 2 members of RGB565 (one chroma pair a
                    // block), checked against their model in the job grid.
                    if (d == kYUYV && mode != 1) continue;
                    if (d == kRGB565 && g && mode != 1 && mode != 3) continue;
                    const int w = g ? 37 : 40, h = g ? 29 : 28;
                    Image src(s, w, h);
                    src.Fill(&rng);
                    MPP_PARAM p = Param(g ? MPP_INTERP_BILINEAR : 0, 0, mode);
                    p.brightness = l[0];
                    p.contrast = l[1];
                    p.saturation = l[2];
                    const int dw = g ? 23 : w, dh = g ? 31 : h;
                    Image got = Convert(d, dw, dh, src, p);
                    Image want = Convert(d, dw, dh, src, p, convert::kRouteGenericPlain);
                    EXPECT_TRUE(got == want)
                        << std::hex << s << " to " << d << std::dec << " adjust " << l[0] << ","
                        << l[1] << "," << l[2] << " mode " << mode << " geometry " << g << ": "
                        << got.FirstDifference(want);
                }
}

// Rows wider than the kernels' chunks and strips (1:1 rows converted straight
// into the destination or a chunk at a time when mirrored or turned, odd source
// offsets, bilinear strips of more than 2048 pixels and the exact 2:1
// reduction, quarter turns to YUYV in several tiles), against the generic
// converter on split handles, or single passes where block members of YUYV
// output pick chroma their own way.
TEST(YuvKernelDifferential, WideRowsMatchTheGenericConverter) {
    Rng rng(11);
    constexpr int32_t kSplit = MPP_MODE_SPLIT, kBi = MPP_INTERP_BILINEAR;
    const Job jobs[] = {{kI420, kRGB24, 1000, 6, 1000, 6, 0, kSplit, 0, 3, 0, 0, 0},
                        {kI420, kRGB24, 1000, 6, 1000, 6, 2, kSplit, 0, 1, 0, 0, 0},
                        {kI420, kRGB24, 1003, 6, 1000, 6, 2, kSplit, 0, 1, 0, 0, 0},
                        {kNV21, kRGB24, 1000, 6, 1000, 6, 4, kSplit, 0, 0, 0, 0, 0},
                        {kI420, kRGB24Rgb, 1000, 8, 1000, 8, 3, kSplit, 0, 0, 0, 0, 0},
                        {kRGB24, kI420, 1001, 7, 1001, 7, 0, kSplit, 0, 1, 0, 0, 0},
                        {kRGB24, kI420, 1000, 6, 1000, 6, 6, kSplit, 0, 0, 0, 0, 0},
                        {kRGB24, kRGB24, 4400, 8, 2200, 4, 0, kSplit, kBi, 0, 0, 0, 0},
                        {kRGB24, kRGB24, 4400, 9, 2150, 5, 2, kSplit, kBi, 0, 0, 0, 0},
                        {kI420, kYUYV, 40, 300, 300, 40, 3, kSplit, 0, 0, 0, 0, 0},
                        {kI420, kYUYV, 40, 300, 300, 40, 5, kSplit, 0, 0, 0, 0, 0},
                        {kI422, kYUYV, 42, 260, 260, 42, 5, 1, 0, 0, 0, 0, 0},
                        {kI422, kYUYV, 42, 260, 260, 42, 3, 1, 0, 0, 0, 0, 0}};
    for (const Job& j : jobs) {
        Image src(j.src, j.sox + j.sw, j.soy + j.sh);
        src.Fill(&rng);
        const Image got = RunJob(j, j.dst, src, convert::kRouteChain);
        const Image want = RunJob(j, j.dst, src, convert::kRouteGenericPlain);
        EXPECT_TRUE(got == want) << Describe(j) << ": " << got.FirstDifference(want);
    }
}

}  // namespace
}  // namespace lupex::test

namespace lupex::test {
namespace {

// The dithered YUV-to-RGB565 quad members, modelled from the pass's lookup
// block: each kernel pixel's clamp-table indices, red (V + Y) >> 20, green
// (((U + V) << 16) + Y) >> 20 and blue (U + Y) >> 20, with the chroma of its
// quad's top-left pixel; the carries start at 3, 1, 3 and run through the
// whole band in the member's visiting order, quad by quad along each row pair
// (top-left, top-right, bottom-left, bottom-right, or down each column
// first); a channel is the clamp table at (index + carry) >> 3 (green >> 2)
// and keeps the dropped bits as the next carry. The words land at the
// destination pixels of the kernel pixels in area.
void QuadDitherModel(Image& src, const MPP_CONVERT_CONTEXT& ctx, const MIntRect& band,
                     const MIntRect& area, bool columnsFirst, Image* dst) {
    const auto word = [&](int32_t table, int i) {
        uint32_t w;
        std::memcpy(&w, ctx.lut + 4 * (size_t(table) + i), 4);
        return w;
    };
    const int32_t* sp = src.pitches();
    const int cstep = src.layout() == Layout::SemiPlanar ? 2 : 1;
    const int hd = ctx.srcLayout.hdiv[1], vd = ctx.srcLayout.vdiv[1];
    uint32_t carry[3] = {3, 1, 3};
    const uint32_t drop[3] = {3, 2, 3};
    const auto visit = [&](int x, int y, int qx, int qy) {
        const int sx = x - ctx.dstOrgX + ctx.srcOrgX, sy = y - ctx.dstOrgY + ctx.srcOrgY;
        const int cx = (qx - ctx.dstOrgX + ctx.srcOrgX) / hd,
                  cy = (qy - ctx.dstOrgY + ctx.srcOrgY) / vd;
        const size_t c = size_t(cy) * sp[1] + size_t(cstep) * cx;
        const uint32_t Y = word(ctx.yTableOffset, src.planes()[0][size_t(sy) * sp[0] + sx]);
        const uint32_t U = word(ctx.uTableOffset, src.planes()[1][c]);
        const uint32_t V = word(ctx.vTableOffset, src.planes()[2][c]);
        const uint32_t index[3] = {(V + Y) >> 20, (((U + V) << 16) + Y) >> 20, (U + Y) >> 20};
        uint32_t level[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t sum = index[k] + carry[k];
            level[k] = ctx.lut[sum >> drop[k]];
            carry[k] = sum & ((1u << drop[k]) - 1);
        }
        const uint32_t v = level[0] << 11 | level[1] << 5 | level[2];
        int X = x, Y2 = y;
        if (ctx.swapXY) std::swap(X, Y2);
        if (ctx.mirror) X = area.left + area.right - 1 - X;
        if (ctx.flip) Y2 = area.top + area.bottom - 1 - Y2;
        uint8_t* q = dst->plane(0).data() + size_t(Y2) * dst->pitches()[0] + 2 * X;
        q[0] = uint8_t(v);
        q[1] = uint8_t(v >> 8);
    };
    for (int qy = band.top; qy < band.bottom; qy += 2)
        for (int qx = band.left; qx < band.right; qx += 2)
            for (int j = 0; j < 4; ++j) {
                const int dx = columnsFirst ? j >> 1 : j & 1, dy = columnsFirst ? j & 1 : j >> 1;
                visit(qx + dx, qy + dy, qx, qy);
            }
}

// Each dithered quad member run alone from the registry on the job its
// dispatcher chooses it for, over one small band of a flat halfway level and
// of random samples, against the model in its own order; the other order's
// model differs on the random band.
TEST(PixelDither, QuadMembersCarryInTheirOrder) {
    using R16 = convert::Rgb16KernelId;
    struct Case {
        uint32_t src;
        uint32_t orientation;
        int32_t block;
        R16 kernel;
        bool columnsFirst;
    };
    const Case cases[] = {
        {kI420, 0, 3, R16::YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither, false},
        {kNV21, 0, 2, R16::NV21_To_RGB565_NoResample_2x2_Dither, false},
        {kNV21, 5, 2, R16::NV21_To_RGB565_NoResample_2x2_R270_Dither, true},  // swap, flip
    };
    const int kw = 12, kh = 8;  // the band in kernel coordinates
    Rng rng(29);
    for (const Case& c : cases)
        for (bool random : {false, true}) {
            const bool turned = c.orientation & 1;
            const int dw = turned ? kh : kw, dh = turned ? kw : kh;
            Image src(c.src, kw, kh);
            src.Set(128);
            if (random)
                src.Fill(&rng);
            else
                std::memset(src.plane(0).data(), 100, src.plane(0).size());  // R, B 8k + 4
            MPP_PARAM p = Param(0, c.orientation, c.block);
            p.dither = 1;
            Handle h(Desc(kRGB565, dw, dh), Desc(c.src, kw, kh), p);
            ASSERT_EQ(h.status(), MOK);
            MPP_PASS* pass = h.get()->pass1;
            pass->context->blockMode = c.block;
            Image got(kRGB565, dw, dh);
            got.Set(0xA5);
            AreaBand a = BindArea(pass, src, got);
            const MPP_CONVERT_CONTEXT& ctx = *pass->context;
            convert::Rgb16Dispatch d;
            ASSERT_TRUE(convert::ChooseRgb16Kernel(&a.band, &ctx, &d));
            const convert::KernelEntry& k = convert::Rgb16KernelInfo(c.kernel);
            ASSERT_EQ(d.id, c.kernel)
                << k.name << " wanted, " << convert::Rgb16KernelInfo(d.id).name << " chosen";
            convert::CallKernel(k, &a.band, a.pitches, pass->srcDesc.pitch, a.planes,
                                pass->srcDesc.plane, pass->context, d.call);
            const MIntRect area = {0, 0, dw, dh};
            Image want(kRGB565, dw, dh), other(kRGB565, dw, dh);
            want.Set(0xA5);
            other.Set(0xA5);
            QuadDitherModel(src, ctx, a.band, area, c.columnsFirst, &want);
            QuadDitherModel(src, ctx, a.band, area, !c.columnsFirst, &other);
            EXPECT_TRUE(got == want)
                << k.name << (random ? " random" : " flat") << ": " << got.FirstDifference(want);
            if (random) EXPECT_FALSE(got == other) << k.name << ": the orders agree";
        }
}

// Every kernel of the 32-bit RGB, 16-bit RGB and planar tables run alone from
// its registry over one band: the kernels the dispatchers choose on the first
// job they choose them for, the others on a job they serve with the
// dispatcher's arguments. Expected bytes are the generic converter's with the
// kernel's chroma pick; the two planar-to-YUYV members write nothing.
TEST(YuvKernelDifferential, EveryPixelKernelAlone) {
    std::vector<Alone> jobs;
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {kI420, kRGB32},      {kI420, kBGR32},    {kI422, kRGB32},    {kI440, kBGR32},
        {kYV12, kRGB32},      {kI444, kRGB32},    {kI444, kBGR32},    {kGrey, kBGR32},
        {kNV21, kRGB32},      {kNV12, kRGB32},    {kYUYV, kRGB32},    {kRGB32, kYUYV},
        {kRGB32, kRGB32},     {kBGR32, kBGR32},   {kRGB24, kRGB32},   {kRGB24Rgb, kBGR32},
        {kBGR32, kRGB24Rgb},  {kRGB32, kRGB24},   {kI420, kRGB565},   {kI420, kBGR565},
        {kNV21, kRGB565},     {kNV12, kRGB565},   {kRGB24, kRGB565},  {kRGB24Rgb, kBGR565},
        {kRGB24Rgb, kRGB565}, {kRGB565, kRGB565}, {kBGR565, kBGR565}, {kRGB565, kI420},
        {kRGB565, kI422},     {kRGB565, kYUYV},   {kBGR565, kYUYV},   {kI420, kI422},
        {kI420, kI440},       {kI420, kI420},     {kI422, kI422},     {kI440, kI440},
        {kI444, kI444},       {kGrey, kGrey},     {kI420, kGrey}};
    for (auto [s, d] : pairs)
        for (int g = 0; g < 3; ++g)
            for (uint32_t o = 0; o < 8; ++o)
                for (int32_t mode = 1; mode <= 3; ++mode)
                    for (int32_t interp : {0, 2})
                        for (int32_t dither : {0, 1}) {
                            const int sw = g == 2 ? 12 : 24, sh = g == 2 ? 10 : 20;
                            int dw = g == 1 ? 12 : 24, dh = g == 1 ? 10 : 20;
                            if (o & 1) std::swap(dw, dh);
                            Alone a{s, d, sw, sh, dw, dh, o, mode, interp};
                            a.dither = dither;
                            jobs.push_back(a);
                        }
    Rng rng(23);
    std::set<int> covered;  // family x 1000 + id
    const auto entry = [](int family, int id) -> const convert::KernelEntry& {
        if (family == 4) return convert::Rgb32KernelInfo(convert::Rgb32KernelId(id));
        if (family == 5) return convert::Rgb16KernelInfo(convert::Rgb16KernelId(id));
        return convert::PlanarKernelInfo(convert::PlanarKernelId(id));
    };
    const auto runAlone = [&](const Alone& aj, int family, int id, const Rule& rule,
                              const convert::KernelCall& call, bool writesNothing) {
        Job j{aj.src,  aj.dst,           aj.sw, aj.sh, aj.dw, aj.dh, aj.orientation,
              aj.mode, aj.interpolation, 0,     0,     0,     0};
        Image src(aj.src, aj.sw, aj.sh);
        src.Fill(&rng);
        Image got(aj.dst, aj.dw, aj.dh);
        got.Set(0xA5);
        MPP_PARAM p = ParamOf(j);
        p.dither = aj.dither;
        Handle h(Desc(aj.dst, aj.dw, aj.dh), Desc(aj.src, aj.sw, aj.sh), p);
        ASSERT_EQ(h.status(), MOK) << Describe(j);
        MPP_PASS* pass = h.get()->pass1;
        AreaBand a = BindArea(pass, src, got);
        const MPP_CONVERT_CONTEXT ctx = *pass->context;
        const convert::KernelEntry& k = entry(family, id);
        convert::CallKernel(k, &a.band, a.pitches, pass->srcDesc.pitch, a.planes,
                            pass->srcDesc.plane, pass->context, call);
        covered.insert(family * 1000 + id);
        if (writesNothing) {
            Image untouched(aj.dst, aj.dw, aj.dh);
            untouched.Set(0xA5);
            EXPECT_TRUE(got == untouched) << k.name << " wrote something";
            return;
        }
        // Dithering carries through one band: the generic converter runs over
        // the same single band, carrying along kernel rows as the one-pixel
        // members do; the quad members carry in their own order, by the model.
        if (ctx.dither && (aj.dst >> 24) == 0x15) {
            const std::string name = k.name;
            if (name.find("Dither") != std::string::npos &&
                name.find("NODither") == std::string::npos) {
                if (ctx.convClass != MPP_CLASS_YUV_TO_RGB) return;  // the 24-bit member
                Image want(aj.dst, aj.dw, aj.dh);
                want.Set(0xA5);
                const bool columnsFirst =
                    id == int(convert::Rgb16KernelId::NV21_To_RGB565_NoResample_2x2_R270_Dither);
                QuadDitherModel(src, ctx, a.band, {0, 0, aj.dw, aj.dh}, columnsFirst, &want);
                EXPECT_TRUE(got == want) << k.name << " on " << Describe(j)
                                         << " dithered: " << got.FirstDifference(want);
                return;
            }
            Image generic(aj.dst, aj.dw, aj.dh);
            generic.Set(0xA5);
            AreaBand g = BindArea(pass, src, generic);
            ANY_ANY_C_SLOW(&g.band, g.pitches, pass->srcDesc.pitch, g.planes, pass->srcDesc.plane,
                           pass->context);
            EXPECT_TRUE(got == generic)
                << k.name << " on " << Describe(j) << " dithered: " << got.FirstDifference(generic);
            return;
        }
        const bool bilNear = family == 4 && IsBilNear(k.name) && !ctx.bilinear && !ctx.oneToOne;
        const bool modelled = ctx.convClass == MPP_CLASS_YUV_TO_RGB &&
                              (family == 4 || family == 5) && (rule.kind != Rule::Slots || bilNear);
        const Image want = modelled ? ExpectedRgb(j, src, rule, a.band, ctx, bilNear)
                                    : Expected(j, src, rule, a.band, ctx);
        EXPECT_TRUE(got == want) << k.name << " on " << Describe(j) << ": "
                                 << got.FirstDifference(want);
    };
    for (const Alone& aj : jobs) {
        MPP_PARAM p = ParamOf(Job{aj.src, aj.dst, aj.sw, aj.sh, aj.dw, aj.dh, aj.orientation,
                                  aj.mode, aj.interpolation, 0, 0, 0, 0});
        p.dither = aj.dither;
        Handle h(Desc(aj.dst, aj.dw, aj.dh), Desc(aj.src, aj.sw, aj.sh), p);
        if (h.status() != MOK) continue;
        MPP_PASS* pass = h.get()->pass1;
        MIntRect band = {0, 0, aj.dw, aj.dh};
        if (pass->swapXY) MSwapRect(&band);
        const ChainChoice c = ChooseInChain(band, *pass->context);
        if (!c.taken || c.family < 4 || covered.count(c.family * 1000 + c.id)) continue;
        runAlone(aj, c.family, c.id, c.rule, c.call, false);
    }
    // The members no dispatcher chooses, on jobs they serve.
    using R32 = convert::Rgb32KernelId;
    using R16 = convert::Rgb16KernelId;
    using P = convert::PlanarKernelId;
    struct Unnamed {
        int family, id;
        Alone job;
        Rule rule;
        int32_t hShift, vShift;
        bool nothing;
    };
    const Rule slots{}, first{Rule::Groups, 2, 2, false, false},
        firstColumnLastRow{Rule::Groups, 2, 2, false, true};
    const Unnamed unnamed[] = {
        // chosen only on bands with edges on multiples of 8, and in block 3,
        // which the pass builder keeps from quarter turns of NV21 to RGB565
        {4,
         int(R32::I420toRGB32_Fast_NORESAMPLE),
         {kI420, kRGB32, 32, 32, 32, 32, 0, 3, 0},
         first,
         1,
         1,
         false},
        {5,
         int(R16::NV21_To_RGB565_NoResample_4x4_R270),
         {kNV21, kRGB565, 24, 20, 20, 24, 5, 3, 0},
         first,
         1,
         1,
         false},
        {4,
         int(R32::RGB32toRGB32_Fast_Resample_4x4),
         {kRGB32, kRGB32, 24, 20, 12, 10, 0, 1, 0},
         slots,
         0,
         0,
         false},
        {4,
         int(R32::RGB2RGBFast_RGB24_TO_RGB32__Nearest_RESIZE_1x1),
         {kRGB24, kRGB32, 24, 20, 12, 10, 3, 1, 0},
         slots,
         0,
         0,
         false},
        {5,
         int(R16::NV21_To_RGB565_NoResample_4x4),
         {kNV21, kRGB565, 24, 20, 24, 20, 0, 3, 0},
         first,
         1,
         1,
         false},
        {5,
         int(R16::RGB2RGBFast_R5G6B5_Nearest),
         {kRGB565, kRGB565, 24, 20, 12, 10, 6, 1, 0},
         slots,
         0,
         0,
         false},
        {6,
         int(P::Gray2Gray_C_NORESAMPLE_FAST_4x4),
         {kGrey, kGrey, 24, 20, 20, 24, 3, 1, 0},
         slots,
         0,
         0,
         false},
        {6,
         int(P::YUV_To_YUV_NOREAMPLE_ROTATE_Fast_4x4),
         {kI420, kI422, 24, 20, 20, 24, 5, 1, 0},
         slots,
         0,
         0,
         false},
        {6,
         int(P::I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_1x1),
         {kI420, kI420, 24, 20, 12, 10, 0, 1, 2},
         slots,
         0,
         0,
         false},
        {6,
         int(P::I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_4x4),
         {kI420, kI420, 12, 10, 24, 20, 0, 1, 2},
         firstColumnLastRow,
         0,
         0,
         false},
        {6,
         int(P::I444_To_I444_REAMPLE_BILINEAR_NOROTATE_Fast),
         {kI444, kI444, 24, 20, 18, 16, 0, 1, 2},
         slots,
         0,
         0,
         false},
        // the exact 2:1 reduction of whole rows, several colour-row blocks
        // wide and an odd number of pixels: chroma once per 2 x 2 block, once
        // per pixel, and per pixel of 4:2:2
        {4,
         int(R32::I420toRGB32_R0_Fast_BilNear_4x4),
         {kI420, kRGB32, 200, 24, 100, 12, 0, 3, 2},
         firstColumnLastRow,
         0,
         0,
         false},
        {4,
         int(R32::I420toRGB32_R0_Fast_BilNear_4x4),
         {kI420, kRGB32, 202, 26, 101, 13, 0, 3, 2},
         firstColumnLastRow,
         0,
         0,
         false},
        {4,
         int(R32::I420toRGB32_Fast_BilNear),
         {kI420, kRGB32, 202, 26, 101, 13, 0, 1, 2},
         slots,
         0,
         0,
         false},
        {4,
         int(R32::I420toRGB32_Fast_BilNear),
         {kI422, kRGB32, 200, 24, 100, 12, 0, 1, 2},
         slots,
         0,
         0,
         false},
        {6,
         int(P::I420_To_YUYV_Fast_90),
         {kI420, kYUYV, 24, 20, 20, 24, 3, 1, 0},
         slots,
         0,
         0,
         true},
        {6,
         int(P::I420_To_YUYV_Fast_NORESAMPLE_90),
         {kI420, kYUYV, 24, 20, 20, 24, 3, 1, 0},
         slots,
         0,
         0,
         true},
    };
    for (const Unnamed& u : unnamed) {
        Handle h(Desc(u.job.dst, u.job.dw, u.job.dh), Desc(u.job.src, u.job.sw, u.job.sh),
                 ParamOf(Job{u.job.src, u.job.dst, u.job.sw, u.job.sh, u.job.dw, u.job.dh,
                             u.job.orientation, u.job.mode, u.job.interpolation, 0, 0, 0, 0}));
        ASSERT_EQ(h.status(), MOK);
        const MPP_CONVERT_CONTEXT& ctx = *h.get()->pass1->context;
        MIntRect band = {0, 0, u.job.dw, u.job.dh};
        if (ctx.swapXY) MSwapRect(&band);
        convert::KernelCall call = convert::PixelCall(&band, &ctx, nullptr);
        call.hShift = u.hShift;
        call.vShift = u.vShift;
        runAlone(u.job, u.family, u.id, u.rule, call, u.nothing);
    }
    for (int i = 0; i < int(R32::kCount); ++i)
        EXPECT_TRUE(covered.count(4000 + i))
            << convert::Rgb32KernelInfo(R32(i)).name << " never ran";
    for (int i = 0; i < int(R16::kCount); ++i)
        EXPECT_TRUE(covered.count(5000 + i))
            << convert::Rgb16KernelInfo(R16(i)).name << " never ran";
    for (int i = 0; i < int(P::kCount); ++i)
        EXPECT_TRUE(covered.count(6000 + i))
            << convert::PlanarKernelInfo(P(i)).name << " never ran";
}

}  // namespace
}  // namespace lupex::test
