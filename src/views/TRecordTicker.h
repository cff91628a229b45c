#pragma once
// The X axis of a reading chart: the chart places record i at X = 100000 - i, so the ticks sit on
// whole record places and read as the records' dates (with their times where a day holds many).

#include <qcustomplot.h>

#include <QDateTime>
#include <vector>

class TRecordTicker : public QCPAxisTicker {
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
