// The reading views and the heat-consumption statement of a meter with ten years of daily and
// two years of hourly records: the hourly model against the bare fetch of the same rows, the
// cell texts of one screen, and the statement's preparation and PDF per page.

#include "DatabaseCreation.h"
#include "DatabaseSettings.h"
#include "FieldCatalogue.h"
#include "Options.h"
#include "RecordStore.h"
#include "ReportExporter.h"
#include "SqlText.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"
#include "TReadingTableModel.h"
#include "TReports.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QStringBuilder>
#include <QTemporaryDir>
#include <array>

namespace {

// The channels a typical meter delivers (the simulator's default set).
const std::array<const char *, 14> kChannels = {"E1", "E2", "V1", "V2", "T1", "T2", "T3", "T4",
                                                "Q1", "P1", "ERROR1", "TON", "TRUN", "TQMAX1"};
const QDateTime kStart(QDate(2016, 1, 1), QTime(0, 0), Qt::UTC);
constexpr int kDays = 3652;
constexpr int kHours = 2 * 8760;

class Fixture {
public:
  Fixture() {
    settings = DatabaseSettingsFor(QDir(dir.path()).filePath(QStringLiteral("PLINT.HDB")));
    CreateDatabase(settings, QStringLiteral(ZRV2_SOURCE_DIR "/resources/create_database.sql"));
    db = std::make_unique<TInterbaseDB>(settings);
    db->UpdateIBQuery(QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('Bench', 0, '1', 1, 5)"));
    TIBSQL *q = db->SelectIBQuery(QStringLiteral("SELECT MAX(ID) FROM COUNTER"));
    meter.ID = q->Field(0).AsInt64();
    db->StopQuery();
    meter.name = QStringLiteral("Bench");
    meter.number = QStringLiteral("1");
    meter.ctype = ctHeatCalculator;
    fill(tblCurrent, 1, 0);
    fill(tblDays, kDays, 1);
    fill(tblHours, kHours, 0);
    tree.LoadCounterTree(*db, TMeterTreeModel::lmAll);
  }

  QTemporaryDir dir;
  DatabaseSettings settings;
  std::unique_ptr<TInterbaseDB> db;
  TCounterData meter;
  TMeterTreeModel tree;

private:
  // The first record goes through the store (it makes the meter's columns), the others in
  // batches, since storing them one by one would take minutes.
  void fill(uint16_t tableType, int count, int daysPerStep) {
    std::array<uint8_t, FieldCount> units;
    units.fill(2);
    uint64_t mask = 1;
    for (const char *name : kChannels)
      for (int k = 0; k < FieldCount; ++k)
        if (FieldCatalogue[size_t(k)].column == name)
          mask |= FieldCatalogue[size_t(k)].mask;
    const auto stamp = [&](int i) { return daysPerStep ? kStart.addDays(i) : kStart.addSecs(3600LL * i); };
    TZRV2KRealRec first;
    first.DandT = stamp(0);
    first.Number = meter.number.text();
    StoreRecord(*db, meter, first, tableType, units, TFieldInfoCollection(), mask);

    const QString table = StoreTableName(tableType);
    QStringList batch;
    for (int i = 1; i < count; ++i) {
      batch << QStringLiteral("INSERT INTO ") % table %
                   QStringLiteral(" (CID,DT,E1,E2,V1,V2,T1,T2,T3,T4,Q1,P1,ERROR1,TON,TRUN,TQMAX1) VALUES (") %
                   QString::number(meter.ID) % QLatin1Char(',') % SqlDateTime(stamp(i)) %
                   QStringLiteral(",%1,%2,%3,%4,70.5,50.25,60,45,1.5,20,0,%5,%6,0);")
                       .arg(1000 + 43.2 * i)
                       .arg(300 + 12.9 * i)
                       .arg(5000 + 516 * i)
                       .arg(4990 + 513.4 * i)
                       .arg(3600 * i)
                       .arg(3500 * i);
      if (batch.size() == 150 || i == count - 1) {
        db->UpdateListQuery(QStringList{QStringLiteral("EXECUTE BLOCK AS BEGIN")} + batch + QStringList{QStringLiteral("END")});
        batch.clear();
      }
    }
  }
};

Fixture &fixture() {
  static Fixture data;
  return data;
}

QString hourlySelect() {
  return QStringLiteral("SELECT * FROM ZRV2HOURSDATA where ZRV2HOURSDATA.CID=") % QString::number(fixture().meter.ID) %
         QStringLiteral(" ORDER BY ZRV2HOURSDATA.DT;");
}

// The rows alone, as the database hands them over.
void BM_HourlyBareFetch(benchmark::State &state) {
  TCounterDB &db = *fixture().db;
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (TIBSQL *q = db.SelectIBQuery(hourlySelect()); !q->Eof(); q->Next())
      ++rows;
    db.StopQuery();
  }
  state.counters["rows"] = rows;
}

// The rows with every column's value taken out once.
void BM_HourlyBareFetchValues(benchmark::State &state) {
  TCounterDB &db = *fixture().db;
  double sum = 0;
  for (auto _ : state) {
    TIBSQL *q = db.SelectIBQuery(hourlySelect());
    const int columns = q->FieldCount();
    for (; !q->Eof(); q->Next())
      for (int c = 0; c < columns; ++c)
        sum += q->Field(c).AsDouble();
    db.StopQuery();
  }
  benchmark::DoNotOptimize(sum);
}

void refreshModel(benchmark::State &state, uint16_t tableType) {
  Fixture &f = fixture();
  TReadingTableModel model;
  TFieldInfoCollection list;   // loaded once, as a page keeps it
  for (auto _ : state) {
    TDateFilter filter;
    model.RefreshView(*f.db, f.meter, tableType, list, filter);
  }
  state.counters["rows"] = model.rowCount();
  state.counters["columns"] = model.columnCount();
  size_t points = 0;
  for (const TChartSeries &series : model.View().Series())
    points += series.Points.size();
  state.counters["points"] = double(points);
}

void BM_HourlyModel(benchmark::State &state) { refreshModel(state, tblHours); }
void BM_DailyModel(benchmark::State &state) { refreshModel(state, tblDays); }

// What one screen of the table costs: 40 rows of every column.
void BM_ScreenOfCellTexts(benchmark::State &state) {
  Fixture &f = fixture();
  TReadingView view;
  TFieldInfoCollection list;
  TDateFilter filter;
  view.RefreshView(*f.db, f.meter, tblHours, list, filter);
  for (auto _ : state)
    for (int row = 5000; row < 5040; ++row)
      for (int column = 0; column < view.ColumnCount(); ++column)
        benchmark::DoNotOptimize(view.CellText(row, column));
}

// The statement of one month, and of the whole ten years; time per page as a counter.
void BM_ReportPrepare(benchmark::State &state) {
  Fixture &f = fixture();
  TReports reports(&f.tree);
  const QDateTime from = kStart.addDays(int(state.range(0)) == 1 ? 31 : 0);
  const QDateTime to = int(state.range(0)) == 1 ? from.addDays(30) : kStart.addDays(kDays);
  qsizetype pages = 0;
  for (auto _ : state) {
    QString title;
    pages = reports.PrepareHeatReport(&f.meter, *f.db, true, QStringLiteral("U0"), QStringLiteral("U0"), from, to,
                                      QString(), title)->pages.size();
  }
  state.counters["pages"] = double(pages);
  state.counters["per_page"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReportPdf(benchmark::State &state) {
  Fixture &f = fixture();
  TReports reports(&f.tree);
  QString title;
  const PreparedReport report = *reports.PrepareHeatReport(&f.meter, *f.db, true, QStringLiteral("U0"),
                                                           QStringLiteral("U0"), kStart, kStart.addDays(kDays),
                                                           QString(), title);
  const QString path = QDir(f.dir.path()).filePath(QStringLiteral("bench.pdf"));
  for (auto _ : state)
    ReportExporter::exportPdf(report, path);
  state.counters["pages"] = double(report.pages.size());
  state.counters["per_page"] = benchmark::Counter(double(report.pages.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_HourlyBareFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HourlyBareFetchValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HourlyModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenOfCellTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportPrepare)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // The statement measures text, which needs a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Opt.fTruncall = 2;
  UpdateNumberFormat();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
