#include "ValueFormat.h"

#include <cmath>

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
  // The thousands are always grouped. A copy of the locale only where it would leave them out:
  // tables format every cell they paint through here.
  QString text;
  if (locale.numberOptions() & QLocale::OmitGroupSeparator) {
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    text = grouped.toString(magnitude / divisor);
  } else {
    text = locale.toString(magnitude / divisor);
  }
  if (decimals > 0)
    text += locale.decimalPoint() + QString::number(magnitude % divisor).rightJustified(decimals, QLatin1Char('0'));
  if (whole < 0)
    text.prepend(locale.negativeSign());
  return text;
}
