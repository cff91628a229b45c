#pragma once
// A meter's secondary address (EN 13757-3): its 8-digit identification number, and optionally
// its manufacturer, version and medium. Written "12345678", "12345678-ABC" or
// "12345678-ABC-01-04" (version and medium as two hex digits each); a part left out matches any.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct TSecondaryAddress {
  // The identification digits, '0'-'9' or 'F' where any digit matches (a wildcard search).
  QString digits = QStringLiteral("FFFFFFFF");
  std::optional<uint16_t> manufacturer; // the packed three letters of the data header
  std::optional<uint8_t> version;
  std::optional<uint8_t> medium;

  // The 8 bytes of a selection (CI 0x52): ID in BCD least significant first, manufacturer,
  // version, medium; 0xF nibbles, 0xFFFF and 0xFF where any matches.
  std::array<uint8_t, 8> SelectionBytes() const;
  QString Text() const;
  bool operator==(const TSecondaryAddress &) const = default;
};

// The address of a text as a user writes it (surrounding spaces ignored); none when it is not
// one. Only the digits, never wildcards, are taken from a user.
std::optional<TSecondaryAddress> ParseSecondaryAddress(const QString &text);

// Characters COUNTER.SECONDARY keeps: the longest text form.
constexpr int MaxSecondaryText = 18;
