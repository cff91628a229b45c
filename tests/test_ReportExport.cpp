/*
 * Renders small XML templates over in-memory datasets into a PreparedReport, exports that to PDF,
 * JPEG, HTML, RTF and XLSX in a temporary folder, and checks what was written. The files are read
 * back directly or through the external programs pdftotext and unzip, which must be on the path.
 * Expected texts depend on the Russian locale and on two decimals. Both are process-wide settings,
 * so each fixture sets them before rendering and puts them back afterwards. The sheet name rules
 * are tested on their own, without a report.
 */
#include "Options.h"
#include "ReportError.h"
#include "ReportExporter.h"
#include "ReportGrid.h"
#include "ReportMemoryDataset.h"
#include "ReportRenderer.h"
#include "RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The cell widths differ from band to band on purpose of the grid test: the title's cells end at
// 150 and 190 mm, the columns at 40, 70 and 100, the summary's at 45 and 70. The page header and
// footer repeat, so their texts occur once per page.
const char *kTemplate = R"(<report size="8">
<page size="A4" orientation="landscape" margins="15 10 10 10"/>
<band type="title" height="10" size="12" bold="true"><text width="150">Ведомость: [head.NAME]</text><text width="40">[head.DAYS]</text></band>
<band type="pageHeader" height="8" frame="all" bold="true"><text width="40">Дата</text><text width="30">Q1, Гкал</text><text width="30">t1</text></band>
<band type="data" dataset="rows" height="6" frame="all" align="right"><text width="40">[rows.DT]</text><text width="30">[rows.E1]</text><text width="30">[rows.T1]</text></band>
<band type="summary" height="6" bold="true"><text width="45">Итого</text><text width="25">[SUM(rows.E1)]</text></band>
<band type="pageFooter" height="6"><text left="200" width="60">Стр. [PAGE] из [PAGES]</text></band>
</report>)";

// The rows alone take 40 * 6 = 240 mm, more than the 210 mm height of the sheet. Changing the
// count also changes the expected last reading (139.25), the total (4790) and perhaps the page
// count.
constexpr int kRows = 40; // two landscape pages

class ReportExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Opt.fTruncall = 2;
    UpdateNumberFormat();
    // Both datasets are locals of SetUp, while the tests use m_report after it returns, so the
    // prepared report has to carry its own texts and values. The name holds braces, a backslash
    // and a non-ASCII sign, characters that RTF has to escape.
    ReportMemoryDataset head(
        QStringLiteral("head"), {QStringLiteral("NAME"), QStringLiteral("DAYS")},
        {{{QStringLiteral("NAME"), QStringLiteral("Котельная {№2} \\ ввод")}, {QStringLiteral("DAYS"), 408}}});
    // E1 runs from 100.25 to 139.25 and adds up to 40 * 100.25 + 780 = 4790. T1 is a text in a
    // column of readings, so an exporter must decide between text and number per cell.
    ReportMemoryDataset rows(QStringLiteral("rows"),
                             {QStringLiteral("DT"), QStringLiteral("E1"), QStringLiteral("T1")});
    for (int i = 0; i < kRows; ++i)
      rows.append({{QStringLiteral("DT"), dt(i)},
                   {QStringLiteral("E1"), 100.25 + i},
                   {QStringLiteral("T1"), QStringLiteral("н/д")}});
    m_report = ReportRenderer::prepare(ReportTemplate::fromXml(kTemplate), {&head, &rows});
    m_report.title = QStringLiteral("Отчетная ведомость");
    // A fatal failure in SetUp keeps the test body from running, so the tests may rely on two
    // pages.
    ASSERT_EQ(m_report.pages.size(), 2);
  }
  // The locale and Opt outlive the fixture; left as they are, they would change how later tests in
  // the same process format numbers.
  void TearDown() override {
    Opt.fTruncall = 0;
    UpdateNumberFormat();
    QLocale::setDefault(QLocale::c());
  }

  // Gives each record a distinct label that can be counted in the output: 0 gives "01-2.03.2012"
  // and 39 gives "40-41.03.2012". It only looks like a date, and the days are not kept within the
  // month.
  static QString dt(int i) { return QStringLiteral("%1-%2.03.2012").arg(i + 1, 2, 10, QLatin1Char('0')).arg(i + 2); }

  // An existing file with other content, to see that exports overwrite it.
  QString stale(const QString &name) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is long so that an export which failed to truncate a longer file would leave x's
    // at its end. The QFile closes when the function returns, before the exporter opens the path.
    file.write(QByteArray(200000, 'x'));
    return path;
  }

  // Returns the program's standard output. The checks are not fatal: if the program is missing or
  // takes over 30 seconds, a failure is recorded and the caller goes on with whatever output there
  // is.
  static QByteArray run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
  }

  // Gives an empty string if the file cannot be opened. The failure is recorded here, because a
  // later check that some text is absent would pass on an empty string.
  static QString readText(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
  }

  // Each test gets a fresh fixture and so its own folder, which is deleted with it; equal file
  // names in different tests do not meet.
  QTemporaryDir m_dir;
  PreparedReport m_report;
};

