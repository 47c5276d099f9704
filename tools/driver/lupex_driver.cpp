// Runs one burst on the command line through the library's Java native
// methods, as the camera application's Java code calls them, with a JNIEnv of
// its own that hands out C strings:
//
//   lupex_driver <output.jpg> <zoom> <width> <height> <frame.jpg | folder>...
//
// Files are added with Lupex.addPicFromFile and folders with
// FeatureLupex.addPicFromFolder, in the order given; then makeLupex writes the
// zoomed JPEG. The library's log goes to standard error. Exit status: 0 when
// the output was written, 1 when a frame was refused or nothing was written,
// 2 for a bad command line.
#include <jni.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/lupex_jni.h"

namespace {

// Strings are the program's own C strings: the JNIEnv gives them out as they
// are and takes them back without freeing.
const char* GetStringUTFChars(JNIEnv*, jstring s, jboolean*) {
    return reinterpret_cast<const char*>(s);
}
void ReleaseStringUTFChars(JNIEnv*, jstring, const char*) {}

jstring JavaString(const char* s) {
    return reinterpret_cast<jstring>(const_cast<char*>(s));
}

bool ParseInt(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 1 || v > 1 << 16) return false;
    *out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    char* end = nullptr;
    const float zoom = argc > 2 ? std::strtof(argv[2], &end) : 0.0f;
    if (argc < 6 || !end || *end || !ParseInt(argv[3], &width) || !ParseInt(argv[4], &height)) {
        std::fprintf(stderr,
                     "usage: %s <output.jpg> <zoom> <width> <height> <frame.jpg | folder>...\n",
                     argv[0]);
        return 2;
    }
    JNINativeInterface_ functions{};
    functions.GetStringUTFChars = GetStringUTFChars;
    functions.ReleaseStringUTFChars = ReleaseStringUTFChars;
    JNIEnv env{};
    env.functions = &functions;

    for (int i = 5; i < argc; ++i) {
        struct stat info;
        const bool folder = stat(argv[i], &info) == 0 && S_ISDIR(info.st_mode);
        const jint status = folder ? Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromFolder(
                                         &env, nullptr, JavaString(argv[i]), width, height)
                                   : Java_com_example_lupex_Lupex_addPicFromFile(
                                         &env, nullptr, JavaString(argv[i]), width, height);
        if (status != 0) {
            std::fprintf(stderr, "%s: status %d\n", argv[i], int(status));
            return 1;
        }
    }
    // A file left from an earlier run must not pass for this run's result.
    struct stat before;
    const bool existed = stat(argv[1], &before) == 0;
    Java_com_kelto_camera_shotdeck_FeatureLupex_makeLupex(&env, nullptr, JavaString(argv[1]), zoom);
    struct stat after;
    if (stat(argv[1], &after) != 0 || !S_ISREG(after.st_mode)) return 1;
    const bool rewritten = !existed || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                           after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
    return rewritten ? 0 : 1;
}
