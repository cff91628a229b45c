// The place page on a real database with stored rows: every heat calculator below the place with
// its last read, the period's problems and consumption; sorting by any column, numbers as numbers;
// copying and exporting the rows as shown; the report request; and, in the main window, a place
// opening its page and a double click on a row opening the meter's page.

#include "CounterRows.h"
#include "LastReadOutcome.h"
#include "Options.h"
#include "PlaceOverviewModel.h"
#include "RecordStore.h"
#include "StoredMeter.h"
#include "TMeterTreeModel.h"
#include "TMeterTreeView.h"
#include "TPlacePage.h"
#include "TZRV2KWorkerForm.h"
#include "TZRV2Reader.h"
#include "TestSupport.h"
#include "WidgetSupport.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using test::stamp;

// These tests run TPlacePage against a temporary database that the fixture fills with two top
// places, a block inside the first and five meters. The fixture stores current and daily records,
// last reads and one line, and only then loads the meter tree handed to the page. Rows arrive
// asynchronously, so a test sets this period, waits for the loaded signal and then reads cells
// through the table's own model, in the order shown. The last test builds the main window on the
// same database path and drives the page through tabs and mouse events.
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 4);

class PlacePageTest : public ::testing::Test {
protected:
  // Runs after every member is built, so the places and meters already have their database rows.
  // The never read meter is named here but gets no records, no last read and no outcome.
  PlacePageTest() {
    name(m_neverRead, "A never read", "9");
    name(m_gap, "B gap", "100");
    name(m_back, "C back", "10");
    name(m_failed, "D failed", "2");
    name(m_elsewhere, "E elsewhere", "1");
    // A read stores the current values first; their columns describe the channels to the statement.
    for (test::StoredMeter *meter : {&m_gap, &m_back, &m_failed, &m_elsewhere})
      meter->store(tblCurrent, stamp(2026, 3, 6, 10), {{"E1", 2000}, {"V1", 20}, {"ERROR1", 0}});
    // Days 1..5 of March without the 3rd: the period 1..4 ends with the record of the 5th.
    for (int day : {1, 2, 4, 5})
      m_gap.store(tblDays, stamp(2026, 3, day), {{"E1", 1000.0 + 10 * day}, {"V1", 2.0 * day}});
    // The third day falls from 110 to 105. The steps to the closing record of the 5th are +10, -5,
    // +15 and +10. The expected consumption is 35, so the fall adds nothing, whereas last minus
    // first would give 30.
    const double energies[] = {100, 110, 105, 120, 130};
    for (int day = 1; day <= 5; ++day) {
      // The error word is non-zero on the 2nd alone. One such day inside the period is enough to
      // fill and mark the error cell.
      m_back.store(tblDays, stamp(2026, 3, day),
                   {{"E1", energies[day - 1]}, {"V1", 3.0 * day}, {"ERROR1", day == 2 ? 4.0 : 0.0}});
      // Both channels climb by one a day, so the period gives 505 - 501 = 4 for E1 and 5 - 1 = 4
      // for V1.
      m_failed.store(tblDays, stamp(2026, 3, day), {{"E1", 500.0 + day}, {"V1", 1.0 * day}});
    }
    // The gap meter's data is old; the failed one's last read found no meter on the line.
    UpdateLastRead(db(), m_gap.meter.ID, stamp(2026, 3, 6, 10));
    StoreLastReadOutcome(db(), m_failed.meter.ID, true, QStringLiteral("нет ответа"));
    // Its clock said 10:00 when the computer's said 9:35.
    UpdateLastRead(db(), m_failed.meter.ID, stamp(2026, 3, 6, 9, 35));
    m_failed.meter.LineType = ltTCPIP;
    m_failed.meter.TCPIP = QStringLiteral("127.0.0.1");
    m_failed.meter.TCPIPPort = 5000;
    // The line fields above are set on the structure in memory; this call puts them in the
    // database, where the tree load below can find them.
    test::storeLine(db(), m_failed.meter);
    // The numbers are rounded as the window's options say, as the window loads them.
    LoadOptions(db());
    // Loaded last because the names, numbers and line were written straight to the database; a
    // tree loaded earlier would lack them.
    m_tree.LoadCounterTree(db(), TMeterTreeModel::lmAll);
    m_tree.SortByName();
  }

