#include "ColumnModel.h"
#include "CounterRows.h"
#include "DatabaseError.h"
#include "FieldCatalogue.h"
#include "Options.h"
#include "QStringPrinting.h"
#include "SchemaVersion.h"
#include "SubscriberRows.h"
#include "TMeterParameters.h"
#include "TOptionRow.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Turns a fresh database into one of the given version without COUNTER.ETYPE.
void makeOldSchema(TCounterDB &db, const QString &version) {
  db.UpdateIBQuery(QStringLiteral("ALTER TABLE COUNTER DROP ETYPE;"));
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '%1';").arg(version));
}

bool hasEType(TCounterDB &db) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT * FROM COUNTER;"));
  const bool present = q->FieldIndex(QStringLiteral("ETYPE")) >= 0;
  db.StopQuery();
  return present;
}

QString version(TCounterDB &db) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT VER FROM INFO;"));
  const QString v = q->Eof() ? QString() : q->FieldByName(QStringLiteral("VER")).AsTrimString();
  db.StopQuery();
  return v;
}

TEST(CheckDataBaseVersion, UpgradesVersion009WithBlanksAroundIt) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  makeOldSchema(db, QStringLiteral(" 009 "));
  test::LogCapture log;

  CheckDataBaseVersion(db);

  EXPECT_EQ(version(db), QStringLiteral("002"));
  EXPECT_TRUE(hasEType(db));
  db.SelectIBQuery(QStringLiteral("SELECT ID, NODE, TYPE, NAME, ETYPE FROM COUNTER ORDER BY NAME;"));
  db.StopQuery();
  EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Модификация базы данных до версии 002"),
                                      QStringLiteral("Дополнение таблиц..."),
                                      QStringLiteral("Модификация базы данных до версии 002 завершена")}));
}

TEST(CheckDataBaseVersion, FinishesAnUpgradeThatWasInterruptedAfterItsAlter) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '009';")); // ETYPE is already there
  CheckDataBaseVersion(db);
  EXPECT_EQ(version(db), QStringLiteral("002"));
  EXPECT_TRUE(hasEType(db));
}

TEST(CheckDataBaseVersion, LeavesEveryOtherVersionAlone) {
  for (const QString &other :
       {QStringLiteral("002"), QStringLiteral("001"), QStringLiteral(""), QStringLiteral("9"), QStringLiteral("v3")}) {
    test::TempDatabase temp;
    TCounterDB &db = temp.db();
    makeOldSchema(db, other);
    test::LogCapture log;
    CheckDataBaseVersion(db);
    EXPECT_FALSE(hasEType(db)) << other.toStdString();
    EXPECT_EQ(version(db), other);
    EXPECT_TRUE(log.lines().isEmpty());
  }
}

bool hasTable(TCounterDB &db, const QString &table) {
  TIBSQL *q = db.SelectIBQuery(
      QStringLiteral("SELECT 1 AS PRESENT FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1';").arg(table));
  const bool present = !q->Eof();
  db.StopQuery();
  return present;
}

// A newer program's database is refused before the missing table is added or the column of the
// upgrade, and the refusal names its version and ours.
TEST(CheckDataBaseVersion, RefusesANewerVersionAndWritesNothing) {
  for (const QString &newer :
       {QStringLiteral("003"), QStringLiteral(" 010 "), QStringLiteral("0090"), QStringLiteral("100")}) {
    test::TempDatabase temp;
    TCounterDB &db = temp.db();
    makeOldSchema(db, newer);
    db.UpdateIBQuery(QStringLiteral("DROP TABLE SUBSCRIBER;"));
    test::LogCapture log;
    try {
      CheckDataBaseVersion(db);
      ADD_FAILURE() << "opened version " << newer.toStdString();
    } catch (const DatabaseError &error) {
      EXPECT_TRUE(error.message().contains(QStringLiteral("версии ") + newer.trimmed()))
          << error.message().toStdString();
      EXPECT_TRUE(error.message().contains(QStringLiteral("до 002"))) << error.message().toStdString();
    }
    EXPECT_EQ(version(db), newer.trimmed());
    EXPECT_FALSE(hasEType(db));
    EXPECT_FALSE(hasTable(db, QStringLiteral("SUBSCRIBER"))) << newer.toStdString();
    EXPECT_TRUE(log.lines().isEmpty());
  }
}

