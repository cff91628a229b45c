#include "ReadingTableExport.h"

#include "FieldCatalogue.h"
#include "Options.h"
#include "ReportError.h"
#include "TLanguageManager.h"
#include "TReadingView.h"
#include "ValueFormat.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <xlsxwriter.h>

namespace {

QList<int> visibleColumns(const TReadingView &view) {
  QList<int> columns;
  for (int column = 0; column < view.ColumnCount(); ++column)
    if (view.ColumnItem(column).FVisible != 0)
      columns << column;
  return columns;
}

// The number the grid shows, without its grouping.
double shownNumber(double value) { return double(RoundHalfEven(value, Opt.fTruncall)); }

QString csvField(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvValue(const TReadingView &view, int row, int column) {
  const TReadingView::CellValue value = view.CellValueAt(row, column);
  if (const auto *time = std::get_if<QDateTime>(&value))
    return time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (const auto *number = std::get_if<double>(&value))
    return QString::number(shownNumber(*number), 'f', Opt.fTruncall);
  if (std::holds_alternative<uint16_t>(value))
    return view.CellText(row, column);
  return QStringLiteral("0");
}

} // namespace

QString ReadingTableExport::PeriodText(const TDateFilter &period) {
  if (!period.Enabled)
    return LanguageManager().Get(QStringLiteral("cwExportAll"), QStringLiteral("Все записи"));
  const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
  return LanguageManager()
      .Get(QStringLiteral("cwExportPeriod"), QStringLiteral("Выборка с %1 по %2"))
      .arg(period.From.toString(format), period.To.toString(format));
}

QByteArray ReadingTableExport::Csv(const TReadingView &view, const TDateFilter &period) {
  const QList<int> columns = visibleColumns(view);
  const QString lineEnd = QStringLiteral("\r\n");
  QString text = csvField(PeriodText(period)) + lineEnd;
  QStringList fields;
  for (int column : columns)
    fields << csvField(view.ColumnAt(column).Title);
  text += fields.join(QLatin1Char(',')) + lineEnd;
  for (int row = 0; row < view.RowCount(); ++row) {
    fields.clear();
    for (int column : columns)
      fields << csvField(csvValue(view, row, column));
    text += fields.join(QLatin1Char(',')) + lineEnd;
  }
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void ReadingTableExport::WriteCsv(const TReadingView &view, const TDateFilter &period, const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Csv(view, period)) < 0 || !file.flush())
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

void ReadingTableExport::WriteXlsx(const TReadingView &view, const TDateFilter &period, const QString &path) {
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
  format_set_num_format(time, view.TableType() == tblDays ? "dd.mm.yyyy" : "dd.mm.yyyy hh:mm:ss");

  worksheet_write_string(sheet, 0, 0, PeriodText(period).toUtf8().constData(), nullptr);
  const QList<int> columns = visibleColumns(view);
  for (int c = 0; c < columns.size(); ++c) {
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), c == 0 ? 20 : 14, nullptr);
    worksheet_write_string(sheet, 1, lxw_col_t(c), view.ColumnAt(columns[c]).Title.toUtf8().constData(), title);
  }
  worksheet_freeze_panes(sheet, 2, 0);
  for (int row = 0; row < view.RowCount(); ++row) {
    const auto r = lxw_row_t(row + 2);
    for (int c = 0; c < columns.size(); ++c) {
      const TReadingView::CellValue value = view.CellValueAt(row, columns[c]);
      if (const auto *stamp = std::get_if<QDateTime>(&value)) {
        const QDate d = stamp->date();
        const QTime t = stamp->time();
        lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
        worksheet_write_datetime(sheet, r, lxw_col_t(c), &when, time);
      } else if (const auto *shown = std::get_if<double>(&value)) {
        worksheet_write_number(sheet, r, lxw_col_t(c), shownNumber(*shown), number);
      } else if (std::holds_alternative<uint16_t>(value)) {
        worksheet_write_string(sheet, r, lxw_col_t(c), view.CellText(row, columns[c]).toUtf8().constData(), nullptr);
      } else {
        worksheet_write_number(sheet, r, lxw_col_t(c), 0, number);
      }
    }
  }
  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR)
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(error))));
}
