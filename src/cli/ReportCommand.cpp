#include "ReportCommand.h"

#include "CliContext.h"
#include "HeatSchemeNames.h"
#include "Options.h"
#include "ReportExporter.h"
#include "TCounterDB.h"
#include "THeatCalculatorRead.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"
#include "TReports.h"
#include "ViewArguments.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const kUsage =
    "usage: zrv2cli report ID --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.pdf|.html|.xlsx|.rtf|.jpg";

int usage(const QString &why) {
  CliContext::fail(why + QLatin1Char('\n') + QLatin1String(kUsage));
  return ExitUsage;
}

bool knownFormat(const QString &path) {
  static const QStringList extensions = {QStringLiteral("pdf"), QStringLiteral("html"), QStringLiteral("htm"),
                                         QStringLiteral("xlsx"), QStringLiteral("rtf"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg")};
  return extensions.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

int runReportCommand(CliContext &context, const QStringList &args) {
  ViewArguments request;
  QString out;
  const QString problem = ParseViewArguments(args, request, [&out](const QString &option, const QString &value) -> std::optional<QString> {
    if (option != QLatin1String("--out"))
      return std::nullopt;
    out = value;
    return QString();
  });
  if (!problem.isEmpty())
    return usage(problem);
  const QString &id = request.id;
  const std::optional<QDate> &from = request.from, &to = request.to;
  if (id.isEmpty() || !from || !to || out.isEmpty())
    return usage(QStringLiteral("the meter ID, --from, --to and --out are all needed"));
  if (*from > *to)
    return usage(QStringLiteral("--from is after --to"));
  if (!knownFormat(out))
    return usage(QStringLiteral("the file's extension names no report format: %1").arg(out));
  // Without its template the statement would be an empty file that looks like success.
  if (!QFileInfo::exists(TReports::TemplatePath())) {
    CliContext::fail(QStringLiteral("the report template %1 is missing; reinstall the program").arg(TReports::TemplatePath()));
    return ExitFailure;
  }

  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TMeterTreeModel tree;
  const PCounterData meter = LoadHeatCalculator(db, tree, id);
  if (!meter)
    return ExitUsage;
  THeatCalculatorRead page(db, meter);
  page.LoadConfig();
  const auto [scheme1, scheme2] = HeatSchemeNames(page.Config());

  TReports reports(&tree);
  QString title;
  const std::optional<PreparedReport> report =
      reports.PrepareHeatReport(meter, db, true, scheme1, scheme2, QDateTime(*from, QTime(0, 0), Qt::UTC),
                                QDateTime(*to, QTime(0, 0), Qt::UTC), QString(), title);
  const QStringList files = ReportExporter::exportFile(*report, out);
  QTextStream(stdout) << QStringLiteral("%1: %2 page(s) written to %3")
                             .arg(title)
                             .arg(report->pages.size())
                             .arg(files.join(QStringLiteral(", ")))
                      << Qt::endl;
  return ExitOk;
}
