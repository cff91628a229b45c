// The heat-consumption statement over real databases filled as a read fills them: period fitting,
// the header and row values, roll-overs, missing channels and rounding, and the prepared pages
// of the shipped template.

#include "CounterRows.h"
#include "Options.h"
#include "SqlText.h"
#include "StoredMeter.h"
#include "TMeterTreeModel.h"
#include "TReports.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::stamp;

class TReportsTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Opt = TOpt();
    m_place = InsertPlace(m_temp.db(), QStringLiteral("Kesselhaus"), 0);
    m_meter.emplace(m_temp.db(), m_place);
    m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NAME='Haus 5' WHERE ID=%1").arg(meter().ID));
    meter().name = QStringLiteral("Haus 5");
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    Opt = TOpt();
  }

  TCounterData &meter() { return m_meter->meter; }

  std::optional<PreparedReport> prepare(QDate from, QDate to, bool period = true) {
    m_tree.LoadCounterTree(m_temp.db(), TMeterTreeModel::lmAll);
    return m_reports.PrepareHeatReport(&meter(), m_temp.db(), period, QStringLiteral("U1"), QStringLiteral("A6"),
                                       QDateTime(from, QTime(0, 0), Qt::UTC), QDateTime(to, QTime(0, 0), Qt::UTC),
                                       QString(), m_title);
  }

  QVariant header(const char *field) { return m_reports.shapka().Value(QLatin1String(field)); }

  // Every row of the statement, each as its values of the given fields.
  QList<QVariantList> rows(const QStringList &fields) {
    QList<QVariantList> result;
    ReportDataset &rows = m_reports.kanal1();
    for (rows.First(); !rows.Eof(); rows.Next()) {
      QVariantList &row = result.emplace_back();
      for (const QString &field : fields)
        row << rows.Value(field);
    }
    return result;
  }

  test::TempDatabase m_temp;
  int64_t m_place = 0;
  std::optional<test::StoredMeter> m_meter;
  TMeterTreeModel m_tree;
  TReports m_reports{&m_tree};
  QString m_title;
};

TEST_F(TReportsTest, PeriodIsFittedToTheStoredDays) {
  m_meter->store(tblCurrent, stamp(2012, 4, 2, 9, 30), {{"E1", 777}, {"V1", 50}});
  // An older reading stored later (an imported dump) is not the latest.
  m_meter->store(tblCurrent, stamp(2012, 4, 1, 8, 0), {{"E1", 555}, {"V1", 40}});
  for (int day = 3; day <= 20; ++day)
    m_meter->store(tblDays, stamp(2012, 3, day), {{"E1", 100.0 + day}, {"V1", 10.0 * day}});

  const std::optional<PreparedReport> report = prepare(QDate(2012, 3, 1), QDate(2012, 3, 31));
  ASSERT_TRUE(report);
  EXPECT_EQ(m_title, QStringLiteral("Отчетная ведомость за потребленное тепло по прибору Kesselhaus, Haus 5 контур 1"));
  EXPECT_EQ(report->title, m_title);
  EXPECT_FALSE(report->pages.isEmpty());
  EXPECT_EQ(header("S"), QStringLiteral("03.03.12"));
  EXPECT_EQ(header("PO"), QStringLiteral("19.03.12"));
  EXPECT_EQ(header("BEFORES"), QStringLiteral("20.03.12"));
  EXPECT_EQ(header("SREAL"), QStringLiteral("01.03.12"));
  EXPECT_EQ(header("POREAL"), QStringLiteral("31.03.12"));
  EXPECT_EQ(header("DAYS"), QVariant(408));
  EXPECT_EQ(header("NAME"), QStringLiteral("Kesselhaus, Haus 5"));
  EXPECT_EQ(header("TYPE"), QStringLiteral("ЗРВ-2К"));
  EXPECT_EQ(header("NUMBER"), QStringLiteral("4711"));
  EXPECT_EQ(header("CONFIG"), QStringLiteral("U1 система 1"));
  EXPECT_EQ(header("BEFOREE1"), QVariant(103.0));
  EXPECT_EQ(header("AFTERE1"), QVariant(120.0));
  EXPECT_EQ(header("AFTERV1"), QVariant(200.0));
  EXPECT_EQ(header("REALRE1"), QVariant(777.0));
  EXPECT_EQ(header("LASTDATE"), QVariant(stamp(2012, 4, 2, 9, 30)));

  EXPECT_EQ(header("ARCHIVE"), QStringLiteral("с 03.03.12 по 20.03.12, 408 ч; нет данных за 13 сут."));

  // 1 and 2 March come before the first step, 21 to 31 March after the last.
  const QList<QVariantList> values = rows({"DT", "ONLYDT", "E1", "V1"});
  ASSERT_EQ(values.size(), 2 + 17 + 11);
  EXPECT_EQ(values[0], QVariantList({"01.03.12", "01.03.12", "нет данных", QString()}));
  EXPECT_EQ(values[4], QVariantList({"05-06.03.12", "05.03.12", 1.0, 10.0}));
  EXPECT_EQ(values[18], QVariantList({"19-20.03.12", "19.03.12", 1.0, 10.0}));
  EXPECT_EQ(values[29], QVariantList({"31.03.12", "31.03.12", "нет данных", QString()}));
}

