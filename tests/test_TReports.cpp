// The heat-consumption statement over real databases filled as a read fills them: period fitting,
// the header and row values, roll-overs, missing channels and rounding, and the prepared pages
// of the shipped template.

#include "CounterRows.h"
#include "Options.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "SqlText.h"
#include "StoredMeter.h"
#include "TMeterTreeModel.h"
#include "TReports.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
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
  // Sets columns of the meter's row, which the statement takes its meter from.
  void storeInRow(const QString &assignments) {
    m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET %1 WHERE ID=%2").arg(assignments).arg(meter().ID));
  }

  std::optional<PreparedReport> prepare(QDate from, QDate to, bool period = true,
                                        const QString &scheme1 = QStringLiteral("U1"),
                                        const QString &scheme2 = QStringLiteral("A6")) {
    m_tree.LoadCounterTree(m_temp.db(), TMeterTreeModel::lmAll);
    return m_reports.PrepareHeatReport(&meter(), m_temp.db(), period, scheme1, scheme2,
                                       QDateTime(from, QTime(0, 0), Qt::UTC), QDateTime(to, QTime(0, 0), Qt::UTC),
                                       QString(), m_title);
  }

  QVariant header(const char *field) { return m_reports.shapka().Value(QLatin1String(field)); }

  // Every text of the pages, each with its place on the sheet.
  static QStringList pageTexts(const PreparedReport &report) {
    QStringList texts;
    for (const PreparedReport::Page &page : report.pages)
      for (const PreparedReport::Band &band : page.bands)
        for (const PreparedReport::Item &item : band.items)
          texts << QStringLiteral("%1 @%2,%3").arg(item.text).arg(item.rect.left()).arg(item.rect.top());
    return texts;
  }
  PreparedReport render(const QByteArray &xml) {
    return ReportRenderer::prepare(ReportTemplate::fromXml(xml), {&m_reports.shapka(), &m_reports.kanal1()});
  }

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

  // 1 and 2 March come before the first step, 21 to 31 March after the last: one row each.
  const QList<QVariantList> values = rows({"DT", "ONLYDT", "E1", "V1", "NOTE", "FLAG", "GAPDAYS"});
  ASSERT_EQ(values.size(), 1 + 17 + 1);
  EXPECT_EQ(values[0], QVariantList({"01.03.12", "01.03.12", QString(), QString(), "нет данных с 01.03.12 по 02.03.12",
                                     "nodata", 2}));
  EXPECT_EQ(values[3], QVariantList({"05-06.03.12", "05.03.12", 1.0, 10.0, "", "", 0}));
  EXPECT_EQ(values[17], QVariantList({"19-20.03.12", "19.03.12", 1.0, 10.0, "", "", 0}));
  EXPECT_EQ(values[18], QVariantList({"21.03.12", "21.03.12", QString(), QString(), "нет данных с 21.03.12 по 31.03.12",
                                      "nodata", 11}));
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
  m_temp.db().UpdateIBQuery(
      QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                     "VALUES (%1, 2, 'E1', 2, 70, 1, 1, 14)")
          .arg(meter().ID));
  m_meter->store(tblDays, stamp(2012, 3, 10), {{"E1", 500}});
  storeInRow(QStringLiteral("ETYPE=%1").arg(etGj));
  ASSERT_TRUE(prepare(QDate(2012, 3, 9), QDate(2012, 3, 10)));
  EXPECT_EQ(header("EINFO"), QStringLiteral(", ГДж"));
  EXPECT_EQ(header("S"), header("PO"));
  EXPECT_EQ(header("S"), QStringLiteral("10.03.12"));
  EXPECT_EQ(header("BEFORES"), QStringLiteral("10.03.12"));
  EXPECT_EQ(header("BEFOREE1"), QVariant(500.0));
  EXPECT_EQ(header("AFTERE1"), QVariant(500.0));
  EXPECT_EQ(header("DAYS"), QVariant(0));
  EXPECT_EQ(header("ARCHIVE"), QStringLiteral("одно показание за период, 10.03.12; нет данных за 1 сут."));
  EXPECT_EQ(rows({"DT", "E1", "NOTE"}), QList<QVariantList>({{"09.03.12", QString(), "нет данных за 09.03.12"}}));
  // Without a current reading there is nothing to print on its line.
  EXPECT_EQ(header("LASTDATE"), QVariant(QString()));
  EXPECT_EQ(header("REALRE1"), QVariant(QString()));
}

