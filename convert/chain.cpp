// The conversion chain: every band is offered to the family dispatchers in a
// fixed order (an earlier one that accepts hides the later ones); the generic
// converter takes what all decline.
#include "convert/pass.h"

namespace lupex::convert {
namespace {

MppDispatcher* const kDispatchers[] = {
    ANY_ANY_C_FAST_R8G8B8, YUV2YUV_Fast,         ANY_ANY_C_FAST_R5G6B5,
    I420_To_I422_Fast,     YUV_YUV_C_FAST,       YUV_RGB32_C_FAST,
    YUYV_RGB32_FAST,       ANY_ANY_C_FAST_RGB32, Gray2Gray_C_FAST,
};

}  // namespace
}  // namespace lupex::convert

int32_t ANY_ANY_Bilinear_No_Table(const MIntRect* band, const int32_t* dstPitches,
                                  const int32_t* srcPitches, uint8_t* const* dstPlanes,
                                  uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    if (ctx->route == lupex::convert::kRouteChain ||
        ctx->route == lupex::convert::kRouteChainApart) {
        for (MppDispatcher* d : lupex::convert::kDispatchers)
            if (d(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx) == 0) return 0;
    }
    ANY_ANY_C_SLOW(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx);
    return 0;
}
