// The reading view over real databases filled as a read fills them: which rows a period and a
// table type give and in what order, the cell texts of stored and computed columns, and the
// chart's series and points.

#include "CounterWrap.h"
#include "Options.h"
#include "SqlText.h"
#include "StoredMeter.h"
#include "TReadingView.h"
#include "TestSupport.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

namespace {

using test::stamp;

class TReadingViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    Opt = TOpt();
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    Opt = TOpt();
  }

  TReadingView refresh(uint16_t tableType, TDateFilter filter = {}) {
    TReadingView view;
    // The view works on the page's list, which outlives it.
    TFieldInfoCollection &list = m_lists.emplace_back();
    view.RefreshView(m_temp.db(), m_meter.meter, tableType, list, filter);
    m_filter = filter;
    return view;
  }

  static int column(const TReadingView &view, const QString &name) {
    for (int c = 0; c < view.ColumnCount(); ++c)
      if (view.ColumnItem(c).FName == name)
        return c;
    ADD_FAILURE() << "no column " << name.toStdString();
    return 0;
  }

  static QStringList columnTexts(const TReadingView &view, const QString &name) {
    QStringList texts;
    for (int row = 0; row < view.RowCount(); ++row)
      texts << view.CellText(row, column(view, name));
    return texts;
  }

  static QStringList names(const TReadingView &view) {
    QStringList list;
    for (int c = 0; c < view.ColumnCount(); ++c)
      list << view.ColumnItem(c).FName;
    return list;
  }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
  TDateFilter m_filter;
  std::deque<TFieldInfoCollection> m_lists; // one per refresh, in order
};

TEST_F(TReadingViewTest, PeriodCoversWholeDaysAndRowsComeInTheirTablesOrder) {
  // Stored out of time order, around the bounds of 3 to 5 March.
  for (const QDateTime &when :
       {stamp(2026, 3, 6), stamp(2026, 3, 3), stamp(2026, 3, 2, 23, 59, 59), stamp(2026, 3, 5, 23, 59, 59)})
    m_meter.store(tblDays, when, {{"E1", 1}});

  TDateFilter filter{true, stamp(2026, 3, 3, 14, 20), stamp(2026, 3, 5, 8, 0)};
  TReadingView view = refresh(tblDays, filter);
  EXPECT_EQ(m_filter.From, stamp(2026, 3, 3));
  EXPECT_EQ(m_filter.To, stamp(2026, 3, 5, 23, 59, 59));
  ASSERT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.Row(0).DandT, stamp(2026, 3, 3));
  EXPECT_EQ(view.Row(1).DandT, stamp(2026, 3, 5, 23, 59, 59));

  view = refresh(tblDays);
  ASSERT_EQ(view.RowCount(), 4);
  for (int row = 1; row < view.RowCount(); ++row)
    EXPECT_LT(view.Row(row - 1).DandT, view.Row(row).DandT);

  // The hour that does not exist in the local zone (clocks go forward) is shown as stored.
  for (int hour : {3, 1, 2})
    m_meter.store(tblHours, stamp(2026, 3, 29, hour, 30), {{"E1", double(hour)}});
  view = refresh(tblHours, {true, stamp(2026, 3, 29), stamp(2026, 3, 29)});
  ASSERT_EQ(view.RowCount(), 3);
  EXPECT_EQ(view.Row(1).DandT, stamp(2026, 3, 29, 2, 30));
  EXPECT_EQ(view.CellText(1, 0), DisplayDateTime(stamp(2026, 3, 29, 2, 30)));

  // Current values are in time order too, an older one stored later (an imported dump) included:
  // the newest stays last, where the page shows the current state.
  m_meter.store(tblCurrent, stamp(2026, 3, 10, 10, 0), {{"E1", 2}});
  m_meter.store(tblCurrent, stamp(2026, 3, 10, 9, 0), {{"E1", 1}});
  view = refresh(tblCurrent);
  ASSERT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.Row(0).DandT, stamp(2026, 3, 10, 9, 0));
  EXPECT_EQ(view.Row(1).DandT, stamp(2026, 3, 10, 10, 0));
}

