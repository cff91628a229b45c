#include "MBusTypeFDate.h"

#include <algorithm>

QDateTime DecodeTypeFDate(uint32_t value)
{
  const int minute = value & 0x3F;
  const int hour = (value >> 8) & 0x1F;
  int day = (value >> 16) & 0x1F;
  const int month = (value >> 24) & 0x0F;
  const QDateTime unusable(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
  // Day or month 0 is the meter's way of saying it has no date.
  if (day == 0 || month == 0 || month > 12 || hour > 23 || minute > 59)
    return unusable;
  const int year = 2000 + int(((value >> 21) & 0x07) | ((value >> 28) & 0x0F) << 3);
  // A day past the end of the month (31 April, 30 February) is taken as the month's last day.
  day = std::min(day, QDate(year, month, 1).daysInMonth());
  return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}
