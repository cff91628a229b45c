#pragma once
// A level converter that sends every byte it hears from the master back to it before the bus's
// answer, as some two-wire converters do.

#include "LinePacer.h"
#include "SimDevice.h"

class EchoingConverter : public SimDevice {
public:
  EchoingConverter(SimDevice &bus, LinePacer &line) : m_bus(bus), m_line(line) {}

  void receive(QByteArrayView bytes, SimClock::time_point arrival) override {
    m_line.send(bytes, arrival);
    m_bus.receive(bytes, arrival);
  }
  SimClock::time_point nextDeadline() const override { return m_bus.nextDeadline(); }
  void timeout(SimClock::time_point now) override { m_bus.timeout(now); }
  void lineReset() override { m_bus.lineReset(); }

private:
  SimDevice &m_bus;
  LinePacer &m_line;
};
