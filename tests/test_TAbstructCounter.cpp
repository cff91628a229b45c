// The exchanges of the reader thread base over a real pseudo-terminal; the test plays the meter
// on the master side.

#include "PseudoTerminal.h"
#include "TAbstructCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class ExchangeReader : public TAbstructCounter {
public:
  using TAbstructCounter::LastModemAnswer;
  using TAbstructCounter::Sleep;
  using TAbstructCounter::TAbstructCounter;

protected:
  void Execute() override {}
};

QByteArray hex(const char *text) {
  return QByteArray::fromHex(text);
}

class ExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    meter.comport = pty.slavePath();
    meter.parity = prNone; // pseudo-terminals refuse even parity
    meter.databits = dbEight;
    meter.boudrate = br9600;
    meter.address = 5;
    meter.LineType = ltRS232;
    reader = new ExchangeReader(TAbstructCounter::nkRS232);
    reader->SetCData(&meter);
    reader->SetTimeScale(0.02);
    reader->MBusNet()->SetParam(&meter);
    ASSERT_EQ(int(reader->MBusNet()->Connect()), 0);
  }
  void TearDown() override { delete reader; }

  // Sends a REQ_UD2, as the meter sees it.
  void request() {
    reader->NewFrame(mfShort);
    reader->Frame()->SetFlag(mcReqUd2, mfgC);
    reader->Frame()->SetFlag(meter.address, mfgA);
    reader->SendFrame();
    const char expected[] = {0x10, 0x5B, char(meter.address), char(0x5B + meter.address), 0x16};
    EXPECT_EQ(pty.read(), QByteArray(expected, sizeof expected));
  }
  // Sends a REQ_UD2 and answers it with `answer` before the reader starts to wait.
  int exchange(const QByteArray &answer) {
    request();
    pty.write(answer);
    return reader->ReceiveFrame();
  }

  QByteArray received() const {
    return QByteArray(reinterpret_cast<const char *>(reader->ReceivedBytes().data()),
                      qsizetype(reader->ReceivedBytes().size()));
  }

  test::PseudoTerminal pty;
  TCounterData meter;
  ExchangeReader *reader = nullptr;
};

// A long answer: 68 L L 68 C A CI, 12-byte header whose medium byte (offset 14 in the frame) is
// 0x04, one record (DIF 04, VIF 06, 4 data bytes).
const char *const kLongAnswer = "68151568080572785634120000010400000000000406E8030000xx16";

QByteArray longAnswer(uint8_t address = 5) {
  QByteArray frame = hex(QByteArray(kLongAnswer).replace("xx", "00"));
  frame[5] = char(address);
  uint8_t sum = 0;
  for (int i = 4; i < frame.size() - 2; ++i)
    sum = uint8_t(sum + uint8_t(frame[i]));
  frame[frame.size() - 2] = char(sum);
  return frame;
}

TEST_F(ExchangeTest, ReceiveFrameResults) {
  const struct {
    QByteArray answer;
    int result;
    const char *what;
  } cases[] = {
      {hex("E5"), 0, "acknowledgement"},
      // Not the request's own bytes: those are an echo and are dropped.
      {hex("1008050D16"), 0, "short frame"},
      {longAnswer(), 0x04, "long frame gives its medium byte"},
      {hex("00") + longAnswer(), 0x04, "one leading zero is dropped"},
      {hex("00E5"), 0, "one leading zero before E5"},
      {hex("105B056016") + longAnswer(), 0x04, "an echoed request before the answer is dropped"},
      {hex("105B056016"), -1, "an echo alone is no answer"},
      {hex("0000E5"), -1, "two leading zeros never parse"},
      {QByteArray(), -1, "silence"},
      {longAnswer().left(10), -1, "a frame cut short ends with the limit"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(exchange(c.answer), c.result) << c.what;

  EXPECT_EQ(exchange(longAnswer()), 0x04);
  EXPECT_TRUE(reader->FrameComplete());
  QByteArray damaged = longAnswer();
  damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x01);
  EXPECT_EQ(exchange(damaged), -1);
  EXPECT_FALSE(reader->FrameComplete()) << "a bad checksum is no frame";
}

// Another meter's answer is no answer to this request, unless the request named no single meter.
TEST_F(ExchangeTest, AnAnswerFromAnotherAddressIsRefused) {
  const struct {
    uint8_t asked;
    uint8_t answering;
    int result;
    bool refused;
  } cases[] = {
      {5, 5, 0x04, false},
      {5, 6, -1, true},
      {0, 5, -1, true},
      {maSecondary, 5, 0x04, false},
      {maBroadcastReply, 7, 0x04, false},
  };
  for (const auto &c : cases) {
    test::LogCapture log;
    meter.address = c.asked;
    EXPECT_EQ(exchange(longAnswer(c.answering)), c.result) << int(c.asked) << " <- " << int(c.answering);
    EXPECT_EQ(reader->FrameComplete(), !c.refused) << int(c.asked);
    const QString refusal =
        QStringLiteral("Ответ с адреса %1 на запрос к адресу %2 не принят.").arg(c.answering).arg(c.asked);
    EXPECT_EQ(log.lines().contains(refusal), c.refused) << int(c.asked);
  }
}

// A broken answer cannot be mended by more bytes: the wait ends once the line falls quiet,
// long before the limit. A frame still short of its length is waited for to the limit.
TEST_F(ExchangeTest, ABrokenAnswerEndsWhenTheLineFallsQuiet) {
  reader->SetTimeScale(0.2);
  const qint64 limitMs = TAbstructCounter::ReceiveLimitMs / 5;
  QByteArray damaged = longAnswer();
  damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x01);
  const struct {
    QByteArray answer;
    qint64 atLeastMs;
    qint64 belowMs;
    const char *what;
  } cases[] = {
      {damaged, 0, limitMs / 2, "wrong checksum"},
      {hex("E4"), 0, limitMs / 2, "an acknowledgement with a bit flipped"},
      {longAnswer().left(20), limitMs - 50, limitMs + 500, "cut short"},
  };
  for (const auto &c : cases) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(exchange(c.answer), -1) << c.what;
    EXPECT_GE(timer.elapsed(), c.atLeastMs) << c.what;
    EXPECT_LT(timer.elapsed(), c.belowMs) << c.what;
  }
}

