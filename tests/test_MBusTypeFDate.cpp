// Type F date and time: the meter's wall clock, zone-free; invalid when the fields name no real time.

#include "MBusTypeFDate.h"

#include <gtest/gtest.h>

namespace {

uint32_t typeF(int year, int month, int day, int hour, int minute) {
  const uint32_t y = uint32_t(year - 2000);
  return uint32_t(minute) | uint32_t(hour) << 8 | uint32_t(day) << 16 | (y & 7) << 21 | uint32_t(month) << 24 |
         (y >> 3) << 28;
}

} // namespace

TEST(MBusTypeFDate, Decodes) {
  struct Case {
    uint32_t value;
    const char *expected; // yyyy-MM-dd hh:mm; null: no real time
  } cases[] = {
      {30 | 12 << 8 | 15 << 16 | 5 << 21 | 6 << 24 | 2u << 28, "2021-06-15 12:30"},
      {typeF(2024, 4, 31, 8, 0), "2024-04-30 08:00"}, // 31 in a 30-day month
      {typeF(2021, 2, 30, 0, 0), "2021-02-28 00:00"}, // past the end of February
      {typeF(2020, 2, 31, 0, 0), "2020-02-29 00:00"},
      {typeF(2080, 12, 31, 23, 59), "2080-12-31 23:59"},
      // Two-digit years without century bits: 81-99 are the last century's.
      {typeF(2081, 1, 2, 3, 4), "1981-01-02 03:04"},
      {typeF(2096, 5, 5, 9, 16), "1996-05-05 09:16"},
      // The century bits (bits 13-14, counted from 1900) say which century.
      {typeF(2096, 5, 5, 9, 16) | 1u << 13, "2096-05-05 09:16"},
      {typeF(2005, 5, 5, 9, 16) | 2u << 13, "2105-05-05 09:16"},
      {typeF(2100, 1, 1, 0, 0), nullptr}, // a year field above 99
      {typeF(2127, 12, 31, 23, 59), nullptr},
      {typeF(2015, 7, 9, 21, 33) | 0x80, nullptr}, // the meter flags the time invalid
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
TEST(MBusTypeFDate, FieldsAsSent) {
  EXPECT_EQ(TypeFDateFields(typeF(2021, 13, 15, 25, 7)), QStringLiteral("2021-13-15 25:07"));
  EXPECT_EQ(TypeFDateFields(typeF(2026, 6, 0, 0, 0)), QStringLiteral("2026-06-00 00:00"));
}

// Types G (16 bits) and I (48 bits) carry no century bits: the two-digit window alone.
TEST(MBusTypeFDate, DatesWithoutCenturyBits) {
  const auto typeG = [](int yy, int month, int day) {
    return uint16_t(day | (yy & 7) << 5 | month << 8 | (yy >> 3) << 12);
  };
  const struct {
    uint16_t value;
    const char *expected; // null: no date
  } gCases[] = {
      {typeG(21, 6, 15), "2021-06-15"},
      {typeG(96, 12, 31), "1996-12-31"},
      {typeG(80, 1, 1), "2080-01-01"},
      {typeG(100, 1, 1), nullptr},
      {typeG(21, 2, 30), nullptr},
      {typeG(21, 0, 1), nullptr},
      {0xFFFF, nullptr},
  };
  for (const auto &c : gCases) {
    SCOPED_TRACE(c.value);
    const QDate date = DecodeTypeGDate(c.value);
    EXPECT_EQ(date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string(), c.expected ? c.expected : "");
  }
  const auto typeI = [](uint64_t yy, uint64_t month, uint64_t day, uint64_t hour, uint64_t minute, uint64_t second) {
    return second | minute << 8 | hour << 16 | day << 24 | (yy & 7) << 29 | month << 32 | (yy >> 3) << 36;
  };
  const struct {
    uint64_t value;
    const char *expected;
  } iCases[] = {
      {0x002716080000ull, "2016-07-22T08:00:00"}, // a gas meter's stamp as sent
      {typeI(96, 5, 5, 9, 16, 59), "1996-05-05T09:16:59"},
      {typeI(21, 6, 15, 12, 30, 60), nullptr},
      {typeI(21, 6, 15, 24, 0, 0), nullptr},
      {typeI(120, 6, 15, 12, 0, 0), nullptr},
  };
  for (const auto &c : iCases) {
    SCOPED_TRACE(c.value);
    const QDateTime time = DecodeTypeIDate(c.value);
    EXPECT_EQ(time.isValid() ? time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() : std::string(),
              c.expected ? c.expected : "");
  }
}
