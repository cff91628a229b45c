// The heat calculator page on a real database: its grid per table type, the date filter, the
// column visibility dialog behind the header, stored column widths, and the refresh after a read.

#include "LineStyles.h"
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
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <qcustomplot.h>

namespace {

// Looks a control up by object name and type anywhere below the page. A wrong name or a type that
// does not match gives null. The failure is non-fatal because gtest's fatal assertions need a
// function returning void, and this one returns the pointer.
template <typename Control> Control *control(QWidget &page, const char *name) {
  auto *found = page.findChild<Control *>(QString::fromLatin1(name));
  if (!found)
    ADD_FAILURE() << "the page has no control " << name;
  return found;
}

class HeatPageTest : public ::testing::Test {
protected:
  // Makes a fresh page on the fixture's meter and database and builds its first view. The page
  // itself stays unshown, so a test that checks visibility or geometry calls show() on it. A
  // second call replaces the page, so references taken from the earlier one must not be used
  // afterwards.
  TZRV2KWorkerForm &open() {
    m_page = std::make_unique<TZRV2KWorkerForm>(m_meter.meter, m_temp.db());
    m_page->resize(1000, 600);
    m_page->FirstBuildTree();
    return *m_page;
  }
  // Looked up on each call, so it follows m_page when open() makes another page.
  TReadingTable &grid() { return *control<TReadingTable>(*m_page, "cTree"); }
  // The tests rely on the tab order: 0 shows the current records, 1 the daily and 2 the hourly
  // ones.
  void showTab(int index) { control<QTabBar>(*m_page, "tsDataChange")->setCurrentIndex(index); }
  void setFilter(bool on) { control<QCheckBox>(*m_page, "cbFilter")->setChecked(on); }
  QDateTimeEdit &picker(const char *name) { return *control<QDateTimeEdit>(*m_page, name); }
  // Gives the text as displayed, so expected values go through the same formatters, FormatValue
  // for numbers and DisplayDateTime for times.
  QString cell(int row, int column) { return grid().model()->index(row, column).data().toString(); }

  // Points the meter at the simulator on loopback and loads the reading options.
  void readFrom(const test::SimProcess &sim, TCounterData &meter) {
    // The row is changed first and then loaded into `meter`, so that the structure and the
    // database agree on address and port. Tests call this before they open the page.
    m_temp.db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET ADDRESS=1, LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=%1 WHERE ID=%2;")
            .arg(sim.tcpPort())
            .arg(meter.ID));
    // A fatal failure leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to end the test as well.
    ASSERT_TRUE(LoadCounterRow(m_temp.db(), meter.ID, meter));
    LoadOptions(m_temp.db());
  }

  // Midnight of the local calendar date, labelled UTC. daysAgo(0) is therefore the start of today
  // and still falls inside a period that ends today at 23:59:59.
  static QDateTime daysAgo(int days) { return QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0), Qt::UTC); }

  // The order of these members matters: the meter is created through m_temp's database, and
  // destruction runs backwards, so the page goes first and the database last.
  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
  std::unique_ptr<TZRV2KWorkerForm> m_page;
};

