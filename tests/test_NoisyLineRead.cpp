// A heat calculator on a noisy line, read by the read job into a real database: one byte in five
// hundred of what the meter sends is damaged, and still both archives reach the database whole.

#include "CounterRows.h"
#include "Options.h"
#include "SimProcess.h"
#include "THeatCalculatorRead.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

int rows(TCounterDB &db, const char *table, int64_t meterId) {
  TIBSQL *q = db.SelectIBQuery(
      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = %2;").arg(QLatin1String(table)).arg(meterId));
  const int n = q->Field(0).AsInteger();
  db.StopQuery();
  return n;
}

TEST(NoisyLineRead, TwentyDaysAndAHundredHoursReachTheDatabaseInAFewReads) {
  test::TempDatabase temp;
  TInterbaseDB &db = temp.db();
  LoadOptions(db);
  TCounterData meter;
  meter.ID = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), 0);
  LoadCounterRow(db, meter.ID, meter);
  test::SimProcess sim({"meter", "--pty", "--address", "5", "--number", "12345678", "--days", "20", "--hours", "100",
                        "--start", "2026-03-10T12:00", "--noise", "0.002", "--seed", "11"});
  meter.LineType = ltRS232;
  meter.comport = sim.address();
  meter.parity = prNone; // pseudo-terminals refuse even parity
  meter.address = 5;
  test::storeLine(db, meter);

  constexpr int MaxReads = 3;
  int reads = 0;
  while (reads < MaxReads && (rows(db, "ZRV2DAYSDATA", meter.ID) < 20 || rows(db, "ZRV2HOURSDATA", meter.ID) < 100)) {
    ++reads;
    THeatCalculatorRead job(db, &meter);
    job.FirstBuild();
    job.SetTimeScale(0.05);
    QEventLoop loop;
    QObject::connect(&job, &THeatCalculatorRead::readFinished, &loop, [&loop](bool) { loop.quit(); });
    ASSERT_TRUE(job.ReadData());
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_EQ(rows(db, "ZRV2DAYSDATA", meter.ID), 20) << reads << " reads";
  EXPECT_EQ(rows(db, "ZRV2HOURSDATA", meter.ID), 100) << reads << " reads";
  EXPECT_GE(rows(db, "ZRV2REALDATA", meter.ID), 1);
  ReadingActive = false;
  Opt = TOpt();
  ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
}

} // namespace
