// The heat calculator page on a real database: its grid per table type, the date filter, the
// column visibility dialog behind the header, stored column widths, and the refresh after a read.

#include "Options.h"
#include "SimProcess.h"
#include "SqlText.h"
#include "StoredMeter.h"
#include "TReadingTable.h"
#include "TReadingView.h"
#include "TZRV2KWorkerForm.h"
#include "TestSupport.h"
#include "WidgetSupport.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

template <typename Control> Control *control(QWidget &page, const char *name) {
  auto *found = page.findChild<Control *>(QString::fromLatin1(name));
  if (!found)
    ADD_FAILURE() << "the page has no control " << name;
  return found;
}

class HeatPageTest : public ::testing::Test {
protected:
  TZRV2KWorkerForm &open() {
    m_page = std::make_unique<TZRV2KWorkerForm>(m_meter.meter, m_temp.db());
    m_page->resize(1000, 600);
    m_page->FirstBuildTree();
    return *m_page;
  }
  TReadingTable &grid() { return *control<TReadingTable>(*m_page, "cTree"); }
  void showTab(int index) { control<QTabBar>(*m_page, "tsDataChange")->setCurrentIndex(index); }
  void setFilter(bool on) { control<QCheckBox>(*m_page, "cbFilter")->setChecked(on); }
  QDateTimeEdit &picker(const char *name) { return *control<QDateTimeEdit>(*m_page, name); }
  QString cell(int row, int column) { return grid().model()->index(row, column).data().toString(); }

  static QDateTime daysAgo(int days) { return QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0), Qt::UTC); }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
  std::unique_ptr<TZRV2KWorkerForm> m_page;
};

TEST_F(HeatPageTest, ShowsTheRecordsOfEachTableTypeOverTheLastMonth) {
  for (int n = 1; n <= 2; ++n)
    m_meter.store(tblCurrent, daysAgo(3 - n), {{"E1", 100.0 * n}});
  m_meter.store(tblDays, daysAgo(40), {{"E1", 5}, {"V1", 1}});   // before the period
  for (int day = 1; day <= 3; ++day)
    m_meter.store(tblDays, daysAgo(10 - day), {{"E1", 10.0 * day}, {"V1", 1}});
  m_meter.store(tblHours, daysAgo(1), {{"E1", 7}});
  m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET VISIBLE=0 WHERE NAME='V1'"));

  open();
  // Opened with the last month up to today, as whole days, and the current values shown.
  EXPECT_TRUE(control<QCheckBox>(*m_page, "cbFilter")->isChecked());
  EXPECT_TRUE(picker("dtS").isEnabled());
  EXPECT_EQ(picker("dtS").dateTime(), QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0)));
  EXPECT_EQ(picker("dtPO").dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
  EXPECT_EQ(control<QTabBar>(*m_page, "tsDataChange")->currentIndex(), 0);
  EXPECT_EQ(grid().model()->rowCount(), 2);
  EXPECT_EQ(cell(1, 1), TReadingView::FormatValue(200));
  EXPECT_EQ(grid().horizontalHeader()->height(), TReadingTable::HeaderHeight);

  showTab(1);
  ASSERT_EQ(grid().model()->rowCount(), 3);
  EXPECT_EQ(cell(0, 0), DisplayDateTime(daysAgo(9)));
  EXPECT_EQ(cell(2, 1), TReadingView::FormatValue(30));
  EXPECT_EQ(cell(2, 2), TReadingView::FormatValue(10));   // dE1
  EXPECT_FALSE(grid().isColumnHidden(1));
  EXPECT_TRUE(grid().isColumnHidden(3));   // V1

  // Every second row is filled, the others keep the grid's background.
  grid().show();
  const QImage shot = grid().viewport()->grab().toImage();
  const auto fill = [&](int row) {
    return shot.pixelColor(grid().columnViewportPosition(1) + 2, grid().rowViewportPosition(row) + 2).rgba();
  };
  EXPECT_EQ(fill(1), TReadingView::OddRowColor);
  EXPECT_NE(fill(0), TReadingView::OddRowColor);

  showTab(2);
  EXPECT_EQ(grid().model()->rowCount(), 1);
}

