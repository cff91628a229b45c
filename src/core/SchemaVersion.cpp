#include "SchemaVersion.h"

#include "SubscriberRows.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

namespace {

// An upgrade interrupted after its ALTER left the column behind; adding it again would fail.
bool hasColumn(TCounterDB &db, const QString &table, const QString &column) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT 1 AS PRESENT FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '") +
                               table + QStringLiteral("' AND RDB$FIELD_NAME = '") + column + QStringLiteral("';"));
  const bool present = !q->Eof();
  db.StopQuery();
  return present;
}

} // namespace

void CheckDataBaseVersion(TCounterDB &db) {
  TIBSQL *query = db.SelectIBQuery(QStringLiteral("SELECT INFO.VER FROM INFO;"));
  const QString version = query->Eof() ? QString() : query->FieldByName(QStringLiteral("VER")).AsTrimString();
  db.StopQuery();
  EnsureSubscriberTable(db);
  if (version != QLatin1String("009"))
    return;

  LogAdd(LanguageManager().Get(QStringLiteral("cnv002"), QStringLiteral("Модификация базы данных до версии 002")));
  LogAdd(LanguageManager().Get(QStringLiteral("cnvOldTables"), QStringLiteral("Дополнение таблиц...")));
  if (!hasColumn(db, QStringLiteral("COUNTER"), QStringLiteral("ETYPE")))
    db.UpdateIBQuery(QStringLiteral("ALTER TABLE COUNTER ADD ETYPE Smallint;"));
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '002';"));
  LogAdd(LanguageManager().Get(QStringLiteral("cnv002Stop"),
                               QStringLiteral("Модификация базы данных до версии 002 завершена")));
}
