#pragma once
// The period a reading view shows: off, or from one day to another. The bounds are zone-free
// wall-clock values (Qt::UTC as a plain container), like the meters' time stamps they compare with.

#include <QDateTime>

struct TDateFilter {
  bool Enabled = false;
  QDateTime From;
  QDateTime To;

  // Widens the bounds to whole days: the first day from 00:00:00, the last up to 23:59:59.
  void NormalizeToWholeDays() {
    From = QDateTime(From.date(), QTime(0, 0), Qt::UTC);
    To = QDateTime(To.date(), QTime(23, 59, 59), Qt::UTC);
  }
};
