#include "ParallelReads.h"

#include "CliContext.h"
#include "ConsoleLogSink.h"
#include "InterruptWatcher.h"
#include "ModemRows.h"
#include "ReadScheduling.h"
#include "TLanguageManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

struct ReadSlot {
  PCounterData meter;
  QString line;
  std::unique_ptr<QProcess> process;
  QByteArray summary;
  QByteArray pendingLog; // the child's event log up to its next line end
  bool finished = false;
  int exitCode = ExitOk;
};

// Passes the child's complete log lines to the console, keeping our status line below them.
void forwardLog(ReadSlot &slot) {
  slot.pendingLog += slot.process->readAllStandardError();
  qsizetype end;
  while ((end = slot.pendingLog.indexOf('\n')) >= 0) {
    CliContext::console().ShowEntry(QString::fromLocal8Bit(slot.pendingLog.left(end)));
    slot.pendingLog.remove(0, end + 1);
  }
}

} // namespace

int RunParallelReads(TCounterDB &db, const QString &databasePath, const std::vector<PCounterData> &meters, int jobs,
                     const QStringList &readOptions) {
  std::map<int64_t, QString> modemPorts;
  for (const TModemRow &modem : LoadModems(db))
    modemPorts[modem.ID] = modem.config.comport.text();

  std::vector<ReadSlot> reads(meters.size());
  for (size_t i = 0; i < meters.size(); ++i) {
    reads[i].meter = meters[i];
    const auto port = modemPorts.find(meters[i]->LineID);
    reads[i].line = LineKey(*meters[i], port == modemPorts.end() ? QString() : port->second);
  }

  QEventLoop loop;
  QTextStream out(stdout);
  size_t printed = 0;
  int running = 0;
  int done = 0;
  bool interrupted = false;

  const auto showProgress = [&] {
    CliContext::console().SetStatus(
        LanguageManager()
            .Get(QStringLiteral("clReadParallelProgress"), QStringLiteral("прочитано приборов: %1 из %2, читаются: %3"))
            .arg(done)
            .arg(meters.size())
            .arg(running));
  };
  // Summaries leave in the meters' order: each waits for the ones before it.
  const auto printReady = [&] {
    while (printed < reads.size() && reads[printed].finished) {
      out << QString::fromLocal8Bit(reads[printed].summary);
      out.flush();
      ++printed;
    }
  };
  std::function<void()> startMore;
  const auto start = [&](ReadSlot &slot) {
    slot.process = std::make_unique<QProcess>();
    QProcess &process = *slot.process;
    // A group of its own: Ctrl-C reaches the child once, through us, so that it stops in order.
    // A child must not read on once we are gone (killed with -9, crashed): the kernel kills it
    // when we end; a parent that ended before the request was made is caught by the check right
    // after it. Not SIGTERM: a read stops in order only after its exchange, which on a silent line
    // lasts its retries (24 s), and no one would be left to wait for it. What it stored stays, as
    // every record is committed on its own.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(ExitFailure);
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&slot] { forwardLog(slot); });
    QObject::connect(
        &process, &QProcess::finished, &loop, [&, slotPtr = &slot](int exitCode, QProcess::ExitStatus status) {
          ReadSlot &ended = *slotPtr;
          forwardLog(ended);
          ended.summary = ended.process->readAllStandardOutput();
          ended.exitCode = status == QProcess::NormalExit ? exitCode : int(ExitFailure);
          if (ended.summary.isEmpty())
            ended.summary = (LanguageManager()
                                 .Get(QStringLiteral("clReadNoSummary"), QStringLiteral("прибор %1 \"%2\": %3"))
                                 .arg(ended.meter->ID)
                                 .arg(ended.meter->name, FailedReadText(LanguageManager().Get(
                                                             QStringLiteral("clReadProcessWithoutSummary"),
                                                             QStringLiteral("процесс чтения завершился без итога")))) +
                             QLatin1Char('\n'))
                                .toLocal8Bit();
          ended.finished = true;
          --running;
          ++done;
          printReady();
          startMore();
        });
    ++running;
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--database"), databasePath, QStringLiteral("read"),
                              QString::number(slot.meter->ID)} +
                      readOptions);
  };
  startMore = [&] {
    if (!interrupted) {
      std::vector<QString> lines;
      std::vector<bool> started, finished;
      for (const ReadSlot &read : reads) {
        lines.push_back(read.line);
        started.push_back(bool(read.process));
        finished.push_back(read.finished);
      }
      for (size_t i : ReadsToStart(lines, started, finished, jobs))
        start(reads[i]);
    }
    showProgress();
    if (running == 0)
      loop.quit();
  };

  InterruptWatcher interrupts;
  QObject::connect(&interrupts, &InterruptWatcher::interrupted, &loop, [&] {
    interrupted = true;
    for (ReadSlot &slot : reads)
      if (slot.process && !slot.finished)
        ::kill(pid_t(slot.process->processId()), SIGINT);
  });

  startMore();
  if (running > 0)
    loop.exec();
  CliContext::console().SetStatus(QString());

  // After a stop the meters never started leave gaps; the ones read still report.
  int exitCode = ExitOk;
  for (size_t i = printed; i < reads.size(); ++i)
    if (reads[i].finished)
      out << QString::fromLocal8Bit(reads[i].summary);
  if (interrupted)
    return ExitStoppedBy(interrupts.signalNumber());
  for (const ReadSlot &slot : reads)
    if (slot.finished)
      exitCode = std::max(exitCode, slot.exitCode);
  return exitCode;
}
