/*
 * Makes the header samples once and hands every test in the process the same set. The first call
 * of HeaderSamples runs Make, which looks for a folder named after a hash of its inputs, runs the
 * generator script if the manifest is not there, then parses the manifest and loads each file's
 * bytes. Failures of the script or the manifest are stored in the set's error text, so tests must
 * check that before they use the samples.
 */
#include "imaging/detect/header_samples.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace lupex::test::imaging {
namespace {

// A dash in the manifest becomes -1, the mark for a value that is not checked.
int Field(const std::string& s) {
    return s == "-" ? -1 : std::stoi(s);
}

// A name for the sample folder that changes with the script and the source
// image, so a stale set is never reused.
std::string SampleSetKey(const std::filesystem::path& script, const std::filesystem::path& png) {
    uint64_t h = 1469598103934665603ull;
    // Each byte is folded in by xor and then multiply, wrapping at 64 bits, with the script before
    // the image.
    for (const auto& p : {script, png})
        for (uint8_t b : ReadFile(p)) h = (h ^ b) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

HeaderSampleSet Make() {
    HeaderSampleSet set;
    const auto script = SourceDir() / "tests/imaging/detect/make_header_samples.py";
    const auto png = DataDir() / "imaging/chelsea_48x32.png";
    const std::filesystem::path root = std::filesystem::path(LUPEX_BINARY_DIR) / "tests/imaging";
    set.dir = root / ("header-samples-" + SampleSetKey(script, png));
    // Test processes run in parallel: the first one makes the set, under a
    // lock, aside, and renames it into place.
    const int lock = open((root / "header-samples.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    // Closing the descriptor drops the lock, on the error returns as well. If the lock file could
    // not be opened, the work goes on without a lock.
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) close(fd);
        }
    } unlock{lock};
    // Tested while the lock is held, so a process that waited finds the finished set and skips the
    // script.
    if (!std::filesystem::exists(set.dir / "samples.tsv")) {
        const auto work = root / ("header-samples.tmp." + std::to_string(getpid()));
        std::filesystem::remove_all(work);
        const CommandResult r = Run(std::string(Python()) + " " + script.string() + " " +
                                    png.string() + " " + work.string() + " 2>&1");
        if (r.status != 0) {
            set.error = "making the samples failed:\n" + r.output;
            return set;
        }
        // The error code keeps a failed rename from throwing. The manifest then cannot be opened,
        // and the empty set is reported at the end.
        std::error_code ec;
        std::filesystem::rename(work, set.dir, ec);
        std::filesystem::remove_all(work, ec);
    }
    std::ifstream manifest(set.dir / "samples.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream in(line);
        std::vector<std::string> f;
        std::string field;
        while (std::getline(in, field, '\t')) f.push_back(field);
        if (f.size() != 13) {
            set.error = "bad manifest row: " + line;
            return set;
        }
        HeaderSample s;
        s.name = f[0];
        s.format = uint32_t(std::stoul(f[1]));
        s.width = Field(f[2]);
        s.height = Field(f[3]);
        s.kind = Field(f[4]);
        s.bits = Field(f[5]);
        s.status = Field(f[6]);
        s.thumbStatus = Field(f[7]);
        s.thumbWidth = Field(f[8]);
        s.thumbHeight = Field(f[9]);
        s.thumbKind = Field(f[10]);
        s.thumbBits = Field(f[11]);
        s.frames = Field(f[12]);
        s.bytes = ReadFile(set.dir / s.name);
        set.samples.push_back(std::move(s));
    }
    if (set.samples.empty()) set.error = "no samples in " + set.dir.string();
    return set;
}

}  // namespace

const HeaderSample& HeaderSampleSet::Get(const std::string& name) const {
    for (const HeaderSample& s : samples)
        if (s.name == name) return s;
    // Static, so the returned reference stays valid after the failure has been recorded.
    static const HeaderSample none{};
    ADD_FAILURE() << "no sample " << name;
    return none;
}

const HeaderSampleSet& HeaderSamples() {
    static const HeaderSampleSet set = Make();
    return set;
}

}  // namespace lupex::test::imaging