  TCounterDB &db() { return m_temp.db(); }

  // Changes the COUNTER row only: the structure inside the StoredMeter keeps its old name. Both
  // texts are taken as Latin-1.
  void name(test::StoredMeter &meter, const char *name, const char *number) {
    db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NAME='%1', NUMBER='%2' WHERE ID=%3")
                           .arg(QLatin1String(name), QLatin1String(number))
                           .arg(meter.meter.ID));
  }

  // Returns a page whose rows for kFrom..kTo are in. The spy is connected before SetPeriod so that
  // the signal can't be missed. A timeout is recorded as a failure but the page is still returned,
  // since a fatal assertion can't be used in a function with a return value.
  std::unique_ptr<TPlacePage> loadedPage() {
    auto page = std::make_unique<TPlacePage>(m_place, db(), m_tree);
    QSignalSpy loaded(page.get(), &TPlacePage::loaded);
    page->SetPeriod(kFrom, kTo);
    EXPECT_TRUE(test::waitUntil([&] { return !loaded.isEmpty(); }));
    return page;
  }

  // The cell of the shown row whose meter is named `meter`.
  static QModelIndex cell(const TPlacePage &page, const QString &meter, int column) {
    // The table's model is searched, not the page's source rows, so the row number follows the
    // current sorting and the index can be given back to the view.
    const QAbstractItemModel &shown = *page.Table()->model();
    for (int row = 0; row < shown.rowCount(); ++row)
      if (shown.index(row, PlaceOverviewModel::ColName).data().toString() == meter)
        return shown.index(row, column);
    // The invalid index returned after this yields an empty QVariant from data(), so the calling
    // test goes on to its other checks instead of crashing.
    ADD_FAILURE() << "no row of " << meter.toStdString();
    return {};
  }

  // The fields of one CSV line, quoted ones unquoted.
  static QStringList csvFields(const QString &line) {
    // Starting with one empty field keeps the count right: an empty line gives one field, and a
    // trailing comma gives an empty last one.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line[i];
      // Inside quotes a doubled quote stands for one quote character, and the second is skipped.
      // For example "a ""b"", c",d gives two fields: a "b", c and then d. This test must come
      // before the plain quote test, which would otherwise close the field.
      if (c == QLatin1Char('"') && quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
        fields.last() += line[++i];
      else if (c == QLatin1Char('"'))
        quoted = !quoted;
      else if (c == QLatin1Char(',') && !quoted)
        fields << QString();
      else
        fields.last() += c;
    }
    return fields;
  }

  static QStringList shownNames(const TPlacePage &page) {
    QStringList names;
    const QAbstractItemModel &shown = *page.Table()->model();
    for (int row = 0; row < shown.rowCount(); ++row)
      names << shown.index(row, PlaceOverviewModel::ColName).data().toString();
    return names;
  }

  // Members are built in the order declared, and the places and meters below insert themselves
  // into this database, so it must stay first. It is also destroyed last.
  test::TempDatabase m_temp;
  int64_t m_place = InsertPlace(m_temp.db(), QStringLiteral("Квартал"), 0);
  // The comma in this name has to survive the CSV export, which the export test checks by
  // splitting the line into fields again.
  int64_t m_block = InsertPlace(m_temp.db(), QStringLiteral("Корпус 2, блок"), m_place);
  int64_t m_otherPlace = InsertPlace(m_temp.db(), QStringLiteral("Другое"), 0);
  test::StoredMeter m_neverRead{m_temp.db(), m_place};
  test::StoredMeter m_gap{m_temp.db(), m_place};
  test::StoredMeter m_back{m_temp.db(), m_place};
  test::StoredMeter m_failed{m_temp.db(), m_block};
  test::StoredMeter m_elsewhere{m_temp.db(), m_otherPlace};
  TMeterTreeModel m_tree;
};

