#include "LineOptions.h"

#include "TLanguageManager.h"

#include <map>

namespace {

std::optional<int> baudOrdinal(const QString &text) {
  for (int i = 1; i < SerialSettingCount(TSerialSetting::BaudRate); ++i)
    if (SerialSettingLabel(TSerialSetting::BaudRate, i) == text)
      return i;
  return std::nullopt;
}

} // namespace

void SetMBusLineDefaults(TCounterData &meter, TModemConfig &modem) {
  meter.parity = prEven;   // M-Bus lines run 8E1
  meter.databits = dbEight;
  meter.boudrate = br9600;
  modem.boudrate = br9600;
}

std::optional<QString> ApplyLineOption(const QString &option, const QString &value, TCounterData &meter,
                                       TModemConfig &modem) {
  if (option == QLatin1String("--tcp")) {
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
      return LanguageManager().Get(QStringLiteral("clLineParityValue"), QStringLiteral("--parity: ожидается none, odd или even"));
    meter.parity = found->second;
    return QString();
  }
  return std::nullopt;
}
