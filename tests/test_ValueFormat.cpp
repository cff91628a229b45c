#include "SqlText.h"
#include "ValueFormat.h"

#include <cfenv>
#include <gtest/gtest.h>

namespace {

TEST(FormatRoundedValue, RoundsHalvesToEvenAndGroupsThousands) {
  const QLocale c = QLocale::c();
  const struct { double value; int decimals; const char *text; } cases[] = {
      {0.125, 2, "0.12"},         {0.375, 2, "0.38"},       {2.5, 0, "2"},          {3.5, 0, "4"},
      {-2.5, 0, "-2"},            {1234567.891, 2, "1,234,567.89"}, {1000, 0, "1,000"}, {999.995, 2, "1,000.00"},
      {1.005, 2, "1.00"},         {-0.001, 2, "0.00"},      {12.3, 1, "12.3"},      {0, 2, "0.00"},
      {-1234.5, 0, "-1,234"},     {1e15, 0, "1,000,000,000,000,000"},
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

TEST(SqlText, QuotesDoubleInnerQuotes) {
  EXPECT_EQ(SqlQuote(QStringLiteral("d'Art'")), QStringLiteral("'d''Art'''"));
  EXPECT_EQ(SqlQuote(QStringLiteral("Узел №2")), QStringLiteral("'Узел №2'"));
  EXPECT_EQ(SqlQuote(QString()), QStringLiteral("''"));
}

TEST(SqlText, DateTimesLeaveOutTheTimeAtExactMidnight) {
  EXPECT_EQ(SqlDateTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0), Qt::UTC)), QStringLiteral("'2026-03-07 09:05:00'"));
  EXPECT_EQ(SqlDateTime(QDateTime(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC)), QStringLiteral("'2026-03-07'"));
  const QLocale c = QLocale::c();
  const QDateTime midnight(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC);
  EXPECT_EQ(DisplayDateTime(midnight, c), c.toString(midnight.date(), QLocale::ShortFormat));
  EXPECT_TRUE(DisplayDateTime(midnight.addSecs(1), c).endsWith(QLatin1String("00:00:01")));
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  EXPECT_EQ(DisplayDateTime(QDateTime(QDate(2012, 3, 21), QTime(14, 30), Qt::UTC), russian), QStringLiteral("21.03.2012 14:30:00"));
}

} // namespace
