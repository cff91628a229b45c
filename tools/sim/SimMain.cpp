// zrv2sim: devices that answer as the real ones do, on a pseudo-terminal or a loopback TCP port,
// so that every line and reader runs without hardware.

#include "CollectorDump.h"
#include "CollectorSimulator.h"
#include "EchoingConverter.h"
#include "LinePacer.h"
#include "MeterBus.h"
#include "MeterSimulator.h"
#include "ModemSimulator.h"
#include "PtyEndpoint.h"
#include "RequestLog.h"
#include "SimRunner.h"
#include "SimUsage.h"
#include "TcpEndpoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const QStringList ModemOptions = {QStringLiteral("busy"), QStringLiteral("no-carrier"), QStringLiteral("no-dialtone"),
                                  QStringLiteral("dead"), QStringLiteral("garbage")};

void addOptions(QCommandLineParser &parser) {
  for (const char *name :
       {"tcp", "address", "number", "energy", "days", "hours", "baud", "channels", "drop-after", "log", "start",
        "impossible-date", "bus", "noise", "seed", "telegrams", "slow-answer", "answer-delay", "close-in-answer"})
    parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
  parser.addOption(QCommandLineOption(QStringLiteral("pty")));
  parser.addOption(QCommandLineOption(QStringLiteral("silent")));
  parser.addOption(QCommandLineOption(QStringLiteral("echo")));
  for (const QString &name : ModemOptions)
    parser.addOption(QCommandLineOption(name));
}

long long number(const QCommandLineParser &parser, const char *name, long long min, long long max, long long fallback) {
  const QString option = QLatin1String(name);
  if (!parser.isSet(option))
    return fallback;
  bool ok = false;
  const long long value = parser.value(option).toLongLong(&ok);
  if (!ok || value < min || value > max)
    throw UsageError(
        QStringLiteral("--%1 takes a whole number from %2 to %3").arg(option).arg(min).arg(max).toStdString());
  return value;
}

// A probability: a decimal number from 0 to 1.
double rate(const QCommandLineParser &parser, const char *name) {
  const QString option = QLatin1String(name);
  if (!parser.isSet(option))
    return 0;
  bool ok = false;
  const double value = parser.value(option).toDouble(&ok);
  if (!ok || !(value >= 0 && value <= 1))
    throw UsageError(QStringLiteral("--%1 takes a number from 0 to 1").arg(option).toStdString());
  return value;
}

EnergyUnit energyUnit(const QCommandLineParser &parser) {
  const QString unit = parser.value(QStringLiteral("energy")).toLower();
  if (unit.isEmpty() || unit == QLatin1String("gj"))
    return EnergyUnit::GJ;
  if (unit == QLatin1String("gcal"))
    return EnergyUnit::Gcal;
  if (unit == QLatin1String("mwh"))
    return EnergyUnit::MWh;
  throw UsageError("--energy takes gj, gcal or mwh");
}

std::vector<MeterChannel> channels(const QCommandLineParser &parser) {
  const QStringList names = parser.isSet(QStringLiteral("channels"))
                                ? parser.value(QStringLiteral("channels")).split(QLatin1Char(','), Qt::SkipEmptyParts)
                                : defaultMeterChannelNames();
  std::vector<MeterChannel> chosen;
  for (const QString &name : names) {
    const MeterChannel *channel = findMeterChannel(name.trimmed());
    if (!channel) {
      QStringList known;
      for (const MeterChannel &c : meterChannels())
        known << QLatin1String(c.name);
      throw UsageError(
          QStringLiteral("unknown channel %1; known: %2").arg(name, known.join(QLatin1Char(','))).toStdString());
    }
    chosen.push_back(*channel);
  }
  return chosen;
}

// A meter keeps wall-clock time without a zone: take the fields as they are written.
QDateTime meterTime(const QCommandLineParser &parser, const QString &option) {
  QString text = parser.value(option);
  text.replace(QLatin1Char(' '), QLatin1Char('T'));
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid() || parsed.date().year() < 2000 || parsed.date().year() > 2127)
    throw UsageError(
        QStringLiteral("--%1 takes YYYY-MM-DDTHH:MM[:SS] between the years 2000 and 2127").arg(option).toStdString());
  return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
}

QDateTime startTime(const QCommandLineParser &parser) {
  if (!parser.isSet(QStringLiteral("start"))) {
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
  }
  return meterTime(parser, QStringLiteral("start"));
}

// The addresses of --bus, each a primary address a meter may have; none without the option.
std::vector<uint8_t> busAddresses(const QCommandLineParser &parser) {
  std::vector<uint8_t> addresses;
  if (!parser.isSet(QStringLiteral("bus")))
    return addresses;
  for (const QString &word : parser.value(QStringLiteral("bus")).split(QLatin1Char(','))) {
    bool ok = false;
    const int address = word.trimmed().toInt(&ok);
    if (!ok || address < 0 || address > 250)
      throw UsageError("--bus takes primary addresses from 0 to 250 separated by commas");
    addresses.push_back(uint8_t(address));
  }
  return addresses;
}

