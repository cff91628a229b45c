#include "ValueFormat.h"

#include <QVarLengthArray>
#include <cmath>
#include <iterator>
#include <optional>

namespace {
long double powerOfTen(int decimals) {
  long double p = 1.0L;
  for (int i = 0; i < decimals; ++i)
    p *= 10.0L;
  return p;
}

// Nearest integer, halves to even, whatever rounding mode someone else left behind: roundl
// takes halves away from zero in every mode, and a half is then taken to the even neighbour.
// Cheaper than switching the mode around nearbyintl, which the tables do for every cell.
long double nearestEven(long double value) {
  const long double rounded = std::roundl(value);
  if (std::fabs(rounded - value) != 0.5L)
    return rounded;
  return 2 * std::roundl(value / 2);
}

// A shown value's text, made on the stack and copied into its QString once.
using ValueText = QVarLengthArray<char16_t, 96>;

void append(ValueText &text, const QString &part) {
  text.append(reinterpret_cast<const char16_t *>(part.utf16()), part.size());
}

// `value`'s decimal digits, at least `width` of them, written backwards to end at `end`; returns
// where they begin.
char16_t *digitsBefore(char16_t *end, unsigned long long value, int width = 1) {
  for (int count = 0; count < width || value != 0; ++count, value /= 10)
    *--end = char16_t(u'0' + value % 10);
  return end;
}

// `value` as `width` digits at least.
void appendDigits(ValueText &text, unsigned long long value, int width = 1) {
  char16_t digits[20];
  const char16_t *begin = digitsBefore(std::end(digits), value, width);
  text.append(begin, std::end(digits) - begin);
}

// `value`'s digits in threes with `group` between them.
void appendGroupedDigits(ValueText &text, unsigned long long value, const QString &group) {
  char16_t digits[20];
  const char16_t *begin = digitsBefore(std::end(digits), value);
  const qsizetype count = std::end(digits) - begin;
  const qsizetype lead = count % 3 == 0 ? 3 : count % 3;
  text.append(begin, lead);
  for (const char16_t *three = begin + lead; three != std::end(digits); three += 3) {
    append(text, group);
    text.append(three, 3);
  }
}

QString groupedDigits(unsigned long long value, const QString &group) {
  ValueText text;
  appendGroupedDigits(text, value, group);
  return QString(reinterpret_cast<const QChar *>(text.constData()), text.size());
}

// What a locale writes around the digits, and whether its whole numbers are plain digits grouped
// in threes, as its own text of a number of every length shows. Found once for the locale in use:
// the tables format every cell they paint through here.
struct LocaleNumbers {
  QLocale locale;
  bool plainDigits = false;
  QString group, decimalPoint, negativeSign;
};

const LocaleNumbers &localeNumbers(const QLocale &locale) {
  thread_local std::optional<LocaleNumbers> known;
  if (known && known->locale == locale)
    return *known;
  // The thousands are always grouped, also where the locale would leave them out.
  QLocale grouped = locale;
  grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  known = LocaleNumbers{locale, true, grouped.groupSeparator(), locale.decimalPoint(), locale.negativeSign()};
  unsigned long long probe = 0;
  for (int length = 1; length <= 19; ++length) {
    probe = probe * 10 + unsigned(length % 10);
    known->plainDigits = known->plainDigits && grouped.toString(probe) == groupedDigits(probe, known->group);
  }
  return *known;
}
} // namespace

long double RoundHalfEven(long double value, int decimals) {
  const long double scale = powerOfTen(decimals);
  return nearestEven(value * scale) / scale;
}

QString FormatRoundedValue(double value, int decimals, const QLocale &locale) {
  decimals = qBound(0, decimals, 15);
  if (!std::isfinite(value))
    return locale.toString(value);
  const long double scale = powerOfTen(decimals);
  const long double units = nearestEven(static_cast<long double>(value) * scale);
  if (std::fabs(units) >= 9.0e18L) // beyond 64-bit integers: no value a meter sends
    return locale.toString(value, 'f', decimals);

  const long long whole = static_cast<long long>(units);
  const unsigned long long magnitude = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                                 : static_cast<unsigned long long>(whole);
  const unsigned long long divisor = static_cast<unsigned long long>(scale);
  const LocaleNumbers &numbers = localeNumbers(locale);
  ValueText text;
  if (whole < 0)
    append(text, numbers.negativeSign);
  if (numbers.plainDigits) {
    appendGroupedDigits(text, magnitude / divisor, numbers.group);
  } else {
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    append(text, grouped.toString(magnitude / divisor));
  }
  if (decimals > 0) {
    append(text, numbers.decimalPoint);
    appendDigits(text, magnitude % divisor, decimals);
  }
  return QString(reinterpret_cast<const QChar *>(text.constData()), text.size());
}
