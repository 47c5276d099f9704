// Row primitives of the pixel-converting kernel families (RGB of 24 bits, YUYV
// output, level maps), shared by every RGB family: YUV to RGB and RGB to YUV
// through the pass's lookup block, byte level maps and YUYV packing. Each has a
// scalar reference and SIMD twins chosen once by the CPU; every twin gives the
// reference's bytes. The vector forms compute table entries in lanes only where
// the pass builder found the lanes reproduce the whole block (vectorTables).
// Rows written never overlap the rows read.
#pragma once

#include "convert/context.h"

#include <stdint.h>

namespace lupex::convert {

// The YUV-to-RGB words of a pass's lookup block (Y, U, V tables and the clamp
// of index - 512), and the terms vector rows form them from (see
// MPP_CONVERT_CONTEXT::laneTerms), nullptr where lanes would not give the
// block's entries.
struct YuvRgbTables {
    const uint32_t* y;
    const uint32_t* u;
    const uint32_t* v;
    const uint8_t* clamp;
    const int32_t* lanes;
    uint32_t ySlope;  // 16-bit blocks: y[i] = i x ySlope for every i, or 0
    // 16-bit blocks with standard clamp tables: the terms the U and V entries
    // are formed from (MPP_CONVERT_CONTEXT::laneTerms), or nullptr
    const int32_t* formed;
};
// Whether a 16-bit block's clamp tables are the standard ones, which vector
// rows form as clamp(j - 64) to 0..31 (bytes 0 to 159) and clamp(j - 288) to
// 0..63 (bytes 160 to 479).
inline bool StandardClamp565(const uint8_t* clamp) {
    for (int32_t j = 0; j < 160; ++j)
        if (clamp[j] != (j < 64 ? 0 : j - 64 > 31 ? 31 : j - 64)) return false;
    for (int32_t j = 160; j < 480; ++j)
        if (clamp[j] != (j < 288 ? 0 : j - 288 > 63 ? 63 : j - 288)) return false;
    return true;
}
// For a 16-bit block `lanes` only marks standard clamp tables (its entries
// are gathered, not formed).
inline YuvRgbTables YuvRgbTablesOf(const MPP_CONVERT_CONTEXT* c) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(c->lut);
    const bool sixteen = c->dstInfo.depth == 16;
    const bool lanes =
        sixteen ? c->lut && c->convClass == MPP_CLASS_YUV_TO_RGB && StandardClamp565(c->lut)
                : c->vectorTables != 0;
    uint32_t slope = 0;
    if (sixteen && lanes) {
        const uint32_t* y = w + c->yTableOffset;
        slope = y[1];
        for (int32_t i = 0; i < 256 && slope; ++i)
            if (y[i] != uint32_t(i) * slope) slope = 0;
    }
    return {w + c->yTableOffset,
            w + c->uTableOffset,
            w + c->vTableOffset,
            c->lut,
            lanes ? c->laneTerms : nullptr,
            slope,
            sixteen && lanes && c->vectorTables ? c->laneTerms : nullptr};
}

// The eight RGB-to-YUV tables of 256 entries (R, G, B to Y; R, G to U; the
// shared B to U and R to V; G, B to V).
struct RgbYuvTables {
    const int32_t* t;
    bool lanes;  // every table affine in its index
};
inline RgbYuvTables RgbYuvTablesOf(const MPP_CONVERT_CONTEXT* c) {
    return {reinterpret_cast<const int32_t*>(c->lut), c->vectorTables != 0};
}

// One level map of the adjust block (0 luma, 1 chroma) and its affine form.
struct LevelMap {
    const uint8_t* map;
    int32_t start, gain;  // entry i = clamp((start + i x gain) >> 16)
    bool lanes;
};
inline LevelMap LevelMapOf(const MPP_CONVERT_CONTEXT* c, int k) {
    return {c->lut + 256 * k, c->laneTerms[2 * k], c->laneTerms[2 * k + 1], c->vectorTables != 0};
}

// Pixel conversions through the tables, the references' formulas:
//   B = clamp[(U + Y) >> 20], G = clamp[(((U + V) << 16) + Y) >> 20], R = clamp[(V + Y) >> 20];
//   Y = (T0[R] + T1[G] + T2[B]) >> 16, U = (T3[R] + T4[G] + T5[B]) >> 16, V = (T5[R] + T6[G] +
//   T7[B]) >> 16,
// each the low byte of the sum.
inline void YuvToBgr(const YuvRgbTables& t, uint32_t y, uint32_t u, uint32_t v, uint8_t* bgr) {
    const uint32_t yt = t.y[y], ut = t.u[u], vt = t.v[v];
    bgr[0] = t.clamp[(ut + yt) >> 20];
    bgr[1] = t.clamp[(((ut + vt) << 16) + yt) >> 20];
    bgr[2] = t.clamp[(vt + yt) >> 20];
}
inline uint8_t RgbToY(const int32_t* t, int32_t r, int32_t g, int32_t b) {
    return uint8_t((t[r] + t[256 + g] + t[512 + b]) >> 16);
}
inline uint8_t RgbToU(const int32_t* t, int32_t r, int32_t g, int32_t b) {
    return uint8_t((t[768 + r] + t[1024 + g] + t[1280 + b]) >> 16);
}
inline uint8_t RgbToV(const int32_t* t, int32_t r, int32_t g, int32_t b) {
    return uint8_t((t[1280 + r] + t[1536 + g] + t[1792 + b]) >> 16);
}

