// The grid of a meter's readings as shown on the offscreen platform: every second row filled, a
// step that went back in its own fill, selected cells highlighted and copied with their titles,
// the header's click left to the column choice, and the shown table saved as CSV and XLSX.

#include "Options.h"
#include "ReadingTableExport.h"
#include "StoredMeter.h"
#include "TLanguageManager.h"
#include "TReadingTable.h"
#include "TReadingTableModel.h"
#include "TestSupport.h"
#include "WidgetSupport.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using test::stamp;

TEST(TReadingTable, PaintsRowFillsAndFlaggedStepsInTheirColours) {
  test::TempDatabase temp;
  test::StoredMeter meter(temp.db());
  const double e1[] = {10, 20, 15, 25}; // the third record went back
  for (int day = 0; day < 4; ++day)
    meter.store(tblDays, test::stamp(2026, 3, 1 + day), {{"E1", e1[day]}});
  TReadingTableModel model;
  TFieldInfoCollection list;
  TDateFilter filter;
  model.RefreshView(temp.db(), meter.meter, tblDays, list, filter);
  TReadingTable table(&model);
  table.resize(500, 200);
  table.show();
  ASSERT_EQ(model.columnCount(), 3); // DT, E1, dE1

  const QImage shot = table.viewport()->grab().toImage();
  // A point in the cell's left margin, away from its right-aligned text and its grid lines.
  const auto fill = [&](int row, int column) {
    const QRect cell = table.visualRect(model.index(row, column));
    return shot.pixelColor(cell.left() + 3, cell.center().y()).rgba();
  };
  const QRgb plain = fill(0, 2);
  EXPECT_EQ(fill(1, 2), TReadingView::OddRowColor);
  EXPECT_EQ(fill(2, 2), TReadingView::StepColor(CounterStepKind::WentBack));
  EXPECT_EQ(fill(2, 1), plain); // the stored value beside it keeps its row's fill
  EXPECT_EQ(fill(3, 2), TReadingView::OddRowColor);
}

// Three days of E1, V1 and an error word, two decimals, the V1 difference column hidden:
// DT, E1, dE1, V1, ERROR1 are shown.
class ReadingTableToolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_decimals = Opt.fTruncall;
    Opt.fTruncall = 2;
    UpdateNumberFormat();
    const double e1[] = {1000.125, 2234.5, 3500};
    for (int day = 0; day < 3; ++day)
      m_meter.store(tblDays, stamp(2026, 3, 1 + day),
                    {{"E1", e1[day]}, {"V1", 10.0 * (day + 1)}, {"ERROR1", day == 2 ? 5.0 : 0}});
    m_filter = {true, stamp(2026, 3, 1, 14, 20), stamp(2026, 3, 3, 8)};
    refresh();
    for (int column = 0; column < m_model.columnCount(); ++column)
      if (m_model.headerData(column, Qt::Horizontal).toString().startsWith(QLatin1String("dV1")))
        m_list[m_model.View().ColumnAt(column).ItemIndex].FVisible = 0;
    refresh();
    m_table.resize(700, 200);
    m_table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_table));
  }
  void TearDown() override {
    Opt.fTruncall = m_decimals;
    UpdateNumberFormat();
    QLocale::setDefault(QLocale::c());
    LanguageManager().UseLanguage(QStringLiteral("Русский"));
  }

  void refresh() { m_model.RefreshView(m_temp.db(), m_meter.meter, tblDays, m_list, m_filter); }

  // The titles of the shown columns, as the grid heads them.
  QStringList shownTitles() const {
    QStringList titles;
    for (int column = 0; column < m_model.columnCount(); ++column)
      if (!m_table.isColumnHidden(column))
        titles << m_model.headerData(column, Qt::Horizontal).toString();
    return titles;
  }
  int column(const char *title) const {
    for (int column = 0; column < m_model.columnCount(); ++column)
      if (m_model.headerData(column, Qt::Horizontal)
              .toString()
              .section(QRegularExpression(QStringLiteral("[ ,]")), 0, 0) == QLatin1String(title))
        return column;
    ADD_FAILURE() << "no column " << title;
    return 0;
  }
  void select(int row, int column) {
    m_table.selectionModel()->select(m_model.index(row, column), QItemSelectionModel::Select);
  }
  QString path(const char *file) const { return QDir(m_temp.folder()).filePath(QLatin1String(file)); }
  static QString unzip(const QString &file, const char *part) {
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QLatin1String(part)});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << part;
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  test::TempDatabase m_temp;
  test::StoredMeter m_meter{m_temp.db()};
  TFieldInfoCollection m_list;
  TDateFilter m_filter;
  TReadingTableModel m_model;
  TReadingTable m_table{&m_model};
  uint8_t m_decimals = 0;
};

