#pragma once
// The preview of a prepared report: its pages at their real size, printing with a page setup kept
// for the next print, exports to PDF, XLSX, RTF, HTML and JPEG, a text search and the page
// navigation. A window of its own, not modal, that frees itself when closed.

#include "PreparedReport.h"
#include "ReportProgress.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QSpinBox;
class QToolBar;
class QToolButton;
class ReportPagesView;

class TReportPreview : public QMainWindow {
  Q_OBJECT
public:
  enum class ExportFormat { Pdf, Xlsx, Rtf, Html, Jpeg };

  explicit TReportPreview(PreparedReport report, QWidget *parent = nullptr);
  ~TReportPreview() override;

  const PreparedReport &Report() const { return m_report; }

  // The page in view, from 0.
  int CurrentPage() const;
  void ShowPage(int index);
  // 1 is 100 %.
  qreal Zoom() const;
  void SetZoom(qreal zoom);

  // Marks the next text after the one marked last that holds `text` (case ignored) and shows its
  // page, from the first again after the last; false when no page holds it.
  bool FindNext(const QString &text);

  // The print dialog on the printer and page setup chosen last (the default printer at first).
  void Print();
  void PageSetup();
  QPrinter &Printer() { return *m_printer; }

  // Asks where to write, offering the document's title with the format's extension.
  void ExportAs(ExportFormat format);
  // Writes the file the extension names, showing the progress; a spreadsheet, RTF or HTML file
  // then opens with the desktop's program for it. A failure goes to the event log: false.
  bool Export(const QString &path);
  // A document made of several reports writes its workbook with this, a sheet a report, in place
  // of one sheet of all its pages.
  using WorkbookWriter = std::function<void(const QString &path, const ReportProgress &progress)>;
  void SetWorkbookWriter(WorkbookWriter writer) { m_workbookWriter = std::move(writer); }

private:
  void createToolBar();
  void createFindBar();
  QAction *addButton(QToolBar *bar, const char *name, const QString &text, const QString &hint);
  QToolButton *menuButton(QToolBar *bar, QAction *action, QMenu *menu);
  void pageChanged(int index);
  void runWithProgress(const QString &label, const std::function<void(const ReportProgress &)> &work);

  PreparedReport m_report;
  WorkbookWriter m_workbookWriter;
  std::unique_ptr<QPrinter> m_printer;
  ReportPagesView *m_pages;
  QToolButton *m_zoomButton = nullptr;
  QSpinBox *m_pageNumber = nullptr;
  QLabel *m_pageCount = nullptr;
  QAction *m_first = nullptr;
  QAction *m_prior = nullptr;
  QAction *m_next = nullptr;
  QAction *m_last = nullptr;
  QToolBar *m_findBar = nullptr;
  QLineEdit *m_findText = nullptr;
  QString m_found;
  int m_foundPage = 0;
  int m_foundItem = -1; // in the page's items counted over its bands
};
