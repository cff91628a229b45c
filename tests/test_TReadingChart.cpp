// The chart of a meter's page over real databases filled as a read fills them: one line per shown
// value column with its style and points, an X axis that reads as the records' dates and hours,
// and the mouse: wheel zoom only while shown, middle click against middle drag, left drag.

#include "FieldCatalogue.h"
#include "StoredMeter.h"
#include "TReadingChart.h"
#include "TReadingView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <deque>

namespace {

using test::stamp;

class TReadingChartTest : public ::testing::Test {
protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  const TReadingView &refresh(uint16_t tableType) {
    TReadingView &view = m_views.emplace_back();
    TDateFilter filter;
    view.RefreshView(m_temp.db(), m_meter.meter, tableType, m_lists.emplace_back(), filter);
    return view;
  }

  // The chart laid out on screen with `count` hours of E1 and V1, one record an hour.
  TReadingChart &shownWithHours(int count) {
    for (int hour = 0; hour < count; ++hour)
      m_meter.store(tblHours, stamp(2026, 3, 3, 20).addSecs(3600 * hour), {{"E1", 10.0 * hour}, {"V1", hour % 3}});
    m_chart.ShowView(refresh(tblHours));
    m_chart.resize(800, 400);
    m_chart.show();
    m_chart.replot();
    return m_chart;
  }

  // The labels of the X axis's ticks, from left to right.
  QStringList xLabels() {
    m_chart.replot();
    return m_chart.xAxis->tickVectorLabels().toList();
  }

  void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, m_chart.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&m_chart, &event);
  }
  void drag(Qt::MouseButton button, QPoint from, QPoint to) {
    mouse(QEvent::MouseButtonPress, button, from);
    mouse(QEvent::MouseMove, button, (from + to) / 2);
    mouse(QEvent::MouseMove, button, to);
    mouse(QEvent::MouseButtonRelease, button, to);
  }
  void wheel(int delta) {
    const QPoint at = m_chart.axisRect()->rect().center();
    QWheelEvent event(at, m_chart.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&m_chart, &event);
  }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
  std::deque<TFieldInfoCollection> m_lists;
  std::deque<TReadingView> m_views;
  TReadingChart m_chart;
};

TEST_F(TReadingChartTest, DrawsOneLinePerShownSeriesWithItsStyleAndPoints) {
  m_meter.store(tblDays, stamp(2026, 3, 1), {{"E1", 100}, {"E2", 1}, {"V1", 5}, {"TRUN2", 0}});
  m_meter.store(tblDays, stamp(2026, 3, 2), {{"E1", 110}, {"E2", 2}, {"V1", 6}, {"TRUN2", 3600}});
  m_meter.store(tblDays, stamp(2026, 3, 3), {{"E1", 125}, {"E2", 3}, {"V1", 8}, {"TRUN2", 7200}});
  m_meter.store(tblHours, stamp(2026, 3, 3, 1), {{"E1", 1}});
  TCounterDB &db = m_temp.db();
  db.UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET VISIBLE=0 WHERE NAME='E2'"));
  db.UpdateIBQuery(QStringLiteral("UPDATE LINESINFO SET WIDTH=0 WHERE FID=2 AND FTYPE=0"));   // E1

  const TReadingView &view = refresh(tblDays);
  m_chart.ShowView(view);
  ASSERT_EQ(m_chart.graphCount(), int(view.Series().size()));
  QStringList names;
  for (int g = 0; g < m_chart.graphCount(); ++g)
    names << m_chart.graph(g)->name();
  // The hidden E2 draws nothing; dH2 has no points but keeps its place in the legend.
  EXPECT_EQ(names, QStringList({"E1, " + EnergyUnitLabel(m_meter.meter.EType), "dE1, " + EnergyUnitLabel(m_meter.meter.EType),
                                "dE2, " + EnergyUnitLabel(m_meter.meter.EType), "E1 + E2, " + EnergyUnitLabel(m_meter.meter.EType),
                                "V1, m3", "dV1, m3", "TRUN2", "dH2"}))
      << names.join(QLatin1Char('|')).toStdString();
  const QCPGraph *e1 = m_chart.graph(0);
  const QCPGraph *dh2 = m_chart.graph(m_chart.graphCount() - 1);
  EXPECT_EQ(e1->pen().color().rgba(), 0xFF0A43CCu);
  EXPECT_EQ(e1->pen().widthF(), 0.0);   // the thinnest line the device draws
  EXPECT_EQ(m_chart.graph(1)->pen().color().rgba(), view.Series()[1].Color);
  EXPECT_EQ(m_chart.graph(1)->pen().widthF(), view.Series()[1].Width);
  EXPECT_TRUE(dh2->data()->isEmpty());
  EXPECT_NE(m_chart.legend->itemWithPlottable(dh2), nullptr);
  EXPECT_EQ(m_chart.legend->itemCount(), m_chart.graphCount());

  // The points in key order: the newest record at the left.
  const auto points = [&](const QCPGraph *graph) {
    std::vector<std::pair<double, double>> xy;
    for (const QCPGraphData &point : *graph->data())
      xy.emplace_back(point.key, point.value);
    return xy;
  };
  using XY = std::vector<std::pair<double, double>>;
  EXPECT_EQ(points(e1), XY({{99997, 125}, {99998, 110}, {99999, 100}}));
  EXPECT_EQ(points(m_chart.graph(1)), XY({{99998, 15}, {99999, 10}}));

  // Painting a chart with an empty line is harmless, and the next view replaces everything.
  m_chart.resize(600, 300);
  EXPECT_FALSE(m_chart.grab().isNull());
  const TReadingView &hours = refresh(tblHours);
  m_chart.ShowView(hours);
  ASSERT_EQ(m_chart.graphCount(), int(hours.Series().size()));
  EXPECT_EQ(m_chart.legend->itemCount(), m_chart.graphCount());
  EXPECT_EQ(points(m_chart.graph(0)), XY({{99999, 1}}));

  // A meter never read for a table type: nothing to draw, and nothing breaks.
  m_chart.ShowView(TReadingView());
  EXPECT_EQ(m_chart.graphCount(), 0);
  EXPECT_EQ(m_chart.legend->itemCount(), 0);
  EXPECT_FALSE(m_chart.grab().isNull());
}