TEST_F(ReadingTableToolsTest, CtrlCCopiesTheSelectedCellsBelowTheirTitles) {
  ASSERT_EQ(shownTitles().size(), 5) << shownTitles().join(QLatin1Char('|')).toStdString();
  const QString e1 = m_model.headerData(column("E1"), Qt::Horizontal).toString();
  const QString v1 = m_model.headerData(column("V1"), Qt::Horizontal).toString();
  // Cells of two rows, not a rectangle: the gap stays an empty field.
  select(0, column("E1"));
  select(2, column("E1"));
  select(2, column("V1"));
  QApplication::clipboard()->clear();
  QTest::keyClick(&m_table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(),
            e1 + u'\t' + v1 + u'\n' + u"1\u00A0000,12\t\n" + u"3\u00A0500,00\t30,00\n")
      << QApplication::clipboard()->text().toStdString();

  // A click on a row's number selects the row: every shown column, the hidden one left out.
  m_table.clearSelection();
  QHeaderView *rows = m_table.verticalHeader();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2));
  m_table.findChild<QAction *>(QStringLiteral("cwTableCopy"))->trigger();
  const QStringList lines = QApplication::clipboard()->text().split(u'\n');
  ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString(); // titles, the row, and the end of the last line
  EXPECT_EQ(lines[0], shownTitles().join(u'\t'));
  EXPECT_EQ(lines[1], QStringLiteral("02.03.2026\t2\u00A0234,50\t1\u00A0234,38\t20,00\t0x0000"));
}

TEST_F(ReadingTableToolsTest, SelectedCellsAreHighlightedAndTheHeaderClickSelectsNothing) {
  select(1, column("E1"));
  const QImage shot = m_table.viewport()->grab().toImage();
  const QRect cell = m_table.visualRect(m_model.index(1, column("E1")));
  EXPECT_EQ(shot.pixelColor(cell.left() + 3, cell.center().y()), m_table.palette().color(QPalette::Highlight));
  const QRect plain = m_table.visualRect(m_model.index(1, column("V1")));
  EXPECT_EQ(shot.pixelColor(plain.left() + 3, plain.center().y()).rgba(), TReadingView::OddRowColor);

  m_table.clearSelection();
  QHeaderView *header = m_table.horizontalHeader();
  QSignalSpy clicked(header, &QHeaderView::sectionClicked);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column("V1")) + 10, header->height() / 2));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(m_table.selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(ReadingTableToolsTest, CsvHoldsThePeriodTheShownColumnsAndNumbers) {
  // Titles with a comma are quoted.
  const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
                              QStringLiteral(u"Выборка с 01.03.2026 00:00:00 по 03.03.2026 23:59:59\r\n"
                                             u"ДАТА,\"E1, N/A\",\"dE1, N/A\",\"V1 под.к1, m3\",ER\r\n"
                                             u"2026-03-01 00:00:00,1000.12,0.00,10.00,0x0000\r\n"
                                             u"2026-03-02 00:00:00,2234.50,1234.38,20.00,0x0000\r\n"
                                             u"2026-03-03 00:00:00,3500.00,1265.50,30.00,0x0005\r\n")
                                  .toUtf8();
  EXPECT_EQ(QString::fromUtf8(ReadingTableExport::Csv(m_model.View(), m_model.Period())), QString::fromUtf8(expected));

  // Through the menu, to the file the dialog names; without a period the first line says so.
  m_filter.Enabled = false;
  refresh();
  test::answerNextModal([this](QWidget *box) {
    auto *dialog = qobject_cast<QFileDialog *>(box);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path("table.csv"));
    static_cast<QDialog *>(dialog)->accept();
  });
  m_table.findChild<QAction *>(QStringLiteral("cwTableCsv"))->trigger();
  QFile file(path("table.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readLine().endsWith("Все записи\r\n"));
  EXPECT_EQ(file.readAll().count('\n'), 4);
  EXPECT_FALSE(m_table.Export(TReadingTable::ExportFormat::Csv, QStringLiteral("/nonexistent/folder/t.csv")));
}

TEST_F(ReadingTableToolsTest, XlsxOpensWithTitlesNumbersAndDates) {
  ASSERT_TRUE(m_table.Export(TReadingTable::ExportFormat::Xlsx, path("table.xlsx")));
  const QString sheet = unzip(path("table.xlsx"), "xl/worksheets/sheet1.xml");
  const QString strings = unzip(path("table.xlsx"), "xl/sharedStrings.xml");
  EXPECT_TRUE(strings.contains(QStringLiteral("Выборка с 01.03.2026 00:00:00 по 03.03.2026 23:59:59")));
  for (const QString &title : shownTitles())
    EXPECT_TRUE(strings.contains(title.toHtmlEscaped())) << title.toStdString();
  EXPECT_FALSE(strings.contains(QStringLiteral("dV1")));
  EXPECT_TRUE(strings.contains(QStringLiteral("0x0005")));
  // Row 3 is the first record: its date a date-time number, its values numbers; five columns.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("<c r=\"A3\" s=\"\\d+\"><v>46082</v></c>")).match(sheet).hasMatch())
      << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B3\" s=\"")) && sheet.contains(QStringLiteral("<v>1000.12</v>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>1265.5</v>")));
  EXPECT_FALSE(sheet.contains(QStringLiteral("<c r=\"F")));
  const QString styles = unzip(path("table.xlsx"), "xl/styles.xml");
  EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
  EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy\"")));
}

// Not a comparison: pictures of a selection to look at, in Russian and in English.
TEST_F(ReadingTableToolsTest, Screenshots) {
  for (int row = 0; row < 3; ++row)
    select(row, column("E1"));
  select(1, column("V1"));
  const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".."));
  for (const auto &[language, locale, name] : {std::tuple{"Русский", "ru_RU", "ru"}, {"English", "en_GB", "en"}}) {
    LanguageManager().UseLanguage(QString::fromUtf8(language));
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    m_model.RenameColumns(m_meter.meter.EType);
    const QString file = QDir(folder).filePath(
        QStringLiteral("zrv2reader-table-selection-%1.png").arg(QLatin1String(name)));
    ASSERT_TRUE(m_table.grab().save(file));
  }
}

} // namespace
