// Test harness of the camera front end without a Java VM: a JNIEnv whose
// function table holds only the calls the front end may make (any other call
// is a NULL slot and crashes the test), the log records the front end writes,
// and a fixture that starts and ends every test with an empty frame table.
#pragma once

#include <android/log.h>
#include <jni.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "frontend/intake.h"
#include "frontend/lupex.h"
#include "frontend/lupex_jni.h"

namespace lupex::test {

// Log records in order.
using Lines = std::vector<std::string>;

// A record as the library formats it.
inline std::string Format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// The Java methods that add frames.
inline constexpr auto kAddFile = Java_com_example_lupex_Lupex_addPicFromFile;
inline constexpr auto kAddRawFile = Java_com_example_lupex_Lupex_addPicFromRawFile;
inline constexpr auto kAddFolder = Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromFolder;
inline constexpr auto kAddJpeg = Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromJpegBuffer;
inline constexpr auto kAddRaw = Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromRawBuffer;

// A Java string or byte array as the fake VM holds it. failGet makes the VM
// answer NULL, as it does when it runs out of memory.
struct FakeString {
    std::string utf;
    bool failGet = false;
};
struct FakeArray {
    std::vector<uint8_t> bytes;
    bool failGet = false;
};

class FakeJni {
  public:
    FakeJni() {
        table_.GetStringUTFChars = &GetStringUTFChars;
        table_.ReleaseStringUTFChars = &ReleaseStringUTFChars;
        table_.GetArrayLength = &GetArrayLength;
        table_.GetByteArrayElements = &GetByteArrayElements;
        table_.ReleaseByteArrayElements = &ReleaseByteArrayElements;
        env_.functions = &table_;
        current_ = this;
    }
    ~FakeJni() {
        EXPECT_EQ(stringsOut_, 0) << "strings not given back";
        EXPECT_EQ(arraysOut_, 0) << "arrays not given back";
        current_ = nullptr;
    }
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &env_; }
    static jstring Str(FakeString* s) { return reinterpret_cast<jstring>(s); }
    static jbyteArray Arr(FakeArray* a) { return reinterpret_cast<jbyteArray>(a); }
    // Release modes other than 0 seen so far.
    int otherReleaseModes() const { return otherModes_; }
    int arrayGets() const { return arrayGets_; }

  private:
    // Strings and elements are copies in blocks of their own, freed on
    // release, so that the sanitizers see any use after the release.
    static const char* GetStringUTFChars(JNIEnv*, jstring s, jboolean* isCopy) {
        EXPECT_EQ(isCopy, nullptr);
        auto* fake = reinterpret_cast<FakeString*>(s);
        if (fake->failGet) return nullptr;
        ++current_->stringsOut_;
        return strdup(fake->utf.c_str());
    }
    static void ReleaseStringUTFChars(JNIEnv*, jstring, const char* chars) {
        --current_->stringsOut_;
        std::free(const_cast<char*>(chars));
    }
    static jsize GetArrayLength(JNIEnv*, jarray a) {
        return jsize(reinterpret_cast<FakeArray*>(a)->bytes.size());
    }
    static jbyte* GetByteArrayElements(JNIEnv*, jbyteArray a, jboolean* isCopy) {
        EXPECT_EQ(isCopy, nullptr);
        auto* fake = reinterpret_cast<FakeArray*>(a);
        ++current_->arrayGets_;
        if (fake->failGet) return nullptr;
        ++current_->arraysOut_;
        auto* copy = static_cast<jbyte*>(std::malloc(fake->bytes.size() + 1));
        std::memcpy(copy, fake->bytes.data(), fake->bytes.size());
        return copy;
    }
    static void ReleaseByteArrayElements(JNIEnv*, jbyteArray a, jbyte* elements, jint mode) {
        auto* fake = reinterpret_cast<FakeArray*>(a);
        if (mode != 0) ++current_->otherModes_;
        std::memcpy(fake->bytes.data(), elements, fake->bytes.size());
        std::free(elements);
        --current_->arraysOut_;
    }

    JNINativeInterface_ table_{};
    JNIEnv env_{};
    int stringsOut_ = 0, arraysOut_ = 0, arrayGets_ = 0, otherModes_ = 0;
    static inline FakeJni* current_ = nullptr;
};

// The log records written while it exists; every record must be the front
// end's (priority 3, tag "Lupex").
class LogCapture {
  public:
    LogCapture() { lupexlog_set_sink(&Sink, this); }
    ~LogCapture() { lupexlog_set_sink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The records so far, and forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

  private:
    static void Sink(int prio, const char* tag, const char* text, void* user) {
        EXPECT_EQ(prio, ANDROID_LOG_DEBUG);
        EXPECT_STREQ(tag, "Lupex");
        static_cast<LogCapture*>(user)->lines_.emplace_back(text);
    }
    std::vector<std::string> lines_;
};

// Empties the table, drops the component manager and restores the raw format
// the library starts with.
inline void ResetFrontend() {
    lupex::frontend::EmptyFrameTable();
    if (ghOMCM) DestroyOMCM(ghOMCM);
    ghOMCM = nullptr;
    mImageFormat = LUPEX_RAW_NV21;
}

// Every test starts and ends with an empty table; log_ holds the records the
// test's own calls wrote.
class FrontendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFrontend();
        log_.Take();
    }
    void TearDown() override { ResetFrontend(); }

    LogCapture log_;
};

// A JPEG made by cjpeg (quality 90, 4:2:0) from a committed photograph.
inline std::vector<uint8_t> CjpegOf(const std::string& ppm, const TempDir& dir,
                                    const std::string& name, const std::string& options = "") {
    const std::string out = dir / name;
    Run("cjpeg -quality 90 " + options + " -outfile " + out + " " +
        (DataDir() / "jpeg" / ppm).string());
    return ReadFile(out);
}

// Planar Y, U, V (4:2:0) of a JPEG as TurboJPEG decodes it, scaled by its
// own means to width x height; planes without padding. Empty planes when
// TurboJPEG cannot decode it at that size.
struct Yuv {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
};
inline Yuv TurboYuv(const std::vector<uint8_t>& jpeg, int width, int height) {
    Yuv out;
    tjhandle tj = tjInitDecompress();
    int w, h, sub, space;
    if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space) == 0 &&
        sub == TJSAMP_420) {
        // TurboJPEG pads its planes to whole chroma samples.
        std::vector<uint8_t> planes[3];
        unsigned char* ptrs[3];
        int strides[3];
        for (int k = 0; k < 3; ++k) {
            strides[k] = tjPlaneWidth(k, width, sub);
            planes[k].resize(size_t(strides[k]) * tjPlaneHeight(k, height, sub));
            ptrs[k] = planes[k].data();
        }
        if (tjDecompressToYUVPlanes(tj, jpeg.data(), jpeg.size(), ptrs, width, strides, height,
                                    0) == 0) {
            out.width = width;
            out.height = height;
            const int cw = (width + 1) / 2, ch = (height + 1) / 2;
            for (int r = 0; r < height; ++r)
                out.y.insert(out.y.end(), &planes[0][size_t(r) * strides[0]],
                             &planes[0][size_t(r) * strides[0]] + width);
            for (int r = 0; r < ch; ++r) {
                out.u.insert(out.u.end(), &planes[1][size_t(r) * strides[1]],
                             &planes[1][size_t(r) * strides[1]] + cw);
                out.v.insert(out.v.end(), &planes[2][size_t(r) * strides[2]],
                             &planes[2][size_t(r) * strides[2]] + cw);
            }
        }
    }
    tjDestroy(tj);
    return out;
}

}  // namespace lupex::test
