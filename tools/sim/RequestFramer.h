#pragma once
// Collects the bytes of the line into checked request frames. Bytes may come in any pieces;
// whatever cannot begin a valid frame (noise, a leading 0x00, the rest of a broken frame) is
// dropped one byte at a time until a frame lines up again.

#include "SimDevice.h"
#include "TMBus.h"

#include <QByteArray>
#include <deque>
#include <optional>

struct RequestFrame {
  TLongFrame frame;
  QByteArray bytes;
  SimClock::time_point firstByteAt;
};

class RequestFramer {
public:
  void append(QByteArrayView bytes, SimClock::time_point arrival);
  // The next complete frame with a correct checksum, if one is there.
  std::optional<RequestFrame> next();
  // A partial frame that sees no new byte for this long is given up (a peer that stopped
  // mid-frame must not hide the frames that follow).
  SimClock::time_point staleAt() const;
  void dropStale();
  void clear();

private:
  enum class Check { Frame, NeedMore, Garbage };
  Check check(qsizetype &length, TLongFrame &frame) const;
  void dropFront(qsizetype count);

  QByteArray m_buffer;
  std::deque<SimClock::time_point> m_arrivals; // one per buffered byte
};
