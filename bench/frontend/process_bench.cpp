// The whole process of the main job: ten JPEG frames (the photo mosaic shifted
// by a few pixels, Gaussian noise of sigma 3, TurboJPEG 4:2:0 at quality 90) in
// a folder, one run of the command-line driver (or of the Java driver class on
// the JVM) at zoom 2, the zoomed JPEG out; 4000 x 3000 frames and their
// 1920 x 1080 centres.
//
// The wall time runs from the spawn to the exit. Its shares come from the
// library's log records on the child's standard error, each stamped when the
// parent reads it: decoding from the first add ("inputFolder: ...") to
// "=== makeLupex ===", the engine from the record "Lupex OTV_Enhancement:
// (N us)", encoding from "YUVToJpeg start" to "Lupex YUVToJpeg end"; start-up
// is the time before the first record (the JVM's start for the Java driver),
// the rest is the pool, the engine's set-up and the process's end.
//
// The peer, in the same run on the same files: a plain digital zoom by
// TurboJPEG and OpenCV (decoding the ten frames to planar 4:2:0, bicubic
// enlargement of the first frame's crop, encoding at quality 90), one thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/mosaic.h"
#include "common/ratio.h"

// POSIX leaves this declaration to the program; posix_spawn below needs it to give the child the
// parent's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 10;
constexpr int kQuality = 90;
constexpr double kSigma = 3.0;
// An odd count puts the median at index kRuns / 2 of the sorted runs: 3 / 2 = 1, the middle one.
constexpr int kRuns = 3;  // process runs per benchmark; the median is kept
// Frame offsets in pixels against the mosaic (the frame is the mosaic moved
// by -dx, -dy; the border is clamped).
constexpr int kShifts[kFrames][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 2},
                                     {3, 1}, {2, 3}, {0, 2}, {3, 3}, {1, 3}};

// Milliseconds from a to b, with the fraction kept; negative if b comes before a.
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Ends the whole program, not just the current benchmark, so callers need no error path of their
// own.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "process bench: %s\n", what.c_str());
    std::exit(1);
}

// The empty braces are the end-of-stream iterator, so every byte is taken raw, white space
// included. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The burst of one size in a folder of its own, made once per process.
struct Burst {
    int w, h;
    fs::path dir;
    std::vector<fs::path> files;
};

// The first call creates the folder and later calls return the same path, so main can remove it at
// the end by calling this again.
const fs::path& WorkDir() {
    static const fs::path dir = [] {
        // A writable array, because mkdtemp overwrites the X characters in place with the name it
        // has chosen.
        char templ[] = "/tmp/lupex_process_bench_XXXXXX";
        if (!mkdtemp(templ)) Fail("no temporary folder");
        return fs::path(templ);
    }();
    return dir;
}

