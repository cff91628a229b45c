/*
 * Runs a command dialogue with a modem on the event loop, without blocking. SendCommands fills the
 * queue and sends its first entry; after that, either a finished reply line in ComPortRxChar or
 * the silence count in handleTick calls sendNextCommand. Both handlers share timeToClose: received
 * bytes reset it, and at the limit the tick sends the next queued command or, with none left,
 * closes the port. SetModem has to come before the first opening, since openPort takes the port
 * name and speed from it.
 */
#include "TModemTalk.h"

#include "TLanguageManager.h"
#include "TNet.h"

#include <QSerialPort>
#include <QStringBuilder>

namespace {

// A reply line ends in CR LF. An echoed command ends in CR CR LF and is not the reply; CR LF
// alone is.
bool replyLineComplete(const QString &text) {
  // "OK\r\n" has a K before its CR LF and is complete; the echo "AT\r\r\n" has a CR there and is
  // not. The size test comes first because a bare CR LF has no character at size - 3.
  return text.endsWith(QLatin1String("\r\n")) && (text.size() == 2 || text.at(text.size() - 3) != QLatin1Char('\r'));
}

} // namespace

TModemTalk::TModemTalk(QObject *parent) : QObject(parent), FCOMPort(new QSerialPort(this)) {
  connect(FCOMPort, &QSerialPort::readyRead, this, &TModemTalk::ComPortRxChar);
  connect(FCOMPort, &QSerialPort::errorOccurred, this, &TModemTalk::handlePortError);
  connect(&Timer1, &QTimer::timeout, this, &TModemTalk::handleTick);
  Timer1.start(m_tickMs);
}

TModemTalk::~TModemTalk() {
  // Nothing is reported any more: whoever listened may be gone already.
  FCOMPort->disconnect(this);
  if (FCOMPort->isOpen())
    FCOMPort->close();
}

void TModemTalk::SetModem(std::optional<TModemConfig> modem) {
  m_modem = std::move(modem);
}

QStringList TModemTalk::DefaultCommands() {
  return {QStringLiteral("AT"),    QStringLiteral("ATZ"),   QStringLiteral("ATE1"),
          QStringLiteral("ATM1"),  QStringLiteral("AT&D0"), QStringLiteral("ATS0=1"),
          QStringLiteral("AT*I0"), QStringLiteral("ATN1"),  QStringLiteral("AT&W")};
}

QStringList TModemTalk::QueryCommands() {
  return {QStringLiteral("AT"), QStringLiteral("ATZ"), QStringLiteral("ATI3"), QStringLiteral("ATS0?")};
}

QStringList TModemTalk::UserCommands(bool speaker, const QString &rings, const QString &baudText) {
  return {QStringLiteral("AT"),    QStringLiteral("ATZ"),
          QStringLiteral("ATE1"),  speaker ? QStringLiteral("ATM1") : QStringLiteral("ATM0"),
          QStringLiteral("AT&D0"), QStringLiteral("ATS0=") % rings.trimmed(),
          QStringLiteral("AT*I0"), QStringLiteral("ATN1"),
          QStringLiteral("AT&W"),  QStringLiteral("AT+IPR=") % baudText};
}

void TModemTalk::SendCommands(const QStringList &commands) {
  // Without an open port the set would only fail again every few seconds.
  if (!openPort())
    return;
  ComandsList = commands;
  NextCommand = 0;
  sendNextCommand();
}

void TModemTalk::SendCommand(const QString &command) {
  if (command.length() > MaxCommandLength) {
    emit failed(LanguageManager()
                    .Get(QStringLiteral("cmCommandTooLong"),
                         QStringLiteral("Команда длиннее %1 символов не посылается: модем её не примет."))
                    .arg(MaxCommandLength));
    return;
  }
  if (openPort())
    send(command);
}

bool TModemTalk::IsPortOpen() const {
  return FCOMPort->isOpen();
}

void TModemTalk::SetTickInterval(int ms) {
  m_tickMs = ms;
  Timer1.start(m_tickMs);
}