// A step that rolled over or went back is ringed on its point with its note beside it; the
// legend still names the lines alone, and the next view leaves no ring behind.
TEST_F(TReadingChartTest, FlaggedStepsAreRingedAndNoted) {
  const double e1[] = {99990, 5, 10, 8};   // a roll-over, a plain step, a decrease
  for (int day = 0; day < 4; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 1 + day), {{"E1", e1[day]}});
  const TReadingView &view = refresh(tblDays);
  m_chart.ShowView(view);
  const int lines = int(view.Series().size());
  ASSERT_EQ(m_chart.graphCount(), lines + 2);
  EXPECT_EQ(m_chart.legend->itemCount(), lines);
  struct Ring {
    double key, value;
    CounterStepKind kind;
    const char *note;
  };
  const Ring rings[] = {{99999, 15, CounterStepKind::RollOver, "переход через ноль"},
                        {99997, 0, CounterStepKind::WentBack, "счётчик уменьшился на 2"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QCPGraph *ring = m_chart.graph(lines + i);
    ASSERT_EQ(ring->data()->size(), 1);
    EXPECT_EQ(ring->data()->begin()->key, rings[i].key);
    EXPECT_EQ(ring->data()->begin()->value, rings[i].value);
    EXPECT_EQ(ring->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(ring->scatterStyle().brush().color().rgba(), TReadingView::StepColor(rings[i].kind));
    const auto *note = qobject_cast<QCPItemText *>(m_chart.item(i));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8(rings[i].note));
    EXPECT_EQ(note->position->coords(), QPointF(rings[i].key, rings[i].value));
  }
  m_chart.resize(600, 300);
  EXPECT_FALSE(m_chart.grab().isNull());

  m_chart.ShowView(refresh(tblHours));
  EXPECT_EQ(m_chart.itemCount(), 0);
}

