#pragma once
// Several heat calculators on one M-Bus line: every meter hears every frame and answers only those
// for its own address (or a broadcast). Answers given at the same time collide as on a real bus:
// a bit sent as 0 by any meter is 0 on the line, so the bytes that arrive are the AND of theirs.

#include "MeterSimulator.h"

#include <memory>
#include <vector>

class MeterBus : public SimDevice {
public:
  // One meter per address (an address given twice puts two meters there), the i-th with the
  // serial number config.number + i.
  MeterBus(const MeterConfig &config, const std::vector<uint8_t> &addresses, LinePacer &line, RequestLog &log);
  ~MeterBus() override;

  void receive(QByteArrayView bytes, SimClock::time_point arrival) override;
  SimClock::time_point nextDeadline() const override;
  void timeout(SimClock::time_point now) override;
  void lineReset() override;

private:
  struct Tap;
  // Puts what the meters answered on the line, overlaid.
  void sendAnswers(SimClock::time_point notBefore);

  LinePacer &m_line;
  RequestLog m_unlogged; // every meter hears each request; the first one alone logs it
  std::vector<std::unique_ptr<Tap>> m_taps;
  std::vector<std::unique_ptr<MeterSimulator>> m_meters;
};