MeterConfig meterConfig(const QCommandLineParser &parser) {
  if (!parser.isSet(QStringLiteral("address")) && !parser.isSet(QStringLiteral("bus")))
    throw UsageError("--address (or --bus) is required");
  if (!parser.isSet(QStringLiteral("number")))
    throw UsageError("--number is required");
  MeterConfig config;
  // 251 to 255 are reserved, secondary-addressing and broadcast addresses.
  config.address = uint8_t(number(parser, "address", 0, 250, 0));
  config.number = uint32_t(number(parser, "number", 0, 99999999, 0));
  config.energy = energyUnit(parser);
  config.days = int(number(parser, "days", 0, 100000, config.days));
  config.hours = int(number(parser, "hours", 0, 1000000, config.hours));
  config.channels = channels(parser);
  config.silent = parser.isSet(QStringLiteral("silent"));
  config.dropAfter = int(number(parser, "drop-after", 0, 1000000000, -1));
  config.noise = rate(parser, "noise");
  config.noiseSeed = uint32_t(number(parser, "seed", 0, 4294967295LL, 1));
  config.telegrams = int(number(parser, "telegrams", 1, 16, 1));
  config.answerSpreadMs = int(number(parser, "slow-answer", 0, 60000, 0));
  config.answerDelayMs = int(number(parser, "answer-delay", 0, 120000, 0));
  config.closeInAnswer = int(number(parser, "close-in-answer", 0, 1000000000, 0));
  config.start = startTime(parser);
  if (parser.isSet(QStringLiteral("impossible-date")))
    config.impossibleDateAt = meterTime(parser, QStringLiteral("impossible-date"));
  return config;
}

ModemSimulator::Behaviour modemBehaviour(const QCommandLineParser &parser) {
  using B = ModemSimulator::Behaviour;
  const B behaviours[] = {B::Busy, B::NoCarrier, B::NoDialtone, B::Dead, B::Garbage};
  B chosen = B::Connect;
  int count = 0;
  for (int k = 0; k < ModemOptions.size(); ++k)
    if (parser.isSet(ModemOptions[k])) {
      chosen = behaviours[k];
      ++count;
    }
  if (count > 1)
    throw UsageError("choose at most one of --busy, --no-carrier, --no-dialtone, --dead, --garbage");
  return chosen;
}

std::unique_ptr<Endpoint> endpoint(const QCommandLineParser &parser, bool modem) {
  const bool tcp = parser.isSet(QStringLiteral("tcp"));
  const bool pty = parser.isSet(QStringLiteral("pty"));
  if (tcp == pty)
    throw UsageError("choose one of --tcp PORT and --pty");
  if (modem && tcp)
    throw UsageError("the modem is reached over --pty only");
  if (pty)
    return std::make_unique<PtyEndpoint>();
  return std::make_unique<TcpEndpoint>(uint16_t(number(parser, "tcp", 0, 65535, 0)));
}

// The heat calculators of a made-up collector dump.
QByteArray collectorDump(const QCommandLineParser &parser) {
  MeterConfig first;
  first.address = 1;
  first.number = uint32_t(number(parser, "number", 0, 99999999, 10000001));
  first.energy = energyUnit(parser);
  first.days = int(number(parser, "days", 0, 100000, first.days));
  first.hours = int(number(parser, "hours", 0, 1000000, first.hours));
  first.channels = channels(parser);
  first.start = startTime(parser);
  const int meters = int(number(parser, "meters", 1, 10000, 1));
  if (first.number + uint32_t(meters - 1) > 99999999)
    throw UsageError("the serial numbers of the meters must stay within 8 digits");
  return buildCollectorDump(first, meters);
}

