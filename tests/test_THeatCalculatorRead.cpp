// The heat calculator read job against the simulated meter over loopback TCP and a pseudo-terminal,
// into real database files.

#include "CounterRows.h"
#include "MeterExchange.h"
#include "Options.h"
#include "SimProcess.h"
#include "THeatCalculatorRead.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

class ReadJobTest : public ::testing::Test {
protected:
  void SetUp() override {
    LoadOptions(db);
    meter.ID = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), 0);
    LoadCounterRow(db, meter.ID, meter);
  }
  void TearDown() override {
    ReadingActive = false;
    Opt = TOpt();
    ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
  }

  // A simulated meter whose newest archive records are those of `start`, on loopback TCP or, for
  // silences that must stay short (a TCP poll waits 1.5 s whatever the time scale), on a
  // pseudo-terminal; the meter's row names its line.
  enum Line { Tcp, Pty };
  std::unique_ptr<test::SimProcess> simulate(const QString &start, const QStringList &extra = {}, Line line = Tcp) {
    auto sim = std::make_unique<test::SimProcess>(QStringList{"meter", "--address", "5", "--number", "12345678",
                                                              "--days", "5", "--hours", "6", "--start", start} +
                                                  (line == Tcp ? QStringList{"--tcp", "0"} : QStringList{"--pty"}) +
                                                  extra);
    if (line == Tcp) {
      meter.LineType = ltTCPIP;
      meter.TCPIP = QStringLiteral("127.0.0.1");
      meter.TCPIPPort = sim->tcpPort();
    } else {
      meter.LineType = ltRS232;
      meter.comport = sim->address();
      meter.parity = prNone; // pseudo-terminals refuse even parity
    }
    meter.address = 5;
    test::storeLine(db, meter);
    return sim;
  }

  // Runs one read to its end; true when it ended without error.
  bool read(THeatCalculatorRead &job) {
    QEventLoop loop;
    bool failed = true;
    QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&](bool f) {
      failed = f;
      loop.quit();
    });
    job.SetTimeScale(0.05);
    if (!job.ReadData())
      return false;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return !failed;
  }
  bool read() {
    THeatCalculatorRead job(db, &meter);
    job.FirstBuild();
    return read(job);
  }

  QList<QDateTime> stamps(const char *table) {
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT DT FROM %1 WHERE CID = %2 ORDER BY DT;").arg(QLatin1String(table)).arg(meter.ID));
    QList<QDateTime> result;
    for (; !q->Eof(); q->Next())
      result << q->Field(0).AsDateTime();
    db.StopQuery();
    return result;
  }
  // The marks of archives a read has not come round to the end of.
  int unfinishedMarks() {
    return count(QStringLiteral("SELECT COUNT(*) FROM CPARAM WHERE PNAME STARTING WITH 'UNREAD'"));
  }
  // The meter's kept outcome of its last read: "state|reason".
  QString outcome() {
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT (SELECT PVALUE FROM CPARAM WHERE CID = %1 AND PNAME = 'LASTREADSTATE'), "
                       "(SELECT PVALUE FROM CPARAM WHERE CID = %1 AND PNAME = 'LASTREADERROR') "
                       "FROM RDB$DATABASE")
            .arg(meter.ID));
    const QString text = q->Field(0).AsTrimString() + QLatin1Char('|') + q->Field(1).AsTrimString();
    db.StopQuery();
    return text;
  }
  int count(const QString &sql) {
    TIBSQL *q = db.SelectIBQuery(sql);
    const int n = q->Field(0).AsInteger();
    db.StopQuery();
    return n;
  }
  // Stores reading kinds as the options dialog applies them: saved, then loaded back.
  void applyReads(uint8_t reads) {
    const TZRV2Opt loaded = ZRV2Opt;
    TZRV2Opt edited = loaded;
    edited.Reads = reads;
    SaveChangedOptions(db, Opt, Opt, loaded, edited);
    LoadOptions(db);
  }
  static QDateTime at(int day, int hour = 0) { return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC); }

  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  TCounterData meter;
};