TEST_F(PlacePageTest, ListsEveryMeterOfThePlaceWithItsProblemsAndConsumption) {
  // No event loop has run yet at this point, which is why the page can be seen loading and without
  // rows.
  auto page = std::make_unique<TPlacePage>(m_place, db(), m_tree);
  // The rows come after the page is up, one meter at a time.
  EXPECT_TRUE(page->IsLoading());
  EXPECT_EQ(page->Rows().rowCount(), 0);
  QSignalSpy loaded(page.get(), &TPlacePage::loaded);
  page->SetPeriod(kFrom, kTo);
  ASSERT_TRUE(test::waitUntil([&] { return !loaded.isEmpty(); }));
  // The constructor had a load under way when SetPeriod asked for another; by now the two may have
  // announced themselves only once.
  EXPECT_EQ(loaded.size(), 1);

  // The meter in the nested block belongs to the list, the one in the other top place doesn't.
  EXPECT_EQ(shownNames(*page), (QStringList{QStringLiteral("A never read"), QStringLiteral("B gap"),
                                            QStringLiteral("C back"), QStringLiteral("D failed")}));
  const auto text = [&](const char *meter, int column) {
    return cell(*page, QLatin1String(meter), column).data().toString();
  };
  const auto mark = [&](const char *meter, int column) {
    return cell(*page, QLatin1String(meter), column).data(PlaceOverviewModel::MarkRole);
  };
  // Numbers are compared through the export role, which carries the value itself rather than its
  // displayed text.
  const auto number = [&](const char *meter, int column) {
    return cell(*page, QLatin1String(meter), column).data(PlaceOverviewModel::ExportRole);
  };
  using M = PlaceOverviewModel;
  const QVariant none;
  // The missing days count the dates of 1..4 March without a daily record: all 4 for the meter
  // never read, 1 for the gap on the 3rd. The gap meter's energy is 1050 - 1010 = 40, since the
  // gap loses no consumption. The clock cell is the current record's time minus the time of the
  // last read: 10:00 - 10:00 = 0 and 10:00 - 9:35 = +25 minutes.
  const struct {
    const char *meter;
    int column;
    QVariant shown;  // the text, or the exported number of a number's column
    QVariant marked; // the tree mark of the cell's colour
  } cases[] = {
      {"A never read", M::ColPath, QString(), none},
      {"A never read", M::ColResult, QStringLiteral("не читался"), int(TMeterMark::NeverRead)},
      {"A never read", M::ColMissingDays, qint64(4), int(TMeterMark::Overdue)},
      {"A never read", M::ColFirstChannel, QString(), none},
      {"B gap", M::ColMissingDays, qint64(1), int(TMeterMark::Overdue)},
      {"B gap", M::ColLastRead, QVariant(stamp(2026, 3, 6, 10)), int(TMeterMark::Overdue)},
      {"B gap", M::ColResult, QStringLiteral("успешно"), none},
      {"B gap", M::ColErrorWord, QString(), none},
      {"B gap", M::ColCounterFlags, QString(), none},
      {"B gap", M::ColFirstChannel, 40.0, none},
      {"B gap", M::ColClock, QStringLiteral("0 мин"), none},
      {"A never read", M::ColClock, QString(), none},
      {"C back", M::ColMissingDays, qint64(0), none},
      {"C back", M::ColErrorWord, QStringLiteral("есть"), int(TMeterMark::ReadFailed)},
      {"C back", M::ColCounterFlags, QStringLiteral("E1:decrease"), int(TMeterMark::ReadFailed)},
      {"C back", M::ColFirstChannel, 35.0, none},
      {"C back", M::ColLastRead, none, none},
      {"D failed", M::ColPath, QStringLiteral("Корпус 2, блок"), none},
      {"D failed", M::ColResult, QStringLiteral("ошибка: нет ответа"), int(TMeterMark::ReadFailed)},
      {"D failed", M::ColFirstChannel, 4.0, none},
      {"D failed", M::ColFirstChannel + 2, 4.0, none},                                   // dV1
      {"D failed", M::ColClock, QStringLiteral("+25 мин"), int(TMeterMark::ReadFailed)}, // beyond the 10 minutes
  };
  // The type of the expected value picks the comparison. QString() is still a string, so it
  // demands an empty cell, while the invalid QVariant leaves the content unchecked and tests the
  // mark alone.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.meter) + " column " + std::to_string(c.column));
    if (c.shown.typeId() == QMetaType::QString) {
      EXPECT_EQ(text(c.meter, c.column), c.shown.toString());
    } else if (c.shown.isValid()) {
      EXPECT_EQ(number(c.meter, c.column), c.shown);
    }
    // Checked in every case; an invalid expected value means that the cell must carry no mark.
    EXPECT_EQ(mark(c.meter, c.column), c.marked);
  }
  EXPECT_TRUE(text("D failed", M::ColLine).contains(QStringLiteral("127.0.0.1:5000")))
      << text("D failed", M::ColLine).toStdString();
  // The cell itself only says that there are errors; which word had them is in its tooltip.
  EXPECT_TRUE(cell(*page, QStringLiteral("C back"), M::ColErrorWord)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .contains(QStringLiteral("ERROR1")));
  // The channels no meter of the place has are left out; the energy and volume it has are shown.
  EXPECT_FALSE(page->Table()->isColumnHidden(M::ColFirstChannel));
  EXPECT_FALSE(page->Table()->isColumnHidden(M::ColFirstChannel + 2));
  // This is dE2, between dE1 and dV1; no meter here stores E2.
  EXPECT_TRUE(page->Table()->isColumnHidden(M::ColFirstChannel + 1));
}

