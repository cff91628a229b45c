/*
 * Shows a prepared report in a main window and drives its printing, export, zoom, paging and text
 * search from two tool bars. The page view holds the current page and the zoom: commands go to it
 * through ShowPage and SetZoom, and its page signal comes back to pageChanged, which brings the
 * page number and the arrows in line. Print and Export run their work through runWithProgress and
 * turn its exceptions into log entries. The printer object lives as long as the window, so what
 * its dialogs set carries over to the next print. The tool bar must exist before the first
 * pageChanged or SetZoom.
 */
#include "TReportPreview.h"

#include "ExceptionMessage.h"
#include "LanguageText.h"
#include "PlainText.h"
#include "ReportExporter.h"
#include "ReportPagesView.h"
#include "ReportPainter.h"
#include "TLogThread.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <exception>

namespace {

// Zoom steps of the zoom-in and zoom-out commands.
constexpr qreal ZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// ExportAs builds its file filter, default suffix and offered name from this, and createToolBar
// the object names of the format choices. A value outside the enum gives an empty string.
QString extensionOf(TReportPreview::ExportFormat format) {
  switch (format) {
  case TReportPreview::ExportFormat::Pdf: return QStringLiteral("pdf");
  case TReportPreview::ExportFormat::Xlsx: return QStringLiteral("xlsx");
  case TReportPreview::ExportFormat::Rtf: return QStringLiteral("rtf");
  case TReportPreview::ExportFormat::Html: return QStringLiteral("html");
  case TReportPreview::ExportFormat::Jpeg: return QStringLiteral("jpg");
  }
  return {};
}

// The files the operator goes on working with in another program.
bool opensAfterExport(const QString &path) {
  // Lower case first, so that "Report.XLSX" opens as well; PDF and JPEG files are written without
  // being opened.
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("xlsx") || suffix == QLatin1String("rtf") || suffix == QLatin1String("html") ||
         suffix == QLatin1String("htm");
}

// The title holds the operator's meter names: characters no file name may hold become "_".
QString fileNameOf(const QString &title) {
  // Static, so the pattern is built once. Besides the punctuation it covers the control
  // characters, line breaks among them: "Hall 1/2: heat" becomes "Hall 1_2_ heat".
  static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
  QString name = title.trimmed();
  name.replace(forbidden, QStringLiteral("_"));
  return name.isEmpty() ? QStringLiteral("report") : name;
}

} // namespace

// The report is moved into m_report, so the body must read m_report and not the emptied parameter.
// Members are initialised in the order the header declares them: m_report has to stay ahead of
// m_pages, whose view is built from it.
TReportPreview::TReportPreview(PreparedReport report, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_report(std::move(report)), m_printer(std::make_unique<QPrinter>()),
      m_pages(new ReportPagesView(m_report, this)) {
  setObjectName(QStringLiteral("ReportPreview"));
  // Closing deletes the window, so it must be created with new, and a pointer kept by the caller
  // dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(WindowTitleText(m_report.title));
  // A report without a valid page size leaves the printer on its own default layout; otherwise the
  // layout starts with zero margins.
  if (m_report.pageSize.isValid())
    m_printer->setPageLayout(QPageLayout(m_report.pageSize, m_report.orientation, QMarginsF()));
  m_printer->setDocName(m_report.title);
  setCentralWidget(m_pages);
  createToolBar();
  createFindBar();
  connect(m_pages, &ReportPagesView::currentPageChanged, this, &TReportPreview::pageChanged);
  // Called by hand to give the arrows and the page number their first state. This and SetZoom
  // below use widgets that createToolBar makes, so neither may move above it.
  pageChanged(0);
  SetZoom(1.0);

  // The sheet's whole width at 100 % where the screen has room (leaving its frame room too), nine
  // tenths of its height, in the middle.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Millimetres to pixels: a sheet 210 mm wide at 96 dpi gives 210 * 96 / 25.4, rounded to 794.
  const int sheetWidth = qRound(m_report.sheetSize.width() * logicalDpiX() / 25.4);
  // The screen limit wins over the minimum of 640: the 794 pixel sheet asks for 854, which a
  // screen 1920 wide grants (limit 1824), while one 800 wide cuts it to 760.
  const QSize size(std::min(std::max(sheetWidth + 60, 640), screen.width() * 19 / 20), screen.height() * 9 / 10);
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen));
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
TReportPreview::~TReportPreview() = default;

