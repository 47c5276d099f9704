// Colour arithmetic of the post-processor: the fixed-point gain and offset
// adjustments and the three kinds of lookup block.
#include "convert/colour_tables.h"

#include "convert/format.h"
#include "platform/internal.h"
#include "platform/platform.h"

#include <stdint.h>

int32_t MPPFixMul(int32_t factor, int32_t value) {
    const uint64_t f = factor < 0 ? uint64_t(-int64_t(factor)) : uint64_t(factor);
    const uint64_t m = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    // Byte by byte: only the lowest byte's partial product is rounded before
    // its shift by 8; the others shift exactly.
    uint64_t r = (f * (m & 0xFF) + 128) >> 8;
    r += f * ((m >> 8) & 0xFF);
    r += (f * ((m >> 16) & 0xFF)) << 8;
    r += (f * ((m >> 24) & 0xFF)) << 16;
    const bool negative = (factor < 0) != (value < 0);
    return lupex::platform::WrapToInt32(int64_t(negative ? 0 - r : r));
}

namespace lupex::convert {
namespace {

// g(x) = 4h + 256 with h = x >> 1 for a negative x, else x: 0 is unity, 128
// triples, -128 gives 0.
int32_t GainFactor(int32_t x) {
    return (x < 0 ? (x >> 1) : x) * 4 + 256;
}
int32_t HalfIfNegative(int32_t x) {
    return x < 0 ? (x >> 1) : x;
}

}  // namespace
}  // namespace lupex::convert

using namespace lupex::convert;

int32_t MPPAdjustGain(const MPP_CONVERT_CONTEXT* ctx, int32_t* out, int32_t value,
                      int32_t withSaturation) {
    if (withSaturation) value = MPPFixMul(GainFactor(ctx->param.saturation), value);
    const int32_t r = MPPFixMul(GainFactor(ctx->param.contrast), value);
    if (out) *out = r;
    return r;
}

int32_t MPPAdjustOffset(const MPP_CONVERT_CONTEXT* ctx, int32_t* out, int32_t a, int32_t pivot,
                        int32_t coefficient) {
    const int64_t fold = (int64_t(-4) * HalfIfNegative(ctx->param.saturation) * coefficient) >> 1;
    const int32_t a1 = lupex::platform::WrapToInt32(int64_t(a) + fold);
    const int32_t r = lupex::platform::WrapToInt32(
        int64_t(a1) + MPPFixMul(-4 * HalfIfNegative(ctx->param.contrast),
                                lupex::platform::WrapToInt32(int64_t(pivot) - a1)));
    if (out) *out = r;
    return r;
}

