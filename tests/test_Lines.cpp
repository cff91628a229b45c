// The lines against real peers: a pseudo-terminal for the serial and modem lines and the
// collector's direct line, a loopback TCP server for the TCP line.

#include "PseudoTerminal.h"
#include "TGSMModemNet.h"
#include "TRS232Net.h"
#include "TSimpleRS232Net.h"
#include "TTCPIPNet.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Copies the first count bytes, so count must not exceed the size of the span.
QByteArray bytesOf(std::span<const uint8_t> span, int count) {
  return QByteArray(reinterpret_cast<const char *>(span.data()), count);
}

// The span only points into the array. A temporary built from a literal lives until the end of the
// calling statement, which is long enough for a WriteData call. Such a literal must hold no zero
// byte, because QByteArray would end there.
std::span<const uint8_t> spanOf(const QByteArray &bytes) {
  return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
}

// The port may be a full path or a bare device name. The caller keeps the returned meter alive
// while a line uses it, since SetParam is given its address.
TCounterData serialMeter(const QString &port) {
  TCounterData meter;
  meter.comport = port;
  meter.parity = prNone;
  meter.databits = dbEight;
  meter.boudrate = br9600;
  return meter;
}

TEST(TRS232Net, PollsDoNotConsumeAndAWriteEmptiesTheBuffer) {
  test::PseudoTerminal pty;
  TCounterData meter = serialMeter(pty.slavePath());
  TRS232Net line;
  line.SetParam(&meter);
  ASSERT_EQ(int(line.Connect()), 0);
  uint8_t buffer[601];

  pty.write("\x01\x02");
  line.Pause(50);
  EXPECT_EQ(line.ReadData(buffer), 2);
  // ReadData returns the total held since the last write, not the newly arrived count: 2, again 2,
  // then 3 once another byte is in.
  EXPECT_EQ(line.ReadData(buffer), 2);
  pty.write("\x03");
  line.Pause(50);
  EXPECT_EQ(line.ReadData(buffer), 3);
  EXPECT_EQ(bytesOf(buffer, 3), QByteArray("\x01\x02\x03"));

  // Sending a request drops the three bytes held so far, so a later answer cannot be mixed with an
  // earlier one.
  EXPECT_EQ(line.WriteData(spanOf("\x10\x40"), 2), 2);
  EXPECT_EQ(line.ReadData(buffer), 0);
  EXPECT_EQ(pty.read(), QByteArray("\x10\x40"));

  // Connect on an open port closes and reopens it.
  EXPECT_EQ(int(line.Connect()), 0);
  // One byte read back shows that the reopened port receives and that nothing from before the
  // reopening is counted.
  pty.write("\x7F");
  line.Pause(50);
  EXPECT_EQ(line.ReadData(buffer), 1);
}

TEST(TRS232Net, NothingIsKeptBeyondTheBuffer) {
  test::PseudoTerminal pty;
  TCounterData meter = serialMeter(pty.slavePath());
  TRS232Net line;
  line.SetParam(&meter);
  ASSERT_EQ(int(line.Connect()), 0);
  // 700 bytes are more than the receive buffer takes; the excess is dropped, and both the read and
  // RCount stop at Capacity.
  pty.write(QByteArray(700, 'x'));
  line.Pause(100);
  uint8_t buffer[601];
  EXPECT_EQ(line.ReadData(buffer), ReceiveBuffer::Capacity);
  EXPECT_EQ(line.RCount(), ReceiveBuffer::Capacity);
}

TEST(TRS232Net, APortThatCannotBeOpenedIsLoggedAndFails) {
  test::LogCapture log;
  TCounterData meter = serialMeter(QStringLiteral("ttyNOPE9"));
  TRS232Net line;
  line.SetParam(&meter);
  EXPECT_EQ(int(line.Connect()), -1);
  const QStringList lines = log.lines();
  // The size is asserted, not just expected, because the next lines index into the list.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("Установка связи с прибором."));
  EXPECT_EQ(lines[1], QStringLiteral("Порт ttyNOPE9 не найден: проверьте имя порта в параметрах прибора и что "
                                     "устройство подключено."));
}

TEST(TRS232Net, APortHeldByAnotherProgramSaysSo) {
  test::PseudoTerminal pty;
  TCounterData meter = serialMeter(pty.slavePath());
  TRS232Net holder;
  holder.SetParam(&meter);
  ASSERT_EQ(int(holder.Connect()), 0);
  // The capture starts after the holder has connected, so that the lines checked below come from
  // the second attempt.
  test::LogCapture log;
  TRS232Net second;
  second.SetParam(&meter);
  EXPECT_EQ(int(second.Connect()), -1);
  ASSERT_FALSE(log.lines().isEmpty());
  // The message names the port without its directory: mid(5) cuts the five characters of "/dev/",
  // turning /dev/pts/3 into pts/3.
  EXPECT_EQ(
      log.lines().last(),
      QStringLiteral("Порт %1 занят другой программой: закройте её и повторите чтение.").arg(pty.slavePath().mid(5)));
}

