/*
 * Parses the command line of a command that talks to one line. PrepareLineCommand takes out the
 * format and trace options, then takeOptions walks the rest, offering each option to
 * applyLineOption first and to the command's own callback second. Throughout, nullopt means "not
 * my option", an empty text means accepted and any other text is the problem to print.
 */
#include "LineOptions.h"

#include "CliContext.h"
#include "CommandUsage.h"
#include "TLanguageManager.h"
#include "TraceOption.h"

#include <map>

namespace {

// Ordinal 0 is skipped, so its label is refused like an unknown rate; the result is cast straight
// to TBaudRate.
std::optional<int> baudOrdinal(const QString &text) {
  for (int i = 1; i < SerialSettingCount(TSerialSetting::BaudRate); ++i)
    if (SerialSettingLabel(TSerialSetting::BaudRate, i) == text)
      return i;
  return std::nullopt;
}

void setMBusLineDefaults(TCounterData &meter, TModemConfig &modem) {
  meter.parity = prEven; // M-Bus lines run 8E1
  meter.databits = dbEight;
  meter.boudrate = br9600;
  modem.boudrate = br9600;
}

// Applies `option` with its `value` to `meter` (and `modem`). Nothing when `option` is no line
// option; else an empty text, or what is wrong with the value.
std::optional<QString> applyLineOption(const QString &option, const QString &value, TCounterData &meter,
                                       TModemConfig &modem) {
  if (option == QLatin1String("--tcp")) {
    // The last colon splits host from port: "meter1:502" has it at 6, giving host "meter1" and
    // port 502. With no colon the index is -1 and with an empty host 0, so both are refused.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = value.mid(colon + 1).toInt(&ok);
    if (colon <= 0 || !ok || port <= 0 || port > 65535)
      return LanguageManager().Get(QStringLiteral("clLineTcpValue"), QStringLiteral("--tcp: ожидается HOST:PORT"));
    meter.LineType = ltTCPIP;
    meter.TCPIP = value.left(colon);
    meter.TCPIPPort = uint16_t(port);
    return QString();
  }
  if (option == QLatin1String("--serial") || option == QLatin1String("--modem")) {
    // The port name is checked against the capacity of the comport field first, so a longer name
    // gets a message instead of being stored.
    if (value.length() > meter.comport.capacity())
      return LanguageManager()
          .Get(QStringLiteral("clLinePortTooLong"), QStringLiteral("имя порта %1 длиннее %2 символов"))
          .arg(value)
          .arg(meter.comport.capacity());
    meter.LineType = option == QLatin1String("--serial") ? ltRS232 : ltModem;
    meter.comport = value;
    modem.comport = value;
    return QString();
  }
  if (option == QLatin1String("--baud")) {
    const auto ordinal = baudOrdinal(value);
    if (!ordinal)
      return LanguageManager().Get(QStringLiteral("clLineBaudValue"),
                                   QStringLiteral("--baud: ожидается стандартная скорость, например 2400 или 9600"));
    meter.boudrate = static_cast<TBaudRate>(*ordinal);
    modem.boudrate = meter.boudrate;
    return QString();
  }
  if (option == QLatin1String("--parity")) {
    static const std::map<QString, TParityBits> parities = {
        {QStringLiteral("none"), prNone}, {QStringLiteral("odd"), prOdd}, {QStringLiteral("even"), prEven}};
    const auto found = parities.find(value);
    if (found == parities.end())
      return LanguageManager().Get(QStringLiteral("clLineParityValue"),
                                   QStringLiteral("--parity: ожидается none, odd или even"));
    meter.parity = found->second;
    return QString();
  }
  return std::nullopt;
}

// The command line without --format and --trace; an empty text, or what is wrong.
QString takeOptions(const QStringList &args, const LineCommandSyntax &syntax, LineCommandSettings &settings) {
  // Defaults go in before the loop, so an option overrides them wherever it stands on the command
  // line.
  setMBusLineDefaults(settings.meter, settings.modem);
  for (int i = 0; i < args.size(); ++i) {
    const QString &option = args[i];
    if (syntax.flags.contains(option)) {
      // A flag consumes no value. Here nullopt from the callback passes as accepted, unlike for
      // options with a value.
      if (const auto problem = syntax.ownOption(option, QString()); problem && !problem->isEmpty())
        return *problem;
      continue;
    }
    // This test precedes recognition, so an unknown word in last place is reported as needing a
    // value.
    if (i + 1 >= args.size())
      return LanguageManager()
          .Get(QStringLiteral("clOptionNeedsValue"), QStringLiteral("для %1 нужно значение"))
          .arg(option);
    // The next argument is taken as the value whatever it looks like: "--tcp --baud" tries
    // "--baud" as HOST:PORT and is refused for it.
    const QString value = args[++i];
    std::optional<QString> problem = applyLineOption(option, value, settings.meter, settings.modem);
    // Only accepted values are noted, repeats included. After --tcp and then --serial the list
    // holds both, while the meter's LineType is that of the last.
    if (problem && problem->isEmpty() &&
        (option == QLatin1String("--tcp") || option == QLatin1String("--serial") || option == QLatin1String("--modem")))
      settings.linesNamed << option;
    if (!problem)
      problem = syntax.ownOption(option, value);
    if (!problem)
      return LanguageManager()
          .Get(QStringLiteral("clUnknownArgument"), QStringLiteral("неизвестный аргумент %1"))
          .arg(option);
    if (!problem->isEmpty())
      return *problem;
  }
  return syntax.check();
}

} // namespace

std::optional<int> PrepareLineCommand(const QStringList &arguments, const LineCommandSyntax &syntax,
                                      LineCommandSettings &settings) {
  // Works on a copy, because taking an option removes it from the list.
  QStringList args = arguments;
  QString traceFile;
  QString problem = TakeFormatOption(args, settings.format);
  if (problem.isEmpty())
    problem = TakeTraceOption(args, traceFile);
  if (problem.isEmpty())
    problem = takeOptions(args, syntax, settings);
  if (!problem.isEmpty()) {
    CliContext::fail(problem + QLatin1Char('\n') + CommandUsage(syntax.synopsis));
    return ExitUsage;
  }
  // The trace starts only once the whole command line is accepted, so a refused one starts none.
  if (!StartTrace(traceFile))
    return ExitFailure;
  return std::nullopt;
}
