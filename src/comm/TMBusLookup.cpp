// Readable texts for the codes of an M-Bus answer: manufacturer, medium, units and functions.

#include "TMBus.h"

#include <array>

QString TMBus::DecodeManufacturer(uint8_t byte1, uint8_t byte2)
{
  const unsigned v = byte1 + 256u * byte2;
  const QChar letters[3] = {QChar(64 + ((v >> 10) & 0x1F)), QChar(64 + ((v >> 5) & 0x1F)),
                            QChar(64 + (v & 0x1F))};
  return QString(letters, 3);
}

QString TMBus::DataVariableMediumLookup(uint8_t medium)
{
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

QString TMBus::DataFixedMedium(const TDataFixed &data)
{
  static constexpr std::array<const char *, 16> names = {
      "Other", "Oil", "Electricity", "Gas", "Heat", "Steam", "Hot Water", "Water", "H.C.A.",
      "Reserved", "Gas Mode 2", "Heat Mode 2", "Hot Water Mode 2", "Water Mode 2", "H.C.A. Mode 2",
      "Reserved"};
  return QString::fromLatin1(names[(data.cnt1_type >> 6) * 4 + (data.cnt2_type >> 6)]);
}

QString TMBus::DataFixedUnit(uint8_t medium_unit_byte)
{
  static constexpr std::array<const char *, 29> units = {
      "h,m,s", "D,M,Y", "Wh", "10 Wh", "100 Wh", "kWh", "10 kWh", "100 kWh", "MWh", "10 MWh",
      "100 MWh", "kJ", "10 kJ", "MJ", "100 kJ", "10 MJ", "100 MJ", "GJ", "10 GJ", "100 GJ", "W",
      "10 W", "100 W", "kW", "10 kW", "100 kW", "MW", "10 MW", "100 MW"};
  const unsigned code = medium_unit_byte & 0x3F;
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

QString TMBus::DataFixedFunction(uint8_t status)
{
  return (status & 0x40) ? QStringLiteral("Stored value") : QStringLiteral("Instantaneous value");
}

QString TMBus::UnitPrefix(int32_t exponent)
{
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

QString TMBus::VifUnitLookup(uint8_t vif)
{
  // Composed once for every VIF: a lookup shares the text instead of formatting it again.
  static const std::array<QString, 256> units = [] {
    std::array<QString, 256> texts;
    for (size_t code = 0; code < texts.size(); ++code)
      texts[code] = ComposeVifUnit(uint8_t(code));
    return texts;
  }();
  return units[vif];
}

QString TMBus::ComposeVifUnit(uint8_t vif)
{
  const int n = vif & 7;
  const bool bit2 = vif & 4;
  switch ((vif >> 3) & 0x0F) {
  case 0: return "Energy " + UnitPrefix(n - 3) + "Wh";
  case 1: return "Energy " + UnitPrefix(n) + "J";
  case 2: return "Volume " + UnitPrefix(n - 6) + "m3";
  case 4: {
    static constexpr const char *steps[4] = {"(seconds)", "(minutes)", "(hours)", "(days)"};
    return QString::fromLatin1(bit2 ? "Operating time " : "On time ") + steps[vif & 3];
  }
  case 5: return "Power " + UnitPrefix(n - 3) + "W";
  case 7: return "Volume flow " + UnitPrefix(n - 6) + "m3/h";
  case 11:
    return QString::fromLatin1(bit2 ? "Return temperature " : "Flow temperature ")
           + UnitPrefix((vif & 3) - 3) + "deg C";
  case 12:
    return QString::fromLatin1(bit2 ? "External Temperature " : "Temperature Difference ")
           + UnitPrefix((vif & 3) - 3) + "deg C";
  case 13:
    return (vif & 1) ? QStringLiteral("Time Point (time & date)") : QStringLiteral("Time Point (date)");
  default:
    return "Unknown (VIF=" + QString::number(vif) + ")";
  }
}