QAction *TReportPreview::addButton(QToolBar *bar, const char *name, const QString &text, const QString &hint) {
  QAction *action = bar->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(hint);
  return action;
}

// The action must already be on the bar: the bar makes the button when the action is added, and
// without one the cast gives null, which is used unchecked below.
QToolButton *TReportPreview::menuButton(QToolBar *bar, QAction *action, QMenu *menu) {
  action->setMenu(menu);
  auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
  // A click opens the menu at once instead of triggering the action, so these actions need no
  // handler of their own.
  button->setPopupMode(QToolButton::InstantPopup);
  return button;
}

void TReportPreview::createToolBar() {
  QToolBar *bar = addToolBar(Lang("rpToolBar", "Просмотр"));
  bar->setObjectName(QStringLiteral("rpToolBar"));
  bar->setMovable(false);
  // Commands as words; the page arrows, which have no words, as pictures.
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  QAction *print = addButton(bar, "rpPrint", Lang("rpPrint", "Печать"), Lang("rpPrintHint", "Напечатать отчет"));
  print->setShortcut(QKeySequence::Print);
  connect(print, &QAction::triggered, this, &TReportPreview::Print);

  QAction *exporting = addButton(bar, "rpExport", Lang("rpExport", "Экспорт"),
                                 Lang("rpExportHint", "Записать отчет в файл"));
  auto *formats = new QMenu(this);
  const std::pair<ExportFormat, QString> choices[] = {
      {ExportFormat::Pdf, Lang("rpFormatPdf", "Документ PDF")},
      {ExportFormat::Xlsx, Lang("rpFormatXlsx", "Таблица Excel (XLSX)")},
      {ExportFormat::Rtf, Lang("rpFormatRtf", "Документ RTF")},
      {ExportFormat::Html, Lang("rpFormatHtml", "Страница HTML")},
      {ExportFormat::Jpeg, Lang("rpFormatJpeg", "Рисунки JPEG")},
  };
  for (const auto &[format, text] : choices) {
    // Copied by name: clang before 16 cannot capture a structured binding.
    QAction *choice = formats->addAction(text, this, [this, format = format] { ExportAs(format); });
    choice->setObjectName(QStringLiteral("rpExport_") + extensionOf(format));
  }
  menuButton(bar, exporting, formats);

  // Added without a text, since SetZoom writes the current percentage on the button.
  QAction *zoom = addButton(bar, "rpZoom", QString(), Lang("rpZoomHint", "Масштаб"));
  auto *zooms = new QMenu(this);
  // Takes the first step above the current zoom, which may lie between steps after a fit: 1.1 goes
  // to 1.25. The small tolerance keeps a zoom that differs from a step by rounding alone from
  // choosing that same step again. From 4.0 upwards nothing happens.
  zooms->addAction(Lang("rpZoomIn", "Увеличить"), QKeySequence::ZoomIn, this, [this] {
    for (qreal step : ZoomSteps)
      if (step > Zoom() + 1e-6)
        return SetZoom(step);
  });
  // The same search from the top down: 1.1 goes to 1.0, 1.0 to 0.75, and at 0.25 or below nothing
  // happens.
  zooms->addAction(Lang("rpZoomOut", "Уменьшить"), QKeySequence::ZoomOut, this, [this] {
    for (auto step = std::rbegin(ZoomSteps); step != std::rend(ZoomSteps); ++step)
      if (*step < Zoom() - 1e-6)
        return SetZoom(*step);
  });
  zooms->addAction(QStringLiteral("100 %"), this, [this] { SetZoom(1.0); });
  zooms->addAction(Lang("rpPageWidth", "По ширине страницы"), this, [this] { SetZoom(m_pages->pageWidthZoom()); });
  m_zoomButton = menuButton(bar, zoom, zooms);
  // The two views the operator wants most, one click away.
  QAction *wholePage = addButton(bar, "rpFitPageButton", Lang("rpFitPage", "Страница целиком"),
                                 Lang("rpFitPageHint", "Показать страницу целиком"));
  // The fitting zoom is asked for at the click, so it suits the window size of that moment.
  connect(wholePage, &QAction::triggered, this, [this] { SetZoom(m_pages->wholePageZoom()); });
  QAction *pageWidth = addButton(bar, "rpPageWidthButton", Lang("rpPageWidth", "По ширине страницы"),
                                 Lang("rpPageWidthHint", "Показать страницу во всю ширину окна"));
  connect(pageWidth, &QAction::triggered, this, [this] { SetZoom(m_pages->pageWidthZoom()); });

  QAction *find = addButton(bar, "rpFind", Lang("rpFind", "Найти"), Lang("rpFindHint", "Найти текст в отчете"));
  find->setShortcut(QKeySequence::Find);
  connect(find, &QAction::triggered, this, [this] {
    m_findBar->show();
    m_findText->setFocus();
    // With the old text selected, typing replaces it and Enter repeats the search.
    m_findText->selectAll();
  });

  QAction *setup = addButton(bar, "rpPageSetup", Lang("rpPageSetup", "Параметры страницы"),
                             Lang("rpPageSetupHint", "Бумага, ориентация и поля для печати"));
  connect(setup, &QAction::triggered, this, &TReportPreview::PageSetup);

  QAction *tools = addButton(bar, "rpTools", Lang("rpTools", "Сервис"), Lang("rpToolsHint", "Другие команды"));
  auto *toolMenu = new QMenu(this);
  toolMenu->addAction(Lang("rpFitPage", "Страница целиком"), this, [this] { SetZoom(m_pages->wholePageZoom()); });
  menuButton(bar, tools, toolMenu);

  bar->addSeparator();
  m_first = addButton(bar, "rpFirst", QString(), Lang("rpFirst", "Первая страница"));
  m_first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  connect(m_first, &QAction::triggered, this, [this] { ShowPage(0); });
  m_prior = addButton(bar, "rpPrior", QString(), Lang("rpPrior", "Предыдущая страница"));
  m_prior->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
  // No range check is needed here: pageChanged disables the arrows at the ends of the report.
  connect(m_prior, &QAction::triggered, this, [this] { ShowPage(CurrentPage() - 1); });
  m_pageNumber = new QSpinBox(this);
  // Numbers from 1, while page indexes count from 0; a report without pages keeps the range 1 to
  // 1.
  m_pageNumber->setRange(1, std::max<int>(int(m_report.pages.size()), 1));
  m_pageNumber->setToolTip(Lang("rpPageNumber", "Номер страницы"));
  // The value changes when the entry is finished, not at each key, so typing 12 does not show page
  // 1 on the way.
  m_pageNumber->setKeyboardTracking(false);
  connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int number) {
    // pageChanged sets this box, which signals back here; a number that names the page already in
    // view must not start another page change.
    if (number - 1 != CurrentPage())
      ShowPage(number - 1);
  });
  // addWidget returns the action that stands for the widget on the bar, so the object name belongs
  // to that action and not to the spin box.
  bar->addWidget(m_pageNumber)->setObjectName(QStringLiteral("rpPageNumber"));
  m_pageCount = new QLabel(Lang("rpPageOf", "из %1").arg(m_report.pages.size()), this);
  m_pageCount->setContentsMargins(4, 0, 4, 0);
  bar->addWidget(m_pageCount)->setObjectName(QStringLiteral("rpPageCount"));
  m_next = addButton(bar, "rpNext", QString(), Lang("rpNext", "Следующая страница"));
  m_next->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  connect(m_next, &QAction::triggered, this, [this] { ShowPage(CurrentPage() + 1); });
  m_last = addButton(bar, "rpLast", QString(), Lang("rpLast", "Последняя страница"));
  m_last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  connect(m_last, &QAction::triggered, this, [this] { ShowPage(int(m_report.pages.size()) - 1); });

  bar->addSeparator();
  QAction *quick = addButton(bar, "rpQuickExport", Lang("rpQuickExport", "PDF"),
                             Lang("rpQuickExportHint", "Быстрый экспорт в PDF"));
  // Quick in that it skips the format menu; the save dialog still comes up.
  connect(quick, &QAction::triggered, this, [this] { ExportAs(ExportFormat::Pdf); });
}