TEST_F(TReadingViewTest, CellsShowValuesDifferencesBalancesErrorBitsAndTimes) {
  m_meter.setUnit("TRUN", 36);
  m_meter.setUnit("TQMAX1", 36);
  m_meter.store(tblDays, stamp(2026, 3, 1),
                {{"E1", 990},
                 {"E2", 100},
                 {"V1", 100},
                 {"V2", 90},
                 {"SUBV2", 0},
                 {"Q1", 2.5},
                 {"ERROR1", 0x1A5},
                 {"TRUN", 7200},
                 {"TQMAX1", 3600}});
  m_meter.store(tblDays, stamp(2026, 3, 2), {{"E1", 1005}, {"E2", 110}, {"V1", 112}, {"V2", 100}, {"TRUN", 14400}});
  m_meter.store(tblDays, stamp(2026, 3, 3), {{"E1", 1020}, {"E2", 120}, {"V1", 121}, {"V2", 110}, {"TRUN", 21600}});

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Opt.fTruncall = 1;
  TReadingView view = refresh(tblDays);
  EXPECT_EQ(names(view), QStringList({"DT", "E1", "dE1", "E2", "dE2", "E1 + E2", "V1", "dV1", "V2", "dV2", "SUBV2",
                                      "dV12+", "dV12-", "Q1", "ERROR1", "TRUN", "dH", "TQMAX1"}));
  EXPECT_EQ(columnTexts(view, "dE1"), QStringList({"0,0", "15,0", "15,0"}));
  EXPECT_EQ(columnTexts(view, "E1 + E2"), QStringList({"1.090,0", "1.115,0", "1.140,0"}));
  EXPECT_EQ(columnTexts(view, "dV12+"), QStringList({"0,0", "2,0", "0,0"}));
  EXPECT_EQ(columnTexts(view, "dV12-"), QStringList({"0,0", "0,0", "-1,0"}));
  EXPECT_EQ(columnTexts(view, "ERROR1"), QStringList({"0x01A5", "0x0000", "0x0000"}));
  EXPECT_EQ(columnTexts(view, "TRUN"), QStringList({"2,0", "4,0", "6,0"}));
  EXPECT_EQ(columnTexts(view, "dH"), QStringList({"0,0", "2,0", "2,0"}));
  // Archived flows and fault times are read like every other stored column.
  EXPECT_EQ(view.CellText(0, column(view, "Q1")), QStringLiteral("2,5"));
  EXPECT_EQ(view.CellText(0, column(view, "TQMAX1")), QStringLiteral("1,0"));

  Opt.TType = ttDay;
  Opt.fTruncall = 3;
  EXPECT_EQ(view.CellText(0, column(view, "TRUN")), QStringLiteral("0,083"));
}

// A daily record is named by its date; an hourly or current one keeps its time at midnight too,
// so that the first hour of a day does not look like a daily record among the hours.
TEST_F(TReadingViewTest, DateCellsKeepTheTimeOfMidnightBesideDailyRecords) {
  const QDateTime midnight = stamp(2026, 3, 2);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    uint16_t tableType;
    const char *text;
  } cases[] = {{tblDays, "02.03.26"}, {tblHours, "02.03.26 00:00:00"}, {tblCurrent, "02.03.26 00:00:00"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tableType);
    m_meter.store(c.tableType, midnight, {{"E1", 1}});
    const TReadingView view = refresh(c.tableType);
    ASSERT_EQ(view.RowCount(), 1);
    EXPECT_EQ(view.CellText(0, 0), QString::fromLatin1(c.text));
  }
}

