/*
 * Turns hex text into bytes in one pass, taking two digits at a time unless whitespace or the end
 * follows the first.
 */
#include "MBusHexText.h"

#include <cctype>

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool HexTextToBytes(QByteArrayView text, QByteArray &bytes) {
  bytes.clear();
  qsizetype i = 0;
  while (i < text.size()) {
    if (isSpace(text[i])) {
      ++i;
      continue;
    }
    const int high = hexDigit(text[i++]);
    if (high < 0)
      return false;
    // "683" gives 0x68, 0x03, while "6 8" gives 0x06, 0x08.
    if (i == text.size() || isSpace(text[i])) {
      bytes.append(char(high));
      continue;
    }
    // A bad second digit drops the first too: "68 1x" leaves only 0x68.
    const int low = hexDigit(text[i++]);
    if (low < 0)
      return false;
    bytes.append(char(high << 4 | low));
  }
  return true;
}
