#include "SchemaVersion.h"

#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

void CheckDataBaseVersion(TCounterDB &db) {
  TIBSQL *query = db.SelectIBQuery(QStringLiteral("SELECT INFO.VER FROM INFO;"));
  const QString version = query->Eof() ? QString() : query->FieldByName(QStringLiteral("VER")).AsTrimString();
  db.StopQuery();
  if (version != QLatin1String("009"))
    return;

  LogAdd(LanguageManager().Get(QStringLiteral("cnv002"), QStringLiteral("Модификация базы данных до версии 002")));
  LogAdd(LanguageManager().Get(QStringLiteral("cnvOldTables"), QStringLiteral("Дополнение таблиц...")));
  db.UpdateIBQuery(QStringLiteral("ALTER TABLE COUNTER ADD ETYPE Smallint;"));
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '002';"));
  LogAdd(LanguageManager().Get(QStringLiteral("cnv002Stop"),
                               QStringLiteral("Модификация базы данных до версии 002 завершена")));
}
