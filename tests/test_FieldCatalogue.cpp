// The field catalogue, the mask-to-index rule and the unit divisors.

#include "FieldCatalogue.h"
#include "Options.h"

#include <gtest/gtest.h>

TEST(FieldCatalogue, FieldIndexOfMask) {
  EXPECT_EQ(FieldIndexOfMask(1), 0);
  EXPECT_EQ(FieldIndexOfMask(1ull << 47), 47);
  EXPECT_EQ(FieldIndexOfMask(6), 1);
  EXPECT_EQ(FieldIndexOfMask(0), 0);
  EXPECT_EQ(FieldIndexOfMask(1ull << 63), 63);
}

TEST(FieldCatalogue, EntriesReachTheirRecordFields) {
  // Writing through every entry's field lands in the field of that name, and nowhere else.
  TZRV2KRealRec rec;
  for (int k = 1; k < FieldCount; ++k) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(rec.*member)>;
          if constexpr (!std::is_same_v<T, QDateTime>)
            rec.*member = T(k);
        },
        FieldCatalogue[k].field);
  }
  EXPECT_EQ(rec.E1, 1);
  EXPECT_EQ(rec.SUBV2, 6);
  EXPECT_EQ(rec.pp1, 23);
  EXPECT_EQ(rec.Error3, 30);
  EXPECT_EQ(rec.T1run, 33);
  EXPECT_EQ(rec.TSUM, 35);
  EXPECT_EQ(rec.T34MIN, 47);
  EXPECT_TRUE(std::holds_alternative<QDateTime TZRV2KRealRec::*>(FieldCatalogue[0].field));

  EXPECT_EQ(FieldCatalogue[0].column, "DT");
  EXPECT_EQ(FieldCatalogue[6].column, "SUBV2");
  EXPECT_EQ(FieldCatalogue[33].column, "TRUN1");
  EXPECT_EQ(FieldCatalogue[35].form, TValueForm::None);
  EXPECT_EQ(FieldCatalogue[28].form, TValueForm::UInt16);
  EXPECT_EQ(ReadingTableName(tblDays), "ZRV2DAYSDATA");
  EXPECT_EQ(ReadingTableName(4), "");
}

TEST(FieldCatalogue, UnitDivisorForStoring) {
  const std::pair<int, double> cases[] = {
      {0, 10},   {8, 10},     {21, 10},   {29, 10},    {104, 10},  {149, 10}, {7, 100},   {15, 100},  {20, 100},
      {28, 100}, {89, 100},   {93, 100},  {101, 100},  {148, 100}, {6, 1000}, {14, 1000}, {19, 1000}, {27, 1000},
      {46, 1},   {147, 1000}, {5, 10000}, {13, 10000}, {2, 1},     {36, 1},   {255, 1}};
  for (const auto &[code, divisor] : cases)
    EXPECT_EQ(UnitDivisor(uint8_t(code), true), divisor) << code;
}

// The energy fields' code names the unit; the medium byte only where it does not, or to tell
// Gcal from GJ under the extension table's GJ code.
TEST(FieldCatalogue, EnergyUnitComesFromTheEnergyCodeBeforeTheMedium) {
  const struct {
    uint64_t mask;
    uint8_t e1Code, e2Code, medium;
    TEnergyType expected;
  } cases[] = {
      {0b011, 0x06, 0, 0x0C, etMWh},   // kWh on a medium that names nothing
      {0b011, 0x07, 0, 0x04, etMWh},   // the code wins over a medium saying GJ
      {0b011, 0x01, 0, 0x00, etMWh},   // extension table MWh
      {0b011, 0x0E, 0, 0x05, etGj},    // MJ wins over a medium saying Gcal
      {0b011, 0x09, 0, 0x00, etGj},    // extension table GJ
      {0b011, 0x08, 0, 0x05, etGk},    // the calculator's Gcal under the extension's GJ code
      {0b101, 0x06, 0x0E, 0x00, etGj}, // E1 absent: its stale code is not looked at
      {0b011, 0x3B, 0, 0x04, etGj},    // a code that names nothing: the medium's rule
      {0b001, 0x06, 0, 0x05, etGk},    // no energy field at all
      {0b011, 0x3B, 0, 0x0C, etNone},
  };
  for (const auto &c : cases) {
    std::array<uint8_t, FieldCount> codes{};
    codes[1] = c.e1Code;
    codes[2] = c.e2Code;
    EXPECT_EQ(EnergyUnitOf(c.mask, codes, c.medium), c.expected) << int(c.e1Code) << " " << int(c.medium);
  }
}

TEST(FieldCatalogue, UnitDivisorForDisplayFollowsTimeUnit) {
  const TTimeType saved = Opt.TType;
  for (const auto &[unit, seconds] : {std::pair{ttHour, 3600.0}, std::pair{ttDay, 86400.0}}) {
    Opt.TType = unit;
    for (int code : {32, 36, 116})
      EXPECT_EQ(UnitDivisor(uint8_t(code), false), seconds) << code;
    EXPECT_EQ(UnitDivisor(89, false), 1);
    EXPECT_EQ(UnitDivisor(6, false), 1);
  }
  Opt.TType = saved;
}
