#include "TReadingChart.h"

#include "FieldCatalogue.h"
#include "TReadingView.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// One wheel step magnifies or shrinks by 1 %.
constexpr double WheelZoomIn = 1.01;
constexpr double WheelZoomOut = 0.99;
// Room above and below the values, so that the extremes do not run along the frame.
constexpr double ValueRangeScale = 1.05;
// Room left and right of the outer records: half a record place.
constexpr double RecordMargin = 0.5;
// The ring round a flagged step, in pixels.
constexpr int MarkSize = 11;
} // namespace

// The X axis: record i stands at X = 100000 - i, so the ticks sit on whole record places and
// read as the records' dates, with their times where a day holds many records.
class TReadingChart::RecordTicker : public QCPAxisTicker {
public:
  // `stamps[n]` labels the place `firstKey + n`; places without a record stay unlabelled.
  void SetStamps(double firstKey, std::vector<QDateTime> stamps, bool withTime);

protected:
  double getTickStep(const QCPRange &range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;

private:
  double m_firstKey = 0;
  std::vector<QDateTime> m_stamps;
  bool m_withTime = false;
};

void TReadingChart::RecordTicker::SetStamps(double firstKey, std::vector<QDateTime> stamps, bool withTime) {
  m_firstKey = firstKey;
  m_stamps = std::move(stamps);
  m_withTime = withTime;
}

double TReadingChart::RecordTicker::getTickStep(const QCPRange &range) {
  // Between two records there is nothing to label.
  return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
}

int TReadingChart::RecordTicker::getSubTickCount(double tickStep) {
  // Small marks only where they fall on records too.
  const int count = QCPAxisTicker::getSubTickCount(tickStep);
  return std::fmod(tickStep, count + 1) == 0 ? count : 0;
}

QString TReadingChart::RecordTicker::getTickLabel(double tick, const QLocale &, QChar, int) {
  const double place = std::round(tick - m_firstKey);
  if (place < 0 || place >= double(m_stamps.size()))
    return {};
  const QDateTime &stamp = m_stamps[size_t(place)];
  if (!stamp.isValid())
    return {};
  // The program's locale, as the grid's date column uses it, not the plot's number locale.
  const QLocale locale;
  const QString date = locale.toString(stamp.date(), QLocale::ShortFormat);
  return m_withTime ? date + QLatin1Char('\n') + locale.toString(stamp.time(), QLocale::ShortFormat) : date;
}

TReadingChart::TReadingChart(QWidget *parent)
    : QCustomPlot(parent), m_title(new QCPTextElement(this)), m_ticker(new RecordTicker) {
  setBackground(palette().window());
  plotLayout()->setMargins(QMargins());
  plotLayout()->insertRow(0);
  plotLayout()->addElement(0, 0, m_title);

  // The legend beside the plot, at its top, so that it never hides a line.
  auto *side = new QCPLayoutGrid;
  plotLayout()->addElement(1, 1, side);
  plotLayout()->setColumnStretchFactor(1, 0.001);
  side->addElement(0, 0, legend);
  side->addElement(1, 0, new QCPLayoutElement(this));
  side->setRowStretchFactor(0, 0.001);
  side->setMargins(QMargins());
  legend->setVisible(true);
  legend->setBrush(Qt::white);
  legend->setBorderPen(QPen(Qt::gray));
  legend->setRowSpacing(0);
  legend->setIconSize(20, 10);

  for (QCPAxis *axis : axisRect()->axes()) {
    axis->setBasePen(Qt::NoPen);
    axis->grid()->setVisible(false);
  }
  xAxis->setTicker(m_ticker);
  // Counters run into millions: plain digits read better than powers of ten.
  yAxis->setNumberFormat(QStringLiteral("g"));
  yAxis->setNumberPrecision(10);

  setInteraction(QCP::iRangeDrag);
  selectionRect()->setPen(QPen(palette().windowText(), 0, Qt::SolidLine));
}

void TReadingChart::ShowView(const TReadingView &view) {
  clearGraphs();
  clearItems();
  m_title->setText(view.ChartTitle());

  double firstKey = std::numeric_limits<double>::max();
  double lastKey = std::numeric_limits<double>::lowest();
  for (const TChartSeries &series : view.Series())
    for (const TChartPoint &point : series.Points) {
      firstKey = std::min(firstKey, point.X);
      lastKey = std::max(lastKey, point.X);
    }
  // A place's label is the record of the first series that has a point there.
  std::vector<QDateTime> stamps(firstKey <= lastKey ? size_t(lastKey - firstKey) + 1 : 0);

  for (const TChartSeries &series : view.Series()) {
    QCPGraph *graph = addGraph();
    graph->setName(series.Title);
    graph->setPen(QPen(QColor::fromRgba(series.Color), series.Width));
    // Rows come oldest first and their X falls, so the points read backwards are in key order.
    QVector<double> keys, values;
    keys.reserve(qsizetype(series.Points.size()));
    values.reserve(qsizetype(series.Points.size()));
    for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
      keys.push_back(point->X);
      values.push_back(point->Y);
      QDateTime &stamp = stamps[size_t(point->X - firstKey)];
      if (!stamp.isValid())
        stamp = point->Stamp;
    }
    const bool sorted = std::is_sorted(keys.cbegin(), keys.cend());
    graph->setData(keys, values, sorted);
  }
  fitLegend();
  m_ticker->SetStamps(firstKey, std::move(stamps), view.TableType() != tblDays);
  if (firstKey <= lastKey)
    fitAxes();
  for (const TChartSeries &series : view.Series())
    for (const TChartMark &mark : series.Marks)
      addMark(mark);
  replot(rpQueuedReplot);
}

