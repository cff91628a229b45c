#include "ReadCommand.h"

#include "CliContext.h"
#include "ConsoleLogSink.h"
#include "InterruptWatcher.h"
#include "Options.h"
#include "THeatCalculatorRead.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"
#include "TraceOption.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <map>

namespace {

QString tableWord(uint16_t tableType) {
  switch (tableType) {
  case tblDays: return QStringLiteral("daily archive");
  case tblHours: return QStringLiteral("hourly archive");
  default: return QStringLiteral("current values");
  }
}

struct ReadOutcome {
  bool failed = false;
  bool interrupted = false;
  std::map<uint16_t, int> stored;
};

// Runs one read to its end, showing its progress on the console's status line.
ReadOutcome readMeter(TInterbaseDB &db, TCounterData &meter, InterruptWatcher &interrupts) {
  ReadOutcome outcome;
  THeatCalculatorRead job(db, &meter);
  job.FirstBuild();
  QEventLoop loop;
  QElapsedTimer elapsed;
  elapsed.start();
  uint16_t table = tblCurrent;
  const auto showProgress = [&] {
    CliContext::console().SetStatus(QStringLiteral("%1: %2, %3 records stored, %4 s")
                                        .arg(meter.name, tableWord(table))
                                        .arg(outcome.stored[tblCurrent] + outcome.stored[tblDays] + outcome.stored[tblHours])
                                        .arg(elapsed.elapsed() / 1000));
  };
  QObject::connect(&job, &THeatCalculatorRead::recordStored, &loop, [&](uint16_t tableType, const QDateTime &) {
    table = tableType;
    ++outcome.stored[tableType];
    showProgress();
  });
  QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&](bool failed) {
    outcome.failed = failed;
    loop.quit();
  });
  const QMetaObject::Connection stop = QObject::connect(&interrupts, &InterruptWatcher::interrupted, &loop, [&] {
    outcome.interrupted = true;
    job.StopRead();
  });
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &loop, showProgress);
  ticker.start(1000);
  if (!job.ReadData()) {
    outcome.failed = true;
    return outcome;
  }
  showProgress();
  loop.exec();
  QObject::disconnect(stop);
  CliContext::console().SetStatus(QString());
  return outcome;
}

} // namespace

int runReadCommand(CliContext &context, const QStringList &arguments) {
  QStringList args = arguments;
  QString traceFile;
  const QString traceProblem = TakeTraceOption(args, traceFile);
  const bool all = args == QStringList{QStringLiteral("--all")};
  bool idOk = false;
  const qlonglong id = args.size() == 1 && !all ? args.first().toLongLong(&idOk) : 0;
  if (!traceProblem.isEmpty() || (!all && !idOk)) {
    CliContext::fail(traceProblem + (traceProblem.isEmpty() ? QString() : QStringLiteral("\n")) +
                     QStringLiteral("usage: zrv2cli read ID | --all [--trace FILE]"));
    return ExitUsage;
  }
  if (!StartTrace(traceFile))
    return ExitFailure;
  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  tree.SortByName();

  std::vector<PCounterData> meters;
  for (const QModelIndex &index : tree.NodesInTreeOrder()) {
    PCounterData record = tree.Record(index);
    if (record->ctype == ctHeatCalculator && (all || record->ID == id))
      meters.push_back(record);
  }
  if (meters.empty()) {
    CliContext::fail(all ? QStringLiteral("the database holds no heat calculator")
                         : QStringLiteral("no heat calculator has the ID %1 (see zrv2cli tree)").arg(id));
    return all ? ExitOk : ExitUsage;
  }

  InterruptWatcher interrupts;
  QTextStream out(stdout);
  bool someFailed = false;
  for (PCounterData meter : meters) {
    // A meter that came in through a collector's dump has no port to read it on.
    if (all && !HasLine(*meter)) {
      out << QStringLiteral("meter %1 \"%2\": skipped, it has no line (give it one with zrv2cli meter set %1 line=...)")
                 .arg(meter->ID)
                 .arg(meter->name)
          << Qt::endl;
      continue;
    }
    const ReadOutcome outcome = readMeter(db, *meter, interrupts);
    someFailed = someFailed || outcome.failed;
    out << QStringLiteral("meter %1 \"%2\": %3 current, %4 daily, %5 hourly records stored; %6")
               .arg(meter->ID)
               .arg(meter->name)
               .arg(outcome.stored.count(tblCurrent) ? outcome.stored.at(tblCurrent) : 0)
               .arg(outcome.stored.count(tblDays) ? outcome.stored.at(tblDays) : 0)
               .arg(outcome.stored.count(tblHours) ? outcome.stored.at(tblHours) : 0)
               .arg(outcome.failed ? QStringLiteral("the read failed")
                    : outcome.interrupted ? QStringLiteral("stopped")
                                          : QStringLiteral("ok"))
        << Qt::endl;
    if (outcome.interrupted)
      break;
  }
  return someFailed ? ExitFailure : ExitOk;
}
