#include "SqlText.h"
#include "ValueFormat.h"

#include <QRegularExpression>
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

// Written digit by digit for the locales whose formats allow it, and by Qt for the rest: the text
// is Qt's own either way, over dates and times of one and two digits, both day halves, months of
// every name length, midnight with and without its time, and years of fewer than four digits.
TEST(SqlText, DisplayedDateTimesAreQtsOwnTextInEveryLocale) {
  const QLocale locales[] = {QLocale::c(),
                             QLocale(QLocale::Russian, QLocale::Russia),
                             QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::English, QLocale::UnitedKingdom),
                             QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::Ukrainian, QLocale::Ukraine),
                             QLocale(QLocale::Japanese, QLocale::Japan),
                             QLocale(QLocale::Korean, QLocale::SouthKorea),
                             QLocale(QLocale::Chinese, QLocale::China),
                             QLocale(QLocale::Arabic, QLocale::Egypt),
                             QLocale(QLocale::Persian, QLocale::Iran),
                             QLocale(QLocale::Hindi, QLocale::India),
                             QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
                             QLocale(QLocale::Hungarian, QLocale::Hungary),
                             QLocale(QLocale::Catalan, QLocale::Spain),
                             QLocale::system()};
  const QDateTime stamps[] = {QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4), Qt::UTC),
                              QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC),
                              QDateTime(QDate(2012, 5, 21), QTime(12, 0, 0), Qt::UTC),
                              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC),
                              QDateTime(QDate(2019, 9, 15), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(987, 6, 2), QTime(13, 45, 10), Qt::UTC),
                              QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)};
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  for (const QLocale &locale : locales) {
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    // Every month, so that each name is the locale's own.
    for (int month = 1; month <= 12; ++month) {
      const QDateTime stamp(QDate(2024, month, 10), QTime(month, 7, 30), Qt::UTC);
      EXPECT_EQ(DisplayDateTime(stamp, locale), locale.toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                                    locale.toString(stamp.time(), timeFormat))
          << locale.name().toStdString() << " month " << month;
    }
    for (const QDateTime &stamp : stamps) {
      const QString date = locale.toString(stamp.date(), QLocale::ShortFormat);
      const QString withTime = date + QLatin1Char(' ') + locale.toString(stamp.time(), timeFormat);
      const bool midnight = stamp.time() == QTime(0, 0);
      EXPECT_EQ(DisplayDateTime(stamp, locale), midnight ? date : withTime)
          << locale.name().toStdString() << " " << stamp.toString(Qt::ISODate).toStdString();
      EXPECT_EQ(DisplayDateTime(stamp, locale, true), withTime)
          << locale.name().toStdString() << " " << stamp.toString(Qt::ISODate).toStdString();
    }
  }
}

} // namespace
