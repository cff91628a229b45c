// Readable texts for the codes of an M-Bus answer: manufacturer, medium, units and functions.

#include "TMBus.h"

#include <array>

// Three letters are packed into 15 bits, five bits each, with byte1 as the low byte and 1 standing
// for A. Bytes 0x43 and 0x04 give v = 0x0443, whose groups 1, 2 and 3 read "ABC". The top bit of
// byte2 is ignored, and a zero group gives '@'.
QString TMBus::DecodeManufacturer(uint8_t byte1, uint8_t byte2) {
  const unsigned v = byte1 + 256u * byte2;
  const QChar letters[3] = {QChar(64 + ((v >> 10) & 0x1F)), QChar(64 + ((v >> 5) & 0x1F)), QChar(64 + (v & 0x1F))};
  return QString(letters, 3);
}

// Some codes share a text (4 with 12, 10 with 11), so the text can't be turned back into its code;
// the header dump prints the number beside it.
QString TMBus::DataVariableMediumLookup(uint8_t medium) {
  switch (medium) {
  case 0: return QStringLiteral("Other");
  case 1: return QStringLiteral("Oil");
  case 2: return QStringLiteral("Electricity");
  case 3: return QStringLiteral("Gas");
  case 4:
  case 12: return QStringLiteral("Heat");
  case 5: return QStringLiteral("Steam");
  case 6: return QStringLiteral("Hot Water");
  case 7: return QStringLiteral("Water");
  case 8: return QStringLiteral("Heat Cost Allocator");
  case 9: return QStringLiteral("Compressed Air");
  case 10:
  case 11: return QStringLiteral("Cooling load meter");
  case 13: return QStringLiteral("Heat / Cooling load meter");
  case 14: return QStringLiteral("Bus / System");
  case 22: return QStringLiteral("Cold Water");
  case 23: return QStringLiteral("Dual Water");
  case 24: return QStringLiteral("Pressure");
  case 25: return QStringLiteral("A/D Converter");
  default: return QStringLiteral("Unknown");
  }
}

QString TMBus::DataFixedMedium(const TDataFixed &data) {
  static constexpr std::array<const char *, 16> names = {"Other",
                                                         "Oil",
                                                         "Electricity",
                                                         "Gas",
                                                         "Heat",
                                                         "Steam",
                                                         "Hot Water",
                                                         "Water",
                                                         "H.C.A.",
                                                         "Reserved",
                                                         "Gas Mode 2",
                                                         "Heat Mode 2",
                                                         "Hot Water Mode 2",
                                                         "Water Mode 2",
                                                         "H.C.A. Mode 2",
                                                         "Reserved"};
  // The top two bits of each type byte form a four-bit index, the first counter's being the high
  // half. Types 0x45 and 0xC0 give 1 * 4 + 3 = 7, "Water". Two bits never exceed 3, so the index
  // stays within 0 to 15.
  return QString::fromLatin1(names[(data.cnt1_type >> 6) * 4 + (data.cnt2_type >> 6)]);
}

QString TMBus::DataFixedUnit(uint8_t medium_unit_byte) {
  static constexpr std::array<const char *, 29> units = {
      "h,m,s",   "D,M,Y", "Wh",    "10 Wh", "100 Wh", "kWh",    "10 kWh", "100 kWh", "MWh",   "10 MWh",
      "100 MWh", "kJ",    "10 kJ", "MJ",    "100 kJ", "10 MJ",  "100 MJ", "GJ",      "10 GJ", "100 GJ",
      "W",       "10 W",  "100 W", "kW",    "10 kW",  "100 kW", "MW",     "10 MW",   "100 MW"};
  // The upper two bits belong to the medium and must be masked off before the unit is looked up:
  // 0x45 gives 5, "kWh".
  const unsigned code = medium_unit_byte & 0x3F;
  // The table covers codes 0 to 28; the switch below sees just the higher ones, up to 63.
  if (code < units.size())
    return QString::fromLatin1(units[code]);
  switch (code) {
  case 41: return QStringLiteral("l");
  case 42: return QStringLiteral("10 l");
  case 43: return QStringLiteral("100 l");
  case 62: return QStringLiteral("same but historic");
  default: return QStringLiteral("unknown");
  }
}

