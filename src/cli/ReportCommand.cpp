/*
 * Checks the arguments of the report command and writes a heat statement for one meter, a summary
 * with statements for a place, or the raw datasets to standard output. runReportCommand rejects
 * contradictory or incomplete arguments before it opens the database, then branches: a place goes
 * to writePlaceStatements, while a single meter is loaded and passed to TReports. Both
 * file-writing paths check their templates first and refuse to write when the period has no data,
 * unless --force is given. Wrong arguments end in ExitUsage; a missing template or missing data
 * ends in ExitFailure.
 */
#include "ReportCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CommandUsage.h"
#include "Options.h"
#include "PlacePeriodArguments.h"
#include "PlaceStatements.h"
#include "ReportDatasetsText.h"
#include "ReportExporter.h"
#include "StoredHeatSchemes.h"
#include "TCounterDB.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TMeterTreeModel.h"
#include "TReports.h"
#include "ViewArguments.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// The three forms, each followed by what it does.
QString usageText() {
  // Fixed syntax stays in the code while the explanations come from the language manager, with the
  // Russian text passed along as the default. Some sentences are split over two keys, so a
  // translation has to keep both halves fitting together.
  return CommandUsage("report ID --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.pdf|.html|.xlsx|.rtf|.jpg [--force]") +
         QStringLiteral("\n         ") +
         LanguageManager().Get(
             QStringLiteral("clReportForceHelp"),
             QStringLiteral("--force записывает ведомость, даже если за период нет архивных данных")) +
         QStringLiteral(
             "\n       zrv2cli report --place ID --from YYYY-MM-DD --to YYYY-MM-DD --out FILE [--force]\n         ") +
         LanguageManager().Get(
             QStringLiteral("clReportPlaceHelp"),
             QStringLiteral("сводка по всем тепловычислителям места, затем ведомость каждого, у которого")) +
         QStringLiteral("\n         ") +
         LanguageManager().Get(
             QStringLiteral("clReportPlaceMoreHelp"),
             QStringLiteral("есть данные за период; в .xlsx сводка и каждая ведомость на своём листе")) +
         QStringLiteral("\n       zrv2cli report --datasets ID --from YYYY-MM-DD --to YYYY-MM-DD\n         ") +
         LanguageManager().Get(
             QStringLiteral("clReportDatasetsHelp"),
             QStringLiteral("выводит поля шапки в объявленном порядке, по строке «имя<TAB>значение» на поле,")) +
         QStringLiteral("\n         ") +
         LanguageManager().Get(QStringLiteral("clReportDatasetsRowsHelp"),
                               QStringLiteral("затем строку имён полей и под ней строки, поля через табуляцию"));
}

// Returns the exit code so that a failed check can report and leave in one return statement.
int usage(const QString &why) {
  CliContext::fail(why + QLatin1Char('\n') + usageText());
  return ExitUsage;
}

// Looks at the text after the last dot, in lower case, so "a.b.PDF" counts as pdf. A path without
// an extension is refused.
bool knownFormat(const QString &path) {
  static const QStringList extensions = {QStringLiteral("pdf"),  QStringLiteral("html"), QStringLiteral("htm"),
                                         QStringLiteral("xlsx"), QStringLiteral("rtf"),  QStringLiteral("jpg"),
                                         QStringLiteral("jpeg")};
  return extensions.contains(QFileInfo(path).suffix().toLower());
}

// Without its template a report would be an empty file that looks like success.
bool templateThere(const QString &path) {
  if (QFileInfo::exists(path))
    return true;
  CliContext::fail(
      LanguageManager()
          .Get(QStringLiteral("clReportNoTemplate"), QStringLiteral("нет шаблона отчёта %1; переустановите программу"))
          .arg(path));
  return false;
}

// The page count and the file list are separate because one export can produce more than one file.
void printWritten(const QString &title, qsizetype pages, const QStringList &files) {
  QTextStream(stdout) << LanguageManager()
                             .Get(QStringLiteral("clReportWritten"), QStringLiteral("%1: страниц: %2, записано в %3"))
                             .arg(title)
                             .arg(pages)
                             .arg(files.join(QStringLiteral(", ")))
                      << Qt::endl;
}

