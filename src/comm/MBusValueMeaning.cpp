/*
 * Turns the VIF and VIFE bytes of a decoded record into a quantity name, a unit, a power of ten
 * and a list of qualifiers. ValueMeaningOf takes the base meaning from one source: the record's
 * own unit text, one of the two extension tables, or the primary table. It then walks the
 * remaining chain in telegram order, naming each byte and folding the decimal factors and time
 * divisors into the exponent and unit. The tables are plain functions of one code and share no
 * changing state.
 */
#include "MBusValueMeaning.h"

namespace {

// Indexed by the low two bits of a code, so the order is part of the decoding: VIF 0x22 has low
// bits 2 and counts hours.
const char *const TimeUnits[4] = {"s", "min", "h", "d"};
// The same index for longer spans: code 0x6E after 0xFD has low bits 2 and counts months.
const char *const LongTimeUnits[4] = {"h", "d", "months", "years"};

// The unit may be empty, as for counters, which are still numbers to be scaled.
TValueMeaning measure(const char *quantity, const QString &unit, int exponent) {
  return {QString::fromLatin1(quantity), unit, exponent, true, {}};
}

// With measure false, ValueMeaningOf also leaves the empty unit alone when a "per time" VIFE
// follows.
TValueMeaning label(const char *quantity) {
  return {QString::fromLatin1(quantity), {}, 0, false, {}};
}

// Expects the VIF without its extension bit, because the last group compares the whole byte. Bits
// 3-6 choose the group and the low bits the exponent or time unit. VIF 0x13 is group 2 with n = 3,
// so the exponent is 3 - 6 = -3 and a raw 1234 means 1.234 m3.
TValueMeaning primaryMeaning(uint8_t vif) {
  const int n = vif & 7;
  const int nn = vif & 3;
  const QString time = QString::fromLatin1(TimeUnits[nn]);
  switch ((vif >> 3) & 0x0F) {
  case 0: return measure("Energy", "Wh", n - 3);
  case 1: return measure("Energy", "J", n);
  case 2: return measure("Volume", "m3", n - 6);
  case 3: return measure("Mass", "kg", n - 3);
  // Bit 2 splits the group into two quantities of four codes, which leaves the low two bits for
  // the time unit.
  case 4: return measure(vif & 4 ? "Operating time" : "On time", time, 0);
  case 5: return measure("Power", "W", n - 3);
  case 6: return measure("Power", "J/h", n);
  case 7: return measure("Volume flow", "m3/h", n - 6);
  case 8: return measure("Volume flow", "m3/min", n - 7);
  case 9: return measure("Volume flow", "m3/s", n - 9);
  case 10: return measure("Mass flow", "kg/h", n - 3);
  case 11: return measure(vif & 4 ? "Return temperature" : "Flow temperature", QStringLiteral("°C"), nn - 3);
  case 12:
    return vif & 4 ? measure("External temperature", QStringLiteral("°C"), nn - 3)
                   : measure("Temperature difference", "K", nn - 3);
  case 13:
    // Only 0x68-0x6B are pressures; 0x6C-0x6F are four separate codes told apart by nn.
    if (!(vif & 4))
      return measure("Pressure", "bar", nn - 3);
    switch (nn) {
    case 0: return label("Time point (date)");
    case 1: return label("Time point (date and time)");
    case 2: return measure("Units for H.C.A.", {}, 0);
    default: return label("Reserved");
    }
  case 14: return measure(vif & 4 ? "Actuality duration" : "Averaging duration", time, 0);
  default:
    // The codes 0x78-0x7F carry no scale. 0x7C does not get here, since ValueMeaningOf takes the
    // plain-text unit first, while 0x7B and 0x7D without the extension bit do and come out as
    // reserved.
    switch (vif) {
    case 0x78: return label("Fabrication number");
    case 0x79: return label("Enhanced identification");
    case 0x7A: return label("Bus address");
    case 0x7E: return label("Any VIF");
    case 0x7F: return label("Manufacturer specific");
    default: return label("Reserved");
    }
  }
}

// The first extension table (after VIF 0xFD).
TValueMeaning fdMeaning(uint8_t vife) {
  // The extension bit only says that another byte follows, so it is removed before the lookup:
  // 0x49 and 0xC9 are the same voltage code.
  const int code = vife & 0x7F;
  const int nn = vife & 3;
  const QString time = QString::fromLatin1(TimeUnits[nn]);
  const QString longTime = QString::fromLatin1(LongTimeUnits[nn]);
  if (code < 4)
    return measure("Credit", QStringLiteral("currency units"), nn - 3);
  if (code < 8)
    return measure("Debit", QStringLiteral("currency units"), nn - 3);
  if (code >= 0x24 && code <= 0x27)
    return measure("Storage interval", time, 0);
  if (code >= 0x2C && code <= 0x2F)
    return measure("Duration since last readout", time, 0);
  // Starts at 0x31, so 0x30 falls through to the unnamed label and seconds are not used for this
  // quantity.
  if (code >= 0x31 && code <= 0x33)
    return measure("Duration of tariff", time, 0);
  if (code >= 0x34 && code <= 0x37)
    return measure("Period of tariff", time, 0);
  // Four bits of exponent here: 0x40 gives 10^-9 V, 0x49 gives 10^0 V and 0x4F gives 10^6 V.
  if (code >= 0x40 && code <= 0x4F)
    return measure("Voltage", "V", (code & 0x0F) - 9);
  if (code >= 0x50 && code <= 0x5F)
    return measure("Current", "A", (code & 0x0F) - 12);
  if (code >= 0x68 && code <= 0x6B)
    return measure("Duration since last cumulation", longTime, 0);
  if (code >= 0x6C && code <= 0x6F)
    return measure("Operating time battery", longTime, 0);
  switch (code) {
  case 0x08: return measure("Access number", {}, 0);
  case 0x28: return measure("Storage interval", "months", 0);
  case 0x29: return measure("Storage interval", "years", 0);
  case 0x38: return measure("Period of tariff", "months", 0);
  case 0x39: return measure("Period of tariff", "years", 0);
  case 0x3A: return measure("Dimensionless", {}, 0);
  case 0x60: return measure("Reset counter", {}, 0);
  case 0x61: return measure("Cumulation counter", {}, 0);
  default: return label(""); // identifiers, codes and bit fields: named by the lookup text
  }
}

// The second extension table (after VIF 0xFB).
TValueMeaning fbMeaning(uint8_t vife) {
  const int code = vife & 0x7F;
  const int n = vife & 1;
  const int nn = vife & 3;
  const QString fahrenheit = QStringLiteral("°F");
  switch (code) {
  case 0x00:
  // The paired codes differ in bit 0 alone: 0x00 gives 10^5 Wh and 0x01 gives 10^6 Wh.
  case 0x01: return measure("Energy", "Wh", 5 + n);
  case 0x08:
  case 0x09: return measure("Energy", "J", 8 + n);
  case 0x10:
  case 0x11: return measure("Volume", "m3", 2 + n);
  case 0x18:
  case 0x19: return measure("Mass", "kg", 5 + n);
  // From here to 0x26 each code has its own fixed exponent; -1 means the raw value counts tenths,
  // so 25 is 2.5 cubic feet.
  case 0x21: return measure("Volume", "feet^3", -1);
  case 0x22: return measure("Volume", "american gallon", -1);
  case 0x23: return measure("Volume", "american gallon", 0);
  case 0x24: return measure("Volume flow", "american gallon/min", -3);
  case 0x25: return measure("Volume flow", "american gallon/min", 0);
  case 0x26: return measure("Volume flow", "american gallon/h", 0);
  case 0x28:
  case 0x29: return measure("Power", "W", 5 + n);
  case 0x30:
  case 0x31: return measure("Power", "J/h", 8 + n);
  default:
    if (code >= 0x58 && code <= 0x5B)
      return measure("Flow temperature", fahrenheit, nn - 3);
    if (code >= 0x5C && code <= 0x5F)
      return measure("Return temperature", fahrenheit, nn - 3);
    if (code >= 0x60 && code <= 0x63)
      return measure("Temperature difference", fahrenheit, nn - 3);
    if (code >= 0x64 && code <= 0x67)
      return measure("External temperature", fahrenheit, nn - 3);
    if (code >= 0x70 && code <= 0x73)
      return measure("Cold / warm temperature limit", fahrenheit, nn - 3);
    if (code >= 0x74 && code <= 0x77)
      return measure("Cold / warm temperature limit", QStringLiteral("°C"), nn - 3);
    // The code has seven bits, so this takes 0x78-0x7F, with exponents from -3 to 4.
    if (code >= 0x78)
      return measure("Cumulative count max power", "W", (code & 7) - 3);
    return label("Reserved");
  }
}

// Covers the codes below 0x20, which CombinableVifeName checks before calling; gaps in the list
// read as reserved.
const char *recordErrorName(int code) {
  switch (code) {
  case 0x00: return "no error";
  case 0x01: return "too many DIFEs";
  case 0x02: return "storage number not implemented";
  case 0x03: return "unit number not implemented";
  case 0x04: return "tariff number not implemented";
  case 0x05: return "function not implemented";
  case 0x06: return "data class not implemented";
  case 0x07: return "data size not implemented";
  case 0x0B: return "too many VIFEs";
  case 0x0C: return "illegal VIF group";
  case 0x0D: return "illegal VIF exponent";
  case 0x0E: return "VIF/DIF mismatch";
  case 0x0F: return "unimplemented action";
  case 0x15: return "no data available";
  case 0x16: return "data overflow";
  case 0x17: return "data underflow";
  case 0x18: return "data error";
  case 0x1C: return "premature end of record";
  default: return "reserved record error";
  }
}

// Compared with a code stripped of its extension bit, so 0x7F and 0xFF both match.
constexpr uint8_t VifeManufacturerFollows = 0x7F;

} // namespace

