// Helpers shared by the unit tests: temporary folders, files, running oracle
// tools, simple image comparisons. Test code only (it may allocate freely).
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lupex::test {

// Folder of committed fixtures and of the build tree.
inline std::filesystem::path SourceDir() {
    return LUPEX_SOURCE_DIR;
}
inline std::filesystem::path DataDir() {
    return SourceDir() / "tests" / "data";
}
inline constexpr bool kSanitized = LUPEX_SANITIZED != 0;

// A fresh folder removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lupex-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::filesystem::path& p, const void* data, size_t n) {
    std::ofstream f(p, std::ios::binary);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}
inline void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& v) {
    WriteFile(p, v.data(), v.size());
}

struct CommandResult {
    int status = -1;     // exit status, -1 when the command could not run
    std::string output;  // standard output
};

// Runs a shell command (test fixtures only: arguments are the test's own).
inline CommandResult Run(const std::string& command) {
    CommandResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// True when an oracle tool is on PATH. Tests that need one fail, never skip,
// when it is missing: CI installs every oracle.
inline bool HaveTool(const std::string& tool) {
    return Run("command -v " + tool + " >/dev/null 2>&1").status == 0;
}
#define LUPEX_REQUIRE_TOOL(tool) \
    ASSERT_TRUE(::lupex::test::HaveTool(tool)) << "oracle tool missing: " << (tool)

// The process's peak resident size so far, in bytes. A test that must not
// touch much memory compares it before and after (ctest runs every test in
// a process of its own).
inline int64_t PeakRssBytes() {
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return int64_t(u.ru_maxrss) * 1024;
}

// The Debian interpreter, which has numpy, OpenCV and Pillow (not a user's).
inline const char* Python() {
    return "/usr/bin/python3";
}

// Peak signal-to-noise ratio of two equally long 8-bit buffers (inf when equal).
inline double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    if (se == 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

inline int MaxAbsDiff(const uint8_t* a, const uint8_t* b, size_t n) {
    int m = 0;
    for (size_t i = 0; i < n; ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

// Deterministic pseudo-random bytes (xorshift), so failures reproduce.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    uint32_t Below(uint32_t n) { return n ? uint32_t(Next() % n) : 0; }
    void Fill(uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = uint8_t(Next() >> 24);
    }

  private:
    uint64_t s_;
};

}  // namespace lupex::test