TEST_F(HeatPageTest, ShowsTheRecordsOfEachTableTypeOverTheLastMonth) {
  for (int n = 1; n <= 2; ++n)
    m_meter.store(tblCurrent, daysAgo(3 - n), {{"E1", 100.0 * n}});
  // Forty days is longer than any month, so this record stays outside the default period whatever
  // the date of the run.
  m_meter.store(tblDays, daysAgo(40), {{"E1", 5}, {"V1", 1}}); // before the period
  // Gives E1 = 10, 20 and 30 at nine, eight and seven days ago, so the rows below come out oldest
  // first.
  for (int day = 1; day <= 3; ++day)
    m_meter.store(tblDays, daysAgo(10 - day), {{"E1", 10.0 * day}, {"V1", 1}});
  m_meter.store(tblHours, daysAgo(1), {{"E1", 7}});
  // Set before open() so that the first build already sees it. V1 keeps its place in the model and
  // is only hidden in the view, which is why column 3 can still be asked about.
  m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET VISIBLE=0 WHERE NAME='V1'"));

  open();
  // Opened with the last month up to today, as whole days, and the current values shown.
  EXPECT_TRUE(control<QCheckBox>(*m_page, "cbFilter")->isChecked());
  EXPECT_TRUE(picker("dtS").isEnabled());
  EXPECT_EQ(picker("dtS").dateTime(), QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0)));
  EXPECT_EQ(picker("dtPO").dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
  EXPECT_EQ(control<QTabBar>(*m_page, "tsDataChange")->currentIndex(), 0);
  EXPECT_EQ(grid().model()->rowCount(), 2);
  // The loop stored 100 two days ago and 200 one day ago; row 1 is the newer record.
  EXPECT_EQ(cell(1, 1), TReadingView::FormatValue(200));
  EXPECT_EQ(grid().horizontalHeader()->height(), TReadingTable::HeaderHeight);

  showTab(1);
  // Four daily records are stored, but the one from forty days ago is filtered out.
  ASSERT_EQ(grid().model()->rowCount(), 3);
  EXPECT_EQ(cell(0, 0), DisplayDateTime(daysAgo(9)));
  EXPECT_EQ(cell(2, 1), TReadingView::FormatValue(30));
  // The difference to the row before: 30 - 20 = 10.
  EXPECT_EQ(cell(2, 2), TReadingView::FormatValue(10)); // dE1
  EXPECT_FALSE(grid().isColumnHidden(1));
  EXPECT_TRUE(grid().isColumnHidden(3)); // V1

  // Every second row is filled, the others keep the grid's background.
  grid().show();
  // The row and column positions used below are viewport coordinates, so the viewport is grabbed
  // rather than the whole table with its header.
  const QImage shot = grid().viewport()->grab().toImage();
  const auto fill = [&](int row) {
    return shot.pixelColor(grid().columnViewportPosition(1) + 2, grid().rowViewportPosition(row) + 2).rgba();
  };
  EXPECT_EQ(fill(1), TReadingView::OddRowColor);
  EXPECT_NE(fill(0), TReadingView::OddRowColor);

  showTab(2);
  EXPECT_EQ(grid().model()->rowCount(), 1);
}

TEST_F(HeatPageTest, BeforeItsFirstViewThePageIsIdleAndThenSwitchesDisplayAndAsksForItsReport) {
  // Built without open(), because FirstBuildTree() is what switches the filter on and this test
  // first checks the state before that.
  m_page = std::make_unique<TZRV2KWorkerForm>(m_meter.meter, m_temp.db());
  EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("OFF"));
  EXPECT_FALSE(control<QCheckBox>(*m_page, "cbFilter")->isChecked());
  EXPECT_FALSE(picker("dtS").isEnabled());
  EXPECT_FALSE(control<QPushButton>(*m_page, "StartReport")->isEnabled());
  // The greyed button says why.
  EXPECT_EQ(control<QPushButton>(*m_page, "StartReport")->toolTip(),
            QStringLiteral("Ведомость строится за период: включите выборку по дате"));
  EXPECT_EQ(picker("dtS").date(), QDate::currentDate().addMonths(-1));
  EXPECT_EQ(picker("dtPO").date(), QDate::currentDate());
  EXPECT_TRUE(control<QRadioButton>(*m_page, "rbTable")->isChecked());

  // The first build ticks the filter, and with a period set the report button becomes available.
  // show() is needed for the isVisible() checks, which are false while a parent is hidden.
  m_page->FirstBuildTree();
  m_page->show();
  auto *report = control<QPushButton>(*m_page, "StartReport");
  EXPECT_TRUE(report->isEnabled());
  EXPECT_EQ(report->toolTip(), QStringLiteral("Отчетная ведомость за потребленное тепло за выбранный период"));
  control<QRadioButton>(*m_page, "rbChart")->click();
  EXPECT_FALSE(grid().isVisible());
  EXPECT_TRUE(control<QWidget>(*m_page, "chTree")->isVisible());
  control<QRadioButton>(*m_page, "rbTable")->click();
  EXPECT_TRUE(grid().isVisible());

  // Without a stored configuration the schemes have no names.
  std::optional<THeatReportRequest> asked;
  QObject::connect(m_page.get(), &TZRV2KWorkerForm::reportRequested, [&](const THeatReportRequest &r) { asked = r; });
  report->click();
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->Meter->ID, m_meter.meter.ID);
  EXPECT_TRUE(asked->Period);
  EXPECT_EQ(asked->Scheme1, QStringLiteral("-"));
  EXPECT_EQ(asked->Scheme2, QStringLiteral("-"));
  // The pickers hold local times, while the request carries the same date and clock reading
  // labelled UTC, as the stored records are. QDateTime compares instants, so without Qt::UTC this
  // would fail outside a UTC time zone.
  EXPECT_EQ(asked->From, QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(asked->To, QDateTime(QDate::currentDate(), QTime(23, 59, 59), Qt::UTC));
}