const Burst& BurstOf(int w, int h) {
    // Holds pointers, so the references already handed out stay valid when the vector grows. The
    // bursts live until the process ends.
    static std::vector<Burst*> made;
    for (Burst* b : made)
        if (b->w == w && b->h == h) return *b;
    const auto& rgb = lupex::bench::PhotoMosaicRgb();
    const int mw = lupex::bench::kMosaicWidth, mh = lupex::bench::kMosaicHeight;
    auto* burst = new Burst{w, h, WorkDir() / (std::to_string(w) + "x" + std::to_string(h)), {}};
    fs::create_directories(burst->dir);
    // The seed depends on the size alone (4000 x 3000 gives 4000 * 7919 + 3000 = 31679000), so a
    // size gets the same noise whichever benchmark asks for it first.
    std::mt19937_64 rng(uint64_t(w) * 7919 + uint64_t(h));
    std::normal_distribution<double> noise(0.0, kSigma);
    std::vector<uint8_t> frame(size_t(w) * h * 3);
    tjhandle tj = tjInitCompress();
    for (int k = 0; k < kFrames; ++k) {
        // The frame's top left corner in the mosaic: a centred crop plus this frame's shift. The
        // mosaic must be at least as large as the frame, since only the far edges are clamped
        // below. With equal widths and a shift of 3, the last three columns repeat the mosaic's
        // last one.
        const int x0 = (mw - w) / 2 + kShifts[k][0], y0 = (mh - h) / 2 + kShifts[k][1];
        for (int y = 0; y < h; ++y) {
            const int sy = std::min(y0 + y, mh - 1);
            for (int x = 0; x < w; ++x) {
                const int sx = std::min(x0 + x, mw - 1);
                for (int c = 0; c < 3; ++c) {
                    // Each channel draws its own noise value. The sum is rounded and then clamped
                    // before the cast, so 254 + 2.6 becomes 257 and is stored as 255 instead of
                    // wrapping to 1.
                    const double v = rgb[(size_t(sy) * mw + sx) * 3 + c] + noise(rng);
                    frame[(size_t(y) * w + x) * 3 + c] =
                        uint8_t(std::clamp(std::lround(v), 0L, 255L));
                }
            }
        }
        // A null buffer makes TurboJPEG allocate the output itself, which is why it is released by
        // tjFree and not by free.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // The 0 after the width is the row pitch and means rows without padding, as `frame` is
        // laid out.
        if (tjCompress2(tj, frame.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, kQuality,
                        0) != 0)
            Fail("TurboJPEG cannot encode a frame");
        const fs::path path = burst->dir / ("frame" + std::to_string(k) + ".jpg");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a child process can read it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(jpeg), long(size));
        tjFree(jpeg);
        burst->files.push_back(path);
    }
    tjDestroy(tj);
    made.push_back(burst);
    return *burst;
}

// The medians of each side by size, for the closing lines of stage ratios.
struct Stages {
    double decode = 0, encode = 0;
};
std::vector<std::pair<std::string, Stages>> gStages;  // "<side> <w>x<h>"

// Appends without looking for an earlier entry; Find returns the first one stored under a key.
void Keep(const std::string& key, double decode, double encode) {
    gStages.push_back({key, {decode, encode}});
}

// Null when that side did not report, for instance because its benchmark was filtered out. The
// pointer leads into gStages, so a later Keep may invalidate it.
const Stages* Find(const std::string& key) {
    for (const auto& [k, s] : gStages)
        if (k == key) return &s;
    return nullptr;
}

// One process run and the shares its log records give.
struct Shares {
    double wall = 0, startup = 0, decode = 0, engine = 0, encode = 0;
    // What the four measured shares leave over. Start-up ends where decoding begins, so this is
    // the stretch from makeLupex to the start of encoding less the engine's own time, plus all
    // that follows the end of encoding.
    double other() const { return wall - startup - decode - engine - encode; }
};

