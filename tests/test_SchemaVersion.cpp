#include "DatabaseError.h"
#include "SchemaVersion.h"
#include "SubscriberRows.h"
#include "TestSupport.h"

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
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '009';"));   // ETYPE is already there
  CheckDataBaseVersion(db);
  EXPECT_EQ(version(db), QStringLiteral("002"));
  EXPECT_TRUE(hasEType(db));
}

TEST(CheckDataBaseVersion, LeavesEveryOtherVersionAlone) {
  for (const QString &other : {QStringLiteral("002"), QStringLiteral("001"), QStringLiteral(""), QStringLiteral("9"),
                               QStringLiteral("v3")}) {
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
  for (const QString &newer : {QStringLiteral("003"), QStringLiteral(" 010 "), QStringLiteral("0090"), QStringLiteral("100")}) {
    test::TempDatabase temp;
    TCounterDB &db = temp.db();
    makeOldSchema(db, newer);
    db.UpdateIBQuery(QStringLiteral("DROP TABLE SUBSCRIBER;"));
    test::LogCapture log;
    try {
      CheckDataBaseVersion(db);
      ADD_FAILURE() << "opened version " << newer.toStdString();
    } catch (const DatabaseError &error) {
      EXPECT_TRUE(error.message().contains(QStringLiteral("версии ") + newer.trimmed())) << error.message().toStdString();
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
