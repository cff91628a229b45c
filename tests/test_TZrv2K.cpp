#include "TZrv2K.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TDataRecord withDifes(std::initializer_list<uint8_t> stored, int ndife) {
  TDataRecord record;
  int i = 0;
  for (uint8_t b : stored)
    record.drh.dib.dife[i++] = b;
  record.drh.dib.ndife = ndife;
  return record;
}

TEST(TZrv2K, RecordChannel) {
  // `stored` is the DIF followed by every DIFE but the last, as the record walk keeps them.
  const struct {
    std::initializer_list<uint8_t> stored;
    int k;
    int channel;
  } cases[] = {
      {{}, 0, 1},
      {{0x84}, 1, 2},
      {{0x84, 0x80}, 2, 3},
      {{0x84, 0xC0}, 2, 4},
      {{0x84, 0x81}, 2, 0},
      {{0x84, 0x80, 0x80}, 3, 5},
      {{0x84, 0xC0, 0x80}, 3, 6},
      {{0x84, 0x80, 0xC0}, 3, 7},
      {{0x84, 0xC0, 0x90}, 3, 8},
      {{0x84, 0x90, 0x80}, 3, 0},
      {{0x84, 0x80, 0x80, 0x80}, 4, 9},
      {{0x84, 0xC0, 0x80, 0x85}, 4, 10},
      {{0x84, 0x80, 0xC0, 0x80}, 4, 11},
      {{0x84, 0x90, 0xC0, 0x85}, 4, 12},
      {{0x84, 0x80, 0x80, 0xC0}, 4, 13},
      {{0x84, 0x80, 0xC0, 0xC0}, 4, 0},
      {{0x84, 0x80, 0x80, 0x80, 0x80}, 5, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TZrv2K::RecordChannel(withDifes(c.stored, c.k)), c.channel) << "k=" << c.k;
}

// Decodes user data (header + records) the way the reader does.
struct Decoded {
  TZRV2KRealRec record;
  uint64_t fields = 0;
  std::array<uint8_t, FieldCount> units{};
};

Decoded decode(const QByteArray &records) {
  const QByteArray header = QByteArray::fromHex("78563412"
                                                "2D2C"
                                                "01"
                                                "04"
                                                "00"
                                                "00"
                                                "0000");
  const QByteArray userData = header + records;
  TMBus frame(mfLong);
  frame.SetAnyBytes({reinterpret_cast<const uint8_t *>(userData.constData()), size_t(userData.size())},
                    uint8_t(userData.size()));
  TDataVariable parsed;
  frame.DataVariableParse(&parsed);
  TCounterData meter;
  meter.address = 7;
  TZrv2K reader(TAbstructCounter::nkRS232);
  reader.SetCData(&meter);
  Decoded result;
  reader.DecodeRealRec(parsed, result.record);
  result.fields = reader.FieldSet();
  result.units = reader.UnitCodes();
  return result;
}

TEST(TZrv2K, DecodeRealRecFillsFieldsBitsAndUnitCodes) {
  const Decoded d = decode(
      QByteArray::fromHex("0406E8030000"   // E1 = 1000, kWh
                          "844006D0070000" // E2 = 2000 (DIFE with a device-unit bit: channel 2)
                          "02591A0A"       // T1 = 2586 (flow temperature, DIF exactly 02)
                          "8200591A0A"     // T3: the same VIF with a DIFE
                          "04740A000000"   // duration on channel 1: no field
                          "04FB0105000000" // E1 again in the energy extension table: unit code of the byte after FB
                          "02FD170300"     // ERROR1 = 3
                          "042481510100"   // TRUN = 86401
                          "046D2A0B3B13"   // 2026-03-27? date and time
                          ));
  EXPECT_EQ(d.record.Number.text(), QStringLiteral("0012345678"));
  EXPECT_EQ(d.record.Address, 7);
  EXPECT_EQ(d.record.E1, 5.0);
  EXPECT_EQ(d.record.E2, 2000.0);
  EXPECT_EQ(d.record.T1, 2586.0);
  EXPECT_EQ(d.record.T3, 2586.0);
  EXPECT_EQ(d.record.Error1, 3);
  EXPECT_EQ(d.record.Trun, 86401);
  EXPECT_EQ(d.record.TSUM1, 0);
  const uint64_t expected = 1ull << 0 | 1ull << 1 | 1ull << 2 | 1ull << 18 | 1ull << 20 | 1ull << 28 | 1ull << 32;
  EXPECT_EQ(d.fields, expected);
  EXPECT_EQ(d.units[1], 0x01); // the extension code after 0xFB, from the later record
  EXPECT_EQ(d.units[2], 0x06);
  EXPECT_EQ(d.units[18], 0x59);
  EXPECT_EQ(d.units[28], 0xFD);
  EXPECT_EQ(d.units[36], 0x00);
  EXPECT_TRUE(d.record.DandT.isValid());
}

TEST(TZrv2K, ADateWithoutDayAndMonthIsNoDate) {
  const Decoded d = decode(QByteArray::fromHex("046D0B0C0000"
                                               "0406E8030000"));
  EXPECT_FALSE(d.record.DandT.isValid());
  EXPECT_EQ(d.fields & 1, 1u);
  EXPECT_EQ(d.record.E1, 1000.0);
}

TEST(TZrv2K, WideCodingsGiveTheirValuesAndRecordsWithoutANumberLeaveTheFieldAbsent) {
  const Decoded d = decode(QByteArray::fromHex("060600 10A5D4E800"    // E1, 48-bit integer: 10^12
                                               "8E4006 129078563412"  // E2, 12-digit BCD: 123456789012
                                               "0D5902 4142"          // T1 as text: no number
                                               "8F005911223344556677" // T3 with a special-function coding: no number
                                               ));
  EXPECT_EQ(d.record.E1, 1e12);
  EXPECT_EQ(d.record.E2, 123456789012.0);
  EXPECT_EQ(d.fields, 1ull << 1 | 1ull << 2);
  EXPECT_EQ(d.units[18], 0x00);
}

} // namespace
