/*
 * Writes a prepared report as one HTML document that looks and prints like its pages. ReportGrid
 * cuts the report into rows and columns shared by every page; the export walks the rows once and
 * opens a new page box with its own table whenever the page number changes. The vertical position
 * reached so far is carried from row to row, so that gaps between bands can be written as empty
 * rows. The text is gathered in memory and saved at the end.
 */
#include "ReportExporter.h"

#include "ReportError.h"
#include "ReportGrid.h"

#include <QSaveFile>

namespace {

QString mm(qreal value) {
  return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

QString cellStyle(const ReportTemplate::Style &style) {
  QString css = QStringLiteral("font-size:%1pt;").arg(style.fontSize);
  if (style.bold)
    css += QStringLiteral("font-weight:bold;");
  if (style.italic)
    css += QStringLiteral("font-style:italic;");
  // Left needs no rule, being the default for left-to-right text; likewise vertical centring
  // below, which is the default for table cells.
  if (style.align & Qt::AlignHCenter)
    css += QStringLiteral("text-align:center;");
  else if (style.align & Qt::AlignRight)
    css += QStringLiteral("text-align:right;");
  if (style.align & Qt::AlignTop)
    css += QStringLiteral("vertical-align:top;");
  else if (style.align & Qt::AlignBottom)
    css += QStringLiteral("vertical-align:bottom;");
  if (style.wrap)
    css += QStringLiteral("white-space:pre-wrap;");
  // The part shared by all four sides: a frame of 0.1 mm gives ":0.10mm solid #000;", and each
  // side puts its property name before it.
  const QString border = QStringLiteral(":%1 solid #000;").arg(mm(style.frameWidth));
  if (style.frames & ReportTemplate::FrameLeft)
    css += QStringLiteral("border-left") + border;
  if (style.frames & ReportTemplate::FrameTop)
    css += QStringLiteral("border-top") + border;
  if (style.frames & ReportTemplate::FrameRight)
    css += QStringLiteral("border-right") + border;
  if (style.frames & ReportTemplate::FrameBottom)
    css += QStringLiteral("border-bottom") + border;
  return css;
}

// A span of zero or less gives nothing, so callers can pass the difference of two columns without
// checking it.
QString emptyCells(int span) {
  return span <= 0   ? QString()
         : span == 1 ? QStringLiteral("<td></td>")
                     : QStringLiteral("<td colspan=\"%1\"></td>").arg(span);
}

} // namespace

void ReportExporter::exportHtml(const PreparedReport &report, const QString &path, const ReportProgress &progress) {
  const ReportGrid grid(report);
  const int columns = grid.columnCount();
  qreal tableWidth = 0;
  QString colgroup = QStringLiteral("<colgroup>");
  // Every page's table repeats this colgroup, because with a fixed table layout it alone decides
  // the widths and so keeps the columns in line from page to page.
  for (int c = 0; c < columns; ++c) {
    colgroup += QStringLiteral("<col style=\"width:%1\">").arg(mm(grid.columnWidth(c)));
    tableWidth += grid.columnWidth(c);
  }
  colgroup += QStringLiteral("</colgroup>\n");

  // One sheet per page, as on paper: the page box has the sheet's size with its margins inside,
  // and printing puts it on a sheet of that size without margins of the browser's own. A sliver
  // less than the sheet's height keeps rounding from spilling a page onto a second sheet. Text is
  // never cut: a cell too narrow for a browser's font lets its text run on.
  QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
                                "@page{size:%8 %9;margin:0}\n"
                                "body{margin:0;font-family:'%2',sans-serif}\n"
                                ".page{box-sizing:border-box;width:%8;height:%10;padding:%7 0 0 %4}\n"
                                ".break{break-after:page}\n"
                                "table{table-layout:fixed;border-collapse:collapse;width:%3}\n"
                                "td{padding:%5 %6;white-space:nowrap;line-height:1.1}\n"
                                "</style></head><body>\n")
                     .arg(report.title.toHtmlEscaped(), report.fontFamily.toHtmlEscaped(), mm(tableWidth),
                          mm(grid.edges().value(0)), mm(PreparedReport::paddingY), mm(PreparedReport::paddingX),
                          mm(report.margins.top()), mm(report.sheetSize.width()), mm(report.sheetSize.height()))
                     .arg(mm(report.sheetSize.height() - 0.5));

  // -1 means that no page is open yet. The loop relies on the rows of a page coming together,
  // since each change of number closes one table and starts another.
  int page = -1;
  qreal bottom = 0;
  for (const ReportGrid::Row &row : grid.rows()) {
    if (row.page != page) {
      if (page >= 0) {
        html += QStringLiteral("</table></div>\n");
        if (progress)
          progress(page + 1, int(report.pages.size()));
      }
      page = row.page;
      // The page box already has the top margin as padding, so space is counted from there: with a
      // margin of 10 mm, a first row at 10 mm gets no filler.
      bottom = report.margins.top();
      // The last page carries no break, which would add an empty sheet after it.
      const bool last = page == report.pages.size() - 1;
      html += QStringLiteral("<div class=\"page%1\"><table>").arg(last ? QString() : QStringLiteral(" break")) +
              colgroup;
    }
    // Space that the page keeps between bands (above the footer) stays space.
    if (row.top - bottom > 0.5)
      html += QStringLiteral("<tr style=\"height:%1\">%2</tr>\n").arg(mm(row.top - bottom), emptyCells(columns));
    html += QStringLiteral("<tr style=\"height:%1\">").arg(mm(row.height));
    int column = 0;
    for (const ReportGrid::Cell &cell : row.cells) {
      // Cells and fillers together span all columns. With 7 columns and one cell at column 2
      // spanning 3, the row is a filler of 2, the cell, and a filler of 2 after the loop.
      html += emptyCells(cell.column - column);
      html += QStringLiteral("<td");
      if (cell.span > 1)
        html += QStringLiteral(" colspan=\"%1\"").arg(cell.span);
      // Escaping comes before the line breaks go in, or the <br> tags would be escaped too and
      // show as text.
      QString text = cell.item->text.toHtmlEscaped();
      text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
      // Both texts go in with one arg call, so a "%1" within the cell's own text stays as it is.
      html += QStringLiteral(" style=\"%1\">%2</td>").arg(cellStyle(cell.item->style), text);
      column = cell.column + cell.span;
    }
    html += emptyCells(columns - column) + QStringLiteral("</tr>\n");
    bottom = row.top + row.height;
  }
  if (page >= 0)
    html += QStringLiteral("</table></div>\n");
  html += QStringLiteral("</body></html>\n");

  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
  // leaves an earlier file untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit())
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  if (progress)
    progress(int(report.pages.size()), int(report.pages.size()));
}