TEST_F(ReportExportTest, PdfHasOnePagePerPreparedPageAndReadableText) {
  const QString path = stale(QStringLiteral("report.pdf"));
  // Collects the callback's arguments in call order, so that a skipped, repeated or zero-based
  // report of progress shows up.
  QList<std::pair<int, int>> progress;
  EXPECT_EQ(ReportExporter::exportFile(m_report, path,
                                       [&](int done, int total) {
                                         progress << std::pair{done, total};
                                       }),
            QStringList{path});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  // The lookahead leaves out the page tree node, whose type is /Pages. Latin-1 turns every byte
  // into one character, so the binary streams cannot upset the search.
  EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 2);
  EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));

  QString text = QString::fromUtf8(
      run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
  // The Russian locale groups thousands with a no-break space; without this replacement the search
  // for the total with a plain space would fail.
  text.replace(QChar(0xA0), QLatin1Char(' '));
  EXPECT_TRUE(text.contains(QStringLiteral("Котельная {№2} \\ ввод"))) << text.left(400).toStdString();
  // The last record, 100.25 + 39, which shows that the rows run on to their end.
  EXPECT_TRUE(text.contains(QStringLiteral("139,25")));
  EXPECT_TRUE(text.contains(QStringLiteral("4 790,00"))); // the total
  EXPECT_TRUE(text.contains(QStringLiteral("Стр. 2 из 2")));
}

// The first page goes to the requested path itself, and the second to the same name with "_2"
// before the extension. The returned list follows page order.
TEST_F(ReportExportTest, JpegWritesOnePicturePerPageBesideTheFirst) {
  const QString path = stale(QStringLiteral("report.jpg"));
  const QStringList files = ReportExporter::exportFile(m_report, path);
  EXPECT_EQ(files, (QStringList{path, m_dir.filePath(QStringLiteral("report_2.jpg"))}));
  for (const QString &file : files) {
    const QImage image(file, "JPEG");
    ASSERT_FALSE(image.isNull()) << file.toStdString();
    // 297 / 25.4 * 150 = 1753.9 and 210 / 25.4 * 150 = 1240.2, rounded to whole pixels.
    EXPECT_EQ(image.size(), QSize(1754, 1240)); // landscape A4 at 150 dpi
  }
}

TEST_F(ReportExportTest, HtmlHasEveryRowInFixedWidthTablesWithoutBackground) {
  const QString path = stale(QStringLiteral("report.html"));
  ReportExporter::exportFile(m_report, path);
  const QString html = readText(path);
  EXPECT_TRUE(html.contains(QStringLiteral("table-layout:fixed")));
  EXPECT_FALSE(html.contains(QStringLiteral("background"), Qt::CaseInsensitive));
  // The tag is matched without attributes, so a table that carried its own style would not be
  // counted: one plain table per page.
  EXPECT_EQ(html.count(QStringLiteral("<table>")), 2);
  EXPECT_EQ(html.count(QStringLiteral(">Дата</td>")), 2); // the header on each page
  for (int i = 0; i < kRows; ++i)
    EXPECT_EQ(html.count(QStringLiteral(">%1</td>").arg(dt(i))), 1) << i;
  EXPECT_TRUE(html.contains(QStringLiteral("Котельная {№2} \\ ввод")));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Отчетная ведомость</title>")));
}