void TReportPreview::createFindBar() {
  // Puts the find bar on a row of its own below the commands.
  addToolBarBreak();
  m_findBar = addToolBar(Lang("rpFind", "Найти"));
  m_findBar->setObjectName(QStringLiteral("rpFindBar"));
  m_findBar->setMovable(false);
  m_findBar->addWidget(new QLabel(Lang("rpFindText", "Найти: "), this));
  m_findText = new QLineEdit(this);
  m_findText->setObjectName(QStringLiteral("rpFindText"));
  m_findText->setMaximumWidth(300);
  m_findBar->addWidget(m_findText);
  QAction *next = m_findBar->addAction(Lang("rpFindNext", "Найти далее"));
  next->setObjectName(QStringLiteral("rpFindNext"));
  next->setShortcut(QKeySequence::FindNext);
  // Shared by the button and the Enter key. An empty entry is ignored; a miss is shown for five
  // seconds in the status bar, which QMainWindow creates at the first call of statusBar().
  const auto findTyped = [this] {
    if (!m_findText->text().isEmpty() && !FindNext(m_findText->text()))
      statusBar()->showMessage(Lang("rpNotFound", "Текст не найден: ") + m_findText->text(), 5000);
  };
  connect(next, &QAction::triggered, this, findTyped);
  connect(m_findText, &QLineEdit::returnPressed, this, findTyped);
  m_findBar->hide();
}

