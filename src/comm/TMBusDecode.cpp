// Splitting the user data of a variable data structure into records, the fixed data structure,
// and turning one record's data field into a number.

#include "TMBus.h"

#include "MBusValueMeaning.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr size_t HeaderSize = 12;
constexpr size_t FixedDataSize = 16;
// EN 13757-3 allows ten DIFEs (and ten VIFEs) per record.
constexpr int32_t MaxExtensions = 10;

constexpr uint8_t DifVendorData = 0x0F;
constexpr uint8_t DifVendorDataMoreFollows = 0x1F;
constexpr uint8_t DifIdleFiller = 0x2F;
constexpr uint8_t VifPlainText = 0x7C;
constexpr uint8_t CodingVariableLength = 13;
constexpr uint8_t CodingSpecialFunction = 15;

// Data-field length of each DIF coding; variable length (13) is sized by its LVAR byte instead.
constexpr uint8_t CodingLength[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 7};

// Payload bytes that follow an LVAR byte; -1 for the reserved values, whose length is unknown.
int lvarPayload(uint8_t lvar) {
  if (lvar <= 0xBF)
    return lvar; // text
  if (lvar <= 0xC9)
    return lvar - 0xC0; // positive BCD
  if (lvar >= 0xD0 && lvar <= 0xD9)
    return lvar - 0xD0; // negative BCD
  if (lvar >= 0xE0 && lvar <= 0xEF)
    return lvar - 0xE0; // binary number
  if (lvar >= 0xF0 && lvar <= 0xF4)
    return 4 * (lvar - 0xEC);
  if (lvar == 0xF5)
    return 48;
  if (lvar == 0xF6)
    return 64;
  return -1;
}

// Walks an extension chain from position i (a DIF/VIF or an extension byte) to just past its first
// byte without the extension bit, keeping every byte that has the bit. False when the chain runs
// past the data or is longer than the standard allows; the record is then unusable.
bool gatherChain(std::span<const uint8_t> ud, size_t &i, uint8_t (&store)[11], int32_t &count) {
  for (;;) {
    if (i >= ud.size())
      return false;
    const uint8_t b = ud[i++];
    if (!(b & 0x80))
      return true;
    if (count == MaxExtensions)
      return false;
    store[count++] = b;
  }
}

// A plain-text unit: the VIF, a length byte and that many characters (last one first), then the
// VIFEs when the VIF has the extension bit.
bool takePlainTextVif(std::span<const uint8_t> ud, size_t &i, TValueInformationBlock &vib) {
  ++i;
  if (i >= ud.size())
    return false;
  const size_t textLength = ud[i++];
  if (textLength > ud.size() - i)
    return false;
  for (size_t k = 0; k < textLength; ++k)
    vib.unitText[k] = char(ud[i + textLength - 1 - k]);
  vib.unitTextLength = int32_t(textLength);
  i += textLength;
  if (!(vib.vif & 0x80))
    return true;
  vib.vife[0] = vib.vif;
  vib.nvife = 1;
  const size_t first = i;
  if (!gatherChain(ud, i, vib.vife, vib.nvife))
    return false;
  vib.firstVife = ud[first];
  return true;
}

void keepData(TDataRecord &rec, std::span<const uint8_t> field) {
  rec.data_len = int32_t(field.size());
  std::copy_n(field.begin(), std::min(field.size(), size_t(TDataRecord::DataCapacity)), rec.data);
}

constexpr uint8_t VifDate = 0x6C;     // type G
constexpr uint8_t VifDateTime = 0x6D; // types F, I and J
constexpr uint8_t VifFirstExtension = 0xFD;
constexpr uint8_t VifeErrorFlags = 0x17; // type D bit fields
constexpr uint8_t VifeDigitalOutput = 0x1A;
constexpr uint8_t VifeDigitalInput = 0x1B;

// Dates, times and bit fields are bit patterns, not numbers of type B: a set top bit is no minus.
bool carriesBitPattern(const TDataRecord &rec) {
  const TValueInformationBlock &vib = rec.drh.vib;
  const uint8_t vif = vib.vif & 0x7F;
  if (vif == VifDate || vif == VifDateTime)
    return true;
  if (vib.vif != VifFirstExtension)
    return false;
  const uint8_t vife = vib.firstVife & 0x7F;
  return vife == VifeErrorFlags || vife == VifeDigitalOutput || vife == VifeDigitalInput;
}

uint64_t littleEndian(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t k = bytes.size(); k-- > 0;)
    value = value << 8 | bytes[k];
  return value;
}

