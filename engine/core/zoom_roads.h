// What the enlarging roads of a burst share: super-clarity handles kept in a
// slot and reopened only for other sizes, one super-clarity run with the
// engine's parameters, the edge sharpening of a zoomed output, and the
// continuous-mode road.
#pragma once

#include <cstdint>

#include "engine/core/otv.h"
#include "engine/upscale/osc.h"

namespace lupex::engine {

// True when `handle` is open for this format and these sizes.
bool SuperClarityFits(const OSC_HANDLE* handle, uint32_t format, int32_t srcWidth,
                      int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// Keeps *slot when it fits; otherwise releases it and opens a new handle
// there. On failure the slot is left empty and the status returned.
MStatus EnsureSuperClarity(MMemHandle mem, OSC_HANDLE** slot, uint32_t format, int32_t srcWidth,
                           int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// Super clarity of src into dst (both in the handle's format) with the
// parameters of type 2, the engine's run mode and, when edgeGain is not
// negative, that edge gain.
MStatus RunSuperClarity(OSC_HANDLE* handle, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                        int32_t mode, float edgeGain = -1.0f);

// The edge sharpening of a zoomed output's luma, with a work buffer sized by
// the output's pitch as the sharpener's rings need. With `owner` the buffer
// replaces owner's edge-sharpen buffer and stays there; without, it is freed
// after the call. 0 or 4; the sharpener's own status is not used.
MStatus SharpenZoomedLuma(OTV_ENGINE* engine, OSVLOFFSCREEN* dst, OSC_HANDLE* owner);

// Mode 2 of OTV_Enhancement, after the checks: the frame list's first frame
// joins the history of the last three and the output is their fusion. crop
// is the normalised crop ({0, 0, 0, 0}: the whole frame), scale the smaller
// of the output's ratios to it.
MStatus ContinuousMode(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                       const OTV_PARAM* param, float scale);

// Timing hook of the tiled zoom: with a record set, each call adds the wall
// time of its stages (seconds) to it.
struct ZoomStageTimes {
    double alignment = 0;     // reference selection and the global alignment
    double superClarity = 0;  // the tiles' enlargements, handles included
    double fusion = 0;        // the tiles' fusions
    double copies = 0;        // the tile buffers and the interiors' copies
    double sharpening = 0;
};
void SetZoomStageTimesForTesting(ZoomStageTimes* sink);

// Test hook: the tiled zoom runs a tile's super-clarity calls one after the
// other on one handle (true) or at once on a handle per frame (false, the
// default).
void SetSequentialTilesForTesting(bool sequential);

}  // namespace lupex::engine
