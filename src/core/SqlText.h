#pragma once
// The texts that go into SQL statements and the date-time texts people read. Every text value of
// every statement is quoted through SqlQuote.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>

// 'text' with every inner single quote doubled.
QString SqlQuote(const QString &text);
// A number (an ID, a count) as it stands in a statement's text.
inline QString SqlNumber(int64_t value) {
  return QString::number(value);
}

// 'YYYY-MM-DD HH:MM:SS', the form Firebird accepts in every locale; 'YYYY-MM-DD' at exactly
// midnight. The value's date and time are written as they stand (no zone conversion); an invalid
// value is written as the zero date-time 1899-12-30.
QString SqlDateTime(const QDateTime &value);
// The same date-time as a value to bind to a statement's parameter: whole seconds, no zone.
QDateTime SqlDateTimeValue(const QDateTime &value);

// The locale's short date and long time, the time left out at exactly midnight unless `withMidnight`.
QString DisplayDateTime(const QDateTime &value, const QLocale &locale = QLocale(), bool withMidnight = false);
