// The allow-lists through which public image-library functions filter their
// statuses: the first code replaces every code not on the list.
#pragma once

#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {

// Ties each array of status codes to its length, so that FilterStatus can pass both to
// MdUtilConvertErrorCode. A public function runs its inner work first and filters the resulting
// status once, on the way out, with the list made for its kind of operation.
struct MdErrorAllowList {
    const int32_t* codes;
    int32_t count;
};

// Keep 2 at the front when editing: an unlisted code turns into it, so another first entry changes
// what callers see.
inline constexpr int32_t kFillCodes[] = {2, 4, 3};
inline constexpr int32_t kSaveCodes[] = {2, 4, 3, 0x1007, 0x1004};
inline constexpr int32_t kLoadCodes[] = {2, 4, 3, 0x1005, 0x1006, 0x1008};
inline constexpr int32_t kFileResizeCodes[] = {2, 4, 3, 0x1001, 0x1008, 0x1005, 0x1006, 0x1007};
inline constexpr int32_t kFormatQueryCodes[] = {2, 4, 0x1005, 0x1006};
inline constexpr int32_t kInfoQueryCodes[] = {2, 4, 3, 0x1005, 0x1006};
inline constexpr int32_t kTransformCodes[] = {2, 4, 3};
// Code 4 is missing here, so a mask function reports it as 2.
inline constexpr int32_t kMaskCodes[] = {2, 3};

// N is deduced from the array, so the count follows when a code is added.
template <size_t N>
constexpr MdErrorAllowList AllowList(const int32_t (&codes)[N]) {
    return {codes, int32_t(N)};
}

inline constexpr MdErrorAllowList kFillAllowList = AllowList(kFillCodes);
inline constexpr MdErrorAllowList kSaveAllowList = AllowList(kSaveCodes);
inline constexpr MdErrorAllowList kLoadAllowList = AllowList(kLoadCodes);
inline constexpr MdErrorAllowList kFileResizeAllowList = AllowList(kFileResizeCodes);
inline constexpr MdErrorAllowList kFormatQueryAllowList = AllowList(kFormatQueryCodes);
inline constexpr MdErrorAllowList kInfoQueryAllowList = AllowList(kInfoQueryCodes);
inline constexpr MdErrorAllowList kTransformAllowList = AllowList(kTransformCodes);
inline constexpr MdErrorAllowList kMaskAllowList = AllowList(kMaskCodes);

inline MStatus FilterStatus(MStatus code, const MdErrorAllowList& list) {
    return MdUtilConvertErrorCode(code, list.codes, list.count);
}

}  // namespace lupex::imaging
