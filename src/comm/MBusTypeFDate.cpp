#include "MBusTypeFDate.h"

#include <algorithm>

namespace {

struct TypeFFields {
  int year, month, day, hour, minute;
};

TypeFFields fieldsOf(uint32_t value) {
  return {2000 + int(((value >> 21) & 0x07) | ((value >> 28) & 0x0F) << 3), int((value >> 24) & 0x0F),
          int((value >> 16) & 0x1F), int((value >> 8) & 0x1F), int(value & 0x3F)};
}

struct TypeGFields {
  int year, month, day;
};

TypeGFields fieldsOf(uint16_t value) {
  return {2000 + int(((value >> 5) & 0x07) | ((value >> 12) & 0x0F) << 3), int((value >> 8) & 0x0F), int(value & 0x1F)};
}

} // namespace

QDateTime DecodeTypeFDate(uint32_t value)
{
  TypeFFields f = fieldsOf(value);
  if (f.day == 0 || f.month == 0 || f.month > 12 || f.hour > 23 || f.minute > 59)
    return QDateTime();
  // A day past the end of the month (31 April, 30 February) is taken as the month's last day.
  f.day = std::min(f.day, QDate(f.year, f.month, 1).daysInMonth());
  return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute), Qt::UTC);
}

QString TypeFDateFields(uint32_t value)
{
  const TypeFFields f = fieldsOf(value);
  return QString::asprintf("%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
}

QDate DecodeTypeGDate(uint16_t value)
{
  const TypeGFields f = fieldsOf(value);
  return QDate(f.year, f.month, f.day);
}

QString TypeGDateFields(uint16_t value)
{
  const TypeGFields f = fieldsOf(value);
  return QString::asprintf("%04d-%02d-%02d", f.year, f.month, f.day);
}
