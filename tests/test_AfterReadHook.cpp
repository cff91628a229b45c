// The program run after every read of a heat calculator: reads of the simulated meter over a
// pseudo-terminal, by the read job as the window runs it and by zrv2cli read, with a hook script
// that appends what it is told to a file.

#include "AfterReadHook.h"
#include "CounterRows.h"
#include "LastReadOutcome.h"
#include "Options.h"
#include "SimProcess.h"
#include "SqlText.h"
#include "THeatCalculatorRead.h"
#include "TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A name that a shell would take apart and run, had it been spliced into a command line.
const QString HostileName = QStringLiteral("Котёл \"1\"; $(touch pwned) `touch pwned` * '");

class AfterReadHookTest : public ::testing::Test {
protected:
  AfterReadHookTest() {
    LoadOptions(db);
    meter.ID = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), 0);
    db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NAME = %1 WHERE ID = %2")
                         .arg(SqlQuote(HostileName), QString::number(meter.ID)));
    LoadCounterRow(db, meter.ID, meter);
  }
  ~AfterReadHookTest() override {
    ReadingActive = false;
    ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
  }

  // A hook in a folder whose path has a blank: it appends its ZRV2_ variables, a line "stdin:",
  // its standard input and a line "end" to the file named by its first argument, then exits with
  // the status of its second.
  QString hookCommand(int exitStatus) {
    const QString script = folder.filePath(QStringLiteral("hook.sh"));
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // One write, so that hooks running at once do not interleave their lines.
    file.write("#!/bin/sh\n"
               "told=$(env | grep '^ZRV2_' | sort; echo stdin:; cat; echo end)\n"
               "printf '%s\\n' \"$told\" >> \"$1\"\n"
               "exit \"$2\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QStringLiteral("\"%1\" \"%2\" %3").arg(script, written(), QString::number(exitStatus));
  }
  QString written() const { return folder.filePath(QStringLiteral("told.txt")); }
  QString told() const {
    QFile file(written());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  std::unique_ptr<test::SimProcess> simulate(const QStringList &extra = {}) { return simulate(meter, extra); }
  std::unique_ptr<test::SimProcess> simulate(TCounterData &on, const QStringList &extra = {}) {
    auto sim = std::make_unique<test::SimProcess>(QStringList{"meter", "--pty", "--address", "5", "--number",
                                                              "12345678", "--days", "3", "--hours", "2", "--start",
                                                              "2026-03-10T12:00"} +
                                                  extra);
    on.LineType = ltRS232;
    on.comport = sim->address();
    on.parity = prNone; // pseudo-terminals refuse even parity
    on.address = 5;
    test::storeLine(db, on);
    return sim;
  }

  // Runs one read with the job the window uses; `whileHooksRun` is how many after-read programs
  // were still running when the job said the read had finished.
  bool read(int *whileHooksRun = nullptr) {
    THeatCalculatorRead job(db, &meter);
    job.FirstBuild();
    job.SetTimeScale(0.05);
    QEventLoop loop;
    bool failed = true;
    QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&](bool f) {
      failed = f;
      if (whileHooksRun)
        *whileHooksRun = RunningAfterReadHooks();
      loop.quit();
    });
    if (!job.ReadData())
      return false;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    WaitForAfterReadHooks();
    return !failed;
  }

  int rows(const char *table) {
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = %2").arg(QLatin1String(table)).arg(meter.ID));
    const int n = q->Field(0).AsInteger();
    db.StopQuery();
    return n;
  }

  QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/after read XXXXXX")};
  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  TCounterData meter;
};