// A counter below its previous reading rolled over only from the last tenth before the next power
// of ten to a small reading (in the first tenth); it restarted when it fell under 1 % of it; any
// other decrease counted nothing.
TEST_F(TReadingViewTest, CounterStepTellsARollOverARestartAndADecrease) {
  using K = CounterStepKind;
  struct Case {
    double previous, current, value;
    CounterStepKind kind;
    double wentBackBy;
  };
  for (const Case &c :
       {Case{990, 1005, 15, K::Counted, 0}, Case{5, 5, 0, K::Counted, 0}, Case{99980, 12, 32, K::RollOver, 0},
        Case{0.95, 0.05, 0.1, K::RollOver, 0}, Case{900, 40, 140, K::RollOver, 0}, Case{424008, 5, 5, K::Restart, 0},
        Case{899, 3, 3, K::Restart, 0}, Case{1000, 9.99, 9.99, K::Restart, 0}, Case{1000, 10, 0, K::WentBack, 990},
        Case{412862.4, 412862.3, 0, K::WentBack, 0.1}, Case{100, 40, 0, K::WentBack, 60},
        Case{0.5, 0.2, 0, K::WentBack, 0.3}, Case{5, -1, 0, K::WentBack, 6}, Case{0.95, 0.2, 0, K::WentBack, 0.75},
        // Near the top but not small: a reading a little below the last one.
        Case{99940, 99939.9, 0, K::WentBack, 0.1}, Case{900, 100, 0, K::WentBack, 800}}) {
    const TCounterStep step = CounterStep(c.previous, c.current);
    EXPECT_NEAR(step.Value, c.value, 1e-9) << c.previous << " -> " << c.current;
    EXPECT_EQ(step.Kind, c.kind) << c.previous << " -> " << c.current;
    EXPECT_NEAR(step.WentBackBy, c.wentBackBy, 1e-9) << c.previous << " -> " << c.current;
  }
}

// Each kind of step is told apart wherever the page shows it: the cell's number, its fill and its
// tooltip, and the chart's point with its mark.
TEST_F(TReadingViewTest, FlaggedStepsAreMarkedInTheCellsAndOnTheChart) {
  const double e1[] = {412862.4, 412862.3, 999990, 12, 5000, 3};
  for (int day = 0; day < 6; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 1 + day), {{"E1", e1[day]}});
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Opt.fTruncall = 1;
  const TReadingView view = refresh(tblDays);
  const int dE1 = column(view, "dE1");
  using K = CounterStepKind;
  struct Row {
    const char *text;
    CounterStepKind kind;
    const char *note;
  };
  const Row rows[] = {
      {"0,0", K::Counted, ""},
      {"0,0", K::WentBack, "счётчик уменьшился на 0,1"}, // not billed as the whole counter
      {"587.127,7", K::Counted, ""},
      {"22,0", K::RollOver, "переход через ноль"},
      {"4.988,0", K::Counted, ""},
      {"3,0", K::Restart, "счётчик начат заново"},
  };
  std::vector<TChartMark> expectedMarks;
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const Row &r = rows[row];
    EXPECT_EQ(view.CellText(row, dE1), QString::fromUtf8(r.text));
    EXPECT_EQ(view.StepNote(row, dE1), QString::fromUtf8(r.note));
    EXPECT_EQ(view.FlaggedStepAt(row, dE1).has_value(), r.kind != K::Counted);
    EXPECT_EQ(view.CellColor(row, dE1),
              r.kind == K::Counted ? TReadingView::RowColor(row) : TReadingView::StepColor(r.kind));
    // The stored column beside it keeps its row's fill and has nothing to say.
    EXPECT_EQ(view.CellColor(row, column(view, "E1")), TReadingView::RowColor(row));
    EXPECT_TRUE(view.StepNote(row, column(view, "E1")).isEmpty());
    if (r.kind != K::Counted)
      expectedMarks.push_back({100001.0 - (row + 1), 0, r.kind, QString::fromUtf8(r.note)});
  }
  const auto found = std::find_if(view.Series().begin(), view.Series().end(),
                                  [&](const TChartSeries &s) { return s.Column == dE1; });
  ASSERT_NE(found, view.Series().end());
  const TChartSeries &series = *found;
  ASSERT_EQ(series.Marks.size(), expectedMarks.size());
  for (size_t i = 0; i < expectedMarks.size(); ++i) {
    const TChartMark &mark = series.Marks[i];
    EXPECT_EQ(mark.X, expectedMarks[i].X);
    EXPECT_EQ(mark.Kind, expectedMarks[i].Kind);
    EXPECT_EQ(mark.Note, expectedMarks[i].Note);
    // The mark sits on the step's own point, which draws the step as the cell shows it.
    const auto point = std::find_if(series.Points.begin(), series.Points.end(),
                                    [&](const TChartPoint &p) { return p.X == mark.X; });
    ASSERT_NE(point, series.Points.end());
    EXPECT_EQ(point->Y, mark.Y);
  }
  EXPECT_EQ(series.Marks[0].Y, 0);
  EXPECT_NEAR(series.Marks[1].Y, 22, 1e-9);
  EXPECT_EQ(series.Marks[2].Y, 3);
  EXPECT_TRUE(view.Series()[0].Marks.empty()); // E1 itself
}

