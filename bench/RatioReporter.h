// The console reporter of the benchmarks that compare our kernels with
// peer libraries: it collects the CPU time of every benchmark (the median
// when run with --benchmark_repetitions, else the one run) so that the
// program can print ratios ours / peer after the run. CPU time compares
// both sides fairly on one thread even on a machine busy with other work.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.str()] = run.GetAdjustedCPUTime();
      else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Every benchmark's time, medians in place of single runs.
  std::map<std::string, double> times() const {
    std::map<std::string, double> all = times_;
    for (const auto& [name, median] : medians_) all[name] = median;
    return all;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};