// The port a serial line drives, to see the modes it was given.
struct ProbedSerialLine : TRS232Net {
  using TRS232Net::Port;
};

TEST(TRS232Net, LineControlModesAreAppliedOrSaidToBeHeldOn) {
  test::PseudoTerminal pty;
  test::LogCapture log;
  TCounterData meter = serialMeter(pty.slavePath());
  ProbedSerialLine line;
  line.SetParam(&meter);
  // The meter is changed after SetParam and the new mode still takes effect, so the line reads its
  // parameters through the pointer at each Connect. The meter must therefore outlive the line.
  meter.rts = rtsHandshake;
  ASSERT_EQ(int(line.Connect()), 0);
  EXPECT_EQ(line.Port().flowControl(), QSerialPort::HardwareControl);
  meter.rts = rtsEnable;
  ASSERT_EQ(int(line.Connect()), 0);
  EXPECT_EQ(line.Port().flowControl(), QSerialPort::NoFlowControl) << "a reopened port keeps no earlier handshake";

  // Modes no port here has, stored before they were refused: the log names port and mode.
  meter.dtr = dtrHandshake;
  meter.rts = rtsToggle;
  // Modes that are not supported do not stop the connection; they are only logged.
  ASSERT_EQ(int(line.Connect()), 0);
  const QString port = pty.slavePath().mid(5);
  for (const char *mode : {"DTR Handshake", "RTS Toggle"}) {
    const QString expected = QStringLiteral("Порт %1: режим %2 не поддерживается").arg(port, QLatin1String(mode));
    const QStringList lines = log.lines();
    // Only the start of a line is compared, and it may stand anywhere in the log, because the
    // earlier connections have written there too.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(expected); }))
        << mode << "\n"
        << lines.join('\n').toStdString();
  }
}

TEST(TRS232Net, RefusedSettingsAreReported) {
  // Pseudo-terminals refuse the modem-control lines; the data still flow and the log says so.
  test::PseudoTerminal pty;
  test::LogCapture log;
  TCounterData meter = serialMeter(pty.slavePath());
  meter.dtr = dtrEnable;
  TRS232Net line;
  line.SetParam(&meter);
  // The refused DTR setting must not make Connect fail.
  ASSERT_EQ(int(line.Connect()), 0);
  bool reported = false;
  for (const QString &l : log.lines())
    reported = reported || l.contains(QLatin1String("refused the setting DTR=on"));
  EXPECT_TRUE(reported);
}

TEST(SerialDevicePath, BareNamesLiveUnderDev) {
  EXPECT_EQ(SerialDevicePath(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
  // A path that already starts with /dev/ is kept as it is.
  EXPECT_EQ(SerialDevicePath(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
}

TEST(TGSMModemNet, CommandsGoOutAsBytes) {
  test::PseudoTerminal pty;
  TCounterData modem = serialMeter(pty.slavePath());
  TGSMModemNet line;
  line.SetParam(&modem);
  ASSERT_EQ(int(line.Connect()), 0);
  // Nobody answers on the other side, so the command returns -1 although its bytes went out. The
  // second argument decides whether a line end is added: true sends ATZ followed by CR LF, false
  // sends the +++ below bare.
  EXPECT_EQ(int(line.ATCommand(QStringLiteral("ATZ"), true)), -1);
  EXPECT_EQ(pty.read(), QByteArray("ATZ\r\n"));
  line.ATCommand(QStringLiteral("+++"), false);
  EXPECT_EQ(pty.read(), QByteArray("+++"));
  // Four letters and 96 digits make 100 characters, one over the limit, so nothing may reach the
  // port.
  line.ATCommand(QStringLiteral("ATDT") + QString(96, QLatin1Char('1')), true);
  EXPECT_TRUE(pty.read(50, 300).isEmpty()) << "a command over 99 characters is refused";

  // An earlier answer still waiting is discarded before the next command goes out.
  pty.write("\r\nOK\r\n");
  line.Pause(50);
  line.ATCommand(QStringLiteral("AT"), true);
  uint8_t buffer[601];
  // The six bytes of the old answer are gone and no new ones have come, hence 0.
  EXPECT_EQ(line.ReadData(buffer), 0);
}

TEST(TTCPIPNet, ConnectionRefusedFailsQuickly) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  TCounterData meter;
  // The spaces around the address must be trimmed before connecting; the logged message shows it
  // without them.
  meter.TCPIP = QStringLiteral(" 127.0.0.1 ");
  meter.TCPIPPort = server.serverPort();
  // Listening first gives a free port number, which has to be read before the close. Closing then
  // leaves nobody on that port, so the connection is refused.
  server.close();
  TTCPIPNet line;
  line.SetParam(&meter);
  test::LogCapture log;
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(int(line.Connect()), -1);
  // A refusal must be reported at once instead of using up the connection time-out, which the
  // time-out message gives as 10 s.
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(log.lines(),
            QStringList{QStringLiteral("Адрес 127.0.0.1 отклонил соединение на порт %1: проверьте порт TCP "
                                       "в параметрах прибора.")
                            .arg(meter.TCPIPPort)});
}

TEST(TTCPIPNet, EachConnectFailureSaysWhatToCheck) {
  const struct {
    QAbstractSocket::SocketError error;
    const char *says;
  } cases[] = {
      {QAbstractSocket::SocketTimeoutError, "Прибор по адресу 10.0.0.5:502 не ответил на соединение за 10 с"},
      {QAbstractSocket::HostNotFoundError, "Адрес «10.0.0.5» не найден: проверьте IP адрес"},
      {QAbstractSocket::NetworkError, "Нет соединения с 10.0.0.5:502 (Network unreachable): проверьте адрес"},
  };
  for (const auto &c : cases) {
    // The text is built from the error code alone, so failures that are hard to provoke on
    // loopback can be checked without a network.
    const QString text = TcpConnectFailureText(c.error, QStringLiteral("10.0.0.5"), 502,
                                               QStringLiteral("Network unreachable"));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.says))) << text.toStdString();
  }
}