TEST_F(TReadingViewTest, CurrentValuesLeaveTheSecondRunningTimeOut) {
  m_meter.store(tblCurrent, stamp(2026, 3, 1, 12, 0), {{"E1", 1}, {"TRUN1", 3600}, {"TRUN2", 7200}, {"TON", 10}});
  m_meter.store(tblDays, stamp(2026, 3, 1), {{"E1", 1}, {"TRUN1", 3600}, {"TRUN2", 7200}});

  const TReadingView current = refresh(tblCurrent);
  EXPECT_EQ(names(current), QStringList({"DT", "E1", "TON", "TRUN1"}));
  for (const TChartSeries &series : current.Series())
    EXPECT_NE(current.ColumnItem(series.Column).FName, QStringLiteral("TRUN2"));
  EXPECT_EQ(names(refresh(tblDays)), QStringList({"DT", "E1", "dE1", "TRUN1", "dH1", "TRUN2", "dH2"}));
}

TEST_F(TReadingViewTest, ColumnsAfterTheSecondRunningTimeStoreTheirWidthOnTheirOwnItem) {
  m_meter.store(tblCurrent, stamp(2026, 3, 1, 12, 0), {{"E1", 1}, {"TRUN2", 7200}, {"TSUM1", 5}, {"TQMAX1", 6}});
  TReadingView current = refresh(tblCurrent);
  const TFieldInfoCollection &list = m_lists.back();
  ASSERT_EQ(names(current), QStringList({"DT", "E1", "TSUM1", "TQMAX1"}));
  for (int c = 0; c < current.ColumnCount(); ++c)
    EXPECT_EQ(&current.ColumnItem(c), &list[current.ColumnAt(c).ItemIndex]);

  current.StoreColumnWidth(m_temp.db(), 2, 123);
  EXPECT_EQ(list[3].FName, QStringLiteral("TSUM1"));
  EXPECT_EQ(list[3].FWidth, 123);
  EXPECT_EQ(list[2].FWidth, 70); // TRUN2 keeps its width
  EXPECT_EQ(current.ColumnItem(2).FWidth, 123);

  // Stored on TSUM1's row alone: a fresh list finds the width there.
  TReadingView again = refresh(tblCurrent);
  const TFieldInfoCollection &reloaded = m_lists.back();
  for (const TFieldInfo &item : reloaded)
    EXPECT_EQ(item.FWidth, item.FName == QStringLiteral("TSUM1") ? 123 : 70) << item.FName.toStdString();
  EXPECT_EQ(again.ColumnItem(2).FWidth, 123);
}

