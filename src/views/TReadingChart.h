#pragma once
// The meter page's readings as line charts: one line per shown value column of the view, the
// newest record at the left, each unit against a value axis of its own (the differences apart
// from their counters), so that millions of m3 do not flatten the temperatures; axes that would
// crowd the plot out stay undrawn, their lines keep their own scale. Dragging with the
// left button scrolls, dragging with the middle button zooms into the drawn rectangle, a middle
// click asks for the column choice, the wheel zooms in steps of 1 %, a double click fits
// everything again. A click on a legend entry hides or shows its line; hovering over a point
// names its record, line and value; the context menu copies or saves the picture. A step that
// rolled over, restarted or went back is ringed and noted.

#include <qcustomplot.h>

#include <QDateTime>
#include <vector>

class TReadingView;
struct TChartMark;
struct TChartSeries;

class TReadingChart : public QCustomPlot {
  Q_OBJECT
public:
  explicit TReadingChart(QWidget *parent = nullptr);

  // Replaces everything shown by the view's series and title; zoom and scroll start afresh.
  void ShowView(const TReadingView &view);

  // What hovering at `pixel` shows: the nearest shown point within a few pixels, as its record's
  // time, its line's name and its value; "" when no point is that near.
  QString PointText(const QPoint &pixel) const;
  // Writes the chart as it stands as a PNG file; false when the file cannot be written.
  bool SaveImage(const QString &path);

  QAction *CopyImageAction() const { return m_copyImage; }
  QAction *SaveImageAction() const { return m_saveImage; }

signals:
  // A middle click without a drag: the user wants to choose the shown columns.
  void visibilityRequested();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void updateLayout() override;

private:
  class RecordTicker;

  // A drawn series with what belongs to it: its rings and notes come and go with it.
  struct Line {
    QCPGraph *graph = nullptr;
    std::vector<QDateTime> stamps; // in the graph's key order
    bool errorWord = false;
    std::vector<QCPGraph *> rings;
    std::vector<QCPItemText *> notes;
  };

  QCPAxis *valueAxisFor(const TChartSeries &series);
  void addMark(Line &line, const TChartMark &mark);
  void removeValueAxes();
  void fitAxes();
  void fitValueAxis(QCPAxis *axis);
  void fitLegend();
  void showAxesOfShownLines();
  void handleLegendClick(QCPLegend *legend, QCPAbstractLegendItem *item, QMouseEvent *event);
  void copyImage();
  void saveImageAs();

  QCPTextElement *m_title;
  QSharedPointer<RecordTicker> m_ticker;
  std::vector<Line> m_lines;
  std::vector<std::pair<QString, QCPAxis *>> m_valueAxes; // by axis key, in order of first use
  bool m_withTime = false;
  QAction *m_copyImage;
  QAction *m_saveImage;
};
