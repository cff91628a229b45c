#include "TReadingChart.h"

#include "FieldCatalogue.h"
#include "LanguageText.h"
#include "TLogThread.h"
#include "TReadingView.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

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
// How near the pointer must come to a point for its tooltip, in pixels.
constexpr double HoverRadius = 8;
// Free room between two date labels, in pixels.
constexpr int LabelGap = 12;
// The value axes take at most this share of the chart's width, each about AxisWidth pixels;
// lines whose axis finds no room keep their own scale (their values show under the pointer).
constexpr double AxesShare = 0.35;
constexpr int AxisWidth = 75;
// The text of a hidden line's legend entry.
const QColor HiddenLineText = Qt::gray;

// Lines of one unit share an axis; differences get one of their own beside their counters'.
QString axisKey(const TChartSeries &series) {
  if (series.ErrorWord)
    return QStringLiteral("error word");
  return (series.Step ? QStringLiteral("step ") : QStringLiteral("value ")) + series.Unit;
}

QString axisLabel(const TChartSeries &series) {
  if (series.ErrorWord)
    return Lang("chErrorWords", "Слова ошибок");
  return series.Step && !series.Unit.isEmpty() ? QStringLiteral("Δ ") + series.Unit : series.Unit;
}
} // namespace

// The X axis: record i stands at X = 100000 - i, so the ticks sit on whole record places and
// read as the records' dates, with their times where a day holds many records. Labels are
// thinned out to as many as the axis's width holds side by side.
class TReadingChart::RecordTicker : public QCPAxisTicker {
public:
  // `stamps[n]` labels the place `firstKey + n`; places without a record stay unlabelled.
  void SetStamps(double firstKey, std::vector<QDateTime> stamps, bool withTime);
  // The axis is `pixels` wide and its widest label `labelWidth`.
  void SetRoom(int pixels, int labelWidth);
  int Pixels() const { return m_pixels; }

protected:
  double getTickStep(const QCPRange &range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;

private:
  double m_firstKey = 0;
  std::vector<QDateTime> m_stamps;
  bool m_withTime = false;
  int m_pixels = 0;
  int m_labelWidth = 0;
};

void TReadingChart::RecordTicker::SetStamps(double firstKey, std::vector<QDateTime> stamps, bool withTime) {
  m_firstKey = firstKey;
  m_stamps = std::move(stamps);
  m_withTime = withTime;
}

void TReadingChart::RecordTicker::SetRoom(int pixels, int labelWidth) {
  m_pixels = pixels;
  m_labelWidth = labelWidth;
}

double TReadingChart::RecordTicker::getTickStep(const QCPRange &range) {
  // Between two records there is nothing to label, and labels must not run into each other:
  // the smallest step of 1, 2 or 5 times a power of ten that leaves each label its width.
  const double least = m_pixels > 0 ? range.size() * (m_labelWidth + LabelGap) / m_pixels : 1;
  if (least <= 1)
    return 1;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (const double mantissa : {1.0, 2.0, 5.0, 10.0})
    if (mantissa * power >= least)
      return mantissa * power;
  return 10 * power;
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
    : QCustomPlot(parent), m_title(new QCPTextElement(this)), m_ticker(new RecordTicker),
      m_copyImage(new QAction(this)), m_saveImage(new QAction(this)) {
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

  setInteraction(QCP::iRangeDrag);
  selectionRect()->setPen(QPen(palette().windowText(), 0, Qt::SolidLine));
  setMouseTracking(true);

  m_copyImage->setObjectName(QStringLiteral("chCopyImage"));
  m_saveImage->setObjectName(QStringLiteral("chSaveImage"));
  connect(m_copyImage, &QAction::triggered, this, &TReadingChart::copyImage);
  connect(m_saveImage, &QAction::triggered, this, &TReadingChart::saveImageAs);
  connect(this, &QCustomPlot::legendClick, this, &TReadingChart::handleLegendClick);
}

void TReadingChart::ShowView(const TReadingView &view) {
  clearGraphs();
  clearItems();
  m_lines.clear();
  removeValueAxes();
  m_title->setText(view.ChartTitle());
  m_withTime = view.TableType() != tblDays;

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
    Line &line = m_lines.emplace_back();
    line.graph = addGraph(xAxis, valueAxisFor(series));
    line.graph->setName(series.Title);
    line.graph->setPen(QPen(QColor::fromRgba(series.Color), series.Width));
    line.errorWord = series.ErrorWord;
    // Rows come oldest first and their X falls, so the points read backwards are in key order.
    QVector<double> keys, values;
    keys.reserve(qsizetype(series.Points.size()));
    values.reserve(qsizetype(series.Points.size()));
    line.stamps.reserve(series.Points.size());
    for (auto point = series.Points.rbegin(); point != series.Points.rend(); ++point) {
      keys.push_back(point->X);
      values.push_back(point->Y);
      line.stamps.push_back(point->Stamp);
      QDateTime &stamp = stamps[size_t(point->X - firstKey)];
      if (!stamp.isValid())
        stamp = point->Stamp;
    }
    const bool sorted = std::is_sorted(keys.cbegin(), keys.cend());
    line.graph->setData(keys, values, sorted);
  }
  // An axis drawn against one line alone speaks in that line's colour.
  for (const auto &[key, axis] : m_valueAxes) {
    const QList<QCPGraph *> graphs = axis->graphs();
    const QColor color = graphs.size() == 1 ? graphs.front()->pen().color() : palette().windowText().color();
    axis->setTickLabelColor(color);
    axis->setLabelColor(color);
  }
  fitLegend();
  showAxesOfShownLines();
  m_ticker->SetStamps(firstKey, std::move(stamps), m_withTime);
  if (firstKey <= lastKey)
    fitAxes();
  for (size_t index = 0; index < m_lines.size(); ++index)
    for (const TChartMark &mark : view.Series()[index].Marks)
      addMark(m_lines[index], mark);
  replot(rpQueuedReplot);
}

// The first unit takes the left axis, the second the right one, the others stand outside them,
// left and right by turns.
QCPAxis *TReadingChart::valueAxisFor(const TChartSeries &series) {
  const QString key = axisKey(series);
  for (const auto &[known, axis] : m_valueAxes)
    if (known == key)
      return axis;
  const size_t count = m_valueAxes.size();
  QCPAxis *axis = count == 0   ? yAxis
                  : count == 1 ? yAxis2
                               : axisRect()->addAxis(count % 2 ? QCPAxis::atRight : QCPAxis::atLeft);
  axis->setBasePen(Qt::NoPen);
  axis->grid()->setVisible(false);
  // Counters run into millions: plain digits read better than powers of ten.
  axis->setNumberFormat(QStringLiteral("g"));
  axis->setNumberPrecision(10);
  axis->setTickLabels(true);
  axis->setLabel(axisLabel(series));
  axis->setVisible(true);
  m_valueAxes.emplace_back(key, axis);
  QList<QCPAxis *> valueAxes;
  for (const auto &[known, shown] : m_valueAxes)
    valueAxes << shown;
  axisRect()->setRangeDragAxes({xAxis}, valueAxes);
  axisRect()->setRangeZoomAxes({xAxis}, valueAxes);
  return axis;
}

void TReadingChart::removeValueAxes() {
  for (const auto &[key, axis] : m_valueAxes)
    if (axis != yAxis && axis != yAxis2)
      axisRect()->removeAxis(axis);
  m_valueAxes.clear();
  yAxis->setLabel({});
  yAxis2->setVisible(false);
  axisRect()->setRangeDragAxes(xAxis, yAxis);
  axisRect()->setRangeZoomAxes(xAxis, yAxis);
}

// A step that rolled over, restarted or went back: a ring in its kind's colour on its point, and
// its note beside it, so that it is not taken for consumption at a glance. The note stands on the
// side of the point towards the middle of the values, where the plot has room for it.
void TReadingChart::addMark(Line &line, const TChartMark &mark) {
  QCPAxis *valueAxis = line.graph->valueAxis();
  const QColor fill = QColor::fromRgba(TReadingView::StepColor(mark.Kind));
  QCPGraph *ring = addGraph(xAxis, valueAxis);
  ring->removeFromLegend();
  ring->setLineStyle(QCPGraph::lsNone);
  ring->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, fill.darker(250), fill, MarkSize));
  ring->setData({mark.X}, {mark.Y}, true);
  line.rings.push_back(ring);

  auto *note = new QCPItemText(this);
  note->setClipToAxisRect(true);
  note->position->setAxes(xAxis, valueAxis);
  note->position->setCoords(mark.X, mark.Y);
  const bool high = mark.Y > valueAxis->range().center();
  note->setPositionAlignment(Qt::AlignHCenter | (high ? Qt::AlignTop : Qt::AlignBottom));
  note->setPadding(high ? QMargins(2, MarkSize, 2, 0) : QMargins(2, 0, 2, MarkSize));
  note->setBrush(Qt::NoBrush);
  note->setColor(fill.darker(300));
  note->setText(mark.Note);
  line.notes.push_back(note);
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
  showAxesOfShownLines();
  QCustomPlot::resizeEvent(event);
}