TEST_F(ReadJobTest, AFreshMeterIsReadWholeAndTheNextReadAddsOnlyNewRecords) {
  // Archive positions the device has not reported stay as they are.
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET RDLIST = 4096 WHERE ID = %1").arg(meter.ID));
  meter.rdList = 4096;
  {
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
    ASSERT_TRUE(read());
  }
  EXPECT_EQ(stamps("ZRV2REALDATA"), QList<QDateTime>{at(10, 12)});
  EXPECT_EQ(stamps("ZRV2DAYSDATA"), (QList<QDateTime>{at(6), at(7), at(8), at(9), at(10)}));
  EXPECT_EQ(stamps("ZRV2HOURSDATA").size(), 6);
  // The device's identity and energy unit are stored once. No request reads its configuration, so
  // none is stored and the archive positions stay.
  TCounterData stored;
  LoadCounterRow(db, meter.ID, stored);
  EXPECT_EQ(stored.number.text(), QStringLiteral("0012345678"));
  EXPECT_EQ(stored.address, 5);
  EXPECT_EQ(stored.EType, etGj);
  EXPECT_TRUE(stored.LastRead.isValid());
  EXPECT_EQ(stored.rdList, 4096);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 0);
  const int columns = count(QStringLiteral("SELECT COUNT(*) FROM FIELDINFO"));
  EXPECT_GT(columns, 3 * 10);

  {
    auto sim = simulate(QStringLiteral("2026-03-12T12:00"));
    ASSERT_TRUE(read());
  }
  EXPECT_EQ(stamps("ZRV2DAYSDATA"), (QList<QDateTime>{at(6), at(7), at(8), at(9), at(10), at(11), at(12)}));
  EXPECT_EQ(stamps("ZRV2REALDATA").size(), 2);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FIELDINFO")), columns);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 0);
  THeatCalculatorRead page(db, &meter);
  page.FirstBuild();
  EXPECT_FALSE(page.Config());
}

// The energy unit is the one the energy records' code names, the medium byte telling Gcal; powers
// come in kW and are stored as they come.
TEST_F(ReadJobTest, TheMeterTakesItsEnergyUnitAndPowersStayInKilowatts) {
  const struct {
    const char *energy;
    TEnergyType unit;
  } cases[] = {{"gj", etGj}, {"mwh", etMWh}, {"gcal", etGk}};
  for (const auto &c : cases) {
    meter.EType = etNone;
    db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET ETYPE = 0 WHERE ID = %1").arg(meter.ID));
    db.UpdateIBQuery(QStringLiteral("DELETE FROM ZRV2REALDATA"));
    ZRV2ReadOpt.Reads = rkCurrent;
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"), {QStringLiteral("--energy"), QLatin1String(c.energy)});
    ASSERT_TRUE(read()) << c.energy;
    TCounterData stored;
    LoadCounterRow(db, meter.ID, stored);
    EXPECT_EQ(stored.EType, c.unit) << c.energy;
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT P1 FROM ZRV2REALDATA WHERE CID = %1").arg(meter.ID));
    const double power = q->Field(0).AsDouble();
    db.StopQuery();
    // The simulated circuit averages 500 kW over the day.
    EXPECT_GT(power, 50) << c.energy;
    EXPECT_LT(power, 5000) << c.energy;
  }
}

// Options applied while a read runs (here when its current values arrive) are for the next read:
// this one fetches, and marks unfinished until fetched, what the options said when it started.
TEST_F(ReadJobTest, OptionsAppliedDuringAReadAreForTheNextRead) {
  const struct {
    uint8_t atStart, applied;
    int days, hours;
  } cases[] = {
      {rkCurrent | rkDays | rkHours, rkCurrent, 5, 6},
      {rkCurrent, rkCurrent | rkDays | rkHours, 0, 0},
  };
  for (const auto &c : cases) {
    for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "CPARAM"})
      db.UpdateIBQuery(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
    applyReads(c.atStart);
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
    THeatCalculatorRead job(db, &meter);
    job.FirstBuild();
    QObject::connect(&job, &THeatCalculatorRead::currentDataChanged, [&] { applyReads(c.applied); });
    ASSERT_TRUE(read(job)) << int(c.atStart);
    EXPECT_EQ(ZRV2ReadOpt.Reads, c.applied);
    EXPECT_EQ(stamps("ZRV2REALDATA").size(), 1) << int(c.atStart);
    EXPECT_EQ(stamps("ZRV2DAYSDATA").size(), c.days) << int(c.atStart);
    EXPECT_EQ(stamps("ZRV2HOURSDATA").size(), c.hours) << int(c.atStart);
    EXPECT_EQ(unfinishedMarks(), 0) << int(c.atStart);
  }
}

