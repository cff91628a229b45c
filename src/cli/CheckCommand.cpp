/*
 * Checks one place over one period: parses the arguments, opens the database, loads the place's
 * meters, then computes each meter's consumption and passes it to the period checks. Problems go
 * out as text lines while they are found, or are gathered into one JSON object printed at the end.
 * A request that does not parse, or meters that do not load, end the command with ExitUsage before
 * any result is printed.
 */
#include "CheckCommand.h"

#include "CliContext.h"
#include "MachineOutput.h"
#include "Options.h"
#include "PeriodChecks.h"
#include "PlaceConsumption.h"
#include "PlacePeriodArguments.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

const char *const kSynopsis = "check --place ID --from YYYY-MM-DD --to YYYY-MM-DD [--format table|json]";

} // namespace

int runCheckCommand(CliContext &context, const QStringList &args) {
  // Parsed before context.database() is called, so a mistaken command line is answered without
  // opening the database.
  const std::optional<PlacePeriodArguments> request = ParsePlacePeriodArguments(
      args, {OutputFormat::Table, OutputFormat::Json}, kSynopsis);
  if (!request)
    return ExitUsage;
  TInterbaseDB &db = context.database();
  TMeterTreeModel tree;
  const std::optional<std::vector<PCounterData>> meters = LoadPlaceMeters(db, tree, request->placeId);
  if (!meters)
    return ExitUsage;

  QTextStream out(stdout);
  QJsonArray problems;
  bool any = false;
  // The ID fills %1 first; the name and the text then fill %2 and %3 in one arg call, so a "%3"
  // inside a meter's name is not taken for a placeholder.
  const QString line = LanguageManager().Get(QStringLiteral("clCheckLine"), QStringLiteral("прибор %1 \"%2\": %3"));
  for (const PCounterData meter : *meters) {
    const MeterConsumption consumption = ComputeMeterConsumption(db, tree, meter, request->from, request->to);
    for (const PeriodProblem &problem :
         CheckMeterPeriod(db, consumption, request->from, request->to, ZRV2Opt.ClockTolerance)) {
      // Set in both formats, as the exit status depends on it: one problem of one meter is enough
      // for ExitFailure.
      any = true;
      if (request->format == OutputFormat::Json)
        problems.append(
            QJsonObject{{QStringLiteral("meter"), qint64(consumption.meter.ID)},
                        {QStringLiteral("name"), consumption.meter.name},
                        {QStringLiteral("kind"), problem.kind},
                        {QStringLiteral("date"),
                         problem.date.isValid() ? QJsonValue(problem.date.toString(Qt::ISODate)) : QJsonValue()},
                        {QStringLiteral("text"), problem.text}});
      else
        out << line.arg(consumption.meter.ID).arg(consumption.meter.name, problem.text) << '\n';
    }
  }
  // Printed even when nothing was found, with an empty "problems" array, so a reader of the JSON
  // gets an object either way.
  if (request->format == OutputFormat::Json)
    PrintJson(QJsonObject{{QStringLiteral("place"), qint64(request->placeId)},
                          {QStringLiteral("from"), request->from.toString(Qt::ISODate)},
                          {QStringLiteral("to"), request->to.toString(Qt::ISODate)},
                          {QStringLiteral("problems"), problems}});
  return any ? ExitFailure : ExitOk;
}
