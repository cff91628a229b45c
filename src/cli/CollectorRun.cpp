/*
 * Runs a collector job to its end inside a local event loop and reports on it. The job's signals
 * update local counters, which feed the status line during the run and the summary on stdout
 * afterwards. The caller supplies the function that starts the job, so the same loop can serve
 * different kinds of start. Failure, interruption and success each give their own last line and
 * exit status.
 */
#include "CollectorRun.h"

#include "CliContext.h"
#include "ConsoleLogSink.h"
#include "CounterRows.h"
#include "Enumerations.h"
#include "InterruptWatcher.h"
#include "TCollectorJob.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <array>
#include <map>

bool LoadCollector(TInterbaseDB &db, const QString &idText, TCounterData &collector) {
  bool ok = false;
  const qlonglong id = idText.toLongLong(&ok);
  // A text that is no number, an ID without a row and a row of another type all get the same
  // message.
  if (!ok || !LoadCounterRow(db, id, collector) || collector.ctype != ctCollector) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clCollectNoCollectorWithId"),
                              QStringLiteral("нет сборщика с ID %1 (см. zrv2cli tree)"))
                         .arg(idText));
    return false;
  }
  return true;
}

namespace {

struct MeterCount {
  bool created = false;
  std::array<int, 3> stored{}; // current, daily, hourly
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
  // -1 means no dump was stored, which a size of 0 could not tell apart from an empty one.
  qint64 dumpSize = -1;
  QString meterNow;
  std::map<QString, MeterCount> meters;
  // The map sorts by number; this list keeps the order in which the meters first appeared, for the
  // summary.
  QStringList order;

  const auto showProgress = [&] {
    const QString seconds = QString::number(elapsed.elapsed() / 1000);
    if (job.IsReplaying() && !meterNow.isEmpty()) {
      const MeterCount &count = meters[meterNow];
      CliContext::console().SetStatus(
          LanguageManager()
              .Get(QStringLiteral("clCollectReplayProgress"),
                   QStringLiteral("обработка дампа: прибор %1, сохранено записей: %2, %3 с"))
              .arg(meterNow)
              .arg(count.stored[0] + count.stored[1] + count.stored[2])
              .arg(seconds));
    } else if (job.IsCollecting()) {
      CliContext::console().SetStatus(
          LanguageManager()
              .Get(QStringLiteral("clCollectDumpProgress"), QStringLiteral("%1: прочитано байт: %2, %3 с"))
              .arg(job.Collector()->name)
              .arg(received)
              .arg(seconds));
    }
  };
  // With the loop as context object the connections end when this function returns, so the job
  // cannot call handlers whose captured locals are gone.
  QObject::connect(&job, &TCollectorJob::dumpProgress, &loop, [&](qint64 bytes) {
    received = bytes;
    showProgress();
  });
  QObject::connect(&job, &TCollectorJob::dumpStored, &loop, [&](int64_t, qint64 size) { dumpSize = size; });
  QObject::connect(&job, &TCollectorJob::meterStarted, &loop, [&](const QString &number, bool created) {
    meterNow = number;
    if (!meters.count(number))
      order << number;
    // A meter can be started more than once in a run; once reported as created, it stays marked as
    // new.
    meters[number].created = meters[number].created || created;
  });
  QObject::connect(&job, &TCollectorJob::recordStored, &loop,
                   [&](const QString &number, uint16_t table, const QDateTime &) {
                     // Tables 1, 2 and 3 go to indexes 0, 1 and 2. Clamping keeps the index inside
                     // the array: table 0 counts as current, 7 as hourly.
                     ++meters[number].stored[size_t(qBound(1, int(table), 3) - 1)];
                     showProgress();
                   });
  QObject::connect(&job, &TCollectorJob::readFinished, &loop, [&](bool readFailed) {
    finished = true;
    failed = readFailed;
    loop.quit();
  });
  InterruptWatcher interrupts;
  // Only asks the job to stop: the read while the dump is coming in, the replay otherwise. The
  // loop goes on until readFinished, so the summary covers what was stored by then.
  QObject::connect(&interrupts, &InterruptWatcher::interrupted, &loop, [&] {
    interrupted = true;
    if (job.IsCollecting())
      job.StopRead();
    else
      job.CancelReplay();
  });
  // Refreshes the seconds once a second even when no bytes or records arrive.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &loop, showProgress);
  ticker.start(1000);

  if (!start())
    return ExitFailure;
  // The job may finish inside start(), before the loop runs. That quit() would have no effect on a
  // later exec(), which would then wait for a signal already sent.
  if (!finished)
    loop.exec();
  CliContext::console().SetStatus(QString());

  QTextStream out(stdout);
  if (dumpSize < 0)
    out << LanguageManager().Get(QStringLiteral("clCollectNoDump"),
                                 QStringLiteral("дамп не сохранён: не пришло ничего, что можно было бы обработать"))
        << Qt::endl;
  else
    out << LanguageManager()
               .Get(QStringLiteral("clCollectDumpStored"), QStringLiteral("дамп %1 сохранён: %2 байт"))
               .arg(job.DumpNumber())
               .arg(dumpSize)
        << Qt::endl;
  for (const QString &number : order) {
    const MeterCount &count = meters[number];
    out << LanguageManager()
               .Get(QStringLiteral("clCollectMeterSummary"),
                    QStringLiteral("прибор %1%2: сохранено записей: текущих %3, суточных %4, часовых %5"))
               .arg(number, count.created
                                ? LanguageManager().Get(QStringLiteral("clCollectNewMeter"), QStringLiteral(" (новый)"))
                                : QString())
               .arg(count.stored[0])
               .arg(count.stored[1])
               .arg(count.stored[2])
        << Qt::endl;
  }
  if (job.SkippedFrames() > 0)
    out << LanguageManager()
               .Get(QStringLiteral("clCollectFramesSkipped"), QStringLiteral("пропущено повреждённых кадров дампа: %1"))
               .arg(job.SkippedFrames())
        << Qt::endl;
  // A failure outranks an interruption, here and in the exit status, so a stopped read that also
  // failed is reported as failed.
  out << (failed        ? FailedReadText(job.FailureReason())
          : interrupted ? LanguageManager().Get(QStringLiteral("clResultStopped"), QStringLiteral("остановлено"))
                        : LanguageManager().Get(QStringLiteral("clResultOk"), QStringLiteral("успешно")))
      << Qt::endl;
  if (failed)
    return ExitFailure;
  // A run stopped by SIGINT, signal 2, returns 128 + 2 = 130.
  return interrupted ? ExitStoppedBy(interrupts.signalNumber()) : ExitOk;
}
