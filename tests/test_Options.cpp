/*
 * Checks how the options pass between the globals and the database, and how a COUNTER row fills a
 * meter record. LoadOptions overwrites Opt, ZRV2Opt and ZRV2ReadOpt from the tables and brings the
 * number format in line with them. SaveChangedOptions gets the values as loaded and as edited and
 * writes the differences, so a caller must copy the globals before changing them.
 */
#include "Options.h"
#include "TCounterData.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class OptionsTest : public ::testing::Test {
protected:
  // The globals outlive a test. The number format is derived from Opt.fTruncall, so it is
  // refreshed only after Opt has been reset.
  void TearDown() override {
    Opt = TOpt();
    ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
    UpdateNumberFormat();
  }
};

TEST_F(OptionsTest, SeedRowsLoadAsSensibleDefaults) {
  test::TempDatabase temp;
  LoadOptions(temp.db());
  EXPECT_EQ(ZRV2Opt.Reads, rkCurrent | rkDays | rkHours);
  EXPECT_EQ(ZRV2Opt.DayLimit, 1000);
  EXPECT_EQ(ZRV2Opt.HourLimit, 2400);
  EXPECT_EQ(ZRV2Opt.DataBits, dbEight);
  EXPECT_EQ(ZRV2Opt.BoudRate, br9600);
  EXPECT_EQ(ZRV2Opt.COMPort.text(), QStringLiteral("ttyUSB0"));
  EXPECT_EQ(ZRV2ReadOpt.HourLimit, 2400);
}

TEST_F(OptionsTest, SaveAndLoadRoundTrip) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  LoadOptions(db);
  // These copies are the starting point that SaveChangedOptions compares with.
  const TOpt loaded = Opt;
  const TZRV2Opt loadedReading = ZRV2Opt;
  Opt.TType = ttDay;
  Opt.fTruncall = 1;
  Opt.EType = etGj; // not saved: the per-meter unit is what the views use
  Opt.Lang = QStringLiteral("Язык 'свой'");
  ZRV2Opt.Reads = rkDays;
  // A quote could end the SQL text early, and %2 could be taken for a place marker when the
  // statement is put together; both must come back unchanged.
  ZRV2Opt.COMPort = QStringLiteral("tty'USB%2");
  ZRV2Opt.parity = prMark;
  ZRV2Opt.StopBits = sbTwoStopBits;
  ZRV2Opt.BoudRate = br115200;
  ZRV2Opt.DTR = dtrHandshake;
  ZRV2Opt.RTS = rtsToggle;
  ZRV2Opt.DayLimit = 5;
  ZRV2Opt.HourLimit = 6;
  const TZRV2Opt saved = ZRV2Opt;
  SaveChangedOptions(db, loaded, Opt, loadedReading, ZRV2Opt);

  // Clearing the globals makes sure that the values checked below come from the database and not
  // from the edits above.
  Opt = TOpt();
  ZRV2Opt = TZRV2Opt();
  LoadOptions(db);
  EXPECT_EQ(Opt.TType, ttDay);
  EXPECT_EQ(Opt.fTruncall, 1);
  EXPECT_EQ(Opt.EType, etNone);
  EXPECT_EQ(Opt.Lang, QStringLiteral("Язык 'свой'"));
  EXPECT_EQ(ZRV2Opt.COMPort, saved.COMPort);
  EXPECT_EQ(ZRV2Opt.parity, prMark);
  EXPECT_EQ(ZRV2Opt.StopBits, sbTwoStopBits);
  EXPECT_EQ(ZRV2Opt.BoudRate, br115200);
  EXPECT_EQ(ZRV2Opt.DTR, dtrHandshake);
  EXPECT_EQ(ZRV2Opt.RTS, rtsToggle);
  EXPECT_EQ(ZRV2Opt.Reads, rkDays);
  EXPECT_EQ(ZRV2Opt.DayLimit, 5);
  EXPECT_EQ(ZRV2ReadOpt.HourLimit, 6);
  // Follows from the one decimal stored above, without a call to UpdateNumberFormat in the test.
  EXPECT_EQ(RoundDigits, -1);
  EXPECT_EQ(FloatFormat, QStringLiteral("#,##0.0"));
}

