// zrv2cli reads that do not end on their own, as real processes against the simulated meter on
// loopback TCP: killed outright at any point of the read, or their meter deleted by another
// process while they run.

#include "CounterRows.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QProcess>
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
  std::unique_ptr<test::SimProcess> simulate(int days, int hours) {
    auto sim = std::make_unique<test::SimProcess>(
        QStringList{"meter", "--tcp", "0", "--address", "5", "--number", "12345678", "--days", QString::number(days),
                    "--hours", QString::number(hours), "--start", MeterStart});
    const test::ProgramRun set = test::runProgram(
        QStringLiteral("zrv2cli"), base() + QStringList{"meter", "set", QString::number(meter), "line=tcp", "ip=127.0.0.1",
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
  int rowsOfTheMeter(const char *table) {
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = %2;").arg(QLatin1String(table)).arg(meter));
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
  const test::ProgramRun deleted =
      test::runProgram(QStringLiteral("zrv2cli"), base() + QStringList{"meter", "delete", QString::number(meter), "--yes"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
  const test::ProgramRun read = reading.finish();
  EXPECT_EQ(read.exitCode, 1) << read.out.toStdString();
  EXPECT_TRUE(read.out.contains(QLatin1String("the read failed: the meter was deleted"))) << read.out.toStdString();
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "ZRV2HOURSERRORS", "ZRV2DATEERRORS",
                            "FIELDINFO", "CPARAM", "BIGDATA"})
    EXPECT_EQ(rowsOfTheMeter(table), 0) << table;
}

} // namespace