TEST_F(PlacePageTest, AnyColumnSortsTheRowsNumbersAsNumbers) {
  auto page = loadedPage();
  // The clicks below are aimed at pixel positions in the header, so the page has to be laid out on
  // screen.
  page->show();
  QHeaderView *header = page->Table()->horizontalHeader();
  using M = PlaceOverviewModel;
  // Compared as text, the numbers would run 10, 100, 2, 9 and put "C back" first. A cell without a
  // value sorts below every number, and the two meters tied at 0 missing days are expected in the
  // order C, D.
  const struct {
    int column;
    int clicks;
    QStringList names;
  } cases[] = {
      {M::ColNumber, 1, {"D failed", "A never read", "C back", "B gap"}}, // 2, 9, 10, 100
      {M::ColNumber, 2, {"B gap", "C back", "A never read", "D failed"}},
      {M::ColMissingDays, 1, {"C back", "D failed", "B gap", "A never read"}},  // 0, 0, 1, 4
      {M::ColFirstChannel, 1, {"A never read", "D failed", "C back", "B gap"}}, // none, 4, 35, 40
      {M::ColName, 2, {"D failed", "C back", "B gap", "A never read"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    // The first click on a title sorts up; the next one down.
    page->Table()->sortByColumn(c.column, Qt::DescendingOrder);
    // A header flips the direction when the column already sorted is clicked. Having been set to
    // descending just above, it goes to ascending on the first click and back on the second,
    // whatever the previous case left behind.
    for (int click = 0; click < c.clicks; ++click)
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(c.column) + 4, 4));
    EXPECT_EQ(shownNames(*page), c.names);
  }
}

