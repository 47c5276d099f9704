/*
 * Collects benchmark times while Google Benchmark reports them and prints ratios from them
 * afterwards. RunWithRatios drives that path: the reporter's ReportRuns fills two maps during the
 * run, and PrintRatios reads them once the run is over. TimeSideBySide is independent of the maps:
 * it times both sides within one benchmark and prints its own line.
 */
#include "common/ratio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace lupex::bench {
namespace {

// Function name plus arguments: "BM_Lupex" with args "2" becomes "BM_Lupex/2". Pairs must spell
// names this way to be found.
std::string NameOf(const benchmark::BenchmarkReporter::Run& run) {
    const auto& n = run.run_name;
    return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
}

double Lookup(const std::map<std::string, double>& times, const std::string& key) {
    const auto it = times.find(key);
    return it == times.end() ? std::nan("") : it->second;
}

double Milliseconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        // In seconds, so that a pair may run in different display units.
        const double seconds =
            r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        // The newline separates name from statistic in the key. Repetitions of one benchmark share
        // a key in single_, so the last one stays.
        if (r.run_type == Run::RT_Aggregate)
            aggregate_[NameOf(r) + '\n' + r.aggregate_name] = seconds;
        else
            single_[NameOf(r)] = seconds;
    }
    // The base class prints the usual table; without this call only the ratios would appear.
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Time(const std::string& name, const std::string& statistic) const {
    const double t = Lookup(aggregate_, name + '\n' + statistic);
    // A benchmark run once has no aggregates, so its single time is used instead.
    return std::isnan(t) ? Lookup(single_, name) : t;
}

double RatioReporter::Ratio(const RatioPair& pair) const {
    // NaN from either side carries through the division, which is how PrintRatios knows which
    // pairs to skip.
    return Time(pair.ours, pair.statistic) / Time(pair.peer, pair.statistic);
}

void RatioReporter::PrintRatios(const std::vector<RatioPair>& pairs) const {
    size_t oursWidth = 0, peerWidth = 0;
    for (const RatioPair& p : pairs) {
        if (!p.label.empty()) continue;
        oursWidth = std::max(oursWidth, p.ours.size());
        peerWidth = std::max(peerWidth, p.peer.size());
    }
    for (const RatioPair& p : pairs) {
        const double ratio = Ratio(p);
        if (std::isnan(ratio)) continue;
        if (p.label.empty())
            std::printf("ratio %-*s / %-*s = %.3f\n", int(oursWidth), p.ours.c_str(),
                        int(peerWidth), p.peer.c_str(), ratio);
        else
            std::printf("ratio %s = %.3f\n", p.label.c_str(), ratio);
    }
}

int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs,
                  const std::function<void(const RatioReporter&)>& after) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever is left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    if (after) after(reporter);
    benchmark::Shutdown();
    return 0;
}

void TimeSideBySide(benchmark::State& state, const SideBySide& how, const char* what,
                    const std::function<void()>& ours, const std::function<void()>& peer) {
    // One untimed call of each side, so that neither is charged for work done only at its first
    // call.
    ours();
    peer();
    for (auto _ : state) ours();
    std::vector<double> a, b;
    for (int i = 0; i < how.reps; ++i) {
        a.push_back(Milliseconds(ours));
        b.push_back(Milliseconds(peer));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Each list is sorted by itself, so the two picks may come from different rounds. With 41
    // calls the median is index 20; an even count takes the upper middle, 4 calls giving index 2.
    // `reps` must be at least 1, or there is no element to pick.
    const size_t at = how.pick == Pick::kFastest ? 0 : a.size() / 2;
    const double oursMs = a[at], peerMs = b[at];
    state.counters["ours_ms"] = oursMs;
    state.counters[how.peerCounter] = peerMs;
    state.counters["ratio"] = oursMs / peerMs;
    std::printf("%s: ours %.3f ms, %s %.3f ms, ratio %.3f\n", what, oursMs, how.peerName, peerMs,
                oursMs / peerMs);
}

}  // namespace lupex::bench
