#pragma once
// The grid of a meter's readings: a reading table model shown as the meter's page wants it (texts
// right-aligned, grid lines, every second row filled), with the widths and hidden columns of the
// model applied after each refresh. Cells and rows (by their numbers) can be selected; Ctrl+C and
// the context menu copy the selection with its column titles, and the menu saves the shown table
// as CSV or XLSX. Tells when the user has finished resizing a column, so that the width is stored
// once and not for every step of the drag; a click on the header selects nothing, it is the
// page's to answer.

#include <QTableView>
#include <functional>

class TReadingTableModel;

class TReadingTable : public QTableView {
  Q_OBJECT
public:
  static constexpr int HeaderHeight = 17;

  enum class ExportFormat { Csv, Xlsx };

  explicit TReadingTable(TReadingTableModel *model, QWidget *parent = nullptr);

  // The selected cells of the visible columns as tab-separated lines below a line of their
  // titles: the rows and columns that hold a selected cell, the others' cells left empty.
  QString SelectionText() const;
  void CopySelection() const;
  // Asks where to write, then writes the shown table; the outcome goes to the event log.
  void ExportAs(ExportFormat format);
  // False, with the reason in the event log, when the file cannot be written.
  bool Export(ExportFormat format, const QString &path);

  // Shared with the other tables that save themselves: where to write a table as `format` (empty
  // when the operator gave no file), and a write that tells the event log how it went.
  static QString AskExportPath(QWidget *parent, ExportFormat format);
  static bool WriteLogged(const QString &path, const std::function<void()> &write);

signals:
  void columnResizeFinished(int column, int width);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Ctrl+C copies the whole selection, not only the current cell.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void applyColumnLayout();
  int textWidth(int column) const;
  void handleSectionResized(int column);
  void addMenuAction(const char *name, const QString &text, const std::function<void()> &run);

  TReadingTableModel *m_model;
  bool m_applyingLayout = false;
  int m_resizedColumn = -1;
};
