/*
 * Turns typed text into an address and an address back into text or into the bytes of a selection.
 * Parsing leaves an omitted or starred part unset; the text form then drops it or writes a star,
 * and the selection fills it with ones. The manufacturer is held packed, so parsing packs its
 * letters and the text form unpacks them.
 */
#include "SecondaryAddress.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// EN 13757-3: each letter is 5 bits of (letter - 64), the first one highest.
uint16_t packManufacturer(const QString &letters) {
  uint16_t packed = 0;
  // "ABC" gives 1, 2, 3, packed as 1 * 1024 + 2 * 32 + 3 = 0x0443.
  for (const QChar c : letters)
    packed = uint16_t((packed << 5) | ((c.toLatin1() - 64) & 0x1F));
  return packed;
}

QString unpackManufacturer(uint16_t packed) {
  QString letters;
  for (int shift = 10; shift >= 0; shift -= 5)
    letters += QChar(char(((packed >> shift) & 0x1F) + 64));
  return letters;
}

QString hex2(uint8_t value) {
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::array<uint8_t, 8> TSecondaryAddress::SelectionBytes() const {
  std::array<uint8_t, 8> bytes{};
  const auto nibble = [&](int k) { return uint8_t(QStringLiteral("0123456789ABCDEF").indexOf(digits.at(k))); };
  // Pairs are taken from the end: "12345678" becomes 78 56 34 12. All eight digits must be
  // present.
  for (int pair = 0; pair < 4; ++pair)
    bytes[size_t(pair)] = uint8_t(nibble(6 - 2 * pair) << 4 | nibble(7 - 2 * pair));
  const uint16_t man = manufacturer.value_or(0xFFFF);
  bytes[4] = uint8_t(man & 0xFF);
  bytes[5] = uint8_t(man >> 8);
  bytes[6] = version.value_or(0xFF);
  bytes[7] = medium.value_or(0xFF);
  return bytes;
}

QString TSecondaryAddress::Text() const {
  QString text = digits;
  if (manufacturer || version || medium)
    text += QLatin1Char('-') + (manufacturer ? unpackManufacturer(*manufacturer) : QStringLiteral("*"));
  // A star holds the place of an unset part before a set one: medium 04 alone gives
  // "12345678-*-*-04", which parses back to the same address.
  if (version || medium)
    text += QLatin1Char('-') + (version ? hex2(*version) : QStringLiteral("*"));
  if (medium)
    text += QLatin1Char('-') + hex2(*medium);
  return text;
}

std::optional<TSecondaryAddress> ParseSecondaryAddress(const QString &text) {
  // The groups are nested, so a part can follow only when those before it are written, at least as
  // stars.
  static const QRegularExpression form(
      QStringLiteral("^([0-9]{8})(?:-([A-Z]{3}|\\*)(?:-([0-9A-F]{2}|\\*)(?:-([0-9A-F]{2}))?)?)?$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = form.match(text.trimmed());
  if (!match.hasMatch())
    return std::nullopt;
  TSecondaryAddress address;
  address.digits = match.captured(1);
  const QString man = match.captured(2).toUpper();
  if (!man.isEmpty() && man != QLatin1String("*"))
    address.manufacturer = packManufacturer(man);
  const QString version = match.captured(3);
  if (!version.isEmpty() && version != QLatin1String("*"))
    address.version = uint8_t(version.toUInt(nullptr, 16));
  const QString medium = match.captured(4);
  if (!medium.isEmpty())
    address.medium = uint8_t(medium.toUInt(nullptr, 16));
  return address;
}
