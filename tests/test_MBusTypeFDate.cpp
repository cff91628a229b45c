// Type F date and time: the meter's wall clock, zone-free; invalid when the fields name no real time.

#include "MBusTypeFDate.h"

#include <gtest/gtest.h>

namespace {

uint32_t typeF(int year, int month, int day, int hour, int minute)
{
  const uint32_t y = uint32_t(year - 2000);
  return uint32_t(minute) | uint32_t(hour) << 8 | uint32_t(day) << 16 | (y & 7) << 21
         | uint32_t(month) << 24 | (y >> 3) << 28;
}

} // namespace

TEST(MBusTypeFDate, Decodes)
{
  struct Case {
    uint32_t value;
    const char *expected;  // yyyy-MM-dd hh:mm; null: no real time
  } cases[] = {
      {30 | 12 << 8 | 15 << 16 | 5 << 21 | 6 << 24 | 2u << 28, "2021-06-15 12:30"},
      {typeF(2024, 4, 31, 8, 0), "2024-04-30 08:00"},    // 31 in a 30-day month
      {typeF(2021, 2, 30, 0, 0), "2021-02-28 00:00"},    // past the end of February
      {typeF(2020, 2, 31, 0, 0), "2020-02-29 00:00"},
      {typeF(2127, 12, 31, 23, 59), "2127-12-31 23:59"},
      // A time that does not exist in the test's zone (Europe/Berlin) is kept as it is.
      {typeF(2026, 3, 29, 2, 30), "2026-03-29 02:30"},
      // No calendar date or clock time: nothing that could pass for a reading's stamp.
      {typeF(2021, 0, 15, 12, 30), nullptr},
      {typeF(2021, 6, 0, 12, 30), nullptr},
      {typeF(2021, 13, 15, 12, 30), nullptr},
      {typeF(2021, 6, 15, 24, 0), nullptr},
      {typeF(2021, 6, 15, 25, 0), nullptr},
      {typeF(2021, 6, 15, 12, 60), nullptr},
      {0, nullptr},
      {0xFFFFFFFF, nullptr},
  };
  for (const Case &c : cases) {
    const QDateTime t = DecodeTypeFDate(c.value);
    if (!c.expected) {
      EXPECT_FALSE(t.isValid()) << TypeFDateFields(c.value).toStdString();
      continue;
    }
    ASSERT_TRUE(t.isValid()) << c.expected;
    EXPECT_EQ(t.timeSpec(), Qt::UTC);
    EXPECT_EQ(t.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString(), c.expected);
    EXPECT_EQ(t.time().second(), 0);
  }
}

// What the log shows of a stamp that names no real time: the fields as they came.
TEST(MBusTypeFDate, FieldsAsSent)
{
  EXPECT_EQ(TypeFDateFields(typeF(2021, 13, 15, 25, 7)), QStringLiteral("2021-13-15 25:07"));
  EXPECT_EQ(TypeFDateFields(typeF(2026, 6, 0, 0, 0)), QStringLiteral("2026-06-00 00:00"));
}
