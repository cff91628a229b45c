#include "ReadingRowCursor.h"

#include "RecordStore.h"
#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>

namespace {

QString rowSelect(int64_t meterId, uint16_t tableType, TDateFilter &filter) {
  const QString table = StoreTableName(tableType);
  QString where = QStringLiteral(" where ") % table % QStringLiteral(".CID=") % QString::number(meterId);
  if (filter.Enabled) {
    filter.NormalizeToWholeDays();
    where += QStringLiteral(" and ") % table % QStringLiteral(".DT>=") % SqlDateTime(filter.From) %
             QStringLiteral(" and ") % table % QStringLiteral(".DT<=") % SqlDateTime(filter.To);
  }
  // Current values arrive out of time order (a collector dump imported after a newer direct read):
  // they are shown by time, and rows of one time stamp in the order they came.
  const QString order = table % QStringLiteral(".DT") %
                        (tableType == tblCurrent ? QStringLiteral(", ") % table % QStringLiteral(".NPP;")
                                                 : QStringLiteral(";"));
  return QStringLiteral("SELECT * FROM ") % table % where % QStringLiteral(" ORDER BY ") % order;
}

} // namespace

ReadingRowCursor::ReadingRowCursor(TCounterDB &db, int64_t meterId, uint16_t tableType, TDateFilter &filter)
    : m_select(db.Select(rowSelect(meterId, tableType, filter))) {
  // Every catalogue field the select has a column for: the views show what is stored, whatever
  // the table type (archives keep flows and powers, and every table keeps the fault times).
  for (const TFieldEntry &entry : FieldCatalogue) {
    if (entry.form == TValueForm::None)
      continue;
    const int column = m_select->FieldIndex(QString::fromLatin1(entry.column.data(), qsizetype(entry.column.size())));
    if (column >= 0)
      m_fields.push_back({column, entry.field});
  }
}

void ReadingRowCursor::ReadNext(TZRV2KRealRec &record) {
  for (const LoadedField &loaded : m_fields)
    std::visit(
        [&](auto member) {
          auto &value = record.*member;
          using Field = std::remove_cvref_t<decltype(value)>;
          const TIBField field = m_select->Field(loaded.column);
          if constexpr (std::is_same_v<Field, QDateTime>)
            value = field.AsDateTime();
          else if constexpr (std::is_same_v<Field, double>)
            value = field.AsDouble();
          else
            value = Field(field.AsInteger());
        },
        loaded.field);
  m_select->Next();
}
