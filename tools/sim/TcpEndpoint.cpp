/*
 * Holds a listening socket and at most one client, with m_client at -1 while nobody is connected.
 * Clients are accepted inside read, so one that connects is taken up only when read next runs. A
 * client that hangs up or fails is dropped by read or write, and a later pass of read waits for
 * another.
 */
#include "TcpEndpoint.h"

#include "FdIo.h"
#include "SystemError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpEndpoint::TcpEndpoint(uint16_t port) {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0)
    throw systemError("socket");
  // Lets a fixed port be bound again soon after a previous run, while its old connections linger
  // in TIME_WAIT.
  const int on = 1;
  ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
    throw systemError("bind 127.0.0.1:" + std::to_string(port));
  if (::listen(m_listener, 1) != 0)
    throw systemError("listen");
  // Must follow bind: only then does a requested port 0 have a real number to report.
  socklen_t len = sizeof addr;
  if (::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
    throw systemError("getsockname");
  m_port = ntohs(addr.sin_port);
}

TcpEndpoint::~TcpEndpoint() {
  dropClient();
  if (m_listener >= 0)
    ::close(m_listener);
}

QString TcpEndpoint::address() const {
  return QStringLiteral("tcp 127.0.0.1:%1").arg(m_port);
}

void TcpEndpoint::acceptClient() {
  m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (m_client < 0)
    return;
  // Paced answers go out a byte at a time; Nagle's algorithm would bunch them up again.
  const int on = 1;
  ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  peerChanged();
}

void TcpEndpoint::dropClient() {
  if (m_client >= 0)
    ::close(m_client);
  m_client = -1;
}

QByteArray TcpEndpoint::read(SimClock::time_point deadline) {
  for (;;) {
    if (m_client < 0) {
      // An empty result means the deadline came first.
      if (!(fdio::waitFor(m_listener, POLLIN, deadline) & POLLIN))
        return {};
      acceptClient();
      continue;
    }
    const short ready = fdio::waitFor(m_client, POLLIN, deadline);
    if (!ready)
      return {};
    char buffer[4096];
    const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
    if (n > 0)
      return QByteArray(buffer, n);
    // The deadline is an absolute time, so retrying does not lengthen the wait.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    // Reached on an orderly close (n is 0) or a real error.
    dropClient();
  }
}

// With no client connected the bytes are discarded.
void TcpEndpoint::write(QByteArrayView bytes) {
  if (m_client >= 0 && !fdio::writeAll(m_client, bytes))
    dropClient();
}
