/*
 * Derives each record's time stamp from the selected table and a position in it; select() fixes
 * the newest stamp that next() counts back from.
 */
#include "MeterArchive.h"

MeterArchive::MeterArchive(int days, int hours) : m_days(days), m_hours(hours) {}

void MeterArchive::select(MeterTable table, const QDateTime &now) {
  m_table = table;
  m_position = 0;
  switch (table) {
  case MeterTable::Current: break;
  case MeterTable::Daily: m_newest = QDateTime(now.date(), QTime(0, 0), Qt::UTC); break;
  case MeterTable::Hourly: m_newest = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::UTC); break;
  }
}

std::optional<QDateTime> MeterArchive::next(const QDateTime &now) {
  switch (m_table) {
  case MeterTable::Current: return now;
  case MeterTable::Daily:
  case MeterTable::Hourly: {
    const bool daily = m_table == MeterTable::Daily;
    const int depth = daily ? m_days : m_hours;
    if (depth <= 0)
      return std::nullopt;
    // With a depth of 3 the calls yield 0, 1, 2 and then 0 from there on, because m_position stays
    // at 3.
    const int position = m_position < depth ? m_position++ : 0;
    return daily ? m_newest.addDays(-position) : m_newest.addSecs(-3600LL * position);
  }
  }
  return std::nullopt;
}
