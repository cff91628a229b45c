#pragma once
// Where the event log shows its entries: the main window's list, stderr in zrv2cli, or a test.

#include <QString>

// What a line tells, so that a display can colour it, filter it and fold it. Callers that log a
// failure say so; every other line is plain information.
enum class LogKind {
  Info,
  Warning,
  Error,
  Progress, // a read starts one of its archives: the per-record lines that follow fold into it
  Record,   // one record of the archive that the last progress line started
};

class LogSink {
public:
  virtual ~LogSink() = default;
  // Shows one finished entry ("[time stamp]  text").
  virtual void ShowEntry(const QString &entry) = 0;
  // The same with what the line tells; a sink that does not tell lines apart shows it as above.
  virtual void ShowEntryOfKind(const QString &entry, LogKind) { ShowEntry(entry); }
  // A sink that may be called from the log thread itself; otherwise each entry is shown on the
  // sink's own (main) thread while the log thread waits.
  virtual bool CallableFromAnyThread() const { return false; }
};
