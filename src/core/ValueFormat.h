#pragma once
// The one formatter of shown values, shared by tables and reports: rounded to the configured
// number of decimals with ties to the even neighbour, thousands grouped, the locale's separators,
// exactly that many decimals.

#include <QLocale>
#include <QString>

// `value` rounded to `decimals` places, halves to even, computed in extended precision.
long double RoundHalfEven(long double value, int decimals);

QString FormatRoundedValue(double value, int decimals, const QLocale &locale = QLocale());