int TReportPreview::CurrentPage() const {
  return m_pages->currentPage();
}

void TReportPreview::ShowPage(int index) {
  m_pages->showPage(index);
}

qreal TReportPreview::Zoom() const {
  return m_pages->zoom();
}

void TReportPreview::SetZoom(qreal zoom) {
  m_pages->setZoom(zoom);
  // The zoom is read back from the view rather than taken from the argument, so the button shows
  // what the view really uses: 1.25 reads as "125 %".
  m_zoomButton->setText(QStringLiteral("%1 %").arg(qRound(m_pages->zoom() * 100)));
}

// With three pages last is 2, so index 2 turns off the next and last arrows. Without pages last is
// -1 and index 0 turns off all four.
void TReportPreview::pageChanged(int index) {
  const int last = int(m_report.pages.size()) - 1;
  m_pageNumber->setValue(index + 1);
  m_first->setEnabled(index > 0);
  m_prior->setEnabled(index > 0);
  m_next->setEnabled(index < last);
  m_last->setEnabled(index < last);
}

// Gathers the hits of the whole report in page and item order at each call, then picks one by the
// place remembered from the last hit. An item counts as one hit, however often it holds the text.
bool TReportPreview::FindNext(const QString &text) {
  struct Place {
    int page, item;
    QRectF rect;
  };
  QList<Place> found;
  for (int page = 0; page < m_report.pages.size(); ++page) {
    int item = 0;
    for (const PreparedReport::Band &band : m_report.pages[page].bands)
      for (const PreparedReport::Item &each : band.items) {
        if (each.text.contains(text, Qt::CaseInsensitive))
          found.append({page, item, each.rect});
        // Counts items without a hit too, so a number names the same item whatever text is
        // searched.
        ++item;
      }
  }
  if (found.isEmpty()) {
    // Takes the mark away but leaves the remembered text and place, so searching the earlier text
    // again goes on from where it stood.
    m_pages->setMark(-1, {});
    return false;
  }
  // The same text again goes on after the place marked last; a new one starts on the page in view.
  const bool again = text.compare(m_found, Qt::CaseInsensitive) == 0 && m_foundItem >= 0;
  const auto after = [&](const Place &place) {
    // Pairs compare by page first, then by item: after a hit at page 2, item 5, both (2, 7) and
    // (3, 0) qualify, (2, 5) itself does not.
    return again ? std::pair(place.page, place.item) > std::pair(m_foundPage, m_foundItem)
                 : place.page >= CurrentPage();
  };
  const auto next = std::find_if(found.cbegin(), found.cend(), after);
  // Nothing further on means starting over at the first hit, so a text that occurs once is found
  // again each time.
  const Place &place = next == found.cend() ? found.first() : *next;
  m_found = text;
  m_foundPage = place.page;
  m_foundItem = place.item;
  m_pages->setMark(place.page, place.rect);
  m_pages->showPage(place.page, place.rect);
  return true;
}