TEST(TTCPIPNet, AnAnswerInTwoPiecesApartGivesAnEmptyPollBetween) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  TCounterData meter;
  meter.TCPIP = QStringLiteral("127.0.0.1");
  meter.TCPIPPort = server.serverPort();
  TTCPIPNet line;
  line.SetParam(&meter);
  ASSERT_EQ(int(line.Connect()), 0);
  // No event loop runs here, so the accept and the peer's reads and writes are driven by the
  // blocking wait calls.
  ASSERT_TRUE(server.waitForNewConnection(2000));
  // The socket is a child of the server, which deletes it.
  QTcpSocket *peer = server.nextPendingConnection();

  EXPECT_EQ(line.WriteData(spanOf("\x10\x5B\x05\x60\x16"), 5), 5);
  ASSERT_TRUE(peer->waitForReadyRead(2000));
  EXPECT_EQ(peer->readAll(), QByteArray("\x10\x5B\x05\x60\x16"));

  uint8_t buffer[601];
  peer->write("\xE5\x01");
  peer->waitForBytesWritten(1000);
  EXPECT_EQ(line.ReadData(buffer), 2);
  // Unlike a repeated poll of the serial line, a poll that brings nothing new returns 0 here even
  // though two bytes are held. They are not lost: the next arrival makes the count 3.
  EXPECT_EQ(line.ReadData(buffer), 0) << "nothing within the read wait";
  peer->write("\x02");
  peer->waitForBytesWritten(1000);
  EXPECT_EQ(line.ReadData(buffer), 3);
  EXPECT_EQ(bytesOf(buffer, 3), QByteArray("\xE5\x01\x02"));
}

TEST(TSimpleRS232Net, ReadsUnderItsTimeOuts) {
  test::PseudoTerminal pty;
  // Only the port name is set; the other parameters keep their defaults.
  TCounterData collector;
  collector.comport = pty.slavePath();
  TSimpleRS232Net line;
  line.SetParam(&collector);
  ASSERT_EQ(int(line.Connect()), 0);

  EXPECT_EQ(line.WriteData(spanOf("rov+dump"), 8), 8);
  EXPECT_EQ(pty.read(), QByteArray("rov+dump"));

  uint8_t buffer[64];
  pty.write("abcdef");
  // ReadSimple consumes what it returns: four of the six bytes go now, and the next call starts at
  // "ef".
  EXPECT_EQ(line.ReadSimple(buffer, 4), 4);  // as many as asked for
  EXPECT_EQ(line.ReadSimple(buffer, 10), 2); // the rest, after the gap time-out
  EXPECT_EQ(bytesOf(buffer, 2), QByteArray("ef"));
  EXPECT_EQ(line.ReadSimple(buffer, 10), 0); // nothing at all: the total time-out
}

TEST(TSimpleRS232Net, AMissingPortIsLoggedAndFails) {
  test::LogCapture log;
  TCounterData collector;
  collector.comport = QStringLiteral("ttyNOPE9");
  TSimpleRS232Net line;
  line.SetParam(&collector);
  EXPECT_EQ(int(line.Connect()), -1);
  // The log line and the read's summary name the port and why it did not open.
  const QString expected = QStringLiteral("Ошибка открытия COM порта. /dev/ttyNOPE9: No such file or directory");
  EXPECT_EQ(log.lines(), QStringList{expected});
  EXPECT_EQ(line.ConnectFailure(), expected);
  uint8_t buffer[4];
  // After a failed Connect, reading and writing return 0 bytes instead of throwing.
  EXPECT_EQ(line.ReadSimple(buffer, 4), 0);
  EXPECT_EQ(line.WriteData(buffer, 4), 0);
}

} // namespace
