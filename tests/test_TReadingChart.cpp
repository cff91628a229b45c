// The chart of a meter's page over real databases filled as a read fills them: one line per shown
// value column with its style and points, a value axis per unit, an X axis that reads as the
// records' dates and hours without crowding, and the mouse: wheel zoom only while shown, middle
// click against middle drag, left drag, legend clicks, double click, hover, the context menu.

#include "FieldCatalogue.h"
#include "QtTranslation.h"
#include "StoredMeter.h"
#include "TLanguageManager.h"
#include "TReadingChart.h"
#include "TReadingView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <deque>
#include <gtest/gtest.h>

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

  // A month of daily records as a heat calculator delivers them: counters in the millions beside
  // temperatures and error words.
  const TReadingView &month() {
    m_meter.setUnit("T1", 89);
    m_meter.setUnit("T2", 89);
    for (int day = 0; day < 30; ++day)
      m_meter.store(tblDays, stamp(2026, 4, 1).addDays(day),
                    {{"E1", 424000 + 43.2 * day},
                     {"E2", 127000 + 13.0 * day},
                     {"V1", 5000000 + 516.0 * day},
                     {"T1", 80 + day % 5},
                     {"T2", 60 + day % 3},
                     {"ERROR1", day == 10 ? 0x1A5 : 0}});
    return refresh(tblDays);
  }

  QCPGraph *graphNamed(const QString &prefix) {
    for (int g = 0; g < m_chart.graphCount(); ++g)
      if (m_chart.graph(g)->name().startsWith(prefix + QLatin1Char(',')) || m_chart.graph(g)->name() == prefix)
        return m_chart.graph(g);
    ADD_FAILURE() << "no line " << prefix.toStdString();
    return m_chart.graph(0);
  }

  // Where a point of a line is drawn.
  QPoint pixelOf(const QCPGraph *graph, int index) {
    const auto point = graph->data()->at(index);
    return graph->coordsToPixels(point->key, point->value).toPoint();
  }

  void shown(QSize size) {
    m_chart.resize(size);
    m_chart.show();
    m_chart.replot();
  }

  void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, m_chart.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&m_chart, &event);
  }
  void click(Qt::MouseButton button, QPoint at) {
    mouse(QEvent::MouseButtonPress, button, at);
    mouse(QEvent::MouseButtonRelease, button, at);
  }
  void doubleClick(QPoint at) {
    click(Qt::LeftButton, at);
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at);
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
  db.UpdateIBQuery(QStringLiteral("UPDATE LINESINFO SET WIDTH=0 WHERE FID=2 AND FTYPE=0")); // E1

  const TReadingView &view = refresh(tblDays);
  m_chart.ShowView(view);
  ASSERT_EQ(m_chart.graphCount(), int(view.Series().size()));
  QStringList names;
  for (int g = 0; g < m_chart.graphCount(); ++g)
    names << m_chart.graph(g)->name();
  // The hidden E2 draws nothing; dH2 has no points but keeps its place in the legend.
  EXPECT_EQ(names,
            QStringList({"E1, " + EnergyUnitLabel(m_meter.meter.EType), "dE1, " + EnergyUnitLabel(m_meter.meter.EType),
                         "dE2, " + EnergyUnitLabel(m_meter.meter.EType),
                         "E1 + E2, " + EnergyUnitLabel(m_meter.meter.EType), "V1, m3", "dV1, m3", "TRUN2", "dH2"}))
      << names.join(QLatin1Char('|')).toStdString();
  const QCPGraph *e1 = m_chart.graph(0);
  const QCPGraph *dh2 = m_chart.graph(m_chart.graphCount() - 1);
  EXPECT_EQ(e1->pen().color().rgba(), 0xFF0A43CCu);
  EXPECT_EQ(e1->pen().widthF(), 0.0); // the thinnest line the device draws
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
  const double e1[] = {99990, 5, 10, 8}; // a roll-over, a plain step, a decrease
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
  wheel(-120); // towards the user: in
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

