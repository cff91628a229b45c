#include "SqlText.h"

#include <QRegularExpression>

QString SqlQuote(const QString &text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QDateTime SqlDateTimeValue(const QDateTime &stamp) {
  // A missing time stamp is the zero of the date-time scale, as the database reads a null back.
  if (!stamp.isValid())
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  const QTime time = stamp.time();
  return QDateTime(stamp.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

QString SqlDateTime(const QDateTime &stamp) {
  const QDateTime value = SqlDateTimeValue(stamp);
  const QString date = value.date().toString(QStringLiteral("yyyy-MM-dd"));
  if (value.time() == QTime(0, 0))
    return QLatin1Char('\'') + date + QLatin1Char('\'');
  return QLatin1Char('\'') + date + QLatin1Char(' ') + value.time().toString(QStringLiteral("HH:mm:ss")) +
         QLatin1Char('\'');
}

QString DisplayDateTime(const QDateTime &value, const QLocale &locale, bool withMidnight) {
  const QString date = locale.toString(value.date(), QLocale::ShortFormat);
  if (value.time() == QTime(0, 0) && !withMidnight)
    return date;
  // Meter times carry no zone, so the long format's zone name (which some locales include) is
  // left out.
  // The format is worked out once per locale and thread: logs call this for every record.
  thread_local QString formatLocale;
  thread_local QString format;
  if (format.isNull() || formatLocale != locale.name()) {
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    format = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    formatLocale = locale.name();
  }
  return date + QLatin1Char(' ') + locale.toString(value.time(), format);
}
