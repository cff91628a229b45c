#pragma once
// Which record the next REQ_UD2 gets. An application reset selects a table: the current values
// (one record, always "now"), the daily archive (midnights, newest first) or the hourly archive
// (full hours, newest first). Past the oldest record the meter keeps sending the newest one again,
// which is how a reader learns that the archive is exhausted.

#include <QDateTime>
#include <optional>

enum class MeterTable { Current, Daily, Hourly };

class MeterArchive {
public:
  MeterArchive(int days, int hours);
  // The newest archive record is fixed when the table is selected, so a read that runs across
  // midnight or a full hour still walks one consistent archive.
  void select(MeterTable table, const QDateTime &now);
  // The time stamp of the record to send; nullopt when the selected archive holds no record.
  std::optional<QDateTime> next(const QDateTime &now);

private:
  int m_days;
  int m_hours;
  MeterTable m_table = MeterTable::Current;
  QDateTime m_newest;
  int m_position = 0;
};
