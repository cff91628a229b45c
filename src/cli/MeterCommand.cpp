#include "MeterCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "MachineOutput.h"
#include "MeterExchange.h"
#include "ModemRows.h"
#include "Options.h"
#include "SubscriberRows.h"
#include "TAbstructCounter.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterParameters.h"
#include "UsageText.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

namespace {

// RDLIST in words: the three archive bytes of the configuration the last read brought.
QString archiveContentsText(int64_t rdList) {
  const auto byte = [rdList](int shift) { return QStringLiteral("0x%1").arg((quint64(rdList) >> shift) & 0xFF, 2, 16, QLatin1Char('0')); };
  const QString value = QStringLiteral("0x%1").arg(quint64(rdList), 6, 16, QLatin1Char('0'));
  const TLanguageManager &language = LanguageManager();
  if (rdList == 0)
    return language
        .Get(QStringLiteral("clMeterNoConfiguration"), QStringLiteral("%1 (конфигурация ещё не прочитана: в ведомости нет T5)"))
        .arg(value);
  return language
      .Get(QStringLiteral("clMeterArchiveBytes"),
           QStringLiteral("%1 (байты архивов последней прочитанной конфигурации: DSAR %2, TSAR %3, SSAR %4; T5 %5)"))
      .arg(value, byte(0), byte(8), byte(16),
           rdList & (1 << 12) ? language.Get(QStringLiteral("clMeterT5Present"), QStringLiteral("есть"))
                              : language.Get(QStringLiteral("clMeterT5Absent"), QStringLiteral("нет")));
}

// The keys of the subscriber texts, in the order of SubscriberFields.
const std::array<const char *, 8> kSubscriberKeys = {"subscriber", "subaddress", "subphone", "contract",
                                                     "flowmin",    "flowmax",    "channel1", "channel2"};

// The line keys of meter set with what they take, in the order the help lists them.
struct LineKey {
  const char *key;
  const char *valuesKey;
  const char *valuesRussian;
};
const std::array<LineKey, 17> kLineKeys = {{
    {"number", "clMeterNumberValues", "заводской номер из 1-10 цифр (0: взять номер самого прибора при чтении)"},
    {"address", "clMeterAddressValues", "первичный адрес M-Bus, целое число от 0 до 255"},
    {"secondary", "clMeterSecondaryValues",
     "вторичный адрес: 8 цифр номера, при желании -производитель-версия-среда (12345678-ABC-01-04); пусто: читать по первичному"},
    {"line", "clMeterLineValues", "serial, modem или tcp"},
    {"port", "clMeterPortValues", "имя последовательного порта, например ttyUSB0"},
    {"parity", "clValuesParity", "none, odd, even, mark или space"},
    {"databits", "clValuesDataBits", "5, 6, 7 или 8"},
    {"stopbits", "clValuesStopBits", "1, 1.5 или 2"},
    {"baud", "clValuesBaud", "стандартная скорость от 110 до 256000"},
    {"dtr", "clMeterDtrValues", "off, on или handshake"},
    {"rts", "clMeterRtsValues", "off, on, handshake или toggle"},
    {"phone", "clMeterPhoneValues", "номер для набора модемом, без пробелов и дефисов"},
    {"modem", "clMeterModemValues", "ID модема (см. zrv2cli modem list) или none"},
    {"ip", "clMeterIpValues", "адрес IPv4 или имя узла преобразователя"},
    {"tcpport", "clMeterTcpPortValues", "порт TCP преобразователя, целое число от 0 до 65535"},
    {"timeout", "clMeterTimeoutValues",
     "ожидание первого байта каждого ответа в мс, от 100 до 60000 (медленные преобразователи, GPRS); пусто или 0: обычное"},
    {"echo", "clMeterEchoValues",
     "auto (узнавать эхо запроса), on (преобразователь всегда возвращает запрос: отбрасывать его), off (ничего не отбрасывать)"},
}};

QStringList meterKeys() {
  QStringList keys;
  for (const LineKey &key : kLineKeys)
    keys << QLatin1String(key.key);
  for (const char *key : kSubscriberKeys)
    keys << QLatin1String(key);
  return keys;
}

QString meterUsage() {
  const TLanguageManager &language = LanguageManager();
  return UsageText({
      {"meter add [--type heat|collector] [--parent ID] [--name N]", {}},
      {"meter set ID KEY=VALUE...",
       language.Get(QStringLiteral("clMeterUsageKeys"), QStringLiteral("(параметры: %1)")).arg(meterKeys().join(QStringLiteral(", ")))},
      {"meter show ID [--format table|json]", {}},
      {"meter rename ID NAME", {}},
      {"meter move ID --place|--parent PLACE_ID", language.Get(QStringLiteral("clMeterUsageNoPlace"), QStringLiteral("(0: без места)"))},
      {"meter delete ID [--yes]",
       language.Get(QStringLiteral("clUsageDeleteRemark"), QStringLiteral("(без --yes: показать, что будет удалено)"))},
  });
}

} // namespace