// Type B: little-endian two's complement of any width up to 64 bits.
int64_t signedInteger(std::span<const uint8_t> bytes) {
  uint64_t value = littleEndian(bytes);
  const size_t bits = bytes.size() * 8;
  if (bits > 0 && bits < 64 && (value >> (bits - 1) & 1))
    value |= ~uint64_t(0) << bits;
  return int64_t(value);
}

// Type A, least significant byte first. An F in the top digit marks the other digits as negative;
// any other nibble is used as it is.
int64_t signedBcd(std::span<const uint8_t> bytes) {
  if (bytes.empty())
    return 0;
  const size_t top = bytes.size() - 1;
  const bool negative = (bytes[top] >> 4) == 0x0F;
  int64_t value = 0;
  for (size_t k = bytes.size(); k-- > 0;) {
    const int high = k == top && negative ? 0 : bytes[k] >> 4;
    value = value * 100 + high * 10 + (bytes[k] & 0x0F);
  }
  return negative ? -value : value;
}

// The whole number of every coding but the real, variable length and special functions.
int64_t wholeNumber(const TDataRecord &rec) {
  const uint8_t coding = rec.drh.dib.dif & 0x0F;
  const std::span<const uint8_t> field = std::span(rec.data).first(CodingLength[coding]);
  switch (coding) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 6:
  case 7: return carriesBitPattern(rec) ? int64_t(littleEndian(field)) : signedInteger(field);
  case 9:
  case 10:
  case 11:
  case 12:
  case 14: return signedBcd(field);
  default: return 0; // no data, selection for readout
  }
}

// Shortest text that reads back as the same float, so nothing is lost on the way to a double.
struct FloatText {
  char text[32];
  size_t length;
};

FloatText floatText(float value) {
  FloatText result;
  const auto end = std::to_chars(result.text, result.text + sizeof result.text, value);
  result.length = size_t(end.ptr - result.text);
  return result;
}

} // namespace

int32_t TMBus::DataVariableParse(TDataVariable *data) const {
  if (!data)
    return -1;
  const std::span<const uint8_t> ud = userData();
  uint8_t head[HeaderSize] = {};
  std::copy_n(ud.begin(), std::min(ud.size(), HeaderSize), head);
  TDataVariableHeader &h = data->header;
  h = {};
  std::copy_n(head, 4, h.id_bcd);
  std::copy_n(head + 4, 2, h.manufacturer);
  h.version = head[6];
  h.medium = head[7];
  h.access_no = head[8];
  h.status = head[9];
  std::copy_n(head + 10, 2, h.signature);

  data->nrecords = 0;
  data->nintact = 0;
  data->damagedAt = -1;
  // A damaged answer keeps what was read before the damage for display, but yields no records.
  const auto damaged = [data](size_t at) {
    data->nintact = data->nrecords;
    data->nrecords = 0;
    data->damagedAt = int32_t(at);
    return -1;
  };
  if (ud.size() < HeaderSize)
    return ud.empty() ? 0 : damaged(0);
  size_t i = HeaderSize;
  while (i < ud.size()) {
    if (data->nrecords == TDataVariable::RecordCapacity)
      return damaged(i);
    TDataRecord &rec = data->rec[data->nrecords];
    rec = {};
    const size_t start = i;
    const uint8_t dif = ud[i];
    rec.drh.dib.dif = dif;
    if (dif == DifIdleFiller) {
      ++i;
      continue;
    }
    if (dif == DifVendorData || dif == DifVendorDataMoreFollows) {
      // Vendor data run to the end; the entry stays uncounted but keeps them.
      keepData(rec, ud.subspan(i + 1));
      return 0;
    }
    if (!gatherChain(ud, i, rec.drh.dib.dife, rec.drh.dib.ndife) || i >= ud.size())
      return damaged(start);
    if (rec.drh.dib.ndife > 0)
      rec.drh.dib.lastDife = ud[i - 1];
    TValueInformationBlock &vib = rec.drh.vib;
    vib.vif = ud[i];
    bool chainOk = false;
    if ((vib.vif & 0x7F) == VifPlainText) {
      chainOk = takePlainTextVif(ud, i, vib);
    } else {
      if ((vib.vif & 0x80) && i + 1 < ud.size())
        vib.firstVife = ud[i + 1];
      chainOk = gatherChain(ud, i, vib.vife, vib.nvife);
    }
    if (!chainOk)
      return damaged(start);
    if (vib.nvife > 0)
      vib.lastVife = ud[i - 1];
    const uint8_t coding = dif & 0x0F;
    size_t length = CodingLength[coding];
    if (coding == CodingVariableLength) {
      if (i >= ud.size())
        return damaged(start);
      const int payload = lvarPayload(ud[i]);
      if (payload < 0)
        return damaged(start);
      length = 1 + size_t(payload); // the LVAR byte is part of the data field
    }
    if (length > ud.size() - i)
      return damaged(start);
    keepData(rec, ud.subspan(i, length));
    i += length;
    ++data->nrecords;
  }
  // No stale entry from an earlier parse may pose as vendor data behind the last record.
  if (data->nrecords < TDataVariable::RecordCapacity)
    data->rec[data->nrecords] = {};
  return 0;
}

