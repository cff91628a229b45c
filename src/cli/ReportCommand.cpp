#include "ReportCommand.h"

#include "CliContext.h"
#include "HeatSchemeNames.h"
#include "Options.h"
#include "ReportDatasetsText.h"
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
    "usage: zrv2cli report ID --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.pdf|.html|.xlsx|.rtf|.jpg [--force]\n"
    "         --force writes the statement even when the period holds no archive data\n"
    "       zrv2cli report --datasets ID --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "         prints the header's fields in their declared order, one NAME<TAB>value line each,\n"
    "         then the rows as tab-separated text under a line of their field names";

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

int runReportCommand(CliContext &context, const QStringList &given) {
  // --datasets and --force are switches; every other option takes a value.
  QStringList args = given;
  const bool datasets = args.removeAll(QStringLiteral("--datasets")) > 0;
  const bool force = args.removeAll(QStringLiteral("--force")) > 0;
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
  if (datasets && !out.isEmpty())
    return usage(QStringLiteral("--datasets prints to standard output and takes no --out"));
  if (id.isEmpty() || !from || !to || (out.isEmpty() && !datasets))
    return usage(datasets ? QStringLiteral("the meter ID, --from and --to are all needed")
                          : QStringLiteral("the meter ID, --from, --to and --out are all needed"));
  if (*from > *to)
    return usage(QStringLiteral("--from is after --to"));
  if (!datasets && !knownFormat(out))
    return usage(QStringLiteral("the file's extension names no report format: %1").arg(out));
  // Without its template the statement would be an empty file that looks like success.
  if (!datasets && !QFileInfo::exists(TReports::TemplatePath())) {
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
  const QDateTime first(*from, QTime(0, 0), Qt::UTC), last(*to, QTime(0, 0), Qt::UTC);
  if (datasets) {
    reports.PrepareDatasets(meter, db, scheme1, scheme2, first, last, QString());
    QTextStream stream(stdout);
    WriteReportDatasets(reports.shapka(), reports.kanal1(), stream);
    return ExitOk;
  }
  QString title;
  const std::optional<PreparedReport> report =
      reports.PrepareHeatReport(meter, db, true, scheme1, scheme2, first, last, QString(), title);
  // A statement without a single reading is no statement to bill from, unless asked for.
  if (reports.StoredReadings() == 0 && !force) {
    CliContext::fail(QStringLiteral("%1: %2; no file written (--force writes it anyway)").arg(title, reports.ArchiveText()));
    return ExitFailure;
  }
  const QStringList files = ReportExporter::exportFile(*report, out);
  QTextStream(stdout) << QStringLiteral("%1: %2 page(s) written to %3")
                             .arg(title)
                             .arg(report->pages.size())
                             .arg(files.join(QStringLiteral(", ")))
                      << Qt::endl;
  return ExitOk;
}
