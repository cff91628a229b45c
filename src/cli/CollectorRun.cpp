#include "CollectorRun.h"

#include "CliContext.h"
#include "ConsoleLogSink.h"
#include "CounterRows.h"
#include "Enumerations.h"
#include "InterruptWatcher.h"
#include "TCollectorJob.h"
#include "TInterbaseDB.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <array>
#include <map>

bool LoadCollector(TInterbaseDB &db, const QString &idText, TCounterData &collector) {
  bool ok = false;
  const qlonglong id = idText.toLongLong(&ok);
  if (!ok || !LoadCounterRow(db, id, collector) || collector.ctype != ctCollector) {
    CliContext::fail(QStringLiteral("no data collector has the ID %1 (see zrv2cli tree)").arg(idText));
    return false;
  }
  return true;
}

namespace {

struct MeterCount {
  bool created = false;
  std::array<int, 3> stored{};   // current, daily, hourly
};

} // namespace

int RunCollectorRead(TCollectorJob &job, const std::function<bool()> &start) {
  QEventLoop loop;
  QElapsedTimer elapsed;
  elapsed.start();
  bool finished = false;
  bool failed = false;
  bool interrupted = false;
  qint64 received = 0;
  qint64 dumpSize = -1;
  QString meterNow;
  std::map<QString, MeterCount> meters;
  QStringList order;

  const auto showProgress = [&] {
    const QString seconds = QString::number(elapsed.elapsed() / 1000);
    if (job.IsReplaying() && !meterNow.isEmpty()) {
      const MeterCount &count = meters[meterNow];
      CliContext::console().SetStatus(QStringLiteral("replay: meter %1, %2 records stored, %3 s")
                                          .arg(meterNow)
                                          .arg(count.stored[0] + count.stored[1] + count.stored[2])
                                          .arg(seconds));
    } else if (job.IsCollecting()) {
      CliContext::console().SetStatus(QStringLiteral("%1: %2 bytes read, %3 s").arg(job.Collector()->name).arg(received).arg(seconds));
    }
  };
  QObject::connect(&job, &TCollectorJob::dumpProgress, &loop, [&](qint64 bytes) {
    received = bytes;
    showProgress();
  });
  QObject::connect(&job, &TCollectorJob::dumpStored, &loop, [&](int64_t, qint64 size) { dumpSize = size; });
  QObject::connect(&job, &TCollectorJob::meterStarted, &loop, [&](const QString &number, bool created) {
    meterNow = number;
    if (!meters.count(number))
      order << number;
    meters[number].created = meters[number].created || created;
  });
  QObject::connect(&job, &TCollectorJob::recordStored, &loop, [&](const QString &number, uint16_t table, const QDateTime &) {
    ++meters[number].stored[size_t(qBound(1, int(table), 3) - 1)];
    showProgress();
  });
  QObject::connect(&job, &TCollectorJob::readFinished, &loop, [&](bool readFailed) {
    finished = true;
    failed = readFailed;
    loop.quit();
  });
  InterruptWatcher interrupts;
  QObject::connect(&interrupts, &InterruptWatcher::interrupted, &loop, [&] {
    interrupted = true;
    if (job.IsCollecting())
      job.StopRead();
    else
      job.CancelReplay();
  });
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &loop, showProgress);
  ticker.start(1000);

  if (!start())
    return ExitFailure;
  if (!finished)
    loop.exec();
  CliContext::console().SetStatus(QString());

  QTextStream out(stdout);
  if (dumpSize < 0)
    out << "no dump stored: nothing came that could be replayed" << Qt::endl;
  else
    out << QStringLiteral("dump %1 stored: %2 bytes").arg(job.DumpNumber()).arg(dumpSize) << Qt::endl;
  for (const QString &number : order) {
    const MeterCount &count = meters[number];
    out << QStringLiteral("meter %1%2: %3 current, %4 daily, %5 hourly records stored")
               .arg(number, count.created ? QStringLiteral(" (new)") : QString())
               .arg(count.stored[0])
               .arg(count.stored[1])
               .arg(count.stored[2])
        << Qt::endl;
  }
  if (job.SkippedFrames() > 0)
    out << QStringLiteral("%1 damaged frames of the dump skipped").arg(job.SkippedFrames()) << Qt::endl;
  out << (failed ? FailedReadText(job.FailureReason()) : interrupted ? QStringLiteral("stopped") : QStringLiteral("ok"))
      << Qt::endl;
  return failed ? ExitFailure : ExitOk;
}