// The variables and the JSON object of one telling of `told`, which must hold exactly one.
struct Telling {
  QMap<QString, QString> variables;
  QJsonObject json;
};
Telling onlyTelling(const QString &told) {
  Telling telling;
  EXPECT_EQ(told.count(QStringLiteral("\nend\n")), 1) << told.toStdString();
  const QString head = told.section(QStringLiteral("stdin:\n"), 0, 0);
  for (const QString &line : head.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    telling.variables.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
  const QString input = told.section(QStringLiteral("stdin:\n"), 1).section(QStringLiteral("end\n"), 0, 0);
  QJsonParseError error;
  telling.json = QJsonDocument::fromJson(input.toUtf8(), &error).object();
  EXPECT_EQ(error.error, QJsonParseError::NoError) << input.toStdString();
  return telling;
}

TEST_F(AfterReadHookTest, TheWindowsReadTellsTheHookOnceWhatItStored) {
  ZRV2ReadOpt.AfterRead = hookCommand(0);
  auto sim = simulate();
  test::LogCapture log;
  int running = -1;
  ASSERT_TRUE(read(&running));
  // The read had ended, the event loop free, while the hook still ran.
  EXPECT_EQ(running, 1);

  const Telling telling = onlyTelling(told());
  const QMap<QString, QString> expected = {
      {QStringLiteral("ZRV2_METER_ID"), QString::number(meter.ID)},
      {QStringLiteral("ZRV2_METER_NAME"), HostileName},
      {QStringLiteral("ZRV2_METER_NUMBER"), QStringLiteral("0012345678")},
      {QStringLiteral("ZRV2_RESULT"), QStringLiteral("ok")},
      {QStringLiteral("ZRV2_REASON"), QString()},
      {QStringLiteral("ZRV2_RECORDS_CURRENT"), QString::number(rows("ZRV2REALDATA"))},
      {QStringLiteral("ZRV2_RECORDS_DAILY"), QString::number(rows("ZRV2DAYSDATA"))},
      {QStringLiteral("ZRV2_RECORDS_HOURLY"), QString::number(rows("ZRV2HOURSDATA"))}};
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(telling.variables.value(it.key(), QStringLiteral("(unset)")).toStdString(), it.value().toStdString())
        << it.key().toStdString();
  EXPECT_EQ(telling.variables.value(QStringLiteral("ZRV2_RECORDS_DAILY")), QStringLiteral("3"));

  const QJsonObject json = telling.json;
  EXPECT_EQ(json.value(QStringLiteral("id")).toInteger(), meter.ID);
  EXPECT_EQ(json.value(QStringLiteral("name")).toString(), HostileName);
  EXPECT_EQ(json.value(QStringLiteral("number")).toString(), QStringLiteral("0012345678"));
  EXPECT_EQ(json.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
  EXPECT_EQ(json.value(QStringLiteral("reason")).toString(), QString());
  const QJsonObject records = json.value(QStringLiteral("records")).toObject();
  EXPECT_EQ(records.value(QStringLiteral("current")).toInt(), rows("ZRV2REALDATA"));
  EXPECT_EQ(records.value(QStringLiteral("daily")).toInt(), 3);
  EXPECT_EQ(records.value(QStringLiteral("hourly")).toInt(), 2);

  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("pwned"))));
  for (const QString &line : log.lines())
    EXPECT_FALSE(line.contains(QStringLiteral("Программа после чтения"))) << line.toStdString();
}

TEST_F(AfterReadHookTest, AFailedReadIsToldWithItsReason) {
  ZRV2ReadOpt.AfterRead = hookCommand(0);
  auto sim = simulate({"--drop-after", "2"});
  ZRV2ReadOpt.Reads = rkCurrent;
  EXPECT_FALSE(read());
  const Telling telling = onlyTelling(told());
  EXPECT_EQ(telling.variables.value(QStringLiteral("ZRV2_RESULT")), QStringLiteral("failed"));
  EXPECT_FALSE(telling.variables.value(QStringLiteral("ZRV2_REASON")).isEmpty());
  EXPECT_EQ(telling.json.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
  EXPECT_EQ(telling.json.value(QStringLiteral("reason")).toString(),
            telling.variables.value(QStringLiteral("ZRV2_REASON")));
  EXPECT_EQ(telling.json.value(QStringLiteral("records")).toObject().value(QStringLiteral("current")).toInt(), 0);
}

// Stop (or Ctrl-C) ends a read that was going well: the hook hears it was stopped, not that it
// went through.
TEST_F(AfterReadHookTest, AStoppedReadIsToldAsStopped) {
  ZRV2ReadOpt.AfterRead = hookCommand(0);
  auto sim = simulate();
  THeatCalculatorRead job(db, &meter);
  job.FirstBuild();
  job.SetTimeScale(0.05);
  QEventLoop loop;
  bool failed = true;
  QObject::connect(&job, &THeatCalculatorRead::recordStored, &job, [&] { job.StopRead(); });
  QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&](bool f) {
    failed = f;
    loop.quit();
  });
  ASSERT_TRUE(job.ReadData());
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  WaitForAfterReadHooks();
  EXPECT_FALSE(failed);
  const Telling telling = onlyTelling(told());
  EXPECT_EQ(telling.variables.value(QStringLiteral("ZRV2_RESULT")), QStringLiteral("stopped"));
  EXPECT_EQ(telling.json.value(QStringLiteral("result")).toString(), QStringLiteral("stopped"));
}