TEST_F(TReportsTest, RowsCountOnAcrossRollOversAndLeaveMissingChannelsAtZero) {
  // V3 is archived but not among the current values' columns: the statement does not know it.
  m_meter->store(tblCurrent, stamp(2012, 3, 9, 12), {{"E1", 1}, {"V1", 1}, {"T1", 1}, {"T2", 1}});
  // Rounded to whole units: 71.5 - 50 gives 22 (halves go to the even neighbour).
  m_meter->store(tblDays, stamp(2012, 3, 1), {{"E1", 99950}, {"V1", 5}, {"V3", 1}, {"T1", 70}, {"T2", 50}});
  m_meter->store(tblDays, stamp(2012, 3, 2), {{"E1", 30}, {"V1", 8}, {"V3", 9}, {"T1", 71.5}, {"T2", 50}});
  m_meter->store(tblDays, stamp(2012, 3, 3), {{"E1", 40}, {"V1", 9}, {"V3", 20}, {"T1", 72}, {"T2", 51}});

  ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 2)));
  EXPECT_EQ(rows({"E1", "V1", "V3", "V1V2", "T1T2", "E2"}),
            QList<QVariantList>({{80.0, 3.0, 0.0, 3.0, 22.0, 0.0}, {10.0, 1.0, 0.0, 1.0, 21.0, 0.0}}));
  EXPECT_EQ(header("BEFOREV3"), QVariant(0.0));
  EXPECT_EQ(header("REALRE2"), QVariant(0.0));
}

TEST_F(TReportsTest, OneStoredDayIsTheReadingAtBothEnds) {
  m_temp.db().UpdateIBQuery(QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                                           "VALUES (%1, 2, 'E1', 2, 70, 1, 1, 14)").arg(meter().ID));
  m_meter->store(tblDays, stamp(2012, 3, 10), {{"E1", 500}});
  meter().EType = etGj;
  ASSERT_TRUE(prepare(QDate(2012, 3, 9), QDate(2012, 3, 10)));
  EXPECT_EQ(header("EINFO"), QStringLiteral(", ГДж"));
  EXPECT_EQ(header("S"), header("PO"));
  EXPECT_EQ(header("S"), QStringLiteral("10.03.12"));
  EXPECT_EQ(header("BEFORES"), QStringLiteral("10.03.12"));
  EXPECT_EQ(header("BEFOREE1"), QVariant(500.0));
  EXPECT_EQ(header("AFTERE1"), QVariant(500.0));
  EXPECT_EQ(header("DAYS"), QVariant(0));
  EXPECT_EQ(header("ARCHIVE"), QStringLiteral("одно показание за период, 10.03.12; нет данных за 1 сут."));
  EXPECT_EQ(rows({"DT", "E1"}), QList<QVariantList>({{"09.03.12", "нет данных"}}));
  // Without a current reading there is nothing to print on its line.
  EXPECT_EQ(header("LASTDATE"), QVariant(QString()));
  EXPECT_EQ(header("REALRE1"), QVariant(QString()));
}