// Bit 6 alone decides. Bit 7 of the same byte selects the counters' number format and has no
// effect here.
QString TMBus::DataFixedFunction(uint8_t status) {
  return (status & 0x40) ? QStringLiteral("Stored value") : QStringLiteral("Instantaneous value");
}

// The result is put directly in front of a unit, so numeric prefixes bring their own trailing
// space while letters join the unit: 4 gives "10 k", hence "10 kWh". An exponent without a case of
// its own is written as a power, -2 as "10^-2".
QString TMBus::UnitPrefix(int32_t exponent) {
  switch (exponent) {
  case 0: return QString();
  case 1: return QStringLiteral("10 ");
  case 2: return QStringLiteral("100 ");
  case 3: return QStringLiteral("k");
  case 4: return QStringLiteral("10 k");
  case 5: return QStringLiteral("100 k");
  case 6: return QStringLiteral("M");
  case 9: return QStringLiteral("T");
  case -3: return QStringLiteral("m");
  case -6: return QStringLiteral("my");
  default: return QStringLiteral("10^") + QString::number(exponent);
  }
}

namespace {

// The texts of every value of a one-byte code, composed once: a lookup shares its text instead of
// formatting it again.
template <QString (*compose)(uint8_t)> const QString &composedOnce(uint8_t code) {
  // Each compose function instantiates its own table, filled on the first call; initialisation of
  // a local static is thread-safe. The returned reference stays valid because the table lives
  // until the program ends.
  static const std::array<QString, 256> texts = [] {
    std::array<QString, 256> all;
    for (size_t value = 0; value < all.size(); ++value)
      all[value] = compose(uint8_t(value));
    return all;
  }();
  // A uint8_t can't exceed 255, so the index needs no range check.
  return texts[code];
}

} // namespace

QString TMBus::VifUnitLookup(uint8_t vif) {
  // The private compose function can be named as a template argument here because access is
  // checked in this member, not in the free template.
  return composedOnce<&TMBus::ComposeVifUnit>(vif);
}

QString TMBus::VifeFdLookup(uint8_t vife) {
  return composedOnce<&TMBus::ComposeVifeFd>(vife);
}

QString TMBus::VifeFbLookup(uint8_t vife) {
  return composedOnce<&TMBus::ComposeVifeFb>(vife);
}

