#include "ReportCommand.h"

#include "CliContext.h"
#include "CommandUsage.h"
#include "HeatSchemeNames.h"
#include "Options.h"
#include "ReportDatasetsText.h"
#include "ReportExporter.h"
#include "TCounterDB.h"
#include "THeatCalculatorRead.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TReports.h"
#include "ViewArguments.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// The two forms, each followed by what it does.
QString usageText() {
  return CommandUsage("report ID --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.pdf|.html|.xlsx|.rtf|.jpg [--force]") +
         QStringLiteral("\n         ") +
         LanguageManager().Get(QStringLiteral("clReportForceHelp"),
                               QStringLiteral("--force записывает ведомость, даже если за период нет архивных данных")) +
         QStringLiteral("\n       zrv2cli report --datasets ID --from YYYY-MM-DD --to YYYY-MM-DD\n         ") +
         LanguageManager().Get(QStringLiteral("clReportDatasetsHelp"),
                               QStringLiteral("выводит поля шапки в объявленном порядке, по строке «имя<TAB>значение» на поле,")) +
         QStringLiteral("\n         ") +
         LanguageManager().Get(QStringLiteral("clReportDatasetsRowsHelp"),
                               QStringLiteral("затем строку имён полей и под ней строки, поля через табуляцию"));
}

int usage(const QString &why) {
  CliContext::fail(why + QLatin1Char('\n') + usageText());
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
  const QString problem = ParseViewArguments(args, request, {QStringLiteral("--out")}, [&out](const QString &, const QString &value) {
    out = value;
    return QString();
  });
  if (!problem.isEmpty())
    return usage(problem);
  const QString &id = request.id;
  const std::optional<QDate> &from = request.from, &to = request.to;
  if (datasets && !out.isEmpty())
    return usage(LanguageManager().Get(QStringLiteral("clReportDatasetsNoOut"),
                                       QStringLiteral("--datasets выводит на стандартный вывод, --out с ним не задаётся")));
  if (id.isEmpty() || !from || !to || (out.isEmpty() && !datasets))
    return usage(datasets ? LanguageManager().Get(QStringLiteral("clReportDatasetsArguments"),
                                                  QStringLiteral("нужны ID прибора, --from и --to"))
                          : LanguageManager().Get(QStringLiteral("clReportArguments"),
                                                  QStringLiteral("нужны ID прибора, --from, --to и --out")));
  if (*from > *to)
    return usage(LanguageManager().Get(QStringLiteral("clFromAfterTo"), QStringLiteral("дата --from позже даты --to")));
  if (!datasets && !knownFormat(out))
    return usage(LanguageManager()
                     .Get(QStringLiteral("clReportUnknownFormat"), QStringLiteral("по расширению файла не понять формат отчёта: %1"))
                     .arg(out));
  // Without its template the statement would be an empty file that looks like success.
  if (!datasets && !QFileInfo::exists(TReports::TemplatePath())) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clReportNoTemplate"), QStringLiteral("нет шаблона отчёта %1; переустановите программу"))
                         .arg(TReports::TemplatePath()));
    return ExitFailure;
  }

  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TCounterData stored;
  if (!LoadHeatCalculator(db, id, stored))
    return ExitUsage;
  const PCounterData meter = &stored;
  THeatCalculatorRead page(db, meter);
  page.LoadConfig();
  const auto [scheme1, scheme2] = HeatSchemeNames(page.Config());

  TReports reports;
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
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clReportNothingToWrite"),
                              QStringLiteral("%1: %2; файл не записан (с --force он будет записан всё равно)"))
                         .arg(title, reports.ArchiveText()));
    return ExitFailure;
  }
  const QStringList files = ReportExporter::exportFile(*report, out);
  QTextStream(stdout) << LanguageManager()
                             .Get(QStringLiteral("clReportWritten"), QStringLiteral("%1: страниц: %2, записано в %3"))
                             .arg(title)
                             .arg(report->pages.size())
                             .arg(files.join(QStringLiteral(", ")))
                      << Qt::endl;
  return ExitOk;
}
