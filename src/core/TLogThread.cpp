/*
 * Queues event lines from any thread, shows them one by one on the log thread and copies them to
 * an optional trace file. Add appends under m_lock and wakes run, which passes each line to the
 * sink directly or through the display context's thread. The trace has its own lock and is written
 * by the calling thread, so it does not wait for the display. Free functions such as LogAdd reach
 * the log through the LogThread handle, which keeps it from being taken away during the call.
 */
#include "TLogThread.h"

#include <QFile>
#include <QMetaObject>

TLogHandle LogThread;

TLogHandle &TLogHandle::operator=(TLogThread *log) {
  // The write lock waits until every running Use has let go of its read lock.
  QWriteLocker locker(&m_lock);
  m_log = log;
  return *this;
}

TLogHandle::operator TLogThread *() const {
  QReadLocker locker(&m_lock);
  return m_log;
}

TLogThread *TLogThread::Create(LogSink *display, QObject *displayContext) {
  auto *thread = new TLogThread(display, displayContext);
  // Connected before the start, so that even a thread that ends at once is deleted.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return thread;
}

TLogThread::TLogThread(LogSink *display, QObject *displayContext)
    : FLogTree(display), m_displayContext(displayContext) {}

void TLogThread::Add(const QString &logStr, LogKind kind) {
  const QString line = FlattenLogLine(logStr);
  {
    QMutexLocker locker(&m_lock);
    logList.append({line, kind});
    // Counted under the same lock as the append, so WaitUntilShown sees both or neither.
    ++m_added;
    m_wake.wakeOne();
  }
  AddAdministratorStr(line);
}

void TLogThread::RequestStop() {
  QMutexLocker locker(&m_lock);
  m_stop = true;
  m_wake.wakeOne();
}

bool TLogThread::WaitUntilShown(int milliseconds) {
  QMutexLocker locker(&m_lock);
  // The target is fixed at the call: with 7 added and 5 shown it waits for 7, whatever is added
  // later. The one deadline covers all waits together.
  const qint64 target = m_added;
  QDeadlineTimer deadline(milliseconds);
  while (m_shownCount < target && !m_stop)
    if (!m_shown.wait(&m_lock, deadline))
      return false;
  return m_shownCount >= target;
}

void TLogThread::run() {
  QMutexLocker locker(&m_lock);
  while (!m_stop) {
    // The queue is checked under the same lock that Add takes, so a line added while we were
    // busy is seen here and no wake-up is lost.
    while (FLogTree && !logList.isEmpty() && !m_stop) {
      // showFirstQueued takes m_lock itself, and the mutex is not recursive. It also leaves Add
      // free while the display works.
      locker.unlock();
      if (FLogTree->CallableFromAnyThread() || !m_displayContext)
        showFirstQueued();
      else
        QMetaObject::invokeMethod(
            m_displayContext, [this] { showFirstQueued(); }, Qt::BlockingQueuedConnection);
      locker.relock();
    }
    if (!m_stop)
      m_wake.wait(&m_lock);
  }
}

void TLogThread::showFirstQueued() {
  TQueuedLine line;
  {
    QMutexLocker locker(&m_lock);
    if (logList.isEmpty())
      return;
    line = logList.takeFirst();
  }
  FLogTree->ShowEntryOfKind(LogEntryText(line.text), line.kind);
  QMutexLocker locker(&m_lock);
  // Counted after the display call, so a counted line has really been handed to the sink.
  ++m_shownCount;
  m_shown.wakeAll();
}

bool TLogThread::SetTraceFile(const QString &fileName) {
  QMutexLocker locker(&m_traceLock);
  // The old file is closed first, so a failed open leaves tracing off.
  m_trace.reset();
  if (fileName.isEmpty())
    return true;
  auto file = std::make_unique<QFile>(fileName);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    return false;
  m_trace = std::move(file);
  return true;
}

void TLogThread::SetTraceTag(const QString &tag) {
  QMutexLocker locker(&m_traceLock);
  m_traceTag = tag;
}

void TLogThread::AddAdministratorStr(const QString &text) {
  QMutexLocker locker(&m_traceLock);
  if (!m_trace)
    return;
  const QString tagged = m_traceTag.isEmpty() ? text : m_traceTag + QLatin1Char(' ') + text;
  m_trace->write((TraceLine(tagged) + QLatin1Char('\n')).toUtf8());
  // Written through at once: a program that ends without closing the file (the log thread is
  // never joined) must not lose what its buffer held.
  m_trace->flush();
}

void TLogThread::AddAdministratorBArray(std::span<const uint8_t> bytes, const QString &prefix, int direction,
                                        int count) {
  {
    // Spares the hex conversion while tracing is off. The lock is released again because
    // AddAdministratorStr takes it and repeats the check.
    QMutexLocker locker(&m_traceLock);
    if (!m_trace)
      return;
  }
  // Clamps the count to the data: 10 asked of 4 bytes gives 4, and -1 gives none.
  const auto shown = bytes.first(size_t(qBound(0, count, int(bytes.size()))));
  const QByteArray hex = QByteArray(reinterpret_cast<const char *>(shown.data()), qsizetype(shown.size())).toHex(' ');
  // Two sent bytes 0x10 and 0x40 with the prefix "P " become "P > 10 40".
  const QString way = direction == 2 ? QStringLiteral("> ") : QStringLiteral("< ");
  AddAdministratorStr(prefix + way + QString::fromLatin1(hex.toUpper()));
}

void TLogThread::AddZRV2Info(const void *) {}
void TLogThread::AddZRV2KInfo(const void *deviceRecord) {
  AddZRV2Info(deviceRecord);
}

void TLogThread::SaveAdmLog() {
  QMutexLocker locker(&m_traceLock);
  if (m_trace)
    m_trace->flush();
}

void TraceText(const QString &text) {
  LogThread.Use([&](TLogThread &log) { log.AddAdministratorStr(text); });
}

void TraceBytes(std::span<const uint8_t> bytes, const QString &prefix, int direction) {
  LogThread.Use([&](TLogThread &log) { log.AddAdministratorBArray(bytes, prefix, direction, int(bytes.size())); });
}

void LogAdd(const QString &text, LogKind kind) {
  LogThread.Use([&](TLogThread &log) { log.Add(text, kind); });
}

QString FlattenLogLine(const QString &text) {
  QString flat = text;
  for (QChar &c : flat)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      c = QLatin1Char('.');
  return flat;
}

QString TimeStampText(const QDateTime &moment) {
  return moment.toString(QStringLiteral("yyyy.MM.dd  HH:mm:ss"));
}

QString TraceLine(const QString &text, const QDateTime &moment) {
  return moment.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text;
}

QString LogEntryText(const QString &text, const QDateTime &moment) {
  return QLatin1Char('[') + TimeStampText(moment) + QLatin1String("]  ") + text;
}
