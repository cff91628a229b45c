#include "SqlText.h"
#include "ValueFormat.h"

#include <cfenv>
#include <gtest/gtest.h>

namespace {

TEST(FormatRoundedValue, RoundsHalvesToEvenAndGroupsThousands) {
  const QLocale c = QLocale::c();
  const struct {
    double value;
    int decimals;
    const char *text;
  } cases[] = {
      {0.125, 2, "0.12"},     {0.375, 2, "0.38"},
      {2.5, 0, "2"},          {3.5, 0, "4"},
      {-2.5, 0, "-2"},        {1234567.891, 2, "1,234,567.89"},
      {1000, 0, "1,000"},     {999.995, 2, "1,000.00"},
      {1.005, 2, "1.00"},     {-0.001, 2, "0.00"},
      {12.3, 1, "12.3"},      {0, 2, "0.00"},
      {-1234.5, 0, "-1,234"}, {1e15, 0, "1,000,000,000,000,000"},
  };
  // The same whatever rounding mode the program was left in.
  const int modeBefore = std::fegetround();
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const auto &t : cases)
      EXPECT_EQ(FormatRoundedValue(t.value, t.decimals, c), QLatin1String(t.text)) << t.value << " in mode " << mode;
  }
  std::fesetround(modeBefore);
}

TEST(FormatRoundedValue, UsesTheLocaleSeparators) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  const QString text = FormatRoundedValue(1234.5, 2, russian);
  EXPECT_EQ(text, QStringLiteral("1") + russian.groupSeparator() + QStringLiteral("234,50"));
}

// The digits written here are the locale's own text of the number, thousands grouped, in locales
// of every kind of separator and digit, also where the locale would leave the groups out.
TEST(FormatRoundedValue, IsTheLocaleTextOfTheRoundedNumber) {
  QLocale omitting(QLocale::Russian, QLocale::Russia);
  omitting.setNumberOptions(QLocale::OmitGroupSeparator);
  const QLocale locales[] = {QLocale::c(),
                             QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::Russian, QLocale::Russia),
                             QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::French, QLocale::France),
                             QLocale(QLocale::German, QLocale::Switzerland),
                             QLocale(QLocale::Hindi, QLocale::India),
                             omitting};
  // Exact in binary and no halves at these decimals, so that the locale's own rounding agrees.
  const double values[] = {0,       7,         -7.25,      12.5,        999.75,           1000,
                           -1234.5, 65536.125, 1234567.75, -98765432.5, 281474976710655.5};
  for (const QLocale &locale : locales) {
    QLocale grouped = locale;
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    for (const int decimals : {3, 4})
      for (const double value : values)
        EXPECT_EQ(FormatRoundedValue(value, decimals, locale), grouped.toString(value, 'f', decimals))
            << locale.name().toStdString() << " " << value << " to " << decimals;
    // The same locale once more, after another: nothing of the one before is kept.
    EXPECT_EQ(FormatRoundedValue(-1234567.75, 3, locale), grouped.toString(-1234567.75, 'f', 3))
        << locale.name().toStdString();
  }
  // A locale of digits of its own writes its whole numbers itself.
  const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
  for (const double value : {0.0, 7.0, -1234.0, 1234567.0})
    EXPECT_EQ(FormatRoundedValue(value, 0, arabic), arabic.toString(value, 'f', 0)) << value;
}

TEST(SqlText, QuotesDoubleInnerQuotes) {
  EXPECT_EQ(SqlQuote(QStringLiteral("d'Art'")), QStringLiteral("'d''Art'''"));
  EXPECT_EQ(SqlQuote(QStringLiteral("Узел №2")), QStringLiteral("'Узел №2'"));
  EXPECT_EQ(SqlQuote(QString()), QStringLiteral("''"));
}

TEST(SqlText, DateTimesLeaveOutTheTimeAtExactMidnight) {
  EXPECT_EQ(SqlDateTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0), Qt::UTC)),
            QStringLiteral("'2026-03-07 09:05:00'"));
  EXPECT_EQ(SqlDateTime(QDateTime(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC)), QStringLiteral("'2026-03-07'"));
  const QLocale c = QLocale::c();
  const QDateTime midnight(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC);
  EXPECT_EQ(DisplayDateTime(midnight, c), c.toString(midnight.date(), QLocale::ShortFormat));
  EXPECT_TRUE(DisplayDateTime(midnight.addSecs(1), c).endsWith(QLatin1String("00:00:01")));
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  EXPECT_EQ(DisplayDateTime(QDateTime(QDate(2012, 3, 21), QTime(14, 30), Qt::UTC), russian),
            QStringLiteral("21.03.2012 14:30:00"));
}

} // namespace
