// The heat calculator page with ten years of hourly records: from the change to the hourly tab
// to the painted grid, and one screen of scrolling, against the bare fetch of the same rows.

#include "MedianRatios.h"
#include "Options.h"
#include "ReadingFixture.h"
#include "TReadingTable.h"
#include "TZRV2KWorkerForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <memory>

namespace {

// One page for the whole program, shown over the whole store (the filter off).
struct Page {
  Page() : form(readingFixture().meter, *readingFixture().db) {
    form.resize(1280, 800);
    form.show();
    form.FirstBuildTree();
    form.findChild<QCheckBox *>(QStringLiteral("cbFilter"))->setChecked(false);
    tabs = form.findChild<QTabBar *>(QStringLiteral("tsDataChange"));
    grid = form.findChild<TReadingTable *>(QStringLiteral("cTree"));
    QApplication::processEvents();
  }

  // Paints the grid now, as the screen would after the event loop's turn.
  void paint() {
    grid->viewport()->repaint();
    grid->horizontalHeader()->viewport()->repaint();
  }

  TZRV2KWorkerForm form;
  QTabBar *tabs;
  TReadingTable *grid;
};

// Made on first use and freed before the application ends.
std::unique_ptr<Page> shownPage;

Page &page() {
  if (!shownPage)
    shownPage = std::make_unique<Page>();
  return *shownPage;
}

void BM_HourlyBareFetchValues(benchmark::State &state) {
  ReadingFixture &f = readingFixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(FetchHourlyValues(f));
}

void BM_TabChangeToPaintedHourlyGrid(benchmark::State &state) {
  Page &p = page();
  for (auto _ : state) {
    state.PauseTiming();
    p.tabs->setCurrentIndex(0);
    p.paint();
    state.ResumeTiming();
    p.tabs->setCurrentIndex(2);
    p.paint();
  }
  state.counters["rows"] = p.grid->model()->rowCount();
  state.counters["columns"] = p.grid->model()->columnCount();
}

// One screen down and the repaint; no database work is allowed here.
void BM_ScrollOneScreen(benchmark::State &state) {
  Page &p = page();
  p.tabs->setCurrentIndex(2);
  QScrollBar *bar = p.grid->verticalScrollBar();
  bar->setValue(0);
  for (auto _ : state) {
    if (bar->value() >= bar->maximum())
      bar->setValue(0);
    bar->setValue(bar->value() + bar->pageStep());
    p.paint();
  }
}

BENCHMARK(BM_HourlyBareFetchValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabChangeToPaintedHourlyGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Opt.fTruncall = 2;
  UpdateNumberFormat();
  const int kept = RunBenchmarksWithBounds(
      argc, argv, {{"BM_TabChangeToPaintedHourlyGrid", "BM_HourlyBareFetchValues", 1.3}}, {{"BM_ScrollOneScreen", 16}});
  shownPage.reset();
  return kept;
}
