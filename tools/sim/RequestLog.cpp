#include "RequestLog.h"

#include <stdexcept>

RequestLog::RequestLog(const QString &path) : m_file(path) {
  if (!path.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw std::runtime_error("cannot open the log " + path.toStdString() + ": " + m_file.errorString().toStdString());
}

void RequestLog::frame(QByteArrayView bytes) {
  append(bytes.toByteArray().toHex(' ').toUpper());
}

void RequestLog::text(QByteArrayView line) {
  append(line.toByteArray());
}

void RequestLog::append(const QByteArray &line) {
  if (!m_file.isOpen())
    return;
  // Flushed at once: a test reads the file while the simulator still runs.
  m_file.write(line + '\n');
  m_file.flush();
}
