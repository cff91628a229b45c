/*
 * Prepares a heat statement and exports it as a PDF into the folder of the database file. The path
 * is built by a function of its own, so a caller can learn it without writing anything.
 */
#include "ReportBesideDatabase.h"

#include "LanguageText.h"
#include "ReportError.h"
#include "ReportExporter.h"
#include "TReports.h"

#include <QDir>
#include <QFileInfo>

// The request's Meter must not be null. The name depends only on the meter's ID and the two days,
// so repeating a request gives the same path; a relative database path is resolved against the
// current directory.
QString ReportFileBesideDatabase(const QString &databasePath, const THeatReportRequest &request) {
  const QString day = QStringLiteral("yyyy-MM-dd");
  // Made of numbers only: the meter's name is the operator's text and never becomes a path.
  const QString name = QStringLiteral("report_%1_%2_%3.pdf")
                           .arg(request.Meter->ID)
                           .arg(request.From.toString(day), request.To.toString(day));
  return QFileInfo(databasePath).absoluteDir().filePath(name);
}

QString WriteReportBesideDatabase(const THeatReportRequest &request, TCounterDB &db, const QString &databasePath,
                                  const TMeterTreeModel *tree) {
  if (!QFileInfo::exists(TReports::TemplatePath()))
    throw ReportError(Lang("cwReportNoTemplate", "Нет шаблона отчета: ") + TReports::TemplatePath());
  TReports reports(tree);
  QString title;
  const std::optional<PreparedReport> report = reports.PrepareHeatReport(
      request.Meter, db, request.Period, request.Scheme1, request.Scheme2, request.From, request.To, QString(), title);
  // Nothing has been written at this point, and the empty string tells the caller so.
  if (!report)
    return {};
  const QString file = ReportFileBesideDatabase(databasePath, request);
  ReportExporter::exportFile(*report, file);
  return file;
}
