#include "TRecordTicker.h"

#include <cmath>

void TRecordTicker::SetStamps(double firstKey, std::vector<QDateTime> stamps, bool withTime) {
  m_firstKey = firstKey;
  m_stamps = std::move(stamps);
  m_withTime = withTime;
}

double TRecordTicker::getTickStep(const QCPRange &range) {
  // Between two records there is nothing to label.
  return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
}

int TRecordTicker::getSubTickCount(double tickStep) {
  // Small marks only where they fall on records too.
  const int count = QCPAxisTicker::getSubTickCount(tickStep);
  return std::fmod(tickStep, count + 1) == 0 ? count : 0;
}

QString TRecordTicker::getTickLabel(double tick, const QLocale &, QChar, int) {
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
