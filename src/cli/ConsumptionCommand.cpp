/*
 * Works out what each meter of a place counted over a period and writes the result to standard
 * output as CSV, JSON or an XLSX workbook. The arguments become one request, the place's meters
 * are loaded with the help of a tree model, and a row is computed for each of them; CSV and the
 * workbook share a ConsumptionGrid, while JSON is built straight from the rows. A meter without
 * readings at one end is reported but kept, and makes the exit code a failure once the output is
 * written.
 */
#include "ConsumptionCommand.h"

#include "CliContext.h"
#include "ConsumptionGrid.h"
#include "MachineOutput.h"
#include "Options.h"
#include "PlaceConsumption.h"
#include "PlacePeriodArguments.h"
#include "ReportError.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

const char *const kSynopsis = "consumption --place ID --from YYYY-MM-DD --to YYYY-MM-DD [--format csv|json|xlsx]";

// Takes the first or last element for the earliest or latest day, so the list has to be in
// ascending order. An empty list gives an empty text, since first() and last() need an element.
QString dayText(const QList<QDate> &days, bool last) {
  return days.isEmpty() ? QString() : (last ? days.last() : days.first()).toString(Qt::ISODate);
}

// The workbook goes to standard output like the other formats (a script redirects it to a file),
// never onto a terminal.
bool printWorkbook(const ConsumptionGrid &grid, const PlacePeriodArguments &request) {
  if (::isatty(STDOUT_FILENO) == 1) {
    CliContext::fail(LanguageManager().Get(
        QStringLiteral("clXlsxToTerminal"),
        QStringLiteral("XLSX не выводится на терминал; перенаправьте вывод в файл (> FILE.xlsx)")));
    return false;
  }
  // The export writes to a path, not to a stream, so the workbook is built in a temporary folder
  // and copied out from there. The folder and its content are removed when the function ends, also
  // when an exception leaves it.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("consumption.xlsx"));
  ReadingTableExport::WriteXlsx(grid,
                                QStringLiteral("place %1, %2 .. %3")
                                    .arg(request.placeId)
                                    .arg(request.from.toString(Qt::ISODate), request.to.toString(Qt::ISODate)),
                                path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ReportError(QStringLiteral("cannot read %1").arg(path));
  const QByteArray bytes = file.readAll();
  // Written with an explicit length, because a workbook is binary and may contain zero bytes.
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  return true;
}

// Null tells a reader of the JSON that there is no reading, which a 0 would hide.
QJsonValue numberOrNull(bool known, double value) {
  return known ? QJsonValue(MachineNumber(value)) : QJsonValue();
}

void printJson(const std::vector<MeterConsumption> &meters, const PlacePeriodArguments &request) {
  QJsonArray rows;
  for (const MeterConsumption &meter : meters) {
    // Without a stored day there is no reading to show, so start, end, consumption and both days
    // become null; the channel names and units are still written.
    const bool read = !meter.storedDays.isEmpty();
    QJsonArray channels;
    // Channels that are not present are left out here, whereas the grid keeps empty cells for them
    // to hold its columns.
    for (const ChannelConsumption &channel : meter.channels)
      if (channel.present) {
        const QString unit = ConsumptionUnit(channel, meter.meter);
        channels.append(QJsonObject{{QStringLiteral("name"), channel.name},
                                    {QStringLiteral("unit"), unit.isEmpty() ? QJsonValue() : QJsonValue(unit)},
                                    {QStringLiteral("start"), numberOrNull(read, channel.start)},
                                    {QStringLiteral("end"), numberOrNull(read, channel.end)},
                                    {QStringLiteral("consumption"), numberOrNull(read, channel.consumption)}});
      }
    const auto dayOrNull = [&](bool last) { return read ? QJsonValue(dayText(meter.storedDays, last)) : QJsonValue(); };
    rows.append(QJsonObject{{QStringLiteral("id"), qint64(meter.meter.ID)},
                            {QStringLiteral("name"), meter.meter.name},
                            {QStringLiteral("number"), ConsumptionMeterNumber(meter.meter)},
                            {QStringLiteral("subscriber"), meter.subscriber},
                            {QStringLiteral("contract"), meter.contract},
                            {QStringLiteral("first_reading"), dayOrNull(false)},
                            {QStringLiteral("last_reading"), dayOrNull(true)},
                            {QStringLiteral("channels"), channels},
                            {QStringLiteral("missing_days"), int(meter.missingDays.size())},
                            {QStringLiteral("flag"), meter.flags.join(QLatin1Char(' '))}});
  }
  PrintJson(QJsonObject{{QStringLiteral("place"), qint64(request.placeId)},
                        {QStringLiteral("from"), request.from.toString(Qt::ISODate)},
                        {QStringLiteral("to"), request.to.toString(Qt::ISODate)},
                        {QStringLiteral("meters"), rows}});
}

} // namespace

int runConsumptionCommand(CliContext &context, const QStringList &args) {
  std::optional<PlacePeriodArguments> request = ParsePlacePeriodArguments(args, {OutputFormat::Csv, OutputFormat::Json},
                                                                          kSynopsis, true);
  if (!request)
    return ExitUsage;
  // There is no table form here, so Table is taken as CSV.
  if (request->format == OutputFormat::Table)
    request->format = OutputFormat::Csv;
  TInterbaseDB &db = context.database();
  TMeterTreeModel tree;
  const std::optional<std::vector<PCounterData>> meters = LoadPlaceMeters(db, tree, request->placeId);
  if (!meters)
    return ExitUsage;

  std::vector<MeterConsumption> rows;
  bool endMissing = false;
  // The reference row holds only until the next emplace_back, which may move the elements, so it
  // must not be kept beyond one pass.
  for (const PCounterData meter : *meters) {
    MeterConsumption &row = rows.emplace_back(ComputeMeterConsumption(db, tree, meter, request->from, request->to));
    // A bill needs both ends; the row is written all the same, so that the rest can be billed.
    if (row.startMissing || row.endMissing) {
      endMissing = true;
      CliContext::fail(
          LanguageManager()
              .Get(QStringLiteral("clConsumptionNoEnd"), QStringLiteral("прибор %1 \"%2\": нет показаний %3"))
              .arg(row.meter.ID)
              .arg(row.meter.name, row.startMissing && row.endMissing
                                       ? LanguageManager().Get(QStringLiteral("clConsumptionNoEnds"),
                                                               QStringLiteral("ни на начало, ни на конец периода"))
                                   : row.startMissing ? LanguageManager().Get(QStringLiteral("clConsumptionNoStart"),
                                                                              QStringLiteral("на начало периода"))
                                                      : LanguageManager().Get(QStringLiteral("clConsumptionNoFinish"),
                                                                              QStringLiteral("на конец периода"))));
    }
  }
  const ConsumptionGrid grid(rows);
  // The workbook has its own flag beside format, so it has to be tested first; otherwise format
  // alone would choose and text would come out.
  if (request->workbook) {
    if (!printWorkbook(grid, *request))
      return ExitFailure;
  } else if (request->format == OutputFormat::Json)
    printJson(rows, *request);
  else {
    const QByteArray csv = grid.Csv();
    std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
  }
  // The output is complete even then; the failure code lets a script notice that some meter lacks
  // a reading at an end of the period.
  return endMissing ? ExitFailure : ExitOk;
}