// Bits 3 to 6 choose the quantity and the low three bits its scale or variant; the extension bit
// is masked out. VIF 0x06 falls in group 0 with n = 6, so the exponent is 6 - 3 = 3 and the text
// "Energy kWh". 0x86 gives the same.
QString TMBus::ComposeVifUnit(uint8_t vif) {
  const int n = vif & 7;
  // Several groups of eight codes are really two groups of four: bit 2 picks the quantity and the
  // two bits below it the step or exponent.
  const bool bit2 = vif & 4;
  switch ((vif >> 3) & 0x0F) {
  case 0: return "Energy " + UnitPrefix(n - 3) + "Wh";
  case 1: return "Energy " + UnitPrefix(n) + "J";
  case 2: return "Volume " + UnitPrefix(n - 6) + "m3";
  case 3: return "Mass " + UnitPrefix(n - 3) + "kg";
  // VIF 0x26 has bit 2 set and 2 in its low bits, giving "Operating time (hours)".
  case 4: {
    static constexpr const char *steps[4] = {"(seconds)", "(minutes)", "(hours)", "(days)"};
    return QString::fromLatin1(bit2 ? "Operating time " : "On time ") + steps[vif & 3];
  }
  case 5: return "Power " + UnitPrefix(n - 3) + "W";
  case 6: return "Power " + UnitPrefix(n) + "J/h";
  case 7: return "Volume flow " + UnitPrefix(n - 6) + "m3/h";
  // The three volume flow groups start at different exponents: n = 7 means 10 m3/h in the first, 1
  // m3/min in the second and 10^-2 m3/s in the third.
  case 8: return "Volume flow " + UnitPrefix(n - 7) + "m3/min";
  case 9: return "Volume flow " + UnitPrefix(n - 9) + "m3/s";
  case 10: return "Mass flow " + UnitPrefix(n - 3) + "kg/h";
  // Two bits of scale give exponents from -3 to 0, so 0x5B is whole degrees of flow temperature
  // and 0x5F whole degrees of return temperature.
  case 11:
    return QString::fromLatin1(bit2 ? "Return temperature " : "Flow temperature ") + UnitPrefix((vif & 3) - 3) +
           "deg C";
  case 12:
    return QString::fromLatin1(bit2 ? "External Temperature " : "Temperature Difference ") + UnitPrefix((vif & 3) - 3) +
           "deg C";
  // Just the lower half of this group, 0x68 to 0x6B, is a scaled pressure. The upper half holds
  // unrelated codes without an exponent; 0x6C and 0x6D are the dates that the number decoding
  // treats as bit patterns.
  case 13:
    if ((vif & 4) == 0)
      return "Pressure " + UnitPrefix((vif & 3) - 3) + "bar";
    switch (vif & 3) {
    case 0: return QStringLiteral("Time Point (date)");
    case 1: return QStringLiteral("Time Point (time & date)");
    case 2: return QStringLiteral("Units for H.C.A.");
    default: return "Unknown (VIF=" + QString::number(vif) + ")";
    }
  case 14: {
    static constexpr const char *steps[4] = {"(seconds)", "(minutes)", "(hours)", "(days)"};
    return QString::fromLatin1(bit2 ? "Actuality duration " : "Averaging duration ") + steps[vif & 3];
  }
  case 15:
    // This last group has no scale bits, so the full seven-bit code is matched. The extension VIFs
    // 0xFD and 0xFB and the plain-text VIF would end as unknown here; DataRecordUnit handles them
    // before it calls the lookup.
    switch (vif & 0x7F) {
    case 0x78: return QStringLiteral("Fabrication number");
    case 0x79: return QStringLiteral("Enhanced identification");
    case 0x7A: return QStringLiteral("Bus address");
    case 0x7E: return QStringLiteral("Any VIF");
    case 0x7F: return QStringLiteral("Manufacturer specific");
    default: return "Unknown (VIF=" + QString::number(vif) + ")";
    }
  default: return "Unknown (VIF=" + QString::number(vif) + ")";
  }
}

namespace {

// Both tables are indexed by the low two bits of a code, so the order of their entries is part of
// the decoding. The second starts at hours.
const char *const kTimeSteps[4] = {"(seconds)", "(minutes)", "(hours)", "(days)"};
const char *const kLongTimeSteps[4] = {"(hours)", "(days)", "(months)", "(years)"};

} // namespace

