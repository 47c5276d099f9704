// What every benchmark program prints besides Google Benchmark's table: the
// ratio of our time over the peer library's on the same input in the same run.
// Either a reporter keeps the times of whole benchmarks and the ratios of
// named pairs follow the table, or one benchmark times both sides itself and
// prints its pair at once.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lupex::bench {

// One closing ratio line, "ratio <label> = <ours / peer>". Benchmarks are
// named as registered with their arguments ("BM_Lupex/2"), without the options
// of the run. `statistic` is the aggregate of repetitions to take ("median",
// "min", ...); a benchmark that ran once stands for every statistic. An empty
// label reads "<ours> / <peer>", the names aligned over the list.
struct RatioPair {
    std::string label;
    std::string ours, peer;
    std::string statistic = "median";
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Real time per iteration, or NaN when the benchmark did not run.
    double Time(const std::string& name, const std::string& statistic = "median") const;
    // ours over peer, NaN when either did not run.
    double Ratio(const RatioPair& pair) const;
    // The ratio lines of the pairs of which both sides ran.
    void PrintRatios(const std::vector<RatioPair>& pairs) const;

  private:
    std::map<std::string, double> single_;     // by name
    std::map<std::string, double> aggregate_;  // by name, '\n', statistic
};

// The main of a benchmark program: runs what the command line selects, prints
// the ratios of `pairs`, then lets `after` print what else the program reports.
int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs,
                  const std::function<void(const RatioReporter&)>& after = {});

// Both sides timed inside one benchmark: our call runs in the benchmark loop,
// then `reps` calls of each side alternate so that both meet the same load on
// a shared machine; the fastest or the median call of each is kept.
enum class Pick { kFastest, kMedian };
struct SideBySide {
    const char* peerName;     // as printed ("libyuv")
    const char* peerCounter;  // counter of the peer's time ("libyuv_ms")
    int reps;
    Pick pick;
};
// Sets the counters ours_ms, <peerCounter> and ratio, and prints
// "<what>: ours X ms, <peer> Y ms, ratio Z".
void TimeSideBySide(benchmark::State& state, const SideBySide& how, const char* what,
                    const std::function<void()>& ours, const std::function<void()>& peer);

}  // namespace lupex::bench