// The date labels are thinned for the axis's width, which is known only once the layout is done
// (the value axes take their share of it): laid out again when the width has changed.
void TReadingChart::updateLayout() {
  QCustomPlot::updateLayout();
  const QFontMetrics metrics(xAxis->tickLabelFont());
  const QLocale locale;
  const QDateTime widest(QDate(2028, 12, 28), QTime(23, 58, 58));
  int labelWidth = metrics.horizontalAdvance(locale.toString(widest.date(), QLocale::ShortFormat));
  if (m_withTime)
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(locale.toString(widest.time(), QLocale::ShortFormat)));
  const bool changed = m_ticker->Pixels() != axisRect()->width();
  m_ticker->SetRoom(axisRect()->width(), labelWidth);
  if (changed)
    QCustomPlot::updateLayout();
}

void TReadingChart::fitAxes() {
  bool first = true;
  for (const Line &line : m_lines) {
    if (line.graph->data()->isEmpty())
      continue;
    line.graph->rescaleKeyAxis(!first);
    first = false;
  }
  xAxis->setRange(xAxis->range().lower - RecordMargin, xAxis->range().upper + RecordMargin);
  for (const auto &[key, axis] : m_valueAxes)
    fitValueAxis(axis);
}

// The axis spans the lines shown against it; with none shown it keeps its range.
void TReadingChart::fitValueAxis(QCPAxis *axis) {
  bool first = true;
  for (QCPGraph *graph : axis->graphs()) {
    if (!graph->visible() || graph->data()->isEmpty())
      continue;
    graph->rescaleValueAxis(!first);
    first = false;
  }
  if (!first)
    axis->scaleRange(ValueRangeScale);
}

