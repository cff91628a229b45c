#pragma once
// What the run loop needs of a simulated device: the bytes that came in with their arrival time, a
// moment at which it wants to act without input (a guard time, a partial frame that went stale),
// and word that a new peer took over the line.

#include <QByteArrayView>
#include <chrono>

using SimClock = std::chrono::steady_clock;

class SimDevice {
public:
  virtual ~SimDevice() = default;
  virtual void receive(QByteArrayView bytes, SimClock::time_point arrival) = 0;
  // The earliest moment at which timeout() has work; time_point::max() when there is none.
  virtual SimClock::time_point nextDeadline() const = 0;
  virtual void timeout(SimClock::time_point now) = 0;
  // Whatever a previous peer left half-sent is no longer meant for us.
  virtual void lineReset() = 0;
};
