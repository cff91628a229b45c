// Storing a stream of daily records through StoreRecord, against the bare cost of the same work:
// an existence select and an insert through QtSql, each in its own transaction. The ratio of the
// two rates is what the store path's own overhead costs.

#include "DatabaseCreation.h"
#include "FieldCatalogue.h"
#include "InsertedKey.h"
#include "Options.h"
#include "RecordStore.h"
#include "TInterbaseDB.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr uint64_t kMask = 0b1111111111111111111111111111111; // DT and the first 30 fields

struct Fixture {
  QTemporaryDir dir;
  DatabaseSettings settings = DatabaseSettingsFor(dir.filePath(QStringLiteral("bench.hdb")));
  std::unique_ptr<TInterbaseDB> db;
  TCounterData meter;
  std::array<uint8_t, FieldCount> units{};
  TFieldInfoCollection columns;

  Fixture() {
    CreateDatabase(settings, QStringLiteral(ZRV2_SOURCE_DIR "/resources/create_database.sql"));
    db = std::make_unique<TInterbaseDB>(settings);
    // The store refuses records of a meter without its row.
    meter.ID = InsertReturningId(*db, QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) "
                                                     "VALUES ('bench', 0, '12345678', 1, 5)"));
    meter.number = QStringLiteral("12345678");
    units.fill(0x06);
    columns.Add(); // the meter's columns are known: no FIELDINFO rows per record
  }
};

TZRV2KRealRec recordOf(int day) {
  TZRV2KRealRec record;
  record.DandT = QDateTime(QDate(2000, 1, 1).addDays(day), QTime(0, 0), Qt::UTC);
  record.Number = QStringLiteral("12345678");
  record.E1 = 1000 + day;
  record.V1 = 500 + day * 2;
  record.T1 = 7000;
  return record;
}

void StoreRecordPath(benchmark::State &state) {
  Fixture f;
  int day = 0;
  for (auto _ : state)
    StoreRecord(*f.db, f.meter, recordOf(day++), tblDays, f.units, f.columns, kMask);
  state.SetItemsProcessed(state.iterations());
}

// The same statement texts StoreRecord composes, run directly through QtSql.
void BareQtSql(benchmark::State &state) {
  Fixture f;
  f.db.reset();
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bare"));
  db.setDatabaseName(f.settings.path);
  db.setUserName(f.settings.user);
  db.setPassword(f.settings.password);
  db.open();
  QString columns, values;
  for (int k = 1; k < 31; ++k)
    columns += QLatin1Char(',') + QLatin1String(FieldCatalogue[size_t(k)].column.data(),
                                                qsizetype(FieldCatalogue[size_t(k)].column.size()));
  int day = 0;
  for (auto _ : state) {
    const TZRV2KRealRec record = recordOf(day++);
    const QString stamp = record.DandT.toString(QStringLiteral("''yyyy-MM-dd''"));
    db.transaction();
    {
      QSqlQuery exists(db);
      exists.setForwardOnly(true);
      exists.exec(
          QStringLiteral("select ZRV2DAYSDATA.CID from ZRV2DAYSDATA WHERE ZRV2DAYSDATA.CID=1 AND ZRV2DAYSDATA.DT=") +
          stamp + QLatin1Char(';'));
      benchmark::DoNotOptimize(exists.next());
    }
    db.commit();
    QString insertValues = QStringLiteral("1,") + stamp;
    for (int k = 1; k < 31; ++k)
      insertValues += QLatin1Char(',') + QString::number(record.E1 * k / 1000.0, 'g', 15);
    db.transaction();
    {
      QSqlQuery insert(db);
      insert.exec(QStringLiteral("INSERT INTO ZRV2DAYSDATA (CID,DT") + columns + QStringLiteral(") VALUES (") +
                  insertValues + QStringLiteral(");"));
    }
    db.commit();
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("bare"));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(StoreRecordPath)->Unit(benchmark::kMicrosecond)->Iterations(1000)->UseRealTime();
BENCHMARK(BareQtSql)->Unit(benchmark::kMicrosecond)->Iterations(1000)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
