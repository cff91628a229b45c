#include "ValueFormat.h"

#include <cmath>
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

// `value`'s digits in threes with `group` between them, with room for `more` characters after.
QString groupedDigits(unsigned long long value, const QString &group, int more = 0) {
  char16_t digits[20];
  int count = 0;
  do {
    digits[count++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  QString text;
  text.reserve(count + (count - 1) / 3 * group.size() + more);
  for (int i = count - 1; i >= 0; --i) {
    text += QChar(digits[i]);
    if (i > 0 && i % 3 == 0)
      text += group;
  }
  return text;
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
  if (std::fabs(units) >= 9.0e18L)   // beyond 64-bit integers: no value a meter sends
    return locale.toString(value, 'f', decimals);

  const long long whole = static_cast<long long>(units);
  const unsigned long long magnitude = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                                 : static_cast<unsigned long long>(whole);
  const unsigned long long divisor = static_cast<unsigned long long>(scale);
  const LocaleNumbers &numbers = localeNumbers(locale);
  QString text;
  if (numbers.plainDigits) {
    text = groupedDigits(magnitude / divisor, numbers.group, decimals > 0 ? int(numbers.decimalPoint.size()) + decimals : 0);
  } else {
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    text = grouped.toString(magnitude / divisor);
  }
  if (decimals > 0) {
    text += numbers.decimalPoint;
    const qsizetype end = text.size() + decimals;
    text.resize(end);
    unsigned long long fraction = magnitude % divisor;
    for (qsizetype at = end - 1; at >= end - decimals; --at, fraction /= 10)
      text[at] = QChar(char16_t(u'0' + fraction % 10));
  }
  if (whole < 0)
    text.prepend(numbers.negativeSign);
  return text;
}