TEST_F(HeatPageTest, TheFilterCoversWholeDaysAndOffShowsEverything) {
  // The stamps surround the period of 3 to 5 March: the day before it, noon of its first day,
  // 23:00 of its last day and midnight just after it. Only the middle two may pass.
  for (const QDateTime &when :
       {test::stamp(2026, 3, 2), test::stamp(2026, 3, 3, 12), test::stamp(2026, 3, 5, 23), test::stamp(2026, 3, 6)})
    m_meter.store(tblDays, when, {{"E1", 1}});
  open();
  showTab(1);
  EXPECT_EQ(grid().model()->rowCount(), 0); // all before the last month

  int refreshes = 0;
  // Connected after the tab change so that its refresh is not counted.
  QObject::connect(grid().model(), &QAbstractItemModel::modelReset, [&] { ++refreshes; });
  // The time of day is deliberately not a day's edge: 14:20 must become 00:00, and 8:00 below must
  // become 23:59:59. Otherwise the noon record of the 3rd would pass but the 23:00 record of the
  // 5th would be lost.
  picker("dtS").setDateTime(QDateTime(QDate(2026, 3, 3), QTime(14, 20)));
  picker("dtPO").setDateTime(QDateTime(QDate(2026, 3, 5), QTime(8, 0)));
  EXPECT_EQ(refreshes, 2); // one per change, none for moving a picker to a whole day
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
  // The header is a scroll area, so its mouse events arrive at its viewport and not at the header
  // widget.
  QTest::mouseRelease(grid().horizontalHeader()->viewport(), Qt::LeftButton);

  // A click on the header opens the visibility dialog for the shown list; V1 is switched off.
  test::answerNextModal([](QWidget *dialog) {
    // The answer is set up before the header signal because the modal dialog holds up the emit
    // until it is closed. The number in cb3 matches column 3, which is V1.
    dialog->findChild<QCheckBox *>(QStringLiteral("cb3"))->click();
    dialog->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
  });
  emit grid().horizontalHeader()->sectionClicked(0);
  EXPECT_TRUE(grid().isColumnHidden(3));

  // A second page on the same database. It opens on the current records, so the daily tab has to
  // be chosen before its stored width and visibility can be checked.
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
  // store() writes to the database without telling the page, so the job's signals are emitted by
  // hand, as a read would do. Each of the two signals must lead to a new fetch on its own: two
  // rows here, three after readFinished.
  emit m_page->Job().currentDataChanged();
  EXPECT_EQ(grid().model()->rowCount(), 2);
  m_meter.store(tblCurrent, daysAgo(0), {{"E1", 3}});
  emit m_page->Job().readFinished(false);
  EXPECT_EQ(grid().model()->rowCount(), 3);
}

// A meter dating records ahead of the clock is named on the page's status line until the next read.
TEST_F(HeatPageTest, TheStatusLineTellsOfAMeterClockAhead) {
  open();
  const auto status = [&] { return control<QLabel>(*m_page, "progress")->text(); };
  EXPECT_FALSE(status().contains(QStringLiteral("спешат")));
  const QDateTime ahead(QDate(2030, 3, 10), QTime(12, 0), Qt::UTC);
  emit m_page->Job().clockAhead(ahead);
  EXPECT_TRUE(status().contains(QStringLiteral("Часы прибора спешат: запись от ") +
                                QLocale().toString(ahead, QLocale::ShortFormat)))
      << status().toStdString();
  // The end of the read must not wipe the warning, or the operator would hardly see it; only the
  // start of the next read clears it.
  emit m_page->Job().readFinished(false);
  EXPECT_TRUE(status().contains(QStringLiteral("спешат")));
  emit m_page->Job().readStarted();
  EXPECT_FALSE(status().contains(QStringLiteral("спешат")));
}