void TReportPreview::Print() {
  // The dialog changes m_printer itself, so its choices are still there at the next print;
  // cancelling prints nothing.
  QPrintDialog dialog(m_printer.get(), this);
  dialog.setWindowTitle(Lang("rpPrintHint", "Напечатать отчет"));
  if (dialog.exec() != QDialog::Accepted)
    return;
  try {
    runWithProgress(Lang("rpPrinting", "Печать отчета"), [this](const ReportProgress &progress) {
      ReportPainter::printFitted(m_report, *m_printer, progress);
    });
  } catch (const std::exception &error) {
    // The exception ends here, since Qt does not support exceptions leaving a slot.
    LogAdd(Lang("rpPrintFailed", "Не удалось напечатать отчет: ") + ExceptionMessage(error));
  }
}

// Changes the printer's layout, which the next Print uses; m_report is not touched.
void TReportPreview::PageSetup() {
  QPageSetupDialog dialog(m_printer.get(), this);
  dialog.exec();
}

void TReportPreview::ExportAs(ExportFormat format) {
  const QString extension = extensionOf(format);
  QFileDialog dialog(this, Lang("rpExportHint", "Записать отчет в файл"), QString(),
                     QStringLiteral("*.%1 (*.%1)").arg(extension));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Exports overwrite what is there, as the operator expects of a repeated export.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(extension);
  // The extension is added outright because the default suffix only helps names without a dot: for
  // a title such as "Flow 1.5" the ".5" would already pass for one.
  dialog.selectFile(fileNameOf(m_report.title) + QLatin1Char('.') + extension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  // Only the path goes on, not the format, so an extension the operator types himself decides what
  // is written.
  Export(dialog.selectedFiles().first());
}

bool TReportPreview::Export(const QString &path) {
  const QString shown = QDir::toNativeSeparators(path);
  try {
    runWithProgress(Lang("rpExporting", "Запись отчета в файл ") + shown, [&](const ReportProgress &progress) {
      // The workbook writer, where one is set, takes over for xlsx alone, in any letter case;
      // other files go through the common exporter.
      if (m_workbookWriter && QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        m_workbookWriter(path, progress);
      else
        ReportExporter::exportFile(m_report, path, progress);
    });
  } catch (const std::exception &error) {
    LogAdd(Lang("rpExportFailed", "Не удалось записать отчет в файл %1: %2").arg(shown, ExceptionMessage(error)));
    return false;
  }
  LogAdd(Lang("rpExported", "Отчет записан в файл ") + shown);
  if (opensAfterExport(path))
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  // The result speaks for the written file; whether a program opened it does not count.
  return true;
}

// Runs the work to its end before returning, on the calling thread. An exception passes through to
// the caller and takes the local dialog down with it.
void TReportPreview::runWithProgress(const QString &label, const std::function<void(const ReportProgress &)> &work) {
  // The range 0 to 0 shows a busy bar until the work reports its first total.
  QProgressDialog progress(label, QString(), 0, 0, this);
  progress.setWindowTitle(windowTitle());
  // For a modal dialog setValue processes events, which keeps the bar moving while the work holds
  // the thread; the preview takes no input meanwhile, so no second export can be started from it.
  progress.setWindowModality(Qt::WindowModal);
  progress.setCancelButton(nullptr);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  // The callback refers to the local dialog, so the work must not keep it beyond its return. A
  // call with (1, 3) sets the maximum to 3, then the value to 1; later calls with the same total
  // only move the value.
  work([&progress](int done, int total) {
    if (progress.maximum() != total)
      progress.setMaximum(total);
    progress.setValue(done);
  });
}