struct PixelRows {
    // n pixels of three bytes B, G, R (R, G, B when rgbOrder) from the lumas
    // y[k] and the chroma samples u[(k >> shift) * step], v[(k >> shift) * step]
    void (*yuvToRgb24)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t,
                       bool rgbOrder);
    // the lumas of n pixels B, G, R
    void (*bgr24ToY)(uint8_t* y, const uint8_t* bgr, int32_t n, const RgbYuvTables& t);
    // U and V of the pixels 0, step, 2 step, ... of a row (n of each)
    void (*bgr24ToUv)(uint8_t* u, uint8_t* v, const uint8_t* bgr, int32_t n, int32_t step,
                      const RgbYuvTables& t);
    // dst[i] = map[src[i]]
    void (*mapBytes)(uint8_t* dst, const uint8_t* src, int32_t n, const LevelMap& m);
    // The bilinear channel row: n pixels of bpp bytes (1 to 4), byte c of pixel
    // i = a + floor((b - a) w[i] / 65536) with a = row[off[i] + c] and b =
    // row[off[i] + bpp + c], b not read where w[i] is 0; byte `keep` of each
    // pixel (none when outside 0 to bpp - 1) is a as it is. Offsets never step
    // back; the row may be read up to `readable` bytes from its start.
    void (*lerpPixels)(uint8_t* h, const uint8_t* row, const int32_t* off, const uint16_t* w,
                       int32_t n, int32_t bpp, int64_t readable, int32_t keep);
    // both weights one half along both axes (the exact 2:1 reduction): byte c
    // of pixel i = (((p0 + p1) >> 1) + ((q0 + q1) >> 1)) >> 1 over byte c of
    // pixels 2i and 2i + 1 of r0 (p) and of r1 (q)
    void (*halvePixels)(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n, int32_t bpp);
    // n YUYV pairs: y[2i], u[i * step], y[2i + 1], v[i * step]
    void (*packYuyv)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
                     int32_t step);
    // n pixels of four bytes B, G, R, alpha (R, G, B, alpha when rgbOrder), as
    // yuvToRgb24 gives their colours
    void (*yuvToRgb32)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       int32_t n, int32_t shift, int32_t step, const YuvRgbTables& t, bool rgbOrder,
                       uint8_t alpha);
    // n 16-bit words from the lumas y[k] and chroma u[(k >> shift) * step],
    // v[(k >> shift) * step] through the 16-bit lookup block, without carry:
    // R at bit 11, G at 5, B at 0 (B at 11 and R at 0 when bgr)
    void (*yuvTo565)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t n,
                     int32_t shift, int32_t step, const YuvRgbTables& t, bool bgr);
    // byte k of each of n four-byte pixels of dst from the same byte of src
    // pixel i x step (step 1 or 2)
    void (*copyByteOf4)(uint8_t* dst, const uint8_t* src, int32_t n, int32_t k, int32_t step);
    // n pixels B, G, R to RGB565 words by truncation: R >> 3 at bit 11, G >> 2
    // at bit 5, B >> 3 at bit 0
    void (*bgr24To565)(uint8_t* dst, const uint8_t* bgr, int32_t n);
    // n YUYV pairs from 2n pixels of four bytes B, G, R, x: the lumas of both,
    // U of the first (of the second with `second`) and V of the second
    void (*bgr32ToYuyv)(uint8_t* dst, const uint8_t* bgrx, int32_t n, const RgbYuvTables& t,
                        bool second);
    // rows of n pixels of four bytes B, G, R, alpha (R, G, B, alpha when
    // rgbOrder) from rows of YUYV words that start on a pair, as yuvToRgb32
    // gives their colours: pixel k from the luma at byte 2k and the chroma of
    // its pair at bytes 4 (k >> 1) + 1 and + 3 (for an odd n the V of the
    // pair the row cuts). Row r at dst + r dstPitch from src + r srcPitch.
    void (*yuyvToRgb32)(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t srcPitch,
                        int32_t n, int32_t rows, const YuvRgbTables& t, bool rgbOrder,
                        uint8_t alpha);
};

const PixelRows& ScalarPixelRows();
const PixelRows& Sse42PixelRows();
const PixelRows* Avx2PixelRows();  // nullptr when the CPU lacks AVX2
const PixelRows& PixelRowsInUse();

}  // namespace lupex::convert
