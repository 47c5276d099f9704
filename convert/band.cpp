// From a pass and a destination rectangle to bands in kernel coordinates.
#include "convert/band.h"

using lupex::convert::Clipped;
using lupex::convert::ForEachBand;
using lupex::convert::PassArea;
using lupex::convert::PlanesPresent;
using lupex::convert::RunBandThrough;
using lupex::convert::RunPassThrough;

MPP_RESULT lupex::convert::RunPassThrough(MPP_PASS* pass, uint8_t* const* dstPlanes,
                                          const MIntRect* rect, const int32_t* dstPitches,
                                          uint8_t* const* srcPlanes, const int32_t* srcPitches,
                                          MppDispatcher* run) {
    if (!pass || !dstPlanes || !dstPitches || !srcPlanes || !srcPitches) return MERR_INVALID_PARAM;
    if (!PlanesPresent(pass->dstDesc, dstPlanes) || !PlanesPresent(pass->srcDesc, srcPlanes))
        return MERR_INVALID_PARAM;
    const MIntRect area = PassArea(pass);
    const MIntRect r = rect ? Clipped(*rect, area) : area;
    // Binding comes before the empty test, so a call whose rectangle clips to nothing still binds
    // its planes and returns MOK. RunBandThrough takes plane pointers and pitches from the two
    // descriptors, not from arguments.
    MPPBindPlanes(pass->srcDesc.formatCode, &pass->srcDesc, srcPlanes, srcPitches);
    MPPBindPlanes(pass->dstDesc.formatCode, &pass->dstDesc, dstPlanes, dstPitches);
    // A rectangle wholly outside the area collapses onto its edge: columns 120 to 150 against an
    // area of 0 to 100 become 100 to 100. ForEachBand needs a non-empty one.
    if (r.left >= r.right || r.top >= r.bottom) return MOK;
    ForEachBand(pass, r, [pass, run](const MIntRect& band) { RunBandThrough(pass, band, run); });
    return MOK;
}

int32_t lupex::convert::RunBandThrough(MPP_PASS* pass, const MIntRect& bandIn, MppDispatcher* run) {
    const MPP_FORMAT_DESC& d = pass->dstDesc;
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t pitches[3] = {0, 0, 0};
    // A flipped pass starts at the band's last row and walks upwards through the negated pitch:
    // for rows 0 to 32 it starts at row 31, which is row 15 of a plane with vertical divisor 2.
    const int64_t row = pass->flip ? bandIn.bottom - 1 : bandIn.top;
    const int64_t column = pass->mirror ? bandIn.right - 1 : bandIn.left;
    // Divisors are mostly 1 or 2, which need no division.
    const auto quotient = [](int64_t v, int32_t d) { return d == 1 ? v : d == 2 ? v / 2 : v / d; };
    for (int i = 0; i < 3; ++i) {
        // Planes after the first null one keep a null pointer and a zero pitch.
        if (!d.plane[i]) break;
        const int64_t offset = quotient(row, pass->dstVdivOrig[i]) * d.pitch[i] +
                               quotient(column, pass->dstHdivOrig[i]) * pass->dstStrideOrig[i];
        planes[i] = d.plane[i] + offset;
        pitches[i] = pass->flip ? -d.pitch[i] : d.pitch[i];
    }
    MIntRect band = bandIn;
    const MIntRect area = PassArea(pass);
    // Both flips work against the area in destination coordinates, so they must precede the axis
    // swap.
    if (pass->flip) FlipUpDownRect(&area, &band);
    if (pass->mirror) MFlipLeftRightRect(&area, &band);
    if (pass->swapXY) MSwapRect(&band);
    return run(&band, pitches, pass->srcDesc.pitch, planes, pass->srcDesc.plane, pass->context);
}

MPP_RESULT MPPRunPass(MPP_PASS* pass, uint8_t* const* dstPlanes, const MIntRect* rect,
                      const int32_t* dstPitches, uint8_t* const* srcPlanes,
                      const int32_t* srcPitches) {
    return RunPassThrough(pass, dstPlanes, rect, dstPitches, srcPlanes, srcPitches,
                          ANY_ANY_Bilinear_No_Table);
}

// No binding, clipping or null check happens here; the descriptors must already hold the planes.
int32_t MPPRunBand(MPP_PASS* pass, const MIntRect* band) {
    return RunBandThrough(pass, *band, ANY_ANY_Bilinear_No_Table);
}