// The tables of the pages share no column grid: every item spans exactly its own width, so the
// title's and the summary's cells keep theirs beside the readings' columns in every format that
// flows tables.
TEST_F(ReportExportTest, EveryItemKeepsItsOwnWidthInTheTableFormats) {
  // The grid's edges are the boundaries between columns, in millimetres. A cell starts at edge
  // number column and ends at edge number column + span, so there is one more edge than there are
  // columns.
  const ReportGrid grid(m_report);
  int cells = 0;
  for (const ReportGrid::Row &row : grid.rows())
    for (const ReportGrid::Cell &cell : row.cells) {
      SCOPED_TRACE(cell.item->text.toStdString());
      EXPECT_NEAR(grid.edges()[cell.column], cell.item->rect.left(), 0.5);
      EXPECT_NEAR(grid.edges()[cell.column + cell.span], cell.item->rect.right(), 0.5);
      ++cells;
    }
  // The records alone give 3 * 40 = 120 cells and the other bands add more. Without this check an
  // empty grid would pass the loop above.
  EXPECT_GT(cells, 3 * kRows);

  // The title's cells in the RTF end at 150 and 190 mm from the margin (8504 and 10772 twips).
  const QString rtfPath = m_dir.filePath(QStringLiteral("report.rtf"));
  // A twip is 1/1440 inch, so 150 mm is 150 / 25.4 * 1440 = 8503.9 twips and 190 mm is 10771.7,
  // both rounded to the nearest.
  ReportExporter::exportFile(m_report, rtfPath);
  const QString rtf = readText(rtfPath);
  // Starts at the first table row, which is the title's. The checks below stop at the first line
  // break, so an edge of the same value in a later row cannot satisfy them.
  const QString titleRow = rtf.mid(rtf.indexOf(QStringLiteral("\\trowd")));
  EXPECT_TRUE(titleRow.left(titleRow.indexOf(QLatin1Char('\n'))).contains(QStringLiteral("\\cellx8504")));
  EXPECT_TRUE(titleRow.left(titleRow.indexOf(QLatin1Char('\n'))).contains(QStringLiteral("\\cellx10772")));
}

// A browser neither cuts a text to its cell nor adds margins of its own when printing: one sheet
// of the sheet's size per page.
TEST_F(ReportExportTest, HtmlPrintsOneSheetPerPageAndCutsNoText) {
  const QString path = m_dir.filePath(QStringLiteral("report.html"));
  ReportExporter::exportFile(m_report, path);
  const QString html = readText(path);
  EXPECT_FALSE(html.contains(QStringLiteral("overflow")));
  EXPECT_TRUE(html.contains(QStringLiteral("@page{size:297.00mm 210.00mm;margin:0}"))) << html.left(600).toStdString();
  // The box is half a millimetre shorter than the 210 mm sheet. With border-box, padding counts
  // within these sizes and does not push the box over the sheet.
  EXPECT_TRUE(html.contains(QStringLiteral(".page{box-sizing:border-box;width:297.00mm;height:209.50mm;")));
  // Just one of the two pages carries the break class; a break on both would add an empty sheet.
  // The closing quote in the next pattern keeps it from matching this one too.
  EXPECT_EQ(html.count(QStringLiteral("<div class=\"page break\">")), 1);
  EXPECT_EQ(html.count(QStringLiteral("<div class=\"page\">")), 1);
}

TEST_F(ReportExportTest, RtfEscapesEverythingOutsideAsciiAndHasEveryRow) {
  EXPECT_EQ(RtfWriter::escape(QStringLiteral("Q1, Гкал {a}\\b\n€")),
            QByteArray("Q1, \\u1043?\\u1082?\\u1072?\\u1083? \\{a\\}\\\\b\\line \\u8364?"));
  // 0xFFFD is 65533, above 32767, so it is written as 65533 - 65536 = -3.
  EXPECT_EQ(RtfWriter::escape(QString(QChar(0xFFFD))), QByteArray("\\u-3?")); // \u takes signed 16-bit numbers

  const QString path = stale(QStringLiteral("report.rtf"));
  ReportExporter::exportFile(m_report, path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray rtf = file.readAll();
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  // The cast is needed where char is signed: a byte from 0x80 up would be negative there and pass
  // the comparison.
  EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return uchar(c) < 0x80; }));
  // Groups must close as often as they open. The escaped braces from the boiler house name are
  // text, so they are taken off both counts.
  EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));
  EXPECT_TRUE(rtf.contains(RtfWriter::escape(QStringLiteral("Ведомость: Котельная {№2} \\ ввод"))));
  EXPECT_TRUE(rtf.contains("\\landscape"));
  EXPECT_EQ(rtf.count("\\page\n"), 1);
  for (int i = 0; i < kRows; ++i)
    EXPECT_TRUE(rtf.contains(QByteArray(' ' + dt(i).toLatin1() + "\\cell"))) << i;
}

