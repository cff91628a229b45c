// The modem conversation over real ports: a pseudo-terminal played by the test where exact bytes
// and timing matter, the simulated modem for whole command sets.

#include "PseudoTerminal.h"
#include "SimProcess.h"
#include "TModemTalk.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int NoCommandMs = 300; // long enough for a command that was wrongly sent to arrive

// Runs pending events in slices of at most 10 ms until `done` holds or the time is up. The
// condition is tested before the deadline, so one that already holds succeeds even when `ms` is 0.
// It is called once a round, which lets callers collect bytes inside it.
bool waitUntil(const std::function<bool()> &done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TModemConfig modemOn(const QString &port) {
  TModemConfig modem;
  modem.comport = port;
  modem.boudrate = br115200;
  return modem;
}

// What the talk shows and the pseudo-terminal's side of the line.
class ModemTalkTest : public ::testing::Test {
protected:
  // Both signals feed one string, so `shown` keeps the order in which commands and replies
  // appeared. A shown line arrives without its line end and gets one here; received text is
  // appended untouched, because its CR and LF are part of what the tests compare.
  ModemTalkTest() {
    talk.SetModem(modemOn(pty.slavePath()));
    QObject::connect(&talk, &TModemTalk::lineShown, [this](const QString &line) { shown += line + QLatin1Char('\n'); });
    QObject::connect(&talk, &TModemTalk::textReceived, [this](const QString &text) { shown += text; });
    QObject::connect(&talk, &TModemTalk::failed, [this](const QString &message) { failures << message; });
  }

  // Runs the event loop until the modem's side has received `bytes` (and nothing else).
  bool modemReceives(const QByteArray &bytes, int ms = 2000) {
    // Stops as soon as enough bytes are in, so an extra byte is noticed here only if it came with
    // the same read; a later one turns up in the next call. The failed expectation prints the
    // bytes, while the result lets a test stop with ASSERT_TRUE.
    QByteArray received;
    const bool arrived = waitUntil(
        [&] {
          received += pty.read(0, 0);
          return received.size() >= bytes.size();
        },
        ms);
    EXPECT_EQ(received, bytes);
    return arrived && received == bytes;
  }

  // Waits for the opposite of what it wants: a quiet line costs the full 300 ms. The event loop
  // runs meanwhile, so tests also use this call to let the talk take in a reply they have just
  // written.
  bool modemReceivesNothing() {
    QByteArray received;
    waitUntil([&] { return !(received += pty.read(0, 0)).isEmpty(); }, NoCommandMs);
    EXPECT_TRUE(received.isEmpty()) << received.constData();
    return received.isEmpty();
  }

  // Declared before `talk`, so the terminal exists when the constructor asks for its path and is
  // still there when the talk is destroyed.
  test::PseudoTerminal pty;
  TModemTalk talk;
  QString shown;
  QStringList failures;
};

TEST_F(ModemTalkTest, AnEchoedCommandIsNoReplyAndAReplyLineSendsTheNextCommandAtOnce) {
  talk.SendCommands({QStringLiteral("AT"), QStringLiteral("ATZ"), QStringLiteral("ATI3")});
  ASSERT_TRUE(modemReceives("AT\r\n"));
  // The echo ends in CR LF just as a reply does, but it begins with the command that was sent. If
  // it counted as a reply, ATZ would arrive during the wait that follows.
  pty.write("AT\r\r\n");
  modemReceivesNothing();
  pty.write("OK\r\n");
  ASSERT_TRUE(modemReceives("ATZ\r\n"));
  // A bare CR LF is a reply line too.
  pty.write("\r\n");
  ASSERT_TRUE(modemReceives("ATI3\r\n"));
  // The queue is empty now, so this reply must release nothing.
  pty.write("\r\nOK\r\n");
  modemReceivesNothing();
  // Each command adds a ".." line and its own text, then come the raw bytes received: "..", "AT",
  // the echo "AT\r\r\n" and "OK\r\n" for the first one.
  EXPECT_EQ(shown, QStringLiteral("..\nAT\nAT\r\r\nOK\r\n..\nATZ\n\r\n..\nATI3\n\r\nOK\r\n"));
  EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ModemTalkTest, ReceivedBytesAboveAsciiShowAsTheCharactersOfTheirCodes) {
  talk.SendCommand(QStringLiteral("ATI3"));
  ASSERT_TRUE(modemReceives("ATI3\r\n"));
  QByteArray high;
  QString expected;
  // The counter is an int because it has to pass 0xFF for the loop to end. All 128 upper codes are
  // sent, and each must come back as the character with the same number, 0x80 as U+0080 for
  // instance.
  for (int code = 0x80; code <= 0xFF; ++code) {
    high.append(char(code));
    expected.append(QChar(code));
  }
  pty.write(high);
  // The bytes may arrive in several pieces, so the test waits for the last of them before it
  // compares the whole text.
  ASSERT_TRUE(waitUntil([&] { return shown.endsWith(expected); }, 2000)) << shown.toStdString();
  EXPECT_EQ(shown, QStringLiteral("..\nATI3\n") + expected);
}

TEST_F(ModemTalkTest, ATypedCommandOfMoreThan99CharactersIsRefused) {
  // "ATDT" and 95 digits make 99 characters, the longest command accepted; one more digit makes
  // 100.
  const QString longest = QStringLiteral("ATDT") + QString(95, QLatin1Char('1'));
  talk.SendCommand(longest + QLatin1Char('1'));
  EXPECT_EQ(failures.size(), 1);
  // The refusal comes before the port is opened, so neither the line nor the port notices the
  // command.
  EXPECT_FALSE(talk.IsPortOpen());
  modemReceivesNothing();
  talk.SendCommand(longest);
  modemReceives(longest.toLatin1() + "\r\n");
  EXPECT_EQ(failures.size(), 1);
}

TEST_F(ModemTalkTest, WithoutAModemOrWithAPortThatWillNotOpenNothingIsSent) {
  // Takes away the modem the fixture has set. The whole command set then gives one failure, not
  // one for each command.
  talk.SetModem(std::nullopt);
  talk.SendCommands(TModemTalk::DefaultCommands());
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains(QStringLiteral("Модем не выбран"))) << failures[0].toStdString();

  talk.SetModem(modemOn(QStringLiteral("zrv2-none")));
  talk.SendCommand(QStringLiteral("AT"));
  ASSERT_EQ(failures.size(), 2);
  // The message is checked up to the colon, which is enough to show that it names the port.
  EXPECT_TRUE(failures[1].startsWith(QStringLiteral("Порт zrv2-none: "))) << failures[1].toStdString();
  EXPECT_FALSE(talk.IsPortOpen());
  EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
}

