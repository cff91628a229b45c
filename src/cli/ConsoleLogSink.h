#pragma once
// The event log on stderr for zrv2cli, with an optional live status line under it: on a terminal
// the status line is redrawn below each log line; elsewhere only the log lines are written.

#include "LogSink.h"

#include <QMutex>
#include <QString>

class ConsoleLogSink : public LogSink {
public:
  ConsoleLogSink();
  void ShowEntry(const QString &entry) override;
  bool CallableFromAnyThread() const override { return true; }

  // Replaces the status line (empty: none).
  void SetStatus(const QString &status);
  bool IsTerminal() const { return m_terminal; }
  // --quiet: neither log lines nor the status line; a failure's own line still comes.
  void SetQuiet(bool quiet) { m_quiet = quiet; }

private:
  void write(const QByteArray &bytes);
  QMutex m_lock;
  QString m_status;
  bool m_terminal;
  bool m_quiet = false;
};
