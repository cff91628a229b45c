#include "SchemaVersion.h"

#include "DatabaseError.h"
#include "SubscriberRows.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

namespace {

// An upgrade interrupted after its ALTER left the column behind; adding it again would fail.
bool hasColumn(TCounterDB &db, const QString &table, const QString &column) {
  SelectCursor q = db.Select(QStringLiteral("SELECT 1 AS PRESENT FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '") +
                               table + QStringLiteral("' AND RDB$FIELD_NAME = '") + column + QStringLiteral("';"));
  const bool present = !q->Eof();
  q.Close();
  return present;
}

// Versions count up from "002"; "009" is the one before it, which the upgrade below turns into
// "002". A text that is no number, or an empty one, says nothing about its age.
bool isNewer(const QString &version) {
  bool number = false;
  const int value = version.toInt(&number);
  return number && !version.startsWith(QLatin1Char('-')) && !version.startsWith(QLatin1Char('+')) &&
         value > kNewestSchemaVersion.toInt() && value != 9;
}

} // namespace

void CheckDataBaseVersion(TCounterDB &db) {
  SelectCursor query = db.Select(QStringLiteral("SELECT INFO.VER FROM INFO;"));
  const QString version = query->Eof() ? QString() : query->FieldByName(QStringLiteral("VER")).AsTrimString();
  query.Close();
  if (isNewer(version))
    throw DatabaseError(LanguageManager()
                            .Get(QStringLiteral("cnvNewerVersion"),
                                 QStringLiteral("База данных версии %1 сделана более новой программой; эта программа знает "
                                                "версии до %2 и не работает с ней, в базу ничего не записано. Обновите программу."))
                            .arg(version, kNewestSchemaVersion));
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
