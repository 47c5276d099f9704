// Byte-string wrappers, 16-bit string helpers and case folding of A to Z.
#include "platform/internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lupex::platform {
namespace {

// The interfaces are 32-bit: a value beyond int32 saturates as a 32-bit strtol would.
int32_t SaturateInt32(long long v) {
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

constexpr unsigned char FoldLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

template <typename Char, typename Fold>
MStatus FoldString(Char* s, Fold fold) {
    if (!s) return MERR_INVALID_PARAM;
    for (; *s; ++s) *s = fold(*s);
    return MOK;
}

template <typename Char>
Char ToLowerAscii(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? Char(c + ('a' - 'A')) : c;
}
template <typename Char>
Char ToUpperAscii(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? Char(c - ('a' - 'A')) : c;
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

int32_t MStoi(const char* s) {
    return SaturateInt32(strtol(s, nullptr, 10));
}
int32_t MStol(const char* s) {
    return SaturateInt32(strtol(s, nullptr, 10));
}
int64_t MStoi64(const char* s) {
    return atoll(s);
}
int32_t MSCsLen(const char* s) {
    return static_cast<int32_t>(strlen(s));
}
char* MSCsStr(const char* s, const char* pattern) {
    return const_cast<char*>(strstr(s, pattern));
}
char* MSCsChr(const char* s, int32_t c) {
    return const_cast<char*>(strchr(s, c & 0xFF));
}
char* MSCsRChr(const char* s, int32_t c) {
    return const_cast<char*>(strrchr(s, c & 0xFF));
}
char* MSCsCat(char* dst, const char* src) {
    return strcat(dst, src);
}
char* MSCsCpy(char* dst, const char* src) {
    return strcpy(dst, src);
}

char* MSCsNCpy(char* dst, const char* src, int32_t n) {
    return n > 0 ? strncpy(dst, src, size_t(n)) : dst;
}

int32_t MSCsCmp(const char* a, const char* b) {
    return strcmp(a, b);
}

int32_t MSCsNCmp(const char* a, const char* b, int32_t n) {
    return n > 0 ? strncmp(a, b, size_t(n)) : 0;
}

// strcasecmp folds by the locale; these fold A to Z only.
int32_t MSCsNICmp(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        unsigned char ca = FoldLower(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return int32_t(ca) - int32_t(cb);
        if (ca == 0) break;
    }
    return 0;
}

int32_t MSCsICmp(const char* a, const char* b) {
    return MSCsNICmp(a, b, INT32_MAX);
}

uint32_t MSCsToUL(const char* s, char** end, int32_t base) {
    // strtoul on a 32-bit long: a magnitude beyond 32 bits gives 0xFFFFFFFF, a
    // negated one wraps modulo 2^32.
    errno = 0;
    unsigned long long v = strtoull(s, end, base);
    if (errno == ERANGE) return UINT32_MAX;
    if (v <= UINT32_MAX) return static_cast<uint32_t>(v);
    // Only a '-' makes a value beyond 32 bits a negated small one.
    const char* p = s;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != '-') return UINT32_MAX;
    unsigned long long magnitude = 0ull - v;
    return magnitude <= UINT32_MAX ? static_cast<uint32_t>(v) : UINT32_MAX;
}

int32_t MSSprintf(char* dst, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vsprintf(dst, format, ap);
    va_end(ap);
    return n;
}

int32_t MWCsLen(const uint16_t* s) {
    if (!s) return 0;
    int32_t n = 0;
    while (s[n]) ++n;
    return n;
}

uint16_t* MWCsStr(const uint16_t* s, const uint16_t* pattern) {
    if (!s || !pattern) return nullptr;
    if (!*pattern) return const_cast<uint16_t*>(s);
    for (; *s; ++s) {
        int32_t i = 0;
        while (pattern[i] && s[i] == pattern[i]) ++i;
        if (!pattern[i]) return const_cast<uint16_t*>(s);
    }
    return nullptr;
}

uint16_t* MWCsCpy(uint16_t* dst, const uint16_t* src) {
    if (!dst || !src) return nullptr;
    if (dst == src) return dst;
    int32_t i = 0;
    do dst[i] = src[i];
    while (src[i++]);
    return dst;
}

uint16_t* MWCsCat(uint16_t* dst, const uint16_t* src) {
    if (!dst || !src) return nullptr;
    MWCsCpy(dst + MWCsLen(dst), src);
    return dst;
}

MStatus MSCsMakeLower(char* s) {
    return FoldString(s, ToLowerAscii<char>);
}
MStatus MSCsMakeUpper(char* s) {
    return FoldString(s, ToUpperAscii<char>);
}
MStatus MWCsMakeLower(uint16_t* s) {
    return FoldString(s, ToLowerAscii<uint16_t>);
}
MStatus MWCsMakeUpper(uint16_t* s) {
    return FoldString(s, ToUpperAscii<uint16_t>);
}