// A meter added and never read: nothing in the statement may pass for a reading or a unit.
TEST_F(TReportsTest, WithoutStoredDaysTheStatementSaysSoAndPrintsNoReadings) {
  meter().number = QStringLiteral("0");
  const std::optional<PreparedReport> report = prepare(QDate(2012, 3, 1), QDate(2012, 3, 31));
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->pages.isEmpty());
  EXPECT_EQ(m_reports.StoredReadings(), 0);
  EXPECT_EQ(header("ARCHIVE"), QStringLiteral("нет архивных данных за период"));
  EXPECT_EQ(header("S"), QStringLiteral("01.03.12"));
  EXPECT_EQ(header("PO"), QStringLiteral("31.03.12"));
  EXPECT_EQ(header("DAYS"), QVariant(0));
  for (const char *field : {"NUMBER", "EINFO", "VINFO1", "BEFOREE1", "AFTERV1", "REALRE1"})
    EXPECT_EQ(header(field), QVariant(QString())) << field;
  EXPECT_TRUE(rows({"E1"}).isEmpty());
}

TEST_F(TReportsTest, PeriodSwitchOffOnlyAsksForAPeriod) {
  test::LogCapture log;
  m_title = QStringLiteral("unchanged");
  EXPECT_FALSE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 31), false));
  EXPECT_EQ(m_title, QStringLiteral("unchanged"));
  EXPECT_EQ(log.lines(), QStringList({QStringLiteral("Установите период накопленных данных")}));
}

TEST_F(TReportsTest, FifthTemperatureOnlyWithItsSensorAndTimesInTheChosenUnit) {
  m_meter->setUnit("TRUN", 32);
  m_meter->store(tblCurrent, stamp(2012, 3, 9, 12), {{"T5", 1}, {"TRUN", 0}});
  m_meter->store(tblDays, stamp(2012, 3, 1), {{"T5", 40}, {"TRUN", 3600}});
  m_meter->store(tblDays, stamp(2012, 3, 2), {{"T5", 41}, {"TRUN", 10800}});

  ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 1)));
  EXPECT_EQ(rows({"T5", "TRUN1"}), QList<QVariantList>({{0, 2.0}}));
  EXPECT_EQ(header("TIMEINFO"), TimeUnitLabel(ttHour));

  meter().rdList = 1 << 12;
  Opt.TType = ttDay;
  Opt.fTruncall = 3;
  ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 1)));
  EXPECT_EQ(rows({"T5", "TRUN1"}), QList<QVariantList>({{41.0, 0.083}}));
  EXPECT_EQ(header("T5"), QVariant(true));
}

TEST_F(TReportsTest, ValuesRoundHalfToEvenAndCountersWrapAtTheNextPowerOfTen) {
  m_reports.SetChannel(0, 0);
  m_reports.SetChannel(6, 0);
  struct Case {
    int decimals;
    double value, expected;
  };
  for (const Case &c : {Case{2, 0.125, 0.12}, Case{2, 0.375, 0.38}, Case{0, 2.5, 2}, Case{0, 3.5, 4}}) {
    Opt.fTruncall = uint8_t(c.decimals);
    EXPECT_EQ(m_reports.ScaleValue(6, c.value), c.expected) << c.value;
  }
  Opt.fTruncall = 0;
  EXPECT_EQ(m_reports.CounterIncrement(0, 30, 99950), 80);
  EXPECT_EQ(m_reports.CounterIncrement(0, 150, 100), 50);
  // A decrease far from the next power of ten is a replaced meter counting from zero.
  EXPECT_EQ(m_reports.CounterIncrement(0, 40, 100), 40);
  EXPECT_EQ(m_reports.CounterIncrement(0, 5, 424008), 5);
  // Operating times roll over in the device's seconds, as the table takes them: 1000 s + 600 s.
  m_reports.SetChannel(18, 36);
  Opt.fTruncall = 2;
  EXPECT_EQ(m_reports.CounterIncrement(18, 600, 9999000), 0.44);
  Opt.fTruncall = 0;
  EXPECT_EQ(m_reports.ScaleValue(7, 12.0), 0);   // no such channel
  EXPECT_EQ(m_reports.ValueDifference(6, 7, 12.0, 5.0), 12);
}

TEST_F(TReportsTest, TypeIsOnlyNamedForHeatCalculators) {
  m_meter->store(tblDays, stamp(2012, 3, 1), {{"E1", 1}});
  meter().ctype = ctCollector;
  ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 1)));
  EXPECT_FALSE(header("TYPE").isValid());
}

} // namespace
