/*
 * Appends log entries to a temporary file and copies that file out on request. Once opening,
 * truncating or seeking fails, m_open turns false: later entries are dropped and SaveAs returns an
 * empty name.
 */
#include "LogSession.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 CopyChunk = 1 << 16;

// Only the last extension is replaced: "a.b.txt" becomes "a.b.log", and a name without one just
// gains it.
QString withLogExtension(const QString &fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  QString target = fileName;
  if (!suffix.isEmpty())
    target.chop(suffix.length() + 1);
  return target + QLatin1String(".log");
}

} // namespace

LogSession::LogSession() : m_file(QDir::tempPath() + QLatin1String("/zrv2-log-XXXXXX")) {
  m_open = m_file.open();
}

void LogSession::Append(const QString &entry) {
  if (m_open)
    m_file.write(entry.toUtf8() + "\r\n");
}

void LogSession::Clear() {
  if (m_open)
    m_open = m_file.resize(0) && m_file.seek(0);
}

QString LogSession::SaveAs(const QString &fileName) {
  if (!m_open || !m_file.flush())
    return {};
  const QString target = withLogExtension(fileName);
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly))
    return {};
  // The write position is the end of the log; it bounds the copy and is restored afterwards.
  const qint64 end = m_file.pos();
  bool copied = m_file.seek(0);
  while (copied && m_file.pos() < end) {
    const QByteArray chunk = m_file.read(qMin(CopyChunk, end - m_file.pos()));
    copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
  }
  // Later entries go on after the ones there are.
  m_open = m_file.seek(end);
  // Without the commit, QSaveFile leaves an existing target as it was.
  return copied && out.commit() ? target : QString();
}
