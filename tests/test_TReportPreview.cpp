// The report preview over a statement prepared from a real database: its tool bar, the page
// navigation, the text search, every export read back, printing, and a screenshot to look at.

#include "CounterRows.h"
#include "ReportPagesView.h"
#include "ReportPainter.h"
#include "StoredMeter.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"
#include "TReportPreview.h"
#include "TReports.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using test::stamp;

// Runs a real preview window over a heat statement prepared from a temporary database and checks
// it from outside. SetUp stores one meter with forty daily records, loads the meter tree, prepares
// the report and moves it into a new window. The tests then find actions and widgets by object
// name or type, trigger them, and read back page numbers, exported files or pixels. Modal dialogs
// block the call that opens them, so their answers are queued first. The locale is global state:
// SetUp makes it Russian, which fixes how numbers are grouped in the exports, and TearDown puts
// the C locale back.
class ReportPreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The place must exist before the meter, which is stored under its id; that is why the meter
    // is an optional member filled here.
    const int64_t place = InsertPlace(m_temp.db(), QStringLiteral("Котельная"), 0);
    m_meter.emplace(m_temp.db(), place);
    m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NAME='Ввод 1' WHERE ID=%1").arg(m_meter->meter.ID));
    // The name is kept twice, in the COUNTER row and in the copy held in memory. The report
    // receives the copy while the tree is loaded from the database, so both are set alike.
    m_meter->meter.name = QStringLiteral("Ввод 1");
    m_meter->store(tblCurrent, stamp(2026, 4, 10, 10), {{"E1", 99999}, {"V1", 1}});
    // Forty days fill two pages; the energy grows by 4321 a day.
    for (int day = 0; day < 40; ++day)
      m_meter->store(tblDays, stamp(2026, 3, 1).addDays(day), {{"E1", 10000.0 + 4321 * day}, {"V1", 2.0 * day}});
    // The tree is loaded after the place and the meter's name are written, so that it reads them
    // in their final form.
    m_tree.LoadCounterTree(m_temp.db(), TMeterTreeModel::lmAll);
    QString title;
    // Day 0 is 1 March and day 39 is 9 April, so the period takes in all forty records. The
    // current reading of 10 April lies after it.
    std::optional<PreparedReport> report = m_reports.PrepareHeatReport(
        &m_meter->meter, m_temp.db(), true, QStringLiteral("U1"), QStringLiteral("-"), stamp(2026, 3, 1),
        stamp(2026, 4, 9), QString(), title);
    // A failed assertion here leaves the guard null; the test body is then skipped, but TearDown
    // still runs and deletes a null pointer harmlessly.
    ASSERT_TRUE(report);
    ASSERT_EQ(report->pages.size(), 2);
    m_preview = new TReportPreview(std::move(*report));
    // Set at once, so that TearDown deletes the window if it is still there and does nothing if it
    // has already freed itself.
    m_guard = m_preview;
  }
  void TearDown() override {
    // Deleted here rather than left to the members' destruction, so the window goes while the
    // database, tree and reports still exist.
    delete m_guard.data();
    QLocale::setDefault(QLocale::c());
  }

  // Gives null for a name the window does not have; callers use the result directly, so a renamed
  // action crashes the test instead of failing an expectation.
  QAction *action(const char *name) { return m_preview->findChild<QAction *>(QLatin1String(name)); }

  // Answers the next save dialog with `file`, as the operator who accepts the offered folder
  // would; `offered` receives the name the dialog offered.
  void chooseFile(const QString &file, QString *offered = nullptr) {
    // Must be called before the action that opens the dialog. The lambda runs later, inside the
    // dialog's event loop: it holds its own copy of `file`, but `offered` is a bare pointer whose
    // string must live until then.
    test::answerNextModal([file, offered](QWidget *box) {
      auto *dialog = qobject_cast<QFileDialog *>(box);
      ASSERT_NE(dialog, nullptr);
      // Read before selectFile, which replaces the text in this field. The name fileNameEdit
      // belongs to Qt's own file dialog, so a native one would not have it.
      if (offered)
        *offered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
      dialog->selectFile(file);
      // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
      // dialog's own handling still runs.
      static_cast<QDialog *>(dialog)->accept();
    });
  }

  QString path(const QString &file) const { return QDir(m_temp.folder()).filePath(file); }

  // Runs a command line tool and returns its standard output; the tools used must be installed
  // where the tests run. Failures are recorded without stopping, since a fatal assertion cannot be
  // used in a function that returns a value. No-break spaces become plain ones, so that expected
  // texts can be typed with ordinary spaces.
  static QString run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), QLatin1Char(' '));
  }

  static QString readText(const QString &file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromUtf8(f.readAll()).replace(QChar(0xA0), QLatin1Char(' '));
  }

  test::TempDatabase m_temp;
  std::optional<test::StoredMeter> m_meter;
  TMeterTreeModel m_tree;
  // Holds a pointer to the tree, so it is declared after it: members are destroyed in reverse
  // order, and the reports go first.
  TReports m_reports{&m_tree};
  TReportPreview *m_preview = nullptr;
  QPointer<TReportPreview> m_guard; // the window frees itself when closed
};

