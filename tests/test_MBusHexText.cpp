// Hex text of telegrams, with the spacing and line-end variants that real trace files have.

#include "MBusHexText.h"

#include <gtest/gtest.h>

TEST(MBusHexText, Reads) {
  struct Case {
    const char *text;
    bool ok;
    QByteArray bytes;
  } cases[] = {
      {"68 04 04", true, QByteArray::fromHex("680404")},
      {"68 04  04 \r\n\r\n\n", true, QByteArray::fromHex("680404")},
      {"6804 04", true, QByteArray::fromHex("680404")},
      {"e5 0a", true, QByteArray::fromHex("e50a")},
      {"D 68", true, QByteArray::fromHex("0d68")}, // a lone digit is one byte
      {"", true, {}},
      {"68 0x04", false, QByteArray::fromHex("68")},
      {"68 G4", false, QByteArray::fromHex("68")},
  };
  for (const Case &c : cases) {
    QByteArray bytes;
    EXPECT_EQ(HexTextToBytes(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}
