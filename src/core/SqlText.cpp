#include "SqlText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>
#include <optional>
#include <vector>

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

namespace {

// A locale's date or time format taken apart once into its literal text and its fields, so that
// each stamp is written digit by digit: tables and logs write one for every record. Names (months,
// the day half) are the texts Qt itself gives the token alone.
class StampFormat {
public:
  // Empty when the format holds a field not written here (day names, zones, milliseconds).
  static std::optional<StampFormat> Parse(const QString &format, const QLocale &locale);
  void Append(QVarLengthArray<char16_t, 64> &text, const QDateTime &value) const;

private:
  enum class Field { Literal, Day, Month, MonthName, Year2, Year4, Hour24, Hour12, Minute, Second, DayHalf };
  struct Part {
    Field field;
    int width = 1;
    QStringList names; // the literal text, or the names by month (12) or day half (2)
  };
  std::vector<Part> m_parts;
};

void appendText(QVarLengthArray<char16_t, 64> &text, const QString &part) {
  text.append(reinterpret_cast<const char16_t *>(part.utf16()), part.size());
}

void appendNumber(QVarLengthArray<char16_t, 64> &text, int value, int width) {
  if (width > 1 || value >= 10)
    text.append(char16_t(u'0' + value / 10 % 10));
  text.append(char16_t(u'0' + value % 10));
}

std::optional<StampFormat> StampFormat::Parse(const QString &format, const QLocale &locale) {
  StampFormat parsed;
  const auto literal = [&parsed](const QString &text) {
    if (parsed.m_parts.empty() || parsed.m_parts.back().field != Field::Literal)
      parsed.m_parts.push_back({Field::Literal, 1, {QString()}});
    parsed.m_parts.back().names.first() += text;
  };
  const bool twelveHours = format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format.at(i);
    if (c == QLatin1Char('\'')) {
      // Quoted text is literal; a doubled quote is a quote.
      const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
      if (close < 0)
        return std::nullopt;
      literal(close == i + 1 ? QStringLiteral("'") : format.mid(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    if (c.unicode() >= 0x80 || !c.isLetter()) {
      literal(QString(c));
      ++i;
      continue;
    }
    qsizetype repeat = 1;
    while (i + repeat < format.size() && format.at(i + repeat) == c)
      ++repeat;
    const char letter = char(c.unicode());
    Part part{Field::Literal, int(repeat), {}};
    if (letter == 'd' && repeat <= 2) {
      part.field = Field::Day;
    } else if (letter == 'M' && repeat <= 2) {
      part.field = Field::Month;
    } else if (letter == 'M' && repeat <= 4) {
      part.field = Field::MonthName;
      for (int month = 1; month <= 12; ++month)
        part.names << locale.toString(QDate(2001, month, 1), format.mid(i, repeat));
    } else if (letter == 'y' && (repeat == 2 || repeat == 4)) {
      part.field = repeat == 2 ? Field::Year2 : Field::Year4;
    } else if ((letter == 'h' || letter == 'H') && repeat <= 2) {
      part.field = letter == 'h' && twelveHours ? Field::Hour12 : Field::Hour24;
    } else if (letter == 'm' && repeat <= 2) {
      part.field = Field::Minute;
    } else if (letter == 's' && repeat <= 2) {
      part.field = Field::Second;
    } else if ((letter == 'a' || letter == 'A') && repeat == 1) {
      // "AP", "ap" or "A" alone: the day half, as Qt writes that token.
      if (i + 1 < format.size() && format.at(i + 1).toLower() == QLatin1Char('p'))
        repeat = 2;
      part.field = Field::DayHalf;
      const QString token = format.mid(i, repeat);
      part.names << locale.toString(QTime(1, 0), token) << locale.toString(QTime(13, 0), token);
    } else {
      return std::nullopt;
    }
    parsed.m_parts.push_back(std::move(part));
    i += repeat;
  }
  return parsed;
}

void StampFormat::Append(QVarLengthArray<char16_t, 64> &text, const QDateTime &value) const {
  const QDate date = value.date();
  const QTime time = value.time();
  for (const Part &part : m_parts) {
    switch (part.field) {
    case Field::Literal: appendText(text, part.names.first()); break;
    case Field::Day: appendNumber(text, date.day(), part.width); break;
    case Field::Month: appendNumber(text, date.month(), part.width); break;
    case Field::MonthName: appendText(text, part.names[date.month() - 1]); break;
    case Field::Year2: appendNumber(text, date.year() % 100, 2); break;
    case Field::Year4:
      appendNumber(text, date.year() / 100, 2);
      appendNumber(text, date.year() % 100, 2);
      break;
    case Field::Hour24: appendNumber(text, time.hour(), part.width); break;
    case Field::Hour12: appendNumber(text, (time.hour() + 11) % 12 + 1, part.width); break;
    case Field::Minute: appendNumber(text, time.minute(), part.width); break;
    case Field::Second: appendNumber(text, time.second(), part.width); break;
    case Field::DayHalf: appendText(text, part.names[time.hour() < 12 ? 0 : 1]); break;
    }
  }
}

// What DisplayDateTime needs of one locale, worked out once per locale and thread.
struct DisplayFormats {
  QLocale locale;
  // Meter times carry no zone, so the long format's zone name (which some locales include) is
  // left out.
  QString timeFormat;
  // Both empty where the locale's text is left to Qt: a field not written here, or digits of its
  // own, as the comparison with Qt's text of a few stamps shows.
  std::optional<StampFormat> date, time;
};

const DisplayFormats &displayFormats(const QLocale &locale) {
  thread_local std::optional<DisplayFormats> known;
  if (known && known->locale == locale)
    return *known;
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  known = DisplayFormats{locale, locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed(), {}, {}};
  known->date = StampFormat::Parse(locale.dateFormat(QLocale::ShortFormat), locale);
  known->time = StampFormat::Parse(known->timeFormat, locale);
  const QDateTime probes[] = {
      QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC),
      QDateTime(QDate(1999, 10, 10), QTime(12, 0, 0), Qt::UTC), QDateTime(QDate(2010, 7, 9), QTime(0, 30, 9), Qt::UTC)};
  for (const QDateTime &probe : probes) {
    if (!known->date || !known->time)
      break;
    QVarLengthArray<char16_t, 64> date, time;
    known->date->Append(date, probe);
    known->time->Append(time, probe);
    if (QStringView(date.constData(), date.size()) != locale.toString(probe.date(), QLocale::ShortFormat) ||
        QStringView(time.constData(), time.size()) != locale.toString(probe.time(), known->timeFormat))
      known->date.reset();
  }
  if (!known->date || !known->time)
    known->date.reset(), known->time.reset();
  return *known;
}

} // namespace

QString DisplayDateTime(const QDateTime &value, const QLocale &locale, bool withMidnight) {
  const DisplayFormats &formats = displayFormats(locale);
  const bool dateOnly = value.time() == QTime(0, 0) && !withMidnight;
  const int year = value.date().year();
  if (!formats.date || !value.isValid() || year < 1 || year > 9999) {
    const QString date = locale.toString(value.date(), QLocale::ShortFormat);
    return dateOnly ? date : date + QLatin1Char(' ') + locale.toString(value.time(), formats.timeFormat);
  }
  QVarLengthArray<char16_t, 64> text;
  formats.date->Append(text, value);
  if (!dateOnly) {
    text.append(u' ');
    formats.time->Append(text, value);
  }
  return QString(reinterpret_cast<const QChar *>(text.constData()), text.size());
}
