// Readable line-by-line dumps of decoded user data, for diagnostics and `zrv2cli decode`.

#include "TMBus.h"

#include <algorithm>

namespace {

const QString Dashes(36, QLatin1Char('-'));

// A byte field widens to qint64 here and so prints as decimal digits: 0x2F gives "47".
QString num(qint64 value) {
  return QString::number(value);
}

// Bits 4 and 5 of the DIF hold the function: 0x14 gives 1, a maximum value.
QString functionText(uint8_t dif) {
  switch ((dif >> 4) & 3) {
  case 0: return QStringLiteral("Instantaneous value");
  case 1: return QStringLiteral("Maximum value");
  case 2: return QStringLiteral("Minimum value");
  default: return QStringLiteral("Value during error state");
  }
}

// The whole byte is compared, because the low nibble 0x0F alone would also match the idle filler
// 0x2F.
bool isVendorData(uint8_t dif) {
  return dif == 0x0F || dif == 0x1F;
}

// The vendor-data entry that a parse leaves uncounted behind the last record, if there is one.
const TDataRecord *vendorEntry(const TDataVariable &data) {
  // The count serves as an index below, and a full table has no slot behind its last record.
  if (data.nrecords < 0 || data.nrecords >= TDataVariable::RecordCapacity)
    return nullptr;
  // A parse that ends without vendor data blanks this slot, so its DIF reads 0 and nothing is
  // reported.
  const TDataRecord &rec = data.rec[data.nrecords];
  return isVendorData(rec.drh.dib.dif) ? &rec : nullptr;
}

// A null text means that the coding carries no number; it is worded differently so that it can't
// be mistaken for a reading of 0.
QString valueText(const TDataRecord &rec) {
  const QString value = TMBus::DataRecordValue(rec);
  return value.isNull() ? QStringLiteral("(no number)") : value;
}

int recordCount(const TDataVariable &data) {
  return std::clamp(data.nrecords, 0, TDataVariable::RecordCapacity);
}

} // namespace

// The manufacturer appears twice: first its two bytes in decimal, high byte first and unseparated
// (0x43, 0x04 gives "467"), then as letters.
void TMBus::DataVariableHeaderPrint(const TDataVariableHeader &header) {
  FOutRes << "ID           = " + num(DataBcdDecode(header.id_bcd, 4))
          << "Manufacturer = " + num(header.manufacturer[1]) + num(header.manufacturer[0])
          << "Manufacturer = " + DecodeManufacturer(header.manufacturer[0], header.manufacturer[1])
          << "Version      = " + num(header.version)
          << "Medium       = " + DataVariableMediumLookup(header.medium) + " " + num(header.medium)
          << "Access #     = " + num(header.access_no) << "Status       = " + num(header.status)
          << "Signature    = " + num(header.signature[0]) + " " + num(header.signature[1]);
}

// The short form prints counted records alone; a vendor-data entry behind them is left out.
void TMBus::LitleDataVariablePrint(const TDataVariable &data) {
  DataVariableHeaderPrint(data.header);
  FOutRes << Dashes;
  for (int k = 0; k < recordCount(data); ++k) {
    const TDataRecord &rec = data.rec[k];
    FOutRes << "DIF   = " + num(rec.drh.dib.dif) << "VIF   = " + num(rec.drh.vib.vif) << "Value = " + valueText(rec)
            << "Type  = " + DataRecordUnit(rec) << Dashes;
  }
}

void TMBus::DataVariablePrint(const TDataVariable &data) {
  DataVariableHeaderPrint(data.header);
  const int count = recordCount(data);
  const TDataRecord *vendor = vendorEntry(data);
  // When vendor is set, count equals nrecords, so the one extra pass lands exactly on the vendor
  // entry.
  for (int k = 0; k < count + (vendor ? 1 : 0); ++k) {
    const TDataRecord &rec = data.rec[k];
    const uint8_t dif = rec.drh.dib.dif;
    FOutRes << "DIF           = " + num(dif) << QStringLiteral("DIF.Extension = ") + ((dif & 0x80) ? "Yes" : "No")
            << "DIF.Function  = " + functionText(dif) << "DIF.Data      = " + num(dif & 0x0F);
    if (isVendorData(dif)) {
      FOutRes << "DEBUG: VENDOR DATA [size=" + num(rec.data_len) + "]";
      // Only the bytes the record kept; data_len counts the whole tail.
      const int kept = std::clamp(rec.data_len, 0, TDataRecord::DataCapacity);
      for (int b = 0; b < kept; ++b)
        FOutRes << num(rec.data[b]);
      // Vendor bytes have no VIF or coding to interpret, so the value and unit lines are skipped.
      continue;
    }
    FOutRes << "Value = " + valueText(rec) << "Type = " + DataRecordUnit(rec) << "DATA LENGTH = " + num(rec.data_len);
  }
}

void TMBus::DataFixedPrint(const TDataFixed &data) {
  // Bit 7 of the status says the counters are binary rather than BCD.
  const auto counter = [&](const uint8_t(&value)[5]) {
    // The same bytes 10 00 00 00 (hex) read as 16 in binary and as 10 in BCD. The array has five
    // bytes, of which the parse fills four.
    return num((data.status & 0x80) ? DataIntDecode(value, 4) : DataBcdDecode(value, 4));
  };
  // Both medium lines show the same text, since one medium code is spread over the two counter
  // type bytes.
  FOutRes << "ID       = " + num(DataBcdDecode(data.id_bcd, 4)) << "Access # = " + num(data.tx_cnt)
          << "Status   = " + num(data.status) << "Function = " + DataFixedFunction(data.status)
          << "Medium1  = " + DataFixedMedium(data) << "Unit1    = " + DataFixedUnit(data.cnt1_type)
          << "Counter1 = " + counter(data.cnt1_val) << "Medium2  = " + DataFixedMedium(data)
          << "Unit2    = " + DataFixedUnit(data.cnt2_type) << "Counter2 = " + counter(data.cnt2_val);
}