QString MeterKeysHelp() {
  const TLanguageManager &language = LanguageManager();
  std::vector<KeyValues> keys;
  for (const LineKey &key : kLineKeys)
    keys.push_back({QLatin1String(key.key), language.Get(QLatin1String(key.valuesKey), QString::fromUtf8(key.valuesRussian))});
  const QString subscriberText =
      language.Get(QStringLiteral("clMeterSubscriberValues"), QStringLiteral("текст для заголовка ведомости"));
  for (const char *key : kSubscriberKeys)
    keys.push_back({QLatin1String(key), subscriberText});
  return KeyValuesText(language.Get(QStringLiteral("clMeterHelpKeys"), QStringLiteral("Параметры meter set:")), keys);
}

namespace {

int usage(const QString &why) {
  CliContext::fail(why % QLatin1Char('\n') % meterUsage());
  return ExitUsage;
}

QString addRefusal(const QString &arg) {
  return LanguageManager().Get(QStringLiteral("clMeterAddArgument"), QStringLiteral("meter add не принимает \"%1\"")).arg(arg);
}

int addMeter(CliContext &context, const QStringList &args) {
  int16_t type = ctHeatCalculator;
  int64_t parent = 0;
  QString name;
  for (int i = 0; i < args.size(); ++i) {
    const QString &option = args[i];
    if (i + 1 >= args.size())
      return usage(addRefusal(option));
    const QString value = args[++i];
    if (option == QLatin1String("--type")) {
      if (value == QLatin1String("heat"))
        type = ctHeatCalculator;
      else if (value == QLatin1String("collector"))
        type = ctCollector;
      else
        return usage(LanguageManager()
                         .Get(QStringLiteral("clMeterTypeValue"), QStringLiteral("--type: ожидается heat или collector, а не \"%1\""))
                         .arg(value));
    } else if (option == QLatin1String("--parent")) {
      const auto id = ParseId(value);
      if (!id)
        return usage(LanguageManager()
                         .Get(QStringLiteral("clParentNotAnId"), QStringLiteral("--parent: ожидается ID места, а не \"%1\""))
                         .arg(value));
      parent = *id;
    } else if (option == QLatin1String("--name")) {
      if (value.trimmed().isEmpty())
        return usage(LanguageManager().Get(QStringLiteral("clMeterEmptyName"), QStringLiteral("--name: имя не должно быть пустым")));
      name = value;
    } else {
      return usage(addRefusal(option));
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
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clMeterBadId"), QStringLiteral("\"%1\" — не ID прибора; см. zrv2cli tree")).arg(arg));
    return false;
  }
  if (!LoadCounterRow(db, *id, meter)) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clMeterNoSuchId"), QStringLiteral("прибора с ID %1 нет; см. zrv2cli tree")).arg(*id));
    return false;
  }
  if (meter.ctype == ctPlace) {
    CliContext::fail(LanguageManager().Get(QStringLiteral("clMeterIsPlace"), QStringLiteral("ID %1 — место, а не прибор")).arg(*id));
    return false;
  }
  return true;
}

QString lineText(int lineType) {
  const QString word = LineTypeWord(lineType);
  return word.isEmpty()
             ? LanguageManager().Get(QStringLiteral("clMeterUnknownLine"), QStringLiteral("%1 (читается как serial)")).arg(lineType)
             : word;
}

// lineText for programs: the same in every language.
QString machineLineText(int lineType) {
  const QString word = LineTypeWord(lineType);
  return word.isEmpty() ? QStringLiteral("%1 (read as serial)").arg(lineType) : word;
}

