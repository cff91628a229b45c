/*
 * Runs the registered benchmarks through a reporter that copies each repetition's time into a map
 * shared by the functions here, then reduces those times to medians and checks them against the
 * bounds. The map is filled only while the benchmarks run, so medians are asked for after
 * RunBenchmarksWithBounds. It stays filled afterwards, which lets a caller work out further
 * figures from the same run.
 */
#include "MedianRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::map<std::string, std::vector<double>> measured;

// The console table as usual, with every repetition's time per iteration kept by name.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        // Put together from its parts because the full run name also carries settings: DumpImport
        // with fixed iterations and manual time is still kept as "DumpImport".
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
          name += "/" + run.run_name.args;
        // The accumulated time is in seconds whatever unit the table shows; 2 s over 4 iterations
        // is kept as 0.5.
        measured[name].push_back(run.real_accumulated_time / double(run.iterations));
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

double MedianSeconds(std::vector<double> seconds) {
  if (seconds.empty())
    return 0;
  std::sort(seconds.begin(), seconds.end());
  const size_t middle = seconds.size() / 2;
  // Times 1, 2, 4, 8 give middle 2 and (2 + 4) / 2 = 3.
  return seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
}

double MeasuredMedianSeconds(const std::string &benchmark) {
  const auto found = measured.find(benchmark);
  return found == measured.end() ? 0 : MedianSeconds(found->second);
}

int RunBenchmarksWithBounds(int &argc, char **argv, const std::vector<RatioBound> &ratios,
                            const std::vector<TimeBound> &times) {
  benchmark::Initialize(&argc, argv);
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool kept = true;
  for (const RatioBound &ratio : ratios) {
    const double time = MeasuredMedianSeconds(ratio.measured);
    const double reference = MeasuredMedianSeconds(ratio.reference);
    // A benchmark the filter left out has median 0, so its ratio is passed over instead of failing
    // the run or dividing by zero.
    if (time <= 0 || reference <= 0)
      continue;
    const double value = time / reference;
    kept = kept && value <= ratio.bound;
    std::printf("%s / %s = %.2f (bound %.2f)%s\n", ratio.measured.c_str(), ratio.reference.c_str(), value, ratio.bound,
                value <= ratio.bound ? "" : "  EXCEEDED");
  }
  for (const TimeBound &bound : times) {
    const double milliseconds = MeasuredMedianSeconds(bound.measured) * 1e3;
    if (milliseconds <= 0)
      continue;
    kept = kept && milliseconds <= bound.milliseconds;
    std::printf("%s = %.1f ms (bound %.0f ms)%s\n", bound.measured.c_str(), milliseconds, bound.milliseconds,
                milliseconds <= bound.milliseconds ? "" : "  EXCEEDED");
  }
  return kept ? 0 : 1;
}