TEST(CheckDataBaseVersion, AnInfoTableWithoutRowsIsAnEmptyVersion) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  makeOldSchema(db, QStringLiteral("009"));
  db.UpdateIBQuery(QStringLiteral("DELETE FROM INFO;"));
  CheckDataBaseVersion(db);
  EXPECT_FALSE(hasEType(db));
}

// A database made before secondary addressing gets the column, and a meter's address then keeps.
TEST(CheckDataBaseVersion, AddsTheSecondaryAddressColumnToAnOlderDatabase) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  const int64_t meter = InsertNewCounter(db, ctHeatCalculator, QStringLiteral("1"), 0);
  db.UpdateIBQuery(QStringLiteral("ALTER TABLE COUNTER DROP SECONDARY;"));
  CheckDataBaseVersion(db);
  EXPECT_EQ(version(db), QStringLiteral("002"));
  TCounterData row;
  ASSERT_TRUE(LoadCounterRow(db, meter, row));
  EXPECT_TRUE(row.secondary.isEmpty());
  ASSERT_TRUE(StoreParameter(db, row, orSecondary, QStringLiteral("12345678-abc")));
  TCounterData again;
  LoadCounterRow(db, meter, again);
  EXPECT_EQ(again.secondary, QStringLiteral("12345678-ABC"));
}

// One made before the after-read program and the clock tolerance gets their columns: no program
// and the default tolerance until the operator sets them, and then they keep.
TEST(CheckDataBaseVersion, AddsTheAfterReadAndClockToleranceColumnsToAnOlderDatabase) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("ALTER TABLE ZRV2INFO DROP AFTERREAD, DROP CLOCKTOLERANCE;"));
  CheckDataBaseVersion(db);
  LoadOptions(db);
  EXPECT_EQ(ZRV2Opt.AfterRead, QString());
  EXPECT_EQ(ZRV2Opt.ClockTolerance, kDefaultClockTolerance);
  const TZRV2Opt loaded = ZRV2Opt;
  TZRV2Opt edited = loaded;
  edited.AfterRead = QStringLiteral("/usr/local/bin/after-read 'it''s' \"%1\"");
  edited.ClockTolerance = 3;
  SaveChangedOptions(db, Opt, Opt, loaded, edited);
  CheckDataBaseVersion(db);
  LoadOptions(db);
  EXPECT_EQ(ZRV2Opt.AfterRead, edited.AfterRead);
  EXPECT_EQ(ZRV2Opt.ClockTolerance, 3);
  ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
}

} // namespace

namespace {

// A database made before the subscriber texts existed gets their table, whatever its version.
TEST(CheckDataBaseVersion, AddsTheSubscriberTableToAnOlderDatabase) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("DROP TABLE SUBSCRIBER;"));
  CheckDataBaseVersion(db);
  EXPECT_EQ(version(db), QStringLiteral("002"));
  TSubscriber subscriber;
  subscriber.Name = QStringLiteral("ООО 'Тепло'");
  SaveSubscriber(db, 7, subscriber);
  EXPECT_EQ(LoadSubscriber(db, 7).Name, subscriber.Name);
  EXPECT_TRUE(LoadSubscriber(db, 8).Name.isEmpty());
}

} // namespace

