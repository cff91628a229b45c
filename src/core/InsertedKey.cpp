/*
 * Runs the insert as a query whose result row carries the new ID, and gives 0 when no row comes
 * back.
 */
#include "InsertedKey.h"

#include "TCounterDB.h"

#include <QStringBuilder>

int64_t InsertReturningId(TCounterDB &db, const QString &insert) {
  SelectCursor q = db.Select(insert % QStringLiteral(" RETURNING ID;"));
  const int64_t id = q->Eof() ? 0 : q->FieldByName(QStringLiteral("ID")).AsInt64();
  q.Close();
  return id;
}