// A row missing from either archive is read again by the next read, while the other archive
// holds all its rows.
TEST_F(ReadJobTest, AGapInEitherArchiveIsFilledByTheNextRead) {
  const struct {
    const char *table;
    const char *deleted;
  } cases[] = {
      {"ZRV2DAYSDATA", "2026-03-08"},
      {"ZRV2HOURSDATA", "2026-03-10 09:00:00"},
  };
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
  ASSERT_TRUE(read());
  const QList<QDateTime> days = stamps("ZRV2DAYSDATA");
  const QList<QDateTime> hours = stamps("ZRV2HOURSDATA");
  ASSERT_EQ(hours.size(), 6);
  for (const auto &c : cases) {
    db.UpdateIBQuery(
        QStringLiteral("DELETE FROM %1 WHERE DT = '%2';").arg(QLatin1String(c.table), QLatin1String(c.deleted)));
    ASSERT_TRUE(read());
    EXPECT_EQ(stamps("ZRV2DAYSDATA"), days) << c.table;
    EXPECT_EQ(stamps("ZRV2HOURSDATA"), hours) << c.table;
  }
}

// A read cut mid-archive fails, keeps what it stored, and the next read fetches the older records
// it missed, although the stored rows show no gap.
TEST_F(ReadJobTest, ALineCutMidReadFailsAndTheNextReadFetchesWhatItMissed) {
  {
    // Link reset, reset, current, reset and three daily records; then the line goes dead.
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"), {"--drop-after", "7"}, Pty);
    THeatCalculatorRead job(db, &meter);
    job.FirstBuild();
    EXPECT_FALSE(read(job));
    // The failure and its reason are kept for the tree.
    EXPECT_FALSE(job.FailureReason().isEmpty());
    EXPECT_EQ(outcome(), QStringLiteral("FAILED|") + job.FailureReason());
  }
  EXPECT_EQ(stamps("ZRV2DAYSDATA"), (QList<QDateTime>{at(8), at(9), at(10)}));
  EXPECT_EQ(stamps("ZRV2REALDATA").size(), 1);
  EXPECT_FALSE(ReadingActive);
  {
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
    ASSERT_TRUE(read());
    // A read that succeeds replaces the failure, reason and all.
    EXPECT_EQ(outcome(), QStringLiteral("OK|"));
  }
  EXPECT_EQ(stamps("ZRV2DAYSDATA"), (QList<QDateTime>{at(6), at(7), at(8), at(9), at(10)}));
  EXPECT_EQ(stamps("ZRV2HOURSDATA").size(), 6);
  EXPECT_EQ(stamps("ZRV2REALDATA").size(), 1);
  // Once an archive has been read to its end, reads go back only as far as the stored rows ask.
  auto sim = simulate(QStringLiteral("2026-03-11T12:00"));
  ASSERT_TRUE(read());
  EXPECT_EQ(unfinishedMarks(), 0);
  EXPECT_EQ(stamps("ZRV2DAYSDATA").size(), 6);
}

