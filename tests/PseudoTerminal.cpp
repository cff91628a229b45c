/*
 * Opens the master of a new pseudo-terminal, switches its slave to raw mode and then moves bytes
 * through the master alone. All transfers share one blocking descriptor. So writeSome and read ask
 * poll first, while write waits until the peer has made room.
 */
#include "PseudoTerminal.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace test {

PseudoTerminal::PseudoTerminal() {
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
    throw std::runtime_error("no pseudo-terminal");
  m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
  m_slaveKeeper = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
  // Raw mode stops the terminal from echoing bytes, translating line ends or holding input back
  // until a newline.
  termios raw{};
  ::tcgetattr(m_slaveKeeper, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(m_slaveKeeper, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal() {
  if (m_slaveKeeper >= 0)
    ::close(m_slaveKeeper);
  if (m_master >= 0)
    ::close(m_master);
}

void PseudoTerminal::write(const QByteArray &bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.constData() + sent, size_t(bytes.size() - sent));
    if (n < 0 && errno != EINTR)
      throw std::runtime_error("pseudo-terminal write failed");
    sent += n > 0 ? n : 0;
  }
}

qsizetype PseudoTerminal::writeSome(const QByteArray &bytes, int waitMs) {
  pollfd p{m_master, POLLOUT, 0};
  if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLOUT))
    return 0;
  // POLLOUT promises room for some bytes, not for all, and a blocking write could outlast waitMs.
  const int flags = ::fcntl(m_master, F_GETFL);
  ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
  ::fcntl(m_master, F_SETFL, flags);
  return n > 0 ? n : 0;
}

QByteArray PseudoTerminal::read(int quietMs, int totalMs) {
  QByteArray received;
  const QDeadlineTimer total(totalMs);
  for (;;) {
    pollfd p{m_master, POLLIN, 0};
    // With 30 ms of the total left and quietMs at 100, poll waits 30; at zero it only checks.
    const int wait = int(qMin<qint64>(quietMs, qMax<qint64>(0, total.remainingTime())));
    if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
      return received;
    char chunk[512];
    const ssize_t n = ::read(m_master, chunk, sizeof chunk);
    if (n <= 0)
      return received;
    received.append(chunk, n);
  }
}

} // namespace test