TEST_F(ExchangeTest, AnswerInPiecesIsTakenWhole) {
  const QByteArray answer = longAnswer();
  request();
  pty.write(answer.left(5));
  reader->Sleep(50 / 0.02);
  pty.write(answer.mid(5, 10));
  reader->Sleep(50 / 0.02);
  pty.write(answer.mid(15));
  EXPECT_EQ(reader->ReceiveFrame(), 0x04);
  EXPECT_EQ(received(), answer);
}

// A slow meter: its bytes come one by one while the reader waits, and the answer is still taken
// whole as one frame.
TEST_F(ExchangeTest, AnAnswerSpreadOverTimeIsTakenWhole) {
  reader->SetTimeScale(1.0); // the full receive limit, far beyond the spread
  const QByteArray answer = longAnswer();
  request();
  std::thread meterSide([&] {
    for (const char byte : answer) {
      pty.write(QByteArray(1, byte));
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  });
  const int result = reader->ReceiveFrame();
  meterSide.join();
  EXPECT_EQ(result, 0x04);
  EXPECT_TRUE(reader->FrameComplete());
  EXPECT_EQ(received(), answer);
}

TEST_F(ExchangeTest, ApplicationResetIsTriedFiveTimesOnASilentMeter) {
  EXPECT_EQ(int(reader->SendApplicationReset(0x13)), -1);
  const QByteArray request = hex("6804046853055013BB16");
  EXPECT_EQ(pty.read(), request.repeated(5));
}

TEST_F(ExchangeTest, ApplicationResetStopsAtTheFirstAnswer) {
  QByteArray seen;
  std::thread meterSide([&] {
    seen = pty.read(20, 2000); // the first reset, then the meter acknowledges it
    pty.write(hex("E5"));
    seen += pty.read(100, 300);
  });
  EXPECT_EQ(int(reader->SendApplicationReset(0x10)), 1);
  meterSide.join();
  EXPECT_EQ(seen, hex("6804046853055010B816"));
}

TEST_F(ExchangeTest, ModemAnswers) {
  const struct {
    QByteArray answer;
    int result;
  } cases[] = {
      {"AT\r\r\nOK\r\n", 0},
      {"\r\nCONNECT 9600\r\n", 0},
      {"\r\nBUSY\r\n", -1},
      {"\r\nno dialtone\r\n", -1},
      {"\r\nOK", -2}, // never completed by CR LF
      {"", -2},
  };
  for (const auto &c : cases) {
    reader->MBusNet()->WriteData({}, 0);
    pty.write(c.answer);
    EXPECT_EQ(int(reader->WaitModemAnswer(1)), c.result) << c.answer.constData();
  }
}

// Resident memory of this process, in kB.
long residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  status.open(QIODevice::ReadOnly);
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// A peer that never stops sending: it writes bytes in a loop until it is told to stop.
class Flood {
public:
  explicit Flood(std::function<qsizetype(const QByteArray &)> writeSome)
      : m_thread([this, writeSome] {
          const QByteArray chunk(4096, char(0x68));
          while (!m_stop)
            m_sent += writeSome(chunk);
        }) {}
  ~Flood() {
    m_stop = true;
    m_thread.join();
  }
  qint64 sent() const { return m_sent; }

private:
  std::atomic<bool> m_stop{false};
  std::atomic<qint64> m_sent{0};
  std::thread m_thread;
};

// A loopback TCP port whose one connection floods whoever connects.
class FloodingServer {
public:
  FloodingServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listener, 1);
    socklen_t length = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &length);
    m_port = ntohs(addr.sin_port);
  }
  ~FloodingServer() {
    m_flood.reset();
    if (m_peer >= 0)
      ::close(m_peer);
    ::close(m_listener);
  }
  quint16 port() const { return m_port; }
  void start() {
    m_peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    m_flood = std::make_unique<Flood>([fd = m_peer](const QByteArray &chunk) -> qsizetype {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 10) <= 0)
        return 0;
      const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
      return n > 0 ? n : 0;
    });
  }
  qint64 sent() const { return m_flood ? m_flood->sent() : 0; }

