// Borrowing a Java string or byte array for the length of a native method:
// taken without asking for a copy flag, given back exactly once (at the latest
// when the holder goes out of scope).
#pragma once

#include <jni.h>

#include <cstdint>

#include "frontend/log.h"

namespace lupex::frontend {

// The modified UTF-8 bytes of a Java string; chars() is NULL for a NULL
// string or when the VM cannot provide them.
class JavaString {
  public:
    JavaString(JNIEnv* env, jstring string)
        : env_(env),
          string_(string),
          chars_(env && string ? env->GetStringUTFChars(string, nullptr) : nullptr) {}
    ~JavaString() { Release(); }
    JavaString(const JavaString&) = delete;
    JavaString& operator=(const JavaString&) = delete;

    const char* chars() const { return chars_; }
    void Release() {
        if (chars_) env_->ReleaseStringUTFChars(string_, chars_);
        chars_ = nullptr;
    }

  private:
    JNIEnv* env_;
    jstring string_;
    const char* chars_;
};

// The elements of a Java byte array; bytes() is NULL when the VM cannot
// provide them. Giving them back (mode 0) is logged.
class JavaBytes {
  public:
    JavaBytes(JNIEnv* env, jbyteArray array)
        : env_(env), array_(array), bytes_(env->GetByteArrayElements(array, nullptr)) {}
    ~JavaBytes() { Release(); }
    JavaBytes(const JavaBytes&) = delete;
    JavaBytes& operator=(const JavaBytes&) = delete;

    uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(bytes_); }
    void Release() {
        if (!bytes_) return;
        env_->ReleaseByteArrayElements(array_, bytes_, 0);
        bytes_ = nullptr;
        LUPEX_LOG("ReleaseByteArrayElements");
    }

  private:
    JNIEnv* env_;
    jbyteArray array_;
    jbyte* bytes_;
};

}  // namespace lupex::frontend
