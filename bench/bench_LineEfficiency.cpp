// How close a read of a daily archive comes to the pure wire time of the bytes exchanged: the
// reader against zrv2sim on a pseudo-terminal that paces every byte at 11 bits per character.
// The counter "ratio" is the read time divided by that wire time.

#include "Options.h"
#include "TLogThread.h"
#include "TZrv2K.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 200;

class NullSink : public LogSink {
public:
  void ShowEntry(const QString &) override {}
  bool CallableFromAnyThread() const override { return true; }
};

// Bytes on the wire in both directions, from the trace of the read: every frame sent ("> ") and
// every answer taken in ("< "), each line after its time stamp.
qint64 wireBytes(const QString &traceFile) {
  QFile file(traceFile);
  file.open(QIODevice::ReadOnly);
  qint64 bytes = 0;
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QByteArray frame = line.mid(line.indexOf(' ') + 1);
    if ((frame.startsWith("> ") || frame.startsWith("< ")) && !frame.startsWith("< ("))
      bytes += (frame.size() - 2 + 1) / 3;
  }
  return bytes;
}

void ReadDailyArchive(benchmark::State &state) {
  const int baud = int(state.range(0));
  QTemporaryDir dir;
  const QString trace = dir.filePath(QStringLiteral("trace.txt"));
  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zrv2sim"),
            {"meter", "--pty", "--address", "5", "--number", "12345678", "--days", QString::number(kRecords), "--hours",
             "0", "--baud", QString::number(baud)});
  sim.waitForReadyRead(10000);
  const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();

  TCounterData meter;
  meter.LineType = ltRS232;
  meter.comport = port;
  meter.parity = prNone;
  meter.databits = dbEight;
  meter.boudrate = baud == 2400 ? br2400 : br9600;
  meter.address = 5;
  LogThread->SetTraceFile(trace);

  double seconds = 0;
  for (auto _ : state) {
    auto *reader = new TZrv2K(TAbstructCounter::nkRS232);
    reader->SetReads(rkDays);
    reader->SetCData(&meter);
    QDateTime first;
    int records = 0;
    reader->SetAddDataCallBack(
        [&](TZRV2KRealRec &record, uint64_t, uint16_t, std::span<const uint8_t, FieldCount>, uint8_t) {
          if (first == record.DandT)
            reader->SetStopLoop(true);
          if (!first.isValid())
            first = record.DandT;
          ++records;
        });
    QEventLoop loop;
    reader->SetOnTerminate([&](TAbstructCounter *) { loop.quit(); });
    QElapsedTimer timer;
    timer.start();
    reader->ReadAllData();
    loop.exec();
    seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    state.counters["records"] = records;
  }
  LogThread->SetTraceFile(QString());
  const double wireSeconds = double(wireBytes(trace)) * 11.0 / baud;
  state.counters["wire_s"] = wireSeconds;
  state.counters["read_s"] = seconds;
  state.counters["ratio"] = seconds / wireSeconds;
  sim.kill();
  sim.waitForFinished();
}

BENCHMARK(ReadDailyArchive)->Arg(2400)->Arg(9600)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  NullSink sink;
  LogThread = TLogThread::Create(&sink);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
