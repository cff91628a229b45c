/*
 * Turns a decoded heat calculator record into text or JSON, and turns meter answers into such
 * records first. FrameReading checks the frame and passes its data to VariableDataReading, which
 * decodes it and hands the record, its field mask and its unit codes to RecordJson; RecordJsonLine
 * then flattens that object. RecordLine takes the direct way from record to text and leaves the
 * values undivided. The functions that list fields walk FieldCatalogue from index 1, and those
 * given a record print a field when its mask bit is set.
 */
#include "RecordText.h"

#include "ColumnModel.h"
#include "MachineOutput.h"
#include "TMBus.h"
#include "TZrv2K.h"

#include <QJsonArray>
#include <QStringList>
#include <memory>
#include <variant>

namespace {
// A table type without a word of its own keeps its number, so 7 would give "table7".
QString tableWord(uint16_t tableType) {
  switch (tableType) {
  case tblCurrent: return QStringLiteral("current");
  case tblDays: return QStringLiteral("daily");
  case tblHours: return QStringLiteral("hourly");
  default: return QStringLiteral("table%1").arg(tableType);
  }
}

// The catalogue entry holds a pointer to a member of the record, and the visit picks the
// formatting from that member's type at compile time. Fifteen significant digits print a double
// such as 0.1 as 0.1, without binary rounding noise.
QString valueText(const TZRV2KRealRec &record, const TFieldEntry &entry) {
  return std::visit(
      [&record](auto member) -> QString {
        const auto &value = record.*member;
        using Field = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, QDateTime>)
          return value.toString(Qt::ISODate);
        else
          return QString::number(value, 'g', 15);
      },
      entry.field);
}
double numberOf(const TZRV2KRealRec &record, const TFieldEntry &entry) {
  return std::visit(
      [&record](auto member) -> double {
        const auto &value = record.*member;
        // The choice must be made at compile time, because a QDateTime has no conversion to double
        // and the other branch would not compile for it.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QDateTime>)
          return 0;
        else
          return double(value);
      },
      entry.field);
}

QString columnName(const TFieldEntry &entry) {
  return QString::fromLatin1(entry.column.data(), qsizetype(entry.column.size()));
}
} // namespace

QString RecordLine(const TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                   std::span<const uint8_t, FieldCount> units) {
  QStringList values, codes;
  for (int k = 1; k < FieldCount; ++k) {
    const TFieldEntry &entry = FieldCatalogue[size_t(k)];
    if (!(fields & entry.mask))
      continue;
    const QString name = columnName(entry);
    values << name + QLatin1Char('=') + valueText(record, entry);
    // The code is padded to two hex digits, so 0x0e becomes "0E"; the upper-casing covers the
    // digits and not the field name.
    codes << name + QLatin1Char('=') + QStringLiteral("%1").arg(units[size_t(k)], 2, 16, QLatin1Char('0')).toUpper();
  }
  const QString stamp = record.DandT.isValid() ? record.DandT.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                               : QStringLiteral("-");
  return tableWord(tableType) + QLatin1Char(' ') + stamp + QLatin1Char(' ') + values.join(QLatin1Char(' ')) +
         QStringLiteral(" units ") + codes.join(QLatin1Char(' '));
}

QJsonObject RecordJson(const TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                       std::span<const uint8_t, FieldCount> units, uint8_t medium) {
  // Worked out once from the whole record, because the suffix of a single field may depend on the
  // energy unit in use.
  const uint8_t energyUnit = EnergyUnitOf(fields, units, medium);
  QJsonObject values;
  for (int k = 1; k < FieldCount; ++k) {
    const TFieldEntry &entry = FieldCatalogue[size_t(k)];
    // Fields of form None are left out here, although RecordLine does print them when their bit is
    // set.
    if (!(fields & entry.mask) || entry.form == TValueForm::None)
      continue;
    const uint8_t unit = units[size_t(k)];
    QString unitText = UnitSuffix(unit, energyUnit);
    // Without a space indexOf gives -1, so zero characters are removed and the text stays as it
    // is.
    unitText.remove(0, unitText.indexOf(QLatin1Char(' ')) + 1); // ", GJ" -> "GJ"
    values[columnName(entry)] = QJsonObject{
        {QStringLiteral("value"), numberOf(record, entry) / UnitDivisor(unit, true) / UnitDivisor(unit, false)},
        {QStringLiteral("unit"), unitText}};
  }
  // An invalid time stamp is stored as JSON null, which RecordJsonLine later shows as "-".
  return QJsonObject{
      {QStringLiteral("table"), tableWord(tableType)},
      {QStringLiteral("time"), record.DandT.isValid() ? QJsonValue(MachineTime(record.DandT)) : QJsonValue()},
      {QStringLiteral("values"), values}};
}

QString RecordJsonLine(const QJsonObject &reading) {
  QStringList parts{reading.value(QStringLiteral("table")).toString(),
                    reading.value(QStringLiteral("time")).toString(QStringLiteral("-"))};
  // QJsonObject keeps its keys sorted by name, so iterating over it would lose the catalogue's
  // order; a name the catalogue lacks is not printed.
  const QJsonObject values = reading.value(QStringLiteral("values")).toObject();
  // In the catalogue's order, as the tables show the columns.
  for (int k = 1; k < FieldCount; ++k) {
    const QString name = columnName(FieldCatalogue[size_t(k)]);
    if (!values.contains(name))
      continue;
    const QJsonObject field = values.value(name).toObject();
    QString text = name + QLatin1Char('=') + QString::number(field.value(QStringLiteral("value")).toDouble(), 'g', 15);
    if (!field.value(QStringLiteral("unit")).toString().isEmpty())
      text += QLatin1Char(' ') + field.value(QStringLiteral("unit")).toString();
    parts << text;
  }
  return parts.join(QLatin1Char(' '));
}

std::optional<QJsonObject> FrameReading(std::span<const uint8_t> bytes, uint16_t tableType) {
  TMBus frame(0);
  if (frame.Parse(bytes, int(bytes.size())) != 0 || frame.Frame().typef != mfLong ||
      frame.Frame().CIF != mciVariableData)
    return std::nullopt;
  auto parsed = std::make_unique<TDataVariable>();
  frame.DataVariableParse(parsed.get());
  return VariableDataReading(*parsed, tableType);
}

// DecodeRealRec has to run first: the field set and unit codes are then read from the same reader
// and must belong to this record.
QJsonObject VariableDataReading(const TDataVariable &parsed, uint16_t tableType) {
  TZrv2K reader(0);
  TZRV2KRealRec record;
  reader.DecodeRealRec(parsed, record);
  return RecordJson(record, reader.FieldSet(), tableType, reader.UnitCodes(), parsed.header.medium);
}