TEST_F(PlacePageTest, CopiesAndExportsTheRowsAsShown) {
  auto page = loadedPage();
  page->show();
  // Puts the rows in the order 2, 9, 10, 100, on which the row and line numbers below depend.
  page->Table()->sortByColumn(PlaceOverviewModel::ColNumber, Qt::AscendingOrder);
  QTableView &table = *page->Table();
  table.selectionModel()->select(table.model()->index(0, PlaceOverviewModel::ColName), QItemSelectionModel::Select);
  table.selectionModel()->select(table.model()->index(0, PlaceOverviewModel::ColNumber), QItemSelectionModel::Select);
  // Only the columns of the selected cells appear, under their titles, with tabs between fields
  // and a newline after each row.
  EXPECT_EQ(page->SelectionText(), QStringLiteral("Прибор\tНомер\nD failed\t2\n"));

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("place.csv"));
  ASSERT_TRUE(page->Export(TReadingTable::ExportFormat::Csv, path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The byte order mark is dropped so that the first line can be compared from its start, and the
  // empty part after the last line break is skipped.
  const QStringList lines =
      QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Квартал: Выборка с 01.03.2026 00:00:00 по 04.03.2026 23:59:59")))
      << lines[0].toStdString();
  const QStringList titles = csvFields(lines[1]);
  EXPECT_EQ(titles.mid(0, 3),
            (QStringList{QStringLiteral("Место"), QStringLiteral("Прибор"), QStringLiteral("Номер")}));
  EXPECT_FALSE(titles.contains(QStringLiteral("dE2"))); // as the table hides it
  // An unknown title gives index -1, for which value() returns "?". A missing column therefore
  // can't pass for an empty field.
  const auto field = [&](int line, const char *title) {
    return csvFields(lines[line]).value(titles.indexOf(QString::fromUtf8(title)), QStringLiteral("?"));
  };
  EXPECT_EQ(field(2, "Прибор"), QStringLiteral("D failed"));
  EXPECT_EQ(field(2, "Место"), QStringLiteral("Корпус 2, блок"));
  EXPECT_EQ(field(5, "Прибор"), QStringLiteral("B gap"));
  // The file carries the number as rounded text, unlike the bare 40.0 of the export role.
  EXPECT_EQ(field(5, "dE1"), QStringLiteral("40.00"));
  EXPECT_EQ(field(5, "Без записи, сут."), QStringLiteral("1"));
  EXPECT_EQ(field(3, "dE1"), QString()); // never read: no consumption

  EXPECT_TRUE(page->Export(TReadingTable::ExportFormat::Xlsx, folder.filePath(QStringLiteral("place.xlsx"))));
  EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("place.xlsx"))).size(), 0);
}

TEST_F(PlacePageTest, TheReportButtonAsksForThePlacesStatements) {
  auto page = loadedPage();
  // The signal's arguments are the place and the two dates last given to SetPeriod.
  QSignalSpy asked(page.get(), &TPlacePage::reportRequested);
  page->findChild<QPushButton *>(QStringLiteral("placeReport"))->click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0][0].toLongLong(), m_place);
  EXPECT_EQ(asked[0][1].toDate(), kFrom);
  EXPECT_EQ(asked[0][2].toDate(), kTo);
}

TEST_F(PlacePageTest, InTheWindowAPlaceOpensItsPageAndARowTheMetersPage) {
  // The window gets only the database path and shows its own tree; the fixture's m_tree plays no
  // part here.
  TZRV2Reader window(m_temp.settings().path);
  window.resize(1000, 600);
  window.show();
  QTabWidget *tabs = window.pcInfo();
  FocusNodeByID(*window.mainTree()->selectionModel(), m_place);
  // The signal is emitted directly for the node just focused, so this step needs no pixel position
  // in the tree.
  emit window.mainTree()->doubleClicked(window.mainTree()->currentIndex());
  ASSERT_EQ(tabs->count(), 1);
  auto *page = qobject_cast<TPlacePage *>(tabs->widget(0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Квартал"));
  // Opening it again shows the same page.
  EXPECT_EQ(window.OpenPlacePage(m_place), page);
  // The page opened with a period of its own, so the test's period is set and its load awaited
  // before any row is looked up.
  QSignalSpy loaded(page, &TPlacePage::loaded);
  page->SetPeriod(kFrom, kTo);
  ASSERT_TRUE(test::waitUntil([&] { return !loaded.isEmpty(); }));

  QTableView &table = *page->Table();
  const QModelIndex row = cell(*page, QStringLiteral("C back"), PlaceOverviewModel::ColName);
  const QPoint at = table.visualRect(row).center();
  // A view accepts a double click only on the cell it last saw pressed, so a single click goes
  // first, as from a real mouse.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(tabs->count(), 2);
  auto *meterPage = qobject_cast<TZRV2KWorkerForm *>(tabs->currentWidget());
  ASSERT_NE(meterPage, nullptr);
  // Ties the clicked row to its meter: the row is found by name, the page is checked by ID.
  EXPECT_EQ(meterPage->MeterID(), m_back.meter.ID);

  // Closing the place's tab closes its page.
  tabs->setCurrentIndex(0);
  // CloseTab takes no argument, so the place's tab was made current first; the meter's page had
  // been in front.
  window.CloseTab();
  EXPECT_EQ(tabs->count(), 1);
  // With one tab left, index 0 must now hold something other than a place page.
  EXPECT_EQ(qobject_cast<TPlacePage *>(tabs->widget(0)), nullptr);
}

} // namespace
