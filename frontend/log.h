// The front end's one report channel: a debug line under the library's tag.
#pragma once

#include <android/log.h>

namespace lupex::frontend {
inline constexpr char kLogTag[] = "Lupex";
}  // namespace lupex::frontend

#define LUPEX_LOG(...) \
    __android_log_print(ANDROID_LOG_DEBUG, ::lupex::frontend::kLogTag, __VA_ARGS__)