// A meter whose clock ran years ahead stored rows dated in the future; once its clock is set right
// the next read stores its current values and archives again, and the log tells of the clock.
TEST_F(ReadJobTest, AMeterWhoseClockRanAheadIsReadAgainOnceItsClockIsRight) {
  const QDateTime now = QDateTime::currentDateTime();
  const auto startAt = [](const QDateTime &moment) { return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm")); };
  test::LogCapture log;
  {
    auto sim = simulate(startAt(now.addYears(4)));
    ASSERT_TRUE(read());
  }
  const auto toldOfTheClock = [&] { return log.lines().filter(QStringLiteral("спешат")).size(); };
  EXPECT_EQ(toldOfTheClock(), 1);
  const QString ahead = QStringLiteral(" WHERE CID = %1 AND DT > '%2'")
                            .arg(meter.ID)
                            .arg(now.addDays(2).toString(QStringLiteral("yyyy-MM-dd")));
  ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2HOURSDATA") + ahead), 6);

  auto sim = simulate(startAt(now));
  ASSERT_TRUE(read());
  EXPECT_EQ(stamps("ZRV2REALDATA").size(), 2);
  EXPECT_EQ(stamps("ZRV2DAYSDATA").size(), 10);
  EXPECT_EQ(stamps("ZRV2HOURSDATA").size(), 12);
  EXPECT_EQ(toldOfTheClock(), 2) << "the rows still stored ahead";
}

// A meter whose clock was set back dates its current values before its newest stored archive
// rows; they are stored all the same (the archives have nothing new to give).
// A converter that takes longer than the reader's wait before each answer: the meter is silent
// to the default wait and is read once its own time-out covers the delay. (The sim's delay is
// real time, the reader's waits are scaled by 0.05: the default 5 s waits 250 ms a request.)
TEST_F(ReadJobTest, ASlowConverterIsReadOnceTheMeterWaitsLongEnough) {
  applyReads(rkCurrent);
  const QStringList slow{"--answer-delay", "1500"};
  {
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"), slow, Pty);
    EXPECT_FALSE(read());
  }
  EXPECT_TRUE(stamps("ZRV2REALDATA").isEmpty());
  StoreAnswerTimeout(db, meter.ID, 50000);
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"), slow, Pty);
  EXPECT_TRUE(read());
  EXPECT_EQ(stamps("ZRV2REALDATA").size(), 1);
}

// The meter's echo setting against converters that echo and ones that do not: auto copes with
// both, on drops the echo it is told of (and the first bytes of an answer that has none), off
// takes the echo for the answer.
TEST_F(ReadJobTest, TheEchoSettingDecidesWhatIsDroppedBeforeAnAnswer) {
  applyReads(rkCurrent);
  struct Case {
    bool echoing;
    TEchoMode mode;
    bool read;
  };
  const Case cases[] = {{true, TEchoMode::Auto, true},  {true, TEchoMode::On, true},   {true, TEchoMode::Off, false},
                        {false, TEchoMode::Auto, true}, {false, TEchoMode::On, false}, {false, TEchoMode::Off, true}};
  for (const Case &c : cases) {
    StoreEchoMode(db, meter.ID, c.mode);
    auto sim = simulate(QStringLiteral("2026-03-10T12:00"), c.echoing ? QStringList{"--echo"} : QStringList{}, Pty);
    EXPECT_EQ(read(), c.read) << c.echoing << " " << EchoModeWord(c.mode).toStdString();
  }
}

TEST_F(ReadJobTest, CurrentValuesAreStoredWhateverTheArchivesHold) {
  {
    auto sim = simulate(QStringLiteral("2026-03-12T12:00"));
    ASSERT_TRUE(read());
  }
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
  ASSERT_TRUE(read());
  EXPECT_EQ(stamps("ZRV2REALDATA"), (QList<QDateTime>{at(10, 12), at(12, 12)}));
  EXPECT_EQ(stamps("ZRV2DAYSDATA").size(), 5);
}

// Storing fails from one hourly record on, as on a full disk where no write succeeds any more:
// the read fails, its marks stay, and once there is room the next read stores every record,
// those older than the newest stored day included.
TEST_F(ReadJobTest, AReadWhoseStoreFailsLeavesItsArchivesToTheNextRead) {
  const QStringList full = {
      QStringLiteral("CREATE EXCEPTION DISK_FULL 'no space left on device'"),
      // A session variable outlives the failed statement's transaction: once full, always full.
      QStringLiteral("CREATE TRIGGER HOURS_FULL FOR ZRV2HOURSDATA BEFORE INSERT AS BEGIN "
                     "IF (NEW.DT <= '2026-03-09 20:00:00' OR RDB$GET_CONTEXT('USER_SESSION', 'FULL') = '1') THEN BEGIN "
                     "RDB$SET_CONTEXT('USER_SESSION', 'FULL', '1'); EXCEPTION DISK_FULL; END END"),
      QStringLiteral("CREATE TRIGGER MARKS_FULL FOR CPARAM BEFORE INSERT OR UPDATE OR DELETE AS BEGIN "
                     "IF (RDB$GET_CONTEXT('USER_SESSION', 'FULL') = '1') THEN EXCEPTION DISK_FULL; END"),
  };
  for (const QString &statement : full)
    db.UpdateIBQuery(statement);
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"), {"--hours", "30"});
  EXPECT_FALSE(read());
  EXPECT_EQ(stamps("ZRV2HOURSDATA").size(), 16); // 12:00 back to 21:00 of the day before
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CPARAM WHERE PNAME = 'UNREADHOURSFROM'")), 1);

  for (const char *statement : {"DROP TRIGGER MARKS_FULL", "DROP TRIGGER HOURS_FULL", "DROP EXCEPTION DISK_FULL"})
    db.UpdateIBQuery(QLatin1String(statement));
  ASSERT_TRUE(read());
  EXPECT_EQ(stamps("ZRV2HOURSDATA").size(), 30);
  EXPECT_EQ(stamps("ZRV2DAYSDATA").size(), 5);
  EXPECT_EQ(unfinishedMarks(), 0);
}

// The meter's row is the truth: a read takes line and number from the row, whatever the record
// it was given still holds, and ends with the record holding what the read stored there.
TEST_F(ReadJobTest, AReadStartsFromTheStoredRowAndLeavesTheRecordHoldingIt) {
  ZRV2ReadOpt.Reads = rkCurrent;
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
  // What the record held before the row was changed (by the parameter list or another program).
  meter.TCPIPPort = 1;
  meter.number = QStringLiteral("87654321");
  meter.address = 9;
  THeatCalculatorRead job(db, &meter);
  job.FirstBuild();
  int reloads = 0;
  QObject::connect(&job, &THeatCalculatorRead::meterReloaded, [&] { ++reloads; });
  test::LogCapture log;
  ASSERT_TRUE(read(job));

  const QStringList lines = log.lines();
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
    return line.contains(QStringLiteral("не совпадает"));
  })) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(reloads, 2);
  TCounterData stored;
  ASSERT_TRUE(LoadCounterRow(db, meter.ID, stored));
  EXPECT_EQ(stored.number.text(), QStringLiteral("0012345678"));
  EXPECT_EQ(stored.EType, etGj);
  EXPECT_TRUE(stored.LastRead.isValid());
  for (const auto &[what, held, inRow] :
       {std::tuple{"number", meter.number.text(), stored.number.text()},
        std::tuple{"address", QString::number(meter.address), QString::number(stored.address)},
        std::tuple{"last read", meter.LastRead.toString(Qt::ISODate), stored.LastRead.toString(Qt::ISODate)},
        std::tuple{"energy unit", QString::number(meter.EType), QString::number(stored.EType)},
        std::tuple{"port", QString::number(meter.TCPIPPort), QString::number(stored.TCPIPPort)}})
    EXPECT_EQ(held, inRow) << what;
}

