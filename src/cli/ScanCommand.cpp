/*
 * Searches a TCP or serial line for meters, prints what answered and, on request, stores new heat
 * calculators in the database. The options are collected into ScanSettings and checked as a whole,
 * then TBusScan works inside the Qt event loop and reports through callbacks that fill local
 * lists. Database rows and results are written after the loop has ended, so an interrupted scan
 * still delivers the meters found up to then. The callbacks refer to locals of runScanCommand,
 * which stays on the stack while the loop runs.
 */
#include "ScanCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "ConsoleLogSink.h"
#include "CounterRows.h"
#include "InterruptWatcher.h"
#include "LineOptions.h"
#include "MachineOutput.h"
#include "TBusScan.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterParameters.h"
#include "TMeterTreeModel.h"
#include "TOptionRow.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <vector>

namespace {

const char *const kSynopsis =
    "scan --tcp HOST:PORT | --serial DEVICE [--baud B] [--parity none|odd|even]\n"
    "       [--from A] [--to A | --secondary] [--format table|json] [--add --parent ID] [--trace FILE]";

// Starts out as a scan of the full range 0 to 250 without storing anything. rangeGiven records
// that --from or --to was typed, which the numbers alone cannot show: "--from 0" equals the
// default.
struct ScanSettings {
  LineCommandSettings line;
  int from = 0;
  int to = 250;
  bool add = false;
  bool secondary = false;
  bool rangeGiven = false;
  std::optional<int64_t> parent;
};

std::optional<int> addressOf(const QString &text) {
  bool ok = false;
  const int address = text.toInt(&ok);
  // Text that is not a number is refused along with numbers out of range: 250 passes, 251 and -1
  // do not.
  return ok && address >= 0 && address <= 250 ? std::optional<int>(address) : std::nullopt;
}

// One of scan's own options: nothing when `option` is none of them, else an empty text or what
// is wrong.
std::optional<QString> scanOption(const QString &option, const QString &value, ScanSettings &s) {
  // The value is ignored for the two switches, which are declared as taking none in the syntax
  // passed to PrepareLineCommand.
  if (option == QLatin1String("--add")) {
    s.add = true;
  } else if (option == QLatin1String("--secondary")) {
    s.secondary = true;
  } else if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
    // One branch serves both ends of the range; the conditional below yields a reference to the
    // field to set, and the option's own name goes into the error text.
    const auto address = addressOf(value);
    if (!address)
      return LanguageManager()
          .Get(QStringLiteral("clScanAddressRange"), QStringLiteral("%1 принимает первичный адрес от 0 до 250"))
          .arg(option);
    (option == QLatin1String("--from") ? s.from : s.to) = *address;
    s.rangeGiven = true;
  } else if (option == QLatin1String("--parent")) {
    // This checks the form of the ID; whether it names a place is looked up in runScanCommand,
    // where the database is available.
    s.parent = ParseId(value);
    if (!s.parent)
      return LanguageManager().Get(QStringLiteral("clScanParentValue"),
                                   QStringLiteral("--parent принимает ID места (см. zrv2cli tree)"));
  } else {
    // No value means the option is not one of these, which differs from the empty text below that
    // means it was taken.
    return std::nullopt;
  }
  return QString();
}

// What scan misses or what contradicts once every option is taken; an empty text when nothing.
QString scanCheck(const ScanSettings &s) {
  // A modem line is no bus to scan.
  if (!s.line.linesNamed.contains(QStringLiteral("--tcp")) && !s.line.linesNamed.contains(QStringLiteral("--serial")))
    return LanguageManager().Get(QStringLiteral("clScanNameTheLine"),
                                 QStringLiteral("укажите линию: --tcp или --serial"));
  // Must look at rangeGiven and not at the numbers, because the defaults 0 and 250 are present in
  // a secondary search too.
  if (s.secondary && s.rangeGiven)
    return LanguageManager().Get(
        QStringLiteral("clScanSecondaryRange"),
        QStringLiteral("--secondary ищет приборы при любом первичном адресе; --from и --to с ним не задаются"));
  // Checked after all options are in, since their order on the command line is free; "--from 20
  // --to 10" is refused, equal ends scan one address.
  if (s.from > s.to)
    return LanguageManager().Get(QStringLiteral("clScanFromAfterTo"),
                                 QStringLiteral("--from не может быть больше --to"));
  // True when exactly one of the two is given. Later code dereferences the parent whenever add is
  // set and relies on this.
  if (s.add != s.parent.has_value())
    return LanguageManager().Get(QStringLiteral("clScanAddNeedsParent"),
                                 QStringLiteral("--add и --parent задаются только вместе"));
  return {};
}

// The heat calculator whose serial number is `number` (compared as a number), or none.
std::optional<int64_t> meterWithNumber(TMeterTreeModel &tree, const QString &number) {
  // The first match in tree order wins. Comparing as numbers lets a stored "00123" match a found
  // "123", so leading zeros do not lead to a second entry.
  for (const QModelIndex &index : tree.NodesInTreeOrder()) {
    const PCounterData record = tree.Record(index);
    if (record->ctype == ctHeatCalculator && record->number.text().trimmed().toLongLong() == number.toLongLong())
      return record->ID;
  }
  return std::nullopt;
}

