#include "ColumnModel.h"
#include "DatabaseError.h"
#include "RecordStore.h"
#include "SqlText.h"
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <bit>
#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

uint64_t maskOf(std::initializer_list<int> indexes) {
  uint64_t mask = 0;
  for (int k : indexes)
    mask |= FieldCatalogue[size_t(k)].mask;
  return mask;
}

class StoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    db.UpdateIBQuery(
        QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('Узел ''Б''', 0, '0', 1, 5);"));
    meter.ID = 1;
    meter.name = QStringLiteral("Узел 'Б'");
    meter.number = QStringLiteral("0");
    meter.address = 1;
    record.DandT = QDateTime(QDate(2026, 3, 15), QTime(0, 0), Qt::UTC);
    record.Number = QStringLiteral("12345678");
    record.Address = 5;
  }

  bool store(uint16_t table, uint64_t mask) { return StoreRecord(db, meter, record, table, units, columns, mask); }

  // One stored row of a reading table as column=value texts of the named columns.
  QStringList row(const QString &table, const QStringList &columnNames) {
    TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT * FROM %1 WHERE CID = 1 ORDER BY DT;").arg(table));
    QStringList values;
    if (!q->Eof())
      for (const QString &name : columnNames)
        values << (q->FieldByName(name).IsNull() ? QStringLiteral("null") : q->FieldByName(name).AsString());
    db.StopQuery();
    return values;
  }

  int count(const QString &sql) {
    TIBSQL *q = db.SelectIBQuery(sql);
    const int n = q->Field(0).AsInteger();
    db.StopQuery();
    return n;
  }

  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  TCounterData meter;
  TZRV2KRealRec record;
  std::array<uint8_t, FieldCount> units{};
  TFieldInfoCollection columns;
};

TEST_F(StoreTest, FirstCurrentRecordCreatesItsColumnsOnce) {
  units[1] = 6;
  units[4] = 20;
  units[18] = 89;
  record.E1 = 12345;
  record.V1 = 7;
  record.T1 = 6543;
  test::LogCapture log;
  ASSERT_TRUE(store(tblCurrent, maskOf({0, 1, 4, 18})));
  EXPECT_EQ(row(QStringLiteral("ZRV2REALDATA"), {"E1", "V1", "T1", "E2"}),
            (QStringList{"12.345", "0.07", "65.43", "null"}));

  TIBSQL *q = db.SelectIBQuery(
      QStringLiteral("SELECT NUM, FTYPE, WIDTH, VISIBLE, TABLETYPE, RAZR FROM FIELDINFO ORDER BY NUM;"));
  QStringList fields;
  for (; !q->Eof(); q->Next())
    fields << QStringLiteral("%1/%2/%3/%4/%5/%6")
                  .arg(q->Field(0).AsInteger())
                  .arg(q->Field(1).AsInt64())
                  .arg(q->Field(2).AsInteger())
                  .arg(q->Field(3).AsInteger())
                  .arg(q->Field(4).AsInteger())
                  .arg(q->Field(5).AsInteger());
  db.StopQuery();
  EXPECT_EQ(fields, (QStringList{"1/1/70/1/1/0", "2/2/70/1/1/6", "5/16/70/1/1/20", "19/262144/70/1/1/89"}));

  // The identity of a meter stored with number 0 is taken from the device.
  EXPECT_EQ(meter.number.text(), QStringLiteral("12345678"));
  EXPECT_EQ(meter.address, 5);
  EXPECT_TRUE(
      log.lines().contains(QStringLiteral("Определение адреса и номера прибора: адрес = [5], номер = [12345678].")));
  EXPECT_EQ(count(QStringLiteral(
                "SELECT COUNT(*) FROM COUNTER WHERE NUMBER = '12345678' AND ADDRESS = 5 AND LASTREAD IS NOT NULL")),
            1);

  // Once the columns are loaded, a later record adds none.
  LoadFieldInfo(nullptr, 1, db, tblCurrent, columns);
  record.DandT = record.DandT.addSecs(3600);
  ASSERT_TRUE(store(tblCurrent, maskOf({0, 1, 4, 18})));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FIELDINFO")), 4);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")), 2);
}

// Another program stored some of the meter's columns after this one found none (it may still be
// storing the rest): the record is stored, the columns missing are added, and the other
// program's rows stay as it left them.
TEST_F(StoreTest, ColumnsAnotherProgramStoredMeanwhileAreNotStoredAgain) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                                  "VALUES (1, 2, 'E1', 2, 95, 0, 1, 6);"));
  ASSERT_TRUE(columns.IsEmpty());
  ASSERT_TRUE(store(tblCurrent, maskOf({0, 1, 4})));
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT NUM, WIDTH, VISIBLE FROM FIELDINFO ORDER BY NUM;"));
  QStringList fields;
  for (; !q->Eof(); q->Next())
    fields << QStringLiteral("%1/%2/%3")
                  .arg(q->Field(0).AsInteger())
                  .arg(q->Field(1).AsInteger())
                  .arg(q->Field(2).AsInteger());
  db.StopQuery();
  EXPECT_EQ(fields, (QStringList{"1/70/1", "2/95/0", "5/70/1"}));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")), 1);
}

