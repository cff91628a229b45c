// The table model over the reading view: what a table widget asks of it, and that a refresh
// that fails still ends its model reset.

#include "DatabaseError.h"
#include "StoredMeter.h"
#include "TReadingTableModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TReadingTableModel, ServesCellTextsColoursAndColumnLayout) {
  test::TempDatabase temp;
  test::StoredMeter meter(temp.db());
  // E1 goes back on the third day.
  for (int day = 1; day <= 3; ++day)
    meter.store(tblDays, test::stamp(2026, 3, day), {{"E1", day == 3 ? 15.0 : 10.0 * day}, {"V1", 1}});
  temp.db().UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET VISIBLE=0, WIDTH=55 WHERE NAME='V1'"));

  TReadingTableModel model;
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  TFieldInfoCollection list;
  TDateFilter filter;
  model.RefreshView(temp.db(), meter.meter, tblDays, list, filter);
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 5); // DT, E1, dE1, V1, dV1

  const QModelIndex cell = model.index(2, 2);
  EXPECT_EQ(model.data(cell).toString(), model.View().CellText(2, 2));
  EXPECT_EQ(model.data(cell, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_FALSE(model.data(model.index(0, 1), TReadingTableModel::CellColorRole).isValid());
  EXPECT_EQ(model.data(model.index(1, 1), TReadingTableModel::CellColorRole).toUInt(), TReadingView::OddRowColor);
  // The step that went back has its own fill and says why it counts nothing.
  EXPECT_EQ(model.data(cell, TReadingTableModel::CellColorRole).toUInt(),
            TReadingView::StepColor(CounterStepKind::WentBack));
  EXPECT_EQ(model.data(cell, Qt::ToolTipRole).toString(), QStringLiteral("счётчик уменьшился на 5"));
  EXPECT_FALSE(model.data(model.index(1, 2), Qt::ToolTipRole).isValid());

  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), model.View().ColumnAt(1).Title);
  EXPECT_FALSE(model.headerData(1, Qt::Horizontal, TReadingTableModel::ColumnHiddenRole).toBool());
  EXPECT_TRUE(model.headerData(3, Qt::Horizontal, TReadingTableModel::ColumnHiddenRole).toBool());
  EXPECT_EQ(model.headerData(3, Qt::Horizontal, TReadingTableModel::ColumnWidthRole).toInt(), 55);

  // A resized column: the header reports the new width of the item the column shows.
  int headerChanges = 0;
  QObject::connect(&model, &QAbstractItemModel::headerDataChanged, [&](Qt::Orientation, int first, int last) {
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    ++headerChanges;
  });
  model.StoreColumnWidth(temp.db(), 2, 90);
  EXPECT_EQ(headerChanges, 1);
  EXPECT_EQ(model.headerData(2, Qt::Horizontal, TReadingTableModel::ColumnWidthRole).toInt(), 90);
  EXPECT_EQ(list[2].FWidth, 90);

  // A cursor left open makes the next select fail; the reset must end all the same.
  temp.db().SelectIBQuery(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
  TFieldInfoCollection fresh;
  EXPECT_THROW(model.RefreshView(temp.db(), meter.meter, tblDays, fresh, filter), DatabaseError);
  temp.db().StopQuery();
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