TEST_F(ReportPreviewTest, OpensAtFullSizeWithItsToolsAndNavigatesThePages) {
  m_preview->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_preview));
  EXPECT_EQ(m_preview->windowTitle(),
            QStringLiteral("Отчетная ведомость за потребленное тепло по прибору Котельная, Ввод 1 контур 1"));
  EXPECT_TRUE(m_preview->isWindow());
  EXPECT_FALSE(m_preview->isModal());
  EXPECT_EQ(m_preview->Zoom(), 1.0);

  // Separators are skipped, so the list fixes the order of the tools but not their grouping.
  QStringList tools;
  for (QAction *each : m_preview->findChild<QToolBar *>(QStringLiteral("rpToolBar"))->actions())
    if (!each->isSeparator())
      tools << each->objectName();
  EXPECT_EQ(tools, QStringList({"rpPrint", "rpExport", "rpZoom", "rpFitPageButton", "rpPageWidthButton", "rpFind",
                                "rpPageSetup", "rpTools", "rpFirst", "rpPrior", "rpPageNumber", "rpPageCount", "rpNext",
                                "rpLast", "rpQuickExport"}));

  // CurrentPage counts from 0 and the spin box from 1: with two pages, page 1 is shown as 2, which
  // is also the maximum.
  auto *number = m_preview->findChild<QSpinBox *>();
  EXPECT_EQ(m_preview->CurrentPage(), 0);
  EXPECT_EQ(number->maximum(), 2);
  EXPECT_FALSE(action("rpPrior")->isEnabled());
  action("rpNext")->trigger();
  EXPECT_EQ(m_preview->CurrentPage(), 1);
  EXPECT_EQ(number->value(), 2);
  EXPECT_FALSE(action("rpNext")->isEnabled());
  EXPECT_FALSE(action("rpLast")->isEnabled());
  action("rpFirst")->trigger();
  EXPECT_EQ(m_preview->CurrentPage(), 0);
  // The link works both ways: the buttons change the number, and a number set here turns the page.
  number->setValue(2);
  EXPECT_EQ(m_preview->CurrentPage(), 1);
  action("rpPrior")->trigger();
  EXPECT_EQ(number->value(), 1);

  // Scrolling by hand moves the page number along.
  auto *pages = m_preview->findChild<ReportPagesView *>();
  pages->verticalScrollBar()->setValue(pages->verticalScrollBar()->maximum());
  EXPECT_EQ(number->value(), 2);

  // A zoom keeps the page in view.
  m_preview->SetZoom(2.0);
  EXPECT_EQ(m_preview->CurrentPage(), 1);
  // The tool's text is read as a property of whatever widget the tool bar made for the action, so
  // the test does not depend on its class.
  EXPECT_EQ(m_preview->findChild<QToolBar *>(QStringLiteral("rpToolBar"))
                ->widgetForAction(action("rpZoom"))
                ->property("text")
                .toString(),
            QStringLiteral("200 %"));
}