void showMeter(TCounterDB &db, const TCounterData &m) {
  const QDateTime never = ZeroDateTime();
  const TMeterExchange exchange = LoadMeterExchange(db, m.ID);
  const std::pair<const char *, QString> fields[] = {
      {"id", QString::number(m.ID)},
      {"parent", QString::number(m.node)},
      {"name", m.name},
      {"kind", CounterKindWord(m.ctype)},
      {"number", m.number},
      {"address", QString::number(m.address)},
      {"secondary", m.secondary},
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
      {"timeout", exchange.answerTimeoutMs > 0
                      ? QString::number(exchange.answerTimeoutMs)
                      : LanguageManager()
                            .Get(QStringLiteral("clMeterTimeoutDefault"), QStringLiteral("обычное (%1)"))
                            .arg(TAbstructCounter::ReceiveLimitMs)},
      {"echo", EchoModeWord(exchange.echo)},
      {"lastread", m.LastRead == never ? LanguageManager().Get(QStringLiteral("clMeterNeverRead"), QStringLiteral("ни разу"))
                                       : m.LastRead.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
      {"interval", LanguageManager()
                       .Get(QStringLiteral("clMeterInterval"), QStringLiteral("%1 (хранится с прибором; при чтении не используется)"))
                       .arg(m.ReadInterval)},
      {"rdlist", archiveContentsText(m.rdList)},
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
  const TMeterExchange exchange = LoadMeterExchange(db, m.ID);
  QJsonObject meter{
      {QStringLiteral("id"), qint64(m.ID)},
      {QStringLiteral("parent"), qint64(m.node)},
      {QStringLiteral("name"), m.name},
      {QStringLiteral("kind"), CounterKindWord(m.ctype)},
      {QStringLiteral("number"), QString(m.number)},
      {QStringLiteral("address"), int(m.address)},
      {QStringLiteral("secondary"), m.secondary.isEmpty() ? QJsonValue() : QJsonValue(m.secondary)},
      {QStringLiteral("line"), machineLineText(m.LineType)},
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
      // null: the reader's usual wait.
      {QStringLiteral("timeout"), exchange.answerTimeoutMs > 0 ? QJsonValue(exchange.answerTimeoutMs) : QJsonValue()},
      {QStringLiteral("echo"), EchoModeWord(exchange.echo)},
      {QStringLiteral("lastread"), MachineLocalTimeOrNull(m.LastRead, ZeroDateTime())},
      {QStringLiteral("interval"), qint64(m.ReadInterval)},
      {QStringLiteral("rdlist"), qint64(m.rdList)},
      {QStringLiteral("energy"), MachineEnergyUnit(m.EType)},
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
    return usage(LanguageManager().Get(QStringLiteral("clMeterShowArguments"), QStringLiteral("meter show принимает один ID прибора")));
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
  const auto bounded = [&](int kind, const QString &text, const QString &hint) -> MeterChange {
    const TParameterCheck check = CheckParameterText(kind, text);
    if (check == TParameterCheck::Accepted)
      return storeText(kind, text);
    if (check == TParameterCheck::NotHostAddress)
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterHostValue"),
                         QStringLiteral("%1: ожидается адрес IPv4, например 192.168.0.10, или имя узла, а не \"%2\""))
                    .arg(key, text);
    else
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterTextTooLong"), QStringLiteral("%1: не более %2 символов, а не \"%3\"; %4"))
                    .arg(key)
                    .arg(ParameterMaximum(kind))
                    .arg(text, hint);
    return {};
  };
  const auto numeric = [&](int kind) -> MeterChange {
    if (CheckParameterText(kind, value) == TParameterCheck::Accepted)
      return storeText(kind, value.trimmed());
    refusal = LanguageManager()
                  .Get(QStringLiteral("clMeterNumberValue"), QStringLiteral("%1: ожидается целое число от 0 до %2, а не \"%3\""))
                  .arg(key)
                  .arg(ParameterMaximum(kind))
                  .arg(value);
    return {};
  };
  const auto setting = [&](int kind, TSerialSetting which, const QString &accepted) -> MeterChange {
    const auto ordinal = SerialSettingFromWord(which, value);
    // "Custom" names no speed a line can be opened with.
    if (!ordinal || (which == TSerialSetting::BaudRate && *ordinal == brCustom)) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clValuesSettingValue"), QStringLiteral("%1: ожидается %2, а не \"%3\""))
                    .arg(key, accepted, value);
      return {};
    }
    if (!SerialSettingApplicable(which, *ordinal)) {
      const TLanguageManager &language = LanguageManager();
      refusal = language
                    .Get(QStringLiteral("clMeterModeMissing"),
                         QStringLiteral("%1 %2 нельзя задать порту %3: у его последовательного порта нет такого режима; "
                                        "возможны %4"))
                    .arg(key, SerialSettingWord(which, *ordinal), meter.comport.text(),
                         which == TSerialSetting::DTR
                             ? language.Get(QStringLiteral("clMeterDtrModes"), QStringLiteral("off или on"))
                             : language.Get(QStringLiteral("clMeterRtsModes"), QStringLiteral("off, on или handshake (RTS/CTS)")));
      return {};
    }
    return storeText(kind, SerialSettingLabel(which, *ordinal));
  };

  if (key == QLatin1String("number")) {
    // The read compares and adopts serial numbers as decimal integers of up to 10 digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(value).hasMatch()) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterSerialNumberValue"),
                         QStringLiteral("number: ожидается заводской номер из 1-10 цифр (0: взять номер самого прибора), "
                                        "а не \"%1\""))
                    .arg(value);
      return {};
    }
    return storeText(orNumber, value);
  }
  if (key == QLatin1String("address"))
    return numeric(orAddress);
  if (key == QLatin1String("tcpport"))
    return numeric(orTCPIPPort);
  if (key == QLatin1String("secondary")) {
    if (CheckParameterText(orSecondary, value) == TParameterCheck::Accepted)
      return storeText(orSecondary, value);
    refusal = LanguageManager()
                  .Get(QStringLiteral("clMeterSecondaryValue"),
                       QStringLiteral("secondary: ожидается 8 цифр номера, при желании -производитель-версия-среда "
                                      "(12345678, 12345678-ABC-01-04; пусто: читать по первичному адресу), а не \"%1\""))
                  .arg(value);
    return {};
  }
  if (key == QLatin1String("timeout")) {
    const std::optional<int> milliseconds = ParseAnswerTimeout(value);
    if (!milliseconds) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterTimeoutValue"),
                         QStringLiteral("timeout: ожидается время в мс от %1 до %2 (пусто или 0: обычное), а не \"%3\""))
                    .arg(MinAnswerTimeoutMs)
                    .arg(MaxAnswerTimeoutMs)
                    .arg(value);
      return {};
    }
    return [ms = *milliseconds](TCounterDB &database, TCounterData &meter) { StoreAnswerTimeout(database, meter.ID, ms); };
  }
  if (key == QLatin1String("echo")) {
    const std::optional<TEchoMode> mode = EchoModeFromWord(value);
    if (!mode) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterEchoValue"), QStringLiteral("echo: ожидается auto, on или off, а не \"%1\""))
                    .arg(value);
      return {};
    }
    return [mode = *mode](TCounterDB &database, TCounterData &meter) { StoreEchoMode(database, meter.ID, mode); };
  }
  if (key == QLatin1String("line")) {
    const auto line = LineTypeFromWord(value);
    if (!line) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterLineValue"), QStringLiteral("line: ожидается serial, modem или tcp, а не \"%1\""))
                    .arg(value);
      return {};
    }
    return storeText(orLineType, LineTypeLabel(*line));
  }
  if (key == QLatin1String("port"))
    return bounded(orCOMPort, PortName(value),
                   LanguageManager().Get(QStringLiteral("clMeterPortHint"),
                                         QStringLiteral("укажите имя так, как его показывает система, например ttyUSB0")));
  if (key == QLatin1String("phone"))
    return bounded(orPhone, value.trimmed(),
                   LanguageManager().Get(QStringLiteral("clMeterPhoneHint"), QStringLiteral("без пробелов и дефисов")));
  if (key == QLatin1String("ip"))
    return bounded(orTCPIP, value.trimmed(),
                   LanguageManager().Get(QStringLiteral("clMeterHostHint"),
                                         QStringLiteral("укажите адрес IPv4 или более короткое имя узла")));
  if (key == QLatin1String("parity"))
    return setting(orParity, TSerialSetting::Parity,
                   LanguageManager().Get(QStringLiteral("clValuesParity"), QStringLiteral("none, odd, even, mark или space")));
  if (key == QLatin1String("databits"))
    return setting(orDataBits, TSerialSetting::DataBits,
                   LanguageManager().Get(QStringLiteral("clValuesDataBits"), QStringLiteral("5, 6, 7 или 8")));
  if (key == QLatin1String("stopbits"))
    return setting(orStopBits, TSerialSetting::StopBits,
                   LanguageManager().Get(QStringLiteral("clValuesStopBits"), QStringLiteral("1, 1.5 или 2")));
  if (key == QLatin1String("baud"))
    return setting(orBoudRate, TSerialSetting::BaudRate,
                   LanguageManager().Get(QStringLiteral("clValuesBaud"),
                                         QStringLiteral("стандартная скорость от 110 до 256000")));
  if (key == QLatin1String("dtr"))
    return setting(orDTR, TSerialSetting::DTR,
                   LanguageManager().Get(QStringLiteral("clMeterDtrValues"), QStringLiteral("off, on или handshake")));
  if (key == QLatin1String("rts"))
    return setting(orRTS, TSerialSetting::RTS,
                   LanguageManager().Get(QStringLiteral("clMeterRtsValues"), QStringLiteral("off, on, handshake или toggle")));
  for (size_t i = 0; i < SubscriberFields.size(); ++i) {
    if (key != QLatin1String(kSubscriberKeys[i]))
      continue;
    const TSubscriberField &field = SubscriberFields[i];
    const QString text = value.trimmed();
    if (text.size() > field.maxLength) {
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterSubscriberTooLong"), QStringLiteral("%1: не более %2 символов, а не %3"))
                    .arg(key)
                    .arg(field.maxLength)
                    .arg(text.size());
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
      refusal = LanguageManager()
                    .Get(QStringLiteral("clMeterModemValue"),
                         QStringLiteral("modem: ожидается ID модема (см. zrv2cli modem list) или none, а не \"%1\""))
                    .arg(value);
      return {};
    }
    return [modem = *id](TCounterDB &database, TCounterData &meter) { SetCounterLineID(database, meter, modem); };
  }
  refusal = LanguageManager()
                .Get(QStringLiteral("clMeterUnknownKey"), QStringLiteral("неизвестный параметр \"%1\"; параметры: %2"))
                .arg(key, meterKeys().join(QStringLiteral(", ")));
  return {};
}

