/*
 * Shows and changes the program options held in Opt and ZRV2Opt. One table, built by optionKeys,
 * ties each key to its description, a function that shows the value and one that checks and sets
 * it; lookup, listing, help and error texts all work from that table. runOptionsCommand applies
 * the arguments to the objects in memory one after another, and saves the differences only when
 * all were accepted. It then reloads the options and prints them.
 */
#include "OptionsCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "Enumerations.h"
#include "Options.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TMeterParameters.h"
#include "UsageText.h"

#include <QTextStream>
#include <functional>
#include <optional>

namespace {

// In this list and the next three, the position of a name is the number stored in the option:
// "even" is 2 and "1.5" is 1. Reordering a list would change the meaning of stored values. Names
// must be lower case, because choice lowers only the typed value.
const QStringList kParityNames = {"none", "odd", "even", "mark", "space"};
const QStringList kDataBitNames = {"5", "6", "7", "8"};
const QStringList kStopBitNames = {"1", "1.5", "2"};
const QStringList kTimeUnitNames = {"hours", "days"};
// The position here is a bit number in Reads: current is 1, daily 2 and hourly 4.
const QStringList kReadNames = {"current", "daily", "hourly"};

// Built in index order, so a position in the list is also the index of the baud rate setting.
// Labels are lowered to suit choice.
QStringList baudRateNames() {
  QStringList names;
  for (int i = 0; i < SerialSettingCount(TSerialSetting::BaudRate); ++i)
    names << SerialSettingLabel(TSerialSetting::BaudRate, i).toLower();
  return names;
}

// Returns the position of the value in the list, ignoring the case of what was typed, or nothing
// if it is absent.
std::optional<int> choice(const QStringList &names, const QString &value) {
  const qsizetype index = names.indexOf(value.toLower());
  return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

// Both limits are allowed. Empty text, a fraction or a number too large for int fails the
// conversion and gives nothing.
std::optional<int> number(const QString &value, int low, int high) {
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok && n >= low && n <= high ? std::optional<int>(n) : std::nullopt;
}

// Turns the bits into words: 5 is 1 + 4 and becomes "current+hourly", and 0 becomes "none".
QString readsText(int reads) {
  QStringList parts;
  for (int bit = 0; bit < kReadNames.size(); ++bit)
    if (reads & (1 << bit))
      parts << kReadNames[bit];
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('+'));
}

std::optional<int> parseReads(const QString &value) {
  // A plain number is tried first, so "5" and "current+hourly" give the same result. A number
  // outside the range, such as 8, falls through to the words and is refused there.
  if (auto n = number(value, 0, 7))
    return n;
  if (value.toLower() == QLatin1String("none"))
    return 0;
  int reads = 0;
  for (const QString &part : value.split(QLatin1Char('+'))) {
    const auto bit = choice(kReadNames, part.trimmed());
    if (!bit)
      return std::nullopt;
    // Combining with OR makes a repeated word harmless: "daily+daily" is still 2.
    reads |= 1 << *bit;
  }
  return reads;
}

// One row of the option table. The set function both checks and writes, and must leave the option
// unchanged when it returns false.
struct OptionKey {
  const char *key;
  // What the key accepts, for error messages: the language key of the text and its Russian default.
  const char *acceptedKey;
  const char *acceptedRussian;
  // Reads the option when called, so it also reflects values set after the table was built.
  std::function<QString()> show;
  std::function<bool(const QString &)> set; // false: value refused
};

// The returned function keeps a reference to the field, which must therefore outlive it; the table
// passes members of Opt and ZRV2Opt. The names are copied, so a temporary list such as the result
// of baudRateNames is fine.
template <typename Field> std::function<bool(const QString &)> setChoice(Field &field, const QStringList &names) {
  return [&field, names](const QString &value) {
    const auto index = choice(names, value);
    if (index)
      field = static_cast<Field>(*index);
    return index.has_value();
  };
}

// DTR and RTS take the words of meter set, and only the modes a port can be driven in.
template <typename Field> std::function<bool(const QString &)> setLineControl(Field &field, TSerialSetting kind) {
  return [&field, kind](const QString &value) {
    const auto mode = SerialSettingFromWord(kind, value);
    // Knowing the word is not enough: a mode can have a name and still not be applicable to the
    // port, and then the field keeps its value.
    if (!mode || !SerialSettingApplicable(kind, *mode))
      return false;
    field = static_cast<Field>(*mode);
    return true;
  };
}

// The limits must fit the type of the field, because the cast does not check for overflow.
template <typename Field> std::function<bool(const QString &)> setNumber(Field &field, int low, int high) {
  return [&field, low, high](const QString &value) {
    const auto n = number(value, low, high);
    if (n)
      field = static_cast<Field>(*n);
    return n.has_value();
  };
}

// The table is built on the first call and kept for the rest of the run. Its order is the order of
// the listing and the help. It holds language keys rather than translated texts, so acceptedText
// looks the wording up at each use.
const std::vector<OptionKey> &optionKeys() {
  static const std::vector<OptionKey> keys = {
      {"reads", "clOptionsReadsValues", "сумма current, daily и hourly через +, none или число от 0 до 7",
       [] { return readsText(ZRV2Opt.Reads); },
       [](const QString &value) {
         const auto reads = parseReads(value);
         if (reads)
           ZRV2Opt.Reads = uint8_t(*reads);
         return reads.has_value();
       }},
      {"rounding", "clOptionsRoundingValues", "0, 1 или 2 знака после запятой",
       [] { return QString::number(Opt.fTruncall); }, setNumber(Opt.fTruncall, 0, 2)},
      {"time-unit", "clOptionsTimeUnitValues", "hours или days", [] { return kTimeUnitNames[Opt.TType]; },
       setChoice(Opt.TType, kTimeUnitNames)},
      {"day-limit", "clOptionsLimitValues", "целое число от 0", [] { return QString::number(ZRV2Opt.DayLimit); },
       setNumber(ZRV2Opt.DayLimit, 0, 1000000)},
      {"hour-limit", "clOptionsLimitValues", "целое число от 0", [] { return QString::number(ZRV2Opt.HourLimit); },
       setNumber(ZRV2Opt.HourLimit, 0, 1000000)},
      {"port", "clOptionsPortValues",
       "имя последовательного порта не длиннее 12 символов, как его показывает система, например ttyUSB0",
       [] { return ZRV2Opt.COMPort.text(); },
       [](const QString &value) {
         const QString port = PortName(value);
         // The length limit applies to the name as PortName returns it, which is also what is
         // stored.
         if (port.isEmpty() || port.length() > MaxPortName)
           return false;
         ZRV2Opt.COMPort = port;
         return true;
       }},
      {"parity", "clValuesParity", "none, odd, even, mark или space", [] { return kParityNames.value(ZRV2Opt.parity); },
       setChoice(ZRV2Opt.parity, kParityNames)},
      {"data-bits", "clValuesDataBits", "5, 6, 7 или 8", [] { return kDataBitNames.value(ZRV2Opt.DataBits); },
       setChoice(ZRV2Opt.DataBits, kDataBitNames)},
      {"stop-bits", "clValuesStopBits", "1, 1.5 или 2", [] { return kStopBitNames.value(ZRV2Opt.StopBits); },
       setChoice(ZRV2Opt.StopBits, kStopBitNames)},
      {"baud-rate", "clOptionsBaudValues", "от 110 до 256000 (стандартная скорость)",
       [] { return SerialSettingLabel(TSerialSetting::BaudRate, ZRV2Opt.BoudRate); },
       setChoice(ZRV2Opt.BoudRate, baudRateNames())},
      {"dtr", "clOptionsDtrValues",
       "off или on (disable или enable); у последовательного порта здесь нет квитирования DTR",
       [] { return SerialSettingWord(TSerialSetting::DTR, ZRV2Opt.DTR); },
       setLineControl(ZRV2Opt.DTR, TSerialSetting::DTR)},
      {"rts", "clOptionsRtsValues",
       "off, on или handshake (disable, enable; RTS/CTS); у последовательного порта здесь нет переключения RTS "
       "(toggle)",
       [] { return SerialSettingWord(TSerialSetting::RTS, ZRV2Opt.RTS); },
       setLineControl(ZRV2Opt.RTS, TSerialSetting::RTS)},
      // Kept as typed: it is split into the program and its arguments only when it is run.
      {"after-read", "clOptionsAfterReadValues",
       "программа, запускаемая после каждого чтения прибора, с постоянными аргументами (кавычки как в shell); пусто: "
       "никакой",
       [] { return ZRV2Opt.AfterRead; },
       [](const QString &value) {
         // The length is measured after trimming because the trimmed text is what gets stored.
         // Empty text is accepted and means that no program is run.
         if (value.trimmed().length() > kAfterReadLength)
           return false;
         ZRV2Opt.AfterRead = value.trimmed();
         return true;
       }},
      {"clock-tolerance", "clOptionsClockToleranceValues",
       "минуты от 0 до 1440, на которые часы прибора могут расходиться",
       [] { return QString::number(ZRV2Opt.ClockTolerance); },
       setNumber(ZRV2Opt.ClockTolerance, 0, kMaxClockTolerance)},
      // The interface language of the windows: the name a language file gives itself.
      {"language", "clOptionsLanguageValues", "название одного из языковых файлов программы (English, Русский)",
       [] { return Opt.Lang; },
       [](const QString &value) {
         if (!LanguageManager().FileList().contains(value))
           return false;
         Opt.Lang = value;
         return true;
       }},
  };
  return keys;
}

// Keys must match in case, unlike the words taken by choice. The pointer stays valid because the
// table is static and constant.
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

QString acceptedText(const OptionKey &option) {
  // The default text holds Cyrillic letters in UTF-8 and must be decoded as such, while the
  // language key is plain Latin.
  return LanguageManager().Get(QString::fromLatin1(option.acceptedKey), QString::fromUtf8(option.acceptedRussian));
}

void printOptions() {
  QTextStream out(stdout);
  for (const OptionKey &option : optionKeys())
    out << QString::fromLatin1(option.key).leftJustified(11) << " = " << option.show() << '\n';
}

} // namespace

