#pragma once
// One line of a reading chart as plain data: the chart widget draws it and owns nothing else.

#include "CounterWrap.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

struct TChartPoint {
  double X = 0;
  double Y = 0;
  QDateTime Stamp; // the record the point belongs to; hourly points need its time to be told apart

  // The record's date alone.
  QString Label(const QLocale &locale = QLocale()) const { return locale.toString(Stamp.date(), QLocale::ShortFormat); }
};

// A step point that did not simply count: drawn marked, with what the operator reads of it.
struct TChartMark {
  double X = 0;
  double Y = 0;
  CounterStepKind Kind = CounterStepKind::Counted;
  QString Note;
};

struct TChartSeries {
  QString Title;     // legend text: column name and unit
  QString Unit;      // the unit alone; "" for error words and fields without one
  bool Step = false; // differences between records: far smaller than the counters they come from
  bool ErrorWord = false;
  uint32_t Color = 0; // 0xAARRGGBB
  int Width = 1;      // line width in pixels (0: the thinnest line the device draws)
  int Column = 0;     // the grid column the series belongs to
  std::vector<TChartPoint> Points;
  std::vector<TChartMark> Marks; // the flagged ones among the points, few
};
