// Importing a collector dump of ten heat calculators (60 daily and 240 hourly records each) through
// the collector job, against the bare cost of storing the same rows: a QtSql loop of an existence
// select and an insert per row, both prepared once, in one transaction. The ratio of the two rates
// is what decoding, the replay and the store path cost on top of the database's own work.

#include "CounterRows.h"
#include "DatabaseCreation.h"
#include "MedianRatios.h"
#include "Options.h"
#include "TCollectorJob.h"
#include "TInterbaseDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMeters = 10;
constexpr int kRecords = kMeters * (60 + 240);

QByteArray makeDump() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("dump.bin"));
  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zrv2sim"),
            {QStringLiteral("make-dump"), QStringLiteral("--start"), QStringLiteral("2026-05-10T12:00"),
             QStringLiteral("--meters"), QString::number(kMeters), QStringLiteral("--days"), QStringLiteral("60"),
             QStringLiteral("--hours"), QStringLiteral("240"), QStringLiteral("--out"), path});
  sim.waitForFinished();
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

const QByteArray &dump() {
  static const QByteArray bytes = makeDump();
  return bytes;
}

struct Database {
  QTemporaryDir dir;
  DatabaseSettings settings = DatabaseSettingsFor(dir.filePath(QStringLiteral("PLINT.HDB")));
  std::unique_ptr<TInterbaseDB> db;
  Database() {
    CreateDatabase(settings, QStringLiteral(ZRV2_SOURCE_DIR "/resources/create_database.sql"));
    db = std::make_unique<TInterbaseDB>(settings);
  }
};

// Imports the dump into `base`; the number of reading rows it stored.
int importDump(Database &base) {
  TCounterData collector;
  LoadCounterRow(*base.db, InsertNewCounter(*base.db, ctCollector, QStringLiteral("0"), 0), collector);
  TCollectorJob job(*base.db, &collector);
  int stored = 0;
  QEventLoop loop;
  QObject::connect(&job, &TCollectorJob::recordStored, [&] { ++stored; });
  QObject::connect(&job, &TCollectorJob::readFinished, &loop, &QEventLoop::quit);
  if (job.ImportDump(dump()))
    loop.exec();
  return stored;
}

// Each import is one repetition; the rates printed at the end are the records over the median
// time, so that one slow repetition does not decide the ratio.
constexpr int kRepetitions = 5;

void DumpImport(benchmark::State &state) {
  dump(); // made by the simulator once, outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    Database base;
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    const int stored = importDump(base);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    state.counters["records/s"] = stored / seconds;
    if (stored != kRecords)
      state.SkipWithError("the import did not store every record");
  }
}

// Every reading row the import stored, as values to bind (DT and every column but CID).
struct Rows {
  QString table;
  QStringList columns;
  QList<QVariantList> values;
};

QList<Rows> storedRows(Database &base) {
  QList<Rows> all;
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("rows"));
  db.setDatabaseName(base.settings.path);
  db.setUserName(base.settings.user);
  db.setPassword(base.settings.password);
  db.open();
  for (const QString &table : {QStringLiteral("ZRV2DAYSDATA"), QStringLiteral("ZRV2HOURSDATA")}) {
    Rows rows{table, {}, {}};
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM ") + table);
    const QSqlRecord record = q.record();
    for (int c = 0; c < record.count(); ++c)
      rows.columns << record.fieldName(c);
    while (q.next()) {
      QVariantList values;
      for (int c = 0; c < record.count(); ++c)
        values << q.value(c);
      rows.values << values;
    }
    all << rows;
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("rows"));
  return all;
}

void BareQtSqlInOneTransaction(benchmark::State &state) {
  QList<Rows> tables;
  {
    Database source;
    importDump(source);
    tables = storedRows(source);
  }
  for (auto _ : state) {
    state.PauseTiming();
    Database base;
    base.db.reset();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bare"));
      db.setDatabaseName(base.settings.path);
      db.setUserName(base.settings.user);
      db.setPassword(base.settings.password);
      db.open();
      state.ResumeTiming();
      QElapsedTimer clock;
      clock.start();
      int stored = 0;
      db.transaction();
      for (const Rows &rows : tables) {
        QSqlQuery exists(db);
        exists.setForwardOnly(true);
        exists.prepare(QStringLiteral("SELECT CID FROM ") + rows.table + QStringLiteral(" WHERE CID = ? AND DT = ?"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO ") + rows.table + QStringLiteral(" (") +
                       rows.columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                       QStringList(rows.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'));
        const int cid = int(rows.columns.indexOf(QStringLiteral("CID")));
        const int dt = int(rows.columns.indexOf(QStringLiteral("DT")));
        for (const QVariantList &values : rows.values) {
          exists.bindValue(0, values[cid]);
          exists.bindValue(1, values[dt]);
          exists.exec();
          if (exists.next())
            continue;
          exists.finish();
          for (int c = 0; c < values.size(); ++c)
            insert.bindValue(c, values[c]);
          stored += insert.exec() ? 1 : 0;
        }
      }
      db.commit();
      const double seconds = double(clock.nsecsElapsed()) / 1e9;
      state.SetIterationTime(seconds);
      state.counters["records/s"] = stored / seconds;
      if (stored != kRecords)
        state.SkipWithError("the bare inserts did not store every record");
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
  }
}

BENCHMARK(DumpImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->UseManualTime();
BENCHMARK(BareQtSqlInOneTransaction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  ZRV2ReadOpt.Reads = rkDays | rkHours;
  const int kept = RunBenchmarksWithBounds(argc, argv, {});
  const double importSeconds = MeasuredMedianSeconds("DumpImport");
  const double bareSeconds = MeasuredMedianSeconds("BareQtSqlInOneTransaction");
  if (importSeconds > 0 && bareSeconds > 0)
    std::printf("dump import %.0f records/s, bare QtSql %.0f records/s, ratio %.2f (medians)\n",
                kRecords / importSeconds, kRecords / bareSeconds, bareSeconds / importSeconds);
  return kept;
}
