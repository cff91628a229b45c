#include "MeterCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "MachineOutput.h"
#include "ModemRows.h"
#include "Options.h"
#include "SubscriberRows.h"
#include "TInterbaseDB.h"
#include "TMeterParameters.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

namespace {

// The keys of the subscriber texts, in the order of SubscriberFields.
const std::array<const char *, 8> kSubscriberKeys = {"subscriber", "subaddress", "subphone", "contract",
                                                     "flowmin",    "flowmax",    "channel1", "channel2"};

const char kMeterUsage[] =
    "usage: zrv2cli meter add [--type heat|collector] [--parent ID] [--name N]\n"
    "       zrv2cli meter set ID KEY=VALUE...   (keys: number, address, line, port, parity, databits,\n"
    "                                          stopbits, baud, dtr, rts, phone, modem, ip, tcpport;\n"
    "                                          for the statement: subscriber, subaddress, subphone,\n"
    "                                          contract, flowmin, flowmax, channel1, channel2)\n"
    "       zrv2cli meter show ID [--format table|json]\n"
    "       zrv2cli meter rename ID NAME\n"
    "       zrv2cli meter move ID --place PLACE_ID   (0: no place)\n"
    "       zrv2cli meter delete ID [--yes]   (without --yes: print what would go)";

int usage(const QString &why) {
  CliContext::fail(why % QLatin1Char('\n') % QLatin1String(kMeterUsage));
  return ExitUsage;
}

int addMeter(CliContext &context, const QStringList &args) {
  int16_t type = ctHeatCalculator;
  int64_t parent = 0;
  QString name;
  for (int i = 0; i < args.size(); ++i) {
    const QString &option = args[i];
    if (i + 1 >= args.size())
      return usage(QStringLiteral("meter add does not take \"%1\"").arg(option));
    const QString value = args[++i];
    if (option == QLatin1String("--type")) {
      if (value == QLatin1String("heat"))
        type = ctHeatCalculator;
      else if (value == QLatin1String("collector"))
        type = ctCollector;
      else
        return usage(QStringLiteral("--type takes heat or collector, not \"%1\"").arg(value));
    } else if (option == QLatin1String("--parent")) {
      const auto id = ParseId(value);
      if (!id)
        return usage(QStringLiteral("--parent takes the ID of a place, not \"%1\"").arg(value));
      parent = *id;
    } else if (option == QLatin1String("--name")) {
      if (value.trimmed().isEmpty())
        return usage(QStringLiteral("--name takes a name that is not empty"));
      name = value;
    } else {
      return usage(QStringLiteral("meter add does not take \"%1\"").arg(option));
    }
  }
  TInterbaseDB &db = context.database();
  if (!CheckParentPlace(db, parent))
    return ExitUsage;
  // New meters take the saved port defaults.
  LoadOptions(db);
  if (!name.isNull())
    NewCounterName = name;
  // Serial number "0" makes the first read adopt the device's own number and address.
  std::printf("%lld\n", static_cast<long long>(InsertNewCounter(db, type, QStringLiteral("0"), parent)));
  return ExitOk;
}

// Loads the meter of an ID argument; prints why not and returns false for a bad ID or a place.
bool loadMeter(TCounterDB &db, const QString &arg, TCounterData &meter) {
  const auto id = ParseId(arg);
  if (!id) {
    CliContext::fail(QStringLiteral("\"%1\" is no meter ID; see zrv2cli tree").arg(arg));
    return false;
  }
  if (!LoadCounterRow(db, *id, meter)) {
    CliContext::fail(QStringLiteral("there is no meter with ID %1; see zrv2cli tree").arg(*id));
    return false;
  }
  if (meter.ctype == ctPlace) {
    CliContext::fail(QStringLiteral("ID %1 is a place, not a meter").arg(*id));
    return false;
  }
  return true;
}

QString lineText(int lineType) {
  const QString word = LineTypeWord(lineType);
  return word.isEmpty() ? QStringLiteral("%1 (read as serial)").arg(lineType) : word;
}

void showMeter(TCounterDB &db, const TCounterData &m) {
  const QDateTime never = ZeroDateTime();
  const std::pair<const char *, QString> fields[] = {
      {"id", QString::number(m.ID)},
      {"parent", QString::number(m.node)},
      {"name", m.name},
      {"kind", CounterKindWord(m.ctype)},
      {"number", m.number},
      {"address", QString::number(m.address)},
      {"line", lineText(m.LineType)},
      {"modem", QString::number(m.LineID) % QStringLiteral(" (") % ModemName(db, m.LineID) % QLatin1Char(')')},
      {"phone", m.phone},
      {"port", m.comport},
      {"parity", SerialSettingWord(TSerialSetting::Parity, m.parity)},
      {"databits", SerialSettingWord(TSerialSetting::DataBits, m.databits)},
      {"stopbits", SerialSettingWord(TSerialSetting::StopBits, m.stopbits)},
      {"baud", SerialSettingWord(TSerialSetting::BaudRate, m.boudrate)},
      {"dtr", SerialSettingWord(TSerialSetting::DTR, m.dtr)},
      {"rts", SerialSettingWord(TSerialSetting::RTS, m.rts)},
      {"ip", m.TCPIP},
      {"tcpport", QString::number(m.TCPIPPort)},
      {"lastread", m.LastRead == never ? QStringLiteral("never") : m.LastRead.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
      {"interval", QString::number(m.ReadInterval)},
      {"rdlist", QStringLiteral("0x%1").arg(quint64(m.rdList), 6, 16, QLatin1Char('0'))},
      {"energy", QString::number(m.EType) % QStringLiteral(" (") % EnergyUnitLabel(m.EType).trimmed() % QLatin1Char(')')},
  };
  QTextStream out(stdout);
  for (const auto &[key, value] : fields)
    out << QString::fromLatin1(key).leftJustified(11) << value << '\n';
  const TSubscriber subscriber = LoadSubscriber(db, m.ID);
  for (size_t i = 0; i < SubscriberFields.size(); ++i)
    out << QString::fromLatin1(kSubscriberKeys[i]).leftJustified(11) << subscriber.*SubscriberFields[i].member << '\n';
}

// A serial setting's label as a number where it is one (data bits, stop bits, speed).
QJsonValue settingValue(TSerialSetting kind, int ordinal) {
  const QString word = SerialSettingWord(kind, ordinal);
  bool number = false;
  const double value = word.toDouble(&number);
  return number ? QJsonValue(value) : QJsonValue(word);
}

// The fields of showMeter under the same keys; IDs and counts as numbers, the energy as its unit.
void showMeterJson(TCounterDB &db, const TCounterData &m) {
  QJsonObject meter{
      {QStringLiteral("id"), qint64(m.ID)},
      {QStringLiteral("parent"), qint64(m.node)},
      {QStringLiteral("name"), m.name},
      {QStringLiteral("kind"), CounterKindWord(m.ctype)},
      {QStringLiteral("number"), QString(m.number)},
      {QStringLiteral("address"), int(m.address)},
      {QStringLiteral("line"), lineText(m.LineType)},
      {QStringLiteral("modem"), qint64(m.LineID)},
      {QStringLiteral("modemname"), ModemName(db, m.LineID)},
      {QStringLiteral("phone"), QString(m.phone)},
      {QStringLiteral("port"), QString(m.comport)},
      {QStringLiteral("parity"), SerialSettingWord(TSerialSetting::Parity, m.parity)},
      {QStringLiteral("databits"), settingValue(TSerialSetting::DataBits, m.databits)},
      {QStringLiteral("stopbits"), settingValue(TSerialSetting::StopBits, m.stopbits)},
      {QStringLiteral("baud"), settingValue(TSerialSetting::BaudRate, m.boudrate)},
      {QStringLiteral("dtr"), SerialSettingWord(TSerialSetting::DTR, m.dtr)},
      {QStringLiteral("rts"), SerialSettingWord(TSerialSetting::RTS, m.rts)},
      {QStringLiteral("ip"), QString(m.TCPIP)},
      {QStringLiteral("tcpport"), int(m.TCPIPPort)},
      {QStringLiteral("lastread"), MachineTimeOrNull(m.LastRead, ZeroDateTime())},
      {QStringLiteral("interval"), qint64(m.ReadInterval)},
      {QStringLiteral("rdlist"), qint64(m.rdList)},
      {QStringLiteral("energy"), EnergyUnitLabel(m.EType).trimmed()},
  };
  const TSubscriber subscriber = LoadSubscriber(db, m.ID);
  for (size_t i = 0; i < SubscriberFields.size(); ++i)
    meter.insert(QLatin1String(kSubscriberKeys[i]), subscriber.*SubscriberFields[i].member);
  PrintJson(meter);
}

int showCommand(CliContext &context, const QStringList &arguments) {
  QStringList args = arguments;
  OutputFormat format = OutputFormat::Table;
  const QString problem = TakeFormatOption(args, format);
  if (!problem.isEmpty())
    return usage(problem);
  if (args.size() != 1)
    return usage(QStringLiteral("meter show takes one meter ID"));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  if (format == OutputFormat::Json)
    showMeterJson(db, meter);
  else
    showMeter(db, meter);
  return ExitOk;
}

// One checked KEY=VALUE: writes its change to the meter's record and row.
using MeterChange = std::function<void(TCounterDB &, TCounterData &)>;

MeterChange storeText(int kind, const QString &text) {
  return [kind, text](TCounterDB &db, TCounterData &meter) { StoreParameter(db, meter, kind, text); };
}

// The change a KEY=VALUE for `meter` asks for, or an empty function with `refusal` saying why not.
MeterChange checkChange(TCounterDB &db, const TCounterData &meter, const QString &key, const QString &value,
                        QString &refusal) {
  // Texts the record keeps in a bounded field: a longer one would be cut and the cut one used.
  const auto bounded = [&](int kind, const QString &text, const char *hint) -> MeterChange {
    const TParameterCheck check = CheckParameterText(kind, text);
    if (check == TParameterCheck::Accepted)
      return storeText(kind, text);
    if (check == TParameterCheck::NotHostAddress)
      refusal = QStringLiteral("%1 takes an IPv4 address such as 192.168.0.10 or a host name, not \"%2\"").arg(key, text);
    else
      refusal = QStringLiteral("%1 takes at most %2 characters, not \"%3\"; %4")
                    .arg(key)
                    .arg(ParameterMaximum(kind))
                    .arg(text, QLatin1String(hint));
    return {};
  };
  const auto numeric = [&](int kind) -> MeterChange {
    if (CheckParameterText(kind, value) == TParameterCheck::Accepted)
      return storeText(kind, value.trimmed());
    refusal = QStringLiteral("%1 takes a whole number from 0 to %2, not \"%3\"").arg(key).arg(ParameterMaximum(kind)).arg(value);
    return {};
  };
  const auto setting = [&](int kind, TSerialSetting which, const char *accepted) -> MeterChange {
    const auto ordinal = SerialSettingFromWord(which, value);
    // "Custom" names no speed a line can be opened with.
    if (!ordinal || (which == TSerialSetting::BaudRate && *ordinal == brCustom)) {
      refusal = QStringLiteral("%1 takes %2, not \"%3\"").arg(key, QLatin1String(accepted), value);
      return {};
    }
    if (!SerialSettingApplicable(which, *ordinal)) {
      refusal = QStringLiteral("%1 %2 cannot be applied to port %3: its serial port has no such mode; take %4")
                    .arg(key, SerialSettingWord(which, *ordinal), meter.comport.text(),
                         QLatin1String(which == TSerialSetting::DTR ? "off or on" : "off, on or handshake (RTS/CTS)"));
      return {};
    }
    return storeText(kind, SerialSettingLabel(which, *ordinal));
  };

  if (key == QLatin1String("number")) {
    // The read compares and adopts serial numbers as decimal integers of up to 10 digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(value).hasMatch()) {
      refusal = QStringLiteral("number takes a serial number of 1 to 10 digits (0: take the device's own), not \"%1\"")
                    .arg(value);
      return {};
    }
    return storeText(orNumber, value);
  }
  if (key == QLatin1String("address"))
    return numeric(orAddress);
  if (key == QLatin1String("tcpport"))
    return numeric(orTCPIPPort);
  if (key == QLatin1String("line")) {
    const auto line = LineTypeFromWord(value);
    if (!line) {
      refusal = QStringLiteral("line takes serial, modem or tcp, not \"%1\"").arg(value);
      return {};
    }
    return storeText(orLineType, LineTypeLabel(*line));
  }
  if (key == QLatin1String("port"))
    return bounded(orCOMPort, PortName(value), "give the name as the system lists it, such as ttyUSB0");
  if (key == QLatin1String("phone"))
    return bounded(orPhone, value.trimmed(), "leave out blanks and dashes");
  if (key == QLatin1String("ip"))
    return bounded(orTCPIP, value.trimmed(), "give the IPv4 address or a shorter host name");
  if (key == QLatin1String("parity"))
    return setting(orParity, TSerialSetting::Parity, "none, odd, even, mark or space");
  if (key == QLatin1String("databits"))
    return setting(orDataBits, TSerialSetting::DataBits, "5, 6, 7 or 8");
  if (key == QLatin1String("stopbits"))
    return setting(orStopBits, TSerialSetting::StopBits, "1, 1.5 or 2");
  if (key == QLatin1String("baud"))
    return setting(orBoudRate, TSerialSetting::BaudRate, "a standard speed from 110 to 256000");
  if (key == QLatin1String("dtr"))
    return setting(orDTR, TSerialSetting::DTR, "off, on or handshake");
  if (key == QLatin1String("rts"))
    return setting(orRTS, TSerialSetting::RTS, "off, on, handshake or toggle");
  for (size_t i = 0; i < SubscriberFields.size(); ++i) {
    if (key != QLatin1String(kSubscriberKeys[i]))
      continue;
    const TSubscriberField &field = SubscriberFields[i];
    const QString text = value.trimmed();
    if (text.size() > field.maxLength) {
      refusal = QStringLiteral("%1 takes at most %2 characters, not %3").arg(key).arg(field.maxLength).arg(text.size());
      return {};
    }
    return [&field, text](TCounterDB &database, TCounterData &meter) {
      TSubscriber subscriber = LoadSubscriber(database, meter.ID);
      subscriber.*field.member = text;
      SaveSubscriber(database, meter.ID, subscriber);
    };
  }
  if (key == QLatin1String("modem")) {
    if (value == QLatin1String("none") || value == QLatin1String("0"))
      return [](TCounterDB &database, TCounterData &meter) { SetCounterLineID(database, meter, 0); };
    const auto id = ParseId(value);
    const auto modems = LoadModems(db);
    const bool known =
        id && std::any_of(modems.begin(), modems.end(), [&](const TModemRow &modem) { return modem.ID == *id; });
    if (!known) {
      refusal = QStringLiteral("modem takes the ID of a modem (see zrv2cli modem list) or none, not \"%1\"").arg(value);
      return {};
    }
    return [modem = *id](TCounterDB &database, TCounterData &meter) { SetCounterLineID(database, meter, modem); };
  }
  refusal = QStringLiteral("unknown key \"%1\"; the keys are number, address, line, port, parity, databits, "
                           "stopbits, baud, dtr, rts, phone, modem, ip, tcpport, subscriber, subaddress, "
                           "subphone, contract, flowmin, flowmax, channel1 and channel2")
                .arg(key);
  return {};
}

int setCommand(CliContext &context, const QStringList &args) {
  if (args.size() < 2)
    return usage(QStringLiteral("meter set takes a meter ID and at least one KEY=VALUE"));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  // Every value is checked before the first is written, so a refused one leaves the row as it was.
  std::vector<MeterChange> changes;
  for (const QString &arg : args.mid(1)) {
    QString key, value, refusal;
    if (!SplitKeyValue(arg, key, value))
      return usage(QStringLiteral("\"%1\" is not KEY=VALUE").arg(arg));
    MeterChange change = checkChange(db, meter, key, value, refusal);
    if (!change) {
      CliContext::fail(refusal % QStringLiteral("; nothing was written"));
      return ExitUsage;
    }
    changes.push_back(std::move(change));
  }
  for (const MeterChange &change : changes)
    change(db, meter);
  // Shown as stored, which is what the tree and the next read will load.
  LoadCounterRow(db, meter.ID, meter);
  showMeter(db, meter);
  return ExitOk;
}

int renameCommand(CliContext &context, const QStringList &args) {
  if (args.size() != 2 || args[1].trimmed().isEmpty())
    return usage(QStringLiteral("meter rename takes a meter ID and a name that is not empty"));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  const bool renamed = RenameCounter(db, meter.ID, args[1]);
  std::printf("%s\n", renamed ? "renamed" : "unchanged: the meter has that name already");
  return ExitOk;
}

int moveCommand(CliContext &context, const QStringList &args) {
  if (args.size() != 3 || args[1] != QLatin1String("--place"))
    return usage(QStringLiteral("meter move takes a meter ID and --place PLACE_ID"));
  const auto place = ParseId(args[2]);
  if (!place)
    return usage(QStringLiteral("--place takes the ID of a place or 0, not \"%1\"").arg(args[2]));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter) || !CheckParentPlace(db, *place, "--place"))
    return ExitUsage;
  MoveCounter(db, meter.ID, *place);
  return ExitOk;
}

