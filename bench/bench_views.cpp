// The reading views and the heat-consumption statement of a meter with ten years of daily and
// hourly records: the hourly model against the bare fetch of the same rows, the
// cell texts of one screen, and the statement's preparation against writing its PDF, for a month
// and for the ten years.

#include "FieldCatalogue.h"
#include "MedianRatios.h"
#include "Options.h"
#include "ReadingFixture.h"
#include "ReportExporter.h"
#include "TReadingTableModel.h"
#include "TReports.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QStringBuilder>

namespace {

// The rows alone, as the database hands them over.
void BM_HourlyBareFetch(benchmark::State &state) {
  TCounterDB &db = *readingFixture().db;
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (SelectCursor q = db.Select(HourlySelect(readingFixture())); !q->Eof(); q->Next())
      ++rows;
  }
  state.counters["rows"] = rows;
}

// The rows with every column's value taken out once.
void BM_HourlyBareFetchValues(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(FetchHourlyValues(f));
}

void refreshModel(benchmark::State &state, uint16_t tableType) {
  ReadingFixture &f = readingFixture();
  TReadingTableModel model;
  TFieldInfoCollection list; // loaded once, as a page keeps it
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

void BM_HourlyModel(benchmark::State &state) {
  refreshModel(state, tblHours);
}
void BM_DailyModel(benchmark::State &state) {
  refreshModel(state, tblDays);
}

// What one screen of the table costs: 40 rows of every column.
void BM_ScreenOfCellTexts(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  TReadingView view;
  TFieldInfoCollection list;
  TDateFilter filter;
  view.RefreshView(*f.db, f.meter, tblHours, list, filter);
  for (auto _ : state)
    for (int row = 5000; row < 5040; ++row)
      for (int column = 0; column < view.ColumnCount(); ++column)
        benchmark::DoNotOptimize(view.CellText(row, column));
}

// The statement of one month (argument 1) or of the whole ten years (10).
PreparedReport prepareStatement(TReports &reports, int years) {
  ReadingFixture &f = readingFixture();
  const QDateTime from = ReadingFixture::Start.addDays(years == 1 ? 31 : 0);
  const QDateTime to = years == 1 ? from.addDays(30) : ReadingFixture::Start.addDays(ReadingFixture::Days);
  QString title;
  return *reports.PrepareHeatReport(&f.meter, *f.db, true, QStringLiteral("U0"), QStringLiteral("U0"), from, to,
                                    QString(), title);
}

// Time per page as a counter; the PDF of the same statement is the reference.
void BM_ReportPrepare(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  TReports reports(&f.tree);
  qsizetype pages = 0;
  for (auto _ : state)
    pages = prepareStatement(reports, int(state.range(0))).pages.size();
  state.counters["pages"] = double(pages);
  state.counters["per_page"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReportPdf(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  TReports reports(&f.tree);
  const PreparedReport report = prepareStatement(reports, int(state.range(0)));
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
BENCHMARK(BM_ReportPdf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // The statement measures text, which needs a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Opt.fTruncall = 2;
  UpdateNumberFormat();
  return RunBenchmarksWithBounds(argc, argv,
                                 {{"BM_HourlyModel", "BM_HourlyBareFetchValues", 1.3},
                                  {"BM_ReportPrepare/1", "BM_ReportPdf/1", 2.0},
                                  {"BM_ReportPrepare/10", "BM_ReportPdf/10", 2.0}});
}
