// The console reporter of the page-processing benchmarks: besides the usual
// table it keeps the CPU time of every benchmark (the median when run with
// --benchmark_repetitions) and, after the run, prints the ratio ours / peer
// for every pair named <kernel>_Ours and <kernel>_OpenCV or
// <kernel>_Leptonica or <kernel>_ZBar ("ratio <kernel>_Ours vs <peer>: ...").
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pageprep_bench {

// Collects the mean real time of every run and prints ours / peer ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median of each benchmark is used, else its one run.
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.str()] = run.GetAdjustedCPUTime();
      else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() {
    std::printf("\n");  // the console reporter may end without a line feed
    for (const auto& [name, median] : medians_) times_[name] = median;
    for (const auto& [name, ours] : times_) {
      const size_t at = name.find("_Ours");
      if (at == std::string::npos) continue;
      for (const char* peer : {"_OpenCV", "_Leptonica", "_ZBar"}) {
        std::string other = name;
        other.replace(at, 5, peer);
        const auto it = times_.find(other);
        if (it == times_.end() || it->second <= 0) continue;
        std::printf("ratio %s vs %s: %.3f\n", name.c_str(), peer + 1, ours / it->second);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};

}  // namespace pageprep_bench
