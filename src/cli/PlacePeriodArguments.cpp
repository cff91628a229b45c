/*
 * Turns the arguments of a command that covers one place over a period into checked values, and
 * finds the heat calculators of that place. The shared view parser handles the dates and passes
 * --place and --format to a callback here. The first problem found is the one reported, together
 * with the caller's synopsis. The meters are loaded in a separate step that needs the database.
 */
#include "PlacePeriodArguments.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CommandUsage.h"
#include "PlaceConsumption.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"
#include "ViewArguments.h"

std::optional<PlacePeriodArguments> ParsePlacePeriodArguments(const QStringList &args,
                                                              const QList<OutputFormat> &formats, const char *synopsis,
                                                              bool workbook) {
  const TLanguageManager &language = LanguageManager();
  PlacePeriodArguments parsed;
  std::optional<int64_t> place;
  ViewArguments period;
  const bool csv = formats.contains(OutputFormat::Csv);
  QString problem = ParseViewArguments(
      args, period, {QStringLiteral("--place"), QStringLiteral("--format")},
      [&](const QString &option, const QString &value) {
        if (option == QLatin1String("--place")) {
          if (!(place = ParseId(value)))
            return language
                .Get(QStringLiteral("clPlaceIdValue"), QStringLiteral("--place: ожидается ID места, а не \"%1\""))
                .arg(value);
          return QString();
        }
        // Without `workbook` the word xlsx is not special and goes on to the ordinary format
        // check.
        if (workbook && value.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
          parsed.workbook = true;
          return QString();
        }
        const std::optional<OutputFormat> format = ParseOutputFormat(value, csv);
        if (!format || !formats.contains(*format))
          return formats.contains(OutputFormat::Table)
                     ? OutputFormatProblem(value, csv)
                     : language
                           .Get(QStringLiteral("clFormatTakes"), QStringLiteral("--format принимает %1, а не \"%2\""))
                           .arg(workbook ? QStringLiteral("csv, json, xlsx") : QStringLiteral("csv, json"), value);
        parsed.format = *format;
        // The last --format wins: "xlsx" then "json" ends as JSON with no workbook. In the
        // opposite order `format` stays Json while `workbook` is true, so the flag has to be
        // tested before `format`.
        parsed.workbook = false;
        return QString();
      });
  // The view parser can pick up an ID of its own, which has no meaning here because the place
  // comes through --place.
  if (problem.isEmpty() && !period.id.isEmpty())
    problem =
        language.Get(QStringLiteral("clUsageUnknownOption"), QStringLiteral("неизвестный ключ %1")).arg(period.id);
  // This must precede the date comparison, which dereferences both dates. Equal dates pass that
  // comparison and give a period of one day.
  if (problem.isEmpty() && (!place || !period.from || !period.to))
    problem = language.Get(QStringLiteral("clPlacePeriodArguments"), QStringLiteral("нужны --place, --from и --to"));
  if (problem.isEmpty() && *period.from > *period.to)
    problem = language.Get(QStringLiteral("clFromAfterTo"), QStringLiteral("дата --from позже даты --to"));
  if (!problem.isEmpty()) {
    CliContext::fail(problem + QLatin1Char('\n') + CommandUsage(synopsis));
    return std::nullopt;
  }
  parsed.placeId = *place;
  parsed.from = *period.from;
  parsed.to = *period.to;
  return parsed;
}

// Sorting comes before the collection because the meters are returned in tree order. A place
// without meters is no error here: only a missing result is reported.
std::optional<std::vector<PCounterData>> LoadPlaceMeters(TCounterDB &db, TMeterTreeModel &tree, int64_t placeId) {
  tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
  tree.SortByName();
  std::optional<std::vector<PCounterData>> meters = HeatCalculatorsOfPlace(tree, placeId);
  if (!meters)
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clNoPlaceWithId"), QStringLiteral("нет места с ID %1 (см. zrv2cli tree)"))
                         .arg(placeId));
  return meters;
}