// A hook that fails in any way is a warning in the log; the read stays as it went.
TEST_F(AfterReadHookTest, AFailingHookLeavesTheReadAsItWentWithAWarning) {
  const struct {
    const char *what;
    QString command;
    const char *warning;
  } cases[] = {
      {"exit 3", hookCommand(3), "завершилась с кодом 3"},
      {"no such program", folder.filePath(QStringLiteral("missing hook")).prepend(QLatin1Char('"')) + QLatin1Char('"'),
       "не запустилась"},
      // Killed at its time limit: 60 s at the read's time scale of 0.05.
      {"outlives its limit", QStringLiteral("/bin/sleep 30"), "не завершилась за 3 с и остановлена"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2ReadOpt.AfterRead = c.command;
    auto sim = simulate();
    test::LogCapture log;
    EXPECT_TRUE(read());
    EXPECT_EQ(RunningAfterReadHooks(), 0);
    const QStringList lines = log.lines();
    const auto warned = std::count_if(lines.cbegin(), lines.cend(), [&](const QString &line) {
      return line.startsWith(QStringLiteral("Программа после чтения прибора \"%1\"").arg(HostileName)) &&
             line.contains(QString::fromUtf8(c.warning));
    });
    EXPECT_EQ(warned, 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(LoadLastReadOutcome(db, meter.ID).Failed, false);
  }
}

// zrv2cli read takes the hook from the stored option and ends only after it; a failing hook
// leaves the read's exit status and summary as they were, with the warning on stderr.
TEST_F(AfterReadHookTest, ZrvCliReadWaitsForTheHookAndKeepsItsOutcome) {
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    auto sim = simulate();
    QFile::remove(written());
    const test::ProgramRun set = test::runProgram(
        QStringLiteral("zrv2cli"),
        base + QStringList{QStringLiteral("options"), QStringLiteral("after-read=") + hookCommand(status)});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const test::ProgramRun run = test::runProgram(
        QStringLiteral("zrv2cli"), base + QStringList{QStringLiteral("read"), QString::number(meter.ID)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << run.out.toStdString();
    EXPECT_EQ(run.err.contains(QStringLiteral("exited with status 3")), status == 3) << run.err.toStdString();
    const Telling telling = onlyTelling(told());
    EXPECT_EQ(telling.variables.value(QStringLiteral("ZRV2_METER_NAME")), HostileName);
    EXPECT_EQ(telling.variables.value(QStringLiteral("ZRV2_RESULT")), QStringLiteral("ok"));
  }
}

// With --jobs each meter is read by a zrv2cli process of its own, which runs that read's hook and
// waits for it: every meter is told once.
TEST_F(AfterReadHookTest, ParallelReadsTellEveryMeterOnce) {
  TCounterData second;
  second.ID = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), 0);
  LoadCounterRow(db, second.ID, second);
  auto sim = simulate();
  auto secondSim = simulate(second);
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  ASSERT_EQ(
      test::runProgram(QStringLiteral("zrv2cli"),
                       base + QStringList{QStringLiteral("options"), QStringLiteral("after-read=") + hookCommand(0)})
          .exitCode,
      0);
  const test::ProgramRun run = test::runProgram(QStringLiteral("zrv2cli"),
                                                base + QStringList{QStringLiteral("read"), QStringLiteral("--all"),
                                                                   QStringLiteral("--jobs"), QStringLiteral("2")});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString all = told();
  EXPECT_EQ(all.count(QStringLiteral("\nend\n")), 2) << all.toStdString();
  for (int64_t id : {meter.ID, second.ID})
    EXPECT_EQ(all.count(QStringLiteral("ZRV2_METER_ID=%1\n").arg(id)), 1) << all.toStdString();
  EXPECT_EQ(all.count(QStringLiteral("ZRV2_RESULT=ok\n")), 2) << all.toStdString();
}

} // namespace
