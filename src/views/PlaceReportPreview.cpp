/*
 * Prepares the statements of one place under a modal progress dialog and opens them in a preview
 * window. The templates are checked first, the statements are then built with callbacks for heat
 * schemes and progress, and the result is shared with the function that later writes the workbook.
 */
#include "PlaceReportPreview.h"

#include "LanguageText.h"
#include "PlaceStatements.h"
#include "ReportError.h"
#include "ReportExporter.h"
#include "StoredHeatSchemes.h"
#include "TCounterData.h"
#include "TReportPreview.h"
#include "TReports.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <memory>

namespace {
void requireTemplate(const QString &path) {
  // Without its template the document would be an empty preview that explains nothing.
  if (!QFileInfo::exists(path))
    throw ReportError(Lang("cwReportNoTemplate", "Нет шаблона отчета: ") + path);
}
} // namespace

void ShowPlaceReport(QWidget *parent, TCounterDB &db, const TMeterTreeModel &tree, int64_t placeId, const QDate &from,
                     const QDate &to) {
  // Both checks come before the dialog and the preparation, so a missing template ends the call
  // before any work is done.
  requireTemplate(TReports::TemplatePath());
  requireTemplate(PlaceSummaryTemplatePath());
  // The range 0 to 0 shows a busy bar until the first progress call brings the real total.
  QProgressDialog progress(Lang("ppReportPreparing", "Подготовка ведомостей…"), QString(), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setCancelButton(nullptr);
  progress.setMinimumDuration(0);
  PlaceStatementRequest request;
  request.placeId = placeId;
  request.from = from;
  request.to = to;
  request.schemes = [&db](const TCounterData &meter) { return StoredHeatSchemes(db, meter); };
  // Holds the local dialog by reference, so it may be called only while this function runs. With
  // done = 0 and total = 5 the label says 1 of 5 while the bar stands at 0.
  request.progress = [&progress](int done, int total, const TCounterData &meter) {
    progress.setMaximum(total);
    // The meter's name is filled in last, so a "%1" typed in a name is not taken for a
    // placeholder.
    progress.setLabelText(
        Lang("ppReportProgress", "Ведомость %1 из %2: %3").arg(done + 1).arg(total).arg(meter.name.trimmed()));
    // For a modal dialog setValue also processes events, which is why the maximum and the label
    // are set before it.
    progress.setValue(done);
  };
  std::optional<PlaceStatements> prepared = PreparePlaceStatements(db, tree, request);
  progress.reset();
  if (!prepared)
    return;
  // The writer below keeps a share of the statements, so their sheets outlive this call for as
  // long as the preview holds the writer.
  auto statements = std::make_shared<const PlaceStatements>(std::move(*prepared));
  auto *preview = new TReportPreview(statements->Pages(), parent);
  preview->SetWorkbookWriter([statements](const QString &path, const ReportProgress &progress) {
    ReportExporter::exportXlsxSheets(statements->Sheets(), path, progress);
  });
  preview->show();
}
