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
  QString id, out;
  std::optional<QDate> from, to;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (!arg.startsWith(QLatin1String("--"))) {
      if (!id.isEmpty())
        return usage(QStringLiteral("one meter ID only"));
      id = arg;
      continue;
    }
    if (i + 1 >= args.size())
      return usage(QStringLiteral("%1 needs a value").arg(arg));
    const QString value = args[++i];
    if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
      const std::optional<QDate> date = ParseCliDate(value);
      if (!date)
        return usage(QStringLiteral("%1 takes a date as YYYY-MM-DD, not \"%2\"").arg(arg, value));
      (arg == QLatin1String("--from") ? from : to) = date;
    } else if (arg == QLatin1String("--out")) {
      out = value;
    } else {
      return usage(QStringLiteral("unknown option %1").arg(arg));
    }
  }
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
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  const PCounterData meter = FindHeatCalculator(tree, id);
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