int runCollectorCommand(const QStringList &args) {
  const bool makeDump = args[1] == QLatin1String("make-dump");
  QCommandLineParser parser;
  for (const char *name :
       {"meters", "number", "energy", "days", "hours", "channels", "start", "out", "dump", "log", "baud", "pause-at"})
    parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
  for (const char *name : {"pty", "no-answer", "error-end", "endless"})
    parser.addOption(QCommandLineOption(QLatin1String(name)));
  if (!parser.parse(QStringList{args[0]} + args.mid(2)))
    throw UsageError(parser.errorText().toStdString());
  if (!parser.positionalArguments().isEmpty())
    throw UsageError("unexpected argument " + parser.positionalArguments().first().toStdString());

  if (makeDump) {
    if (!parser.isSet(QStringLiteral("out")))
      throw UsageError("--out FILE is required");
    QFile out(parser.value(QStringLiteral("out")));
    const QByteArray dump = collectorDump(parser);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(dump) != dump.size())
      throw std::runtime_error("cannot write " + out.fileName().toStdString() + ": " + out.errorString().toStdString());
    return 0;
  }

  if (!parser.isSet(QStringLiteral("pty")))
    throw UsageError("the collector is reached over --pty only");
  QByteArray memory;
  if (parser.isSet(QStringLiteral("dump"))) {
    QFile file(parser.value(QStringLiteral("dump")));
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot read " + file.fileName().toStdString() + ": " +
                               file.errorString().toStdString());
    memory = file.readAll();
  } else {
    memory = collectorDump(parser);
  }
  PtyEndpoint line;
  RequestLog log(parser.value(QStringLiteral("log")));
  LinePacer pacer(line, int(number(parser, "baud", 1, 4000000, 0)));
  CollectorSimulator collector(memory,
                               {parser.isSet(QStringLiteral("no-answer")), parser.isSet(QStringLiteral("error-end")),
                                qsizetype(number(parser, "pause-at", 0, 1LL << 40, -1)),
                                parser.isSet(QStringLiteral("endless"))},
                               pacer, log);
  std::printf("%s\n", line.address().toLocal8Bit().constData());
  std::fflush(stdout);
  runSimulator(line, collector);
}

int run(const QStringList &args) {
  if (args.size() >= 2 && (args[1] == QLatin1String("collector") || args[1] == QLatin1String("make-dump")))
    return runCollectorCommand(args);
  if (args.size() < 2 || (args[1] != QLatin1String("meter") && args[1] != QLatin1String("modem")))
    throw UsageError("name a device: meter, modem or collector, or make-dump");
  const bool modem = args[1] == QLatin1String("modem");
  QCommandLineParser parser;
  addOptions(parser);
  if (!parser.parse(QStringList{args[0]} + args.mid(2)))
    throw UsageError(parser.errorText().toStdString());
  if (!parser.positionalArguments().isEmpty())
    throw UsageError("unexpected argument " + parser.positionalArguments().first().toStdString());
  if (!modem)
    for (const QString &name : ModemOptions)
      if (parser.isSet(name))
        throw UsageError("--" + name.toStdString() + " belongs to the modem");

  const MeterConfig config = meterConfig(parser);
  if (modem && parser.isSet(QStringLiteral("bus")))
    throw UsageError("--bus belongs to the meter");
  const std::vector<uint8_t> bus = busAddresses(parser);
  if (!bus.empty() && (config.answerSpreadMs > 0 || config.answerDelayMs > 0 || config.closeInAnswer > 0))
    throw UsageError("--slow-answer, --answer-delay and --close-in-answer belong to a single meter, not to --bus");
  if (!bus.empty() && config.number + uint32_t(bus.size() - 1) > 99999999)
    throw UsageError("the serial numbers of the meters must stay within 8 digits");
  const ModemSimulator::Behaviour behaviour = modemBehaviour(parser);
  const std::unique_ptr<Endpoint> line = endpoint(parser, modem);
  RequestLog log(parser.value(QStringLiteral("log")));
  LinePacer pacer(*line, int(number(parser, "baud", 1, 4000000, 0)));
  MeterSimulator meter(config, pacer, log);
  std::unique_ptr<ModemSimulator> modemDevice;
  if (modem)
    modemDevice = std::make_unique<ModemSimulator>(behaviour, pacer, meter, log);
  std::unique_ptr<MeterBus> meterBus;
  if (!bus.empty())
    meterBus = std::make_unique<MeterBus>(config, bus, pacer, log);

  std::printf("%s\n", line->address().toLocal8Bit().constData());
  std::fflush(stdout);
  SimDevice &device = modemDevice ? static_cast<SimDevice &>(*modemDevice)
                      : meterBus  ? static_cast<SimDevice &>(*meterBus)
                                  : meter;
  std::optional<EchoingConverter> echoing;
  if (parser.isSet(QStringLiteral("echo")))
    echoing.emplace(device, pacer);
  runSimulator(*line, echoing ? static_cast<SimDevice &>(*echoing) : device);
}

} // namespace

int main(int argc, char *argv[]) {
  // The help's language files are found beside the program.
  const QCoreApplication application(argc, argv);
  QStringList args;
  for (int k = 0; k < argc; ++k)
    args << QString::fromLocal8Bit(argv[k]);
  if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
    std::fputs(SimUsage().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (args.contains(QLatin1String("--version"))) {
    std::puts("zrv2sim " ZRV2_VERSION);
    return 0;
  }
  try {
    return run(args);
  } catch (const UsageError &error) {
    std::fprintf(stderr, "zrv2sim: %s\n%s", error.what(), SimUsage().toLocal8Bit().constData());
    return ExitUsage;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "zrv2sim: %s\n", error.what());
    return ExitFailure;
  }
}