// A step that rolled over, restarted or went back: a ring in its kind's colour on its point, and
// its note beside it, so that it is not taken for consumption at a glance. The note stands on the
// side of the point towards the middle of the values, where the plot has room for it.
void TReadingChart::addMark(const TChartMark &mark) {
  const QColor fill = QColor::fromRgba(TReadingView::StepColor(mark.Kind));
  QCPGraph *ring = addGraph();
  ring->removeFromLegend();
  ring->setLineStyle(QCPGraph::lsNone);
  ring->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, fill.darker(250), fill, MarkSize));
  ring->setData({mark.X}, {mark.Y}, true);

  auto *note = new QCPItemText(this);
  note->setClipToAxisRect(true);
  note->position->setCoords(mark.X, mark.Y);
  const bool high = mark.Y > yAxis->range().center();
  note->setPositionAlignment(Qt::AlignHCenter | (high ? Qt::AlignTop : Qt::AlignBottom));
  note->setPadding(high ? QMargins(2, MarkSize, 2, 0) : QMargins(2, 0, 2, MarkSize));
  note->setBrush(Qt::NoBrush);
  note->setColor(fill.darker(300));
  note->setText(mark.Note);
}

// A low chart lays the legend out in columns rather than letting its lines run into each other.
void TReadingChart::fitLegend() {
  const int line = std::max(QFontMetrics(legend->font()).height(), legend->iconSize().height()) + 2;
  const int room = height() - QFontMetrics(m_title->font()).height() - legend->margins().top() -
                   legend->margins().bottom() - 8;
  legend->setWrap(std::max(1, room / line));
  legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
}

void TReadingChart::resizeEvent(QResizeEvent *event) {
  fitLegend();
  QCustomPlot::resizeEvent(event);
}

void TReadingChart::fitAxes() {
  rescaleAxes();
  yAxis->scaleRange(ValueRangeScale);
  xAxis->setRange(xAxis->range().lower - RecordMargin, xAxis->range().upper + RecordMargin);
}

void TReadingChart::mousePressEvent(QMouseEvent *event) {
  // The rectangle belongs to the middle button alone; the left one keeps scrolling.
  if (event->button() == Qt::MiddleButton)
    setSelectionRectMode(QCP::srmZoom);
  QCustomPlot::mousePressEvent(event);
}

void TReadingChart::mouseReleaseEvent(QMouseEvent *event) {
  const bool middle = event->button() == Qt::MiddleButton && selectionRectMode() == QCP::srmZoom;
  const bool click = !mMouseHasMoved;   // the base class's own "hardly moved" test
  QCustomPlot::mouseReleaseEvent(event);
  if (!middle)
    return;
  setSelectionRectMode(QCP::srmNone);
  if (click)
    emit visibilityRequested();
}

void TReadingChart::wheelEvent(QWheelEvent *event) {
  event->accept();
  if (!isVisible())
    return;
  // Turning towards the user magnifies, any other turn shrinks.
  const double magnification = event->angleDelta().y() < 0 ? WheelZoomIn : WheelZoomOut;
  xAxis->scaleRange(1 / magnification);
  yAxis->scaleRange(1 / magnification);
  replot(rpQueuedReplot);
}
