#include "TReadingChart.h"

#include "FieldCatalogue.h"
#include "TReadingView.h"
#include "TRecordTicker.h"

#include <algorithm>
#include <limits>

TReadingChart::TReadingChart(QWidget *parent)
    : QCustomPlot(parent), m_title(new QCPTextElement(this)), m_ticker(new TRecordTicker) {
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

  for (QCPAxis *axis : axisRect()->axes()) {
    axis->setBasePen(Qt::NoPen);
    axis->grid()->setVisible(false);
  }
  xAxis->setTicker(m_ticker);

  setInteraction(QCP::iRangeDrag);
  selectionRect()->setPen(QPen(palette().windowText(), 0, Qt::SolidLine));
}

void TReadingChart::ShowView(const TReadingView &view) {
  clearGraphs();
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
  m_ticker->SetStamps(firstKey, std::move(stamps), view.TableType() != tblDays);
  if (firstKey <= lastKey)
    fitAxes();
  replot(rpQueuedReplot);
}

void TReadingChart::fitAxes() {
  rescaleAxes();
  // A little room above and below, so that the extreme values do not run along the frame.
  yAxis->scaleRange(1.05);
  xAxis->setRange(xAxis->range().lower - 0.5, xAxis->range().upper + 0.5);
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
  // Turning towards the user magnifies by 1 %, any other turn shrinks by 1 %.
  const double magnification = event->angleDelta().y() < 0 ? 1.01 : 0.99;
  xAxis->scaleRange(1 / magnification);
  yAxis->scaleRange(1 / magnification);
  replot(rpQueuedReplot);
}