// A new heat calculator for a found meter, on the scanned line.
int64_t addMeter(TInterbaseDB &db, const TBusMeter &found, const TCounterData &line, int64_t parent) {
  // The row is inserted first because the parameters need its ID, then read back so that the
  // record matches the database before the parameters are stored one by one.
  TCounterData meter;
  meter.ID = InsertNewCounter(db, ctHeatCalculator, found.number, parent);
  LoadCounterRow(db, meter.ID, meter);
  StoreParameter(db, meter, orAddress, QString::number(found.address));
  StoreParameter(db, meter, orSecondary, found.secondary);
  // Line settings are stored as their labels, not as the numeric or enum values held in the line
  // record.
  StoreParameter(db, meter, orLineType, LineTypeLabel(line.LineType));
  StoreParameter(db, meter, orParity, SerialSettingLabel(TSerialSetting::Parity, line.parity));
  StoreParameter(db, meter, orDataBits, SerialSettingLabel(TSerialSetting::DataBits, line.databits));
  StoreParameter(db, meter, orStopBits, SerialSettingLabel(TSerialSetting::StopBits, line.stopbits));
  StoreParameter(db, meter, orBoudRate, SerialSettingLabel(TSerialSetting::BaudRate, line.boudrate));
  // The endpoint follows the line type: host and port for TCP, otherwise the serial port name.
  if (line.LineType == ltTCPIP) {
    StoreParameter(db, meter, orTCPIP, line.TCPIP.text());
    StoreParameter(db, meter, orTCPIPPort, QString::number(line.TCPIPPort));
  } else {
    StoreParameter(db, meter, orCOMPort, PortName(line.comport.text()));
  }
  return meter.ID;
}

} // namespace

