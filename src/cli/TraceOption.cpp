/*
 * Takes the trace option out of a command's arguments and passes the file name and the meter tag
 * on to the global LogThread, which may be null.
 */
#include "TraceOption.h"

#include "CliContext.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TraceFile.h"

QString TakeTraceOption(QStringList &args, QString &file) {
  const qsizetype at = args.indexOf(QStringLiteral("--trace"));
  if (at < 0)
    return {};
  if (at + 1 >= args.size())
    return LanguageManager().Get(QStringLiteral("clTraceNeedsFile"), QStringLiteral("для --trace нужно имя файла"));
  file = args.at(at + 1);
  args.remove(at, 2);
  return {};
}

bool StartTrace(const QString &file) {
  // No file named counts as success, but a named file without a LogThread is a failure.
  if (file.isEmpty() || (LogThread && LogThread->SetTraceFile(file)))
    return true;
  CliContext::fail(
      LanguageManager()
          .Get(QStringLiteral("clTraceCannotWrite"), QStringLiteral("не удаётся записать файл трассировки %1"))
          .arg(file));
  return false;
}

void TraceMeter(int64_t meterId) {
  if (LogThread)
    LogThread->SetTraceTag(MeterTraceTag(meterId));
}
