#include "RecordText.h"

#include <QStringList>
#include <variant>

namespace {
QString tableWord(uint16_t tableType) {
  switch (tableType) {
  case tblCurrent: return QStringLiteral("current");
  case tblDays: return QStringLiteral("daily");
  case tblHours: return QStringLiteral("hourly");
  default: return QStringLiteral("table%1").arg(tableType);
  }
}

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
} // namespace

QString RecordLine(const TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                   std::span<const uint8_t, FieldCount> units) {
  QStringList values, codes;
  for (int k = 1; k < FieldCount; ++k) {
    const TFieldEntry &entry = FieldCatalogue[size_t(k)];
    if (!(fields & entry.mask))
      continue;
    const QString name = QString::fromLatin1(entry.column.data(), qsizetype(entry.column.size()));
    values << name + QLatin1Char('=') + valueText(record, entry);
    codes << name + QLatin1Char('=') + QStringLiteral("%1").arg(units[size_t(k)], 2, 16, QLatin1Char('0')).toUpper();
  }
  const QString stamp = record.DandT.isValid() ? record.DandT.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                               : QStringLiteral("-");
  return tableWord(tableType) + QLatin1Char(' ') + stamp + QLatin1Char(' ') + values.join(QLatin1Char(' ')) +
         QStringLiteral(" units ") + codes.join(QLatin1Char(' '));
}