// Two programs edit the options of one database from what each loaded: each stores only what it
// changed, the reading kinds bit by bit, and neither undoes the other.
TEST_F(OptionsTest, OnlyTheChangedOptionsAreStored) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  LoadOptions(db);
  const TOpt first = Opt;
  const TZRV2Opt firstReading = ZRV2Opt;

  TOpt second = first;
  TZRV2Opt secondReading = firstReading;
  second.fTruncall = 0;
  secondReading.Reads = rkCurrent | rkHours; // daily reading off
  secondReading.COMPort = QStringLiteral("ttyS1");
  SaveChangedOptions(db, first, second, firstReading, secondReading);

  // The first one, still holding what it loaded, turns hourly reading off and sets the time unit.
  TOpt edited = first;
  TZRV2Opt editedReading = firstReading;
  edited.TType = ttDay;
  // This copy still has daily reading on, as it was loaded. Storing the whole value would turn it
  // on again; since only the hourly bit differs from the loaded value, only that bit is cleared.
  editedReading.Reads = rkCurrent | rkDays;
  editedReading.DayLimit = 77;
  SaveChangedOptions(db, first, edited, firstReading, editedReading);

  LoadOptions(db);
  EXPECT_EQ(Opt.fTruncall, 0);
  EXPECT_EQ(Opt.TType, ttDay);
  EXPECT_EQ(Opt.Lang, first.Lang);
  // Current, daily and hourly were loaded; one program took away daily and the other hourly, which
  // leaves current.
  EXPECT_EQ(ZRV2Opt.Reads, rkCurrent);
  EXPECT_EQ(ZRV2Opt.COMPort.text(), QStringLiteral("ttyS1"));
  EXPECT_EQ(ZRV2Opt.DayLimit, 77);
  EXPECT_EQ(ZRV2Opt.HourLimit, firstReading.HourLimit);
}

TEST_F(OptionsTest, EmptyTablesLeaveZeros) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("DELETE FROM OPT;"));
  db.UpdateIBQuery(QStringLiteral("DELETE FROM ZRV2INFO;"));
  // Values other than zero beforehand show that loading really resets the options when no row is
  // found, instead of leaving them as they were.
  Opt.fTruncall = 2;
  ZRV2Opt.DayLimit = 9;
  LoadOptions(db);
  EXPECT_EQ(Opt.fTruncall, 0);
  EXPECT_EQ(ZRV2Opt.DayLimit, 0);
  EXPECT_EQ(FloatFormat, QStringLiteral("#,##0"));
}

TEST_F(OptionsTest, NumberFormatFollowsTheDecimals) {
  const struct {
    uint8_t decimals;
    const char *format;
    // The number of decimals with a minus sign, the power of ten to round to: two decimals give
    // -2, which is hundredths.
    int digits;
  } cases[] = {{0, "#,##0", 0}, {1, "#,##0.0", -1}, {2, "#,##0.00", -2}};
  for (const auto &c : cases) {
    Opt.fTruncall = c.decimals;
    UpdateNumberFormat();
    EXPECT_EQ(FloatFormat, QLatin1String(c.format));
    EXPECT_EQ(RoundDigits, c.digits);
  }
}

// The serial-number lookup selects no ETYPE, DATABITS or BOUDRATE: the record still fills, with
// the defaults of the missing columns; a too long port name is cut to its 12 characters.
TEST(ReadCounterData, MissingColumnsGiveTheirDefaultsAndLongTextsAreCut) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, TYPE, COMPORT, ETYPE) "
                                  "VALUES ('m', 3, ' 12345 ', 5, 'ttyUSB0123456', 2);"));
  // ETYPE holds 2 in the row but is left out of the selection, and so is NAME, so neither may
  // reach the record.
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT ID, NODE, NUMBER, TYPE, COMPORT FROM COUNTER;"));
  TCounterData data;
  // A leftover from earlier use of the record: the result must be the default 0, neither this 9
  // nor the 2 in the database.
  data.EType = 9;
  ReadCounterData(data, *q);
  // The record is checked after the query has ended, so it must hold values of its own.
  db.StopQuery();
  EXPECT_EQ(data.node, 3);
  EXPECT_EQ(data.number.text(), QStringLiteral("12345"));
  EXPECT_EQ(data.comport.text(), QStringLiteral("ttyUSB012345"));
  EXPECT_EQ(data.EType, 0);
  EXPECT_EQ(data.databits, dbEight);
  EXPECT_EQ(data.boudrate, br9600);
  EXPECT_TRUE(data.name.isEmpty());
}

} // namespace