// A string shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Runs the command once, reads its log through a pipe and returns the shares, or ends the program
// if the run failed. argv[0] must be a path, because posix_spawn does not search PATH.
Shares RunProcess(const std::vector<std::string>& argv, const fs::path& out) {
    // Without this, a file left by the previous run would satisfy the existence check after a run
    // that wrote nothing.
    fs::remove(out);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) Fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added: standard error must become
    // the pipe before the pipe's own descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // The child's standard output is dropped so that it cannot mix with the printed report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers lead into argv's strings, which must stay unchanged until the spawn; the list
    // has to end with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Taken before the spawn, so the cost of creating the process counts as start-up.
    const Clock::time_point spawned = Clock::now();
    pid_t pid;
    // posix_spawn returns an error number rather than -1, so anything but 0 is a failure.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        Fail("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the loop below would never see the end of the file
    // after the child exits.
    close(pipeFds[1]);

    FILE* err = fdopen(pipeFds[0], "r");
    // A default time point stands for "record not seen". The engine's time uses -1 for that,
    // because 0 us is a possible reading.
    Clock::time_point firstAdd{}, make{}, encodeStart{}, encodeEnd{};
    long engineUs = -1;
    char* line = nullptr;
    size_t room = 0;
    std::string tail;
    // Reads until the write end is closed everywhere. getline reuses and enlarges one buffer,
    // which is freed after the loop.
    while (getline(&line, &room, err) > 0) {
        // Stamped before the comparisons, so that matching the text adds nothing to the time.
        const Clock::time_point now = Clock::now();
        const std::string s(line);
        // Only the first inputFolder record counts, as one may come with every added frame; for
        // the other records the last one seen wins.
        if (StartsWith(s, "D/Lupex: inputFolder: ") && firstAdd == Clock::time_point{})
            firstAdd = now;
        else if (StartsWith(s, "D/Lupex: === makeLupex ==="))
            make = now;
        else if (StartsWith(s, "D/Lupex: Lupex OTV_Enhancement: ("))
            engineUs = std::atol(s.c_str() + std::strlen("D/Lupex: Lupex OTV_Enhancement: ("));
        else if (StartsWith(s, "D/Lupex: YUVToJpeg start"))
            encodeStart = now;
        else if (StartsWith(s, "D/Lupex: Lupex YUVToJpeg end"))
            encodeEnd = now;
        // Kept for the failure message, where the last record shows how far the child got.
        tail = s;
    }
    std::free(line);
    // Also closes pipeFds[0], which fdopen took over.
    std::fclose(err);
    int status = 0;
    // Waiting only after the pipe is drained matters: a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    const Clock::time_point ended = Clock::now();
    // A run counts only if the child exited by itself with status 0, left an output file and
    // logged both the engine's time and the end of encoding.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(out) || engineUs < 0 ||
        encodeEnd == Clock::time_point{})
        Fail(argv[0] + " failed; last record: " + tail);
    Shares s;
    s.wall = Ms(spawned, ended);
    s.startup = Ms(spawned, firstAdd);
    s.decode = Ms(firstAdd, make);
    // The child's own figure, not a stamp taken here: atol stops at the first character that is
    // not a digit, so "(52340 us)" gives 52340 and then 52.34 ms.
    s.engine = engineUs / 1000.0;
    s.encode = Ms(encodeStart, encodeEnd);
    return s;
}

// Takes the runs by value because it sorts them. The run with the median wall time is reported
// whole, so its shares add up to its wall time, which separate medians would not ensure.
void Report(benchmark::State& state, const char* what, const Burst& burst,
            std::vector<Shares> runs) {
    const std::string key =
        std::string(what) + " " + std::to_string(burst.w) + "x" + std::to_string(burst.h);
    std::sort(runs.begin(), runs.end(),
              [](const Shares& a, const Shares& b) { return a.wall < b.wall; });
    const Shares& m = runs[runs.size() / 2];
    // The library expects seconds. It adds up manual times over the iterations, so this single
    // call fits the one iteration set in Register.
    state.SetIterationTime(m.wall / 1000.0);
    state.counters["wall_ms"] = m.wall;
    state.counters["startup_ms"] = m.startup;
    state.counters["decode_ms"] = m.decode;
    state.counters["engine_ms"] = m.engine;
    state.counters["encode_ms"] = m.encode;
    state.counters["other_ms"] = m.other();
    std::printf(
        "%s, 10 frames %dx%d, zoom 2 (median of %d runs): wall %.0f ms = start-up %.0f (%.0f%%) "
        "+ decoding %.0f (%.0f%%) + engine %.0f (%.0f%%) + encoding %.0f (%.0f%%) + other %.0f "
        "(%.0f%%)\n",
        what, burst.w, burst.h, int(runs.size()), m.wall, m.startup, 100 * m.startup / m.wall,
        m.decode, 100 * m.decode / m.wall, m.engine, 100 * m.engine / m.wall, m.encode,
        100 * m.encode / m.wall, m.other(), 100 * m.other() / m.wall);
    Keep(key, m.decode, m.encode);
}

