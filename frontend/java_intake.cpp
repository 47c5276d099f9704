// The Java native methods that add frames, and the folder walk behind
// addPicFromFolder.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "frontend/intake.h"
#include "frontend/java_env.h"
#include "frontend/log.h"
#include "frontend/lupex_jni.h"

namespace lupex::frontend {
namespace {

// The form of a path the folder walk opens: a regular file, or a symbolic
// link that resolves to one. FIFOs, devices and sockets are never opened (a
// FIFO would block the walk).
bool IsFrameFile(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return false;
    if (S_ISREG(info.st_mode)) return true;
    return S_ISLNK(info.st_mode) && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The methods that take a file or folder name: 5 without one; otherwise the
// name and the stated size are logged (inputLine: "...%s %dx%d") and add
// runs on the name.
template <typename Add>
jint AddNamed(JNIEnv* env, jstring path, const char* inputLine, jint width, jint height, Add add) {
    JavaString name(env, path);
    if (!name.chars()) return MERR_BAD_STATE;
    LUPEX_LOG(inputLine, name.chars(), width, height);
    return add(name.chars());
}

}  // namespace

MStatus AddFolder(const char* folder, int32_t width, int32_t height) {
    DIR* dir = opendir(folder);
    if (!dir) {
        LUPEX_LOG("Can't open directory: %s", folder);
        return MERR_INVALID_PARAM;
    }
    MStatus status = MOK;
    while (status == MOK) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        char path[256];
        const int n = std::snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        if (n < 0 || n >= int(sizeof path)) {
            status = MERR_INVALID_PARAM;
        } else if (IsFrameFile(path)) {
            status = addPicFromFile(path, width, height);
        }
    }
    closedir(dir);
    return status;
}

}  // namespace lupex::frontend

using namespace lupex::frontend;

jint Java_com_example_lupex_Lupex_addPicFromRawFile(JNIEnv* env, jclass, jstring path, jint width,
                                                    jint height, jint align, jint format) {
    return AddNamed(env, path, "input yuv Image: %s %dx%d", width, height, [&](const char* name) {
        return addPicFromRawFile(name, width, height, align, format);
    });
}

jint Java_com_example_lupex_Lupex_addPicFromFile(JNIEnv* env, jclass, jstring path, jint width,
                                                 jint height) {
    return AddNamed(env, path, "input jpeg Image: %s %dx%d", width, height,
                    [&](const char* name) { return addPicFromFile(name, width, height); });
}

jint Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromFolder(JNIEnv* env, jclass,
                                                                  jstring folder, jint width,
                                                                  jint height) {
    return AddNamed(env, folder, "inputFolder: %s %dx%d", width, height,
                    [&](const char* name) { return AddFolder(name, width, height); });
}

jint Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromJpegBuffer(JNIEnv* env, jclass,
                                                                      jbyteArray jpeg, jint width,
                                                                      jint height) {
    if (!env || !jpeg) return MERR_BAD_STATE;
    JavaBytes bytes(env, jpeg);
    const jsize length = env->GetArrayLength(jpeg);
    LUPEX_LOG("jpeg buffer length: %d", length);
    // Without the elements there is nothing to decode: the VM is out of memory.
    if (!bytes.bytes()) return MERR_NO_MEMORY;
    MdBitmap bitmap{};
    const MStatus status = addPicFromBuffer(bytes.bytes(), length, &bitmap, width, height);
    bytes.Release();
    return status;
}

jint Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromRawBuffer(JNIEnv* env, jclass,
                                                                     jbyteArray frame, jint width,
                                                                     jint height, jint align,
                                                                     jint format) {
    if (!env || !frame) return MERR_BAD_STATE;
    JavaBytes bytes(env, frame);
    const jsize length = env->GetArrayLength(frame);
    LUPEX_LOG("raw buffer length: %d", length);
    // The table keeps frames beyond the call: the array's bytes are copied.
    uint8_t* copy = nullptr;
    if (bytes.bytes() && length > 0) {
        copy = static_cast<uint8_t*>(MMemAlloc(nullptr, length));
        if (!copy) return MERR_INVALID_PARAM;
        std::memcpy(copy, bytes.bytes(), size_t(length));
    }
    bytes.Release();
    const MStatus status = AddRawFrame(copy, length, width, height, align, format);
    if (status != MOK) MMemFree(nullptr, copy);
    return status;
}