bool TModemTalk::openPort() {
  if (FCOMPort->isOpen())
    return true;
  if (!m_modem) {
    emit failed(LanguageManager().Get(QStringLiteral("cmNoModem"),
                                      QStringLiteral("Модем не выбран: порт не открыт, команда не послана.")));
    return false;
  }
  FCOMPort->setPortName(SerialDevicePath(m_modem->comport.text()));
  // A speed that yields no positive value leaves the port at the rate it already had.
  if (const int bitsPerSecond = BaudRateValue(m_modem->boudrate); bitsPerSecond > 0)
    FCOMPort->setBaudRate(bitsPerSecond);
  FCOMPort->setDataBits(QSerialPort::Data8);
  FCOMPort->setParity(QSerialPort::NoParity);
  FCOMPort->setStopBits(QSerialPort::OneStop);
  FCOMPort->setFlowControl(QSerialPort::NoFlowControl);
  // A failure is reported by the port's error signal.
  if (!FCOMPort->open(QIODevice::ReadWrite))
    return false;
  // Text left from an earlier session must not count towards the first reply, and a silence count
  // left at its limit would let the next tick close the new port.
  ATString.clear();
  timeToClose = 0;
  return true;
}

void TModemTalk::send(const QString &command) {
  emit lineShown(QStringLiteral(".."));
  emit lineShown(command);
  QByteArray bytes;
  bytes.reserve(command.size() + 2);
  // One byte per UTF-16 unit: the high half is cut off, so characters up to U+00FF go out intact
  // and others change, U+0410 to 0x10.
  for (const QChar c : command)
    bytes.append(char(c.unicode() & 0xFF));
  bytes.append("\r\n");
  FCOMPort->write(bytes);
}

void TModemTalk::sendNextCommand() {
  if (ComandsList.isEmpty())
    return;
  const QString command = ComandsList.at(NextCommand++);
  // Taking the last command empties the list at once, so an empty list means nothing is left to
  // send, even while the last reply is pending. handleTick relies on this to choose between
  // sending and closing.
  if (NextCommand >= ComandsList.size()) {
    ComandsList.clear();
    NextCommand = 0;
  }
  if (FCOMPort->isOpen())
    send(command);
}

void TModemTalk::ComPortRxChar() {
  timeToClose = 0;
  const QString text = QString::fromLatin1(FCOMPort->readAll());
  if (text.isEmpty())
    return;
  ATString += text;
  emit textReceived(text);
  if (replyLineComplete(ATString)) {
    ATString.clear();
    sendNextCommand();
  }
}

void TModemTalk::handleTick() {
  // With the default tick this is 5 * 1000 = 5000 ms, reached on the fifth tick without data. The
  // count is capped there because the timer runs on while the port is closed.
  const int silenceLimit = SilenceTicks * m_tickMs;
  timeToClose = qMin(timeToClose + m_tickMs, silenceLimit);
  if (timeToClose < silenceLimit)
    return;
  if (!ComandsList.isEmpty()) {
    // No complete reply in time: the next command goes anyway.
    timeToClose = 0;
    sendNextCommand();
  } else {
    closePort();
  }
}

void TModemTalk::handlePortError() {
  // clearError below makes the port signal again with NoError; this test ends that second call.
  // The code is also copied before clearError resets it.
  if (FCOMPort->error() == QSerialPort::NoError)
    return;
  const QSerialPort::SerialPortError error = FCOMPort->error();
  emit failed(LanguageManager()
                  .Get(QStringLiteral("cmPortError"), QStringLiteral("Порт %1: %2"))
                  .arg(FCOMPort->portName(), FCOMPort->errorString()));
  FCOMPort->clearError();
  // The device went away (an adapter pulled out): the port is of no more use.
  if (error == QSerialPort::ResourceError)
    closePort();
}

// The early return keeps portClosed to one signal per opening; the queue is dropped so that no
// later tick sends from it.
void TModemTalk::closePort() {
  if (!FCOMPort->isOpen())
    return;
  FCOMPort->close();
  ComandsList.clear();
  NextCommand = 0;
  emit portClosed();
}
