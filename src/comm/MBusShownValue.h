#pragma once
// A record's value as a reader of the telegram sees it: a number, a text (variable-length ASCII,
// sent last character first), hex digits (binary variable-length data, BCD during an error state
// that holds A-F digits), a date, or a date field that names no real time.

#include "MBusDataRecords.h"

#include <QString>

enum class TShownKind { None, Number, Text, Hex, Date, InvalidDate };

struct TShownValue {
  TShownKind kind = TShownKind::None;
  // Text and Hex: the text shown; Date: ISO 8601 ("2014-03-12T14:23", seconds where the type has
  // them); InvalidDate: the field's bytes as hex, most significant first.
  QString text;
  double number = 0; // Number: the raw value, unscaled
};

TShownValue ShownValueOf(const TDataRecord &record);

// Bytes as upper-case hex pairs separated by blanks, last byte first (most significant first for
// the little-endian fields of M-Bus).
QString HexMostSignificantFirst(const uint8_t *bytes, int count);
