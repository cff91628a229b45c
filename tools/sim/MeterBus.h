#pragma once
// Several heat calculators on one M-Bus line: every meter hears every frame and answers only those
// for its own address (or a broadcast, where the answers collide as on a real bus).

#include "MeterSimulator.h"

#include <memory>
#include <vector>

class MeterBus : public SimDevice {
public:
  // One meter per address, the i-th with the serial number config.number + i.
  MeterBus(const MeterConfig &config, const std::vector<uint8_t> &addresses, LinePacer &line, RequestLog &log);

  void receive(QByteArrayView bytes, SimClock::time_point arrival) override;
  SimClock::time_point nextDeadline() const override;
  void timeout(SimClock::time_point now) override;
  void lineReset() override;

private:
  RequestLog m_unlogged;  // every meter hears each request; the first one alone logs it
  std::vector<std::unique_ptr<MeterSimulator>> m_meters;
};