// A meter added and never read: nothing in the statement may pass for a reading or a unit.
TEST_F(TReportsTest, WithoutStoredDaysTheStatementSaysSoAndPrintsNoReadings) {
  storeInRow(QStringLiteral("NUMBER='0'"));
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
  // One row says so for the whole period.
  EXPECT_EQ(rows({"E1", "NOTE", "GAPDAYS"}),
            QList<QVariantList>({{QString(), "нет данных с 01.03.12 по 31.03.12", 31}}));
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

  storeInRow(QStringLiteral("RDLIST=%1").arg(1 << 12));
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
  // A fall to under 1 % is a replaced meter counting from zero; a smaller decrease counts nothing.
  EXPECT_EQ(m_reports.CounterIncrement(0, 5, 424008), 5);
  EXPECT_EQ(m_reports.CounterIncrement(0, 40, 100), 0);
  // Operating times roll over in the device's seconds, as the table takes them: 1000 s + 600 s.
  m_reports.SetChannel(18, 36);
  Opt.fTruncall = 2;
  EXPECT_EQ(m_reports.CounterIncrement(18, 600, 9999000), 0.44);
  Opt.fTruncall = 0;
  EXPECT_EQ(m_reports.ScaleValue(7, 12.0), 0); // no such channel
  EXPECT_EQ(m_reports.ValueDifference(6, 7, 12.0, 5.0), 12);
}

// One row per step between stored days in date order, a step over days without a record marked as
// covering them, the days before the first and after the last record one row each; nothing is
// shown both as missing and as consumed, and the header counts the same days.
TEST_F(TReportsTest, RowsPlaceTheDaysWithoutARecordOnce) {
  struct Row {
    const char *dt, *note, *flag;
    int gapDays;
    QVariant e1;
  };
  const QVariant none = QString();
  struct Case {
    const char *name;
    std::vector<int> storedDays; // of March, the period being 1 to 5 March
    std::vector<Row> rows;
    const char *archive;
  };
  const Case cases[] = {
      {"gap at the start",
       {3, 4, 5, 6},
       {{"01.03.12", "нет данных с 01.03.12 по 02.03.12", "nodata", 2, none},
        {"03-04.03.12", "", "", 0, 10.0},
        {"04-05.03.12", "", "", 0, 10.0},
        {"05-06.03.12", "", "", 0, 10.0}},
       "с 03.03.12 по 06.03.12, 72 ч; нет данных за 2 сут."},
      {"one day at the start",
       {2, 3, 4, 5, 6},
       {{"01.03.12", "нет данных за 01.03.12", "nodata", 1, none},
        {"02-03.03.12", "", "", 0, 10.0},
        {"03-04.03.12", "", "", 0, 10.0},
        {"04-05.03.12", "", "", 0, 10.0},
        {"05-06.03.12", "", "", 0, 10.0}},
       "с 02.03.12 по 06.03.12, 96 ч; нет данных за 1 сут."},
      {"one day in the middle",
       {1, 2, 4, 5, 6},
       {{"01-02.03.12", "", "", 0, 10.0},
        {"02-04.03.12", "включает 1 сут. без показаний", "gap", 1, 20.0},
        {"04-05.03.12", "", "", 0, 10.0},
        {"05-06.03.12", "", "", 0, 10.0}},
       "с 01.03.12 по 06.03.12, 120 ч; нет данных за 1 сут."},
      {"several days in the middle",
       {1, 5, 6},
       {{"01-05.03.12", "включает 3 сут. без показаний", "gap", 3, 40.0}, {"05-06.03.12", "", "", 0, 10.0}},
       "с 01.03.12 по 06.03.12, 120 ч; нет данных за 3 сут."},
      {"gap at the end",
       {1, 2, 3},
       {{"01-02.03.12", "", "", 0, 10.0},
        {"02-03.03.12", "", "", 0, 10.0},
        {"04.03.12", "нет данных с 04.03.12 по 05.03.12", "nodata", 2, none}},
       "с 01.03.12 по 03.03.12, 48 ч; нет данных за 2 сут."},
      {"one stored day",
       {3},
       {{"01.03.12", "нет данных с 01.03.12 по 02.03.12", "nodata", 2, none},
        {"04.03.12", "нет данных с 04.03.12 по 05.03.12", "nodata", 2, none}},
       "одно показание за период, 03.03.12; нет данных за 4 сут."},
      {"none",
       {},
       {{"01.03.12", "нет данных с 01.03.12 по 05.03.12", "nodata", 5, none}},
       "нет архивных данных за период"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a meter of its own in the one database.
    m_meter.emplace(m_temp.db(), m_place);
    m_meter->store(tblCurrent, stamp(2012, 3, 9, 12), {{"E1", 1}});
    for (int day : c.storedDays)
      m_meter->store(tblDays, stamp(2012, 3, day), {{"E1", 100.0 + 10 * day}});
    ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 5)));
    QList<QVariantList> expected;
    for (const Row &row : c.rows)
      expected << QVariantList{QString::fromUtf8(row.dt), QString::fromUtf8(row.note), QString::fromUtf8(row.flag),
                               row.gapDays, row.e1};
    EXPECT_EQ(rows({"DT", "NOTE", "FLAG", "GAPDAYS", "E1"}), expected);
    EXPECT_EQ(header("ARCHIVE"), QString::fromUtf8(c.archive));
  }
}