// Each unit has its own value axis, and differences one apart from their counters: a range of
// millions of m3 leaves the temperatures and the daily steps their whole height.
TEST_F(TReadingChartTest, EachUnitHasAValueAxisFittingItsOwnLines) {
  m_chart.ShowView(month());
  shown({1600, 600});
  const QString energy = EnergyUnitLabel(m_meter.meter.EType);
  const struct {
    const char *line;
    QString axisLabel;
  } cases[] = {{"E1", energy},
               {"E1 + E2", energy},
               {"dE1", "Δ " + energy},
               {"V1", "m3"},
               {"dV1", QStringLiteral("Δ m3")},
               {"T1", QStringLiteral("C")},
               {"T2", QStringLiteral("C")},
               {"ERROR1", QStringLiteral("Слова ошибок")}};
  QSet<QCPAxis *> axes;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const QCPGraph *graph = graphNamed(QString::fromUtf8(c.line));
    QCPAxis *axis = graph->valueAxis();
    axes.insert(axis);
    EXPECT_EQ(axis->label(), c.axisLabel);
    EXPECT_TRUE(axis->visible());
    EXPECT_EQ(axis->orientation(), Qt::Vertical);
    // The axis spans the lines drawn against it, with a little room, and no more.
    QCPRange lines;
    bool found = false;
    for (const QCPGraph *other : axis->graphs()) {
      const QCPRange own = other->data()->valueRange(found);
      lines = found && other != axis->graphs().front()
                  ? QCPRange(std::min(lines.lower, own.lower), std::max(lines.upper, own.upper))
                  : own;
    }
    EXPECT_LE(axis->range().lower, lines.lower);
    EXPECT_GE(axis->range().upper, lines.upper);
    // (A flat line keeps the axis's span.)
    EXPECT_LE(axis->range().size(), std::max(lines.size() * 1.2, 6.0));
  }
  // Energy, its steps, m3, their steps, temperature, error words.
  EXPECT_EQ(axes.size(), 6);
  EXPECT_EQ(graphNamed("T1")->valueAxis(), graphNamed("T2")->valueAxis());
  EXPECT_LT(graphNamed("T1")->valueAxis()->range().upper, 100);
  // The axes share the plot's width on both sides.
  EXPECT_TRUE(graphNamed("E1")->valueAxis()->axisType() == QCPAxis::atLeft);
  EXPECT_TRUE(graphNamed("dE1")->valueAxis()->axisType() == QCPAxis::atRight);
  EXPECT_GT(m_chart.axisRect()->width(), 800);

  // A narrow chart draws the first units' axes only and keeps most of its width for the plot;
  // the other lines keep their own scale.
  shown({600, 600});
  int drawn = 0;
  for (QCPAxis *axis : axes)
    drawn += axis->visible() ? 1 : 0;
  EXPECT_LT(drawn, 6);
  EXPECT_TRUE(graphNamed("E1")->valueAxis()->visible());
  EXPECT_NE(graphNamed("T1")->valueAxis(), graphNamed("V1")->valueAxis());
  EXPECT_GT(m_chart.axisRect()->width(), 600 / 3);

  // The next view brings its own axes; none of the month's stays behind.
  m_chart.ShowView(refresh(tblHours));
  EXPECT_EQ(m_chart.axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight).size(), 2);
  EXPECT_FALSE(m_chart.yAxis2->visible());
}

// A click on a legend entry hides its line (and its rings and notes), greys the entry, frees the
// axis for the lines left on it and drops an axis left without lines; a second click brings it
// all back. Only the left button does it: the middle one chooses columns.
TEST_F(TReadingChartTest, LegendClickHidesAndShowsALine) {
  for (int day = 0; day < 4; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 1 + day),
                  {{"E1", std::array{99990.0, 5.0, 10.0, 8.0}[size_t(day)]}, {"V1", 10.0 * day}});
  m_chart.ShowView(refresh(tblDays));
  shown({1000, 600});
  QCPGraph *de1 = graphNamed("dE1");
  QCPGraph *v1 = graphNamed("V1");
  auto *entry = m_chart.legend->itemWithPlottable(de1);
  ASSERT_NE(entry, nullptr);
  const QPoint atEntry = entry->rect().center();
  QCPAxis *stepAxis = de1->valueAxis();
  ASSERT_EQ(stepAxis->graphs().size(), 3); // dE1 and its two rings
  const QColor shownText = entry->textColor();

  click(Qt::MiddleButton, atEntry);
  EXPECT_TRUE(de1->visible());

  click(Qt::LeftButton, atEntry);
  EXPECT_FALSE(de1->visible());
  EXPECT_NE(entry->textColor(), shownText);
  EXPECT_FALSE(stepAxis->visible());
  for (QCPGraph *ring : stepAxis->graphs())
    EXPECT_FALSE(ring->visible());
  for (int i = 0; i < m_chart.itemCount(); ++i)
    EXPECT_FALSE(m_chart.item(i)->visible());
  EXPECT_TRUE(v1->visible());
  EXPECT_TRUE(v1->valueAxis()->visible());
  // A hidden line has nothing to say under the pointer.
  m_chart.replot();
  EXPECT_FALSE(m_chart.PointText(pixelOf(de1, 0)).contains(QStringLiteral("dE1")));

  click(Qt::LeftButton, atEntry);
  EXPECT_TRUE(de1->visible());
  EXPECT_EQ(entry->textColor(), shownText);
  EXPECT_TRUE(stepAxis->visible());
  for (int i = 0; i < m_chart.itemCount(); ++i)
    EXPECT_TRUE(m_chart.item(i)->visible());

  // Hiding the biggest line of an axis gives the others its height.
  m_meter.setUnit("T1", 89);
  m_meter.setUnit("T2", 89);
  for (int hour = 0; hour < 5; ++hour)
    m_meter.store(tblHours, stamp(2026, 3, 1, hour), {{"T1", 90.0 + hour}, {"T2", 10.0 + 0.1 * hour}});
  m_chart.ShowView(refresh(tblHours));
  m_chart.replot();
  QCPGraph *t1 = graphNamed("T1");
  click(Qt::LeftButton, m_chart.legend->itemWithPlottable(t1)->rect().center());
  EXPECT_LT(graphNamed("T2")->valueAxis()->range().size(), 1);
}