// Scaled and stepped ranges are tested by comparison, single codes come from the table or the
// switch, and whatever remains is reported as unknown. The extension bit plays no part in the
// choice.
QString TMBus::ComposeVifeFd(uint8_t vife) {
  // The index is the code itself, so an entry must not be moved or dropped. A nullptr marks a code
  // that has no text here: 0 to 7 are handled before the table is read, and the others fall
  // through to the unknown text.
  static constexpr std::array<const char *, 0x24> plain = {nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           "Access number",
                                                           "Medium",
                                                           "Manufacturer",
                                                           "Parameter set identification",
                                                           "Model / version",
                                                           "Hardware version",
                                                           "Firmware version",
                                                           "Software version",
                                                           "Customer location",
                                                           "Customer",
                                                           "Access code user",
                                                           "Access code operator",
                                                           "Access code system operator",
                                                           "Access code developer",
                                                           "Password",
                                                           "Error flags",
                                                           "Error mask",
                                                           nullptr,
                                                           "Digital output",
                                                           "Digital input",
                                                           "Baud rate",
                                                           "Response delay time (bit times)",
                                                           "Retry",
                                                           nullptr,
                                                           "First storage number for cyclic storage",
                                                           "Last storage number for cyclic storage",
                                                           "Size of storage block",
                                                           nullptr};
  const int code = vife & 0x7F;
  const int n = vife & 3;
  // Four codes cover the exponents -3 to 0, so code 3 is whole currency units; 4 to 7 repeat this
  // for debit.
  if (code < 4)
    return "Credit " + UnitPrefix(n - 3) + "currency units";
  if (code < 8)
    return "Debit " + UnitPrefix(n - 3) + "currency units";
  // The null test matters as much as the bound: code 0x19 lies inside the table but has no text,
  // and building a string from it would hide that it is unknown.
  if (code < int(plain.size()) && plain[size_t(code)])
    return QString::fromLatin1(plain[size_t(code)]);
  // This range, like the others that use n, starts at a multiple of four, so the low two bits
  // count from its beginning: 0x26 gives 2, "(hours)".
  if (code >= 0x24 && code <= 0x27)
    return QStringLiteral("Storage interval ") + kTimeSteps[n];
  if (code >= 0x2C && code <= 0x2F)
    return QStringLiteral("Duration since last readout ") + kTimeSteps[n];
  // The low nibble less 9 is the exponent, from -9 to 6: 0x49 is volts, 0x46 millivolts and 0x4C
  // kilovolts.
  if (code >= 0x40 && code <= 0x4F)
    return "Voltage " + UnitPrefix((code & 0x0F) - 9) + "V";
  // Current uses the same scheme with an offset of 12: 0x5C is amperes and 0x59 milliamperes.
  if (code >= 0x50 && code <= 0x5F)
    return "Current " + UnitPrefix((code & 0x0F) - 12) + "A";
  if (code >= 0x68 && code <= 0x6B)
    return QStringLiteral("Duration since last cumulation ") + kLongTimeSteps[n];
  if (code >= 0x6C && code <= 0x6F)
    return QStringLiteral("Operating time battery ") + kLongTimeSteps[n];
  switch (code) {
  case 0x28: return QStringLiteral("Storage interval (months)");
  case 0x29: return QStringLiteral("Storage interval (years)");
  case 0x30: return QStringLiteral("Start of tariff (date/time)");
  // The start of the tariff takes the place that seconds would have in this group of four, so the
  // durations begin at 0x31 with n = 1, "(minutes)".
  case 0x31:
  case 0x32:
  case 0x33: return QStringLiteral("Duration of tariff ") + kTimeSteps[n];
  case 0x34:
  case 0x35:
  case 0x36:
  case 0x37: return QStringLiteral("Period of tariff ") + kTimeSteps[n];
  // Months and years lie beyond the four steps that two bits can select, so they have codes and
  // texts of their own.
  case 0x38: return QStringLiteral("Period of tariff (months)");
  case 0x39: return QStringLiteral("Period of tariff (years)");
  case 0x3A: return QStringLiteral("Dimensionless");
  case 0x60: return QStringLiteral("Reset counter");
  case 0x61: return QStringLiteral("Cumulation counter");
  case 0x62: return QStringLiteral("Control signal");
  case 0x63: return QStringLiteral("Day of week");
  case 0x64: return QStringLiteral("Week number");
  case 0x65: return QStringLiteral("Time point of day change");
  case 0x66: return QStringLiteral("State of parameter activation");
  case 0x67: return QStringLiteral("Special supplier information");
  case 0x70: return QStringLiteral("Date and time of battery change");
  // The whole byte is shown, extension bit included: 0x99 prints as 153 although it was looked up
  // as 0x19. The cached table therefore needs all 256 values, not 128.
  default: return "Unknown (VIF=253, VIFE=" + QString::number(vife) + ")";
  }
}

