/*
 * Carries a device line over a local serial port with blocking calls, so the reader's thread needs
 * no event loop. Connect copies the settings from FCData to the port and OpenPort opens it, sets
 * the control lines and empties the receive buffer. From then on ComPortRxChar moves incoming
 * bytes from the port into FInBuf, called by ReadData, Pause and WriteData. An exchange is a
 * WriteData, which drops old input, followed by waits and ReadData calls that see the answer grow.
 * Disconnect destroys the port object, and the next use creates another.
 */
#include "TRS232Net.h"

#include "LanguageText.h"
#include "TLogThread.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <unistd.h>

namespace {

QString portError(const QSerialPort &port) {
  return QStringLiteral("%1 (error code: %2)").arg(port.errorString()).arg(int(port.error()));
}

// What went wrong when a port would not open, and what the operator can do about it.
QString openFailureText(const QSerialPort &port) {
  const QString name = port.portName();
  switch (port.error()) {
  case QSerialPort::DeviceNotFoundError:
    return Lang("ntPortNotFound", "Порт %1 не найден: проверьте имя порта в параметрах прибора и что устройство "
                                  "подключено.")
        .arg(name);
  case QSerialPort::PermissionError:
    // Refused although we may read and write the device: another program holds it.
    if (::access(QFile::encodeName(SerialDevicePath(name)).constData(), R_OK | W_OK) == 0)
      return Lang("ntPortBusy", "Порт %1 занят другой программой: закройте её и повторите чтение.").arg(name);
    return Lang("ntPortNoAccess", "Нет прав на порт %1: дайте пользователю доступ к порту (например, группа dialout) "
                                  "и повторите чтение.")
        .arg(name);
  default:
    return Lang("ntPortOpenFailed", "Порт %1 не открывается (%2): проверьте, что устройство подключено.")
        .arg(name, portError(port));
  }
}

} // namespace

TRS232Net::TRS232Net() = default;
TRS232Net::~TRS232Net() {
  if (FCOMPort)
    FCOMPort->close();
}

// Destroying the object, not just closing it, lets a later connect from another thread create its
// own.
void TRS232Net::Disconnect() {
  FCOMPort.reset();
}

// Created on first use rather than in the constructor, because a QSerialPort belongs to the thread
// that creates it.
QSerialPort &TRS232Net::Port() {
  if (!FCOMPort)
    FCOMPort = std::make_unique<QSerialPort>();
  return *FCOMPort;
}

void TRS232Net::ApplyPortName() {
  Port().setPortName(SerialDevicePath(FCData ? FCData->comport.text() : QString()));
  TraceText(QStringLiteral("COM=") + (FCData ? FCData->comport.text() : QString()));
}

// A value without a positive speed leaves the port's rate as it was; the trace reads the rate back
// from the port, so it shows the one in force.
void TRS232Net::ApplyBaudRate(int baudRate) {
  const int bitsPerSecond = BaudRateValue(baudRate);
  if (bitsPerSecond > 0)
    Port().setBaudRate(bitsPerSecond);
  TraceText(QStringLiteral("BAUDRATE=") + QString::number(Port().baudRate()));
}

