#pragma once
// Where the event log shows its entries: the main window's list, stderr in zrv2cli, or a test.

#include <QString>

class LogSink {
public:
  virtual ~LogSink() = default;
  // Shows one finished entry ("[time stamp]  text").
  virtual void ShowEntry(const QString &entry) = 0;
  // A sink that may be called from the log thread itself; otherwise each entry is shown on the
  // sink's own (main) thread while the log thread waits.
  virtual bool CallableFromAnyThread() const { return false; }
};
