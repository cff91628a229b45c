/*
 * Reads one heat calculator over a line described entirely by the command's options and prints
 * what it decodes. The options fill ProbeSettings, from which the reader gets its meter, modem,
 * archives and start date. The reader then works under the application's event loop, handing over
 * records through one callback and its end through another. The end callback sets the exit code
 * and quits the loop, which lets the command return. The settings, counters and callbacks' other
 * data are locals that must live until then.
 */
#include "ProbeCommand.h"

#include "CliContext.h"
#include "InterruptWatcher.h"
#include "LineOptions.h"
#include "MachineOutput.h"
#include "Options.h"
#include "RecordText.h"
#include "TLanguageManager.h"
#include "TZrv2K.h"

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

// What the options add up to. Without --reads all three kinds of data are read; `addressGiven` is
// needed because 0 is a valid address and so cannot stand for a missing one.
struct ProbeSettings {
  LineCommandSettings line;
  uint8_t reads = rkCurrent | rkDays | rkHours;
  QDateTime since;
  bool addressGiven = false;
};

// One of probe's own options: nothing when `option` is none of them, else an empty text or what
// is wrong.
std::optional<QString> probeOption(const QString &option, const QString &value, ProbeSettings &s) {
  TCounterData &m = s.line.meter;
  if (option == QLatin1String("--pulse")) {
    s.line.modem.pulse = true;
  } else if (option == QLatin1String("--phone")) {
    m.phone = value;
  } else if (option == QLatin1String("--address")) {
    bool ok = false;
    const int address = value.toInt(&ok);
    // The range is checked on the int, before the cast to uint8_t, which would turn 256 into 0
    // without notice.
    if (!ok || address < 0 || address > 255)
      return LanguageManager().Get(QStringLiteral("clProbeAddressRange"),
                                   QStringLiteral("--address принимает числа от 0 до 255"));
    m.address = uint8_t(address);
    s.addressGiven = true;
  } else if (option == QLatin1String("--reads")) {
    int reads = 0;
    for (const QString &part : value.split(QLatin1Char('+'))) {
      // The position in this list becomes the bit: current 0, daily 1, hourly 2, so
      // "current+hourly" gives 1 | 4 = 5. The order must therefore agree with the rk flags. An
      // empty value splits into one empty part, which is not in the list and is refused; a
      // repeated word changes nothing.
      const int bit = QStringList{"current", "daily", "hourly"}.indexOf(part);
      if (bit < 0)
        return LanguageManager().Get(QStringLiteral("clProbeReadsValue"),
                                     QStringLiteral("--reads принимает current, daily и hourly, соединённые знаком +"));
      reads |= 1 << bit;
    }
    s.reads = uint8_t(reads);
  } else if (option == QLatin1String("--since")) {
    s.since = QDateTime::fromString(value, Qt::ISODate);
    if (!s.since.isValid())
      return LanguageManager().Get(QStringLiteral("clProbeSinceValue"),
                                   QStringLiteral("--since принимает дату и время, например 2026-03-01T00:00:00"));
  } else {
    return std::nullopt;
  }
  return QString();
}

// What probe misses once every option is taken; an empty text when nothing.
QString probeCheck(const ProbeSettings &s) {
  // These checks wait until all options are taken, since the options may come in any order and
  // --phone may precede or follow --modem.
  if (s.line.linesNamed.isEmpty())
    return LanguageManager().Get(QStringLiteral("clProbeNameTheLine"),
                                 QStringLiteral("укажите линию: --tcp, --serial или --modem"));
  if (!s.addressGiven)
    return LanguageManager().Get(QStringLiteral("clProbeAddressRequired"), QStringLiteral("нужен --address"));
  if (s.line.meter.LineType == ltModem && s.line.meter.phone.isEmpty())
    return LanguageManager().Get(QStringLiteral("clProbeModemNeedsPhone"), QStringLiteral("для --modem нужен --phone"));
  return {};
}

} // namespace

