/*
 * Writes a prepared report as an RTF document, one table row for each row of ReportGrid. The
 * export turns gaps between cells into filler cells, gaps between bands into vertical space and
 * page changes into page breaks, while RtfWriter collects the result until finish hands over the
 * bytes to save.
 */
#include "ReportExporter.h"

#include "ReportError.h"
#include "ReportGrid.h"
#include "RtfWriter.h"

#include <QSaveFile>

namespace {
// Word processors lay text out a little differently; space kept above a footer gives way by
// this much so that the footer stays on its page.
constexpr qreal kSpaceSlack = 3;
} // namespace

void ReportExporter::exportRtf(const PreparedReport &report, const QString &path, const ReportProgress &progress) {
  const ReportGrid grid(report);
  const qreal margin = report.margins.left();
  RtfWriter rtf(report.sheetSize, report.orientation == QPageLayout::Landscape, report.margins, report.fontFamily);
  int page = -1;
  qreal bottom = 0;
  for (const ReportGrid::Row &row : grid.rows()) {
    if (row.page != page) {
      if (page >= 0) {
        rtf.addPageBreak();
        if (progress)
          progress(page + 1, int(report.pages.size()));
      }
      page = row.page;
      bottom = report.margins.top();
    }
    // A 30 mm gap becomes 27 mm, and one of 3.5 mm or less is left out.
    if (row.top - bottom > kSpaceSlack + 0.5)
      rtf.addSpace(row.top - bottom - kSpaceSlack);
    QList<RtfWriter::Cell> cells;
    int column = 0;
    // A cell is given by its right edge, counted from the left margin, so a gap needs a cell of
    // its own to push the next one into place. The caller moves `column` on.
    const auto gapTo = [&](int next) {
      if (next > column)
        cells << RtfWriter::Cell{grid.edges()[next] - margin, {}, {}, true};
    };
    for (const ReportGrid::Cell &cell : row.cells) {
      gapTo(cell.column);
      // Moved on first, because edges()[column] must now be the cell's right edge: a cell at
      // column 1 spanning 2 ends at edge 3.
      column = cell.column + cell.span;
      cells << RtfWriter::Cell{grid.edges()[column] - margin, cell.item->text, cell.item->style, false};
    }
    gapTo(grid.columnCount());
    rtf.addRow(grid.edges().value(0) - margin, row.height, cells);
    bottom = row.top + row.height;
  }

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(rtf.finish()) < 0 || !file.commit())
    throw ReportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  if (progress)
    progress(int(report.pages.size()), int(report.pages.size()));
}
