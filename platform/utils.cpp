// Utility kit: version texts, number text, pixel sizes by format code, fitting
// a rectangle into bounds, and file-name helpers.
#include "platform/internal.h"

#include <algorithm>
#include <cstring>

using namespace lupex::platform;

int32_t ODK_U2Str(uint32_t value, char* dst, uint32_t size) {
    if (!dst || size == 0) return 0;
    char digits[10];  // 4294967295 has 10
    int32_t n = 0;
    do digits[n++] = char('0' + value % 10);
    while ((value /= 10) != 0);
    // Keeps the leading digits when the buffer is short.
    const int32_t keep = uint32_t(n) < size ? n : int32_t(size - 1);
    for (int32_t i = 0; i < keep; ++i) dst[i] = digits[n - 1 - i];
    dst[keep] = '\0';
    return keep;
}

MStatus ODK_FormatVersionInfo(uint32_t major, uint32_t minor, uint32_t build, const char* text,
                              char* dst, uint32_t size) {
    if (!text || !dst || size == 0) return MERR_INVALID_PARAM;
    dst[0] = '\0';
    // Each number needs room for its digits, the separator after it and a terminator.
    uint32_t pos = 0;
    uint32_t room = size;
    const uint32_t numbers[3] = {major, minor, build};
    for (int i = 0; i < 3; ++i) {
        uint32_t n = uint32_t(ODK_U2Str(numbers[i], dst + pos, room));
        if (n + 1 >= room) return MERR_BUFFER_TOO_SMALL;
        if (i < 2) {
            dst[pos + n] = '.';
            dst[pos + n + 1] = '\0';
        }
        pos += n + 1;
        room -= n + 1;
    }
    if (!*text) return MOK;
    dst[pos - 1] = '.';
    // The text is cut silently to the room left (terminator included).
    size_t copy = std::min<size_t>(strlen(text), room - 1);
    memcpy(dst + pos, text, copy);
    dst[pos + copy] = '\0';
    return MOK;
}

MStatus ODKUTILS_GetVersionInfo(int32_t* major, int32_t* minor, int32_t* build, char* text,
                                int32_t size) {
    if (major) *major = 1;
    if (minor) *minor = 2;
    if (build) *build = 0;
    if (text) ODK_FormatVersionInfo(1, 2, 0, "01302007", text, size > 0 ? uint32_t(size) : 0);
    return MOK;
}

// Codes 5 and 6 are the 16-bit formats; every other code is 24-bit.
int32_t ODK_GetColorDepth(int32_t code) {
    return (code == 5 || code == 6) ? 16 : 24;
}
int32_t ODK_GetPixelBytes(int32_t code) {
    return (code == 5 || code == 6) ? 2 : 3;
}

namespace {

// A span of n units centred in the `room` units from `lo`: *first and *last
// (one past it). A span scaled down to nothing keeps the unit before its place.
void CentreSpan(int64_t lo, int64_t room, int64_t n, int32_t* first, int32_t* last) {
    const int64_t start = lo + ((room - n) >> 1);
    *last = int32_t(start + n);
    *first = int32_t(n == 0 ? start - 1 : start);
}

}  // namespace

MStatus ODK_GetFitinSize(const MIntRect* bounds, MIntRect* rect, int32_t* scale) {
    if (!bounds || !rect || ODK_IsRectEmpty(bounds) || ODK_IsRectEmpty(rect))
        return MERR_INVALID_PARAM;
    // Widths of caller rectangles can exceed int32 (and so can the products).
    const int64_t w = int64_t(rect->right) - rect->left;
    const int64_t h = int64_t(rect->bottom) - rect->top;
    const int64_t bw = int64_t(bounds->right) - bounds->left;
    const int64_t bh = int64_t(bounds->bottom) - bounds->top;
    const int64_t left = bounds->left, top = bounds->top;
    if (w <= bw && h <= bh) {
        CentreSpan(left, bw, w, &rect->left, &rect->right);
        CentreSpan(top, bh, h, &rect->top, &rect->bottom);
        if (scale) *scale = 1000;
        return MOK;
    }
    const int64_t sx = bw * 1000 / w;
    const int64_t sy = bh * 1000 / h;
    int64_t factor;
    if (sx > sy) {
        factor = sy;
        rect->top = bounds->top;
        rect->bottom = bounds->bottom;
        CentreSpan(left, bw, w * sy / 1000, &rect->left, &rect->right);
    } else {
        factor = sx;
        rect->left = bounds->left;
        rect->right = bounds->right;
        CentreSpan(top, bh, h * sx / 1000, &rect->top, &rect->bottom);
    }
    if (scale) *scale = int32_t(factor);
    return MOK;
}

const char* ODK_GetFileExt(const char* path) {
    if (!path) return nullptr;
    for (size_t i = strlen(path); i-- > 0;) {
        if (path[i] == '.') return path + i;
        if (path[i] == '/' || path[i] == '\\') return nullptr;
    }
    return nullptr;
}

MStatus ODK_SplitFullPath(MMemHandle h, const char* path, char* dir, char* name, char* ext) {
    constexpr size_t kWorkBytes = 256;
    for (char* out : {dir, name, ext})
        if (out) out[0] = '\0';
    if (!path || !*path) return MERR_INVALID_PARAM;
    const size_t len = strlen(path);
    if (len >= kWorkBytes) return MERR_INVALID_PARAM;
    MemBlock block = MemBlock::Alloc(h, kWorkBytes);
    if (!block) return MERR_NO_MEMORY;
    char* work = block.as<char>();
    memcpy(work, path, len + 1);

    bool dotSeen = false;
    bool separatorSeen = false;
    for (size_t i = len; i-- > 0;) {
        const char c = work[i];
        if (c == '.' && !dotSeen) {
            if (ext) strcpy(ext, work + i);
            work[i] = '\0';
            dotSeen = true;
        } else if (c == '/' || c == '\\') {
            if (name && work[i + 1]) strcpy(name, work + i + 1);
            work[i + 1] = '\0';
            if (dir) strcpy(dir, work);
            work[0] = '\0';
            separatorSeen = true;
            break;
        }
    }
    if (!separatorSeen && name && !name[0]) strcpy(name, work);
    return MOK;
}