int setCommand(CliContext &context, const QStringList &args) {
  if (args.size() < 2)
    return usage(LanguageManager().Get(QStringLiteral("clMeterSetArguments"),
                                       QStringLiteral("meter set принимает ID прибора и хотя бы одну пару KEY=VALUE")));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  // Every value is checked before the first is written, so a refused one leaves the row as it was.
  std::vector<MeterChange> changes;
  for (const QString &arg : args.mid(1)) {
    QString key, value, refusal;
    if (!SplitKeyValue(arg, key, value))
      return usage(NotKeyValueText(arg));
    MeterChange change = checkChange(db, meter, key, value, refusal);
    if (!change) {
      CliContext::fail(NothingWrittenText(refusal));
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
    return usage(LanguageManager().Get(QStringLiteral("clMeterRenameArguments"),
                                       QStringLiteral("meter rename принимает ID прибора и непустое имя")));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter))
    return ExitUsage;
  const bool renamed = RenameCounter(db, meter.ID, args[1]);
  const QString result = renamed ? LanguageManager().Get(QStringLiteral("clMeterRenamed"), QStringLiteral("прибор переименован"))
                                 : LanguageManager().Get(QStringLiteral("clMeterNameUnchanged"),
                                                         QStringLiteral("без изменений: у прибора уже это имя"));
  std::printf("%s\n", result.toLocal8Bit().constData());
  return ExitOk;
}

