/*
 * Turns a grid of cells into CSV bytes, a CSV file or a workbook with one sheet. The overloads
 * that take a Grid do the work; those that take a reading view wrap it in a ReadingViewGrid, make
 * the caption with PeriodText and pass both on. Either format has the caption first, the column
 * titles second and the rows after them, and asks the grid for its values cell by cell. The
 * wrapper picks the visible columns and rounds, so the writers only choose a form for each type of
 * value.
 */
#include "ReadingTableExport.h"

#include "FieldCatalogue.h"
#include "Options.h"
#include "ReportError.h"
#include "TLanguageManager.h"
#include "TReadingView.h"
#include "ValueFormat.h"

#include <QFile>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <xlsxwriter.h>

namespace {

using Grid = ReadingTableExport::Grid;

QString csvField(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b"; the other order
  // would double the outer quotes as well.
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvValue(const Grid::Cell &value) {
  if (const auto *time = std::get_if<QDateTime>(&value))
    return time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // The text has exactly Opt.fTruncall decimals: with 2, the value 3.1 is written as 3.10.
  if (const auto *number = std::get_if<double>(&value))
    return QString::number(*number, 'f', Opt.fTruncall);
  if (const auto *count = std::get_if<int64_t>(&value))
    return QString::number(*count);
  if (const auto *text = std::get_if<QString>(&value))
    return *text;
  // An empty cell gives an empty field rather than none, so the later values of its row stay under
  // their own titles.
  return {};
}

// The visible columns of a reading view, their values rounded as the grid shows them; a value
// the row lacks is written as 0, as the grid shows it.
class ReadingViewGrid : public Grid {
public:
  // Keeps a reference, so the view must outlive the grid. The column list is fixed here: with view
  // columns 0, 2 and 3 visible, grid column 1 stands for view column 2.
  explicit ReadingViewGrid(const TReadingView &view) : m_view(view) {
    for (int column = 0; column < view.ColumnCount(); ++column)
      if (view.ColumnItem(column).FVisible != 0)
        m_columns << column;
  }
  int ColumnCount() const override { return int(m_columns.size()); }
  QString Title(int column) const override { return m_view.ColumnAt(m_columns[column]).Title; }
  int RowCount() const override { return m_view.RowCount(); }
  Cell Value(int row, int column) const override {
    const TReadingView::CellValue value = m_view.CellValueAt(row, m_columns[column]);
    if (const auto *time = std::get_if<QDateTime>(&value))
      return *time;
    if (const auto *number = std::get_if<double>(&value))
      return double(RoundHalfEven(*number, Opt.fTruncall));
    if (std::holds_alternative<uint16_t>(value))
      return m_view.CellText(row, m_columns[column]);
    // An integer rather than 0.0, so the CSV gets a plain 0 without decimals and the workbook cell
    // goes without the number format.
    return int64_t{0};
  }
  // Matters to the workbook alone: csvValue does not ask the grid, so a CSV of daily records still
  // has the time of day.
  bool DatesOnly() const override { return m_view.TableType() == tblDays; }

private:
  const TReadingView &m_view;
  QList<int> m_columns;
};

} // namespace

QString ReadingTableExport::PeriodText(const TDateFilter &period) {
  if (!period.Enabled)
    return LanguageManager().Get(QStringLiteral("cwExportAll"), QStringLiteral("Все записи"));
  const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
  // A translation has to keep both markers, %1 for the start and %2 for the end.
  return LanguageManager()
      .Get(QStringLiteral("cwExportPeriod"), QStringLiteral("Выборка с %1 по %2"))
      .arg(period.From.toString(format), period.To.toString(format));
}

QByteArray ReadingTableExport::Csv(const Grid &grid, const QString &caption) {
  const QString lineEnd = QStringLiteral("\r\n");
  QString text = csvField(caption) + lineEnd;
  QStringList fields;
  for (int column = 0; column < grid.ColumnCount(); ++column)
    fields << csvField(grid.Title(column));
  text += fields.join(QLatin1Char(',')) + lineEnd;
  for (int row = 0; row < grid.RowCount(); ++row) {
    fields.clear();
    for (int column = 0; column < grid.ColumnCount(); ++column)
      fields << csvField(csvValue(grid.Value(row, column)));
    text += fields.join(QLatin1Char(',')) + lineEnd;
  }
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void ReadingTableExport::WriteCsv(const Grid &grid, const QString &caption, const QString &path) {
  QFile file(path);
  // The text is built only once the file is open, and by then an earlier file of that name has
  // been emptied. The flush is checked because QFile buffers what it writes, so a full disk may
  // show only there.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Csv(grid, caption)) < 0 || !file.flush())
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

void ReadingTableExport::WriteXlsx(const Grid &grid, const QString &caption, const QString &path) {
  lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
  if (!workbook)
    throw ReportError(QStringLiteral("cannot write %1").arg(path));
  lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format *title = workbook_add_format(workbook);
  format_set_bold(title);
  format_set_text_wrap(title);
  format_set_align(title, LXW_ALIGN_CENTER);
  lxw_format *number = workbook_add_format(workbook);
  const QByteArray numberFormat = FloatFormat.toUtf8();
  format_set_num_format(number, numberFormat.constData());
  lxw_format *time = workbook_add_format(workbook);
  format_set_num_format(time, grid.DatesOnly() ? "dd.mm.yyyy" : "dd.mm.yyyy hh:mm:ss");

  worksheet_write_string(sheet, 0, 0, caption.toUtf8().constData(), nullptr);
  for (int c = 0; c < grid.ColumnCount(); ++c) {
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), grid.WorkbookWidth(c), nullptr);
    worksheet_write_string(sheet, 1, lxw_col_t(c), grid.Title(c).toUtf8().constData(), title);
  }
  worksheet_freeze_panes(sheet, 2, 0);
  for (int row = 0; row < grid.RowCount(); ++row) {
    // The caption and the titles take sheet rows 0 and 1, so grid row 0 lands on sheet row 2, the
    // first one below the frozen part.
    const auto r = lxw_row_t(row + 2);
    for (int c = 0; c < grid.ColumnCount(); ++c) {
      const Grid::Cell value = grid.Value(row, c);
      if (const auto *stamp = std::get_if<QDateTime>(&value)) {
        const QDate d = stamp->date();
        const QTime t = stamp->time();
        lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
        worksheet_write_datetime(sheet, r, lxw_col_t(c), &when, time);
      } else if (const auto *shown = std::get_if<double>(&value)) {
        worksheet_write_number(sheet, r, lxw_col_t(c), *shown, number);
      } else if (const auto *count = std::get_if<int64_t>(&value)) {
        // A workbook stores numbers as doubles, so counts are exact up to 2^53.
        worksheet_write_number(sheet, r, lxw_col_t(c), double(*count), nullptr);
      } else if (const auto *text = std::get_if<QString>(&value); text && !text->isEmpty()) {
        worksheet_write_string(sheet, r, lxw_col_t(c), text->toUtf8().constData(), nullptr);
      }
    }
  }
  // The library puts the file together only on closing, so a path that cannot be written shows
  // here. Closing also frees the workbook with its sheet and formats, even when it fails.
  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR)
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(error))));
}

QByteArray ReadingTableExport::Csv(const TReadingView &view, const TDateFilter &period) {
  return Csv(ReadingViewGrid(view), PeriodText(period));
}

void ReadingTableExport::WriteCsv(const TReadingView &view, const TDateFilter &period, const QString &path) {
  WriteCsv(ReadingViewGrid(view), PeriodText(period), path);
}

void ReadingTableExport::WriteXlsx(const TReadingView &view, const TDateFilter &period, const QString &path) {
  WriteXlsx(ReadingViewGrid(view), PeriodText(period), path);
}
