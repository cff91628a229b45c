#include "TBusScan.h"

#include "Enumerations.h"
#include "TelegramChain.h"

#include <memory>

namespace {

constexpr int AnswerBitTimes = 330;
constexpr int AnswerExtraMs = 50;
// Without a known speed the slowest one M-Bus uses.
constexpr int SlowestBaud = 300;

// What the link between us and the bus may add to an answer's time: a USB serial adapter's
// latency, a network's round trip, a modem's buffering.
int linkLatencyMs(int16_t lineType) {
  switch (lineType) {
  case ltTCPIP: return 250;
  case ltModem: return 1000;
  default: return 50;
  }
}

} // namespace

int TBusScan::SilenceWaitMs(const TCounterData &line) {
  const int baud = BaudRateValue(line.boudrate) > 0 ? BaudRateValue(line.boudrate) : SlowestBaud;
  return (AnswerBitTimes * 1000 + baud - 1) / baud + AnswerExtraMs + linkLatencyMs(line.LineType);
}

void TBusScan::Execute() {
  if (!FCData || !FMBusNet) {
    Fail(QString());
    return;
  }
  SetAnswerWait(SilenceWaitMs(*FCData));
  FMBusNet->SetParam(FCData);
  if (FMBusNet->Connect() != TLinkStatus::Ok) {
    Fail(QString());
    return;
  }
  if (m_secondary) {
    searchSecondary(QString());
    return;
  }
  for (int address = m_from; address <= m_to && !TerminateRequested(); ++address) {
    if (m_onAddress)
      RunOnMainThread([&] { m_onAddress(address); });
    Reply reply = acknowledges(uint8_t(address));
    if (reply == Reply::Answer)
      reply = identify(uint8_t(address));
    if (reply == Reply::Collision)
      reportCollision(address);
  }
}

void TBusScan::reportCollision(int address) {
  if (m_onCollision)
    RunOnMainThread([&] { m_onCollision(address); });
}

void TBusScan::searchSecondary(const QString &known) {
  for (char digit = '0'; digit <= '9' && !TerminateRequested(); ++digit) {
    const QString digits = known + QLatin1Char(digit);
    TSecondaryAddress pattern;
    pattern.digits = digits.leftJustified(8, QLatin1Char('F'));
    if (SelectSecondary(pattern) == TSelectReply::Silent)
      continue;
    // Acknowledges of several meters are the same E5, and their overlaid data answers may even
    // sum right, so no answer to an open pattern proves one meter: only whole numbers are asked.
    if (digits.size() < 8)
      searchSecondary(digits);
    else if (identify(maSecondary) == Reply::Collision)
      reportCollision(maSecondary); // the same identification number twice
  }
}

TBusScan::Reply TBusScan::acknowledges(uint8_t address) {
  NewFrame(mfShort);
  MBus->SetFlag(mcSndNke, mfgC);
  MBus->SetFlag(address, mfgA);
  PauseBeforeRequest(20);
  SendFrame();
  const bool acknowledged = ReceiveFrame() != NoAnswer && FrameComplete() && MBus->Frame().typef == mfSingle;
  const Reply reply = acknowledged ? Reply::Answer : AnswerGarbled() ? Reply::Collision : Reply::None;
  MBus.reset();
  return reply;
}

TBusScan::Reply TBusScan::identify(uint8_t address) {
  NewFrame(mfShort);
  MBus->SetFlag(mcReqUd2, mfgC);
  MBus->SetFlag(address, mfgA);
  PauseBeforeRequest(20);
  SendFrame();
  const bool answered = ReceiveFrame() != NoAnswer && FrameComplete() && MBus->Frame().typef == mfLong &&
                        MBus->Frame().CIF == mciVariableData;
  if (!answered) {
    const Reply reply = AnswerGarbled() ? Reply::Collision : Reply::None;
    MBus.reset();
    return reply;
  }
  auto parsed = std::make_unique<TDataVariable>();
  MBus->DataVariableParse(parsed.get());
  // The rest of a long answer is fetched too, so the meter's next answer starts a reading afresh.
  bool frameCountBit = true;
  if (MoreRecordsFollow(*parsed))
    FetchFollowingTelegrams(*parsed, address, frameCountBit);
  if (m_onFound) {
    const TDataVariableHeader &h = parsed->header;
    TBusMeter meter;
    meter.address = MBus->Frame().AF;
    meter.number = SerialToText(TMBus::DataBcdDecode(h.id_bcd, 4)).right(8);
    meter.manufacturer = TMBus::DecodeManufacturer(h.manufacturer[0], h.manufacturer[1]);
    meter.medium = TMBus::DataVariableMediumLookup(h.medium);
    meter.mediumCode = h.medium;
    meter.version = h.version;
    meter.records = parsed->nrecords;
    if (address == maSecondary)
      meter.secondary = QStringLiteral("%1-%2-%3-%4")
                            .arg(meter.number, meter.manufacturer)
                            .arg(meter.version, 2, 16, QLatin1Char('0'))
                            .arg(meter.mediumCode, 2, 16, QLatin1Char('0'))
                            .toUpper();
    RunOnMainThread([&] { m_onFound(meter); });
  }
  MBus.reset();
  return Reply::Answer;
}
