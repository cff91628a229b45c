// The exchanges of the reader thread base over a real pseudo-terminal; the test plays the meter
// on the master side.

#include "PseudoTerminal.h"
#include "TAbstructCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class ExchangeReader : public TAbstructCounter {
public:
  using TAbstructCounter::TAbstructCounter;
  using TAbstructCounter::Sleep;

protected:
  void Execute() override {}
};

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

class ExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    meter.comport = pty.slavePath();
    meter.parity = prNone;   // pseudo-terminals refuse even parity
    meter.databits = dbEight;
    meter.boudrate = br9600;
    meter.address = 5;
    meter.LineType = ltRS232;
    reader = new ExchangeReader(TAbstructCounter::nkRS232);
    reader->SetCData(&meter);
    reader->SetTimeScale(0.02);
    reader->MBusNet()->SetParam(&meter);
    ASSERT_EQ(reader->MBusNet()->Connect(), 0);
  }
  void TearDown() override { delete reader; }

  // Sends a REQ_UD2, as the meter sees it.
  void request() {
    reader->NewFrame(mfShort);
    reader->Frame()->SetFlag(mcReqUd2, mfgC);
    reader->Frame()->SetFlag(meter.address, mfgA);
    reader->SendFrame();
    EXPECT_EQ(pty.read(), hex("105B056016"));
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

QByteArray longAnswer() {
  QByteArray frame = hex(QByteArray(kLongAnswer).replace("xx", "00"));
  uint8_t sum = 0;
  for (int i = 4; i < frame.size() - 2; ++i)
    sum = uint8_t(sum + uint8_t(frame[i]));
  frame[frame.size() - 2] = char(sum);
  return frame;
}

TEST_F(ExchangeTest, ReceiveFrameResults) {
  const struct { QByteArray answer; int result; const char *what; } cases[] = {
      {hex("E5"), 0, "acknowledgement"},
      {hex("105B056016"), 0, "short frame"},
      {longAnswer(), 0x04, "long frame gives its medium byte"},
      {hex("00") + longAnswer(), 0x04, "one leading zero is dropped"},
      {hex("00E5"), 0, "one leading zero before E5"},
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
  reader->SetTimeScale(1.0);   // the full receive limit, far beyond the spread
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
  EXPECT_EQ(reader->SendApplicationReset(0x13), -1);
  const QByteArray request = hex("6804046853055013BB16");
  EXPECT_EQ(pty.read(), request.repeated(5));
}

TEST_F(ExchangeTest, ApplicationResetStopsAtTheFirstAnswer) {
  QByteArray seen;
  std::thread meterSide([&] {
    seen = pty.read(20, 2000);   // the first reset, then the meter acknowledges it
    pty.write(hex("E5"));
    seen += pty.read(100, 300);
  });
  EXPECT_EQ(reader->SendApplicationReset(0x10), 1);
  meterSide.join();
  EXPECT_EQ(seen, hex("6804046853055010B816"));
}

TEST_F(ExchangeTest, ModemAnswers) {
  const struct { QByteArray answer; int result; } cases[] = {
      {"AT\r\r\nOK\r\n", 0},
      {"\r\nCONNECT 9600\r\n", 0},
      {"\r\nBUSY\r\n", -1},
      {"\r\nno dialtone\r\n", -1},
      {"\r\nOK", -2},   // never completed by CR LF
      {"", -2},
  };
  for (const auto &c : cases) {
    reader->MBusNet()->WriteData({}, 0);
    pty.write(c.answer);
    EXPECT_EQ(reader->WaitModemAnswer(1), c.result) << c.answer.constData();
  }
}

TEST(SerialToText, PadsToTenDigits) {
  EXPECT_EQ(SerialToText(12345), QStringLiteral("0000012345"));
  EXPECT_EQ(SerialToText(12345678), QStringLiteral("0012345678"));
}

TEST(TAbstructCounter, MeterLineTypesChooseTheirLine) {
  const struct { int16_t lineType; uint16_t kind; } cases[] = {
      {ltRS232, TAbstructCounter::nkRS232}, {ltModem, TAbstructCounter::nkModem},
      {ltTCPIP, TAbstructCounter::nkTCPIP}, {0, TAbstructCounter::nkRS232}, {9, TAbstructCounter::nkRS232}};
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