int runProbeCommand(CliContext &, const QStringList &arguments) {
  ProbeSettings settings;
  settings.line.meter.name = QStringLiteral("probe");
  const LineCommandSyntax syntax{
      kProbeSynopsis,
      {QStringLiteral("--pulse")},
      [&](const QString &option, const QString &value) { return probeOption(option, value, settings); },
      [&] { return probeCheck(settings); }};
  // A value here is an exit code, and the command ends with it before a reader is created.
  if (const std::optional<int> exit = PrepareLineCommand(arguments, syntax, settings.line))
    return *exit;
  const OutputFormat format = settings.line.format;
  auto *reader = new TZrv2K(TAbstructCounter::LineKindFor(settings.line.meter.LineType));
  reader->SetReads(settings.reads);
  // The reader is given the address of the meter inside `settings`, which stays in place because
  // this function does not return before the event loop ends.
  reader->SetCData(&settings.line.meter);
  reader->SetMData(settings.line.modem);
  // Without --since this is a null QDateTime.
  reader->SetLastDate(settings.since);

  QTextStream out(stdout);
  std::map<uint16_t, int> counts;
  std::map<uint16_t, QDateTime> firstOfPass;
  QJsonArray records;
  reader->SetAddDataCallBack([&](TZRV2KRealRec &record, uint64_t fields, uint16_t tableType,
                                 std::span<const uint8_t, FieldCount> units, uint8_t medium) {
    // A meter repeats the first record of a pass when its archive is exhausted.
    auto first = firstOfPass.find(tableType);
    // Each table remembers only the time of its first record. With records of 03:00, 02:00, 01:00
    // and 03:00 again, three are counted and printed, and the fourth only asks the reader to stop
    // looping.
    if (first != firstOfPass.end() && first->second == record.DandT) {
      reader->SetStopLoop(true);
      return;
    }
    // emplace leaves an existing entry alone, so later records do not replace the first one's
    // time.
    firstOfPass.emplace(tableType, record.DandT);
    ++counts[tableType];
    // JSON must come out as one document, so its records are gathered until the end; text lines
    // are flushed one by one and show the read as it goes.
    if (format == OutputFormat::Json)
      records.append(RecordJson(record, fields, tableType, units, medium));
    else
      out << RecordLine(record, fields, tableType, units) << Qt::endl;
  });

  int exitCode = ExitOk;
  // The result depends on the reader's status alone, also after an interrupt. Both output forms
  // have to call quit(), as the exec() below would otherwise not return.
  reader->SetOnTerminate([&](TAbstructCounter *finished) {
    const bool failed = finished->Status() != TLinkStatus::Ok;
    exitCode = failed ? ExitFailure : ExitOk;
    if (format == OutputFormat::Json) {
      PrintJson(QJsonObject{{QStringLiteral("records"), records},
                            {QStringLiteral("current"), counts[tblCurrent]},
                            {QStringLiteral("daily"), counts[tblDays]},
                            {QStringLiteral("hourly"), counts[tblHours]},
                            {QStringLiteral("failed"), failed}});
      // Returning here keeps the text summary out of the JSON output.
      QCoreApplication::quit();
      return;
    }
    out << LanguageManager()
               .Get(QStringLiteral("clProbeSummary"),
                    QStringLiteral("probe: записей текущих %1, суточных %2, часовых %3; %4"))
               .arg(counts[tblCurrent])
               .arg(counts[tblDays])
               .arg(counts[tblHours])
               .arg(failed ? FailedReadText(finished->FailureReason())
                           : LanguageManager().Get(QStringLiteral("clProbeNoErrors"), QStringLiteral("ошибок нет")))
        << Qt::endl;
    QCoreApplication::quit();
  });
  InterruptWatcher interrupts;
  // An interrupt does not quit the event loop itself: it asks the reader to stop, and the end
  // callback still prints the summary of what was read.
  QObject::connect(&interrupts, &InterruptWatcher::interrupted, reader, [reader] {
    reader->SetStopLoop(true);
    reader->StopRead();
  });
  reader->ReadAllData();
  QCoreApplication::exec();
  return exitCode;
}