TEST_F(StoreTest, DivisorsApplyToRealsOnlyWhateverTheLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  units[23] = 104; // pressure in 10 kPa steps
  units[19] = 2;   // unknown code: stored as it is
  units[28] = 89;  // a code with a divisor: integers are never divided
  units[31] = 6;
  record.pp1 = 4321;
  record.T2 = 0.5;
  record.Error1 = 65535;
  record.Ton = -1;
  ASSERT_TRUE(store(tblDays, maskOf({0, 23, 19, 28, 31})));
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(row(QStringLiteral("ZRV2DAYSDATA"), {"PP1", "T2", "ERROR1", "TON"}),
            (QStringList{"432.1", "0.5", "65535", "-1"}));
  EXPECT_EQ(FloatToSqlText(0.5), QStringLiteral("0.5"));
  EXPECT_EQ(FloatToSqlText(1.0 / 3.0), QStringLiteral("0.333333333333333"));
}

// Reals are bound to a prepared insert where the database reads their literal as the same
// double, and go in as literals elsewhere: either way, in a batch or not, each stored value is
// the one the statement text with the literal stores, to the last bit. Time stamps in the hour
// that the local zone skips are stored and found as they are.
TEST_F(StoreTest, StoredValuesAreThoseOfTheirLiteralsToTheLastBit) {
  meter.number = QStringLiteral("12345678");
  units[1] = 2; // no divisor
  QList<double> values = {0.0,
                          -0.0,
                          0.5,
                          1.0 / 3.0,
                          65535,
                          -1,
                          100000000000000.5,
                          3.4028234663852886e38,
                          1.401298464324817e-45,
                          1.7976931348623157e308 / 3};
  for (int exponent = -30; exponent <= 30; ++exponent)
    for (double mantissa : {1.0 / 3.0, -0.7071067811865476, 1.2345678901234567, 9.999999999999999})
      values << mantissa * std::pow(10.0, exponent);
  const QDateTime first(QDate(2026, 3, 29), QTime(0, 0), Qt::UTC);
  for (int k = 0; k < values.size(); ++k) {
    const QDateTime stamp = first.addSecs(1800LL * k);
    db.UpdateIBQuery(QStringLiteral("INSERT INTO ZRV2HOURSDATA (CID,DT,E1) VALUES (2,%1,%2);")
                         .arg(SqlDateTime(stamp), FloatToSqlText(values[k])));
    if (k == values.size() / 2)
      db.BeginBatch();
    record.DandT = stamp;
    record.E1 = values[k];
    ASSERT_TRUE(store(tblHours, maskOf({0, 1})));
  }
  db.CommitBatch();
  // Stored again in a batch and outside one: every record is found and skipped.
  for (bool batch : {true, false}) {
    if (batch)
      db.BeginBatch();
    for (int k = 0; k < values.size(); ++k) {
      record.DandT = first.addSecs(1800LL * k);
      bool inserted = true;
      StoreRecord(db, meter, record, tblHours, units, columns, maskOf({0, 1}), &inserted);
      EXPECT_FALSE(inserted) << k;
    }
    if (batch)
      db.CommitBatch();
  }
  const auto stored = [&](int cid) {
    QStringList rows;
    TIBSQL *q = db.SelectIBQuery(
        QStringLiteral("SELECT DT, E1 FROM ZRV2HOURSDATA WHERE CID = %1 ORDER BY DT;").arg(cid));
    for (; !q->Eof(); q->Next()) {
      const double value = q->Field(1).AsDouble();
      rows << q->Field(0).AsDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                  QString::number(std::bit_cast<uint64_t>(value), 16);
    }
    db.StopQuery();
    return rows;
  };
  const QStringList literal = stored(2);
  ASSERT_EQ(literal.size(), values.size());
  EXPECT_TRUE(literal[5].startsWith(QStringLiteral("2026-03-29T02:30:00"))) << literal[5].toStdString();
  const QStringList bound = stored(1);
  ASSERT_EQ(bound.size(), literal.size());
  for (qsizetype k = 0; k < literal.size(); ++k)
    EXPECT_EQ(bound[k].toStdString(), literal[k].toStdString()) << values[k];
}

TEST_F(StoreTest, ExistingRowsAndRecordsWithoutTimeStamp) {
  meter.number = QStringLiteral("12345678");
  ASSERT_TRUE(store(tblHours, maskOf({0, 1})));
  record.E1 = 99;
  EXPECT_TRUE(store(tblHours, maskOf({0, 1}))); // exists: skipped, the read goes on
  EXPECT_EQ(row(QStringLiteral("ZRV2HOURSDATA"), {"E1"}), QStringList{"0"});

  record.DandT = record.DandT.addDays(1);
  EXPECT_FALSE(store(tblHours, maskOf({1}))); // no time stamp in the field set: stop
  record.DandT = QDateTime();
  EXPECT_TRUE(store(tblHours, maskOf({0, 1}))); // time stamp 0: nothing stored, go on
  // A field set naming the field without a value still stores a sound row.
  record.DandT = QDateTime(QDate(2026, 4, 1), QTime(1, 0), Qt::UTC);
  EXPECT_TRUE(store(tblHours, maskOf({0, 1, 35})));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2HOURSDATA")), 2);
}

