/*
 * Checks on a temporary database how the stored daily and hourly rows of a meter, together with
 * the marks left by unfinished reads, decide where the next read resumes, and which rows a
 * deletion by date removes. The resume tests insert bare rows of meter and time and compare the
 * answer of ResumeDate, where an invalid date means that everything is to be read. The scan length
 * comes from the global ZRV2Opt.DayLimit, so the fixture sets it before each test and resets the
 * whole record afterwards.
 */
#include "FieldCatalogue.h"
#include "MeterArchive.h"
#include "Options.h"
#include "SqlText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// UTC keeps the comparisons independent of the time zone and daylight saving of the machine that
// runs the tests.
QDateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::UTC);
}

void addRow(TCounterDB &db, const char *table, int64_t meter, const QDateTime &stamp) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO %1 (CID, DT) VALUES (%2, ").arg(QLatin1String(table)).arg(meter) +
                   SqlDateTime(stamp) + QStringLiteral(");"));
}

class ResumeDateTest : public ::testing::Test {
protected:
  void SetUp() override { ZRV2Opt.DayLimit = 10; }
  void TearDown() override { ZRV2Opt = TZRV2Opt(); }
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
};

TEST_F(ResumeDateTest, NothingStoredReadsEverything) {
  EXPECT_FALSE(ResumeDate(db, 1).isValid());
}

TEST_F(ResumeDateTest, TheOlderEndOfTheOldestGapWins) {
  // Going back from the newest row, 15 to 12 March is more than one day, so the 12th, the older
  // end of that gap, is the answer.
  for (int day : {10, 11, 12, 15})
    addRow(db, "ZRV2DAYSDATA", 1, at(3, day));
  addRow(db, "ZRV2DAYSDATA", 2, at(3, 1)); // another meter's row changes nothing
  EXPECT_EQ(ResumeDate(db, 1), at(3, 12));
}

TEST_F(ResumeDateTest, TheDayLimitBoundsEachScanAndTheEarlierArchiveWins) {
  for (int day : {10, 11, 12, 15})
    addRow(db, "ZRV2DAYSDATA", 1, at(3, day));
  // With a limit of 0 the gap between 12 and 15 March is out of reach, so the newest day is the
  // answer.
  ZRV2Opt.DayLimit = 0;
  EXPECT_EQ(ResumeDate(db, 1), at(3, 15));
  // The hourly rows lie at 06:00 and 07:00 on the 15th, later than the daily stamp at 00:00, so
  // the daily archive still decides.
  addRow(db, "ZRV2HOURSDATA", 1, at(3, 15, 7));
  addRow(db, "ZRV2HOURSDATA", 1, at(3, 15, 6));
  EXPECT_EQ(ResumeDate(db, 1), at(3, 15));
}

// A gap is more than one step of its own archive apart; neither archive hides the other's gaps.
TEST_F(ResumeDateTest, EachArchiveFindsItsGapsInItsOwnStep) {
  // Example for the hourly step: 06:00 to 09:00 is three hours, so reading resumes at 06:00. When
  // both archives give a date the earlier wins: a gap from 05:00 on the 12th loses to the daily
  // stamp at 00:00 that day, while one from 20:00 on the 12th beats the daily stamp of the 13th.
  const struct {
    const char *what;
    std::vector<int> days;                  // March
    std::vector<std::pair<int, int>> hours; // (day, hour) in March
    QDateTime expected;
  } cases[] = {
      {"no gaps", {10, 11, 12}, {{12, 5}, {12, 6}, {12, 7}, {12, 8}}, at(3, 12)},
      {"a missing day beside complete hours", {10, 12}, {{12, 5}, {12, 6}, {12, 7}, {12, 8}}, at(3, 10)},
      {"two missing hours", {}, {{12, 5}, {12, 6}, {12, 9}, {12, 10}}, at(3, 12, 6)},
      {"a missing hour after the newest day", {12}, {{12, 5}, {12, 7}}, at(3, 12)},
      {"a missing hour before the newest day", {13}, {{12, 20}, {12, 22}, {12, 23}}, at(3, 12, 20)},
  };
  int64_t meter = 100;
  for (const auto &c : cases) {
    // The cases share one database, so a new meter number keeps the rows of earlier cases out of
    // the scan.
    ++meter;
    for (int day : c.days)
      addRow(db, "ZRV2DAYSDATA", meter, at(3, day));
    for (const auto &[day, hour] : c.hours)
      addRow(db, "ZRV2HOURSDATA", meter, at(3, day, hour));
    EXPECT_EQ(ResumeDate(db, meter), c.expected) << c.what;
  }
}

