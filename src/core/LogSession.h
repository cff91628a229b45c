#pragma once
// Every event log entry of the window's session, kept in a temporary file rather than in memory:
// the display shows only the latest entries, and saving the log still writes them all.

#include <QString>
#include <QTemporaryFile>

class LogSession {
public:
  LogSession();

  void Append(const QString &entry);
  // Forgets every entry so far.
  void Clear();
  // Writes every entry since the start or the last Clear to `fileName` with the extension
  // replaced by ".log", one per line with CR LF, in UTF-8, replacing an existing file. Returns the
  // name written, or an empty text when the file could not be written.
  QString SaveAs(const QString &fileName);

private:
  QTemporaryFile m_file;
  bool m_open = false;
};
