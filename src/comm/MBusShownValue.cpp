/*
 * Picks how a decoded record is shown, from the coding in its DIF's low four bits and its VIF.
 * Variable-length data is handled first, then dates, then BCD in error state; what remains goes to
 * TMBus as a number. The order matters, since a date field or error digits reaching that last step
 * would be treated as a plain number.
 */
#include "MBusShownValue.h"

#include "MBusTypeFDate.h"
#include "TMBus.h"

namespace {

constexpr uint8_t CodingVariableLength = 13;
constexpr uint8_t FunctionErrorState = 3;

// Bytes 34 12 give 0x1234.
uint64_t littleEndian(const uint8_t *bytes, int count) {
  uint64_t value = 0;
  for (int k = count; k-- > 0;)
    value = value << 8 | bytes[k];
  return value;
}

bool hasHexDigit(const uint8_t *bytes, int count) {
  for (int k = 0; k < count; ++k)
    if ((bytes[k] & 0x0F) > 9 || (bytes[k] >> 4) > 9)
      return true;
  return false;
}

// An invalid time keeps its raw bytes visible as hex instead of an empty text.
TShownValue dateValue(const QDateTime &time, const char *format, const TDataRecord &record, int bytes) {
  if (!time.isValid())
    return {TShownKind::InvalidDate, HexMostSignificantFirst(record.data, bytes), 0};
  return {TShownKind::Date, time.toString(QString::fromLatin1(format)), 0};
}

// A variable-length field: LVAR byte, then the payload.
TShownValue variableLength(const TDataRecord &record) {
  if (record.data_len < 1)
    return {};
  const uint8_t lvar = record.data[0];
  const uint8_t *payload = record.data + 1;
  // The payload length comes from the stored data, not from LVAR, which only selects the kind
  // here. A field of just the LVAR byte gives length 0, hence an empty text or zero.
  const int length = std::min(record.data_len, int(TDataRecord::DataCapacity)) - 1;
  if (lvar <= 0xBF) {
    QString text;
    for (int k = length; k-- > 0;)
      text += QLatin1Char(char(payload[k]));
    return {TShownKind::Text, text, 0};
  }
  if (lvar <= 0xC9 || (lvar >= 0xD0 && lvar <= 0xD9)) {
    double value = 0;
    // Each byte holds two decimal digits, the last byte the highest: 34 12 gives 12 * 100 + 34 =
    // 1234. LVAR 0xD0 to 0xD9 makes it negative.
    for (int k = length; k-- > 0;)
      value = value * 100 + (payload[k] >> 4) * 10 + (payload[k] & 0x0F);
    return {TShownKind::Number, {}, lvar >= 0xD0 ? -value : value};
  }
  return {TShownKind::Hex, HexMostSignificantFirst(payload, length), 0};
}

} // namespace

QString HexMostSignificantFirst(const uint8_t *bytes, int count) {
  QString text;
  for (int k = count; k-- > 0;) {
    if (!text.isEmpty())
      text += QLatin1Char(' ');
    text += QString::number(bytes[k], 16).toUpper().rightJustified(2, QLatin1Char('0'));
  }
  return text;
}

TShownValue ShownValueOf(const TDataRecord &record) {
  const uint8_t coding = record.drh.dib.dif & 0x0F;
  // Drops the extension bit, so 0xEC is treated as 0x6C.
  const uint8_t vif = record.drh.vib.vif & 0x7F;
  if (coding == CodingVariableLength)
    return variableLength(record);
  if (vif == 0x6C && coding == 2)
    return dateValue(QDateTime(DecodeTypeGDate(uint16_t(littleEndian(record.data, 2))), QTime(0, 0), Qt::UTC),
                     "yyyy-MM-dd", record, 2);
  if (vif == 0x6D && coding == 4)
    return dateValue(DecodeTypeFDate(uint32_t(littleEndian(record.data, 4))), "yyyy-MM-ddTHH:mm", record, 4);
  if (vif == 0x6D && coding == 6)
    return dateValue(DecodeTypeIDate(littleEndian(record.data, 6)), "yyyy-MM-ddTHH:mm:ss", record, 6);
  const bool bcd = (coding >= 9 && coding <= 12) || coding == 14;
  if (bcd && ((record.drh.dib.dif >> 4) & 3) == FunctionErrorState) {
    // Codings 9 to 12 take 1 to 4 bytes, coding 14 takes 6.
    const int bytes = coding == 14 ? 6 : coding - 8;
    // Error-state BCD with decimal digits only falls through and is shown as a number.
    if (hasHexDigit(record.data, bytes)) {
      QString digits = HexMostSignificantFirst(record.data, bytes);
      return {TShownKind::Hex, digits.remove(QLatin1Char(' ')), 0};
    }
  }
  const TRecordNumber number = TMBus::DataRecordNumber(record);
  if (!number.present)
    return {};
  return {TShownKind::Number, {}, number.real};
}