QString CombinableVifeName(uint8_t vife) {
  static const char *const per[] = {"per second",
                                    "per minute",
                                    "per hour",
                                    "per day",
                                    "per week",
                                    "per month",
                                    "per year",
                                    "per revolution / measurement",
                                    "increment per input pulse on input channel 0",
                                    "increment per input pulse on input channel 1",
                                    "increment per output pulse on output channel 0",
                                    "increment per output pulse on output channel 1",
                                    "per litre",
                                    "per m3",
                                    "per kg",
                                    "per K",
                                    "per kWh",
                                    "per GJ",
                                    "per kW",
                                    "per K·l",
                                    "per V",
                                    "per A",
                                    "multiplied by s",
                                    "multiplied by s/V",
                                    "multiplied by s/A",
                                    "start date (time) of",
                                    "uncorrected unit",
                                    "accumulation of positive values only",
                                    "accumulation of absolute negative values only"};
  const int code = vife & 0x7F;
  if (code < 0x20)
    return QStringLiteral("record error: ") + QString::fromLatin1(recordErrorName(code));
  // The index is the code minus 0x20, so an entry added or removed in the middle renames every
  // code after it. The table ends at 0x3C; 0x3D-0x3F pass all the range tests and end as reserved.
  if (code < 0x20 + int(std::size(per)))
    return QString::fromUtf8(per[code - 0x20]);
  // Among the limit codes 0x40-0x5F, bit 3 tells upper from lower and bit 2 last from first.
  const QString limit = QString::fromLatin1(code & 8 ? "upper" : "lower");
  const QString which = QString::fromLatin1(code & 4 ? "last" : "first");
  if (code == 0x40 || code == 0x48)
    return limit + QStringLiteral(" limit value");
  if (code == 0x41 || code == 0x49)
    return QStringLiteral("number of exceeds of ") + limit + QStringLiteral(" limit");
  // Bit 1 marks the dates: 0x43 reads "date (time) of end of first lower limit exceed". Without
  // it, 0x44, 0x45, 0x4C and 0x4D end as reserved.
  if (code >= 0x40 && code <= 0x4F && (code & 2))
    return QStringLiteral("date (time) of ") + QString::fromLatin1(code & 1 ? "end" : "begin") +
           QStringLiteral(" of ") + which + QLatin1Char(' ') + limit + QStringLiteral(" limit exceed");
  // 0x5E has bits 3 and 2 set and low bits 2, so it reads "duration of last upper limit exceed
  // (h)".
  if (code >= 0x50 && code <= 0x5F)
    return QStringLiteral("duration of ") + which + QLatin1Char(' ') + limit + QStringLiteral(" limit exceed (") +
           QString::fromLatin1(TimeUnits[code & 3]) + QLatin1Char(')');
  if (code >= 0x70 && code <= 0x77)
    return QStringLiteral("correction factor 10^") + QString::number((code & 7) - 6);
  if (code >= 0x78 && code <= 0x7B)
    return QStringLiteral("additive correction 10^") + QString::number((code & 3) - 3) + QStringLiteral(" unit");
  switch (code) {
  case 0x7D: return QStringLiteral("correction factor 10^3");
  case 0x7E: return QStringLiteral("future value");
  case VifeManufacturerFollows: return QStringLiteral("manufacturer-specific extensions follow");
  default: return QStringLiteral("reserved VIFE 0x") + QString::number(code, 16).toUpper();
  }
}

