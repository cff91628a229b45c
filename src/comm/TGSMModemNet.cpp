/*
 * Brings the serial link up in a fixed order (close, port name, speed, line control, open) and
 * sends AT commands over it as raw bytes, refusing an overlong command before anything is written.
 */
#include "TGSMModemNet.h"

#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QByteArray>
#include <QSerialPort>

TLinkStatus TGSMModemNet::Connect() {
  LogAdd(LanguageManager().Get(QStringLiteral("ntConnectModem"), QStringLiteral("Установка связи с модемом")));
  QSerialPort &port = Port();
  if (port.isOpen())
    port.close();
  ApplyPortName();
  // With no counter data set, a default-constructed TCounterData supplies the speed and the DTR
  // and RTS settings.
  const TCounterData none;
  const TCounterData &data = FCData ? *FCData : none;
  ApplyBaudRate(data.boudrate);
  RememberLineControl(data.dtr, data.rts);
  TraceText(QStringLiteral("DTR=") + SerialSettingLabel(TSerialSetting::DTR, data.dtr));
  TraceText(QStringLiteral("RTS=") + SerialSettingLabel(TSerialSetting::RTS, data.rts));
  return OpenPort();
}

TLinkStatus TGSMModemNet::ATCommand(const QString &command, bool DA) {
  if (command.length() > MaxCommandLength) {
    TraceText(
        QStringLiteral("AT command of %1 characters refused (at most %2)").arg(command.length()).arg(MaxCommandLength));
    return TLinkStatus::Failed;
  }
  QByteArray bytes;
  bytes.reserve(command.length() + 2);
  // Each UTF-16 unit gives one byte, its low eight bits, so the byte count is the text length,
  // plus two with DA.
  for (const QChar c : command)
    bytes.append(char(c.unicode() & 0xFF));
  if (DA)
    bytes.append("\r\n");
  WriteData({reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())}, int(bytes.size()));
  LogAdd(command);
  Pause(50);
  return TLinkStatus::Failed;
}
