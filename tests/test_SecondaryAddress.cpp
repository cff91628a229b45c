// Secondary addresses as typed, written back, and as the 8 bytes of a selection.
#include "SecondaryAddress.h"

#include <gtest/gtest.h>

namespace {

// Upper-case pairs parted by blanks, the form in which the tables below write their bytes.
QString hex(const std::array<uint8_t, 8> &bytes) {
  return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toHex(' ').toUpper();
}

TEST(SecondaryAddress, TextsAreReadIntoTheirSelection) {
  struct Case {
    const char *typed;
    const char *written;
    const char *selection;
  };
  // "ZRV" packs to 0x6A56; a part left out selects any.
  const Case cases[] = {
      {"12345678", "12345678", "78 56 34 12 FF FF FF FF"},
      {" 00000001 ", "00000001", "01 00 00 00 FF FF FF FF"},
      {"12345678-zrv", "12345678-ZRV", "78 56 34 12 56 6A FF FF"},
      {"12345678-ZRV-01-04", "12345678-ZRV-01-04", "78 56 34 12 56 6A 01 04"},
      {"12345678-*-*-04", "12345678-*-*-04", "78 56 34 12 FF FF FF 04"},
  };
  for (const Case &c : cases) {
    const auto address = ParseSecondaryAddress(QString::fromLatin1(c.typed));
    // Must stop the test on failure, as the lines below dereference the optional.
    ASSERT_TRUE(address) << c.typed;
    EXPECT_EQ(address->Text(), QLatin1String(c.written)) << c.typed;
    // The digits go out in pairs, last pair first: 12345678 gives 78 56 34 12. The letters follow
    // low byte first, 0x6A56 as 56 6A, then one byte for each remaining part.
    EXPECT_EQ(hex(address->SelectionBytes()), QLatin1String(c.selection)) << c.typed;
    EXPECT_EQ(ParseSecondaryAddress(address->Text()), address) << c.typed;
  }
}

TEST(SecondaryAddress, WildcardDigitsSelectAnyDigitThere) {
  // Built by hand because the parser refuses F digits. Each F fills half a byte, so "20FFFFFF"
  // reversed by pairs is FF FF FF 20.
  TSecondaryAddress pattern;
  pattern.digits = QStringLiteral("20FFFFFF");
  EXPECT_EQ(hex(pattern.SelectionBytes()), QLatin1String("FF FF FF 20 FF FF FF FF"));
}

TEST(SecondaryAddress, TextsThatAreNoAddressAreRefused) {
  // Wrong digit counts, non-decimal digits, two letters instead of three, a one-digit part, a
  // fifth part, and a digit among the letters.
  for (const char *typed : {"", "1234567", "123456789", "1234567A", "FFFFFFFF", "12345678-AB", "12345678-ZRV-1",
                            "12345678-ZRV-01-04-05", "12345678-Z1V"})
    EXPECT_FALSE(ParseSecondaryAddress(QString::fromLatin1(typed))) << typed;
}

} // namespace