// The sheet follows the printed pages and not just the dataset, which gives 1 + 2 + 40 + 1 + 2 + 2
// = 48 rows. Texts are looked up in the shared strings, because a text cell in the sheet holds
// only an index into them.
TEST_F(ReportExportTest, XlsxHasOneRowPerRecordWithNumbersAsNumbers) {
  const QString path = stale(QStringLiteral("report.xlsx"));
  ReportExporter::exportFile(m_report, path);
  const QString sheet = QString::fromUtf8(
      run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")}));
  const QString strings = QString::fromUtf8(
      run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")}));
  // Every page as laid out, its header and footer included, and a break before the second one;
  // the sheet is not fitted to the paper, which would drop the break.
  // Title, two page headers, the records, the summary, the space above each footer and two footers.
  EXPECT_EQ(sheet.count(QStringLiteral("<row ")), 1 + 2 + kRows + 1 + 2 + 2) << sheet.toStdString();
  EXPECT_TRUE(strings.contains(QStringLiteral("Стр. 1 из 2")));
  EXPECT_TRUE(strings.contains(QStringLiteral("Стр. 2 из 2")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<rowBreaks count=\"1\" manualBreakCount=\"1\">"))) << sheet.toStdString();
  EXPECT_FALSE(sheet.contains(QStringLiteral("fitToPage")));
  EXPECT_TRUE(strings.contains(QStringLiteral("н/д")));
  // Row 3 is the first record: its date is a text, its energy a number; the days are a number too.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("<c r=\"A3\"[^>]* t=\"s\">")).match(sheet).hasMatch());
  // The pattern allows no attribute but the style, so a cell marked as a string does not match.
  // The value uses a point although the page shows a comma.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("<c r=\"B3\" s=\"\\d+\"><v>100.25</v></c>")).match(sheet).hasMatch())
      << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("><v>139.25</v>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("><v>408</v>")));
  // The stored total has no decimals; the two that the page shows come from the number format
  // checked below.
  EXPECT_TRUE(sheet.contains(QStringLiteral("><v>4790</v>")));
  const QString styles = QString::fromUtf8(
      run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml")}));
  EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
}

// The names differ only in their extension, so the choice of format varies while the folder stays
// one that does not exist.
TEST_F(ReportExportTest, EveryFormatFailsLoudlyWhereItCannotWrite) {
  for (const char *name : {"x.pdf", "x.jpg", "x.html", "x.rtf", "x.xlsx", "x.doc"})
    EXPECT_THROW(ReportExporter::exportFile(m_report, QStringLiteral("/nonexistent/folder/") + QLatin1String(name)),
                 ReportError)
        << name;
}

TEST_F(ReportExportTest, XlsxSheetsEachHoldTheirReportUnderANameTheWorkbookTakes) {
  const QString path = stale(QStringLiteral("sheets.xlsx"));
  // The same report is passed twice by pointer. The two names differ only until the brackets are
  // replaced: "[1]" becomes "_1_", while "(1)" is allowed as it is.
  ReportExporter::exportXlsxSheets(
      {{QStringLiteral("Котельная [1]"), &m_report}, {QStringLiteral("котельная (1)"), &m_report}}, path);
  const QString book = QString::fromUtf8(
      run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/workbook.xml")}));
  EXPECT_TRUE(book.contains(QStringLiteral("name=\"Котельная _1_\""))) << book.toStdString();
  for (const char *member : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    const QString sheet = QString::fromUtf8(
        run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QLatin1String(member)}));
    EXPECT_TRUE(sheet.contains(QStringLiteral("><v>139.25</v>"))) << member;
  }
  // The target exists and can be written, so the error comes from the empty list and not from the
  // path.
  EXPECT_THROW(ReportExporter::exportXlsxSheets({}, stale(QStringLiteral("none.xlsx"))), ReportError);
}

TEST(XlsxSheetNames, AreShortUniqueAndFreeOfWhatAWorkbookRefuses) {
  const QString thirtyOne = QString(31, QChar(0x0416));
  // Each refused character becomes one underscore, and names are cut to 31 characters. Duplicates
  // are found without regard to case and numbered. The suffix counts towards the limit: " (2)"
  // takes 4, so 27 characters of the name remain. Apostrophes are stripped before the comparison,
  // which is why the second name of that case gets a number. In the last case 30 letters and the
  // symbol make 31 characters but 32 UTF-16 units, so only the "y" goes.
  const struct {
    QStringList wanted;
    QStringList names;
  } cases[] = {
      {{QStringLiteral("a[b]:c*d?e/f\\g")}, {QStringLiteral("a_b__c_d_e_f_g")}},
      {{thirtyOne + QStringLiteral("XYZ")}, {thirtyOne}},
      {{QStringLiteral("Дом"), QStringLiteral("ДОМ"), QStringLiteral("дом")},
       {QStringLiteral("Дом"), QStringLiteral("ДОМ (2)"), QStringLiteral("дом (3)")}},
      {{thirtyOne, thirtyOne}, {thirtyOne, thirtyOne.left(27) + QStringLiteral(" (2)")}},
      // no apostrophe at either end, none empty
      {{QStringLiteral("'Котел'"), QStringLiteral("Котел"), QString()},
       {QStringLiteral("Котел"), QStringLiteral("Котел (2)"), QStringLiteral("Sheet")}},
      // a character outside the basic plane counts as one
      {{QString(30, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F525") + QStringLiteral("y")},
       {QString(30, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F525")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wanted.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(ReportExporter::xlsxSheetNames(c.wanted), c.names);
  }
}

// Totals of already rounded values land on halves, which the pages round to the even neighbour
// and a spreadsheet program would round away from zero.
class XlsxRoundingTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Opt.fTruncall = 2;
    UpdateNumberFormat();
  }
  void TearDown() override {
    Opt.fTruncall = 0;
    UpdateNumberFormat();
    QLocale::setDefault(QLocale::c());
  }

  // The value of a sheet's cell, or NaN when it holds none.
  static double cellValue(const QString &sheet, const QString &cell) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]*><v>([^<]*)</v>").arg(cell)).match(sheet);
    // NaN equals nothing, itself included, so a missing cell fails the comparison instead of
    // passing as zero.
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
  }

  QTemporaryDir m_dir;
};

TEST_F(XlsxRoundingTest, CellsHoldTheValuesThePagesShow) {
  const char *layout = R"(<report>
<band type="data" dataset="rows" height="6"><text width="30">[rows.A]</text><text width="30">[rows.B]</text></band>
<band type="summary" height="6"><text width="30">[SUM(rows.A)]</text><text width="30">[AVG(rows.B)]</text></band>
</report>)";
  ReportMemoryDataset rows(QStringLiteral("rows"), {QStringLiteral("A"), QStringLiteral("B")});
  // Sixteenths are exact in binary, so the totals are true halves: the sum is -0.625 and the
  // average (0.0625 + 0.1875) / 2 = 0.125. To the even neighbour they give -0.62 and 0.12; away
  // from zero they would give -0.63 and 0.13.
  rows.append({{QStringLiteral("A"), -0.3125}, {QStringLiteral("B"), 0.0625}});
  rows.append({{QStringLiteral("A"), -0.3125}, {QStringLiteral("B"), 0.1875}});
  const PreparedReport report = ReportRenderer::prepare(ReportTemplate::fromXml(layout), {&rows});
  const QString path = m_dir.filePath(QStringLiteral("totals.xlsx"));
  ReportExporter::exportFile(report, path);
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());

  // Row by row as the pages lay them out: the two records, then the totals.
  const struct {
    const char *cell;
    const char *shown;
    double value;
  } cases[] = {
      {"A1", "-0,31", -0.31}, {"B1", "0,06", 0.06},   {"A2", "-0,31", -0.31},
      {"B2", "0,19", 0.19},   {"A3", "-0,62", -0.62}, // the sum -0.625
      {"B3", "0,12", 0.12},                           // the average 0.125
  };
  // Bands from top to bottom and items from left to right give A1, B1, A2, B2, A3, B3, the order
  // of the cases.
  QStringList shown;
  for (const PreparedReport::Band &band : report.pages.front().bands)
    for (const PreparedReport::Item &item : band.items)
      shown << item.text;
  // Fatal, because the loop below indexes both lists with the same number.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(shown[qsizetype(i)], QString::fromUtf8(cases[i].shown)) << cases[i].cell;
    // Compared exactly: a cell that stored -0.625 and left the rounding to its number format would
    // fail.
    EXPECT_EQ(cellValue(sheet, QLatin1String(cases[i].cell)), cases[i].value) << cases[i].cell;
  }
}

} // namespace