// Centred on the screen and sized to it; "whole page" shows a page entirely, "page width" fills
// the window's width with it.
TEST_F(ReportPreviewTest, OpensCentredAndZoomsToTheWholePageOrItsWidth) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  m_preview->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_preview));
  // The frame may add a few pixels around the window, but no more on one side than on the other.
  EXPECT_LE(std::abs(m_preview->frameGeometry().center().x() - screen.center().x()), 1);
  // One pixel is allowed because the centre of a rectangle with an even side is rounded to a whole
  // pixel.
  EXPECT_LE(std::abs(m_preview->frameGeometry().center().y() - screen.center().y()), 1);
  EXPECT_EQ(m_preview->height(), screen.height() * 9 / 10);
  EXPECT_LE(m_preview->frameGeometry().width(), screen.width());

  auto *pages = m_preview->findChild<ReportPagesView *>();
  // Gives the sheet's size in screen pixels at the zoom of the moment it is called. The sheet is
  // measured in millimetres: 297 mm at zoom 1 and 96 dots to the inch make 297 * 96 / 25.4, about
  // 1122 pixels.
  const auto pageRect = [&] {
    const qreal scale = m_preview->Zoom() * m_preview->logicalDpiX() / 25.4;
    return QSizeF(m_preview->Report().sheetSize * scale);
  };
  action("rpFitPageButton")->trigger();
  EXPECT_LT(m_preview->Zoom(), 1.0);
  // The two bounds work together: the page must not exceed the view, yet must fill over 80 % of
  // it, so a zoom that is merely small does not pass.
  EXPECT_LE(pageRect().height(), pages->viewport()->height());
  EXPECT_GT(pageRect().height(), pages->viewport()->height() * 0.8);
  action("rpPageWidthButton")->trigger();
  EXPECT_LE(pageRect().width(), pages->viewport()->width());
  EXPECT_GT(pageRect().width(), pages->viewport()->width() * 0.8);
  EXPECT_GT(pageRect().height(), pages->viewport()->height());
}

TEST_F(ReportPreviewTest, FindGoesToThePageWithTheTextAndOnToTheNextPlace) {
  m_preview->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_preview));
  // The word is in lower case here and capitalised in the find bar below; both have to lead to the
  // last page.
  EXPECT_TRUE(m_preview->FindNext(QStringLiteral("итого"))); // the summary closes the last page
  EXPECT_EQ(m_preview->CurrentPage(), 1);
  EXPECT_FALSE(m_preview->FindNext(QStringLiteral("nirgends")));

  // The column titles head both pages: each search goes on to the next place, then round.
  m_preview->ShowPage(0);
  // The search starts from page 0, so the places found lie on pages 0 and 1, and the third search
  // comes round to 0.
  QList<int> pages;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m_preview->FindNext(QStringLiteral("Дата")));
    pages << m_preview->CurrentPage();
  }
  EXPECT_EQ(pages, QList<int>({0, 1, 0}));

  // The find bar's field searches as the button does.
  action("rpFind")->trigger();
  auto *field = m_preview->findChild<QLineEdit *>(QStringLiteral("rpFindText"));
  ASSERT_TRUE(field->isVisible());
  field->setText(QStringLiteral("Итого"));
  // The searches above ended on page 0, so arriving at page 1 shows that the Return key really
  // started a search.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(m_preview->CurrentPage(), 1);
}