// A counter that dropped is not billed as the whole counter: a roll-over counts on over the top,
// a restart counts from zero, any other decrease counts nothing; the row says which, and the
// statement's total adds the steps as the rows show them.
TEST_F(TReportsTest, RowsNoteCountersThatRolledOverRestartedOrWentBack) {
  m_meter->setUnit("TON", 36);
  m_meter->store(tblCurrent, stamp(2012, 3, 9, 12), {{"E1", 1}, {"E2", 1}, {"TON", 0}});
  struct Day {
    double e1, e2, ton;
  };
  const Day days[] = {{412862.4, 50, 36000}, {412862.3, 60, 72000}, {999990, 70, 108000},
                      {12, 80, 144000},      {5000, 0.1, 140400},   {3, 0.2, 144000}};
  for (int day = 0; day < 6; ++day)
    m_meter->store(tblDays, stamp(2012, 3, 1 + day),
                   {{"E1", days[day].e1}, {"E2", days[day].e2}, {"TON", days[day].ton}});
  Opt.fTruncall = 1;
  const std::optional<PreparedReport> report = prepare(QDate(2012, 3, 1), QDate(2012, 3, 5));
  ASSERT_TRUE(report);
  const QList<QVariantList> expected = {
      {"01-02.03.12", 0.0, 10.0, "Q1: счётчик уменьшился на 0,1", "E1:decrease"},
      {"02-03.03.12", 587127.7, 10.0, "", ""},
      {"03-04.03.12", 22.0, 10.0, "Q1: переход через ноль", "E1:rollover"},
      {"04-05.03.12", 4988.0, 0.1, "Q2: счётчик начат заново; время питания: счётчик уменьшился на 1,0",
       "E2:restart TON:decrease"},
      {"05-06.03.12", 3.0, 0.1, "Q1: счётчик начат заново", "E1:restart"},
  };
  EXPECT_EQ(rows({"DT", "E1", "E2", "NOTE", "FLAG"}), expected);

  // The printed rows carry their notes, and the total is the sum of the printed steps.
  double shownE1 = 0;
  QStringList printedNotes;
  const PreparedReport::Item *total = nullptr;
  for (const PreparedReport::Page &page : report->pages)
    for (const PreparedReport::Band &band : page.bands) {
      if (band.kind == ReportTemplate::BandKind::Data) {
        shownE1 += band.items[1].value.toDouble();
        printedNotes << band.items.last().text;
      }
      if (band.kind == ReportTemplate::BandKind::Summary)
        total = &band.items[1];
    }
  EXPECT_EQ(printedNotes.size(), expected.size());
  EXPECT_EQ(printedNotes[2], QStringLiteral("Q1: переход через ноль"));
  ASSERT_NE(total, nullptr);
  EXPECT_NEAR(total->value.toDouble(), shownE1, 1e-6);
  EXPECT_NEAR(shownE1, 0 + 587127.7 + 22 + 4988 + 3, 1e-6);
}