// A read cut short leaves the older part of an archive unread: the next reads go back to where
// it started until a read takes that archive to its end.
TEST_F(ResumeDateTest, ACutReadIsReadAgainFromWhereItStarted) {
  for (int day : {10, 11, 12})
    addRow(db, "ZRV2DAYSDATA", 1, at(3, day));
  addRow(db, "ZRV2HOURSDATA", 1, at(3, 12, 5));
  RememberUnfinishedArchive(db, 1, tblDays, at(3, 8));
  EXPECT_EQ(ResumeDate(db, 1), at(3, 8));
  EXPECT_EQ(ResumeDate(db, 2), QDateTime()) << "another meter";
  // Each archive has its own mark and the earlier one decides: 22:00 on the 7th comes before the
  // daily mark of the 8th.
  RememberUnfinishedArchive(db, 1, tblHours, at(3, 7, 22));
  EXPECT_EQ(ResumeDate(db, 1), at(3, 7, 22));
  ForgetUnfinishedArchive(db, 1, tblHours);
  RememberUnfinishedArchive(db, 1, tblDays, QDateTime()); // that read wanted everything
  EXPECT_FALSE(ResumeDate(db, 1).isValid());
  // With both marks gone the rows decide again: the 12th at 00:00 from the days is earlier than
  // 05:00 from the hours.
  ForgetUnfinishedArchive(db, 1, tblDays);
  EXPECT_EQ(ResumeDate(db, 1), at(3, 12));
}

// Rows and marks dated more than a day after the clock come from a meter whose clock ran ahead:
// they set no resume point, so reads after the clock was set right store again.
TEST_F(ResumeDateTest, StampsAheadOfTheClockSetNoResumePoint) {
  // The limit is therefore 13 March 10:00, and a stamp exactly on it still counts. In the second
  // case 20 April is passed over, and the gap from 9 to 11 March gives the 9th.
  const QDateTime now = at(3, 12, 10);
  const struct {
    const char *what;
    std::vector<QDateTime> days, hours;
    std::optional<QDateTime> mark; // of the hourly archive
    QDateTime expected, newestAhead;
  } cases[] = {
      {"only rows ahead",
       {QDateTime(QDate(2030, 3, 12), QTime(0, 0), Qt::UTC)},
       {QDateTime(QDate(2030, 3, 12), QTime(9, 0), Qt::UTC)},
       {},
       QDateTime(),
       QDateTime(QDate(2030, 3, 12), QTime(9, 0), Qt::UTC)},
      {"rows ahead above a gap", {at(3, 8), at(3, 9), at(3, 11), at(4, 20)}, {}, {}, at(3, 9), at(4, 20)},
      {"a day ahead is still the clock's", {}, {at(3, 13, 9), at(3, 13, 10)}, {}, at(3, 13, 10), QDateTime()},
      {"a mark made while the clock ran ahead", {at(3, 11), at(3, 12)}, {}, at(5, 1), at(3, 12), QDateTime()},
  };
  int64_t meter = 200;
  for (const auto &c : cases) {
    ++meter;
    for (const QDateTime &day : c.days)
      addRow(db, "ZRV2DAYSDATA", meter, day);
    for (const QDateTime &hour : c.hours)
      addRow(db, "ZRV2HOURSDATA", meter, hour);
    if (c.mark)
      RememberUnfinishedArchive(db, meter, tblHours, *c.mark);
    EXPECT_EQ(ResumeDate(db, meter, now), c.expected) << c.what;
    // Both archives are searched for the newest stamp ahead, so 09:00 beats 00:00 of the same day
    // in the first case. A mark is not a row: the last case reports none.
    EXPECT_EQ(NewestStampAhead(db, meter, now), c.newestAhead) << c.what;
  }
}

TEST(DelData, KeepsTheCutOffDayAndLater) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "ZRV2HOURSERRORS", "ZRV2DATEERRORS"}) {
    addRow(db, table, 1, at(5, 5));
    addRow(db, table, 1, at(5, 4, 23, 59, 59));
    addRow(db, table, 2, at(5, 1));
  }
  // The row at 00:00 on the cut-off day stays and the one a second earlier goes. The older row of
  // meter 2 stays because the deletion is limited to one meter.
  DelData(db, 1, QDate(2026, 5, 5));
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "ZRV2HOURSERRORS", "ZRV2DATEERRORS"}) {
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT CID, DT FROM %1 ORDER BY CID, DT;").arg(QLatin1String(table)));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("DT")).AsDateTime(), at(5, 5)) << table;
    q->Next();
    EXPECT_EQ(q->FieldByName(QStringLiteral("CID")).AsInt64(), 2) << table;
    q->Next();
    EXPECT_TRUE(q->Eof()) << table;
    db.StopQuery();
  }
}

} // namespace
