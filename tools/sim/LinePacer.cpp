#include "LinePacer.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int BitsPerCharacter = 11;

// Absolute deadlines on the monotonic clock (steady_clock's clock on Linux) keep the pacing
// accurate: a late wake-up shortens the next wait instead of adding up over the frame.
void sleepUntil(SimClock::time_point deadline) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
  timespec ts{};
  ts.tv_sec = time_t(since.count() / 1000000000);
  ts.tv_nsec = long(since.count() % 1000000000);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

} // namespace

LinePacer::LinePacer(Endpoint &endpoint, int baud) : m_endpoint(endpoint), m_baud(baud) {
  if (baud > 0)
    m_charTime = std::chrono::duration_cast<SimClock::duration>(
        std::chrono::nanoseconds(int64_t(BitsPerCharacter) * 1000000000 / baud));
}

void LinePacer::send(QByteArrayView bytes, SimClock::time_point notBefore, SimClock::duration spread) {
  const SimClock::duration step = bytes.isEmpty() ? m_charTime
                                                  : std::max(m_charTime, SimClock::duration(spread / bytes.size()));
  if (step == SimClock::duration::zero()) {
    sleepUntil(notBefore);
    m_endpoint.write(bytes);
    return;
  }
  const auto start = std::max({SimClock::now(), notBefore, m_lineFreeAt});
  for (qsizetype k = 0; k < bytes.size(); ++k) {
    sleepUntil(start + (k + 1) * step);
    m_endpoint.write(bytes.sliced(k, 1));
  }
  m_lineFreeAt = start + bytes.size() * step;
}
