#include "SqlText.h"

QString SqlQuote(const QString &text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString SqlDateTime(const QDateTime &value) {
  const QString date = value.date().toString(QStringLiteral("yyyy-MM-dd"));
  if (value.time() == QTime(0, 0))
    return QLatin1Char('\'') + date + QLatin1Char('\'');
  return QLatin1Char('\'') + date + QLatin1Char(' ') + value.time().toString(QStringLiteral("HH:mm:ss")) +
         QLatin1Char('\'');
}

QString DisplayDateTime(const QDateTime &value, const QLocale &locale) {
  const QString date = locale.toString(value.date(), QLocale::ShortFormat);
  if (value.time() == QTime(0, 0))
    return date;
  return date + QLatin1Char(' ') + locale.toString(value.time(), QLocale::LongFormat);
}
