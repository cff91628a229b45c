#include "OptionsCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "Enumerations.h"
#include "Options.h"
#include "TLanguageManager.h"
#include "TInterbaseDB.h"
#include "TMeterParameters.h"

#include <QTextStream>
#include <functional>
#include <optional>

namespace {

const QStringList kParityNames = {"none", "odd", "even", "mark", "space"};
const QStringList kDataBitNames = {"5", "6", "7", "8"};
const QStringList kStopBitNames = {"1", "1.5", "2"};
const QStringList kTimeUnitNames = {"hours", "days"};
const QStringList kReadNames = {"current", "daily", "hourly"};

QStringList baudRateNames() {
  QStringList names;
  for (int i = 0; i < SerialSettingCount(TSerialSetting::BaudRate); ++i)
    names << SerialSettingLabel(TSerialSetting::BaudRate, i).toLower();
  return names;
}

std::optional<int> choice(const QStringList &names, const QString &value) {
  const qsizetype index = names.indexOf(value.toLower());
  return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

std::optional<int> number(const QString &value, int low, int high) {
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok && n >= low && n <= high ? std::optional<int>(n) : std::nullopt;
}

QString readsText(int reads) {
  QStringList parts;
  for (int bit = 0; bit < kReadNames.size(); ++bit)
    if (reads & (1 << bit))
      parts << kReadNames[bit];
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('+'));
}

std::optional<int> parseReads(const QString &value) {
  if (auto n = number(value, 0, 7))
    return n;
  if (value.toLower() == QLatin1String("none"))
    return 0;
  int reads = 0;
  for (const QString &part : value.split(QLatin1Char('+'))) {
    const auto bit = choice(kReadNames, part.trimmed());
    if (!bit)
      return std::nullopt;
    reads |= 1 << *bit;
  }
  return reads;
}

struct OptionKey {
  const char *key;
  const char *accepted;                               // what the key accepts, for error messages
  std::function<QString()> show;
  std::function<bool(const QString &)> set;           // false: value refused
};

template <typename Field>
std::function<bool(const QString &)> setChoice(Field &field, const QStringList &names) {
  return [&field, names](const QString &value) {
    const auto index = choice(names, value);
    if (index)
      field = static_cast<Field>(*index);
    return index.has_value();
  };
}

// DTR and RTS take the words of meter set, and only the modes a port can be driven in.
template <typename Field>
std::function<bool(const QString &)> setLineControl(Field &field, TSerialSetting kind) {
  return [&field, kind](const QString &value) {
    const auto mode = SerialSettingFromWord(kind, value);
    if (!mode || !SerialSettingApplicable(kind, *mode))
      return false;
    field = static_cast<Field>(*mode);
    return true;
  };
}

template <typename Field>
std::function<bool(const QString &)> setNumber(Field &field, int low, int high) {
  return [&field, low, high](const QString &value) {
    const auto n = number(value, low, high);
    if (n)
      field = static_cast<Field>(*n);
    return n.has_value();
  };
}

const std::vector<OptionKey> &optionKeys() {
  static const std::vector<OptionKey> keys = {
      {"reads", "a sum of current, daily and hourly joined by +, none, or 0 to 7",
       [] { return readsText(ZRV2Opt.Reads); },
       [](const QString &value) {
         const auto reads = parseReads(value);
         if (reads)
           ZRV2Opt.Reads = uint8_t(*reads);
         return reads.has_value();
       }},
      {"rounding", "0, 1 or 2 decimals", [] { return QString::number(Opt.fTruncall); },
       setNumber(Opt.fTruncall, 0, 2)},
      {"time-unit", "hours or days", [] { return kTimeUnitNames[Opt.TType]; }, setChoice(Opt.TType, kTimeUnitNames)},
      {"day-limit", "a whole number from 0", [] { return QString::number(ZRV2Opt.DayLimit); },
       setNumber(ZRV2Opt.DayLimit, 0, 1000000)},
      {"hour-limit", "a whole number from 0", [] { return QString::number(ZRV2Opt.HourLimit); },
       setNumber(ZRV2Opt.HourLimit, 0, 1000000)},
      {"port", "a serial port name of at most 12 characters as the system lists it, such as ttyUSB0",
       [] { return ZRV2Opt.COMPort.text(); },
       [](const QString &value) {
         const QString port = PortName(value);
         if (port.isEmpty() || port.length() > MaxPortName)
           return false;
         ZRV2Opt.COMPort = port;
         return true;
       }},
      {"parity", "none, odd, even, mark or space", [] { return kParityNames.value(ZRV2Opt.parity); },
       setChoice(ZRV2Opt.parity, kParityNames)},
      {"data-bits", "5, 6, 7 or 8", [] { return kDataBitNames.value(ZRV2Opt.DataBits); },
       setChoice(ZRV2Opt.DataBits, kDataBitNames)},
      {"stop-bits", "1, 1.5 or 2", [] { return kStopBitNames.value(ZRV2Opt.StopBits); },
       setChoice(ZRV2Opt.StopBits, kStopBitNames)},
      {"baud-rate", "110 to 256000 (a standard speed)",
       [] { return SerialSettingLabel(TSerialSetting::BaudRate, ZRV2Opt.BoudRate); },
       setChoice(ZRV2Opt.BoudRate, baudRateNames())},
      {"dtr", "off or on (disable or enable); a serial port here has no DTR handshake",
       [] { return SerialSettingWord(TSerialSetting::DTR, ZRV2Opt.DTR); }, setLineControl(ZRV2Opt.DTR, TSerialSetting::DTR)},
      {"rts", "off, on or handshake (disable, enable; RTS/CTS); a serial port here has no RTS toggle",
       [] { return SerialSettingWord(TSerialSetting::RTS, ZRV2Opt.RTS); }, setLineControl(ZRV2Opt.RTS, TSerialSetting::RTS)},
      // The interface language of the windows: the name a language file gives itself.
      {"language", "the name of one of the program's language files (English, Русский)", [] { return Opt.Lang; },
       [](const QString &value) {
         if (!LanguageManager().FileList().contains(value))
           return false;
         Opt.Lang = value;
         return true;
       }},
  };
  return keys;
}

const OptionKey *findKey(const QString &key) {
  for (const OptionKey &option : optionKeys())
    if (key == QLatin1String(option.key))
      return &option;
  return nullptr;
}

QString knownKeys() {
  QStringList names;
  for (const OptionKey &option : optionKeys())
    names << QLatin1String(option.key);
  return names.join(QStringLiteral(", "));
}

void printOptions() {
  QTextStream out(stdout);
  for (const OptionKey &option : optionKeys())
    out << QString::fromLatin1(option.key).leftJustified(11) << " = " << option.show() << '\n';
}

} // namespace

int runOptionsCommand(CliContext &context, const QStringList &args) {
  TInterbaseDB &db = context.database();
  LoadOptions(db);
  if (args.isEmpty()) {
    printOptions();
    return ExitOk;
  }
  for (const QString &arg : args) {
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    const QString key = arg.left(equals);
    const OptionKey *option = equals > 0 ? findKey(key) : nullptr;
    if (!option) {
      CliContext::fail(QStringLiteral("unknown option \"%1\"; the options are %2, each given as KEY=VALUE")
                           .arg(key, knownKeys()));
      return ExitUsage;
    }
    const QString value = arg.mid(equals + 1);
    if (option->set(value))
      continue;
    CliContext::fail(QStringLiteral("option %1 does not take \"%2\"; it takes %3")
                         .arg(key, value, QLatin1String(option->accepted)));
    return ExitUsage;
  }
  ZRV2ReadOpt = ZRV2Opt;
  SaveOptions(db);
  printOptions();
  return ExitOk;
}
