// The chart of two years of hourly records, ten lines of 17,520 points: showing the view and the
// first paint, and one repaint after a wheel step.

#include "ColumnModel.h"
#include "FieldCatalogue.h"
#include "ReadingFixture.h"
#include "TReadingChart.h"
#include "TReadingView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QWheelEvent>

namespace {

constexpr size_t kLines = 10;

struct Fixture {
  Fixture() {
    refresh();
    // Only the first ten lines stay shown, as the column choice would store it.
    for (size_t s = kLines; s < view.Series().size(); ++s) {
      TFieldInfo &item = list[view.ColumnAt(view.Series()[s].Column).ItemIndex];
      item.FVisible = 0;
      SaveColumnVisibility(*readingFixture().db, readingFixture().meter.ID, tblHours, item);
    }
    refresh();
  }

  void refresh() {
    TDateFilter filter;
    view.RefreshView(*readingFixture().db, readingFixture().meter, tblHours, list, filter);
  }

  TFieldInfoCollection list;
  TReadingView view;
};

Fixture &fixture() {
  static Fixture data;
  return data;
}

void countPoints(benchmark::State &state) {
  size_t points = 0;
  for (const TChartSeries &series : fixture().view.Series())
    points += series.Points.size();
  state.counters["lines"] = double(fixture().view.Series().size());
  state.counters["points"] = double(points);
}

// A chart the size of a large page, on screen.
void show(TReadingChart &chart) {
  chart.resize(1280, 720);
  chart.show();
}

void BM_ShowViewAndFirstPaint(benchmark::State &state) {
  const TReadingView &view = fixture().view;
  TReadingChart chart;
  show(chart);
  for (auto _ : state) {
    chart.ShowView(view);
    chart.replot();
    benchmark::DoNotOptimize(chart.grab());
  }
  countPoints(state);
}

void BM_ReplotAfterWheelStep(benchmark::State &state) {
  TReadingChart chart;
  show(chart);
  chart.ShowView(fixture().view);
  chart.replot();
  const QPointF at(640, 360);
  int delta = 120;
  for (auto _ : state) {
    // In and out by turns, so that every step still shows the whole two years.
    delta = -delta;
    QWheelEvent wheel(at, chart.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&chart, &wheel);
    chart.replot();
  }
  countPoints(state);
}

BENCHMARK(BM_ShowViewAndFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplotAfterWheelStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