private:
  int m_listener = -1;
  int m_peer = -1;
  quint16 m_port = 0;
  std::unique_ptr<Flood> m_flood;
};

// Whatever a line carries, the reader holds no more than one answer's worth of it: each exchange
// fails at once, and memory stays flat while the peer sends megabytes.
TEST(LineFlood, ALineThatNeverStopsSendingFailsEachExchangeAndKeepsItsMemory) {
  for (const bool tcp : {false, true}) {
    const char *kind = tcp ? "tcp" : "serial";
    test::PseudoTerminal pty;
    FloodingServer server;
    TCounterData meter;
    meter.address = 5;
    meter.parity = prNone;
    meter.databits = dbEight;
    meter.boudrate = br9600;
    meter.comport = pty.slavePath();
    meter.LineType = tcp ? ltTCPIP : ltRS232;
    meter.TCPIP = QStringLiteral("127.0.0.1");
    meter.TCPIPPort = server.port();
    ExchangeReader reader(TAbstructCounter::LineKindFor(meter.LineType));
    reader.SetCData(&meter);
    reader.SetTimeScale(0.02);
    reader.MBusNet()->SetParam(&meter);
    ASSERT_EQ(int(reader.MBusNet()->Connect()), 0) << kind;
    std::unique_ptr<Flood> serialFlood;
    if (tcp)
      server.start();
    else
      serialFlood = std::make_unique<Flood>([&pty](const QByteArray &chunk) { return pty.writeSome(chunk, 10); });

    const long before = residentKb();
    QElapsedTimer timer;
    timer.start();
    int exchanges = 0;
    while (timer.elapsed() < 1000) {
      reader.NewFrame(mfShort);
      reader.Frame()->SetFlag(mcReqUd2, mfgC);
      reader.Frame()->SetFlag(meter.address, mfgA);
      reader.SendFrame();
      QElapsedTimer exchange;
      exchange.start();
      EXPECT_EQ(reader.ReceiveFrame(), -1) << kind;
      EXPECT_LT(exchange.elapsed(), 1000) << kind;
      ++exchanges;
    }
    const qint64 sent = tcp ? server.sent() : serialFlood->sent();
    EXPECT_GT(exchanges, 10) << kind;
    EXPECT_GT(sent, 1 << 20) << kind << ": the peer has sent far more than any buffer holds";
    EXPECT_LT(residentKb() - before, 1024) << kind;
    reader.MBusNet()->Disconnect();
  }
}

// After a dial only CONNECT connects: the echo, progress lines and noise do not, and the modem's
// last line is kept to name the failure.
TEST_F(ExchangeTest, ADialConnectsOnlyOnConnect) {
  const struct {
    QByteArray answer;
    int result;
    const char *lastLine;
  } cases[] = {
      {"ATDT1\r\r\nCONNECT 9600\r\n", 0, "CONNECT 9600"},
      {"\r\nCARRIER 9600\r\nPROTOCOL: LAP-M\r\nCONNECT 9600\r\n", 0, "CONNECT 9600"},
      {"\r\nBUSY\r\n", -1, "BUSY"},
      {"ATDT1\r\r\n", -2, "ATDT1"},
      {QByteArray("\r\n") + hex("87f37e4cac21c3") + "\r\n", -2, "\\x87\\xF3~L\\xAC!\\xC3"},
      {"", -2, ""},
  };
  for (const auto &c : cases) {
    reader->MBusNet()->WriteData({}, 0);
    pty.write(c.answer);
    EXPECT_EQ(int(reader->WaitModemConnect(1)), c.result) << c.lastLine;
    EXPECT_EQ(reader->LastModemAnswer(), QString::fromLatin1(c.lastLine));
  }
}

TEST(SerialToText, PadsToTenDigits) {
  EXPECT_EQ(SerialToText(12345), QStringLiteral("0000012345"));
  EXPECT_EQ(SerialToText(12345678), QStringLiteral("0012345678"));
}

TEST(TAbstructCounter, MeterLineTypesChooseTheirLine) {
  const struct {
    int16_t lineType;
    uint16_t kind;
  } cases[] = {{ltRS232, TAbstructCounter::nkRS232},
               {ltModem, TAbstructCounter::nkModem},
               {ltTCPIP, TAbstructCounter::nkTCPIP},
               {0, TAbstructCounter::nkRS232},
               {9, TAbstructCounter::nkRS232}};
  for (const auto &c : cases)
    EXPECT_EQ(TAbstructCounter::LineKindFor(c.lineType), c.kind) << c.lineType;
}

TEST(TAbstructCounter, UnknownLineKindsCreateNoLine) {
  for (uint16_t kind : {0, 6}) {
    ExchangeReader reader(kind);
    EXPECT_EQ(reader.MBusNet(), nullptr);
  }
}

} // namespace
