#include "SchemaVersion.h"

#include "ColumnModel.h"
#include "DatabaseError.h"
#include "SubscriberRows.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QStringBuilder>

namespace {

// An upgrade interrupted after its ALTER left the column behind; adding it again would fail.
bool hasColumn(TCounterDB &db, const QString &table, const QString &column) {
  SelectCursor q = db.Select(
      QStringLiteral("SELECT 1 AS PRESENT FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '") + table +
      QStringLiteral("' AND RDB$FIELD_NAME = '") + column + QStringLiteral("';"));
  const bool present = !q->Eof();
  q.Close();
  return present;
}

void addMissingColumn(TCounterDB &db, const QString &table, const QString &column, const QString &type) {
  if (hasColumn(db, table, column))
    return;
  try {
    db.UpdateIBQuery(QStringLiteral("ALTER TABLE ") % table % QStringLiteral(" ADD ") % column % QLatin1Char(' ') %
                     type % QLatin1Char(';'));
  } catch (const DatabaseError &) {
    // Another program starting on the same database added it first.
    if (!hasColumn(db, table, column))
      throw;
  }
}

bool hasConstraint(TCounterDB &db, const QString &name) {
  SelectCursor q = db.Select(QStringLiteral("SELECT 1 AS PRESENT FROM RDB$RELATION_CONSTRAINTS WHERE "
                                            "RDB$CONSTRAINT_NAME = '") %
                             name % QStringLiteral("';"));
  const bool present = !q->Eof();
  q.Close();
  return present;
}

int rowCount(TCounterDB &db, const QString &table) {
  SelectCursor q = db.Select(QStringLiteral("SELECT COUNT(*) FROM ") % table % QStringLiteral(";"));
  const int count = q->Field(0).AsInteger();
  q.Close();
  return count;
}

// A database made before the unique constraint may hold a column twice: two programs stored a
// meter's first record of a table type at once. Of each column the row stored first stays: the
// one the grid shows first and takes as the column (the rows of a column come back in the order
// they were stored).
void keepOneRowPerColumn(TCounterDB &db, const QString &table, const QString &column, const QString &constraint) {
  if (hasConstraint(db, constraint))
    return;
  const QString key = QStringLiteral("CID = :C AND TABLETYPE = :T AND ") % column % QStringLiteral(" = :N");
  const int before = rowCount(db, table);
  db.UpdateIBQuery(
      QStringLiteral("EXECUTE BLOCK AS DECLARE C BIGINT; DECLARE T SMALLINT; DECLARE N SMALLINT; "
                     "DECLARE K CHAR(8) CHARACTER SET OCTETS; DECLARE LATER SMALLINT; BEGIN "
                     "FOR SELECT CID, TABLETYPE, ") %
      column % QStringLiteral(" FROM ") % table % QStringLiteral(" GROUP BY 1, 2, 3 HAVING COUNT(*) > 1 ") %
      QStringLiteral("INTO :C, :T, :N DO BEGIN LATER = 0; FOR SELECT RDB$DB_KEY FROM ") % table %
      QStringLiteral(" WHERE ") % key % QStringLiteral(" INTO :K DO BEGIN IF (LATER = 1) THEN DELETE FROM ") % table %
      QStringLiteral(" WHERE RDB$DB_KEY = :K; LATER = 1; END END END"));
  if (const int removed = before - rowCount(db, table))
    LogAdd(
        LanguageManager()
            .Get(QStringLiteral("cnvDuplicateColumns"), QStringLiteral("Удалены повторные описания столбцов (%1): %2"))
            .arg(table)
            .arg(removed));
  try {
    db.UpdateIBQuery(QStringLiteral("ALTER TABLE ") % table % QStringLiteral(" ADD CONSTRAINT ") % constraint %
                     QStringLiteral(" UNIQUE (CID, TABLETYPE, ") % column % QStringLiteral(");"));
  } catch (const DatabaseError &) {
    // Another program starting on the same database added it first.
    if (!hasConstraint(db, constraint))
      throw;
  }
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
    throw DatabaseError(
        LanguageManager()
            .Get(QStringLiteral("cnvNewerVersion"),
                 QStringLiteral("База данных версии %1 сделана более новой программой; эта программа знает "
                                "версии до %2 и не работает с ней, в базу ничего не записано. Обновите программу."))
            .arg(version, kNewestSchemaVersion));
  EnsureSubscriberTable(db);
  // Databases made before secondary addressing lack the column; it stays empty for their meters.
  addMissingColumn(db, QStringLiteral("COUNTER"), QStringLiteral("SECONDARY"), QStringLiteral("VARCHAR(18)"));
  // Those made before the after-read program and the clock tolerance: empty means none and the default.
  addMissingColumn(db, QStringLiteral("ZRV2INFO"), QStringLiteral("AFTERREAD"), QStringLiteral("VARCHAR(1000)"));
  addMissingColumn(db, QStringLiteral("ZRV2INFO"), QStringLiteral("CLOCKTOLERANCE"), QStringLiteral("INTEGER"));
  keepOneRowPerColumn(db, QStringLiteral("FIELDINFO"), QStringLiteral("NUM"), QLatin1String(kStoredColumnKey));
  keepOneRowPerColumn(db, QStringLiteral("AUTOFIELDINFO"), QStringLiteral("FIELDTYPE"),
                      QLatin1String(kComputedColumnKey));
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
