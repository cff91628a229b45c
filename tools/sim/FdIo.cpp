/*
 * Waits on a descriptor until an absolute deadline and builds complete writes on that wait.
 * writeAll() tries to send first and turns to waitFor() only when nothing was taken. This needs a
 * descriptor made non-blocking beforehand, or the send itself could block past the limit.
 */
#include "FdIo.h"

#include "SystemError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace fdio {

namespace {
constexpr auto StuckPeerLimit = std::chrono::seconds(1);
}

short waitFor(int fd, short events, SimClock::time_point deadline) {
  for (;;) {
    int timeoutMs = -1;
    if (deadline != SimClock::time_point::max()) {
      // Rounded up, since 0.4 ms cut to 0 would end the wait before the deadline; a deadline
      // already past becomes 0, which still polls once.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SimClock::now());
      timeoutMs = int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 24 * 3600 * 1000));
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n > 0)
      return p.revents;
    if (n == 0)
      return 0;
    if (errno != EINTR)
      throw systemError("poll");
  }
}

bool writeAll(int fd, QByteArrayView bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // send() keeps a vanished socket peer from raising SIGPIPE; a terminal is no socket.
    ssize_t n = ::send(fd, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)
      n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return false;
    // The limit starts afresh at each stall, so a slow peer may take longer in total.
    const short ready = waitFor(fd, POLLOUT, SimClock::now() + StuckPeerLimit);
    if (!(ready & POLLOUT))
      return false;
  }
  return true;
}

void setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
    throw systemError("fcntl");
}

} // namespace fdio
