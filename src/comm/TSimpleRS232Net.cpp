/*
 * Drives a serial port through the system's termios and poll calls, with one descriptor, FCOMPort,
 * as the state shared by its methods; -1 means closed. Connect opens the port in non-blocking mode
 * and sets the line up, so reads and writes return at once and waitReady does the waiting against
 * a deadline. Until Connect has opened the port, ReadSimple and WriteData return 0 and ClearBuffer
 * does nothing.
 */
#include "TSimpleRS232Net.h"

#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringBuilder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kMaxPortName = 16;

// Waits until the descriptor is ready for `events` or the deadline passes.
bool waitReady(int fd, short events, const QDeadlineTimer &deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out anew on each pass, so a signal that interrupts poll does not
    // lengthen the wait.
    const int result = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
    // poll also wakes for an error or a hang-up; without the wanted event this counts as not ready
    // and ends the caller's transfer.
    if (result > 0)
      return (p.revents & events) != 0;
    if (result == 0 || errno != EINTR)
      return false;
  }
}
} // namespace

TSimpleRS232Net::~TSimpleRS232Net() {
  closePort();
}

void TSimpleRS232Net::closePort() {
  if (FCOMPort >= 0)
    ::close(FCOMPort);
  FCOMPort = -1;
}

TLinkStatus TSimpleRS232Net::Connect() {
  ForgetConnectFailure();
  // Connecting again must not leak the earlier descriptor.
  closePort();
  const QString name = FCData ? FCData->comport.text().left(kMaxPortName) : QString();
  const QString path = SerialDevicePath(name);
  TraceText(QStringLiteral("COM=") + path);
  // O_NONBLOCK keeps open from waiting for a carrier and makes an idle read or a full write return
  // instead of blocking; O_NOCTTY keeps the port from becoming the process's controlling terminal.
  FCOMPort = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FCOMPort >= 0 && ::ioctl(FCOMPort, TIOCEXCL) != 0)
    TraceText(QStringLiteral("COM: exclusive use refused"));
  if (FCOMPort < 0) {
    // errno is still the one open left: the ioctl above is skipped when open fails.
    const QString cause = QString::fromLocal8Bit(std::strerror(errno));
    ReportConnectFailure(
        LanguageManager().Get(QStringLiteral("ntNoConnect"), QStringLiteral("Ошибка открытия COM порта.")) %
        QLatin1Char(' ') % path % QStringLiteral(": ") % cause);
    return TLinkStatus::Failed;
  }

  termios state{};
  bool ok = ::tcgetattr(FCOMPort, &state) == 0;
  if (ok) {
    ::cfmakeraw(&state);
    ::cfsetispeed(&state, B115200);
    ::cfsetospeed(&state, B115200);
    state.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem status lines, so a line without carrier detect still works; CREAD
    // switches the receiver on.
    state.c_cflag |= CS8 | CLOCAL | CREAD;
    state.c_cc[VMIN] = 0;
    state.c_cc[VTIME] = 0;
    TraceText(QStringLiteral("BAUDRATE=115200"));
    TraceText(QStringLiteral("DATABITS=8"));
    TraceText(QStringLiteral("PARITY=NOPARITY"));
    TraceText(QStringLiteral("STOPBITS=1"));
    ok = ::tcsetattr(FCOMPort, TCSANOW, &state) == 0;
  }
  if (ok) {
    // The time-outs are kept by ReadSimple and WriteData themselves (poll deadlines).
    TraceText(QStringLiteral("ReadIntervalTimeout=%1").arg(ReadIntervalTimeoutMs));
    TraceText(QStringLiteral("ReadTotalTimeoutMultiplier=%1").arg(ReadTotalTimeoutMultiplierMs));
    TraceText(QStringLiteral("ReadTotalTimeoutConstant=%1").arg(ReadTotalTimeoutConstantMs));
    TraceText(QStringLiteral("WriteTotalTimeoutMultiplier=%1").arg(WriteTotalTimeoutMultiplierMs));
    TraceText(QStringLiteral("WriteTotalTimeoutConstant=%1").arg(WriteTotalTimeoutConstantMs));
    ClearBuffer();
  } else {
    TraceText(QStringLiteral("COM: the port refused 115200 8N1 (errno %1)").arg(errno));
  }
  return TLinkStatus::Ok;
}

int TSimpleRS232Net::ReadSimple(std::span<uint8_t> buffer, int count) {
  if (FCOMPort < 0)
    return 0;
  count = qBound(0, count, int(buffer.size()));
  // For 512 bytes this allows 300 + 10 * 512 = 5420 ms, for 8 bytes 380 ms.
  const QDeadlineTimer total(ReadTotalTimeoutConstantMs + ReadTotalTimeoutMultiplierMs * count);
  int got = 0;
  while (got < count) {
    // Before the first byte only the total time-out counts; after it, also the gap between bytes.
    QDeadlineTimer deadline = total;
    if (got > 0) {
      // Started afresh after each piece, so it measures silence since the last bytes and not the
      // length of the transfer.
      const QDeadlineTimer gap(ReadIntervalTimeoutMs);
      if (gap < deadline)
        deadline = gap;
    }
    if (!waitReady(FCOMPort, POLLIN, deadline))
      break;
    const ssize_t n = ::read(FCOMPort, buffer.data() + got, size_t(count - got));
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (n <= 0)
      break;
    got += int(n);
  }
  TraceBytes(buffer.first(size_t(got)), QStringLiteral("read port "), 1);
  return got;
}

int TSimpleRS232Net::WriteData(std::span<const uint8_t> buffer, int count) {
  if (FCOMPort < 0)
    return 0;
  count = qBound(0, count, int(buffer.size()));
  TraceBytes(buffer.first(size_t(count)), QString(), 2);
  // One deadline covers the whole write: 9 bytes get 100 + 10 * 9 = 190 ms, after which the count
  // sent so far is returned.
  const QDeadlineTimer deadline(WriteTotalTimeoutConstantMs + WriteTotalTimeoutMultiplierMs * count);
  int sent = 0;
  while (sent < count) {
    const ssize_t n = ::write(FCOMPort, buffer.data() + sent, size_t(count - sent));
    if (n > 0) {
      sent += int(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      break;
    if (!waitReady(FCOMPort, POLLOUT, deadline))
      break;
  }
  return sent;
}

// Drops unread input and also output not yet transmitted, so calling it right after WriteData can
// cut off the bytes just written.
void TSimpleRS232Net::ClearBuffer() {
  if (FCOMPort < 0)
    return;
  ::tcflush(FCOMPort, TCIOFLUSH);
  TraceText(QStringLiteral("COM: ClearBuffer"));
}