void BM_Driver(benchmark::State& state, int w, int h) {
    const Burst& burst = BurstOf(w, h);
    // The result goes beside the burst's folder, not into it, so the input folder holds nothing
    // but the ten frames.
    const fs::path out = burst.dir.parent_path() / "zoomed_driver.jpg";
    const std::vector<std::string> argv = {LUPEX_DRIVER,      out,      "2", std::to_string(w),
                                           std::to_string(h), burst.dir};
    RunProcess(argv, out);  // warm the page cache
    std::vector<Shares> runs;
    // Register asks for one iteration, so this collects kRuns runs; the warm-up run above is not
    // among them.
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) runs.push_back(RunProcess(argv, out));
    Report(state, "C driver", burst, runs);
}

void BM_JavaDriver(benchmark::State& state, int w, int h) {
    const Burst& burst = BurstOf(w, h);
    const fs::path out = burst.dir.parent_path() / "zoomed_java.jpg";
    // The library path option is joined from adjacent string literals, so LUPEX_LIBDIR must be
    // defined as a literal.
    const std::vector<std::string> argv = {LUPEX_JAVA,
                                           "-Djava.library.path=" LUPEX_LIBDIR,
                                           "--enable-native-access=ALL-UNNAMED",
                                           "-cp",
                                           LUPEX_JAVA_CLASSES,
                                           "com.example.lupex.BurstDriver",
                                           out,
                                           "2",
                                           std::to_string(w),
                                           std::to_string(h),
                                           burst.dir};
    // An untimed first run, as for the C driver, whose result is discarded.
    RunProcess(argv, out);
    std::vector<Shares> runs;
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) runs.push_back(RunProcess(argv, out));
    Report(state, "Java driver", burst, runs);
}

// The peer: the same files decoded by TurboJPEG, the first frame's crop
// enlarged by OpenCV's bicubic, the result encoded by TurboJPEG.
void BM_PlainZoom(benchmark::State& state, int w, int h) {
    const Burst& burst = BurstOf(w, h);
    // Zero turns OpenCV's threading off, which keeps the enlargement on the calling thread.
    cv::setNumThreads(0);
    std::vector<std::vector<uint8_t>> jpegs;
    // The files are in memory before the clock starts, so the peer's decoding time contains no
    // file reading, unlike the drivers' runs.
    for (const fs::path& f : burst.files) jpegs.push_back(ReadFile(f));
    tjhandle dec = tjInitDecompress(), enc = tjInitCompress();
    cv::Mat y(h, w, CV_8UC1), u(h / 2, w / 2, CV_8UC1), v(h / 2, w / 2, CV_8UC1);
    cv::Mat zy, zu, zv;
    // Half the size with the lowest bit cleared, because 4:2:0 chroma needs even sides: 4000 x
    // 3000 gives 2000 x 1500.
    const int cw = int(float(w) / 2.0f) & ~1, ch = int(float(h) / 2.0f) & ~1;
    // The centred offset is made even by dividing by 4 and doubling: (3000 - 1500) >> 2 = 375, so
    // y is 750. The chroma crop can then start at exactly half of it, 375.
    const cv::Rect crop(((w - cw) >> 2) * 2, ((h - ch) >> 2) * 2, cw, ch);
    const cv::Rect cropUv(crop.x / 2, crop.y / 2, cw / 2, ch / 2);
    std::vector<double> decode, zoom, encode, wall;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const Clock::time_point t0 = Clock::now();
            // The index is tested before it is decremented, so k runs from 9 down to 0 and the
            // unsigned value is never used after wrapping.
            for (size_t k = jpegs.size(); k-- > 0;) {  // frame 0 last: its planes are kept
                unsigned char* planes[3] = {y.data, u.data, v.data};
                int strides[3] = {w, w / 2, w / 2};
                if (tjDecompressToYUVPlanes(dec, jpegs[k].data(), jpegs[k].size(), planes, w,
                                            strides, h, 0) != 0)
                    Fail("TurboJPEG cannot decode a frame");
            }
            const Clock::time_point t1 = Clock::now();
            // With both scale factors 0, OpenCV derives them from the sizes, here 2 each way. The
            // outputs are allocated in the first run and reused after that.
            cv::resize(y(crop), zy, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
            cv::resize(u(cropUv), zu, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_CUBIC);
            cv::resize(v(cropUv), zv, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_CUBIC);
            const Clock::time_point t2 = Clock::now();
            const unsigned char* planes[3] = {zy.data, zu.data, zv.data};
            int strides[3] = {int(zy.step), int(zu.step), int(zv.step)};
            unsigned char* out = nullptr;
            unsigned long size = 0;
            if (tjCompressFromYUVPlanes(enc, planes, w, strides, h, TJSAMP_420, &out, &size,
                                        kQuality, 0) != 0)
                Fail("TurboJPEG cannot encode the result");
            tjFree(out);
            const Clock::time_point t3 = Clock::now();
            decode.push_back(Ms(t0, t1));
            zoom.push_back(Ms(t1, t2));
            encode.push_back(Ms(t2, t3));
            wall.push_back(Ms(t0, t3));
        }
    }
    tjDestroy(dec);
    tjDestroy(enc);
    // Each list is sorted by itself, so the medians may come from different runs and need not add
    // up to the median wall time, unlike the drivers' shares.
    for (auto* v : {&decode, &zoom, &encode, &wall}) std::sort(v->begin(), v->end());
    const size_t m = wall.size() / 2;
    state.SetIterationTime(wall[m] / 1000.0);
    state.counters["decode_ms"] = decode[m];
    state.counters["cubic_ms"] = zoom[m];
    state.counters["encode_ms"] = encode[m];
    std::printf(
        "plain zoom by TurboJPEG + OpenCV bicubic, 10 frames %dx%d, zoom 2 (median of %d): "
        "%.0f ms = decoding %.0f + cubic %.1f + encoding %.0f\n",
        w, h, int(wall.size()), wall[m], decode[m], zoom[m], encode[m]);
    Keep("peer " + std::to_string(w) + "x" + std::to_string(h), decode[m], encode[m]);
}