// The one case on the real clock: five seconds of silence let the next command go, and five more
// after the last close the port.
TEST_F(ModemTalkTest, SilenceSendsTheNextCommandAndThenClosesThePort) {
  QSignalSpy closed(&talk, &TModemTalk::portClosed);
  talk.SendCommands(TModemTalk::QueryCommands());
  ASSERT_TRUE(modemReceives("AT\r\n"));
  pty.write("\r\nOK\r\n");
  // Started after the reply to AT has been written. ATZ therefore goes out at once, gets no
  // answer, and ATI3 has to wait for the silence to run out.
  QElapsedTimer silence;
  silence.start();
  ASSERT_TRUE(modemReceives("ATZ\r\n"));
  // The usual limit of 2000 ms would end before the five seconds do.
  ASSERT_TRUE(modemReceives("ATI3\r\n", 7000));
  EXPECT_GE(silence.elapsed(), 3900);
  EXPECT_LE(silence.elapsed(), 6500);

  pty.write("\r\nOK\r\n");
  ASSERT_TRUE(modemReceives("ATS0?\r\n"));
  pty.write("\r\n001\r\n\r\nOK\r\n");
  silence.restart();
  ASSERT_TRUE(waitUntil([&] { return !closed.isEmpty(); }, 7000));
  // The same window as above, now measured from the last reply: not before 3.9 s, so the silence
  // is really waited for, and not after 6.5 s.
  EXPECT_GE(silence.elapsed(), 3900);
  EXPECT_LE(silence.elapsed(), 6500);
  EXPECT_FALSE(talk.IsPortOpen());
  modemReceivesNothing();
}

TEST(TModemTalk, CommandSets) {
  EXPECT_EQ(TModemTalk::DefaultCommands().join(QLatin1Char(' ')),
            QStringLiteral("AT ATZ ATE1 ATM1 AT&D0 ATS0=1 AT*I0 ATN1 AT&W"));
  EXPECT_EQ(TModemTalk::QueryCommands().join(QLatin1Char(' ')), QStringLiteral("AT ATZ ATI3 ATS0?"));
  // The flag chooses between ATM1 and ATM0, the second argument goes into ATS0 without its
  // surrounding blanks (" 3 " gives ATS0=3), and the speed is added as AT+IPR behind the default
  // commands.
  EXPECT_EQ(TModemTalk::UserCommands(true, QStringLiteral(" 3 "), QStringLiteral("115200")).join(QLatin1Char(' ')),
            QStringLiteral("AT ATZ ATE1 ATM1 AT&D0 ATS0=3 AT*I0 ATN1 AT&W AT+IPR=115200"));
  EXPECT_EQ(TModemTalk::UserCommands(false, QStringLiteral("2"), QStringLiteral("9600")).join(QLatin1Char(' ')),
            QStringLiteral("AT ATZ ATE1 ATM0 AT&D0 ATS0=2 AT*I0 ATN1 AT&W AT+IPR=9600"));
}

TEST(TModemTalk, TheDefaultSetRunsToItsEndAgainstTheSimulatedModem) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("modem.log"));
  test::SimProcess sim({QStringLiteral("modem"), QStringLiteral("--pty"), QStringLiteral("--address"),
                        QStringLiteral("5"), QStringLiteral("--number"), QStringLiteral("12345678"),
                        QStringLiteral("--log"), log});
  ASSERT_FALSE(sim.address().isEmpty());
  TModemTalk talk;
  talk.SetTickInterval(200); // the port closes after a quiet second
  talk.SetModem(modemOn(sim.address()));
  QString received;
  QObject::connect(&talk, &TModemTalk::textReceived, [&](const QString &text) { received += text; });
  QSignalSpy closed(&talk, &TModemTalk::portClosed);

  const QStringList commands = TModemTalk::DefaultCommands();
  talk.SendCommands(commands);
  // The port closes after the last command's quiet time, so by then both the received text and the
  // simulator's log are complete.
  ASSERT_TRUE(waitUntil([&] { return !closed.isEmpty(); }, 10000)) << received.toStdString();
  // One OK for each of the nine commands. The pattern begins with the CR LF before OK, so the
  // echoed "AT\r" in front of it does not disturb the count.
  EXPECT_EQ(received.count(QStringLiteral("\r\nOK\r\n")), commands.size()) << received.toStdString();
  EXPECT_TRUE(received.startsWith(QStringLiteral("AT\r\r\nOK\r\nATZ\r\r\nOK\r\n"))) << received.toStdString();
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The simulator logs one command to a line; comparing the whole list shows that none was lost,
  // repeated or sent out of order.
  EXPECT_EQ(QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), commands);
}

} // namespace
