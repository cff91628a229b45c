/*
 * Writes log entries to stderr and keeps the status line last on a terminal; one mutex covers the
 * status text and the output, so entries from several threads do not mix.
 */
#include "ConsoleLogSink.h"

#include <cstdio>
#include <unistd.h>

namespace {
const char *const kClearLine = "\r\033[K";
}

ConsoleLogSink::ConsoleLogSink() : m_terminal(::isatty(STDERR_FILENO) == 1) {}

void ConsoleLogSink::write(const QByteArray &bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
}

void ConsoleLogSink::ShowEntry(const QString &entry) {
  QMutexLocker locker(&m_lock);
  if (m_quiet)
    return;
  QByteArray out;
  // The cursor still stands on the status line, so the entry takes its place before it is drawn
  // again.
  if (m_terminal && !m_status.isEmpty())
    out += kClearLine;
  out += entry.toLocal8Bit() + '\n';
  if (m_terminal)
    out += m_status.toLocal8Bit();
  write(out);
}

void ConsoleLogSink::SetStatus(const QString &status) {
  QMutexLocker locker(&m_lock);
  m_status = status;
  if (m_terminal && !m_quiet)
    write(kClearLine + status.toLocal8Bit());
}
