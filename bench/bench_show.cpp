// `zrv2cli show` of one meter's ten years of hourly records (87 600 rows) in every format, as a
// child process writing to /dev/null: its time against the bare fetch of the same rows, and its
// peak memory (the child's maximum resident set).

#include "LocalTimeZone.h"
#include "MedianRatios.h"
#include "ReadingFixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr double kPeakMegabytesBound = 80;

const std::array<const char *, 3> kFormats = {"table", "csv", "json"};

// The largest peak of any run of each format, in megabytes.
std::array<double, kFormats.size()> peakMegabytes{};

void BM_HourlyBareFetchValues(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(FetchHourlyValues(f));
}

// Runs the program with its output thrown away; false when it could not start or failed.
bool runShow(const std::vector<std::string> &args, rusage &usage) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    return false;
  int status = 0;
  if (wait4(child, &status, 0, &usage) != child)
    return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ShowHourly(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  const size_t format = size_t(state.range(0));
  const std::vector<std::string> args = {
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zrv2cli")).toStdString(),
      "--database",
      f.settings.path.toStdString(),
      "show",
      std::to_string(f.meter.ID),
      "--table",
      "hourly",
      "--format",
      kFormats[format]};
  for (auto _ : state) {
    rusage usage{};
    if (!runShow(args, usage)) {
      state.SkipWithError("zrv2cli show failed");
      break;
    }
    // ru_maxrss counts kilobytes.
    peakMegabytes[format] = std::max(peakMegabytes[format], double(usage.ru_maxrss) / 1024);
  }
  state.SetLabel(kFormats[format]);
  state.counters["peak_MB"] = peakMegabytes[format];
}

BENCHMARK(BM_HourlyBareFetchValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowHourly)->DenseRange(0, int(kFormats.size()) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  // The bare fetch reads time stamps as the programs do.
  ReadLocalTimeZoneOnce();
  QCoreApplication app(argc, argv);
  readingFixture(); // made before the first child opens it
  // Every format goes over the rows once; the table keeps its formatted rows until the widths are known.
  std::vector<RatioBound> ratios;
  for (size_t format = 0; format < kFormats.size(); ++format)
    ratios.push_back({"BM_ShowHourly/" + std::to_string(format), "BM_HourlyBareFetchValues", 1.3});
  bool kept = RunBenchmarksWithBounds(argc, argv, ratios) == 0;
  for (size_t format = 0; format < kFormats.size(); ++format) {
    if (peakMegabytes[format] <= 0)
      continue;
    const bool within = peakMegabytes[format] <= kPeakMegabytesBound;
    kept = kept && within;
    std::printf("peak memory of show --format %s = %.1f MB (bound %.0f MB)%s\n", kFormats[format],
                peakMegabytes[format], kPeakMegabytesBound, within ? "" : "  EXCEEDED");
  }
  return kept ? 0 : 1;
}