TEST_F(HeatPageTest, TheFilterCoversWholeDaysAndOffShowsEverything) {
  for (const QDateTime &when : {test::stamp(2026, 3, 2), test::stamp(2026, 3, 3, 12), test::stamp(2026, 3, 5, 23),
                                test::stamp(2026, 3, 6)})
    m_meter.store(tblDays, when, {{"E1", 1}});
  open();
  showTab(1);
  EXPECT_EQ(grid().model()->rowCount(), 0);   // all before the last month

  int refreshes = 0;
  QObject::connect(grid().model(), &QAbstractItemModel::modelReset, [&] { ++refreshes; });
  picker("dtS").setDateTime(QDateTime(QDate(2026, 3, 3), QTime(14, 20)));
  picker("dtPO").setDateTime(QDateTime(QDate(2026, 3, 5), QTime(8, 0)));
  EXPECT_EQ(refreshes, 2);   // one per change, none for moving a picker to a whole day
  EXPECT_EQ(picker("dtS").dateTime(), QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
  EXPECT_EQ(picker("dtPO").dateTime(), QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59)));
  ASSERT_EQ(grid().model()->rowCount(), 2);
  EXPECT_EQ(cell(0, 0), DisplayDateTime(test::stamp(2026, 3, 3, 12)));
  EXPECT_EQ(cell(1, 0), DisplayDateTime(test::stamp(2026, 3, 5, 23)));

  setFilter(false);
  EXPECT_FALSE(picker("dtS").isEnabled());
  EXPECT_EQ(grid().model()->rowCount(), 4);
}

TEST_F(HeatPageTest, ColumnWidthsAndVisibilityAreKeptForTheNextPage) {
  m_meter.store(tblDays, daysAgo(1), {{"E1", 1}, {"V1", 2}});
  open();
  showTab(1);
  ASSERT_EQ(grid().model()->columnCount(), 5);
  grid().show();

  // A drag on a column's edge ends with the button's release, which stores the width.
  grid().horizontalHeader()->resizeSection(2, 123);
  QTest::mouseRelease(grid().horizontalHeader()->viewport(), Qt::LeftButton);

  // A click on the header opens the visibility dialog for the shown list; V1 is switched off.
  test::answerNextModal([](QWidget *dialog) {
    dialog->findChild<QCheckBox *>(QStringLiteral("cb3"))->click();
    dialog->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
  });
  emit grid().horizontalHeader()->sectionClicked(0);
  EXPECT_TRUE(grid().isColumnHidden(3));

  open();
  showTab(1);
  EXPECT_EQ(grid().columnWidth(2), 123);
  EXPECT_TRUE(grid().isColumnHidden(3));
  EXPECT_FALSE(grid().isColumnHidden(1));
}

TEST_F(HeatPageTest, TheShownViewFollowsStoredCurrentRecordsAndTheEndOfARead) {
  m_meter.store(tblCurrent, daysAgo(2), {{"E1", 1}});
  open();
  ASSERT_EQ(grid().model()->rowCount(), 1);
  m_meter.store(tblCurrent, daysAgo(1), {{"E1", 2}});
  emit m_page->Job().currentDataChanged();
  EXPECT_EQ(grid().model()->rowCount(), 2);
  m_meter.store(tblCurrent, daysAgo(0), {{"E1", 3}});
  emit m_page->Job().readFinished(false);
  EXPECT_EQ(grid().model()->rowCount(), 3);
}

TEST_F(HeatPageTest, AReadOfASimulatedMeterShowsItsRecords) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "1", "--number", "4711", "--days", "3", "--hours", "2"});
  m_temp.db().UpdateIBQuery(
      QStringLiteral("UPDATE COUNTER SET ADDRESS=1, LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=%1 WHERE ID=%2;")
          .arg(sim.tcpPort())
          .arg(m_meter.meter.ID));
  ASSERT_TRUE(LoadCounterRow(m_temp.db(), m_meter.meter.ID, m_meter.meter));
  LoadOptions(m_temp.db());
  open();
  EXPECT_EQ(grid().model()->rowCount(), 0);
  bool failed = true;
  QObject::connect(&m_page->Job(), &THeatCalculatorRead::readFinished, [&](bool error) { failed = error; });
  m_page->ReadData();
  ASSERT_TRUE(test::waitUntil([&] { return !m_page->IsReading(); }, 20000));
  EXPECT_FALSE(failed);
  ASSERT_EQ(grid().model()->rowCount(), 1);
  EXPECT_FALSE(cell(0, 0).isEmpty());
  showTab(1);
  EXPECT_GE(grid().model()->rowCount(), 3);
  EXPECT_GT(grid().model()->columnCount(), 5);
}

} // namespace