namespace {

// A chain kept as the decoder keeps it: entries 1 and on of stored, then the last extension byte.
QList<uint8_t> extensionChain(const uint8_t (&stored)[11], int32_t count, uint8_t last) {
  QList<uint8_t> chain;
  // Entry 0 is skipped and the last byte comes from its own field: a count of 3 gives stored[1],
  // stored[2], last, and a count of 1 gives last alone. The count must not exceed 11, the size of
  // the array.
  for (int k = 1; k < count; ++k)
    chain << stored[k];
  if (count > 0)
    chain << last;
  return chain;
}

} // namespace

QList<uint8_t> VifeChain(const TValueInformationBlock &vib) {
  return extensionChain(vib.vife, vib.nvife, vib.lastVife);
}

QList<uint8_t> DifeChain(const TDataInformationBlock &dib) {
  return extensionChain(dib.dife, dib.ndife, dib.lastDife);
}

TValueMeaning ValueMeaningOf(const TValueInformationBlock &vib) {
  const uint8_t vif = vib.vif & 0x7F;
  QList<uint8_t> chain = VifeChain(vib);
  TValueMeaning meaning;
  // Tested without the extension bit, so a plain-text unit is found whether or not VIFEs follow
  // it.
  if (vif == 0x7C) {
    meaning = measure("", QString::fromLatin1(vib.unitText, vib.unitTextLength), 0);
    meaning.quantity = meaning.unit;
  } else if (vib.vif == 0xFD || vib.vif == 0xFB) {
    // The whole byte is compared above, because only a VIF with its extension bit set has a VIFE
    // to look up.
    meaning = vib.vif == 0xFD ? fdMeaning(vib.firstVife) : fbMeaning(vib.firstVife);
    // The first VIFE has already named the quantity. Left in the chain it would be read again as a
    // qualifier: 0x48 after 0xFD is a voltage, but as a combinable VIFE it is "upper limit value".
    if (!chain.isEmpty())
      chain.removeFirst();
  } else {
    meaning = primaryMeaning(vif);
  }
  // After the manufacturer-specific VIF, or the VIFE that says so, the rest is the maker's own.
  bool manufacturers = vib.vif == 0xFF;
  for (const uint8_t vife : chain) {
    if (manufacturers) {
      // Shown as sent, extension bit included, because its meaning is not known here; it changes
      // neither exponent nor unit.
      meaning.extensions << QStringLiteral("manufacturer-specific VIFE 0x") +
                                QString::number(vife, 16).toUpper().rightJustified(2, QLatin1Char('0'));
      continue;
    }
    const int code = vife & 0x7F;
    meaning.extensions << CombinableVifeName(vife);
    // Takes effect from the next byte on; this one still gets its name from the table.
    manufacturers = code == VifeManufacturerFollows;
    // Factors add to the exponent: volume VIF 0x13 (-3) followed by 0x73 (3 - 6 = -3) gives 10^-6
    // m3. The additive corrections 0x78-0x7B are only named, as a power of ten cannot express
    // them.
    if (code >= 0x70 && code <= 0x77)
      meaning.exponent += (code & 7) - 6;
    else if (code == 0x7D)
      meaning.exponent += 3;
    else if (code >= 0x20 && code <= 0x26 && meaning.measure) {
      // Must keep the order of codes 0x20-0x26, the range tested above; volume followed by 0x22
      // gets the unit "m3/h".
      static const char *const perTime[] = {"s", "min", "h", "d", "week", "month", "year"};
      meaning.unit += QLatin1Char('/') + QString::fromLatin1(perTime[code - 0x20]);
    }
  }
  return meaning;
}
