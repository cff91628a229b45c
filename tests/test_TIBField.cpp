#include "TIBSQL.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each integer width the driver hands back, read at every width: a narrower read keeps the low
// bits, as a cast of the full value does; a null reads as 0 and a numeric text as its number.
TEST(TIBField, IntegersReadAtEveryWidthAsTheirFullValueCastDown) {
  struct Case {
    const char *expression;
    int16_t asShort;
    int32_t asInteger;
    int64_t asInt64;
  };
  const Case cases[] = {
      {"CAST(-7 AS SMALLINT)", -7, -7, -7},
      {"CAST(-32768 AS SMALLINT)", -32768, -32768, -32768},
      {"CAST(70000 AS INTEGER)", 4464, 70000, 70000},
      {"CAST(-2147483648 AS INTEGER)", 0, INT32_MIN, INT32_MIN},
      {"CAST(5000000000 AS BIGINT)", -3584, 705032704, 5000000000LL},
      {"CAST(-9223372036854775807 AS BIGINT)", 1, 1, -9223372036854775807LL},
      {"CAST(NULL AS INTEGER)", 0, 0, 0},
      {"CAST(NULL AS BIGINT)", 0, 0, 0},
      {"'123'", 123, 123, 123},
  };
  test::TempDatabase temp;
  QStringList columns;
  for (const Case &c : cases)
    columns << QLatin1String(c.expression);
  SelectCursor q = temp.db().Select(
      QStringLiteral("SELECT %1 FROM RDB$DATABASE;").arg(columns.join(QStringLiteral(", "))));
  ASSERT_FALSE(q->Eof());
  for (int i = 0; i < int(std::size(cases)); ++i) {
    EXPECT_EQ(q->Field(i).AsShort(), cases[i].asShort) << cases[i].expression;
    EXPECT_EQ(q->Field(i).AsInteger(), cases[i].asInteger) << cases[i].expression;
    EXPECT_EQ(q->Field(i).AsInt64(), cases[i].asInt64) << cases[i].expression;
  }
}

} // namespace
