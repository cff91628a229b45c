#include "TraceOption.h"

#include "CliContext.h"
#include "TLogThread.h"

QString TakeTraceOption(QStringList &args, QString &file) {
  const qsizetype at = args.indexOf(QStringLiteral("--trace"));
  if (at < 0)
    return {};
  if (at + 1 >= args.size())
    return QStringLiteral("--trace needs a file name");
  file = args.at(at + 1);
  args.remove(at, 2);
  return {};
}

bool StartTrace(const QString &file) {
  if (file.isEmpty() || (LogThread && LogThread->SetTraceFile(file)))
    return true;
  CliContext::fail(QStringLiteral("cannot write the trace file %1").arg(file));
  return false;
}