int32_t TMBus::DataFixedParse(TDataFixed *data) const {
  if (!data)
    return -1;
  const std::span<const uint8_t> ud = userData();
  uint8_t fixed[FixedDataSize] = {};
  std::copy_n(ud.begin(), std::min(ud.size(), FixedDataSize), fixed);
  *data = {};
  if (FFrame.CIF == mciFixedDataMsbFirst)
    for (const int field : {0, 8, 12})
      std::reverse(fixed + field, fixed + field + 4);
  std::copy_n(fixed, 4, data->id_bcd);
  data->tx_cnt = fixed[4];
  data->status = fixed[5];
  data->cnt1_type = fixed[6];
  data->cnt2_type = fixed[7];
  std::copy_n(fixed + 8, 4, data->cnt1_val);
  std::copy_n(fixed + 12, 4, data->cnt2_val);
  return ud.size() == FixedDataSize ? 0 : -1;
}

int32_t TMBus::DataBcdDecode(std::span<const uint8_t> bytes, int32_t count) {
  // Plain digits without a sign, as identification numbers and the fixed structure's counters are.
  // Eight digits are all a 32-bit result can hold.
  const size_t n = std::min({size_t(std::max(count, 0)), bytes.size(), size_t(4)});
  uint32_t value = 0;
  for (size_t k = n; k-- > 0;)
    value = value * 100 + (bytes[k] >> 4) * 10 + (bytes[k] & 0x0F);
  return int32_t(value);
}

int32_t TMBus::DataIntDecode(std::span<const uint8_t> bytes, int32_t count) {
  const size_t n = std::min({size_t(std::max(count, 0)), bytes.size(), size_t(4)});
  return int32_t(signedInteger(bytes.first(n)));
}

float TMBus::DataFloatDecode(std::span<const uint8_t, 4> bytes) {
  const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24;
  return std::bit_cast<float>(bits);
}

QString TMBus::DataRecordDecode(const TDataRecord &drecord) {
  const int coding = drecord.drh.dib.dif & 0x0F;
  if (coding == 5) {
    const FloatText text = floatText(DataFloatDecode(std::span<const uint8_t, 4>(drecord.data, 4)));
    return QString::fromLatin1(text.text, qsizetype(text.length));
  }
  const TRecordNumber number = DataRecordNumber(drecord);
  return number.present ? QString::number(number.integer) : QString();
}

QString TMBus::DataRecordValue(const TDataRecord &drecord) {
  return DataRecordDecode(drecord);
}

TRecordNumber TMBus::DataRecordNumber(const TDataRecord &drecord) {
  const int coding = drecord.drh.dib.dif & 0x0F;
  if (coding == CodingVariableLength || coding == CodingSpecialFunction)
    return {}; // no number to give: a 0 here would be stored as a real reading
  if (coding != 5) {
    const int64_t value = wholeNumber(drecord);
    return TRecordNumber{true, value, double(value)};
  }
  // What the real's text reads as: a fraction or an exponent is no integer, and "-nan" is no
  // number at all.
  const float value = DataFloatDecode(std::span<const uint8_t, 4>(drecord.data, 4));
  const FloatText text = floatText(value);
  const char *end = text.text + text.length;
  TRecordNumber number{true, 0, 0};
  if (std::isnan(value)) {
    number.real = std::signbit(value) ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    return number;
  }
  std::from_chars(text.text, end, number.real);
  int64_t integer = 0;
  const auto read = std::from_chars(text.text, end, integer);
  if (read.ec == std::errc() && read.ptr == end)
    number.integer = integer;
  return number;
}

QString TMBus::DataRecordUnit(const TDataRecord &drecord) {
  const TValueInformationBlock &vib = drecord.drh.vib;
  QString unit;
  if (vib.vif == 0xFD)
    unit = VifeFdLookup(vib.firstVife);
  else if (vib.vif == 0xFB)
    unit = VifeFbLookup(vib.firstVife);
  else if ((vib.vif & 0x7F) == VifPlainText)
    unit = QString::fromLatin1(vib.unitText, vib.unitTextLength);
  else
    unit = VifUnitLookup(vib.vif);
  for (const QString &extension : ValueMeaningOf(vib).extensions)
    unit += QStringLiteral(", ") + extension;
  return unit;
}
