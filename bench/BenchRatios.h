// What every benchmark program shares: its `main`, the environment it needs
// to run bare, the timing of a peer tool run as a process, and the report of
// ours against the peers.
//
// Pairs are found by name: a benchmark <kernel>_Ours and a benchmark
// <kernel>_<Peer> (any peer name, arguments after a '/' kept alike) make the
// line
//     ratio <kernel> ours/<Peer> = 0.412 (target 1.0)
// from the CPU times (the median when run with --benchmark_repetitions); a
// benchmark that keeps its own time (UseManualTime: a peer's process, timed
// by its processor seconds) or asks for real time is taken at that time.
// Pairs are matched by function name and arguments only, so that the time
// kind or a fixed iteration count does not keep them apart.
// The target is 1.0 (no kernel of ours slower than its peer) unless the
// program names another, or names the pair a reference: different work from
// the peer's, printed beside it without a target ("(reference)").
//
// A program ends with
//     TARN_BENCH_MAIN({.targets = {{"BM_Kernel", 0.5}}, .before = ..., .after = ...})
// or TARN_BENCH_MAIN({}) and has nothing else to write for its `main`.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pageprep_bench {

// Marks a pair as a reference: its ratio is printed without a target.
constexpr double kReference = 0.0;
// The default target: ours no slower than the peer.
constexpr double kDefaultTarget = 1.0;

struct Target {
  const char* kernel;           // the benchmark name without "_Ours" (and without arguments)
  double target;                // the highest ratio ours / peer that meets it, or kReference
  const char* peer = nullptr;  // one peer only, or every peer of the kernel
};

// Seconds (CPU, or the benchmark's own time) by benchmark name and
// arguments, the median where there were repetitions.
using Times = std::map<std::string, double>;

struct Program {
  std::vector<Target> targets = {};
  std::function<void()> before = {};             // after the flags are read, before the benchmarks
  std::function<void(const Times&)> after = {};  // after the ratios, with every benchmark's time
};

// Processor seconds of this process so far.
inline double SelfCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor seconds of the finished child processes so far.
inline double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a peer tool's shell command and answers the processor seconds of its
// processes, for benchmarks with UseManualTime; a failing command marks the
// benchmark as failed.
inline double TimePeerCommand(benchmark::State& state, const std::string& command) {
  const double before = ChildCpuSeconds();
  if (std::system(command.c_str()) != 0) state.SkipWithError("the peer tool failed");
  return ChildCpuSeconds() - before;
}

// The console reporter that keeps the CPU time of every benchmark and prints
// the ratio lines after the run. Colour only on a terminal.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Target> targets = {})
      : ConsoleReporter(ColourWanted() ? OO_ColorTabular : OO_Tabular), targets_(std::move(targets)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = NameOf(run);
      const bool own_time = !run.run_name.time_type.empty() && run.run_name.time_type != "process_time";
      const double seconds = (own_time ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                             benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = seconds;
      else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
        times_[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Every benchmark's time, medians in place of single runs.
  Times AllTimes() const {
    Times all = times_;
    for (const auto& [name, median] : medians_) all[name] = median;
    return all;
  }

  void PrintRatios() const {
    std::printf("\n");  // the console reporter may end without a line feed
    const Times all = AllTimes();
    for (const auto& [name, ours] : all) {
      const size_t at = name.find("_Ours");
      if (at == std::string::npos) continue;
      const std::string kernel = name.substr(0, at), rest = name.substr(at + 5);
      for (const auto& [other, theirs] : all) {
        if (other == name || other.size() <= kernel.size() + 1 || other.compare(0, kernel.size(), kernel) != 0 ||
            other[kernel.size()] != '_' || theirs <= 0)
          continue;
        // The peer's name runs from after the kernel's '_' to where the same arguments begin.
        const size_t peer_end = other.size() - rest.size();
        if (rest.size() >= other.size() || other.compare(peer_end, rest.size(), rest) != 0) continue;
        const std::string peer = other.substr(kernel.size() + 1, peer_end - kernel.size() - 1);
        if (peer.empty() || peer.find('/') != std::string::npos || peer.find('_') != std::string::npos) continue;
        const double target = TargetOf(kernel, peer);
        if (target == kReference)
          std::printf("ratio %s%s ours/%s = %.3f (reference)\n", kernel.c_str(), rest.c_str(), peer.c_str(),
                      ours / theirs);
        else
          std::printf("ratio %s%s ours/%s = %.3f (target %.1f)\n", kernel.c_str(), rest.c_str(), peer.c_str(),
                      ours / theirs, target);
      }
    }
    std::fflush(stdout);
  }

 private:
  // The benchmark's name and arguments, without what the library appends
  // (the time kind, fixed iterations or minimum time, repetitions).
  static std::string NameOf(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }

  static bool ColourWanted() {
    const char* term = std::getenv("TERM");
    return isatty(fileno(stdout)) && term != nullptr && std::string(term) != "dumb";
  }

  double TargetOf(const std::string& kernel, const std::string& peer) const {
    for (const Target& t : targets_)
      if (kernel == t.kernel && (t.peer == nullptr || peer == t.peer)) return t.target;
    return kDefaultTarget;
  }

  std::vector<Target> targets_;
  Times times_;
  Times medians_;
};

// Points the programs at the build's own folders when the caller has not:
// the common-files folder with the stand-in engines and detectors, and the
// folder that stands for the system drive. TARN_BENCH_COMMON_FILES and
// TARN_BENCH_DRIVE_ROOT come from the build.
inline void SetDefaultEnvironment() {
#ifdef TARN_BENCH_COMMON_FILES
  setenv("CommonProgramFiles", TARN_BENCH_COMMON_FILES, 0);
#endif
#ifdef TARN_BENCH_DRIVE_ROOT
  setenv("TARN_DRIVE_ROOT", TARN_BENCH_DRIVE_ROOT, 0);
#endif
}

inline int Main(int argc, char** argv, const Program& program) {
  SetDefaultEnvironment();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (program.before) program.before();
  RatioReporter reporter(program.targets);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  if (program.after) program.after(reporter.AllTimes());
  benchmark::Shutdown();
  return 0;
}

}  // namespace pageprep_bench

#define TARN_BENCH_MAIN(...) \
  int main(int argc, char** argv) { return pageprep_bench::Main(argc, argv, pageprep_bench::Program __VA_ARGS__); }