// The axes of shown lines, in order of first use, as many as leave the plot most of the width.
void TReadingChart::showAxesOfShownLines() {
  const int room = std::max(2, int(width() * AxesShare / AxisWidth));
  int shown = 0;
  for (const auto &[key, axis] : m_valueAxes) {
    const QList<QCPGraph *> graphs = axis->graphs();
    const bool used = std::any_of(graphs.cbegin(), graphs.cend(),
                                  [](const QCPGraph *graph) { return graph->visible(); });
    axis->setVisible(used && shown < room);
    shown += axis->visible() ? 1 : 0;
  }
}

void TReadingChart::handleLegendClick(QCPLegend *, QCPAbstractLegendItem *item, QMouseEvent *event) {
  auto *entry = qobject_cast<QCPPlottableLegendItem *>(item);
  if (!entry || event->button() != Qt::LeftButton)
    return;
  const auto line = std::find_if(m_lines.begin(), m_lines.end(),
                                 [entry](const Line &l) { return l.graph == entry->plottable(); });
  if (line == m_lines.end())
    return;
  const bool shown = !line->graph->visible();
  line->graph->setVisible(shown);
  for (QCPGraph *ring : line->rings)
    ring->setVisible(shown);
  for (QCPItemText *note : line->notes)
    note->setVisible(shown);
  entry->setTextColor(shown ? legend->textColor() : HiddenLineText);
  // The lines that stay on that axis get its whole height.
  fitValueAxis(line->graph->valueAxis());
  showAxesOfShownLines();
  replot(rpQueuedReplot);
}

