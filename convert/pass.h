// The post-processor's own records: a pass (its view of the conversion
// context: the areas, the planes each call binds, copies of the context's
// geometry) and the handle behind MPP_HANDLE; and the routes through the chain
// that tests select.
#pragma once

#include "convert/context.h"

struct MPP_PASS {
    int32_t bilinearI420;
    int32_t srcOrgX, srcOrgY; /* fitted */
    int32_t dstOrgX, dstOrgY; /* fitted, destination coordinates */
    int32_t passType;
    int32_t srcWidth, srcHeight;
    int32_t dstWidth, dstHeight; /* with the origin: the destination area */
    uint32_t orientation;
    int32_t interpolation;
    MPP_FORMAT_DESC srcDesc; /* planes and pitches bound by each call */
    MPP_FORMAT_DESC dstDesc;
    int32_t dstStrideOrig[3];
    int32_t dstHdivOrig[3];
    int32_t dstVdivOrig[3];
    MPP_CONVERT_CONTEXT* context;
    int32_t swapXY, mirror, flip;
    int32_t xStep, yStep;
    uint32_t xInverse, yInverse;
    int32_t kernelDstOrgX, kernelDstOrgY;
    MIntRect srcClip;
    int32_t safeLeft, safeTop, safeRight, safeBottom;
    int32_t dither;
    uint8_t alpha;
};

struct MppPostProcessor {
    uint32_t mode;   /* 256 for a split handle */
    MPP_PASS* pass1; /* the only pass, or the edge pass of a split handle */
    MPP_PASS* pass2; /* split: 2-aligned core */
    MPP_PASS* pass3; /* split: 4-aligned core */
    /* split: how the core pass (2, 3) runs a rectangle whose whole and core
       bands keep or lose its block mode (lupex::convert::SplitRoute) */
    uint8_t splitRoutes[2][2][2];
    /* split: the route of rectangles that read inside the source clip, for
       jobs whose passes all give the generic converter's bytes there, else
       kApart (lupex::convert::SplitRoute) */
    uint8_t clipRoute;
};

namespace lupex::convert {

// Routes of a context's bands (its `route`). Only tests select anything but the
// chain: the generic converter alone, its plain per-pixel reference, or the
// chain with a split handle's core and edge strips always run by their own
// passes.
constexpr int32_t kRouteChain = 0;
constexpr int32_t kRouteGeneric = 1;
constexpr int32_t kRouteGenericPlain = 2;
constexpr int32_t kRouteChainApart = 3;

// Pass types (the parameters' third field) that change how a handle runs:
// transposing passes in bands of 64 rows instead of 32, and a 4-aligned core
// rounded up only where its edges are not multiples of 4.
constexpr int32_t kPassTypeTallBands = 4;
constexpr int32_t kPassTypeCoreRoundsUp = 5;

}  // namespace lupex::convert