TEST_F(ReportPreviewTest, EveryExportWritesAReadableFileAndOpensTheEditableOnes) {
  UrlCatcher catcher;
  // File links opened by the exports go to the catcher instead of starting an office program or a
  // browser. It must be in place before the first export.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  // An existing file is overwritten without a question.
  QFile stale(path(QStringLiteral("r.html")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray(100000, 'x'));
  stale.close();

  // Each file's suffix also gives the ending expected in the offered name, and the order here is
  // the order in which opened files are compared at the end.
  const QList<std::pair<const char *, QString>> exports = {
      {"rpExport_pdf", QStringLiteral("r.pdf")}, {"rpExport_xlsx", QStringLiteral("r.xlsx")},
      {"rpExport_rtf", QStringLiteral("r.rtf")}, {"rpExport_html", QStringLiteral("r.html")},
      {"rpExport_jpg", QStringLiteral("r.jpg")},
  };
  for (const auto &[name, file] : exports) {
    QString offered;
    chooseFile(path(file), &offered);
    action(name)->trigger();
    EXPECT_EQ(offered, m_preview->windowTitle() + QStringLiteral(".") + QFileInfo(file).suffix()) << name;
  }
  // The catcher is a local object, so the handler is taken off before it goes out of scope.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  // The final dash sends the text to standard output, where run collects it. The footer of page 2
  // shows that the PDF holds both pages.
  const QString pdf = run(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), path(QStringLiteral("r.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(pdf.contains(QStringLiteral("Котельная, Ввод 1"))) << pdf.left(600).toStdString();
  EXPECT_TRUE(pdf.contains(QStringLiteral("Стр. 2 из 2")));

  // An xlsx file is a zip archive; -p prints one member of it. The value must stand there as 4321
  // without grouping, since a formatted text would not be a number to the spreadsheet.
  const QString sheet = run(QStringLiteral("unzip"), {QStringLiteral("-p"), path(QStringLiteral("r.xlsx")),
                                                      QStringLiteral("xl/worksheets/sheet1.xml")});
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>4321</v>")))
      << sheet.left(600).toStdString(); // a day's energy, a number

  const QString rtf = readText(path(QStringLiteral("r.rtf")));
  EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));

  const QString html = readText(path(QStringLiteral("r.html")));
  // Forty records make 39 differences of 4321 each, grouped the Russian way; readText has already
  // turned the no-break space into a plain one.
  EXPECT_EQ(html.count(QStringLiteral(">4 321</td>")), 39) << html.left(600).toStdString(); // one per step

  // A picture holds one page, so the second page goes to a file of its own with _2 added to the
  // name.
  EXPECT_FALSE(QImage(path(QStringLiteral("r.jpg"))).isNull());
  EXPECT_FALSE(QImage(path(QStringLiteral("r_2.jpg"))).isNull());

  QStringList opened;
  for (const QUrl &url : catcher.urls)
    opened << QFileInfo(url.toLocalFile()).fileName();
  // The PDF and the JPEG are missing here: they are written but not opened.
  EXPECT_EQ(opened, QStringList({"r.xlsx", "r.rtf", "r.html"}));
}

TEST_F(ReportPreviewTest, QuickExportWritesPdfAndAFailedExportIsLogged) {
  // The name is given without a suffix; the file read back is quick.pdf, so the export has to
  // supply it.
  chooseFile(path(QStringLiteral("quick")));
  action("rpQuickExport")->trigger();
  QFile pdf(path(QStringLiteral("quick.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");

  // Capturing starts after the successful export, so the single line expected belongs to the
  // failure. The system's reason after the colon is not compared.
  test::LogCapture log;
  EXPECT_FALSE(m_preview->Export(QStringLiteral("/nonexistent/folder/r.pdf")));
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Не удалось записать отчет в файл /nonexistent/folder/r.pdf: ")))
      << lines[0].toStdString();

  // A cancelled dialog writes nothing.
  test::answerNextModal([](QWidget *box) { qobject_cast<QDialog *>(box)->reject(); });
  m_preview->ExportAs(TReportPreview::ExportFormat::Rtf);
  EXPECT_TRUE(QDir(m_temp.folder()).entryList({QStringLiteral("*.rtf")}).isEmpty());
}

TEST_F(ReportPreviewTest, PrintsEveryPageOnThePrinterChosenInTheDialog) {
  // This is the preview's own printer, held by reference, so what is set here still applies when
  // Print opens its dialog. PDF output to a file keeps the test independent of a real printer.
  QPrinter &printer = m_preview->Printer();
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path(QStringLiteral("printed.pdf")));
  test::answerNextModal([](QWidget *box) { qobject_cast<QDialog *>(box)->accept(); });
  m_preview->Print();
  const QString info = run(QStringLiteral("pdfinfo"), {path(QStringLiteral("printed.pdf"))});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();

  // Smaller paper from a page setup stays for the next print; the sheets shrink onto it whole.
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
  printer.setOutputFileName(path(QStringLiteral("small.pdf")));
  test::answerNextModal([](QWidget *box) { qobject_cast<QDialog *>(box)->accept(); });
  m_preview->Print();
  const QString small = run(QStringLiteral("pdfinfo"), {path(QStringLiteral("small.pdf"))});
  EXPECT_TRUE(small.contains(QStringLiteral("(A5)"))) << small.toStdString();
  const QString text = run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), path(QStringLiteral("small.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Стр. 2 из 2"))) << text.right(400).toStdString(); // the foot of the sheet
}

