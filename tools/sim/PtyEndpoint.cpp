#include "PtyEndpoint.h"

#include "FdIo.h"
#include "SystemError.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {
// A closed slave gives no event when it is opened again, so an absent peer is looked for this often.
constexpr auto PeerAbsentRecheck = std::chrono::milliseconds(10);
} // namespace

PtyEndpoint::PtyEndpoint() {
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0)
    throw systemError("posix_openpt");
  if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
    throw systemError("grantpt/unlockpt");
  char name[128];
  if (::ptsname_r(m_master, name, sizeof name) != 0)
    throw systemError("ptsname_r");
  m_slavePath = QString::fromLocal8Bit(name);
  makeSlaveRaw();
  fdio::setNonBlocking(m_master);
}

PtyEndpoint::~PtyEndpoint() {
  if (m_master >= 0)
    ::close(m_master);
}

// The slave starts as a text terminal (echo, line editing, CR/LF mapping) that would corrupt binary
// frames of a peer that does not set its own modes; the settings outlive our short open.
void PtyEndpoint::makeSlaveRaw() const {
  const int slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0)
    throw systemError("open " + m_slavePath.toStdString());
  termios tio{};
  const bool ok = ::tcgetattr(slave, &tio) == 0 && (::cfmakeraw(&tio), ::tcsetattr(slave, TCSANOW, &tio) == 0);
  ::close(slave);
  if (!ok)
    throw systemError("tcsetattr " + m_slavePath.toStdString());
}

bool PtyEndpoint::peerPresent() const {
  return !(fdio::waitFor(m_master, POLLOUT, SimClock::now()) & POLLHUP);
}

QByteArray PtyEndpoint::read(SimClock::time_point deadline) {
  for (;;) {
    const short ready = fdio::waitFor(m_master, POLLIN, deadline);
    if (ready & POLLIN) {
      char buffer[4096];
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n > 0) {
        if (!m_peerPresent) {
          m_peerPresent = true;
          peerChanged();
        }
        return QByteArray(buffer, n);
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      // EIO: the last holder of the slave closed it.
    }
    if (ready & (POLLHUP | POLLIN)) {
      m_peerPresent = false;
      const auto now = SimClock::now();
      if (now >= deadline)
        return {};
      std::this_thread::sleep_until(std::min(deadline, now + PeerAbsentRecheck));
      continue;
    }
    return {};
  }
}

void PtyEndpoint::write(QByteArrayView bytes) {
  // Bytes written while the slave is closed would greet the next opener as stale input.
  if (peerPresent())
    fdio::writeAll(m_master, bytes);
}