// Depending on the group, the last bit (n) or the last two bits (nn) carry the scale. The
// extension bit is removed before the code is matched.
QString TMBus::ComposeVifeFb(uint8_t vife) {
  const int code = vife & 0x7F;
  const int n = vife & 1;
  const int nn = vife & 3;
  // The first entry belongs to the even code of a pair: 0x00 reads "Energy 0.1 MWh" and 0x01
  // "Energy MWh". The table below works alike, with 0x10 as 100 m3 and 0x11 as 1000 m3.
  static constexpr std::array<const char *, 2> tenths = {"0.1 ", ""};
  static constexpr std::array<const char *, 2> hundreds = {"100 ", "1000 "};
  switch (code) {
  case 0x00:
  case 0x01: return QStringLiteral("Energy ") + tenths[size_t(n)] + "MWh";
  case 0x08:
  case 0x09: return QStringLiteral("Energy ") + tenths[size_t(n)] + "GJ";
  case 0x10:
  case 0x11: return QStringLiteral("Volume ") + hundreds[size_t(n)] + "m3";
  case 0x18:
  case 0x19: return QStringLiteral("Mass ") + hundreds[size_t(n)] + "t";
  // These codes have no scale bits; any factor is fixed in the text.
  case 0x21: return QStringLiteral("Volume 0.1 feet^3");
  case 0x22: return QStringLiteral("Volume 0.1 american gallon");
  case 0x23: return QStringLiteral("Volume american gallon");
  case 0x24: return QStringLiteral("Volume flow 0.001 american gallon/min");
  case 0x25: return QStringLiteral("Volume flow american gallon/min");
  case 0x26: return QStringLiteral("Volume flow american gallon/h");
  case 0x28:
  case 0x29: return QStringLiteral("Power ") + tenths[size_t(n)] + "MW";
  case 0x30:
  case 0x31: return QStringLiteral("Power ") + tenths[size_t(n)] + "GJ/h";
  // Each temperature group begins at a multiple of four, so nn runs from 0 to 3 and the exponent
  // from -3 to 0: 0x5B is whole degrees and 0x5A tenths.
  case 0x58:
  case 0x59:
  case 0x5A:
  case 0x5B: return "Flow temperature " + UnitPrefix(nn - 3) + "deg F";
  case 0x5C:
  case 0x5D:
  case 0x5E:
  case 0x5F: return "Return temperature " + UnitPrefix(nn - 3) + "deg F";
  case 0x60:
  case 0x61:
  case 0x62:
  case 0x63: return "Temperature difference " + UnitPrefix(nn - 3) + "deg F";
  case 0x64:
  case 0x65:
  case 0x66:
  case 0x67: return "External temperature " + UnitPrefix(nn - 3) + "deg F";
  case 0x70:
  case 0x71:
  case 0x72:
  case 0x73: return "Cold / warm temperature limit " + UnitPrefix(nn - 3) + "deg F";
  // The same limit as in the four codes before, in Celsius instead of Fahrenheit.
  case 0x74:
  case 0x75:
  case 0x76:
  case 0x77: return "Cold / warm temperature limit " + UnitPrefix(nn - 3) + "deg C";
  default:
    // The mask keeps the code at or below 0x7F, so one comparison covers the last eight codes.
    // Their exponents run from -3 to 4: 0x7B is watts and 0x7F "10 kW".
    if (code >= 0x78)
      return "Cumulative count max power " + UnitPrefix((code & 7) - 3) + "W";
    return "Unknown (VIF=251, VIFE=" + QString::number(vife) + ")";
  }
}