TEST_F(TReadingViewTest, ChartHasOneSeriesPerShownValueColumnWithItsPoints) {
  m_meter.setUnit("V1", 28);
  m_meter.setUnit("V3", 21);
  m_meter.store(tblDays, stamp(2026, 3, 1), {{"E1", 100}, {"E2", 1}, {"V1", 5}, {"V3", 7}, {"TRUN2", 0}});
  m_meter.store(tblDays, stamp(2026, 3, 2), {{"E1", 110}, {"E2", 2}, {"TRUN2", 3600}});
  m_meter.store(tblDays, stamp(2026, 3, 3), {{"E1", 125}, {"E2", 3}, {"TRUN2", 7200}});
  TCounterDB &db = m_temp.db();
  db.UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET VISIBLE=0 WHERE CID=%1 AND TABLETYPE=2 AND NAME='E2'")
                       .arg(m_meter.meter.ID));
  db.UpdateIBQuery(QStringLiteral("DELETE FROM LINESINFO WHERE FID=2 AND FTYPE=1")); // dE1: no style stored

  const TReadingView view = refresh(tblDays);
  EXPECT_EQ(view.ChartTitle(), m_meter.meter.name);
  QStringList seriesNames;
  for (const TChartSeries &series : view.Series())
    seriesNames << view.ColumnItem(series.Column).FName;
  // No date series; the hidden E2 has none, and the next shown column takes its number.
  EXPECT_EQ(seriesNames, QStringList({"E1", "dE1", "dE2", "E1 + E2", "V1", "dM1", "V3", "dV3", "TRUN2", "dH2"}));
  EXPECT_EQ(view.Series()[4].Title, QStringLiteral("V1, т"));
  EXPECT_EQ(view.Series()[6].Title, QStringLiteral("V3, m3"));

  const auto points = [&](int series) {
    std::vector<std::pair<double, double>> xy;
    for (const TChartPoint &point : view.Series()[size_t(series)].Points)
      xy.emplace_back(point.X, point.Y);
    return xy;
  };
  using XY = std::vector<std::pair<double, double>>;
  EXPECT_EQ(points(0), XY({{99999, 100}, {99998, 110}, {99997, 125}}));
  // A step stands at the earlier record's place and carries the later record's date.
  EXPECT_EQ(points(1), XY({{99999, 10}, {99998, 15}}));
  EXPECT_EQ(view.Series()[1].Points[0].Stamp, stamp(2026, 3, 2));
  EXPECT_EQ(points(3), XY({{99999, 101}, {99998, 112}, {99997, 128}}));
  EXPECT_TRUE(view.Series()[9].Points.empty());

  // The stored style (0x00BBGGRR) where there is one, a readable default where there is none.
  EXPECT_EQ(view.Series()[0].Color, 0xFF0A43CCu);
  EXPECT_EQ(view.Series()[0].Width, 1);
  EXPECT_EQ(view.Series()[1].Color, TReadingView::DefaultSeriesColor(1));
  EXPECT_EQ(view.Series()[1].Width, 2);
  EXPECT_EQ(TReadingView::ColorFromStored(int64_t(0x80000005), 7u), 7u); // a system colour
  EXPECT_EQ(TReadingView::ColorFromStored(-16777211, 7u), 7u);
}

TEST_F(TReadingViewTest, MeterWithoutColumnsShowsNothingAndDamagedColumnsShowZero) {
  m_meter.store(tblHours, stamp(2026, 3, 1, 1), {{"E1", 1}});
  TReadingView view = refresh(tblDays);
  EXPECT_EQ(view.ColumnCount(), 0);
  EXPECT_EQ(view.RowCount(), 0);
  EXPECT_TRUE(view.Series().empty());

  // A column row whose mask lies beyond the catalogue shows 0 and draws nothing.
  m_temp.db().UpdateIBQuery(
      QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                     "VALUES (%1, %2, 'X', 51, 70, 1, 3, 0)")
          .arg(m_meter.meter.ID)
          .arg(qint64(1) << 50));
  view = refresh(tblHours);
  ASSERT_EQ(view.RowCount(), 1);
  EXPECT_EQ(view.CellText(0, column(view, "X")), QStringLiteral("0"));
  EXPECT_TRUE(view.Series().back().Points.empty());
}

} // namespace
