#include "CounterRows.h"
#include "InsertedKey.h"
#include "SqlText.h"
#include "TMeterTreeModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

int64_t addRow(TCounterDB &db, const QString &name, int64_t node, int type) {
  return InsertReturningId(
      db, QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES (%1, %2, '7', 3, %3)")
              .arg(SqlQuote(name))
              .arg(node)
              .arg(type));
}

// The path read row by row names what the whole tree names, in each way a NODE can point.
TEST(CounterPathName, ReadFromTheRowsAsTheTreeShowsIt) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  addRow(db, QStringLiteral("P1"), 0, ctPlace);           // 1
  addRow(db, QStringLiteral("M2"), 5, ctHeatCalculator);  // 2, under a place made after it
  addRow(db, QStringLiteral("P3"), 4, ctPlace);           // 3, a place under a later place: top level
  addRow(db, QStringLiteral("P4"), 0, ctPlace);           // 4
  addRow(db, QStringLiteral(" P5 "), 1, ctPlace);         // 5, under place 1
  addRow(db, QStringLiteral("M6"), 3, ctCollector);       // 6
  addRow(db, QStringLiteral("M7"), 99, ctHeatCalculator); // 7, parent unknown: top level
  addRow(db, QStringLiteral("M8"), 8, ctHeatCalculator);  // 8, its own parent: top level
  addRow(db, QStringLiteral("M9"), 6, ctHeatCalculator);  // 9, under a device
  TMeterTreeModel tree;
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);

  const struct {
    int64_t id;
    QString path;
  } cases[] = {{1, "P1"}, {2, "P1, P5, M2"}, {3, "P3"},         {5, "P1, P5"}, {6, "P3, M6"},
               {7, "M7"}, {8, "M8"},         {9, "P3, M6, M9"}, {42, ""}};
  for (const auto &c : cases) {
    EXPECT_EQ(CounterPathName(db, c.id), c.path) << c.id;
    EXPECT_EQ(CounterPathName(db, c.id), CounterPathName(tree, c.id)) << c.id;
  }
}

TEST(CounterPathName, EndsOnDevicesThatPointAtEachOther) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  addRow(db, QStringLiteral("A"), 2, ctHeatCalculator);
  addRow(db, QStringLiteral("B"), 1, ctHeatCalculator);
  EXPECT_EQ(CounterPathName(db, 2), QStringLiteral("A, B"));
}

} // namespace