namespace lupex::convert {
namespace {

constexpr int32_t kPivot = 0x800000;  // 128.0 in 16.16

// YUV to RGB, 16.16: Y gain, V to R, V to G, U to B, U to G, R, G, B offsets.
struct YuvToRgbSet {
    int32_t y, vr, vg, ub, ug, rOffset, gOffset, bOffset;
};
constexpr YuvToRgbSet kYuvToRgb601Full = {65536, 91881,    46802,   116130,
                                          22554, 11760828, 8877496, 14864613};
constexpr YuvToRgbSet kYuvToRgb709Full = {65536, 103206,   30677,   121609,
                                          12275, 13210380, 5497894, 15565901};
constexpr YuvToRgbSet kYuvToRgb709Video = {76605, 117952,   35062,   138982,
                                           14031, 16323497, 5058226, 19015401};
constexpr YuvToRgbSet kYuvToRgb601Video = {76605, 105048,   53510,   132796,
                                           25788, 14671780, 8924535, 18223517};

const YuvToRgbSet& YuvToRgbFor(MPP_COLOR_SPACE cs) {
    switch (cs) {
        case MPP_CS_601_FULL:
            return kYuvToRgb601Full;
        case MPP_CS_709_FULL:
            return kYuvToRgb709Full;
        case MPP_CS_709_VIDEO:
            return kYuvToRgb709Video;
        default:
            return kYuvToRgb601Video;
    }
}

// RGB to YUV magnitudes, 16.16: R-Y, G-Y, B-Y, R-U, G-U, B-U, R-V, G-V, B-V.
// B-U equals R-V in every set; the shared table is built from R-V.
struct RgbToYuvSet {
    int32_t ry, gy, by, ru, gu, bu, rv, gv, bv;
};
constexpr RgbToYuvSet kRgbToYuv601Full = {19595, 38470, 7471,  11058, 21710,
                                          32768, 32768, 27439, 5329};
constexpr RgbToYuvSet kRgbToYuv709Full = {13933, 46871, 4732,  7510, 25258,
                                          32768, 32768, 29766, 3005};
constexpr RgbToYuvSet kRgbToYuv709Video = {11921, 40095, 4050,  6573, 22099,
                                           28672, 28672, 26044, 2629};
constexpr RgbToYuvSet kRgbToYuv601Video = {16763, 32910, 6391,  9676, 18999,
                                           28672, 28672, 24012, 4663};

const RgbToYuvSet& RgbToYuvFor(MPP_COLOR_SPACE cs) {
    switch (cs) {
        case MPP_CS_601_FULL:
            return kRgbToYuv601Full;
        case MPP_CS_709_FULL:
            return kRgbToYuv709Full;
        case MPP_CS_709_VIDEO:
            return kRgbToYuv709Video;
        default:
            return kRgbToYuv601Video;
    }
}

uint8_t ClampByte(int32_t v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// (start + i gain) >> 12 in a 32-bit lane, which wraps.
int32_t LaneShift12(int32_t start, int32_t gain, int32_t i) {
    return int32_t(uint32_t(start) + uint32_t(i) * uint32_t(gain)) >> 12;
}
// A U or V entry less 2^29 as the vector rows form it: the high half from
// (hiStart + i hiGain) >> 12, the low from (loStart + i loGain) >> 12.
uint32_t LaneYuvTerm(int32_t hiStart, int32_t hiGain, int32_t loStart, int32_t loGain, int32_t i) {
    return (uint32_t(LaneShift12(hiStart, hiGain, i)) << 16) +
           (uint32_t(LaneShift12(loStart, loGain, i)) & 0xFFFFu);
}

// One channel's clamp base and shift: 16-bit destinations keep 5-bit channels
// in bytes 0..159 (base 64 << 3) and 6-bit ones in bytes 160..479 (base 288 << 2).
struct ChannelBase {
    int32_t base, shift;
};
ChannelBase BaseOf(bool sixteen, int32_t bits) {
    if (!sixteen) return {512, 0};
    return bits == 5 ? ChannelBase{64, 3} : ChannelBase{288, 2};
}

// The terms of a YUV-to-RGB block for the context's current adjustments.
struct YuvToRgbTerms {
    int32_t yStep, vr, ug, vg, ub;
    int32_t rStart, gStart, bStart;
    ChannelBase r, g, b;

    int32_t Y(int32_t i) const { return platform::WrapToInt32(int64_t(i) * yStep * 16); }
    int32_t UHigh(int32_t i) const {
        return int32_t((int64_t(b.base) * (int64_t(1) << (16 + b.shift)) + bStart + 0x8000 +
                        int64_t(i) * ub) >>
                       12);
    }
    int32_t ULow(int32_t i) const { return int32_t((int64_t(i) * ug) >> 12); }
    int32_t VHigh(int32_t i) const {
        return int32_t((int64_t(r.base) * (int64_t(1) << (16 + r.shift)) + rStart + 0x8000 +
                        int64_t(i) * vr) >>
                       12);
    }
    int32_t VLow(int32_t i) const {
        return int32_t(
            (int64_t(g.base) * (int64_t(1) << (16 + g.shift)) + gStart + int64_t(i) * vg) >> 12);
    }
};

YuvToRgbTerms ComputeTerms(const MPP_CONVERT_CONTEXT* ctx, bool sixteen) {
    const YuvToRgbSet& m = YuvToRgbFor(ctx->srcInfo.colorSpace);
    const int32_t b = ctx->param.brightness;
    YuvToRgbTerms t;
    t.yStep = MPPAdjustGain(ctx, nullptr, m.y, 0);
    t.vr = MPPAdjustGain(ctx, nullptr, m.vr, 1);
    t.ug = MPPAdjustGain(ctx, nullptr, -m.ug, 1);
    t.vg = MPPAdjustGain(ctx, nullptr, -m.vg, 1);
    t.ub = MPPAdjustGain(ctx, nullptr, m.ub, 1);
    t.rStart = MPPAdjustOffset(ctx, nullptr, m.y * b - m.rOffset, kPivot, m.vr);
    t.gStart = MPPAdjustOffset(ctx, nullptr, m.y * b + m.gOffset + 0x8000, kPivot, -m.ug - m.vg);
    t.bStart = MPPAdjustOffset(ctx, nullptr, m.y * b - m.bOffset, kPivot, m.ub);
    const MPP_PLANE_LAYOUT& l = ctx->dstLayout;  // chanBits in R, G, B order
    t.r = BaseOf(sixteen, l.chanBits[0]);
    t.g = BaseOf(sixteen, l.chanBits[1]);
    t.b = BaseOf(sixteen, l.chanBits[2]);
    return t;
}

// Whether every colour sum of the block lands inside its clamp table. The terms
// are monotone in the sample value, so the corners bound them; the low half of a
// U entry adds less than one index step to blue.
bool TermsFitClampTable(const YuvToRgbTerms& t, bool sixteen) {
    // A 16-bit pass may add its dither carry (at most 7 or 3) to the index.
    const auto fits = [&](int64_t sum, const ChannelBase& c) {
        const int64_t index = sum >> 20;
        if (!sixteen) return index >= 0 && index < 1280;
        return c.shift == 3 ? (index >= 0 && index + 7 < 1280) : (index >= 640 && index + 3 < 1920);
    };
    static constexpr int32_t kCorners[2] = {0, 255};
    for (int32_t y : kCorners) {
        const int64_t yt = int64_t(y) * t.yStep * 16;
        if (yt < 0) return false;
        for (int32_t u : kCorners) {
            const int64_t bsum = yt + int64_t(t.UHigh(u)) * 65536;
            if (!fits(bsum, t.b) || !fits(bsum + 65535, t.b)) return false;
            if (t.UHigh(u) < 0 || t.UHigh(u) >= 32768) return false;
            for (int32_t v : kCorners) {
                if (t.VHigh(v) < 0 || t.VHigh(v) >= 32768) return false;
                if (t.VLow(v) < 0 || t.VLow(v) >= 65536) return false;
                if (!fits(yt + int64_t(t.VHigh(v)) * 65536, t.r)) return false;
                const int64_t low = int64_t(t.ULow(u)) + t.VLow(v);
                if (low < 0 || low >= 65536) return false;
                if (!fits(yt + low * 65536, t.g)) return false;
            }
        }
    }
    return true;
}

MPP_RESULT BuildYuvToRgb(MPP_CONVERT_CONTEXT* ctx) {
    const bool sixteen = ctx->dstInfo.depth == 16;
    if (ctx->srcInfo.formatCode == MPP_FMT_GREY) {
        ctx->param.contrast = 0;
        ctx->param.saturation = 0;
    }
    YuvToRgbTerms t = ComputeTerms(ctx, sixteen);
    // Strong contrast and saturation multiply the gains up to nine times, far
    // beyond what the clamp table and the 16-bit halves hold; lower the
    // stronger of the two until the block is exact again. Without positive
    // contrast and saturation every brightness fits.
    bool fits = TermsFitClampTable(t, sixteen);
    while (!fits) {
        int32_t& c = ctx->param.contrast;
        int32_t& s = ctx->param.saturation;
        if (c <= 0 && s <= 0) break;
        if (c >= s)
            --c;
        else
            --s;
        t = ComputeTerms(ctx, sixteen);
        fits = TermsFitClampTable(t, sixteen);
    }

    const int32_t size = sixteen ? MPP_YUV2RGB16_TABLE_SIZE : MPP_YUV2RGB_TABLE_SIZE;
    uint8_t* block = static_cast<uint8_t*>(MMemAlloc(nullptr, size));
    if (!block) return MERR_NO_MEMORY;
    MMemSet(block, 0, size);
    const int32_t* off = sixteen ? kYuv2Rgb16Offsets : kYuv2RgbOffsets;
    if (sixteen) {
        for (int32_t k = 0; k < 160; ++k)
            block[k] = uint8_t(k < 64 ? 0 : (k - 64 > 31 ? 31 : k - 64));
        for (int32_t k = 0; k < 320; ++k)
            block[160 + k] = uint8_t(k < 128 ? 0 : (k - 128 > 63 ? 63 : k - 128));
    } else {
        for (int32_t k = 0; k < 1280; ++k)
            block[k] = uint8_t(k < 512 ? 0 : (k - 512 > 255 ? 255 : k - 512));
    }
    uint32_t* words = reinterpret_cast<uint32_t*>(block);
    uint32_t* yt = words + off[0];
    uint32_t* ut = words + off[1];
    uint32_t* vt = words + off[2];
    // A U or V entry holds two 12.4 halves: the blue (red) term high, the green
    // share low. The low half is masked rather than added, so it cannot borrow
    // from the high half: blue then rounds exactly for full-range sources.
    for (int32_t i = 0; i < 256; ++i) {
        yt[i] = uint32_t(t.Y(i));
        ut[i] = (uint32_t(t.UHigh(i)) << 16) | (uint32_t(t.ULow(i)) & 0xFFFFu);
        vt[i] = (uint32_t(t.VHigh(i)) << 16) | (uint32_t(t.VLow(i)) & 0xFFFFu);
    }
    ctx->lut = block;
    ctx->tableSize = size;
    ctx->yTableOffset = off[0];
    ctx->uTableOffset = off[1];
    ctx->vTableOffset = off[2];
    // Vector rows form the entries in 32-bit lanes from the terms (less 2^29 on
    // U and V, which turns the clamp's index - 512 into an arithmetic shift of
    // sums below 2^31: every index stays below 1280), and the clamp as a
    // saturation. Each entry is checked against that arithmetic.
    const int64_t gBase = int64_t(t.g.base) << (16 + t.g.shift);
    const int64_t terms[8] = {
        int64_t(yt[1]), int64_t(t.bStart) + 0x8000, t.ub, t.ug, int64_t(t.rStart) + 0x8000,
        t.vr,           gBase + t.gStart,           t.vg};
    // The luma term is y x 16 g with g below 2^23, which the rows split in
    // 16-bit halves.
    bool lanes = fits && !sixteen && (yt[1] & 15u) == 0 && yt[1] < (1u << 27);
    for (int k = 0; k < 8; ++k) {
        lanes = lanes && terms[k] >= INT32_MIN && terms[k] <= INT32_MAX;
        ctx->laneTerms[k] = lanes ? int32_t(terms[k]) : 0;
    }
    const int32_t* lt = ctx->laneTerms;
    for (int32_t i = 0; i < 256 && lanes; ++i)
        lanes = yt[i] == uint32_t(i) * yt[1] &&
                ut[i] - (1u << 29) == LaneYuvTerm(lt[1], lt[2], 0, lt[3], i) &&
                vt[i] - (1u << 29) == LaneYuvTerm(lt[4], lt[5], lt[6], lt[7], i);
    for (int32_t k = 0; k < 1280 && lanes; ++k) lanes = block[k] == ClampByte(k - 512);
    if (sixteen) {
        // The 16-bit block's U and V entries as lanes form them, without the
        // offset of 2^29 (its clamp tables start at index 0).
        const int64_t t16[8] = {
            int64_t(yt[1]),
            int64_t(t.b.base) * (int64_t(1) << (16 + t.b.shift)) + t.bStart + 0x8000,
            t.ub,
            t.ug,
            int64_t(t.r.base) * (int64_t(1) << (16 + t.r.shift)) + t.rStart + 0x8000,
            t.vr,
            int64_t(t.g.base) * (int64_t(1) << (16 + t.g.shift)) + t.gStart,
            t.vg};
        lanes = fits;
        for (int k = 0; k < 8; ++k) {
            lanes = lanes && t16[k] >= INT32_MIN && t16[k] <= INT32_MAX;
            ctx->laneTerms[k] = lanes ? int32_t(t16[k]) : 0;
        }
        for (int32_t i = 0; i < 256 && lanes; ++i)
            lanes = ut[i] == LaneYuvTerm(lt[1], lt[2], 0, lt[3], i) &&
                    vt[i] == LaneYuvTerm(lt[4], lt[5], lt[6], lt[7], i);
        if (!lanes) MMemSet(ctx->laneTerms, 0, int32_t(sizeof ctx->laneTerms));
    }
    ctx->vectorTables = lanes ? 1 : 0;
    return MOK;
}

MPP_RESULT BuildRgbToYuv(MPP_CONVERT_CONTEXT* ctx) {
    int32_t* t = static_cast<int32_t*>(MMemAlloc(nullptr, MPP_RGB2YUV_TABLE_SIZE));
    if (!t) return MERR_NO_MEMORY;
    const RgbToYuvSet& m = RgbToYuvFor(ctx->dstInfo.colorSpace);
    const int32_t video = (ctx->dstInfo.colorSpace & kVideoRange) ? 0x100000 : 0;  // 16.0 in 16.16
    for (int32_t i = 0; i < 256; ++i) {
        t[0 * 256 + i] = i * m.ry + video;
        t[1 * 256 + i] = i * m.gy;
        t[2 * 256 + i] = i * m.by;
        t[3 * 256 + i] = -i * m.ru;
        t[4 * 256 + i] = -i * m.gu;
        t[5 * 256 + i] = kPivot + i * m.rv;
        t[6 * 256 + i] = -i * m.gv;
        t[7 * 256 + i] = -i * m.bv;
    }
    ctx->lut = reinterpret_cast<uint8_t*>(t);
    ctx->tableSize = MPP_RGB2YUV_TABLE_SIZE;
    // Vector rows split each coefficient into two 16-bit factors.
    bool affine = true;
    for (int32_t k = 0; k < 8 && affine; ++k) {
        const int64_t c = int64_t(t[k * 256 + 1]) - t[k * 256];
        affine = c >= -65534 && c <= 65534;
        for (int32_t i = 0; i < 256 && affine; ++i)
            affine = t[k * 256 + i] == t[k * 256] + i * int32_t(c);
    }
    ctx->vectorTables = affine ? 1 : 0;
    return MOK;
}

MPP_RESULT BuildAdjust(MPP_CONVERT_CONTEXT* ctx) {
    uint8_t* map = static_cast<uint8_t*>(MMemAlloc(nullptr, MPP_YUV_ADJUST_TABLE_SIZE));
    if (!map) return MERR_NO_MEMORY;
    const int32_t b = ctx->param.brightness;
    const bool srcFull = (ctx->srcInfo.colorSpace & kFullRange) != 0;
    const bool dstFull = (ctx->dstInfo.colorSpace & kFullRange) != 0;
    const bool srcVideo = (ctx->srcInfo.colorSpace & kVideoRange) != 0;
    const bool dstVideo = (ctx->dstInfo.colorSpace & kVideoRange) != 0;
    int32_t lumaGain, lumaStart, chromaGain, chromaStart;
    if (srcFull && dstVideo) {
        // 219/256 and 224/256 with the 16 offset.
        lumaGain = MPPAdjustGain(ctx, nullptr, 56066, 0);
        lumaStart = MPPAdjustOffset(ctx, nullptr, b * 65536 + 0x100000, kPivot, 0);
        chromaGain = MPPAdjustGain(ctx, nullptr, 57344, 1);
        chromaStart = MPPAdjustOffset(ctx, nullptr, 0x100000, kPivot, 57344);
    } else if (srcVideo && dstFull) {
        // 256/219 and 256/224 about 16.
        lumaGain = MPPAdjustGain(ctx, nullptr, 76608, 0);
        lumaStart = MPPAdjustOffset(ctx, nullptr, b * 65536 - 16 * 76608, kPivot, 0);
        chromaGain = MPPAdjustGain(ctx, nullptr, 74901, 1);
        chromaStart = MPPAdjustOffset(ctx, nullptr, -1198372, kPivot, 74901);
    } else {
        ctx->srcInfo.colorSpace = (ctx->srcInfo.colorSpace & ~kRangeBits) | kVideoRange;
        ctx->dstInfo.colorSpace = (ctx->dstInfo.colorSpace & ~kRangeBits) | kVideoRange;
        lumaGain = MPPAdjustGain(ctx, nullptr, 65536, 0);
        lumaStart = MPPAdjustOffset(ctx, nullptr, b * 65536, kPivot, 0);
        chromaGain = MPPAdjustGain(ctx, nullptr, 65536, 1);
        chromaStart = MPPAdjustOffset(ctx, nullptr, 0, kPivot, 65536);
    }
    int64_t luma = int64_t(lumaStart) + 0x8000;
    int64_t chroma = int64_t(chromaStart) + 0x8000;
    for (int32_t i = 0; i < 256; ++i) {
        map[i] = ClampByte(int32_t(luma >> 16));
        map[256 + i] = ClampByte(int32_t(chroma >> 16));
        luma += lumaGain;
        chroma += chromaGain;
    }
    ctx->lut = map;
    ctx->tableSize = MPP_YUV_ADJUST_TABLE_SIZE;
    // The same entries as the vector rows compute them in 16-bit lanes: the
    // start and the gain split into 16-bit halves, every value inside int16.
    const int64_t start[2] = {int64_t(lumaStart) + 0x8000, int64_t(chromaStart) + 0x8000};
    const int64_t gain[2] = {lumaGain, chromaGain};
    bool lanes = true;
    for (int k = 0; k < 2; ++k) {
        lanes = lanes && start[k] >= INT32_MIN && start[k] <= INT32_MAX && gain[k] >= 0 &&
                gain[k] < (int64_t(1) << 23);
        ctx->laneTerms[2 * k] = lanes ? int32_t(start[k]) : 0;
        ctx->laneTerms[2 * k + 1] = lanes ? int32_t(gain[k]) : 0;
        for (int32_t i = 0; i < 256 && lanes; ++i) {
            const int64_t v = (start[k] + i * gain[k]) >> 16;
            lanes = v >= INT16_MIN && v <= INT16_MAX && map[256 * k + i] == ClampByte(int32_t(v));
        }
    }
    ctx->vectorTables = lanes ? 1 : 0;
    return MOK;
}

}  // namespace

MPP_RESULT BuildLookupBlock(MPP_CONVERT_CONTEXT* ctx) {
    switch (ctx->convClass) {
        case MPP_CLASS_YUV_TO_RGB:
            return BuildYuvToRgb(ctx);
        case MPP_CLASS_RGB_TO_YUV:
            return BuildRgbToYuv(ctx);
        case MPP_CLASS_YUV_TO_YUV:
            return ctx->adjustTable ? BuildAdjust(ctx) : MOK;
        default:
            return MOK;
    }
}

}  // namespace lupex::convert