namespace {

// A database as earlier programs made it: the column tables without their unique constraints,
// with the indexes by meter they had instead.
void dropColumnConstraints(TCounterDB &db) {
  for (const char *table : {"FIELDINFO", "AUTOFIELDINFO"}) {
    db.UpdateIBQuery(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %1_COLUMN;").arg(QLatin1String(table)));
    db.UpdateIBQuery(QStringLiteral("CREATE INDEX %1_CID ON %1 (CID, TABLETYPE);").arg(QLatin1String(table)));
  }
}

void addColumn(TCounterDB &db, int64_t meter, int tableType, int num, int width) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                                  "VALUES (%1, %2, '%3', %4, %5, 1, %6, 6);")
                       .arg(meter)
                       .arg(qlonglong(1) << (num - 1))
                       .arg(num == 2 ? QStringLiteral("E1") : QStringLiteral("E2"))
                       .arg(num)
                       .arg(width)
                       .arg(tableType));
}

void addComputedColumn(TCounterDB &db, int64_t meter, int tableType, int type, int width) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO AUTOFIELDINFO (CID, TABLETYPE, FIELDTYPE, WIDTH, VISIBLE) "
                                  "VALUES (%1, %2, %3, %4, 1);")
                       .arg(meter)
                       .arg(tableType)
                       .arg(type)
                       .arg(width));
}

// The daily columns of meter 7 as the grid lists them: name and width.
QStringList dailyGrid(TCounterDB &db) {
  TFieldInfoCollection list;
  LoadFieldInfo(nullptr, 7, db, tblDays, list);
  QStringList shown;
  for (const TFieldInfo &item : list)
    shown << QStringLiteral("%1 %2").arg(item.FName).arg(item.FWidth);
  return shown;
}

// Programs stored meter 7's daily columns again after the first ones were resized: the upgrade
// keeps of each column the row stored first (the one a computed column takes its width from, and
// the one that has the resizing), leaves the columns of other table types and meters alone, and
// from then on refuses a second row of a column.
TEST(CheckDataBaseVersion, RemovesRepeatedColumnsKeepingTheFirstStored) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  dropColumnConstraints(db);
  addColumn(db, 7, tblDays, 2, 111);
  addColumn(db, 7, tblDays, 3, 70);
  addComputedColumn(db, 7, tblDays, 2, 91);
  addColumn(db, 7, tblDays, 2, 70);
  addColumn(db, 7, tblDays, 3, 122);
  addComputedColumn(db, 7, tblDays, 2, 80);
  addColumn(db, 7, tblDays, 2, 70);
  addColumn(db, 7, tblCurrent, 2, 70); // the same field of another table type
  addColumn(db, 8, tblDays, 2, 70);    // and of another meter
  const QStringList before = dailyGrid(db);
  EXPECT_EQ(before.filter(QRegularExpression(QStringLiteral("^E1 \\d+$"))).size(), 3)
      << before.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(before.filter(QStringLiteral("dE1 91")).size(), 3) << before.join(QLatin1Char(',')).toStdString();
  {
    test::LogCapture log;
    CheckDataBaseVersion(db);
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Удалены повторные описания столбцов (FIELDINFO): 3"),
                                        QStringLiteral("Удалены повторные описания столбцов (AUTOFIELDINFO): 1")}));
  }
  EXPECT_EQ(dailyGrid(db), (QStringList{"E1 111", "dE1 91", "E2 70", "dE2 80", "E1 + E2 80"}));
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) FROM FIELDINFO WHERE NOT (CID = 7 AND TABLETYPE = 2);"));
  EXPECT_EQ(q->Field(0).AsInteger(), 2);
  db.StopQuery();
  EXPECT_THROW(addColumn(db, 7, tblDays, 2, 70), DatabaseError);
  EXPECT_THROW(addComputedColumn(db, 7, tblDays, 2, 80), DatabaseError);

  // Once the constraints are there, a start changes nothing.
  test::LogCapture again;
  CheckDataBaseVersion(db);
  EXPECT_TRUE(again.lines().isEmpty());
}

} // namespace
