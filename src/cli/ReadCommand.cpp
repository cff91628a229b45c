/*
 * Reads heat calculators into the database: one by ID, those below a place, or all of them. The
 * request is parsed first, then turned into a list of meters, from which those without a line are
 * dropped unless the meter was named by its ID. Several meters with --jobs above 1 go to
 * RunParallelReads; otherwise they are read here one after another, each in an event loop of its
 * own. Each of these reads ends in a summary line, and one failure is enough to make the whole
 * command fail.
 */
#include "ReadCommand.h"

#include "AfterReadHook.h"
#include "CliContext.h"
#include "CliValues.h"
#include "CommandUsage.h"
#include "ConsoleLogSink.h"
#include "CounterRows.h"
#include "InterruptWatcher.h"
#include "Options.h"
#include "ParallelReads.h"
#include "THeatCalculatorRead.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"
#include "TraceOption.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <map>
#include <optional>

namespace {

QString tableWord(uint16_t tableType) {
  switch (tableType) {
  case tblDays: return LanguageManager().Get(QStringLiteral("clReadDailyArchive"), QStringLiteral("суточный архив"));
  case tblHours: return LanguageManager().Get(QStringLiteral("clReadHourlyArchive"), QStringLiteral("часовой архив"));
  default: return LanguageManager().Get(QStringLiteral("clReadCurrentValues"), QStringLiteral("текущие показания"));
  }
}

// The result of one read. `stored` counts records by table type and may lack a type altogether.
// `interrupted` is kept apart from `failed` because a read stopped by the user need not have
// failed.
struct ReadOutcome {
  bool failed = false;
  QString reason;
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
    CliContext::console().SetStatus(
        LanguageManager()
            .Get(QStringLiteral("clReadProgress"), QStringLiteral("%1: %2, сохранено записей: %3, %4 с"))
            .arg(meter.name, tableWord(table))
            .arg(outcome.stored[tblCurrent] + outcome.stored[tblDays] + outcome.stored[tblHours])
            .arg(elapsed.elapsed() / 1000));
  };
  QObject::connect(&job, &THeatCalculatorRead::recordStored, &loop, [&](uint16_t tableType, const QDateTime &) {
    table = tableType;
    ++outcome.stored[tableType];
    showProgress();
  });
  // The reason is copied now, since `job` is a local that is gone once the outcome has been
  // returned.
  QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&](bool failed) {
    outcome.failed = failed;
    outcome.reason = job.FailureReason();
    loop.quit();
  });
  const QMetaObject::Connection stop = QObject::connect(&interrupts, &InterruptWatcher::interrupted, &loop, [&] {
    // StopRead does not leave the loop; the loop runs on until readFinished arrives, so that the
    // job is not destroyed in the middle of its work.
    outcome.interrupted = true;
    job.StopRead();
  });
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &loop, showProgress);
  // Records may be far apart on a slow line; the tick keeps the seconds on the status line moving
  // between them.
  ticker.start(1000);
  // When the read does not start, the function returns without entering the loop, where it would
  // wait for readFinished. The reason then stays empty.
  if (!job.ReadData()) {
    outcome.failed = true;
    return outcome;
  }
  showProgress();
  loop.exec();
  // `interrupts` is shared by all reads of the command and outlives this one, so the link to this
  // job is cut here.
  QObject::disconnect(stop);
  CliContext::console().SetStatus(QString());
  return outcome;
}

const char *const kReadSynopsis = "read ID | --all | --place ID [--jobs N] [--trace FILE]";

// Which meters to read and how many at once.
struct ReadRequest {
  bool all = false;
  std::optional<int64_t> meterId;
  std::optional<int64_t> placeId;
  int jobs = 1;
};

// Returns nothing for whatever does not fit the synopsis; the caller then prints the usage. A
// second ID is refused, as is a negative number, because a word starting with "-" is not taken for
// an ID.
std::optional<ReadRequest> parseReadRequest(const QStringList &args) {
  ReadRequest request;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (arg == QLatin1String("--all")) {
      request.all = true;
    } else if (arg == QLatin1String("--place") && i + 1 < args.size()) {
      if (!(request.placeId = ParseId(args[++i])))
        return std::nullopt;
    } else if (arg == QLatin1String("--jobs") && i + 1 < args.size()) {
      bool ok = false;
      request.jobs = args[++i].toInt(&ok);
      // toInt also yields 0 for text that is no number, but `ok` already covers that; the second
      // test refuses "0" and "-2".
      if (!ok || request.jobs < 1)
        return std::nullopt;
    } else if (!request.meterId && !arg.startsWith(QLatin1Char('-'))) {
      if (!(request.meterId = ParseId(arg)))
        return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Exactly one way of choosing meters must be given: "--all 5" adds up to 2 and an empty command
  // line to 0, and both are refused. For the two IDs it is their presence that counts, not their
  // value.
  if (int(request.all) + int(bool(request.meterId)) + int(bool(request.placeId)) != 1)
    return std::nullopt;
  return request;
}

// Whether the node lies in the branch of the place, at any depth.
bool inBranch(const TMeterTreeModel &tree, QModelIndex index, int64_t placeId) {
  // The climb starts at the parent and ends above the top level, where the index is invalid. For a
  // meter in place 12, itself inside place 3, it visits 12 and then 3, so the meter belongs to
  // both branches.
  for (index = index.parent(); index.isValid(); index = index.parent())
    if (tree.Record(index)->ID == placeId)
      return true;
  return false;
}

} // namespace