// The summary and the statements of every heat calculator below the place, a log line per meter.
int writePlaceStatements(CliContext &context, int64_t placeId, const QDate &from, const QDate &to, const QString &out,
                         bool force) {
  // Both templates are checked before any meter is loaded; when the first is missing, the second
  // is not looked at and one message appears.
  if (!templateThere(TReports::TemplatePath()) || !templateThere(PlaceSummaryTemplatePath()))
    return ExitFailure;
  TInterbaseDB &db = context.database();
  TMeterTreeModel tree;
  // A place that cannot be loaded is treated as a wrong argument, hence ExitUsage and not
  // ExitFailure.
  if (!LoadPlaceMeters(db, tree, placeId))
    return ExitUsage;
  PlaceStatementRequest request;
  request.placeId = placeId;
  request.from = from;
  request.to = to;
  // The callback keeps a reference to db, which is fine as long as the request is used within this
  // function.
  request.schemes = [&db](const TCounterData &meter) { return StoredHeatSchemes(db, meter); };
  // The count of finished meters starts at 0, so the log adds one: done 0 of 3 reads as statement
  // 1 of 3.
  request.progress = [](int done, int total, const TCounterData &meter) {
    LogAdd(LanguageManager()
               .Get(QStringLiteral("clReportPlaceProgress"), QStringLiteral("ведомость %1 из %2: прибор %3 \"%4\""))
               .arg(done + 1)
               .arg(total)
               .arg(meter.ID)
               .arg(meter.name));
  };
  const std::optional<PlaceStatements> statements = PreparePlaceStatements(db, tree, request);
  // A meter without data in the period has no statement. One meter with a statement is enough to
  // write the file; the others do not block it.
  const bool anyData = std::any_of(statements->meters.cbegin(), statements->meters.cend(),
                                   [](const PlaceMeterStatement &meter) { return meter.statement.has_value(); });
  // With --force the export goes on even when no meter has a statement.
  if (!anyData && !force) {
    CliContext::fail(
        LanguageManager()
            .Get(QStringLiteral("clReportNothingToWrite"),
                 QStringLiteral("%1: %2; файл не записан (с --force он будет записан всё равно)"))
            .arg(statements->title, LanguageManager().Get(QStringLiteral("hmRepNoArchive"),
                                                          QStringLiteral("нет архивных данных за период"))));
    return ExitFailure;
  }
  // Needed for xlsx as well, since the message at the end gives the page count whatever the
  // format.
  const PreparedReport pages = statements->Pages();
  QStringList files;
  // A workbook takes the summary and the statements as separate sheets, so it bypasses exportFile,
  // which gets one run of pages. The comparison uses lower case, as knownFormat does, so ".XLSX"
  // lands here too.
  if (QFileInfo(out).suffix().toLower() == QLatin1String("xlsx")) {
    ReportExporter::exportXlsxSheets(statements->Sheets(), out);
    files << out;
  } else {
    files = ReportExporter::exportFile(pages, out);
  }
  printWritten(statements->title, pages.pages.size(), files);
  return ExitOk;
}

} // namespace