int moveCommand(CliContext &context, const QStringList &args) {
  // --parent as in meter add, --place as it was first written: one option under both names.
  if (args.size() != 3 || (args[1] != QLatin1String("--place") && args[1] != QLatin1String("--parent")))
    return usage(LanguageManager().Get(QStringLiteral("clMeterMoveArguments"),
                                       QStringLiteral("meter move принимает ID прибора и --place (или --parent) PLACE_ID")));
  const auto place = ParseId(args[2]);
  if (!place)
    return usage(LanguageManager()
                     .Get(QStringLiteral("clMeterPlaceValue"), QStringLiteral("%1: ожидается ID места или 0, а не \"%2\""))
                     .arg(args[1], args[2]));
  TInterbaseDB &db = context.database();
  TCounterData meter;
  if (!loadMeter(db, args[0], meter) || !CheckParentPlace(db, *place, args[1] == QLatin1String("--parent") ? "--parent" : "--place"))
    return ExitUsage;
  MoveCounter(db, meter.ID, *place);
  return ExitOk;
}

int deleteCommand(CliContext &context, const QStringList &args) {
  QStringList rest = args;
  const bool confirmed = TakeFlag(rest, "--yes");
  if (rest.size() != 1)
    return usage(LanguageManager().Get(QStringLiteral("clMeterDeleteArguments"),
                                       QStringLiteral("meter delete принимает один ID прибора и --yes")));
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
  return usage(sub.isEmpty() ? LanguageManager().Get(QStringLiteral("clMeterNoAction"),
                                                     QStringLiteral("команде meter нужно add, set, show, rename, move или delete"))
                             : LanguageManager()
                                   .Get(QStringLiteral("clMeterUnknownAction"), QStringLiteral("meter: неизвестное действие \"%1\""))
                                   .arg(sub));
}