TEST_F(StoreTest, AnotherDeviceNumberIsReportedAndAdopted) {
  meter.number = QStringLiteral("87654321");
  test::LogCapture log;
  ASSERT_TRUE(store(tblCurrent, maskOf({0})));
  EXPECT_EQ(log.lines().first(),
            QStringLiteral("Номер прибора [12345678] не совпадает с номером в Базе Данных [87654321]."));
  EXPECT_EQ(meter.number.text(), QStringLiteral("12345678"));
}

TEST_F(StoreTest, ANumberThatIsNoIntegerStopsTheStoreNamingTheMeter) {
  meter.number = QStringLiteral("12A");
  try {
    store(tblCurrent, maskOf({0}));
    FAIL() << "stored";
  } catch (const StoreError &error) {
    EXPECT_TRUE(error.message().contains(QLatin1String("12A")));
    EXPECT_TRUE(error.message().contains(QStringLiteral("Узел 'Б'")));
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")), 0);
}

// Another user of the file changes the meter's row (as "meter set" or "meter delete" do) and keeps
// the change uncommitted until our statement that begins with `waiter` is waiting for it; then it
// commits.
void holdMeterRowUntilItWaits(const DatabaseSettings &settings, std::promise<void> &held, const QString &change,
                              const QString &waiter) {
  const auto open = [&](const QString &name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(settings.path);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.open();
    return db;
  };
  {
    QSqlDatabase holder = open(QStringLiteral("holder"));
    QSqlDatabase watcher = open(QStringLiteral("watcher"));
    holder.transaction();
    QSqlQuery(holder).exec(change);
    held.set_value();
    for (int poll = 0; poll < 1000; ++poll) {
      watcher.transaction(); // the monitoring tables are a snapshot per transaction
      QSqlQuery waiting(watcher);
      waiting.prepare(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                     "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH ?"));
      waiting.addBindValue(waiter);
      waiting.exec();
      const bool found = waiting.next() && waiting.value(0).toInt() > 0;
      waiting.finish();
      watcher.commit();
      if (found)
        break;
      QThread::msleep(10);
    }
    holder.commit();
    holder.close();
    watcher.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("holder"));
  QSqlDatabase::removeDatabase(QStringLiteral("watcher"));
}

TEST_F(StoreTest, ARecordIsStoredWhileAnotherUserEditsItsMeter) {
  std::promise<void> held;
  std::thread other(holdMeterRowUntilItWaits, temp.settings(), std::ref(held),
                    QStringLiteral("UPDATE COUNTER SET NAME = 'edited' WHERE ID = 1"),
                    QStringLiteral("UPDATE COUNTER"));
  held.get_future().wait();
  bool stored = false;
  EXPECT_NO_THROW(stored = store(tblCurrent, maskOf({0})));
  other.join();
  EXPECT_TRUE(stored);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM COUNTER WHERE NAME = 'edited' AND NUMBER = '12345678' "
                                 "AND LASTREAD IS NOT NULL")),
            1);
}

TEST_F(StoreTest, ARecordIsStoredWhenItsMeterRowCannotBeUpdated) {
  db.UpdateIBQuery(QStringLiteral("CREATE EXCEPTION METER_ROW_LOCKED 'the meter row is locked'"));
  db.UpdateIBQuery(QStringLiteral(
      "CREATE TRIGGER COUNTER_LOCKED FOR COUNTER BEFORE UPDATE AS BEGIN EXCEPTION METER_ROW_LOCKED; END"));
  test::LogCapture log;
  EXPECT_TRUE(store(tblCurrent, maskOf({0})));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2REALDATA")), 1);
  EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QLatin1String("the meter row is locked")));
}

// A meter deleted while it is read gets no rows, in no table, its columns included.
TEST_F(StoreTest, RecordsOfADeletedMeterAreRefused) {
  db.UpdateIBQuery(QStringLiteral("DELETE FROM COUNTER WHERE ID = 1"));
  for (uint16_t table : {tblCurrent, tblDays, tblHours}) {
    try {
      store(table, maskOf({0, 1}));
      FAIL() << "stored into table type " << table;
    } catch (const StoreError &error) {
      EXPECT_EQ(error.message(), MeterDeletedText());
    }
  }
  for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA", "FIELDINFO"})
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
}

// The check at the end of a read does not take a deletion still under way in another connection
// for a meter that is there.
TEST_F(StoreTest, TheMeterCheckWaitsForADeletionUnderWay) {
  EXPECT_TRUE(MeterExists(db, 1));
  std::promise<void> held;
  std::thread other(holdMeterRowUntilItWaits, temp.settings(), std::ref(held),
                    QStringLiteral("DELETE FROM COUNTER WHERE ID = 1"), QStringLiteral("select COUNTER.ID"));
  held.get_future().wait();
  const bool exists = MeterExists(db, 1);
  other.join();
  EXPECT_FALSE(exists);
}

} // namespace