int runReportCommand(CliContext &context, const QStringList &given) {
  // --datasets and --force are switches; every other option takes a value.
  QStringList args = given;
  // Both switches are taken out before parsing, because the parser would otherwise expect a value
  // after them. removeAll returns how many it removed, so a repeated switch counts as given once
  // and its position does not matter.
  const bool datasets = args.removeAll(QStringLiteral("--datasets")) > 0;
  const bool force = args.removeAll(QStringLiteral("--force")) > 0;
  ViewArguments request;
  QString out;
  std::optional<int64_t> place;
  // The callback handles the two options that are this command's own; an empty text means the
  // value was accepted, any other text is the problem shown to the user.
  const QString problem = ParseViewArguments(args, request, {QStringLiteral("--out"), QStringLiteral("--place")},
                                             [&](const QString &option, const QString &value) {
                                               if (option == QLatin1String("--out")) {
                                                 // The path is merely stored here; its extension is
                                                 // checked later, once it is known that a file is
                                                 // wanted at all.
                                                 out = value;
                                               } else if (!(place = ParseId(value))) {
                                                 return LanguageManager()
                                                     .Get(QStringLiteral("clPlaceIdValue"),
                                                          QStringLiteral("--place: ожидается ID места, а не \"%1\""))
                                                     .arg(value);
                                               }
                                               return QString();
                                             });
  if (!problem.isEmpty())
    return usage(problem);
  // A place names its meters itself, so a meter ID beside it would be ambiguous, and the datasets
  // are printed for one meter only.
  if (place && (datasets || !request.id.isEmpty()))
    return usage(LanguageManager().Get(QStringLiteral("clReportPlaceAlone"),
                                       QStringLiteral("--place задаётся без ID прибора и без --datasets")));
  const QString &id = request.id;
  const std::optional<QDate> &from = request.from, &to = request.to;
  if (datasets && !out.isEmpty())
    return usage(
        LanguageManager().Get(QStringLiteral("clReportDatasetsNoOut"),
                              QStringLiteral("--datasets выводит на стандартный вывод, --out с ним не задаётся")));
  // Past this check both dates are set, and so is either a meter ID or a place, which the
  // dereferences below rely on. --out may be missing only with --datasets.
  if ((id.isEmpty() && !place) || !from || !to || (out.isEmpty() && !datasets))
    return usage(datasets ? LanguageManager().Get(QStringLiteral("clReportDatasetsArguments"),
                                                  QStringLiteral("нужны ID прибора, --from и --to"))
                          : LanguageManager().Get(QStringLiteral("clReportArguments"),
                                                  QStringLiteral("нужны ID прибора, --from, --to и --out")));
  // Equal dates pass and give a period of one day.
  if (*from > *to)
    return usage(LanguageManager().Get(QStringLiteral("clFromAfterTo"), QStringLiteral("дата --from позже даты --to")));
  // Refused before the database is touched, so a mistyped extension costs no preparation of the
  // report.
  if (!datasets && !knownFormat(out))
    return usage(LanguageManager()
                     .Get(QStringLiteral("clReportUnknownFormat"),
                          QStringLiteral("по расширению файла не понять формат отчёта: %1"))
                     .arg(out));
  if (place)
    return writePlaceStatements(context, *place, *from, *to, out, force);
  // The datasets are printed as text without a template, so a missing one does not stop them.
  if (!datasets && !templateThere(TReports::TemplatePath()))
    return ExitFailure;

  TInterbaseDB &db = context.database();
  TCounterData stored;
  if (!LoadHeatCalculator(db, id, stored))
    return ExitUsage;
  // Points into the local record, which therefore has to stay in place until the report is
  // exported.
  const PCounterData meter = &stored;
  const auto [scheme1, scheme2] = StoredHeatSchemes(db, stored);

  TReports reports;
  // Both ends are midnight at the start of their day, tagged UTC so that this machine's time zone
  // and summer time do not shift them. The end thus names the last day and is not its final
  // moment.
  const QDateTime first(*from, QTime(0, 0), Qt::UTC), last(*to, QTime(0, 0), Qt::UTC);
  if (datasets) {
    // The datasets have to be prepared before they are handed over for writing. This branch
    // returns before the check for stored readings, so an empty period still prints the header and
    // the field names.
    reports.PrepareDatasets(meter, db, scheme1, scheme2, first, last, QString());
    QTextStream stream(stdout);
    WriteReportDatasets(reports.shapka(), reports.kanal1(), stream);
    return ExitOk;
  }
  QString title;
  const std::optional<PreparedReport> report = reports.PrepareHeatReport(meter, db, true, scheme1, scheme2, first, last,
                                                                         QString(), title);
  // A statement without a single reading is no statement to bill from, unless asked for.
  if (reports.StoredReadings() == 0 && !force) {
    // The title is filled in by PrepareHeatReport above, so the message can name the statement
    // that was not written.
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clReportNothingToWrite"),
                              QStringLiteral("%1: %2; файл не записан (с --force он будет записан всё равно)"))
                         .arg(title, reports.ArchiveText()));
    return ExitFailure;
  }
  // The export runs while the arguments are evaluated, so the message about the written files
  // appears after the export has returned.
  printWritten(title, report->pages.size(), ReportExporter::exportFile(*report, out));
  return ExitOk;
}