int deleteCommand(CliContext &context, const QStringList &args) {
  QStringList rest = args;
  const bool confirmed = TakeFlag(rest, "--yes");
  if (rest.size() != 1)
    return usage(QStringLiteral("meter delete takes one meter ID and --yes"));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, rest[0], meter))
    return ExitUsage;
  if (!ConfirmDeletion(db, {{meter.ID, int16_t(meter.ctype), meter.name}}, confirmed))
    return ExitUsage;
  DeleteCounter(db, meter.ID);
  return ExitOk;
}

} // namespace

int runMeterCommand(CliContext &context, const QStringList &args) {
  const QString sub = args.value(0);
  if (sub == QLatin1String("add"))
    return addMeter(context, args.mid(1));
  if (sub == QLatin1String("set"))
    return setCommand(context, args.mid(1));
  if (sub == QLatin1String("show"))
    return showCommand(context, args.mid(1));
  if (sub == QLatin1String("rename"))
    return renameCommand(context, args.mid(1));
  if (sub == QLatin1String("move"))
    return moveCommand(context, args.mid(1));
  if (sub == QLatin1String("delete"))
    return deleteCommand(context, args.mid(1));
  return usage(sub.isEmpty() ? QStringLiteral("meter needs add, set, show, rename, move or delete")
                             : QStringLiteral("meter does not know \"%1\"").arg(sub));
}
