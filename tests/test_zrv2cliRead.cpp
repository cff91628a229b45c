// zrv2cli reads that do not end on their own, as real processes against the simulated meter on
// loopback TCP: stopped by a signal, killed outright at any point of the read, their meter deleted by another process
// while they run, or another program storing the meter's first records at the same moment.

#include "CounterRows.h"
#include "Options.h"
#include "QStringPrinting.h"
#include "SimProcess.h"
#include "THeatCalculatorRead.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString MeterStart = QStringLiteral("2026-03-10T12:00");
const QDateTime MeterNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A zrv2cli read running beside the test, whose event log (stderr) the test follows.
class RunningRead {
public:
  explicit RunningRead(const QStringList &args) {
    // Stderr is the channel waited on; stdout holds only the summary, read at the end.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(test::programPath(QStringLiteral("zrv2cli")), args);
  }
  ~RunningRead() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }

  // Waits until the log holds `count` lines naming a processed record; false when the read ended
  // (or went quiet for half a minute) before that.
  bool waitForRecords(int count) {
    while (m_log.count(QLatin1String(" data processed ")) < count) {
      if (!m_process.waitForReadyRead(30000) && m_process.bytesAvailable() == 0)
        return false;
      m_log += QString::fromUtf8(m_process.readAllStandardError());
    }
    return true;
  }
  void kill() {
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished();
  }
  void signal(int signalNumber) { ::kill(pid_t(m_process.processId()), signalNumber); }
  test::ProgramRun finish() {
    m_process.waitForFinished(120000);
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return {m_process.exitCode(), QString::fromUtf8(m_process.readAllStandardOutput()), m_log};
  }

private:
  QProcess m_process;
  QString m_log;
};

class ReadCommandTest : public ::testing::Test {
protected:
  // A meter on loopback TCP with `days` daily and `hours` hourly records.
  std::unique_ptr<test::SimProcess> simulate(int days, int hours, const QString &start = MeterStart) {
    auto sim = std::make_unique<test::SimProcess>(QStringList{"meter", "--tcp", "0", "--address", "5", "--number",
                                                              "12345678", "--days", QString::number(days), "--hours",
                                                              QString::number(hours), "--start", start});
    const test::ProgramRun set = test::runProgram(
        QStringLiteral("zrv2cli"),
        base() + QStringList{"meter", "set", QString::number(meter), "line=tcp", "ip=127.0.0.1",
                             "tcpport=" + QString::number(sim->tcpPort()), "address=5"});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    return sim;
  }
  QStringList base() const { return {QStringLiteral("--database"), temp.settings().path}; }
  QStringList readArgs() const { return base() + QStringList{QStringLiteral("read"), QString::number(meter)}; }

  QList<QDateTime> stamps(const char *table) {
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT DT FROM %1 WHERE CID = %2 ORDER BY DT;").arg(QLatin1String(table)).arg(meter));
    QList<QDateTime> result;
    for (; !q->Eof(); q->Next())
      result << q->Field(0).AsDateTime();
    db.StopQuery();
    return result;
  }
  // The meter's columns as "table type/NUM" texts, a column stored twice appearing twice.
  QStringList columnRows() {
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT TABLETYPE, NUM FROM FIELDINFO WHERE CID = %1 ORDER BY TABLETYPE, NUM;").arg(meter));
    QStringList rows;
    for (; !q->Eof(); q->Next())
      rows << QStringLiteral("%1/%2").arg(q->Field(0).AsInteger()).arg(q->Field(1).AsInteger());
    db.StopQuery();
    return rows;
  }
  int rowsOfTheMeter(const char *table) {
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = %2;").arg(QLatin1String(table)).arg(meter));
    const int n = q->Field(0).AsInteger();
    db.StopQuery();
    return n;
  }
  // The simulator's archive: `count` records, newest at the meter's start, `step` seconds apart.
  static QList<QDateTime> archive(const QDateTime &newest, int count, qint64 step) {
    QList<QDateTime> result;
    for (int k = count - 1; k >= 0; --k)
      result << newest.addSecs(-k * step);
    return result;
  }

  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  int64_t meter = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), 0);
};