// Lines of different units fill the same height, so points of several lines often meet under the
// pointer: each line near it is named, the nearest first; a point of another record than the
// nearest one (a difference carries the later record's date) adds its own date.
QString TReadingChart::PointText(const QPoint &pixel) const {
  struct Near {
    double distance;
    const Line *line;
    int index;
  };
  std::vector<Near> near;
  for (const Line &line : m_lines) {
    if (!line.graph->visible() || line.graph->data()->isEmpty())
      continue;
    QVariant details;
    if (line.graph->selectTest(pixel, false, &details) < 0)
      continue;
    const QCPDataSelection selection = details.value<QCPDataSelection>();
    if (selection.isEmpty())
      continue;
    const int index = selection.dataRange().begin();
    const auto point = line.graph->data()->at(index);
    const QPointF place = line.graph->coordsToPixels(point->key, point->value);
    const double distance = std::hypot(place.x() - pixel.x(), place.y() - pixel.y());
    if (distance <= HoverRadius)
      near.push_back({distance, &line, index});
  }
  if (near.empty())
    return {};
  std::stable_sort(near.begin(), near.end(), [](const Near &a, const Near &b) { return a.distance < b.distance; });
  const QLocale locale;
  const auto when = [&](const QDateTime &stamp) {
    const QString date = locale.toString(stamp.date(), QLocale::ShortFormat);
    return m_withTime ? date + QLatin1Char(' ') + locale.toString(stamp.time(), QLocale::ShortFormat) : date;
  };
  const QDateTime &first = near.front().line->stamps[size_t(near.front().index)];
  QString text = when(first);
  for (const Near &n : near) {
    const double value = n.line->graph->data()->at(n.index)->value;
    const QDateTime &stamp = n.line->stamps[size_t(n.index)];
    text += QLatin1Char('\n') + n.line->graph->name() + QStringLiteral(": ") +
            (n.line->errorWord ? TReadingView::ErrorWord(uint16_t(value)) : TReadingView::FormatValue(value)) +
            (stamp == first ? QString() : QStringLiteral(" (") + when(stamp) + QLatin1Char(')'));
  }
  return text;
}

void TReadingChart::mouseMoveEvent(QMouseEvent *event) {
  QCustomPlot::mouseMoveEvent(event);
  if (event->buttons() != Qt::NoButton)
    return;
  const QString text = PointText(event->position().toPoint());
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void TReadingChart::mouseDoubleClickEvent(QMouseEvent *event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton || !axisRect()->rect().contains(event->position().toPoint()) || m_lines.empty())
    return;
  fitAxes();
  replot(rpQueuedReplot);
}

void TReadingChart::contextMenuEvent(QContextMenuEvent *event) {
  m_copyImage->setText(Lang("chCopyImage", "Копировать график"));
  m_saveImage->setText(Lang("chSaveImage", "Сохранить график как PNG..."));
  QMenu menu(this);
  menu.addAction(m_copyImage);
  menu.addAction(m_saveImage);
  menu.exec(event->globalPos());
}

void TReadingChart::copyImage() {
  QGuiApplication::clipboard()->setPixmap(toPixmap());
}

bool TReadingChart::SaveImage(const QString &path) {
  return savePng(path);
}

void TReadingChart::saveImageAs() {
  const QString name = QFileDialog::getSaveFileName(this, Lang("chSaveImage", "Сохранить график как PNG..."),
                                                    QDir::home().filePath(m_title->text() + QStringLiteral(".png")),
                                                    QStringLiteral("PNG (*.png)"));
  if (!name.isEmpty() && !SaveImage(name))
    LogAdd(Lang("chSaveFailed", "Не удалось записать файл ") + QDir::toNativeSeparators(name));
}

void TReadingChart::mousePressEvent(QMouseEvent *event) {
  // The rectangle belongs to the middle button alone; the left one keeps scrolling.
  if (event->button() == Qt::MiddleButton)
    setSelectionRectMode(QCP::srmZoom);
  QCustomPlot::mousePressEvent(event);
}

void TReadingChart::mouseReleaseEvent(QMouseEvent *event) {
  const bool middle = event->button() == Qt::MiddleButton && selectionRectMode() == QCP::srmZoom;
  const bool click = !mMouseHasMoved; // the base class's own "hardly moved" test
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
  for (const auto &[key, axis] : m_valueAxes)
    axis->scaleRange(1 / magnification);
  replot(rpQueuedReplot);
}
