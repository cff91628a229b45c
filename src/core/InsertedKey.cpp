#include "InsertedKey.h"

#include "TCounterDB.h"

#include <QStringBuilder>

int64_t InsertReturningId(TCounterDB &db, const QString &insert) {
  TIBSQL *q = db.SelectIBQuery(insert % QStringLiteral(" RETURNING ID;"));
  const int64_t id = q->Eof() ? 0 : q->FieldByName(QStringLiteral("ID")).AsInt64();
  db.StopQuery();
  return id;
}
