#pragma once
// The meter page's readings as line charts: one line per shown value column of the view, the
// newest record at the left. Dragging with the left button scrolls, dragging with the middle
// button zooms into the drawn rectangle, a middle click asks for the column choice, the wheel
// zooms in steps of 1 %. A step that rolled over, restarted or went back is ringed and noted.

#include <qcustomplot.h>

class TReadingView;
struct TChartMark;

class TReadingChart : public QCustomPlot {
  Q_OBJECT
public:
  explicit TReadingChart(QWidget *parent = nullptr);

  // Replaces everything shown by the view's series and title; zoom and scroll start afresh.
  void ShowView(const TReadingView &view);

signals:
  // A middle click without a drag: the user wants to choose the shown columns.
  void visibilityRequested();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  class RecordTicker;

  void addMark(const TChartMark &mark);
  void fitAxes();
  void fitLegend();

  QCPTextElement *m_title;
  QSharedPointer<RecordTicker> m_ticker;
};
