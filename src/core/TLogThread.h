#pragma once
// The event log: any thread adds lines without ever blocking on the display; the log thread shows
// them in order, each stamped with the time at which it is shown.

#include "LogSink.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <cstdint>
#include <memory>
#include <span>

class TLogThread : public QThread {
  Q_OBJECT
public:
  // Starts at once. `display` shows the entries; `displayContext` is an object living on the
  // thread the display must be called on (the main thread) when the sink is not callable from
  // any thread. The thread frees itself when it ends.
  static TLogThread *Create(LogSink *display, QObject *displayContext = nullptr);

  // Queues one line; carriage returns and line feeds become ".".
  void Add(const QString &logStr, LogKind kind = LogKind::Info);

  // Asks the thread to stop at its next wake-up, without waiting for it; queued lines are dropped.
  void RequestStop();

  // Waits until every line queued so far has been shown (zrv2cli before it exits, and tests).
  // Returns false when that did not happen within the time.
  bool WaitUntilShown(int milliseconds = 5000);

  // Diagnostic trace: off by default; SetTraceFile names a file that then receives every trace
  // line and raw frame (as hex, so a telegram can be decoded again with zrv2cli decode), each as a
  // TraceLine. An empty name switches it off. Returns false when the file cannot be opened.
  bool SetTraceFile(const QString &fileName);
  // A text put between the time and the text of every trace line from now on (empty: none), so
  // that lines of several programs tracing into one file say whose they are.
  void SetTraceTag(const QString &tag);
  void AddAdministratorStr(const QString &text);
  // `direction`: 1 received ("< "), 2 sent ("> "); the first `count` bytes are traced as hex
  // after the prefix and the direction mark.
  void AddAdministratorBArray(std::span<const uint8_t> bytes, const QString &prefix, int direction, int count);
  // Device records are not traced; their raw frames are.
  void AddZRV2Info(const void *deviceRecord);
  void AddZRV2KInfo(const void *deviceRecord);
  // Flushes the trace file.
  void SaveAdmLog();

protected:
  void run() override;

private:
  TLogThread(LogSink *display, QObject *displayContext);
  void showFirstQueued();

  LogSink *FLogTree;
  QObject *m_displayContext;
  struct TQueuedLine {
    QString text;
    LogKind kind;
  };
  QList<TQueuedLine> logList;
  QMutex m_lock;
  QWaitCondition m_wake;
  QWaitCondition m_shown;
  bool m_stop = false;
  qint64 m_added = 0;
  qint64 m_shownCount = 0;
  QMutex m_traceLock;
  std::unique_ptr<QFile> m_trace;
  QString m_traceTag;
};

// Where the program's event log is found: nullptr before it is created and after it is taken
// away. Reader threads add lines while the main thread creates and takes away the log, so every
// look at it goes through a lock, and a line being added holds the lock for as long as it is
// handed to the log: once the assignment of another log (or of nullptr) has returned, no thread is
// still inside the old one, which may then be freed.
class TLogHandle {
public:
  TLogHandle &operator=(TLogThread *log);
  // The log now. Only the thread that creates and takes away the log may go on using the pointer
  // after this returns; other threads use Use.
  operator TLogThread *() const;
  TLogThread *operator->() const { return *this; }
  // Runs `work` with the log while it cannot be taken away; does nothing when there is none.
  template <typename Work> void Use(Work &&work) const {
    QReadLocker locker(&m_lock);
    if (m_log)
      work(*m_log);
  }

private:
  mutable QReadWriteLock m_lock;
  TLogThread *m_log = nullptr;
};

// The program's event log.
extern TLogHandle LogThread;

// LogThread->Add when the log exists; lines added before it exists are lost. Callable from any
// thread.
void LogAdd(const QString &text, LogKind kind = LogKind::Info);

// The trace entry points for code that runs with or without an event log.
void TraceText(const QString &text);
void TraceBytes(std::span<const uint8_t> bytes, const QString &prefix, int direction);

// "a\r\nb" -> "a..b": every CR and LF becomes ".", the length is kept.
QString FlattenLogLine(const QString &text);

// yyyy.MM.dd  hh:mm:ss (two blanks between date and time).
QString TimeStampText(const QDateTime &moment = QDateTime::currentDateTime());

// A trace file's line: the local time in ISO 8601 with milliseconds, a blank, the text.
QString TraceLine(const QString &text, const QDateTime &moment = QDateTime::currentDateTime());

// "[" + time stamp + "]  " + text.
QString LogEntryText(const QString &text, const QDateTime &moment = QDateTime::currentDateTime());
