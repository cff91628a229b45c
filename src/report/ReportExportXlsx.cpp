#include "ReportExporter.h"

#include "Options.h"
#include "ReportError.h"
#include "ReportGrid.h"

#include <QHash>
#include <xlsxwriter.h>

namespace {

using BandKind = ReportTemplate::BandKind;


// Column widths are counted in digits of the default font (7 pixels at 96 dpi, plus 5).
double columnWidth(qreal mm) { return std::max(0.0, (mm * 96 / 25.4 - 5) / 7); }
double points(qreal mm) { return mm * 72 / 25.4; }

class Formats {
public:
  Formats(lxw_workbook *workbook, const QString &fontFamily) : m_workbook(workbook), m_font(fontFamily.toUtf8()) {}

  lxw_format *get(const ReportTemplate::Style &style, const QString &numberFormat) {
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(style.fontSize).arg(style.bold).arg(style.italic).arg(int(style.align))
                            .arg(style.frames).arg(style.wrap).arg(numberFormat);
    lxw_format *&format = m_formats[key];
    if (format)
      return format;
    format = workbook_add_format(m_workbook);
    format_set_font_name(format, m_font.constData());
    format_set_font_size(format, style.fontSize);
    if (style.bold)
      format_set_bold(format);
    if (style.italic)
      format_set_italic(format);
    if (style.wrap)
      format_set_text_wrap(format);
    const Qt::Alignment h = style.align & Qt::AlignHorizontal_Mask;
    format_set_align(format, h & Qt::AlignHCenter ? LXW_ALIGN_CENTER : h & Qt::AlignRight ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
    const Qt::Alignment v = style.align & Qt::AlignVertical_Mask;
    format_set_align(format, v == Qt::AlignTop      ? LXW_ALIGN_VERTICAL_TOP
                             : v == Qt::AlignBottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                    : LXW_ALIGN_VERTICAL_CENTER);
    if (style.frames & ReportTemplate::FrameLeft)
      format_set_left(format, LXW_BORDER_THIN);
    if (style.frames & ReportTemplate::FrameTop)
      format_set_top(format, LXW_BORDER_THIN);
    if (style.frames & ReportTemplate::FrameRight)
      format_set_right(format, LXW_BORDER_THIN);
    if (style.frames & ReportTemplate::FrameBottom)
      format_set_bottom(format, LXW_BORDER_THIN);
    if (!numberFormat.isEmpty()) {
      m_numberFormats << numberFormat.toUtf8();
      format_set_num_format(format, m_numberFormats.last().constData());
    }
    return format;
  }

private:
  lxw_workbook *m_workbook;
  QByteArray m_font;
  QHash<QString, lxw_format *> m_formats;
  QList<QByteArray> m_numberFormats;
};

} // namespace

void ReportExporter::exportXlsx(const PreparedReport &report, const QString &path, const ReportProgress &progress) {
  const ReportGrid grid(report);
  lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
  if (!workbook)
    throw ReportError(QStringLiteral("cannot write %1").arg(path));
  lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
  Formats formats(workbook, report.fontFamily);

  worksheet_set_paper(sheet, 9);   // A4
  if (report.orientation == QPageLayout::Landscape)
    worksheet_set_landscape(sheet);
  const auto inches = [](qreal mm) { return mm / 25.4; };
  worksheet_set_margins(sheet, inches(report.margins.left()), inches(report.margins.right()),
                        inches(report.margins.top()), inches(report.margins.bottom()));
  worksheet_fit_to_pages(sheet, 1, 0);
  for (int c = 0; c < grid.columnCount(); ++c)
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidth(grid.columnWidth(c)), nullptr);

  lxw_row_t row = 0;
  int headerFirst = -1, headerLast = -1;
  for (const ReportGrid::Row &gridRow : grid.rows()) {
    // One sheet has one column header, printed again on every sheet page, and no page numbers.
    if (gridRow.band == BandKind::PageFooter || (gridRow.band == BandKind::PageHeader && gridRow.page > 0))
      continue;
    if (gridRow.band == BandKind::PageHeader) {
      headerFirst = headerFirst < 0 ? int(row) : headerFirst;
      headerLast = int(row);
    }
    worksheet_set_row(sheet, row, points(gridRow.height), nullptr);
    for (const ReportGrid::Cell &cell : gridRow.cells) {
      const PreparedReport::Item &item = *cell.item;
      const bool number = ReportExpression::isNumber(item.value);
      const bool integer = number && item.value.typeId() != QMetaType::Double && item.value.typeId() != QMetaType::Float;
      lxw_format *format = formats.get(item.style, !number ? QString() : integer ? QStringLiteral("#,##0") : FloatFormat);
      const auto column = lxw_col_t(cell.column);
      if (cell.span > 1)
        worksheet_merge_range(sheet, row, column, row, lxw_col_t(cell.column + cell.span - 1), "", format);
      if (number)
        worksheet_write_number(sheet, row, column, ReportExpression::shownNumber(item.value), format);
      else if (!item.text.isEmpty())
        worksheet_write_string(sheet, row, column, item.text.toUtf8().constData(), format);
      else if (cell.span == 1)
        worksheet_write_blank(sheet, row, column, format);
    }
    ++row;
  }
  if (headerFirst >= 0)
    worksheet_repeat_rows(sheet, lxw_row_t(headerFirst), lxw_row_t(headerLast));

  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR)
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(error))));
  if (progress)
    progress(int(report.pages.size()), int(report.pages.size()));
}
