// File format by the file name's extension.
#include "imaging/imaging.h"

namespace lupex::imaging {
namespace {

struct ExtensionFormat {
    const char* extension;
    uint32_t format;
};

constexpr ExtensionFormat kExtensions[] = {
    {"bmp", MD_FILE_FORMAT_BMP},   {"gif", MD_FILE_FORMAT_GIF},  {"ico", MD_FILE_FORMAT_ICO},
    {"icon", MD_FILE_FORMAT_ICO},  {"jpg", MD_FILE_FORMAT_JPEG}, {"jpeg", MD_FILE_FORMAT_JPEG},
    {"png", MD_FILE_FORMAT_PNG},   {"swf", MD_FILE_FORMAT_SWF},  {"svg", MD_FILE_FORMAT_SVG},
    {"svgz", MD_FILE_FORMAT_SVG},  {"tif", MD_FILE_FORMAT_TIFF}, {"tiff", MD_FILE_FORMAT_TIFF},
    {"wbmp", MD_FILE_FORMAT_WBMP},
};

}  // namespace
}  // namespace lupex::imaging

uint32_t MdUtilsGetFileType(const char* name) {
    if (!name) return MD_FILE_FORMAT_NONE;
    const int32_t length = MSCsLen(name);
    // Only the last dot counts, and a dot in the first position is part of
    // the name.
    int32_t dot = length - 1;
    while (dot > 0 && name[dot] != '.') --dot;
    if (dot <= 0) return MD_FILE_FORMAT_NONE;
    const char* extension = name + dot + 1;
    if (!*extension) return MD_FILE_FORMAT_NONE;
    for (const auto& e : lupex::imaging::kExtensions)
        if (MSCsICmp(extension, e.extension) == 0) return e.format;
    return MD_FILE_FORMAT_NONE;
}
