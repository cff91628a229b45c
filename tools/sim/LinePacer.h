#pragma once
// Puts bytes on the endpoint as a serial line of a given speed would deliver them (11 bits a
// character: start bit, 8 data bits, parity, stop bit), so that a pseudo-terminal or a socket,
// which deliver at once, behave like the real line. Speed 0 writes at once.

#include "Endpoint.h"

class LinePacer {
public:
  LinePacer(Endpoint &endpoint, int baud);

  // Byte k becomes available to the peer when its last bit would have arrived, counted from the
  // later of notBefore and the end of the previous transmission: answers never overlap on the line.
  // A `spread` longer than the line's own time for the bytes spaces them evenly over it instead.
  void send(QByteArrayView bytes, SimClock::time_point notBefore = {}, SimClock::duration spread = {});
  void closePeer() { m_endpoint.closePeer(); }
  SimClock::duration wireTime(qsizetype characters) const { return characters * m_charTime; }
  int baud() const { return m_baud; }

private:
  Endpoint &m_endpoint;
  int m_baud;
  SimClock::duration m_charTime{};
  SimClock::time_point m_lineFreeAt{};
};