// What a page holding nothing but `item`, unframed, leaves on a screen of 96 dots to the inch at
// `zoom`: the bounding box of its ink, and the item's cell, in the screen's pixels.
struct Ink {
  // Null when nothing was drawn.
  QRect ink;
  // Starts at the margin, not at the item's place on the sheet, so that it can be compared with
  // the ink directly.
  QRect cell;
};

// Paints the item alone on a white image a little larger than its cell and collects the pixels
// that are no longer white. Text spilling out of the cell by up to the margin is therefore seen
// rather than cut off by the image's edge.
Ink inkOf(const PreparedReport &report, const PreparedReport::Item &item, qreal zoom) {
  constexpr qreal ScreenDpi = 96;
  constexpr int Margin = 20; // room around the cell for text that would spill over
  PreparedReport alone;
  alone.fontFamily = report.fontFamily;
  PreparedReport::Band band;
  band.items << item;
  // Frame lines would count as ink and hide the extent of the text. Only the band's copy of the
  // item is changed.
  band.items.front().style.frames = 0;
  alone.pages = {PreparedReport::Page{{band}}};
  const qreal dotsPerMm = ScreenDpi / 25.4 * zoom;
  // Rounded outwards to whole pixels, so the cell is never smaller than its exact size.
  const QRect cell = QRectF(item.rect.topLeft() * dotsPerMm, item.rect.size() * dotsPerMm).toAlignedRect();
  QImage image(cell.size() + QSize(2 * Margin, 2 * Margin), QImage::Format_RGB32);
  // Tells the painter that the image has 96 dots to the inch, so that sizes given in points do not
  // depend on the machine's screen.
  image.setDotsPerMeterX(qRound(ScreenDpi / 0.0254));
  image.setDotsPerMeterY(qRound(ScreenDpi / 0.0254));
  image.fill(Qt::white);
  QPainter painter(&image);
  // Moves the cell's corner to the margin: a cell starting at x = 100 is shifted by 20 - 100 = -80
  // and lands at 20.
  painter.translate(Margin - cell.left(), Margin - cell.top());
  ReportPainter::paintPage(painter, alone, 0, dotsPerMm);
  painter.end();
  QRect ink;
  // Any pixel that is not pure white counts, the faint edges of smoothed letters included. Uniting
  // with a null rectangle gives the other one, so the first such pixel starts the box.
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] != 0xFFFFFFFFu)
        ink |= QRect(x, y, 1, 1);
  }
  return {ink, QRect(QPoint(Margin, Margin), cell.size())};
}

// Below 100 % each text shrinks with its cell: drawn whole at the zoom's size, inside the cell,
// never cut down to it.
TEST_F(ReportPreviewTest, EveryTextFitsItsCellAtEveryZoom) {
  const PreparedReport &report = m_preview->Report();
  int texts = 0;
  for (const PreparedReport::Band &band : report.pages.front().bands)
    for (const PreparedReport::Item &item : band.items) {
      if (item.text.trimmed().isEmpty())
        continue;
      // The ink at 100 % is the measure for the smaller zooms: a text 100 pixels wide must be 47.5
      // to 52.5 wide at 0.5. A text cut to its cell would come out narrower than that or touch the
      // limit.
      const QRect full = inkOf(report, item, 1.0).ink;
      for (const qreal zoom : {0.74, 0.5, 0.25}) {
        SCOPED_TRACE(QStringLiteral("\"%1\" at %2").arg(item.text).arg(zoom).toStdString());
        const Ink shown = inkOf(report, item, zoom);
        ASSERT_FALSE(shown.ink.isEmpty());
        // One pixel around the cell is allowed for smoothed edges and rounding.
        EXPECT_TRUE(shown.cell.adjusted(-1, -1, 1, 1).contains(shown.ink));
        EXPECT_NEAR(shown.ink.width(), full.width() * zoom, 2.5) << "at 100 %: " << full.width();
        EXPECT_NEAR(shown.ink.height(), full.height() * zoom, 2.5) << "at 100 %: " << full.height();
      }
      ++texts;
    }
  // Guards against an empty pass: without it a page with no texts would satisfy the loop.
  EXPECT_GT(texts, 50);
}

