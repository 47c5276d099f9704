// The make call's output: the engine's image wrapped as a bitmap and written
// as a JPEG file.
#include <sys/stat.h>

#include "frontend/frame_geometry.h"
#include "frontend/log.h"
#include "frontend/lupex.h"

struct timeval start;
int32_t timeuse = 0;

// "end" is also the linker's mark after an executable's data: an executable
// linked with a library that refers to "end" gets that mark defined under the
// name, and the library's own reference then binds to it (a 16-byte write past
// the executable's data). The library writes the record through a name of its
// own; "end" is exported as an alias of it.
extern "C" struct timeval lupexEngineEnd;
struct timeval lupexEngineEnd;
extern "C" __attribute__((alias("lupexEngineEnd"))) struct timeval end;

namespace lupex::frontend {
namespace {

// A failed encoding leaves no partial file behind; only a regular file is
// removed (the path may name a device or a link the caller made).
void RemovePartialOutput(const char* path) {
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) MStreamFileDeleteS(path);
}

}  // namespace
}  // namespace lupex::frontend

using namespace lupex::frontend;

MStatus ReadYUVFileToBitmap(uint8_t* buffer, MdBitmap* bitmap, int32_t width, int32_t height) {
    if (!bitmap) return MERR_INVALID_PARAM;
    SemiPlanarLayout layout;
    if (!LayoutOutputImage(width, height, &layout)) return MERR_INVALID_PARAM;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pitch[0] = bitmap->pitch[1] = bitmap->pitch[2] = layout.pitch;
    bitmap->plane[0] = buffer;
    uint8_t* chroma = buffer ? buffer + int64_t(height) * layout.pitch : nullptr;
    if (mImageFormat == LUPEX_RAW_NV21) {
        bitmap->colorId = MD_COLOR_NV21;
        LUPEX_LOG("ReadYUVFileToBitmap NV21");
        bitmap->plane[2] = chroma;
        bitmap->plane[1] = chroma ? chroma + 1 : nullptr;
    } else {
        bitmap->colorId = MD_COLOR_NV12;
        LUPEX_LOG("ReadYUVFileToBitmap NV12");
        bitmap->plane[1] = chroma;
        bitmap->plane[2] = chroma ? chroma + 1 : nullptr;
    }
    return MOK;
}

void YUVToJpeg(const char* outputPath, uint8_t** buffer, int32_t width, int32_t height) {
    LUPEX_LOG("YUVToJpeg start, %dx%d\n", width, height);
    MdBitmap bitmap{};
    LUPEX_LOG("ReadYUVFileToBitmap, YUV->Bitmap\n");
    ReadYUVFileToBitmap(buffer ? *buffer : nullptr, &bitmap, width, height);

    LUPEX_LOG("MStreamOpenFromFile, open JPEG\n");
    MStream* stream = outputPath ? MStreamOpenFromFileS(outputPath, MSTREAM_MODE_WRITE) : nullptr;
    if (stream) {
        LUPEX_LOG("MdBitmapSave, Bitmap(YUV)->JPEG\n");
        const MStatus status = MdBitmapSave(ghOMCM, stream, MD_FILE_FORMAT_JPEG, &bitmap);
        if (status != MOK)
            LUPEX_LOG("error : MdBitmapSave fail %d", status);
        else
            LUPEX_LOG("Lupex YUVToJpeg end\n");
        MStreamClose(stream);
        if (status != MOK) RemovePartialOutput(outputPath);
    }

    if (ghOMCM) {
        DestroyOMCM(ghOMCM);
        ghOMCM = nullptr;
    }
    if (bitmap.plane[0]) {
        LUPEX_LOG("MdBitmapFree bmpYUV");
        MdBitmapFree(&bitmap);
    } else if (buffer) {
        MMemFree(nullptr, *buffer);
    }
    if (buffer) *buffer = nullptr;
}
