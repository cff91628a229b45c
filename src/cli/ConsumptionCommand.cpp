#include "ConsumptionCommand.h"

#include "CliContext.h"
#include "MachineOutput.h"
#include "Options.h"
#include "PlaceConsumption.h"
#include "PlacePeriodArguments.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

const char *const kSynopsis = "consumption --place ID --from YYYY-MM-DD --to YYYY-MM-DD [--format csv|json]";

QString unitOf(const ChannelConsumption &channel, const TCounterData &meter) {
  return channel.energy ? MachineEnergyUnit(meter.EType) : MachineUnit(channel.unitCode, meter.EType);
}

// A meter never read has no serial number yet, only the placeholder 0.
QString numberOf(const TCounterData &meter) {
  const QString number = meter.number.text();
  return number == QLatin1String("0") ? QString() : number;
}

QString dayText(const QList<QDate> &days, bool last) {
  return days.isEmpty() ? QString() : (last ? days.last() : days.first()).toString(Qt::ISODate);
}

// One header line; per channel "E1_start,E1_end,dE1,E1_unit", the step columns named as show
// names its difference columns.
void printCsv(const std::vector<MeterConsumption> &meters) {
  QTextStream out(stdout);
  QStringList titles = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("number"),
                        QStringLiteral("subscriber"), QStringLiteral("first_reading"), QStringLiteral("last_reading")};
  if (!meters.empty())
    for (const ChannelConsumption &channel : meters.front().channels)
      titles << channel.name + QStringLiteral("_start") << channel.name + QStringLiteral("_end")
             << QLatin1Char('d') + channel.name << channel.name + QStringLiteral("_unit");
  titles << QStringLiteral("missing_days") << QStringLiteral("flag");
  out << titles.join(QLatin1Char(',')) << '\n';
  for (const MeterConsumption &meter : meters) {
    QStringList fields = {QString::number(meter.meter.ID), CsvField(meter.meter.name), CsvField(numberOf(meter.meter)),
                          CsvField(meter.subscriber), dayText(meter.storedDays, false), dayText(meter.storedDays, true)};
    const bool read = !meter.storedDays.isEmpty();
    for (const ChannelConsumption &channel : meter.channels) {
      const bool shown = read && channel.present;
      fields << (shown ? MachineNumberText(channel.start) : QString()) << (shown ? MachineNumberText(channel.end) : QString())
             << (shown ? MachineNumberText(channel.consumption) : QString())
             << (channel.present ? unitOf(channel, meter.meter) : QString());
    }
    fields << QString::number(meter.missingDays.size()) << meter.flags.join(QLatin1Char(' '));
    out << fields.join(QLatin1Char(',')) << '\n';
  }
}

QJsonValue numberOrNull(bool known, double value) {
  return known ? QJsonValue(MachineNumber(value)) : QJsonValue();
}

void printJson(const std::vector<MeterConsumption> &meters, const PlacePeriodArguments &request) {
  QJsonArray rows;
  for (const MeterConsumption &meter : meters) {
    const bool read = !meter.storedDays.isEmpty();
    QJsonArray channels;
    for (const ChannelConsumption &channel : meter.channels)
      if (channel.present) {
        const QString unit = unitOf(channel, meter.meter);
        channels.append(QJsonObject{{QStringLiteral("name"), channel.name},
                                    {QStringLiteral("unit"), unit.isEmpty() ? QJsonValue() : QJsonValue(unit)},
                                    {QStringLiteral("start"), numberOrNull(read, channel.start)},
                                    {QStringLiteral("end"), numberOrNull(read, channel.end)},
                                    {QStringLiteral("consumption"), numberOrNull(read, channel.consumption)}});
      }
    const auto dayOrNull = [&](bool last) {
      return read ? QJsonValue(dayText(meter.storedDays, last)) : QJsonValue();
    };
    rows.append(QJsonObject{{QStringLiteral("id"), qint64(meter.meter.ID)},
                            {QStringLiteral("name"), meter.meter.name},
                            {QStringLiteral("number"), numberOf(meter.meter)},
                            {QStringLiteral("subscriber"), meter.subscriber},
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
  std::optional<PlacePeriodArguments> request =
      ParsePlacePeriodArguments(args, {OutputFormat::Csv, OutputFormat::Json}, kSynopsis);
  if (!request)
    return ExitUsage;
  if (request->format == OutputFormat::Table)
    request->format = OutputFormat::Csv;
  TInterbaseDB &db = context.database();
  LoadOptions(db);
  TMeterTreeModel tree;
  const std::optional<std::vector<PCounterData>> meters = LoadPlaceMeters(db, tree, request->placeId);
  if (!meters)
    return ExitUsage;

  std::vector<MeterConsumption> rows;
  bool endMissing = false;
  for (const PCounterData meter : *meters) {
    MeterConsumption &row = rows.emplace_back(ComputeMeterConsumption(db, tree, meter, request->from, request->to));
    // A bill needs both ends; the row is written all the same, so that the rest can be billed.
    if (row.startMissing || row.endMissing) {
      endMissing = true;
      CliContext::fail(LanguageManager()
                           .Get(QStringLiteral("clConsumptionNoEnd"), QStringLiteral("прибор %1 \"%2\": нет показаний %3"))
                           .arg(row.meter.ID)
                           .arg(row.meter.name,
                                row.startMissing && row.endMissing
                                    ? LanguageManager().Get(QStringLiteral("clConsumptionNoEnds"), QStringLiteral("ни на начало, ни на конец периода"))
                                : row.startMissing
                                    ? LanguageManager().Get(QStringLiteral("clConsumptionNoStart"), QStringLiteral("на начало периода"))
                                    : LanguageManager().Get(QStringLiteral("clConsumptionNoFinish"), QStringLiteral("на конец периода"))));
    }
  }
  if (request->format == OutputFormat::Json)
    printJson(rows, *request);
  else
    printCsv(rows);
  return endMissing ? ExitFailure : ExitOk;
}
