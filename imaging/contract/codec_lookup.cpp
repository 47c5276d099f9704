// Lookup of codec components by role and codec type, and the translation of
// JPEG-library codes into library statuses.
#include "imaging/codec.h"
#include "imaging/contract/component_support.h"

#include <utility>

namespace lupex::imaging {
namespace {

// Enumerates the manager's components, keeps those that fit a key's role and codec type, and
// returns their ids from highest to lowest priority. Separate switches translate file formats to
// codec types and JPEG-library codes to statuses. The limit below also bounds the search:
// enumeration stops at the tenth match, so later components are not considered whatever their
// priority.
constexpr int kMaxMatches = 10;

// The library's quicksort by increasing priority. Callers rely on its exact
// tie behaviour: equal priorities keep their (increasing id) order.
void SortCodecComponents(OMCM_ComponentInfo* a, int lo, int hi) {
    // Recursion handles the part left of the pivot and the loop continues with the right part.
    while (lo < hi) {
        // The pivot's value is copied because its element moves with the swaps. Priorities 5, 3, 9
        // become 3, 5, 9 in one pass: j stops at the 3, the swap puts the pivot at index 1, and i
        // climbs to meet it there.
        const uint32_t pivot = a[lo].priority;
        int i = lo, j = hi;
        for (;;) {
            while (pivot <= a[j].priority && j > i) --j;
            std::swap(a[i], a[j]);
            if (j <= i) break;
            while (a[i].priority <= pivot && i < j) ++i;
            // After the swap above the pivot sits at j, so this exchange moves the larger element
            // right and brings the pivot back to i for the next round.
            if (a[i].priority > pivot) {
                std::swap(a[i], a[j]);
                continue;
            }
            break;
        }
        // Index i is now the pivot's final place, so both remaining ranges leave it out.
        SortCodecComponents(a, lo, i - 1);
        lo = i + 1;
    }
}

// The key packs a role and a codec type under two masks. The role must be equal, but a component
// registered for any codec type fits every type.
bool Matches(const OMCM_ComponentInfo& info, uint32_t key) {
    return info.role == (key & MD_COMPONENT_ROLE_MASK) &&
           (info.codecType == MD_CODEC_TYPE_ANY || info.codecType == (key & MD_CODEC_TYPE_MASK));
}

}  // namespace

MStatus ConvertResult(int32_t code, bool decoding) {
    switch (code) {
        case kJpegBadArgument:
        case kJpegRange:
            return MERR_INVALID_PARAM;
        case kJpegNoMemory:
            return MERR_NO_MEMORY;
        case kJpegUnsupported:
            return MERR_UNSUPPORTED;
        case kJpegBadData:
            // Bad data has no status of its own: it counts as a short read when decoding and as a
            // write failure when encoding.
            return decoding ? MERR_SHORT_READ : MERR_WRITE;
        case kJpegWrite:
            return MERR_WRITE;
        case kJpegAborted:
            return MERR_FAILED;
        default:
            // Codes not listed, success among them, pass through unchanged.
            return code;
    }
}

}  // namespace lupex::imaging

uint32_t MdUtilsFileFormatToCodecType(uint32_t fileFormat) {
    switch (fileFormat) {
        case MD_FILE_FORMAT_BMP:
            return MD_CODEC_TYPE_BMP;
        case MD_FILE_FORMAT_JPEG:
            return MD_CODEC_TYPE_JPEG;
        case MD_FILE_FORMAT_GIF:
            return MD_CODEC_TYPE_GIF;
        case MD_FILE_FORMAT_PNG:
            return MD_CODEC_TYPE_PNG;
        case MD_FILE_FORMAT_WBMP:
            return MD_CODEC_TYPE_WBMP;
        case MD_FILE_FORMAT_TIFF:
            return MD_CODEC_TYPE_TIFF;
        case MD_FILE_FORMAT_SWF:
            return MD_CODEC_TYPE_SWF;
        case MD_FILE_FORMAT_SVG:
            return MD_CODEC_TYPE_SVG;
        case MD_FILE_FORMAT_ICO:
            return MD_CODEC_TYPE_ICO;
        case MD_FILE_FORMAT_MBITMAP:
            return MD_CODEC_TYPE_MBITMAP;
        default:
            return MD_CODEC_TYPE_NONE;
    }
}

MStatus MdUtilsFindCodecComponents(OMCM_CMgr* manager, uint32_t key, uint32_t* ids, int32_t max) {
    using namespace lupex::imaging;
    if (!manager || !ids) return MERR_INVALID_PARAM;
    OMCM_ComponentInfo found[kMaxMatches] = {};
    int count = 0;
    OMCM_EnumContext* context = nullptr;
    if (OMCM_EnumComponentStart(manager, &context) == MOK) {
        // The slot at count is overwritten until it holds a match. A leftover non-match may stay
        // there, but it lies outside the range that is sorted.
        while (count < kMaxMatches &&
               OMCM_EnumComponentNext(manager, context, &found[count]) == MOK)
            if (Matches(found[count], key)) ++count;
        OMCM_EnumComponentEnd(manager, context);
    }
    // Also the answer when the enumeration could not be started.
    if (count == 0) return MERR_NO_COMPONENT;
    SortCodecComponents(found, 0, count - 1);
    // The sort is ascending, so reading from the end gives the highest priority first: priorities
    // 1, 5, 3 with max 2 yield the ids of 5 and 3. Slots past the matches are not written and no
    // count is returned, so callers must preset ids to recognise unused ones.
    for (int k = 0; k < count && k < max; ++k) ids[k] = found[count - 1 - k].id;
    return MOK;
}

MStatus MdUtilsDecodeConvertResult(int32_t code) {
    return lupex::imaging::ConvertResult(code, true);
}

MStatus MdUtilsEncodeConvertResult(int32_t code) {
    return lupex::imaging::ConvertResult(code, false);
}