TEST_F(TReportsTest, TypeIsOnlyNamedForHeatCalculators) {
  m_meter->store(tblDays, stamp(2012, 3, 1), {{"E1", 1}});
  storeInRow(QStringLiteral("TYPE=%1").arg(ctCollector));
  ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 1)));
  EXPECT_FALSE(header("TYPE").isValid());
}

// The page's copy of the meter may lag behind its row (a read adopted the device's number): the
// header names the meter as stored, and the placeholder number 0 as none.
TEST_F(TReportsTest, TheHeaderNamesTheStoredNumberWhateverTheCallersCopySays) {
  const struct {
    const char *stored, *held, *shown;
  } cases[] = {{"0012345678", "0", "0012345678"}, {"0", "0012345678", ""}, {"4711", "4712", "4711"}};
  for (const auto &c : cases) {
    storeInRow(QStringLiteral("NUMBER='%1'").arg(QLatin1String(c.stored)));
    meter().number = QLatin1String(c.held);
    ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 31))) << c.stored;
    EXPECT_EQ(header("NUMBER"), QVariant(QLatin1String(c.shown))) << c.stored;
    EXPECT_EQ(meter().number.text(), QLatin1String(c.held)) << "the caller's copy stays as it was";
  }
}

// A month of large counters on A4: its rows, totals and both signature lines on one page, and
// the totals, three decimals of six-figure sums, kept at a readable size in their cells.
TEST_F(TReportsTest, AMonthsStatementKeepsItsTotalsAndSignaturesOnItsOnePage) {
  Opt.fTruncall = 3;
  UpdateNumberFormat();
  const auto restore = qScopeGuard([] {
    Opt.fTruncall = 0;
    UpdateNumberFormat();
  });
  m_meter->store(tblCurrent, stamp(2026, 5, 2, 12), {{"E1", 1}, {"E2", 1}, {"V1", 1}, {"V2", 1}, {"TON", 1}});
  for (const QDate first : {QDate(2026, 4, 1), QDate(2026, 3, 1)}) {
    const int days = first.daysInMonth();
    SCOPED_TRACE(days);
    // Every day of the month and the first of the next, so that each day prints a row.
    for (int day = 0; day <= days; ++day)
      m_meter->store(tblDays, QDateTime(first.addDays(day), QTime(0, 0), Qt::UTC),
                     {{"E1", 1234567.891 + 4321.987 * day},
                      {"E2", 765432.1 + 3210.9 * day},
                      {"V1", 98765.4 + 987.6 * day},
                      {"V2", 87654.3 + 876.5 * day},
                      {"TON", 24.0 * day}});
    const std::optional<PreparedReport> report = prepare(first, first.addDays(days - 1));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->pages.size(), 1);
    const PreparedReport::Page &page = report->pages.front();
    int rows = 0;
    const PreparedReport::Band *summary = nullptr;
    QStringList texts;
    for (const PreparedReport::Band &band : page.bands) {
      rows += band.kind == ReportTemplate::BandKind::Data;
      if (band.kind == ReportTemplate::BandKind::Summary)
        summary = &band;
      for (const PreparedReport::Item &item : band.items)
        texts << item.text;
    }
    EXPECT_EQ(rows, days);
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(texts.contains(QStringLiteral("Ответственный за учет")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Представитель потребителя")));
    const PreparedReport::Item &total = summary->items.at(1); // the sum of E1, beside "Итого"
    EXPECT_EQ(summary->items.at(0).text, QStringLiteral("Итого"));
    EXPECT_NEAR(total.value.toDouble(), 4321.987 * days, 0.01);
    for (const PreparedReport::Item &item : summary->items) {
      if (item.value.typeId() == QMetaType::Double) {
        EXPECT_GE(item.style.fontSize, 7) << item.text.toStdString();
      }
    }
    m_temp.db().UpdateIBQuery(QStringLiteral("DELETE FROM ZRV2DAYSDATA"));
  }
}

// "-" is the name of a scheme the stored configuration does not know: the statement shows none.
TEST_F(TReportsTest, AnUnknownSchemeLeavesTheSchemeLineBlank) {
  m_meter->store(tblDays, stamp(2012, 3, 1), {{"E1", 1}});
  const struct {
    const char *scheme1, *scheme2, *shown;
  } cases[] = {{"-", "-", ""}, {"-", "A6", ""}, {"U1", "-", "U1 система 1"}};
  for (const auto &c : cases) {
    const std::optional<PreparedReport> report = prepare(QDate(2012, 3, 1), QDate(2012, 3, 1), true,
                                                         QLatin1String(c.scheme1), QLatin1String(c.scheme2));
    ASSERT_TRUE(report);
    EXPECT_EQ(header("CONFIG").toString(), QString::fromUtf8(c.shown)) << c.scheme1;
    for (const PreparedReport::Item &item : report->pages.front().bands.front().items)
      EXPECT_NE(item.text, QStringLiteral("- система 1"));
  }
}

// Without a language the shipped template prints what it printed before its texts named keys:
// the same texts in the same places as the template with every key left out, which also shows
// that a template without keys still works.
TEST_F(TReportsTest, TheRussianStatementIsTheKeylessTemplateWordForWord) {
  for (int day = 3; day <= 6; ++day)
    m_meter->store(tblDays, stamp(2012, 3, day), {{"E1", 100.0 + day}, {"V1", 10.0 * day}});
  QFile file(TReports::TemplatePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray shipped = file.readAll();
  QByteArray keyless = QString::fromUtf8(shipped).remove(QRegularExpression(QStringLiteral(" key=\"\\w+\""))).toUtf8();
  ASSERT_NE(keyless, shipped);

  ASSERT_TRUE(prepare(QDate(2012, 3, 1), QDate(2012, 3, 31)));
  const QStringList texts = pageTexts(render(shipped));
  EXPECT_EQ(texts, pageTexts(render(keyless)));
  for (const char *russian : {"ОТЧЕТНАЯ ВЕДОМОСТЬ ЗА ПОТРЕБЛЕННОЕ ТЕПЛО @15,10", "Время работы, Час @152,53",
                              "Стр. 1 из 1 @155,278", "Итого @15,"})
    EXPECT_EQ(texts.filter(QString::fromUtf8(russian)).size(), 1) << russian;
  EXPECT_EQ(m_title, QStringLiteral("Отчетная ведомость за потребленное тепло по прибору Kesselhaus, Haus 5 контур 1"));
}

// Under English the statement has no Russian word left: the template's texts, the header's
// values and the document's title.
TEST_F(TReportsTest, TheEnglishStatementIsEnglishThroughout) {
  for (int day = 3; day <= 6; ++day)
    m_meter->store(tblDays, stamp(2012, 3, day), {{"E1", 100.0 + day}, {"V1", 10.0 * day}});
  const test::InLanguage english(QStringLiteral("English"));
  const std::optional<PreparedReport> report = prepare(QDate(2012, 3, 1), QDate(2012, 3, 31));
  ASSERT_TRUE(report);
  EXPECT_EQ(m_title, QStringLiteral("Heat consumption statement of meter Kesselhaus, Haus 5, circuit 1"));
  const struct {
    const char *field, *value;
  } fields[] = {{"TYPE", "ZRV-2K"}, {"CONFIG", "U1 system 1"}, {"PINFO", " ,kPa"}, {"TIMEINFO", "Hour"}};
  for (const auto &f : fields)
    EXPECT_EQ(header(f.field), QVariant(QLatin1String(f.value))) << f.field;

  const QStringList texts = pageTexts(*report);
  for (const char *english :
       {"HEAT CONSUMPTION STATEMENT @", "for the period from 01.03.12 to 31.03.12 @", "Heat calculator: @", "ZRV-2K @",
        "Operating time, Hour @", "Powered time, Hour @", "at start: 03.03.12 @", "Consumption by day @", "Date @",
        "Note @", "Total @", "Average @", "signature @", "Page 1 of 1 @", "Kesselhaus, Haus 5, No. 4711 @",
        "no data from 07.03.12 to 31.03.12 @"})
    EXPECT_FALSE(texts.filter(QLatin1String(english)).isEmpty()) << english;
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  EXPECT_EQ(texts.filter(cyrillic), QStringList());
}

} // namespace
