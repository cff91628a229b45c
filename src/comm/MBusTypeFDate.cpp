#include "MBusTypeFDate.h"

#include <algorithm>

namespace {

constexpr int LastYearOfWindow = 80;

// The calendar year of a two-digit year field and its century bits; 0 for a field above 99.
int yearOf(int field, int century) {
  if (field > 99)
    return 0;
  if (century != 0)
    return 1900 + 100 * century + field;
  return field <= LastYearOfWindow ? 2000 + field : 1900 + field;
}

struct TypeFFields {
  int year, month, day, hour, minute;
};

TypeFFields fieldsOf(uint32_t value) {
  const int field = int(((value >> 21) & 0x07) | ((value >> 28) & 0x0F) << 3);
  return {yearOf(field, int((value >> 13) & 3)), int((value >> 24) & 0x0F), int((value >> 16) & 0x1F),
          int((value >> 8) & 0x1F), int(value & 0x3F)};
}

int yearFieldOfGI(uint32_t lowBits, uint32_t highBits) {
  return int((lowBits & 0x07) | (highBits & 0x0F) << 3);
}

bool isDate(int year, int month, int day) {
  return year != 0 && month >= 1 && month <= 12 && day >= 1 && QDate(year, month, day).isValid();
}

} // namespace

QDateTime DecodeTypeFDate(uint32_t value) {
  TypeFFields f = fieldsOf(value);
  // Bit 7 is the meter's own "time invalid" flag.
  if ((value & 0x80) || f.year == 0 || f.day == 0 || f.month == 0 || f.month > 12 || f.hour > 23 || f.minute > 59)
    return QDateTime();
  // A day past the end of the month (31 April, 30 February) is taken as the month's last day.
  f.day = std::min(f.day, QDate(f.year, f.month, 1).daysInMonth());
  return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute), Qt::UTC);
}

QString TypeFDateFields(uint32_t value) {
  const TypeFFields f = fieldsOf(value);
  // A year field above 99 is shown as it came, past the century it would name.
  const int year = f.year != 0 ? f.year : 2000 + int(((value >> 21) & 0x07) | ((value >> 28) & 0x0F) << 3);
  return QString::asprintf("%04d-%02d-%02d %02d:%02d", year, f.month, f.day, f.hour, f.minute);
}

QDate DecodeTypeGDate(uint16_t value) {
  const int year = yearOf(yearFieldOfGI(value >> 5, value >> 12), 0);
  const int month = (value >> 8) & 0x0F;
  const int day = value & 0x1F;
  return isDate(year, month, day) ? QDate(year, month, day) : QDate();
}

QDateTime DecodeTypeIDate(uint64_t value) {
  const int year = yearOf(yearFieldOfGI(uint32_t(value >> 29), uint32_t(value >> 36)), 0);
  const int month = int((value >> 32) & 0x0F);
  const int day = int((value >> 24) & 0x1F);
  const int hour = int((value >> 16) & 0x1F);
  const int minute = int((value >> 8) & 0x3F);
  const int second = int(value & 0x3F);
  if (!isDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
    return QDateTime();
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}
