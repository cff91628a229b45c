// The grid of a meter's readings as painted on the offscreen platform: every second row filled,
// and a step that went back painted in its own fill over it.

#include "StoredMeter.h"
#include "TReadingTable.h"
#include "TReadingTableModel.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(TReadingTable, PaintsRowFillsAndFlaggedStepsInTheirColours) {
  test::TempDatabase temp;
  test::StoredMeter meter(temp.db());
  const double e1[] = {10, 20, 15, 25};   // the third record went back
  for (int day = 0; day < 4; ++day)
    meter.store(tblDays, test::stamp(2026, 3, 1 + day), {{"E1", e1[day]}});
  TReadingTableModel model;
  TFieldInfoCollection list;
  TDateFilter filter;
  model.RefreshView(temp.db(), meter.meter, tblDays, list, filter);
  TReadingTable table(&model);
  table.resize(500, 200);
  table.show();
  ASSERT_EQ(model.columnCount(), 3);   // DT, E1, dE1

  const QImage shot = table.viewport()->grab().toImage();
  // A point in the cell's left margin, away from its right-aligned text and its grid lines.
  const auto fill = [&](int row, int column) {
    const QRect cell = table.visualRect(model.index(row, column));
    return shot.pixelColor(cell.left() + 3, cell.center().y()).rgba();
  };
  const QRgb plain = fill(0, 2);
  EXPECT_EQ(fill(1, 2), TReadingView::OddRowColor);
  EXPECT_EQ(fill(2, 2), TReadingView::StepColor(CounterStepKind::WentBack));
  EXPECT_EQ(fill(2, 1), plain);   // the stored value beside it keeps its row's fill
  EXPECT_EQ(fill(3, 2), TReadingView::OddRowColor);
}

} // namespace
