#include "ProbeCommand.h"

#include "CliContext.h"
#include "CommandUsage.h"
#include "InterruptWatcher.h"
#include "LineOptions.h"
#include "MachineOutput.h"
#include "Options.h"
#include "RecordText.h"
#include "TLanguageManager.h"
#include "TZrv2K.h"
#include "TraceOption.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <map>
#include <optional>

namespace {

const char *const kProbeSynopsis =
    "probe --tcp HOST:PORT | --serial DEVICE [--baud B] [--parity none|odd|even] |\n"
    "      --modem DEVICE --phone NUMBER [--baud B] [--pulse]\n"
    "      --address A [--reads current+daily+hourly] [--since DATETIME] [--trace FILE]\n"
    "      [--format table|json]";

struct ProbeSettings {
  TCounterData meter;
  TModemConfig modem;
  uint8_t reads = rkCurrent | rkDays | rkHours;
  QDateTime since;
};

// Parses the arguments; an empty text on success, else what is wrong.
QString parse(const QStringList &args, ProbeSettings &s) {
  TCounterData &m = s.meter;
  m.name = QStringLiteral("probe");
  SetMBusLineDefaults(m, s.modem);
  bool addressGiven = false;
  QString line;
  for (int i = 0; i < args.size(); ++i) {
    const QString &option = args[i];
    const bool hasValue = i + 1 < args.size();
    const QString value = hasValue ? args[i + 1] : QString();
    auto take = [&]() { ++i; return value; };
    if (option == QLatin1String("--pulse")) {
      s.modem.pulse = true;
      continue;
    }
    if (!hasValue)
      return LanguageManager().Get(QStringLiteral("clOptionNeedsValue"), QStringLiteral("для %1 нужно значение")).arg(option);
    if (const auto problem = ApplyLineOption(option, value, m, s.modem)) {
      if (!problem->isEmpty())
        return *problem;
      ++i;
      if (option == QLatin1String("--tcp") || option == QLatin1String("--serial") || option == QLatin1String("--modem"))
        line = option;
    } else if (option == QLatin1String("--phone")) {
      m.phone = take();
    } else if (option == QLatin1String("--address")) {
      bool ok = false;
      const int address = take().toInt(&ok);
      if (!ok || address < 0 || address > 255)
        return LanguageManager().Get(QStringLiteral("clProbeAddressRange"), QStringLiteral("--address принимает числа от 0 до 255"));
      m.address = uint8_t(address);
      addressGiven = true;
    } else if (option == QLatin1String("--reads")) {
      int reads = 0;
      for (const QString &part : take().split(QLatin1Char('+'))) {
        const int bit = QStringList{"current", "daily", "hourly"}.indexOf(part);
        if (bit < 0)
          return LanguageManager().Get(QStringLiteral("clProbeReadsValue"),
                                       QStringLiteral("--reads принимает current, daily и hourly, соединённые знаком +"));
        reads |= 1 << bit;
      }
      s.reads = uint8_t(reads);
    } else if (option == QLatin1String("--since")) {
      s.since = QDateTime::fromString(take(), Qt::ISODate);
      if (!s.since.isValid())
        return LanguageManager().Get(QStringLiteral("clProbeSinceValue"),
                                     QStringLiteral("--since принимает дату и время, например 2026-03-01T00:00:00"));
    } else {
      return LanguageManager().Get(QStringLiteral("clUnknownArgument"), QStringLiteral("неизвестный аргумент %1")).arg(option);
    }
  }
  if (line.isEmpty())
    return LanguageManager().Get(QStringLiteral("clProbeNameTheLine"), QStringLiteral("укажите линию: --tcp, --serial или --modem"));
  if (!addressGiven)
    return LanguageManager().Get(QStringLiteral("clProbeAddressRequired"), QStringLiteral("нужен --address"));
  if (m.LineType == ltModem && m.phone.isEmpty())
    return LanguageManager().Get(QStringLiteral("clProbeModemNeedsPhone"), QStringLiteral("для --modem нужен --phone"));
  return {};
}

} // namespace

int runProbeCommand(CliContext &, const QStringList &arguments) {
  QStringList args = arguments;
  ProbeSettings settings;
  OutputFormat format = OutputFormat::Table;
  QString problem = TakeFormatOption(args, format);
  QString traceFile;
  if (problem.isEmpty())
    problem = TakeTraceOption(args, traceFile);
  if (problem.isEmpty())
    problem = parse(args, settings);
  if (!problem.isEmpty()) {
    CliContext::fail(problem + QLatin1Char('\n') + CommandUsage(kProbeSynopsis));
    return ExitUsage;
  }
  if (!StartTrace(traceFile))
    return ExitFailure;
  auto *reader = new TZrv2K(TAbstructCounter::LineKindFor(settings.meter.LineType));
  reader->SetReads(settings.reads);
  reader->SetCData(&settings.meter);
  reader->SetMData(settings.modem);
  reader->SetLastDate(settings.since);

  QTextStream out(stdout);
  std::map<uint16_t, int> counts;
  std::map<uint16_t, QDateTime> firstOfPass;
  QJsonArray records;
  reader->SetAddDataCallBack([&](TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                                 std::span<const uint8_t, FieldCount> units, uint8_t medium) {
    // A meter repeats the first record of a pass when its archive is exhausted.
    auto first = firstOfPass.find(tableType);
    if (first != firstOfPass.end() && first->second == record.DandT) {
      reader->SetStopLoop(true);
      return;
    }
    firstOfPass.emplace(tableType, record.DandT);
    ++counts[tableType];
    if (format == OutputFormat::Json)
      records.append(RecordJson(record, fields, tableType, units, medium));
    else
      out << RecordLine(record, fields, tableType, units) << Qt::endl;
  });

  int exitCode = ExitOk;
  reader->SetOnTerminate([&](TAbstructCounter *finished) {
    const bool failed = finished->Status() != TLinkStatus::Ok;
    exitCode = failed ? ExitFailure : ExitOk;
    if (format == OutputFormat::Json) {
      PrintJson(QJsonObject{{QStringLiteral("records"), records},
                            {QStringLiteral("current"), counts[tblCurrent]},
                            {QStringLiteral("daily"), counts[tblDays]},
                            {QStringLiteral("hourly"), counts[tblHours]},
                            {QStringLiteral("failed"), failed}});
      QCoreApplication::quit();
      return;
    }
    out << LanguageManager()
               .Get(QStringLiteral("clProbeSummary"), QStringLiteral("probe: записей текущих %1, суточных %2, часовых %3; %4"))
               .arg(counts[tblCurrent])
               .arg(counts[tblDays])
               .arg(counts[tblHours])
               .arg(failed ? FailedReadText(finished->FailureReason())
                           : LanguageManager().Get(QStringLiteral("clProbeNoErrors"), QStringLiteral("ошибок нет")))
        << Qt::endl;
    QCoreApplication::quit();
  });
  InterruptWatcher interrupts;
  QObject::connect(&interrupts, &InterruptWatcher::interrupted, reader, [reader] {
    reader->SetStopLoop(true);
    reader->StopRead();
  });
  reader->ReadAllData();
  QCoreApplication::exec();
  return exitCode;
}