// Shared by Register and main, which build the same benchmark names from it.
const int kSizes[][2] = {{4000, 3000}, {1920, 1080}};

void Register() {
    for (const auto& s : kSizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        for (auto [name, fn] :
             {std::pair{"BM_Driver/", &BM_Driver}, std::pair{"BM_JavaDriver/", &BM_JavaDriver},
              std::pair{"BM_PlainZoom/", &BM_PlainZoom}})
            benchmark::RegisterBenchmark((name + size).c_str(), fn, s[0], s[1])
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    // The names must match the registered ones exactly; both drivers are compared with the same
    // plain zoom.
    std::vector<lupex::bench::RatioPair> pairs;
    for (const auto& s : kSizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        pairs.push_back({"", "BM_Driver/" + size, "BM_PlainZoom/" + size});
        pairs.push_back({"", "BM_JavaDriver/" + size, "BM_PlainZoom/" + size});
    }
    const int status = lupex::bench::RunWithRatios(argc, argv, pairs, [](const auto&) {
        for (const auto& s : kSizes) {
            const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
            const Stages* peer = Find("peer " + size);
            for (const char* side : {"C driver", "Java driver"}) {
                const Stages* ours = Find(std::string(side) + " " + size);
                // A side left out by a benchmark filter has no medians, so its line is skipped.
                if (!peer || !ours) continue;
                // Below 1 our stage is the faster one: 300 ms against 250 ms prints 1.200.
                std::printf(
                    "ratio %s %s decoding / TurboJPEG = %.3f, encoding / TurboJPEG = %.3f\n", side,
                    size.c_str(), ours->decode / peer->decode, ours->encode / peer->encode);
            }
        }
    });
    // The overload with an error code does not throw, so a failed clean-up cannot change the exit
    // status.
    std::error_code ignored;
    fs::remove_all(WorkDir(), ignored);
    return status;
}