TEST_F(TReadingChartTest, XAxisReadsAsTheRecordsDatesAndHoursNewestAtTheLeft) {
  shownWithHours(48);
  const QLocale locale;
  QStringList hours;
  for (const TChartPoint &point : m_views.back().Series()[0].Points)
    hours << locale.toString(point.Stamp.date(), QLocale::ShortFormat) + "\n" +
                 locale.toString(point.Stamp.time(), QLocale::ShortFormat);

  // Every tick stands on a record and names it; further left means later.
  const QStringList labels = xLabels();
  ASSERT_GE(labels.size(), 2) << labels.join(QLatin1Char('|')).toStdString();
  int previous = int(hours.size());
  for (const QString &label : labels) {
    const int index = int(hours.indexOf(label));
    ASSERT_GE(index, 0) << label.toStdString();
    EXPECT_LT(index, previous) << label.toStdString();
    previous = index;
  }
  // Zoomed in to a few records, the ticks stay on whole records (17 to 20 hours after the first).
  m_chart.xAxis->setRange(99980.2, 99983.7);
  EXPECT_EQ(xLabels(), QStringList({"04.03.26\n14:00", "04.03.26\n13:00", "04.03.26\n12:00"}));

  // Daily records are named by their dates alone.
  for (int day = 1; day <= 30; ++day)
    m_meter.store(tblDays, stamp(2026, 4, day), {{"E1", double(day)}});
  m_chart.ShowView(refresh(tblDays));
  const QStringList days = xLabels();
  ASSERT_GE(days.size(), 2);
  for (const QString &label : days)
    EXPECT_TRUE(QDate::fromString(label, QStringLiteral("dd.MM.yy")).isValid()) << label.toStdString();
}

TEST_F(TReadingChartTest, WheelZoomsByOnePercentOnlyWhileShown) {
  shownWithHours(10);
  const QCPRange x = m_chart.xAxis->range();
  const QCPRange y = m_chart.yAxis->range();

  m_chart.hide();
  wheel(-120);
  EXPECT_EQ(m_chart.xAxis->range(), x);
  EXPECT_EQ(m_chart.yAxis->range(), y);

  m_chart.show();
  wheel(-120);   // towards the user: in
  EXPECT_NEAR(m_chart.xAxis->range().size(), x.size() / 1.01, 1e-9);
  EXPECT_NEAR(m_chart.yAxis->range().size(), y.size() / 1.01, 1e-9);
  EXPECT_NEAR(m_chart.xAxis->range().center(), x.center(), 1e-9);
  wheel(120);
  wheel(120);
  EXPECT_NEAR(m_chart.xAxis->range().size(), x.size() / 1.01 / 0.99 / 0.99, 1e-9);
}

TEST_F(TReadingChartTest, MiddleClickAsksForColumnsMiddleDragZoomsLeftDragScrolls) {
  shownWithHours(10);
  QSignalSpy asked(&m_chart, &TReadingChart::visibilityRequested);
  const QRect plot = m_chart.axisRect()->rect();
  const QCPRange x = m_chart.xAxis->range();
  const QCPRange y = m_chart.yAxis->range();

  // A click that wobbles a pixel or two is still a click.
  mouse(QEvent::MouseButtonPress, Qt::MiddleButton, plot.center());
  mouse(QEvent::MouseMove, Qt::MiddleButton, plot.center() + QPoint(1, 1));
  mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, plot.center() + QPoint(2, 1));
  EXPECT_EQ(asked.count(), 1);
  EXPECT_EQ(m_chart.xAxis->range(), x);
  EXPECT_EQ(m_chart.yAxis->range(), y);

  // A drag zooms into the rectangle and asks nothing.
  const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
  const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() / 2);
  const QCPRange xWanted(m_chart.xAxis->pixelToCoord(from.x()), m_chart.xAxis->pixelToCoord(to.x()));
  const QCPRange yWanted(m_chart.yAxis->pixelToCoord(to.y()), m_chart.yAxis->pixelToCoord(from.y()));
  drag(Qt::MiddleButton, from, to);
  EXPECT_EQ(asked.count(), 1);
  // Within a pixel or so: the rectangle's edges are whole pixels.
  const double xPixel = 1.5 * x.size() / plot.width(), yPixel = 1.5 * y.size() / plot.height();
  EXPECT_NEAR(m_chart.xAxis->range().lower, xWanted.lower, xPixel);
  EXPECT_NEAR(m_chart.xAxis->range().upper, xWanted.upper, xPixel);
  EXPECT_NEAR(m_chart.yAxis->range().lower, yWanted.lower, yPixel);
  EXPECT_NEAR(m_chart.yAxis->range().upper, yWanted.upper, yPixel);
  EXPECT_EQ(m_chart.selectionRectMode(), QCP::srmNone);

  // The left button scrolls: the same span, moved; no rectangle.
  const QCPRange zoomed = m_chart.xAxis->range();
  drag(Qt::LeftButton, plot.center(), plot.center() + QPoint(100, 0));
  EXPECT_NEAR(m_chart.xAxis->range().size(), zoomed.size(), 1e-9);
  EXPECT_LT(m_chart.xAxis->range().lower, zoomed.lower);
  EXPECT_EQ(asked.count(), 1);
}

} // namespace
