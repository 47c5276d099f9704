/* The call shapes of the exported conversion kernels that the context header
   does not declare; the kernels themselves are declared from each family's
   table. */
#ifndef LUPEX_CONVERT_KERNEL_ENTRY_H
#define LUPEX_CONVERT_KERNEL_ENTRY_H

#include "convert/context.h"

LUPEX_BEGIN_DECLS
/* five arguments: the band, the planes and the pitches alone */
typedef void MppKernel5(const MIntRect* band, uint8_t* const* srcPlanes, uint8_t* const* dstPlanes,
                        const int32_t* srcPitches, const int32_t* dstPitches);
LUPEX_END_DECLS

#endif