TEST_F(HeatPageTest, AReadOfASimulatedMeterShowsItsRecords) {
  // The address must be the one readFrom() writes to the row, 1; the port is taken from the
  // running simulator through tcpPort().
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "1", "--number", "4711", "--days", "3", "--hours", "2"});
  ASSERT_NO_FATAL_FAILURE(readFrom(sim, m_meter.meter));
  open();
  EXPECT_EQ(grid().model()->rowCount(), 0);
  // Starts as true so that a readFinished signal that never comes fails the test too.
  bool failed = true;
  QObject::connect(&m_page->Job(), &THeatCalculatorRead::readFinished, [&](bool error) { failed = error; });
  // While the read runs, the page says which table is read and how many records it stored.
  QStringList progress;
  // Adds one text per stored record, so the list's size is also the number of records that the
  // final status line must report.
  QObject::connect(&m_page->Job(), &THeatCalculatorRead::recordStored,
                   [&] { progress << control<QLabel>(*m_page, "progress")->text(); });
  m_page->ReadData();
  ASSERT_TRUE(test::waitUntil([&] { return !m_page->IsReading(); }, 20000));
  EXPECT_FALSE(failed);
  EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("OFF"));
  ASSERT_FALSE(progress.isEmpty());
  // The last record stored belongs to the hourly table, so that table is read after the others.
  EXPECT_TRUE(progress.last().contains(QStringLiteral("Читаются: Почасовые данные"))) << progress.last().toStdString();
  EXPECT_TRUE(control<QLabel>(*m_page, "progress")
                  ->text()
                  .endsWith(QStringLiteral("Записей сохранено: %1").arg(progress.size())));
  ASSERT_EQ(grid().model()->rowCount(), 1);
  EXPECT_FALSE(cell(0, 0).isEmpty());
  showTab(1);
  EXPECT_GE(grid().model()->rowCount(), 3);
  EXPECT_GT(grid().model()->columnCount(), 5);
}

// A slow line with a long archive keeps the read running as long as the test needs it.
TEST_F(HeatPageTest, AReadBlinksRefusesASecondOneAndEndsWhenItsPageCloses) {
  test::SimProcess sim(
      {"meter", "--tcp", "0", "--address", "1", "--number", "4711", "--days", "400", "--baud", "2400"});
  test::StoredMeter other(m_temp.db());
  for (TCounterData *meter : {&m_meter.meter, &other.meter})
    ASSERT_NO_FATAL_FAILURE(readFrom(sim, *meter));
  open();
  TZRV2KWorkerForm otherPage(other.meter, m_temp.db());
  otherPage.FirstBuildTree();
  // Created before the first read so that the refusal line is caught.
  test::LogCapture log;

  m_page->ReadData();
  EXPECT_TRUE(ReadingActive);
  EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("ON"));
  // Blinking is proved by seeing both pictures in turn: ON at the start, then ONREAD, then ON
  // again.
  EXPECT_TRUE(test::waitUntil([&] { return m_page->StatusPictureName() == QLatin1String("ONREAD"); }, 2000));
  EXPECT_TRUE(test::waitUntil([&] { return m_page->StatusPictureName() == QLatin1String("ON"); }, 2000));

  otherPage.ReadData();
  EXPECT_FALSE(otherPage.IsReading());
  EXPECT_TRUE(test::waitUntil([&] { return log.lines().contains(QStringLiteral("Идет чтение другого счетчика.")); }));

  // Destroying the page ends its read before reset() returns, since ReadingActive is checked with
  // no event loop in between. StopRead() below is only a request, and its end has to be waited
  // for.
  m_page.reset();
  EXPECT_FALSE(ReadingActive);
  otherPage.ReadData();
  EXPECT_TRUE(otherPage.IsReading());
  otherPage.StopRead();
  ASSERT_TRUE(test::waitUntil([&] { return !otherPage.IsReading(); }, 20000));
  EXPECT_FALSE(ReadingActive);
  EXPECT_FALSE(otherPage.Job().State().Blinking());
}