int runScanCommand(CliContext &context, const QStringList &arguments) {
  ScanSettings settings;
  // The line settings are kept in a meter record although no stored meter is involved; this gives
  // it a name.
  settings.line.meter.name = QStringLiteral("scan");
  // Both callbacks work on the same settings object: the first fills it option by option, the
  // second judges the result.
  const LineCommandSyntax syntax{
      kSynopsis,
      {QStringLiteral("--add"), QStringLiteral("--secondary")},
      [&](const QString &option, const QString &value) { return scanOption(option, value, settings); },
      [&] { return scanCheck(settings); }};
  // A value here is an exit code and ends the command; no value means the scan may go on.
  if (const std::optional<int> exit = PrepareLineCommand(arguments, syntax, settings.line))
    return *exit;
  const OutputFormat format = settings.line.format;
  // Filled only with --add; the output loop below tests it to decide whether found meters go into
  // the database.
  std::optional<TMeterTreeModel> tree;
  if (settings.add) {
    TCounterData parent;
    // Checked before the scan starts, so a wrong parent does not surface after a long search. An
    // existing ID is not enough: the row has to be a place.
    if (!LoadCounterRow(context.database(), *settings.parent, parent) || parent.ctype != ctPlace) {
      CliContext::fail(
          LanguageManager()
              .Get(QStringLiteral("clNoPlaceWithId"), QStringLiteral("нет места с ID %1 (см. zrv2cli tree)"))
              .arg(*settings.parent));
      return ExitUsage;
    }
    tree.emplace();
    // The whole tree is loaded, not just the chosen place, so a meter already stored under another
    // place is recognised too.
    tree->LoadCounterTree(context.database(), TMeterTreeModel::lmAll);
  }

  auto *scan = new TBusScan(TAbstructCounter::LineKindFor(settings.line.meter.LineType));
  // The scan gets the address of the line record, so settings must outlive it.
  scan->SetCData(&settings.line.meter);
  scan->SetRange(settings.from, settings.to);
  scan->SetSecondarySearch(settings.secondary);
  std::vector<TBusMeter> found;
  // Starts at the first address so that the summary has a sensible end even if no address was
  // reported.
  int lastTried = settings.from;
  // Called with the address being tried; it is remembered for the summary, where it shows how far
  // a stopped scan came, and displayed in the console's status line.
  scan->SetOnAddress([&](int address) {
    lastTried = address;
    CliContext::console().SetStatus(
        LanguageManager()
            .Get(QStringLiteral("clScanProgress"), QStringLiteral("scan: адрес %1 (от %2 до %3), найдено: %4"))
            .arg(address)
            .arg(settings.from)
            .arg(settings.to)
            .arg(found.size()));
  });
  scan->SetOnMeterFound([&](const TBusMeter &meter) { found.push_back(meter); });
  std::vector<int> collisions;
  scan->SetOnCollision([&](int address) { collisions.push_back(address); });
  bool failed = false;
  bool stopped = false;
  // The status has to be read here, when the scan ends; quit then lets the exec call below return.
  scan->SetOnTerminate([&](TAbstructCounter *finished) {
    failed = finished->Status() != TLinkStatus::Ok;
    QCoreApplication::quit();
  });
  InterruptWatcher interrupts;
  // An interrupt asks the scan to stop and does not leave the event loop itself, so the normal
  // path through the terminate callback and the output is kept.
  QObject::connect(&interrupts, &InterruptWatcher::interrupted, scan, [scan, &stopped] {
    stopped = true;
    scan->StopRead();
  });
  scan->ReadAllData();
  QCoreApplication::exec();
  // Clears the progress text before results or an error are printed.
  CliContext::console().SetStatus(QString());
  // Leaves before any result is written, so in JSON mode a line that did not open yields no
  // object, just the error and ExitFailure.
  if (failed) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clScanLineNotOpened"),
                              QStringLiteral("линия не открылась; проверьте устройство или адрес и порт")));
    return ExitFailure;
  }

  QTextStream out(stdout);
  QJsonArray meters;
  for (const TBusMeter &meter : found) {
    QJsonObject json{{QStringLiteral("address"), meter.address},
                     {QStringLiteral("number"), meter.number},
                     {QStringLiteral("manufacturer"), meter.manufacturer},
                     {QStringLiteral("medium"), meter.medium},
                     {QStringLiteral("medium_code"), meter.mediumCode},
                     {QStringLiteral("version"), meter.version},
                     {QStringLiteral("records"), meter.records}};
    // The key is present only in a secondary search, so readers of the JSON cannot count on it.
    if (settings.secondary)
      json[QStringLiteral("secondary")] = meter.secondary;
    QString note;
    if (tree) {
      // A known meter keeps its row unchanged: its ID is reported with "added" false, and neither
      // the address nor the line found now is stored.
      const std::optional<int64_t> existing = meterWithNumber(*tree, meter.number);
      const int64_t id = existing ? *existing
                                  : addMeter(context.database(), meter, settings.line.meter, *settings.parent);
      json[QStringLiteral("id")] = qint64(id);
      json[QStringLiteral("added")] = !existing;
      note = (existing ? LanguageManager().Get(QStringLiteral("clScanMeterExists"),
                                               QStringLiteral("  уже есть в базе как прибор %1, не добавлен"))
                       : LanguageManager().Get(QStringLiteral("clScanMeterAdded"),
                                               QStringLiteral("  добавлен как прибор %1")))
                 .arg(id);
    }
    meters.append(json);
    // In JSON mode nothing is printed inside the loops, so that standard output holds one object
    // and no loose lines.
    if (format == OutputFormat::Table)
      out << LanguageManager()
                 .Get(QStringLiteral("clScanMeterLine"), QStringLiteral("адрес %1  номер %2  %3  %4 (%5)  версия %6"))
                 .arg(meter.address, 3)
                 .arg(meter.number, meter.manufacturer, meter.medium)
                 .arg(meter.mediumCode)
                 .arg(meter.version)
          << (settings.secondary ? QStringLiteral("  ") + meter.secondary : QString()) << note << Qt::endl;
  }
  // Addresses where several meters answered at once are listed apart from the found meters, in
  // both formats.
  QJsonArray collided;
  for (const int address : collisions) {
    collided.append(address);
    if (format == OutputFormat::Table)
      out << LanguageManager()
                 .Get(QStringLiteral("clScanCollision"),
                      QStringLiteral("адрес %1  столкновение ответов: по этому адресу отвечают несколько приборов"))
                 .arg(address, 3)
          << Qt::endl;
  }
  // Printed once at the end; "stopped" tells a reader that the lists may be incomplete.
  if (format == OutputFormat::Json) {
    PrintJson(QJsonObject{{QStringLiteral("meters"), meters},
                          {QStringLiteral("collisions"), collided},
                          {QStringLiteral("stopped"), stopped}});
  } else if (settings.secondary) {
    // Without address bounds, since a secondary search does not go by primary address.
    out << LanguageManager()
               .Get(QStringLiteral("clScanSecondarySummary"),
                    QStringLiteral("scan: найдено приборов по вторичному адресу: %1%2"))
               .arg(found.size())
               .arg(stopped ? LanguageManager().Get(QStringLiteral("clScanStopped"), QStringLiteral(" (остановлено)"))
                            : QString())
        << Qt::endl;
  } else {
    // The upper bound shown is the last address tried, not the one asked for: stopped at 40 of
    // 250, it reads "0 to 40".
    out << LanguageManager()
               .Get(QStringLiteral("clScanSummary"), QStringLiteral("scan: найдено приборов: %1, адреса от %2 до %3%4"))
               .arg(found.size())
               .arg(settings.from)
               .arg(lastTried)
               .arg(stopped ? LanguageManager().Get(QStringLiteral("clScanStopped"), QStringLiteral(" (остановлено)"))
                            : QString())
        << Qt::endl;
  }
  // A stopped scan prints its results but still ends with a code derived from the signal, so a
  // calling script can tell it from a complete one.
  return stopped ? ExitStoppedBy(interrupts.signalNumber()) : ExitOk;
}
