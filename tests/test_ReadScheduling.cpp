// Which reads may run together: one read per line, at most `jobs` at once, in the given order.

#include "Enumerations.h"
#include "ReadScheduling.h"

#include <gtest/gtest.h>

namespace {

TCounterData meterOn(int16_t lineType, const QString &port, const QString &host = {}, uint16_t tcpPort = 0) {
  TCounterData meter;
  meter.LineType = lineType;
  meter.comport = port;
  meter.TCPIP = host;
  meter.TCPIPPort = tcpPort;
  return meter;
}

} // namespace

TEST(ReadScheduling, MetersShareALineExactlyWhenTheyUseOnePortOrEndpoint) {
  const QString modemPort = QStringLiteral("ttyS1");
  const struct {
    TCounterData a, b;
    QString aModem, bModem;
    bool shared;
  } cases[] = {
      {meterOn(ltRS232, "ttyUSB0"), meterOn(ltRS232, "/dev/ttyUSB0"), {}, {}, true},
      {meterOn(ltRS232, "ttyUSB0"), meterOn(ltRS232, "ttyUSB1"), {}, {}, false},
      // A modem line occupies the modem's port, whatever the meter's own port field says.
      {meterOn(ltModem, "ttyUSB7"), meterOn(ltRS232, "ttyS1"), modemPort, {}, true},
      {meterOn(ltModem, {}), meterOn(ltModem, {}), modemPort, QStringLiteral("ttyS2"), false},
      {meterOn(ltTCPIP, {}, "10.0.0.5", 5025), meterOn(ltTCPIP, {}, " 10.0.0.5 ", 5025), {}, {}, true},
      {meterOn(ltTCPIP, {}, "10.0.0.5", 5025), meterOn(ltTCPIP, {}, "10.0.0.5", 5026), {}, {}, false},
      {meterOn(ltTCPIP, "ttyUSB0", "10.0.0.5", 5025), meterOn(ltRS232, "ttyUSB0"), {}, {}, false},
  };
  int k = 0;
  for (const auto &c : cases)
    EXPECT_EQ(LineKey(c.a, c.aModem) == LineKey(c.b, c.bModem), c.shared) << "case " << k++;
}

TEST(ReadScheduling, AReadStartsOnlyOnAFreeLineAndWithinTheJobs) {
  const std::vector<QString> lines = {"A", "A", "B", "C", "B"};
  const struct {
    std::vector<bool> started, finished;
    int jobs;
    std::vector<size_t> start;
  } cases[] = {
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 8, {0, 2, 3}},
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 2, {0, 2}},
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1, {0}},
      // The first read of A has ended: the second may go; B stays busy.
      {{1, 0, 1, 1, 0}, {1, 0, 0, 1, 0}, 8, {1}},
      {{1, 1, 1, 1, 0}, {1, 0, 1, 1, 0}, 8, {4}},
      // As many running as jobs allowed: nothing more.
      {{1, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, 2, {}},
      {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 8, {}},
  };
  int k = 0;
  for (const auto &c : cases)
    EXPECT_EQ(ReadsToStart(lines, c.started, c.finished, c.jobs), c.start) << "case " << k++;
}