// Ctrl-C or a service stop ends the read in order with the status a shell gives a program that
// signal ended, so that cron and systemd do not take it for a whole read; what it stored stays.
TEST_F(ReadCommandTest, AReadStoppedBySigintOrSigtermExitsWithThatSignalsStatus) {
  const struct { int signalNumber, exitCode; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.signalNumber);
    db.UpdateIBQuery(QStringLiteral("DELETE FROM ZRV2DAYSDATA;"));
    auto sim = simulate(40, 200);
    RunningRead read(readArgs());
    ASSERT_TRUE(read.waitForRecords(5));
    read.signal(c.signalNumber);
    const test::ProgramRun stopped = read.finish();
    EXPECT_EQ(stopped.exitCode, c.exitCode) << stopped.out.toStdString() << stopped.err.toStdString();
    EXPECT_TRUE(stopped.out.trimmed().endsWith(QStringLiteral("stopped"))) << stopped.out.toStdString();
    EXPECT_GT(rowsOfTheMeter("ZRV2DAYSDATA"), 0);
  }
}

// Trial i of n kills the read after the i-th of n points spread over its records: after the
// current values, in the daily archive, in the hourly archive, after the last hourly record.
// ZRV2_KILL_TRIALS sets n (3 by default).
TEST_F(ReadCommandTest, AReadKilledAnywhereIsMadeWholeByTheNextRead) {
  constexpr int Days = 10, Hours = 150, Records = 1 + Days + Hours;
  int trials = qEnvironmentVariableIntValue("ZRV2_KILL_TRIALS");
  if (trials < 2)
    trials = 3;
  const QList<QDateTime> days = archive(QDateTime(MeterNow.date(), QTime(0, 0), Qt::UTC), Days, 86400);
  const QList<QDateTime> hours = archive(MeterNow, Hours, 3600);
  int lost = 0;
  for (int trial = 0; trial < trials; ++trial) {
    for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "CPARAM"})
      db.UpdateIBQuery(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
    auto sim = simulate(Days, Hours);
    const int killAfter = 1 + trial * (Records - 1) / (trials - 1);
    {
      RunningRead killed(readArgs());
      ASSERT_TRUE(killed.waitForRecords(killAfter)) << "trial " << trial;
      killed.kill();
    }
    const test::ProgramRun next = test::runProgram(QStringLiteral("zrv2cli"), readArgs());
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
    const QList<QDateTime> storedDays = stamps("ZRV2DAYSDATA");
    const QList<QDateTime> storedHours = stamps("ZRV2HOURSDATA");
    EXPECT_EQ(storedDays, days) << "killed after " << killAfter << " records";
    EXPECT_EQ(storedHours, hours) << "killed after " << killAfter << " records";
    lost += int(days.size() - storedDays.size() + hours.size() - storedHours.size());
  }
  EXPECT_EQ(lost, 0) << "rows lost in " << trials << " trials";
}

// Another process deletes the meter while its read runs: the read ends failed naming the cause,
// and no row of the meter is left in any table.
TEST_F(ReadCommandTest, AMeterDeletedDuringItsReadKeepsNoRows) {
  auto sim = simulate(10, 300);
  RunningRead reading(readArgs());
  ASSERT_TRUE(reading.waitForRecords(1 + 10 + 10));
  const test::ProgramRun deleted = test::runProgram(
      QStringLiteral("zrv2cli"), base() + QStringList{"meter", "delete", QString::number(meter), "--yes"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
  const test::ProgramRun read = reading.finish();
  EXPECT_EQ(read.exitCode, 1) << read.out.toStdString();
  EXPECT_TRUE(read.out.contains(QLatin1String("the read failed: the meter was deleted"))) << read.out.toStdString();
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "ZRV2HOURSERRORS", "ZRV2DATEERRORS",
                            "FIELDINFO", "CPARAM", "BIGDATA"})
    EXPECT_EQ(rowsOfTheMeter(table), 0) << table;
}