// A double click in the plot fits every line again after zooming and scrolling.
TEST_F(TReadingChartTest, DoubleClickResetsTheZoom) {
  m_chart.ShowView(month());
  shown({1000, 600});
  QCPAxis *volume = graphNamed("V1")->valueAxis();
  const QCPRange x = m_chart.xAxis->range(), v = volume->range();
  for (int turn = 0; turn < 20; ++turn)
    wheel(-120);
  drag(Qt::LeftButton, m_chart.axisRect()->center(), m_chart.axisRect()->center() + QPoint(80, 40));
  ASSERT_NE(m_chart.xAxis->range(), x);
  ASSERT_NE(volume->range(), v);

  doubleClick(m_chart.axisRect()->center());
  EXPECT_EQ(m_chart.xAxis->range(), x);
  EXPECT_EQ(volume->range(), v);
}

// However many records and however narrow the chart, no two date labels overlap, and the labels
// still stand on records.
TEST_F(TReadingChartTest, DateLabelsNeverOverlap) {
  m_meter.setUnit("T1", 89);
  for (int hour = 0; hour < 400; ++hour)
    m_meter.store(tblHours, stamp(2026, 3, 1).addSecs(3600 * hour),
                  {{"E1", double(hour)}, {"V1", 3.0 * hour}, {"T1", 70}});
  m_chart.ShowView(refresh(tblHours));
  // Many units leave the dates little width.
  for (const int width : {1600, 1000, 550}) {
    SCOPED_TRACE(width);
    shown({width, 400});
    m_chart.replot();
    const QFontMetrics metrics(m_chart.xAxis->tickLabelFont());
    const QVector<double> ticks = m_chart.xAxis->tickVector();
    const QVector<QString> labels = m_chart.xAxis->tickVectorLabels();
    ASSERT_GE(ticks.size(), 2);
    for (qsizetype i = 1; i < ticks.size(); ++i) {
      const auto halfWidth = [&](qsizetype at) {
        int widest = 0;
        for (const QString &part : labels[at].split(QLatin1Char('\n')))
          widest = std::max(widest, metrics.horizontalAdvance(part));
        return widest / 2.0;
      };
      const double room = std::abs(m_chart.xAxis->coordToPixel(ticks[i]) - m_chart.xAxis->coordToPixel(ticks[i - 1]));
      EXPECT_GT(room, halfWidth(i) + halfWidth(i - 1)) << labels[i].toStdString();
      EXPECT_EQ(ticks[i], std::round(ticks[i]));
    }
  }
}

