/*
 * Translates between the ordinals kept in the database and the texts shown for them. Each label
 * table is indexed by ordinal, so the position of an entry is its meaning: entries may not be
 * reordered or inserted without changing the matching enum. The serial settings share one path, in
 * which settingTable picks the table and its fallback for the lookups in both directions.
 */
#include "Enumerations.h"

#include "TLanguageManager.h"

#include <array>

namespace {

struct Label {
  const char *key;  // language key, or nullptr for a fixed text
  const char *text; // default text
};

// A null key skips the language lookup, so numbers and similar texts read the same in every
// language.
QString labelText(const Label &label) {
  const QString text = QString::fromUtf8(label.text);
  return label.key ? LanguageManager().Get(QString::fromLatin1(label.key), text) : text;
}

// The labels follow the language in use at each call.
const std::array<Label, 4> kEnergyLabels = {
    {{nullptr, "N/A"}, {"opETSMW", "МВт·ч"}, {"opETSGK", "Гкал"}, {"opETSGD", "ГДж"}}};
const std::array<Label, 2> kTimeLabels = {{{"opTTSH", "Час"}, {"opTTSD", "День"}}};
// Line types start at 1, so this table is read at lineType - 1: ltModem (2) is entry 1.
const std::array<Label, 3> kLineLabels = {{{"ltRS232", "RS232"}, {"ltModem", "Модем"}, {"ltTCPIP", "IP Адрес"}}};

const Label kParity[] = {
    {"prNone", "Нет"}, {"prOdd", "Нечетный"}, {"prEven", "Четный"}, {"prMark", "Маркер"}, {"prSpace", "Пауза"}};
const Label kDataBits[] = {{nullptr, "5"}, {nullptr, "6"}, {nullptr, "7"}, {nullptr, "8"}};
const Label kStopBits[] = {{nullptr, "1"}, {nullptr, "1.5"}, {nullptr, "2"}};
// BaudRateValue parses these texts as numbers, so every entry after the first must stay a plain
// integer.
const Label kBaudRates[] = {{nullptr, "Custom"}, {nullptr, "110"},    {nullptr, "300"},    {nullptr, "600"},
                            {nullptr, "1200"},   {nullptr, "2400"},   {nullptr, "4800"},   {nullptr, "9600"},
                            {nullptr, "14400"},  {nullptr, "19200"},  {nullptr, "38400"},  {nullptr, "56000"},
                            {nullptr, "57600"},  {nullptr, "115200"}, {nullptr, "128000"}, {nullptr, "256000"}};
const Label kDtr[] = {{"dtrDisable", "Выключена"}, {"dtrEnable", "Включена"}, {"dtrHandshake", "Handshake"}};
const Label kRts[] = {
    {"rtsDisable", "Выключена"}, {"rtsEnable", "Включена"}, {"rtsHandshake", "Handshake"}, {"rtsToggle", "Toggle"}};

// The fallback is the ordinal returned when a label matches nothing.
struct SettingTable {
  const Label *labels;
  int count;
  int fallback;
};

// The count is deduced from the array itself, so it follows when a table grows.
template <size_t N> constexpr SettingTable table(const Label (&labels)[N], int fallback) {
  return {labels, int(N), fallback};
}

SettingTable settingTable(TSerialSetting kind) {
  switch (kind) {
  case TSerialSetting::Parity: return table(kParity, prNone);
  case TSerialSetting::DataBits: return table(kDataBits, dbEight);
  case TSerialSetting::StopBits: return table(kStopBits, sbOneStopBit);
  case TSerialSetting::BaudRate: return table(kBaudRates, br9600);
  case TSerialSetting::DTR: return table(kDtr, dtrDisable);
  case TSerialSetting::RTS: return table(kRts, rtsDisable);
  }
  // Reached only by a value outside the enum. The zero count keeps callers from touching the null
  // table: labels come out empty and the reverse lookup gives 0.
  return {nullptr, 0, 0};
}

// Upper-cases the ASCII letters only; Cyrillic letters keep their case.
QString asciiUpper(const QString &text) {
  QString result = text;
  for (QChar &c : result)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      c = QChar(c.unicode() - 'a' + 'A');
  return result;
}

} // namespace

QString EnergyUnitLabel(int energyType) {
  if (energyType < 0 || energyType >= int(kEnergyLabels.size()))
    return {};
  return labelText(kEnergyLabels[size_t(energyType)]);
}

QString TimeUnitLabel(int timeType) {
  if (timeType < 0 || timeType >= int(kTimeLabels.size()))
    return {};
  return labelText(kTimeLabels[size_t(timeType)]);
}

// The comparison is exact and against the current language, so a label fetched before a change of
// language may no longer match and then gives ttHour.
TTimeType TimeUnitFromLabel(const QString &label) {
  for (size_t i = 0; i < kTimeLabels.size(); ++i)
    if (label == labelText(kTimeLabels[i]))
      return static_cast<TTimeType>(i);
  return ttHour;
}

QString LineTypeLabel(int lineType) {
  if (lineType < ltRS232 || lineType > ltTCPIP)
    return {};
  return labelText(kLineLabels[size_t(lineType - 1)]);
}

// RS232 needs no test of its own, since it is also the answer for an unknown label.
int LineTypeFromLabel(const QString &label) {
  if (label == LineTypeLabel(ltModem))
    return ltModem;
  if (label == LineTypeLabel(ltTCPIP))
    return ltTCPIP;
  return ltRS232;
}

int SerialSettingCount(TSerialSetting kind) {
  return settingTable(kind).count;
}

QString SerialSettingLabel(TSerialSetting kind, int ordinal) {
  const SettingTable t = settingTable(kind);
  if (ordinal < 0 || ordinal >= t.count)
    return {};
  return labelText(t.labels[ordinal]);
}

bool SerialSettingApplicable(TSerialSetting kind, int ordinal) {
  return !(kind == TSerialSetting::DTR && ordinal == dtrHandshake) &&
         !(kind == TSerialSetting::RTS && ordinal == rtsToggle);
}

// The first match wins. "HANDSHAKE" finds "Handshake", but "нет" does not find "Нет", because
// Cyrillic case is kept.
int SerialSettingFromLabel(TSerialSetting kind, const QString &label) {
  const SettingTable t = settingTable(kind);
  const QString wanted = asciiUpper(label);
  for (int i = 0; i < t.count; ++i)
    if (asciiUpper(labelText(t.labels[i])) == wanted)
      return i;
  return t.fallback;
}

int BaudRateValue(int baudRate) {
  // The upper bound also protects the array index below. Ordinal br9600 is 7, and entry 7 reads
  // "9600".
  if (baudRate <= brCustom || baudRate > br256000)
    return 0;
  return QString::fromLatin1(kBaudRates[baudRate].text).toInt();
}
