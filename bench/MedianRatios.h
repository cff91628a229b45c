#pragma once
// After the benchmarks' own table, prints each benchmark's time against its reference measured in
// the same run, both as the median over the run's repetitions (--benchmark_repetitions), with the
// bound the ratio must keep. A benchmark is named as in the table without the repetition suffix:
// "BM_ReportPrepare/1".

#include <string>
#include <vector>

struct RatioBound {
  std::string measured;
  std::string reference;
  double bound;
};

// A bound on a benchmark's own median time in milliseconds, for what has no reference.
struct TimeBound {
  std::string measured;
  double milliseconds;
};

// Runs the benchmarks picked by the command line and prints the ratios and times that were
// measured; returns 1 when one of them exceeds its bound.
int RunBenchmarksWithBounds(int &argc, char **argv, const std::vector<RatioBound> &ratios,
                            const std::vector<TimeBound> &times = {});

// The median of per-repetition times in seconds (the mean of the middle two for an even count).
double MedianSeconds(std::vector<double> seconds);

// The median time of a benchmark in the run that has ended, in seconds; 0 when it did not run.
double MeasuredMedianSeconds(const std::string &benchmark);
