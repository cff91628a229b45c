// `zrv2cli read --all` over eight simulated heat calculators, each on a TCP line of its own paced
// at 9600 baud: one meter after another (--jobs 1) against all at once (--jobs 8). Every run reads
// into a fresh database, so each reads the same records.

#include "CounterRows.h"
#include "DatabaseCreation.h"
#include "Enumerations.h"
#include "TInterbaseDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kMeters = 8;

// Finds a program in this executable's own folder, so the working directory does not matter. It
// needs the QCoreApplication made in main.
QString programPath(const char *name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

int runCli(const QStringList &args) {
  QProcess cli;
  cli.start(programPath("zrv2cli"), args);
  // Waits up to ten minutes, as Qt's default of 30 seconds may be too short for eight paced reads
  // in turn.
  cli.waitForFinished(600000);
  return cli.exitCode();
}

struct Simulators {
  std::vector<std::unique_ptr<QProcess>> processes;
  std::vector<QString> ports;
  Simulators() {
    for (int i = 0; i < kMeters; ++i) {
      auto sim = std::make_unique<QProcess>();
      sim->start(programPath("zrv2sim"),
                 {"meter", "--tcp", "0", "--address", "5", "--number", QString::number(20000000 + i), "--days", "30",
                  "--hours", "24", "--baud", "9600", "--start", "2026-03-10T12:00"});
      sim->waitForReadyRead(10000);
      ports.push_back(QString::fromLocal8Bit(sim->readLine()).trimmed().section(QLatin1Char(':'), 1));
      processes.push_back(std::move(sim));
    }
  }
  ~Simulators() {
    for (const auto &sim : processes) {
      sim->kill();
      sim->waitForFinished(5000);
    }
  }
};

void ReadAll(benchmark::State &state) {
  // Started on the first call and shared by both job counts, so their start-up is not repeated and
  // both read the same meters.
  static Simulators sims;
  const QString jobs = QString::number(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    const DatabaseSettings settings = DatabaseSettingsFor(dir.filePath(QStringLiteral("bench.hdb")));
    CreateDatabase(settings, QCoreApplication::applicationDirPath() + QStringLiteral("/create_database.sql"));
    std::vector<int64_t> ids;
    {
      // The inner block closes this connection before zrv2cli opens the same database.
      TInterbaseDB db(settings);
      for (int i = 0; i < kMeters; ++i)
        ids.push_back(InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), 0));
    }
    // All meters can have address 5 because each has a line of its own; the port tells them apart.
    for (int i = 0; i < kMeters; ++i)
      runCli({"--database", settings.path, "meter", "set", QString::number(ids[size_t(i)]), "line=tcp", "ip=127.0.0.1",
              "tcpport=" + sims.ports[size_t(i)], "address=5"});
    state.ResumeTiming();
    // Only this call is timed, including the start of the zrv2cli process.
    if (runCli({"--database", settings.path, "read", "--all", "--jobs", jobs}) != 0)
      state.SkipWithError("a read failed");
  }
}
// The work happens in child processes, so this process's CPU time would show almost none of it;
// real time is reported instead.
BENCHMARK(ReadAll)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