int runReadCommand(CliContext &context, const QStringList &arguments) {
  QStringList args = arguments;
  QString traceFile;
  // This has to run before parseReadRequest, which does not know --trace and would refuse it;
  // hence also the copy of the arguments.
  const QString traceProblem = TakeTraceOption(args, traceFile);
  const std::optional<ReadRequest> request = parseReadRequest(args);
  if (!traceProblem.isEmpty() || !request) {
    CliContext::fail(traceProblem + (traceProblem.isEmpty() ? QString() : QStringLiteral("\n")) +
                     CommandUsage(kReadSynopsis));
    return ExitUsage;
  }
  if (!StartTrace(traceFile))
    return ExitFailure;
  TInterbaseDB &db = context.database();
  // `meters` holds pointers to records of `tree` or to `single`, so both are declared at this
  // level and live until the last read is over.
  TMeterTreeModel tree;
  TCounterData single;
  bool placeFound = false;
  std::vector<PCounterData> meters;
  if (request->meterId) {
    // One meter needs its own row, not the hierarchy: a read of each of many meters (--jobs)
    // would otherwise load the whole tree once per meter.
    if (LoadCounterRow(db, *request->meterId, single) && single.ctype == ctHeatCalculator)
      meters.push_back(&single);
  } else {
    tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
    tree.SortByName();
    for (const QModelIndex &index : tree.NodesInTreeOrder()) {
      PCounterData record = tree.Record(index);
      // Noted separately from the meters, so that an unknown place can be told from one without
      // meters. A meter's ID after --place does not count as found.
      if (request->placeId && record->ID == *request->placeId && record->ctype == ctPlace)
        placeFound = true;
      // The test of `all` comes first because placeId is empty under --all and must not be
      // dereferenced.
      if (record->ctype == ctHeatCalculator && (request->all || inBranch(tree, index, *request->placeId)))
        meters.push_back(record);
    }
  }
  if (request->placeId && !placeFound) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clNoPlaceWithId"), QStringLiteral("нет места с ID %1 (см. zrv2cli tree)"))
                         .arg(*request->placeId));
    return ExitUsage;
  }
  // A named meter that is missing, or an ID that belongs to a place, is a usage error. An empty
  // database or place merely leaves nothing to do, so it gets a message and ExitOk.
  if (meters.empty()) {
    if (request->meterId) {
      CliContext::fail(
          LanguageManager()
              .Get(QStringLiteral("clReadNoMeterWithId"), QStringLiteral("нет прибора с ID %1 (см. zrv2cli tree)"))
              .arg(*request->meterId));
      return ExitUsage;
    }
    CliContext::fail(request->all ? LanguageManager().Get(QStringLiteral("clReadNoMeters"),
                                                          QStringLiteral("в базе данных нет ни одного прибора"))
                                  : LanguageManager()
                                        .Get(QStringLiteral("clReadNoMetersInPlace"),
                                             QStringLiteral("в месте %1 нет ни одного прибора"))
                                        .arg(*request->placeId));
    return ExitOk;
  }

  // A meter that came in through a collector's dump has no port to read it on.
  const bool several = !request->meterId;
  QTextStream out(stdout);
  std::vector<PCounterData> readable;
  // A skipped meter is reported but does not affect the exit code. A meter named by its ID is not
  // skipped for want of a line and goes on to be read.
  for (PCounterData meter : meters) {
    if (several && !HasLine(*meter)) {
      out << LanguageManager()
                 .Get(QStringLiteral("clReadSkippedNoLine"),
                      QStringLiteral(
                          "прибор %1 \"%2\": пропущен, у него нет линии (задайте её: zrv2cli meter set %1 line=...)"))
                 .arg(meter->ID)
                 .arg(meter->name)
          << Qt::endl;
      continue;
    }
    readable.push_back(meter);
  }
  // Each child process gets a single ID and no --jobs, so it takes the sequential path below and
  // starts no children of its own.
  if (request->jobs > 1 && readable.size() > 1)
    return RunParallelReads(db, context.settings().path, readable, request->jobs,
                            traceFile.isEmpty() ? QStringList() : QStringList{QStringLiteral("--trace"), traceFile});

  InterruptWatcher interrupts;
  bool someFailed = false;
  for (PCounterData meter : readable) {
    TraceMeter(meter->ID);
    const ReadOutcome outcome = readMeter(db, *meter, interrupts);
    // Once set, the flag stays: a later good read does not hide an earlier failure.
    someFailed = someFailed || outcome.failed;
    // The counts are looked up with count() because a read that could not start leaves `stored`
    // empty, and at() would throw.
    out << LanguageManager()
               .Get(QStringLiteral("clReadSummary"),
                    QStringLiteral("прибор %1 \"%2\": сохранено записей: текущих %3, суточных %4, часовых %5; %6"))
               .arg(meter->ID)
               .arg(meter->name)
               .arg(outcome.stored.count(tblCurrent) ? outcome.stored.at(tblCurrent) : 0)
               .arg(outcome.stored.count(tblDays) ? outcome.stored.at(tblDays) : 0)
               .arg(outcome.stored.count(tblHours) ? outcome.stored.at(tblHours) : 0)
               .arg(outcome.failed ? FailedReadText(outcome.reason)
                    : outcome.interrupted
                        ? LanguageManager().Get(QStringLiteral("clResultStopped"), QStringLiteral("остановлено"))
                        : LanguageManager().Get(QStringLiteral("clResultOk"), QStringLiteral("успешно")))
        << Qt::endl;
    // The summary is already out at this point, so the stopped meter is still reported; the ones
    // after it are not started.
    if (outcome.interrupted) {
      WaitForAfterReadHooks();
      return ExitStoppedBy(interrupts.signalNumber());
    }
  }
  // Each read's after-read program runs beside the next read; the command ends after the last.
  WaitForAfterReadHooks();
  return someFailed ? ExitFailure : ExitOk;
}