// Not a comparison: it proves the preview draws and leaves a picture to look at.
TEST_F(ReportPreviewTest, Screenshot) {
  m_preview->resize(1000, 760);
  m_preview->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_preview));
  m_preview->FindNext(QStringLiteral("Тепловычислитель"));
  const QString file =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zrv2reader-report-preview.png"));
  ASSERT_TRUE(m_preview->grab().save(file));
  // A rough lower bound on the file's size, against a picture with next to nothing drawn.
  EXPECT_GT(QFileInfo(file).size(), 10000);
  // The tool bar in English; the statement itself keeps the template's words.
  LanguageManager().UseLanguage(QStringLiteral("English"));
  TReportPreview english(m_preview->Report());
  LanguageManager().UseLanguage(QStringLiteral("Русский"));
  english.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&english));
  english.findChild<QAction *>(QStringLiteral("rpFitPageButton"))->trigger();
  ASSERT_TRUE(english.grab().save(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zrv2reader-report-preview-en.png"))));
  m_preview->SetZoom(0.5);
  const QString half =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zrv2reader-report-preview-50.png"));
  ASSERT_TRUE(m_preview->grab().save(half));
  EXPECT_GT(QFileInfo(half).size(), 10000);
}

// Under English the preview's title, the file name its exports offer and the pages are English;
// the pages are kept as pictures to look at.
TEST_F(ReportPreviewTest, TheEnglishStatementPreviewAndItsFileName) {
  // Switched before the statement is prepared, since the words on its pages are set then; the
  // fixture's own report was prepared earlier, under Russian. The object has to live to the end of
  // the test.
  const test::InLanguage english(QStringLiteral("English"));
  QString title;
  std::optional<PreparedReport> report = m_reports.PrepareHeatReport(
      &m_meter->meter, m_temp.db(), true, QStringLiteral("U1"), QStringLiteral("-"), stamp(2026, 3, 1),
      stamp(2026, 4, 9), QString(), title);
  ASSERT_TRUE(report);
  auto *preview = new TReportPreview(std::move(*report));
  const QPointer<TReportPreview> guard = preview;
  // A failed ASSERT returns at once, so the window is deleted by the scope's end on every path.
  // The guard is null if the window has freed itself by then.
  const auto close = qScopeGuard([&guard] { delete guard.data(); });
  // The names of the place and the meter are data from the database and stay as stored; only the
  // words around them are translated.
  const QString expected = QStringLiteral("Heat consumption statement of meter Котельная, Ввод 1, circuit 1");
  EXPECT_EQ(title, expected);
  EXPECT_TRUE(preview->windowTitle().startsWith(expected)) << preview->windowTitle().toStdString();
  QString offered;
  chooseFile(path(QStringLiteral("e.pdf")), &offered);
  preview->findChild<QAction *>(QStringLiteral("rpExport_pdf"))->trigger();
  EXPECT_EQ(offered, expected + QStringLiteral(".pdf"));
  const QString pdf = run(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), path(QStringLiteral("e.pdf")), QStringLiteral("-")});
  for (const char *english : {"HEAT CONSUMPTION STATEMENT", "Metering scheme:", "Page 2 of 2", "Made "})
    EXPECT_TRUE(pdf.contains(QLatin1String(english))) << english;

  const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../shots-onelanguage"));
  // Saving a picture does not create folders, so the folder is made first; mkpath also succeeds
  // when it is already there.
  QDir().mkpath(shots);
  preview->resize(1000, 1300);
  preview->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  ASSERT_TRUE(preview->grab().save(QDir(shots).filePath(QStringLiteral("statement-english-preview.png"))));
  // QFile::copy does not overwrite, so a copy left by an earlier run would otherwise stay in
  // place.
  QFile::remove(QDir(shots).filePath(QStringLiteral("statement-english.pdf")));
  QFile::copy(path(QStringLiteral("e.pdf")), QDir(shots).filePath(QStringLiteral("statement-english.pdf")));
}

} // namespace