TEST_F(HeatPageTest, TitlesTextsAndChartFollowTheOptionsWithoutANewFetch) {
  m_meter.setUnit("TRUN", 36);
  m_meter.store(tblDays, daysAgo(1), {{"TRUN", 7200}});
  // Opt is shared by the whole process, so the unit is chosen before the page opens and set to
  // hours again at the end. The stored 7200 seconds show as 7200 / 3600 = 2 hours.
  Opt.TType = ttHour;
  open();
  showTab(1);
  const QString inHours = grid().model()->headerData(1, Qt::Horizontal).toString();
  EXPECT_EQ(cell(0, 1), TReadingView::FormatValue(2));
  auto *chart = control<QCustomPlot>(*m_page, "chTree");
  ASSERT_GE(chart->graphCount(), 1);
  const QString legendInHours = chart->graph(0)->name();
  EXPECT_EQ(chart->graph(0)->data()->at(0)->value, 2);
  int resets = 0;
  QObject::connect(grid().model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

  Opt.TType = ttDay;
  // The colour's lowest byte is red: 0x563412 must come out as QColor(0x12, 0x34, 0x56). The cast
  // to 64 bits comes before the shift, because shifting a 32-bit int by 32 is undefined.
  SetLineColor(m_temp.db(), int64_t(1) << 32, lsStoredField, 0x563412);
  SetLineWidth(m_temp.db(), int64_t(1) << 32, lsStoredField, 3);
  // Applies the new unit and line style to what is already loaded: 7200 / 86400, about 0.083 days,
  // appears in grid and chart while the reset counter stays at 0.
  m_page->RenameColumns();
  EXPECT_NE(grid().model()->headerData(1, Qt::Horizontal).toString(), inHours);
  EXPECT_EQ(cell(0, 1), TReadingView::FormatValue(7200.0 / 86400));
  EXPECT_EQ(resets, 0);
  ASSERT_GE(chart->graphCount(), 1);
  EXPECT_NE(chart->graph(0)->name(), legendInHours);
  EXPECT_DOUBLE_EQ(chart->graph(0)->data()->at(0)->value, 7200.0 / 86400);
  EXPECT_EQ(chart->graph(0)->pen().color(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(chart->graph(0)->pen().width(), 3);
  Opt.TType = ttHour;
}

TEST_F(HeatPageTest, DeletingOldDataRefreshesTheView) {
  m_meter.store(tblCurrent, daysAgo(3), {{"E1", 1}});
  m_meter.store(tblCurrent, daysAgo(1), {{"E1", 2}});
  open();
  ASSERT_EQ(grid().model()->rowCount(), 2);
  // The limit lies between the two records: the one from three days ago goes, yesterday's stays,
  // and the view follows without any signal from the test.
  m_page->DelData(daysAgo(2).date());
  EXPECT_EQ(grid().model()->rowCount(), 1);
}

// Pictures of the page after a read of a simulated meter, one per table type and the hourly
// chart, to look at.
// The header is as high as the status picture while the filter fits beside it; a narrower page
// puts the filter below the picture rather than squeezing it. The table types always come after.
TEST_F(HeatPageTest, TheFilterStaysBesideThePictureWhileItFitsAndElseGoesBelow) {
  open();
  // In the window the page area may be narrower than the page would like; so here too.
  m_page->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  m_page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
  // The wide size comes again after the narrow one, so that the filter is also seen to return
  // beside the picture.
  for (const auto &[width, beside] : {std::pair{700, true}, std::pair{560, false}, std::pair{1600, true}}) {
    m_page->resize(width, 500);
    // Lets the pending layout work run before positions are measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_page->width(), width);
    // Positions are mapped to the page, so controls with different parents can be compared.
    const auto place = [this](const char *name) {
      QWidget *widget = control<QWidget>(*m_page, name);
      return QRect(widget->mapTo(m_page.get(), QPoint(0, 0)), widget->size());
    };
    const QRect picture = place("read"), filter = place("GroupBox1"), tabs = place("tsDataChange");
    EXPECT_GE(filter.width(), control<QWidget>(*m_page, "GroupBox1")->sizeHint().width()) << width;
    EXPECT_LE(filter.right(), m_page->width()) << width;
    if (beside) {
      EXPECT_GT(filter.left(), picture.right()) << width;
      EXPECT_LE(filter.bottom(), picture.bottom()) << width;
      EXPECT_GT(tabs.top(), picture.bottom()) << width;
      EXPECT_LT(tabs.top() - picture.bottom(), 12) << "the header is higher than the picture at " << width;
    } else {
      EXPECT_GT(filter.top(), picture.bottom()) << width;
      EXPECT_GT(tabs.top(), filter.bottom()) << width;
    }
  }
}

TEST_F(HeatPageTest, ScreenshotsOfTheTablesAfterARead) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "1", "--number", "4711", "--days", "40", "--hours", "60"});
  ASSERT_NO_FATAL_FAILURE(readFrom(sim, m_meter.meter));
  open();
  m_page->ReadData();
  ASSERT_TRUE(test::waitUntil([&] { return !m_page->IsReading(); }, 30000));
  m_page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
  const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  // The explicit first pair fixes the element type, which lets the other entries be plain braces.
  for (const auto &[tab, name] : {std::pair{0, "current"}, {1, "daily"}, {2, "hourly"}}) {
    showTab(tab);
    EXPECT_GT(grid().model()->rowCount(), 0) << name;
    const QString file = folder.filePath(QStringLiteral("zrv2reader-page-%1.png").arg(QLatin1String(name)));
    ASSERT_TRUE(m_page->grab().save(file));
  }
  // The hourly tab is still selected from the loop's last round, so the chart drawn is the hourly
  // one.
  control<QRadioButton>(*m_page, "rbChart")->click();
  ASSERT_TRUE(m_page->grab().save(folder.filePath(QStringLiteral("zrv2reader-page-chart.png"))));
}

} // namespace
