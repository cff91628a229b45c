#include "RequestFramer.h"

namespace {

constexpr auto StalePartialFrame = std::chrono::milliseconds(500);
constexpr qsizetype ShortFrameLength = 5;
constexpr qsizetype LongFrameOverhead = 6; // 68 L L 68 ... CS 16 around the L counted bytes
constexpr uint8_t MinimumL = 3;            // C, A and CI

} // namespace

void RequestFramer::append(QByteArrayView bytes, SimClock::time_point arrival) {
  m_buffer.append(bytes);
  m_arrivals.insert(m_arrivals.end(), size_t(bytes.size()), arrival);
}

RequestFramer::Check RequestFramer::check(qsizetype &length, TLongFrame &frame) const {
  const auto at = [this](qsizetype i) { return uint8_t(m_buffer[i]); };
  switch (at(0)) {
  case mdShortStart: length = ShortFrameLength; break;
  case mdLongStart:
    if (m_buffer.size() < 4)
      return Check::NeedMore;
    if (at(1) != at(2) || at(1) < MinimumL || at(3) != mdLongStart)
      return Check::Garbage;
    length = at(1) + LongFrameOverhead;
    break;
  default: return Check::Garbage;
  }
  if (m_buffer.size() < length)
    return Check::NeedMore;
  if (at(length - 1) != mdStop)
    return Check::Garbage;
  TMBus mbus(0);
  const auto *data = reinterpret_cast<const uint8_t *>(m_buffer.constData());
  if (mbus.Parse({data, size_t(length)}, int32_t(length)) != 0)
    return Check::Garbage;
  frame = mbus.Frame();
  return Check::Frame;
}

std::optional<RequestFrame> RequestFramer::next() {
  while (!m_buffer.isEmpty()) {
    qsizetype length = 0;
    TLongFrame frame;
    switch (check(length, frame)) {
    case Check::NeedMore: return std::nullopt;
    case Check::Garbage: dropFront(1); break;
    case Check::Frame: {
      RequestFrame request{frame, m_buffer.left(length), m_arrivals.front()};
      dropFront(length);
      return request;
    }
    }
  }
  return std::nullopt;
}

SimClock::time_point RequestFramer::staleAt() const {
  return m_arrivals.empty() ? SimClock::time_point::max() : m_arrivals.back() + StalePartialFrame;
}

void RequestFramer::dropStale() {
  if (!m_buffer.isEmpty())
    dropFront(1);
}

void RequestFramer::clear() {
  m_buffer.clear();
  m_arrivals.clear();
}

void RequestFramer::dropFront(qsizetype count) {
  m_buffer.remove(0, count);
  m_arrivals.erase(m_arrivals.begin(), m_arrivals.begin() + count);
}