QString OptionKeysHelp() {
  std::vector<KeyValues> keys;
  for (const OptionKey &option : optionKeys())
    keys.push_back({QLatin1String(option.key), acceptedText(option)});
  return KeyValuesText(LanguageManager().Get(QStringLiteral("clOptionsHelpKeys"), QStringLiteral("Настройки:")), keys);
}

int runOptionsCommand(CliContext &context, const QStringList &args) {
  TInterbaseDB &db = context.database();
  if (args.isEmpty()) {
    printOptions();
    return ExitOk;
  }
  // These must be copies: the set functions write straight into Opt and ZRV2Opt, and the save
  // compares the state before with the state after.
  const TOpt loaded = Opt;
  const TZRV2Opt loadedReading = ZRV2Opt;
  for (const QString &arg : args) {
    // Only the first equals sign separates, so "after-read=prog --x=1" gives the value "prog
    // --x=1".
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    // Without an equals sign the position is -1 and left returns the whole argument, which the
    // message then quotes.
    const QString key = arg.left(equals);
    // The test for more than zero rejects both a missing equals sign and an empty key such as
    // "=5".
    const OptionKey *option = equals > 0 ? findKey(key) : nullptr;
    if (!option) {
      CliContext::fail(LanguageManager()
                           .Get(QStringLiteral("clOptionsUnknownKey"),
                                QStringLiteral("неизвестная настройка \"%1\"; настройки: %2, каждая в виде KEY=VALUE"))
                           .arg(key, knownKeys()));
      return ExitUsage;
    }
    const QString value = arg.mid(equals + 1);
    // An accepted value is in memory at once, so for a repeated key the last one counts. A later
    // refusal returns before anything is saved.
    if (option->set(value))
      continue;
    const QString accepted = acceptedText(*option);
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clOptionsRefusedValue"),
                              QStringLiteral("настройка %1 не принимает \"%2\"; допустимо: %3"))
                         .arg(key, value, accepted));
    return ExitUsage;
  }
  SaveChangedOptions(db, loaded, Opt, loadedReading, ZRV2Opt);
  // Reading the options back makes the listing show what was stored rather than what was typed.
  LoadOptions(db);
  printOptions();
  return ExitOk;
}