// Stores the modes for applyLineControl, because DTR and RTS can be set only on an open port,
// while the flow control may be chosen before.
void TRS232Net::RememberLineControl(TDTRFlowControl dtr, TRTSFlowControl rts) {
  m_dtr = dtr;
  m_rts = rts;
  // Set either way: a port opened again must not keep the handshake of an earlier setting.
  Port().setFlowControl(rts == rtsHandshake ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
}

TLinkStatus TRS232Net::Connect() {
  LogAdd(LanguageManager().Get(QStringLiteral("ntConnectUnit"), QStringLiteral("Установка связи с прибором.")));
  QSerialPort &port = Port();
  if (port.isOpen())
    port.close();
  ApplyPortName();
  static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                                 QSerialPort::MarkParity, QSerialPort::SpaceParity};
  static const QSerialPort::StopBits stopBits[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                   QSerialPort::TwoStop};
  // With no settings assigned, a default record stands in, so the code below needs no null checks.
  const TCounterData none;
  const TCounterData &data = FCData ? *FCData : none;
  // The stored number is an index into the table; clamping keeps a bad one inside it, so 7 is read
  // as 4, space parity.
  port.setParity(parities[qBound(0, int(data.parity), 4)]);
  TraceText(QStringLiteral("PARITY=") + SerialSettingLabel(TSerialSetting::Parity, data.parity));
  // The stored index counts from five bits: 0 gives 5 and 3 gives 8, the largest value the clamp
  // lets through.
  port.setDataBits(static_cast<QSerialPort::DataBits>(5 + qBound(0, int(data.databits), 3)));
  TraceText(QStringLiteral("DATABITS=") + QString::number(port.dataBits()));
  port.setStopBits(stopBits[qBound(0, int(data.stopbits), 2)]);
  TraceText(QStringLiteral("STOPBITS=") + SerialSettingLabel(TSerialSetting::StopBits, data.stopbits));
  ApplyBaudRate(data.boudrate);
  RememberLineControl(data.dtr, data.rts);
  TraceText(QStringLiteral("DTR=") + SerialSettingLabel(TSerialSetting::DTR, data.dtr));
  TraceText(QStringLiteral("RTS=") + SerialSettingLabel(TSerialSetting::RTS, data.rts));
  return OpenPort();
}

TLinkStatus TRS232Net::OpenPort() {
  // Cleared before the attempt, so that after a success no earlier reason is left to be reported.
  ForgetConnectFailure();
  QSerialPort &port = Port();
  if (!port.open(QIODevice::ReadWrite)) {
    ReportConnectFailure(openFailureText(port));
    return TLinkStatus::Failed;
  }
  // Has to follow a successful open: the control lines cannot be set on a closed port.
  applyLineControl();
  // The port's own buffer is bounded as ours is: a line that never stops sending must neither
  // grow it nor keep the reader taking bytes in.
  port.setReadBufferSize(ReceiveBuffer::Capacity);
  FInBuf.Clear();
  return port.isOpen() ? TLinkStatus::Ok : TLinkStatus::Failed;
}

void TRS232Net::applyLineControl() {
  QSerialPort &port = Port();
  // A port that refuses a modem-control line (pseudo-terminals do) still carries data; the
  // operator is told which setting did not take.
  const auto refused = [&port](const char *setting) {
    LogAdd(QStringLiteral("Port %1 refused the setting %2: %3")
               .arg(port.portName(), QLatin1String(setting), portError(port)));
    // Later code reads error() to judge whether the port is broken, so a refused setting must not
    // stay recorded there.
    port.clearError();
  };
  // A mode no port here has (a meter row written before such modes were refused): the line is
  // held on, and the operator is told so rather than left to believe the mode is in force.
  const auto notApplied = [&port](const QString &mode, const char *line) {
    LogAdd(Lang("ntModeNotApplied", "Порт %1: режим %2 не поддерживается, линия %3 включена постоянно; выберите в "
                                    "параметрах прибора «Выключена» или «Включена».")
               .arg(port.portName(), mode, QLatin1String(line)));
  };
  if (m_dtr == dtrHandshake)
    notApplied(QStringLiteral("DTR ") + SerialSettingLabel(TSerialSetting::DTR, m_dtr), "DTR");
  // Every mode but dtrDisable switches the line on, which is how the unsupported handshake mode
  // ends up as constantly on.
  if (!port.setDataTerminalReady(m_dtr != dtrDisable))
    refused(m_dtr == dtrDisable ? "DTR=off" : "DTR=on");
  if (m_rts == rtsToggle)
    notApplied(QStringLiteral("RTS ") + SerialSettingLabel(TSerialSetting::RTS, m_rts), "RTS");
  // Under rtsHandshake the port was given hardware flow control and the driver moves RTS itself;
  // setting it by hand would be refused.
  if (m_rts != rtsHandshake && !port.setRequestToSend(m_rts != rtsDisable))
    refused(m_rts == rtsDisable ? "RTS=off" : "RTS=on");
}