// Hovering over a point names its record's time, its line and its value as the grid writes it
// (an error word in hex). Lines of other units drawn through the same place are named too, with
// their own date where it differs from the first one's (a step carries the later record's). Away
// from every point there is no tooltip.
TEST_F(TReadingChartTest, HoverNamesThePointsRecordLinesAndValues) {
  m_chart.ShowView(month());
  shown({1000, 600});
  const struct {
    const char *line;
    int index; // in key order: the newest record first
    const char *date, *entry;
  } cases[] = {{"T1", 0, "30.04.26", "T1, C: 84"},
               {"V1", 29, "01.04.26", "V1, m3: 5.000.000"},
               {"ERROR1", 19, "11.04.26", "ERROR1: 0x01A5"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const QString text = m_chart.PointText(pixelOf(graphNamed(QString::fromUtf8(c.line)), c.index) + QPoint(2, 0));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString date = QString::fromLatin1(c.date), entry = QString::fromUtf8(c.entry);
    EXPECT_TRUE(lines.front() == date ? lines.contains(entry) : lines.contains(entry + " (" + date + ")"))
        << text.toStdString();
  }
  EXPECT_TRUE(m_chart.PointText(m_chart.axisRect()->topLeft() + QPoint(-40, -40)).isEmpty());

  // Moving the pointer there shows it.
  const QPoint at = pixelOf(graphNamed("T1"), 0);
  QMouseEvent move(QEvent::MouseMove, at, m_chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&m_chart, &move);
  EXPECT_EQ(QToolTip::text(), m_chart.PointText(at));
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("T1, C: 84")));
}

// The context menu's copy puts the picture on the clipboard; saving writes it as a PNG file.
TEST_F(TReadingChartTest, ContextMenuCopiesAndSavesThePicture) {
  m_chart.ShowView(month());
  shown({700, 400});
  QGuiApplication::clipboard()->clear();
  m_chart.CopyImageAction()->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), m_chart.size() * m_chart.devicePixelRatio());

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("chart.png"));
  ASSERT_TRUE(m_chart.SaveImage(path));
  QImage saved;
  ASSERT_TRUE(saved.load(path, "PNG"));
  EXPECT_EQ(saved.size(), copied.size());
  EXPECT_FALSE(m_chart.SaveImage(folder.filePath(QStringLiteral("no such folder/chart.png"))));
}

// Pictures to look at: a daily chart of a two-circuit meter in both languages and two sizes, and
// Qt's file dialog in Russian.
TEST_F(TReadingChartTest, ScreenshotsOfADailyChartAndOfQtsFileDialog) {
  for (const char *field : {"T1", "T2", "T3", "T4"})
    m_meter.setUnit(field, 89);
  m_meter.setUnit("P1", 46);
  m_meter.setUnit("Q1", 62);
  m_meter.setUnit("TRUN", 36);
  m_meter.meter.EType = etMWh;
  for (int day = 0; day < 31; ++day)
    m_meter.store(tblDays, stamp(2026, 3, 1).addDays(day),
                  {{"E1", 424000 + 43.2 * day + (day % 4) * 3},
                   {"E2", 127000 + 12.96 * day},
                   {"V1", 5068000 + 516.0 * day},
                   {"V2", 5043000 + 513.4 * day},
                   {"T1", 82 - 0.4 * day + day % 3},
                   {"T2", 62 - 0.2 * day},
                   {"T3", 63},
                   {"T4", 48 + day % 2},
                   {"P1", 498 - day},
                   {"Q1", 21.4 + 0.1 * (day % 5)},
                   {"ERROR1", day == 12 ? 0x0004 : 0},
                   {"TRUN", 86400.0 * 300 + 86400.0 * day}});
  const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  const auto restore = qScopeGuard([] {
    LanguageManager().UseLanguage(QStringLiteral("Русский"));
    UseQtTranslation(QStringLiteral("ru_RU"));
  });
  for (const auto &[language, locale, name] : {std::tuple{"Русский", "ru_RU", "ru"}, {"English", "en_GB", "en"}}) {
    LanguageManager().UseLanguage(QString::fromUtf8(language));
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    m_chart.ShowView(refresh(tblDays));
    for (const QSize size : {QSize(1000, 600), QSize(1600, 1000)}) {
      shown(size);
      const QImage picture = m_chart.grab().toImage();
      EXPECT_EQ(picture.size(), size * m_chart.devicePixelRatio());
      ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("zrv2reader-chart-%1-%2x%3.png")
                                                   .arg(QLatin1String(name))
                                                   .arg(size.width())
                                                   .arg(size.height()))));
    }
  }

  ASSERT_TRUE(UseQtTranslation(QStringLiteral("ru_RU")));
  QFileDialog dialog(nullptr, QStringLiteral("Сохранить график как PNG..."), folder.path(),
                     QStringLiteral("PNG (*.png)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.resize(800, 500);
  dialog.show();
  const auto *buttons = dialog.findChild<QDialogButtonBox *>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
  ASSERT_TRUE(dialog.grab().save(folder.filePath(QStringLiteral("zrv2reader-file-dialog-ru.png"))));
}

} // namespace