// The page of a never-read meter stays open while zrv2cli reads the meter; a day later the page's
// own read takes the columns zrv2cli stored instead of storing them again, and `show` heads each
// column once.
TEST_F(ReadCommandTest, AnOpenPageReadingAfterAnotherProgramStoresNoColumnTwice) {
  LoadOptions(db);
  TCounterData page;
  LoadCounterRow(db, meter, page);
  THeatCalculatorRead job(db, &page);
  job.FirstBuild();
  ASSERT_TRUE(job.Columns(tblCurrent).IsEmpty());

  {
    auto sim = simulate(2, 3);
    const test::ProgramRun other = test::runProgram(QStringLiteral("zrv2cli"), readArgs());
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
  }
  const QStringList stored = columnRows();
  ASSERT_FALSE(stored.isEmpty());

  auto dayLater = simulate(2, 3, QStringLiteral("2026-03-11T12:00"));
  LoadCounterRow(db, meter, page);

  QEventLoop loop;
  bool failed = true;
  QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&](bool f) {
    failed = f;
    loop.quit();
  });
  job.SetTimeScale(0.05);
  ASSERT_TRUE(job.ReadData());
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  ReadingActive = false;
  ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
  EXPECT_FALSE(failed);
  EXPECT_EQ(columnRows(), stored);
  EXPECT_EQ(job.Columns(tblCurrent).Count(), stored.filter(QRegularExpression(QStringLiteral("^1/"))).size());

  const test::ProgramRun shown = test::runProgram(
      QStringLiteral("zrv2cli"), base() + QStringList{"show", QString::number(meter), "--format", "csv"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  const QString header = shown.out.section(QLatin1Char('\n'), 0, 0);
  for (const char *title : {"DT,", ",E1,"})
    EXPECT_EQ(header.count(QLatin1String(title)), 1) << header.toStdString();
}

// Two zrv2cli reads store the first records of one meter at the same moment, and another program
// has just stored one of its columns: the test holds that row uncommitted until both reads wait
// for it, and then lets them go together. Both reads end well, and each column is stored once.
TEST_F(ReadCommandTest, TwoFirstReadsAtOnceStoreEachColumnOnce) {
  TInterbaseDB other(temp.settings());
  other.BeginBatch();
  other.UpdateIBQuery(QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                                     "VALUES (%1, 1, 'DT', 1, 95, 1, 1, 0);")
                          .arg(meter));
  TInterbaseDB watcher(temp.settings());
  // Polls the engine's own list of running statements until `count` column inserts wait.
  const auto waitForWaitingInserts = [&](int count) {
    for (int poll = 0; poll < 3000; ++poll) {
      TIBSQL *q = watcher.SelectIBQuery(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                                       "MON$SQL_TEXT STARTING WITH 'INSERT INTO FIELDINFO';"));
      const int waiting = q->Field(0).AsInteger();
      watcher.StopQuery();
      if (waiting >= count)
        return true;
      QThread::msleep(10);
    }
    return false;
  };
  // Each read has a simulated meter of its own on the meter's line as it was when the read began.
  auto firstSim = simulate(2, 3);
  RunningRead first(readArgs());
  ASSERT_TRUE(waitForWaitingInserts(1));
  auto secondSim = simulate(2, 3);
  RunningRead second(readArgs());
  ASSERT_TRUE(waitForWaitingInserts(2));
  other.CommitBatch();

  for (RunningRead *read : {&first, &second}) {
    const test::ProgramRun ended = read->finish();
    EXPECT_EQ(ended.exitCode, 0) << ended.out.toStdString() << ended.err.toStdString();
  }
  const QStringList rows = columnRows();
  EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size()) << rows.join(QLatin1Char(' ')).toStdString();
  EXPECT_GT(rows.size(), 3 * 10);
  TIBSQL *q = db.SelectIBQuery(
      QStringLiteral("SELECT WIDTH FROM FIELDINFO WHERE CID = %1 AND TABLETYPE = 1 AND NUM = 1;").arg(meter));
  EXPECT_EQ(q->Field(0).AsInteger(), 95);
  db.StopQuery();
}

} // namespace