void TRS232Net::ComPortRxChar() {
  if (!FCOMPort || !FCOMPort->isOpen())
    return;
  // A zero time-out polls without waiting: the loop takes in what the system already holds, and
  // readAll then empties the port in one go.
  while (FCOMPort->waitForReadyRead(0)) {
  }
  const QByteArray bytes = FCOMPort->readAll();
  if (bytes.isEmpty())
    return;
  const std::span<const uint8_t> received(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
  const int dropped = FInBuf.Append(received);
  if (dropped > 0)
    TraceText(QStringLiteral("receive buffer full: %1 bytes dropped").arg(dropped));
}

// Bytes that arrive do not shorten the pause: with 100 ms asked and data after 30, the data is
// stored and the loop waits for the remaining 70. A broken port fails its wait at once, so without
// the error branch the loop would spin until the deadline.
void TRS232Net::Pause(int milliseconds) {
  if (!FCOMPort || !FCOMPort->isOpen())
    return TNet::Pause(milliseconds);
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    if (FCOMPort->waitForReadyRead(int(deadline.remainingTime())))
      ComPortRxChar();
    else if (FCOMPort->error() != QSerialPort::NoError && FCOMPort->error() != QSerialPort::TimeoutError)
      return TNet::Pause(int(deadline.remainingTime())); // a broken port: just wait out the pause
  }
}

bool TRS232Net::WaitForBytes(QDeadlineTimer deadline) {
  if (!FCOMPort || !FCOMPort->isOpen())
    return TNet::WaitForBytes(deadline);
  // Bytes already in the port are checked first, because waitForReadyRead waits for new ones and
  // could sit out the deadline beside unread data. The clamp to 0 matters since a negative time
  // means no limit there. The bytes stay in the port for ReadData.
  if (FCOMPort->bytesAvailable() > 0 || FCOMPort->waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime()))))
    return true;
  if (FCOMPort->error() != QSerialPort::NoError && FCOMPort->error() != QSerialPort::TimeoutError)
    TNet::Pause(int(qMax<qint64>(0, deadline.remainingTime()))); // a broken port: just wait out the time
  return false;
}

int TRS232Net::ReadData(std::span<uint8_t> buffer) {
  ComPortRxChar();
  return FInBuf.CopyTo(buffer);
}

int TRS232Net::WriteData(std::span<const uint8_t> buffer, int count) {
  count = qBound(0, count, int(buffer.size()));
  const auto bytes = buffer.first(size_t(count));
  // Late bytes still in the port are fetched first so that Clear drops them too; otherwise they
  // would appear at the head of the next answer.
  ComPortRxChar();
  FInBuf.Clear();
  if (!FCOMPort || !FCOMPort->isOpen()) {
    LogAdd(QStringLiteral("Write to a closed com port failed"));
    return -1;
  }
  const qint64 written = FCOMPort->write(reinterpret_cast<const char *>(bytes.data()), count);
  // The time allowed grows with the length: 10 bytes get 1000 + 20 * 10 = 1200 ms.
  if (written < 0 || !FCOMPort->waitForBytesWritten(1000 + 20 * count)) {
    // A failed wait alone is no failure: it also returns false when nothing is left to write, as
    // with a count of 0. Bytes still queued decide.
    if (written < 0 || FCOMPort->bytesToWrite() > 0) {
      LogAdd(QStringLiteral("Write to com port %1 failed: %2").arg(FCOMPort->portName(), portError(*FCOMPort)));
      FCOMPort->clearError();
      // The result is what left the queue: with 10 bytes accepted and 4 still waiting, 6 is
      // returned.
      return written < 0 ? -1 : int(written - FCOMPort->bytesToWrite());
    }
  }
  return int(written);
}
