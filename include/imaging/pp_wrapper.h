/* libLupex image library: the post-processor wrapper cache and the filling of
   post-processor parameters from bitmaps. C-compatible.

   Every post-processor of the image library comes from a cache of twenty kept
   in the component manager's global data: a request (destination description,
   source description, parameters) equal to the one that made a kept
   post-processor gets that post-processor back; when all twenty are held the
   user gets a private one that lives as long as its wrapper. Destroying the
   manager destroys the cached post-processors, so every wrapper of a manager
   is destroyed before the manager. */
#ifndef LUPEX_IMAGING_PP_WRAPPER_H
#define LUPEX_IMAGING_PP_WRAPPER_H

#include "convert/mpp.h"
#include "imaging/imaging.h"

LUPEX_BEGIN_DECLS

/* A user's hold on a cached (or private) post-processor. */
typedef struct MdPPWrapper MdPPWrapper;

/* Gets a post-processor for the request. Writes pass type 0, mode 256 and
   alpha 255 into *param. A source whose id has bit 30 set (indexed, YUV,
   grey, semi-planar) gets the library's default palette in its description
   (entry 0 white, entry 1 black, the other 254 black), except an indexed
   source that brings its own. Requests are compared field by field; a palette
   only for indexed sources. On success *wrapper and *handle are set; the
   handle is used with MPPAlign and MPProcess until MdPPWrapperDestroy and
   never destroyed by the caller. Returns 0; 2 for null arguments or manager;
   4 without memory; MPPCreate's status (1 when it gave no handle). */
LUPEX_API MStatus MdPPWrapperCreateEx(OMCM_CMgr* manager, MdPPWrapper** wrapper,
                                      MPP_IMAGE_DESC* destination, MPP_IMAGE_DESC* source,
                                      MPP_PARAM* param, MPP_HANDLE* handle);
/* As MdPPWrapperCreateEx on copies of the descriptions whose YUV or grey colour
   space is replaced by global data 0x92000010 when 0x92000011 is non-zero. */
LUPEX_API MStatus MdPPWrapperCreateEx_Plus(OMCM_CMgr* manager, MdPPWrapper** wrapper,
                                           MPP_IMAGE_DESC* destination, MPP_IMAGE_DESC* source,
                                           MPP_PARAM* param, MPP_HANDLE* handle);
/* Reserves a cache entry without a post-processor; the caller may create one
   into the cell of MdPPWrapperGetPPAddress. Returns 0; 2 for null arguments;
   4 without memory or when all twenty entries are held. */
LUPEX_API MStatus MdPPWrapperCreate(OMCM_CMgr* manager, MdPPWrapper** wrapper);
/* 0 and the wrapper's handle cell; 2 for a null argument or no cell. */
LUPEX_API MStatus MdPPWrapperGetPPAddress(MdPPWrapper* wrapper, MPP_HANDLE** cell);
/* Releases the hold (a private post-processor is destroyed). Always 0. */
LUPEX_API MStatus MdPPWrapperDestroy(MdPPWrapper* wrapper);

/* Fills zeroed descriptions and parameters for a bitmap-to-bitmap conversion:
   the rectangles' sizes (whole bitmaps when null, absolute heights), mode 256,
   bilinear interpolation. Returns 0; 2 for null bitmaps, records, or heights
   that are zero or of different signs. */
LUPEX_API MStatus MdUtilInitPPPara(const MdBitmap* src, const MdBitmap* dst,
                                   const MIntRect* srcRect, const MIntRect* dstRect,
                                   MPP_PARAM* param, MPP_IMAGE_DESC* srcDesc,
                                   MPP_IMAGE_DESC* dstDesc);

LUPEX_END_DECLS

#endif