TEST_F(ReadJobTest, OneReadAtATime) {
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
  THeatCalculatorRead first(db, &meter);
  test::LogCapture log;
  ReadingActive = true;
  EXPECT_FALSE(first.ReadData());
  EXPECT_TRUE(log.lines().contains(QStringLiteral("Идет чтение другого счетчика.")));
  ReadingActive = false;
}

TEST_F(ReadJobTest, ABadStoredNumberFailsTheReadNamingMeterAndNumber) {
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NUMBER = '12-34' WHERE ID = %1").arg(meter.ID));
  test::LogCapture log;
  EXPECT_FALSE(read());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")), 0);
  const QStringList lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [this](const QString &line) {
    return line.contains(QLatin1String("12-34")) && line.contains(meter.name);
  }));
}

// A read whose set-up fails before its reader starts holds nothing: the program may read again.
TEST_F(ReadJobTest, AReadThatCannotBeSetUpLeavesTheProgramFreeToRead) {
  db.UpdateIBQuery(QStringLiteral("DROP TABLE MODEMS"));
  meter.LineType = ltModem;
  test::storeLine(db, meter);
  THeatCalculatorRead failing(db, &meter);
  EXPECT_ANY_THROW(failing.ReadData());
  EXPECT_FALSE(ReadingActive);
  EXPECT_FALSE(failing.IsReading());
  EXPECT_FALSE(failing.State().Blinking());
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"));
  EXPECT_TRUE(read());
}

// Closing the page while its read runs: the read stops, nothing reaches the freed job, and
// another read may start.
TEST_F(ReadJobTest, DestroyingTheJobWhileReadingDetachesIt) {
  auto sim = simulate(QStringLiteral("2026-03-10T12:00"), {"--baud", "2400"});
  auto job = std::make_unique<THeatCalculatorRead>(db, &meter); // real time: the line is slow
  QEventLoop loop;
  bool stored = false;
  QObject::connect(job.get(), &THeatCalculatorRead::recordStored, &loop, [&] {
    stored = true;
    loop.quit();
  });
  QObject::connect(job.get(), &THeatCalculatorRead::readFinished, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  ASSERT_TRUE(job->ReadData());
  loop.exec();
  ASSERT_TRUE(stored); // the first record is in; the read goes on
  job.reset();
  EXPECT_FALSE(ReadingActive);
  auto other = simulate(QStringLiteral("2026-03-10T12:00"));
  EXPECT_TRUE(read());
}

} // namespace
